// Mordle: timed events, lives and idle states, the platform lock tables, hammer hits, poofing in
// and out through the phases, the veto of the lose request, and his bats: gathering, stealing,
// net catches and the drained shapes.
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/bosses/velbin_vampire_monster.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "tests/game/bosses/boss_classes_scope.h"
#include "tests/game/bosses/boss_event_log.h"
#include "tests/game/bosses/boss_level_fixture.h"
#include "tests/game/bosses/vampire_level.h"
#include "tests/support/report_capture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using M = VelbinVampireMonster;

// Puts Mordle on a running tower without his model files: the level is played first, then he is
// placed as a lone actor and handed the tower directly. Tests drive him by writing his fields and
// calling process() or single methods with chosen time steps. In these tests mBatMode is 2 while
// he is there in person and 1 while he is a swarm.
class VampireTest : public CBossLevelFixture {
  protected:
    void SetUp() override {
        CBossLevelFixture::SetUp();
        gRandomNumber = 12345; // a fixed seed; the world scope puts the old one back
        // The statistics are a global that the tests change through netted bats and stolen shapes,
        // so the copy is taken before play starts and put back in TearDown.
        mSavedStats = gVelbinStats;
        // Chute, seven standard platforms and the terminal: one more platform than the tables.
        std::vector<int> types = {eTowerPlatChute};
        for (int i = 0; i < 7; ++i) {
            types.push_back(eTowerPlatStandard);
        }
        types.push_back(eTowerPlatTerminal);
        // Nine platforms result: the chute at 0, standard ones at 1 to 7 and the terminal at 8,
        // which is why the property goes to index 8.
        mTower = play(level(types, {}, {{8, {{"mTDS", "1"}}}}));
        ASSERT_NE(mTower, nullptr);
        mVamp = static_cast<M*>(CBossClassesScope::place("VelbinVampireMonster", "Mordle0"));
        ASSERT_NE(mVamp, nullptr);
        // He needs his tower before the first process() call, since that frame works out his home
        // and flock. The assertion after it stops a test from going on with a half-built boss.
        mVamp->mTower = mTower;
        mVamp->process(1.0f / 60.0f); // the first frame: home, flock
        ASSERT_TRUE(mVamp->mInitialized);
    }
    void TearDown() override {
        gVelbinStats = mSavedStats;
        CBossLevelFixture::TearDown();
    }
    // Mordle in person in phase `phase`, idle.
    void awake(int phase, int lives = 4) {
        // Writes the end result of a poof-in instead of playing one. State and timed state are set
        // as a pair. Timers, hit flags, hover index and poof position keep their old values, so a
        // test that depends on one of them has to set it itself.
        mVamp->mAttackPhase = phase;
        mVamp->mLives = lives;
        mVamp->mState = M::eIdle;
        mVamp->mTimedState = M::eIdle;
        mVamp->mBatMode = 2;
    }
    // Adds a flying hammer and returns its index in the tower's list, through which a test later
    // reads whether the hit used it up.
    int hammerAt(const CVector& at) {
        VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
        h = VelbinTower::ThrowingHammer();
        h.mPos = at;
        h.mVel = CVector(0, 0, 1);
        return mTower->mThrownHammers.mCount - 1;
    }
    VelbinTower* mTower = nullptr;
    M* mVamp = nullptr;
    VelbinStats mSavedStats;
};

// A timer below zero counts as idle, so a second start is ignored while the first still runs. Here
// 0.05 - 0.04 leaves 0.01 and nothing fires; taking off another 0.02 gives -0.01, which raises the
// phase once and frees the timer for the 3 second start.
TEST_F(VampireTest, ARunningTimedEventIsNotRestartedAndFiresBelowZero) {
    mVamp->startTimedEvent(M::eIncAttackPhase, 0.05f);
    mVamp->startTimedEvent(M::eIncAttackPhase, 3.0f);
    EXPECT_EQ(mVamp->mTimers[M::eIncAttackPhase], 0.05f);
    mVamp->process(0.04f);
    EXPECT_EQ(mVamp->mAttackPhase, 0);
    mVamp->process(0.02f);
    EXPECT_EQ(mVamp->mAttackPhase, 1);
    EXPECT_LT(mVamp->mTimers[M::eIncAttackPhase], 0.0f);
    // Idle again, it can be started anew.
    mVamp->startTimedEvent(M::eIncAttackPhase, 3.0f);
    EXPECT_EQ(mVamp->mTimers[M::eIncAttackPhase], 3.0f);
    EXPECT_STREQ(M::getTimedEventName(M::eRespawnWaitingBats), "Unknown Timed Event");
    EXPECT_STREQ(M::getTimedEventName(M::eSndHit), "eSndHit");
    EXPECT_STREQ(M::getMordleStateName(13), "Unknown State");
}

// Lives outside 0 to 4 fall back to the ordinary idle state, as 7 and -1 show. Phases are clamped
// instead: 3 and above stay on platform 5, and a negative phase gives platform 1 like phase 0.
TEST_F(VampireTest, LivesPickTheIdleStateAndPhasesPickThePlatform) {
    const struct {
        int lives;
        M::EMordleState idle;
    } lives[] = {{4, M::eIdle},        {3, M::eIdle}, {2, M::eIdleWeak}, {1, M::eIdleWeak},
                 {0, M::eIdleWeakest}, {7, M::eIdle}, {-1, M::eIdle}};
    for (const auto& c : lives) {
        mVamp->mLives = c.lives;
        EXPECT_EQ(mVamp->getIdleStateForLives(), c.idle) << c.lives;
    }
    const int platforms[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 5}, {4, 5}, {5, 5}, {40, 5}, {-3, 1}};
    for (const auto& c : platforms) {
        mVamp->mAttackPhase = c[0];
        EXPECT_EQ(mVamp->getAttackPlatform(), c[1]) << c[0];
    }
}

TEST_F(VampireTest, LockTablesCoverPlatformsZeroToSixOnly) {
    for (int i = 0; i < mTower->numPlatforms(); ++i) {
        // The value 77 and the two set flags are markers. Whatever still reads so after the call
        // was left alone or given the same value, as on platforms 7 and 8, which lie beyond the
        // tables.
        mTower->getPlatform(i)->mTDS = 77;
        mTower->getPlatform(i)->mTDSLocked = true;
        mTower->getPlatform(i)->mReturnToChuteBlocked = true;
    }
    mVamp->setTowerPlatformLocks(2);
    const int strength[] = {77, 0, 5, 0, 0, 0, 1, 77, 77};
    const bool locked[] = {true, false, true, false, false, false, false, true, true};
    for (int i = 0; i < mTower->numPlatforms(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mTower->getPlatform(i)->mTDS, strength[i]);
        EXPECT_EQ(mTower->getPlatform(i)->mTDSLocked, locked[i]);
        EXPECT_EQ(mTower->getPlatform(i)->mReturnToChuteBlocked, locked[i]);
    }
    // A locked-table platform is strong only while attacked; a waiting swarm lets shapes return.
    mVamp->setAttractorState(M::eAttractorWait);
    // The attractor state has to be set before this call, because the locks depend on it. Moving
    // the attack from platform 2 to 4 drops platform 2 to strength 0 and gives platform 4 strength
    // 3, still locked but with the way back to the chute open.
    mVamp->setTowerPlatformLocks(4);
    EXPECT_EQ(mTower->getPlatform(2)->mTDS, 0);
    EXPECT_EQ(mTower->getPlatform(4)->mTDS, 3);
    EXPECT_TRUE(mTower->getPlatform(4)->mTDSLocked);
    EXPECT_FALSE(mTower->getPlatform(4)->mReturnToChuteBlocked);
    EXPECT_EQ(mTower->getPlatform(7)->mTDS, 77);
}

// The capture ends the phases: once play resumes after the net's cinematic, platform 5 stays open
// (no lock, strength 0, the chute reachable) so that its stacks can reach the terminal.
TEST_F(VampireTest, AfterTheCapturePlatformFiveStaysOpenOncePlayResumes) {
    // Phase 3 attacks platform 5, so that is the platform whose lock the capture has to release.
    awake(3, 1);
    VelbinPlatform* p5 = mTower->getPlatform(5);
    mVamp->finallyCatchMordle();
    // Sixty steps of 0.1 make 6 seconds, enough for play to resume. Step 10 is checked after 1.1
    // seconds, while the lock must still hold.
    for (int i = 0; i < 60; ++i) {
        mVamp->process(0.1f);
        if (i == 10) {
            EXPECT_TRUE(p5->mTDSLocked) << "the phase holds its platform through the cinematic";
        }
    }
    ASSERT_TRUE(mVamp->mResumedAfterNet);
    EXPECT_FALSE(p5->mTDSLocked);
    EXPECT_EQ(p5->mTDS, 0);
    EXPECT_FALSE(p5->mReturnToChuteBlocked);
}

TEST_F(VampireTest, HammerHitsWithoutAShapeCountDownThenPoofAway) {
    awake(1);
    // awake() leaves the poof position alone, so he is moved to the hover point here. The hammers
    // are then placed at that very position and meet him on the next frame.
    mVamp->mPoofPos = mVamp->getHoverPosOnCurAttackPlat();
    const int first = hammerAt(mVamp->mPoofPos);
    mVamp->process(1.0f / 60.0f);
    EXPECT_TRUE(mTower->mThrownHammers[first].mDestroyed);
    EXPECT_EQ(mVamp->mHitsLeft, 1);
    EXPECT_EQ(mVamp->getCurMordleState(), M::eJustHit);
    EXPECT_TRUE(mVamp->mHitSinceLastPoof);
    // The first hit only shows the hit state; the timer for poofing away stays idle. The second
    // hit starts it and moves the hover index from 0 to 1, so he comes back at another point.
    EXPECT_LT(mVamp->mTimers[M::ePoofFromIdle], 0.0f);
    hammerAt(mVamp->mPoofPos);
    mVamp->process(1.0f / 60.0f);
    EXPECT_EQ(mVamp->mHitsLeft, 2);
    EXPECT_EQ(mVamp->mHoverIndex, 1);
    EXPECT_GT(mVamp->mTimers[M::ePoofFromIdle], 0.1f);
    // Asleep, hammers pass him by.
    mVamp->mState = M::eAsleep;
    const int missed = hammerAt(mVamp->mPoofPos);
    mVamp->process(1.0f / 60.0f);
    EXPECT_FALSE(mTower->mThrownHammers[missed].mDestroyed);
}

// Each row sets phase, lives and hit flag, then fires the poof event directly. The swarm is 25
// bats for each life left plus 25, at most 100: four and three lives both give 100, two give 75. A
// last bat overrides that with 1. Going on to the next phase restores four lives.
TEST_F(VampireTest, PoofingFromIdleThroughThePhases) {
    struct Case {
        const char* what;
        int phase, lives;
        bool hit;
        int wantPhaseTimer; // eIncAttackPhase started
        bool wantLastBat;
        int wantBats, wantLives;
        M::ETimedEvent wantEvent;
    };
    const Case cases[] = {
        {"phase 1, four lives: an ordinary poof-out", 1, 4, false, 0, false, 100, 4, M::ePoofToBats},
        {"phase 1, a hit: a life less", 1, 4, true, 0, false, 100, 3, M::ePoofToBats},
        {"phase 2, two lives: fewer bats", 2, 3, true, 0, false, 75, 2, M::ePoofToBats},
        {"phase 1, three lives: the next phase", 1, 3, false, 1, false, 100, 4, M::ePoofToBatsWaiting},
        {"phase 3, one life: the last bat", 3, 1, false, 0, true, 1, 1, M::ePoofToSingleBat},
        {"phase 4: one bat", 4, 4, false, 0, true, 1, 4, M::ePoofToBats},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        awake(c.phase, c.lives);
        mVamp->mLastBat = false;
        mVamp->mHitSinceLastPoof = c.hit;
        // A running timer refuses a restart, so one left over from the row before could pass for
        // the event this row should start. Setting all of them to -1 also gives the checks below a
        // known untouched value.
        for (float& t : mVamp->mTimers) {
            t = -1.0f;
        }
        mVamp->handleTimedEvent(M::ePoofFromIdle);
        EXPECT_EQ(mVamp->getCurMordleState(), M::ePoofOut);
        EXPECT_EQ(mVamp->mTimers[M::eIncAttackPhase] >= 0.0f, c.wantPhaseTimer == 1);
        EXPECT_EQ(mVamp->mLastBat, c.wantLastBat);
        EXPECT_EQ(mVamp->mNumBats, c.wantBats);
        EXPECT_EQ(mVamp->mLives, c.wantLives);
        // The event may be started with a time slightly below zero, so the check accepts values
        // down to -0.2 and relies on -1 to mean that it was not started.
        EXPECT_GE(mVamp->mTimers[c.wantEvent], -0.2f);
        EXPECT_NE(mVamp->mTimers[c.wantEvent], -1.0f);
    }
    // Already bats: nothing changes but a line.
    CReportCapture report;
    mVamp->mAttackPhase = 1;
    mVamp->mLives = 4;
    mVamp->poofOut();
    EXPECT_EQ(report.text(), "Tried To Poof Out - but I'm already Bats!\n");
}

// A poof-out costs a life only for a hit since the last one: two in a row without a hammer in
// between cost one life, not two; a hammer hit after the second costs the next.
TEST_F(VampireTest, OnlyAHitSinceTheLastPoofOutCostsALife) {
    const struct {
        const char* what;
        bool hit;
        int wantLives;
    } poofs[] = {
        {"hit, then poofed out", true, 3},
        {"back in person and out again unhit", false, 3},
        {"hit again", true, 2},
    };
    for (const auto& p : poofs) {
        SCOPED_TRACE(p.what);
        // The current lives are passed on purpose: the default of four would undo the loss from
        // the row before, and the count has to run on as 3, 3, 2.
        awake(2, mVamp->mLives);
        if (p.hit) {
            mVamp->mPoofPos = mVamp->getHoverPosOnCurAttackPlat();
            const int hammer = hammerAt(mVamp->mPoofPos);
            mVamp->process(1.0f / 60.0f);
            ASSERT_TRUE(mTower->mThrownHammers[hammer].mDestroyed) << "the hammer hit him";
            mTower->mThrownHammers.n(0);
        }
        mVamp->poofOut();
        EXPECT_EQ(mVamp->getCurMordleState(), M::ePoofOut);
        EXPECT_EQ(mVamp->mLives, p.wantLives);
        // Follows the lives after the poof-out, not before it: 3 left gives 100 bats, 2 left gives
        // 75.
        EXPECT_EQ(mVamp->mNumBats, (p.wantLives + 1) * 25);
    }
}

// Asleep, he lets the request through and starts nothing. Awake, he refuses it and starts his own
// win timer at 0.5 seconds; the level is lost only later, once his winning scene has run, and the
// event is then raised a single time for the local player.
TEST_F(VampireTest, TheLoseRequestPassesWhileAsleepAndIsTurnedIntoHisWinWhileAwake) {
    const VelbinEvent request = {eVelbinEventLoseMeterFull, 0, 0, 0, 0, 1};
    EXPECT_TRUE(mVamp->allowEvent(request));
    EXPECT_LT(mVamp->mTimers[M::eMordleWins], 0.0f);
    awake(2);
    CBossEventLog log;
    // Raised on the bus, the request is refused there.
    EXPECT_FALSE(gVelbinEvents.triggerEvent(request, false));
    EXPECT_EQ(mVamp->mTimers[M::eMordleWins], 0.5f);
    EXPECT_FALSE(mVamp->allowEvent(request));
    float t = 0.0f;
    // After about 2.5 seconds he has won but the loss is not yet out; the four further steps of
    // 0.05 have to bring exactly one such event.
    while (t < 2.5f) {
        mVamp->process(0.05f);
        t += 0.05f;
    }
    EXPECT_TRUE(mVamp->mWon);
    EXPECT_EQ(mVamp->mAttractorState, M::eAttractorCircleWon);
    EXPECT_TRUE(log.ofType(eVelbinEventLevelLost).empty());
    for (int i = 0; i < 4; ++i) {
        mVamp->process(0.05f);
    }
    ASSERT_EQ(log.ofType(eVelbinEventLevelLost).size(), 1u);
    EXPECT_EQ(log.ofType(eVelbinEventLevelLost)[0].player, mTower->getLocalPlayerIndex());
}

TEST_F(VampireTest, GatheringsRaiseTheStealingAllowanceAndQuietStatesResetTheCount) {
    awake(1);
    mVamp->setAttractorState(M::eAttractorGather);
    // The centre is stored in the flock's own space, hence the conversion. At 26 feet from the
    // hover point the swarm has not arrived, so the allowance stays 0 and the gathering goes on.
    // The zero time step keeps the update from adding movement of its own.
    mVamp->mFlock.mCOF = mVamp->mFlock.wsToLocal(mVamp->getHoverPosOnCurAttackPlat() + CVector(0, 26, 0));
    mVamp->updateAttractor(0.0f);
    EXPECT_EQ(mVamp->mMaxShapesToGrab, 0);
    EXPECT_EQ(mVamp->mAttractorState, M::eAttractorGather);
    // Each arrival adds 6 to the number of shapes he may take, up to 18, so the fourth gathering
    // changes nothing. The state is set back to gathering each time because arriving switches it
    // to the loop.
    for (int want : {6, 12, 18, 18}) {
        mVamp->setAttractorState(M::eAttractorGather);
        // The swarm's centre (worked out by the flock's update) 20 feet from the hover point.
        mVamp->mFlock.mCOF = mVamp->mFlock.wsToLocal(mVamp->getHoverPosOnCurAttackPlat() + CVector(0, 20, 0));
        mVamp->updateAttractor(0.0f);
        EXPECT_EQ(mVamp->mMaxShapesToGrab, want);
        EXPECT_EQ(mVamp->mAttractorState, M::eAttractorLoopRight);
    }
    for (M::EAttractorState quiet : {M::eAttractorOff, M::eAttractorCircleWon}) {
        mVamp->mShapesGrabbed = 5;
        mVamp->setAttractorState(quiet);
        mVamp->updateAttractor(0.01f);
        EXPECT_EQ(mVamp->mShapesGrabbed, 0);
    }
}

// A swarm with nobody left cannot finish its loop or collapse, so he has to return in person from
// any of the three states. The hover point is read after the update, so that it has the same sway
// as the position he took.
TEST_F(VampireTest, WithNoBatAliveWhileLoopingHePoofsInAtTheHoverPoint) {
    for (M::EAttractorState s : {M::eAttractorLoopRight, M::eAttractorLoopLeft, M::eAttractorCollapse}) {
        SCOPED_TRACE(int(s));
        awake(1);
        mVamp->mState = M::eIsBats;
        mVamp->mBatMode = 1;
        mVamp->mFlock.killAllBoidsNoCallback();
        mVamp->setAttractorState(s);
        mVamp->updateAttractor(0.01f);
        EXPECT_EQ(mVamp->getCurMordleState(), M::ePoofIn);
        EXPECT_EQ(mVamp->mBatMode, 2);
        const CVector hover = mVamp->getHoverPosOnCurAttackPlat();
        EXPECT_LT(distance(mVamp->mPoofPos, hover), 1e-3f);
    }
}

TEST_F(VampireTest, CarriersMostlyEscapeTheNetAndANettedCarrierGivesItsShapeBack) {
    awake(1);
    mVamp->mFlock.resNBoids(4);
    // The swarm size is what the netted count is measured against further down: two of four is
    // exactly half and not enough, the third is over half.
    mVamp->mNumBats = 4;
    mVamp->mFrameCounter = 5;
    // Read as shape 3, carried by bat 1, active. Bat 2 carries nothing and serves as the
    // comparison.
    mVamp->mCarriedShapes[0] = {3, 1, true};
    int caught = 0;
    for (int i = 0; i < 1000; ++i) {
        caught += mVamp->allowedToKillBoid(1) ? 1 : 0;
        EXPECT_TRUE(mVamp->allowedToKillBoid(2));
    }
    // The bounds lie around 100 in 1000, about one catch in ten for a carrier. With the seed fixed
    // in SetUp the draws repeat from run to run.
    EXPECT_GT(caught, 60);
    EXPECT_LT(caught, 140);
    // With the frame counter at 0 even a bat without a shape cannot be netted; at 5 it can.
    mVamp->mFrameCounter = 0;
    EXPECT_FALSE(mVamp->allowedToKillBoid(2));
    mVamp->mFrameCounter = 5;
    mVamp->boidKilledCallBack(1, 0);
    EXPECT_FALSE(mVamp->mCarriedShapes[0].mActive);
    EXPECT_EQ(mVamp->mShapeToPopBack, 3);
    EXPECT_EQ(mVamp->mTimers[M::ePopShapeOnStack], 0.5f);
    EXPECT_EQ(gVelbinStats.getStat(eStatBatsNetted, mTower->getLocalPlayerIndex()), 1);
    // The pop-back waits for nothing but is lost when the attack platform is not selected.
    mTower->mCurPlatformIdx = 1;
    mVamp->handleTimedEvent(M::ePopShapeOnStack);
    EXPECT_EQ(mVamp->mShapeToPopBack, M::kNoShape);
    // Over half the swarm netted: a life at the next poof-out.
    EXPECT_FALSE(mVamp->mHitSinceLastPoof);
    mVamp->boidKilledCallBack(2, 0);
    EXPECT_FALSE(mVamp->mHitSinceLastPoof);
    mVamp->boidKilledCallBack(3, 0);
    EXPECT_TRUE(mVamp->mHitSinceLastPoof);
    mVamp->poofOut();
    EXPECT_EQ(mVamp->mLives, 3);
}

// Follows one shape through its whole path: taken from the stack by a bat, handed over to Mordle
// to drain, thrown away and finally dead. Each step frees the slot of the one before, so the
// carried entry is inactive as soon as he holds the shape.
TEST_F(VampireTest, OnlyALiveBatStealsAndAThrownShapeDiesAfterTwoPointThreeSeconds) {
    awake(1);
    mTower->mCurPlatformIdx = 2;
    VelbinPlatform* p = mTower->getPlatform(2);
    VelbinStackMgr& m = mTower->mStackMgr;
    const int i = m.getNewStack();
    VelbinStack& s = m.stack(i);
    s.mInUse = true;
    s.mState = VelbinStack::eStackLanded;
    s.mPlatform = 2;
    s.mRadialPos = 0;
    s.mShape = 2;
    s.mCount = s.mDisplayedCount = 3;
    // Filling in the stack is not enough; the platform finds it through its slot table. The
    // assertion after this proves the link before the stealing starts.
    p->mLandedStacks[0] = i;
    ASSERT_EQ(p->getTallestLandedStack(), i);
    const CVector top = m.getTopOfStack(i);
    // Sets the allowance that one gathering would have earned, since no gathering has run in this
    // test.
    mVamp->mMaxShapesToGrab = 6;
    mVamp->mFlock.killAllBoidsNoCallback();
    mVamp->grabShapeFromCurPlat();
    EXPECT_EQ(s.mCount, 3);
    EXPECT_FALSE(mVamp->mCarriedShapes[0].mActive);
    mVamp->mFlock.resBoid(4);
    // The revived bat is put at the top of the stack, in the flock's own space, so that it is the
    // one within reach. Bat 4 taking the shape shows that the bat's index is recorded, not the
    // slot's.
    mVamp->mFlock.mBoids[4].mPos = mVamp->mFlock.wsToLocal(top);
    mVamp->grabShapeFromCurPlat();
    EXPECT_EQ(s.mCount, 2);
    EXPECT_TRUE(mVamp->mCarriedShapes[0].mActive);
    EXPECT_EQ(mVamp->mCarriedShapes[0].mBoid, 4);
    EXPECT_EQ(mVamp->mCarriedShapes[0].mShape, 2);
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesLostAllPlayers, -1), 1);
    // Mordle drains it, then throws it away.
    ASSERT_TRUE(mVamp->grabNextShapeToDrain());
    EXPECT_FALSE(mVamp->mCarriedShapes[0].mActive);
    const int held = mVamp->mHeldDyingShape;
    ASSERT_GE(held, 0);
    ASSERT_TRUE(mVamp->popHeldDyingShapeToDie());
    M::DyingShape& d = mVamp->mDyingShapes[held];
    EXPECT_TRUE(d.mReleased);
    // Starts just short of the limit: 2.29 + 0.005 is 2.295 and the shape still lives, another
    // 0.01 makes 2.305 and it is gone.
    d.mAge = 2.29f;
    mVamp->updateDyingShapes(0.005f);
    EXPECT_TRUE(d.mAlive);
    EXPECT_FALSE(d.mVisible);
    mVamp->updateDyingShapes(0.01f);
    EXPECT_FALSE(d.mAlive);
}

// The clock is set close to each threshold instead of being run up to it. From 1.9 it reaches
// 1.95, still hidden, then 2.05, visible, so the triangle appears at about 2 seconds; from 5.99 it
// reaches 6.01 and is thrown.
TEST_F(VampireTest, TheIntroTriangleShowsGreysAndIsThrownAtSixSeconds) {
    mVamp->mState = M::eIntroGlare;
    CReportCapture report;
    mVamp->mIntroShapeTime = 1.9f;
    mVamp->updateDrainingCineShape(0.05f);
    EXPECT_FALSE(mVamp->mIntroShapeVisible);
    mVamp->updateDrainingCineShape(0.1f);
    EXPECT_TRUE(mVamp->mIntroShapeVisible);
    // No cine model, so no tag: at the actor, with the line.
    EXPECT_NE(report.text().find("Failed finding tag triangle in the model"), std::string::npos);
    EXPECT_LT(distance(mVamp->mIntroShape.mPos, mVamp->pos), 1e-4f);
    EXPECT_FALSE(mVamp->mIntroShape.mReleased);
    mVamp->mIntroShapeTime = 5.99f;
    mVamp->updateDrainingCineShape(0.02f);
    ASSERT_TRUE(mVamp->mIntroShape.mReleased);
    EXPECT_EQ(mVamp->mIntroShape.mColor, 0xFF404040u);
    EXPECT_NEAR(mVamp->mIntroShape.mVel.y, 14.0f, 1.61f);
    const CVector thrownFrom = mVamp->mIntroShape.mPos;
    // Once released, the shape moves by its own velocity instead of staying with the actor.
    mVamp->updateDrainingCineShape(0.1f);
    EXPECT_FALSE(mVamp->mIntroShape.mPos == thrownFrom);
    // Outside the intro states it is left alone.
    mVamp->mState = M::eIdle;
    const float t = mVamp->mIntroShapeTime;
    mVamp->updateDrainingCineShape(0.1f);
    EXPECT_EQ(mVamp->mIntroShapeTime, t);
}

TEST_F(VampireTest, TheIntroAndTheCaptureHoldBackThePlayersUntilPlayResumes) {
    const struct {
        M::EMordleState state;
        bool resumed;
        bool held;
    } cases[] = {{M::eIntroGlare, false, true},
                 {M::eIntroIdle, false, true},
                 {M::eCaptured, false, true},
                 {M::eCaptured, true, false},
                 {M::eIdle, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        mVamp->mState = mVamp->mTimedState = c.state;
        mVamp->mResumedAfterNet = c.resumed;
        // Both blocks are cleared for every row; a claim left by the held row before would make
        // the free rows fail.
        mTower->mPointerClaimed = false;
        CBossClassesScope::clearPointerBlock();
        mVamp->process(1.0f / 60.0f);
        EXPECT_EQ(mTower->mPointerClaimed, c.held);
        EXPECT_EQ(ArePointerActionsBlocked(), c.held) << "the game's block byte beside the tower's";
    }
}

// The point is the platform's position plus one of eight offsets chosen by the hover index, plus
// the sway. Index 9 wraps to 1. Once he has won, the selected platform replaces the one the phase
// would give.
TEST_F(VampireTest, HoverPointsBesideTheAttackPlatformOrOverTheSelectedOneOnceWon) {
    struct Case {
        const char* what;
        int phase, hoverIndex;
        bool won;
        float swayTime;
        int platform;
        CVector offset; // from the platform, before the sway
        CVector sway;
    };
    // With no landed stack the point is raised 6 feet; the sway runs a circle of radius 0.5
    // twice every 3.6 s (at 0.45 s: 90 degrees).
    const Case cases[] = {
        {"phase 1, first offset", 1, 0, false, 0.0f, 2, {13.5f, 6, -1.8f}, {0.5f, 0, 0}},
        {"offsets wrap at eight", 2, 9, false, 0.0f, 4, {-15.3f, 6, -1.8f}, {0.5f, 0, 0}},
        {"a quarter of the sway", 3, 5, false, 0.45f, 5, {0, 6, -4.5f}, {0, 0, -0.5f}},
        {"won: over the selected platform", 1, 3, true, 0.0f, 0, {5, 14, -15}, {0.5f, 0, 0}},
    };
    // Platform 0 is not the attack platform of any row, so a row that picked the wrong platform
    // would show in the position.
    mTower->mCurPlatformIdx = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mVamp->mAttackPhase = c.phase;
        mVamp->mHoverIndex = c.hoverIndex;
        mVamp->mWon = c.won;
        mVamp->mSwayTime = c.swayTime;
        const CVector at = mVamp->getHoverPosOnCurAttackPlat();
        const CVector want = mTower->getPlatform(c.platform)->pos + c.offset;
        EXPECT_NEAR(at.x, want.x + c.sway.x, 1e-3f);
        EXPECT_NEAR(at.y, want.y + c.sway.y, 1e-3f);
        // Only the size of the z sway is compared, so the direction in which the circle turns is
        // left open. A full turn takes 1.8 seconds, and 0.45 is a quarter of it: the 0.5 feet move
        // from x to z.
        EXPECT_NEAR(std::fabs(at.z - want.z), std::fabs(c.sway.z), 1e-3f);
        EXPECT_NEAR(mVamp->mPoofOrient.pitch, 0.6109f, 1e-6f);
    }
}

TEST_F(VampireTest, SetUpFailsWithoutMordlesModel) {
    // The grass environment of this level has no Mordle on the disc.
    auto* other = static_cast<M*>(CBossClassesScope::place("VelbinVampireMonster", "Mordle1"));
    ASSERT_NE(other, nullptr);
    String error;
    CStrList warnings;
    CReportCapture report;
    EXPECT_FALSE(other->setup(error, warnings));
    EXPECT_NE(report.text().find("Failed To Load Mordle!\n"), std::string::npos);
}

// Leaves the playing to the test itself, because the model files have to be in mLevelFiles before
// play() loads the level. It shares only the fixed seed and the saved statistics with the other
// fixture.
class VampireLevelTest : public CBossLevelFixture {
  protected:
    void SetUp() override {
        CBossLevelFixture::SetUp();
        gRandomNumber = 12345;
        mSavedStats = gVelbinStats;
    }
    void TearDown() override {
        gVelbinStats = mSavedStats;
        CBossLevelFixture::TearDown();
    }
    VelbinStats mSavedStats;
};

TEST_F(VampireLevelTest, AWrittenLevelSetsUpPlaysTheIntroAndReachesTheFirstPhase) {
    mLevelFiles = vampireModelFiles();
    VelbinTower* t = play(vampireLevel());
    ASSERT_NE(t, nullptr);
    auto* vamp = static_cast<M*>(mGame->findActorByName("Mordle0"));
    ASSERT_NE(vamp, nullptr);
    EXPECT_EQ(vamp->mTower, t);
    EXPECT_EQ(vamp->getVelbinActorType(), 10);
    // These are positions in the lists vampireModelFiles() writes: the idle is row 5 of the
    // playing model, the intro idle row 2 of the intro model. A state without an animation, such
    // as sleep, holds -1.
    EXPECT_EQ(vamp->mStateAnims[M::eIdle], 5);
    EXPECT_EQ(vamp->mStateAnims[M::eIntroIdle], 2);
    EXPECT_EQ(vamp->mStateAnims[M::eAsleep], -1);
    EXPECT_NEAR(vamp->mStateAnimLengths[M::ePoofIn], 0.5f, 1e-5f);
    const float dt = 1.0f / 30.0f;
    vamp->process(dt);
    ASSERT_TRUE(vamp->mInitialized);
    EXPECT_EQ(vamp->mFlock.getNumAliveBoids(), 100);
    vamp->process(dt);
    VelbinPlatform* p2 = t->getPlatform(2);
    EXPECT_TRUE(p2->mTDSLocked);
    // The wake-up timer is idle until platform 2 is full, so the stacks written next are what
    // wakes him.
    EXPECT_EQ(vamp->mTimers[M::eStartMordleAwaken], -1.0f);
    // Every slot of platform 2 gets three landed shapes: he wakes.
    for (int k = 0; k < p2->numSlots(); ++k) {
        VelbinStackMgr& m = t->mStackMgr;
        const int i = m.getNewStack();
        VelbinStack& s = m.stack(i);
        s.mInUse = true;
        s.mState = VelbinStack::eStackLanded;
        s.mPlatform = 2;
        s.mRadialPos = k;
        s.mShape = k;
        s.mCount = s.mDisplayedCount = 3;
        p2->mLandedStacks[k] = i;
    }
    std::vector<M::EMordleState> seen;
    // Stops at phase 1 or after 600 frames, 20 seconds of play, so a boss that does not wake fails
    // the checks below instead of hanging the test. Only changes of state seen at the end of a
    // frame are noted.
    for (int frame = 0; frame < 30 * 20 && vamp->mAttackPhase < 1; ++frame) {
        vamp->process(dt);
        if (seen.empty() || seen.back() != vamp->getCurMordleState()) {
            seen.push_back(vamp->getCurMordleState());
        }
        // The player dismisses the bat tutorial as soon as it shows.
        if (vamp->mTutorialBatsShown && t->isGameplayPaused()) {
            t->dismissSA();
        }
    }
    EXPECT_TRUE(vamp->mAwakening);
    EXPECT_EQ(vamp->mAttackPhase, 1);
    EXPECT_NE(std::find(seen.begin(), seen.end(), M::eIntroGlare), seen.end());
    EXPECT_EQ(gVelbinStats.getStat(eStatVampireAwake, 0), 1);
    // The glare runs into the intro idle, which after 2 seconds poofs him out into his bats.
    for (int frame = 0; frame < 30 * 4; ++frame) {
        vamp->process(dt);
        if (seen.back() != vamp->getCurMordleState()) {
            seen.push_back(vamp->getCurMordleState());
        }
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), M::eIntroIdle), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), M::ePoofOut), seen.end());
    EXPECT_EQ(vamp->mBatMode, 1);
    // Either state is right here: it depends on whether the swarm has already reached the hover
    // point when the time is up.
    EXPECT_EQ(vamp->mAttractorState == M::eAttractorGather || vamp->mAttractorState == M::eAttractorLoopRight, true);
    EXPECT_TRUE(t->getPlatform(2)->mTDSLocked);
}

} // namespace
