// The physical actor tests' world (see physical_actor_fixture.h).
#include "tests/support/physical_actor_fixture.h"

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/water.h"
#include "engine/objects/physobj/barrier.h"
#include "engine/objects/physobj/boat.h"
#include "engine/objects/physobj/box_actor.h"
#include "engine/objects/physobj/box_test.h"
#include "engine/objects/physobj/car.h"
#include "engine/objects/physobj/conveyor_belt.h"
#include "engine/objects/physobj/joint_actors.h"
#include "engine/objects/physobj/phys_ball_actor.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/objects/physobj/platform.h"
#include "engine/objects/physobj/prop.h"
#include "engine/objects/physobj/spinner.h"
#include "engine/render/model_cache.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "tests/support/entity_text.h"
#include "tools/content/model_writer.h"
#include "tools/content/physics_def_writer.h"

// Builds and tears down the world that each physical actor test runs in. SetUp writes two model
// files to a scratch disc, mounts it, starts the model cache and fills the global class registry.
// make then creates actors by name from that registry, lists them with the game and runs their
// set-up. TearDown deletes the listed actors first, and only then resets water, physics, model
// cache and disc.
void PhysicalActorTest::SetUp() {
    initScratchMemory();
    disc = std::make_unique<CTempDisc>();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float two[3] = {2.0f, 2.0f, 2.0f};
    const float one[3] = {1.0f, 1.0f, 1.0f};
    disc->add("models/placeholder.smb",
              writeModelFile(collisionPartsModel({{"body_box", boxCollisionMesh(origin, two)}})));
    // The 1 ft model has its bounds written over by hand, -0.5 to 0.5 on each axis, so that they
    // agree with its collision box.
    SModelDesc small = collisionPartsModel({{"body_box", boxCollisionMesh(origin, one)}});
    const float box[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    std::copy(box, box + 6, small.box);
    disc->add("models/box.smb", writeModelFile(small));
    disc->mount();
    CModelCache::init();
    // The registry is global, so it is emptied before this fixture enters its classes. make looks
    // classes up here by name, so a class must be entered before a test can ask for it.
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    CPhysicsObjectBase::initClass(&gActorClassRegistry);
    CPhysicsObject::initClass(&gActorClassRegistry);
    CBoxActor::initClass(&gActorClassRegistry);
    CBoxTest::initClass(&gActorClassRegistry);
    CHingeActor::initClass(&gActorClassRegistry);
    CUniversalJointActor::initClass(&gActorClassRegistry);
    CFixedJointActor::initClass(&gActorClassRegistry);
    CPlatform::initClass(&gActorClassRegistry);
    CSpinner::initClass(&gActorClassRegistry);
    CConbelt::initClass(&gActorClassRegistry);
    CProp::initClass(&gActorClassRegistry);
    CBarrier::initClass(&gActorClassRegistry);
    CVehicle::initClass(&gActorClassRegistry);
    CCar::initClass(&gActorClassRegistry);
    CBoat::initClass(&gActorClassRegistry);
    CPhysBallActor::initClass(&gActorClassRegistry);
    gGameBase = gGame;
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    gWater.kill();
}

void PhysicalActorTest::TearDown() {
    // The first actor is fetched anew on each pass because deleting changes the list. The loop
    // ends only on an empty list, so it relies on deleteActor taking the actor out of it.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    gWater.kill();
    gWater.setHeight(0.0f, 0.0f);
    kelvoTakeBackRegions(-1); // the actors handed to natives are gone
    resetPhysicsManager();
    CModelCache::kill();
    // Dropped by hand after the cache; the file system and scene members outlive this call and go
    // with the fixture object.
    disc.reset();
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
}

// Gives null only when the class cannot be created. A failed set-up is recorded as a test failure,
// but the actor is still returned and stays listed, so TearDown deletes it.
CActor* PhysicalActorTest::make(const char* className, const CVector& at) {
    // Placed before its set-up, as a level places it.
    String error;
    // The cast is unchecked, so className must name a class derived from CActor.
    CActor* a = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
    EXPECT_NE(a, nullptr) << className;
    // EXPECT_NE records the failure without leaving the function, so null has to be turned away
    // here.
    if (!a) {
        return nullptr;
    }
    gGameBase->giveActorUniqueName(a);
    gGameBase->addActorToList(a);
    a->setPos(&at, &kMatrixIdentity);
    CStrList warnings;
    EXPECT_TRUE(a->setupGracefully(error, warnings)) << className << ": " << static_cast<const char*>(error);
    return a;
}

std::string PhysicalActorTest::writeText(CEntity& entity) {
    return writeEntityText(entity);
}

std::string PhysicalActorTest::readText(CEntity& entity, const std::string& text) {
    return readEntityText(entity, text);
}
