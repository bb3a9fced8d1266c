// The boid simulation on its own (no owner, no tower): neighbours and queries, spawning, the
// steering rules with and without the attractor, the turn limit, speed limits, wrapping, the
// rigid-body contacts, orientation and the plane clamp.
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/random.h"
#include "game/bosses/flock.h"
#include "tests/game/bosses/seed_keeper.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace {

// A unit direction for boid j of the sight tests: the axes first, then spread over the sphere.
CVector flockSightTestDirection(int j) {
    const CVector axes[] = {CVector(1, 0, 0),  CVector(-1, 0, 0), CVector(0, 1, 0),
                            CVector(0, -1, 0), CVector(0, 0, 1),  CVector(0, 0, -1)};
    if (j < 6) {
        return axes[j];
    }
    CVector d(std::cos(float(j) * 2.39996f), float(j % 17) / 8.0f - 1.0f, std::sin(float(j) * 1.7f));
    d.normalize();
    return d;
}

// A flock of size 10 with no boid alive, the seed fixed and put back afterwards.
class FlockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gRandomNumber = 12345;
        mFlock.finalizeInit(nullptr, CVector(0, 0, 0), 0,
                            CBoundingBox3D(CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f)));
    }
    Flock::Boid& live(int i, const CVector& pos, const CVector& vel = CVector(0, 0, 0)) {
        Flock::Boid& b = mFlock.mBoids[i];
        b.mAlive = true;
        b.mPos = pos;
        b.mVel = vel;
        b.mDesiredVel = vel;
        return b;
    }
    static void expectNear(const CVector& got, const CVector& want, float tolerance = 1e-4f) {
        EXPECT_NEAR(got.x, want.x, tolerance);
        EXPECT_NEAR(got.y, want.y, tolerance);
        EXPECT_NEAR(got.z, want.z, tolerance);
    }
    CSeedKeeper mSeed; // before the flock, which draws on construction
    Flock mFlock;
};

TEST_F(FlockTest, ANeighbourAtTheSightDistanceIsOutWhileTheSphereTakesOneAtItsRadius) {
    mFlock.mBoidSightDist = 20.0f;
    live(0, CVector(0, 0, 0));
    live(1, CVector(20.0f, 0, 0));
    live(2, CVector(0, 19.99f, 0));
    live(3, CVector(0, 0, 5.0f)).mAlive = false;
    int out[Flock::kMaxBoids];
    int n = -1;
    mFlock.getNeighbors(0, out, n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], 2);
    mFlock.getBoidsInSphere(CVector(0, 0, 0), 20.0f, out, n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(out, out + n), (std::vector<int>{0, 1, 2}));
    // A null list only counts.
    mFlock.getBoidsInSphere(CVector(0, 0, 0), 19.995f, nullptr, n);
    EXPECT_EQ(n, 2);
    // The centre is a world point: with the flock moved and turned it is taken to the flock.
    mFlock.mPos = CVector(100, 0, 0);
    mFlock.mOrient = CEulerAngles(0, 1.5707964f, 0);
    mFlock.getBoidsInSphere(mFlock.localToWS(CVector(20.0f, 0, 0)), 0.01f, out, n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], 1);
}

TEST(FlockNearerThan, TheSquaredBoundIsTheLastSquareWhoseRootIsBelow) {
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {20.0f, 8.0f, 0.1f, 3.0f, 1e-3f, 7.3e-20f, 1.5e-45f, 1e25f, inf};
    for (float sight : cases) {
        const float limit = flockNearerThanSq(sight);
        EXPECT_LT(std::sqrt(limit), sight) << sight;
        EXPECT_GE(std::sqrt(std::nextafter(limit, inf)), sight) << sight;
    }
    for (float sight : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_LT(flockNearerThanSq(sight), 0.0f) << sight;
    }
}

TEST_F(FlockTest, NeighboursAreThoseTheRoundedDistanceSees) {
    // Boids on every side of boid 0 within a few ulps of the sight distance, at spots off the
    // origin, some dead: the list is the one the plain distance test gives, in index order.
    struct Case {
        float sight;
        CVector centre;
    };
    const Case cases[] = {{20.0f, CVector(0, 0, 0)}, {8.0f, CVector(13.7f, -2.1f, 40.3f)}, {0.37f, CVector(-3, 5, 1)}};
    for (const Case& c : cases) {
        mFlock.killAllBoidsNoCallback();
        mFlock.mBoidSightDist = c.sight;
        live(0, c.centre);
        for (int j = 1; j < Flock::kMaxBoids; ++j) {
            const CVector dir = flockSightTestDirection(j);
            const float scale = 1.0f + float((j % 9) - 4) * 6e-8f;
            live(j, c.centre + dir * (c.sight * scale)).mAlive = j % 11 != 0;
        }
        std::vector<int> expected;
        for (int j = 1; j < Flock::kMaxBoids; ++j) {
            if (mFlock.mBoids[j].mAlive && distance(mFlock.mBoids[0].mPos, mFlock.mBoids[j].mPos) < c.sight) {
                expected.push_back(j);
            }
        }
        int out[Flock::kMaxBoids];
        int n = -1;
        mFlock.getNeighbors(0, out, n);
        EXPECT_EQ(std::vector<int>(out, out + n), expected) << c.sight;
        EXPECT_GT(expected.size(), 10u) << c.sight;
        EXPECT_LT(expected.size(), 100u) << c.sight;
    }
}

// A flock for the steering comparison: spawned from a fixed seed, some boids dead or of another
// type, a few frames flown so that some have left the box.
struct SteerCase {
    const char* what;
    int boids;
    float box;
    float sight;
    bool attractor;
    int deadEvery;  // 0: none
    int otherEvery; // boids of type 1; 0: none
    bool sameBits;  // the means are not read, or are sums of one boid
};

std::unique_ptr<Flock> makeSteerFlock(const SteerCase& c) {
    gRandomNumber = 777;
    auto f = std::make_unique<Flock>();
    f->mBoundingVol = CVector(c.box, c.box, c.box);
    f->mBoidSightDist = c.sight;
    f->mRotVel = 360.0f;
    f->mInitVel = 20.0f;
    f->mMaxVel = 30.0f;
    f->finalizeInit(nullptr, CVector(5, 40, -3), c.boids, CBoundingBox3D(CVector(-1, -0.5f, -1), CVector(1, 0.5f, 1)));
    for (int i = 0; i < Flock::kMaxBoids; ++i) {
        Flock::Boid& b = f->mBoids[i];
        b.mAlive = b.mAlive && !(c.deadEvery > 0 && i % c.deadEvery == 0);
        b.mType = c.otherEvery > 0 && i % c.otherEvery == 1 ? Flock::EBoidType(1) : Flock::eBoidTypeDefault;
    }
    if (c.attractor) {
        f->setSuperAttractor(true, f->localToWS(CVector(4, 0, 2)), c.box, 15.0f, 1.0f);
    }
    for (int frame = 0; frame < 6; ++frame) {
        f->update(1.0f / 30.0f);
    }
    return f;
}

TEST_F(FlockTest, RunningMeansSteerAsThePassesOverTheFlockDo) {
    const SteerCase cases[] = {
        {"a full flock, three rules", 128, 60.0f, 8.0f, false, 0, 0, false},
        {"a crowded box, many outside", 90, 16.0f, 4.0f, false, 0, 0, false},
        {"gaps and a second type", 128, 40.0f, 10.0f, false, 5, 4, false},
        {"the attractor reads no mean", 128, 40.0f, 10.0f, true, 3, 0, true},
        {"two boids: each mean is the other", 2, 30.0f, 50.0f, false, 0, 0, true},
    };
    for (const SteerCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Flock> sums = makeSteerFlock(c);
        std::unique_ptr<Flock> passes = makeSteerFlock(c);
        int outside = 0;
        for (const Flock::Boid& b : passes->mBoids) {
            outside += b.mAlive && b.mOutOfBounds ? 1 : 0;
        }
        if (c.box < 30.0f) {
            EXPECT_GT(outside, 20); // who counts in the centre matters here
        }
        sums->steerBoids(1.0f / 30.0f);
        for (Flock::Boid& b : passes->mBoids) {
            if (b.mAlive) {
                b.doFlockSim(1.0f / 30.0f);
            }
        }
        // The queries' float sums round at each of up to 127 additions of positions within half
        // the box and speeds within the ceiling; the running sums hardly round. The means part by
        // at most that rounding, which the rest of the step scales by less than one.
        const float scale = 0.5f * c.box + passes->mMaxVel;
        const float tolerance = c.sameBits ? 0.0f : float(Flock::kMaxBoids) * FLT_EPSILON * scale;
        float worst = 0.0f;
        for (int i = 0; i < Flock::kMaxBoids; ++i) {
            const Flock::Boid& a = sums->mBoids[i];
            const Flock::Boid& b = passes->mBoids[i];
            const float gaps[] = {distance(a.mPos, b.mPos), distance(a.mVel, b.mVel),
                                  distance(a.mDesiredVel, b.mDesiredVel)};
            for (float gap : gaps) {
                worst = gap > worst ? gap : worst;
            }
            EXPECT_EQ(a.mOutOfBounds, b.mOutOfBounds) << i;
        }
        EXPECT_LE(worst, tolerance);
    }
}

TEST_F(FlockTest, SpawningFillsTheBoxAtTheInitialSpeedAndStopsAtTheTable) {
    mFlock.mBoundingVol = CVector(4, 6, 8);
    mFlock.resNBoids(5);
    EXPECT_EQ(mFlock.getNumAliveBoids(), 5);
    const CVector first = mFlock.mBoids[0].mPos;
    mFlock.resNBoids(3); // already enough
    EXPECT_EQ(mFlock.getNumAliveBoids(), 5);
    EXPECT_TRUE(mFlock.mBoids[0].mPos == first);
    mFlock.resNBoids(200);
    EXPECT_EQ(mFlock.getNumAliveBoids(), Flock::kMaxBoids);
    std::set<int> variants;
    for (const Flock::Boid& b : mFlock.mBoids) {
        EXPECT_LE(std::fabs(b.mPos.x), 2.0f);
        EXPECT_LE(std::fabs(b.mPos.y), 3.0f);
        EXPECT_LE(std::fabs(b.mPos.z), 4.0f);
        EXPECT_NEAR(b.mVel.length(), mFlock.mInitVel, 1e-4f);
        EXPECT_TRUE(b.mDesiredVel == b.mVel);
        variants.insert(b.mAnimVariant);
    }
    EXPECT_EQ(*variants.begin(), 0);
    EXPECT_EQ(*variants.rbegin(), 5);
}

// The search runs from the start to the end of the table, then from 0 up to two before the
// start: the boid just before the start is never the answer.
TEST_F(FlockTest, TheNextLiveBoidWrapsButSkipsTheOneBeforeTheStart) {
    struct Case {
        std::vector<int> alive;
        int start;
        int expected;
    };
    const Case cases[] = {
        {{4}, 5, -1},    {{5}, 5, 5},        {{3}, 200, 3},    {{3}, -1, 3},         {{3}, 5, 3},
        {{0}, 1, -1},    {{0}, 2, 0},        {{}, 0, -1},      {{0, 127}, 127, 127}, {{3, 9}, 4, 9},
        {{3, 9}, 10, 3}, {{0, 126}, 127, 0}, {{126}, 127, -1},
    };
    for (const Case& c : cases) {
        mFlock.killAllBoidsNoCallback();
        for (int i : c.alive) {
            live(i, CVector(0, 0, 0));
        }
        EXPECT_EQ(mFlock.getNextAliveBoid(c.start), c.expected) << "start " << c.start;
    }
}

TEST_F(FlockTest, TheClosestBoidIsALiveOneOrNone) {
    EXPECT_EQ(mFlock.getClosestBoidToPoint(CVector(0, 0, 0)), -1);
    // Boid 0 lies dead on the point itself: it is no answer.
    mFlock.mBoids[0].mPos = CVector(0, 0, 0);
    live(3, CVector(5, 0, 0));
    live(7, CVector(0, 0, -4));
    EXPECT_EQ(mFlock.getClosestBoidToPoint(CVector(0, 0, 0)), 7);
    EXPECT_EQ(mFlock.getClosestBoidToPoint(CVector(4, 0, 0)), 3);
}

TEST_F(FlockTest, TheAttractorReplacesCohesionAndAlignmentAndSoftensSeparation) {
    struct Case {
        const char* what;
        bool attractorOn;
        CVector attractor;
        float avoidance;
        CVector desired;
    };
    // Boid 0 at the origin at rest; boid 1 one foot along x, climbing at 5. Attraction: radius
    // 10, ignore radius 1, strength 2.
    const Case cases[] = {
        {"no attractor: cohesion + separation + alignment", false, CVector(0, 0, 3), 0.4f, CVector(-0.9f, 1.0f, 0)},
        {"pull and a fifth of the separation", true, CVector(0, 0, 3), 0.4f, CVector(-0.2f, 0, 2.0f)},
        {"pull at the ignore radius", true, CVector(0, 0, 1.0f), 0.4f, CVector(-0.2f, 0, 2.0f)},
        {"no pull inside the ignore radius", true, CVector(0, 0, 0.5f), 0.4f, CVector(-0.2f, 0, 0)},
        {"no pull at the outer radius", true, CVector(0, 0, 10.0f), 0.4f, CVector(-0.2f, 0, 0)},
        {"no avoidance weight: full separation", true, CVector(0, 0, 10.0f), 0.0f, CVector(-1.0f, 0, 0)},
    };
    for (const Case& c : cases) {
        mFlock.killAllBoidsNoCallback();
        Flock::Boid& b = live(0, CVector(0, 0, 0));
        live(1, CVector(1, 0, 0), CVector(0, 5, 0));
        mFlock.mAvoidanceInfluence = c.avoidance;
        mFlock.setSuperAttractor(c.attractorOn, c.attractor, 10.0f, 2.0f, 1.0f);
        b.doFlockSim(0.1f);
        SCOPED_TRACE(c.what);
        expectNear(b.mDesiredVel, c.desired);
    }
}

TEST_F(FlockTest, TheTurnLimitHoldsBackLargeTurnsAndSnapsSmallOnes) {
    // Alone at the origin every rule adds nothing: the desired velocity is the one given.
    Flock::Boid& b = live(0, CVector(0, 0, 0), CVector(1, 0, 0));
    const float half = 0.5f * 0.0174533f;
    b.mDesiredVel = CVector(std::cos(half), std::sin(half), 0) * 2.0f;
    mFlock.mRotVel = 0.0f;
    b.doFlockSim(1.0f);
    expectNear(b.mVel, CVector(std::cos(half), std::sin(half), 0) * 2.0f);
    // A quarter turn at 30 degrees a second for a second: a third of the way, speed blended.
    b.mPos = CVector(0, 0, 0);
    b.mVel = CVector(1, 0, 0);
    b.mDesiredVel = CVector(0, 2, 0);
    mFlock.mRotVel = 30.0f;
    b.doFlockSim(1.0f);
    const float len = 1.0f * (2.0f / 3.0f) + 2.0f * (1.0f / 3.0f);
    expectNear(b.mVel, CVector(std::cos(0.5235988f), std::sin(0.5235988f), 0) * len);
    expectNear(b.mPos, b.mVel);
}

TEST_F(FlockTest, SpeedLimitsClampBothVelocitiesButLeaveARestingBoidAtRest) {
    struct Case {
        float minVel;
        CVector vel;
        float expected;
    };
    const Case cases[] = {
        {0.0f, CVector(0, 0, 0), 0.0f},
        {0.0f, CVector(0, 0, 9), 5.0f},
        {2.0f, CVector(0, 0, 1), 2.0f},
        {2.0f, CVector(0, 0, 3), 3.0f},
    };
    for (const Case& c : cases) {
        mFlock.killAllBoidsNoCallback();
        mFlock.mMinVel = c.minVel;
        mFlock.mMaxVel = 5.0f;
        Flock::Boid& b = live(0, CVector(0, 0, 0), c.vel);
        mFlock.update(0.01f);
        EXPECT_NEAR(b.mVel.length(), c.expected, 1e-4f) << c.minVel;
        EXPECT_NEAR(b.mDesiredVel.length(), c.expected, 1e-4f) << c.minVel;
    }
}

TEST_F(FlockTest, WrappingReflectsOrMovesAndAFlatAxisPinsToZero) {
    mFlock.mBoundingVol = CVector(10, 0, 10);
    mFlock.mWrapBoids = true;
    Flock::Boid& b = live(0, CVector(7, 3, -8), CVector(1, 1, 1));
    mFlock.wrapBoidsWithinBounds();
    expectNear(b.mPos, CVector(7, 0, -8));
    expectNear(b.mVel, CVector(-1, 1, 1));
    mFlock.mReflectWhenWrappingBounds = false;
    b.mPos = CVector(17, 3, -8);
    mFlock.wrapBoidsWithinBounds();
    expectNear(b.mPos, CVector(-3, 0, 2));
    // The centre of the flock clamps to the box, its flat axis to 0.
    mFlock.mClampCOFToBounds = true;
    b.mPos = CVector(40, 2, 1);
    mFlock.calcCOF(1.0f);
    expectNear(mFlock.mCOF, CVector(5, 0, 1));
}

TEST_F(FlockTest, TheCentreOfTheFlockMovesAtItsTopSpeed) {
    live(0, CVector(30, 0, 0));
    live(1, CVector(50, 0, 0));
    mFlock.mMaxCOFVel = 100.0f;
    mFlock.calcCOF(0.1f);
    expectNear(mFlock.mCOF, CVector(10, 0, 0));
    mFlock.calcCOF(1.0f);
    expectNear(mFlock.mCOF, CVector(40, 0, 0));
    EXPECT_TRUE(mFlock.getFlockCenterOfMassInWS() == CVector(40, 0, 0));
}

TEST_F(FlockTest, SegmentDistancesAndTheBoidCapsule) {
    struct Case {
        CVector p1, q1, p2, q2;
        float distSq, s, t;
    };
    const Case cases[] = {
        {CVector(0, 0, 0), CVector(2, 0, 0), CVector(1, 1, 0), CVector(1, 3, 0), 1.0f, 0.5f, 0.0f},  // crossing
        {CVector(0, 0, 0), CVector(2, 0, 0), CVector(3, 0, 1), CVector(5, 0, 1), 2.0f, 1.0f, 0.0f},  // beyond an end
        {CVector(0, 0, 0), CVector(0, 0, 0), CVector(-1, 2, 0), CVector(1, 2, 0), 4.0f, 0.0f, 0.5f}, // a point
        {CVector(1, 1, 1), CVector(1, 1, 1), CVector(1, 1, 4), CVector(1, 1, 4), 9.0f, 0.0f, 0.0f},  // two points
        {CVector(0, 0, 0), CVector(4, 0, 0), CVector(1, 0, 0), CVector(1, 0, 0), 0.0f, 0.25f, 0.0f}, // on the segment
    };
    for (const Case& c : cases) {
        float s = -1.0f, t = -1.0f;
        EXPECT_NEAR(mySegSegDistSq(c.p1, c.q1, c.p2, c.q2, s, t), c.distSq, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(t, c.t, 1e-5f);
    }
    mFlock.setBaseBoidCapFromBB(CBoundingBox3D(CVector(-2, 0.5f, -0.5f), CVector(2, 1.5f, 0.5f)));
    expectNear(mFlock.mBaseCap.mStart, CVector(-1.5f, 1, 0));
    expectNear(mFlock.mBaseCap.mEnd, CVector(1.5f, 1, 0));
    EXPECT_FLOAT_EQ(mFlock.mBaseCap.mRadius, 0.5f);
    // A cube ties on every axis: the last one (z) wins with no segment.
    mFlock.setBaseBoidCapFromBB(CBoundingBox3D(CVector(-1, -1, -1), CVector(1, 1, 1)));
    expectNear(mFlock.mBaseCap.mStart, CVector(0, 0, 0));
    expectNear(mFlock.mBaseCap.mEnd, CVector(0, 0, 0));
    EXPECT_FLOAT_EQ(mFlock.mBaseCap.mRadius, 1.0f);
    // The capsule turns with the boid and moves with it.
    mFlock.setBaseBoidCapFromBB(CBoundingBox3D(CVector(-2, -0.5f, -0.5f), CVector(2, 0.5f, 0.5f)));
    Flock::Boid& b = live(4, CVector(0, 0, 10));
    b.mOrient = quatRotVectorIntoVector(CVector(1, 0, 0), CVector(0, 1, 0));
    const Flock::BoidCap cap = mFlock.getBoidBoundingCap(4);
    expectNear(cap.mStart, CVector(0, -1.5f, 10));
    expectNear(cap.mEnd, CVector(0, 1.5f, 10));
}

TEST_F(FlockTest, RigidBoidsPushApartAndBounceWithThreeQuartersOfTheirSpeed) {
    mFlock.mUseCapsules = false;
    mFlock.mBoidRadius = 0.6f;
    Flock::Boid& a = live(0, CVector(-0.5f, 0, 0), CVector(1, 0, 0));
    Flock::Boid& b = live(1, CVector(0.5f, 0, 0), CVector(-1, 0, 0));
    a.mAngVel.zero();
    b.mAngVel.zero();
    live(2, CVector(5, 0, 0), CVector(0, 1, 0)); // too far to touch
    mFlock.resolveCollisionsAndSetForces();
    expectNear(a.mPos, CVector(-0.6f, 0, 0));
    expectNear(b.mPos, CVector(0.6f, 0, 0));
    expectNear(a.mVel, CVector(-0.75f, 0, 0));
    expectNear(b.mVel, CVector(0.75f, 0, 0));
    expectNear(mFlock.mBoids[2].mVel, CVector(0, 1, 0));
    // Moving apart already: no impulse.
    mFlock.resolveCollisionsAndSetForces();
    expectNear(a.mVel, CVector(-0.75f, 0, 0));
}

TEST_F(FlockTest, ThePhysicsStepFallsWithGravityAndDrag) {
    mFlock.mDoPhysSim = true;
    mFlock.mGravityVec = CVector(0, -10, 0);
    mFlock.mDragCoeff = 2.0f;
    mFlock.mBoidMass = 2.0f;
    Flock::Boid& b = live(0, CVector(0, 0, 0), CVector(0, 0, 4));
    b.mAngMomentum.zero();
    b.integratePhys(0.5f);
    expectNear(b.mPos, CVector(0, 0, 2)); // the old velocity moves it
    // (gravity × mass - drag) / mass: (0, -10, -1).
    expectNear(b.mVel, CVector(0, -5, 3.5f));
    EXPECT_NEAR(b.mPhysOrient.w * b.mPhysOrient.w + b.mPhysOrient.x * b.mPhysOrient.x +
                    b.mPhysOrient.y * b.mPhysOrient.y + b.mPhysOrient.z * b.mPhysOrient.z,
                1.0f, 1e-5f);
}

TEST_F(FlockTest, BodiesKeepTheirSpeedUnlessTheirClampIsOn) {
    for (bool clamp : {false, true}) {
        mFlock.killAllBoidsNoCallback();
        mFlock.mDoPhysSim = true;
        mFlock.mClampPhysSimVel = clamp;
        mFlock.mMaxVel = 5.0f;
        Flock::Boid& b = live(0, CVector(0, 0, 0), CVector(0, 0, 9));
        b.mAngMomentum.zero();
        mFlock.update(0.1f);
        // Moved by its old velocity, no steering.
        expectNear(b.mPos, CVector(0, 0, 0.9f));
        EXPECT_NEAR(b.mVel.length(), clamp ? 5.0f : 9.0f, 1e-4f) << clamp;
    }
}

TEST_F(FlockTest, BoidsFaceTheirTravelAndTheModelIsReorientedFirst) {
    Flock::Boid& b = live(0, CVector(0, 0, 0), CVector(0, 0, 3));
    b.calcAndCacheCurOrient(0.1f);
    CMatrix m;
    m.fromQuatL2P(b.mOrient);
    expectNear(m.xformB2I(CVector(-1, 0, 0)), CVector(0, 0, 1));
    // About the vertical only: climbing does not pitch it.
    mFlock.mClampOrientAroundY = true;
    b.mVel = CVector(2, 2, 0);
    b.calcAndCacheCurOrient(0.1f);
    m.fromQuatL2P(b.mOrient);
    expectNear(m.xformB2I(CVector(0, 0, 1)), CVector(1, 0, 0));
    // The drawn orientation turns the model's +z onto +x before the boid's own turn.
    b.mOrient.identity();
    m.fromQuatL2P(b.getRenderOrient());
    expectNear(m.xformB2I(CVector(0, 0, 1)), CVector(1, 0, 0));
    mFlock.mReorientVecFrom = CVector(-0.0f, 0, 0);
    const CQuat plain = b.getRenderOrient();
    EXPECT_FLOAT_EQ(plain.w, 1.0f);
}

TEST_F(FlockTest, ClampingKeepsBoidsOnThePlaneOrOnTheSurfaceSphere) {
    mFlock.mClampYToZero = true;
    Flock::Boid& b = live(0, CVector(1, 3, 0));
    mFlock.update(0.0f);
    EXPECT_FLOAT_EQ(b.mPos.y, 0.0f);
    mFlock.mUseSurfaceSphere = true;
    mFlock.mSurfaceSpherePos = CVector(0, -100, 0);
    mFlock.mSurfaceSphereRadius = 50.0f;
    mFlock.mBoidRadius = 2.0f;
    mFlock.mPos = CVector(0, 10, 0);
    b.mPos = CVector(0, 5, 0);
    mFlock.update(0.0f);
    // On the sphere of 52 about the centre: world y = -48, local -58.
    expectNear(b.mPos, CVector(0, -58, 0));
}

TEST_F(FlockTest, SlammingAndCollapsingTurnEveryLiveBoid) {
    live(0, CVector(3, 0, 0), CVector(0, 2, 0));
    live(1, CVector(-1, 0, 0), CVector(0, 0, 1));
    mFlock.mPos = CVector(10, 0, 0);
    EXPECT_FLOAT_EQ(mFlock.collapseFlockToPoint(CVector(10, 0, 0)), 2.0f);
    expectNear(mFlock.mBoids[0].mVel, CVector(-2, 0, 0));
    expectNear(mFlock.mBoids[1].mVel, CVector(1, 0, 0));
    mFlock.slamBoidsToPos(CVector(12, 1, 0));
    expectNear(mFlock.mBoids[0].mPos, CVector(2, 1, 0));
    expectNear(mFlock.mBoids[1].mPos, CVector(2, 1, 0));
    EXPECT_TRUE(mFlock.mBoids[2].mPos == CVector(0, 0, 0));
}

} // namespace
