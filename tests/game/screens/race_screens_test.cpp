// The race screens: the race HUD's introduction (only in the first tower's start-up, fading
// between 2.5 and 3.0 s of running time), and the race results: the win and lose texts and
// hidden buttons of the first 2 s, the winner from the parameter, the rows, and the last
// table row's missing next race; the 0.8 build's winner from the lost shapes, its longer kept
// time, its frameless pictures and its next race on every row but level 118.
#include "engine/ground/os/revision.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/lmpr_hud_screen.h"
#include "game/screens/lmpr_results_screen.h"
#include "game/screens/player_colours.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/screens/hud_widget_world.h"
#include "tests/game/screens/results_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using RaceResults = VelbinLMPRResultsScreen;

// Logs each level transition by name in call order, so a test can compare the whole list and catch
// a missing, wrong or repeated transition; an empty list means the results screen went nowhere.
class CRaceTransitions : public VelbinGameScreenBase {
  public:
    void restartLevel() override { calls.push_back("restart"); }
    void gotoNextLevel() override { calls.push_back("next"); }
    void returnToLevelSelect() override { calls.push_back("select"); }
    std::vector<std::string> calls;
};

// Sets up two players and a three-row level table with its middle row, level 151, current, and
// points the global tower and screen manager at objects the fixture owns. Creating a tower
// restarts the statistics, so tests set theirs after SetUp and after any tower of their own.
class RaceScreensTest : public CResultsTest {
  protected:
    void SetUp() override {
        CResultsTest::SetUp();
        mWorld = std::make_unique<CHudWidgetWorld>();
        mWorld->players(3, true); // controllers 0 (first) and 1
        gGame->getCurrentPlayerInfo(0).mIcon = 4;
        gGame->getCurrentPlayerInfo(1).mIcon = 9;
        mWorld->levels({{150, 0}, {151, 0}, {152, 0}}, 1);
        mFirst.reset(new VelbinTower);
        mFirst->mLocalPlayerIndex = 0;
        mFirst->mPauseCount = 0;
        mFirst->mState = VelbinTower::eTowerStartup;
        mFirst->mStartupPulse = 1.0f;
        mFirst->mStartupTimer = 0.0f;
        CurrentGameTypeActor = mFirst.get();
        mSavedMgr = gVelbinScreenMgr;
        gVelbinScreenMgr = &mMgr;
        mMgr.mCurScreen = &mGame;
    }
    void TearDown() override {
        // Neither pointer is the manager's to keep: the overlay has already gone with the test's
        // unique_ptr, and mGame, declared after mMgr, is destroyed before it. Both are cleared so
        // that the manager's destructor finds no dangling screen.
        mMgr.mCurScreen = nullptr;
        mMgr.mCurOverlay = nullptr;
        gVelbinScreenMgr = mSavedMgr;
        mWorld.reset();
        mFirst.reset();
        CResultsTest::TearDown();
    }
    // The caller owns the returned overlay while the manager holds only a raw pointer, so a test
    // that opens several in a loop clears mCurOverlay before each one dies. A failed init is
    // recorded but does not stop the test, since a function returning a value cannot use the
    // ASSERT macros.
    std::unique_ptr<RaceResults> open(unsigned param) {
        auto s = std::make_unique<RaceResults>();
        s->mOwner = &mMgr;
        EXPECT_TRUE(s->init(param));
        mMgr.mCurOverlay = s.get();
        return s;
    }
    // Only the half of the 640-wide screen matters, not the exact position: 160 stands for the
    // left half, 480 for the right, and a text at exactly 320 counts as right. The scan runs from
    // the newest text back, so after several renders the latest match is returned, or null if
    // there is none.
    const SOverlayText* textAt(float x) const {
        for (int i = gVelbinOverlay->mTexts.mCount - 1; i >= 0; --i) {
            const SOverlayText& t = gVelbinOverlay->mTexts[i];
            if (t.colour == 0xFFECAF78u && (t.x < 320.0f) == (x < 320.0f)) {
                return &t;
            }
        }
        return nullptr;
    }

    std::unique_ptr<CHudWidgetWorld> mWorld;
    std::unique_ptr<VelbinTower> mFirst;
    VelbinScreenMgr mMgr;
    VelbinScreenMgr* mSavedMgr = nullptr;
    CRaceTransitions mGame;
};

// The fade is linear over the last half second: at 2.75 s, (3.0 - 2.75) / 0.5 leaves 0.5. The 9 s
// case checks that alpha stays at 0 and does not go negative.
TEST(RaceHudIntroTest, PicturesStayOpaqueTo25SecondsAndAreGoneAt3) {
    const struct {
        float running, alpha;
    } fades[] = {{0.0f, 1.0f}, {2.5f, 1.0f}, {2.75f, 0.5f}, {3.0f, 0.0f}, {9.0f, 0.0f}};
    for (const auto& f : fades) {
        EXPECT_FLOAT_EQ(VelbinLMPRHudScreen::introAlpha(f.running), f.alpha) << f.running;
    }
}

TEST_F(RaceScreensTest, TheLevelNameShowsOnlyDuringTheFirstTowersStartUp) {
    VelbinLMPRHudScreen hud;
    ASSERT_TRUE(hud.init(0));
    EXPECT_EQ(hud.mChargeBars[0].mPlayer, 0);
    hud.render();
    EXPECT_EQ(queuedCount(sid(151)), 9) << "the current level's name";
    // Empties the overlay's queue; otherwise the nine texts of the first render would still be
    // counted after the second.
    gVelbinOverlay->init();
    mFirst->mState = VelbinTower::ETowerState(1);
    hud.render();
    EXPECT_EQ(queuedCount(sid(151)), 0);
}

TEST_F(RaceScreensTest, ResultsShowTheTextsFor2SecondsThenThePanel) {
    const bool early = isEarlyRevision();
    // The second tower keeps the second player's time (the 0.8 build shows the longer one); made
    // first, as a tower starts the statistics afresh.
    auto second = std::make_unique<VelbinTower>();
    // Player 0 dropped 20 and lost 5, so the percentage row shows (20 - 5) / 20 = 75. Player 1 has
    // no drops, which must give 0 and not a division by zero.
    gVelbinStats.setStat(eStatShapesDropped, 20, 0);
    gVelbinStats.setStat(eStatShapesLost, 5, 0);
    gVelbinStats.setStat(eStatRaceAttacksFired, 3, 1);
    // The expected times come from different sources: 83.7 s of play time is cut to 83, while the
    // early build compares 1:20 with 1:40 and keeps the longer, 100 s.
    mFirst->mPlayTime = 83.7f;
    second->mResultTime[1].mMinutes = 1;
    second->mResultTime[1].mSeconds = 40;
    mFirst->mResultTime[0].mMinutes = 1;
    mFirst->mResultTime[0].mSeconds = 20;
    Current2ndPlayerGameTypeActor = second.get();
    auto s = open(1); // the second player won (and lost fewer shapes)
    // The second tower is needed only while init runs; the rows checked below already hold its
    // time.
    Current2ndPlayerGameTypeActor = nullptr;
    EXPECT_EQ(mFirst->mPauseCount, 1) << "the first tower is frozen";
    EXPECT_EQ(s->mWinnerColumn, 1);
    EXPECT_EQ(s->mPanel.mWinner, 1u);
    const VelbinResultsPanel::StatListItem& pictures = s->mPanel.mRows[0];
    EXPECT_EQ(pictures.mValues[0], 4);
    EXPECT_EQ(pictures.mValues[1], 9);
    EXPECT_EQ(pictures.mBorders[1], early ? VelbinResultsPanel::kNoBorder : Velbin::kPlayerColor[1]);
    EXPECT_EQ(s->mPanel.mRows[1].mValues[0], 75);
    EXPECT_EQ(s->mPanel.mRows[1].mValues[1], 0) << "nothing dropped: 0 %";
    EXPECT_EQ(s->mPanel.mRows[3].mValues[1], 3);
    const int time = early ? 100 : 83;
    EXPECT_EQ(s->mPanel.mRows[4].mValues[0], time);
    EXPECT_EQ(s->mPanel.mRows[4].mValues[1], time) << "the same time in both columns";
    s->update(1.0f, false);
    s->render();
    ASSERT_NE(textAt(160.0f), nullptr);
    EXPECT_EQ(std::string(textAt(160.0f)->text), sid(80)) << "the loser's half";
    EXPECT_EQ(std::string(textAt(480.0f)->text), sid(81));
    EXPECT_TRUE(s->mBottomButtons[0].mHidden);
    // Running time is now 1.9 s, just short of the limit, so the button press that follows must
    // leave no action behind. The next 0.2 s crosses it, and a further 0.56 s brings the panel to
    // its shown state.
    s->update(0.9f, false);
    EXPECT_EQ(s->mPanel.getState(), VelbinResultsPanel::eIntro) << "the panel waits 2 s";
    s->leftSoftButtonPressed(0);
    EXPECT_EQ(s->mChosenAction, RaceResults::eActionNone);
    s->update(0.2f, false); // past 2 s: the panel starts
    s->update(0.5f, false);
    s->update(0.06f, false);
    ASSERT_EQ(s->mPanel.getState(), VelbinResultsPanel::eShown);
    EXPECT_FALSE(s->mBottomButtons[2].mHidden);
    s->rightSoftButtonPressed(1);
    // The click is set by hand instead of playing out a press; the two updates after it let the
    // screen carry out the chosen action.
    s->mBottomButtons[2].mState = VelbinButton::eClicked;
    s->mBottomButtons[2].mOwner = 1;
    s->update(0.01f, false);
    s->update(0.5f, false);
    EXPECT_EQ(mGame.calls, std::vector<std::string>{"next"});
}

// The 0.8 build takes the winner from the lost shapes, whatever the parameter.
TEST_F(RaceScreensTest, TheWinnerColumnFollowsTheRevision) {
    // In the early column fewer lost shapes win and a tie gives -1: parameter 1 with losses 3 and
    // 7 still crowns column 0. The other two revisions ignore the losses, and parameter 3, which
    // matches neither player, gives -1.
    const struct {
        unsigned param;
        int lost0, lost1;
        int column[3]; // by ERevision: release, interim, early
    } cases[] = {
        {0, 3, 7, {0, 0, 0}}, {0, 7, 3, {0, 0, 1}},   {1, 3, 7, {1, 1, 0}},
        {1, 7, 3, {1, 1, 1}}, {3, 3, 7, {-1, -1, 0}}, {0, 5, 5, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.param << ": " << c.lost0 << " " << c.lost1);
        gVelbinStats.setStat(eStatShapesLost, c.lost0, 0);
        gVelbinStats.setStat(eStatShapesLost, c.lost1, 1);
        auto s = open(c.param);
        const int column = c.column[int(gBuildRevision)];
        EXPECT_EQ(s->mWinnerColumn, column);
        EXPECT_EQ(s->mPanel.mWinner, column < 0 ? VelbinResultsPanel::kNoWinner : unsigned(column));
        mMgr.mCurOverlay = nullptr;
    }
}

// The 0.8 build offers the next race on the last row too; only level 118 goes nowhere.
TEST_F(RaceScreensTest, TheEarlyNextRaceIsRefusedOnlyOnLevel118) {
    if (!isEarlyRevision()) {
        GTEST_SKIP() << "the 0.8 build's rule";
    }
    // With 120 rows, 119 is the last and 118 is not, which shows that the refusal hangs on the
    // level index and not on the end of the table.
    std::vector<std::pair<int, int>> rows;
    for (int i = 0; i < 120; ++i) {
        rows.push_back({150, 0});
    }
    mWorld->levels(rows, 1);
    const struct {
        int level;
        bool goes;
    } cases[] = {{2, true}, {119, true}, {118, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        mGame.calls.clear();
        gGame->setCurrentLevelIndex(c.level);
        auto s = open(0);
        EXPECT_FALSE(s->mLastLevel);
        EXPECT_EQ(s->mBottomButtons[2].mCaptionId, 230);
        s->update(2.1f, false);
        s->update(0.5f, false);
        s->update(0.06f, false);
        ASSERT_EQ(s->mPanel.getState(), VelbinResultsPanel::eShown);
        EXPECT_FALSE(s->mBottomButtons[2].mHidden);
        s->rightSoftButtonPressed(0);
        // Level 118 accepts the choice like the others; the refusal shows only later, when no
        // transition reaches the game screen.
        EXPECT_EQ(s->mChosenAction, RaceResults::eActionNextLevel);
        s->mBottomButtons[2].mState = VelbinButton::eClicked;
        s->mBottomButtons[2].mOwner = 0;
        s->update(0.01f, false);
        s->update(0.5f, false);
        EXPECT_EQ(mGame.calls, c.goes ? std::vector<std::string>{"next"} : std::vector<std::string>{});
        mMgr.mCurOverlay = nullptr;
    }
}

TEST_F(RaceScreensTest, NoWinnerForAStrangerAndNoNextRaceAfterTheLastRow) {
    if (isEarlyRevision()) {
        GTEST_SKIP() << "the 0.8 build offers a next race on the last row and crowns by the lost shapes";
    }
    // Index 2 is the last of the three rows from SetUp, and parameter 3 matches neither controller
    // 0 nor 1.
    gGame->setCurrentLevelIndex(2);
    auto s = open(3);
    EXPECT_EQ(s->mWinnerColumn, -1);
    EXPECT_EQ(s->mPanel.mWinner, VelbinResultsPanel::kNoWinner);
    EXPECT_TRUE(s->mLastLevel);
    EXPECT_EQ(s->mBottomButtons[2].mCaptionId, -1);
    s->render();
    // Without a winner the halves read as they do when the second column wins: text 80 on the
    // left, 81 on the right.
    EXPECT_EQ(std::string(textAt(160.0f)->text), sid(80));
    EXPECT_EQ(std::string(textAt(480.0f)->text), sid(81));
    s->update(2.1f, false);
    s->update(0.5f, false);
    s->update(0.06f, false);
    ASSERT_EQ(s->mPanel.getState(), VelbinResultsPanel::eShown);
    EXPECT_TRUE(s->mBottomButtons[2].mHidden);
    EXPECT_FALSE(s->mBottomButtons[1].mHidden);
    s->rightSoftButtonPressed(0);
    EXPECT_EQ(s->mChosenAction, RaceResults::eActionNone);
    // Button 2 is hidden here, so the action is forced and button 1 supplies the click, which
    // tests the guard at the transition itself as well as the one on the button press.
    s->mChosenAction = RaceResults::eActionNextLevel; // even when set, it goes nowhere
    s->mBottomButtons[1].mState = VelbinButton::eClicked;
    s->mBottomButtons[1].mOwner = 0;
    s->update(0.01f, false);
    s->update(0.5f, false);
    EXPECT_TRUE(mGame.calls.empty());
}

} // namespace
