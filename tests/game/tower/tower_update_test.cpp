// The tower's frame update on written tower levels: what a pause stops and what goes on, the par
// time's script event on every frame past it, the meters from the statistics, the scripted ending
// raised once, the emitter that rides with the camera, and the approach rule the eased values
// follow.
#include "engine/environment/emitter.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/scene/game_view.h"
#include "engine/script/kelvo.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/report_capture.h"
#include "tools/content/kelvo_asm.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int kChuteU = eTowerPlatChute;
constexpr int kStdU = eTowerPlatStandard;
constexpr int kTermU = eTowerPlatTerminal;

class TowerUpdateTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mSavedStats = gVelbinStats;
    }
    void TearDown() override {
        gVelbinStats = mSavedStats;
        CTowerPlayFixture::TearDown();
    }
    void updates(int frames, float dt) {
        for (int i = 0; i < frames; ++i) {
            mTower->update(dt);
        }
    }
    // An active play state in which no event is raised while the camera is off the standard rail
    // (held there: with no return speed it never rides back to platform 1).
    void quietActiveState() {
        mTower->mCamRailType = VelbinTower::eReturnRail;
        mTower->mCamRailPos = 50.0f;
        mTower->mReturnCamSpeed = 0.0f;
        mTower->setState(VelbinTower::eReturningToChute);
    }

    VelbinStats mSavedStats;
};

TEST_F(TowerUpdateTest, APauseStopsPlayButNotThePlatforms) {
    playTypes({kChuteU, kStdU, kTermU});
    quietActiveState();
    const int falling = fallingStack(1, 0, 0, 2, 5.0f);
    const VelbinEvent turn = {eVelbinEventTurnPlatformByNotches, 0, 1, 1, 0, 4};
    ASSERT_TRUE(gVelbinEvents.triggerEvent(turn, false));
    const int angleBefore = platform(1)->mNotchAspect.mCurAngle;
    mTower->mStage.mNumShapesToLose = 10;
    gVelbinStats.setStat(eStatShapesLostAllPlayers, 5, 0);
    const float netWaitBefore = mTower->mNetWaitTime;
    mTower->mStage.mParTime = 10.0f;
    mTower->mChute.mSpawnTimer = 2.0f;

    mTower->pauseGameplay();
    updates(10, 1.0f / 30.0f);
    EXPECT_EQ(mTower->mChute.mSpawnTimer, 2.0f) << "the chute stands";
    EXPECT_NE(platform(1)->mNotchAspect.mCurAngle, angleBefore) << "platforms turn while paused";
    EXPECT_EQ(mTower->getActualPlayTime(), 0.0f);
    EXPECT_EQ(mTower->mStateTimer, 0.0f);
    EXPECT_EQ(stack(falling).mHeight, 5.0f);
    EXPECT_EQ(mTower->getLoseMeterPercentFull(), 0.0f);
    EXPECT_GT(mTower->mNetWaitTime, netWaitBefore);

    mTower->unpauseGameplay();
    updates(8, 0.5f);
    EXPECT_FLOAT_EQ(mTower->getActualPlayTime(), 4.0f);
    EXPECT_FLOAT_EQ(mTower->remainingParTime(), 6.0f);
    EXPECT_FLOAT_EQ(mTower->mChute.mSpawnTimer, -2.0f);
    EXPECT_LT(stack(falling).mHeight, 5.0f);
    EXPECT_FLOAT_EQ(mTower->getLoseMeterPercentFull(), 0.5f);
}

// The level's camera-attached emitter is put at the game view's eye, turned as the view, every
// frame, paused or not; an unnamed one is no fault.
TEST_F(TowerUpdateTest, TheCameraEmitterRidesWithTheGameViewEvenWhilePaused) {
    CEmitter::initClass(&gActorClassRegistry);
    STowerLevelDesc desc = level({kChuteU, kStdU, kTermU}, {}, {{2, {{"mTDS", "1"}}}});
    desc.actors = {{"CameraEmitter", "CEmitter", {{"pos", "0, 0, 0"}}}};
    ASSERT_NE(play(desc), nullptr);
    CActor* emitter = mGame->findActorByName("CameraEmitter");
    ASSERT_NE(emitter, nullptr);
    CGameView view;
    struct SKeepView {
        CGameView* const saved = gGameViewList[0];
        ~SKeepView() { gGameViewList[0] = saved; }
    } keep;
    gGameViewList[0] = &view;
    mTower->update(1.0f / 30.0f); // no emitter named yet
    mTower->mPlayerCameraEffect = CEntityHandle<CActor>(emitter);
    const struct {
        CVector at;
        CEulerAngles facing;
        bool paused;
    } cases[] = {
        {CVector(1.0f, 2.0f, 3.0f), CEulerAngles(0.0f, 1.0f, 0.0f), false},
        {CVector(-40.0f, 7.5f, 12.0f), CEulerAngles(-0.3f, 2.5f, 0.1f), true},
    };
    for (const auto& c : cases) {
        view.mPos = c.at;
        view.mOrient = c.facing;
        if (c.paused) {
            mTower->pauseGameplay();
        }
        mTower->update(1.0f / 30.0f);
        if (c.paused) {
            mTower->unpauseGameplay();
        }
        EXPECT_EQ(emitter->pos, c.at) << c.paused;
        const CMatrix want = GenMatrix(c.facing);
        for (const CVector& axis : {CVector(1.0f, 0.0f, 0.0f), kUnitVectorY, CVector(0.0f, 0.0f, 1.0f)}) {
            EXPECT_NEAR((emitter->bodyMatrix.xformB2I(axis) - want.xformB2I(axis)).length(), 0.0f, 1e-5f) << c.paused;
        }
    }
}

TEST_F(TowerUpdateTest, TheParTimeEventComesOnEveryActiveUnpausedFramePastIt) {
    playTypes({kChuteU, kStdU, kTermU});
    const bool madeMachine = !KelvoVirtualMachine::isInitialized();
    if (madeMachine) {
        KelvoVirtualMachine::init();
    }
    std::string asmError;
    KelvoProgram* program = kelvoLoadSource("partime", nullptr, R"K(
        .global calls 4
        .func expired "void countParTime(int)"
            addi @calls, @calls, #1
            ret
    )K",
                                            asmError);
    ASSERT_NE(program, nullptr) << asmError;
    const auto calls = [program] {
        int n = 0;
        std::memcpy(&n, KelvoVirtualMachine::dataMemory() + program->mDataBase, 4);
        return n;
    };
    mTower->mParTimeExpired.setData("void countParTime(int)");
    String error;
    ASSERT_TRUE(mTower->mParTimeExpired.setup(error)) << static_cast<const char*>(error);
    mTower->mStage.mParTime = 10.0f;
    quietActiveState();
    updates(20, 0.5f); // the clock reaches 10.0 s in the last of these frames
    EXPECT_EQ(calls(), 0);
    updates(5, 0.5f);
    EXPECT_EQ(calls(), 5);
    mTower->pauseGameplay();
    updates(3, 0.5f);
    mTower->unpauseGameplay();
    mTower->setState(VelbinTower::ePostGameLostIdle);
    updates(3, 0.5f);
    EXPECT_EQ(calls(), 5) << "neither paused nor after the game";
    mTower->mParTimeExpired.setData("");
    KelvoVirtualMachine::unloadProgramByName("partime");
    if (madeMachine) {
        KelvoVirtualMachine::kill();
    }
}

TEST_F(TowerUpdateTest, TheMetersFollowTheStatistics) {
    const struct {
        int mode;
        int toLose;
        int lost;    // statistic 41 (8 in the race) of the local player
        int dumped;  // statistic 29
        int nets[4]; // statistic 28 by player
        float lose;
        float netted;
    } cases[] = {
        {0, 10, 7, 2, {0, 0, 0, 0}, 0.5f, 0.0f}, {0, 10, 15, 0, {0, 0, 0, 0}, 1.0f, 0.0f},
        {0, 10, 1, 3, {0, 0, 0, 0}, 0.0f, 0.0f}, {0, 8, 0, 0, {3, 0, 1, 0}, 0.0f, 25.0f},
        {3, 10, 4, 0, {0, 0, 0, 0}, 0.4f, 0.0f}, {0, 2, 0, 0, {9, 0, 0, 0}, 0.0f, 100.0f},
    };
    for (const auto& c : cases) {
        playTypes({kChuteU, kStdU, kTermU});
        gGame->setGameMode(c.mode);
        mTower->setState(VelbinTower::ePostGameLostIdle);
        mTower->mStage.mNumShapesToLose = c.toLose;
        gVelbinStats.setStat(c.mode == 3 ? eStatShapesLost : eStatShapesLostAllPlayers, c.lost, 0);
        gVelbinStats.setStat(eStatShapesDumpedFromNet, c.dumped, 0);
        for (int p = 0; p < 4; ++p) {
            gVelbinStats.setStat(eStatShapesInNet, c.nets[p], p);
        }
        updates(1, 1.0f / 30.0f);
        EXPECT_FLOAT_EQ(mTower->getLoseMeterPercentFull(), c.lose) << c.lost << " " << c.dumped;
        EXPECT_FLOAT_EQ(mTower->mNettedMeter, c.netted) << c.toLose;
        gGame->setGameMode(0);
    }
}

TEST_F(TowerUpdateTest, AScriptedEndingIsRaisedOnceAfterItsDelay) {
    const struct {
        bool win;
        float delay;
        int framesBefore;                                             // of 0.125 s without the event
    } cases[] = {{true, 0.5f, 3}, {false, 0.5f, 3}, {true, 0.0f, 0}}; // 0.0 waits 0.1 s
    for (const auto& c : cases) {
        playTypes({kChuteU, kStdU, kTermU});
        mTower->setState(VelbinTower::ePostGameWinIdle);
        if (c.win) {
            mTower->alternateWin(c.delay);
        } else {
            mTower->alternateLose(c.delay);
        }
        mTower->alternateLose(5.0f); // a second call is ignored
        const int type = c.win ? eVelbinEventLevelWon : eVelbinEventLevelLost;
        CTowerEventLog log;
        updates(c.framesBefore, 0.125f);
        EXPECT_EQ(log.count(type), 0) << c.delay;
        updates(1, 0.125f);
        EXPECT_EQ(log.count(type), 1) << c.delay;
        updates(20, 0.125f);
        EXPECT_EQ(log.count(eVelbinEventLevelWon) + log.count(eVelbinEventLevelLost), 1) << c.delay;
    }
}

TEST(TowerApproach, EasesTowardTheTargetAndLandsRatherThanPassing) {
    const struct {
        float x, y, rate, dt, want;
    } cases[] = {
        {1.0f, 2.0f, 1.0f, 0.5f, 1.5f},  {2.0f, 1.0f, 1.0f, 0.5f, 1.5f}, {1.0f, 2.0f, 30.0f, 0.1f, 2.0f},
        {3.0f, 2.0f, 30.0f, 0.1f, 2.0f}, {2.0f, 2.0f, 1.0f, 0.5f, 2.0f}, {0.0f, 10.0f, 3.0f, 1.0f / 30.0f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(VelbinTower::approach(c.x, c.y, c.rate, c.dt), c.want) << c.x << " to " << c.y;
    }
}

} // namespace

namespace {

class TowerPauseTest : public CTowerPlayFixture {};

TEST_F(TowerPauseTest, ScriptedAnimationsPauseOnceAndRefuseBadSlotsAndNames) {
    playTypes({kChuteU, kStdU, kTermU});
    const struct {
        int index;
        const char* file;
    } refused[] = {{2, "tutorial.sa"}, {-1, "tutorial.sa"}, {0, "../save/profile.dat"},
                   {1, "/etc/passwd"}, {0, "c:\\x.sa"},     {0, ""}};
    // A refused name is never opened: the refusal is reported instead of a missing file.
    for (const auto& r : refused) {
        CReportCapture report;
        EXPECT_FALSE(mTower->loadSA(r.index, r.file)) << r.index << " " << r.file;
        EXPECT_NE(report.text().find("refused"), std::string::npos) << r.file;
    }
    CReportCapture report;
    EXPECT_FALSE(mTower->loadSA(0, "missing.sa")) << "a file the disc does not hold";
    EXPECT_EQ(report.text().find("refused"), std::string::npos);

    mTower->playSA(2, 5.0f);
    EXPECT_EQ(mTower->mPauseCount, 0) << "a slot outside the two shows nothing";
    EXPECT_EQ(mTower->mSATime, 0.0f);

    // Shown in unpaused play: it makes the pause and its dismissal ends it.
    mTower->playSA(0, 5.0f);
    EXPECT_EQ(mTower->mPauseCount, 1);
    mTower->update(1.0f / 30.0f);
    EXPECT_TRUE(mTower->mSAShowing);
    mTower->dismissSA();
    EXPECT_EQ(mTower->mPauseCount, 0);
    EXPECT_EQ(mTower->mCurSA, 1) << "the second SA is next";

    // Shown while the script paused: the counter does not grow and dismissing lowers it.
    mTower->pauseGameplay();
    mTower->playSA(1, 5.0f);
    EXPECT_EQ(mTower->mPauseCount, 1);
    mTower->dismissSA();
    EXPECT_EQ(mTower->mPauseCount, 0);
    EXPECT_EQ(mTower->mSATime, 0.0f);

    mTower->unpauseGameplay();
    mTower->unpauseGameplay();
    EXPECT_EQ(mTower->mPauseCount, 0) << "unpausing below 0 stays at 0";
}

TEST_F(TowerPauseTest, TheAttackCharacterComesInEasesAndSlidesOffAfterTwoSeconds) {
    playTypes({kChuteU, kStdU, kTermU});
    VelbinTower::PrinceAttackCharacter& c = mTower->mAttackCharacter;
    EXPECT_EQ(c.mOwner, mTower);
    EXPECT_FLOAT_EQ(c.mRate, 8.0f);
    c.showThyself();
    EXPECT_EQ(c.mTimer, 0.0f);
    EXPECT_FLOAT_EQ(c.mAngles[0], 0.3490658f);
    EXPECT_FLOAT_EQ(c.mAngles[1], 0.3490658f);
    EXPECT_FLOAT_EQ(c.mTargetOffset.x, 7.0f);
    EXPECT_FLOAT_EQ(c.mTargetOffset.y, -9.0f);
    EXPECT_FLOAT_EQ(c.mTargetOffset.z, 15.0f);

    // From the camera's position, 8 per second of the way: 0.05 s covers 0.4 of it.
    c.mCurOffset = CVector(0.0f, 0.0f, 0.0f);
    c.update(0.05f);
    EXPECT_FLOAT_EQ(c.mCurOffset.x, 2.8f);
    EXPECT_FLOAT_EQ(c.mCurOffset.z, 6.0f);
    // A frame longer than an eighth of a second lands on the target rather than past it.
    c.update(0.5f);
    EXPECT_FLOAT_EQ(c.mCurOffset.x, 7.0f);
    EXPECT_FLOAT_EQ(c.mCurOffset.y, -9.0f);

    // Until two seconds have passed the target stays where it is put; then it is the slide-off
    // place: twice the model's width (the model set-up gave it) to the side.
    ASSERT_TRUE(c.mModel.isModelLoaded());
    c.mTargetOffset = CVector(1.0f, 1.0f, 1.0f);
    c.update(1.0f);
    EXPECT_FLOAT_EQ(c.mTargetOffset.x, 1.0f) << "1.55 s after it was shown";
    c.update(0.5f);
    const CBoundingBox3D& box = c.mModel.getGoodBoundingBox();
    const float width = box.max.x - box.min.x;
    ASSERT_GT(width, 0.0f);
    EXPECT_FLOAT_EQ(c.mTargetOffset.x, 7.0f + 2.0f * width) << "2.05 s after";
    EXPECT_FLOAT_EQ(c.mTargetOffset.y, -9.0f);
    EXPECT_FLOAT_EQ(c.mTimer, 2.05f);
}

} // namespace
