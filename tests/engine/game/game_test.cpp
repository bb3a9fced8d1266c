// The game object: frame clock, light pool, simulation step, the sound step's reverb, loading
// tick, start-up order and the entry's handling of a failed start-up.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/files/archive/package.h"
#include "engine/game/game.h"
#include "engine/game/game_hooks.h"
#include "engine/game/program_entry.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/dynamic_light.h"
#include "engine/scene/game_view.h"
#include "engine/script/kelvo.h"
#include "engine/services/time/time_factors.h"
#include "platform/os/os.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/game_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/start_up_disc.h"
#include "tests/support/temp_disc.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_set_writer.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <initializer_list>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// An actor that logs its steps; it may stop processing in its autonomy step.
std::vector<std::string> theActorSteps;

class CRecordingActor : public CActor {
  public:
    CRecordingActor(const char* tag, bool processing, bool replica = false, bool stopsInAutonomy = false)
        : mTag(tag), mStopsInAutonomy(stopsInAutonomy) {
        if (processing) {
            actorFlags |= kActorFlag_Processes;
        }
        isRemoteReplica = replica ? 1 : 0;
    }
    void processAutonomy(float) override {
        theActorSteps.push_back(mTag + ".autonomy");
        if (mStopsInAutonomy) {
            actorFlags &= ~kActorFlag_Processes;
        }
    }
    void processInterpolation(float) override { theActorSteps.push_back(mTag + ".interpolation"); }
    void process(float dt) override {
        theActorSteps.push_back(mTag + ".process" + (gSimActor == this ? "" : " without gSimActor"));
        mLastDt = dt;
    }

    std::string mTag;
    bool mStopsInAutonomy;
    float mLastDt = 0.0f;
};

// A game object whose process list a test fills; it logs the character presentation step.
class CActorsGame : public CGame {
  public:
    void setProcessList(CActor** list, int count, int characterCount) {
        for (int i = 0; i < count; ++i) {
            mActorProcessList[i] = list[i];
        }
        mActorProcessCount = count;
        mCharacterCount = characterCount;
        // The test's list stands: no set list is rebuilt over it, and without a game-type actor
        // the frame leaves the process list as it is.
        mActorListChanged = false;
    }
    void processCharacterPresentation(float) override { theActorSteps.push_back("presentation"); }
};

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
        int expected;
    } cases[] = {{1.0 / 30.0, 2184}, {1.0 / 60.0, 1092}, {0.0625, 4096}, {0.2, 4096}};
    for (const Case& c : cases) {
        gGame->initFrameTime();
        advanceSeconds(c.seconds);
        gGame->computeFrameTime(1024.0f);
        EXPECT_NEAR(deltaT, c.expected, 1) << c.seconds;
    }
}

TEST_F(GameTest, MovieCaptureFixesTheFrameTime) {
    gGame->setMovieCaptureEnable(true);
    gGame->initFrameTime();
    advanceSeconds(0.3);
    gGame->computeFrameTime(1024.0f);
    EXPECT_EQ(deltaT, 2186);
    gGame->setMovieCaptureEnable(false);
}

TEST_F(GameTest, FrameRateCapStretchesShortFrames) {
    gGame->setFrameRateCap(true);
    gGame->initFrameTime();
    gGame->computeFrameTime(1024.0f); // no time has passed: the wait covers the whole frame
    EXPECT_NEAR(gGame->getRealElapsedTime(), 19660.0f / 1179648.0f, 1e-6f);
}

TEST_F(GameTest, TimeFactorZeroStopsGameTimeNotVideoTime) {
    TimefactGlobals::setTimeFactor(0.0f, 0.0f);
    gGame->initFrameTime();
    advanceSeconds(1.0 / 30.0);
    gGame->computeFrameTime(1024.0f);
    EXPECT_EQ(deltaT, 0);
    EXPECT_EQ(gGame->getGameFrameTime(), 0.0f);
    EXPECT_NEAR(videoDeltaT, 1.0f / 30.0f, 1e-4f);
}

// A factor that is not a number, or below 0, stops game time instead of reaching the integer
// step (where NaN would turn into the largest step).
TEST_F(GameTest, FactorThatIsNotANumberOrNegativeStopsGameTime) {
    for (float factor : {NAN, -0.5f}) {
        TimefactGlobals::setTimeFactor(factor, 0.0f);
        gGame->initFrameTime();
        advanceSeconds(1.0 / 30.0);
        gGame->computeFrameTime(1024.0f);
        EXPECT_EQ(deltaT, 0) << factor;
        EXPECT_EQ(gGame->getGameFrameTime(), 0.0f) << factor;
    }
}

// Materials animate on game time: a frame of 1/30 s moves their clock by the game's step,
// 2184/65536 s at normal speed, and by the scaled step when time is slowed or stopped.
TEST_F(GameTest, MaterialClockAdvancesByTheGameStep) {
    const float saved = CMaterial::currentTime;
    struct Case {
        float factor;
        int step;
    } cases[] = {{1.0f, 2184}, {0.5f, 1092}, {0.25f, 546}, {0.0f, 0}};
    for (const Case& c : cases) {
        TimefactGlobals::setTimeFactor(c.factor, 0.0f);
        CMaterial::currentTime = 1.0f;
        gGame->initFrameTime();
        advanceSeconds(1.0 / 30.0);
        gGame->computeFrameTime(1024.0f);
        EXPECT_FLOAT_EQ(CMaterial::currentTime, 1.0f + float(c.step) / 65536.0f) << c.factor;
    }
    CMaterial::currentTime = saved;
}

TEST_F(GameTest, LightPoolAcceptsRefusesAndFills) {
    CReportCapture capture;
    addLight(CVector(0, 0, 0), 1.0f, CVector(255, 128, 0), 1.0f, 1.0f, 0.5f, 0.5f);
    EXPECT_EQ(gGame->getLight(0).mRemaining, 1.0f);
    EXPECT_EQ(gGame->getLight(0).mColor, 0x00FF8000u);
    addLight(CVector(0, 0, 0), 1.0f, CVector(1, 1, 1), 1.0f, 1.0f, 0.6f, 0.5f);
    EXPECT_EQ(gGame->getLight(1).mRemaining, 0.0f);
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
    addLight(CVector(0, 0, 0), 1.0f, CVector(1, 1, 1), 4.0f, 2.0f, 0.0f, 1.0f);
    CGame::SLight light = gGame->getLight(0);
    struct Step {
        float dt, intensity;
    } steps[] = {{0.5f, 4.0f}, {0.5f, 4.0f}, {0.5f, 2.0f}, {0.25f, 1.0f}};
    for (const Step& s : steps) {
        gDynamicLightQueue->mCount = 0;
        light.process(s.dt);
        ASSERT_EQ(gDynamicLightQueue->mCount, 1);
        EXPECT_NEAR(gDynamicLightQueue->mLights[gDynamicLightQueue->mCount - 1].intensity, s.intensity, 1e-5f);
    }
    gDynamicLightQueue->mCount = 0;
    light.process(1.0f);
    EXPECT_EQ(light.mRemaining, 0.0f);
    EXPECT_EQ(gDynamicLightQueue->mCount, 0);
}

TEST_F(GameTest, SimulateWithZeroFrameTimeStillStepsPhysics) {
    CRecordingActor* actor = new CRecordingActor("actor", true);
    CActor* list[] = {actor};
    {
        CActorsGame game;
        game.setProcessList(list, 1, 0);
        TimefactGlobals::setTimeFactor(0.0f, 0.0f);
        game.initFrameTime();
        advanceSeconds(1.0 / 30.0);
        game.computeFrameTime(1024.0f);
        float actorTimeBefore = game.getActorFrameTime();
        // A free body shows the world advanced by 1/30 s in two sub-steps.
        const bool ownWorld = !gPhysics->mWorld;
        if (ownWorld) {
            gPhysics->init();
        }
        dxBody* body = BodyCreate(gPhysics->mWorld);
        BodyEnable(body);
        theActorSteps.clear();
        game.simulate();
        const float h = (1.0f / 30.0f) / 2.0f;
        float v = 0.0f, y = 0.0f;
        for (int i = 0; i < 2; ++i) {
            v = v + h * 1.0f * (-32.0f);
            y += h * v;
        }
        EXPECT_EQ(BodyGetPosition(body)[1], y);
        EXPECT_TRUE(theActorSteps.empty()); // no actor ran
        EXPECT_EQ(game.getActorFrameTime(), actorTimeBefore);

        // At normal speed the same step runs the actor.
        TimefactGlobals::setTimeFactor(1.0f, 0.0f);
        advanceSeconds(1.0 / 30.0);
        game.computeFrameTime(1024.0f);
        game.simulate();
        EXPECT_EQ(theActorSteps, (std::vector<std::string>{"actor.autonomy", "actor.process"}));
        game.setProcessList(nullptr, 0, 0);
        BodyDestroy(body);
        if (ownWorld) {
            gPhysics->kill();
        }
    }
    gGameBase = gGame;
    delete actor;
}

// Ends the process with status 2 if it ever runs.
class CExitingActor : public CActor {
  public:
    CExitingActor() { actorFlags |= kActorFlag_Processes; }
    void processAutonomy(float) override { _exit(2); }
    void process(float) override { _exit(2); }
};

TEST_F(GameTest, PendingFatalMessageStopsBeforeAnyActorRuns) {
    EXPECT_EXIT(
        {
            CActor* list[] = {new CExitingActor};
            CActorsGame game;
            game.setProcessList(list, 1, 0);
            game.initFrameTime();
            advanceSeconds(1.0 / 30.0);
            game.computeFrameTime(1024.0f);
            game.setPendingFatalMessage("script went wrong");
            game.simulate();
        },
        ::testing::ExitedWithCode(1), "script went wrong");
}

TEST_F(GameTest, LoadingTickDrawsAtMostEveryTenthOfASecond) {
    CReportCapture capture;
    CGame game; // a fresh game object: its loading tick has never run
    game.loadingTickCallback();
    EXPECT_EQ(capture.text().find("LOADING TICK"), std::string::npos);
    OSAdvanceVirtualTime(OSTime(117963) * kTimeBasePerEngineTick);
    game.loadingTickCallback();
    EXPECT_EQ(capture.text().find("LOADING TICK"), std::string::npos);
    OSAdvanceVirtualTime(OSTime(1) * kTimeBasePerEngineTick);
    game.loadingTickCallback();
    EXPECT_NE(capture.text().find("LOADING TICK - currentTime:"), std::string::npos);
    gGameBase = gGame;
}

// Hooks that only mark in the report output where the engine called them.
class CMarkingHooks : public CGameHooks {
  public:
    void init2d() override { mark("init2d"); }
    void kill2d() override { mark("kill2d"); }
    void initOverlay() override { mark("initOverlay"); }
    void registerClasses() override { mark("registerClasses"); }
    void initScreens() override { mark("initScreens"); }
    void pollInput(float) override { mark("pollInput"); }
    void updateScreens(float) override { mark("updateScreens"); }
    void handleHomeButton() override { mark("handleHomeButton"); }
    void checkControllers() override { mark("checkControllers"); }
    void drawLoadingFrame() override { mark("drawLoadingFrame"); }
    unsigned blendColors(unsigned, unsigned to, float) override {
        mark("blendColors");
        return to;
    }
    void finalizeInput() override { mark("finalizeInput"); }
    void clearLightPool() override { mark("clearLightPool"); }
    void setMini3DLightsFromPool(char& slot) override { ++slot; }
    void killScreens() override { mark("killScreens"); }
    void killOverlay() override { mark("killOverlay"); }
    void releaseAssetSets() override { mark("releaseAssetSets"); }
    // Drawing and the language are not marked: frames draw on every path.
    void renderScreens() override {}
    void renderOverlay() override {}
    void renderInput() override {}
    int setTheLanguageAndLoadTheLanguageFiles() override { return mLanguage; }
    void applyLoadedFontsToLanguageCharacterMaps() override {}
    int mLanguage = 1;

  private:
    static void mark(const char* hook) { OSReport("HOOK %s\n", hook); }
};

// Puts hooks in the title's place for its lifetime.
class CHooksInPlace {
  public:
    explicit CHooksInPlace(CGameHooks* hooks) : mSaved(gGameHooks) { gGameHooks = hooks; }
    ~CHooksInPlace() { gGameHooks = mSaved; }
    CHooksInPlace(const CHooksInPlace&) = delete;
    CHooksInPlace& operator=(const CHooksInPlace&) = delete;

  private:
    CGameHooks* mSaved;
};

// The hooks the log marks, in the order they were called.
std::vector<std::string> markedHooks(const std::string& log) {
    std::vector<std::string> hooks;
    for (size_t at = log.find("HOOK "); at != std::string::npos; at = log.find("HOOK ", at + 1)) {
        size_t end = log.find('\n', at);
        hooks.push_back(log.substr(at + 5, end - at - 5));
    }
    return hooks;
}

// True when every text stands in the log, each after the one before it.
bool inOrder(const std::string& log, std::initializer_list<const char*> texts) {
    size_t at = 0;
    for (const char* text : texts) {
        at = log.find(text, at);
        if (at == std::string::npos) {
            return false;
        }
    }
    return true;
}

// The title takes its turns at fixed points between the engine's own steps, each once.
TEST_F(GameTest, TitleHooksRunAtTheirPointsOfStartUpFrameAndShutDown) {
    CMarkingHooks marking;
    CHooksInPlace inPlace(&marking);
    clearPackageLoadHandlers();
    CTempDisc disc;
    useDevelopmentDisc(disc);
    {
        CReportCapture capture;
        gPhysics->kill(); // left by an earlier start-up in this process
        ASSERT_TRUE(gGame->CGame::init());
        const std::string& log = capture.text();
        EXPECT_EQ(markedHooks(log),
                  (std::vector<std::string>{"init2d", "initOverlay", "registerClasses", "initScreens"}));
        EXPECT_TRUE(inOrder(log, {"CGame::init {", "HOOK init2d", "CGameBase::initFileSystem {", "NOE_BUILD is defined",
                                  "HOOK initOverlay", "HOOK registerClasses", "Could not load tweak file",
                                  "TOTAL fixed overhead (MEM2)", "HOOK initScreens", "} CGame::init"}))
            << log;
    }
    {
        CReportCapture capture;
        CGame game; // its loading tick has never run: the first call only starts the clock
        game.loadingTickCallback();
        OSAdvanceVirtualTime(OSTime(117964) * kTimeBasePerEngineTick);
        game.loadingTickCallback();
        gGameBase = gGame;
        EXPECT_EQ(markedHooks(capture.text()), (std::vector<std::string>{"drawLoadingFrame", "handleHomeButton"}));
        EXPECT_TRUE(inOrder(capture.text(), {"LOADING TICK", "HOOK drawLoadingFrame"})) << capture.text();
    }
    {
        CReportCapture capture;
        gGame->initFrameTime();
        advanceSeconds(1.0 / 30.0);
        gGame->computeFrameTime(1024.0f);
        gGame->simulate();
        EXPECT_EQ(markedHooks(capture.text()), (std::vector<std::string>{"clearLightPool"}));
    }
    // Shut-down tears the engine down: it runs in a child.
    auto killCallsInOrder = [] {
        CReportCapture capture;
        gGame->kill();
        const std::string& log = capture.text();
        bool ok =
            markedHooks(log) == std::vector<std::string>{"killScreens", "killOverlay", "releaseAssetSets", "kill2d"} &&
            inOrder(log, {"CGame::kill() {", "HOOK killScreens", "HOOK killOverlay", "HOOK releaseAssetSets",
                          "HOOK kill2d", "STREAM: Shutting down stream file I/O system...", "} CGame::kill complete."});
        if (!ok) {
            std::fprintf(stderr, "%s", log.c_str());
        }
        return ok;
    };
    EXPECT_EXIT(_exit(killCallsInOrder() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(GameTest, GameLoopStartNeedsAGameTypeActor) {
    String error;
    EXPECT_FALSE(gGame->gameLoopStart(false, error));
    EXPECT_STREQ(error, "No towers in level.");
    EXPECT_FALSE(gGame->isInGameLoop());
}

TEST_F(GameTest, GameLoopWithoutTowersIsAFatalStop) {
    EXPECT_EXIT(gGame->gameLoop(), ::testing::ExitedWithCode(1), "Can't start game loop\\.  No towers in level\\.");
}

// The sound step takes the master reverb from the room that holds the listener, the main view,
// and leaves it alone while the listener is in no room, wherever the world's origin lies.
TEST_F(GameTest, TheListenersRoomGivesTheMasterReverb) {
    CTempDisc disc;
    disc.add("sets/rooms.bst", writeLevelSet(twoBoxRooms()));
    disc.mount();
    CStrList messages;
    String error;
    ASSERT_TRUE(gPortalSet->load("rooms", error, messages)) << static_cast<const char*>(error);
    struct SBack {
        CVector position = gMainView->mPos;
        int32_t reverb = gSound->mReverbType;
        ~SBack() {
            gMainView->mPos = position;
            gSound->mReverbType = reverb;
            gPortalSet->unload();
        }
    } back;
    ASSERT_EQ(gPortalSet->findRoomForPoint(CVector(0, 0, 0)), 0) << "the origin lies in the west room";
    const struct {
        const char* name;
        CVector listener;
        int reverb;
    } cases[] = {
        {"in the east room", CVector(15, 3, 5), eReverbType_None},
        {"in no room", CVector(50, 50, 50), eReverbType_Lobby},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSound->mReverbType = eReverbType_Lobby;
        gMainView->mPos = c.listener;
        gGame->processSound();
        EXPECT_EQ(gSound->mReverbType, c.reverb);
    }
}

// The hook reports only whether 16 KB can still be had: fill MEM1 to below that and ask again.
TEST_F(GameTest, TextureFailHookReportsOutOfMemory) {
    CTempDisc disc;
    useDevelopmentDisc(disc);
    ASSERT_TRUE(startGame());
    ASSERT_NE(gTextureFailHook, nullptr);
    String error;
    CStrList warnings;
    EXPECT_EQ(gTextureFailHook(nullptr, error, warnings), 0);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EXIT(
        {
            for (int size = 256 * 1024 * 1024; size >= 1024; size /= 2) {
                while (ourMalloc(size)) {
                }
            }
            String childError;
            int result = gTextureFailHook(nullptr, childError, warnings);
            std::fprintf(stderr, "hook result %d: %s\n", result, static_cast<const char*>(childError));
            _exit(0); // no exit-time leak check in the child
        },
        ::testing::ExitedWithCode(0), "hook result 0: Out of memory\n");
}

// The shut-down order runs its steps in order, the low-level systems near its end.
TEST_F(GameTest, KillRunsTheShutDownOrder) {
    CTempDisc disc;
    useDevelopmentDisc(disc);
    ASSERT_TRUE(startGame());
    EXPECT_EXIT(
        {
            CReportCapture capture;
            gGame->kill();
            const std::string& log = capture.text();
            size_t open = log.find("CGame::kill() {\n");
            size_t streams = log.find("STREAM: Shutting down stream file I/O system...\n");
            size_t close = log.find("} CGame::kill complete.\n");
            bool ordered = open != std::string::npos && streams != std::string::npos && close != std::string::npos &&
                           open < streams && streams < close;
            std::fprintf(stderr, "%s\n", ordered ? "shut-down steps in order" : log.c_str());
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "shut-down steps in order\n");
}

// A game object that counts the wholesale cache resets asked of it; it has no level to unload.
class CCacheCountingGame : public CGame {
  public:
    void unloadEverything() override {}
    void resetCaches() override { ++resetCachesCalls; }
    int resetCachesCalls = 0;
};

// Shut-down frees the assets nothing uses any more, after the asset sets are released and
// before the engine base stops; it does not empty the caches wholesale.
TEST_F(GameTest, KillFreesUnusedAssetsInsteadOfEmptyingTheCaches) {
    EXPECT_EXIT(
        {
            CCacheCountingGame game;
            CReportCapture capture;
            game.kill();
            const std::string& log = capture.text();
            size_t open = log.find("CGame::kill() {\n");
            size_t unused = log.find("CGameBase: Resetting caches\n");
            size_t streams = log.find("STREAM: Shutting down stream file I/O system...\n");
            bool ordered = open != std::string::npos && unused != std::string::npos && streams != std::string::npos &&
                           open < unused && unused < streams;
            if (!ordered || game.resetCachesCalls != 0) {
                std::fprintf(stderr, "resetCaches calls: %d\n%s", game.resetCachesCalls, log.c_str());
                _exit(1);
            }
            std::fprintf(stderr, "unused assets freed at shut-down\n");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "unused assets freed at shut-down");
}

// A script that counts its ticks in the exported "int subtitleMode", next to one that fails.
const char* const kScriptTick = R"K(
    .extern N idle "void idle()"
    .extern D mode "int subtitleMode"
    .func worker "void worker()"
    loop:
        addi @mode, @mode, one
        call #idle
        jeqi loop, zero, zero
    .func faulty "void faulty()"
        divi [8], one, zero
        ret
)K";

TEST_F(GameTest, ScriptTickRunsThreadsAndKillsTheOneThatFails) {
    CTempDisc disc;
    useDevelopmentDisc(disc);
    ASSERT_TRUE(startGame());
    const KelvoExport* exported = KelvoVirtualMachine::findExport("int subtitleMode");
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported->kind, KelvoExport::eData);
    EXPECT_EQ(uint32_t(exported->value), addressToWord(&gGame->subtitleMode));

    std::string asmError;
    KelvoProgram* program = kelvoLoadSource("tick", nullptr, kScriptTick, asmError);
    ASSERT_NE(program, nullptr) << asmError;
    String error;
    int worker = KelvoVirtualMachine::createThread("void worker()", 0, program, error);
    int faulty = KelvoVirtualMachine::createThread("void faulty()", 0, program, error);
    ASSERT_GE(worker, 0);
    ASSERT_GE(faulty, 0);
    gGame->subtitleMode = 0;
    gGame->initFrameTime();
    gGame->processScript();
    EXPECT_FALSE(KelvoVirtualMachine::thread(faulty)->isLive());
    EXPECT_TRUE(KelvoVirtualMachine::thread(worker)->isLive());
    // The failure is recorded for the next pre-physics step, which this test does not run.
    EXPECT_TRUE(gGame->isScriptExceptionRecorded());
    gGame->clearScriptException();
    gGame->processScript();
    EXPECT_EQ(gGame->subtitleMode, 2);
    EXPECT_TRUE(KelvoVirtualMachine::thread(worker)->isLive());
    gGame->subtitleMode = 0;
}

std::vector<float> theSlices; // gTimeSlice as a script thread saw it

void sampleSlice_proxy(void*) {
    theSlices.push_back(*wordToPointer<float>(KelvoVirtualMachine::timeSlicePointer));
}

// The script tick gives each thread the game's step of the frame: 2184/65536 s for 1/30 s at
// normal speed, half of that at half speed.
TEST_F(GameTest, ScriptThreadsRunWithTheGameStep) {
    CTempDisc disc;
    useDevelopmentDisc(disc);
    ASSERT_TRUE(startGame());
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void sampleSlice()", sampleSlice_proxy);
    std::string asmError;
    KelvoProgram* program = kelvoLoadSource("slice", nullptr, R"K(
        .extern N idle "void idle()"
        .extern N sample "void sampleSlice()"
        .func sampler "void sampler()"
        loop:
            call #sample
            call #idle
            jeqi loop, zero, zero
    )K",
                                            asmError);
    ASSERT_NE(program, nullptr) << asmError;
    String error;
    ASSERT_GE(KelvoVirtualMachine::createThread("void sampler()", 0, program, error), 0) << error;
    theSlices.clear();
    for (float factor : {1.0f, 0.5f}) {
        TimefactGlobals::setTimeFactor(factor, 0.0f);
        gGame->initFrameTime();
        advanceSeconds(1.0 / 30.0);
        gGame->computeFrameTime(1024.0f);
        gGame->processScript();
    }
    EXPECT_EQ(theSlices, (std::vector<float>{2184.0f / 65536.0f, 1092.0f / 65536.0f}));
}

// A game object whose player slots a test can set.
class CPlayersGame : public CGame {
  public:
    using CGame::getSecondHeroController;
    void setPlayers(int firstController, std::initializer_list<std::pair<int, int>> iconAndController) {
        mFirstPlayerController = firstController;
        int i = 0;
        for (auto [icon, controller] : iconAndController) {
            mCurrentPlayerInfo[i].mIcon = icon;
            mCurrentPlayerInfo[i].mController = controller;
            ++i;
        }
    }
};

TEST(GameTwoHeroes, SecondHeroTakesTheNextActivePlayerWrappingRound) {
    struct Case {
        const char* what;
        int firstController;
        std::initializer_list<std::pair<int, int>> players; // icon, controller per slot 0..3
        int expected;
    } cases[] = {
        {"next slot", 0, {{1, 0}, {2, 1}, {0, -1}, {0, -1}}, 1},
        {"skips empty slots", 0, {{1, 0}, {0, -1}, {0, -1}, {3, 2}}, 2},
        {"wraps from 3 to 0", 3, {{4, 1}, {0, -1}, {0, -1}, {1, 3}}, 1},
        {"only the first player: the same controller", 2, {{1, 2}, {0, -1}, {0, -1}, {0, -1}}, 2},
        {"first player on no slot: from slot 0", 5, {{0, -1}, {7, 1}, {0, -1}, {0, -1}}, 1},
        {"nobody active", 0, {{0, 0}, {0, -1}, {0, -1}, {0, -1}}, -1},
    };
    for (const Case& c : cases) {
        CPlayersGame game;
        game.setPlayers(c.firstController, c.players);
        EXPECT_EQ(game.getSecondHeroController(), c.expected) << c.what;
    }
    gGameBase = gGame;
}

TEST(GameProcessActors, WalksTheProcessListInOrder) {
    CRecordingActor* owned = new CRecordingActor("owned", true);
    CRecordingActor* replica = new CRecordingActor("replica", true, true);
    CRecordingActor* idle = new CRecordingActor("idle", false);
    CRecordingActor* stopping = new CRecordingActor("stopping", true, false, true);
    CActor* list[] = {owned, replica, idle, stopping};
    {
        CActorsGame game;
        game.setProcessList(list, 4, 2);

        theActorSteps.clear();
        game.processActors(0.0f); // a paused time factor stops every actor
        game.processActors(-0.5f);
        EXPECT_TRUE(theActorSteps.empty());

        game.processActors(0.05f);
        const std::vector<std::string> expected = {"owned.autonomy",  "owned.process", "replica.interpolation",
                                                   "replica.process", "presentation",  "stopping.autonomy"};
        EXPECT_EQ(theActorSteps, expected);
        EXPECT_EQ(owned->mLastDt, 0.05f);
        EXPECT_EQ(game.getActorFrameTime(), 0.05f);
        EXPECT_EQ(gSimActor, nullptr);
        game.setProcessList(nullptr, 0, 0);
    }
    gGameBase = gGame;
    delete owned;
    delete replica;
    delete idle;
    delete stopping;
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
    gGame = &failing;
    CReportCapture capture;
    EXPECT_EQ(programMain(0, nullptr), 0);
    gGame = saved;
    gGameBase = saved;
    EXPECT_FALSE(failing.ran);
    EXPECT_FALSE(failing.killed);
    EXPECT_NE(capture.text().find("MP: handheld link stopped\n"), std::string::npos);
}

} // namespace
