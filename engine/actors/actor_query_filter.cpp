// The collision query's actor filters (declared with the query in
// engine/collision/collide_main.h): they read the actors, so they live above the collision floor.
#include "engine/actors/actor.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"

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
