// Start-up registration of the physical actors (see physical_actor_classes.h).
#include "engine/physobj/physical_actor_classes.h"

#include "engine/entity/actor.h"

CEntityClassType CBoat::registryEntry("CBoat", nullptr, nullptr, 1, &CVehicle::registryEntry, 0);

void CBoat::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
