// The tower's render-last layer, rule by rule: which controllers' pointer models are drawn over
// the scene, and what the co-op bar is given before it draws.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"
#include "game/core/velbin_input.h"
#include "game/tower/tower_vectors.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_cine_bars.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_test_screens.h"
#include "tests/support/mini3d_camera_guard.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class TowerDrawInputTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mSavedCineBars = CTowerCineBars::position();
        mSavedLevel = gGame->getCurrentLevelIndex();
        mSavedInput = *gVelbinInput;
    }
    void TearDown() override {
        *gVelbinInput = mSavedInput;
        gGame->setCurrentLevelIndex(mSavedLevel);
        CTowerCineBars::position() = mSavedCineBars;
        CTowerPlayFixture::TearDown();
    }
    // Controllers 0 and 1 belong to signed-in players (0 the first), 2 to a slot without a
    // player, 3 to nobody.
    static void drawInputPlayers() {
        for (int slot = 0; slot < 4; ++slot) {
            CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(slot);
            info.mController = slot < 3 ? slot : -1;
            info.mIcon = slot < 2 ? 1 : 0;
            info.mProfile = slot < 2 ? slot : -1;
        }
        gGame->resetFirstPlayerController(1);
    }

    VelbinInput mSavedInput;
    float mSavedCineBars = 0.0f;
    int mSavedLevel = 0;
};

TEST_F(TowerDrawInputTest, PointerModelsDrawOverTheSceneOnlyWhereEveryRuleAllows) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    drawInputPlayers();
    ASSERT_EQ(gGame->getFirstPlayerController(), 0);
    const struct {
        const char* what;
        int level;
        bool disableNet;
        int mode;
        float cineBars;
        int openHand; // controller whose open hand shows, -1 none
        bool drawn[4];
    } cases[] = {
        {"a later level", 2, false, 0, 0.0f, -1, {true, true, false, false}},
        {"the first two levels keep the first player's net away", 0, false, 0, 0.0f, -1, {false, true, false, false}},
        {"level 1 as well", 1, false, 0, 0.0f, -1, {false, true, false, false}},
        {"the net disabled", 2, true, 0, 0.0f, -1, {false, false, false, false}},
        {"the race", 2, false, 3, 0.0f, -1, {false, false, false, false}},
        {"party play draws", 2, false, 2, 0.0f, -1, {true, true, false, false}},
        {"cinematic bars at all", 2, false, 0, 0.01f, -1, {false, false, false, false}},
        {"an open hand", 2, false, 0, 0.0f, 1, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        gGame->setCurrentLevelIndex(c.level);
        mTower->mDisableNet = c.disableNet;
        gGame->setGameMode(c.mode);
        CTowerCineBars::position() = c.cineBars;
        for (int k = 0; k < 4; ++k) {
            gVelbinInput->mOpenHand[k] = k == c.openHand;
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(mTower->drawsInputModelOverlay(k), c.drawn[k]) << c.what << ", controller " << k;
        }
    }
    gGame->setGameMode(0);
    CTowerCineBars::position() = 0.0f;
    gGame->setCurrentLevelIndex(2);
    for (int k = 0; k < 4; ++k) {
        gVelbinInput->mOpenHand[k] = false;
    }
    EXPECT_FALSE(mTower->drawsInputModelOverlay(-1));
    EXPECT_FALSE(mTower->drawsInputModelOverlay(4));
    // A tower of the race's second side never draws them.
    char saved[sizeof(mTower->name)];
    std::memcpy(saved, mTower->name, sizeof(saved));
    std::snprintf(mTower->name, sizeof(mTower->name), "%s", "MPVelbinTower0");
    EXPECT_FALSE(mTower->drawsInputModelOverlay(1));
    std::memcpy(mTower->name, saved, sizeof(saved));
    EXPECT_TRUE(mTower->drawsInputModelOverlay(1));
}

} // namespace

// The co-op bar's values come from the local player's place among the active controllers and
// the platform in view, in co-op and party play with the normal HUDs only, never on the
// results screen.
TEST_F(TowerDrawInputTest, TheCoopBarTakesThePlayersPlaceAndThePlatformInViewBeforeItDraws) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    drawInputPlayers();
    VelbinPlatform* inView = platform(1);
    mTower->mVisiblePlatformIdx = 1;
    inView->mPartyPlayCurrentPlayerOffset = CVector(1.0f, 2.0f, 3.0f);
    inView->mCamPos = CVector(4.0f, 5.0f, 6.0f);
    inView->mCamOrient = CEulerAngles(0.1f, 0.2f, 0.3f);
    const CVector anchor = inView->pos - inView->mCurUp * 0.55f;
    const struct {
        const char* what;
        int mode;
        int hud;
        int local;
        int place; // -2: the bar is not touched
    } cases[] = {
        {"co-op, the first player", 1, 0, 0, 0}, {"co-op, the next active controller", 1, 0, 1, 1},
        {"party play, HUD type 4", 2, 4, 1, 1},  {"a controller of no active player", 1, 0, 2, -1},
        {"up to two players", 0, 0, 0, -2},      {"the race", 3, 0, 0, -2},
        {"the targeting HUD", 1, 2, 0, -2},
    };
    for (const auto& c : cases) {
        gGame->setGameMode(c.mode);
        mTower->mAlternateHUDType = c.hud;
        mTower->setLocalPlayerIndex(c.local);
        mTower->mCoopProgressBar.mPlace = -2;
        mTower->mCoopProgressBar.mAnchor = CVector(0.0f, 0.0f, 0.0f);
        mTower->renderLast();
        EXPECT_EQ(mTower->mCoopProgressBar.mPlace, c.place) << c.what;
        if (c.place != -2 && !isEarlyRevision()) {
            EXPECT_EQ(mTower->mCoopProgressBar.mAnchor, anchor) << c.what;
            EXPECT_EQ(mTower->mCoopProgressBar.mIconOffset, inView->mPartyPlayCurrentPlayerOffset) << c.what;
            EXPECT_EQ(mTower->mCoopProgressBar.mCamPos, inView->mCamPos) << c.what;
            EXPECT_FLOAT_EQ(mTower->mCoopProgressBar.mCamOrient.heading, 0.2f) << c.what;
        } else if (c.place != -2) {
            // The early build's tower places the picture itself: the bar gets no offset or camera.
            EXPECT_EQ(mTower->mCoopProgressBar.mAnchor, anchor) << c.what;
            EXPECT_EQ(mTower->mCoopProgressBar.mIconOffset, CVector(0.0f, 0.0f, 0.0f)) << c.what;
            EXPECT_EQ(mTower->mCoopProgressBar.mCamPos, CVector(0.0f, 0.0f, 0.0f)) << c.what;
        }
    }
    gGame->setGameMode(0);
    // Without a platform in view the bar is left alone.
    gGame->setGameMode(1);
    mTower->mAlternateHUDType = 0;
    mTower->mVisiblePlatformIdx = 17;
    mTower->mCoopProgressBar.mPlace = -2;
    mTower->renderLast();
    EXPECT_EQ(mTower->mCoopProgressBar.mPlace, -2);
    gGame->setGameMode(0);
}

// The results are the overlay the tower opens on its game screen when the level ends: under
// them the bar is not drawn, over the HUD it is.
TEST_F(TowerDrawInputTest, TheCoopBarIsNotDrawnUnderTheResultsTheTowerOpens) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    drawInputPlayers();
    gGame->setGameMode(1);
    mTower->mAlternateHUDType = 0;
    mTower->mVisiblePlatformIdx = 1;
    mTower->setLocalPlayerIndex(0);
    CTowerPlayScreens screens;
    const struct {
        const char* what;
        VelbinTower::ETowerState state; // entered, then one frame of the state machine
        int overlay;
        int place;
    } cases[] = {
        {"over the HUD of the count-in", VelbinTower::eTowerStartup, eScrTowerHUD, 0},
        {"under the results of a loss", VelbinTower::ePostGameLostWaitForCollapse, eScrTowerResults, -2},
    };
    for (const auto& c : cases) {
        mTower->mCollapseOnLoss = false;
        mTower->setState(c.state);
        mTower->updateState(0.0f);
        screens.update(0.0f);
        ASSERT_EQ(screens.getOverlayType(), c.overlay) << c.what;
        mTower->mCoopProgressBar.mPlace = -2;
        mTower->renderLast();
        EXPECT_EQ(mTower->mCoopProgressBar.mPlace, c.place) << c.what;
    }
    gGame->setGameMode(0);
}

// The early build's co-op HUD picks the picture's side itself, seen from the camera (at zero,
// looking down +z): the point 9.975 to the view's left of the anchor when on screen, else the one
// to its right; off screen on both sides the right point's position all the same, and the
// screen's centre when that point lies behind the camera.
TEST_F(TowerDrawInputTest, TheEarlyCoopPictureTakesTheSideOfThePlatformThatIsOnScreen) {
    if (!isEarlyRevision()) {
        GTEST_SKIP() << "the release's bar picks the side itself";
    }
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    drawInputPlayers();
    CMini3DCameraGuard camera;
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    gGame->setGameMode(2);
    mTower->mAlternateHUDType = 0;
    mTower->setLocalPlayerIndex(1);
    mTower->mVisiblePlatformIdx = 1;
    VelbinPlatform* inView = platform(1);
    const CVector savedPos = inView->pos;
    const CVector savedUp = inView->mCurUp;
    inView->mCurUp = CVector(0.0f, 1.0f, 0.0f);
    const CVector toLeft(-9.975f, 0.0f, 0.0f);
    const struct {
        const char* what;
        CVector platform;
        int position;
        bool centre; // the screen's centre rather than the right point's position
    } cases[] = {
        {"ahead: the left point", {0.0f, 0.0f, 40.0f}, 0, false},
        {"the left point off screen", {-15.0f, 0.0f, 20.0f}, 1, false},
        {"far above: neither", {0.0f, 100.0f, 20.0f}, 2, false},
        {"behind the camera", {0.0f, 0.0f, -20.0f}, 2, true},
    };
    for (const auto& c : cases) {
        inView->pos = c.platform;
        const CVector anchor = c.platform - CVector(0.0f, 0.55f, 0.0f);
        CVector2D expected(320.0f, 240.0f);
        if (!c.centre) {
            VelbinTowerMath::WorldToScreen(c.position == 0 ? anchor + toLeft : anchor - toLeft, expected, true);
        }
        mTower->mCoopPicPosition = -1;
        mTower->renderLast();
        EXPECT_EQ(mTower->mCoopPicPosition, c.position) << c.what;
        EXPECT_EQ(mTower->mCoopPicX, int(expected.x)) << c.what;
        EXPECT_EQ(mTower->mCoopPicY, int(expected.y)) << c.what;
        EXPECT_EQ(mTower->mCoopProgressBar.mPlace, 1) << c.what;
        EXPECT_EQ(mTower->mCoopProgressBar.mAnchor, anchor) << c.what;
        // The bar places its floating picture from what the tower handed it.
        EXPECT_EQ(int(mTower->mCoopProgressBar.mPicPosition), c.position) << c.what;
        EXPECT_EQ(mTower->mCoopProgressBar.mPicX, mTower->mCoopPicX) << c.what;
        EXPECT_EQ(mTower->mCoopProgressBar.mPicY, mTower->mCoopPicY) << c.what;
    }
    // Without a platform in view nothing is placed.
    mTower->mVisiblePlatformIdx = 17;
    mTower->mCoopPicPosition = -1;
    mTower->renderLast();
    EXPECT_EQ(mTower->mCoopPicPosition, -1);
    inView->pos = savedPos;
    inView->mCurUp = savedUp;
    gGame->setGameMode(0);
}
