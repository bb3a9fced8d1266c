// The sound engine (see sound_engine.h).
#include "engine/media/sound/sound_engine.h"

#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/os/os_services.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/sound/sample_cache.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/render/font.h"
#include "engine/scene/display_list.h"
#include "engine/scene/safe_area.h"
#include "engine/services/fonts/engine_fonts.h"
#include "engine/services/time/frame_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Runs sound playback over fixed tables of channels, priorities and cue instances. init brings up
// the caches and the device and loads a sound binary; startSound copies a cue's settings into a
// free instance slot; process then steps the mix, the instances, the device and the caches once a
// frame. A slot counts as in use while its mHandle is non-zero. Live-tuning messages change the
// tables, the cues and the running instances, while a requested reload waits for the end of
// process.
const char* const kSoundExtension = ".snb";
// Null until init first reaches its end, so receiveMessage tests it before locking. kill leaves it
// in place and a later init uses it again.
void* debugMessageMutex = nullptr;
// The reply to the last tuning message with a known id, rewritten by each such message.
char debugMessageStatus[256];

namespace {

CSoundEngine ourSound;

ProfileTag theEngineProcessTag("CSoundEngine_process");
ProfileTag theStartSoundTag("CSoundEngine_startSound");

// Names for channels 0 to 2, used until a sound binary brings its own table.
const char* const kDefaultChannels[3] = {"Effects", "Dialog", "Music"};

// A table count of the header: at most eight, as the tables hold.
bool readTableCount(CInStream& in, int32_t* count, const char* what, int max, String& error) {
    int32_t n = 0;
    readSoundWord(in, &n);
    // The caller's count is written after this test, so a refused file leaves the old count
    // standing. Negative counts are refused too, since the count goes on to bound the table loops.
    if (n < 0 || n > max) {
        error.printf("Sound binary has %d %s, at most %d are allowed", n, what, max);
        return false;
    }
    *count = n;
    return true;
}

} // namespace

CSoundEngine* gSound = &ourSound;

void killSoundImmediately() {
    // Goes straight to the device: instances, music handles and caches keep their state, unlike in
    // CSoundEngine::kill.
    gSoundDevice->kill();
}

// ---- Channels and priorities -------------------------------------------------------------------

void CSoundChannel::reset() {
    mId = -1;
    mName = "";
    // Volumes of 1.0 are neutral in channelFactor's product until a file or a caller sets others.
    mMixVolume = 1.0f;
    mDefaultVolume = 1.0f;
    mUserVolume = 1.0f;
}

void CSoundPriority::reset() {
    mRank = -1;
    mName = "";
    mDuck = 1.0f;
    mActive = false;
    mEffectiveRank = -1;
    // Target, current and goal start out equal and the fade time is zero, which is how a priority
    // at rest looks to processRealTimeMix.
    mTargetVolume = 1.0f;
    mCurrentVolume = 1.0f;
    mStartVolume = 1.0f;
    mGoalVolume = 1.0f;
    mTimeLeft = 0.0f;
    mFadeTime = 0.0f;
}

// An unknown channel is silent, whereas an unknown priority (below) leaves the volume as it is. A
// mix volume of 0.5 with a user volume of 0.8 gives 0.4.
float CSoundEngine::channelFactor(int channel) const {
    if (channel < 0 || channel >= mChannelCount) {
        return 0.0f;
    }
    return mChannels[channel].mMixVolume * mChannels[channel].mUserVolume;
}

float CSoundEngine::priorityFactor(int priority) const {
    return priority < 0 || priority >= mPriorityCount ? 1.0f : mPriorities[priority].mCurrentVolume;
}

// ---- Life ----------------------------------------------------------------------------------------

CSoundEngine::CSoundEngine()
    : mDebugMode(0), mReloadPending(false), mChannelCount(0), mPriorityFadeTime(0.0f), mPriorityCount(0),
      mReverbType(eReverbType_None), mProcessMilliseconds(0.0f) {
    resetTables();
    std::memset(debugMessageStatus, 0, sizeof debugMessageStatus);
}

// Leaves mChannelCount alone; init sets it right after the call.
void CSoundEngine::resetTables() {
    for (CSoundChannel& c : mChannels) {
        c.reset();
    }
    for (CSoundPriority& p : mPriorities) {
        p.reset();
    }
    mPriorityFadeTime = 0.0f;
    mPriorityCount = 0;
}

// A given name wins; without one the file of the last load is read again, which is how process
// reloads. With neither, init still succeeds, with the three default channels and no priorities.
// The caches and the device come up before load, which hands the cue part of the file to the sound
// cache.
bool CSoundEngine::init(const char* name, bool) {
    mWarnings.removeAll();
    gSampleCache->init();
    gSoundCache->init();
    if (!gSoundDevice->init()) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSoundEngine::init", "Could not initialize sound device\n");
        return false;
    }
    for (CSoundCueInstance& instance : mInstances) {
        instance.reset();
    }
    resetTables();
    // These rows stand when no file is loaded; a file's channel table overwrites them from row 0.
    mChannelCount = 3;
    for (int i = 0; i < 3; ++i) {
        mChannels[i].mId = i;
        mChannels[i].mName = kDefaultChannels[i];
    }
    char path[kPathBufferSize] = "";
    if (name && *name) {
        // "menu" becomes the sound directory, a backslash and "menu.snb".
        std::snprintf(path, sizeof path, "%s\\%s%s", kSoundDirectory, name, kSoundExtension);
    } else if (!mFileName.isEmpty()) {
        std::snprintf(path, sizeof path, "%s", static_cast<const char*>(mFileName));
    }
    if (path[0] && !load(path, false)) {
        return false;
    }
    if (!debugMessageMutex) {
        debugMessageMutex = createMutex();
    }
    // Drops a request made before this point, since the file has just been read.
    mReloadPending = false;
    // There is no debug-command service, so the live-tuning command is never registered.
    debugTextFunc(DEBUG_CHANNEL_SOUND, "CSoundEngine::init", "Could not register command '%s'\n", "sound");
    return true;
}

// Collects the error and the warnings while reading and prints them at the end. Warnings are
// printed after a successful load too and do not change the result.
bool CSoundEngine::load(const char* path, bool) {
    const char* function = "CSoundEngine::load";
    mWarnings.removeAll();
    // Recorded before the file is opened, so a later reload tries this path even when this load
    // fails.
    mFileName = path;
    String error;
    bool ok = false;
    CInStreamFile in;
    if (!in.open(path, eFileModeBinary)) {
        error.printf("Can't open sound binary file '%s'", path);
    } else {
        ok = loadBinary(in, error, mWarnings);
        in.close();
    }
    if (!ok) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Encountered an error while loading '%s'\n", path);
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "ERROR: %s\n", static_cast<const char*>(error));
    }
    if (mWarnings.count() > 0) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Encountered warnings while loading '%s'\n", path);
        for (int i = 0; i < mWarnings.count(); ++i) {
            debugTextFunc(DEBUG_CHANNEL_SOUND, function, "WARNING: %s\n", mWarnings.get(i));
        }
    }
    return ok;
}

// Reads the stream strictly in file order: version, dependency list, channels, priority fade time,
// priorities, then the cues through the sound cache. A new field has to be read at its place in
// that order or everything after it shifts. When it returns false, the tables may already hold
// part of the new file.
bool CSoundEngine::loadBinary(CInStream& in, String& error, CStrList& warnings) {
    int32_t version = 0;
    readSoundWord(in, &version);
    if (version != kSoundBinaryVersion) {
        GTFO("Wrong sound binary version %d, should be %d", version, kSoundBinaryVersion);
    }
    // Nothing here uses the list, but it has to be read past to reach the channel count.
    skipAssetBuildDependencyList(in);
    // Cues and instances address channels and priorities by position in the fixed tables:
    // a file with more than the tables hold is refused rather than read past them.
    if (!readTableCount(in, &mChannelCount, "channels", kMaxSoundChannels, error)) {
        return false;
    }
    for (int i = 0; i < mChannelCount; ++i) {
        // mUserVolume is not in the file and keeps the value it had, 1.0 after init.
        CSoundChannel& c = mChannels[i];
        readSoundWord(in, &c.mId);
        readSoundName(in, c.mName);
        readSoundFloat(in, &c.mMixVolume);
        readSoundFloat(in, &c.mDefaultVolume);
    }
    readSoundFloat(in, &mPriorityFadeTime);
    if (!readTableCount(in, &mPriorityCount, "priorities", kMaxSoundPriorities, error)) {
        return false;
    }
    for (int i = 0; i < mPriorityCount; ++i) {
        CSoundPriority& p = mPriorities[i];
        readSoundWord(in, &p.mRank);
        readSoundName(in, p.mName);
        readSoundFloat(in, &p.mDuck);
        p.mActive = false;
        p.mEffectiveRank = p.mRank;
        // A priority starts at rest, lowered by its own duck amount: 0.25 gives 0.75. With goal
        // and target equal, no fade begins until processRealTimeMix picks a different target.
        p.mTargetVolume = p.mCurrentVolume = p.mStartVolume = p.mGoalVolume = 1.0f - p.mDuck;
        p.mTimeLeft = p.mFadeTime = 0.0f;
    }
    // A rank names the position whose duck amount the priority gets.
    for (int i = 0; i < mPriorityCount; ++i) {
        if (mPriorities[i].mRank < 0 || mPriorities[i].mRank >= mPriorityCount) {
            error.printf("Priority '%s' has rank %d, outside 0 to %d", static_cast<const char*>(mPriorities[i].mName),
                         mPriorities[i].mRank, mPriorityCount - 1);
            // With no priorities the mix step returns at once and priorityFactor answers 1.0 for
            // whatever priority is asked.
            mPriorityCount = 0;
            return false;
        }
    }
    return gSoundCache->loadBinary(in, error, warnings);
}

void CSoundEngine::stopAllInstances() {
    for (CSoundCueInstance& instance : mInstances) {
        // Called on free slots as well, so stop has to cope with an instance that has no handle.
        instance.stop(true);
    }
}

// Takes things down from user to provider: the music and ambience cues are released and the
// instances stopped before the caches go, and the device goes last. mFileName survives, so
// init(nullptr, false) can load the same file again. The music and ambience choices do not, and
// have to be set again afterwards.
void CSoundEngine::kill() {
    mWarnings.removeAll();
    setMusic(nullptr);
    setAmbience(nullptr);
    stopAllInstances();
    gSoundCache->kill();
    gSampleCache->kill();
    gSoundDevice->kill();
}

void CSoundEngine::removeUnused() {
    gSoundCache->removeUnused();
    gSampleCache->removeUnused();
}

// ---- Frame step ------------------------------------------------------------------------------

void CSoundEngine::process(float dt) {
    ProfileScope profile(theEngineProcessTag);
    const unsigned begin = getTime();
    // The mix goes first, so priorityFactor already gives this frame's volumes when the instances
    // are stepped.
    processRealTimeMix(dt);
    for (CSoundCueInstance& instance : mInstances) {
        if (instance.mHandle != 0) {
            instance.process(dt);
        }
    }
    gSoundDevice->process(dt);
    gSampleCache->process(dt);
    gSoundCache->process(dt);
    // A reload is left until here because kill and init clear the instances and caches that the
    // steps above work on.
    if (mReloadPending) {
        kill();
        init(nullptr, false); // reloads mFileName
        mReloadPending = false;
    }
    const float milliseconds = float(getTime() - begin) * 1000.0f / 1179648.0f;
    // A running average that damps single-frame spikes: an average of 2.0 ms and a frame of 4.0 ms
    // give 1.8 + 0.4 = 2.2 ms.
    mProcessMilliseconds = 0.9f * mProcessMilliseconds + 0.1f * milliseconds;
}

// Lowers priorities according to which ones are sounding. It advances the running fades, marks the
// priorities in use, closes the gaps left by idle ones, looks up a target volume for each and
// starts a fade where the target has changed. A fade begun here first moves on the next call,
// because the fades are advanced at the top.
void CSoundEngine::processRealTimeMix(float dt) {
    const int n = mPriorityCount;
    if (n == 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        CSoundPriority& p = mPriorities[i];
        // A zero fade time means no fade is running; skipping it also keeps the division below
        // away from zero.
        if (p.mFadeTime <= 0.0f) {
            continue;
        }
        p.mTimeLeft = std::max(p.mTimeLeft - dt, 0.0f);
        // The end is set exactly rather than interpolated, and clearing mFadeTime marks the fade
        // as done.
        if (p.mTimeLeft <= 0.0f) {
            p.mCurrentVolume = p.mGoalVolume;
            p.mFadeTime = 0.0f;
        } else {
            // Linear from start to goal: from 1.0 to 0.5 over 2 s with 1.5 s left, a quarter is
            // done and the volume is 0.875.
            p.mCurrentVolume = p.mStartVolume + (1.0f - p.mTimeLeft / p.mFadeTime) * (p.mGoalVolume - p.mStartVolume);
        }
    }
    // Activity is worked out afresh on each call from the slots in use, so a priority goes idle
    // once its last instance gives up its handle.
    for (int i = 0; i < n; ++i) {
        mPriorities[i].mActive = false;
    }
    for (const CSoundCueInstance& instance : mInstances) {
        // An instance whose priority lies outside the table ducks nothing.
        if (instance.mHandle != 0 && instance.mPriority >= 0 && instance.mPriority < n) {
            mPriorities[instance.mPriority].mActive = true;
        }
    }
    for (int i = 0; i < n; ++i) {
        mPriorities[i].mEffectiveRank = mPriorities[i].mRank;
    }
    // Each idle priority moves the ones after it down a rank. With ranks 0, 1, 2 and just the last
    // active, rows 0 and 1 each take one off it, so it ends at 0 and gets the duck amount of row
    // 0.
    for (int j = 0; j < n; ++j) {
        if (!mPriorities[j].mActive) {
            for (int k = j + 1; k < n; ++k) {
                --mPriorities[k].mEffectiveRank;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        CSoundPriority& p = mPriorities[i];
        // The duck amount is looked up by effective rank; one outside the table is skipped and
        // the priority keeps its target.
        if (p.mEffectiveRank >= 0 && p.mEffectiveRank < n) {
            p.mTargetVolume = 1.0f - mPriorities[p.mEffectiveRank].mDuck;
        }
    }
    for (int i = 0; i < n; ++i) {
        CSoundPriority& p = mPriorities[i];
        // Compares with the goal, not the current volume; otherwise a fade under way to the same
        // target would restart on every call and its timer would never run down.
        if (p.mTargetVolume == p.mGoalVolume) {
            continue;
        }
        p.mStartVolume = p.mCurrentVolume;
        p.mGoalVolume = p.mTargetVolume;
        // mPriorityFadeTime is the time for a change of a full 1.0, so fades run at an even rate:
        // with 2 s, going from 1.0 to 0.5 takes 1 s. A fade cut short starts again from wherever
        // the volume is now.
        p.mTimeLeft = p.mFadeTime = std::fabs(p.mTargetVolume - p.mCurrentVolume) * mPriorityFadeTime;
        // The advance loop skips a zero fade time, so an instant change has to be made here.
        if (p.mFadeTime == 0.0f) {
            p.mCurrentVolume = p.mGoalVolume;
        }
    }
}

// ---- Starting and steering -------------------------------------------------------------------

HSoundInstance CSoundEngine::startSound(const HSound& cue, const char* sampleFilter, int controllerSpeakers,
                                        bool force2D) {
    // A start that is refused, for whatever reason below, returns an empty handle, which callers
    // can test.
    ProfileScope profile(theStartSoundTag);
    // An empty cue is refused quietly; a handle that is set but no longer resolves is reported.
    if (!cue) {
        return HSoundInstance();
    }
    const CSoundCue* definition = cue.dereference();
    if (!definition) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSoundEngine::startSound",
                      "Can not start sound cue, sound handle is invalid\n");
        return HSoundInstance();
    }
    // The last free slot; nothing running is ever stolen.
    int slot = -1;
    int playing = 0;
    // Runs over the whole table even after a free slot turns up, because the count of playing
    // instances needs them all.
    for (int i = 0; i < kMaxSoundInstances; ++i) {
        const CSoundCueInstance& instance = mInstances[i];
        if (instance.mHandle == 0) {
            slot = i;
        } else if (instance.mCue == cue && !(instance.mFlags & kCueInstanceKeyedOff)) {
            // Instances flagged as keyed off don't count towards the limit, so a new one may start
            // beside them.
            ++playing;
        }
    }
    // A limit of 2 refuses the third instance; a limit of 0 or less refuses them all.
    if (slot < 0 || playing >= definition->mLimit) {
        return HSoundInstance();
    }
    CSoundCueInstance& instance = mInstances[slot];
    // Clears what the slot's last user left before the cue's settings go in. The instance gets its
    // own copies, so a later change to the cue has to be passed on to running instances, as
    // applyCueMessage does.
    instance.reset();
    instance.mCue = cue;
    instance.mChannel = definition->mChannel;
    instance.mPriority = definition->mPriority;
    instance.mCueVolume = definition->mVolume;
    instance.mRandomVolume = definition->mRandomVolume;
    instance.mPitch = definition->mPitch;
    instance.mRandomPitch = definition->mRandomPitch;
    // force2D can switch spatial sound off for this instance but cannot switch it on for a cue
    // without it.
    instance.mSpatial = definition->mSpatial && !force2D;
    instance.mMinDist = definition->mMinDist;
    instance.mMaxDist = definition->mMaxDist;
    instance.mSampleFilter = sampleFilter ? sampleFilter : "";
    instance.mControllerSpeakers = controllerSpeakers;
    // The handle is given after a successful start, so a failed one leaves the slot free.
    if (!instance.start()) {
        instance.reset();
        return HSoundInstance();
    }
    HSoundInstance handle;
    instance.mHandle = handle.generateHandle(slot);
    return handle;
}

// With processNow the step runs with a time of zero: priority fades don't advance, but the
// instances and the device are stepped at once. A pending reload would be carried out too.
void CSoundEngine::pause(bool pause, bool processNow) {
    for (CSoundCueInstance& instance : mInstances) {
        if (instance.mHandle != 0) {
            instance.pause(pause);
        }
    }
    if (processNow) {
        process(0.0f);
    }
}

// Unlike kill, keeps the caches and the device up. The music and ambience cues are released, so
// startMusic and startAmbience need a new cue set first.
void CSoundEngine::stop() {
    setMusic(nullptr);
    setAmbience(nullptr);
    stopAllInstances();
}

void CSoundEngine::setListener(const CVector* position, const CVector* velocity, const CEulerAngles* orientation,
                               int listener) {
    CMatrix matrix;
    if (orientation) {
        matrix.genMatrix(*orientation);
    }
    // A null orientation is passed on as null, so the device can tell "not given" from an identity
    // matrix. The matrix lives on this stack frame and the pointer must not be kept.
    gSoundDevice->setListener(position, velocity, orientation ? &matrix : nullptr, listener);
}

// Shared by music and ambience. No name stops the instance and drops the cue; the name already
// playing carries on untouched; the same name with no live instance starts again; a new name
// replaces the old one.
void CSoundEngine::setLooping(const char* name, HSound& cue, HSoundInstance& instance) {
    if (!name || !*name) {
        instance.stop(false);
        cue.release();
        return;
    }
    const CSoundCue* current = cue.dereference();
    // Names are compared without regard to case, so a different spelling of the same cue does not
    // restart the music.
    const bool changed = !current || __kav_stricmp(current->mName, name) != 0;
    if (changed) {
        cue.cache(name, true);
    }
    if (instance) {
        if (!changed) {
            return; // the same music plays on
        }
        // The old instance stops even when caching has left the cue empty; then nothing takes its
        // place.
        instance.stop(false);
    }
    if (cue) {
        instance = cue.start(nullptr, nullptr, 0, false);
    }
}

// Does nothing while an instance exists, so repeated calls don't stack copies of the same music.
void CSoundEngine::startLooping(HSound& cue, HSoundInstance& instance) {
    if (!instance && cue) {
        instance = cue.start(nullptr, nullptr, 0, false);
    }
}

void CSoundEngine::setMusic(const char* cueName) {
    setLooping(cueName, mMusic, mMusicInstance);
}

void CSoundEngine::setAmbience(const char* cueName) {
    setLooping(cueName, mAmbience, mAmbienceInstance);
}

void CSoundEngine::startMusic() {
    startLooping(mMusic, mMusicInstance);
}

void CSoundEngine::startAmbience() {
    startLooping(mAmbience, mAmbienceInstance);
}

void CSoundEngine::stopMusic() {
    // The cue stays cached in mMusic, so startMusic can begin it again; setMusic(nullptr) would
    // release it.
    mMusicInstance.stop(false);
}

void CSoundEngine::stopAmbience() {
    mAmbienceInstance.stop(false);
}

void CSoundEngine::setChannelVolume(int channel, float volume) {
    // Checked against the table size, not the channels in use. init puts user volumes back to 1.0,
    // so callers set them after it.
    if (channel >= 0 && channel < kMaxSoundChannels) {
        mChannels[channel].mUserVolume = volume;
    }
}

void CSoundEngine::setMasterReverb(int reverbType) {
    // Repeats are not sent to the device. The constructor starts at none, so asking for none first
    // makes no call.
    if (reverbType != mReverbType) {
        gSoundDevice->setMasterReverb(reverbType);
        mReverbType = reverbType;
    }
}

// Writes handles in slot order until `max` is reached and returns how many were written; when more
// are active, the rest are left out.
int CSoundEngine::getActiveInstances(int* handles, int max) {
    int written = 0;
    for (int i = 0; i < kMaxSoundInstances && written < max; ++i) {
        if (mInstances[i].mHandle != 0) {
            handles[written++] = int(mInstances[i].mHandle);
        }
    }
    return written;
}

// ---- Package chunks ------------------------------------------------------------------------------

namespace {

// Caches the chunk's sample; the handler keeps no reference.
void cacheChunk(const char* handler, const char* what, const char* name, CInStream& stream,
                ESampleCacheControl control) {
    String error;
    CStrList errors;
    // A negative result means failure. The name and the error text are printed, while the entries
    // gathered in `errors` are dropped.
    if (gSampleCache->cache(stream, name, control, error, errors) < 0) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, handler, "Could not load %s'%s' from package, error: %s\n", what, name,
                      static_cast<const char*>(error));
    }
}

} // namespace

// The three package handlers differ in the cache control they pass: static, stream or on demand.
// They return true even when caching fails, so a bad sample shows up in the debug text and not in
// the handler's result.
bool CSoundEngine::packageHandler__smp(int, const char* name, CInStream& stream, String&) {
    cacheChunk("CSoundEngine::packageHandler__smp", "sample ", name, stream, eSampleCacheControl_Static);
    return true;
}

bool CSoundEngine::packageHandler_ssmp(int, const char* name, CInStream& stream, String&) {
    cacheChunk("CSoundEngine::packageHandler_ssmp", "streaming sample ", name, stream, eSampleCacheControl_Stream);
    return true;
}

bool CSoundEngine::packageHandler_dsmp(int, const char* name, CInStream& stream, String&) {
    cacheChunk("CSoundEngine::packageHandler_dsmp", "on demand sample ", name, stream, eSampleCacheControl_Demand);
    return true;
}

// ---- Reports and overlays ----------------------------------------------------------------------

void CSoundEngine::memoryUsageReport(COutStream& out, bool verbose) {
    gSampleCache->memoryUsageReport(out, verbose);
}

void CSoundEngine::addDebugToDisplayList(CDisplayList& list) {
    renderDebug(&list);
}

// Mode 0 draws nothing and 2 to 5 pick the device, the instances, the cues or the samples. Other
// values, 1 among them, give the summary.
void CSoundEngine::renderDebug(CDisplayList* list) {
    const int x = kSafeAreaBorderX;
    const int y = kSafeAreaBorderY;
    switch (mDebugMode) {
    case 0:
        return;
    case 2:
        gSoundDevice->renderDebug(list);
        return;
    case 3:
        renderInstances(list, x, y);
        return;
    case 4:
        gSoundCache->renderDebug(list);
        return;
    case 5:
        gSampleCache->renderDebug(list);
        return;
    default:
        renderSummary(list, x, y);
        return;
    }
}

void CSoundEngine::renderInstances(CDisplayList* list, int x, int y) {
    // Without a font the rows still advance, by 16.
    const int line = gDebugFont ? gDebugFont->lineHeight : 16;
    const unsigned heading = 0xFF2040F0u, white = 0xFFFFFFFFu, flags = 0xFF000000u;
    gSoundDevice->renderText(list, x, y, gDebugFont, heading, flags, "Instances");
    y += line;
    const char* columns[] = {"name", "state", "mode", "ch", "vol"};
    const int at[] = {0, 230, 330, 360, 390};
    for (int i = 0; i < 5; ++i) {
        gSoundDevice->renderText(list, x + at[i], y, gDebugFont, white, flags, "%s", columns[i]);
    }
    y += line;
    const int bottom = kSafeAreaBorderY + kSafeAreaSizeY;
    // Goes from the top slot down because startSound takes the highest free slot, so the list
    // fills from its first row. It stops before a row would cross the bottom of the safe area.
    for (int slot = kMaxSoundInstances - 1; slot >= 0 && y + line <= bottom; --slot) {
        if (mInstances[slot].mHandle != 0) {
            mInstances[slot].renderDebug(list, x, y);
            y += line;
        }
    }
}

// Draws from top to bottom with `y` as the running row, which the macro below reads along with
// `list`; a new row needs its own step of `y`.
void CSoundEngine::renderSummary(CDisplayList* list, int x, int y) {
    const int line = gDebugFont ? gDebugFont->lineHeight : 16;
    const unsigned heading = 0xFF2040F0u, white = 0xFFFFFFFFu, flags = 0xFF000000u;
    const int value = x + 150;
// A line of the overlay at the current row; a macro so the format stays a checked literal.
#define OVERLAY_TEXT(at, colour, ...) gSoundDevice->renderText(list, at, y, gDebugFont, colour, flags, __VA_ARGS__)
    OVERLAY_TEXT(x, heading, "CPU");
    y += line;
    OVERLAY_TEXT(x, white, "process");
    OVERLAY_TEXT(value, white, "%0.4f ms", double(mProcessMilliseconds));
    y += line;

    int sampleBytes = 0, samples = 0, cueBytes = 0, cues = 0;
    gSampleCache->getMemoryUsage(&sampleBytes, &samples);
    gSoundCache->getMemoryUsage(&cueBytes, &cues);
    int voiceBytes = 0, bufferBytes = 0, heapUsed = 0, heapSize = 0, streamUsed = 0, streamSize = 0;
    gSoundDevice->getMemoryUsage(&voiceBytes, &bufferBytes, &heapUsed, &heapSize, &streamUsed, &streamSize);
    const int instanceBytes = 72704; // the instance table as the console laid it out
    const double k = 1.0 / 1024.0;
    OVERLAY_TEXT(x, heading, "Memory");
    y += line;
    OVERLAY_TEXT(x, white, "samples");
    OVERLAY_TEXT(value, white, "%0.1fk (%d)", sampleBytes * k, samples);
    y += line;
    OVERLAY_TEXT(x, white, "sounds");
    OVERLAY_TEXT(value, white, "%0.1fk (%d)", cueBytes * k, cues);
    y += line;
    OVERLAY_TEXT(x, white, "instances");
    OVERLAY_TEXT(value, white, "%0.1fk", instanceBytes * k);
    y += line;
    OVERLAY_TEXT(x, white, "device");
    OVERLAY_TEXT(value, white, "%0.1fk", (voiceBytes + bufferBytes) * k);
    y += line;
    OVERLAY_TEXT(x, white, "sample heap");
    OVERLAY_TEXT(value, white, "%0.1fk of %0.1fk", heapUsed * k, heapSize * k);
    y += line;
    OVERLAY_TEXT(x, white, "stream heap");
    OVERLAY_TEXT(value, white, "%0.1fk of %0.1fk", streamUsed * k, streamSize * k);
    y += line;
    OVERLAY_TEXT(x, white, "total");
    // The total takes the sample heap at its full size, not the part in use, and leaves the stream
    // heap out.
    OVERLAY_TEXT(value, white, "%0.1fk",
                 (sampleBytes + cueBytes + instanceBytes + voiceBytes + bufferBytes + heapSize) * k);
    y += line;

    OVERLAY_TEXT(x, heading, "Channels");
    y += line;
    const char* channelColumns[] = {"name", "mv", "uv", "dv"};
    for (int i = 0; i < 4; ++i) {
        // Gives offsets 0, 150, 210 and 270, which have to match the fixed ones in the rows below.
        OVERLAY_TEXT(x + (i == 0 ? 0 : 150 + 60 * (i - 1)), white, "%s", channelColumns[i]);
    }
    y += line;
    for (int i = 0; i < mChannelCount; ++i) {
        const CSoundChannel& c = mChannels[i];
        OVERLAY_TEXT(x, white, "%s", static_cast<const char*>(c.mName));
        OVERLAY_TEXT(x + 150, white, "%0.2f", double(c.mMixVolume));
        OVERLAY_TEXT(x + 210, white, "%0.2f", double(c.mUserVolume));
        OVERLAY_TEXT(x + 270, white, "%0.2f", double(c.mDefaultVolume));
        y += line;
    }

    OVERLAY_TEXT(x, heading, "Priorities");
    y += line;
    const char* priorityColumns[] = {"name", "v", "ei", "ev", "cv", "sv", "gv", "tm", "ft"};
    for (int i = 0; i < 9; ++i) {
        // Gives 0, 150, 195, 240 and so on in steps of 45. The rows below follow the same grid,
        // with the six values starting at 240.
        OVERLAY_TEXT(x + (i == 0 ? 0 : 150 + 45 * (i - 1)), white, "%s", priorityColumns[i]);
    }
    y += line;
    for (int i = 0; i < mPriorityCount; ++i) {
        const CSoundPriority& p = mPriorities[i];
        // Priorities with no instance in use are drawn grey.
        const unsigned colour = p.mActive ? white : 0xFF808080u;
        OVERLAY_TEXT(x, colour, "%s", static_cast<const char*>(p.mName));
        // The column headed "v" holds the duck amount, not a volume: 0.25 here means a target of
        // 0.75 for a priority whose effective rank is this row.
        OVERLAY_TEXT(x + 150, colour, "%0.2f", double(p.mDuck));
        OVERLAY_TEXT(x + 195, colour, "%d", p.mEffectiveRank);
        const float values[] = {p.mTargetVolume, p.mCurrentVolume, p.mStartVolume,
                                p.mGoalVolume,   p.mTimeLeft,      p.mFadeTime};
        for (int v = 0; v < 6; ++v) {
            OVERLAY_TEXT(x + 240 + 45 * v, colour, "%0.2f", double(values[v]));
        }
        y += line;
    }
#undef OVERLAY_TEXT
}

// ---- Live tuning ---------------------------------------------------------------------------------

void CSoundEngine::receiveMessage(void* data, int size) {
    // A message opens with a four-byte id, so anything shorter is dropped.
    if (!data || size < 4) {
        return;
    }
    CInStreamMemory in(data, size);
    int32_t id = 0;
    readSoundWord(in, &id);
    // Ids 1 to 4 address the engine and 5 to 16 a cue; applyCueMessage relies on this range when
    // it indexes its name table. Other ids leave the last status text in place.
    if (id < 1 || id > 16) {
        return;
    }
    // Held here around both handlers because they return from many places. It covers clearing and
    // refilling the status, so a reader that takes the same mutex sees a whole reply.
    if (debugMessageMutex) {
        lockMutex(debugMessageMutex);
    }
    std::memset(debugMessageStatus, 0, sizeof debugMessageStatus);
    if (id <= 4) {
        applyEngineMessage(id, in);
    } else {
        applyCueMessage(id, in);
    }
    if (debugMessageMutex) {
        unlockMutex(debugMessageMutex);
    }
}

void CSoundEngine::applyEngineMessage(int id, CInStream& in) {
    char* status = debugMessageStatus;
    const size_t statusSize = sizeof debugMessageStatus;
    if (id == 1) {
        if (isLevelLoaded()) {
            std::snprintf(status, statusSize, "Can not reload sounds while a level is loaded");
        } else {
            // Just a request; process does the work at the end of its step.
            mReloadPending = true;
            std::snprintf(status, statusSize, "ReloadSounds");
        }
        return;
    }
    int32_t index = 0;
    float value = 0.0f;
    if (id == 2) {
        readSoundFloat(in, &value);
        // Fades already running keep the length they were given; the new time counts from the next
        // one started.
        mPriorityFadeTime = value;
        std::snprintf(status, statusSize, "[SetPriorityFadeTime] %0.2f", double(value));
        return;
    }
    // 3: a priority's duck amount; 4: a channel's mix volume. The index must name a row.
    readSoundWord(in, &index);
    readSoundFloat(in, &value);
    const bool priority = id == 3;
    const char* message = priority ? "SetPriorityVolume" : "SetChannelMixVolume";
    // Bounded by the rows in use, not the table size, so rows past the loaded ones can't be tuned.
    if (index < 0 || index >= (priority ? mPriorityCount : mChannelCount)) {
        std::snprintf(status, statusSize, "[%s] no %s %d", message, priority ? "priority" : "channel", index);
        return;
    }
    (priority ? mPriorities[index].mDuck : mChannels[index].mMixVolume) = value;
    // A new mix volume shows in the next channelFactor call, while a new duck amount reaches the
    // volumes through the next mix step and its fade.
    std::snprintf(status, statusSize, "[%s] %s: %0.2f", message,
                  static_cast<const char*>(priority ? mPriorities[index].mName : mChannels[index].mName),
                  double(value));
}

void CSoundEngine::applyCueMessage(int id, CInStream& in) {
    static const char* const kMessages[] = {"SetCuePriority",     "SetCueChannel",    "SetCueVolume",
                                            "SetCueRandomVolume", "SetCuePitch",      "SetCueRandomPitch",
                                            "SetCueFadeIn",       "SetCueFadeOut",    "SetCueLimit",
                                            "SetCueLimiterType",  "SetCueMinMaxDist", "SetCueSpeakerVolumes"};
    char* status = debugMessageStatus;
    const size_t statusSize = sizeof debugMessageStatus;
    // The names stand in id order: 5 gives entry 0 and 16 gives entry 11.
    const char* message = kMessages[id - 5];
    int32_t index = -1;
    readSoundWord(in, &index);
    CSoundCue* cue = gSoundCache->getCue(index);
    if (!cue) {
        std::snprintf(status, statusSize, "[%s] no cue %d", message, index);
        return;
    }
    const char* cueName = cue->mName;
    // The live instances of the cue: the slots started on that cue index.
    auto eachInstance = [this, index](auto op) {
        // Matches on the cue index, so keyed-off instances are reached too as long as they hold a
        // handle.
        for (CSoundCueInstance& instance : mInstances) {
            if (instance.mHandle != 0 && instance.mCue.mIndex == index) {
                op(instance);
            }
        }
    };
    int32_t i0 = 0;
    float f0 = 0.0f;
    switch (id) {
    case 5:
    case 6: {
        readSoundWord(in, &i0);
        const bool priority = id == 5;
        // Checked before anything is stored: the value is used as a table index for the status
        // text below and by later lookups.
        if (i0 < 0 || i0 >= (priority ? mPriorityCount : mChannelCount)) {
            std::snprintf(status, statusSize, "[%s] %s: no %s %d", message, cueName, priority ? "priority" : "channel",
                          i0);
            return;
        }
        (priority ? cue->mPriority : cue->mChannel) = i0;
        eachInstance([&](CSoundCueInstance& instance) {
            (priority ? instance.mPriority : instance.mChannel) = i0;
            // The channel and priority factors now come from another row, so the volumes are set
            // again at once.
            instance.setVoiceVolumes();
        });
        std::snprintf(status, statusSize, "[%s] %s: %s", message, cueName,
                      static_cast<const char*>(priority ? mPriorities[i0].mName : mChannels[i0].mName));
        return;
    }
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: {
        readSoundFloat(in, &f0);
        // In id order, 7 to 12: id 9 picks entry 2, the pitch.
        float* const fields[] = {&cue->mVolume,      &cue->mRandomVolume, &cue->mPitch,
                                 &cue->mRandomPitch, &cue->mFadeIn,       &cue->mFadeOut};
        *fields[id - 7] = f0;
        // Volume, random volume, pitch and random pitch reach the live instances too.
        eachInstance([id, f0](CSoundCueInstance& instance) {
            // Ids 11 and 12, the fade times, match no branch, so they change the cue and leave
            // running instances alone.
            if (id == 7) {
                instance.setCueVolume(f0);
            } else if (id == 8) {
                instance.setRandomVolume(f0);
            } else if (id == 9) {
                instance.setCuePitch(f0);
            } else if (id == 10) {
                instance.setRandomPitch(f0);
            }
        });
        std::snprintf(status, statusSize, "[%s] %s: %0.2f", message, cueName, double(f0));
        return;
    }
    case 13:
        readSoundWord(in, &i0);
        // Applies from the next startSound; instances already above a lowered limit play on.
        cue->mLimit = i0;
        std::snprintf(status, statusSize, "[%s] %s: %d", message, cueName, i0);
        return;
    case 14:
        readSoundWord(in, &i0);
        // The names array sets the valid range, and the same index reads from it below. The cast
        // keeps the comparison signed.
        if (i0 < 0 || i0 >= int(sizeof limiterTypeNames / sizeof limiterTypeNames[0])) {
            std::snprintf(status, statusSize, "[%s] %s: no limiter type %d", message, cueName, i0);
            return;
        }
        cue->mLimiterType = i0;
        std::snprintf(status, statusSize, "[%s] %s: %s", message, cueName, limiterTypeNames[i0]);
        return;
    case 15: {
        float f1 = 0.0f;
        readSoundFloat(in, &f0);
        readSoundFloat(in, &f1);
        cue->mMinDist = f0;
        cue->mMaxDist = f1;
        // Both distances go to the running instances in one call, so none is left with a new
        // minimum and an old maximum.
        eachInstance([&](CSoundCueInstance& instance) { instance.setMinMaxDist(f0, f1); });
        std::snprintf(status, statusSize, "[%s] %s: %0.2f, %0.2f", message, cueName, double(f0), double(f1));
        return;
    }
    // Id 16, the one left over: receiveMessage lets nothing above it through.
    default: {
        float v[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (float& f : v) {
            readSoundFloat(in, &f);
        }
        // Copies eight floats, so mSpeakerVolumes must hold at least that many.
        std::memcpy(cue->mSpeakerVolumes, v, sizeof v);
        eachInstance([&](CSoundCueInstance& instance) { instance.setSpeakerVolumes(v, 8); });
        std::snprintf(status, statusSize, "[%s] %s: %0.2f, %0.2f, %0.2f, %0.2f, %0.2f, %0.2f, %0.2f, %0.2f", message,
                      cueName, double(v[0]), double(v[1]), double(v[2]), double(v[3]), double(v[4]), double(v[5]),
                      double(v[6]), double(v[7]));
        return;
    }
    }
}
