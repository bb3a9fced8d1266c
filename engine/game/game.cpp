// The title-independent game object (see game.h): the start-up and shut-down orders, the frame
// loop with its clock, the simulation step and the light pool. The title takes its turns
// through its hooks (game_hooks.h). The static objects of the engine's side of the game object
// are constructed here: the colour constants, the profile tags, the display list and the job
// listener; the game object itself is the title's.
#include "engine/game/game.h"

#include "engine/actors/actor.h"
#include "engine/actors/network.h"
#include "engine/characters/character.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/console/console_services.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/console/logical_controls.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/package.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/stream/async_load_manager.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/game/class_registration.h"
#include "engine/game/game_hooks.h"
#include "engine/game/job_queue.h"
#include "engine/game/tools/dev_menu.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/diagnostics/revision.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/memory_budget.h"
#include "engine/level/debris_chunks.h"
#include "engine/level/portal_set.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/objects/gizmos/mirror_gizmo.h"
#include "engine/objects/gizmos/rtt_gizmo.h"
#include "engine/objects/physobj/physics_object_base.h"
#include "engine/physics/physics.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/hud_poly.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "engine/scene/game_view.h"
#include "engine/scene/overlay.h"
#include "engine/scene/post_process_fx.h"
#include "engine/scene/video.h"
#include "engine/services/time/time_factors.h"
#include "platform/settings/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

// ---- Static construction ---------------------------------------------------------------------

struct SColorConstant {
    float r, g, b, a;
};
[[maybe_unused]] const SColorConstant kSuperClear = {0, 0, 0, 0};
[[maybe_unused]] const SColorConstant kSuperBlack = {0, 0, 0, 1};
[[maybe_unused]] const SColorConstant kSuperWhite = {1, 1, 1, 1};
[[maybe_unused]] const SColorConstant kSuperRed = {1, 0, 0, 1};
[[maybe_unused]] const SColorConstant kSuperGreen = {0, 1, 0, 1};
[[maybe_unused]] const SColorConstant kSuperBlue = {0, 0, 1, 1};
[[maybe_unused]] const CVector2D kVector2DOrigin(0.0f, 0.0f);

namespace {
ProfileTag profileTag_CGame_simulate("CGame_simulate");
ProfileTag profileTag_CGame_simStepPrePhysics("CGame_simStepPrePhysics");
ProfileTag profileTag_CGame_simStepPostPhysics("CGame_simStepPostPhysics");
ProfileTag profileTag_CGame_simEndFrame("CGame_simEndFrame");
ProfileTag profileTag_CGame_loop("CGame_loop");
ProfileTag profileTag_CGame_processKeys("CGame_processKeys");
ProfileTag profileTag_CGame_processFudge("CGame_processFudge");
ProfileTag profileTag_CGame_processPlayerControls("CGame_processPlayerControls");
ProfileTag profileTag_CGame_findActorToSpawn("CGame_findActorToSpawn");
ProfileTag profileTag_CGame_waitForSimulationToComplete("CGame_waitForSimulationToComplete");

CJobListener animCapBusy;

constexpr unsigned kLoadingTickInterval = 117964; // 0.1 s of engine ticks
constexpr float kMaxCinemaBarPosition = 1.5f;

// Installed in gLoadCallback: the package reader keeps the loading screen alive through it.
void PackageLoadCallback(float, const char*) {
    gGame->loadingTickCallback();
}

} // namespace

int gSaveGameId = -1;
int gCheckpointId = -1;
bool mainProgramStarted = false;
float gStartTime = 0.0f;

// ---- Construction --------------------------------------------------------------------------------

CGame::CGame() {
    // The game object is built before main, when the settings have not yet chosen the clock:
    // the entry point takes gStartTime.
    mControllerType = 1;
    mGameMode = 0;
    for (CurrentPlayerInfo& info : mCurrentPlayerInfo) {
        info.clear();
    }
    mFirstPlayerController = 0;
    mSaveSettings = SaveSettings{};
    for (PlayerProfile& profile : mProfiles) {
        profile = PlayerProfile{};
    }
    mFadeFrom = mFadeTo = mFadeCurrent = 0;
    mFadeElapsed = mFadeDuration = 0.0f;
    mCinemaBarsRequested = false;
    mCinemaBarPosition = 0.0f;
    resetMessages();
    mDebugDisplayMask = 0;
    for (SLight& light : mLights) {
        light = SLight();
        light.mRemaining = 0.0f;
    }
    resetFrontEndState();
    mFrameRateCapped = false;
    mFrameRateCap = 60.0f;
    mExitRequested = false;
    mLoadingTickStarted = false;
    mLastLoadingScreenUpdate = 0;
    defaultControls();
    for (int i = 0; i < kPlayerCount; ++i) {
        setPlayerPhysicalControllerPort(i, i);
    }
    buildGameViewList();
    gSaveGameId = -1;
    gCheckpointId = -1;
}

CGame::~CGame() = default;

void CGame::resetFrontEndState() {
    mCurrentLevelIndex = -1;
    mLevelSelectionIndex = -1;
    clearAllDebugFlags();
    mDebugValueCount = 0;
    for (float& f : mGameViewFloats) {
        f = 0.0f;
    }
    mInputWord = 0;
    mFrontEndFlags[0] = mFrontEndFlags[1] = false;
    mSaveDisabled = false;
}

// ---- Start-up ----------------------------------------------------------------------------------------

bool CGame::init() {
    char revision[256];
    formatRevisionLine(revision, sizeof(revision));
    debugPrint(revision);
    debugPrintf("CGame::init {\n");
    debugPrintIndent(1);

    gLoadCallback = PackageLoadCallback;
    initLowLevelSystems();
    // The low-level start clears the texture hook, so it is installed after it, or it is lost.
    gTextureFailHook = textureFailVelbinWii;
    String accelerationError;
    if (!CMini3D::setAcceleration(accelerationError)) {
        debugPrintf("%s\n", static_cast<const char*>(accelerationError)); // start-up goes on without it
    }
    initFileSystem();

    char messageFile[64];
    std::snprintf(messageFile, sizeof(messageFile), "world\\%s\\msglist.txt", getLanguageCode(getCurrentLanguage()));
    initMessage(messageFile);

    initTexture(768);
    CMini3D::setShaderGPRAllocation(32);
    initFonts();
    gTimeFactor->init();
    gSound->init("VelbinWii", false);
    CGameBase::init();
    initDebugInfo();
    installController(getPlayerPhysicalControllerPort(0));
    initSockets();
    CVideoPlayer::setDefaultVideoFileExtension(".thp");

    gPortalSet->init();
    gOverlay->init();
    gGameHooks->initOverlay();
    gFlarion->init();
    gNetwork->init();

    registerStartUpClasses();

    gGVars->loadIni();
    createSpecialTextures();
    CMaterialCache::init();

    int total = 0;
    int staticPart = 0;
    getFixedMemoryOverhead(10, &total, &staticPart);
    debugPrintf("TOTAL static overhead (static): %.1fK\n", double(staticPart) / 1024.0);
    debugPrintf("TOTAL fixed overhead (static+dynamic): %.1fK\n", double(total) / 1024.0);
    int mem2 = getLargestAvailableMemoryBlockOnMem2(32768);
    debugPrintf("TOTAL fixed overhead (MEM2): %.1fK\n", double(budgetUsedBytes(2, mem2)) / 1024.0);

    gGameHooks->initScreens();

    resetFrontEndState();
    mFirstPlayerController = -1;

    debugPrintIndent(-1);
    debugPrintf("} CGame::init\n");
    return true;
}

void CGame::createSpecialTextures() {
    CMini3D::freeSpecialTextures();
    gSpecialTextures.clear();
    gSpecialTextures.request(256, 256, 0);
    gSpecialTextures.request(256, 256, 0);
    CPostProcessFx::setupSpecialTextures();
    if (mLevelName[0] != 0) {
        gMirrorGizmoManager->setupSpecialTextures();
        gRTTGizmoManager->setupSpecialTextures();
    }
    CGameView::setupSpecialTextures();
    CGameBase::createSpecialTextures();
}

void CGame::loadingTickCallback() {
    unsigned now = getTime();
    if (!mLoadingTickStarted) {
        mLoadingTickStarted = true;
        mLastLoadingScreenUpdate = now;
        return;
    }
    unsigned sinceLast = now - mLastLoadingScreenUpdate;
    if (sinceLast < kLoadingTickInterval) {
        return;
    }
    mLastLoadingScreenUpdate = now;
    debugPrintf("LOADING TICK - currentTime:%d timeSinceLastScreenUpdate:%d\n", int(now), int(sinceLast));
    gGameHooks->drawLoadingFrame();
    gGameHooks->handleHomeButton();
    renderBrightness();
    CMini3D::toggle();
}

// ---- Shut-down ---------------------------------------------------------------------------------------

void CGame::kill() {
    debugPrintf("CGame::kill() {\n");
    debugPrintIndent(1);
    unloadEverything();
    killMessage();
    gGameHooks->killScreens();
    gFlarion->kill();
    gPortalSet->kill();
    gOverlay->kill();
    gGameHooks->killOverlay();
    gGameHooks->releaseAssetSets();
    resetUnused();

    CGameBase::kill();
    gSound->kill();
    killTexture();
    killFonts();
    if (gUsePods) {
        gPod->kill();
    }
    killSockets();
    CMini3D::restoreVideoMode();
    killLowLevelSystems();
    gNetwork->kill();
    debugPrintIndent(-1);
    debugPrintf("} CGame::kill complete.\n");
}

// ---- Main loop ---------------------------------------------------------------------------------------

// Autorun mode: instead of the screen manager's frames, work through the command file: load a
// level and play it until a command leaves the game loop, unload, and end the run through the
// power path when the file asks to exit or the mode ends.
void CGame::runAutorunBatch() {
    ::mkdir("automation", 0777);
    startAutorun();
    // A level is played only when one of its actors is its game type: the game loop cannot start
    // without it, and a stop naming no towers would not say what the level lacks.
    // The game may refuse a level without a word (one its level table does not list).
    auto refused = [this](const String& error) {
        if (!error.isEmpty()) {
            updateAutorunLog("%s\n", static_cast<const char*>(error));
        } else {
            updateAutorunLog("Level %s could not be loaded.\n", gLevelToLoad);
        }
    };
    // A level is brought up as the loading screen brings it: loaded, then made ready (its
    // packages, set, script and actors), so that its game type can set itself up.
    auto bringUp = [this, &refused]() {
        String error;
        if (!loadLevel(gLevelToLoad, error)) {
            refused(error);
            return false;
        }
        CStrList errors, warnings;
        if (!getReady(errors, warnings)) {
            updateAutorunLog("Unable to get ready for level '%s'\n", gLevelToLoad);
            for (int i = 0; i < errors.count() && i < 3; ++i) {
                updateAutorunLog("%s\n", errors.get(i));
            }
            unloadLevel();
            return false;
        }
        if (getCurrentGameTypeActor()) {
            return true;
        }
        updateAutorunLog("Level %s cannot be played: it has no game-type actor set up (a tower or a sky-diving "
                         "game type).\n",
                         gLevelToLoad);
        unloadLevel();
        return false;
    };
    for (;;) {
        int step = processAutorunFile();
        if (step == 2) {
            if (!bringUp()) {
                continue;
            }
            gameLoop(); // steps the commands each frame; leaves on a load, unload or exit
            step = getLastAutorunStep();
            while (step == 2 || step == 3) { // what left the loop is acted on here
                if (step == 3) {
                    unloadLevel();
                    break;
                }
                if (!bringUp()) {
                    break;
                }
                gameLoop();
                step = getLastAutorunStep();
            }
        } else if (step == 3) {
            unloadLevel();
        } else if (step == 1 || step == 4) {
            processScript(); // a script thread outside a level still needs its ticks
            continue;
        }
        if (step == 8 || !isInAutorunMode()) {
            powerButtonPressedCallback();
            checkTheDamnResetButton2();
            return;
        }
    }
}

void CGame::run() {
    if (PlatformSettingIs("autorun", "on")) {
        runAutorunBatch();
        return;
    }
    clearInput();
    // Nothing in the game opens the debug menu: a developer's run asks for it at power-on.
    if (PlatformSettingIs("debug-menu", "on")) {
        mDebugMenuOpen = true;
    }
    gGame->createSpecialTextures();
    CMini3D::cache2DTextures();
    initFrameTime();
    resetIdleControlTimers();
    gKey->allowExtendedKeys(0);
    mExitRequested = false;

    while (!mExitRequested) {
        computeFrameTime(1024.0f);
        float dt = mGameFrameTime;
        gAsyncLoadManager->process();
        gSound->process(dt);
        gGameHooks->pollInput(dt);
        gGameHooks->updateScreens(dt);
        updateDebugMenu(dt);

        mCinemaBarPosition += mCinemaBarsRequested ? dt : -dt;
        if (mCinemaBarPosition < 0.0f) {
            mCinemaBarPosition = 0.0f;
        } else if (mCinemaBarPosition > kMaxCinemaBarPosition) {
            mCinemaBarPosition = kMaxCinemaBarPosition;
        }

        if (mFadeDuration != 0.0f) {
            mFadeElapsed += dt;
            if (mFadeElapsed >= mFadeDuration) {
                mFadeElapsed = 0.0f;
                mFadeDuration = 0.0f;
                mFadeCurrent = mFadeTo;
            } else {
                mFadeCurrent = gGameHooks->blendColors(mFadeFrom, mFadeTo, mFadeElapsed / mFadeDuration);
            }
        }

        if (CMini3D::isOkToRender()) {
            render();
        }
        gGameHooks->handleHomeButton();
        gGameHooks->checkControllers();
        CMini3D::toggle();
    }

    gSound->stop();
    for (int i = 0; i < 2; ++i) {
        CMini3D::beginScene();
        CMini3D::clear(3);
        CMini3D::setWindow(0.0f, 0.0f, float(PIXX), float(PIXY));
        CMini3D::endScene();
        CMini3D::toggle();
    }
    CMini3D::finishDMA();
    debugPrintf("MENU: Freeing EVERYTHING...\n");
    unloadEverything();
}

void CGame::computeFrameTime(float maxFps) {
    if (mFrameRateCapped) {
        maxFps = mFrameRateCap;
    }
    CGameBase::computeFrameTime(maxFps);
    CMaterial::currentTime -= mGameFrameTime;
    gTimeFactor->process(mUnscaledFrameTime);
    float factor = gTimeFactor->getRealTimeFactor(eTimeFactorObjectTypeGame);
    // A factor that is not a number, or below 0, stops time rather than reaching the int.
    if (!(factor > 0.0f)) {
        factor = 0.0f;
    }
    float scaled = float(deltaT) * factor;
    deltaT = scaled < 2147483520.0f ? int(scaled) : 2147483520;
    mGameFrameTime = float(deltaT) / 65536.0f;
    CMaterial::currentTime += mGameFrameTime;
}

// ---- Game loop bracket ---------------------------------------------------------------------------------

bool CGame::gameLoopStart(bool unused, String& error) {
    CActor* gameType = getCurrentGameTypeActor();
    if (!gameType) {
        error = "No towers in level.";
        return false;
    }
    if (mGameMode == 3) {
        gGameViewList[0]->reset(gHeroList[0]);
        gGameViewList[1]->reset(gHeroList[1]);
        gGameViewCount = 2;
    } else {
        gGameViewList[0]->reset(gameType);
        gGameViewCount = 1;
    }
    resetMessages();
    mFadeTo = 0;
    mFadeCurrent = 0;
    mFadeElapsed = 0.0f;
    mFadeDuration = 0.0f;
    gOverlay->onGameLoopStart();
    // Play starts with nothing to replicate: what the loading changed is not news to anyone.
    for (CActor* actor = mActorListHead; actor; actor = actor->nextInList) {
        for (uint32_t& word : actor->dirtyBits) {
            word = 0;
        }
    }
    if (!CGameBase::gameLoopStart(unused, error)) {
        return false;
    }
    CPhysicsObjectBase::reset();
    gGameHooks->finalizeInput();
    gameType->setLocalPlayerIndex(mFirstPlayerController);
    if (mGameMode == 3) {
        // A hero missing from the list gets no controller rather than a crash.
        if (gHeroList[0]) {
            gHeroList[0]->setLocalPlayerIndex(mFirstPlayerController);
        }
        if (gHeroList[1]) {
            gHeroList[1]->setLocalPlayerIndex(getSecondHeroController());
        }
    }
    mBlankFrameCounter = 5;
    doneCachingTextures(1);
    resetControls();
    putOutAllLights();
    setMenuControlMode(0);
    return true;
}

void CGame::gameLoopGo(bool unused1, bool unused2) {
    CGameBase::gameLoopGo(unused1, unused2);
    gPortalSet->mDemandStreaming = true;
    gSound->pause(false, true);
    gOverlay->mEnabled = true;
}

void CGame::gameLoopPause(bool unused1, bool unused2) {
    gSound->pause(true, true);
    CGameBase::gameLoopPause(unused1, unused2);
}

void CGame::gameLoopStop(bool clearLevelChoice) {
    gOverlay->onGameLoopStop();
    gSound->stop();
    gGameViewList[0]->reset(nullptr);
    gGameViewList[1]->reset(nullptr);
    gMirrorGizmoManager->reset();
    gRTTGizmoManager->reset();
    putOutAllLights();
    gTimeFactor->setCheatTimeFactor(1.0f);
    gNetwork->killConnections();
    if (clearLevelChoice) {
        gLevelToLoad[0] = 0;
        gSaveGameId = -1;
        gCheckpointId = -1;
    }
    CGameBase::gameLoopStop(clearLevelChoice);
}

void CGame::gameLoop() {
    debugPrintf("CGame::gameLoop() {\n");
    char memoryInfo[256];
    gEd->getMemUsageInfo(memoryInfo);
    debugPrintf("%s\n", memoryInfo);
    resetCheats();
    String error;
    if (!gameLoopStart(false, error)) {
        gtfoSourceFile = "game";
        gtfoSourceLine = __LINE__;
        reallyGTFO("Can't start game loop.  %s", static_cast<const char*>(error));
    }
    initFrameTime();
    debugPrintf("Entering game loop...\n");
    gameLoopGo(false, true);
    for (;;) {
        processProfiling();
        profileBegin(profileTag_CGame_loop);
        processKeys();
        if (!gMenuController->isMenuActive()) {
            simulate();
        }
        gGameHooks->updateScreens(mGameFrameTime);
        render();
        CMini3D::toggle();
        simStuffThatCannotRunParallelWithRendering();
        playQueuedVideos();
        if (!processGameMenu()) {
            profileEnd(profileTag_CGame_loop);
            break;
        }
        // Batch runs may load from the disc between levels; play never does.
        gShouldNotHitTheDisk = !isInAutorunMode();
        int autorun = processAutorunFile();
        if (autorun == 2 || autorun == 3 || autorun == 8) {
            profileEnd(profileTag_CGame_loop);
            break;
        }
        computeFrameTime(1024.0f);
        profileEnd(profileTag_CGame_loop);
    }
    CMini3D::finishDMA();
    gameLoopPause(false, true);
    gameLoopStop(false);
    debugPrintf("} CGame::gameLoop()\n");
}

bool CGame::processGameMenu() {
    return true;
}

// ---- Simulation step ---------------------------------------------------------------------------------

void CGame::simulate() {
    profileBegin(profileTag_CGame_simulate);
    processNetworkSynchronization();
    gAsyncLoadManager->process();
    simBeginFrame();
    simStepPrePhysics();
    // The rigid-body world always steps a fixed 1/30 s, whatever the frame time.
    gPhysics->process(1.0f / 30.0f, 2);
    simStepPostPhysics();
    simEndFrame();
    CParticleFx::setViewForProcess(gGameViewList[0]->mPos, gGameViewList[0]->mOrient);
    CParticleFx::process(mGameFrameTime, 0);
    profileEnd(profileTag_CGame_simulate);
}

void CGame::simStepPrePhysics() {
    profileBegin(profileTag_CGame_simStepPrePhysics);
    if (mFatalMessagePending) {
        // Stopped here, outside the script machine that reported it.
        mFatalMessagePending = false;
        gtfoSourceFile = "game";
        gtfoSourceLine = __LINE__;
        reallyGTFO("%s", static_cast<const char*>(mPendingFatalMessage));
    }
    float dt = mGameFrameTime;
    gDynamicLightQueue->mCount = 0;
    gGameHooks->clearLightPool();
    gEd->processQueuedRenderCalls();
    gNetwork->poll();
    processPlayerControls();
    processScript();
    processStreamingCinemats(dt);
    processActiveCinemats(dt);
    gPortalSet->process();
    gChunks->process(dt);
    processAI();
    buildActorProcessList();
    processActors(dt);
    animCapBusy.waitUntilAllJobsFinished();
    // The heroes present themselves once every actor has moved and posed.
    for (CActor* hero : gHeroList) {
        if (hero && hero->isEnabled()) {
            if (auto* character = static_cast<CCharacter*>(CEntity::cast(hero, CCharacter::registryEntry.nameHash))) {
                character->processPresentationPostPose(dt);
            }
        }
    }
    applyStreamingCinemats();
    processCollisionNotify();
    profileEnd(profileTag_CGame_simStepPrePhysics);
}

void CGame::processActors(float dt) {
    if (dt <= 0.0f) {
        return; // a paused time factor stops every actor
    }
    mActorFrameTime = dt;
    for (int i = 0; i < mActorProcessCount; ++i) {
        CActor* actor = mActorProcessList[i];
        gSimActor = actor;
        if (actor->actorFlags & kActorFlag_Processes) {
            if (actor->isRemoteReplica) {
                actor->processInterpolation(dt); // owned by another console: follow its updates
            } else {
                actor->processAutonomy(dt);
            }
            // Its autonomy step may have stopped it.
            if (actor->actorFlags & kActorFlag_Processes) {
                actor->process(dt);
            }
        }
        if (i == mCharacterCount - 1) {
            processCharacterPresentation(dt);
        }
        gSimActor = nullptr;
    }
}

void CGame::processCharacterPresentation(float) {}

void CGame::processKeys() {
    profileBegin(profileTag_CGame_processKeys);
    profileEnd(profileTag_CGame_processKeys);
}

void CGame::processPlayerControls() {
    profileBegin(profileTag_CGame_processPlayerControls);
    if (gMenuController->isMenuActive()) {
        debounceControls(true); // no menu press leaks into play
    } else {
        CActor* gameType = getCurrentGameTypeActor();
        if (gameType && gameType->getLocalPlayerIndex() >= 0 && !mAllowHeroControls) {
            resetControls();
        }
    }
    profileEnd(profileTag_CGame_processPlayerControls);
}

void CGame::processSlewControls() {}

void CGame::simStepPostPhysics() {
    profileBegin(profileTag_CGame_simStepPostPhysics);
    for (SLight& light : mLights) {
        if (light.mRemaining > 0.0f) {
            light.process(mGameFrameTime);
        }
    }
    CGameBase::simStepPostPhysics();
    profileEnd(profileTag_CGame_simStepPostPhysics);
}

void CGame::simEndFrame() {
    profileBegin(profileTag_CGame_simEndFrame);
    mLevelClock0 += mUnscaledFrameTime;
    mLevelClock1 += mUnscaledFrameTime;
    processSound();
    for (int i = 0; i < gGameViewCount; ++i) {
        gGameViewList[i]->process(mGameFrameTime);
    }
    for (SMessage& m : mMessages) {
        m.mRemaining -= mGameFrameTime;
        if (m.mRemaining < 0.0f) {
            m.mRemaining = 0.0f;
        }
    }
    CGameBase::simEndFrame();
    profileEnd(profileTag_CGame_simEndFrame);
}

void CGame::processSound() {
    gSound->setListener(&gMainView->mPos, nullptr, &gMainView->mOrient, 0);
    // The room that holds the listener gives the master reverb its kind. The set file gives rooms
    // no reverb kind, so every room's is none; outside every room the reverb stays as it was.
    if (gPortalSet->isLoaded() && gPortalSet->findRoomForPoint(gMainView->mPos) >= 0) {
        gSound->setMasterReverb(eReverbType_None);
    }
    gSound->process(mGameFrameTime);
}

void CGame::simStuffThatCannotRunParallelWithRendering() {
    if (gMenuController->isMenuActive()) {
        gPortalSet->mDemandStreaming = true;
        return;
    }
    gOverlay->process(mGameFrameTime);
    if (mBlankFrameCounter > 0) {
        gPortalSet->mDemandStreaming = true;
    }
    gPortalSet->processStreamingGeometry();
}

// ---- Light pool -----------------------------------------------------------------------------------------

void CGame::putOutAllLights() {
    for (SLight& light : mLights) {
        light.mRemaining = 0.0f;
    }
}

namespace {
unsigned colorComponent(float c) {
    // Converted as an unsigned 0..255; out-of-range script values are clamped, not wrapped.
    if (!(c > 0.0f)) {
        return 0;
    }
    return c >= 255.0f ? 255u : unsigned(c);
}
} // namespace

void addLight(CVector position, float radius, CVector rgb, float intensity, float duration, float rampUp,
              float rampDown) {
    CGame::SLight entry = CGame::SLight();
    entry.mType = 1;
    entry.mPosition = position;
    entry.mSize = CVector(2.0f * radius, 2.0f * radius, 2.0f * radius);
    entry.mOrientation.identity();
    entry.mColor = (colorComponent(rgb.x) << 16) | (colorComponent(rgb.y) << 8) | colorComponent(rgb.z);
    entry.mIntensity = intensity;
    entry.mDuration = duration;
    entry.mRampUp = rampUp;
    entry.mRampDown = rampDown;
    entry.mRemaining = duration;
    entry.mSwitch1 = 1;
    entry.mSwitch2 = 1;
    if (rampUp + rampDown > duration) {
        debugPrintf("**ERROR**: CGame::addLight - total of ramp times exceeds specified duration. Light discarded");
        return;
    }
    for (CGame::SLight& slot : gGame->mLights) {
        if (slot.mRemaining <= 0.0f) {
            slot = entry;
            return;
        }
    }
    debugPrintf("Light flash list full\n");
}

void CGame::SLight::process(float dt) {
    mRemaining -= dt;
    if (mRemaining <= 0.0f) {
        mRemaining = 0.0f;
        return;
    }
    float elapsed = mDuration - mRemaining;
    float f = 1.0f;
    if (mRampUp != 0.0f && elapsed < mRampUp) {
        f = elapsed / mRampUp;
    } else if (mRampDown != 0.0f && mRemaining < mRampDown) {
        f = mRemaining / mRampDown;
    }
    CDynamicLightInfo info;
    info.setDefaults();
    info.lightType = mType;
    info.position = mPosition;
    info.size = mSize;
    info.orientation = mOrientation;
    info.angles = mOrientation.extractPBH();
    info.color = mColor;
    info.intensity = mIntensity * f;
    info.lightSetFlag = mSwitch1;
    info.lightActorFlag = mSwitch2;
    info.storedFlag = mLastWord; // read by nothing, so any value is safe
    info.precomputeStuff();
    info.setDefaultFalloffTexture();
    info.setDefaultGoboTexture();
    gDynamicLightQueue->addDynamicLightNextFrame(info);
    info.freeMemory();
}

// ---- Players ---------------------------------------------------------------------------------------------

void CGame::CurrentPlayerInfo::clear() {
    mState = 5;
    mIcon = 0;
    mController = -1;
    mProfile = -1;
}

int CGame::getPlayerIndexWithController(int controller) const {
    for (int i = 0; i < kPlayerCount; ++i) {
        if (mCurrentPlayerInfo[i].mController == controller) {
            return i;
        }
    }
    return -1;
}

int CGame::getSecondHeroController() const {
    int first = getPlayerIndexWithController(mFirstPlayerController);
    for (int step = 1; step <= kPlayerCount; ++step) {
        // From the slot after the first player's (slot 0 when there is none), wrapping 3 to 0.
        const CurrentPlayerInfo& info = mCurrentPlayerInfo[(first + step + kPlayerCount) % kPlayerCount];
        if (info.mIcon != 0) {
            return info.mController;
        }
    }
    return -1;
}

// ---- Drawing and operations of other parts ---------------------------------------------------------------

bool CGame::handleNotifications() {
    return true;
}
void CGame::updateLevelIndicator(const char*) {}
void CGame::readIni() {}
void CGame::writeIni() {}
void CGame::getStoredMainWindowPosSizeSettings(int&, int&, int&, int&) {}
void CGame::buildDefaultMenuPage(CDevMenuNode*) {}
void CGame::addDebugVars(CDevMenuNode*) {}
void CGame::setOverlayEnable(bool enable) {
    gOverlay->mEnabled = enable;
}

CDisplayList gTheDisplayList;
