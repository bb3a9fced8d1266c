// The two-tower race on a written race level: each tower serves its own player, its place on the
// race track eases toward what has landed and how deep the lowest stacks are, and the first
// tower turns both towers' states into one loss and one win once the outcome has held 0.2 s,
// drawing a tie afresh every frame, and only once.
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "game/core/notch_rotation.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/screens/lmpr_hud_screen.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_race_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tower = VelbinTower;
constexpr float kRaceTestDt = 0.1f; // two frames make exactly 0.2 s

unsigned raceTestStep(unsigned seed) {
    return (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
}

class TowerRaceTest : public CTowerRaceFixture {
  protected:
    bool play() { return playRace(raceLevel({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal})); }
    static void flags(Tower* t, int status) {
        t->mRaceChuteEmpty = (status & 1) != 0;
        t->mRaceLost = (status & 2) != 0;
    }
    // A fresh verdict for the two states: the flag, the hold and the earlier losses cleared.
    void fresh(int left, int right) {
        gGame->setRaceDecided(false);
        for (const Tower* t : {mLeft, mRight}) {
            gVelbinStats.setStat(eStatHasLost, 0, t->getLocalPlayerIndex());
        }
        mLeft->mRaceResultTimer = 0.0f;
        flags(mLeft, left);
        flags(mRight, right);
    }
    // The (type, player) pairs of the race's results among the events.
    static std::vector<std::pair<int, int>> results(const CTowerEventLog& log) {
        std::vector<std::pair<int, int>> out;
        for (const VelbinEvent& ev : log.mEvents) {
            if (ev.type == eVelbinEventLevelWon || ev.type == eVelbinEventLevelLost) {
                out.emplace_back(ev.type, ev.player);
            }
        }
        return out;
    }
    std::vector<std::pair<int, int>> leftWins() const {
        return {{eVelbinEventLevelLost, mRight->getLocalPlayerIndex()},
                {eVelbinEventLevelWon, mLeft->getLocalPlayerIndex()}};
    }
    std::vector<std::pair<int, int>> rightWins() const {
        return {{eVelbinEventLevelLost, mLeft->getLocalPlayerIndex()},
                {eVelbinEventLevelWon, mRight->getLocalPlayerIndex()}};
    }
};

TEST_F(TowerRaceTest, EachTowerServesItsOwnPlayer) {
    ASSERT_TRUE(play());
    EXPECT_EQ(mLeft->getLocalPlayerIndex(), gGame->getFirstPlayerController());
    EXPECT_EQ(mRight->getLocalPlayerIndex(), gGame->getNextActivePlayerController(gGame->getFirstPlayerController()));
    EXPECT_NE(mLeft->getLocalPlayerIndex(), mRight->getLocalPlayerIndex());
}

TEST_F(TowerRaceTest, AnOutcomeThatHoldsDecidesTheRaceOnceWithItsLogLine) {
    ASSERT_TRUE(play());
    const int l = mLeft->getLocalPlayerIndex();
    const int r = mRight->getLocalPlayerIndex();
    const struct {
        int left, right;
        bool leftWins;
        const char* action;
    } cases[] = {
        {1, 0, true, "Left Wins"}, {0, 1, false, "Right Wins"}, {2, 0, false, "Right Wins"}, {0, 2, true, "Left Wins"},
        {1, 2, true, "Left Wins"}, {2, 1, false, "Right Wins"}, {3, 0, false, "Right Wins"}, {0, 3, true, "Left Wins"},
        {3, 2, true, "Left Wins"}, {2, 3, false, "Right Wins"}, {3, 1, false, "Right Wins"}, {1, 3, true, "Left Wins"},
    };
    const char* const states[] = {"Playing", "Won", "Lost", "Unknown"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
        fresh(c.left, c.right);
        CTowerEventLog log;
        CReportCapture report;
        const unsigned seed = gRandomNumber;
        mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
        EXPECT_TRUE(results(log).empty()) << "0.1 s is not enough";
        mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
        EXPECT_EQ(results(log), c.leftWins ? leftWins() : rightWins());
        EXPECT_EQ(gRandomNumber, seed) << "no draw without a tie";
        EXPECT_TRUE(gGame->isRaceDecided());
        const std::string line = "LeftIdx = " + std::to_string(l) + ", RightIdx = " + std::to_string(r) +
                                 ", Action = " + c.action + ", Left State = " + states[c.left] +
                                 ", Right State = " + states[c.right] + "\n";
        EXPECT_NE(report.text().find(line), std::string::npos) << report.text();
        // Decided, the race is not judged again, whatever the towers do next.
        flags(mLeft, 2);
        flags(mRight, 1);
        for (int i = 0; i < 5; ++i) {
            mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
        }
        EXPECT_EQ(results(log).size(), 2u);
    }
}

TEST_F(TowerRaceTest, ATieIsDrawnEveryFrameAndTheDecidingFramesDrawCounts) {
    ASSERT_TRUE(play());
    // Seeds whose second draw lets the left side win, and the right.
    unsigned seeds[2] = {0, 0};
    for (unsigned s = 1; seeds[0] == 0 || seeds[1] == 0; ++s) {
        const bool firstLeft = float(raceTestStep(s)) / 2147483648.0f < 0.5f;
        const bool secondLeft = float(raceTestStep(raceTestStep(s))) / 2147483648.0f < 0.5f;
        // The first frame's draw goes the other way: only the deciding one counts.
        if (firstLeft != secondLeft && seeds[secondLeft ? 0 : 1] == 0) {
            seeds[secondLeft ? 0 : 1] = s;
        }
    }
    for (int both : {1, 2, 3}) {
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(std::to_string(both) + (side == 0 ? " left" : " right"));
            fresh(both, both);
            CTowerEventLog log;
            gRandomNumber = seeds[side];
            mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
            EXPECT_EQ(gRandomNumber, raceTestStep(seeds[side])) << "one step a frame";
            EXPECT_TRUE(results(log).empty());
            mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
            EXPECT_EQ(gRandomNumber, raceTestStep(raceTestStep(seeds[side])));
            EXPECT_EQ(results(log), side == 0 ? leftWins() : rightWins());
        }
    }
}

TEST_F(TowerRaceTest, TheHoldRestartsOnlyWhenTheOutcomeBecomesNone) {
    ASSERT_TRUE(play());
    {
        // Left wins, then a tie: the count goes on and the tie in force decides.
        fresh(1, 0);
        CTowerEventLog log;
        mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
        flags(mRight, 1);
        gRandomNumber = 5u;
        const bool left = float(raceTestStep(5u)) / 2147483648.0f < 0.5f;
        mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
        EXPECT_EQ(results(log), left ? leftWins() : rightWins());
    }
    {
        // Left wins, then neither tower has a flag: the count starts again.
        fresh(1, 0);
        CTowerEventLog log;
        mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
        flags(mLeft, 0);
        mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
        EXPECT_EQ(mLeft->mRaceResultTimer, 0.0f);
        flags(mRight, 1);
        mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
        EXPECT_TRUE(results(log).empty()) << "0.1 s since the outcome came back";
        mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
        EXPECT_EQ(results(log), rightWins());
    }
}

TEST_F(TowerRaceTest, OnlyTheFirstTowerJudgesAndOnlyInTheRace) {
    ASSERT_TRUE(play());
    CTowerEventLog log;
    fresh(1, 0);
    for (int i = 0; i < 5; ++i) {
        mRight->processMultiplayerRaceVictoryConditions(kRaceTestDt);
    }
    EXPECT_TRUE(results(log).empty()) << "the second tower";
    gGame->setGameMode(2);
    for (int i = 0; i < 5; ++i) {
        mLeft->processMultiplayerRaceVictoryConditions(kRaceTestDt);
    }
    EXPECT_TRUE(results(log).empty()) << "outside the race";
    EXPECT_FALSE(gGame->isRaceDecided());
}

TEST_F(TowerRaceTest, TheRaceHudAsksTheFirstTowerForTheVerdictEveryFrame) {
    ASSERT_TRUE(play());
    fresh(0, 2);
    CTowerEventLog log;
    VelbinLMPRHudScreen hud;
    hud.update(kRaceTestDt, false);
    EXPECT_TRUE(results(log).empty());
    hud.update(kRaceTestDt, false);
    EXPECT_EQ(results(log), leftWins());
}

TEST_F(TowerRaceTest, ProgressEasesByTheFractionDtAndSnapsWithinAHundredth) {
    ASSERT_TRUE(play());
    Tower* t = mLeft;
    const float total = t->mTotalShapePathLength;
    ASSERT_GT(total, 0.0f);
    // Nothing landed: the target is 0.
    t->mRaceProgress = 0.5f;
    t->updateRacePos(0.25f);
    EXPECT_FLOAT_EQ(t->mRaceProgress, 0.375f);
    t->mRaceProgress = 0.0095f;
    t->updateRacePos(0.25f);
    EXPECT_EQ(t->mRaceProgress, 0.0f);

    // A shape landed on the terminal's slot under ring position 0 (its strength is 1): that ring
    // position is home, a quarter of the four.
    VelbinPlatform* terminal = platform(2);
    landedStack(2, ConvertToPS(RadialPos(0), terminal).val(), 0, 1);
    // One on the chute counts nothing.
    landedStack(0, ConvertToPS(RadialPos(3), platform(0)).val(), 3, 1);
    const struct {
        float from, dt, to;
    } cases[] = {
        {0.0f, 0.5f, 0.125f},
        {0.2405f, 0.5f, 0.25f},                     // within 0.01: snapped
        {0.26f, 0.5f, 0.26f * 0.5f + 0.25f * 0.5f}, // 0.01 away is not within
        {0.9f, 1.0f, 0.25f},
    };
    for (const auto& c : cases) {
        t->mRaceProgress = c.from;
        t->updateRacePos(c.dt);
        EXPECT_FLOAT_EQ(t->mRaceProgress, c.to) << c.from;
    }

    // Ring position 1: a shape landed on the standard platform, which lies the terminal's path
    // above the bottom. Ring position 2: one landed there too, but a stack falling 12 ft over the
    // terminal, the lowest platform, is what counts.
    landedStack(1, ConvertToPS(RadialPos(1), platform(1)).val(), 1, 1);
    landedStack(1, ConvertToPS(RadialPos(2), platform(1)).val(), 2, 1);
    const int falling = fallingStack(2, 2, 1, 1, 12.0f);
    terminal->scanForClosestStacks();
    ASSERT_EQ(terminal->mClosestStacks[2].mStack, falling);
    const float below =
        total - platform(0)->getShapePathLength(RadialPos(5)) - platform(1)->getShapePathLength(RadialPos(5));
    ASSERT_GT(below, 12.0f);
    const float target = (1.0f + (1.0f - below / total) + (1.0f - 12.0f / total)) / 4.0f;
    t->mRaceProgress = 0.0f;
    t->updateRacePos(1.0f);
    EXPECT_NEAR(t->mRaceProgress, target, 1.0e-5f);

    // A terminal of strength 0 divides by nothing: a landed shape counts in full, as with 1.
    terminal->mTDS = 0;
    t->mRaceProgress = 0.0f;
    t->updateRacePos(1.0f);
    EXPECT_NEAR(t->mRaceProgress, target, 1.0e-5f);
    // Of strength 2 one shape is half-way home; ring position 2 holds two, the landed and the
    // falling one.
    terminal->mTDS = 2;
    t->mRaceProgress = 0.0f;
    t->updateRacePos(1.0f);
    EXPECT_NEAR(t->mRaceProgress, (0.5f + 0.5f * (1.0f - below / total) + (1.0f - 12.0f / total)) / 4.0f, 1.0e-5f);
}

} // namespace
