// The robot boss in a written robot level: set-up and the limbs' phases, the set piece's start
// on platform 3 (once), the intro walk's steps and the fight's start, the swing with the volumes
// at the limbs' tags, switch-driven power down and up, the tower win, and a limb without its
// switch.
#include "engine/media/sound/sound_cue_instance.h"
#include "engine/scene/display_list.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/bosses/velbin_robot_boss.h"
#include "game/bosses/velbin_switch.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_hammer_blocker.h"
#include "tests/game/bosses/boss_level_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/robot_level.h"
#include "tests/support/sound_cue_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr float kRobotFrame = 0.01f;
const char* const kRobotSwitchNames[3] = {"RightArmSwitch", "LeftArmSwitch", "RightLegSwitch"};
const char* const kRobotVolumeNames[3] = {"RightArmRBV", "LeftArmRBV", "RightLegRBV"};

// Nodes the robot adds to a display list that sees a box 2000 feet across about the origin.
int robotNodes(VelbinRobotBoss* robot) {
    CDisplayList list;
    CBoundingBox3D box(CVector(-1000.0f, -1000.0f, -1000.0f), CVector(1000.0f, 1000.0f, 1000.0f));
    list.masterClipVolume.setToBox(box);
    list.visibleVolume.setToBox(box);
    robot->addToDisplayList(list);
    return list.numNodes;
}

class RobotBossTest : public CBossLevelFixture {
  protected:
    VelbinRobotBoss* playRobot(const SRobotLevelDesc& desc = SRobotLevelDesc()) {
        mLevelFiles = robotModelFiles();
        mTower = play(robotLevel(desc));
        mRobot = static_cast<VelbinRobotBoss*>(mGame->findActorByName("Robot0"));
        return mRobot;
    }
    VelbinSwitch* limbSwitch(int i) const {
        return static_cast<VelbinSwitch*>(mGame->findActorByName(kRobotSwitchNames[i]));
    }
    // One frame of the robot, then of the switches (as the actor list orders them).
    void frame(float dt = kRobotFrame) {
        CBossClassesScope::clearPointerBlock(); // as the game clears it once a frame
        mRobot->process(dt);
        for (int i = 0; i < 3; ++i) {
            if (VelbinSwitch* s = limbSwitch(i)) {
                s->process(dt);
            }
        }
        mClock += dt;
    }
    void runFor(float seconds) {
        const float end = mClock + seconds;
        while (mClock < end - 1e-4f) {
            frame();
        }
    }
    void landOnPlatform3() {
        const VelbinEvent ev = {eVelbinEventStackLanded, 0, 0, 3, 0, 3};
        mRobot->doEvent(ev);
    }
    // Played into the fight: the set piece started (once) and run until the fight begins.
    void toFight() {
        landOnPlatform3();
        for (int i = 0; i < 1000 && mRobot->mMode != 2; ++i) {
            frame();
        }
        ASSERT_EQ(mRobot->mMode, 2);
    }

    VelbinTower* mTower = nullptr;
    VelbinRobotBoss* mRobot = nullptr;
    float mClock = 0.0f;
};

TEST_F(RobotBossTest, SetsUpWaitingWithTheLeftArmHalfASwingAhead) {
    ASSERT_NE(playRobot(), nullptr);
    EXPECT_EQ(mRobot->getVelbinActorType(), 12);
    EXPECT_EQ(mRobot->mMode, 0);
    EXPECT_EQ(mRobot->mTower, mTower);
    for (int i = 0; i < 3; ++i) {
        const VelbinRobotBoss::VelbotLimb& limb = mRobot->mLimbs[i];
        EXPECT_EQ(limb.mState, VelbinRobotBoss::VelbotLimb::eDown);
        EXPECT_FALSE(limb.mActive);
        EXPECT_EQ(limb.mSwitch, limbSwitch(i));
        EXPECT_NE(limb.mBlockingVolume, nullptr);
        EXPECT_FLOAT_EQ(limb.swingLength(), kRobotSwingSeconds);
        EXPECT_FLOAT_EQ(limb.mAnimPos, i == 1 ? kRobotSwingSeconds / 2.0f : 0.0f) << i;
    }
    for (const char* name : {"RHB1", "RHB2"}) {
        auto* blocker = static_cast<VelbinHammerBlocker*>(mGame->findActorByName(name));
        ASSERT_NE(blocker, nullptr);
        EXPECT_FALSE(blocker->mEnabled) << name;
    }
}

TEST_F(RobotBossTest, FirstStackOnPlatform3StartsTheSetPieceOnce) {
    ASSERT_NE(playRobot(), nullptr);
    // Another platform does nothing.
    const VelbinEvent other = {eVelbinEventStackLanded, 0, 0, 2, 0, 3};
    mRobot->doEvent(other);
    EXPECT_FALSE(mRobot->mSetPieceStarted);
    landOnPlatform3();
    EXPECT_TRUE(mRobot->mSetPieceStarted);
    EXPECT_EQ(mTower->mPauseCount, 1);
    EXPECT_TRUE(mTower->getPlatform(3)->mTDSLocked);
    runFor(0.05f);
    landOnPlatform3(); // neither paused again nor rescheduled
    EXPECT_EQ(mTower->mPauseCount, 1);
    EXPECT_NEAR(mRobot->mTimedEventTimers[VelbinRobotBoss::eRobotIntroCam], 0.05f, 1e-4f);
    runFor(0.06f);
    EXPECT_TRUE(mRobot->mCineBarsOn);
    EXPECT_TRUE(ArePointerActionsBlocked()) << "the game holds back pointer actions while the bars are on";
    EXPECT_LT(mRobot->mTimedEventTimers[VelbinRobotBoss::eRobotIntroCam], 0.0f);
}

TEST_F(RobotBossTest, HearsTheBusAndTheWinPassesIt) {
    ASSERT_NE(playRobot(), nullptr);
    const VelbinEvent landed = {eVelbinEventStackLanded, 0, 0, 3, 0, 3};
    gVelbinEvents.triggerEvent(landed, true);
    EXPECT_TRUE(mRobot->mSetPieceStarted);
    const VelbinEvent won = {eVelbinEventLevelWon, 0, 0, 0, 0, 1};
    EXPECT_TRUE(mRobot->allowEvent(won));
}

TEST_F(RobotBossTest, IntroWalkStepsThenTheFightStarts) {
    ASSERT_NE(playRobot(), nullptr);
    const int walkIns = gVelbinStats.getStat(eStatRobotWalkIns, 0);
    landOnPlatform3();
    runFor(0.1f + 1.5f + 0.005f);
    ASSERT_EQ(mRobot->mMode, 1);
    EXPECT_EQ(gVelbinStats.getStat(eStatRobotWalkIns, 0), walkIns + 1);
    const float walkStart = mClock - mRobot->mModeTime;
    std::vector<float> steps;
    int count = mRobot->mStepCount;
    while (mRobot->mMode == 1 && mClock < walkStart + 6.0f) {
        frame();
        if (mRobot->mStepCount != count) {
            count = mRobot->mStepCount;
            steps.push_back(mRobot->mModeTime);
        }
        // The camera goes back to gameplay 2.0 s into the walk.
        if (mRobot->mModeTime > 2.02f && mRobot->mMode == 1) {
            EXPECT_FALSE(mRobot->mCineBarsOn);
            EXPECT_FALSE(ArePointerActionsBlocked());
        }
    }
    // A step in the walk's first frame, then every 0.5325 s for the 4.26 s of the walk.
    EXPECT_EQ(mRobot->mStepCount, 8);
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_NEAR(steps[0], kRobotFrame + VelbinRobotBoss::kStepInterval, 0.011f);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i] - steps[i - 1], VelbinRobotBoss::kStepInterval, 0.011f) << i;
    }
    EXPECT_LE(steps.back(), VelbinRobotBoss::kIntroWalkTime + 0.011f);
    // The fight 5.33 s after the walk started.
    ASSERT_EQ(mRobot->mMode, 2);
    EXPECT_NEAR(mClock - walkStart, 5.33f, 0.011f);
    EXPECT_EQ(mTower->mPauseCount, 0);
    EXPECT_FALSE(mTower->getPlatform(3)->mTDSLocked);
    for (const char* name : {"RHB1", "RHB2"}) {
        EXPECT_TRUE(static_cast<VelbinHammerBlocker*>(mGame->findActorByName(name))->mEnabled) << name;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(mRobot->mLimbs[i].mActive);
        EXPECT_EQ(limbSwitch(i)->mIsOff, 0) << i; // asked on, and on
    }
}

TEST_F(RobotBossTest, DrawsTheBodyOnlyInTheFight) {
    ASSERT_NE(playRobot(), nullptr);
    EXPECT_EQ(robotNodes(mRobot), 1); // the callback alone
    landOnPlatform3();
    runFor(0.1f + 1.5f + 0.02f);
    ASSERT_EQ(mRobot->mMode, 1);
    const int intro = robotNodes(mRobot);
    toFight();
    // The body's node joins (the test's skinned limbs and walker have no drawn parts).
    EXPECT_EQ(robotNodes(mRobot), intro + 1);
}

TEST_F(RobotBossTest, StepSoundsAlternateAndTheRunningLoopIsHeardWhileALimbRuns) {
    ASSERT_NE(playRobot(), nullptr);
    // Real cues, cached again under the level's sound engine.
    const std::vector<std::string> names = {"RoboWhirrA",  "RoboWhirrB",  "RoboStepA", "RoboStepB",  "RoboPowerDown",
                                            "RoboPowerUp", "RoboBlocked", "RoboRand",  "RoboRunning"};
    CSoundCueSetup cues(std::vector<std::string>(names.begin(), names.end() - 1), 64, {names.back()});
    for (int i = 0; i < VelbinRobotBoss::kNumSounds; ++i) {
        mRobot->mSounds[i].release();
        ASSERT_TRUE(mRobot->mSounds[i].cache(names[size_t(i)].c_str(), false)) << names[size_t(i)];
    }
    landOnPlatform3();
    runFor(0.1f + 1.5f + VelbinRobotBoss::kIntroWalkTime + 0.1f);
    ASSERT_EQ(mRobot->mStepCount, 8);
    // "RoboStepA" on the even counts, "RoboStepB" on the odd.
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(mRobot->mSounds[VelbinRobotBoss::eSoundStepA]), 4);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(mRobot->mSounds[VelbinRobotBoss::eSoundStepB]), 4);
    toFight();
    // The switches turn on, then the limbs power up: the frame after hears the loop.
    runFor(3.0f * kRobotFrame);
    const CSoundCueInstance* loop = mRobot->mRunningInstance.dereference();
    ASSERT_NE(loop, nullptr);
    EXPECT_FLOAT_EQ(loop->mVolume, 1.0f); // the limbs power up
    const VelbinEvent won = {eVelbinEventLevelWon, 0, 0, 0, 0, 1};
    mRobot->doEvent(won);
    frame();
    EXPECT_FLOAT_EQ(loop->mVolume, 0.0f); // every limb powers down
}

TEST_F(RobotBossTest, LimbsPowerUpSwingAndCarryTheirVolumes) {
    ASSERT_NE(playRobot(), nullptr);
    toFight();
    frame();
    for (const VelbinRobotBoss::VelbotLimb& limb : mRobot->mLimbs) {
        EXPECT_EQ(limb.mState, VelbinRobotBoss::VelbotLimb::ePoweringUp);
    }
    EXPECT_TRUE(mRobot->anyLimbPoweredOrRunning()); // the running loop is heard
    runFor(VelbinRobotBoss::kPowerUpTime + 0.02f);
    for (int i = 0; i < 3; ++i) {
        const VelbinRobotBoss::VelbotLimb& limb = mRobot->mLimbs[i];
        EXPECT_EQ(limb.mState, VelbinRobotBoss::VelbotLimb::eRunning) << i;
        EXPECT_FLOAT_EQ(limb.mAnimSpeed, 1.0f);
        EXPECT_FLOAT_EQ(limb.mPowerDownLevel, 0.0f);
        // The volume at the tag, relative to the robot at (100, 0, 0) facing heading 0.
        const CVector expected =
            mRobot->pos + mRobot->bodyMatrix.xformB2I(
                              CVector(kRobotTagOffsets[i][0], kRobotTagOffsets[i][1], kRobotTagOffsets[i][2]));
        const CVector at = mGame->findActorByName(kRobotVolumeNames[i])->pos;
        EXPECT_NEAR(at.x, expected.x, 0.01f) << i;
        EXPECT_NEAR(at.y, expected.y, 0.01f) << i;
        EXPECT_NEAR(at.z, expected.z, 0.01f) << i;
    }
    // The left arm stays half a swing ahead of the right arm.
    const float gap = mRobot->mLimbs[1].mAnimPos - mRobot->mLimbs[0].mAnimPos;
    const float phase = gap < 0.0f ? gap + kRobotSwingSeconds : gap;
    EXPECT_NEAR(phase, kRobotSwingSeconds / 2.0f, 0.05f);
}

TEST_F(RobotBossTest, SwitchOffPowersDownAtTheSwingsEndAndBackUpAfter31AndAHalfSeconds) {
    ASSERT_NE(playRobot(), nullptr);
    toFight();
    runFor(VelbinRobotBoss::kPowerUpTime + 0.02f);
    VelbinRobotBoss::VelbotLimb& arm = mRobot->mLimbs[0];
    ASSERT_EQ(arm.mState, VelbinRobotBoss::VelbotLimb::eRunning);
    // Wait for the start of a swing, then turn the switch off.
    while (arm.mAnimPos > 0.1f) {
        frame();
    }
    limbSwitch(0)->toggleSwitch();
    ASSERT_EQ(limbSwitch(0)->mIsOff, 1);
    const float window = kRobotSwingSeconds - VelbinRobotBoss::kPowerDownWindow;
    while (arm.mState == VelbinRobotBoss::VelbotLimb::eRunning) {
        frame();
        ASSERT_LT(mClock, 100.0f);
    }
    EXPECT_GE(arm.mAnimPos, window - 0.02f);
    EXPECT_EQ(arm.mState, VelbinRobotBoss::VelbotLimb::ePoweringDown);
    // Full level halfway through the 1.5-s power-down: the statistic reads 255 from then on.
    runFor(0.7f);
    EXPECT_LT(gVelbinStats.getStat(eStatRobotRightArm, 0), 255);
    runFor(0.08f);
    EXPECT_EQ(gVelbinStats.getStat(eStatRobotRightArm, 0), 255);
    runFor(0.74f);
    EXPECT_EQ(arm.mState, VelbinRobotBoss::VelbotLimb::eDown);
    EXPECT_EQ(gVelbinStats.getStat(eStatRobotRightArm, 0), 255);
    // The other limbs keep running.
    EXPECT_EQ(mRobot->mLimbs[2].mState, VelbinRobotBoss::VelbotLimb::eRunning);
    runFor(VelbinRobotBoss::kDownTime - 0.1f);
    EXPECT_EQ(limbSwitch(0)->mIsOff, 1);
    runFor(0.2f);
    EXPECT_EQ(limbSwitch(0)->mIsOff, 0);
    EXPECT_EQ(arm.mState, VelbinRobotBoss::VelbotLimb::ePoweringUp);
}

// The fight reads in the log: each timed event by its name as it runs, and each limb's change of
// power state, in the order they come.
TEST_F(RobotBossTest, LogsItsTimedEventsAndTheLimbsStatesByName) {
    ASSERT_NE(playRobot(), nullptr);
    CReportCapture report;
    landOnPlatform3();
    toFight();
    runFor(VelbinRobotBoss::kPowerUpTime + 0.02f);
    limbSwitch(2)->toggleSwitch();
    while (mRobot->mLimbs[2].mState != VelbinRobotBoss::VelbotLimb::eDown) {
        frame();
        ASSERT_LT(mClock, 100.0f);
    }
    const VelbinEvent won = {eVelbinEventLevelWon, 0, 0, 0, 0, 1};
    mRobot->doEvent(won);
    const std::string text = report.text();
    size_t at = 0;
    for (const char* line :
         {"Velbot: eRobotIntroCam\n", "Velbot: eRobotStartWalk\n", "Velbot: eRobotBackToGameplay\n",
          "Velbot: eRobotStartFight\n", "Velbot limb 0: ePoweringUp\n", "Velbot limb 2: ePoweringUp\n",
          "Velbot limb 0: eRunning\n", "Velbot limb 2: eRunning\n", "Velbot limb 2: ePoweringDown\n",
          "Velbot limb 2: eDown\n", "Velbot limb 0: ePoweringDown\n"}) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "after " << at << " in\n" << text;
        at = found + 1;
    }
    // A state logs once as it is entered, not on each frame it lasts.
    const size_t running = text.find("Velbot limb 0: eRunning\n");
    EXPECT_EQ(text.find("Velbot limb 0: eRunning\n", running + 1), std::string::npos);
    EXPECT_STREQ(VelbinRobotBoss::getTimedEventName(VelbinRobotBoss::ETimedEvent(6)), "Unknown Timed Event");
    EXPECT_STREQ(VelbinRobotBoss::VelbotLimb::getStateName(4), "Unknown Limb State");
}

TEST_F(RobotBossTest, TowerWinPowersEveryLimbDownEvenDuringTheIntro) {
    ASSERT_NE(playRobot(), nullptr);
    landOnPlatform3();
    runFor(0.1f + 1.5f + 1.0f);
    ASSERT_EQ(mRobot->mMode, 1);
    const VelbinEvent won = {eVelbinEventLevelWon, 0, 0, 0, 0, 1};
    mRobot->doEvent(won);
    for (const VelbinRobotBoss::VelbotLimb& limb : mRobot->mLimbs) {
        EXPECT_EQ(limb.mState, VelbinRobotBoss::VelbotLimb::ePoweringDown);
    }
    EXPECT_FALSE(mRobot->anyLimbPoweredOrRunning()); // the running loop is silent
    runFor(5.0f);
    ASSERT_EQ(mRobot->mMode, 2);
    for (const VelbinRobotBoss::VelbotLimb& limb : mRobot->mLimbs) {
        EXPECT_NE(limb.mState, VelbinRobotBoss::VelbotLimb::eRunning);
    }
}

TEST_F(RobotBossTest, LimbWithoutItsSwitchStaysIdleAndIsLoggedOnce) {
    SRobotLevelDesc desc;
    desc.limbWithoutSwitch = 1;
    ASSERT_NE(playRobot(desc), nullptr);
    EXPECT_EQ(mRobot->mLimbs[1].mSwitch, nullptr);
    const float start = mRobot->mLimbs[1].mAnimPos;
    CReportCapture report;
    toFight();
    runFor(VelbinRobotBoss::kPowerUpTime + 1.0f);
    const std::string text = report.text();
    size_t lines = 0;
    for (size_t at = text.find("LeftArmSwitch"); at != std::string::npos; at = text.find("LeftArmSwitch", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u);
    EXPECT_FLOAT_EQ(mRobot->mLimbs[1].mAnimPos, start);
    EXPECT_EQ(mRobot->mLimbs[1].mState, VelbinRobotBoss::VelbotLimb::eDown);
    EXPECT_EQ(mRobot->mLimbs[0].mState, VelbinRobotBoss::VelbotLimb::eRunning);
}

} // namespace
