// CActor (see actor.h).
#include "engine/entity/actor.h"

// Registers the actor class under its base class's entry and supplies defaults for derived actors:
// no spawning, no carrying and dead state 1. The entry keeps the address of fileVersion, whose
// constant value is set before any dynamic initialisation.
CEntityClassType CActor::registryEntry("CActor", nullptr, &CActor::fileVersion, 1, &CActorBase::registryEntry,
                                       int(sizeof(CActor)));
int CActor::fileVersion = 1;

CEntityClassType* CActor::getClassType() const {
    return &registryEntry;
}

CActor::~CActor() {
    releaseLinks();
}

int CActor::getDeadState() {
    return 1;
}

bool CActor::canSpawn() {
    return false;
}

void CActor::spawn(const CVector&, const CEulerAngles&) {}

bool CActor::canCarryMe() {
    return false;
}

void CActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
