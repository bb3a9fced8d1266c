// Whole tower games on the written two-platform level, on the virtual clock at 60 frames a second
// from a fixed seed, driven only through the tower's own frame: the computer player (debug flag
// "UseAIPlayer") wins the level; with the terminal turning itself away ("Auto Solve Incorrectly")
// the level is lost and the tower collapses into pieces made from "Platform.phys2". Each game is
// played twice and must take the same frames and raise the same events.
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_physics_model.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/loose_shapes_fixture.h"
#include "tests/game/tower/tower_e2e_level.h"
#include "tests/game/tower/tower_test_screens.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr float kGoldenDt = 1.0f / 60.0f;
constexpr int kGoldenMaxFrames = 60 * 60 * 10; // ten minutes of play
constexpr unsigned kGoldenSeed = 20261219u;

// What one game left.
struct SGoldenGame {
    int frames = 0;
    std::vector<int> trace;
    VelbinTower::ETowerState state = VelbinTower::eTowerStartup;
    bool aiEnabled = false;
    int computerTurns = 0;   // event 24 with the turn sound, as the computer player raises it
    int computerBoosts = 0;  // event 23
    int pieces = 0;          // collapse pieces on the actor list at the end
    int hiddenPlatforms = 0; // platforms made invisible
};

long goldenCount(const std::vector<int>& trace, int type) {
    return long(std::count(trace.begin(), trace.end(), type));
}

class TowerAIGoldenRunTest : public CLooseShapesFixture {
  protected:
    void SetUp() override {
        CLooseShapesFixture::SetUp();
        mSavedFlag = gGame->isDebugFlagSet(eDebugFlagUseAIPlayer);
    }
    void TearDown() override {
        setFlag(mSavedFlag);
        CLooseShapesFixture::TearDown();
    }
    static void setFlag(bool on) {
        if (gGame->isDebugFlagSet(eDebugFlagUseAIPlayer) != on) {
            gGame->toggleDebugFlag(eDebugFlagUseAIPlayer);
        }
    }

    // A game from a cleared record and the fixed seed, with or without the computer player, until
    // the tower idles in an end state or the frames run out.
    SGoldenGame playGame(bool computerPlays, bool solveIncorrectly, int maxFrames = kGoldenMaxFrames) {
        SGoldenGame game;
        gVelbinStats = VelbinStats();
        gRandomNumber = kGoldenSeed;
        setFlag(computerPlays);
        std::vector<std::pair<int, CLevelFileWriter::Pairs>> rows;
        if (solveIncorrectly) {
            rows.push_back({1, {{"mSolveIncorrectly", "1"}}});
        }
        if (mGame->getFirstActor()) {
            mGame->unloadLevel();
        }
        // The log listens before the level's actors do.
        CTowerEventLog log;
        CTowerTestScreens screens;
        screens.gotoNewScreen(eScrTowerGame, 0);
        if (!loosePlay({eTowerPlatChute, eTowerPlatTerminal}, "", towerE2eRows(), rows)) {
            return game;
        }
        game.aiEnabled = mTower->mAIEnabled;
        for (; game.frames < maxFrames; ++game.frames) {
            mTower->process(kGoldenDt);
            if (towerE2eOver(*mTower)) {
                break;
            }
        }
        game.state = mTower->getState();
        game.trace = log.types();
        for (const VelbinEvent& ev : log.mEvents) {
            game.computerTurns += ev.type == eVelbinEventTurnPlatformByNotches && ev.p2 == 1 ? 1 : 0;
            game.computerBoosts += ev.type == eVelbinEventDropRequest ? 1 : 0;
        }
        for (CActor* a = gGameBase->getFirstActor(); a; a = a->nextInList) {
            game.pieces += CEntity::cast(a, VelbinPhysicsModel::registryEntry.nameHash) ? 1 : 0;
        }
        for (int i = 0; i < mTower->numPlatforms(); ++i) {
            game.hiddenPlatforms += platform(i)->mIsInvisible ? 1 : 0;
        }
        mGame->unloadLevel();
        setFlag(false);
        return game;
    }

    static void expectSameGame(const SGoldenGame& second, const SGoldenGame& first) {
        EXPECT_EQ(second.state, first.state);
        EXPECT_EQ(second.frames, first.frames);
        EXPECT_EQ(second.computerTurns, first.computerTurns);
        EXPECT_EQ(second.computerBoosts, first.computerBoosts);
        EXPECT_EQ(second.trace, first.trace);
    }

    bool mSavedFlag = false;
};

TEST_F(TowerAIGoldenRunTest, TheComputerPlayerWinsTheLevel) {
    const SGoldenGame first = playGame(true, false);
    ASSERT_TRUE(first.aiEnabled) << "the debug flag asks for the computer player";
    ASSERT_EQ(first.state, VelbinTower::ePostGameWinIdle) << "after " << first.frames << " frames";
    EXPECT_GT(first.computerTurns, 0);
    EXPECT_GT(first.computerBoosts, 0);
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventShapeKindComplete), 4) << "every kind sank into its slot";
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventLevelWon), 1);
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventLevelLost), 0);
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventTowerCollapses), 0);
    EXPECT_EQ(first.pieces, 0);

    expectSameGame(playGame(true, false), first);
}

// The computer player's tower is never ended by its lose meter, so the lost game is the same level
// played by no one: the terminal turns itself away from every stack (and refuses the turns a
// player would ask for) until the meter fills and the tower collapses.
TEST_F(TowerAIGoldenRunTest, WithTheTerminalSolvingIncorrectlyTheLevelIsLostAndTheTowerCollapses) {
    const SGoldenGame first = playGame(false, true);
    ASSERT_FALSE(first.aiEnabled);
    ASSERT_EQ(first.state, VelbinTower::ePostGameLostIdle) << "after " << first.frames << " frames";
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventLoseMeterFull), 1);
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventLevelLost), 1);
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventTowerCollapses), 1);
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventAfterCollapse), 1);
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventLevelWon), 0);
    EXPECT_EQ(goldenCount(first.trace, eVelbinEventShapeLost), 4);
    EXPECT_EQ(first.computerTurns, 0);
    // Both platforms were seen: both fell apart into pieces.
    EXPECT_EQ(first.hiddenPlatforms, 2);
    EXPECT_EQ(first.pieces, 2);

    expectSameGame(playGame(false, true), first);
}

TEST_F(TowerAIGoldenRunTest, TheComputerPlayersTowerLosesShapesButIsNotEndedByItsMeter) {
    const int twoMinutes = 60 * 120;
    const SGoldenGame game = playGame(true, true, twoMinutes);
    ASSERT_TRUE(game.aiEnabled);
    EXPECT_EQ(game.frames, twoMinutes);
    EXPECT_GT(goldenCount(game.trace, eVelbinEventShapeLost), 3) << "more than the meter holds";
    EXPECT_EQ(goldenCount(game.trace, eVelbinEventLoseMeterFull), 0);
    EXPECT_EQ(goldenCount(game.trace, eVelbinEventLevelLost), 0);
    EXPECT_EQ(game.computerTurns, 0) << "the terminal refuses turns that play the turn sound";
    EXPECT_GT(game.computerBoosts, 0);
    EXPECT_EQ(game.pieces, 0);
}

} // namespace
