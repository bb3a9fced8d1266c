// The tower's vetoes on written tower levels: the rules by state, the chute's spawn onto platform
// 1 only, creature attacks and bursts, the trapdoors' match request on every ask, the return to
// the chute, the ends of the level, hammer throws with the overlays and the cinematic bars, the
// race attack and the race gate, and a platform without a script machine.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_cine_bars.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_test_screens.h"
#include "tools/content/kelvo_asm.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int kChuteV = eTowerPlatChute;
constexpr int kStdV = eTowerPlatStandard;
constexpr int kTermV = eTowerPlatTerminal;

// Every event as it is asked, before any listener after it can veto it: registered before the
// level's actors, it is asked first.
class CVetoAskLog : public VelbinEventListener {
  public:
    // Left empty because the log is about asking, not about what happens: an event that is asked
    // and then vetoed still counts here.
    void doEvent(const VelbinEvent&) override {}
    // Answers true so that the log itself vetoes nothing and the listeners after it are still
    // asked. The event is stored as a copy, so it can be inspected after the ask is over.
    bool allowEvent(const VelbinEvent& ev) override {
        mAsked.push_back(ev);
        return true;
    }
    // Counts from the log's construction on. Nothing resets it, so a test expects running totals
    // (1, 2, 3 after three asks) rather than the asks since its last check.
    int count(int type) const {
        int n = 0;
        for (const VelbinEvent& ev : mAsked) {
            n += ev.type == type;
        }
        return n;
    }
    std::vector<VelbinEvent> mAsked;
};

// Fixture for asking the tower whether it would allow an event in a state the test has written by
// hand. The statistics, the input, the level index, the position of the cinematic bars and the
// screen manager outlive a test, so they are saved or replaced in SetUp and put back in TearDown.
class TowerVetoesTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        // The copy has to be taken before the clear, or TearDown would restore zeroes. Starting
        // from cleared statistics matters to the tests: the reload rule, for example, looks at a
        // count of stacks and the loss rule at whether the player has already lost.
        mSavedStats = gVelbinStats;
        gVelbinStats.clearAllStats();
        mSavedCineBars = CTowerCineBars::position();
        mSavedLevel = gGame->getCurrentLevelIndex();
        // The whole input object is copied by value, so a test may set hand flags and leave them
        // set.
        mSavedInput = *gVelbinInput;
        mScreens = std::make_unique<CTowerTestScreens>();
    }
    void TearDown() override {
        // Goes first: destroying the test's screen manager makes the previous one current again
        // before the rest of the game state is restored.
        mScreens.reset();
        *gVelbinInput = mSavedInput;
        gGame->setCurrentLevelIndex(mSavedLevel);
        CTowerCineBars::position() = mSavedCineBars;
        // The mode is set to 0 outright rather than restored from a saved value. This also covers
        // a test that stops early while it is still in race mode 3.
        gGame->setGameMode(0);
        gVelbinStats = mSavedStats;
        CTowerPlayFixture::TearDown();
    }
    // Asks the tower directly instead of going through gVelbinEvents, so the answer is the tower's
    // own and the event is not carried out. Asking is not free of effects, though: the trapdoor
    // question raises a match request and can set off a springboard. The player defaults to 0, the
    // tower's own.
    bool allowed(int type, int p0 = 0, int p1 = 0, int player = 0) {
        const VelbinEvent ev = {type, player, p0, p1, 0, 4};
        return mTower->allowEvent(ev);
    }
    // A tower of chute, three standard platforms and the terminal, with platform 1 in play.
    VelbinTower* playFive(const std::vector<std::pair<int, CLevelFileWriter::Pairs>>& rows = {}) {
        // The platform indices are 0 for the chute, 1 to 3 for the standard platforms and 4 for
        // the terminal. Tests use 9 where they need a platform that does not exist. The rows
        // override level properties by platform index.
        return playTypes({kChuteV, kStdV, kStdV, kStdV, kTermV}, {}, rows);
    }

    std::unique_ptr<CTowerTestScreens> mScreens;
    VelbinStats mSavedStats;
    VelbinInput mSavedInput;
    float mSavedCineBars = 0.0f;
    int mSavedLevel = 0;
};

// Walks one tower through a table of states and event types. The tower is not rebuilt between
// rows, so a row must depend on nothing but its state, its type and p0. Platform 1 stays in play
// throughout, which is why a random turn is refused for p0 1 and allowed for 2.
TEST_F(TowerVetoesTest, RulesThatLookAtTheStateAlone) {
    playFive();
    const struct {
        const char* what;
        VelbinTower::ETowerState state;
        int type;
        int p0;
        bool allowed;
    } cases[] = {
        {"drop while the chute is active", VelbinTower::eChuteActive, 3, 0, false},
        {"drop once the chute is spent", VelbinTower::eDropping, 3, 0, true},
        {"chute stack from platform 0", VelbinTower::eChuteActive, 4, 0, true},
        {"chute stack from platform 1", VelbinTower::eChuteActive, 4, 1, false},
        {"chute stack while dropping", VelbinTower::eDropping, 4, 0, false},
        {"start dropping from platform 0", VelbinTower::eChuteActive, 8, 0, true},
        {"start dropping from platform 1", VelbinTower::eChuteActive, 8, 1, false},
        {"reload with nothing through the trapdoors", VelbinTower::eReturningToChute, 10, 0, true},
        {"random turn of the platform in play", VelbinTower::eDropping, 15, 1, false},
        {"random turn of another platform", VelbinTower::eDropping, 15, 2, true},
        {"random turn of a missing platform", VelbinTower::eDropping, 15, 9, true},
        {"turn request in the count-in", VelbinTower::eTowerStartup, 22, 1, false},
        {"turn request in play", VelbinTower::eDropping, 22, 1, true},
        {"drop request in the count-in", VelbinTower::eTowerStartup, 23, 0, false},
        {"drop request in play", VelbinTower::eChuteActive, 23, 0, true},
        {"rotation while preparing the trapdoors", VelbinTower::ePrepareTrapdoors, 24, 1, false},
        {"rotation while dropping", VelbinTower::eDropping, 24, 1, true},
        {"release of rising stacks while rising", VelbinTower::eRising, 37, 2, true},
        {"release of rising stacks while dropping", VelbinTower::eDropping, 37, 2, false},
        {"knock-off", VelbinTower::eTowerStartup, 42, 1, true},
        {"after the collapse", VelbinTower::ePostGameLostIdle, 47, 0, true},
        {"lose meter full", VelbinTower::eTowerStartup, 53, 0, true},
        {"turn control in the count-in", VelbinTower::eTowerStartup, 58, 0, false},
        {"hammer control in the count-in", VelbinTower::eTowerStartup, 59, 0, false},
        {"control 63 in the count-in", VelbinTower::eTowerStartup, 63, 0, false},
        {"control 65 in the count-in", VelbinTower::eTowerStartup, 65, 0, false},
        {"control 64 is never vetoed", VelbinTower::eTowerStartup, 64, 0, true},
        {"turn control in play", VelbinTower::eChuteActive, 58, 0, true},
        {"gesture in the count-in", VelbinTower::eTowerStartup, 70, 0, false},
        {"gesture in play", VelbinTower::eDropping, 70, 0, true},
        {"a type above 70", VelbinTower::eTowerStartup, 74, 0, true},
    };
    for (const auto& c : cases) {
        mTower->setState(c.state);
        EXPECT_EQ(allowed(c.type, c.p0), c.allowed) << c.what;
    }
    // The table has just allowed gestures and turn requests in this same state, so a refusal here
    // can come from the pause alone.
    mTower->setState(VelbinTower::eDropping);
    mTower->pauseGameplay();
    EXPECT_FALSE(allowed(eVelbinEventShake)) << "gesture while paused";
    EXPECT_FALSE(allowed(eVelbinEventTurnPlatformInPlay, 1)) << "turn request while paused";
    mTower->unpauseGameplay();
    gVelbinStats.setStat(eStatStacksThroughTrapdoorThisFrame, 1, 0);
    EXPECT_FALSE(allowed(eVelbinEventReloadChute)) << "stacks went through this frame";
    // For the butterfly events p1 picks the butterfly, here number 2. A request is refused when
    // the butterfly is already doing what it asks for, and the opposite request is allowed, so
    // both directions are tried in both states.
    mTower->mButterflies[2].mState = VelbinTower::Butterfly::eFlyingToStack;
    EXPECT_FALSE(allowed(eVelbinEventButterflyGoes, 1, 2)) << "already flying to a stack";
    EXPECT_TRUE(allowed(eVelbinEventButterflyLetsGo, 1, 2));
    mTower->mButterflies[2].mState = VelbinTower::Butterfly::eFlyingBack;
    EXPECT_TRUE(allowed(eVelbinEventButterflyGoes, 1, 2));
    EXPECT_FALSE(allowed(eVelbinEventButterflyLetsGo, 1, 2)) << "already flying back";
    mTower->mCollapseOnLoss = false;
    EXPECT_FALSE(allowed(eVelbinEventAfterCollapse));
}

TEST_F(TowerVetoesTest, TheChuteFiresOnlyOntoPlatformOneWhileTheRestOfTheTowerIsStill) {
    playFive();
    // Puts back the conditions a spawn needs: chute active, platform 1 in play, no boss holding
    // the chute, a stack left in the burst and a timer that has run out (0 counts as run out).
    // Cases below break one of these and call it again, so that a refusal has one cause. It does
    // not touch stacks already in the air or the kinds of shape still in play.
    const auto ready = [this]() {
        mTower->setState(VelbinTower::eChuteActive);
        mTower->mCurPlatformIdx = 1;
        mTower->mChuteHeld = false;
        mTower->mChute.mStacksLeftInBurst = 1;
        mTower->mChute.mSpawnTimer = 0.0f;
    };
    ready();
    EXPECT_TRUE(allowed(eVelbinEventChuteSpawnTick));
    EXPECT_FALSE(allowed(eVelbinEventChuteSpawnTick, 1)) << "p0 names the chute platform";
    mTower->mCurPlatformIdx = 2;
    EXPECT_FALSE(allowed(eVelbinEventChuteSpawnTick)) << "platform 2 in play";
    ready();
    mTower->mChuteHeld = true;
    EXPECT_FALSE(allowed(eVelbinEventChuteSpawnTick)) << "a boss holds the chute";
    ready();
    mTower->mChute.mSpawnTimer = 0.5f;
    EXPECT_FALSE(allowed(eVelbinEventChuteSpawnTick)) << "the timer still runs";
    ready();
    mTower->setState(VelbinTower::eDropping);
    EXPECT_FALSE(allowed(eVelbinEventChuteSpawnTick)) << "not chute-active";

    // A stack in the air of the platform in play does not hold the chute; one further down does.
    ready();
    fallingStack(1, 0, 0, 1, 5.0f);
    // No frame update runs in this test, so the platform's scan is called by hand after a stack
    // has been put in the air. The same holds wherever a falling stack is added below.
    platform(1)->scanForClosestStacks();
    EXPECT_TRUE(allowed(eVelbinEventChuteSpawnTick)) << "mid-air on platform 1";
    fallingStack(3, 2, 2, 1, 5.0f);
    platform(3)->scanForClosestStacks();
    EXPECT_FALSE(allowed(eVelbinEventChuteSpawnTick)) << "mid-air on platform 3";
    EXPECT_FALSE(allowed(eVelbinEventPrepareTrapdoors)) << "mid-air shapes hold the trapdoors";
    EXPECT_FALSE(allowed(eVelbinEventEndRising)) << "mid-air shapes hold the end of the rise";

    ready();
    for (bool& inPlay : mTower->mChute.mShapeInPlay) {
        inPlay = false;
    }
    mTower->mChute.mStacksLeftInBurst = 1;
    EXPECT_FALSE(allowed(eVelbinEventChuteSpawnTick)) << "no kind left";
}

TEST_F(TowerVetoesTest, CreatureAttacksAndPlacesFollowTheBurstsTheStateAndThePlatform) {
    // Platforms 20 apart: room for a pile of creatures on an empty slot.
    std::vector<std::pair<int, CLevelFileWriter::Pairs>> spread;
    for (int i = 0; i < 5; ++i) {
        // Platform i goes to height -20 * i, with its camera at the same height and 20 back.
        // Platform 3, for instance, gets pos "0, -60, 0" and mCamPos "0, -60, -20". The room
        // calculations further down rely on this spacing.
        const std::string y = std::to_string(-20 * i);
        spread.push_back({i, {{"pos", "0, " + y + ", 0"}, {"mCamPos", "0, " + y + ", -20"}}});
    }
    playFive(spread);

    mTower->setState(VelbinTower::eDropping);
    // With more than one stack per burst, platform 1 is closed to attacks: bursts of 2 and 3 are
    // refused there, a burst of 1 is allowed, and a burst of 2 is still allowed on platform 2.
    // Platform 1 is the one the chute drops onto.
    const struct {
        int burst;
        int platform;
        bool allowed;
    } attacks[] = {{2, 1, false}, {2, 2, true}, {1, 1, true}, {3, 1, false}};
    for (const auto& c : attacks) {
        mTower->mChute.mStacksPerBurst = c.burst;
        EXPECT_EQ(allowed(eVelbinEventQueueCreatureAttack, c.platform, 0), c.allowed) << c.burst << " " << c.platform;
    }
    mTower->mChute.mStacksPerBurst = 1;
    mTower->setState(VelbinTower::eBonusPlaying);
    EXPECT_FALSE(allowed(eVelbinEventQueueCreatureAttack, 2, 0)) << "no attacks in the bonus stage";

    // The chute platform takes creatures during the count-in but not in play. Slots run from 0 to
    // 3, so slot 4 is the first one out of range.
    const struct {
        const char* what;
        VelbinTower::ETowerState state;
        int platform;
        int slot;
        bool allowed;
    } places[] = {
        {"the chute platform during the count-in", VelbinTower::eTowerStartup, 0, 0, true},
        {"the chute platform in play", VelbinTower::eDropping, 0, 0, false},
        {"the terminal", VelbinTower::eDropping, 4, 0, false},
        {"a standard platform", VelbinTower::eDropping, 2, 1, true},
        {"after the loss", VelbinTower::ePostGameLostWaitForCollapse, 2, 1, false},
        {"a missing platform", VelbinTower::eDropping, 9, 1, false},
        {"a slot past the ring", VelbinTower::eDropping, 2, 4, false},
    };
    for (const auto& c : places) {
        mTower->setState(c.state);
        EXPECT_EQ(allowed(eVelbinEventPlaceCreature, c.platform, c.slot), c.allowed) << c.what;
    }
    // A stack falling onto the slot's column, or one landed that fills its half of the path.
    mTower->setState(VelbinTower::eDropping);
    // Slot 1 is converted for platform 2 first, so that the stack comes down on the very slot the
    // event names.
    const int r = ConvertToRP(PlatformSlot(1), platform(2)).val();
    fallingStack(2, r, 1, 1, 5.0f);
    platform(2)->scanForClosestStacks();
    EXPECT_FALSE(allowed(eVelbinEventPlaceCreature, 2, 1)) << "under a falling stack";
    // Twelve shapes of 1.04 stand 12.48 high, more than the 10 that is half of the 20 between
    // platforms.
    landedStack(3, 1, 1, 12);
    EXPECT_FALSE(allowed(eVelbinEventPlaceCreature, 3, 1)) << "a landed stack over half the path high";
    // Shapes 1.04 high on a path of 20: five leave 14.8 free, six only 13.76 of the 14.6 needed.
    landedStack(3, 2, 2, 5);
    EXPECT_TRUE(allowed(eVelbinEventPlaceCreature, 3, 2)) << "five shapes leave room";
    landedStack(3, 3, 3, 6);
    EXPECT_FALSE(allowed(eVelbinEventPlaceCreature, 3, 3)) << "six shapes leave too little";
    // Slots 1, 2 and 3 of this platform now hold stacks, yet slot 0 is still allowed: room is
    // judged for the slot asked about, not for the platform as a whole.
    EXPECT_TRUE(allowed(eVelbinEventPlaceCreature, 3, 0)) << "an empty slot";
}

TEST_F(TowerVetoesTest, AskingToOpenTheTrapdoorsRaisesTheMatchOnEveryAskWhileThePlatformTurns) {
    // Has to be built before playFive creates the level. If it registered after the platforms, one
    // of them could veto a match request before the log was asked, and the count would come up
    // short.
    CVetoAskLog asked;
    playFive({{2, {{"mRotToMatch", "1"}}}});
    mTower->mCurPlatformIdx = 2;
    mTower->setState(VelbinTower::ePrepareTrapdoors);
    VelbinPlatform* current = platform(2);
    // The trapdoors wait until the state timer has passed this delay: 0.2 is short of 0.5 and is
    // refused, while the 1.0 set below is past it.
    current->mTDDelay = 0.5f;
    mTower->mStateTimer = 0.2f;
    EXPECT_FALSE(allowed(eVelbinEventOpenTrapdoors)) << "the trapdoor delay runs";
    EXPECT_EQ(asked.count(eVelbinEventTurnToNeighbour), 0) << "the delay comes before the match";

    mTower->mStateTimer = 1.0f;
    // Starts a turn of one notch. No frames run, so the turn makes no progress and all three asks
    // below find the platform still turning.
    current->mNotchAspect.rotate(1);
    for (int ask = 1; ask <= 3; ++ask) {
        EXPECT_FALSE(allowed(eVelbinEventOpenTrapdoors)) << "still turning, ask " << ask;
        EXPECT_EQ(asked.count(eVelbinEventTurnToNeighbour), ask);
    }
    const VelbinEvent& match = asked.mAsked.back();
    EXPECT_EQ(match.type, eVelbinEventTurnToNeighbour);
    EXPECT_EQ(match.p0, 2);
    EXPECT_EQ(match.p1, 1) << "1 matches the platform above";
    // Finishes the turn by hand. The angle and the flag are changed together so that the platform
    // reads as fully at rest, whichever of the two is looked at.
    current->mNotchAspect.mCurAngle = current->mNotchAspect.mTargetAngle;
    current->mNotchAspect.mRotating = false;
    EXPECT_TRUE(allowed(eVelbinEventOpenTrapdoors));
    EXPECT_EQ(asked.count(eVelbinEventTurnToNeighbour), 4) << "raised whatever the answer";

    current->mRotToMatch = 2;
    // The answer is ignored on purpose: the ask is made for the match request it raises, whose p1
    // is read from the log on the next line.
    allowed(eVelbinEventOpenTrapdoors);
    EXPECT_EQ(asked.mAsked.back().p1, 3) << "any other value matches the platform below";
}

// The springboard goes from 0 (down) through 1 (rising) to 2 (raised). The question about the
// trapdoors is itself what moves it from 0 to 1, so a second ask is not the same as the first. The
// step to 2 is written by hand because no frames run here.
TEST_F(TowerVetoesTest, ASpringboardIsTriggeredByTheAskAndHoldsTheTrapdoorsWhileItRises) {
    playFive({{1, {{"mIsSpringBoard", "1"}, {"mTDS", "2"}}}});
    mTower->setState(VelbinTower::ePrepareTrapdoors);
    // Far beyond any trapdoor delay in this level, so the answers below depend on the springboard
    // and not on the timer.
    mTower->mStateTimer = 10.0f;
    VelbinPlatform* board = platform(1);
    EXPECT_TRUE(allowed(eVelbinEventOpenTrapdoors)) << "no slot heavy enough: it stays down";
    EXPECT_EQ(board->mSpringboardState, 0);
    // Two shapes on one slot reach the mTDS of 2 given to this platform, which is what makes the
    // slot heavy enough to trigger the board.
    landedStack(1, 2, 2, 2);
    EXPECT_FALSE(allowed(eVelbinEventOpenTrapdoors)) << "triggered: rising into position";
    EXPECT_EQ(board->mSpringboardState, 1);
    EXPECT_FALSE(allowed(eVelbinEventOpenTrapdoors)) << "still rising";
    board->mSpringboardState = 2;
    EXPECT_TRUE(allowed(eVelbinEventOpenTrapdoors)) << "raised";
    EXPECT_EQ(board->mSpringboardState, 2) << "a raised board is not triggered again";
}

TEST_F(TowerVetoesTest, TheReturnToTheChuteWaitsForTheAirAndThePlatformAndNeverEndsALevel) {
    playFive();
    const struct {
        VelbinTower::ETowerState state;
        bool allowed;
    } states[] = {
        {VelbinTower::eChuteActive, true},
        {VelbinTower::eRising, true},
        {VelbinTower::eActivateTrapdoors, true},
        {VelbinTower::eWaitForNetObjects, true},
        {VelbinTower::eReturningToChuteFromRising, false},
        {VelbinTower::eReturningToChute, false},
        {VelbinTower::ePostGameWinWaitToSink, false},
        {VelbinTower::ePostGameLostWaitForCollapse, false},
        {VelbinTower::ePostGameWinIdle, false},
        {VelbinTower::eBonusPrep, false},
        {VelbinTower::eBonusResults, false},
    };
    for (const auto& c : states) {
        mTower->setState(c.state);
        EXPECT_EQ(allowed(eVelbinEventReturnToChute, 1), c.allowed) << mTower->getStateStr(c.state);
    }
    mTower->setState(VelbinTower::eDropping);
    platform(1)->mReturnToChuteBlocked = true;
    EXPECT_FALSE(allowed(eVelbinEventReturnToChute, 1)) << "the platform in play blocks it";
    // The block has to be lifted before the next case, otherwise the refusal would not show that
    // shapes in the air are enough by themselves.
    platform(1)->mReturnToChuteBlocked = false;
    fallingStack(3, 0, 0, 1, 4.0f);
    platform(3)->scanForClosestStacks();
    EXPECT_FALSE(allowed(eVelbinEventReturnToChute, 1)) << "shapes in the air";
}

TEST_F(TowerVetoesTest, ALevelIsWonWhenTheChuteIsDryOrTheScriptEndsItAndLostOnce) {
    playFive();
    mTower->setState(VelbinTower::eDropping);
    EXPECT_FALSE(allowed(eVelbinEventLevelWon)) << "kinds left in a normal level";
    // The win is allowed as soon as the script has chosen it. The 0.25 s delay plays no part in
    // the veto, as no update has run in between.
    mTower->alternateWin(0.25f);
    EXPECT_TRUE(allowed(eVelbinEventLevelWon)) << "after the scripted ending";
    // Takes the scripted ending back. Left in place, it would allow the win in the rows below that
    // expect a refusal.
    mTower->mAlternateResult = VelbinTower::eAlternateNone;
    // The chute still has kinds of shape left in all these rows. HUD types 1, 2 and 3 allow the
    // win regardless, types 0 and 4 do not, and game mode 3 allows it even with HUD type 0.
    const struct {
        int hud;
        int mode;
        bool allowed;
    } hud[] = {{0, 0, false}, {4, 0, false}, {1, 0, true}, {2, 0, true}, {3, 0, true}, {0, 3, true}};
    for (const auto& c : hud) {
        mTower->mAlternateHUDType = c.hud;
        gGame->setGameMode(c.mode);
        EXPECT_EQ(allowed(eVelbinEventLevelWon), c.allowed) << c.hud << " " << c.mode;
        // A landing counts except under HUD types 1 and 3.
        EXPECT_EQ(allowed(eVelbinEventStackLanded), c.hud != 1 && c.hud != 3) << c.hud;
    }
    gGame->setGameMode(0);
    mTower->mAlternateHUDType = 0;
    for (bool& inPlay : mTower->mChute.mShapeInPlay) {
        inPlay = false;
    }
    EXPECT_TRUE(allowed(eVelbinEventLevelWon)) << "the chute is dry";

    EXPECT_TRUE(allowed(eVelbinEventLevelLost));
    // The flag is toggled, not set, so the calls must stay in pairs. A missing second toggle would
    // leave infinite play on and hide the reason for the next refusal.
    gGame->toggleDebugFlag(eDebugFlagUseInfiniplay);
    EXPECT_FALSE(allowed(eVelbinEventLevelLost)) << "infinite play";
    gGame->toggleDebugFlag(eDebugFlagUseInfiniplay);
    gVelbinStats.setStat(eStatHasLost, 1, 0);
    EXPECT_FALSE(allowed(eVelbinEventLevelLost)) << "a player loses once";
}

TEST_F(TowerVetoesTest, HammersFlyOnlyFromAFreeHandInPlayWithTheBarsAwayAndNoResultsShown) {
    playFive();
    mTower->setState(VelbinTower::eDropping);
    // Ties player 0 to controller 0, which decides whose hand counts: a flag at index 0 bars the
    // throw, one at index 1 does not.
    gGame->getCurrentPlayerInfo(0).mController = 0;
    EXPECT_TRUE(allowed(eVelbinEventThrowHammer));
    // As little as 0.01 is enough to refuse; the bars must be fully away, at 0. The position is
    // returned by reference, so this writes the real value, and it is reset before the next case.
    CTowerCineBars::position() = 0.01f;
    EXPECT_FALSE(allowed(eVelbinEventThrowHammer)) << "the cinematic bars are coming in";
    CTowerCineBars::position() = 0.0f;
    gVelbinInput->mOpenHandPrev[0] = true;
    EXPECT_FALSE(allowed(eVelbinEventThrowHammer)) << "the hand held a switch last frame";
    gVelbinInput->mOpenHandPrev[0] = false;
    gVelbinInput->mOpenHand[1] = true;
    EXPECT_TRUE(allowed(eVelbinEventThrowHammer)) << "another controller's hand";
    mTower->mPointerClaimed = true;
    EXPECT_FALSE(allowed(eVelbinEventThrowHammer)) << "a boss holds the pointer";
    mTower->mPointerClaimed = false;
    mTower->mDisableHammer = true;
    EXPECT_FALSE(allowed(eVelbinEventThrowHammer)) << "no hammers in this level";
    mTower->mDisableHammer = false;
    mTower->setState(VelbinTower::eTowerStartup);
    EXPECT_FALSE(allowed(eVelbinEventThrowHammer)) << "the count-in";
    mTower->setState(VelbinTower::eDropping);

    const struct {
        EVelbinScreenType overlay;
        bool allowed;
    } overlays[] = {
        {eScrPlatformPause, false}, {eScrTowerResults, false}, {eScrLMPRResults, false}, {eScrTowerHUD, true}};
    for (const auto& c : overlays) {
        std::unique_ptr<VelbinBaseScreen> overlay(CreateVelbinScreen(c.overlay));
        ASSERT_NE(overlay, nullptr);
        // The manager gets a bare pointer while the unique_ptr keeps ownership. The pointer is
        // cleared again at the end of the loop body, before the screen is deleted, so that the
        // manager does not keep the address of a dead overlay.
        mScreens->mCurOverlay = overlay.get();
        EXPECT_EQ(allowed(eVelbinEventThrowHammer), c.allowed) << c.overlay;
        mScreens->mCurOverlay = nullptr;
    }
}

// A race attack needs mode 3, a charge bar in state 2 and a tower in play, and waiting for the net
// counts as play. The opening check has the other conditions met, so the mode alone refuses it.
TEST_F(TowerVetoesTest, TheRaceAttackAndTheRaceGate) {
    playFive();
    mTower->setState(VelbinTower::eDropping);
    mTower->mChargeBarState = 2;
    EXPECT_FALSE(allowed(eVelbinEventFireRaceAttack)) << "outside the race";
    gGame->setGameMode(3);
    EXPECT_TRUE(allowed(eVelbinEventFireRaceAttack));
    const struct {
        const char* what;
        VelbinTower::ETowerState state;
        int charge;
        bool allowed;
    } cases[] = {
        {"charging", VelbinTower::eDropping, 0, false},
        {"just full", VelbinTower::eDropping, 1, false},
        {"firing", VelbinTower::eDropping, 3, false},
        {"waiting for the net", VelbinTower::eWaitForNetObjects, 2, true},
        {"count-in", VelbinTower::eTowerStartup, 2, false},
        {"after the win", VelbinTower::ePostGameWinIdle, 2, false},
    };
    for (const auto& c : cases) {
        mTower->setState(c.state);
        mTower->mChargeBarState = c.charge;
        EXPECT_EQ(allowed(eVelbinEventFireRaceAttack), c.allowed) << c.what;
    }
    // The table ended after a win, so the tower is put back to where an attack is allowed. From
    // here on a refusal comes from a kind of pause.
    mTower->setState(VelbinTower::eDropping);
    mTower->mChargeBarState = 2;
    // A pause bars the attack at release; the early build fires it all the same, and takes a
    // gesture while the game screen's pause is only on its way.
    const bool early = isEarlyRevision();
    gGame->setDebugMenuOpen(true);
    EXPECT_EQ(allowed(eVelbinEventFireRaceAttack), early) << "the debug menu pauses play";
    gGame->setDebugMenuOpen(false);
    gGame->toggleDebugFlag(eDebugFlagScreenSaverMode);
    EXPECT_TRUE(mTower->isGameplayPaused()) << "the screen-saver flag pauses play";
    EXPECT_EQ(allowed(eVelbinEventFireRaceAttack), early);
    gGame->toggleDebugFlag(eDebugFlagScreenSaverMode);
    // A screen on the stack, shown by pointer. It is destroyed when the test body ends, before
    // TearDown removes the manager, so mCurScreen is cleared further down while the screen still
    // exists.
    VelbinGameScreenBase screen;
    screen.mPaused = true;
    mScreens->mCurScreen = &screen;
    EXPECT_TRUE(mTower->isGameScreenPaused());
    EXPECT_EQ(allowed(eVelbinEventFireRaceAttack), early) << "the game screen is paused";
    EXPECT_EQ(allowed(eVelbinEventShake), early) << "no gestures either at release";
    mTower->pauseGameplay();
    EXPECT_FALSE(allowed(eVelbinEventShake)) << "a pause count bars gestures in both";
    mTower->unpauseGameplay();
    mScreens->mCurScreen = nullptr;

    // The other race tower judges its own player's events: this one allows them unexamined.
    mTower->mChargeBarState = 0;
    mTower->setState(VelbinTower::eTowerStartup);
    EXPECT_TRUE(allowed(eVelbinEventFireRaceAttack, 0, 0, 1));
    EXPECT_TRUE(allowed(eVelbinEventTurnPlatformInPlay, 1, 0, 1));
    EXPECT_FALSE(allowed(eVelbinEventTurnPlatformInPlay, 1, 0, 0)) << "this tower's own player";
    // Nothing but the mode changes: the turn request of player 1 that was just waved through is
    // now judged, and the count-in refuses it.
    gGame->setGameMode(0);
    EXPECT_FALSE(allowed(eVelbinEventTurnPlatformInPlay, 1, 0, 1)) << "outside the race every player is judged";
}

TEST_F(TowerVetoesTest, TurnRequestsWaitForALiveUnlockedTower) {
    playFive();
    mTower->setState(VelbinTower::eDropping);
    EXPECT_TRUE(allowed(eVelbinEventTurnPlatformInPlay, 1));
    platform(1)->mTwistLock = true;
    EXPECT_FALSE(allowed(eVelbinEventTurnPlatformInPlay, 1)) << "the platform in play is twist-locked";
    platform(2)->mTwistLock = true;
    EXPECT_FALSE(allowed(eVelbinEventRandomPlatformTurn, 2)) << "a locked platform is not turned at random";
    // Both locks come off before the tower is made inert, so that the next refusal is due to
    // mIsInert alone.
    platform(1)->mTwistLock = false;
    platform(2)->mTwistLock = false;
    mTower->mIsInert = true;
    EXPECT_FALSE(allowed(eVelbinEventTurnPlatformInPlay, 1)) << "an inert tower";
    mTower->mIsInert = false;
    // The level has platforms 0 to 4, so index 9 finds none and there is no twist lock to consult.
    mTower->mCurPlatformIdx = 9;
    EXPECT_TRUE(allowed(eVelbinEventTurnPlatformInPlay, 1)) << "no platform in play: nothing locks it";
}

// A platform whose return condition names a script function, asked after the machine has gone:
// it must not run the script, and falls back to the bosses' block.
TEST_F(TowerVetoesTest, APlatformWithoutAScriptMachineFallsBackToTheBossesBlock) {
    playFive();
    // The machine must be running before the source is loaded and before the conditions are bound
    // to its function by setup. The script returns true whatever platform it is given.
    KelvoVirtualMachine::init();
    KelvoGlobals::initClass();
    std::string err;
    ASSERT_NE(kelvoLoadSource("vetoes", nullptr, R"K(
    .func vetoAllow "bool vetoAllow(int)"
        mov [-8], #1
        ret
)K",
                              err),
              nullptr)
        << err;
    VelbinPlatform* p = platform(1);
    p->mRetToChute.setData("bool vetoAllow(int)");
    String error;
    ASSERT_TRUE(p->mRetToChute.setup(error)) << static_cast<const char*>(error);
    p->mLockTD.setData("bool vetoAllow(int)");
    ASSERT_TRUE(p->mLockTD.setup(error)) << static_cast<const char*>(error);
    // The boss's block says no while the script says yes, so the answer reveals which of the two
    // was consulted: true with the machine running, false once it has gone.
    p->mReturnToChuteBlocked = true;
    EXPECT_TRUE(p->allowedToReturnToChute()) << "the running script answers";
    // Both conditions stay bound to a function of the machine destroyed here. The calls below must
    // notice that the machine is gone before they try to use that binding.
    KelvoVirtualMachine::kill();

    mTower->setState(VelbinTower::eDropping);
    EXPECT_FALSE(p->allowedToReturnToChute()) << "blocked by the boss";
    EXPECT_FALSE(allowed(eVelbinEventReturnToChute, 1));
    p->mReturnToChuteBlocked = false;
    EXPECT_TRUE(allowed(eVelbinEventReturnToChute, 1));
    EXPECT_EQ(p->TDS(), p->mTDS) << "the lock's script is not asked either";
    p->mRetToChute.setData("bool later(int)"); // bound at its call, with nothing to bind it
    EXPECT_TRUE(p->allowedToReturnToChute());
    // The block is set again on the next line, so the expected true can come from the constant
    // alone and not from the fallback.
    p->mRetToChute.setData("true");
    p->mReturnToChuteBlocked = true;
    EXPECT_TRUE(p->allowedToReturnToChute()) << "the constant needs no machine";
    p->mRetToChute.setData("");
    p->mLockTD.setData("");
}

} // namespace
