// Start-up registration of the physics objects and physical actors (see physobj_classes.h).
#include "engine/physobj/physobj_classes.h"

void PhysicsJointGlobals::initClass() {}

void SJointData::initClass() {}

CEntityClassType CBarrier::registryEntry("CBarrier");

void CBarrier::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CBoxActor::registryEntry("CBoxActor");

void CBoxActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CBoxTest::registryEntry("CBoxTest");

void CBoxTest::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CConbelt::registryEntry("CConbelt");

void CConbelt::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CFixedJointActor::registryEntry("CFixedJointActor");

void CFixedJointActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CHingeActor::registryEntry("CHingeActor");

void CHingeActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CPhysicsObjectBase::registryEntry("CPhysicsObjectBase");

void CPhysicsObjectBase::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CPhysicsObject::registryEntry("CPhysicsObject");

void CPhysicsObject::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CPlatform::registryEntry("CPlatform");

void CPlatform::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CProp::registryEntry("CProp");

void CProp::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CSpinner::registryEntry("CSpinner");

void CSpinner::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CUniversalJointActor::registryEntry("CUniversalJointActor");

void CUniversalJointActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CVehicle::registryEntry("CVehicle");

void CVehicle::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CBoat::registryEntry("CBoat");

void CBoat::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CCar::registryEntry("CCar");

void CCar::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CPhysBallActor::registryEntry("CPhysBallActor");

void CPhysBallActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

void CPhysicsObjectBase::reset() {}

void packageHandler_phy2(int, const char*, CInStream&) {}
