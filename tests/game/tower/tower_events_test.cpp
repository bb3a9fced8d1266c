// The tower's event handler on written tower levels: the race gate, the ends of the level by mode
// and bonus stage, a player losing once, the statistics of a landing with the charge bar's limit
// and its platform-hit effect, lost shapes with the lose meter and the creatures' jump odds, turn
// requests by player, the controls turned into turns, drops, hammers and race attacks, a creature
// that cannot be made, and the collapse that blows up every stack.
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/game_screen_base.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_effects.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_test_screens.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test loads a small level through the fixture, forces the tower into the state it needs,
// sends events by hand and reads the outcome at once, with no frame run in between. Results come
// from the tower's state and members, the global statistics, and an event log that also hears what
// the tower raises in reply. Game mode, difficulty, statistics, input and the net pool are
// globals, so fixtures and tests put them back. Tables drive most tests, and where the early
// revision behaves differently a row carries both outcomes. Platform numbers are positions in the
// list given to playTypes, so the chute is 0.
constexpr int kChuteE2 = eTowerPlatChute;
constexpr int kStdE2 = eTowerPlatStandard;
constexpr int kTermE2 = eTowerPlatTerminal;

// Shared base of the tests here. It saves the statistics and the difficulty around each test,
// because both are globals that other tests read too.
class TowerEventsTest : public CTowerPlayFixture {
  protected:
    // The base fixture runs first, so the values saved are those in force once it has set up. The
    // statistics are cleared only after the copy is taken; the other way round, TearDown would put
    // back an empty record.
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mSavedStats = gVelbinStats;
        mSavedDifficulty = gGame->getDifficulty();
        gVelbinStats.clearAllStats();
    }
    // The globals are put back before the base fixture takes its own part down, the reverse of
    // SetUp. Mode goes to a fixed 0 rather than to a saved value, so a test that stops early on a
    // failed assertion can't leave the race or party mode on.
    void TearDown() override {
        gGame->setGameMode(0);
        gGame->setDifficulty(mSavedDifficulty);
        gVelbinStats = mSavedStats;
        CTowerPlayFixture::TearDown();
    }
    // Raises one event as if the game had. The handlers have to run inside triggerEvent, since the
    // tests look at the tower right after this returns. What p0 to p2 mean depends on the type:
    // for a landing they are the stack, the platform and the slot.
    void send(int type, int player, int p0 = 0, int p1 = 0, int p2 = 0) {
        const VelbinEvent ev = {type, player, p0, p1, p2, 4};
        gVelbinEvents.triggerEvent(ev, false);
    }
    // Reads one player's count, player 0 unless told otherwise. The counts kept for all players
    // together are read with player -1.
    int stat(EVelbinStat s, int player = 0) const { return gVelbinStats.getStat(s, player); }

    VelbinStats mSavedStats;
    int mSavedDifficulty = 1;
};

// Each row puts the tower in one state, sends one event and compares the state after it. Rows
// where both states are equal check that the event is ignored: in the race (mode 3) a reload by
// player 1 leaves this tower returning, while in mode 0 the same event makes its chute active.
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
        // A fresh level for each row, so nothing an earlier win or loss left in the tower reaches
        // the next one.
        playTypes({kChuteE2, kStdE2, kTermE2});
        gGame->setGameMode(c.mode);
        mTower->mStage.mHasBonusLevel = c.bonusLevel;
        for (bool& inPlay : mTower->mChute.mShapeInPlay) {
            inPlay = false; // a level is won once its chute has no kind left
        }
        // Set after the mode, the bonus flag and the chute are ready, so that the event is the
        // next thing to happen to the tower in this state.
        mTower->setState(c.from);
        send(c.type, c.player, 9, 9); // platform and slot 9 name nothing
        EXPECT_EQ(mTower->getState(), c.to) << c.what;
        // Back to mode 0 before the next row loads its level; only the event itself is meant to
        // run under the row's mode.
        gGame->setGameMode(0);
    }
}

// Sends two lost shapes, one with room in the meter and one with the meter full, then a further
// loss by hand. The result time must be taken at the loss that counts.
TEST_F(TowerEventsTest, APlayerLosesOnceAndTheFullMeterEndsTheLevelOnTheNextLostShape) {
    playTypes({kChuteE2, kStdE2, kTermE2});
    mTower->setState(VelbinTower::eDropping);
    // The result time checked at the end comes from this timer. 61.6 seconds must read as 1 minute
    // 2 seconds, so the fraction is not simply cut off, which would give 1 minute 1.
    mTower->mStartupTimer = 61.6f;
    CTowerEventLog log;
    send(eVelbinEventShapeLost, 0, 1, 0, 0);
    EXPECT_EQ(log.count(eVelbinEventLoseMeterFull), 0) << "the meter is not full";
    EXPECT_EQ(stat(eStatShapesLost), 1);
    EXPECT_EQ(stat(eStatShapesLostAllPlayers, -1), 1);
    // The meter is filled by hand, so the test does not depend on how many lost shapes the
    // difficulty allows.
    mTower->mLoseMeter = 1.0f;
    send(eVelbinEventShapeLost, 0, 1, 0, 0);
    // types() keeps the order in which the events were heard, not the order of the filter passed
    // to it, which is why the two lists differ. Each type appears once although a loss is also
    // sent by hand.
    send(eVelbinEventLevelLost, 0);
    // The log listens after the tower, so an event the tower raises reaches it first.
    EXPECT_EQ(log.types({53, 18, 46}), (std::vector<int>{46, 18, 53})) << "the second loss is vetoed";
    EXPECT_EQ(mTower->getState(), VelbinTower::ePostGameLostWaitForCollapse);
    EXPECT_EQ(mTower->mResultTime[0].mMinutes, 1);
    EXPECT_EQ(mTower->mResultTime[0].mSeconds, 2);
}

// A landing on the chute platform counts its shapes and its stack but gives no score and no
// charge. Elsewhere three shapes score 90, and the charge rises by one up to a limit of 9, 7 or 5
// for difficulty 0, 1 or 2. With difficulty 1, a charge of 6 becomes 7 and a charge of 7 stays
// there.
TEST_F(TowerEventsTest, ALandingCountsByPlatformAndTheChargeStopsAtItsLimit) {
    const struct {
        const char* what;
        int platform;
        int difficulty;
        int chargeBefore;
        int chargeAfter; // at release and in the early build, whose bar is full at one
        int earlyChargeAfter;
        bool scored;
    } cases[] = {
        {"the chute platform", 0, 1, 0, 0, 0, false},
        {"a standard platform", 1, 1, 0, 1, 1, true},
        {"one charge in", 1, 1, 1, 2, 1, true},
        {"difficulty 1 stops at 7", 1, 1, 7, 7, 7, true},
        {"difficulty 1 below its limit", 1, 1, 6, 7, 6, true},
        {"difficulty 0 stops at 9", 1, 0, 9, 9, 9, true},
        {"difficulty 2 stops at 5", 1, 2, 5, 5, 5, true},
    };
    for (const auto& c : cases) {
        playTypes({kChuteE2, kStdE2, kTermE2});
        // Cleared after the level is loaded and for every row, so the counts below are those of a
        // single landing. The charge the row starts from has to be set after this.
        gVelbinStats.clearAllStats();
        gGame->setDifficulty(c.difficulty);
        mTower->setState(VelbinTower::eDropping);
        gVelbinStats.setStat(eStatRaceCharge, c.chargeBefore, 0);
        // The event names the stack only by its index, so the stack must exist first. Its count of
        // three is what the shape statistic and the score are checked against.
        const int s = landedStack(c.platform, 1, 1, 3);
        send(eVelbinEventStackLanded, 0, s, c.platform, 1);
        EXPECT_EQ(stat(eStatShapesLanded), 3) << c.what;
        EXPECT_EQ(stat(eStatStacksLanded), 1) << c.what;
        EXPECT_EQ(stat(eStatStacksLandedThisFrame), 1) << c.what;
        EXPECT_EQ(stat(eStatScore), c.scored ? 90 : 0) << c.what;
        EXPECT_EQ(stat(eStatStacksLandedAllPlayersThisFrame, -1), c.scored ? 1 : 0) << c.what;
        // The early revision adds a charge only to an empty bar: 0 becomes 1, but 1 stays 1 and a
        // 6 set by hand stays 6.
        EXPECT_EQ(stat(eStatRaceCharge), isEarlyRevision() ? c.earlyChargeAfter : c.chargeAfter) << c.what;
    }
}

// A landing starts the environment's platform-hit effect at the slot it landed on, turned as the
// platform, in play and in the bonus stage alike.
TEST_F(TowerEventsTest, ALandingStartsThePlatformHitEffectAtItsSlot) {
    CFlarionRun effects;
    playTypes({kChuteE2, kStdE2, kTermE2});
    const char* hit = VelbinEnvironmentAssets::getEffectName(EnvironmentAsset::Effect::PlatformHit);
    ASSERT_NE(hit, nullptr);
    String error;
    // The effect file is written on the level's own disc, so the level has to be loaded before
    // this. It must be cached before the first landing, as the test needs an instance to find.
    ASSERT_TRUE(towerCacheTestEffect(mLevel->disc(), hit, error)) << static_cast<const char*>(error);
    VelbinPlatform* p = platform(1);
    // Turned about all three angles, so an effect left unturned, or turned by the heading alone,
    // would fail the orientation check.
    p->orient = CEulerAngles(0.2f, 0.7f, -0.1f);
    const struct {
        const char* what;
        VelbinTower::ETowerState state;
        int slot;
    } cases[] = {{"in play", VelbinTower::eDropping, 2}, {"in the bonus stage", VelbinTower::eBonusPlaying, 1}};
    for (const auto& c : cases) {
        mTower->setState(c.state);
        const int s = landedStack(1, c.slot, 1, 3);
        // Counted anew for each row because the first row's effect may still be alive; only the
        // increase of one matters.
        const int before = CFlarionRun::liveInstances();
        send(eVelbinEventStackLanded, 0, s, 1, c.slot);
        EXPECT_EQ(CFlarionRun::liveInstances(), before + 1) << c.what;
        const CEffectInstance* effect = towerNewestEffect(hit);
        ASSERT_NE(effect, nullptr) << c.what;
        // The distance between the two points is compared, which covers all three coordinates in
        // one check.
        EXPECT_NEAR((effect->mPosition - p->getCurPlatformSlotPos(PlatformSlot(c.slot))).length(), 0.0f, 1e-4f)
            << c.what;
        // Two rotations are equal when they move two non-parallel axes to the same place.
        // Comparing moved axes also avoids depending on how the effect stores its orientation.
        const CMatrix turned = GenMatrix(p->orient);
        for (const CVector& axis : {kUnitVectorY, CVector(0.0f, 0.0f, 1.0f)}) {
            EXPECT_NEAR((effect->mOrientation.xformB2I(axis) - turned.xformB2I(axis)).length(), 0.0f, 1e-5f) << c.what;
        }
    }
}

// A stack landing on an occupied slot of a turned platform merges into the stack there and keeps
// the radial position it fell in: the effect still starts at the slot the landing names.
TEST_F(TowerEventsTest, AMergingLandingStartsThePlatformHitEffectAtTheSlotItLandedOn) {
    CFlarionRun effects;
    playTypes({kChuteE2, kStdE2, kTermE2});
    const char* hit = VelbinEnvironmentAssets::getEffectName(EnvironmentAsset::Effect::PlatformHit);
    String error;
    ASSERT_TRUE(towerCacheTestEffect(mLevel->disc(), hit, error)) << static_cast<const char*>(error);
    mTower->setState(VelbinTower::eDropping);
    VelbinPlatform* p = platform(1);
    // One notch is enough to make the falling column and the slot number differ, so an effect
    // placed by the stack's column would appear at the wrong slot.
    p->mNotchAspect.rotate(1); // slots and columns no longer coincide
    const int slot = Velbin::eShapeSquare;
    const int r = ConvertToRP(PlatformSlot(slot), p).val();
    // Guards the test itself: if the column and the slot were equal, the position check at the end
    // could not tell one from the other.
    ASSERT_NE(r, slot);
    // Both stacks are of the kind that belongs to the slot, two shapes already there and one
    // falling in column r. The falling one starts at -0.05, so a single update is enough to land
    // it.
    const int below = landedStack(1, slot, slot, 2);
    const int falling = fallingStack(1, r, slot, 1, -0.05f);
    CTowerEventLog log;
    // Here the landing event comes from the airspace rather than from send(), so the slot it
    // carries is worked out by the game. The log must exist before this update to hear it.
    p->mAirspaces[r].update(1.0f / 30.0f);
    ASSERT_EQ(log.count(eVelbinEventStackLanded), 1);
    ASSERT_EQ(stack(falling).mState, VelbinStack::eStackMerging);
    // The stack that was there first keeps the slot; the falling one is only merging into it and
    // does not replace it.
    EXPECT_EQ(p->mLandedStacks[slot], below);
    const CEffectInstance* effect = towerNewestEffect(hit);
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR((effect->mPosition - p->getCurPlatformSlotPos(PlatformSlot(slot))).length(), 0.0f, 1e-4f);
}

// Two checks on one level. A lost shape queues creature attacks only when the odds are above zero
// and the event's p2 is set; a turn request is obeyed only from player 0 and only once play has
// begun.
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
            // Seeded before each try, so the twenty rolls use the same seeds, 1234 to 1253, in
            // every run and in every row.
            gRandomNumber = 1234u + unsigned(i);
            send(eVelbinEventShapeLost, 0, 1, 2, c.p2);
        }
        if (c.queued) {
            // At least 19 of the 20 tries, not all of them: even at odds of 100 the check leaves
            // room for one roll that misses.
            EXPECT_GE(log.count(eVelbinEventQueueCreatureAttack), 19) << c.odds;
        } else {
            EXPECT_EQ(log.count(eVelbinEventQueueCreatureAttack), 0) << c.odds << " " << c.p2;
        }
    }

    // A new log, so the counts start from zero. It stays in use to the end, which is why the last
    // check still expects 1: the turn sent during the count-in must add nothing.
    CTowerEventLog log;
    send(eVelbinEventTurnPlatformInPlay, 1, 1);
    EXPECT_EQ(log.count(eVelbinEventTurnPlatformByNotches), 0) << "another player's turn outside the race";
    EXPECT_EQ(stat(eStatTurnsRight, 1), 0) << "and no turn counted for that player";
    send(eVelbinEventTurnPlatformInPlay, 0, -1);
    ASSERT_EQ(log.count(eVelbinEventTurnPlatformByNotches), 1);
    EXPECT_EQ(stat(eStatTurnsLeft), 1);
    mTower->setState(VelbinTower::eTowerStartup);
    send(eVelbinEventTurnPlatformInPlay, 0, 1);
    EXPECT_EQ(log.count(eVelbinEventTurnPlatformByNotches), 1) << "no turns during the count-in";
}

// Adds what control events need to the base fixture: test screens, a controller for player 0, and
// copies of the input and the level index, which these tests overwrite freely.
class TowerControlEventsTest : public TowerEventsTest {
  protected:
    void SetUp() override {
        TowerEventsTest::SetUp();
        mSavedInput = *gVelbinInput;
        mSavedLevel = gGame->getCurrentLevelIndex();
        mScreens = std::make_unique<CTowerTestScreens>();
        gGame->getCurrentPlayerInfo(0).mController = 0;
    }
    void TearDown() override {
        mScreens.reset();
        gGame->setCurrentLevelIndex(mSavedLevel);
        *gVelbinInput = mSavedInput;
        TowerEventsTest::TearDown();
    }
    // Counts the actors in the game by walking its list. A test compares the number before and
    // after an event to show that nothing was added.
    int actors() const {
        int n = 0;
        for (CActor* a = mGame->getFirstActor(); a; a = a->getNextActorInSituation()) {
            ++n;
        }
        return n;
    }

    std::unique_ptr<CTowerTestScreens> mScreens;
    VelbinInput mSavedInput;
    int mSavedLevel = 0;
};

// Sends each raw control event and looks for the game event it turns into. The same button means
// different things by mode: the primary action throws a hammer in mode 0 and fires the race attack
// in mode 3. Inverting the turn swaps the sign, so a 1 becomes -1 and a -1 becomes 1.
TEST_F(TowerControlEventsTest, ControlsBecomeTurnsDropsHammersAndRaceAttacks) {
    playTypes({kChuteE2, kStdE2, kTermE2});
    mTower->setState(VelbinTower::eDropping);
    const struct {
        const char* what;
        int mode;
        int type;
        bool invert;
        bool busy;
        bool screenPaused;
        int raised;    // the event the control raises, 0 for none
        int direction; // its p0, for turns
    } cases[] = {
        {"turn one way", 0, eVelbinEventAltActionPressed, false, false, false, eVelbinEventTurnPlatformInPlay, 1},
        {"turn the other way", 0, eVelbinEventAction6Pressed, false, false, false, eVelbinEventTurnPlatformInPlay, -1},
        {"turn inverted", 0, eVelbinEventAltActionPressed, true, false, false, eVelbinEventTurnPlatformInPlay, -1},
        {"the other turn inverted", 0, eVelbinEventAction6Pressed, true, false, false, eVelbinEventTurnPlatformInPlay,
         1},
        {"drop control", 0, eVelbinEventDownActionPressed, false, false, false, eVelbinEventDropRequest, 0},
        {"the other drop control", 0, eVelbinEventAction5Pressed, false, false, false, eVelbinEventDropRequest, 0},
        {"drop control on a paused screen", 0, eVelbinEventDownActionPressed, false, false, true, 0, 0},
        {"hammer control", 0, eVelbinEventPrimaryActionPressed, false, false, false, eVelbinEventThrowHammer, 0},
        {"hammer control with a busy hand", 0, eVelbinEventPrimaryActionPressed, false, true, false, 0, 0},
        {"hammer control on a paused screen", 0, eVelbinEventPrimaryActionPressed, false, false, true, 0, 0},
        {"attack control in the race", 3, eVelbinEventPrimaryActionPressed, false, false, false,
         eVelbinEventFireRaceAttack, 0},
    };
    // Only these four types are compared, so the control event itself and anything else the tower
    // raises do not disturb the result. A row expecting 0 must produce none of the four.
    const std::vector<int> raised = {eVelbinEventTurnPlatformInPlay, eVelbinEventDropRequest, eVelbinEventThrowHammer,
                                     eVelbinEventFireRaceAttack};
    // The level is loaded once for all rows, so every row sets the mode, both input flags, the
    // charge bar and the screen again; a value left out would carry over from the row before.
    for (const auto& c : cases) {
        gGame->setGameMode(c.mode);
        gVelbinInput->mInvertTurn[0] = c.invert;
        gVelbinInput->mOpenHand[0] = c.busy;
        // Filled again for each row, because an attack that is let go moves the bar on from state
        // 2.
        mTower->mChargeBarState = 2; // full: the race tower lets an attack go
        VelbinGameScreenBase screen;
        screen.mPaused = c.screenPaused;
        // The current screen points at a local object of this pass through the loop.
        mScreens->mCurScreen = &screen;
        CTowerEventLog log;
        send(c.type, 0);
        // Cleared before the checks, since a failed assertion or the continue leaves this scope
        // and would otherwise keep a pointer to a destroyed screen.
        mScreens->mCurScreen = nullptr;
        const std::vector<int> got = log.types(raised);
        if (c.raised == 0) {
            EXPECT_EQ(got, std::vector<int>{}) << c.what;
            continue;
        }
        ASSERT_FALSE(got.empty()) << c.what;
        // Only the first match is compared: handling one of these events may raise another of the
        // four after it.
        EXPECT_EQ(got.front(), c.raised) << c.what;
        for (const VelbinEvent& ev : log.mEvents) {
            if (ev.type == c.raised) {
                EXPECT_EQ(ev.player, 0) << c.what;
                if (c.raised == eVelbinEventTurnPlatformInPlay) {
                    EXPECT_EQ(ev.p0, c.direction) << c.what;
                }
                break;
            }
        }
    }
}

// Tries one throw per row for the first or the second player, with the level and mode deciding
// whether it is allowed. A refused throw must change nothing: the hammer stays available, the
// statistic stays 0 and the timer stays at 0.
TEST_F(TowerControlEventsTest, AHammerIsThrownAlongThePointerFromLevelTwentyOrInPartyPlay) {
    playTypes({kChuteE2, kStdE2, kTermE2});
    mTower->setState(VelbinTower::eDropping);
    // Two players, both allowed hammers; before level 20 the release holds back everyone outside
    // party play, the early build the first player only, in every mode.
    signIn({0, 1});
    mTower->mEveryoneCanThrowHammers = true;
    // Either controller may be the first player's, so rows say first or second instead of a
    // number. The second is 1 - first: if the first is 1, the second is 0.
    const int first = gGame->getFirstPlayerController();
    ASSERT_TRUE(first == 0 || first == 1);
    for (int p = 0; p < 2; ++p) {
        gVelbinInput->mRayOrigin[p] = CVector(1.0f, 2.0f, 3.0f);
        gVelbinInput->mRayDir[p] = CVector(0.0f, 0.0f, 1.0f);
    }
    const struct {
        const char* what;
        int mode;
        int level;
        bool second; // the player on the other controller than the game's first player's
        bool thrown;
        bool earlyThrown;
    } cases[] = {
        {"level 19", 0, 19, false, false, false},
        {"level 20", 0, 20, false, true, true},
        {"party play on level 3", 2, 3, false, true, false},
        {"the second player on level 0", 1, 0, true, false, true},
        {"the second player in party play on level 0", 2, 0, true, true, true},
    };
    for (const auto& raw : cases) {
        // The row with its player resolved to a controller number, which is known only once the
        // players have signed in.
        struct {
            const char* what;
            int mode;
            int level;
            int player;
        } c = {raw.what, raw.mode, raw.level, raw.second ? 1 - first : first};
        const bool thrown = isEarlyRevision() ? raw.earlyThrown : raw.thrown;
        gGame->setGameMode(c.mode);
        gGame->setCurrentLevelIndex(c.level);
        // No hammer in flight, one available and the timer at zero, so neither an earlier throw
        // nor an empty hand can be what stops this one.
        mTower->mThrownHammers.n(0);
        mTower->mHammersAvailable[c.player] = 1;
        gVelbinStats.clearAllStats();
        gVelbinInput->mHammerTimer[c.player] = 0.0f;
        send(eVelbinEventThrowHammer, c.player);
        ASSERT_EQ(mTower->mThrownHammers.mCount, thrown ? 1 : 0) << c.what;
        EXPECT_EQ(mTower->mHammersAvailable[c.player], thrown ? 0 : 1) << c.what;
        EXPECT_EQ(gVelbinStats.getStat(eStatHammersThrown, c.player), thrown ? 1 : 0) << c.what;
        EXPECT_FLOAT_EQ(gVelbinInput->mHammerTimer[c.player], thrown ? 0.7f : 0.0f) << c.what;
        if (thrown) {
            const VelbinTower::ThrowingHammer& h = mTower->mThrownHammers[0];
            // The ray starts at (1, 2, 3) and points along z, so the hammer begins at z = 3 + 15 =
            // 18 with y still 2. Its whole speed of 125 is along z as well.
            EXPECT_FLOAT_EQ(h.mPos.z, 18.0f) << "15 along the ray";
            EXPECT_FLOAT_EQ(h.mPos.y, 2.0f);
            EXPECT_FLOAT_EQ(h.mVel.z, 125.0f);
            EXPECT_EQ(h.mPlayer, c.player);
            send(eVelbinEventThrowHammer, c.player);
            EXPECT_EQ(mTower->mThrownHammers.mCount, 1) << "one hammer in hand";
        }
    }
}

// Both players have a charge, 5 and 6, so emptying the wrong one would show. An attack by player 1
// must leave this tower's bar and both that player's charge and state 2 as they were.
TEST_F(TowerControlEventsTest, TheRaceAttackEmptiesTheChargeOfThisTowersPlayerOnly) {
    playTypes({kChuteE2, kStdE2, kTermE2});
    gGame->setGameMode(3);
    mTower->setState(VelbinTower::eDropping);
    mTower->mChargeBarState = 2;
    gVelbinStats.setStat(eStatRaceCharge, 5, 0);
    gVelbinStats.setStat(eStatRaceCharge, 6, 1);
    send(eVelbinEventFireRaceAttack, 1);
    EXPECT_EQ(mTower->mChargeBarState, 2) << "the other tower's attack";
    EXPECT_EQ(stat(eStatRaceCharge, 1), 6);
    // Given a value other than zero so that the reset to 0 on firing can be seen.
    mTower->mChargeBarTimer = 0.4f;
    send(eVelbinEventFireRaceAttack, 0);
    EXPECT_EQ(stat(eStatRaceCharge), 0);
    EXPECT_EQ(stat(eStatRaceAttacksFired), 1);
    EXPECT_EQ(mTower->mChargeBarState, 3);
    EXPECT_EQ(mTower->mChargeBarTimer, 0.0f);
    // The bar is now in state 3, and only state 2 lets an attack go, so the count of attacks stays
    // at 1.
    send(eVelbinEventFireRaceAttack, 0);
    EXPECT_EQ(stat(eStatRaceAttacksFired), 1) << "the bar is no longer full";
}

// Covers three ways to fail: a slot that exists but gets no creature, a slot number too high, and
// a platform that does not exist. Each must leave a message naming the platform and slot, and the
// number of actors unchanged.
TEST_F(TowerControlEventsTest, ACreatureThatCannotBeMadeIsReportedAndPlacesNothing) {
    playTypes({kChuteE2, kStdE2, kTermE2});
    mTower->setState(VelbinTower::eTowerStartup); // every slot takes creatures
    const int before = actors();
    const struct {
        int platform;
        int slot;
        const char* message;
    } cases[] = {{1, 2, "can't place a creature on platform 1 slot 2"},
                 {1, 7, "no slot 7 on platform 1"},
                 {8, 0, "no slot 0 on platform 8"}};
    for (const auto& c : cases) {
        // One capture per row, so a message from an earlier row can't satisfy this one.
        CReportCapture report;
        send(eVelbinEventPlaceCreature, 0, c.platform, c.slot);
        EXPECT_NE(report.text().find(c.message), std::string::npos) << report.text();
        EXPECT_EQ(actors(), before) << c.message;
    }
}

// The stacks are on different platforms, one falling with three shapes and one landed with two, so
// both ways a stack can be held are covered. The event is sent first with the collapse switched
// off, which must leave them alone, then with it on.
TEST_F(TowerControlEventsTest, AfterTheCollapseNoStackIsLeft) {
    playTypes({kChuteE2, kStdE2, kStdE2, kTermE2});
    mTower->setState(VelbinTower::ePostGameLostWaitForCollapse);
    const int falling = fallingStack(1, 0, 0, 3, 4.0f);
    const int landed = landedStack(2, 1, 1, 2);
    mTower->mCollapseOnLoss = false;
    send(eVelbinEventAfterCollapse, 0);
    EXPECT_EQ(stack(falling).mCount, 3) << "vetoed without the collapse";
    mTower->mCollapseOnLoss = true;
    send(eVelbinEventAfterCollapse, 0);
    EXPECT_EQ(stack(falling).mCount, 0);
    EXPECT_EQ(stack(landed).mCount, 0);
    EXPECT_EQ(stack(landed).mDisplayedCount, 0);
    // -1 marks a slot with no stack; the platform must let go of the index as well as the stack
    // losing its shapes.
    EXPECT_EQ(platform(2)->mLandedStacks[1], -1);
    const VelbinAirspace& air = platform(1)->mAirspaces[0];
    // The column's entry may be gone already or only marked for removal, to be taken out later, so
    // both count as having left.
    const int entry = air.find(VelbinAirspace::eAirspaceStack, falling);
    EXPECT_TRUE(entry < 0 || air.getObj(entry).mMarkedForRemoval) << "the falling stack leaves its column";
}

} // namespace

// A return request checks the net pool, the mode and the state it came from. One shape in the pool
// holds the tower back in mode 0 but not in mode 3.
TEST_F(TowerEventsTest, TheReturnToTheChuteWaitsForAShapeStillNettableOutsideTheRace) {
    // After a rise the release goes straight back, the early build waits as well.
    const struct {
        const char* what;
        int mode;
        bool shapeInPool;
        VelbinTower::ETowerState from;
        VelbinTower::ETowerState to;
        VelbinTower::ETowerState earlyTo;
    } cases[] = {
        {"a shape still in the net pool", 0, true, VelbinTower::eChuteActive, VelbinTower::eWaitForNetObjects,
         VelbinTower::eWaitForNetObjects},
        {"the race does not wait for nets", 3, true, VelbinTower::eChuteActive, VelbinTower::eReturningToChute,
         VelbinTower::eReturningToChute},
        {"nothing left to catch", 0, false, VelbinTower::eChuteActive, VelbinTower::eReturningToChute,
         VelbinTower::eReturningToChute},
        {"a shape in the pool after a rise", 0, true, VelbinTower::eRising, VelbinTower::eReturningToChuteFromRising,
         VelbinTower::eWaitForNetObjects},
        {"nothing to catch after a rise", 0, false, VelbinTower::eRising, VelbinTower::eReturningToChuteFromRising,
         VelbinTower::eReturningToChuteFromRising},
    };
    for (const auto& c : cases) {
        const VelbinTower::ETowerState to = isEarlyRevision() ? c.earlyTo : c.to;
        playTypes({kChuteE2, kStdE2, kTermE2});
        gGame->setGameMode(c.mode);
        // The pool is global, so it is emptied before the row fills it. The shape added next is
        // then expected at index 0.
        gNettableObjectPool.clear();
        if (c.shapeInPool) {
            ASSERT_EQ(gNettableObjectPool.Add(CVector(0.0f, 5.0f, 0.0f), 1.0f, eNettableShape, {}), 0);
        }
        mTower->setState(c.from);
        CTowerEventLog log;
        send(eVelbinEventReturnToChute, 0, 1);
        EXPECT_EQ(mTower->getState(), to) << c.what;
        // Both sides are truth values: no random platform turn may be raised if the tower waits,
        // and at least one must be raised if it goes straight back.
        EXPECT_EQ(log.count(eVelbinEventRandomPlatformTurn) == 0, to == VelbinTower::eWaitForNetObjects) << c.what;
        gNettableObjectPool.clear();
        gGame->setGameMode(0);
    }
}

// The early build's wait after a rise: two seconds however soon the shapes are netted, then back
// as from a rise (rail 4); a second return ends the wait at once.
TEST_F(TowerEventsTest, TheEarlyWaitAfterARiseLastsTwoSecondsOrUntilTheNextReturn) {
    if (!isEarlyRevision()) {
        GTEST_SKIP() << "the release never waits after a rise";
    }
    const struct {
        const char* what;
        bool secondReturn;
        VelbinTower::ETowerState to;
        int rail;
    } cases[] = {
        {"the wait runs out", false, VelbinTower::eReturningToChuteFromRising, VelbinTower::eReturnFromButterflyRail},
        {"a second return while waiting", true, VelbinTower::eReturningToChute, VelbinTower::eReturnRail},
    };
    // Both rows share the same start, a wait entered after a rise, and differ only in how it ends.
    // The camera rail is checked too, because it shows whether the tower still treats the return
    // as one from a rise.
    for (const auto& c : cases) {
        playTypes({kChuteE2, kStdE2, kTermE2});
        gNettableObjectPool.clear();
        ASSERT_EQ(gNettableObjectPool.Add(CVector(0.0f, 5.0f, 0.0f), 1.0f, eNettableShape, {}), 0);
        mTower->setState(VelbinTower::eRising);
        mTower->mCamRailType = VelbinTower::eButterflyRail; // as the rise put it
        send(eVelbinEventReturnToChute, 0, 1);
        ASSERT_EQ(mTower->getState(), VelbinTower::eWaitForNetObjects) << c.what;
        EXPECT_EQ(mTower->mNetWaitTime, 0.0f);
        gNettableObjectPool.clear(); // the last shape is netted at once
        // The timer is set by hand to test the limit without running two seconds of frames. A step
        // of 0.1 from 1.9 still leaves the tower waiting although the pool is empty; the same step
        // from 2.0 ends the wait.
        mTower->mNetWaitTime = 1.9f;
        mTower->updateState(0.1f);
        EXPECT_EQ(mTower->getState(), VelbinTower::eWaitForNetObjects) << c.what;
        if (c.secondReturn) {
            // The second request skips the rest of the wait and counts as an ordinary return, with
            // its own state and rail, even though the tower had risen before.
            send(eVelbinEventReturnToChute, 0, 1);
        } else {
            mTower->mNetWaitTime = 2.0f;
            mTower->updateState(0.1f);
        }
        EXPECT_EQ(mTower->getState(), c.to) << c.what;
        EXPECT_EQ(mTower->mCamRailType, c.rail) << c.what;
    }
}
