// Start-up registration of the game core (see core_classes.h).
#include "game/core/core_classes.h"

void VelbinGameTypeGlobals::initClass() {}

void VelbinInputGlobals::initClass() {}

void VelbinStatGlobals::initClass() {}

CEntityClassType VelbinActor::registryEntry("VelbinActor", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void VelbinActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinGameType::registryEntry("VelbinGameType", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinGameType::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
