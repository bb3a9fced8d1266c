// The camera shakers: the underwater sway's offsets and period, and the sky-diving jolt's idle
// axis draws, strength, swing, fade and restart.
#include "engine/ground/math/random.h"
#include "game/screens/skydiving_cam_shaker.h"
#include "game/screens/underwater_cam_shaker.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr float kShakerTestPi = 3.14159265358979f;

void expectShakerNear(const CVector& got, const CVector& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Holds the engine's random seed at a fixed value and puts it back.
class SkydivingShakerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSavedSeed = gRandomNumber;
        gRandomNumber = 12345u;
    }
    void TearDown() override { gRandomNumber = mSavedSeed; }

    VelbinSkydivingCamShaker mShaker;
    unsigned mSavedSeed = 0;
};

TEST(UnderwaterShakerTest, SwaysOppositeWaysAndRepeatsEveryTwoPiSquaredSeconds) {
    VelbinUnderwaterCamShaker shaker;
    shaker.resetVars();
    expectShakerNear(shaker.getPosOffset(), CVector(0.0f, 0.0f, 0.0f), 0.0f);
    shaker.update(0.0f);
    expectShakerNear(shaker.getPosOffset(), CVector(0.0f, 0.1f, 0.0f), 1e-6f);
    expectShakerNear(shaker.getTargetOffset(), CVector(0.0f, -0.175f, 0.0f), 1e-6f);

    // A quarter sway: sin is 1, cos is 0.
    shaker.update(kShakerTestPi * kShakerTestPi / 2.0f);
    expectShakerNear(shaker.getPosOffset(), CVector(0.04f, 0.0f, 0.0f), 1e-5f);
    expectShakerNear(shaker.getTargetOffset(), CVector(-0.07f, 0.0f, 0.0f), 1e-5f);

    // The rest of one full sway brings it back to the start.
    shaker.update(1.5f * kShakerTestPi * kShakerTestPi);
    expectShakerNear(shaker.getPosOffset(), CVector(0.0f, 0.1f, 0.0f), 1e-5f);
    expectShakerNear(shaker.getTargetOffset(), CVector(0.0f, -0.175f, 0.0f), 1e-5f);

    shaker.resetVars();
    EXPECT_EQ(shaker.mTime, 0.0f);
    expectShakerNear(shaker.getTargetOffset(), CVector(0.0f, 0.0f, 0.0f), 0.0f);
}

TEST_F(SkydivingShakerTest, IdleFramesDrawANewAxisAndKeepStill) {
    // Three draws, the first going to z.
    unsigned seed = 12345u;
    float draws[3];
    for (float& d : draws) {
        seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
        d = float(seed) / 2147483648.0f;
    }
    mShaker.shake(0.0f); // a duration of 0: stays idle
    mShaker.update(1.0f / 60.0f);
    expectShakerNear(mShaker.mAxis, CVector(0.1f + draws[2], 0.1f + draws[1], 0.1f + draws[0]), 1e-6f);
    EXPECT_EQ(gRandomNumber, seed);
    expectShakerNear(mShaker.getPosOffset(), CVector(0.0f, 0.0f, 0.0f), 0.0f);
    mShaker.update(1.0f / 60.0f);
    EXPECT_NE(gRandomNumber, seed) << "every idle frame draws again";
    expectShakerNear(mShaker.getTargetOffset(), CVector(0.0f, 0.0f, 0.0f), 0.0f);
}

TEST_F(SkydivingShakerTest, AJoltSwingsOnceASecondAcrossTheAxisAndFadesOut) {
    struct {
        float amount;
        float startLength; // 2 x amount seconds x 0.1 x amount
    } cases[] = {{1.0f, 0.2f}, {2.0f, 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        mShaker = VelbinSkydivingCamShaker();
        mShaker.update(0.0f); // idle: an axis is drawn
        const CVector axis = mShaker.mAxis;
        mShaker.shake(c.amount);
        mShaker.update(1e-4f);
        CVector unitAxis = axis;
        unitAxis.normalize();
        const CVector start = mShaker.getPosOffset();
        EXPECT_NEAR(start.length(), c.startLength, 1e-3f);
        EXPECT_NEAR(start * unitAxis, 0.0f, 1e-4f) << "across the axis";

        // Half a second in, the swing is at its other side.
        mShaker.update(0.5f - 1e-4f);
        const CVector half = mShaker.getPosOffset();
        EXPECT_NEAR(half.length(), (2.0f * c.amount - 0.5f) * 0.1f * c.amount, 1e-3f);
        EXPECT_LT(half * start, 0.0f);
        expectShakerNear(mShaker.getTargetOffset(), CVector(0.0f, 0.0f, 0.0f), 0.0f);

        // At the end of the shake the eye is still again.
        mShaker.update(2.0f * c.amount);
        expectShakerNear(mShaker.getPosOffset(), CVector(0.0f, 0.0f, 0.0f), 0.0f);
    }
}

TEST_F(SkydivingShakerTest, ANewShakeRestartsAtFullStrength) {
    mShaker.update(0.0f);
    mShaker.shake(1.0f);
    mShaker.update(1.5f);
    EXPECT_LT(mShaker.getPosOffset().length(), 0.06f);
    const float angle = mShaker.mAngle;
    EXPECT_NEAR(angle, 1.5f * kShakerTestPi / 180.0f, 1e-6f);
    mShaker.shake(1.0f);
    EXPECT_EQ(mShaker.mTime, 0.0f);
    mShaker.update(1e-4f);
    EXPECT_NEAR(mShaker.getPosOffset().length(), 0.2f, 1e-3f);
    EXPECT_GT(mShaker.mAngle, angle) << "the angle carries on";
}

} // namespace
