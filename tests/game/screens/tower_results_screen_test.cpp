// The tower results overlay: the time bonus, accuracy and score from the statistics, the won
// and lost layouts with what each saves, the party crown, the boss layouts of HUD types 1, 2
// and 3, the buttons it offers, and the action a button leads to once the panel has slid out;
// the 0.8 build's bonus from the first player's clock, its plain rows and its next-level button.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/player_colours.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/tower_results_screen.h"
#include "platform/nand/nand.h"
#include "tests/game/screens/hud_widget_world.h"
#include "tests/game/screens/results_fixture.h"
#include "tests/game/screens/screen_test_screens.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using ResultsPanel = VelbinResultsPanel;
using TowerResults = VelbinTowerResultsScreen;

// Serves the values the tests write into its members. The controller passed in matters for the
// seconds alone, where a number outside 0 to 3 reads as 0.
class CResultsTowerReadings : public CFakeTowerReadings {
  public:
    int getHUDType(int) const override { return hudType; }
    bool hasBonusLevel(int) const override { return bonusStage; }
    int getResultSeconds(int c) const override { return c >= 0 && c < 4 ? resultSeconds[c] : 0; }
    void pauseGameplay(int) const override { ++pauses; }

    int hudType = 0;
    bool bonusStage = false;
    int resultSeconds[4] = {};
    // Mutable, because pauseGameplay is const and still has to count its calls.
    mutable int pauses = 0;
};

// Records the level transitions asked of it.
class CTransitionScreen : public VelbinGameScreenBase {
  public:
    // The overrides note the request instead of running the base's transition, so a test sees
    // which one came and at what moment.
    void restartLevel() override { calls.push_back("restart"); }
    void gotoNextLevel() override { calls.push_back("next"); }
    void returnToLevelSelect() override { calls.push_back("select"); }
    std::vector<std::string> calls;
};

// Runs the real overlay against a manager, a game screen and readings of its own. SetUp saves the
// profiles and the global manager pointer before changing them, and TearDown puts them back.
class TowerResultsTest : public CResultsTest {
  protected:
    void SetUp() override {
        CResultsTest::SetUp();
        // Made after the base's SetUp and released before its TearDown, which a plain member could
        // not do.
        mWorld = std::make_unique<CHudWidgetWorld>();
        for (int i = 0; i < CGame::kProfileCount; ++i) {
            mSavedProfiles[i] = gGame->getProfile(i);
            // With the profiles empty, the flags and records found later can only come from the
            // test's own saves.
            gGame->getProfile(i).clear();
        }
        mSavedMgr = gVelbinScreenMgr;
        gVelbinScreenMgr = &mMgr;
        mMgr.mCurScreen = &mGame;
        gGame->setGameMode(0);
        mWorld->levels({{1, 0}, {2, 0}, {3, 0}}, 0); // level 2 is the environment's handheld level
        for (int k = 0; k < 4; ++k) {
            gGame->getCurrentPlayerInfo(k).clear();
        }
        seat(0, 0, 7, 0);
        mReadings.parTime = 65.9f;
        mReadings.playTime = 60.2f; // d = 65 - 60 = 5
        // Differs from the play time, which tells the two clocks apart: the release's bonus counts
        // 65 - 60 = 5, the 0.8 build's counts 65.9 - 62 cut to 3.
        mReadings.resultSeconds[0] = 62;
    }
    void TearDown() override {
        // mGame is a member and the overlay belonged to the test body, where it is already gone,
        // so the manager must not keep either pointer.
        mMgr.mCurScreen = nullptr;
        mMgr.mCurOverlay = nullptr;
        gVelbinScreenMgr = mSavedMgr;
        for (int i = 0; i < CGame::kProfileCount; ++i) {
            gGame->getProfile(i) = mSavedProfiles[i];
        }
        mWorld.reset();
        CResultsTest::TearDown();
    }
    static void seat(int slot, int controller, int picture, int profile) {
        CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(slot);
        info.mController = controller;
        info.mIcon = picture;
        info.mProfile = profile;
        // Seating can change who the first player is, so that choice is made anew each time. A
        // profile of -1 seats a player without one.
        gGame->resetFirstPlayerController(-1);
    }
    static void stats(int c, int dropped, int lost, int score) {
        gVelbinStats.setStat(eStatShapesDropped, dropped, c);
        gVelbinStats.setStat(eStatShapesLost, lost, c);
        gVelbinStats.setStat(eStatScore, score, c);
    }
    // The readings and the owner must be set before init, which already pauses the tower, fills
    // the panel and saves the result. The unique_ptr keeps ownership, so a test that opens several
    // overlays clears mCurOverlay before each one dies.
    std::unique_ptr<TowerResults> open(unsigned param) {
        auto screen = std::make_unique<TowerResults>();
        screen->mReadings = &mReadings;
        screen->mOwner = &mMgr;
        EXPECT_TRUE(screen->init(param));
        mMgr.mCurOverlay = screen.get();
        return screen;
    }
    // The labels of the panel's rows in order, and the first column of each.
    static std::vector<int> labels(const TowerResults& s) {
        std::vector<int> out;
        for (int k = 0; k < s.mPanel.mRowCount; ++k) {
            out.push_back(s.mPanel.mRows[k].mStringId);
        }
        return out;
    }
    static int value(const TowerResults& s, int stringId, int column = 0) {
        for (int k = 0; k < s.mPanel.mRowCount; ++k) {
            if (s.mPanel.mRows[k].mStringId == stringId) {
                return s.mPanel.mRows[k].mValues[column];
            }
        }
        // A missing row fails the test by itself, so the 0 returned cannot pass for a real value.
        ADD_FAILURE() << "no row " << stringId;
        return 0;
    }
    // Through the slide in to the shown panel.
    static void show(TowerResults& s) {
        // The three steps start the slide, finish it and let the panel settle for 0.06 s. A failed
        // ASSERT leaves this helper only, not the test that called it.
        s.update(0.01f, false);
        s.update(0.5f, false);
        s.update(0.06f, false);
        ASSERT_EQ(s.mPanel.getState(), ResultsPanel::eShown);
    }

    std::unique_ptr<CHudWidgetWorld> mWorld;
    CGame::PlayerProfile mSavedProfiles[CGame::kProfileCount];
    VelbinScreenMgr mMgr;
    VelbinScreenMgr* mSavedMgr = nullptr;
    CTransitionScreen mGame;
    CResultsTowerReadings mReadings;
};

TEST(TowerResultsMathsTest, TimeBonusAndAccuracy) {
    // The bonus is 200 * d * d, with d the difference of the two times, each cut to whole seconds
    // first: 10.9 and 0.5 give d = 10 and 20000. It is capped at 1000000, as a d of 71 would give
    // 1008200. A negative d has to be caught before squaring, or 50 against 51 would earn 200.
    const struct {
        float par, time;
        int bonus;
    } bonuses[] = {{65.9f, 60.2f, 5000}, {10.9f, 0.5f, 20000}, {71.0f, 0.0f, 1000000}, {5000.0f, 0.0f, 1000000},
                   {50.0f, 50.9f, 0},    {50.0f, 51.0f, 0},    {0.0f, 0.0f, 0}};
    for (const auto& b : bonuses) {
        EXPECT_EQ(TowerResults::timeBonus(b.par, b.time), b.bonus) << b.par << " " << b.time;
    }
    // The accuracy is (dropped - lost) * 100 / dropped, cut to a whole number, so 2 kept of 3 give
    // 66. Nothing dropped gives 0 without a division, and 30 lost of 10 give 0 instead of -200.
    const struct {
        int dropped, lost, accuracy;
    } accuracies[] = {{50, 10, 80}, {40, 10, 75}, {0, 3, 0}, {10, 30, 0}, {3, 1, 66}, {7, 0, 100}};
    for (const auto& a : accuracies) {
        EXPECT_EQ(TowerResults::accuracyOf(a.dropped, a.lost), a.accuracy) << a.dropped << " " << a.lost;
    }
}

TEST(TowerResultsMathsTest, TheEarlyTimeBonusGrowsFiveTimesFasterUpToItsCap) {
    // Here the factor is 1000 and the cut comes after the subtraction: 65.9 - 62 = 3.9 counts as 3
    // and gives 9000. A d of 31 gives 961000, the last step under the cap, since 32 would give
    // 1024000. With a par of 1e9 the product is far outside an int, so the cap has to take hold
    // before it is stored in one.
    const struct {
        float par;
        int seconds, bonus;
    } bonuses[] = {
        {70.0f, 60, 100000}, {65.9f, 62, 9000},   {10.5f, 0, 100000}, // d = 10.5 truncated
        {92.0f, 60, 999999}, {91.9f, 60, 961000}, {5000.0f, 0, 999999}, {60.0f, 60, 0},
        {59.5f, 60, 0},      {50.0f, 61, 0},      {1e9f, 0, 999999}, // no overflow
    };
    for (const auto& b : bonuses) {
        EXPECT_EQ(TowerResults::earlyTimeBonus(b.par, b.seconds), b.bonus) << b.par << " " << b.seconds;
    }
}

TEST_F(TowerResultsTest, AWonLevelScoresSavesAndOffersTheNextLevel) {
    // The release's bonus: par 65 - play time 60 whole seconds; the 0.8 build's: 65.9 less the
    // first player's 62 s, truncated to 3.
    const bool early = isEarlyRevision();
    const int bonus = early ? 9000 : 5000;
    stats(0, 50, 10, 500);
    auto s = open(0);
    EXPECT_EQ(mReadings.pauses, 1) << "the tower is frozen";
    // Row -1 holds the pictures. After it come accuracy, shapes lost, level time, accuracy bonus,
    // time bonus and total, as the values below show.
    EXPECT_EQ(labels(*s), (std::vector<int>{-1, 6, 53, 67, 7, 68, 62}));
    EXPECT_EQ(s->mPanel.mRows[0].mFormat, ResultsPanel::eFormatPictures);
    EXPECT_EQ(s->mPanel.mRows[0].mValues[0], 7);
    EXPECT_EQ(s->mPanel.mRows[0].mBorders[0], early ? ResultsPanel::kNoBorder : Velbin::kPlayerColor[0]);
    EXPECT_EQ(value(*s, 6), 80);
    EXPECT_EQ(value(*s, 53), 10);
    EXPECT_EQ(value(*s, 67), 60);
    // The accuracy bonus is the score's share, 500 * 80 / 100. The total is 500 + 400 + the time
    // bonus, though the 500 has no row of its own.
    EXPECT_EQ(value(*s, 7), 400);
    EXPECT_EQ(value(*s, 68), bonus);
    EXPECT_EQ(value(*s, 62), 900 + bonus);
    EXPECT_EQ(s->mPanel.mWinner, 0u);
    const CGame::PlayerProfile& p = gGame->getProfile(0);
    EXPECT_EQ(p.mLevelDone[0], 1);
    EXPECT_EQ(p.mLevelFlagA[0], 1) << "within par";
    EXPECT_EQ(p.mLevelFlagB[0], 0) << "not every shape kept";
    EXPECT_EQ(p.mLevelHigh[0], unsigned(900 + bonus));
    EXPECT_EQ(p.mLevelLow[0], 62) << "the time the tower kept for the player";

    // The buttons show with the panel; the right one leads on once the panel has slid out.
    s->update(0.01f, false);
    // One short step leaves the panel on its way in, where the buttons are hidden and a press is
    // dropped.
    EXPECT_TRUE(s->mBottomButtons[0].mHidden);
    s->rightSoftButtonPressed(0);
    EXPECT_EQ(s->mChosenAction, TowerResults::eActionNone) << "not before the panel is shown";
    show(*s);
    EXPECT_FALSE(s->mBottomButtons[0].mHidden);
    EXPECT_FALSE(s->mBottomButtons[1].mHidden);
    EXPECT_FALSE(s->mBottomButtons[2].mHidden);
    s->rightSoftButtonPressed(0);
    EXPECT_EQ(s->mChosenAction, TowerResults::eActionNextLevel);
    // The press only notes the action. Leaving starts when an update finds the button clicked, a
    // state set by hand here with controller 0 as its owner.
    s->mBottomButtons[2].mState = VelbinButton::eClicked;
    s->mBottomButtons[2].mOwner = 0;
    s->update(0.01f, false);
    EXPECT_EQ(s->mPanel.getState(), ResultsPanel::eSlidingOut);
    EXPECT_TRUE(mGame.calls.empty());
    s->update(0.5f, false);
    // The transition is asked for once, at the end of the slide out and not at its start.
    EXPECT_EQ(mGame.calls, std::vector<std::string>{"next"});
}

TEST_F(TowerResultsTest, ABonusStageLevelShowsItsShapesInsteadOfTheLostOnes) {
    mReadings.bonusStage = true;
    stats(0, 10, 0, 100);
    gVelbinStats.setStat(eStatBonusShapesLanded, 7, 0);
    auto s = open(0);
    EXPECT_EQ(labels(*s), (std::vector<int>{-1, 6, 67, 7, 68, 10, 62}));
    // Each landed shape is worth 10 points, so seven give 70. Their row stands just before the
    // total, while the row of lost shapes drops out.
    EXPECT_EQ(value(*s, 10), 70);
    EXPECT_EQ(gGame->getProfile(0).mLevelFlagB[0], 1) << "every shape kept";
}

TEST_F(TowerResultsTest, ALostLevelSavesNothingAndOffersNoNextLevel) {
    stats(0, 50, 10, 500);
    auto s = open(TowerResults::kLost);
    // The statistics equal those of the won level, so it is kLost alone that takes away the bonus
    // and total rows.
    EXPECT_EQ(labels(*s), (std::vector<int>{-1, 6, 53, 67}));
    EXPECT_EQ(s->mPanel.mWinner, ResultsPanel::kNoWinner);
    EXPECT_EQ(s->mPanel.mSprite, nullptr) << "no intro";
    EXPECT_EQ(gGame->getProfile(0).mLevelDone[0], 0);
    show(*s);
    EXPECT_FALSE(s->mBottomButtons[0].mHidden);
    EXPECT_TRUE(s->mBottomButtons[2].mHidden);
    // A hidden button's press must choose nothing, while the restart beside it still works.
    s->rightSoftButtonPressed(0);
    EXPECT_EQ(s->mChosenAction, TowerResults::eActionNone);
    s->middleSoftButtonPressed(0);
    EXPECT_EQ(s->mChosenAction, TowerResults::eActionRestart);
}

// The 0.8 build has no handheld-link levels: it offers the next level there too.
TEST_F(TowerResultsTest, AHandheldLinkLevelNeverOffersTheNextLevel) {
    const bool offered = isEarlyRevision();
    gGame->setCurrentLevelIndex(2);
    stats(0, 10, 0, 100);
    auto s = open(0);
    // The caption is settled in init, before the panel moves; -1 means none and goes with a button
    // that stays hidden after the slide in.
    EXPECT_EQ(s->mBottomButtons[2].mCaptionId, offered ? 229 : -1);
    show(*s);
    EXPECT_EQ(s->mBottomButtons[2].mHidden, !offered);
    s->rightSoftButtonPressed(0);
    EXPECT_EQ(s->mChosenAction, offered ? TowerResults::eActionNextLevel : TowerResults::eActionNone);
    EXPECT_EQ(gGame->getProfile(0).mLevelDone[2], 1) << "still recorded";
}

TEST_F(TowerResultsTest, ThePartyCrownGoesToTheBestScoreThenAccuracyThenTheEarlierPlayer) {
    gGame->setGameMode(2);
    seat(1, 1, 9, -1);
    // The time bonus is the same for both players, so score plus accuracy bonus decides. In the
    // second case both reach 300, and an accuracy of 100 beats one of 50.
    const struct {
        int dropped0, lost0, score0, dropped1, lost1, score1;
        unsigned crowned;
    } cases[] = {
        {10, 0, 100, 10, 0, 200, 1}, // the higher score: 100 + 100 against 200 + 200
        {10, 5, 200, 10, 0, 150, 1}, // 200 + 100 against 150 + 150: the higher accuracy
        {10, 0, 150, 10, 5, 200, 0}, // the same the other way round
        {10, 0, 100, 10, 0, 100, 0}, // everything equal: the earlier player
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score1);
        stats(0, c.dropped0, c.lost0, c.score0);
        stats(1, c.dropped1, c.lost1, c.score1);
        auto s = open(0);
        EXPECT_EQ(labels(*s), (std::vector<int>{-1, 6, 53, 67, 7, 68, 62}));
        EXPECT_EQ(s->mPanel.mRows[0].mValues[1], 9);
        EXPECT_EQ(s->mPanel.mRows[0].mBorders[1],
                  isEarlyRevision() ? ResultsPanel::kNoBorder : Velbin::kPlayerColor[1]);
        EXPECT_EQ(s->mPanel.mRows[1].mValues[2], -1) << "columns past the players";
        EXPECT_EQ(value(*s, 67, 1), 60) << "the level time in every column";
        EXPECT_EQ(s->mPanel.mWinner, c.crowned);
        // The screen dies at the end of this pass, so the manager lets go of it first.
        mMgr.mCurOverlay = nullptr;
    }
}

// The release draws the two bonus rows and the score rows in colours of their own; the 0.8
// build every row in the standard colour, and no player colour on the pictures.
TEST_F(TowerResultsTest, TheRowColoursFollowTheRevision) {
    constexpr unsigned kPlain = 0xFFFE8828u, kBonus = 0xFF809EFFu, kScore = 0xFFFFE82Cu;
    const bool early = isEarlyRevision();
    gGame->setGameMode(2);
    seat(1, 1, 9, -1);
    stats(0, 10, 0, 100);
    stats(1, 10, 0, 200);
    // In the layout of type 2 there are no bonus rows, so the total alone has a colour of its own
    // there.
    const struct {
        int hudType;
        std::vector<int> labels;
        std::vector<unsigned> colours; // the release's, row by row
    } cases[] = {
        {0, {-1, 6, 53, 67, 7, 68, 62}, {kPlain, kPlain, kPlain, kPlain, kBonus, kBonus, kScore}},
        {2, {-1, 62, 59, 6}, {kPlain, kScore, kPlain, kPlain}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hudType);
        mReadings.hudType = c.hudType;
        auto s = open(0);
        // Asserted, because the loop below uses the panel's row numbers as indexes into the case's
        // colours.
        ASSERT_EQ(labels(*s), c.labels);
        for (int k = 0; k < s->mPanel.mRowCount; ++k) {
            EXPECT_EQ(s->mPanel.mRows[k].mTextColour, early ? kPlain : c.colours[k]) << "row " << k;
            EXPECT_EQ(s->mPanel.mRows[k].mShadowColour, 0xFF751729u) << "row " << k;
        }
        for (int column = 0; column < 2; ++column) {
            EXPECT_EQ(s->mPanel.mRows[0].mBorders[column],
                      early ? ResultsPanel::kNoBorder : Velbin::kPlayerColor[column]);
        }
        mMgr.mCurOverlay = nullptr;
    }
}

TEST_F(TowerResultsTest, BossLayoutsSaveAndCrownTheBestWhetherWonOrLost) {
    // The first player is the last seated with a profile: controller 1 is column 0.
    seat(1, 1, 9, 1);
    // Columns begin with the first player and not with the first seat, so the values and records
    // below stand in the opposite order to the controller numbers.
    ASSERT_EQ(gGame->getFirstPlayerController(), 1);
    mReadings.resultSeconds[1] = 40;
    mReadings.resultSeconds[0] = 90;
    gVelbinStats.setStat(eStatShapesNetted, 12, 0);
    gVelbinStats.setStat(eStatShapesNetted, 12, 1);
    gVelbinStats.setStat(eStatBoidsNetted, 5, 0);
    gVelbinStats.setStat(eStatBoidsNetted, 8, 1);
    // Type 1 compares the shapes netted and type 3 the boids. On equal values the later column
    // wins here, the opposite of the party crown's last rule. Losing the level changes neither the
    // values nor the winner.
    const struct {
        int hudType;
        unsigned param;
        int label;
        int values[2]; // by column
        unsigned winner;
    } cases[] = {
        {1, 0, 63, {12, 12}, 1}, // equal values: the later player
        {1, TowerResults::kLost, 63, {12, 12}, 1},
        {3, 0, 13, {8, 5}, 0},
        {3, TowerResults::kLost, 13, {8, 5}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hudType * 10 + int(c.param & 1));
        // Profiles and save file start empty in each case. Otherwise records of the case before
        // would still stand, and the file found further down would not prove that this case wrote
        // it.
        for (int i = 0; i < CGame::kProfileCount; ++i) {
            gGame->getProfile(i).clear();
        }
        std::remove(NANDHostPath(kSaveFileDataName));
        mReadings.hudType = c.hudType;
        auto s = open(c.param);
        EXPECT_EQ(labels(*s), (std::vector<int>{-1, c.label}));
        EXPECT_EQ(value(*s, c.label, 0), c.values[0]);
        EXPECT_EQ(value(*s, c.label, 1), c.values[1]);
        EXPECT_EQ(s->mPanel.mWinner, c.winner);
        EXPECT_NE(s->mPanel.mSprite, nullptr) << "the intro";
        // Column 0 is profile 1, column 1 profile 0; each keeps the longest time so far.
        EXPECT_EQ(gGame->getProfile(1).mLevelDone[0], 1);
        EXPECT_EQ(gGame->getProfile(1).mLevelHigh[0], unsigned(c.values[0]));
        EXPECT_EQ(gGame->getProfile(1).mLevelLow[0], 40);
        EXPECT_EQ(gGame->getProfile(0).mLevelHigh[0], unsigned(c.values[1]));
        EXPECT_EQ(gGame->getProfile(0).mLevelLow[0], 90);
        EXPECT_NE(readSaveMemoryFile(kSaveFileDataName), "") << "saved";
        show(*s);
        EXPECT_FALSE(s->mBottomButtons[2].mHidden) << "the next level";
        s->rightSoftButtonPressed(0);
        EXPECT_EQ(s->mChosenAction, TowerResults::eActionNextLevel);
        mMgr.mCurOverlay = nullptr;
    }

    // HUD type 2 shows the won layout even for a lost level.
    mReadings.hudType = 2;
    // Controller 1 leads with 300 points to 200, which puts the crown on column 0. Its accuracy is
    // 3 planes for 4 hammers, 75; the other player threw none and gets 0 without a division.
    gVelbinStats.setStat(eStatSkyPoints, 300, 1);
    gVelbinStats.setStat(eStatSkyPoints, 200, 0);
    gVelbinStats.setStat(eStatPlanesDowned, 3, 1);
    gVelbinStats.setStat(eStatHammersThrown, 4, 1);
    auto s = open(TowerResults::kLost);
    EXPECT_EQ(labels(*s), (std::vector<int>{-1, 62, 59, 6}));
    EXPECT_EQ(s->mPanel.mWinner, 0u);
    EXPECT_EQ(value(*s, 6, 0), 75);
    EXPECT_EQ(value(*s, 6, 1), 0) << "no hammers thrown";
    // The last case left a record of 8 in this profile, and the higher 300 replaces it.
    EXPECT_EQ(gGame->getProfile(1).mLevelHigh[0], 300u);
    show(*s);
    EXPECT_FALSE(s->mBottomButtons[2].mHidden);
}

// A manager that builds the real results overlay, a game screen that only offers the base's
// level transitions, and plain screens for the rest.
class CResultsRoadMgr : public VelbinScreenMgr {
  public:
    // Empty init, kill, update and render spare the test a real level, while the transitions stay
    // the base's own, which are the part being run.
    class CLevelScreen : public VelbinGameScreenBase {
      public:
        bool init(unsigned) override { return true; }
        bool kill() override { return true; }
        void update(float, bool) override {}
        void render() override {}
        EVelbinScreenType getType() const override { return eScrTowerGame; }
    };
    // Takes over the global pointer for its lifetime, so that requests made through it reach this
    // manager.
    CResultsRoadMgr() : mSaved(gVelbinScreenMgr) { gVelbinScreenMgr = this; }
    ~CResultsRoadMgr() override {
        // The screens go while this manager is still the global one; after the next line they
        // would find another in its place.
        kill();
        gVelbinScreenMgr = mSaved;
    }

  protected:
    VelbinBaseScreen* createScreen(EVelbinScreenType type) override {
        if (type == eScrTowerResults) {
            return new VelbinTowerResultsScreen;
        }
        if (type == eScrTowerGame) {
            return new CLevelScreen;
        }
        return new VelbinBaseScreen;
    }

  private:
    VelbinScreenMgr* mSaved;
};

TEST_F(TowerResultsTest, AWonLevelLeadsThroughTheResultsToTheNextLevelsLoadingScreen) {
    stats(0, 10, 0, 100);
    CResultsRoadMgr road;
    // The selection and loading screens go in below the tower game, since the last checks look at
    // what the stack holds once the level is left.
    road.gotoNewScreen(eScrEnvironmentSelect, 0);
    road.gotoNewScreen(eScrGameLoading, 0);
    road.gotoNewScreen(eScrTowerGame, 0);
    road.update(1.0f / 60.0f);
    ASSERT_NE(road.getCurrentScreen(), nullptr);
    ASSERT_EQ(road.getCurrentScreen()->getType(), eScrTowerGame);
    road.gotoNewOverlay(eScrTowerResults, 0); // the tower's end of the level
    road.update(1.0f / 60.0f);
    // This overlay is created by the manager and not by open, so it does not get the fixture's
    // readings. The test follows its way through the panel and leaves the bonus numbers alone.
    auto* results = dynamic_cast<TowerResults*>(road.getCurrentOverlay());
    ASSERT_NE(results, nullptr);
    int frames = 0;
    // The limit of 600 frames is 10 s, so a panel that does not arrive fails the test instead of
    // hanging it.
    while (results->mPanel.getState() != ResultsPanel::eShown && frames < 600) {
        road.update(1.0f / 60.0f);
        ++frames;
    }
    ASSERT_EQ(results->mPanel.getState(), ResultsPanel::eShown);
    // At 60 frames a second 0.56 s are 33.6 frames and 0.36 s are 21.6. The tolerance of 2 takes
    // up the frames in which one phase passes into the next.
    EXPECT_NEAR(frames, isEarlyRevision() ? 22 : 34, 2) << "slide in 0.5 s (the 0.8 build 0.3 s) and settle 0.06 s";
    EXPECT_EQ(gGame->getProfile(0).mLevelDone[0], 1);
    // The right button, as the manager routes it.
    results->rightSoftButtonPressed(0);
    results->mBottomButtons[2].mState = VelbinButton::eClicked;
    results->mBottomButtons[2].mOwner = 0;
    // Stops as soon as the tower game has left the stack, with one second as the limit. results is
    // not used after this, as the overlay may be gone by then.
    for (int i = 0; i < 60 && road.screenIsOnStack(eScrTowerGame); ++i) {
        road.update(1.0f / 60.0f);
    }
    const std::vector<int> want = {eScrEnvironmentSelect, eScrGameLoading};
    EXPECT_EQ(ScreenStackTypes(road), want);
    // The level played had index 0, so the loading screen on top of the stack is given 1.
    EXPECT_EQ(road.mContexts[road.mNumContexts - 1].mParam, 1u) << "the next level";
}

} // namespace
