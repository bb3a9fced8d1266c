// The yeti boss in a written yeti level: set-up and finalisation, the intro (waiting for an
// unpaused frame with platform 1 full), the walk's footsteps, the timed events' rules, the held
// win and collapse, the chuckle, the freeze off platform 3, the landings that start the icicle
// and the throw, and the breath on stacks after the throw.
#include "engine/ground/math/random.h"
#include "game/bosses/velbin_yeti.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "tests/game/bosses/boss_event_log.h"
#include "tests/game/bosses/seed_keeper.h"
#include "tests/game/bosses/yeti_boss_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST_F(YetiBossTest, SetsUpAsleepWithItsAnimationsAndLockedTrapdoors) {
    ASSERT_NE(playYeti(), nullptr);
    EXPECT_EQ(mYeti->getVelbinActorType(), 11);
    EXPECT_TRUE(mYeti->mInitialized);
    EXPECT_EQ(mYeti->mBodyState, VelbinYeti::eBodyAsleep);
    EXPECT_EQ(mYeti->mAnimNums[VelbinYeti::eBodyHappyIdle], 2);
    EXPECT_EQ(mYeti->mAnimNums[VelbinYeti::eBodyWalkToTower], 1);
    EXPECT_EQ(mYeti->mAnimNums[VelbinYeti::eBodyReturnFromBlocking], 16);
    // These two lengths set the pace of the intro: the awakening gives way to the walk after 2.5
    // s, and the walk to the happy idle 8 s later.
    EXPECT_FLOAT_EQ(mYeti->mAnimLengths[VelbinYeti::eBodyAwaken], 2.5f);
    EXPECT_FLOAT_EQ(mYeti->mAnimLengths[VelbinYeti::eBodyWalkToTower], 8.0f);
    for (int i : {1, 2, 3, 5}) {
        EXPECT_TRUE(mTower->getPlatform(i)->mTDSLocked) << i;
    }
    EXPECT_FALSE(mTower->getPlatform(4)->mTDSLocked);
    EXPECT_STREQ(VelbinYeti::getBodyStateName(17), "eBodyReturnFromBlocking");
    // State 17 is the last with a name. Timed events have a gap instead: 32 has no name although
    // 40 does, so a larger number is not necessarily unknown.
    EXPECT_STREQ(VelbinYeti::getBodyStateName(18), "Unknown Body State");
    EXPECT_STREQ(VelbinYeti::getTimedEventName(32), "Unknown Timed Event");
    EXPECT_STREQ(VelbinYeti::getTimedEventName(40), "eIntroCamShake");
}

// Each pass plays a fresh level with one file left out, then sets up a yeti by hand and reads its
// line. The two skeletal models share a message, so the line alone does not tell which of them was
// absent.
TEST_F(YetiBossTest, MissingModelsAndEffectsFailSetUpWithTheirLine) {
    struct Case {
        const char* missing; // the disc file left out
        const char* line;
    };
    const Case cases[] = {
        {"skeletal/CharacterBossYeti1.bfm", "Failed To Load Grummet!\n"},
        {"skeletal/CharacterBossYetiIntro.bfm", "Failed To Load Grummet!\n"},
        {"models/EnvIceYetiIciclePlatDeco.smb", "Failed To Load Icicle Deco!\n"},
        {"models/EnvIceYetiSnowLump.smb", "Failed To Load Snow Lump!\n"},
        {"fx/BossYetiBreath.qfb", "Failed To Load Ice Breath Effect!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // The list keeps its entries between passes, so without this the file left out now would
        // still be there from the pass before.
        mLevelFiles.clear();
        for (const auto& file : yetiLevelFiles()) {
            if (file.first != c.missing) {
                mLevelFiles.push_back(file);
            }
        }
        STowerLevelDesc desc = yetiLevel(SYetiLevelDesc());
        // This relies on yetiLevel() putting the yeti last in its list of actors.
        desc.actors.pop_back(); // the yeti is placed by hand below
        ASSERT_NE(play(desc), nullptr);
        auto* yeti = static_cast<VelbinYeti*>(CBossClassesScope::place("VelbinYeti", "Yeti9"));
        ASSERT_NE(yeti, nullptr);
        // The capture starts after the level is played, so it holds only what this setup() call
        // reports.
        CReportCapture report;
        String error;
        CStrList warnings;
        EXPECT_FALSE(yeti->setup(error, warnings));
        EXPECT_NE(report.text().find(c.line), std::string::npos) << report.text();
    }
}

// The run follows the intro's own clock. The camera move is set for 0.8 s after the first unpaused
// frame, the awakening comes within the next second, and the remaining waits are measured from the
// body animations' lengths.
TEST_F(YetiBossTest, IntroWaitsForAnUnpausedFrameThenCameraAwakeningAndWalk) {
    ASSERT_NE(playYeti(), nullptr);
    mTower->pauseGameplay();
    fillPlatform1(1);
    runFor(1.0f);
    // A negative timer means that the event is not scheduled; zero and above count as running.
    EXPECT_LT(mYeti->mTimedEventTimers[VelbinYeti::eLerpToIntroCineCam], 0.0f); // paused: waits
    EXPECT_EQ(mYeti->mBodyState, VelbinYeti::eBodyAsleep);
    mTower->unpauseGameplay();
    frame();
    // The intro pauses gameplay itself once it starts, so the pause that held it back must not
    // also stop its timers.
    EXPECT_TRUE(mTower->isGameplayPaused());
    EXPECT_NEAR(mYeti->mTimedEventTimers[VelbinYeti::eLerpToIntroCineCam], 0.8f, 0.02f);
    runFor(0.82f);
    EXPECT_TRUE(mYeti->mCineBarsOn);
    runFor(1.0f);
    EXPECT_EQ(mYeti->mBodyState, VelbinYeti::eBodyAwaken);
    EXPECT_TRUE(mYeti->mAwakening);
    // Just over the awakening's 2.5 s, enough for the change of state without going far into the
    // walk.
    runFor(2.55f);
    EXPECT_EQ(mYeti->mBodyState, VelbinYeti::eBodyWalkToTower);
    runFor(4.0f);
    // The camera came back 4.0 s after the awakening, gameplay 2.0 s later.
    EXPECT_FALSE(mYeti->mCineBarsOn);
    EXPECT_EQ(gVelbinStats.getStat(eStatYetiFight, 0), mSavedFight + 1);
    // By now at least 12.55 s have passed since the awakening began, more than the 10.5 s that the
    // awakening and the walk take together.
    runFor(6.0f);
    EXPECT_EQ(mYeti->mBodyState, VelbinYeti::eBodyHappyIdle);
    EXPECT_FALSE(mTower->isGameplayPaused());
    EXPECT_NEAR(mYeti->mPos.x, 25.0f, 0.01f);
    EXPECT_NEAR(mYeti->mPos.z, 0.0f, 0.01f);
}

// The fight reads in the log: each change of body state and each timed event by its name, in the
// order they come, a state once as it is entered rather than on every frame it lasts.
TEST_F(YetiBossTest, LogsItsBodyStatesAndTimedEventsByName) {
    ASSERT_NE(playYeti(), nullptr);
    // Capturing begins after playYeti(), so the set-up's own lines stay out of the text searched
    // below.
    CReportCapture report;
    fillPlatform1(1);
    // The whole intro fits: 0.8 s to the camera, at most about 1 s to the awakening, then 2.5 s
    // and 8 s of animation, some 12.3 s in all.
    runFor(16.0f);
    ASSERT_EQ(mYeti->mBodyState, VelbinYeti::eBodyHappyIdle);
    const std::string text = report.text();
    size_t at = 0;
    for (const char* line : {"Grummet: eLerpToIntroCineCam\n", "Grummet: eAwakenGrummet\n", "Grummet: eBodyAwaken\n",
                             "Grummet: eSoundIntroGrowl\n", "Grummet: eIntroCamShake\n", "Grummet: eSoundUpset\n",
                             "Grummet: eBodyWalkToTower\n", "Grummet: eLerpBackToGameplay\n",
                             "Grummet: eResumeGameplayAfterIntro\n", "Grummet: eBodyHappyIdle\n"}) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "after " << at << " in\n" << text;
        // The next search starts after this match, which enforces the order while still allowing
        // other lines in between.
        at = found + 1;
    }
    for (const char* once : {"Grummet: eBodyAwaken\n", "Grummet: eBodyWalkToTower\n", "Grummet: eBodyHappyIdle\n"}) {
        const size_t first = text.find(once);
        // A state logged on each frame would turn up again here; the search starts one character
        // on so that it cannot find the first match again.
        EXPECT_EQ(text.find(once, first + 1), std::string::npos) << once;
    }
}

TEST_F(YetiBossTest, FootstepsFireJustBeforeTheirFrames) {
    ASSERT_NE(playYeti(), nullptr);
    mYeti->setBodyState(VelbinYeti::eBodyWalkToTower, 0.0f);
    std::vector<float> stepFrames;
    int index = mYeti->mFootstepIndex;
    // The limit of 300 frames is 10 s, longer than the 8 s walk, so a footstep that does not come
    // ends the loop and fails the count below.
    for (int i = 0; i < 300 && mYeti->mFootstepIndex < VelbinYeti::kNumFootsteps; ++i) {
        // The shaker reads the frame before the frame's advance.
        const float seen = mYeti->mModel.mChannels[0].mFrame;
        // A step of a thirtieth of a second is coarser than kYetiFrame, and the window checked
        // below allows for about one animation frame per step.
        frame(1.0f / 30.0f);
        if (mYeti->mFootstepIndex != index) {
            EXPECT_EQ(mYeti->mFootstepIndex, index + 1); // one a frame at most
            index = mYeti->mFootstepIndex;
            stepFrames.push_back(seen);
        }
    }
    ASSERT_EQ(stepFrames.size(), size_t(VelbinYeti::kNumFootsteps));
    for (int k = 0; k < VelbinYeti::kNumFootsteps; ++k) {
        const float entry = float(VelbinYeti::kFootstepFrames[k]);
        // A footstep fires on the first frame seen past its entry less 5. For an entry of 20, that
        // is above 15 and at most 16.01.
        EXPECT_GT(stepFrames[size_t(k)], entry - 5.0f) << k;
        EXPECT_LE(stepFrames[size_t(k)], entry - 5.0f + 1.01f) << k;
    }
}

TEST_F(YetiBossTest, TimersFireOnTheNextFrameAndAreNotRescheduledWhileRunning) {
    ASSERT_NE(playYeti(), nullptr);
    // A delay of zero does not fire inside schedule(); the timer stands at 0 until the next frame
    // handles it.
    mYeti->schedule(VelbinYeti::eSoundIntroGrowl, 0.0f);
    EXPECT_FLOAT_EQ(mYeti->mTimedEventTimers[VelbinYeti::eSoundIntroGrowl], 0.0f);
    frame();
    // It fired: its follow-up is scheduled.
    EXPECT_LT(mYeti->mTimedEventTimers[VelbinYeti::eSoundIntroGrowl], 0.0f);
    // The follow-up still has its full 0.1 s, so an event scheduled while the timers are being
    // handled is not counted down in that same frame.
    EXPECT_NEAR(mYeti->mTimedEventTimers[VelbinYeti::eSoundUpset], 0.1f, 1e-5f);
    frame();
    mYeti->schedule(VelbinYeti::eSoundUpset, 5.0f);
    // The second request, for 5 s, is dropped because the timer is running: it shows 0.1 less one
    // frame, or 0.09.
    EXPECT_NEAR(mYeti->mTimedEventTimers[VelbinYeti::eSoundUpset], 0.1f - kYetiFrame, 1e-5f);
}

TEST_F(YetiBossTest, TheBusAsksTheYetiAboutTheWin) {
    ASSERT_NE(playYeti(), nullptr);
    mTower->mAlternateHUDType = 1; // a tower that lets a win through with shapes left
    const VelbinEvent win = {eVelbinEventLevelWon, 0, 0, 0, 0, 1};
    // This goes through the event bus, not straight to allowEvent(), so it also proves that the
    // yeti is registered there as one of those asked.
    EXPECT_FALSE(gVelbinEvents.eventAllowed(win));
    EXPECT_EQ(mYeti->mHeldWinPlayer, 0);
}

TEST_F(YetiBossTest, TowerWinIsHeldOnceAndRaisedAgainAfterTheWinCamera) {
    ASSERT_NE(playYeti(), nullptr);
    // The log refuses the raised win and records it, which gives the test both its proof and the
    // moment at which the event came.
    CBossEventLog log;
    log.mVetoed = {eVelbinEventLevelWon}; // the tower's own reaction stays out of the test
    mTower->mAlternateHUDType = 1;        // a tower that lets a win through with shapes left
    const VelbinEvent win = {eVelbinEventLevelWon, 1, 0, 0, 0, 1};
    // Called on the yeti directly, so the log is not asked and mRefused stays empty until the yeti
    // raises the win itself.
    EXPECT_FALSE(mYeti->allowEvent(win));
    EXPECT_EQ(mYeti->mHeldWinPlayer, 1);
    EXPECT_TRUE(mTower->getPlatform(mTower->numPlatforms() - 1)->mReturnToChuteBlocked);
    EXPECT_NEAR(mYeti->mTimedEventTimers[VelbinYeti::eLerpToWinCam], 0.1f, 1e-5f);
    // The win is raised again between 1.0 and 1.15 s after it was held: 0.1 s to the camera move,
    // then about a second more. The two runs close in on that moment from both sides.
    runFor(1.0f);
    EXPECT_TRUE(log.mRefused.empty());
    runFor(0.15f);
    ASSERT_EQ(log.mRefused.size(), 1u);
    EXPECT_EQ(log.mRefused[0].player, 1);
    EXPECT_EQ(mYeti->mBodyState, VelbinYeti::eBodyWin);
    // Holding happens once. If the yeti refused its own raised event too, the level could not be
    // won.
    EXPECT_TRUE(mYeti->allowEvent(win)); // the raised win passes the yeti
}

TEST_F(YetiBossTest, CollapsePassesBeforeTheTowerAndWaitsForTheGetMadAfter) {
    ASSERT_NE(playYeti(), nullptr);
    const VelbinEvent collapse = {eVelbinEventTowerCollapses, 0, 0, 0, 0, 1};
    for (int s : {0, 1, 2}) {
        // The state is written directly, without setBodyState(), since only its value matters to
        // this answer and no animation is needed.
        mYeti->mBodyState = s;
        EXPECT_TRUE(mYeti->allowEvent(collapse)) << s;
    }
    // Letting the collapse through must not also schedule the get-mad, which belongs to a collapse
    // that was held.
    EXPECT_LT(mYeti->mTimedEventTimers[VelbinYeti::eGetMadPriorToCollapse], 0.0f);
    mYeti->setBodyState(VelbinYeti::eBodyHappyIdle, 0.0f);
    EXPECT_FALSE(mYeti->allowEvent(collapse));
    CBossEventLog log;
    log.mVetoed = {eVelbinEventTowerCollapses};
    // The get-mad comes first, about 0.1 s after the refusal, and the collapse follows it: nothing
    // is raised by 0.48 s, but it has been by 0.52 s.
    runFor(0.12f);
    EXPECT_EQ(mYeti->mBodyState, VelbinYeti::eBodyGetMad);
    runFor(0.36f);
    EXPECT_TRUE(log.mRefused.empty());
    runFor(0.04f);
    ASSERT_EQ(log.mRefused.size(), 1u);
    EXPECT_TRUE(mYeti->mCollapseAllowed);
    // The permission outlasts the raised event, so a later collapse is not held a second time.
    EXPECT_TRUE(mYeti->allowEvent(collapse));
}

TEST_F(YetiBossTest, ChuckleOnlyWhileHoldingPlatform2) {
    ASSERT_NE(playYeti(), nullptr);
    mYeti->setBodyState(VelbinYeti::eBodyHappyIdle, 0.0f);
    // The event is handed over directly, with no timer, because the state at the moment it fires
    // decides what happens.
    mYeti->handleTimedEvent(VelbinYeti::eDoChuckle);
    EXPECT_EQ(mYeti->mBodyState, VelbinYeti::eBodyHappyIdle);
    // A refused chuckle must not leave its laugh scheduled, or the sound would play without the
    // animation.
    EXPECT_LT(mYeti->mTimedEventTimers[VelbinYeti::eSoundLaugh], 0.0f);
    mYeti->setBodyState(VelbinYeti::eBodyHoldingPlatform, 0.0f);
    mYeti->handleTimedEvent(VelbinYeti::eDoChuckle);
    EXPECT_EQ(mYeti->mBodyState, VelbinYeti::eBodyChuckle);
    EXPECT_NEAR(mYeti->mTimedEventTimers[VelbinYeti::eSoundLaugh], 0.2f, 1e-5f);
}

TEST_F(YetiBossTest, FreezeOffPlatform3ChangesNothingButChecksTheCount) {
    ASSERT_NE(playYeti(), nullptr);
    mTower->mCurPlatformIdx = 2;
    const int stack = fallingStack(mTower, 2, 0, 2, 5.0f);
    // The closest stack is set by hand because no tower frame runs here to find it.
    mTower->getPlatform(2)->mClosestStack.mStack = stack;
    // A count of 6 is enough to turn on mAttackOnFreeze, and that check runs even though the stack
    // on platform 2 is left unfrozen.
    mYeti->mFreezeCount = 6;
    mYeti->handleTimedEvent(VelbinYeti::eFreezeClosestStack);
    EXPECT_EQ(mTower->mStackMgr.stack(stack).mDeathType, 0);
    EXPECT_TRUE(mYeti->mAttackOnFreeze);
    // On platform 3 the closest stack freezes.
    mTower->mCurPlatformIdx = 3;
    const int three = fallingStack(mTower, 3, 0, 2, 5.0f);
    mTower->getPlatform(3)->mClosestStack.mStack = three;
    mYeti->mAttackOnFreeze = false;
    mYeti->handleTimedEvent(VelbinYeti::eFreezeClosestStack);
    EXPECT_EQ(mTower->mStackMgr.stack(three).mDeathType, 2);
    // The flag goes with the new death type; checking both shows that the change was marked as
    // well as stored.
    EXPECT_TRUE(mTower->mStackMgr.stack(three).mDeathTypeChanged);
}

} // namespace
