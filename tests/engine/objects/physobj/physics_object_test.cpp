// Physics objects: set-up from definitions, the per-frame process, impulses and joints, damage
// with chunks and gibs, collisions into damage and sounds, transients and their packets, drawing
// plans and collision queries, and a falling object end to end.
#include "engine/actors/network.h"
#include "engine/collision/collide_main.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/flarion_pool.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/objects/physobj/physics_object_packets.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/physics.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_cache.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/physics_scene.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"
#include "tools/content/physics_def_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A physics object that, on its first chunk, hurts another object: a script reacting to a break.
class CTestHurtingObject : public CPhysicsObject {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    // The base handler runs first, then the victim is struck once. The pointer is cleared before
    // the hit, so later chunks of the same break, or any that come while the victim is being hurt,
    // find null and do nothing. The damage is copied because getHurt writes to its argument
    // (hitTaken, for one) and the record here is const and belongs to the pass still running.
    void onChunkCreated(CPhysicsObject* chunk, const SDamageInfo* d) override {
        CPhysicsObject::onChunkCreated(chunk, d);
        if (victim && d) {
            CPhysicsObjectBase* v = victim;
            victim = nullptr;
            SDamageInfo hit = *d;
            v->getHurt(hit);
        }
    }
    static CEntity* createFunc() { return new CTestHurtingObject; }
    // SetUp has to register this entry before spawn can make the class by name.
    static CEntityClassType registryEntry;
    CPhysicsObjectBase* victim = nullptr;
};
CEntityClassType CTestHurtingObject::registryEntry("CTestHurtingObject", &CTestHurtingObject::createFunc, nullptr, 1,
                                                   &CPhysicsObject::registryEntry, int(sizeof(CTestHurtingObject)));

// A wall of three breakable bricks in a row along x (-1.5, 0, 1.5), each 10 hit points, linked
// 0-1-2, each breaking off as the earlier "brick" definition.
SPhysicsFileDesc wallFile(uint32_t flags, int anchorOfFirst) {
    // The single crate shape becomes the brick that breaks off, and the wall is appended after it
    // as definitions[1]. Tests that alter the wall rely on that index.
    SPhysicsFileDesc f = singleShapeFile("crate", 1, kUnit, 1.0f);
    f.definitions[0].name = "brick";
    SPhysicsDefinitionDesc wall;
    wall.name = "wall";
    for (int i = 0; i < 3; ++i) {
        SPhysicsComponentDesc c;
        c.kind = 2;
        c.chunkDefinition = "brick";
        c.maxHitPoints = 10.0f;
        c.propertiesIndex = 0;
        // Only the first brick can be anchored. With anchorOfFirst at 0 the wall hangs on nothing,
        // so losing the middle brick does not by itself drop the outer ones.
        c.anchorMode = i == 0 ? anchorOfFirst : 0;
        // Links are written from both ends: brick 0 lists 1, brick 1 lists 0 and 2, brick 2 lists
        // 1. Breaking brick 1 therefore cuts 0 and 2 apart.
        if (i > 0) {
            c.neighbours.push_back(i - 1);
        }
        if (i < 2) {
            c.neighbours.push_back(i + 1);
        }
        wall.components.push_back(c);
        SPhysicsLogicalPartDesc p;
        p.kind = 2;
        p.componentIndex = i;
        // The index maps to x as 1.5 * (i - 1), giving -1.5, 0 and 1.5. A hit at the object's own
        // position is thus nearest to brick 1 and equally far from bricks 0 and 2.
        const float centre[3] = {1.5f * float(i - 1), 0.0f, 0.0f};
        p.mass = boxMass(1.0f, centre, kUnit);
        wall.logicalParts.push_back(p);
        SPhysicsCollisionPartDesc cp;
        cp.logicalPart = i;
        // All three bricks use the same collision shape of the model, numbered from 1, and differ
        // only by their centre.
        cp.modelCollisionPart = 1;
        cp.centre[0] = centre[0];
        wall.collisionParts.push_back(cp);
    }
    // The total is the sum of the bricks, 3 * 10. The tests count down from it as bricks leave: 30
    // with all three, 10 with one.
    wall.maxHitPoints = 30.0f;
    wall.mass = boxMass(3.0f, kOrigin, kUnit);
    f.definitions.push_back(wall);
    // Every wall component points at properties 0, so setting the flags here changes how the whole
    // wall takes damage.
    f.properties[0].flags = flags;
    return f;
}

class PhysicsObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initScratchMemory();
        disc = std::make_unique<CTempDisc>();
        disc->add("models/crate.smb",
                  writeModelFile(collisionPartsModel({{"body_box", boxCollisionMesh(kOrigin, kUnit)}})));
        disc->add("physics/crate.phys2b", writePhysicsFile(singleShapeFile("crate", 1, kUnit, 2.0f)));
        disc->mount();
        CModelCache::init();
        // The registry is emptied and filled again for each test, base classes before derived
        // ones. The test class comes last because its entry names that of CPhysicsObject as
        // parent.
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        CPhysicsObjectBase::initClass(&gActorClassRegistry);
        CPhysicsObject::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CTestHurtingObject::registryEntry);
        // The actor list and the transient recycler that the helpers below read are reached
        // through gGameBase.
        gGameBase = gGame;
        // Static state of the class outlives a test. The naming tests expect the first transient
        // to be TPO0 whatever ran before them.
        CPhysicsObjectBase::reset();
        // The joint test reads this global code, so a value left by an earlier test must not reach
        // it.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    }
    void TearDown() override {
        // Every object the tests made, chunks included, is on the actor list or in the recycler.
        for (CPhysicsObjectBase* o : listed()) {
            // listed() has already copied the pointers into a vector, so deleting an actor does
            // not disturb a walk along nextInList.
            deleteActor(o);
        }
        while (CActor* a = gGameBase->getActorFromTransientRecycler("CPhysicsObject")) {
            deleteActor(a);
        }
        // The objects are deleted first because they hold bodies, geoms and joints of the physics
        // manager and use cached models. The disc goes last.
        resetPhysicsManager();
        CModelCache::kill();
        disc.reset();
        gMultiplayer = false;
    }
    // The definition of a package chunk (entry 0 of its file).
    const CPhysicsObjectDefinition* define(const char* name, const SPhysicsFileDesc& f) {
        // The file is written in memory and handed to the package handler, so no disc file is
        // needed. The lookup is by name, which is why tests that build several different files
        // give each its own name.
        const std::string bytes = writePhysicsFile(f);
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        String error;
        EXPECT_TRUE(packageHandler_phy2(int(bytes.size()), name, in, error));
        CStrList warnings;
        return getPhysicsObjectDefinition(name, error, warnings);
    }
    CPhysicsObjectBase* spawn(const CPhysicsObjectDefinition* def, const CVector& at, const char* cls = nullptr) {
        return CPhysicsObjectBase::createTransient(def, at, kMatrixIdentity, cls);
    }
    // Every physics object on the game's actor list.
    std::vector<CPhysicsObjectBase*> listed() {
        std::vector<CPhysicsObjectBase*> out;
        for (CActor* a = gGameBase->getFirstActor(); a; a = a->nextInList) {
            // The cast by name hash gives null for actors of other classes, which is what filters
            // the list. Derived classes such as the hurting object pass it.
            if (auto* o =
                    static_cast<CPhysicsObjectBase*>(CEntity::cast(a, CPhysicsObjectBase::registryEntry.nameHash))) {
                out.push_back(o);
            }
        }
        return out;
    }
    // Starts from a reset record and fills in just what the tests vary. The source position
    // matters as much as the strength, since it decides which bricks are nearest.
    static SDamageInfo hit(float strength, const CVector& source, int type = 0) {
        SDamageInfo d;
        d.reset();
        d.strength = strength;
        d.wSourceOfDamage = source;
        d.damageType = type;
        return d;
    }

    CFileSystemReset fileSystem;
    CPhysicsScene scene;
    std::unique_ptr<CTempDisc> disc;
};

TEST_F(PhysicsObjectTest, APlacedObjectIsSetUpAsleepFromItsFile) {
    CActor* actor = createActorOfType("CPhysicsObject", nullptr, 0);
    ASSERT_NE(actor, nullptr);
    auto* o = static_cast<CPhysicsObject*>(actor);
    EXPECT_STREQ(o->definitionName, "50Gallondrumgreen.phys2");
    // The name may carry the .phys2 ending although the file on the disc is crate.phys2b. The
    // error text further down shows that a bare name is given the .phys2b ending too.
    o->definitionName = "crate.phys2";
    const CVector at(1.0f, 5.0f, 2.0f);
    // The position is set before set-up, so the new body has to take it over. It is read back from
    // the body below.
    o->setPos(&at, &kMatrixIdentity);
    String error;
    CStrList warnings;
    ASSERT_TRUE(o->setupGracefully(error, warnings)) << static_cast<const char*>(error);
    ASSERT_NE(o->body, nullptr);
    EXPECT_FALSE(BodyIsEnabled(o->body)); // asleep until something wakes it
    ASSERT_EQ(o->childGeoms.mCount, 1);
    EXPECT_NE(o->childGeoms[0].geom, nullptr);
    EXPECT_NE(o->actorFlags & kActorFlag_Collidable, 0u);
    // The mass comes from the file that SetUp wrote, which gives the crate 2.0.
    EXPECT_NEAR(BodyGetMassValue(o->body), 2.0f, 1e-5f);
    EXPECT_EQ(o->partStatus[0], kPartCollides);
    const float* p = BodyGetPosition(o->body);
    EXPECT_EQ(CVector(p[0], p[1], p[2]), at);
    o->wakeUp();
    EXPECT_TRUE(BodyIsEnabled(o->body));

    CActor* missing = createActorOfType("CPhysicsObject", nullptr, 0);
    // A file that can't be opened makes set-up return false with a message, and the actor can
    // still be deleted afterwards.
    static_cast<CPhysicsObject*>(missing)->definitionName = "nothere";
    EXPECT_FALSE(missing->setupGracefully(error, warnings));
    EXPECT_STREQ(error, "Can't open 'nothere.phys2b'");
    deleteActor(missing);
    deleteActor(actor);
}

TEST_F(PhysicsObjectTest, OnlyAnObjectWithOneRollingShapePlaysARollingSound) {
    CSoundCueSetup cues({"rumble"});
    disc->add("models/balls.smb",
              writeModelFile(collisionPartsModel(
                  {{"a_sphere", boxCollisionMesh(kOrigin, kUnit)}, {"b_sphere", boxCollisionMesh(kOrigin, kUnit)}})));
    disc->mount();
    for (int spheres : {1, 2}) {
        SPhysicsFileDesc f = singleShapeFile("balls", 2, kUnit, 1.0f);
        f.properties[0].rollSound = "rumble";
        // The second ball is a copy of the first part, pointed at the other shape of the model and
        // moved 2 along x. One more shape is all that differs between the two passes.
        if (spheres == 2) {
            f.definitions[0].collisionParts.push_back(f.definitions[0].collisionParts[0]);
            f.definitions[0].collisionParts[1].modelCollisionPart = 2;
            f.definitions[0].collisionParts[1].centre[0] = 2.0f;
        }
        CPhysicsObjectBase* o = spawn(define(spheres == 1 ? "oneball" : "twoballs", f), CVector(0, 10, 0));
        ASSERT_NE(o, nullptr);
        // With a single sphere the index names geom 0. With two there is no one shape to follow,
        // so it stays at -1.
        EXPECT_EQ(o->rollGeomIndex, spheres == 1 ? 0 : -1);
        // The rolling sound needs a process call to keep it up to date, so the single ball asks
        // for processing even when nothing else does.
        EXPECT_EQ(o->needsToProcess(), spheres == 1);
    }
}

TEST_F(PhysicsObjectTest, FallingOutOfTheWorldKillsOnTheNextProcess) {
    CPhysicsObjectBase* o = spawn(define("crate", singleShapeFile("crate", 1, kUnit, 1.0f)), CVector(0, 10, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->getName(), "TPO0");
    // The body drops below the floor of the world: the move marks the object for processing.
    BodySetPosition(o->body, 0.0f, -1001.0f, 0.0f);
    // Both flags are cleared first, so finding them set afterwards proves that the move
    // notification did it and not the spawn.
    o->actorFlags &= ~(kActorFlag_ProcessCandidate | kActorFlag_BodyMoved);
    o->notifyBodyMoved();
    EXPECT_EQ(o->actorFlags & (kActorFlag_ProcessCandidate | kActorFlag_BodyMoved),
              kActorFlag_ProcessCandidate | kActorFlag_BodyMoved);
    // The notification only marks the object. Death waits for process(), so the object is still
    // enabled between the two calls.
    EXPECT_TRUE(o->isEnabled());
    o->process(1.0f / 30.0f);
    EXPECT_FALSE(o->isEnabled());
    EXPECT_EQ(o->hitPoints, 0.0f);
    // A transient goes back to the recycler when it dies.
    EXPECT_EQ(gGameBase->getActorFromTransientRecycler("CPhysicsObject"), o);
}

TEST_F(PhysicsObjectTest, SmallBodyMovesLeaveTheActorWhereItIs) {
    CPhysicsObjectBase* o = spawn(define("crate", singleShapeFile("crate", 1, kUnit, 1.0f)), CVector(0, 10, 0));
    // A shift of 0.005 is too small to be copied to the actor, while 0.5 is. The actor's position
    // can therefore trail its body slightly, and code that needs the exact place has to read the
    // body.
    BodySetPosition(o->body, 0.005f, 10.0f, 0.0f);
    o->notifyBodyMoved();
    EXPECT_EQ(o->pos, CVector(0, 10, 0));
    BodySetPosition(o->body, 0.5f, 10.0f, 0.0f);
    o->notifyBodyMoved();
    EXPECT_EQ(o->pos, CVector(0.5f, 10, 0));
}

TEST_F(PhysicsObjectTest, ImpulsesTurnTheBodyOnlyAwayFromTheCentreOfMass) {
    SPhysicsFileDesc f = singleShapeFile("crate", 1, kUnit, 1.0f);
    const float off[3] = {1.0f, 0.0f, 0.0f};
    // Mass and shape are both moved by 1 along x. With the object at (0, 10, 0) the centre of mass
    // lies at (1, 10, 0) in the world, which tells it apart from the object's origin.
    f.definitions[0].logicalParts[0].mass = boxMass(1.0f, off, kUnit); // the centre of mass is off the origin
    f.definitions[0].collisionParts[0].centre[0] = 1.0f;
    CPhysicsObjectBase* o = spawn(define("offset", f), CVector(0, 10, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->bodyCog, CVector(1.0f, 0.0f, 0.0f));
    const CVector centre(1.0f, 10.0f, 0.0f);
    // The torque is the arm from the centre of mass crossed with the impulse. Here the point is
    // the centre of mass itself, so the arm is zero and nothing turns. Measured from the origin,
    // the same push would have turned the body.
    o->receiveImpulseForce(CVector(0, 0, 2), &centre);
    EXPECT_EQ(o->pendingTorque, CVector(0, 0, 0));
    // Without a point the impulse counts as a pure push. It adds to the force and leaves the
    // torque alone.
    o->receiveImpulseForce(CVector(0, 0, 2), nullptr);
    const CVector above(1.0f, 11.0f, 0.0f);
    // The arm is (0, 1, 0) and the impulse (1, 0, 0), so their cross product is (0, 0, -1).
    o->receiveImpulseForce(CVector(1, 0, 0), &above);
    EXPECT_EQ(o->pendingTorque, CVector(0, 0, -1));
    CVector force, torque;
    // The three impulses add up to (1, 0, 4). Divided by the step of 0.5 that is a force of (2, 0,
    // 8), and the torque of -1 becomes -2.
    o->calculateFM(force, torque, 0.5f);
    EXPECT_EQ(force, CVector(2, 0, 8)); // both impulses at once over the step
    EXPECT_EQ(torque, CVector(0, 0, -2));
    // The first call used up what was pending. If it stayed, the same impulse would be applied
    // again on every step.
    o->calculateFM(force, torque, 0.5f);
    EXPECT_EQ(force, CVector(0, 0, 0));
}

TEST_F(PhysicsObjectTest, JointsFromJointData) {
    CPhysicsObjectBase* o = spawn(define("crate", singleShapeFile("crate", 1, kUnit, 1.0f)), CVector(0, 10, 0));
    SJointData jd;
    // The defaults, such as the stop ERP of 0.8, come from this explicit call, so it must precede
    // the fields set by hand.
    jd.constructor();
    EXPECT_EQ(jd.stopERP, 0.8f);
    jd.type = ePhysicsJointHinge;
    jd.axis[2] = 1.0f;
    // Stops are given in degrees and reach the joint in radians: 45 * pi / 180 = 0.785398.
    // Parameter 0 is read back as the low stop and parameter 1 as the high one.
    jd.loStop = -45.0f;
    jd.hiStop = 45.0f;
    dxJoint* hinge = o->addJoint(&jd);
    ASSERT_NE(hinge, nullptr);
    EXPECT_NEAR(JointGetHingeParam(hinge, 0), -0.785398f, 1e-5f);
    EXPECT_NEAR(JointGetHingeParam(hinge, 1), 0.785398f, 1e-5f);
    jd.type = ePhysicsJointBall;
    // The count starts at 1 because the hinge already holds slot 0. After the loop every slot is
    // taken.
    for (int i = 1; i < kPhysicsObjectJoints; ++i) {
        EXPECT_NE(o->addJoint(&jd), nullptr);
    }
    EXPECT_EQ(o->addJoint(&jd), nullptr); // the fifth has no slot
    EXPECT_EQ(o->joints[0], hinge);
    // Removing null must not match anything, so the hinge keeps its slot.
    o->removeJoint(nullptr);
    EXPECT_EQ(o->joints[0], hinge);
    // Removal also empties the slot, which is what makes room for a later joint.
    o->removeJoint(hinge);
    EXPECT_EQ(o->joints[0], nullptr);
    o->removeAllJoints();
    for (dxJoint* j : o->joints) {
        EXPECT_EQ(j, nullptr);
    }
    // A hinge-2 to the world has nothing to turn: refused with the script exception.
    jd.type = ePhysicsJointHinge2;
    // All slots were emptied above, so this null comes from the refusal itself and not from a lack
    // of room. No slot may be left filled by the failed attempt.
    EXPECT_EQ(o->addJoint(&jd), nullptr);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10);
    EXPECT_EQ(o->joints[0], nullptr);
}

using PhysicsObjectDeathTest = PhysicsObjectTest;

TEST_F(PhysicsObjectDeathTest, AnUnknownJointTypeStops) {
    CPhysicsObjectBase* o = spawn(define("crate", singleShapeFile("crate", 1, kUnit, 1.0f)), CVector(0, 10, 0));
    SJointData jd;
    jd.constructor();
    jd.type = ePhysicsJointMax;
    // The statement runs in a child process. If createJoint returned, the exit with 0 would follow
    // and fail the test, because code 1 and the message are expected.
    EXPECT_EXIT(
        {
            o->createJoint(&jd);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Invalid Joint Type");
}

TEST_F(PhysicsObjectTest, NormalDamageBreaksTheNearestBricksOff) {
    const CPhysicsObjectDefinition* def = define("wall", wallFile(0, 0));
    CPhysicsObjectBase* o = spawn(def, CVector(0, 10, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->hitPoints, 30.0f);
    // Counted after the spawn, so the wall itself is included and any growth is chunks.
    const size_t before = listed().size();
    // Strength 15 is less than the 20 points the two lost bricks had between them, so the second
    // brick goes without needing a full 10 of its own.
    SDamageInfo d = hit(15.0f, CVector(0, 10, 0));
    EXPECT_TRUE(o->getHurt(d));
    EXPECT_TRUE(d.hitTaken);
    // The middle brick (nearest) and then the first (the tie goes to the earlier) break off as
    // bricks; the last is left.
    EXPECT_EQ(o->componentStatus[0].attached, 0);
    EXPECT_EQ(o->componentStatus[1].attached, 0);
    EXPECT_EQ(o->componentStatus[2].attached, 1);
    // The total follows the bricks still attached: 30 less two bricks of 10.
    EXPECT_EQ(o->hitPoints, 10.0f);
    EXPECT_EQ(o->partStatus[0], kPartGone);
    EXPECT_EQ(o->childGeoms[0].geom, nullptr); // geoms of gone parts are destroyed
    EXPECT_NE(o->childGeoms[2].geom, nullptr);
    EXPECT_EQ(listed().size(), before + 2);
}

TEST_F(PhysicsObjectTest, ExplodingObjectsOnlyTallyUntilTheHitPointsAreReached) {
    CPhysicsObjectBase* o = spawn(define("wall", wallFile(kPhysPropsExplode, 0)), CVector(0, 10, 0));
    const size_t before = listed().size();
    SDamageInfo d = hit(12.0f, CVector(0, 10, 0));
    // With the explode flag a hit of 12 breaks nothing, although one brick has only 10 points. It
    // is added to the tally and the hit points stay as they were.
    o->getHurt(d);
    EXPECT_EQ(o->damageTally, 12.0f);
    EXPECT_EQ(o->hitPoints, 30.0f);
    EXPECT_EQ(listed().size(), before);
    // 12 + 18 is exactly the 30 hit points, so reaching the total is enough and it need not be
    // exceeded.
    SDamageInfo more = hit(18.0f, CVector(0, 10, 0));
    o->getHurt(more);
    // Every brick breaks at once, each its own chunk; nothing is left and the object dies, going
    // back to the recycler.
    EXPECT_EQ(listed().size(), before + 3 - 1);
    // A dead transient leaves the actor list, so three new chunks and one lost wall make a net
    // gain of two.
    EXPECT_FALSE(o->isEnabled());
    EXPECT_EQ(gGameBase->getActorFromTransientRecycler("CPhysicsObject"), o);
}

// A wall that dies plays the death effect of its properties at its centre, the memory from the
// main heap.
TEST_F(PhysicsObjectTest, ADyingObjectPlaysItsDeathEffectAtItsCentre) {
    disc->add(effectFilePath("poof"), writeEffectFile(SEffectFileDesc{}));
    // The disc was already mounted in SetUp, before this effect file was added. The definition
    // below caches the effect by name, so the file has to be reachable by then.
    disc->mount();
    CFlarionRun effects;
    SPhysicsFileDesc f = wallFile(kPhysPropsExplode, 0);
    f.properties[0].deathEffect = "poof";
    CPhysicsObjectBase* o = spawn(define("wall", f), CVector(0, 10, 0));
    ASSERT_NE(gFlarion->getEffect("poof"), nullptr) << "cached with the properties";
    SDamageInfo d = hit(12.0f, CVector(0, 10, 0));
    o->getHurt(d);
    EXPECT_EQ(CFlarionRun::liveInstances(), 0) << "not dead yet";
    // Worked out before the killing hit, while all three bricks are still in place. The centre of
    // the box is turned by the body matrix before the position is added, so a rotated wall would
    // be handled as well.
    const CVector centre = o->pos + o->bodyMatrix.xformB2I(o->boundingBox.center());
    SDamageInfo more = hit(18.0f, CVector(0, 10, 0));
    o->getHurt(more);
    ASSERT_EQ(CFlarionRun::liveInstances(), 1);
    const CEffectInstance* i = effectInstances.getFirst();
    EXPECT_STREQ(i->mEffect->mEffectName, "poof");
    EXPECT_FALSE(i->mUseEffectHeap);
    EXPECT_EQ(i->mPosition, centre);
}

TEST_F(PhysicsObjectTest, SilentDamageTypePlaysNoBreakSound) {
    CSoundCueSetup cues({"crash"});
    for (int type : {0, kDamageTypeSilent}) {
        SPhysicsFileDesc f = wallFile(0, 0);
        f.properties[0].breakSound = "crash";
        // Each pass registers under its own name, giving it a definition and a sound handle of its
        // own.
        const std::string name = "wall" + std::to_string(type);
        const CPhysicsObjectDefinition* def = define(name.c_str(), f);
        CPhysicsObjectBase* o = spawn(def, CVector(0, 10, 0));
        // Strength 10 breaks the middle brick in both passes, so the damage type alone accounts
        // for the missing sound.
        SDamageInfo d = hit(10.0f, CVector(0, 10, 0), type);
        o->getHurt(d);
        EXPECT_EQ(o->componentStatus[1].attached, 0) << type;
        ASSERT_TRUE(def->file->properties[0].breakSound);
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(def->file->properties[0].breakSound), type == 0 ? 1 : 0) << type;
        // Stops the crash of the first pass so that the second counts from zero.
        CSoundCueSetup::stopAll();
    }
}

TEST_F(PhysicsObjectTest, APieceCutOffFromTheAnchorFallsAway) {
    // Anchor mode 1 on the first brick fixes the wall to the world through that brick, and the
    // object as a whole shows it in its lock flags.
    CPhysicsObjectBase* o = spawn(define("wall", wallFile(0, 1)), CVector(0, 10, 0));
    EXPECT_NE(o->lockFlags & kLockAnchored, 0u);
    CReportCapture report;
    SDamageInfo d = hit(10.0f, CVector(0, 10, 0));
    o->getHurt(d);
    // The links run 0-1-2 with the anchor at 0. The hit takes brick 1, which was the only
    // neighbour of brick 2, so brick 2 has no path left to the anchor and is dropped too.
    EXPECT_EQ(o->componentStatus[0].attached, 1);
    EXPECT_EQ(o->componentStatus[1].attached, 0);
    EXPECT_EQ(o->componentStatus[2].attached, 0); // took no damage, but nothing held it
    char expected[96];
    // The report contains the object's address, so the expected text is built at run time with the
    // same pointer.
    std::snprintf(expected, sizeof(expected), "Isolation detected from physics actor %p starting at part 2",
                  static_cast<void*>(o));
    EXPECT_NE(report.text().find(expected), std::string::npos) << report.text();
}

TEST_F(PhysicsObjectTest, DamagingAnotherObjectMidPassLeavesThePassIntact) {
    const CPhysicsObjectDefinition* def = define("wall", wallFile(0, 0));
    // The control takes the same hit in the same pose with no script interfering. Its outcome is
    // the standard for the attacker below.
    CPhysicsObjectBase* control = spawn(def, CVector(0, 10, 0));
    SDamageInfo d = hit(15.0f, CVector(0, 10, 0));
    control->getHurt(d);

    CPhysicsObjectBase* victim = spawn(def, CVector(10, 10, 0));
    auto* attacker = static_cast<CTestHurtingObject*>(spawn(def, CVector(0, 10, 0), "CTestHurtingObject"));
    ASSERT_NE(attacker, nullptr);
    attacker->victim = victim;
    SDamageInfo d2 = hit(15.0f, CVector(0, 10, 0));
    // The attacker's first chunk starts a second damage pass, on the victim, inside this one.
    // Anything the two passes share would be overwritten midway, and the attacker would then lose
    // different bricks than the control.
    attacker->getHurt(d2);
    EXPECT_EQ(attacker->victim, nullptr); // the script ran
    EXPECT_LT(victim->hitPoints, 30.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(attacker->componentStatus[i].attached, control->componentStatus[i].attached) << i;
    }
    EXPECT_EQ(attacker->hitPoints, control->hitPoints);
    // Both are static and so shared by attacker and victim. After the nested passes have unwound
    // they must be back at true and zero.
    EXPECT_TRUE(CPhysicsObjectBase::wakeUpNow);
    EXPECT_EQ(CPhysicsObjectBase::wakeUpCount, 0);
}

TEST_F(PhysicsObjectTest, FirstHitsAreSummedUntilTheyPassTheThreshold) {
    SPhysicsFileDesc f = wallFile(kPhysPropsShatter, 0);
    f.properties[0].firstHitThreshold = 10.0f;
    CPhysicsObjectBase* o = spawn(define("wall", f), CVector(0, 10, 0));
    auto* po = static_cast<CPhysicsObject*>(o);
    // The running sums are 4 and 9, both under the threshold of 10. Such hits report false and
    // leave the damage tally untouched.
    for (float s : {4.0f, 5.0f}) {
        SDamageInfo d = hit(s, CVector(0, 10, 0));
        EXPECT_FALSE(o->getHurt(d));
        EXPECT_EQ(o->damageTally, 0.0f);
    }
    // 9 + 2 = 11 passes the threshold, and the whole 11 goes on as damage, not just the last 2.
    // The shatter flag keeps it in the tally, where it can be read.
    SDamageInfo third = hit(2.0f, CVector(0, 10, 0));
    o->getHurt(third);
    EXPECT_EQ(po->firstHitTally, 11.0f);
    EXPECT_EQ(o->damageTally, 11.0f); // one hit of the summed strength
}

TEST_F(PhysicsObjectTest, CollisionsBecomeSoundsAndDamage) {
    CSoundCueSetup cues({"bonk", "scrape"});
    SPhysicsFileDesc f = wallFile(0, 0);
    f.properties[0].impactSound = "bonk";
    f.properties[0].slideSound = "scrape";
    const CPhysicsObjectDefinition* def = define("wall", f);
    CPhysicsObjectBase* o = spawn(def, CVector(0, 10, 0));
    const HSound& impact = def->file->properties[0].impactSound;
    ASSERT_TRUE(impact);
    // The contact has its normal pointing up and this object at rest, so the other's downward
    // speed is the whole speed of approach.
    auto note = [](const CVector& other) {
        SCollisionNotify n;
        n.result.reset();
        n.result.normal = CVector(0, 1, 0);
        n.result.point = CVector(0, 9.5f, 0);
        n.myVelocity = CVector(0, 0, 0);
        n.otherVelocity = other;
        n.invEffectiveMass = 0.0f;
        return n;
    };
    // A contact at 4.9 is too soft for the impact sound, but it is still recorded: the contact
    // mode becomes 1.
    SCollisionNotify slow = note(CVector(0, -4.9f, 0));
    EXPECT_FALSE(o->convertCollisionToDamage(1, &slow));
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(impact), 0);
    EXPECT_EQ(o->contactMode, 1);
    // With the default threshold no collision can damage.
    SCollisionNotify fast = note(CVector(0, -50.0f, 0));
    EXPECT_FALSE(o->convertCollisionToDamage(1, &fast));
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(impact), 1);
    EXPECT_EQ(o->hitPoints, 30.0f);
    // A contact whose rigid-contact flag is clear is skipped entirely.
    fast.velocitiesValid = false;
    o->convertCollisionToDamage(1, &fast);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(impact), 1);
    // The rigid-body producer clears the response flag (the solver responded): its contacts are
    // still weighed, and a hard one sounds.
    SCollisionNotify rigid = note(CVector(0, -50.0f, 0));
    rigid.flag1 = false;
    EXPECT_FALSE(o->convertCollisionToDamage(1, &rigid));
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(impact), 2);
}

TEST_F(PhysicsObjectTest, HardCollisionsAboveTheThresholdDamage) {
    SPhysicsFileDesc f = wallFile(0, 0);
    // Lowering the threshold and giving a scale is what lets collisions hurt. The previous test
    // leaves the default and takes no damage at a speed of 50.
    f.properties[0].collisionDamageThreshold = 1.0f;
    f.properties[0].collisionDamageScale = 0.5f;
    CPhysicsObjectBase* o = spawn(define("wall", f), CVector(0, 10, 0));
    SCollisionNotify n;
    n.result.reset();
    n.result.normal = CVector(0, 1, 0);
    n.result.point = CVector(0, 10, 0);
    n.myVelocity = CVector(0, 0, 0);
    n.otherVelocity = CVector(0, -1000, 0);
    n.invEffectiveMass = 0.0f;
    // As the rigid-body producer reports it: the response flag clear, the solver having responded.
    n.flag1 = false;
    EXPECT_TRUE(o->convertCollisionToDamage(1, &n));
    EXPECT_LT(o->hitPoints, 30.0f);
}

TEST_F(PhysicsObjectTest, TransientsAreNamedInTurnAndRecycledUnderTheirName) {
    const CPhysicsObjectDefinition* def = define("crate", singleShapeFile("crate", 1, kUnit, 1.0f));
    CPhysicsObjectBase* a = spawn(def, CVector(0, 10, 0));
    CPhysicsObjectBase* b = spawn(def, CVector(3, 10, 0));
    EXPECT_STREQ(a->getName(), "TPO0");
    EXPECT_STREQ(b->getName(), "TPO1");
    EXPECT_NE(a->actorFlags & kActorFlag_Transient, 0u);
    EXPECT_TRUE(BodyIsEnabled(a->body));
    a->die();
    // The dead object is taken out of the recycler instead of a new one being made, so the pointer
    // and the name are the old ones. The id counter stays at 2, while the position comes from this
    // call.
    CPhysicsObjectBase* again = CPhysicsObjectBase::createTransient(def, CVector(0, 20, 0), kMatrixIdentity, nullptr);
    EXPECT_EQ(again, a);
    EXPECT_STREQ(again->getName(), "TPO0");
    EXPECT_EQ(CPhysicsObjectBase::nextTransientID, 2);
    EXPECT_TRUE(again->isEnabled());
    EXPECT_EQ(again->pos, CVector(0, 20, 0));
    String error;
    CStrList warnings;
    EXPECT_EQ(CPhysicsObjectBase::createTransient("nothere", CVector(), kMatrixIdentity, nullptr, error, warnings),
              nullptr);
    // A placed object (not transient) is not recycled.
    b->actorFlags &= ~kActorFlag_Transient;
    // With the transient flag cleared, death does not hand the object to the recycler, so it
    // cannot be reused by a later spawn.
    b->die();
    EXPECT_EQ(gGameBase->getActorFromTransientRecycler("CPhysicsObject"), nullptr);
}

TEST_F(PhysicsObjectTest, UpdatePacketsCarryAtMost24Components) {
    SPhysicsFileDesc f = wallFile(0, 0);
    SPhysicsDefinitionDesc& wall = f.definitions[1];
    // 25 is one more than a packet holds, the smallest count that reaches the limit.
    while (wall.components.size() < 25) {
        SPhysicsComponentDesc c = wall.components[2];
        // The copies would otherwise list brick 1 as neighbour without brick 1 listing them.
        c.neighbours.clear();
        wall.components.push_back(c);
    }
    CPhysicsObjectBase* o = spawn(define("big", f), CVector(0, 10, 0));
    gMultiplayer = true;
    CKAVNetwork* net = static_cast<CKAVNetwork*>(gNetwork);
    // The network object is global, so its host index is kept and put back by hand once the packet
    // is sent.
    const int saved = net->localHostIndex;
    net->localHostIndex = 0;
    CReportCapture report;
    CPacket_CPhysicsObjectBase_update::buildAndSend(o, false);
    net->localHostIndex = saved;
    gMultiplayer = false;
    const std::string text = report.text();
    const std::string limit = "CPacket_CPhysicsObjectBase_update::send() - Hit part limit! - slot:";
    const size_t first = text.find(limit);
    EXPECT_NE(first, std::string::npos) << text;
    // The limit is reported once per packet, not again for anything after it.
    EXPECT_EQ(text.find(limit, first + 1), std::string::npos) << text;

    // A received packet never writes past the receiver's components.
    CPhysicsObjectBase* small = spawn(define("wall", wallFile(0, 0)), CVector(5, 10, 0));
    CPacket_CPhysicsObjectBase_update p;
    // A packet names its target by the slot and serial of the entity handle, not by pointer.
    const CEntityHandleBase h(small);
    p.slot = h.slot;
    p.serial = h.serial;
    // The packet claims 24 entries while the wall has 3. The receiver has to stop at its own
    // component count.
    p.count = 24;
    for (int i = 0; i < 24; ++i) {
        p.attached[i] = 1;
        p.hitPoints[i] = 4.0f;
    }
    p.attached[2] = 0;
    p.receive();
    EXPECT_EQ(small->componentStatus.mCount, 3);
    EXPECT_EQ(small->componentStatus[0].hitPoints, 4.0f);
    EXPECT_EQ(small->componentStatus[2].attached, 0);
    // The total is recomputed from the attached bricks: 4 + 4 = 8. Brick 2 also arrives with 4
    // points but is detached, so it does not count.
    EXPECT_EQ(small->hitPoints, 8.0f);
    // A disabled object ignores updates.
    small->die();
    p.hitPoints[0] = 1.0f;
    p.receive();
    EXPECT_EQ(small->componentStatus[0].hitPoints, 4.0f);
}

TEST_F(PhysicsObjectTest, HitPointPercentageOfAnObjectWithoutMaximumIsZero) {
    CPhysicsObjectBase* o = spawn(define("crate", singleShapeFile("crate", 1, kUnit, 1.0f)), CVector(0, 10, 0));
    // The crate has no maximum, so a plain division would be 0 / 0, and a NaN would fail this
    // comparison.
    EXPECT_EQ(o->getHitPointsPct(), 0.0f);
    CPhysicsObjectBase* w = spawn(define("wall", wallFile(0, 0)), CVector(0, 10, 0));
    EXPECT_EQ(w->getHitPointsPct(), 1.0f);
}

TEST_F(PhysicsObjectTest, TranslucentPartsShareOneNode) {
    SModelDesc glass = collisionPartsModel({{"body_box", boxCollisionMesh(kOrigin, kUnit)}});
    glass.materials[0].flags = 0x80000; // blended by vertex alpha: material type 8 after caching
    disc->add("models/glass.smb", writeModelFile(glass));
    disc->mount();
    SPhysicsFileDesc f = singleShapeFile("glass", 1, kUnit, 1.0f);
    f.definitions[0].renderParts = {{0, 0, 0}, {0, 0, 0}};
    CPhysicsObjectBase* o = spawn(define("pane", f), CVector(0, 10, 0));
    // One entry per render part, so two are enough for every plan made in this test.
    signed char group[2];
    SPhysicsObjectDrawPlan plan;
    o->planDrawing(&plan, group);
    EXPECT_EQ(plan.opaqueCount, 0);
    EXPECT_EQ(plan.translucentCount, 2);
    EXPECT_EQ(group[0], 1);
    // Translucent parts alone give 2 in the low bits. The fading crate at the end gives 6, so 4 is
    // the bit that fading adds.
    EXPECT_EQ(plan.flags & 0x7, 0x2);

    CPhysicsObjectBase* crate = spawn(define("opaque", singleShapeFile("crate", 1, kUnit, 1.0f)), CVector(0, 10, 0));
    EXPECT_EQ(crate->partStatus[0] & kPartDrawn, 0u); // no render parts: nothing drawn
    SPhysicsFileDesc g = singleShapeFile("crate", 1, kUnit, 1.0f);
    g.definitions[0].renderParts = {{0, 0, 0}};
    CPhysicsObjectBase* drawn = spawn(define("drawn", g), CVector(0, 10, 0));
    drawn->planDrawing(&plan, group);
    EXPECT_EQ(plan.opaqueCount, 1);
    drawn->fadeInAlpha = 0.5f; // fading in makes every part translucent
    drawn->planDrawing(&plan, group);
    EXPECT_EQ(plan.opaqueCount, 0);
    EXPECT_EQ(plan.translucentCount, 1);
    EXPECT_EQ(plan.flags & 0x6, 0x6);
}

TEST_F(PhysicsObjectTest, OnlySweptShapesHitPhysicsObjects) {
    CPhysicsObjectBase* o = spawn(define("crate", singleShapeFile("crate", 1, kUnit, 1.0f)), CVector(0, 10, 0));
    // No simulation step has run since the spawn, so the geom's world transform is brought up to
    // date by hand before it is queried.
    GeomUpdateTransform(o->childGeoms[0].geom);
    CCollisionInfo ray;
    // The ray runs straight down through the crate at height 10, so it misses by rule and not by
    // geometry.
    ray.setupRay(CVector(0, 20, 0), CVector(0, 0, 0));
    EXPECT_FALSE(o->collideWithMe(ray));
    CCollisionInfo particle;
    particle.setupParticle(CVector(0, 20, 0), CVector(0, -20, 0), CVector(0, 0, 0), 1.0f);
    EXPECT_FALSE(o->collideWithMe(particle));
    CCollisionInfo sphere;
    // The sphere's centre moves from y = 12 to 8. With a radius of 0.5 and the crate's top at 10.5
    // it touches when the centre reaches 11, halfway along.
    sphere.setupMovingSphere(CVector(0, 12, 0), 0.5f, CVector(0, -4, 0));
    // A marker value. The query has to leave the caller's part number as it was even when it finds
    // a hit.
    sphere.context.part = 9;
    EXPECT_TRUE(o->collideWithMe(sphere));
    EXPECT_EQ(sphere.context.part, 9);
    // A part that does not collide is not hit.
    o->partStatus[0] = kPartDrawn;
    CCollisionInfo again;
    again.setupMovingSphere(CVector(0, 12, 0), 0.5f, CVector(0, -4, 0));
    EXPECT_FALSE(o->collideWithMe(again));
}

TEST_F(PhysicsObjectTest, ATransientFallsRestsAndBreaksWhenStruck) {
    // The falling object comes from a package chunk: a wall of three bricks over a static floor.
    const std::string bytes = writePhysicsFile(wallFile(0, 0));
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    String error;
    ASSERT_TRUE(packageHandler_phy2(int(bytes.size()), "fallingwall", in, error));
    CStrList warnings;
    CPhysicsObjectBase* o =
        CPhysicsObjectBase::createTransient("fallingwall", CVector(0, 3, 0), kMatrixIdentity, nullptr, error, warnings);
    ASSERT_NE(o, nullptr) << static_cast<const char*>(error);
    scene.groundBox(20.0f, 0.0f);
    std::string why;
    for (int frame = 0; frame < 240; ++frame) {
        ASSERT_TRUE(scene.frame(&why)) << why;
    }
    // It came down onto the floor (the bricks are 1 ft tall) and stays there.
    EXPECT_NEAR(o->pos.y, 0.5f, 0.1f);
    const float* v = BodyGetLinearVel(o->body);
    EXPECT_LT(CVector(v[0], v[1], v[2]).length(), 0.1f);
    const size_t before = listed().size();
    // The hit is centred on the fallen wall, so it breaks the same two bricks as the one on a
    // fresh wall. Falling and resting must not have used up any bricks beforehand.
    SDamageInfo d = hit(15.0f, o->pos);
    o->getHurt(d);
    EXPECT_EQ(listed().size(), before + 2);
    EXPECT_EQ(o->componentStatus[2].attached, 1);
}

// The draw callback of the chain tests: what the renderer's state was while it drew.
float gSeenOpacity = -1.0f;
int gSeenPolyFlag = -1;
// The callback is a plain function without room for a context of its own, so it leaves what it saw
// in globals for the test to read.
void recordDrawState(SDisplayListCallbackInfo*) {
    gSeenOpacity = CMini3D::constantColorA;
    gSeenPolyFlag = CMini3D::polyFlag;
}

TEST_F(PhysicsObjectTest, FadingObjectsDrawThroughTheChainAtTheirOpacity) {
    SPhysicsFileDesc g = singleShapeFile("crate", 1, kUnit, 1.0f);
    g.definitions[0].renderParts = {{0, 0, 0}};
    CPhysicsObjectBase* o = spawn(define("drawn", g), CVector(0, 10, 0));
    CDisplayList list;
    const CBoundingBox3D box(CVector(-1, -1, -1), CVector(1, 1, 1));
    CDisplayListNode* node = list.addNodeNoTrivialReject(box, recordDrawState, kNodeOpaque, 0, nullptr);
    ASSERT_NE(node, nullptr);
    o->fadeInAlpha = 1.0f;
    EXPECT_EQ(o->setupDisplayListChainData(list, node, nullptr), nullptr); // not fading: left alone
    EXPECT_EQ(node->callback, recordDrawState);
    // The opacity drawn is the current one times the fades: 0.5 * 0.8 = 0.4 while fading in, and
    // 0.25 * 0.8 = 0.2 while fading out. A fade-out time of 0 means no fade-out, not invisible.
    const struct { float fadeIn, fadeOut, opacity; } cases[] = {{0.5f, 0.0f, 0.4f}, {1.0f, 0.25f, 0.2f}};
    for (const auto& c : cases) {
        // Each case gets a fresh node because chaining replaces the node's callback. Reusing one
        // would stack the second fade on the first.
        CDisplayListNode* n = list.addNodeNoTrivialReject(box, recordDrawState, kNodeOpaque, 0, nullptr);
        o->fadeInAlpha = c.fadeIn;
        o->fadeOutTime = c.fadeOut;
        ASSERT_NE(o->setupDisplayListChainData(list, n, nullptr), nullptr);
        CMini3D::setOpacity(0.8f);
        // The poly type is 0xC0 around the call, but the inner callback must see 0x40. The change
        // therefore has to be made inside the chain and undone after it.
        CMini3D::setPolyType(0xC0);
        SDisplayListCallbackInfo info{};
        info.node = n;
        // Calls the node's callback directly, as drawing the list would. It is now the chain's,
        // which sets the state, runs the recorder and restores.
        n->callback(&info);
        EXPECT_NEAR(gSeenOpacity, c.opacity, 1e-6f);
        EXPECT_EQ(gSeenPolyFlag, 0x40);
        EXPECT_EQ(CMini3D::constantColorA, 0.8f); // both put back
        EXPECT_EQ(CMini3D::polyFlag, 0xC0);
    }
    // The opacity is global renderer state and would carry over into later tests.
    CMini3D::setOpacity(1.0f);
    o->fadeInAlpha = 1.0f;
    o->fadeOutTime = 0.0f;
}

TEST_F(PhysicsObjectTest, HiddenPhysicsObjectsAddNothingToTheDisplayList) {
    SPhysicsFileDesc g = singleShapeFile("crate", 1, kUnit, 1.0f);
    g.definitions[0].renderParts = {{0, 0, 0}};
    CPhysicsObjectBase* o = spawn(define("drawn", g), CVector(0, 10, 0));
    CDisplayList list;
    // Shows that the object does add parts when nothing hides it, so the null below is due to
    // hiding.
    EXPECT_NE(o->addPartsToDisplayList(list), nullptr);
    gGameBase->setPhysicsObjectsHidden(true);
    const int before = list.numNodes;
    EXPECT_EQ(o->addPartsToDisplayList(list), nullptr);
    EXPECT_EQ(list.numNodes, before);
    // The switch sits on the game object, which outlives the test. Resetting it also shows that
    // the object can be drawn again without a new set-up.
    gGameBase->resetCheats();
    EXPECT_NE(o->addPartsToDisplayList(list), nullptr);
}

TEST_F(PhysicsObjectTest, ObjectsThatWantContactsQueueThemThroughTheActorCallback) {
    for (bool wants : {false, true}) {
        SPhysicsFileDesc f = singleShapeFile("crate", 1, kUnit, 1.0f);
        // A damage scale above zero is what makes the object want contacts here. With zero and no
        // sounds the callback stays null, and no contacts are queued for it.
        f.properties[0].collisionDamageScale = wants ? 1.0f : 0.0f;
        CPhysicsObjectBase* o = spawn(define(wants ? "hurts" : "quiet", f), CVector(0, 10, 0));
        dxGeom* geom = o->childGeoms[0].geom;
        EXPECT_EQ(geom->mContactCallback, wants ? &CActorBase::standardActorODEContactNotify : nullptr);
        // The context is set in both cases, so the shared static callback can find the object that
        // a geom belongs to.
        EXPECT_EQ(geom->mNotifyContext, o);
    }
}

} // namespace
