// The multiplayer bars: the charge bar's fill and its drain after a launch, the race bar's
// pointer heights, and the co-op bar's slot stack, easing, jump and score pops; the 0.8 build's
// slot-number scores and its floating picture's placements.
#include "engine/game/game_base.h"
#include "engine/ground/os/revision.h"
#include "game/screens/coop_progress_bar.h"
#include "game/screens/mp_attack_charge_bar.h"
#include "game/screens/mp_race_bar.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/screens/hud_widget_fixture.h"
#include "tests/game/screens/hud_widget_world.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks the multiplayer bars against literal positions, widths and scales. The fill and race
// pointer formulas are called directly, without a fixture. ChargeBarTest gives the charge bar a
// tower whose state and timer the tests set by hand, and CoopBarTest sets up a two-player co-op
// bar whose slots, scores and picture are stepped with chosen frame times. Both fixtures run the
// base SetUp() first and the base TearDown() last, with their own world living in between.
TEST(MPBarsTest, TheFillGrowsFrom42To212AndTheRaceBarFrom60To420) {
    // The widths lie on 42 + 170 x charge, so half a charge gives 42 + 85 = 127.
    const struct { float charge, width; } fills[] = {{0.0f, 42.0f}, {0.5f, 127.0f}, {1.0f, 212.0f}};
    for (const auto& f : fills) {
        EXPECT_FLOAT_EQ(MPAttackChargeBar::fillWidth(f.charge), f.width) << f.charge;
    }
    // The heights lie on 60 + 3.6 x percent, past both ends as well: 150 gives 60 + 540 = 600 and
    // -10 gives 60 - 36 = 24.
    const struct {
        int percent;
        float y;
    } heights[] = {{0, 60.0f}, {50, 240.0f}, {100, 420.0f}, {150, 600.0f}, {-10, 24.0f}};
    for (const auto& h : heights) {
        EXPECT_FLOAT_EQ(MPRaceBar::progressY(h.percent), h.y) << h.percent << ": unclamped";
    }
}

class ChargeBarTest : public CHudWidgetTest {
  protected:
    void SetUp() override {
        CHudWidgetTest::SetUp();
        mWorld = std::make_unique<CHudWidgetWorld>();
        mWorld->players(3, true);
        mTower.reset(new VelbinTower);
        mTower->mLocalPlayerIndex = 0;
        mTower->mChargeBarState = 0;
        mTower->mChargeBarTimer = 0.0f;
        // The tower is reached through this global, so it has to be set before a test initialises
        // a bar.
        CurrentGameTypeActor = mTower.get();
    }
    void TearDown() override {
        mWorld.reset();
        mTower.reset();
        CHudWidgetTest::TearDown();
    }
    std::unique_ptr<CHudWidgetWorld> mWorld;
    std::unique_ptr<VelbinTower> mTower;
};

TEST_F(ChargeBarTest, ALaunchedAttackDrainsTheBarBackToEmptyIn03Seconds) {
    MPAttackChargeBar bar;
    bar.resetVars();
    bar.finalizeInit(0);
    EXPECT_TRUE(bar.mActive);
    // The clock takes over this value as it is; adding up frame times would give 0.1 after the one
    // update.
    mTower->mPlayTime = 12.5f;
    bar.update(0.1f);
    EXPECT_EQ(bar.mClock, 12.5f) << "the tower's play time";
    // State 3 is the drain, where the charge is 1 - time / 0.3, held at 0: 0.15 gives 0.5, and 0.6
    // gives 0 instead of -1. No update runs inside the loop, so shownCharge() must read the
    // tower's timer at each call.
    mTower->mChargeBarState = 3;
    const struct { float time, charge; } drain[] = {{0.0f, 1.0f}, {0.15f, 0.5f}, {0.3f, 0.0f}, {0.6f, 0.0f}};
    for (const auto& d : drain) {
        mTower->mChargeBarTimer = d.time;
        EXPECT_NEAR(bar.shownCharge(), d.charge, 1e-6f) << d.time;
    }
    MPAttackChargeBar nobody;
    nobody.finalizeInit(1); // the race's second tower is missing
    EXPECT_EQ(nobody.shownCharge(), 0.0f);
}

class CoopBarTest : public CHudWidgetTest {
  protected:
    void SetUp() override {
        CHudWidgetTest::SetUp();
        mWorld = std::make_unique<CHudWidgetWorld>();
        mWorld->players(1, false);
        // Leaves slots 0 and 1, filled in below, as the only entries with a controller set by this
        // fixture.
        for (int k = 0; k < 4; ++k) {
            gGame->getCurrentPlayerInfo(k).clear();
        }
        // The controllers differ from the slot numbers on purpose: a score looked up by slot and
        // one looked up by controller then give different results.
        gGame->getCurrentPlayerInfo(0).mController = 2;
        gGame->getCurrentPlayerInfo(1).mController = 0;
        const int players[4] = {0, 1, -1, -1};
        mBar.init(mPictures, 2, players);
        // Border plus size is the far edge of the safe area, so mRight and mBottom name its bottom
        // right corner, from which the slots are measured.
        mRight = float(CGameBase::getSafeAreaBorderX() + CGameBase::getSafeAreaSizeX());
        mBottom = float(CGameBase::getSafeAreaBorderY() + CGameBase::getSafeAreaSizeY());
    }
    void TearDown() override {
        mWorld.reset();
        CHudWidgetTest::TearDown();
    }
    std::unique_ptr<CHudWidgetWorld> mWorld;
    textureStruct mPictures[4];
    CoopProgressBar mBar;
    float mRight = 0.0f, mBottom = 0.0f;
};

TEST_F(CoopBarTest, SlotsStackFromTheBottomRightAndTheCurrentOneStandsOut) {
    EXPECT_EQ(mBar.mMotion[1].shownX, mRight);
    EXPECT_EQ(mBar.mMotion[1].shownY, mBottom);
    // With slot 1 current, it moves 32 to the left of the stack's edge, while slot 0 stays on it.
    mBar.mPlace = 1;
    float x = 0, y = 0;
    mBar.slotTarget(0, x, y);
    EXPECT_EQ(x, mRight);
    EXPECT_EQ(y, mBottom);
    mBar.slotTarget(1, x, y);
    EXPECT_EQ(x, mRight - 32.0f);
    EXPECT_EQ(y, mBottom - 64.0f);
    // The height depends on the slot number at 64 a slot, here 3 x 64 = 192, even though no player
    // holds slot 3.
    mBar.slotTarget(3, x, y);
    EXPECT_EQ(y, mBottom - 192.0f);
}

TEST_F(CoopBarTest, SlotsEaseAtRate25AndJumpWhenAFrameIsLongEnough) {
    CoopProgressBar::SMotion& m = mBar.mMotion[1];
    m.targetX = mRight - 32.0f;
    m.targetY = mBottom - 64.0f;
    // The step is 25 x 0.01 = 0.25 of the remaining distance: 8 of the 32 across and 16 of the 64
    // up.
    mBar.update(0.01f);
    EXPECT_FLOAT_EQ(m.shownX, mRight - 8.0f) << "a quarter of the way";
    EXPECT_FLOAT_EQ(m.shownY, mBottom - 16.0f);
    mBar.update(0.04f);
    EXPECT_EQ(m.shownX, m.targetX) << "25 x dt = 1: on the target";
    EXPECT_EQ(m.shownY, m.targetY);
    m.targetX = mRight;
    // Here 25 x dt is 2.5; unlimited, it would carry the slot 2.5 x 32 = 80 to the right, 48 past
    // its target.
    mBar.update(0.1f);
    EXPECT_EQ(m.shownX, mRight) << "a longer frame jumps too";
}

// Slot 0 is controller 2's, slot 1 controller 0's; the 0.8 build reads the slot numbers instead.
TEST_F(CoopBarTest, AScorePopsWhenItsControllersScoreChanges) {
    // Controller 2 belongs to slot 0, but read as a slot number it matches neither slot, hence -1
    // for the early build. Controller 1 belongs to nobody, yet its number is slot 1 there.
    const struct {
        int controller;
        int pops[3]; // the slot that pops, by ERevision: release, interim, early (-1 none)
    } cases[] = {{2, {0, 0, -1}}, {1, {-1, -1, 1}}, {0, {1, 1, 0}}};
    int score = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controller);
        // Long enough for the previous case's pop to settle back to 1, which the two assertions
        // confirm before the next change.
        mBar.update(0.5f);
        ASSERT_EQ(mBar.mScores[0].mPopScale, 1.0f);
        ASSERT_EQ(mBar.mScores[1].mPopScale, 1.0f);
        // Rises from case to case (40, 80, 120), so the stat written is a new value each time.
        score += 40;
        gVelbinStats.setStat(eStatScore, score, c.controller);
        mBar.update(0.01f);
        const int pops = c.pops[int(gBuildRevision)];
        for (int slot = 0; slot < 2; ++slot) {
            // A pops value of -1 equals no slot, so both scales are then expected to stay at 1.
            EXPECT_FLOAT_EQ(mBar.mScores[slot].mPopScale, slot == pops ? 1.5f : 1.0f) << "slot " << slot;
        }
    }
}

// The 0.8 build's placements: beside the tower's point, or drifting into the corner, halving
// the distance at each frame; a side placement starts the drift afresh.
TEST_F(CoopBarTest, TheEarlyPicturePlacementsFollowThePointOrDriftToTheCorner) {
    // This corner is the top left of the safe area, unlike the bottom right one the slots stack
    // from.
    const float cornerX = float(CGameBase::getSafeAreaBorderX()), cornerY = float(CGameBase::getSafeAreaBorderY());
    float x = 0.0f, y = 0.0f;
    const struct {
        CoopProgressBar::CurrentPlayerPicPosition position;
        int px, py;
        // Left of the point means 300 - 96 = 204, right of it keeps x at 300; both lift y by 48,
        // from 200 to 152.
        float x, y;
    } sides[] = {{CoopProgressBar::ePicLeft, 300, 200, 204.0f, 152.0f},
                 {CoopProgressBar::ePicRight, 300, 200, 300.0f, 152.0f}};
    for (const auto& c : sides) {
        mBar.setPicPosition(c.position);
        mBar.mPicX = c.px;
        mBar.mPicY = c.py;
        mBar.stepPicPlacement(x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.position;
        EXPECT_FLOAT_EQ(y, c.y) << c.position;
    }
    // A value other than the 0.5 a side sets, so that keeping and restarting can be told apart.
    mBar.mPicEase = 0.9f;
    mBar.setPicPosition(CoopProgressBar::ePicCorner);
    EXPECT_FLOAT_EQ(mBar.mPicEase, 0.9f) << "the corner keeps the easing";
    mBar.setPicPosition(CoopProgressBar::ePicLeft);
    EXPECT_FLOAT_EQ(mBar.mPicEase, 0.5f) << "a side restarts it";
    // Gives the drift a known start, as the point is still (300, 200) from the loop above.
    mBar.stepPicPlacement(x, y); // (204, 152)
    mBar.setPicPosition(CoopProgressBar::ePicCorner);
    mBar.mPicX = 999; // the point no longer matters
    // x and y carry the position from one call to the next: the corner step starts from what they
    // hold and, at an easing of 0.5, lands midway to the corner.
    mBar.stepPicPlacement(x, y);
    EXPECT_FLOAT_EQ(x, (204.0f + cornerX) / 2.0f);
    EXPECT_FLOAT_EQ(y, (152.0f + cornerY) / 2.0f);
    // Forty more halvings leave a negligible part of the distance, far below the tolerance of
    // 0.001.
    for (int i = 0; i < 40; ++i) {
        mBar.stepPicPlacement(x, y);
    }
    EXPECT_NEAR(x, cornerX, 1e-3f);
    EXPECT_NEAR(y, cornerY, 1e-3f);
}

} // namespace
