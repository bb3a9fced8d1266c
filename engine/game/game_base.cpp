// The engine half of the game object (see game_base.h): construction, the engine start-up and
// shut-down orders, the low-level systems, the package handlers, the frame clock and the
// game-loop bracket. Operations that other parts of the engine own are empty until then.
#include "engine/game/game_base.h"

#include "engine/characters/ai/actor_group.h"
#include "engine/characters/character_info.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/console/console_dialogs.h"
#include "engine/console/console_services.h"
#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/files/archive/package.h"
#include "engine/files/archive/staging.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/stream/async_load_manager.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/subtitles.h"
#include "engine/files/text/text_depot.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/game/game_hooks.h"
#include "engine/game/job_queue.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/os/float_constants.h"
#include "engine/ground/os/region.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/debris_chunks.h"
#include "engine/level/portal_set.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/physics/physics.h"
#include "engine/physics/sweep_objects.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/post_process_fx.h"
#include "engine/script/kelvo.h"
#include "platform/os/os.h"

// Frame step in 16.16 fixed-point seconds: 65536 / 30 = 2184.53, cut to 2184. computeFrameTime()
// rewrites it each frame, and videoDeltaT holds the same step as float seconds.
int deltaT = 2184;
// Upper limit of deltaT: 4096 / 65536 is 1/16 s. A longer frame makes the game run slower than
// real time instead of taking one large step.
int clipDeltaT = 4096;
// The deltaT of the frame before. It starts at the clip value because no earlier frame exists yet.
int prevDeltaT = 4096;
float videoDeltaT = 1.0f / 30.0f;

CGameBase* gGameBase = nullptr;
CActor* gSimActor = nullptr;
// Room for 63 characters and the terminator; the constructor empties it.
char gLevelToLoad[64];
char CGameBase::levelSections[16][64];

namespace {
// One tag per timed function. Each profileBegin needs a profileEnd with the same tag on every way
// out, early returns included.
ProfileTag profileTag_CGameBase_computeFrameTime("CGameBase_computeFrameTime");
ProfileTag profileTag_CGameBase_gameLoopStart("CGameBase_gameLoopStart");
ProfileTag profileTag_CGameBase_gameLoopGo("CGameBase_gameLoopGo");
ProfileTag profileTag_CGameBase_simBeginFrame("CGameBase_simBeginFrame");
ProfileTag profileTag_CGameBase_processScript("CGameBase_processScript");

constexpr int kInitialDeltaT = 2184; // 1/30 s in 16.16
constexpr float kInitialFrameTime = 1.0f / 30.0f;
// Two frames of 1/30 s. computeFrameTime() leaves mActorFrameTime alone, so this value stands
// until code outside the frame clock writes it.
constexpr float kInitialActorFrameTime = 0.0666667f;
} // namespace

CGameBase::CGameBase() {
    // Set before anything else, so code reached from the rest of the constructor can already find
    // the game object.
    gGameBase = this;
    mLevelName[0] = 0;
    mLevelDescription[0] = 0;
    mSetName[0] = 0;
    mWantsOutdoorShadowMaps = false;
    // The table is static and outlives the object, so names left by an earlier instance have to be
    // emptied here.
    for (auto& section : levelSections) {
        section[0] = 0;
    }
    mLevelSectionCount = 0;
    for (CCinemat*& cinemat : mCinemats) {
        cinemat = nullptr;
    }
    mCinematCount = 0;
    gLevelToLoad[0] = 0;
    mActorListHead = nullptr;
    mRecyclerHead = nullptr;
    // Starts as changed so that the first buildActiveSetActorList() really builds the list.
    mActorListChanged = true;
    // These arrays hold pointers and are not cleared by new; an entry has a meaning only below its
    // count, which is why each count is zeroed beside its array.
    mNameIndex = new CActor*[kMaxActorsInSet];
    mNameIndexCount = -1;
    mSetActorList = new CActor*[kMaxActorsInSet];
    mSetActorCount = 0;
    mDrawnActorList = new CActor*[kMaxActorsInSet];
    mDrawnActorCount = 0;
    // Larger than the set list by the nearby-character slots, 7000 + 24 = 7024 entries, so a full
    // set and a full nearby table fit together.
    mActorProcessList = new CActor*[kMaxActorsInSet + kNearbyCharacterSlots];
    mActorProcessCount = 0;
    mCharacterList = new CActor*[kMaxActorsInSet];
    mCharacterCount = 0;
    mWaterActorList = new CActor*[kMaxWaterActors];
    mWaterActorCount = 0;
    mWindActorList = new CActor*[kMaxWindActors];
    mWindActorCount = 0;
    mNearbyCharacterCount = 0;

    mLastTimeStamp = 0;
    mGameFrameTime = kInitialFrameTime;
    mRealElapsedTime = kInitialFrameTime;
    mUnscaledFrameTime = kInitialFrameTime;
    mActorFrameTime = kInitialActorFrameTime;
    deltaT = kInitialDeltaT;
    prevDeltaT = clipDeltaT;
    videoDeltaT = kInitialFrameTime;

    mLevelClock0 = 0.0f;
    mLevelClock1 = 0.0f;
    mFallOutHeight = -999.9f;
    mCharacterFloat = 32.0f;
    mShadowSetupValue = 3;
    mLowestFloat = -2147483648.0f;

    mProfileRequested = false;
    mProfileRunning = false;
    mCaptureNextSpike = false;
    mLastFrameRate = 0.0f;
    mSpikeSettleCounter = 5;

    mBlankFrameCounter = 0;
    mInGameLoop = false;
    mLetterboxMode = 0;
    mLetterboxPosition = 0.0f;
    subtitleMode = 0;
    mAllowHeroDamage = true;
    mAllowEnemyAttack = true;
    mAllowHeroControls = true;
    mMovieCapture = false;

    mFatalMessagePending = false;
    mAutorunLineCounter = -1;
    mAutorunState = 0;
    mAutorunWaitSeconds = 0.0f;
    mAutorunThreadHandle = 0;
    mAutorunLastStep = 0;
    for (CCinemat*& cinemat : mActiveCinemats) {
        cinemat = nullptr;
    }
    mActiveCinematCount = 0;
    mQueuedVideoCount = 0;
    mHudHidden = 0;
    // Named with its class because an override cannot run here: during construction the object is
    // still a CGameBase. A derived class with cheats of its own has to reset them in its own
    // constructor.
    CGameBase::resetCheats();
}

// Frees the pointer arrays, not the actors they point to; kill() unloads the level beforehand.
CGameBase::~CGameBase() {
    mActorGroups.freeMemory();
    delete[] mNameIndex;
    delete[] mSetActorList;
    delete[] mDrawnActorList;
    delete[] mActorProcessList;
    delete[] mCharacterList;
    delete[] mWaterActorList;
    delete[] mWindActorList;
    // Cleared only if it still points here, so destroying an older instance does not disconnect a
    // newer one.
    if (gGameBase == this) {
        gGameBase = nullptr;
    }
}

// Returns a pointer into the array's own storage, not a copy. The index is not checked here and
// must lie from 0 to getActorGroupCount() - 1.
CActorGroup* CGameBase::getActorGroup(int i) {
    return &mActorGroups[i];
}

int CGameBase::getCurrentGameMode() const {
    return 0;
}

// ---- Start-up and shut-down ------------------------------------------------------------------

bool CGameBase::init() {
    if (gBuildRegion == ERegion::NOE) {
        debugPrintf("NOE_BUILD is defined. \n");
    } else {
        debugPrintf("NOA_BUILD is defined.\n");
    }
    KelvoVirtualMachine::init();
    // Synchronous script runs take the game's frame time as their time slice.
    KelvoVirtualMachine::frameTimeHook = [] { return gGameBase ? gGameBase->getGameFrameTime() : 1.0f / 30.0f; };
    // A script exception stops the program at the next pre-physics step, outside the machine.
    KelvoVirtualMachine::exceptionReportHook = [](String& text) {
        if (gGameBase) {
            gGameBase->reportScriptException(text);
        }
    };
    initSkeletalSystem();
    CModelCache::init();
    CFontCache::init();
    gChunks->init();
    gGVars->init();
    gPhysics->init();
    PROFILE_INIT();
    resetAI();
    // Natives that take or return actor groups are exported before the class itself.
    KelvoVirtualMachine::forwardDeclareClass("CActorGroup");
    registerPackageLoadHandlers();
    gSweepObjects->init();
    CJobQueue::init();
    CSubtitleCache::init();
    CTextDepot::init();
    // No error buffer: a refused export of the engine's own variable is a fatal stop.
    KelvoVirtualMachine::exportGlobalVariable("int subtitleMode", &subtitleMode, nullptr, nullptr);
    return true;
}

// Unloads the content first, while the caches and the script machine it depends on still exist.
// The rest runs roughly against the order of init(), with the script machine going down after the
// systems started on top of it.
void CGameBase::kill() {
    unloadEverything();
    CSubtitleCache::kill();
    CCharacterInfoManager::kill();
    CJobQueue::kill();
    PROFILE_KILL();
    gPhysics->kill();
    gGVars->kill();
    gChunks->kill();
    CFontCache::kill();
    CModelCache::kill();
    killSkeletalSystem();
    KelvoVirtualMachine::kill();
    CMaterialCache::kill();
    gAsyncLoadManager->kill();
    CTextDepot::kill();
}

// Order matters: float set-up, scratch memory and the string heap come before the streams, and the
// streams before asynchronous I/O. killLowLevelSystems() undoes the steps in reverse, so a system
// added here needs its counterpart at the mirrored place there.
void CGameBase::initLowLevelSystems() {
    gTextureFailHook = nullptr;
    initFloat();
    initScratchMemory();
    String::initFastHeap();
    initInt();
    initStreams();
    // Placed ahead of initAsyncIO() so that the dialogs are in place before asynchronous disc work
    // can begin.
    installConsoleDialogHooks(); // the disc-error dialog and the fatal stop's screen
    initAsyncIO();
    gGameHooks->init2d();
    CMini3D::init();
    initControls();
}

// Users go before what they use: asynchronous I/O stops before the streams close, and scratch
// memory outlives both.
void CGameBase::killLowLevelSystems() {
    killControls();
    CMini3D::kill();
    gGameHooks->kill2d();
    killAsyncIO();
    killStreams();
    killInt();
    killScratchMemory();
    killFloat();
    killFileInfoCache();
}

// Ties each four-character asset tag to the function that loads it; the last two calls let their
// classes register tags of their own. It has to run before the first package is loaded. An
// override should call this version too, or the engine's tags are missing.
void CGameBase::registerPackageLoadHandlers() {
    addPackageLoadHandler("1tex", packageHandler_1tex);
    addPackageLoadHandler("_smf", CModelCache::packageHandler__smf);
    addPackageLoadHandler("ssmf", CModelCache::packageHandler__ssmf);
    addPackageLoadHandler("_skl", CSkeletonCache::packageHandler__skl);
    addPackageLoadHandler("_dfm", CDeformableModelCache::packageHandler__dfm);
    addPackageLoadHandler("sdfm", CDeformableModelCache::packageHandler__sdfm);
    addPackageLoadHandler("_ani", CSkeletalAnimationFileCache::packageHandler__ani);
    addPackageLoadHandler("_smp", CSoundEngine::packageHandler__smp);
    addPackageLoadHandler("ssmp", CSoundEngine::packageHandler_ssmp);
    addPackageLoadHandler("dsmp", CSoundEngine::packageHandler_dsmp);
    addPackageLoadHandler("_mat", CMaterialCache::packageHandler__mat);
    addPackageLoadHandler("_cin", CStreamingCinemat::packageHandler__cin);
    addPackageLoadHandler("_cib", CCharacterInfoManager::packageHandler__cib);
    addPackageLoadHandler("phy2", packageHandler_phy2);
    addPackageLoadHandler("_sub", CSubtitleCache::packageHandler__sub);
    CParticleFx::addPackageLoadHandlers();
    CSkeletalSimFileCache::addPackageLoadHandlers();
}

void CGameBase::createSpecialTextures() {
    CMini3D::createSpecialTextures();
}

// ---- Frame clock -------------------------------------------------------------------------------

void CGameBase::initFrameTime() {
    mLastTimeStamp = getTime();
    deltaT = kInitialDeltaT;
    prevDeltaT = clipDeltaT;
    videoDeltaT = kInitialFrameTime;
    mRealElapsedTime = kInitialFrameTime;
    mUnscaledFrameTime = kInitialFrameTime;
    mGameFrameTime = kInitialFrameTime;
    mActorFrameTime = kInitialActorFrameTime;
}

// Waits until a frame of 1 / maxFps has passed, then derives the frame times from the ticks
// elapsed. maxFps must be above zero; at 30 the wait lasts a thirtieth of kFrameTicksPerSecond.
void CGameBase::computeFrameTime(float maxFps) {
    profileBegin(profileTag_CGameBase_computeFrameTime);
    // Must come before deltaT is overwritten below.
    prevDeltaT = deltaT;
    int minimumTicks = int(float(kFrameTicksPerSecond) / maxFps);
    unsigned now;
    int elapsed;
    for (;;) {
        now = getTime();
        // The unsigned subtraction is right even across a counter wrap: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ticks. The result turns negative only for a gap of 2^31 ticks or more.
        elapsed = int(now - mLastTimeStamp);
        if (elapsed < 0) {
            // The tick counter wrapped: restart the interval from now.
            elapsed = 0;
            mLastTimeStamp = now;
        }
        if (elapsed >= minimumTicks) {
            break;
        }
        if (OSIsVirtualTime()) {
            // Nothing else advances the virtual clock while we spin: let the wait pass at once.
            OSSleepTicks(OSTime(minimumTicks - elapsed) * kTimeBasePerEngineTick);
        }
    }
    mLastTimeStamp = now;
    // Taken before clipping and movie capture, so this one keeps the true length of the frame.
    mRealElapsedTime = float(elapsed) / float(kFrameTicksPerSecond);
    // Ticks to 16.16 seconds, counting 18 * 65536 = 1,179,648 ticks to the second. For example,
    // 39,322 ticks give 2184, about 1/30 s, and anything from 73,746 ticks up exceeds the limit of
    // 4096.
    deltaT = elapsed / 18;
    if (deltaT > clipDeltaT) {
        deltaT = clipDeltaT;
    }
    // Replaces the measured step after the clip, so every captured frame advances the game equally
    // however long it took to produce. The wait above still applies.
    if (mMovieCapture) {
        deltaT = 2186; // about 1/29.98 s, whatever the real time
    }
    float dt = float(deltaT) / 65536.0f;
    mUnscaledFrameTime = dt;
    videoDeltaT = dt;
    // Equal to the unscaled time at this point; this function applies no time factor.
    mGameFrameTime = dt;
    // Material time adds up the clipped step, so material animation does not jump after a long
    // stall.
    CMaterial::currentTime += dt;
    profileEnd(profileTag_CGameBase_computeFrameTime);
}

// ---- Game loop bracket -------------------------------------------------------------------------

bool CGameBase::gameLoopStart(bool, String& error) {
    profileBegin(profileTag_CGameBase_gameLoopStart);
    if (!scriptInitializeLevel(error)) {
        profileEnd(profileTag_CGameBase_gameLoopStart);
        return false;
    }
    // Built after the script, which may have enabled or disabled actors.
    buildActiveSetActorList();
    // Also discards an exception recorded during the initialisation above, so that only those
    // raised from here on are pending for the loop.
    clearScriptException();
    resetCollisionNotifyQueue();
    mInGameLoop = true;
    profileEnd(profileTag_CGameBase_gameLoopStart);
    return true;
}

// Gives control to the player by leaving menu control mode, which gameLoopStop() enters again, and
// puts the profiler state back to its constructor values so that a request from an earlier run
// does not carry over.
void CGameBase::gameLoopGo(bool, bool) {
    profileBegin(profileTag_CGameBase_gameLoopGo);
    resetIdleControlTimers();
    setMenuControlMode(0);
    mProfileRequested = false;
    mProfileRunning = false;
    mCaptureNextSpike = false;
    mLastFrameRate = 0.0f;
    mSpikeSettleCounter = 5;
    profileEnd(profileTag_CGameBase_gameLoopGo);
}

void CGameBase::gameLoopPause(bool, bool) {}

// The flag is ignored in the base. Physics stops first, before the character list is emptied and
// the cinematics end.
void CGameBase::gameLoopStop(bool) {
    gPhysics->stop();
    mInGameLoop = false;
    gShouldNotHitTheDisk = false;
    gKey->allowExtendedKeys(0);
    setMenuControlMode(1);
    gKey->clear();
    doneCachingTextures(0);
    stopStreamingCinemats();
    // The entries are cleared along with the count because getCharacter() does not check its
    // index; a stale index then reads null instead of an old actor.
    for (int i = 0; i < mCharacterCount; ++i) {
        mCharacterList[i] = nullptr;
    }
    mCharacterCount = 0;
    endActiveCinemats();
}

// ---- Simulation steps of the base ----------------------------------------------------------------

void CGameBase::simBeginFrame() {
    profileBegin(profileTag_CGameBase_simBeginFrame);
    profileEnd(profileTag_CGameBase_simBeginFrame);
}

void CGameBase::simStepPrePhysics() {}
// Runs after physics so that the actor list picks up what the step enabled, disabled, added or
// removed. Without a change to the list the rebuild has nothing to do.
void CGameBase::simStepPostPhysics() {
    gPostProcessFx->process(mGameFrameTime);
    buildActiveSetActorList();
}
void CGameBase::simEndFrame() {}

// Gives the scripts one tick, with the game's frame time as its length.
void CGameBase::processScript() {
    profileBegin(profileTag_CGameBase_processScript);
    KelvoVirtualMachine::beginTick(getGameFrameTime());
    String error;
    // A negative result ends the thread that was running, so it is not resumed next frame. The
    // text in error is dropped here; exceptions reach the game through the hook set in init().
    if (KelvoVirtualMachine::processTick(error) < 0) {
        KelvoVirtualMachine::killThread(KelvoVirtualMachine::currentThreadIndex);
    }
    profileEnd(profileTag_CGameBase_processScript);
}

// Overwrites a message that is already waiting, so the last text wins. clearScriptException()
// lowers the flag but leaves the text.
void CGameBase::setPendingFatalMessage(const char* text) {
    mPendingFatalMessage = text;
    mFatalMessagePending = true;
}

// ---- Operations of other parts, empty until those parts are built -------------------------------

void CGameBase::run() {}
void CGameBase::releaseAssets() {}
void CGameBase::setWantsOutdoorShadowMaps(bool wants) {
    mWantsOutdoorShadowMaps = wants;
}
void CGameBase::loadingTickCallback() {}

void CGameBase::updateLevelIndicator(const char*) {}
void CGameBase::readIni() {}
void CGameBase::writeIni() {}
void CGameBase::getStoredMainWindowPosSizeSettings(int&, int&, int&, int&) {}
void CGameBase::saveUserProfile() {}
void CGameBase::loadUserProfile() {}
void CGameBase::profilerMenu() {}
void CGameBase::buildDefaultMenuPage(CDevMenuNode*) {}
void CGameBase::addDebugVars(CDevMenuNode*) {}
void CGameBase::installController(int) {}
void CGameBase::defaultControls() {}
void CGameBase::debounceControls(bool) {}
void CGameBase::resetControls() {}
// Every player maps to port 0, whatever was passed to the setter below.
int CGameBase::getPlayerPhysicalControllerPort(int) {
    return 0;
}
void CGameBase::setPlayerPhysicalControllerPort(int, int) {}
int CGameBase::getPlayerControllerType(int) const {
    return 1;
}
// Zero controls, so a loop over them does no work; the name lookups below still return printable
// text rather than null.
int CGameBase::getLogicalControlCount() const {
    return 0;
}
const char* CGameBase::getLogicalControlDisplayName(int) {
    return "Unknown";
}
const char* CGameBase::getLogicalControlParserTag(int) {
    return "Unknown";
}
// -1 stands for no mapping, here and in the button and key lookups, since 0 could be a real index.
int CGameBase::getAxisMappingForLogicalControl(const char*, int) const {
    return -1;
}
int CGameBase::getButtonMappingForLogicalControl(const char*, int) const {
    return -1;
}
int CGameBase::getKeyMappingForLogicalControl(const char*, int) const {
    return -1;
}
// Null for every player, so callers must test the result before using it.
SControlInstance* CGameBase::getControlInstance(int) {
    return nullptr;
}
// Takes effect at the next computeFrameTime(), which then uses the fixed step.
void CGameBase::setMovieCaptureEnable(bool enable) {
    mMovieCapture = enable;
}
void CGameBase::setTrashEnable(bool) {}
void CGameBase::setOverlayEnable(bool) {}
void CGameBase::setSubtitle(const char*, float) {}
void CGameBase::renderPerformanceMeters() {}
void CGameBase::renderMessages() {}
void CGameBase::renderScreenFade() {}
bool CGameBase::supportsLanguage(ELanguage, EPlatform) {
    return false;
}
// This and the two setters below only store the switch; nothing is stopped until the code
// concerned asks the matching getter.
void CGameBase::setAllowHeroDamageEnable(bool enable) {
    mAllowHeroDamage = enable;
}
void CGameBase::setAllowEnemyAttackEnable(bool enable) {
    mAllowEnemyAttack = enable;
}
void CGameBase::setAllowHeroControlsEnable(bool enable) {
    mAllowHeroControls = enable;
}
bool CGameBase::consoleHasInputFocus() {
    return false;
} // no developer console on this machine
void CGameBase::notifySetGeometryPartStatusChanged(CRoom*, bool, bool) {}
void CGameBase::awardAchievement(int) {}
// Matches the empty award and set operations: nothing is stored, so every achievement reads as
// locked.
bool CGameBase::isAchievementUnlocked(int) {
    return false;
}
void CGameBase::setAchievement(int, bool) {}
