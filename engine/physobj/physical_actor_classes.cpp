// Start-up registration of the physical actors (see physical_actor_classes.h).
#include "engine/physobj/physical_actor_classes.h"

#include "engine/entity/actor.h"

// Gives each physical actor class one static registry entry and one function that hands this entry
// to the entity class registry. The entries are linked upwards by pointer: CBoat, CCar and
// CPhysBallActor name CVehicle's entry as their parent, while the others name CActor's directly.
// The entries are constructed during static initialisation, but a class reaches
// registerDerivedEntityClass only when its initClass is run with a registry.
CEntityClassType CBarrier::registryEntry("CBarrier", nullptr, nullptr, 1, &CActor::registryEntry, 0);

// Inside a static member the plain name registryEntry means this class's own entry, so the bodies
// below read alike yet each registers a different object. The entry has static storage, so its
// address stays valid until the program ends.
void CBarrier::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CBoxActor::registryEntry("CBoxActor", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CBoxActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CBoxTest::registryEntry("CBoxTest", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CBoxTest::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CConbelt::registryEntry("CConbelt", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CConbelt::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CFixedJointActor::registryEntry("CFixedJointActor", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CFixedJointActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CHingeActor::registryEntry("CHingeActor", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CHingeActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CPlatform::registryEntry("CPlatform", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CPlatform::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CSpinner::registryEntry("CSpinner", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CSpinner::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CUniversalJointActor::registryEntry("CUniversalJointActor", nullptr, nullptr, 1,
                                                     &CActor::registryEntry, 0);

void CUniversalJointActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CVehicle::registryEntry("CVehicle", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CVehicle::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

// The parent here is CVehicle, which makes the chain CBoat, CVehicle, CActor. CVehicle's entry is
// defined above in the same file and is therefore constructed before this one; keep that order
// when moving definitions.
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
