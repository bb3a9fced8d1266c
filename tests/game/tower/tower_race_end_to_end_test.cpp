// A whole race on a written two-tower level in game mode 3, driven only through the towers' own
// frames and the race HUD's verdict call on the virtual clock with a fixed seed: the first
// tower's player turns its terminal under each stack, the second tower's terminal turns itself
// away from every stack and fills the lose meter. The verdict makes one tower win and the other
// lose. The race is run twice and must take the same frames and raise the
// same events.
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_e2e_level.h"
#include "tests/game/tower/tower_race_fixture.h"
#include "tests/game/tower/tower_test_screens.h"
#include "tests/support/report_capture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kRaceE2eDt = 1.0f / 60.0f;
constexpr int kRaceE2eMaxFrames = 60 * 60 * 10; // ten minutes of racing

// What one race left: its frames, every event with its player, and where each tower ended.
struct SRaceGame {
    int frames = 0;
    std::vector<std::pair<int, int>> trace;
    VelbinTower::ETowerState left = VelbinTower::eTowerStartup;
    VelbinTower::ETowerState right = VelbinTower::eTowerStartup;
    int leftPlayer = -1;
    int rightPlayer = -1;
    int firstFlagFrame = -1; // a tower's chute ran dry or its meter filled
    int verdictFrame = -1;   // the race-decided flag came up
    bool decided = false;
    std::string log; // the debug output
};

class TowerRaceEndToEndTest : public CTowerRaceFixture {
  protected:
    SRaceGame race() {
        SRaceGame game;
        gVelbinStats = VelbinStats();
        gRandomNumber = kTowerE2eSeed;
        // The log listens before the level's actors do.
        if (mGame->getFirstActor()) {
            mGame->unloadLevel();
        }
        CTowerEventLog log;
        CTowerTestScreens screens;
        screens.gotoNewScreen(eScrLMPRGame, 0);
        STowerLevelDesc desc = raceLevel({eTowerPlatChute, eTowerPlatTerminal}, towerE2eRows(), kTowerPlatformSpacing);
        desc.secondPlatforms[1].properties.push_back({"mSolveIncorrectly", "1"});
        if (!playRace(desc)) {
            return game;
        }
        // Past the first frames, which capture their own output.
        CReportCapture report;
        game.leftPlayer = mLeft->getLocalPlayerIndex();
        game.rightPlayer = mRight->getLocalPlayerIndex();
        for (; game.frames < kRaceE2eMaxFrames; ++game.frames) {
            turnTerminalUnderStack(mLeft);
            raceFrame(kRaceE2eDt);
            const bool flag =
                mLeft->mRaceChuteEmpty || mLeft->mRaceLost || mRight->mRaceChuteEmpty || mRight->mRaceLost;
            if (flag && game.firstFlagFrame < 0) {
                game.firstFlagFrame = game.frames;
            }
            if (gGame->isRaceDecided() && game.verdictFrame < 0) {
                game.verdictFrame = game.frames;
            }
            if (towerE2eOver(*mLeft) && towerE2eOver(*mRight)) {
                break;
            }
        }
        game.left = mLeft->getState();
        game.right = mRight->getState();
        game.decided = gGame->isRaceDecided();
        game.log = report.text();
        for (const VelbinEvent& ev : log.mEvents) {
            game.trace.emplace_back(ev.type, ev.player);
        }
        mGame->unloadLevel();
        return game;
    }

    // The first tower's player turns its terminal (event 24 with the player's index) so that the
    // slot under the stack falling onto it holds the stack's kind.
    static void turnTerminalUnderStack(VelbinTower* t) {
        VelbinPlatform* terminal = t->getPlatform(1);
        const int stackIdx = terminal->mClosestStack.mStack;
        const int n = t->numSlots();
        if (!VelbinStackMgr::isIndex(stackIdx) || terminal->isTurning() || n < 1) {
            return;
        }
        const VelbinStack& s = t->mStackMgr.stack(stackIdx);
        const int under = (terminal->mNotchAspect.mCurNotch + s.mRadialPos) % n;
        const int notches = ((s.mShape - under) % n + n) % n;
        if (notches != 0) {
            const VelbinEvent turn = {eVelbinEventTurnPlatformByNotches, t->getLocalPlayerIndex(), 1, notches, 0, 4};
            gVelbinEvents.triggerEvent(turn, false);
        }
    }
};

long raceCount(const std::vector<std::pair<int, int>>& trace, int type, int player) {
    return long(std::count(trace.begin(), trace.end(), std::make_pair(type, player)));
}

long raceFirst(const std::vector<std::pair<int, int>>& trace, int type, int player) {
    const auto at = std::find(trace.begin(), trace.end(), std::make_pair(type, player));
    return at == trace.end() ? -1 : long(at - trace.begin());
}

TEST_F(TowerRaceEndToEndTest, TheVerdictMakesTheSolvingTowerWinAndTheOtherLose) {
    const SRaceGame first = race();
    ASSERT_EQ(first.left, VelbinTower::ePostGameWinIdle) << "after " << first.frames << " frames";
    ASSERT_EQ(first.right, VelbinTower::ePostGameLostIdle);
    EXPECT_TRUE(first.decided);
    ASSERT_NE(first.leftPlayer, first.rightPlayer);
    const int l = first.leftPlayer;
    const int r = first.rightPlayer;
    // The verdict alone ends the race: one loss for the second tower's player, then one win.
    EXPECT_EQ(raceCount(first.trace, eVelbinEventLevelLost, r), 1);
    EXPECT_EQ(raceCount(first.trace, eVelbinEventLevelWon, l), 1);
    EXPECT_EQ(raceCount(first.trace, eVelbinEventLevelLost, l), 0);
    EXPECT_EQ(raceCount(first.trace, eVelbinEventLevelWon, r), 0);
    EXPECT_LT(raceFirst(first.trace, eVelbinEventLevelLost, r), raceFirst(first.trace, eVelbinEventLevelWon, l));
    EXPECT_EQ(raceCount(first.trace, eVelbinEventTowerCollapses, r), 1);
    EXPECT_EQ(raceCount(first.trace, eVelbinEventTowerCollapses, l), 0);
    // The second tower's meter filled while the first was still playing, every stack of which met
    // its own slot.
    EXPECT_EQ(raceCount(first.trace, eVelbinEventLoseMeterFull, r), 1);
    EXPECT_EQ(raceCount(first.trace, eVelbinEventLoseMeterFull, l), 0);
    EXPECT_EQ(raceCount(first.trace, eVelbinEventShapeLost, l), 0);
    EXPECT_GE(raceCount(first.trace, eVelbinEventShapeKindComplete, l), 1);
    EXPECT_NE(first.log.find("Action = Left Wins, Left State = Playing, Right State = Lost\n"), std::string::npos);
    // The outcome held 0.2 s before it was taken.
    ASSERT_GE(first.firstFlagFrame, 0);
    EXPECT_GE(first.verdictFrame - first.firstFlagFrame, 11);
    EXPECT_LE(first.verdictFrame - first.firstFlagFrame, 12);

    const SRaceGame second = race();
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.right, first.right);
    EXPECT_EQ(second.verdictFrame, first.verdictFrame) << "a new race is decided afresh";
    EXPECT_EQ(second.trace, first.trace);
}

} // namespace
