// The flock against the tower: the owner's collision spheres, platforms and stacks, falling
// shapes, thrown hammers and the net, with the events, statistics and owner hooks they use.
#include "engine/ground/math/bbox.h"
#include "game/bosses/flock.h"
#include "game/bosses/velbin_flock_actor.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "tests/game/bosses/boss_classes_scope.h"
#include "tests/game/bosses/boss_event_log.h"
#include "tests/game/bosses/boss_level_fixture.h"
#include "tests/game/bosses/seed_keeper.h"
#include "tests/support/report_capture.h"
#include "tests/support/tower_level_writer.h"

#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {

// A flock owner that counts its hooks and may refuse kills.
class CTestFlockOwner : public VelbinFlockActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new (std::nothrow) CTestFlockOwner; }
    // Kept in call order, so a test can check which boid was reported first and for which player.
    void boidKilledCallBack(int boid, int player) override { mKills.push_back({boid, player}); }
    // The answer is the same for every boid; a test sets the flag before the contact it wants
    // refused.
    bool allowedToKillBoid(int) override { return mAllowKills; }

    struct Kill {
        int boid;
        int player;
    };
    std::vector<Kill> mKills;
    bool mAllowKills = true;
    static CEntityClassType registryEntry;
};
// Names the flock actor's entry as parent. The entry still has to be added to the registry, which
// the fixture does in SetUp, before the class can be placed by name.
CEntityClassType CTestFlockOwner::registryEntry("CTestFlockOwner", CTestFlockOwner::create, nullptr, 1,
                                                &VelbinFlockActor::registryEntry, sizeof(CTestFlockOwner));

// Its half diagonal is the square root of 0.75, about 0.87, which is the boid radius the stack
// test below counts on.
const CBoundingBox3D kUnitBoidBox(CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));

// Writes straight into the slot, so it also revives a boid that an earlier step killed. The
// desired velocity is set equal to the velocity to leave steering no difference to work off.
Flock::Boid& liveBoid(Flock& f, int i, const CVector& pos, const CVector& vel = CVector(0, 0, 0)) {
    Flock::Boid& b = f.mBoids[i];
    b.mAlive = true;
    b.mPos = pos;
    b.mVel = vel;
    b.mDesiredVel = vel;
    return b;
}

void expectNearVec(const CVector& got, const CVector& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(FlockSpheresTest, SixteenSlotsThenALineAndBoidsAreMovedToTheSurface) {
    CSeedKeeper seed;
    Flock f;
    // The flock stands at x = 10, so a sphere given at world x = 10 is stored at 0 and the next,
    // at 110, is stored at 100.
    f.finalizeInit(nullptr, CVector(10, 0, 0), 0, kUnitBoidBox);
    CReportCapture report;
    // Centres 100 apart with a radius of 2 mean that the three boids below can meet only the first
    // sphere.
    for (int i = 0; i < Flock::kMaxColSpheres; ++i) {
        f.addCollisionSphere(CVector(10.0f + float(i) * 100.0f, 0, 0), 2.0f);
    }
    EXPECT_EQ(report.text(), "");
    // This sphere has to be dropped, not just reported: with a radius of 50 it would hold all
    // three boids and move them.
    f.addCollisionSphere(CVector(0, 0, 0), 50.0f);
    EXPECT_EQ(report.text(), "Out Of Collision Sphere Slots!\n");
    EXPECT_EQ(f.mNumColSpheres, Flock::kMaxColSpheres);
    // Stored in the flock's frame.
    expectNearVec(f.mColSphereCenters[1], CVector(100, 0, 0));
    // One unit from the centre, this boid is moved out along the same line to the radius of 2. The
    // boid at the very centre has no direction to go and stays, and the one exactly on the surface
    // is not inside.
    Flock::Boid& inside = liveBoid(f, 0, CVector(0, 1, 0));
    Flock::Boid& centre = liveBoid(f, 1, CVector(0, 0, 0));
    Flock::Boid& outside = liveBoid(f, 2, CVector(0, 0, 2.0f));
    f.handleSphereCollisions();
    expectNearVec(inside.mPos, CVector(0, 2, 0));
    EXPECT_TRUE(centre.mPos == CVector(0, 0, 0));
    EXPECT_TRUE(outside.mPos == CVector(0, 0, 2.0f));
}

class FlockContactsTest : public CBossLevelFixture {
  protected:
    void SetUp() override {
        CBossLevelFixture::SetUp();
        // Added on top of the classes the scope registers, so that owner() can place the test's
        // class by name.
        registerDerivedEntityClass(&gActorClassRegistry, &CTestFlockOwner::registryEntry);
        mTower = play(level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal}, {},
                            {{3, {{"mTDS", "1"}}}}));
        ASSERT_NE(mTower, nullptr);
        // Without an owner there is no name to find a tower by, so the tower is handed over on the
        // next line. No boids are alive at the start.
        mFlock.finalizeInit(nullptr, CVector(0, 0, 0), 0, kUnitBoidBox);
        mFlock.mTower = mTower;
        // The tests check statistics as a difference from this copy, and TearDown puts it back.
        mSavedStats = gVelbinStats;
        // The pool is global and outlives a test, so it is emptied on both sides to keep the
        // counts to what one test offers.
        gNettableObjectPool.clear();
    }
    void TearDown() override {
        gNettableObjectPool.clear();
        gVelbinStats = mSavedStats;
        CBossLevelFixture::TearDown();
    }
    CTestFlockOwner* owner(const char* name = "Owner0") {
        return static_cast<CTestFlockOwner*>(CBossClassesScope::place("CTestFlockOwner", name));
    }
    VelbinTower::ThrowingHammer& hammerAt(const CVector& pos, int player) {
        VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
        // Resets the entry first, so that fields not set below hold their defaults.
        h = VelbinTower::ThrowingHammer();
        h.mPos = pos;
        h.mVel = CVector(0, 0, -7);
        h.mPlayer = player;
        return h;
    }
    VelbinTower* mTower = nullptr;
    CSeedKeeper mSeed; // before the flock, which draws on construction
    Flock mFlock;
    VelbinStats mSavedStats;
};

TEST_F(FlockContactsTest, TheOwnerNameFindsTheTower) {
    CTestFlockOwner* o = owner();
    Flock f;
    // The third argument is the number of boids alive from the start, here 3.
    f.finalizeInit(o, CVector(0, 0, 0), 3, kUnitBoidBox);
    EXPECT_EQ(f.mTower, mTower);
    EXPECT_EQ(f.mOwner, o);
    EXPECT_EQ(f.getNumAliveBoids(), 3);
    // A race's second side binds to the second tower, which this level lacks.
    Flock g;
    g.finalizeInit(owner("MPOwner0"), CVector(0, 0, 0), 0, kUnitBoidBox);
    EXPECT_EQ(g.mTower, nullptr);
}

TEST_F(FlockContactsTest, PlatformsPushSteeringBoidsOutAndTurnBodiesAway) {
    const CVector p = mTower->getPlatform(1)->pos;
    ASSERT_EQ(p.x, 0.0f); // so the offsets below are exact
    // The radius comes to 0.85, which with 6.65 from the platform's centre to the side of its box
    // makes 7.5. A boid at 7.5 just touches, and one at 7.4 is 0.1 too deep.
    mFlock.mBoidRadius = 7.5f - 6.65f;
    Flock::Boid& touching = liveBoid(mFlock, 0, p + CVector(7.5f, 0, 0));
    Flock::Boid& inside = liveBoid(mFlock, 1, p + CVector(7.4f, 0, 0));
    mFlock.moveSphereBoidsOutOfPlatformOOBBOnCollision();
    EXPECT_TRUE(touching.mPos == p + CVector(7.5f, 0, 0));
    // Onto the box's surface at the boid radius, then half a foot further from the centre.
    expectNearVec(inside.mPos, p + CVector(8.0f, 0, 0));
    // Bodies keep their place and turn their velocity away from the box.
    mFlock.mDoPhysSim = true;
    inside.mPos = p + CVector(7.4f, 0, 0);
    inside.mVel = CVector(-2, 0, 0);
    mFlock.moveSphereBoidsOutOfPlatformOOBBOnCollision();
    expectNearVec(inside.mPos, p + CVector(7.4f, 0, 0));
    // The speed is kept and the part heading into the box is reversed: -2 along x becomes 2.
    expectNearVec(inside.mVel, CVector(2, 0, 0));
    // Switched off, nothing is touched.
    mFlock.mCollideWithPlatforms = false;
    inside.mVel = CVector(-2, 0, 0);
    mFlock.moveSphereBoidsOutOfPlatformOOBBOnCollision();
    expectNearVec(inside.mVel, CVector(-2, 0, 0));
}

TEST_F(FlockContactsTest, StacksTurnBodiesAwayButSteeringBoidsFlyThrough) {
    const int s = fallingStack(mTower, 2, 0, 3, 4.0f);
    const CVector bottom = mTower->mStackMgr.getBottomOfStack(s);
    const CVector top = mTower->mStackMgr.getTopOfTopShapeOnStack(s);
    // Halfway up the stack, so the boid meets its side and not an end.
    const CVector mid = (bottom + top) * 0.5f;
    const CVector side = CVector(1.0f, 0, 0) * 1.2f; // within 1.1 + the boid radius 0.87
    Flock::Boid& b = liveBoid(mFlock, 0, mid + side, CVector(-3, 0, 0));
    // Platform contact is switched on, so the unchanged velocity shows that steering boids pass
    // through stacks even then.
    mFlock.mCollideWithPlatforms = true;
    mFlock.moveSphereBoidsOutOfPlatformOOBBOnCollision();
    expectNearVec(b.mVel, CVector(-3, 0, 0));
    mFlock.mDoPhysSim = true;
    mFlock.moveSphereBoidsOutOfPlatformOOBBOnCollision();
    EXPECT_NEAR(b.mVel.length(), 3.0f, 1e-4f);
    // The product of the two vectors is a dot product. It starts at -3 * 1.2, heading in, and has
    // to end positive, heading away.
    EXPECT_GT(b.mVel * (b.mPos - mid), 0.0f);
}

TEST_F(FlockContactsTest, FallingShapesRaiseOneEventAStackOrKillBoids) {
    const int cur = mTower->curSelectedPlatform();
    const int s = fallingStack(mTower, cur, 0, 3, 6.0f);
    const int t = fallingStack(mTower, cur, 1, 5, 6.0f);
    CVector shape[3];
    CQuat rot;
    for (int j = 0; j < 3; ++j) {
        mTower->mStackMgr.getShapePosandOrient(s, j, shape[j], rot);
    }
    // A boid at the top of the other stack: the lowest shape it touches is where that cut is.
    CVector other;
    mTower->mStackMgr.getShapePosandOrient(t, 4, other, rot);
    int lowestTouched = -1;
    // Going from the top shape down, each shape in reach overwrites the result, so the lowest one
    // is left. Above zero is required so that this cut differs from the cut at 0 in the first
    // stack.
    for (int j = 4; j >= 0; --j) {
        CVector p;
        mTower->mStackMgr.getShapePosandOrient(t, j, p, rot);
        lowestTouched = distance(p, other) < 1.1f ? j : lowestTouched;
    }
    ASSERT_GT(lowestTouched, 0);
    liveBoid(mFlock, 0, shape[2]);
    liveBoid(mFlock, 1, shape[0]);
    liveBoid(mFlock, 2, other);
    // Mode 0: nothing.
    CBossEventLog log;
    mFlock.updateCollisionWithShapes(0.1f);
    EXPECT_TRUE(log.ofType(eVelbinEventStackKeepsLowest).empty());
    // Mode 2: every boid that a shape touches dies; one exactly 1.1 away does not.
    mFlock.mShapeCollisionMode = 2;
    // The contact test is strict, so a boid at exactly 1.1 is out of reach. The assertion makes
    // sure rounding has not spoiled that distance.
    const CVector away = shape[1] + CVector(1.1f, 0, 0);
    ASSERT_EQ(distance(away, shape[1]), 1.1f);
    mFlock.mBoids[2].mPos = away;
    mFlock.updateCollisionWithShapes(0.1f);
    EXPECT_FALSE(mFlock.mBoids[0].mAlive);
    EXPECT_FALSE(mFlock.mBoids[1].mAlive);
    EXPECT_TRUE(mFlock.mBoids[2].mAlive);
    // Mode 1, with the cuts refused so that the stacks stay whole for the count.
    liveBoid(mFlock, 0, shape[2]);
    liveBoid(mFlock, 1, shape[0]);
    liveBoid(mFlock, 2, other);
    mFlock.mShapeCollisionMode = 1;
    // Refused events land in the log's separate list, which is why the cuts are read from
    // mRefused.
    log.mVetoed = {eVelbinEventStackKeepsLowest};
    mFlock.updateCollisionWithShapes(0.1f);
    const std::vector<VelbinEvent> cuts = log.mRefused;
    // Two boids touch the first stack, at shapes 2 and 0, yet it raises a single event, for the
    // lower shape 0.
    ASSERT_EQ(cuts.size(), 2u);
    // The lowest shape a boid touches cuts the stack there; the other stack is cut at its own.
    EXPECT_EQ(cuts[0].player, 0);
    EXPECT_EQ(cuts[0].p0, s);
    EXPECT_EQ(cuts[0].p1, 0);
    EXPECT_EQ(cuts[0].p2, 4);
    EXPECT_EQ(cuts[0].fieldCount, 4);
    EXPECT_EQ(cuts[1].p0, t);
    EXPECT_EQ(cuts[1].p1, lowestTouched);
    // In mode 1 the stacks pay for the contact and the boids all live on.
    EXPECT_EQ(mFlock.getNumAliveBoids(), 3);
}

TEST_F(FlockContactsTest, AHammerKillsEveryBoidItTouchesAndOnlyALevelFlockStopsIt) {
    CTestFlockOwner* o = owner();
    mFlock.mOwner = o;
    mFlock.mBoidsAreHammerable = true;
    mFlock.mBoidRadius = 0.5f;
    mTower->mThrownHammerRadius = 1.0f;
    hammerAt(CVector(0, 50, 0), 2);
    // The reach is 1.0 + 0.5 = 1.5. This boid is exactly 1.5 away and is still hit, the next one
    // is 1.0 away, and the last, 2.0 away, is missed.
    liveBoid(mFlock, 3, CVector(0, 51.5f, 0));
    liveBoid(mFlock, 5, CVector(0, 50, -1.0f));
    liveBoid(mFlock, 6, CVector(0, 52, 0)); // beyond 1.5
    CBossEventLog log;
    mFlock.handleHammerBoidIntersection();
    ASSERT_EQ(o->mKills.size(), 2u);
    EXPECT_EQ(o->mKills[0].boid, 3);
    EXPECT_EQ(o->mKills[0].player, 2);
    EXPECT_EQ(o->mKills[1].boid, 5);
    EXPECT_FALSE(mFlock.mBoids[3].mAlive);
    EXPECT_TRUE(mFlock.mBoids[6].mAlive);
    // The boid takes over the velocity of the hammer that killed it.
    expectNearVec(mFlock.mBoids[5].mHitVel, CVector(0, 0, -7));
    // The hammer flies on after its hits, which is how one hammer can kill two boids in one call.
    EXPECT_FALSE(mTower->mThrownHammers[0].mDestroyed);
    // Both kills are credited to player 2, who threw the hammer, and player 0's score stays as it
    // was.
    EXPECT_EQ(gVelbinStats.getStat(eStatBoidsHammered, 2), mSavedStats.getStat(eStatBoidsHammered, 2) + 2);
    EXPECT_EQ(gVelbinStats.getStat(eStatScore, 0), mSavedStats.getStat(eStatScore, 0));
    const std::vector<VelbinEvent> hits = log.ofType(eVelbinEventBoidHammered);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].player, 2);
    EXPECT_EQ(hits[0].p0, 3);
    EXPECT_EQ(hits[0].p1, 0);
    EXPECT_EQ(hits[0].fieldCount, 2);
    // Not hammerable: untouched.
    mFlock.mBoidsAreHammerable = false;
    // Placed at the hammer's own centre, so only the switch can spare it.
    liveBoid(mFlock, 3, CVector(0, 50, 0));
    mFlock.handleHammerBoidIntersection();
    EXPECT_TRUE(mFlock.mBoids[3].mAlive);
}

TEST_F(FlockContactsTest, WithoutATowerHammersAndCatchesDoNothingAndSaySoOnce) {
    mFlock.mTower = nullptr;
    mFlock.mBoidsAreHammerable = true;
    mFlock.mBoidsAreNettable = true;
    hammerAt(CVector(0, 0, 0), 1);
    // In the same place as the hammer, so with a tower this would be a hit.
    liveBoid(mFlock, 0, CVector(0, 0, 0));
    CBossEventLog log;
    CReportCapture report;
    mFlock.handleHammerBoidIntersection();
    mFlock.handleHammerBoidIntersection();
    mFlock.handleNetBoidIntersection();
    const VelbinEvent catchIt = {eVelbinEventNetCaught, 1, mFlock.mBoids[0].mNetId, 0, 0, 2};
    mFlock.doEvent(catchIt);
    EXPECT_TRUE(mFlock.mBoids[0].mAlive);
    // Two hammer calls, a net call and a catch leave a single line in the report.
    EXPECT_EQ(report.text(), "Flock: no tower for hammers\n");
    EXPECT_TRUE(log.ofType(eVelbinEventBoidHammered).empty());
    EXPECT_TRUE(log.ofType(eVelbinEventBoidNetted).empty());
    EXPECT_EQ(gVelbinStats.getStat(eStatBoidsNetted, 1), mSavedStats.getStat(eStatBoidsNetted, 1));
}

TEST_F(FlockContactsTest, BoidsAreOfferedToTheNetByKindEveryFrame) {
    struct Case {
        int shape;
        bool mine;
        ENettableObjectTypes type;
    };
    // Shape 2 is offered as a shape whoever owns the flock. Shape 5 depends on ownership: a
    // penalty when it is the player's own, otherwise the remaining kind.
    const Case cases[] = {
        {2, false, eNettableShape}, {2, true, eNettableShape}, {5, true, eNettablePenalty}, {5, false, eNettableOther}};
    for (const Case& c : cases) {
        gNettableObjectPool.clear();
        mFlock.killAllBoidsNoCallback();
        mFlock.mBoidsAreNettable = true;
        mFlock.mShapeType = c.shape;
        mFlock.mIsMineToNet = c.mine;
        mFlock.mControllersWhoCanNetMe = 0x5;
        mFlock.mPos = CVector(0, 0, 3);
        // A dead boid holding an old id has to lose it, or a later catch with that id could match
        // it.
        mFlock.mBoids[0].mNetId = 9;
        liveBoid(mFlock, 1, CVector(1, 0, 0));
        mFlock.handleNetBoidIntersection();
        EXPECT_EQ(mFlock.mBoids[0].mNetId, -1);
        ASSERT_EQ(gNettableObjectPool.count(), 1);
        const NettableObject& o = gNettableObjectPool[0];
        EXPECT_EQ(mFlock.mBoids[1].mNetId, o.mId);
        EXPECT_EQ(o.mType, c.type) << c.shape << c.mine;
        // The pool gets world positions: the flock's (0, 0, 3) plus the boid's (1, 0, 0).
        EXPECT_TRUE(o.mPos == CVector(1, 0, 3));
        EXPECT_FLOAT_EQ(o.mRadius, mFlock.mBoidRadius);
        EXPECT_EQ(o.mPlayerMask, 0x5u);
        EXPECT_EQ(int(o.mShape), c.shape);
        EXPECT_TRUE(o.mPlayEffect);
    }
    // Not nettable: nothing offered.
    gNettableObjectPool.clear();
    mFlock.mBoidsAreNettable = false;
    mFlock.handleNetBoidIntersection();
    EXPECT_EQ(gNettableObjectPool.count(), 0);
}

TEST_F(FlockContactsTest, ACatchKillsThroughTheOwnerRaisesEventFiftyAndRestsTheNet) {
    struct Case {
        bool allow;
        int cooldownFrames;
    };
    for (const Case c : {Case{true, 1}, Case{false, 3}}) {
        SCOPED_TRACE(c.cooldownFrames);
        // Each pass starts from the same statistics; otherwise the second pass would find two
        // catches instead of one.
        gVelbinStats = mSavedStats;
        CTestFlockOwner* o = owner();
        o->mAllowKills = c.allow;
        mFlock.mOwner = o;
        mFlock.killAllBoidsNoCallback();
        mFlock.mBoidsAreNettable = true;
        mFlock.mNetCooldownFrames = c.cooldownFrames;
        mFlock.mNetCooldown = 0;
        liveBoid(mFlock, 4, CVector(0, 0, 0));
        liveBoid(mFlock, 8, CVector(0, 0, 3));
        gNettableObjectPool.clear();
        // A zero step moves nothing but offers both boids to the net, which gives boid 8 the id
        // that the catch below names.
        mFlock.update(0.0f);
        const int id = mFlock.mBoids[8].mNetId;
        ASSERT_GE(id, 0);
        CBossEventLog log;
        const VelbinEvent catchIt = {eVelbinEventNetCaught, 3, id, 0, 0, 2};
        // Sent through the bus rather than straight to the flock, so this also shows that the
        // flock is listening.
        gVelbinEvents.triggerEvent(catchIt, false);
        EXPECT_EQ(mFlock.mBoids[8].mAlive, !c.allow);
        EXPECT_EQ(o->mKills.size(), c.allow ? 1u : 0u);
        EXPECT_TRUE(mFlock.mBoids[4].mAlive);
        // A refused kill still counts the catch.
        EXPECT_EQ(gVelbinStats.getStat(eStatBoidsNetted, 3), mSavedStats.getStat(eStatBoidsNetted, 3) + 1);
        const std::vector<VelbinEvent> netted = log.ofType(eVelbinEventBoidNetted);
        ASSERT_EQ(netted.size(), 1u);
        EXPECT_EQ(netted[0].player, 3);
        EXPECT_EQ(netted[0].p0, 8);
        EXPECT_EQ(netted[0].p1, 0);
        EXPECT_EQ(netted[0].p2, 0);
        EXPECT_EQ(netted[0].fieldCount, 2);
        EXPECT_EQ(mFlock.mNetCooldown, c.cooldownFrames);
        // The net sees no boid again until the cooldown has run out.
        for (int frame = 1; frame < c.cooldownFrames; ++frame) {
            gNettableObjectPool.clear();
            mFlock.update(0.0f);
            EXPECT_EQ(gNettableObjectPool.count(), 0) << frame;
        }
        gNettableObjectPool.clear();
        mFlock.update(0.0f);
        // After an allowed kill only boid 4 is left to offer; after a refused one boid 8 is
        // offered as well.
        EXPECT_EQ(gNettableObjectPool.count(), c.allow ? 1 : 2);
        // An id nobody holds catches nothing.
        const VelbinEvent stray = {eVelbinEventNetCaught, 3, 999, 0, 0, 2};
        mFlock.doEvent(stray);
        EXPECT_EQ(mFlock.getNumAliveBoids(), c.allow ? 1 : 2);
        // Cleared before the owner is deleted, so the flock, which lives on into the next pass,
        // does not keep a pointer to a deleted actor.
        mFlock.mOwner = nullptr;
        deleteActor(o);
    }
}

} // namespace
