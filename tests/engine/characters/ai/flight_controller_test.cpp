// The flight controller on a walker in the written room: the meander point near and far from
// the target, the box that keeps or replaces it, the states that hold it still, and the owner's
// body kept awake.
#include "engine/characters/ai/flight_controller.h"
#include "engine/ground/math/random.h"
#include "engine/physics/body.h"
#include "tests/support/walker_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The engine generator's next seed, computed here from its law.
unsigned nextSeed(unsigned seed) {
    return (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
}

class FlightControllerTest : public WalkerTest {
  protected:
    void SetUp() override {
        WalkerTest::SetUp();
        mSavedSeed = gRandomNumber;
    }
    void TearDown() override {
        gRandomNumber = mSavedSeed;
        WalkerTest::TearDown();
    }
    // A flyer at (50, 3, 50) facing +z, meandering toward `target`.
    CWalker* flyer() {
        CWalker* w = make("flyer", CVector(50, 0, 50));
        if (w) {
            const CVector at(50, 3, 50);
            w->setPos(&at, nullptr);
        }
        return w;
    }
    unsigned mSavedSeed = 0;
};

TEST_F(FlightControllerTest, ANearTargetIsThePointAndAFarOneGivesAPointInTheBoxAhead) {
    CWalker* w = flyer();
    ASSERT_NE(w, nullptr) << mError;
    CFlightController f(w);
    f.mFlightState = CFlightController::kStateMeander;
    f.mTarget = w->pos + CVector(0, 0, 3);
    f.mMeanderPoint = w->pos + CVector(1, 0, 0);
    f.process(1.0f / 30.0f);
    EXPECT_EQ(f.mMeanderPoint.z, f.mTarget.z);
    EXPECT_EQ(f.mMeanderPoint.x, f.mTarget.x);

    // 40 ft straight ahead: 10 ft ahead, a quarter of that either way, from two draws.
    for (unsigned seed : {1u, 77777u, 0x7FFFFFF0u, 123456789u}) {
        gRandomNumber = seed;
        f.mTarget = w->pos + CVector(0, 0, 40);
        f.mMeanderPoint = f.mTarget;
        f.process(1.0f / 30.0f);
        const unsigned r1 = nextSeed(seed);
        const unsigned r2 = nextSeed(r1);
        EXPECT_EQ(gRandomNumber, r2);
        const float u1 = 2.0f * float(r1) / 2147483648.0f - 1.0f;
        const float u2 = 2.0f * float(r2) / 2147483648.0f - 1.0f;
        const CVector d = f.mMeanderPoint - w->pos;
        EXPECT_NEAR(d.z, 10.0f, 1e-4f) << seed;
        EXPECT_NEAR(d.x, 2.5f * u1, 1e-4f) << seed;
        EXPECT_NEAR(d.y, 2.5f * u2, 1e-4f) << seed;
        EXPECT_LE(std::fabs(d.x), 2.5f);
        EXPECT_LE(std::fabs(d.y), 2.5f);
        // Inside the box it stays.
        const CVector kept = f.mMeanderPoint;
        f.process(1.0f / 30.0f);
        EXPECT_EQ(gRandomNumber, r2);
        EXPECT_EQ(f.mMeanderPoint.x, kept.x);
        EXPECT_EQ(f.mMeanderPoint.z, kept.z);
    }

    // 12 ft ahead: half the distance.
    f.mTarget = w->pos + CVector(0, 0, 12);
    f.mMeanderPoint = f.mTarget;
    f.process(1.0f / 30.0f);
    EXPECT_NEAR((f.mMeanderPoint - w->pos).z, 6.0f, 1e-4f);

    // Without meandering the target itself is the point.
    f.mMeander = false;
    f.mTarget = w->pos + CVector(0, 0, 40);
    f.process(1.0f / 30.0f);
    EXPECT_EQ(f.mMeanderPoint.z, f.mTarget.z);
}

TEST_F(FlightControllerTest, APointOutsideTheBoxIsReplaced) {
    CWalker* w = flyer();
    ASSERT_NE(w, nullptr) << mError;
    CFlightController f(w);
    f.mFlightState = CFlightController::kStateMeander;
    f.mTarget = w->pos + CVector(0, 0, 40);
    const CVector outside[] = {
        CVector(0, 0, 0.5f),  // too near ahead
        CVector(0, 0, -3),    // behind
        CVector(0, 0, 39.5f), // past the box's end
        CVector(10.5f, 0, 5), // too far to a side
        CVector(0, -10.5f, 5),
    };
    for (const CVector& rel : outside) {
        f.mMeanderPoint = w->pos + rel;
        f.process(1.0f / 30.0f);
        EXPECT_NEAR((f.mMeanderPoint - w->pos).z, 10.0f, 1e-4f) << rel.x << " " << rel.y << " " << rel.z;
    }
    f.mMeanderPoint = w->pos + CVector(9.5f, -9.5f, 38.5f);
    f.process(1.0f / 30.0f);
    EXPECT_NEAR((f.mMeanderPoint - w->pos).z, 38.5f, 1e-4f);
}

TEST_F(FlightControllerTest, OnlyTheMeanderStatesMoveThePointAndTheBodyIsKeptAwake) {
    CWalker* w = flyer();
    ASSERT_NE(w, nullptr) << mError;
    dxBody* body = w->getODEBody(nullptr);
    ASSERT_NE(body, nullptr);
    CFlightController f(w);
    f.mTarget = w->pos + CVector(0, 0, 40);
    const CVector stale = w->pos + CVector(0, 0, 0.5f);
    for (int state : {0, 1, 2, 4, 5, 6, 7}) {
        f.mFlightState = state;
        f.mMeanderPoint = stale;
        BodyDisable(body);
        f.process(1.0f / 30.0f);
        EXPECT_EQ(f.mMeanderPoint.z, stale.z) << state;
        EXPECT_TRUE(BodyIsEnabled(body)) << state;
    }
    for (int state : {3, 8, 12}) {
        f.mFlightState = state;
        f.mMeanderPoint = stale;
        f.process(1.0f / 30.0f);
        EXPECT_NE(f.mMeanderPoint.z, stale.z) << state;
    }
    f.stop(false);
    EXPECT_EQ(f.mFlightState, CFlightController::kStateStopped);
    f.stop(true);
    EXPECT_EQ(f.mFlightState, CFlightController::kStateStoppedAtRest);
    f.faceActor(w);
    EXPECT_EQ(f.mFacingMode, CFlightController::kFacingActor);
    EXPECT_EQ(f.mFaceActor, w);
    f.faceActor(nullptr);
    EXPECT_EQ(f.mFacingMode, CFlightController::kFacingNothing);
    EXPECT_EQ(f.mFaceActor, nullptr);
}

} // namespace
