// The tower's state machine on written tower levels: the count-in under a pause, the events each
// play state raises and their order, the trapdoor state's lock, trampoline and terminal rules, the
// ends of the game with their overlays, and the bonus stage's shot and results.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/tower_hud_screen.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_test_screens.h"
#include "tests/support/sound_cue_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A screen manager of the test's own that keeps the overlays the tower asks for.
class CStatesScreenMgr : public VelbinScreenMgr {
  public:
    CStatesScreenMgr() : mSaved(gVelbinScreenMgr) {
        gVelbinScreenMgr = this;
        gotoNewScreen(eScrTowerGame, 0);
    }
    ~CStatesScreenMgr() override {
        mCurScreen = nullptr; // the test owns the screen it shows
        kill();
        gVelbinScreenMgr = mSaved;
    }
    // The overlays asked for so far, as (type, parameter).
    std::vector<std::pair<int, int>> overlays() const {
        std::vector<std::pair<int, int>> out;
        const VelbinScreenContext& c = mContexts[mNumContexts - 1];
        for (int i = 0; i < c.mOverlayCount; ++i) {
            out.emplace_back(int(c.mOverlays[i].mType), int(c.mOverlays[i].mParam));
        }
        return out;
    }

  private:
    VelbinScreenMgr* mSaved;
};

// Vetoes the trapdoor of the listed slots.
class CSlotVeto : public VelbinEventListener {
  public:
    explicit CSlotVeto(std::set<int> slots) : mSlots(std::move(slots)) {}
    void doEvent(const VelbinEvent&) override {}
    bool allowEvent(const VelbinEvent& ev) override {
        return ev.type != eVelbinEventOpenTrapdoor || mSlots.count(ev.p1) == 0;
    }
    std::set<int> mSlots;
};

constexpr int kChuteSt = eTowerPlatChute;
constexpr int kStdSt = eTowerPlatStandard;
constexpr int kTermSt = eTowerPlatTerminal;
constexpr int kTrampSt = eTowerPlatTrampolineStart;
constexpr int kStopSt = eTowerPlatTrampolineStop;

class TowerStatesTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mSavedStats = gVelbinStats;
        mScreens.reset();
        mScreens = std::make_unique<CStatesScreenMgr>();
    }
    void TearDown() override {
        mScreens.reset();
        gVelbinStats = mSavedStats;
        CTowerPlayFixture::TearDown();
    }
    void run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) {
            mTower->updateState(dt);
        }
    }
    // The tower put in a state as the handler puts it there.
    void enter(VelbinTower::ETowerState state) { mTower->setState(state); }
    // The count-in's first frame opens the HUD, which the screens build at their next update.
    VelbinTowerHudScreen* openHudAsInPlay(CTowerPlayScreens& screens) {
        run(1, 0.0f);
        screens.update(0.0f);
        VelbinBaseScreen* overlay = screens.getCurrentOverlay();
        return overlay && overlay->getType() == eScrTowerHUD ? static_cast<VelbinTowerHudScreen*>(overlay) : nullptr;
    }

    // A tower of these types with platform 1 in play, matching the platform below on the drop, a
    // stack of two on each of its four slots of that slot's kind, and the platform below turned a
    // notch away from it.
    void stacksAboveATurnedNeighbour(const std::vector<int>& types) {
        playTypes(types, {}, {{1, {{"mRotToMatch", "2"}}}});
        mTower->mCurPlatformIdx = 1;
        for (int s = 0; s < 4; ++s) {
            landedStack(1, s, s, 2);
        }
        platform(2)->mNotchAspect.rotate(1);
    }

    std::unique_ptr<CStatesScreenMgr> mScreens;
    VelbinStats mSavedStats;
};

TEST_F(TowerStatesTest, StateNamesAndRestartingAState) {
    playTypes({kChuteSt, kStdSt, kTermSt});
    const std::pair<int, const char*> names[] = {
        {0, "eTowerStartup"}, {8, "eActivateTrapdoors"}, {18, "eBonusResults"}, {19, "Unknown"}, {-1, "Unknown"}};
    for (const auto& n : names) {
        EXPECT_STREQ(mTower->getStateStr(VelbinTower::ETowerState(n.first)), n.second) << n.first;
    }
    enter(VelbinTower::ePostGameLostIdle);
    run(3, 0.25f);
    EXPECT_FALSE(mTower->mStateEntered);
    enter(VelbinTower::ePostGameLostIdle);
    EXPECT_EQ(mTower->mStateTimer, 0.0f);
    EXPECT_FALSE(mTower->mStateEntered) << "the same state again only restarts the timer";
    enter(VelbinTower::ePrepareTrapdoors);
    EXPECT_TRUE(mTower->mStateEntered);
}

TEST_F(TowerStatesTest, TheCountInRunsOnlyInUnpausedTimeAndOpensTheHudOnce) {
    const struct {
        int mode;
        int overlay;
    } cases[] = {{0, eScrTowerHUD}, {3, eScrLMPRHud}};
    for (const auto& c : cases) {
        playTypes({kChuteSt, kStdSt, kTermSt});
        mScreens.reset();
        mScreens = std::make_unique<CStatesScreenMgr>();
        gGame->setGameMode(c.mode);
        CTowerEventLog log;
        mTower->pauseGameplay();
        run(40, 0.25f); // 10 s paused
        EXPECT_EQ(mTower->getState(), VelbinTower::eTowerStartup) << c.mode;
        mTower->unpauseGameplay();
        run(11, 0.25f);
        EXPECT_EQ(mTower->getState(), VelbinTower::eTowerStartup) << c.mode;
        run(1, 0.25f);
        EXPECT_EQ(mTower->getState(), VelbinTower::eChuteActive) << c.mode;
        EXPECT_EQ(mTower->VelbinGameType::mPlayTime, 0.0f) << "the clock starts after the count-in";
        EXPECT_EQ(log.count(eVelbinEventGameplayStarts), 1) << c.mode;
        const std::vector<std::pair<int, int>> want = {{c.overlay, 0}};
        EXPECT_EQ(mScreens->overlays(), want) << c.mode;
        gGame->setGameMode(0);
    }
}

TEST_F(TowerStatesTest, PlayStatesRaiseTheirEventsInOrder) {
    playTypes({kChuteSt, kStdSt, kStdSt, kTermSt});
    landedStack(0, 1, 1, 1);
    landedStack(0, 3, 3, 1);
    const std::vector<int> watched = {1, 4, 6, 7, 8, 10, 31, 37};
    const struct {
        VelbinTower::ETowerState state;
        int railType;
        std::vector<int> events;
        VelbinTower::ETowerState next; // where the handler moves the tower
    } cases[] = {
        // The chute's burst is spent, so event 1 is vetoed; the chute's stacks drop, and once
        // they have left it the tower may start dropping.
        {VelbinTower::eChuteActive, 0, {4, 4, 8}, VelbinTower::eDropping},
        {VelbinTower::eDropping, 0, {6}, VelbinTower::ePrepareTrapdoors},
        {VelbinTower::ePrepareTrapdoors, 0, {7}, VelbinTower::eActivateTrapdoors},
        // With nothing in the air the rising ends at once: the release of rising stacks then
        // finds the tower no longer rising.
        {VelbinTower::eRising, 0, {31}, VelbinTower::eReturningToChuteFromRising},
        {VelbinTower::eReturningToChute, VelbinTower::eStandardRail, {10}, VelbinTower::eChuteActive},
        {VelbinTower::eReturningToChuteFromRising,
         VelbinTower::eReturnRail,
         {},
         VelbinTower::eReturningToChuteFromRising},
    };
    for (const auto& c : cases) {
        mTower->mCamRailType = c.railType;
        gVelbinStats.clearPerFrameStats(); // each case is a frame of its own
        CTowerEventLog log;
        enter(c.state);
        run(1, 1.0f / 30.0f);
        EXPECT_EQ(log.types(watched), c.events) << c.state;
        if (c.state == VelbinTower::eChuteActive) {
            std::vector<int> slots;
            for (const VelbinEvent& e : log.mEvents) {
                if (e.type == eVelbinEventDropChuteStack) {
                    slots.push_back(e.p1);
                }
            }
            EXPECT_EQ(slots, (std::vector<int>{1, 3}));
        }
        EXPECT_EQ(mTower->getState(), c.next) << c.state;
    }
}

TEST_F(TowerStatesTest, TheTrapdoorStateFollowsTheLockTheTrampolineAndTheTerminal) {
    const struct {
        const char* what;
        std::vector<int> types;
        bool totalLock;
        std::set<int> vetoed;
        int statDropped;
        int statLifted;
        std::vector<int> events;
        int tds = 0; // the trapdoor strength of the platform in play (0: as written)
    } cases[] = {
        {"all-slot lock, 3 of 4 allowed", {kChuteSt, kStdSt, kTermSt}, true, {3}, 0, 0, {9}},
        {"all-slot lock, all allowed", {kChuteSt, kStdSt, kTermSt}, true, {}, 1, 0, {3, 3, 3, 3}},
        {"no lock, each slot by itself", {kChuteSt, kStdSt, kTermSt}, false, {0, 2}, 0, 0, {3, 3}},
        {"no lock, every slot vetoed", {kChuteSt, kStdSt, kTermSt}, false, {0, 1, 2, 3}, 0, 0, {9}},
        // The trampoline's stacks may drop, so it vetoes its own rising: only the statistic
        // decides whether the trapdoors are tried.
        {"trampoline with a stack lifted back", {kChuteSt, kStopSt, kTrampSt, kTermSt}, false, {}, 0, 1, {}},
        {"trampoline with nothing lifted back", {kChuteSt, kStopSt, kTrampSt, kTermSt}, false, {}, 0, 0, {3, 3, 3, 3}},
        // Stacks below its strength let it rise; with a stack lifted back that is all it does.
        {"weak stacks, one lifted back", {kChuteSt, kStopSt, kTrampSt, kTermSt}, false, {}, 0, 1, {29}, 4},
    };
    for (const auto& c : cases) {
        const int inPlay = int(c.types.size()) - 2;
        std::vector<std::pair<int, CLevelFileWriter::Pairs>> rows;
        if (c.totalLock) {
            rows.push_back({inPlay, {{"mUseTotalTDSLock", "1"}}});
        }
        playTypes(c.types, {}, rows);
        mTower->mCurPlatformIdx = inPlay;
        for (int s = 0; s < 4; ++s) {
            landedStack(inPlay, s, s, 3);
        }
        if (c.tds != 0) {
            platform(inPlay)->mTDS = c.tds;
        }
        gVelbinStats.setStat(eStatStacksThroughTrapdoorThisFrame, c.statDropped, 0);
        gVelbinStats.setStat(eStatStacksLiftedBackThisFrame, c.statLifted, 0);
        CSlotVeto veto(c.vetoed);
        CTowerEventLog log;
        enter(VelbinTower::eActivateTrapdoors);
        run(1, 1.0f / 30.0f);
        EXPECT_EQ(log.types({3, 9, 27, 29}), c.events) << c.what;
        EXPECT_EQ(mTower->mTogglePending, !isEarlyRevision()) << c.what << ": the early build records no turn";
    }
}

// A boss may lift a platform's lock while the tower already waits on its trapdoors. Nothing holds
// the drop for the turn the lock refused: the next trapdoor frame opens every slot, and the
// stacks fall onto the slots of the platform below as it stands, to be matched there by turning.
TEST_F(TowerStatesTest, ALockLiftedWhileWaitingDropsAtOnceTurnedOrNot) {
    stacksAboveATurnedNeighbour({kChuteSt, kStdSt, kStdSt, kTermSt});
    VelbinPlatform* p = platform(1);
    VelbinPlatform* below = platform(2);
    ASSERT_NE(p->mNotchAspect.mCurNotch, below->mNotchAspect.mCurNotch);
    // Locked, with the return to the chute blocked as the boss holds it: the tower waits, and the
    // ask to turn into line is refused under the lock.
    p->mTDSLocked = true;
    p->mReturnToChuteBlocked = true;
    enter(VelbinTower::ePrepareTrapdoors);
    for (int i = 0; i < 120 && mTower->getState() == VelbinTower::ePrepareTrapdoors; ++i) {
        run(1, 1.0f / 30.0f);
        frame();
    }
    ASSERT_EQ(mTower->getState(), VelbinTower::eActivateTrapdoors);
    run(1, 1.0f / 30.0f);
    EXPECT_EQ(mTower->getState(), VelbinTower::eActivateTrapdoors) << "held by the lock";
    EXPECT_NE(p->mNotchAspect.mCurNotch, below->mNotchAspect.mCurNotch) << "the turn is refused under the lock";
    p->mTDSLocked = false;
    CTowerEventLog log;
    run(1, 1.0f / 30.0f);
    EXPECT_EQ(log.count(eVelbinEventOpenTrapdoor), 4);
    EXPECT_EQ(p->getNumLandedShapes(), 0);
    EXPECT_EQ(mTower->getState(), VelbinTower::eDropping);
    int dropped = 0;
    for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
        dropped += stack(i).mInUse && stack(i).mPlatform == 2 ? 1 : 0;
    }
    EXPECT_EQ(dropped, 4);
}

// Turned into line by the tower's ask, a platform drops in the trapdoor frame though a boss has
// just twisted the platform below out of line again: the trapdoors ask nothing of the neighbour.
TEST_F(TowerStatesTest, APlatformTurnedIntoLineDropsThoughItsNeighbourMovesAfterTheAsk) {
    stacksAboveATurnedNeighbour({kChuteSt, kStdSt, kStdSt, kTermSt});
    VelbinPlatform* p = platform(1);
    VelbinPlatform* below = platform(2);
    ASSERT_NE(p->mNotchAspect.mCurNotch, below->mNotchAspect.mCurNotch);
    enter(VelbinTower::ePrepareTrapdoors);
    for (int i = 0; i < 120 && mTower->getState() == VelbinTower::ePrepareTrapdoors; ++i) {
        run(1, 1.0f / 30.0f);
        frame();
    }
    ASSERT_EQ(mTower->getState(), VelbinTower::eActivateTrapdoors);
    ASSERT_EQ(p->mNotchAspect.mCurNotch, below->mNotchAspect.mCurNotch) << "the ask turns it into line";
    below->mNotchAspect.rotate(1);
    ASSERT_NE(p->mNotchAspect.mCurNotch, below->mNotchAspect.mCurNotch);
    CTowerEventLog log;
    run(1, 1.0f / 30.0f);
    EXPECT_EQ(log.count(eVelbinEventOpenTrapdoor), 4);
    EXPECT_EQ(log.count(eVelbinEventReturnToChute), 0) << "sent back to the chute with the stacks on top";
    EXPECT_EQ(p->getNumLandedShapes(), 0);
    EXPECT_EQ(mTower->getState(), VelbinTower::eDropping);
}

// Above a neighbour the shapes fall through (the yeti's thrown platform), a platform out of line
// drops at once too, and its stacks fall on through.
TEST_F(TowerStatesTest, APlatformAboveOneTheShapesFallThroughDropsUnmatched) {
    stacksAboveATurnedNeighbour({kChuteSt, kStdSt, kStdSt, kStdSt, kTermSt});
    VelbinPlatform* p = platform(1);
    VelbinPlatform* below = platform(2);
    below->mIsInvisible = true;
    below->mIsInvisibleToShapes = true;
    ASSERT_NE(p->mNotchAspect.mCurNotch, below->mNotchAspect.mCurNotch);
    CTowerEventLog log;
    enter(VelbinTower::eActivateTrapdoors);
    run(3, 1.0f / 30.0f);
    EXPECT_EQ(log.count(eVelbinEventOpenTrapdoor), 4);
    EXPECT_EQ(p->getNumLandedShapes(), 0);
}

TEST_F(TowerStatesTest, TheTerminalSinksEverySlotThenReturnsAndAPauseHoldsTheTrapdoors) {
    playTypes({kChuteSt, kStdSt, kTermSt});
    mTower->mCurPlatformIdx = 2;
    // Two kinds only: the chute keeps kinds left, so the level is not won and the tower returns.
    for (int s = 0; s < 4; ++s) {
        landedStack(2, s, s % 2, 1);
    }
    {
        CTowerEventLog log;
        enter(VelbinTower::eActivateTrapdoors);
        run(1, 1.0f / 30.0f);
        EXPECT_EQ(log.types({3, 9, 27}), (std::vector<int>{27, 27, 27, 27, 9}));
    }
    mTower->mCurPlatformIdx = 1;
    mTower->pauseGameplay();
    CTowerEventLog log;
    run(1, 1.0f / 30.0f);
    EXPECT_EQ(log.types({3, 9, 27}), std::vector<int>{}) << "a paused tower opens nothing";
    mTower->unpauseGameplay();
}

TEST_F(TowerStatesTest, AWinWaitsForSinkingStacksByTheHudKind) {
    const struct {
        int hudType;
        int alternate;
        bool held;
    } cases[] = {{4, VelbinTower::eAlternateNone, true},
                 {0, VelbinTower::eAlternateNone, true},
                 {1, VelbinTower::eAlternateNone, false},
                 {4, VelbinTower::eAlternateWin, false}};
    for (const auto& c : cases) {
        playTypes({kChuteSt, kStdSt, kTermSt});
        mTower->mAlternateHUDType = c.hudType;
        mTower->mAlternateResult = c.alternate;
        const int sinking = newStack(VelbinStack::eStackSinking, 2, 0, 0, 1, VelbinStack::eSpeedLanded);
        enter(VelbinTower::ePostGameWinWaitToSink);
        run(5, 0.25f);
        if (!c.held) {
            EXPECT_EQ(mTower->getState(), VelbinTower::ePostGameWinFallToDeath) << c.hudType;
            continue;
        }
        EXPECT_EQ(mTower->getState(), VelbinTower::ePostGameWinWaitToSink) << c.hudType;
        EXPECT_EQ(mTower->mStateTimer, 0.0f) << c.hudType;
        stack(sinking).mState = VelbinStack::eStackDead;
        stack(sinking).mInUse = false;
        run(4, 0.25f);
        EXPECT_EQ(mTower->getState(), VelbinTower::ePostGameWinWaitToSink) << "1.0 s is not past 1.0 s";
        run(1, 0.25f);
        EXPECT_EQ(mTower->getState(), VelbinTower::ePostGameWinFallToDeath) << c.hudType;
    }
}

TEST_F(TowerStatesTest, TheEndsOfTheGameOpenTheirResults) {
    const struct {
        const char* what;
        VelbinTower::ETowerState from;
        int mode;
        bool collapse;
        int framesBefore; // of 0.05 s still in the state
        VelbinTower::ETowerState to;
        std::vector<std::pair<int, int>> overlays;
    } cases[] = {
        {"won",
         VelbinTower::ePostGameWinFallToDeath,
         0,
         false,
         2,
         VelbinTower::ePostGameWinIdle,
         {{eScrTowerResults, 0}}},
        {"won the race",
         VelbinTower::ePostGameWinFallToDeath,
         3,
         false,
         2,
         VelbinTower::ePostGameWinIdle,
         {{eScrLMPRResults, 0}}},
        {"lost",
         VelbinTower::ePostGameLostWaitForCollapse,
         0,
         false,
         0,
         VelbinTower::ePostGameLostIdle,
         {{eScrTowerResults, -1}}},
        {"lost with a collapse",
         VelbinTower::ePostGameLostWaitForCollapse,
         0,
         true,
         60,
         VelbinTower::ePostGameLostIdle,
         {{eScrTowerResults, -1}}},
        {"lost the race", VelbinTower::ePostGameLostWaitForCollapse, 3, false, 60, VelbinTower::ePostGameLostIdle, {}},
    };
    for (const auto& c : cases) {
        playTypes({kChuteSt, kStdSt, kTermSt});
        mScreens.reset();
        mScreens = std::make_unique<CStatesScreenMgr>();
        gGame->setGameMode(c.mode);
        mTower->mCollapseOnLoss = c.collapse;
        enter(c.from);
        run(c.framesBefore, 0.05f);
        EXPECT_EQ(mTower->getState(), c.from) << c.what;
        run(1, 0.05f);
        EXPECT_EQ(mTower->getState(), c.to) << c.what;
        EXPECT_EQ(mScreens->overlays(), c.overlays) << c.what;
        gGame->setGameMode(0);
    }
}

TEST_F(TowerStatesTest, RisingAndWaitingForNetsPutTheCameraOnTheirRails) {
    playTypes({kChuteSt, kStopSt, kTrampSt, kTermSt});
    mTower->mCurPlatformIdx = 1;
    mTower->mButterflies[0].mState = VelbinTower::Butterfly::eFlyingToStack;
    mTower->mButterflies[1].mState = VelbinTower::Butterfly::eParked;
    const float delay = platform(2)->getRiseDelay();
    enter(VelbinTower::eSwitchToRising);
    mTower->updateState(delay * 0.5f);
    EXPECT_EQ(mTower->getState(), VelbinTower::eSwitchToRising);
    mTower->updateState(delay * 0.5f + 0.01f);
    EXPECT_EQ(mTower->getState(), VelbinTower::eRising);
    EXPECT_EQ(mTower->mCamRailType, VelbinTower::eButterflyRail);
    EXPECT_EQ(mTower->mButterflies[0].mState, VelbinTower::Butterfly::eCarrying);
    EXPECT_EQ(mTower->mButterflies[1].mState, VelbinTower::Butterfly::eParked);

    enter(VelbinTower::eWaitForNetObjects);
    mTower->mNetWaitTime = 0.0f; // as the return to the chute starts the wait
    run(1, 1.0f / 30.0f);
    if (isEarlyRevision()) {
        // The early build waits its whole two seconds, shapes or none.
        EXPECT_EQ(mTower->getState(), VelbinTower::eWaitForNetObjects);
        mTower->mNetWaitTime = 1.99f;
        run(1, 1.0f / 30.0f);
        EXPECT_EQ(mTower->getState(), VelbinTower::eWaitForNetObjects);
        mTower->mNetWaitTime = 2.0f;
        run(1, 1.0f / 30.0f);
    }
    EXPECT_EQ(mTower->getState(), VelbinTower::eReturningToChute) << "no shape left in any net";
    EXPECT_EQ(mTower->mCamRailType, VelbinTower::eReturnRail);
    EXPECT_EQ(mTower->mCamRailPlatform, 1);
}

TEST_F(TowerStatesTest, TheBonusShotDropsASmallStackWholeAndSplitsATallOne) {
    const struct {
        int count;
        int keeps; // 0: the whole stack drops
    } cases[] = {{2, 0}, {3, 1}, {7, 5}};
    for (const auto& c : cases) {
        playTypes({kChuteSt, kStdSt, kStdSt, kTermSt});
        mTower->mStage.mBonusStackSize = 2;
        mTower->mCurPlatformIdx = 3;
        const int shot = landedStack(2, 1, 1, c.count);
        const float heightBefore = stack(shot).mHeight;
        CTowerEventLog log;
        mTower->shootBonusShape(PlatformSlot(1));
        if (c.keeps == 0) {
            EXPECT_EQ(log.count(eVelbinEventOpenTrapdoor), 1) << c.count;
            EXPECT_EQ(platform(2)->mLandedStacks[1], -1) << c.count;
            EXPECT_EQ(stack(shot).mPlatform, 3) << c.count;
            continue;
        }
        EXPECT_EQ(log.count(eVelbinEventOpenTrapdoor), 0) << c.count;
        EXPECT_EQ(stack(shot).mCount, c.keeps);
        EXPECT_EQ(stack(shot).mDisplayedCount, c.keeps);
        EXPECT_GT(stack(shot).mHeight, heightBefore) << "the kept shapes sit higher by the shapes shot away";
        int fresh = -1;
        for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
            if (i != shot && stack(i).mInUse) {
                fresh = i;
            }
        }
        ASSERT_NE(fresh, -1) << c.count;
        EXPECT_EQ(stack(fresh).mCount, 2);
        EXPECT_EQ(stack(fresh).mState, VelbinStack::eStackFalling);
        EXPECT_EQ(stack(fresh).mPlatform, 3);
        EXPECT_EQ(stack(fresh).mShape, 1);
        EXPECT_NEAR(stack(fresh).mHeight, platform(3)->getShapePathLength(RadialPos(5)) - 0.001f, 1e-4f);
        EXPECT_EQ(stack(fresh).mRadialPos, ConvertToRP(PlatformSlot(1), platform(2)).val());
        EXPECT_TRUE(stacks().validate());
    }
}

TEST_F(TowerStatesTest, BonusResultsGiveTheShareCaughtAndZeroForNoShapes) {
    const struct {
        int caught;
        int lost;
        float ratio;
    } cases[] = {{0, 0, 0.0f}, {3, 1, 0.75f}, {0, 4, 0.0f}};
    for (const auto& c : cases) {
        playTypes({kChuteSt, kStdSt, kTermSt});
        mScreens.reset();
        CTowerPlayScreens screens;
        VelbinTowerHudScreen* hud = openHudAsInPlay(screens);
        ASSERT_NE(hud, nullptr);
        hud->mBonusStageHUD.mResultsRatio = -1.0f;
        gVelbinStats.setStat(eStatBonusShapesLanded, c.caught, 0);
        gVelbinStats.setStat(eStatBonusShapesLost, c.lost, 0);
        enter(VelbinTower::eBonusResults);
        run(1, 0.5f);
        EXPECT_FALSE(std::isnan(hud->mBonusStageHUD.mResultsRatio)) << c.caught << "/" << c.lost;
        EXPECT_FLOAT_EQ(hud->mBonusStageHUD.mResultsRatio, c.ratio) << c.caught << "/" << c.lost;
        EXPECT_EQ(hud->mBonusStageHUD.mDisplay, VelbinBonusStageHUD::eResults) << c.caught << "/" << c.lost;
        run(3, 0.5f);
        EXPECT_EQ(mTower->getState(), VelbinTower::eBonusResults) << "2.0 s is not past 2.0 s";
        run(1, 0.5f);
        EXPECT_EQ(mTower->getState(), VelbinTower::ePostGameWinFallToDeath);
    }
}

// The HUD is the overlay the count-in opened on the tower game screen, not a screen of its own:
// the bonus stage finds it there, waits for its display and plays the introduction on it.
TEST_F(TowerStatesTest, TheBonusStageWaitsForTheHudsDisplayToEndThenShowsItsIntroduction) {
    playTypes({kChuteSt, kStdSt, kTermSt});
    mScreens.reset();
    CTowerPlayScreens screens;
    VelbinTowerHudScreen* hud = openHudAsInPlay(screens);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(screens.getCurrentScreen(), nullptr);
    EXPECT_EQ(screens.getCurrentScreen()->getType(), eScrTowerGame);
    hud->mBonusStageHUD.triggerShapesComplete(Velbin::eShapeStar, Velbin::eShapeSetNormal);
    enter(VelbinTower::eBonusPrep);
    run(2, 0.5f);
    EXPECT_EQ(mTower->getState(), VelbinTower::eBonusPrep) << "the completed shape still shows";
    screens.update(1.6f); // the HUD's own update ends the display
    ASSERT_EQ(screens.getCurrentOverlay(), hud);
    ASSERT_FALSE(hud->mBonusStageHUD.isBusy());
    run(1, 0.5f);
    EXPECT_EQ(mTower->getState(), VelbinTower::eBonusIntro);
    run(1, 0.5f); // the introduction's own entry comes with its first update
    EXPECT_EQ(hud->mBonusStageHUD.mDisplay, VelbinBonusStageHUD::eIntro);
    EXPECT_EQ(hud->mBonusStageHUD.mStringId, 11);
    EXPECT_TRUE(hud->mBonusStageHUD.isBusy()) << "the introduction plays";
}

// The HUD's alpha is that of the HUD the count-in opened; under the results a loss opens there is
// none to set, and the answer is 0.
TEST_F(TowerStatesTest, TheHudsAlphaIsTheOneOfTheHudTheCountInOpened) {
    playTypes({kChuteSt, kStdSt, kTermSt});
    mScreens.reset();
    CTowerPlayScreens screens;
    VelbinTowerHudScreen* hud = openHudAsInPlay(screens);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(mTower->getHUDAlpha(), 1.0f);
    mTower->setHUDAlpha(0.25f);
    EXPECT_EQ(hud->mHUDAlpha, 0.25f);
    EXPECT_EQ(mTower->getHUDAlpha(), 0.25f);
    mTower->mCollapseOnLoss = false;
    enter(VelbinTower::ePostGameLostWaitForCollapse);
    run(1, 0.0f);
    screens.update(0.0f);
    ASSERT_EQ(screens.getOverlayType(), eScrTowerResults);
    mTower->setHUDAlpha(0.75f);
    EXPECT_EQ(mTower->getHUDAlpha(), 0.0f);
}

// The debug flags' win and loss: the release's tower ignores their events, the early build's
// pauses once more, opens the results (0 won, -1 lost) and goes straight to the idle state.
TEST_F(TowerStatesTest, TheDebugWinAndLossEndTheLevelAtOnceInTheEarlyBuild) {
    const struct {
        const char* what;
        int type;
        int param;
        VelbinTower::ETowerState to;
    } cases[] = {
        {"Insta-Win", eVelbinEventInstaWin, 0, VelbinTower::ePostGameWinIdle},
        {"Insta-Lose", eVelbinEventInstaLose, -1, VelbinTower::ePostGameLostIdle},
    };
    const bool early = isEarlyRevision();
    for (const auto& c : cases) {
        playTypes({kChuteSt, kStdSt, kTermSt});
        mScreens.reset();
        mScreens = std::make_unique<CStatesScreenMgr>();
        enter(VelbinTower::eDropping);
        const int pauses = mTower->mPauseCount;
        const VelbinEvent ev = {c.type, mTower->getLocalPlayerIndex(), 0, 0, 0, 1};
        EXPECT_TRUE(gVelbinEvents.triggerEvent(ev, false)) << c.what;
        EXPECT_EQ(mTower->getState(), early ? c.to : VelbinTower::eDropping) << c.what;
        EXPECT_EQ(mTower->mPauseCount, pauses + (early ? 1 : 0)) << c.what;
        std::vector<std::pair<int, int>> results;
        if (early) {
            results.emplace_back(eScrTowerResults, c.param);
        }
        EXPECT_EQ(mScreens->overlays(), results) << c.what;
        mTower->mPauseCount = pauses;
    }
}

// The early build stops the level music when the level is lost or won, except on the race's
// second tower, which leaves it to the first; the release's tower lets it play on.
TEST_F(TowerStatesTest, TheEarlyBuildStopsTheMusicAtTheEndOfALevel) {
    const struct {
        const char* what;
        int mode;
        bool secondTower;
        bool won;
        bool earlyStops;
    } cases[] = {
        {"lost", 0, false, false, true},
        {"won", 0, false, true, true},
        {"a race lost on the first tower", 3, false, false, true},
        {"a race lost on the second tower", 3, true, false, false},
        {"a race won on the second tower", 3, true, true, false},
    };
    for (const auto& c : cases) {
        playTypes({kChuteSt, kStdSt, kTermSt});
        CSoundCueSetup cues({}, 64, {"TowerLayerA"}); // after the level's load, which resets the sound
        gGame->setGameMode(c.mode);
        char saved[sizeof(mTower->name)];
        std::memcpy(saved, mTower->name, sizeof(saved));
        if (c.secondTower) {
            std::snprintf(mTower->name, sizeof(mTower->name), "%s", "MPVelbinTower0");
        }
        String error;
        CStrList warnings;
        ASSERT_TRUE(mTower->mLevelMusic[0].cache("TowerLayerA", error, warnings, true))
            << static_cast<const char*>(error);
        mTower->mMusic.init(mTower->mLevelMusic, HSound());
        ASSERT_EQ(CSoundCueSetup::liveInstancesOf(mTower->mLevelMusic[0]), 1) << c.what;
        if (c.won) {
            enter(VelbinTower::ePostGameWinWaitToSink);
            run(1, 1.0f / 30.0f);
        } else {
            enter(VelbinTower::eDropping);
            const VelbinEvent lost = {eVelbinEventLevelLost, mTower->getLocalPlayerIndex(), 0, 0, 0, 1};
            gVelbinEvents.triggerEvent(lost, false);
            ASSERT_EQ(gVelbinStats.getStat(eStatHasLost, mTower->getLocalPlayerIndex()), 1) << c.what;
        }
        const bool stopped = isEarlyRevision() && c.earlyStops;
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(mTower->mLevelMusic[0]), stopped ? 0 : 1) << c.what;
        mTower->mMusic.kill();
        std::memcpy(mTower->name, saved, sizeof(saved));
        gGame->setGameMode(0);
    }
}

// A bonus stack carried up the last platform's centre path: the release takes 2.5 s whatever the
// speed, the early build rises at the fall speed's magnitude (a path twice as long, or a fall
// speed half as fast, takes twice the time).
TEST_F(TowerStatesTest, ABonusStackRisesItsPathInFixedTimeOrAtTheFallSpeed) {
    for (const float fallSpeed : {-10.0f, -5.0f}) {
        playTypes({kChuteSt, kStdSt, kTermSt});
        ASSERT_NE(mTower, nullptr);
        mTower->mStage.mFallSpeed = fallSpeed;
        const int terminal = mTower->numPlatforms() - 1;
        mTower->mCurPlatformIdx = terminal;
        const float path = platform(terminal)->getShapePathLength(RadialPos(5));
        ASSERT_GT(path, 1.0f);
        const int s = newStack(VelbinStack::eStackFalling, terminal, 0, 0, 1, VelbinStack::eSpeedRising);
        stack(s).mHeight = 0.0f;
        VelbinTower::Butterfly& carrier = mTower->mButterflies[0];
        carrier.mState = VelbinTower::Butterfly::eCarrying;
        carrier.mStack = s;
        enter(VelbinTower::eBonusRising);
        const float dt = 0.01f;
        float risen = 0.0f;
        CTowerEventLog log;
        for (int frame = 0; frame < 5000 && log.count(eVelbinEventButterflyLetsGo) == 0; ++frame) {
            mTower->updateState(dt);
            risen += dt;
        }
        const float expected = isEarlyRevision() ? path / -fallSpeed : 2.5f;
        EXPECT_NEAR(risen, expected, 1.5f * dt) << fallSpeed << " over " << path << " feet";
    }
}

} // namespace
