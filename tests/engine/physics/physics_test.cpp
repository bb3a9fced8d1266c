// The world manager: start-up and shut-down, the frame with its sub-steps and the debris step,
// the three kinds of notification, the wake list with its capacity, resting level-set contacts,
// the scalars and the effective mass at a contact.
#include "engine/collision/collide_main.h"
#include "engine/ground/math/vector.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/island_step.h"
#include "engine/physics/physics.h"
#include "engine/physics/space.h"
#include "engine/physics/sweep_objects.h"
#include "platform/os/os.h"
#include "tests/support/physics_scene.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Both callbacks bump the same count, so a Counter should be registered for one kind of
// notification at a time. The context arrives as void* and is cast back unchecked: whatever is
// registered must be a Counter and must outlive the steps that call it.
struct Counter {
    int calls = 0;
    // Kept as addresses to tell groups apart; the tests compare these pointers and do not read
    // through them.
    std::vector<const dxJointContactGroup*> groups;
    static void moved(void* c) { static_cast<Counter*>(c)->calls++; }
    static void contact(void* c, const dxJointContactGroup* g) {
        static_cast<Counter*>(c)->calls++;
        static_cast<Counter*>(c)->groups.push_back(g);
    }
};

struct PhysicsTest : ::testing::Test {
    // Must stay declared above w. Members are initialised in declaration order, so the scene's
    // constructor has run by the time mWorld is read.
    CPhysicsScene scene;
    dxWorld* w = gPhysics->mWorld;
    std::string why;
    // Takes the head of the body's geom list, which is enough for bodies that carry a single geom.
    dxGeom* geomOf(dxBody* b) { return b->firstGeom; }
};

} // namespace

// A plain TEST without the fixture, because it drives init and kill itself and a second init is
// fatal while a world exists.
TEST(PhysicsLifeTest, InitMakesBothWorldsAndKillClearsEverything) {
    gPhysics->init();
    EXPECT_EQ(gPhysics->mWorld->erp, 0.5f);
    EXPECT_EQ(gPhysics->mWorld->cfm, 0.00001f);
    EXPECT_EQ(gPhysics->mWorld->gravity[1], -32.0f);
    EXPECT_EQ(gPhysics->mGravityMagnitude, 32.0f);
    EXPECT_EQ(gPhysics->mChunkWorld->erp, 0.75f);
    EXPECT_EQ(gPhysics->mChunkWorld->gravity[1], -32.0f);
    EXPECT_EQ(gPhysics->mSimRate, 60.0f);
    EXPECT_EQ(gPhysics->getImpulseScalar(), 60.0f);
    EXPECT_EQ(gPhysics->getImpulseScalar2(), 30.0f);
    // The contact groups belong to the level set, not to the worlds: initSet makes them and
    // killSet drops them while both worlds live on until kill.
    EXPECT_EQ(gPhysics->mContactGroup, nullptr);
    EXPECT_EQ(gPhysics->mChunkContactGroup, nullptr);
    // A death test runs its statement in a child process, so the abort leaves the worlds here
    // intact for the steps that follow.
    EXPECT_DEATH(gPhysics->init(), "CPhysics::init - World already created");
    gPhysics->initSet();
    EXPECT_NE(gPhysics->mContactGroup, nullptr);
    EXPECT_NE(gPhysics->mChunkContactGroup, nullptr);
    gPhysics->killSet();
    EXPECT_EQ(gPhysics->mContactGroup, nullptr);
    gPhysics->kill();
    EXPECT_EQ(gPhysics->mWorld, nullptr);
    EXPECT_EQ(gPhysics->mSpace, nullptr);
    EXPECT_EQ(gPhysics->mChunkWorld, nullptr);
    EXPECT_EQ(gPhysics->mChunkSpace, nullptr);
    gPhysics->kill(); // twice is harmless
}

TEST_F(PhysicsTest, ScalarsAndSimRate) {
    // The factor is 1/1000 with the result held to 0.0005 through 10: 0.1 lbs would give 0.0001
    // and is raised, 20000 lbs would give 20 and is cut, and 250 lbs passes through as 0.25.
    EXPECT_FLOAT_EQ(CPhysics::convertLbsToMass(0.1f), 0.0005f);
    EXPECT_FLOAT_EQ(CPhysics::convertLbsToMass(20000.0f), 10.0f);
    EXPECT_FLOAT_EQ(CPhysics::convertLbsToMass(250.0f), 0.25f);
    EXPECT_FLOAT_EQ(CPhysics::convertMassToLbs(0.25f), 250.0f);
    // The main world's erp is chosen by rate: 30 still gets 0.75, while 30.5 already gets 0.5. The
    // debris world keeps 0.75 either way.
    gPhysics->setSimRate(30.0f);
    EXPECT_EQ(w->erp, 0.75f);
    gPhysics->setSimRate(30.5f);
    EXPECT_EQ(w->erp, 0.5f);
    EXPECT_EQ(gPhysics->mChunkWorld->erp, 0.75f);
    // A 3-4-5 triangle makes the magnitude exact. The sideways part must reach the main world but
    // not the debris world, whose x gravity stays 0.
    gPhysics->setGravity(CVector(3.0f, -4.0f, 0.0f));
    EXPECT_EQ(gPhysics->mGravityMagnitude, 5.0f);
    EXPECT_EQ(gPhysics->getGravityVector().x, 3.0f);
    EXPECT_EQ(gPhysics->mChunkWorld->gravity[0], 0.0f);
}

TEST_F(PhysicsTest, SimRateMessageAtMostOnceASecond) {
    const bool wasVirtual = OSIsVirtualTime();
    OSSetVirtualTime(false);
    OSSetVirtualTime(true); // the clock restarts at 0: below any earlier reading
    CReportCapture report;
    gPhysics->setSimRate(45.0f); // restarts the count
    // One tick short of the 1179648 that make a second, so the call below must still be silent.
    OSAdvanceVirtualTime(OSTime(1179648 - 1) * kTimeBasePerEngineTick);
    gPhysics->setSimRate(45.0f);
    EXPECT_EQ(report.text().find("setSimRate"), std::string::npos);
    OSAdvanceVirtualTime(OSTime(1) * kTimeBasePerEngineTick);
    // The full second has now passed, so the first call prints and restarts the wait, and the
    // second is silent. Equal find and rfind positions prove there is a single message.
    gPhysics->setSimRate(25.0f);
    gPhysics->setSimRate(25.0f);
    EXPECT_NE(report.text().find("CPhysics::setSimRate: 25.0 fps, 0.75 erp\n"), std::string::npos);
    EXPECT_EQ(report.text().find("setSimRate"), report.text().rfind("setSimRate"));
    // The clock mode is process-wide, so the earlier setting is put back for the tests that run
    // later.
    OSSetVirtualTime(wasVirtual);
}

TEST_F(PhysicsTest, ZeroOrNegativeFrameMovesAndFiresNothing) {
    dxBody* b = scene.sphere(0.5f, 0, 0.4f, 0); // already touching the ground
    dxGeom* floor = scene.ground();
    Counter moved, touched;
    BodySetNotifyContext(b, &moved);
    BodySetNotifyMovedCallback(b, Counter::moved);
    GeomSetNotifyContext(floor, &touched);
    GeomSetNotifyContactCallback(floor, Counter::contact);
    dxBody* chunk = BodyCreate(gPhysics->mChunkWorld);
    BodyEnable(chunk);
    for (float dt : {0.0f, -1.0f}) {
        gPhysics->process(dt, 2);
        EXPECT_EQ(BodyGetPosition(b)[1], 0.4f);
        EXPECT_EQ(BodyGetPosition(chunk)[1], 0.0f);
        EXPECT_EQ(moved.calls, 0);
        EXPECT_EQ(touched.calls, 0);
        EXPECT_EQ(geomOf(b)->mFlags & kGeomDirty, 0u); // only the space was cleaned
    }
    // With the same set-up, a frame of positive length does fire and move everything. This proves
    // that the zeros above come from the frame time and not from a callback that was never hooked
    // up.
    ASSERT_TRUE(scene.frame(&why)) << why;
    EXPECT_EQ(moved.calls, 1);   // once per frame
    EXPECT_EQ(touched.calls, 2); // once per sub-step
    EXPECT_LT(BodyGetPosition(chunk)[1], 0.0f);
}

TEST_F(PhysicsTest, DebrisStepsOncePerFrameOnlyAfterTheLevelSet) {
    gPhysics->killSet();
    dxBody* chunk = BodyCreate(gPhysics->mChunkWorld);
    BodyEnable(chunk);
    gPhysics->process(1.0f / 30.0f, 2);
    EXPECT_EQ(BodyGetPosition(chunk)[1], 0.0f); // no debris group yet
    gPhysics->initSet();
    // Seven sub-steps of a half-second frame would show up as a larger fall if either number
    // reached the debris world.
    gPhysics->process(0.5f, 7); // the debris step is 1/30 s whatever the frame
    const float h = 0.033333335f;
    // One step from rest gives v = 0.0333 * -32, about -1.067, and the position then moves by the
    // new velocity: h * v, about -0.0356. The comparison is exact, so a second step or the old
    // velocity would fail it.
    const float v = h * 1.0f * -32.0f;
    EXPECT_EQ(BodyGetLinearVel(chunk)[1], v);
    EXPECT_EQ(BodyGetPosition(chunk)[1], h * v);
}

TEST_F(PhysicsTest, EachContactCallbackRunsOncePerSubStep) {
    gPhysics->setGravity(CVector(0, 0, 0));
    dxBody* a = scene.sphere(0.5f, 0, 0.98f, 0);
    dxBody* b = scene.sphere(0.5f, 0, 0, 0); // overlapping by 0.02: no push apart
    dxBody* c = scene.sphere(0.5f, 5, 0, 0);
    // The spheres at height 0 reach down to -0.5 and so sink 0.01 into this floor, while a ends at
    // 0.48 and stays clear of it. That leaves three touching pairs: a-b, b-floor and c-floor, each
    // seen in two sub-steps.
    dxGeom* floor = scene.ground(-0.49f);
    Counter ca, cb, cc, cf;
    GeomSetNotifyContext(geomOf(a), &ca);
    GeomSetNotifyContext(geomOf(b), &cb);
    GeomSetNotifyContext(geomOf(c), &cc);
    GeomSetNotifyContext(floor, &cf);
    for (dxGeom* g : {geomOf(a), geomOf(b), geomOf(c), floor}) {
        GeomSetNotifyContactCallback(g, Counter::contact);
    }
    ASSERT_TRUE(scene.frame(&why)) << why;
    EXPECT_EQ(ca.calls, 2);
    EXPECT_EQ(cb.calls, 4); // against a and against the floor
    EXPECT_EQ(cc.calls, 2);
    EXPECT_EQ(cf.calls, 4); // against b and c
    // Two different addresses mean that the second sub-step got a group of its own instead of
    // reusing the first one's.
    EXPECT_EQ(std::set<const dxJointContactGroup*>(ca.groups.begin(), ca.groups.end()).size(), 2u);
}

TEST_F(PhysicsTest, ContactThresholdFiresAtTheThresholdNotBelow) {
    gPhysics->setGravity(CVector(0, 0, 0));
    dxGeom* floor = scene.ground();
    struct Case {
        float speed;
        int calls;
    } cases[] = {{5.0f, 1}, {4.9f, 0}, {6.0f, 1}};
    for (const Case& k : cases) {
        // The centre at 0.49 puts the sphere 0.01 into the ground, so there is a contact in the
        // very first sub-step and the approach speed alone decides the outcome. A fresh body for
        // each case keeps one bounce from affecting the next.
        dxBody* b = scene.sphere(0.5f, 0, 0.49f, 0);
        BodySetLinearVel(b, 0, -k.speed, 0);
        Counter n;
        GeomSetNotifyContext(geomOf(b), &n);
        GeomSetNotifyContactCallback(geomOf(b), Counter::contact);
        GeomSetNotifyContactThreshold(geomOf(b), 5.0f);
        ASSERT_TRUE(scene.subStep(&why)) << why;
        EXPECT_EQ(n.calls, k.calls) << k.speed;
        // The geom goes first, since it is looked up through the body, and both go before n leaves
        // scope, because the geom still holds its address.
        GeomDestroy(geomOf(b));
        BodyDestroy(b);
    }
    (void)floor;
}

TEST_F(PhysicsTest, BodyFallingOutOfTheWorldIsDisabledWithoutAMovedCallback) {
    gPhysics->setGravity(CVector(0, 0, 0));
    // The two heights lie one unit apart on either side of the cut-off, so the lower body is
    // disabled and the upper one carries on.
    dxBody* lost = scene.sphere(0.5f, 0, -32667.5f, 0);
    dxBody* kept = scene.sphere(0.5f, 10, -32666.5f, 0);
    Counter lostCalls, keptCalls;
    BodySetNotifyContext(lost, &lostCalls);
    BodySetNotifyMovedCallback(lost, Counter::moved);
    BodySetNotifyContext(kept, &keptCalls);
    BodySetNotifyMovedCallback(kept, Counter::moved);
    BodyAddExternalForce(kept, 1.0f, 0, 0);
    ASSERT_TRUE(scene.frame(&why)) << why;
    EXPECT_FALSE(BodyIsEnabled(lost));
    EXPECT_EQ(lostCalls.calls, 0);
    EXPECT_TRUE(BodyIsEnabled(kept));
    EXPECT_EQ(keptCalls.calls, 1);
    EXPECT_EQ(kept->extForce[0], 0.0f); // external forces last one frame
}

TEST_F(PhysicsTest, WakeListKeepsSixHundredAndTheDroppedBodyIsStillSolved) {
    gPhysics->setGravity(CVector(0, 0, 0));
    dxBody* hub = scene.sphere(100.0f, 0, 0, 0, 1000.0f);
    std::vector<dxBody*> sleepers;
    for (int i = 0; i < 601; ++i) {
        // Spread over the hub's surface, each sunk 0.2 ft into it.
        const float a = 2.399963f * float(i);
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / 601.0f;
        const float r = std::sqrt(1.0f - y * y);
        const float d = 100.0f + 1.0f - 0.2f;
        dxBody* s = scene.sphere(1.0f, d * r * std::cos(a), d * y, d * r * std::sin(a));
        BodyDisable(s);
        sleepers.push_back(s);
    }
    const bool wasVirtual = OSIsVirtualTime();
    OSSetVirtualTime(true);
    CReportCapture report;
    ASSERT_TRUE(scene.subStep(&why)) << why;
    EXPECT_NE(report.text().find("Wake list full (600 entries)"), std::string::npos) << report.text();
    EXPECT_EQ(gPhysics->mNumActivate, 600);
    // A set of the queued geoms, so that the loop below can find the one sleeper that did not fit:
    // 601 were struck and 600 were kept.
    std::set<dxGeom*> queued(gPhysics->mActivate, gPhysics->mActivate + 600);
    int dropped = 0;
    for (dxBody* s : sleepers) {
        ASSERT_TRUE(BodyIsEnabled(s));
        EXPECT_EQ(s->island, hub->island);
        const float* p = BodyGetPosition(s);
        const float* v = BodyGetLinearVel(s);
        // The hub sits at the origin, so a sleeper's position is also its outward direction, and a
        // positive dot product means that it moves away. This holds for the dropped sleeper too,
        // which shows that it was solved along with the rest.
        EXPECT_GT(p[0] * v[0] + p[1] * v[1] + p[2] * v[2], 0.0f); // pushed out of the hub
        dropped += queued.count(geomOf(s)) ? 0 : 1;
    }
    EXPECT_EQ(dropped, 1);

    // The warning comes at most once a second (the clock stood still since the last one).
    report.clear();
    // Sets the count to the capacity by hand, so that the calls below all take the overflow path
    // without another collision pass.
    gPhysics->mNumActivate = 600;
    gPhysics->queueWake(geomOf(hub));
    gPhysics->queueWake(geomOf(hub));
    OSAdvanceVirtualTime(OSTime(1179648 - 1) * kTimeBasePerEngineTick);
    gPhysics->queueWake(geomOf(hub));
    EXPECT_EQ(report.text().find("Wake list full"), std::string::npos);
    OSAdvanceVirtualTime(OSTime(1) * kTimeBasePerEngineTick);
    gPhysics->queueWake(geomOf(hub));
    gPhysics->queueWake(geomOf(hub));
    const size_t first = report.text().find("Wake list full");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(first, report.text().rfind("Wake list full"));
    EXPECT_EQ(gPhysics->mNumActivate, 600);
    OSSetVirtualTime(wasVirtual);
}

TEST_F(PhysicsTest, StruckSleeperWakesAfterTheCollisionPassAndNextPassStartsEmpty) {
    gPhysics->setGravity(CVector(0, 0, 0));
    dxBody* mover = scene.sphere(0.5f, 0, 0.95f, 0);
    dxBody* sleeper = scene.sphere(0.5f, 0, 0, 0);
    BodyDisable(sleeper);
    BodySetLinearVel(mover, 0, -3.0f, 0);
    ASSERT_TRUE(scene.subStep(&why)) << why;
    EXPECT_TRUE(BodyIsEnabled(sleeper));
    EXPECT_EQ(sleeper->autoDisableTimer, 1.0f);
    EXPECT_LT(BodyGetLinearVel(sleeper)[1], 0.0f); // struck in the same sub-step
    // A leftover count is planted and the mover taken out of reach. With nothing struck, the count
    // can return to 0 only if the pass resets it.
    gPhysics->mNumActivate = 5;
    BodySetPosition(mover, 10, 10, 0);
    ASSERT_TRUE(scene.subStep(&why)) << why;
    EXPECT_EQ(gPhysics->mNumActivate, 0);
}

TEST_F(PhysicsTest, RestingBodiesKeepTheirLevelContacts) {
    dxGeom* level = CreatePlane(nullptr, 0, 1, 0, 0);
    // Makes the plane count as the level set. This is a global, so it is cleared before the plane
    // is destroyed; otherwise it would be left pointing at a dead geom.
    odeSetID = level;
    dxBody* still = scene.sphere(0.5f, 0, 0.45f, 0);
    dxBody* moving = scene.sphere(0.5f, 5, 0.45f, 0);
    SPhysicsContext main{w, gPhysics->mSpace, gPhysics->mContactGroup};
    for (dxBody* b : {still, moving}) {
        nearCallback(&main, geomOf(b), level);
        ASSERT_NE(b->currentContacts, nullptr);
        // Hands the fresh contacts over as the previous pass's and empties the current list, the
        // state in which a new pass begins.
        b->previousContacts = b->currentContacts;
        b->currentContacts = nullptr;
    }
    // A last position of 0.5 against the present 0.45 makes this body count as moved, so its old
    // contacts must not be carried over.
    moving->lastPos[1] = 0.5f;
    gPhysics->addSetContactsToNonMovingBodies(&main);
    EXPECT_EQ(moving->currentContacts, nullptr);
    ASSERT_NE(still->currentContacts, nullptr);
    const dxJointContactGroup* copy = still->currentContacts->group;
    const dxJointContactGroup* old = still->previousContacts->group;
    EXPECT_NE(copy, old);
    EXPECT_EQ(copy->geom1, nullptr); // notifies nobody
    EXPECT_EQ(copy->geom2, level);
    ASSERT_EQ(copy->count, old->count);
    // Compares the raw bytes, so the carried contact must be an exact copy and not one computed
    // again.
    EXPECT_EQ(std::memcmp(&copy->contacts()[0].contact, &old->contacts()[0].contact, sizeof(Contact)), 0);
    EXPECT_EQ(copy->contacts()[0].node[0].body, still);
    EXPECT_EQ(copy->contacts()[0].node[1].body, nullptr);
    odeSetID = nullptr;
    GeomDestroy(level);
}

TEST_F(PhysicsTest, MakeSureWorldIsEmpty) {
    gPhysics->makeSureWorldIsEmpty();
    dxBody* b = BodyCreate(w);
    EXPECT_DEATH(gPhysics->makeSureWorldIsEmpty(), "World is NOT empty");
    BodyDestroy(b);
    // A geom in the debris space is enough to fail the check, just as a body in the main world is.
    // Both death checks abort in a child process, so the object still exists here and has to be
    // destroyed.
    dxGeom* g = CreateSphere(gPhysics->mChunkSpace, 1.0f);
    EXPECT_DEATH(gPhysics->makeSureWorldIsEmpty(), "World is NOT empty");
    GeomDestroy(g);
    gPhysics->makeSureWorldIsEmpty();
}

TEST_F(PhysicsTest, ActivateIslandCleansTheMainSpace) {
    gSweepObjects->init(); // as start-up does
    dxBody* b = scene.sphere(0.5f, 0, 3, 0);
    EXPECT_NE(geomOf(b)->mFlags & kGeomDirty, 0u);
    gPhysics->activateIsland(b);
    EXPECT_EQ(geomOf(b)->mFlags & kGeomDirty, 0u);
    gPhysics->activateIsland(geomOf(b));
    EXPECT_NE(geomOf(b)->mSweepSlot, -1) << "a woken geom outside the broad phase joins it";
}

TEST_F(PhysicsTest, InverseEffectiveMass) {
    dxBody* b = BodyCreate(w);
    Mass m;
    MassSetBoxTotal(&m, 2.0f, 1, 1, 1); // I = 2/6 about each axis
    BodySetMass(b, &m);
    BodySetPosition(b, 1, 2, 3);
    SCollisionResult r;
    r.point = CVector(2, 2, 3);
    r.normal = CVector(0, 0, 0);
    EXPECT_EQ(computeInvEffectiveMass(b, r), 0.5f);
    r.normal = CVector(0, 1, 0);
    // The arm from the centre to the point is (1, 0, 0), and its cross product with the normal is
    // (0, 0, 1). With I = 1/3 the turning part is 3, added to 1/mass = 0.5.
    EXPECT_FLOAT_EQ(computeInvEffectiveMass(b, r), 0.5f + 3.0f);
    r.normal = CVector(1, 0, 0); // through the centre: no turning
    EXPECT_FLOAT_EQ(computeInvEffectiveMass(b, r), 0.5f);
    CReportCapture report;
    // A normal of length 0.9 is rejected: the function reports it and returns 1 in place of a
    // computed value.
    r.normal = CVector(0, 0.9f, 0);
    EXPECT_EQ(computeInvEffectiveMass(b, r), 1.0f);
    EXPECT_NE(report.text().find("invalid collision normal '0.000000, 0.900000, 0.000000'"), std::string::npos);
    EXPECT_NE(report.text().find("ODE body belongs to actor 'none'"), std::string::npos);
}
