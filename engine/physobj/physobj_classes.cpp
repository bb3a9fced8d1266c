// Start-up registration of the physics objects and physical actors (see physobj_classes.h).
#include "engine/physobj/physobj_classes.h"

#include "engine/entity/actor.h"

// Defines the registry entries and initClass functions of the physics objects and physical actors,
// together with the shared state and packet types of the physics objects. Each entity class passes
// its static entry to registerDerivedEntityClass, and the parent pointers in the entries form the
// class tree. The script groups' initClass functions and most of the physics object operations
// have empty bodies, so calling them changes nothing. The one setter,
// setTransferGeomsFromParentDuringSetup, writes a global pointer that holds its value until the
// next call.
void PhysicsJointGlobals::initClass() {}

void SJointData::initClass() {}

// Only the address of CActor's entry is used here. That entry is defined in another file, and the
// order of static construction between files is not fixed, so the parent must not be assumed to be
// constructed yet.
CEntityClassType CBarrier::registryEntry("CBarrier", nullptr, nullptr, 1, &CActor::registryEntry, 0);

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

// This entry and CPhysicsObject's pass the real object size, where the other entries in this file
// pass 0. The size follows the class by itself when fields are added; the cast turns sizeof's
// unsigned result into an int.
CEntityClassType CPhysicsObjectBase::registryEntry("CPhysicsObjectBase", nullptr, nullptr, 1, &CActor::registryEntry,
                                                   int(sizeof(CPhysicsObjectBase)));

void CPhysicsObjectBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

// The parent is CPhysicsObjectBase rather than CActor, matching the C++ inheritance, so the chain
// runs CPhysicsObject, CPhysicsObjectBase, CActor.
CEntityClassType CPhysicsObject::registryEntry("CPhysicsObject", nullptr, nullptr, 1,
                                               &CPhysicsObjectBase::registryEntry, int(sizeof(CPhysicsObject)));

void CPhysicsObject::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CPlatform::registryEntry("CPlatform", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CPlatform::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CProp::registryEntry("CProp", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CProp::initClass(CEntityClassTypeRegistry* registry) {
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

void CPhysicsObjectBase::reset() {}

// Static storage makes all 256 pointers start as null, in step with the count of 0 below.
CPhysicsFileCacheEntry* physicsFileCacheList[kMaxPhysicsFileCacheEntries];
int physicsFileCacheCount = 0;
CPhysicsObjectBase* gTransferGeomsFromParent = nullptr;

void CPhysicsObjectBase::wakeUp() {}

void CPhysicsObjectBase::updatePartStatus() {}

void CPhysicsObjectBase::computeMassDistribution() {}

// The second argument equals the size of the packet's payload array: 4, 156 and 4 bytes. Change
// the array in the class and this number together.
CPacketTypeInfo CPacket_CPhysicsObjectBase_die::typeInfo("CPacket_CPhysicsObjectBase_die", 4, 2);
CPacketTypeInfo CPacket_CPhysicsObjectBase_update::typeInfo("CPacket_CPhysicsObjectBase_update", 156, 2);
CPacketTypeInfo CPacket_CPhysicsObjectBase_gibObject::typeInfo("CPacket_CPhysicsObjectBase_gibObject", 4, 2);

// The empty braces zero the whole payload, so a new packet never carries leftover memory.
CPacket_CPhysicsObjectBase_die::CPacket_CPhysicsObjectBase_die() : CPacket(typeInfo), payload{} {}
CPacket_CPhysicsObjectBase_update::CPacket_CPhysicsObjectBase_update() : CPacket(typeInfo), payload{} {}
CPacket_CPhysicsObjectBase_gibObject::CPacket_CPhysicsObjectBase_gibObject() : CPacket(typeInfo), payload{} {}

// Stores the bare pointer without taking ownership. It stays set until another call replaces it,
// so pass null to end the transfer and do not let the parent be destroyed while it is still
// stored.
void setTransferGeomsFromParentDuringSetup(CPhysicsObjectBase* parent) {
    gTransferGeomsFromParent = parent;
}

// Reads nothing, so the stream is left at the position it had on entry.
void packageHandler_phy2(int, const char*, CInStream&) {}

void CPhysicsObject::cache() {}

void resetPhysicsManager() {}
