// The query's ignore filters: a list of actors and a class-type expression.
#include "engine/collision/collide_main.h"
#include "engine/entity/actor.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/fatal.h"

#include <cstring>

bool CCollisionInfo::isActorIgnored(CActor* actor) const {
    if (ignoreCount < 0) {
        return true;
    }
    for (int i = 0; i < ignoreCount; ++i) {
        if (ignoreList[i] == actor) {
            return true;
        }
    }
    return typeFilter[0] != 0 && actor && actor->isOfType(typeFilter);
}

void CCollisionInfo::ignoreActor(CActor* actor) {
    if (!actor || !(actor->actorFlags & kActorFlag_Collidable) || isActorIgnored(actor)) {
        return;
    }
    if (ignoreCount >= kMaxIgnoredActors) {
        GTFO("CCollisionInfo::ignoreActor - too many!");
    }
    ignoreList[ignoreCount++] = actor;
}

void CCollisionInfo::ignoreActorType(const char* expression) {
    if (!expression || !expression[0]) {
        return;
    }
    size_t used = std::strlen(typeFilter);
    size_t separator = used ? 1 : 0;
    size_t added = std::strlen(expression);
    if (used + separator + added >= size_t(kTypeFilterSize)) {
        debugPrintf("CCollisionInfo::ignoreActorType - \"%s\" does not fit the type filter; ignored\n", expression);
        return;
    }
    if (separator) {
        typeFilter[used++] = '|';
    }
    std::memcpy(typeFilter + used, expression, added + 1);
}
