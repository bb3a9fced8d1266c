// Flipping platforms and clamshells on written levels: when the flip comes and goes and how it
// turns the platform over, the flips skipped while the view rises or the player is about to
// drop onto it, the shells' closing and opening curve, and what holds the shells open.
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr float kFlipStep = 1.0f / 32.0f; // exact in binary, so the timers add up exactly

class PlatformFlippersTest : public CTowerPlayFixture {
  protected:
    // Chute, standard, the feature platform (2), standard, terminal.
    VelbinPlatform* flipperLevel(int type, const CLevelFileWriter::Pairs& rows) {
        playTypes({eTowerPlatChute, eTowerPlatStandard, type, eTowerPlatStandard, eTowerPlatTerminal}, {}, {{2, rows}});
        return mTower ? platform(2) : nullptr;
    }
};

TEST_F(PlatformFlippersTest, AFlipperIdlesFlipsOverAndIdlesAgain) {
    VelbinPlatform* p = flipperLevel(eTowerPlatFlipping, flipperRows(2.0f, 1.0f));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(mTower->curSelectedPlatform(), 1);
    std::vector<float> starts;
    std::vector<float> ends;
    bool upsideDown = false;
    bool was = p->isFlipping();
    for (int f = 1; f <= 7 * 32; ++f) {
        p->update(kFlipStep);
        const float t = float(f) * kFlipStep;
        if (p->isFlipping() != was) {
            (p->isFlipping() ? starts : ends).push_back(t);
            was = p->isFlipping();
        }
        if (p->isFlipping() && p->mFlipTime == 0.5f) {
            EXPECT_FLOAT_EQ(p->mFlipAngle, 180.0f) << "half way over";
            EXPECT_EQ(p->getFlipperRemainingTimeOpen(), 0.0f);
            p->update(kFlipStep); // the rotation takes the angle of the frame before
            upsideDown = p->getCurUp().y < -0.99f;
            ++f;
        }
        if (!p->isFlipping()) {
            EXPECT_EQ(p->mFlipAngle, 0.0f) << t;
            EXPECT_FLOAT_EQ(p->getFlipperRemainingTimeOpen(), 2.0f - p->mFlipTime) << t;
        }
    }
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(ends.size(), 2u);
    // Each period ends on the first frame past it, so the times trail by a frame or two.
    EXPECT_NEAR(starts[0], 2.0f, 0.07f);
    EXPECT_NEAR(ends[0], 3.0f, 0.1f);
    EXPECT_NEAR(starts[1], 5.0f, 0.13f);
    EXPECT_NEAR(ends[1], 6.0f, 0.2f);
    EXPECT_TRUE(upsideDown) << "the platform turns over with the flip";
    EXPECT_GT(p->getCurUp().y, 0.99f) << "and is upright again";
}

TEST_F(PlatformFlippersTest, AFlipIsSkippedWhileTheViewRisesOrThePlayerIsJustBelow) {
    VelbinPlatform* p = flipperLevel(eTowerPlatFlipping, flipperRows(2.0f, 1.0f));
    ASSERT_NE(p, nullptr);
    const struct {
        VelbinTower::ETowerState state;
        int current;
        bool flips;
    } cases[] = {
        {VelbinTower::eDropping, 1, true},  {VelbinTower::eDropping, 2, true},
        {VelbinTower::eDropping, 3, false}, // the platform in play is right below it
        {VelbinTower::eRising, 1, false},   {VelbinTower::eSwitchToRising, 1, false},
    };
    for (const auto& c : cases) {
        mTower->mState = c.state;
        mTower->mCurPlatformIdx = c.current;
        p->mFlipping = false;
        p->mFlipTime = 2.0f;
        p->updateFlipping(kFlipStep);
        EXPECT_EQ(p->isFlipping(), c.flips) << c.state << " " << c.current;
        EXPECT_EQ(p->mFlipTime, 0.0f) << "the idle period starts again either way";
    }
    // Other kinds never flip.
    VelbinPlatform* plain = platform(1);
    plain->mFlipIdleDur = 0.5f;
    plain->mFlipDur = 0.5f;
    for (int f = 0; f < 64; ++f) {
        plain->updateFlipping(kFlipStep);
    }
    EXPECT_FALSE(plain->isFlipping());
    EXPECT_EQ(plain->mFlipTime, 0.0f);
}

TEST_F(PlatformFlippersTest, TheShellsCloseAlongTheirCurveAndOvershootBeforeOpening) {
    VelbinPlatform* p = flipperLevel(eTowerPlatClamshell, clamshellRows(1.0f, 1.0f));
    ASSERT_NE(p, nullptr);
    const float overshoot = 0.8f + 0.2f * 5.0f / 6.0f; // the opening curve's sixth point
    const struct {
        float time; // into the closed period
        float angle;
        int state;
    } cases[] = {
        {0.0f, 0.0f, VelbinPlatform::eClamClosing},
        {0.1f, 22.95f, VelbinPlatform::eClamClosing}, // half way between 16.5 and 29.4
        {0.2f, 90.0f, VelbinPlatform::eClamShut},
        {0.5f, 90.0f, VelbinPlatform::eClamShut},
        {0.8f, 90.0f, VelbinPlatform::eClamOpening},
        {0.9f, 30.0f, VelbinPlatform::eClamOpening},
        {overshoot, -10.0f, VelbinPlatform::eClamOpening},
        {1.0f, 0.0f, VelbinPlatform::eClamOpening},
    };
    for (const auto& c : cases) {
        p->mClamClosed = true;
        p->mClamTime = c.time;
        p->updateClamshells(0.0f);
        EXPECT_NEAR(p->mClamAngle, c.angle, 1.0e-3f) << c.time;
        EXPECT_EQ(p->mClamState, c.state) << c.time;
        EXPECT_TRUE(p->mClamClosed) << c.time;
        EXPECT_EQ(p->getClamshellRemainingTimeOpen(), 0.0f) << c.time;
    }
    // Past the period the shells are open again.
    p->mClamTime = 1.0f;
    p->updateClamshells(kFlipStep);
    EXPECT_FALSE(p->mClamClosed);
    EXPECT_EQ(p->mClamTime, 0.0f);
    EXPECT_FLOAT_EQ(p->getClamshellRemainingTimeOpen(), 1.0f);
    p->updateClamshells(kFlipStep);
    EXPECT_EQ(p->mClamState, VelbinPlatform::eClamOpen);
    EXPECT_EQ(p->mClamAngle, 0.0f);
}

TEST_F(PlatformFlippersTest, WhatHoldsTheShellsOpen) {
    VelbinPlatform* p = flipperLevel(eTowerPlatClamshell, clamshellRows(1.0f, 1.0f));
    ASSERT_NE(p, nullptr);
    VelbinPlatform* below = platform(3);
    const float belowPath = below->mCorePath.getLength();
    ASSERT_GT(belowPath, 5.0f);
    enum EWhat { eNothing, eLandedStack, eSunkStack, ePokingUp, eWellBelow, eShortClosedPeriod };
    const struct {
        EWhat what;
        bool closes;
    } cases[] = {
        {eNothing, true},   {eLandedStack, false}, {eSunkStack, true},
        {ePokingUp, false}, {eWellBelow, true},    {eShortClosedPeriod, false},
    };
    for (const auto& c : cases) {
        const int slot = 1;
        const int column = ConvertToRP(PlatformSlot(slot), p).val();
        int s = -1;
        p->mClamShellClosedDur = c.what == eShortClosedPeriod ? 0.39f : 1.0f;
        if (c.what == eLandedStack || c.what == eSunkStack) {
            s = landedStack(2, slot, slot, 2);
            if (c.what == eSunkStack) {
                stack(s).mState = VelbinStack::eStackSinking;
                stack(s).mHeight = -(0.1f + stacks().stackHeight(s)) - 0.01f;
            }
        }
        if (c.what == ePokingUp || c.what == eWellBelow) {
            // Three shapes of about a foot each, their top just above or well below this platform.
            s = fallingStack(3, column, slot, 3, belowPath - (c.what == ePokingUp ? 3.0f : 6.0f));
            below->scanForClosestStacks();
            ASSERT_EQ(below->mClosestStacks[column].mStack, s);
        }
        p->mClamClosed = false;
        p->mClamTime = 0.0f;
        bool closed = false;
        for (int f = 0; f < 40; ++f) {
            p->updateClamshells(kFlipStep);
            closed = closed || p->mClamClosed;
            if (c.what == eLandedStack || c.what == ePokingUp) {
                // The open time counts from 0 again every frame.
                EXPECT_FLOAT_EQ(p->getClamshellRemainingTimeOpen(), 1.0f) << f;
            }
        }
        EXPECT_EQ(closed, c.closes) << c.what;
        if (c.what == eShortClosedPeriod) {
            EXPECT_EQ(p->mClamTime, 0.0f) << "its clock stands";
        }
        // Clear the column and the slot for the next case.
        if (s >= 0) {
            p->mLandedStacks[slot] = -1;
            below->mAirspaces[column].removeAllOfType(VelbinAirspace::eAirspaceStack);
            below->scanForClosestStacks();
            stack(s).reset(0);
        }
    }
}

} // namespace
