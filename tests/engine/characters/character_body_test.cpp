// Characters' bodies: the body and its geoms, the physics modes, the locked mode's sweeps
// (sliding along walls, stepping down ledges, falling), the floor probe and its cache, the
// character list's overlaps, the kill height, and the simulated mode's conveyors and platforms.
#include "engine/characters/character.h"
#include "engine/collision/collide_main.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/objects/physobj/conveyor_belt.h"
#include "engine/objects/physobj/platform.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/physics.h"
#include "tests/support/report_capture.h"
#include "tests/support/walker_fixture.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The fixture offers walkers already in the locked mode and a helper that lets them fall, so a
// test can drive the collision step by hand without running the physics.
class CharacterBodyTest : public WalkerTest {
  protected:
    CWalker* locked(const char* name, const CVector& at) {
        CWalker* w = make(name, at);
        // A failed make is passed on as null, for the test's own check to report with mError.
        if (w) {
            w->setPhysicsMode(CCharacter::ePhysicsModeLocked);
            // Set to zero last, so a test counts only the setPos calls of its own moves and not
            // those of the setup.
            w->setPosCalls = 0;
        }
        return w;
    }
    // Frames of the locked mode: humans' gravity (4 g) and the character's own collision step.
    static void fall(CWalker* w, int frames) {
        const float dt = 1.0f / 30.0f;
        for (int i = 0; i < frames; ++i) {
            // Gravity comes first because the collision step moves the walker by the velocity it
            // has just changed.
            w->addGravity(dt, 4.0f);
            w->handleCollisionDetection(dt, false);
        }
    }
};

// One contact group between two geoms, with one contact of the given normal at the point.
struct SContactBlock {
    // Holds the header and one contact directly behind it, with the alignment the cast in group
    // relies on.
    alignas(16) unsigned char bytes[sizeof(dxJointContactGroup) + sizeof(dxJointContact)];
    dxJointContactGroup* group() { return reinterpret_cast<dxJointContactGroup*>(bytes); }
    // The tests pass the walker's geom first and a normal of (0, 1, 0), which stands for a walker
    // resting on the second geom.
    SContactBlock(dxGeom* g1, dxGeom* g2, const CVector& normal, const CVector& at) {
        // Must come before the fields are set: it wipes the whole block, so what is not filled in
        // below reads as zero.
        std::memset(bytes, 0, sizeof(bytes));
        group()->geom1 = g1;
        group()->geom2 = g2;
        group()->count = 1;
        ContactGeom& c = group()->contacts()[0].contact.geom;
        c.normal[0] = normal.x;
        c.normal[1] = normal.y;
        c.normal[2] = normal.z;
        c.pos[0] = at.x;
        c.pos[1] = at.y;
        c.pos[2] = at.z;
    }
};

TEST_F(CharacterBodyTest, TheBodyAndItsGeoms) {
    CWalker* w = make("body", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    ASSERT_TRUE(w->mBody && w->mGeom && w->mRaisedGeom && w->mCylinderGeom);
    EXPECT_EQ(w->mBallGeom, nullptr);
    EXPECT_EQ(GeomGetCollideBits(w->mGeom), 0x210D7u);
    EXPECT_EQ(GeomGetCollideBits(w->mRaisedGeom), 0x96u);
    EXPECT_EQ(GeomGetCollideBits(w->mCylinderGeom), 0x4000u);
    EXPECT_EQ(GeomGetMaterial(w->mGeom), eGeomMaterialCharacter);
    EXPECT_EQ(GeomGetClass(w->mGeom), eGeomCapsule);
    EXPECT_NEAR(BodyGetMassValue(w->mBody), CPhysics::convertLbsToMass(200.0f), 1e-3f);
    // The centre of gravity lies 3 ft above the feet. With the actor at y = 0 the body is
    // therefore expected at y = 3, not at the actor's own position.
    EXPECT_EQ(w->mCog, CVector(0, 3, 0));
    const float* p = BodyGetPosition(w->mBody);
    EXPECT_NEAR(p[1], 3.0f, 1e-5f);
    EXPECT_TRUE(GeomIsEnabled(w->mGeom));
    // Disabling goes through the game base and has to reach the geoms too, or a disabled walker
    // would still block others.
    gGameBase->enableActor(w, false);
    EXPECT_FALSE(GeomIsEnabled(w->mGeom));
    EXPECT_FALSE(GeomIsEnabled(w->mCylinderGeom));
    gGameBase->enableActor(w, true);
    EXPECT_TRUE(GeomIsEnabled(w->mRaisedGeom));
    // The locked mode locks the body and detaches the motors; simulated takes them back.
    w->setPhysicsMode(CCharacter::ePhysicsModeLocked);
    EXPECT_TRUE(BodyIsLocked(w->mBody));
    EXPECT_EQ(JointGetBody(w->mLinearMotor, 0), nullptr);
    // The free mode also lacks the motors, but unlike the locked mode it leaves the body unlocked
    // for the physics to move.
    w->setPhysicsMode(CCharacter::ePhysicsModeFree);
    EXPECT_FALSE(BodyIsLocked(w->mBody));
    EXPECT_EQ(JointGetBody(w->mAngularMotor, 0), nullptr);
    w->setPhysicsMode(CCharacter::ePhysicsModeSimulated);
    EXPECT_EQ(JointGetBody(w->mLinearMotor, 0), w->mBody);
}

TEST_F(CharacterBodyTest, ShapeChecks) {
    struct SCase {
        float radius, height;
        bool ok;
        int axis;
    };
    // A height of exactly twice the radius, 2 for 1, moves the axis to 4, while 2.1 keeps it at 3.
    // The smallest radius accepted is 0.25: 0.2499 fails. A height of 0.2 fails as well, and the
    // failing shapes leave the axis alone.
    const SCase cases[] = {
        {1.0f, 2.0f, true, 4},     {1.0f, 2.1f, true, 3},  {0.25f, 6.0f, true, 3},
        {0.2499f, 6.0f, false, 3}, {1.0f, 0.2f, false, 3},
    };
    CWalker* w = make("shape", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    for (const SCase& c : cases) {
        w->mCapsuleRadius = c.radius;
        w->mCapsuleHeight = c.height;
        // Set again for each case, because the check may change it and the next case would start
        // from 4.
        w->mCapsuleAxis = 3;
        CStrList messages;
        EXPECT_EQ(w->verifyCollisionSetup(messages), c.ok) << c.radius << " " << c.height;
        EXPECT_EQ(w->mCapsuleAxis, c.axis) << c.radius << " " << c.height;
        // A refused shape is told only by the return value; nothing is added to the list.
        EXPECT_EQ(messages.count(), 0);
    }
}

TEST_F(CharacterBodyTest, SweepsThatMoveNothingOrHitNothing) {
    CWalker* w = locked("sweeper", CVector(50, 0.5f, 50));
    ASSERT_NE(w, nullptr) << mError;
    w->bumpAround(CVector(0, 0, 0), 3);
    // A move shorter than FLT_EPSILON counts as none, so the walker is not placed again for it.
    w->bumpAround(CVector(FLT_EPSILON * 0.5f, 0, 0), 3);
    EXPECT_EQ(w->setPosCalls, 0);
    const CVector start = w->pos;
    const CVector d(1.234f, 0.0f, -0.5f);
    w->bumpAround(d, 3);
    // With nothing in the way the whole move is applied at once, so the result is exact and takes
    // a single setPos.
    EXPECT_EQ(w->pos, start + d);
    EXPECT_EQ(w->setPosCalls, 1);
}

TEST_F(CharacterBodyTest, ASweepStartingInContactBacksOff) {
    CWalker* w = locked("wall", CVector(1.0f, 0.5f, 50));
    ASSERT_NE(w, nullptr) << mError;
    // Although asked to move a foot towards the wall, the walker ends about 0.005 ft further from
    // it than it began.
    w->bumpAround(CVector(-1, 0, 0), 3);
    EXPECT_NEAR(w->pos.x, 1.005f, 1e-3f);
    EXPECT_EQ(w->pos.z, 50.0f);
}

TEST_F(CharacterBodyTest, LockedWalkingSlidesAlongWalls) {
    CWalker* w = locked("slider", CVector(5, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    // Ten feet towards the wall from x = 5, with 3 ft along it. The part into the wall is lost and
    // most of the part along it remains: z ends between 51 and 53.
    CVector push(-10, 0, 3);
    w->collisionDetection(push);
    // Backed off 0.01 ft of the move before the wall, then slid with the slide's 1 % margin.
    EXPECT_GT(w->pos.x, 1.0f);
    EXPECT_LT(w->pos.x, 1.1f);
    EXPECT_GT(w->pos.z, 51.0f);
    EXPECT_LE(w->pos.z, 53.0f + 1e-3f);
    EXPECT_NEAR(w->pos.y, 0.0f, 0.02f);
}

TEST_F(CharacterBodyTest, LedgesSnapDownUnderThreeFeetAndDropAbove) {
    CWalker* low = locked("low", CVector(38, kLowBlockTop, 30));
    ASSERT_NE(low, nullptr) << mError;
    // Makes sure the block's top is what the walker stands on before it steps off.
    EXPECT_NEAR(low->getFloorHeight(), kLowBlockTop, 1e-3f);
    CVector off(5, 0, 0);
    // The walker leaves the low block for x = 43 and is put on the ground within the same call.
    low->collisionDetection(off);
    EXPECT_NEAR(low->pos.x, 43.0f, 0.02f);
    EXPECT_NEAR(low->pos.y, 0.0f, 0.02f);

    CWalker* high = locked("high", CVector(78, kHighBlockTop, 30));
    ASSERT_NE(high, nullptr) << mError;
    CVector off2(5, 0, 0);
    // From the high block the same step keeps the height and leaves the drop to gravity over the
    // following frames.
    high->collisionDetection(off2);
    EXPECT_NEAR(high->pos.x, 83.0f, 0.02f);
    EXPECT_NEAR(high->pos.y, kHighBlockTop, 0.02f);
    // In the air it falls under its own velocity until it lands.
    fall(high, 4);
    EXPECT_LT(high->pos.y, kHighBlockTop - 0.1f);
    EXPECT_GT(high->pos.y, 0.0f);
    fall(high, 60);
    EXPECT_NEAR(high->pos.y, 0.0f, 0.02f);
    EXPECT_EQ(high->mVelocity, CVector(0, 0, 0));
}

TEST_F(CharacterBodyTest, TheFloorProbeAndItsCache) {
    CWalker* w = locked("prober", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    EXPECT_NEAR(w->getFloorHeight(), 0.0f, 1e-3f);
    EXPECT_NEAR(w->mFloorHeight, 0.0f, 1e-3f);
    struct SCase {
        CVector move;
        bool dropped;
    };
    // A rise of exactly 5 ft keeps the cached floor and 5.01 drops it, while even 0.01 ft sideways
    // drops it, since another column may have another floor.
    const SCase cases[] = {{CVector(0, 5.0f, 0), false}, {CVector(0, 5.01f, 0), true}, {CVector(0.01f, 0, 0), true}};
    for (const SCase& c : cases) {
        const CVector home(50, 0, 50);
        w->setPos(&home, nullptr);
        // Fills the cache again at the start spot, so each case measures its move from there and
        // not from where the case before ended.
        w->getFloorHeight();
        const CVector to = home + c.move;
        w->setPos(&to, nullptr);
        EXPECT_EQ(w->mFloorHeight == CCharacter::kFloorUnknown, c.dropped) << c.move.x << " " << c.move.y;
    }
    // Outside the level the probe misses: the sweep's end, nothing cached.
    const CVector away(500, 0, 500);
    w->setPos(&away, nullptr);
    // The sum comes to -26. The caller gets this height even though no floor was found, so only
    // mFloorHeight tells a miss from a hit.
    EXPECT_FLOAT_EQ(w->getFloorHeight(), 0.0f + 6.0f - 1.1f - 0.9f - 30.0f);
    EXPECT_EQ(w->mFloorHeight, CCharacter::kFloorUnknown);
    // Another character below is never the floor.
    CWalker* below = locked("below", CVector(50, 0, 50));
    ASSERT_NE(below, nullptr);
    const CVector above(50, 7, 50);
    w->setPos(&above, nullptr);
    // Looks through the other walker to the ground, and fills the cache that the two notifications
    // below act on.
    EXPECT_NEAR(w->getFloorHeight(), 0.0f, 1e-3f);
    // A geometry change near the character drops the cache; one far away keeps it.
    w->notifySetGeometryChanged(CVector(90, 0, 90), 5.0f);
    EXPECT_NE(w->mFloorHeight, CCharacter::kFloorUnknown);
    w->notifySetGeometryChanged(CVector(51, 7, 50), 5.0f);
    EXPECT_EQ(w->mFloorHeight, CCharacter::kFloorUnknown);
}

TEST_F(CharacterBodyTest, OverlapsAndTheirLimit) {
    std::vector<CWalker*> crowd;
    for (int i = 0; i < 10; ++i) {
        // The walkers stand 0.1 ft apart, the last at x = 50.9, so each overlaps the first.
        CWalker* w = locked(("crowd" + std::to_string(i)).c_str(), CVector(50.0f + 0.1f * float(i), 0, 50));
        ASSERT_NE(w, nullptr) << mError;
        crowd.push_back(w);
    }
    // The lists are built by hand once the whole crowd exists; the overlap search works on the
    // characters in them.
    gGameBase->buildSetActorList();
    gGameBase->buildCharacterList();
    CWalker* w = crowd[0];
    // Three feet apart beyond their radii: still intersecting; a dead one never.
    CWalker* near = crowd[1];
    const CVector at(50 + 3.0f, 0, 50);
    near->setPos(&at, nullptr);
    EXPECT_TRUE(w->isIntersectingCharacter(near));
    // The limit of 3 ft includes its own value: 3.0 still intersects and 3.01 does not.
    const CVector farther(50 + 3.01f, 0, 50);
    near->setPos(&farther, nullptr);
    EXPECT_FALSE(w->isIntersectingCharacter(near));
    // Back to its first place, so that nine others overlap the first walker again.
    const CVector back(50.1f, 0, 50);
    near->setPos(&back, nullptr);
    EXPECT_FALSE(w->isIntersectingCharacter(w));

    // The line about too many actors is looked for below, so the characters' channel is switched
    // on before the list is filled.
    setChannelStatus(DEBUG_CHANNEL_CHARACTER, 1);
    CReportCapture report;
    w->disableCharacterCollision(true);
    EXPECT_EQ(w->mOverlappingCount, 0);
    // It is the call with false that collects the overlapping characters. It stops at
    // kMaxOverlapping, fewer than the nine present, and reports the rest.
    w->disableCharacterCollision(false);
    EXPECT_EQ(w->mOverlappingCount, CCharacter::kMaxOverlapping);
    EXPECT_NE(report.text().find("Too many actors in temporary ignore collision list for character 'crowd0'"),
              std::string::npos)
        << report.text();
    EXPECT_FALSE(w->shouldCollideWithCharacter(crowd[1]));
    // The last of the crowd did not fit in the list, so it still collides although it overlaps
    // just as the others do.
    EXPECT_TRUE(w->shouldCollideWithCharacter(crowd[9]));
    // Separated characters leave the list at the next autonomy step.
    const CVector gone(90, 0, 90);
    crowd[1]->setPos(&gone, nullptr);
    w->processAutonomy(1.0f / 30.0f);
    EXPECT_EQ(w->mOverlappingCount, CCharacter::kMaxOverlapping - 1);
    // Death removes an entry too, though this one has not moved. The count falls again, so walkers
    // that did not fit before are not taken into the freed places.
    crowd[2]->mDeadState = 2;
    w->processAutonomy(1.0f / 30.0f);
    EXPECT_EQ(w->mOverlappingCount, CCharacter::kMaxOverlapping - 2);
}

TEST_F(CharacterBodyTest, TheKillHeightKillsOnceAndThenDisables) {
    // Far outside the level, so no floor can stop the fall.
    CWalker* w = locked("faller", CVector(500, -1000.0f, 500));
    ASSERT_NE(w, nullptr) << mError;
    CVector down(0, -0.5f, 0);
    w->collisionDetection(down);
    EXPECT_EQ(w->mDeadState, 2);
    EXPECT_EQ(w->deaths, 1);
    // The first crossing kills but leaves the actor enabled, and the next step down must not count
    // a second death.
    EXPECT_TRUE(w->isEnabled());
    CVector down2(0, -0.5f, 0);
    w->collisionDetection(down2);
    EXPECT_EQ(w->deaths, 1);
    // One more foot takes it from -1199 to -1200, deep enough for the actor to be disabled.
    const CVector deep(500, -1199.0f, 500);
    w->setPos(&deep, nullptr);
    CVector down3(0, -1.0f, 0);
    w->collisionDetection(down3);
    EXPECT_FALSE(w->isEnabled());
}

TEST_F(CharacterBodyTest, HeadingChangesByMode) {
    CWalker* w = locked("turner", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    w->mDeltaHeading = 0.25f;
    w->mExtraDeltaHeading = 0.25f;
    // In the locked mode both changes are added and applied to the pose at once: 0.25 + 0.25 =
    // 0.5. The change is then cleared, so it is not applied again in the next frame.
    w->applyDeltaHeading();
    EXPECT_NEAR(w->orient.heading, 0.5f, 1e-5f);
    EXPECT_EQ(w->mDeltaHeading, 0.0f);
    // Simulated: through the angular motor; the pose waits for the physics step.
    w->setPhysicsMode(CCharacter::ePhysicsModeSimulated);
    w->mDeltaHeading = 0.1f;
    w->applyDeltaHeading();
    EXPECT_NEAR(w->orient.heading, 0.5f, 1e-5f);
    // The motor is given a speed, not an angle, so the change of 0.1 is scaled by the step's
    // impulse factor.
    EXPECT_NEAR(JointGetAMotorParam(w->mAngularMotor, eParamVel), 0.1f * gPhysics->getImpulseScalar2(), 1e-4f);
    EXPECT_EQ(JointGetAMotorParam(w->mAngularMotor, eParamFMax), 10000.0f);
    // A root rotation about y becomes the frame's heading change.
    CQuat q(std::cos(0.2f), 0.0f, std::sin(0.2f), 0.0f);
    w->updateBodyForRotation(q, 0.0f);
    EXPECT_NEAR(w->mDeltaHeading, 0.4f, 1e-5f);
}

TEST_F(CharacterBodyTest, ConveyorsCarryTheSimulatedBody) {
    CWalker* w = make("rider", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    String error;
    auto* belt = static_cast<CConbelt*>(gActorClassRegistry.createByClassName("CConbelt", error));
    ASSERT_NE(belt, nullptr);
    std::snprintf(belt->name, sizeof(belt->name), "belt");
    gGameBase->addActorToList(belt);
    CStrList warnings;
    ASSERT_TRUE(belt->setupGracefully(error, warnings)) << static_cast<const char*>(error);
    gGameBase->enableActor(belt, true);
    ASSERT_NE(belt->geom, nullptr);
    // Chosen after the setup, so that the velocities below can be read directly as 6 along one
    // axis.
    belt->movementSpeed = 6.0f;
    struct SCase {
        int direction;
        CVector velocity;
    };
    // Directions 1 and 2 run along z forwards and back, 3 and 4 along x back and forwards.
    // Direction 0 stands still, yet the walker still counts as standing on something.
    const SCase cases[] = {{1, CVector(0, 0, 6)},
                           {2, CVector(0, 0, -6)},
                           {3, CVector(-6, 0, 0)},
                           {4, CVector(6, 0, 0)},
                           {0, CVector(0, 0, 0)}};
    for (const SCase& c : cases) {
        belt->currentDirection = c.direction;
        // Cleared for each case, so a velocity left by the direction before cannot pass for this
        // one's.
        w->mSupportVelocity = CVector(0, 0, 0);
        SContactBlock contact(w->mGeom, belt->geom, CVector(0, 1, 0), w->pos);
        w->processNotifyContactCallBack(contact.group());
        EXPECT_EQ(w->mSupportVelocity, c.velocity) << c.direction;
        EXPECT_TRUE(w->isOnTopOfAnotherGeom());
    }
    // The support velocity joins the next motor target and is used up.
    belt->currentDirection = 2;
    SContactBlock contact(w->mGeom, belt->geom, CVector(0, 1, 0), w->pos);
    w->processNotifyContactCallBack(contact.group());
    EXPECT_EQ(w->mSupportVelocity, CVector(0, 0, -6));
    CVector still(0, 0, 0);
    w->collisionDetection(still);
    // The walker asks for no movement, so the target on the z axis is the belt's -6 alone.
    EXPECT_NEAR(static_cast<dxJointLMotor*>(w->mLinearMotor)->limot[2].vel, -6.0f, 1e-5f);
    EXPECT_EQ(w->mSupportVelocity, CVector(0, 0, 0));
    // The physics step carries the body along the belt.
    const float z0 = w->pos.z;
    // The contact is given again in each frame, because the step that uses the support velocity
    // clears it. The physics moves the body, and simUpdate follows before the position is read.
    for (int i = 0; i < 10; ++i) {
        SContactBlock again(w->mGeom, belt->geom, CVector(0, 1, 0), w->pos);
        w->processNotifyContactCallBack(again.group());
        w->processAutonomy(1.0f / 30.0f);
        w->process(1.0f / 30.0f);
        gPhysics->process(1.0f / 30.0f, 2);
        w->simUpdate();
    }
    // Ten frames at 6 ft a second would make 2 ft at full speed; asking for only 0.5 leaves the
    // motor time to bring the body up to it.
    EXPECT_LT(w->pos.z, z0 - 0.5f);
}

TEST_F(CharacterBodyTest, TurningPlatformsTurnTheirRiders) {
    CWalker* w = make("rider", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    String error;
    auto* platform = static_cast<CPlatform*>(gActorClassRegistry.createByClassName("CPlatform", error));
    ASSERT_NE(platform, nullptr);
    dxBody* deck = BodyCreate(gPhysics->mWorld);
    // Ties the bare body to the platform, so that the contact can be traced from the geom to its
    // actor.
    BodySetActor(deck, platform);
    BodySetPosition(deck, 50, -1, 50);
    BodySetAngularVel(deck, 0, 0.6f, 0);
    BodySetLinearVel(deck, 1, 0, 0);
    dxGeom* g = CreateBox(gPhysics->mSpace, 10, 1, 10);
    GeomSetBody(g, deck);
    SContactBlock contact(w->mGeom, g, CVector(0, 1, 0), w->pos);
    w->processNotifyContactCallBack(contact.group());
    // The deck's turn over one frame of 1/30 second: 0.6 / 30 = 0.02 radians.
    EXPECT_NEAR(w->mExtraDeltaHeading, 0.6f * (1.0f / 30.0f), 1e-6f);
    // Its velocity at the rider's feet: the deck's plus the turn about its centre.
    float v[3];
    // The rider stands straight above the deck's centre, on the turning axis, so the turn adds
    // nothing here and the velocity is the deck's own (1, 0, 0).
    BodyGetPointVel(deck, 50, 0, 50, v);
    EXPECT_EQ(w->mSupportVelocity, CVector(v[0], v[1], v[2]));
    EXPECT_TRUE(w->isOnTopOfAnotherGeom());
    // In the locked mode the heading is applied to the pose directly; in the simulated mode it
    // would go to the motor and wait for a physics step. The switch has to keep the 0.02 gathered
    // from the contact.
    w->setPhysicsMode(CCharacter::ePhysicsModeLocked);
    const float before = w->orient.heading;
    w->applyDeltaHeading();
    EXPECT_NEAR(w->orient.heading - before, 0.02f, 1e-5f);
    // The geom goes before the body it is attached to, and the platform last, since the body
    // refers to it. It was never added to the actor list, so it is deleted directly.
    GeomDestroy(g);
    BodyDestroy(deck);
    delete platform;
}

} // namespace
