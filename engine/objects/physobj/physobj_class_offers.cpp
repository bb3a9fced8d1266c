// The start-up offers of the physics objects and physical actors: every script group and entity
// class the folder registers (see engine/script/class_offers.h;
// engine/game/class_registration.cpp orders them).
#include "engine/objects/physobj/barrier.h"
#include "engine/objects/physobj/boat.h"
#include "engine/objects/physobj/box_actor.h"
#include "engine/objects/physobj/box_test.h"
#include "engine/objects/physobj/car.h"
#include "engine/objects/physobj/conveyor_belt.h"
#include "engine/objects/physobj/joint_actors.h"
#include "engine/objects/physobj/phys_ball_actor.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/objects/physobj/physics_object_base.h"
#include "engine/objects/physobj/platform.h"
#include "engine/objects/physobj/prop.h"
#include "engine/objects/physobj/spinner.h"
#include "engine/objects/physobj/vehicle.h"
#include "engine/script/class_offers.h"

// Pairs each class name of the folder with the address of that class's initClass and passes both
// to offerClass. No initClass is called in this function itself; it hands over just the pointers.
// The compiler can't check that a string matches the function beside it, so a renamed class needs
// both halves of its line changed. A new class of this folder needs a line here to be offered
// along with the others. CPlatform::initClass in platform.cpp shows what such a function does: it
// registers the class, its editable properties and its script natives.
void registerPhysObjClasses() {
    offerClass("PhysicsJointGlobals", &PhysicsJointGlobals::initClass);
    offerClass("SJointData", &SJointData::initClass);
    offerClass("CBarrier", &CBarrier::initClass);
    offerClass("CBoxActor", &CBoxActor::initClass);
    offerClass("CBoxTest", &CBoxTest::initClass);
    offerClass("CConbelt", &CConbelt::initClass);
    offerClass("CFixedJointActor", &CFixedJointActor::initClass);
    offerClass("CHingeActor", &CHingeActor::initClass);
    offerClass("CPhysicsObjectBase", &CPhysicsObjectBase::initClass);
    offerClass("CPhysicsObject", &CPhysicsObject::initClass);
    offerClass("CPlatform", &CPlatform::initClass);
    offerClass("CProp", &CProp::initClass);
    offerClass("CSpinner", &CSpinner::initClass);
    offerClass("CUniversalJointActor", &CUniversalJointActor::initClass);
    offerClass("CVehicle", &CVehicle::initClass);
    offerClass("CBoat", &CBoat::initClass);
    offerClass("CCar", &CCar::initClass);
    offerClass("CPhysBallActor", &CPhysBallActor::initClass);
}
