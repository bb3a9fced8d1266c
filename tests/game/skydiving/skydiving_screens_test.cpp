// The sky-diving screens: the game screen's tutorial pause and its pause block under the
// results overlay; the results overlay's rows, buttons, saves and the choices it acts on.
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/screen_mgr.h"
#include "game/skydiving/skydiving_game_screen.h"
#include "game/skydiving/skydiving_game_type.h"
#include "game/skydiving/skydiving_results_screen.h"
#include "game/ui/sprite.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/scratch_save_memory.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using GameType = VelbinSkydivingGameType;
using Results = VelbinSkydivingResultsScreen;

// An index into a controller's mMappings, not a button number: aButton looks up the mapped button
// through it.
constexpr int kAButton = 41;

// A game screen that records the level transitions the results ask for.
class CRecordingGameScreen : public VelbinGameScreenBase {
  public:
    // The recorded numbers are the same as the results' mChoice values (1 level select, 2 restart,
    // 3 next level), so one expected number checks both the choice and the call it leads to.
    void restartLevel() override { mCalls.push_back(2); }
    void gotoNextLevel() override { mCalls.push_back(3); }
    void returnToLevelSelect() override { mCalls.push_back(1); }
    std::vector<int> mCalls;
};

// Saves the global state these tests change (current level, profiles, tutorial sprite, level table
// hooks) and puts it back, so the tests don't depend on their order.
class SkydivingScreensTest : public SkydivingTest {
  protected:
    void SetUp() override {
        SkydivingTest::SetUp();
        mSavedLevel = gGame->getCurrentLevelIndex();
        for (int p = 0; p < CGame::kProfileCount; ++p) {
            // A copy of the whole profile, not a reference: the results write level records into
            // the live one, and TearDown assigns this copy back over it.
            mSavedProfiles[p] = gGame->getProfile(p);
        }
    }
    void TearDown() override {
        // tutorial() marks this global sprite as loaded. Left that way, a later test that expects
        // a level without a tutorial would find one.
        Sprite& tutorial = gLevelAssets.mSprites[0];
        tutorial.mLoaded = false;
        tutorial.mTime = -1.0f;
        gGame->setCurrentLevelIndex(mSavedLevel);
        for (int p = 0; p < CGame::kProfileCount; ++p) {
            gGame->getProfile(p) = mSavedProfiles[p];
        }
        // The button test installs its own three-row level table through hooks that stay in force
        // after it ends, so the usual ones are installed again here.
        Velbin::installLevelTableHooks();
        SkydivingTest::TearDown();
    }
    // Two players on controllers 0 and 1 (profiles 0 and 1) with a current game type in `state`.
    GameType* gameTypeIn(GameType::EState state) {
        setPlayers({0, 1});
        GameType* type = placeGameType();
        gGameBase->enableCurrentGameType(type);
        type->mState = state;
        // The saving test reads its results back from entry 2 of the profiles' level arrays, so
        // this index and those checks must change together.
        gGame->setCurrentLevelIndex(2);
        return type;
    }
    // The skydiver of the controller.
    static VelbinSkydiver& skydiverOf(GameType* type, int controller) {
        // Searched by controller, so the tests don't assume that skydivers are stored in
        // controller order.
        for (int s = 0; s < type->mNumPlayers; ++s) {
            if (type->mPlayerControllers[s] == controller) {
                return type->mSkydivers[s];
            }
        }
        // ADD_FAILURE marks the test as failed but lets it run on, so a reference must still be
        // returned; the first skydiver stands in.
        ADD_FAILURE() << "no skydiver on controller " << controller;
        return type->mSkydivers[0];
    }
    // The A button of controller c released this frame (or held).
    static void aButton(int c, bool released) {
        SControlInstance* controls = gGame->getControlInstance(c);
        const int b = controls->mMappings[kAButton].index;
        // A negative index would mean no button to write to. The assertion leaves only this
        // helper; the calling test continues.
        ASSERT_GE(b, 0);
        // Down before and up now reads as a release; down in both reads as held. Nothing here
        // moves the current state into the previous one, so the setting lasts over several updates
        // until the next call.
        gController[controls->mPort].mPrevButton[b] = 1;
        gController[controls->mPort].mButton[b] = released ? 0 : 1;
    }
    // The level's tutorial: 1 s long at 10 frames a second.
    static Sprite& tutorial() {
        Sprite& s = gLevelAssets.mSprites[0];
        s.mLoaded = true;
        s.mFrameCount = 12;
        s.mFramesPerSecond = 10.0f;
        return s;
    }

    int mSavedLevel = 0;
    CGame::PlayerProfile mSavedProfiles[CGame::kProfileCount];
    CScratchSaveMemory mSaveMemory; // the results save into it
};

TEST_F(SkydivingScreensTest, TheTutorialPausesPlayOnceUntilAIsReleasedOnAnyController) {
    gGame->defaultControls();
    GameType* type = gameTypeIn(GameType::eStart);
    Sprite& sprite = tutorial();
    VelbinSkydivingGameScreen screen;
    // The sprite is already loaded, so only the eStart state holds the tutorial back.
    screen.updateTutorial(0.1f);
    EXPECT_FALSE(screen.mShowingTutorial) << "play has not begun";
    type->mState = GameType::eInGame;
    screen.updateTutorial(0.1f);
    EXPECT_TRUE(screen.mShowingTutorial);
    EXPECT_TRUE(type->mGameplayPaused);
    // Held, it loops: past its 1-s end it starts again.
    aButton(2, false);
    // 15 steps of 0.1 s make 1.5 s, enough to run past the end once, so a time back between 0 and
    // 1 s shows the loop.
    for (int k = 0; k < 15; ++k) {
        screen.updateTutorial(0.1f);
    }
    EXPECT_TRUE(screen.mShowingTutorial);
    EXPECT_GE(sprite.mTime, 0.0f) << "playing again";
    EXPECT_LT(sprite.mTime, 1.0f);
    const float before = sprite.mTime;
    // The players sit on controllers 0 and 1, so a release on controller 2 shows that the tutorial
    // doesn't ask whose button it was.
    aButton(2, true); // the third controller lets go
    screen.updateTutorial(0.1f);
    EXPECT_FALSE(screen.mShowingTutorial);
    EXPECT_FALSE(type->mGameplayPaused);
    EXPECT_EQ(sprite.mTime, before) << "not advanced in the step that hides it";
    // The sprite is still loaded and the game still in play, so only the screen's memory of having
    // shown the tutorial keeps it from pausing again.
    aButton(2, false);
    screen.updateTutorial(0.1f);
    EXPECT_FALSE(screen.mShowingTutorial) << "at most once";
    EXPECT_FALSE(type->mGameplayPaused);
}

TEST_F(SkydivingScreensTest, ALevelWithoutATutorialNeverPauses) {
    GameType* type = gameTypeIn(GameType::eInGame);
    VelbinSkydivingGameScreen screen;
    screen.updateTutorial(0.1f);
    EXPECT_FALSE(screen.mShowingTutorial);
    // The tutorial isn't counted as shown when there was none to show.
    EXPECT_FALSE(screen.mTutorialShown);
    EXPECT_FALSE(type->mGameplayPaused);
}

TEST_F(SkydivingScreensTest, UnderTheResultsOverlayThePauseIsBlockedAndTheBarsAreOff) {
    gameTypeIn(GameType::eCourseCompleted);
    VelbinSkydivingGameScreen screen;
    screen.updatePauseBlock();
    EXPECT_FALSE(screen.mPauseBlocked);
    Results results;
    gVelbinScreenMgr->mCurOverlay = &results;
    // Set to true beforehand, so the false below can only come from updatePauseBlock turning the
    // bars off.
    gGame->mCinemaBarsRequested = true;
    screen.updatePauseBlock();
    EXPECT_TRUE(screen.mPauseBlocked);
    EXPECT_FALSE(gGame->mCinemaBarsRequested);
    // The overlay is a local of this test, so the manager must let go of it before it is
    // destroyed; clearing it also shows that the block lifts on the next update.
    gVelbinScreenMgr->mCurOverlay = nullptr;
    screen.updatePauseBlock();
    EXPECT_FALSE(screen.mPauseBlocked);
}

TEST_F(SkydivingScreensTest, TheRowsListEachPlayersResultsInControllerOrder) {
    GameType* type = gameTypeIn(GameType::eCourseCompleted);
    skydiverOf(type, 0).mStatistics.mNumberOfShapesCollected = 2;
    skydiverOf(type, 0).mScoring.mScore = 500;
    skydiverOf(type, 1).mScoring.mScore = 70;
    // The missed count and the best run are static, shared by all skydivers, which is why the last
    // two rows expect the same 1 and 9 for both players.
    VelbinSkydiver::Statistics::mNumberOfShapesMissed = 1;
    VelbinSkydiver::Statistics::mHighestNumberOfShapesCollectedInARow = 9;
    Results results;
    ASSERT_TRUE(results.init(0));
    const VelbinResultsPanel& panel = results.mResultsPanel;
    ASSERT_EQ(panel.mRowCount, 6);
    // Columns in controller order from the first player's controller.
    const int col0 = gGame->getFirstPlayerController() == 0 ? 0 : 1;
    const int col1 = 1 - col0;
    const int labels[6] = {-1, 62, 6, 63, 64, 48};
    const int formats[6] = {3, 0, 1, 0, 0, 0};
    const int controller0[6] = {1, 500, 66, 2, 1, 9}; // trunc(100 × 2 / 3)
    const int controller1[6] = {1, 70, 0, 0, 1, 9};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(panel.mRows[r].mStringId, labels[r]) << r;
        EXPECT_EQ(panel.mRows[r].mFormat, formats[r]) << r;
        EXPECT_EQ(panel.mRows[r].mCount, 2) << r;
        EXPECT_EQ(panel.mRows[r].mValues[col0], controller0[r]) << r;
        EXPECT_EQ(panel.mRows[r].mValues[col1], controller1[r]) << r;
        // With two players the third column has no value, which is stored as -1.
        EXPECT_EQ(panel.mRows[r].mValues[2], -1) << r;
    }
    EXPECT_EQ(panel.mRows[0].mBorders[col1], 0xFFD3423Du) << "the second controller's colour";
    EXPECT_EQ(panel.mRows[0].mBorders[col0], 0xFFEFDD93u);
    EXPECT_EQ(panel.mRows[1].mTextColour, 0xFFFFE82Cu);
    EXPECT_EQ(panel.mRows[5].mTextColour, 0xFF809EFFu);
    const struct {
        int collected, missed, percent;
    } cases[] = {{0, 0, 100}, {3, 0, 100}, {1, 2, 33}, {2, 1, 66}, {0, 5, 0}};
    // Nothing collected and nothing missed counts as 100 and avoids a division by zero. Other
    // results are cut, not rounded: 2 of 3 gives 66.
    for (const auto& c : cases) {
        EXPECT_EQ(Results::CollectionPercentage(c.collected, c.missed), c.percent) << c.collected << "/" << c.missed;
    }
}

TEST_F(SkydivingScreensTest, EitherEndSavesOnlyAFinishedCourseShowsThePictureAndHighlightsNoRow) {
    for (GameType::EState state : {GameType::eCourseCompleted, GameType::eAllPlayersOut}) {
        GameType* type = gameTypeIn(state);
        skydiverOf(type, 0).mScoring.mScore = 1234;
        VelbinSkydiver::Statistics::mNumberOfShapesMissed = 0; // nothing missed: all collected
        for (int p = 0; p < 2; ++p) {
            // Cleared on each pass, since otherwise the second end state would pass on what the
            // first one saved.
            gGame->getProfile(p).mLevelDone[2] = 0;
            gGame->getProfile(p).mLevelFlagB[2] = 0;
            gGame->getProfile(p).mLevelHigh[2] = 0;
        }
        Results results;
        ASSERT_TRUE(results.init(7));
        const bool finished = state == GameType::eCourseCompleted;
        EXPECT_EQ(results.mGameType, type);
        // The argument of init is kept as the highlight only for a finished course; when all
        // players are out it becomes -1.
        EXPECT_EQ(results.mHighlight, finished ? 7 : -1);
        EXPECT_EQ(results.mResultsPanel.mWinner,
                  finished ? VelbinResultsPanel::kNoRowHighlighted : VelbinResultsPanel::kNoWinner);
        EXPECT_NE(VelbinResultsPanel::kNoRowHighlighted, VelbinResultsPanel::kNoWinner);
        // The value lies beyond the last row index, so it can't match a row, and it differs from
        // kNoWinner so that the two cases stay apart.
        EXPECT_GE(VelbinResultsPanel::kNoRowHighlighted, unsigned(results.mResultsPanel.mRowCount));
        EXPECT_EQ(results.mResultsPanel.mSprite, finished ? &gGlobalAssets.mSprites[0] : nullptr)
            << "the results picture, state " << state;
        for (int p = 0; p < 2; ++p) {
            const CGame::PlayerProfile& profile = gGame->getProfile(p);
            EXPECT_EQ(profile.mLevelDone[2], 1) << "profile " << p << ", state " << state;
            EXPECT_EQ(profile.mLevelFlagB[2], 1) << "profile " << p << ": every shape collected";
        }
        EXPECT_EQ(gGame->getProfile(0).mLevelHigh[2], 1234u) << state;
        // The next pass places its own game type, so this one is removed first.
        deleteActor(type);
    }
}

// Steps the overlay until its panel has slid in and waits for a choice (at most 2 s).
void skyResultsShown(Results& results) {
    // 40 steps of 0.05 s are the 2 s limit, so a panel that never arrives fails the assertion
    // below instead of looping forever.
    for (int i = 0; i < 40 && results.mResultsPanel.getState() != VelbinResultsPanel::eShown; ++i) {
        results.update(0.05f, false);
    }
    ASSERT_EQ(results.mResultsPanel.getState(), VelbinResultsPanel::eShown);
}

// Environments 0, 0, 1: level 1 is the last of environment 0, a handheld-link level.
SLevelTableRow screensTestRow(int level) {
    const SLevelTableRow rows[3] = {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}};
    // There is no bounds check: level must be 0 to 2, in step with the count of 3 below.
    return rows[level];
}
int screensTestRowCount() {
    return 3;
}

TEST_F(SkydivingScreensTest, TheButtonsOfferLevelSelectRetryAndTheNextLevelUnlessHandheld) {
    GameType* type = gameTypeIn(GameType::eCourseCompleted);
    (void)type;
    {
        Results results;
        results.init(0);
        EXPECT_EQ(results.mBottomButtons[0].mCaptionId, 220);
        EXPECT_EQ(results.mBottomButtons[1].mCaptionId, 242);
        EXPECT_EQ(results.mBottomButtons[2].mCaptionId, 229);
        // After 0.1 s the panel hasn't arrived yet, so all the buttons must still be hidden.
        results.update(0.1f, false);
        for (const VelbinButton& button : results.mBottomButtons) {
            EXPECT_TRUE(button.mHidden) << "not over the intro's caption";
        }
        skyResultsShown(results);
        for (const VelbinButton& button : results.mBottomButtons) {
            EXPECT_FALSE(button.mHidden) << button.mCaptionId;
        }
    }
    SLevelTableHooks hooks;
    hooks.count = screensTestRowCount;
    hooks.row = screensTestRow;
    setLevelTableHooks(hooks);
    // The level and the hooks must be set before init, which chooses the buttons from them: level
    // 2 lies in another environment, so level 1 ends its own.
    gGame->setCurrentLevelIndex(1);
    Results handheld;
    handheld.init(0);
    EXPECT_TRUE(handheld.mHandheldLinkLevel);
    EXPECT_EQ(handheld.mBottomButtons[2].mCaptionId, -1);
    EXPECT_EQ(handheld.mBottomButtons[2].mImage, nullptr);
    skyResultsShown(handheld);
    EXPECT_FALSE(handheld.mBottomButtons[0].mHidden);
    EXPECT_TRUE(handheld.mBottomButtons[2].mHidden);
    handheld.rightSoftButtonPressed(0);
    // The panel is waiting for a choice here, so the press is refused because of the level; 0
    // means that nothing is chosen.
    EXPECT_EQ(handheld.mChoice, 0) << "no next level to go to";
}

TEST_F(SkydivingScreensTest, AChoiceMadeWhileWaitingIsActedOnOnceThePanelCloses) {
    gameTypeIn(GameType::eCourseCompleted);
    CRecordingGameScreen game;
    // The results reach the game through the manager's current screen, so the recorder is put
    // there to catch their calls.
    gVelbinScreenMgr->mCurScreen = &game;
    struct Case {
        void (Results::*press)(int);
        int call;
    };
    const Case cases[] = {{&Results::leftSoftButtonPressed, 1},
                          {&Results::middleSoftButtonPressed, 2},
                          {&Results::rightSoftButtonPressed, 3}};
    for (const Case& c : cases) {
        game.mCalls.clear();
        Results results;
        results.init(0);
        skyResultsShown(results);
        (results.*c.press)(1);
        // The press only stores the choice; the call to the game screen comes later, from update.
        EXPECT_EQ(results.mChoice, c.call);
        // This stops 0.05 s short of the end of the slide. The next 0.1 s step passes the end by
        // 0.05 s.
        results.update(VelbinResultsPanel::kSlideTime - 0.05f, false);
        EXPECT_TRUE(game.mCalls.empty()) << "the panel is still sliding out";
        results.update(0.1f, false); // slid out: acted on
        results.update(0.1f, false); // and only once
        // Comparing the whole list also fails on a repeated call from the second update.
        EXPECT_EQ(game.mCalls, std::vector<int>{c.call});
    }
    Results idle;
    idle.init(0);
    // The state is forced, because a press during the slide in must be dropped, not kept for
    // later.
    idle.mResultsPanel.mState = VelbinResultsPanel::eSlidingIn;
    idle.leftSoftButtonPressed(0);
    EXPECT_EQ(idle.mChoice, 0) << "not waiting for a choice";
    // The recorder is a local, so the manager must not keep pointing at it after the test.
    gVelbinScreenMgr->mCurScreen = nullptr;
}

} // namespace
