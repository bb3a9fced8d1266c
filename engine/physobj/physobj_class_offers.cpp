// The start-up offers of the physics objects and physical actors: every script group and entity
// class the folder registers (see engine/entity/script/class_offers.h;
// engine/runtime/class_registration.cpp orders them).
#include "engine/entity/script/class_offers.h"
#include "engine/physobj/barrier.h"
#include "engine/physobj/boat.h"
#include "engine/physobj/box_actor.h"
#include "engine/physobj/box_test.h"
#include "engine/physobj/car.h"
#include "engine/physobj/conveyor_belt.h"
#include "engine/physobj/joint_actors.h"
#include "engine/physobj/phys_ball_actor.h"
#include "engine/physobj/physics_object.h"
#include "engine/physobj/physics_object_base.h"
#include "engine/physobj/platform.h"
#include "engine/physobj/prop.h"
#include "engine/physobj/spinner.h"
#include "engine/physobj/vehicle.h"

// Offers two script groups and sixteen entity classes to the start-up registration, each as a name
// with the address of its initClass. Nothing is initialised here: the functions are only passed
// on, and they run when the registration calls them. A class left out of this list is not offered
// by this function, even if its registry entry exists.
void registerPhysObjClasses() {
    offerClass("PhysicsJointGlobals", &PhysicsJointGlobals::initClass);
    offerClass("SJointData", &SJointData::initClass);
    // From here on the functions offered take the registry as their argument, unlike the two
    // script groups above.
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
    // These last three name CVehicle's entry as their parent, so it has to be registered along
    // with them.
    offerClass("CBoat", &CBoat::initClass);
    offerClass("CCar", &CCar::initClass);
    offerClass("CPhysBallActor", &CPhysBallActor::initClass);
}
