// The tower's event handler on written tower levels: the race gate, the ends of the level by mode
// and bonus stage, a player losing once, the statistics of a landing with the charge bar's limit,
// lost shapes with the lose meter and the creatures' jump odds, and turn requests by player.
#include "engine/math/random.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kChuteE2 = eTowerPlatChute;
constexpr int kStdE2 = eTowerPlatStandard;
constexpr int kTermE2 = eTowerPlatTerminal;

class TowerEventsTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mSavedStats = gVelbinStats;
        mSavedDifficulty = gGame->getDifficulty();
        gVelbinStats.clearAllStats();
    }
    void TearDown() override {
        gGame->setGameMode(0);
        gGame->setDifficulty(mSavedDifficulty);
        gVelbinStats = mSavedStats;
        CTowerPlayFixture::TearDown();
    }
    void send(int type, int player, int p0 = 0, int p1 = 0, int p2 = 0) {
        const VelbinEvent ev = {type, player, p0, p1, p2, 4};
        gVelbinEvents.triggerEvent(ev, false);
    }
    int stat(EVelbinStat s, int player = 0) const { return gVelbinStats.getStat(s, player); }

    VelbinStats mSavedStats;
    int mSavedDifficulty = 1;
};

TEST_F(TowerEventsTest, StateMovesByEventModeAndPlayer) {
    const struct {
        const char* what;
        int mode;
        bool bonusLevel;
        int type;
        int player;
        VelbinTower::ETowerState from;
        VelbinTower::ETowerState to;
    } cases[] = {
        {"race: the other player's reload", 3, false, eVelbinEventReloadChute, 1, VelbinTower::eReturningToChute,
         VelbinTower::eReturningToChute},
        {"race: this player's reload", 3, false, eVelbinEventReloadChute, 0, VelbinTower::eReturningToChute,
         VelbinTower::eChuteActive},
        {"another player's reload outside the race", 0, false, eVelbinEventReloadChute, 1,
         VelbinTower::eReturningToChute, VelbinTower::eChuteActive},
        {"a win in party play skips the bonus", 2, true, eVelbinEventLevelWon, 0, VelbinTower::eChuteActive,
         VelbinTower::ePostGameWinWaitToSink},
        {"a win in mode 1 goes to the bonus", 1, true, eVelbinEventLevelWon, 0, VelbinTower::eChuteActive,
         VelbinTower::eBonusPrep},
        {"a win without a bonus stage", 0, false, eVelbinEventLevelWon, 0, VelbinTower::eChuteActive,
         VelbinTower::ePostGameWinWaitToSink},
        {"a win in the race", 3, true, eVelbinEventLevelWon, 0, VelbinTower::eChuteActive,
         VelbinTower::ePostGameWinWaitToSink},
        {"a loss", 0, false, eVelbinEventLevelLost, 0, VelbinTower::eDropping,
         VelbinTower::ePostGameLostWaitForCollapse},
        {"a trapdoor drop", 0, false, eVelbinEventOpenTrapdoor, 0, VelbinTower::eActivateTrapdoors,
         VelbinTower::eDropping},
        {"a trapdoor drop in the bonus stage", 0, false, eVelbinEventOpenTrapdoor, 0, VelbinTower::eBonusPlaying,
         VelbinTower::eBonusPlaying},
    };
    for (const auto& c : cases) {
        playTypes({kChuteE2, kStdE2, kTermE2});
        gGame->setGameMode(c.mode);
        mTower->mStage.mHasBonusLevel = c.bonusLevel;
        for (bool& inPlay : mTower->mChute.mShapeInPlay) {
            inPlay = false; // a level is won once its chute has no kind left
        }
        mTower->setState(c.from);
        send(c.type, c.player, 9, 9); // platform and slot 9 name nothing
        EXPECT_EQ(mTower->getState(), c.to) << c.what;
        gGame->setGameMode(0);
    }
}

TEST_F(TowerEventsTest, APlayerLosesOnceAndTheFullMeterEndsTheLevelOnTheNextLostShape) {
    playTypes({kChuteE2, kStdE2, kTermE2});
    mTower->setState(VelbinTower::eDropping);
    mTower->mStartupTimer = 61.6f;
    CTowerEventLog log;
    send(eVelbinEventShapeLost, 0, 1, 0, 0);
    EXPECT_EQ(log.count(eVelbinEventLoseMeterFull), 0) << "the meter is not full";
    EXPECT_EQ(stat(eStatShapesLost), 1);
    EXPECT_EQ(stat(eStatShapesLostAllPlayers, -1), 1);
    mTower->mLoseMeter = 1.0f;
    send(eVelbinEventShapeLost, 0, 1, 0, 0);
    send(eVelbinEventLevelLost, 0);
    // The log listens after the tower, so an event the tower raises reaches it first.
    EXPECT_EQ(log.types({53, 18, 46}), (std::vector<int>{46, 18, 53})) << "the second loss is vetoed";
    EXPECT_EQ(mTower->getState(), VelbinTower::ePostGameLostWaitForCollapse);
    EXPECT_EQ(mTower->mResultTime[0].mMinutes, 1);
    EXPECT_EQ(mTower->mResultTime[0].mSeconds, 2);
}

TEST_F(TowerEventsTest, ALandingCountsByPlatformAndTheChargeStopsAtItsLimit) {
    const struct {
        const char* what;
        int platform;
        int difficulty;
        int chargeBefore;
        int chargeAfter;
        bool scored;
    } cases[] = {
        {"the chute platform", 0, 1, 0, 0, false},     {"a standard platform", 1, 1, 0, 1, true},
        {"difficulty 1 stops at 7", 1, 1, 7, 7, true}, {"difficulty 1 below its limit", 1, 1, 6, 7, true},
        {"difficulty 0 stops at 9", 1, 0, 9, 9, true}, {"difficulty 2 stops at 5", 1, 2, 5, 5, true},
    };
    for (const auto& c : cases) {
        playTypes({kChuteE2, kStdE2, kTermE2});
        gVelbinStats.clearAllStats();
        gGame->setDifficulty(c.difficulty);
        mTower->setState(VelbinTower::eDropping);
        gVelbinStats.setStat(eStatRaceCharge, c.chargeBefore, 0);
        const int s = landedStack(c.platform, 1, 1, 3);
        send(eVelbinEventStackLanded, 0, s, c.platform, 1);
        EXPECT_EQ(stat(eStatShapesLanded), 3) << c.what;
        EXPECT_EQ(stat(eStatStacksLanded), 1) << c.what;
        EXPECT_EQ(stat(eStatStacksLandedThisFrame), 1) << c.what;
        EXPECT_EQ(stat(eStatScore), c.scored ? 90 : 0) << c.what;
        EXPECT_EQ(stat(eStatStacksLandedAllPlayersThisFrame, -1), c.scored ? 1 : 0) << c.what;
        EXPECT_EQ(stat(eStatRaceCharge), c.chargeAfter) << c.what;
    }
}

TEST_F(TowerEventsTest, CreaturesJumpOnlyWithOddsAndTurnsOnlyForTheLocalPlayer) {
    playTypes({kChuteE2, kStdE2, kTermE2});
    mTower->setState(VelbinTower::eDropping);
    const struct {
        int odds;
        int p2;
        bool queued;
    } cases[] = {{0, 1, false}, {100, 0, false}, {100, 1, true}};
    for (const auto& c : cases) {
        mTower->mStage.mPibbetJumpOdds = c.odds;
        CTowerEventLog log;
        for (int i = 0; i < 20; ++i) {
            gRandomNumber = 1234u + unsigned(i);
            send(eVelbinEventShapeLost, 0, 1, 2, c.p2);
        }
        if (c.queued) {
            EXPECT_GE(log.count(eVelbinEventQueueCreatureAttack), 19) << c.odds;
        } else {
            EXPECT_EQ(log.count(eVelbinEventQueueCreatureAttack), 0) << c.odds << " " << c.p2;
        }
    }

    CTowerEventLog log;
    send(eVelbinEventTurnPlatformInPlay, 1, 1);
    EXPECT_EQ(log.count(eVelbinEventTurnPlatformByNotches), 0) << "another player's turn outside the race";
    send(eVelbinEventTurnPlatformInPlay, 0, -1);
    ASSERT_EQ(log.count(eVelbinEventTurnPlatformByNotches), 1);
    EXPECT_EQ(stat(eStatTurnsLeft), 1);
    mTower->setState(VelbinTower::eTowerStartup);
    send(eVelbinEventTurnPlatformInPlay, 0, 1);
    EXPECT_EQ(log.count(eVelbinEventTurnPlatformByNotches), 1) << "no turns during the count-in";
}

} // namespace
