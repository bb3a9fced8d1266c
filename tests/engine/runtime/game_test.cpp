// The game object: frame clock, light pool, simulation step, loading tick, start-up order and
// the entry's handling of a failed start-up.
#include "engine/runtime/game.h"

#include "engine/entity/entity_class_registry.h"
#include "engine/files/package.h"
#include "engine/physics/physics.h"
#include "engine/runtime/program_entry.h"
#include "engine/runtime/time_factors.h"
#include "engine/scene/dynamic_light.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Virtual time, the standard time factors and a dark light pool for every test.
class GameTest : public ::testing::Test {
protected:
    // gGame and gTimeFactor are shared between tests, so whatever an earlier test left behind is
    // undone first: lights in the pool, movie capture or the rate cap switched on.
    void SetUp() override {
        OSSetVirtualTime(true);
        gTimeFactor->reset();
        gGame->putOutAllLights();
        gGame->setMovieCaptureEnable(false);
        gGame->setFrameRateCap(false);
    }
    void TearDown() override { gTimeFactor->reset(); }

    // The product is cut to whole timer ticks, so an advance can fall short of the asked time by a
    // fraction of a tick.
    void advanceSeconds(double seconds) { OSAdvanceVirtualTime(OSTime(seconds * double(OS_TIMER_CLOCK))); }
};

// deltaT counts in 1/65536 s. Half a second would be 32768, but the step is clipped to 4096, which
// is 0.0625 s. videoDeltaT is clipped with it, while the real elapsed time is not.
TEST_F(GameTest, HitchIsClippedButRealElapsedTimeIsKept) {
    gGame->initFrameTime();
    advanceSeconds(0.5);
    gGame->computeFrameTime(1024.0f);
    EXPECT_EQ(deltaT, 4096);
    EXPECT_NEAR(gGame->getRealElapsedTime(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(videoDeltaT, 4096.0f / 65536.0f);
}

TEST_F(GameTest, FrameTimeTable) {
    struct Case {
        double seconds;
        // Seconds times 65536: 1/30 gives 2184.5 and 1/60 gives 1092.3, hence the tolerance of 1.
        // 0.0625 lands exactly on the limit of 4096, and 0.2 would be 13107 without it.
        int expected;
    } cases[] = {{1.0 / 30.0, 2184}, {1.0 / 60.0, 1092}, {0.0625, 4096}, {0.2, 4096}};
    for (const Case& c : cases) {
        // Restarts the measurement, so that a case sees its own advance and not the one before.
        gGame->initFrameTime();
        advanceSeconds(c.seconds);
        gGame->computeFrameTime(1024.0f);
        EXPECT_NEAR(deltaT, c.expected, 1) << c.seconds;
    }
}

TEST_F(GameTest, MovieCaptureFixesTheFrameTime) {
    gGame->setMovieCaptureEnable(true);
    gGame->initFrameTime();
    // Without capture 0.3 s would be clipped to 4096. With it the elapsed time has no say, and the
    // step is about 1/30 s.
    advanceSeconds(0.3);
    gGame->computeFrameTime(1024.0f);
    EXPECT_EQ(deltaT, 2186);
    gGame->setMovieCaptureEnable(false);
}

TEST_F(GameTest, FrameRateCapStretchesShortFrames) {
    gGame->setFrameRateCap(true);
    gGame->initFrameTime();
    gGame->computeFrameTime(1024.0f); // no time has passed: the wait covers the whole frame
    // 19660 / 1179648 is about 0.01667 s, one frame at 60 Hz.
    EXPECT_NEAR(gGame->getRealElapsedTime(), 19660.0f / 1179648.0f, 1e-6f);
}

TEST_F(GameTest, TimeFactorZeroStopsGameTimeNotVideoTime) {
    // TearDown puts the factors back, even when a check below fails.
    TimefactGlobals::setTimeFactor(0.0f, 0.0f);
    gGame->initFrameTime();
    advanceSeconds(1.0 / 30.0);
    gGame->computeFrameTime(1024.0f);
    EXPECT_EQ(deltaT, 0);
    EXPECT_EQ(gGame->getGameFrameTime(), 0.0f);
    EXPECT_NEAR(videoDeltaT, 1.0f / 30.0f, 1e-4f);
}

TEST_F(GameTest, LightPoolAcceptsRefusesAndFills) {
    CReportCapture capture;
    // The last three arguments are the duration and the two ramps. Ramps of 0.5 + 0.5 just fill
    // the duration of 1.0 and are accepted. The colour is packed as 0x00RRGGBB, so 255, 128, 0
    // becomes FF, 80, 00.
    addLight(CVector(0, 0, 0), 1.0f, CVector(255, 128, 0), 1.0f, 1.0f, 0.5f, 0.5f);
    EXPECT_EQ(gGame->getLight(0).mRemaining, 1.0f);
    EXPECT_EQ(gGame->getLight(0).mColor, 0x00FF8000u);
    // 0.6 + 0.5 = 1.1 exceeds the duration of 1.0, so the light is refused and slot 1 stays free.
    addLight(CVector(0, 0, 0), 1.0f, CVector(1, 1, 1), 1.0f, 1.0f, 0.6f, 0.5f);
    EXPECT_EQ(gGame->getLight(1).mRemaining, 0.0f);
    // Slot 0 is taken, so kLightPoolSize - 1 more lights fill the pool exactly, still without the
    // warning. The one after them has nowhere to go.
    for (int i = 1; i < CGame::kLightPoolSize; ++i) {
        addLight(CVector(0, 0, 0), 1.0f, CVector(1, 1, 1), 1.0f, 2.0f, 0.0f, 0.0f);
    }
    EXPECT_EQ(capture.text().find("Light flash list full\n"), std::string::npos);
    addLight(CVector(0, 0, 0), 1.0f, CVector(1, 1, 1), 1.0f, 2.0f, 0.0f, 0.0f);
    EXPECT_NE(capture.text().find("Light flash list full\n"), std::string::npos);
    // The refusal has no line end of its own: it leaves the log with the next line.
    EXPECT_NE(capture.text().find("**ERROR**: CGame::addLight - total of ramp times exceeds specified duration. "
                                  "Light discarded"),
              std::string::npos);
}

TEST_F(GameTest, LightFadesOverItsRampDown) {
    // Intensity 4, duration 2, ramp down over the last second. process takes dt off the remaining
    // time before it works out the intensity: 1.5 and 1.0 s left give the full 4, 0.5 s gives 4 *
    // 0.5 = 2, and 0.25 s gives 1.
    addLight(CVector(0, 0, 0), 1.0f, CVector(1, 1, 1), 4.0f, 2.0f, 0.0f, 1.0f);
    CGame::SLight light = gGame->getLight(0);
    struct Step {
        float dt, intensity;
    } steps[] = {{0.5f, 4.0f}, {0.5f, 4.0f}, {0.5f, 2.0f}, {0.25f, 1.0f}};
    for (const Step& s : steps) {
        // Emptied before each step, so that the count of 1 and the last entry belong to this step.
        gDynamicLightQueue->mCount = 0;
        light.process(s.dt);
        ASSERT_EQ(gDynamicLightQueue->mCount, 1);
        EXPECT_NEAR(gDynamicLightQueue->mLights[gDynamicLightQueue->mCount - 1].mIntensity, s.intensity, 1e-5f);
    }
    gDynamicLightQueue->mCount = 0;
    // Only 0.25 s is left. The remaining time stops at 0 instead of going negative, and a
    // burnt-out light queues nothing.
    light.process(1.0f);
    EXPECT_EQ(light.mRemaining, 0.0f);
    EXPECT_EQ(gDynamicLightQueue->mCount, 0);
}

TEST_F(GameTest, SimulateWithZeroFrameTimeStillStepsPhysics) {
    TimefactGlobals::setTimeFactor(0.0f, 0.0f);
    gGame->initFrameTime();
    advanceSeconds(1.0 / 30.0);
    gGame->computeFrameTime(1024.0f);
    float actorTimeBefore = gGame->getActorFrameTime();
    // gPhysics outlives the test, so its counters are compared as differences.
    int steps = gPhysics->getStepCount();
    double worldTime = gPhysics->getSimulatedTime();
    gGame->simulate();
    EXPECT_EQ(gPhysics->getStepCount(), steps + 1);
    EXPECT_EQ(gPhysics->getLastSubSteps(), 2);
    EXPECT_NEAR(gPhysics->getSimulatedTime() - worldTime, 1.0 / 30.0, 1e-7);
    EXPECT_EQ(gGame->getActorFrameTime(), actorTimeBefore); // no actor ran
}

TEST_F(GameTest, PendingFatalMessageStopsBeforeTheStep) {
    // EXPECT_EXIT runs the block in a child process, so the pending message never reaches the
    // gGame of this process. The text is looked for in the child's standard error.
    EXPECT_EXIT(
        {
            gGame->setPendingFatalMessage("script went wrong");
            gGame->simulate();
        },
        ::testing::ExitedWithCode(1), "script went wrong");
}

TEST_F(GameTest, LoadingTickDrawsAtMostEveryTenthOfASecond) {
    CReportCapture capture;
    CGame game; // a fresh game object: its loading tick has never run
    game.loadingTickCallback();
    EXPECT_EQ(capture.text().find("LOADING TICK"), std::string::npos);
    // 117963 ticks after the first call is still too early and one more is enough, which pins the
    // limit to the exact tick.
    OSAdvanceVirtualTime(OSTime(117963) * kTimeBasePerEngineTick);
    game.loadingTickCallback();
    EXPECT_EQ(capture.text().find("LOADING TICK"), std::string::npos);
    OSAdvanceVirtualTime(OSTime(1) * kTimeBasePerEngineTick);
    game.loadingTickCallback();
    EXPECT_NE(capture.text().find("LOADING TICK - currentTime:"), std::string::npos);
    // The local game took gGameBase over, so the shared game has to be put back for later tests.
    gGameBase = gGame;
}

TEST_F(GameTest, StartUpRegistersClassesAndHandlersInOrder) {
    // Both tables are global. Emptying them makes sure that the counts and indices below come from
    // this one start-up.
    gActorClassRegistry.clear();
    clearPackageLoadHandlers();
    CTempDisc disc; // a development disc: loose files, no archives to mount
    disc.add("staging.yes", "");
    disc.mount();
    CReportCapture capture;
    // The qualified call skips virtual dispatch: CGame's own init runs even if gGame points to a
    // derived game.
    ASSERT_TRUE(gGame->CGame::init());
    const std::vector<std::string> expected = {
        "CEntity", "CActorBase", "CActor", "CAINode", "CBarrier", "CBoneSimActorBase", "CBoneSimActor", "CBoxActor",
        "CBoxTest", "CCharacterBase", "CCharacter", "CHuman", "CMainCharacter", "CCinematicSkeletonModel",
        "VelbinActor", "VelbinGameType", "VelbinCineCam", "VelbinTower", "VelbinPlatform", "VelbinLight",
        "VelbinSkydivingGameType", "VelbinSkyFlyingEnemy", "VelbinSkyRing", "VelbinSpline", "VelbinSwitch",
        "VelbinInputModels", "VelbinShape", "VelbinBlockingVolume", "VelbinBlockingVolumeShooter", "VelbinPivot",
        "VelbinLinearActuator", "VelbinPibbetSpawn", "VelbinFlock", "VelbinFlockManipulator", "VelbinSquidBoss",
        "VelbinVampireMonster", "VelbinYeti", "VelbinUnderwaterBubbles", "VelbinUnderwaterBubbleEmitter",
        "VelbinUnderwaterBubbleBV", "VelbinSkyBossBase", "VelbinSkyBossZeppelin", "VelbinSkyBossAirplane",
        "VelbinSkyBossPrince", "VelbinAnimatedTagAttachments", "VelbinPirateJoustingGameType", "VelbinPirateShip",
        "VelbinClouds", "VelbinLightSwitch", "VelbinHammerBlocker", "VelbinModelEmitter", "VelbinRavoDevi",
        "VelbinRobotBoss", "CConbelt", "CCurtain", "CEmitter", "CFixedJointActor", "CGlass", "CGrass", "CHingeActor",
        "CLiteBulb", "CMediumPeople", "CMirror", "CMirrorGizmo", "CPathPoint", "CPhysicsObjectBase", "CPhysicsObject",
        "VelbinPhysicsModel", "VelbinShapePhys", "VelbinPibbet", "CSplinePath", "CAiSplinePath", "CCameraPathActor",
        "CPlatform", "CProp", "VelbinProp", "VelbinEnvironmentProp", "CAnimatedModel", "CRTTGizmo", "CSign",
        "CSpinner", "CTrigger", "CUniversalJointActor", "CVehicle", "CBoat", "CCar", "CPhysBallActor", "CVolFog",
        "CVolLite", "CWaterActorBase", "CWaterActor", "CWayPoint", "CWindActor"};
    // A wrong count ends the test here, before the loop can ask for an index the registry does not
    // have.
    ASSERT_EQ(gActorClassRegistry.getCount(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        EXPECT_EQ(gActorClassRegistry.getClassType(i)->className, expected[size_t(i)]) << i;
    }
    // The expected names hold no hyphens, so the lookup has to match in spite of them.
    EXPECT_NE(gActorClassRegistry.findByClassName("C-Actor-Base"), nullptr);

    const char* tags[] = {"1tex", "_smf", "ssmf", "_skl", "_dfm", "sdfm", "_ani", "_smp",
                          "ssmp", "dsmp", "_mat", "_cin", "_cib", "phy2", "_sub"};
    ASSERT_EQ(getPackageLoadHandlerCount(), 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_STREQ(getPackageLoadHandlerTag(i), tags[i]);
    }

    const std::string& log = capture.text();
    size_t open = log.find("CGame::init {\n");
    size_t region = log.find("     NOE_BUILD is defined. \n");
    size_t close = log.find("} CGame::init\n");
    ASSERT_NE(open, std::string::npos);
    EXPECT_LT(open, region);
    EXPECT_LT(region, close);
}

// A game object whose start-up fails, to watch the entry's handling of it.
class CFailingGame : public CGame {
public:
    bool init() override { return false; }
    void run() override { ran = true; }
    void kill() override { killed = true; }
    bool ran = false;
    bool killed = false;
};

TEST_F(GameTest, FailedInitSkipsRunAndKillButStopsTheLink) {
    CFailingGame failing;
    CGame* saved = gGame;
    // programMain works on gGame, so the failing game is swapped in for the call. Both globals go
    // back before it leaves scope.
    gGame = &failing;
    CReportCapture capture;
    EXPECT_EQ(programMain(0, nullptr), 0);
    gGame = saved;
    gGameBase = saved;
    EXPECT_FALSE(failing.ran);
    EXPECT_FALSE(failing.killed);
    EXPECT_NE(capture.text().find("MP: handheld link stopped\n"), std::string::npos);
}

// The total is picked from the free MEM1 size: up to and including 24 MB free it is 24 MB, above
// that 64 MB. So 24 - 16 = 8 MB prints as 8192.0K, and 64 - 25 = 39 MB as 39936.0K.
TEST(StartupMemory, StaticUsageAgainst24Or64MB) {
    struct Case {
        int mem1;
        const char* expected;
    } cases[] = {
        {0x1000000, "WIIRUN: Static memory usage: 8192.0K\n"},  // 16 MB free of 24 MB
        {0x1800000, "WIIRUN: Static memory usage: 0.0K\n"},     // exactly 24 MB: still 24 MB
        {0x1900000, "WIIRUN: Static memory usage: 39936.0K\n"}, // 25 MB free of 64 MB
    };
    for (const Case& c : cases) {
        CReportCapture capture;
        logStartupMemory(c.mem1, 1024);
        EXPECT_NE(capture.text().find(c.expected), std::string::npos) << capture.text();
        EXPECT_NE(capture.text().find("WIIRUN: Largest available memory block (MEM2): 1.0K\n"), std::string::npos);
    }
}

} // namespace
