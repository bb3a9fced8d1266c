// The tower game screen over a tower built for the test: the story only on its level, a page
// skipped by any controller's action release or ended by itself, six of them ending the story
// and freeing the tower, nothing of it while paused; the pause control blocked in the tower's
// start-up and under the results overlays, with the letterbox bars kept off there; and the
// try-again overlay's two buttons; the 0.8 build lets the pause through in the start-up and
// under the sky-diving results.
#include "engine/game/game_base.h"
#include "engine/ground/os/revision.h"
#include "game/screens/tower_game_screen.h"
#include "game/screens/tower_try_again_screen.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/screens/hud_widget_world.h"
#include "tests/game/screens/screen_test_screens.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

constexpr float kTowerScreenDt = 1.0f / 64.0f;

class TowerGameScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mWorld.levels({{10, 0}, {VelbinTowerGameScreen::kStoryLevelNameId, 0}}, 1);
        mTower = std::make_unique<VelbinTower>();
        mTower->mState = VelbinTower::eChuteActive;
        CurrentGameTypeActor = mTower.get();
        mMgr = std::make_unique<CRecordingMgr>();
        mMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
        mMgr->gotoNewScreen(eScrGameLoading, 1);
        mMgr->gotoNewScreen(eScrTowerGame, 0);
        mScreen = std::make_unique<VelbinTowerGameScreen>();
        mScreen->mOwner = mMgr.get();
        mScreen->mGame = gGame;
    }
    void TearDown() override {
        mMgr->mCurOverlay = nullptr;
        mScreen->kill();
        mScreen.reset();
        mMgr.reset();
        CurrentGameTypeActor = nullptr;
        mTower.reset();
    }
    // A frame of the screen with the action control released on that controller (-1: none).
    void frame(int releasing = -1) {
        for (int c = 0; c < VelbinInput::kPlayers; ++c) {
            gVelbinInput->mJustReleased[VelbinInput::eMenuOk][c] = c == releasing;
        }
        mScreen->updatePauseBlockAndStory(kTowerScreenDt);
    }
    bool pressPause() {
        const int before = topOverlays();
        gVelbinInput->mJustPressed[VelbinInput::eMenuStart][0] = true;
        mScreen->processInput(kTowerScreenDt, true);
        gVelbinInput->mJustPressed[VelbinInput::eMenuStart][0] = false;
        return topOverlays() > before;
    }
    int topOverlays() const { return mMgr->mContexts[mMgr->mNumContexts - 1].mOverlayCount; }

    CHudWidgetWorld mWorld;
    std::unique_ptr<VelbinTower> mTower;
    std::unique_ptr<CRecordingMgr> mMgr;
    std::unique_ptr<VelbinTowerGameScreen> mScreen;
    std::vector<std::string> mLog;
};

TEST_F(TowerGameScreenTest, TheStoryRunsOnItsLevelOnly) {
    gGame->setCurrentLevelIndex(0);
    mScreen->initStory();
    EXPECT_FALSE(mScreen->mStoryActive);
    EXPECT_STREQ(mScreen->mStoryPages[0].mName.c_str(), "") << "pages stay unloaded";
    frame();
    EXPECT_FALSE(mTower->isGameplayPaused());

    gGame->setCurrentLevelIndex(1);
    mScreen->initStory();
    EXPECT_TRUE(mScreen->mStoryActive);
    EXPECT_EQ(mScreen->mStoryPage, 0);
    for (int i = 0; i < VelbinTowerGameScreen::kStoryPageSlots; ++i) {
        EXPECT_EQ(std::string(mScreen->mStoryPages[i].mName.c_str()),
                  i < 6 ? "Story" + std::to_string(i + 1) + ".sa" : "");
    }
    EXPECT_EQ(mScreen->mStoryPages[0].mTime, 0.0f) << "the first page plays";
}

TEST_F(TowerGameScreenTest, ActionReleasesSkipPagesAndTheSixthEndsTheStory) {
    mScreen->initStory();
    frame();
    EXPECT_TRUE(mTower->isGameplayPaused()) << "the tower stands under the story";
    EXPECT_TRUE(mTower->mStoryShowing) << "and shows no level banner";
    frame();
    EXPECT_EQ(mTower->mPauseCount, 1) << "paused once, not every frame";
    for (int page = 1; page <= 5; ++page) {
        frame(page % 4); // any controller
        EXPECT_EQ(mScreen->mStoryPage, page);
        EXPECT_EQ(mScreen->mStoryPages[page - 1].mTime, -1.0f) << "the page left is stopped";
        EXPECT_EQ(mScreen->mStoryPages[page].mTime, 0.0f) << "the next plays from its start";
        EXPECT_EQ(mScreen->mStoryTime, 0.0f);
        frame();
        EXPECT_EQ(mScreen->mStoryPage, page) << "held without a press";
    }
    frame(0);
    EXPECT_FALSE(mScreen->mStoryActive);
    EXPECT_TRUE(mTower->isGameplayPaused()) << "freed on the next update";
    frame();
    EXPECT_FALSE(mTower->isGameplayPaused());
    EXPECT_FALSE(mTower->mStoryShowing);
    frame(0);
    EXPECT_EQ(mScreen->mStoryPage, 6) << "no more pages";
}

TEST_F(TowerGameScreenTest, APageEndsByItselfAndNothingMovesWhilePaused) {
    mScreen->initStory();
    // The first page as a loaded animation of three frames at ten a second.
    Sprite& page = mScreen->mStoryPages[0];
    page.mLoaded = true;
    page.mFrameCount = 3;
    page.mFramesPerSecond = 10.0f;
    page.play(false, 0.0f, 1.0f, false);

    mScreen->mPaused = true;
    for (int i = 0; i < 20; ++i) {
        frame(0);
    }
    EXPECT_EQ(mScreen->mStoryPage, 0) << "no skipping while paused";
    EXPECT_EQ(page.mTime, 0.0f) << "no animation while paused";
    mScreen->mPaused = false;
    for (int i = 0; i < 6; ++i) {
        frame();
    }
    EXPECT_EQ(mScreen->mStoryPage, 0);
    frame(); // the animation ends past 0.1 s
    EXPECT_EQ(mScreen->mStoryPage, 1);
    page.mLoaded = false;
}

TEST_F(TowerGameScreenTest, ThePauseIsBlockedInStartUpAndUnderTheResultsOverlays) {
    // The 0.8 build blocks neither in the start-up countdown nor under the sky-diving results.
    const bool early = isEarlyRevision();
    gGame->setCurrentLevelIndex(0);
    mTower->mState = VelbinTower::eTowerStartup;
    frame();
    mTower->mStartupTimer = 1.0f; // a second into the countdown
    EXPECT_EQ(pressPause(), early) << "start-up";
    mScreen->mPaused = false;
    mTower->mState = VelbinTower::eChuteActive;
    if (!early) {
        EXPECT_FALSE(pressPause()) << "blocked until an overlay clears it";
    }

    CRecordingScreen hud(eScrTowerHUD, mLog, {}, {});
    mMgr->mCurOverlay = &hud;
    frame();
    EXPECT_FALSE(mScreen->mPauseBlocked);
    struct SCase {
        EVelbinScreenType type;
        bool barsOff;
        bool blocks[3]; // by ERevision: release, interim, early
    } cases[] = {{eScrTowerResults, true, {true, true, true}},
                 {eScrLMPRResults, true, {true, true, true}},
                 {eScrSkydivingResults, true, {true, true, false}},
                 {eScrTowerTryAgain, false, {false, false, false}},
                 {eScrTowerHUD, false, {false, false, false}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.type));
        const bool blocks = c.blocks[int(gBuildRevision)];
        CRecordingScreen overlay(c.type, mLog, {}, {});
        mMgr->mCurOverlay = &overlay;
        for (int f = 0; f < 3; ++f) {
            gGame->mCinemaBarsRequested = true; // the level's script asks every frame
            frame();
            EXPECT_EQ(gGame->mCinemaBarsRequested, !c.barsOff) << "bars off under results";
        }
        EXPECT_EQ(mScreen->mPauseBlocked, blocks);
        mScreen->mPaused = false;
        EXPECT_EQ(pressPause(), !blocks);
    }
    mMgr->mCurOverlay = nullptr;
    mScreen->mPauseBlocked = true;
    frame();
    EXPECT_TRUE(mScreen->mPauseBlocked) << "without an overlay the block keeps its value";
}

TEST_F(TowerGameScreenTest, TryAgainGoesBackToTheLevelSelectOrRestarts) {
    mMgr->mCurScreen = mScreen.get();
    VelbinTowerTryAgainScreen tryAgain;
    tryAgain.mOwner = mMgr.get();
    ASSERT_TRUE(tryAgain.init(0));
    EXPECT_EQ(tryAgain.getType(), eScrTowerTryAgain);
    tryAgain.rightSoftButtonPressed(0);
    const auto& top = mMgr->mContexts[mMgr->mNumContexts - 1];
    EXPECT_EQ(top.mType, eScrGameLoading);
    EXPECT_EQ(top.mParam, 1u) << "the level again";
    tryAgain.leftSoftButtonPressed(0);
    EXPECT_EQ(mMgr->mContexts[mMgr->mNumContexts - 1].mType, eScrGameUnloading);
    EXPECT_EQ(mMgr->mContexts[mMgr->mNumContexts - 1].mParam, unsigned(eScrEnvironmentSelect));
    mMgr->mCurScreen = nullptr;
}

} // namespace
