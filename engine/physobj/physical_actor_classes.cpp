// Start-up registration of the physical actors (see physical_actor_classes.h).
#include "engine/physobj/physical_actor_classes.h"

#include "engine/entity/actor.h"

CEntityClassType CBarrier::registryEntry("CBarrier", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CBarrier::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CProp::registryEntry("CProp", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CProp::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CVehicle::registryEntry("CVehicle", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CVehicle::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CBoat::registryEntry("CBoat", nullptr, nullptr, 1, &CVehicle::registryEntry, 0);

void CBoat::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CCar::registryEntry("CCar", nullptr, nullptr, 1, &CVehicle::registryEntry, 0);

void CCar::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CPhysBallActor::registryEntry("CPhysBallActor", nullptr, nullptr, 1, &CVehicle::registryEntry, 0);

void CPhysBallActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
