// Whole tower games on a written two-platform level, driven only through the tower's own frame on
// the virtual clock with a fixed seed: a terminal that turns itself away from every stack loses the
// level, a player who turns the terminal under each stack wins it. Each game is played twice and
// must take the same frames and raise the same events.
#include "engine/ground/math/random.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_e2e_level.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_test_screens.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kChuteE2e = eTowerPlatChute;
constexpr int kTermE2e = eTowerPlatTerminal;
constexpr float kE2eDt = kTowerE2eDt;
constexpr int kE2eMaxFrames = kTowerE2eMaxFrames;
constexpr unsigned kE2eSeed = kTowerE2eSeed;

// What one game left: its frames, its event trace and where the tower ended.
struct SE2eGame {
    int frames = 0;
    std::vector<int> trace;
    VelbinTower::ETowerState state = VelbinTower::eTowerStartup;
    int turnsAsked = 0;
    std::vector<std::pair<int, int>> overlays; // (type, parameter) the game screen was asked for
    int terminalLandings = 0;                  // stacks landed on the terminal's slots
};

// The statistics this test clears are put back by the tower's classes scope of the fixture.
class TowerEndToEndTest : public CTowerPlayFixture {
  protected:
    // A game on the chute and terminal level, from a cleared record and the fixed seed, until the
    // tower idles in an end state; the player turns the terminal under each stack when asked to.
    SE2eGame playGame(bool solveIncorrectly, bool playerTurns) {
        SE2eGame game;
        gVelbinStats = VelbinStats();
        gRandomNumber = kE2eSeed;
        std::vector<std::pair<int, CLevelFileWriter::Pairs>> rows;
        if (solveIncorrectly) {
            rows.push_back({1, {{"mSolveIncorrectly", "1"}}});
        }
        // The log listens before the level's actors do, so it hears each event as it is raised
        // rather than after the handlers it sets off have run.
        if (mGame->getFirstActor()) {
            mGame->unloadLevel();
        }
        CTowerEventLog log;
        CTowerTestScreens screens;
        screens.gotoNewScreen(eScrTowerGame, 0);
        if (!playTypes({kChuteE2e, kTermE2e}, towerE2eRows(), rows)) {
            return game;
        }
        for (; game.frames < kE2eMaxFrames; ++game.frames) {
            if (playerTurns) {
                game.turnsAsked += turnTerminalUnderStack();
            }
            mTower->process(kE2eDt);
            if (towerE2eOver(*mTower)) {
                break;
            }
        }
        game.state = mTower->getState();
        game.trace = log.types();
        for (const VelbinEvent& ev : log.mEvents) {
            game.terminalLandings += ev.type == eVelbinEventStackLanded && ev.p1 == 1 ? 1 : 0;
        }
        game.overlays = screens.overlays();
        // The level goes before the screens it may still point at.
        mGame->unloadLevel();
        return game;
    }

    // As a player would: the terminal turned by notches (event 24) so that the slot under the
    // stack falling onto it holds the stack's kind. 1 when a turn was asked.
    int turnTerminalUnderStack() {
        VelbinPlatform* terminal = platform(1);
        const int stackIdx = terminal->mClosestStack.mStack;
        const int n = mTower->numSlots();
        if (!VelbinStackMgr::isIndex(stackIdx) || terminal->isTurning() || n < 1) {
            return 0;
        }
        const VelbinStack& s = stack(stackIdx);
        const int under = (terminal->mNotchAspect.mCurNotch + s.mRadialPos) % n;
        const int notches = ((s.mShape - under) % n + n) % n;
        if (notches == 0) {
            return 0;
        }
        const VelbinEvent turn = {eVelbinEventTurnPlatformByNotches, 0, 1, notches, 0, 4};
        return gVelbinEvents.triggerEvent(turn, false) ? 1 : 0;
    }
};

// The events' first occurrences in the trace, in the order given; -1 for one missing.
std::vector<long> e2eFirstAt(const std::vector<int>& trace, const std::vector<int>& types) {
    std::vector<long> at;
    for (int t : types) {
        const auto found = std::find(trace.begin(), trace.end(), t);
        at.push_back(found == trace.end() ? -1 : long(found - trace.begin()));
    }
    return at;
}

long e2eCount(const std::vector<int>& trace, int type) {
    return long(std::count(trace.begin(), trace.end(), type));
}

TEST_F(TowerEndToEndTest, ATerminalThatTurnsAwayLosesTheLevel) {
    const SE2eGame first = playGame(true, false);
    ASSERT_EQ(first.state, VelbinTower::ePostGameLostIdle) << "after " << first.frames << " frames";
    const std::vector<long> at =
        e2eFirstAt(first.trace, {eVelbinEventLoseMeterFull, eVelbinEventLevelLost, eVelbinEventTowerCollapses});
    EXPECT_GE(at[0], 0);
    EXPECT_GT(at[1], at[0]);
    EXPECT_GT(at[2], at[1]);
    for (int type : {eVelbinEventLoseMeterFull, eVelbinEventLevelLost, eVelbinEventTowerCollapses}) {
        EXPECT_EQ(e2eCount(first.trace, type), 1) << type;
    }
    // The meter fills with the third shape lost; the fourth ends the level.
    EXPECT_EQ(e2eCount(first.trace, eVelbinEventShapeLost), 4);
    EXPECT_EQ(e2eCount(first.trace, eVelbinEventStackLosesLowestShape), 4) << "each stack hit a wrong slot";
    EXPECT_EQ(first.terminalLandings, 0);
    EXPECT_EQ(e2eCount(first.trace, eVelbinEventShapeKindComplete), 0) << "no stack sank into its own slot";
    EXPECT_EQ(e2eCount(first.trace, eVelbinEventLevelWon), 0);
    const std::vector<std::pair<int, int>> overlays = {{eScrTowerHUD, 0}, {eScrTowerResults, -1}};
    EXPECT_EQ(first.overlays, overlays);

    const SE2eGame second = playGame(true, false);
    EXPECT_EQ(second.state, first.state);
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.trace, first.trace);
}

TEST_F(TowerEndToEndTest, APlayerTurningTheTerminalUnderEachStackWinsTheLevel) {
    const SE2eGame first = playGame(false, true);
    ASSERT_EQ(first.state, VelbinTower::ePostGameWinIdle) << "after " << first.frames << " frames";
    EXPECT_GT(first.turnsAsked, 0);
    EXPECT_EQ(e2eCount(first.trace, eVelbinEventTurnPlatformByNotches), first.turnsAsked);
    // Each of the four kinds sinks into its slot once; the last one wins.
    EXPECT_EQ(e2eCount(first.trace, eVelbinEventShapeKindComplete), 4);
    EXPECT_EQ(first.terminalLandings, 4);
    EXPECT_EQ(e2eCount(first.trace, eVelbinEventLevelWon), 1);
    std::vector<int> kindsThenWin = first.trace;
    kindsThenWin.erase(
        std::remove_if(kindsThenWin.begin(), kindsThenWin.end(),
                       [](int t) { return t != eVelbinEventShapeKindComplete && t != eVelbinEventLevelWon; }),
        kindsThenWin.end());
    const std::vector<int> want = {21, 21, 21, 21, 17};
    EXPECT_EQ(kindsThenWin, want);
    EXPECT_EQ(e2eCount(first.trace, eVelbinEventShapeLost), 0) << "every stack met its own slot";
    EXPECT_EQ(e2eCount(first.trace, eVelbinEventLevelLost), 0);
    const std::vector<std::pair<int, int>> overlays = {{eScrTowerHUD, 0}, {eScrTowerResults, 0}};
    EXPECT_EQ(first.overlays, overlays);

    const SE2eGame second = playGame(false, true);
    EXPECT_EQ(second.state, first.state);
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.turnsAsked, first.turnsAsked);
    EXPECT_EQ(second.trace, first.trace);
}

} // namespace
