// The yeti's set pieces in a written ice level: twisting platform 2 (the sixth twist's open
// trapdoors, the armed throw, the interval and the first twist), the sway's blocking window, the
// icicle's wobble, fall and lump, the thrown platform's flight and the breath's aim.
#include "engine/ground/math/random.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/bosses/velbin_yeti.h"
#include "tests/game/bosses/seed_keeper.h"
#include "tests/game/bosses/yeti_boss_fixture.h"

#include <gtest/gtest.h>

namespace {

class YetiSetPiecesTest : public YetiBossTest {
  protected:
    // Holding platform 2 while it is the current platform.
    void holdPlatform2() {
        mTower->mCurPlatformIdx = 2;
        mYeti->setBodyState(VelbinYeti::eBodyHoldingPlatform, 0.0f);
    }
};

TEST_F(YetiSetPiecesTest, SixthTwistOpensPlatform2ForAFrameAndTheTwelfthArmsTheThrow) {
    ASSERT_NE(playYeti(), nullptr);
    holdPlatform2();
    VelbinPlatform* p2 = mTower->getPlatform(2);
    struct Case {
        int twists;
        bool openThisFrame;
        bool armed;
    };
    for (const Case& c : {Case{5, false, false}, Case{6, true, false}, Case{7, false, false}, Case{12, true, true}}) {
        SCOPED_TRACE(c.twists);
        p2->mTDSLocked = true;
        mYeti->mThrowArmed = false;
        mYeti->mTwistCount = c.twists;
        mYeti->updatePlatformStates(kYetiFrame);
        EXPECT_EQ(!p2->mTDSLocked, c.openThisFrame);
        EXPECT_EQ(mYeti->mThrowArmed, c.armed);
        EXPECT_EQ(mYeti->mRelockPlatform2, c.twists == 6);
        // Once the platform is no longer current, the sixth twist's opening is over with the
        // next update's relock; the armed throw's stays open.
        mTower->mCurPlatformIdx = 3;
        mYeti->updatePlatformStates(kYetiFrame);
        EXPECT_EQ(!p2->mTDSLocked, c.twists == 12);
        mTower->mCurPlatformIdx = 2;
    }
    // Nothing opens while a shape falls below the platform.
    p2->mTDSLocked = true;
    mYeti->mTwistCount = 6;
    fallingStack(mTower, 2, 0, 1, 5.0f);
    ASSERT_GT(p2->getNumMidAirShapes(), 0);
    mYeti->updatePlatformStates(kYetiFrame);
    EXPECT_TRUE(p2->mTDSLocked);
}

TEST_F(YetiSetPiecesTest, TwistsComeAfterTheGrabOrAtOnceForAStackThenEveryTwoToSixSeconds) {
    CSeedKeeper seed;
    ASSERT_NE(playYeti(), nullptr);
    holdPlatform2();
    VelbinPlatform* p2 = mTower->getPlatform(2);
    mYeti->mTwistTimer = 5.0f;
    runFor(1.0f);
    EXPECT_EQ(mYeti->mTwistCount, 0);
    EXPECT_TRUE(p2->mTwistLock);
    // A stack heading for the platform brings the first twist at once.
    p2->mClosestStack.mStack = fallingStack(mTower, 2, 0, 1, 20.0f);
    gRandomNumber = 12345;
    unsigned next = gRandomNumber;
    next = (next * 1103515245u + 12345u) & 0x7FFFFFFFu; // the direction's draw
    next = (next * 1103515245u + 12345u) & 0x7FFFFFFFu; // the pain cry's draw
    next = (next * 1103515245u + 12345u) & 0x7FFFFFFFu; // the interval's draw
    const float interval = 2.0f + 4.0f * float(next) / 2147483648.0f;
    frame();
    ASSERT_EQ(mYeti->mTwistCount, 1);
    EXPECT_TRUE(mYeti->mTwistPending);
    EXPECT_TRUE(mYeti->mBodyState == VelbinYeti::eBodyTwistLeft || mYeti->mBodyState == VelbinYeti::eBodyTwistRight);
    EXPECT_NEAR(mYeti->mTwistTimer, interval, 1e-4f);
    EXPECT_GE(mYeti->mTwistTimer, 2.0f);
    EXPECT_LT(mYeti->mTwistTimer, 6.0f);
    // 0.3 s later the platform turns by the twist's notch.
    runFor(0.31f);
    EXPECT_FALSE(mYeti->mTwistPending);
    EXPECT_EQ(mYeti->mTwistNotches, 0);
    // The next twist waits for the interval.
    const float wait = mYeti->mTwistTimer;
    runFor(wait - 0.05f);
    EXPECT_EQ(mYeti->mTwistCount, 1);
    runFor(0.1f);
    EXPECT_EQ(mYeti->mTwistCount, 2);
}

TEST_F(YetiSetPiecesTest, BlockerIsOffOnlyInTheMiddleOfEachSway) {
    ASSERT_NE(playYeti(), nullptr);
    auto* volume = static_cast<VelbinBlockingVolume*>(mGame->findActorByName("YetiBlocker"));
    ASSERT_NE(volume, nullptr);
    mYeti->setBodyState(VelbinYeti::eBodyMoveLeftAndRight, 0.0f);
    ASSERT_FLOAT_EQ(mYeti->mAnimLengths[VelbinYeti::eBodyMoveLeftAndRight], 5.0f);
    struct Case {
        float t;
        bool active;
    };
    for (const Case& c : {Case{0.5f, true}, Case{1.34f, true}, Case{1.36f, false}, Case{3.34f, false},
                          Case{3.36f, true}, Case{6.5f, false}, Case{9.0f, true}}) {
        mYeti->mStateTime = c.t;
        mYeti->updateStackBlocking(kYetiFrame);
        EXPECT_EQ(volume->mActive, c.active) << c.t;
    }
    mYeti->setBodyState(VelbinYeti::eBodyHappyIdle, 0.0f);
    mYeti->mStateTime = 2.0f;
    mYeti->updateStackBlocking(kYetiFrame);
    EXPECT_TRUE(volume->mActive);
}

TEST_F(YetiSetPiecesTest, IcicleWobblesFallsAndBecomesTheLumpOnce) {
    ASSERT_NE(playYeti(), nullptr);
    const VelbinPlatform* chute = mTower->getPlatform(0);
    const VelbinPlatform* first = mTower->getPlatform(1);
    mYeti->updateIcicle(kYetiFrame);
    EXPECT_TRUE(mYeti->mIciclePos == chute->pos);
    mYeti->mIcicleTimer = 0.0f;
    float maxWobble = 0.0f;
    bool landed = false;
    int bursts = 0;
    while (mYeti->mIcicleTimer < 3.0f) {
        const bool wasVisible = mYeti->mSnowLumpVisible;
        mYeti->updateIcicle(kYetiFrame);
        const float t = mYeti->mIcicleTimer;
        if (t < 0.7f) {
            maxWobble = std::max(maxWobble, std::fabs(mYeti->mIciclePos.x - chute->pos.x));
            EXPECT_FLOAT_EQ(mYeti->mIciclePos.y, chute->pos.y) << t;
        } else if (t < 1.5f) {
            EXPECT_TRUE(mYeti->mIcicleVisible) << t;
            EXPECT_FALSE(mYeti->mSnowLumpVisible) << t;
            EXPECT_LE(mYeti->mIciclePos.y, chute->pos.y + 1e-3f) << t;
            EXPECT_GE(mYeti->mIciclePos.y, first->pos.y + 3.0f - 1e-3f) << t;
        } else {
            landed = true;
            EXPECT_FALSE(mYeti->mIcicleVisible);
            EXPECT_TRUE(mYeti->mSnowLumpVisible);
            bursts += !wasVisible ? 1 : 0;
        }
    }
    EXPECT_NEAR(maxWobble, 0.05f, 0.005f);
    EXPECT_TRUE(landed);
    EXPECT_EQ(bursts, 1);
    EXPECT_GE(mYeti->mTimedEventTimers[VelbinYeti::eKillSnowBurstEffect], 0.0f);
}

TEST_F(YetiSetPiecesTest, ThrownPlatformFliesToPlatform5AndSettlesIntoItsPose) {
    ASSERT_NE(playYeti(), nullptr);
    const VelbinPlatform* from = mTower->getPlatform(2);
    VelbinPlatform* to = mTower->getPlatform(5);
    EXPECT_TRUE(mYeti->mThrownPlatPos == from->pos);
    mYeti->handleTimedEvent(VelbinYeti::eHideThrownPlatform);
    EXPECT_TRUE(from->isInvisible());
    EXPECT_TRUE(mYeti->mThrownPlatFlying);
    to->mIsInvisible = true;
    bool landSound = false;
    for (int i = 0; i < 2000 && mYeti->mTimedEventTimers[VelbinYeti::eShowLastPlatform] < 0.0f; ++i) {
        mYeti->updateThrownPlat(kYetiFrame);
        landSound = landSound || mYeti->mTimedEventTimers[VelbinYeti::eSoundPlatformLand] >= 0.0f;
    }
    EXPECT_TRUE(landSound);
    EXPECT_NEAR(mYeti->mThrownPlatPos.y, to->pos.y, 0.01f);
    const CQuat settled = euler2quat_L2P(mYeti->mThrownPlatOrient);
    const CQuat target = euler2quat_L2P(to->orient);
    EXPECT_NEAR(std::fabs(settled.w * target.w + settled.x * target.x + settled.y * target.y + settled.z * target.z),
                1.0f, 1e-3f);
    // 0.1 s later platform 5 shows, and the flying copy is no longer drawn.
    runFor(0.11f);
    EXPECT_FALSE(to->isInvisible());
}

TEST_F(YetiSetPiecesTest, BreathAimFailsWithoutItsPlatformOrStack) {
    ASSERT_NE(playYeti(), nullptr);
    CVector at;
    CEulerAngles aim(0.0f, 0.0f, 0.0f);
    // Ignoring stacks it aims over platform clamp(current, 2, 100).
    mTower->mCurPlatformIdx = 1;
    EXPECT_TRUE(mYeti->getIceBreathPosAndOrient(at, aim, true));
    EXPECT_NEAR(at.y, mYeti->mPos.y + 12.0f, 0.01f); // from the "breath" tag
    mTower->mCurPlatformIdx = 50;                    // beyond the level's platforms: no breath
    EXPECT_FALSE(mYeti->getIceBreathPosAndOrient(at, aim, true));
    mYeti->mBreathTimer = 1.0f;
    mYeti->mBreathIgnoresStacks = true;
    mYeti->updateStackIcing(kYetiFrame);
    EXPECT_LT(mYeti->mBreathTimer, 0.0f);
    // Aiming at a stack needs platform 3 with a closest stack, in the breath state.
    mTower->mCurPlatformIdx = 2;
    EXPECT_FALSE(mYeti->getIceBreathPosAndOrient(at, aim, false));
    mTower->mCurPlatformIdx = 3;
    mTower->getPlatform(3)->mClosestStack.mStack = -1;
    EXPECT_FALSE(mYeti->getIceBreathPosAndOrient(at, aim, false));
    mTower->getPlatform(3)->mClosestStack.mStack = fallingStack(mTower, 3, 0, 1, 10.0f);
    EXPECT_FALSE(mYeti->getIceBreathPosAndOrient(at, aim, false));
    mYeti->setBodyState(VelbinYeti::eBodyIceBreath, 0.0f);
    EXPECT_TRUE(mYeti->getIceBreathPosAndOrient(at, aim, false));
}

} // namespace
