// Cue instances (see sound_cue_instance.h).
#include "engine/media/sound/sound_cue_instance.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/sound/sample_cache.h"
#include "engine/media/sound/sound_device.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/render/font.h"
#include "engine/script/kelvo.h"
#include "engine/services/fonts/engine_fonts.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs one playing cue from its start to its release. start draws the random volume and pitch
// factors and plays sound 0; after that process, given the frame time, polls the voices, launches
// crossfades, moves followed positions and advances the fades. playSample is how a voice gets into
// a slot, whether for start, a crossfade or a key-off. Fades write only mVolume and the slots'
// mLevel, and applyVoiceVolumes turns those into device volumes. stop may reset the whole
// instance, so a caller inside the frame step must check mFlags or return afterwards.
ProfileTag theStartTag("CSoundCueInstance_start");
ProfileTag theSelectTag("CSoundCueInstance_selectSample");
ProfileTag thePlayTag("CSoundCueInstance_playSample");
ProfileTag theStopTag("CSoundCueInstance_stop");
ProfileTag thePauseTag("CSoundCueInstance_pause");
ProfileTag theKeyOffTag("CSoundCueInstance_keyOff");
ProfileTag theProcessTag("CSoundCueInstance_process");
ProfileTag theVoicesTag("CSoundCueInstance_processVoices");
ProfileTag theCurvesTag("CSoundCueInstance_processCurves");

// One step of the engine generator as a fraction in [0, 1).
float unitDraw() {
    // Scales by 2 to the power of -31: a raw draw of 1073741824 gives 0.5.
    return float(inlineRand()) * (1.0f / 2147483648.0f);
}

// How far a fade has come; a fade of no length is complete.
float fadeFraction(float time, float length) {
    // The test also keeps a zero length from dividing. The result is not limited to 1, so callers
    // clamp it once the time has run past the length.
    return length > 0.0f ? time / length : 1.0f;
}

float clampVolume(float v) {
    return std::clamp(v, 0.0f, 4.0f);
}

} // namespace

// ---- Voice slots -------------------------------------------------------------------------------

void CSoundCueInstanceVoice::empty() {
    if (mVoice) {
        // The voice goes back to the device before its stream is closed below; clear then forgets
        // both, which makes a second call harmless.
        gSoundDevice->releaseVoice(mVoice);
    }
    // mStreaming is set only after openStream has succeeded, so each close here answers an open. A
    // sample played from a loaded buffer has no stream to close.
    if (mStreaming && mSample.valid()) {
        gSampleCache->closeStream(mSample);
    }
    clear();
}

void CSoundCueInstanceVoice::clear() {
    mVoice = nullptr;
    mSample = HSample::kInvalidHandle;
    mStreaming = false;
    mSoundIndex = -1;
    mSampleIndex = -1;
    mPlaybackPosition = 0;
    mExpectedPosition = 0;
    mFadeInTime = -1.0f;
    mFadeOutTime = -1.0f;
    mFadeTime = -1.0f;
    mLevel = 1.0f;
}

// ---- Life ----------------------------------------------------------------------------------------

CSoundCueInstance::CSoundCueInstance() {
    reset();
}

// Voices are only forgotten here, not released, so a live instance has to empty its slots first,
// as stop does. Setting mHandle to 0 gives the slot back to the engine.
void CSoundCueInstance::reset() {
    mFlags = 0;
    mHandle = 0;
    mChannel = 0;
    mPriority = 0;
    mVolume = 1.0f;
    mCueVolume = 1.0f;
    mRandomVolume = 1.0f;
    mFrequency = 1.0f;
    mPitch = 1.0f;
    mRandomPitch = 1.0f;
    mSpatial = false;
    mMinDist = 1.0f;
    mMaxDist = 1000.0f;
    mFadeTime = -1.0f;
    mSampleFilter = "";
    mControllerSpeakers = 0;
    mFadeInTime = -1.0f;
    mFadeOutTime = -1.0f;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mVelocity = CVector(0.0f, 0.0f, 0.0f);
    mOrientation.identity();
    mTrackedPosition = nullptr;
    mUserData = nullptr;
    mCue = HSound::kInvalidHandle;
    for (CSoundCueInstanceVoice& v : mVoices) {
        v.clear();
    }
    mTrackedThread = 0;
}

bool CSoundCueInstance::start() {
    ProfileScope profile(theStartTag);
    const CSoundCue* cue = mCue.dereference();
    if (!cue) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSoundCueInstance::start", "Invalid sound handle\n");
        return false;
    }
    // The volume is drawn before the pitch.
    if (mRandomVolume > 0.0f) {
        // The range reaches downwards only: with a range of 0.25 and a draw of 0.4 the factor is 1
        // - 0.1 = 0.9. The member changes meaning here from range to factor, so start must run
        // once per setup.
        mRandomVolume = 1.0f - unitDraw() * mRandomVolume;
    } else {
        mRandomVolume = 1.0f;
    }
    if (mRandomPitch > 0.0f) {
        const float t = std::pow(2.0f, mRandomPitch); // the range counts in octaves
        // The factor lies between 1/t and t. A range of one octave gives t = 2, so a draw of 0.5
        // yields 0.5 + 1.5 * 0.5 = 1.25. The draw is even over the factor, not over octaves.
        mRandomPitch = 1.0f / t + (t - 1.0f / t) * unitDraw();
    } else {
        mRandomPitch = 1.0f;
    }
    if (!playSample(0)) {
        return false;
    }
    if (cue->mFadeIn > 0.0f) {
        mVolume = 0.0f;
        mFadeInTime = 0.0f;
        mFadeTime = cue->mFadeIn;
    }
    // The flags are written last, so a start that fails leaves them as they were and a freshly
    // reset instance stays not live. This is an assignment, which drops bits set earlier.
    mFlags = kCueInstanceActive;
    return true;
}

// Returns true in every case, also when nothing was live; true therefore does not mean that the
// sound has already ended. After a delayed stop the instance lives on until processCurves brings
// the fade to its end and calls back here.
bool CSoundCueInstance::stop(bool immediate) {
    ProfileScope profile(theStopTag);
    const CSoundCue* cue = mCue.dereference();
    if (mFlags == 0 || !cue) {
        return true;
    }
    if (!immediate) {
        if (mFadeOutTime >= 0.0f && mFadeOutTime < mFadeTime) {
            return true; // the fade-out goes on
        }
        // A fade-out of no length (or a damaged negative one) is none: the stop is immediate.
        if (mFadeOutTime < 0.0f && cue->mFadeOut > 0.0f) {
            mFadeOutTime = 0.0f;
            mFadeTime = cue->mFadeOut;
            mFlags |= kCueInstanceFadingOut;
            return true;
        }
    }
    // The voices must be emptied before reset, which would otherwise drop the pointers without
    // returning the voices to the device or closing their streams.
    for (CSoundCueInstanceVoice& v : mVoices) {
        v.empty();
    }
    reset();
    return true;
}

bool CSoundCueInstance::pause(bool pause) {
    ProfileScope profile(thePauseTag);
    // Asking for the state already held does nothing, so pauses do not nest: one resume undoes any
    // number of pauses.
    if (((mFlags & kCueInstancePaused) != 0) == pause) {
        return true;
    }
    mFlags = pause ? mFlags | kCueInstancePaused : mFlags & ~kCueInstancePaused;
    bool ok = true;
    for (CSoundCueInstanceVoice& v : mVoices) {
        if (v.occupied()) {
            // The call stands before ok in the expression, so a failure on one voice does not keep
            // the later ones from being paused.
            ok = v.mVoice->pause(pause) && ok;
        }
    }
    return ok;
}

// Lets the cue finish: the sounding voices fade out while the last sound, if it does not loop,
// fades in as the release. The flag also stops processVoices from starting further crossfades, and
// a second key-off changes nothing.
bool CSoundCueInstance::keyOff() {
    ProfileScope profile(theKeyOffTag);
    if (mFlags & kCueInstanceKeyedOff) {
        return true;
    }
    mFlags |= kCueInstanceKeyedOff; // no longer counts against the cue's limit
    const CSoundCue* cue = mCue.dereference();
    if (!cue) {
        return true;
    }
    // With a single sound there is no separate release to move to, so the whole instance takes the
    // ordinary stop with the cue's own fade-out.
    if (cue->mSounds.mCount == 1) {
        return stop(false);
    }
    int release = cue->mSounds.mCount - 1;
    if (release < 0 || cue->mSounds[release].mLoop) {
        release = -1;
    }
    // The first voice's remaining play past its crossfade point, at most half a second, serves
    // every voice. Without a voice there is nothing to measure: the release starts at full level.
    float fade = 0.0f;
    for (const CSoundCueInstanceVoice& v : mVoices) {
        if (v.occupied()) {
            // For example, a 3 second sample with its crossfade point at 2.8 leaves 0.2 seconds,
            // which is used as it is; a point at 1 leaves 2 seconds, which is cut to 0.5.
            const float remaining = v.mSample.getLengthInSeconds() - cue->mSounds[v.mSoundIndex].mCrossfadeTime;
            fade = std::clamp(remaining, 0.0f, 0.5f);
            break;
        }
    }
    for (int i = 0; i < kVoiceSlots; ++i) {
        CSoundCueInstanceVoice& v = mVoices[i];
        if (!v.occupied()) {
            continue;
        }
        // Sound i sits in slot i, so an occupied slot at or past the release index shows that the
        // cue has got that far. Starting the release then would repeat it or go backwards.
        if (release >= 0 && i >= release) {
            release = -1; // the release, or a later sound, already plays
        }
        // A voice already fading keeps its place when the length changes. At 0.2 of 0.8 seconds
        // the ratio is 0.25, and with a new length of 0.5 the time becomes 0.125, so the level
        // stays at 0.75 without a jump.
        const float ratio = v.mFadeOutTime >= 0.0f && v.mFadeTime > 0.0f ? v.mFadeOutTime / v.mFadeTime : 0.0f;
        v.mFadeOutTime = fade * ratio;
        v.mFadeTime = fade;
    }
    // A release index beyond the voice slots is refused by playSample, so the slot access below
    // stays in range. A fade length of 0 brings the release to full level on its first curve step.
    if (release >= 0 && playSample(release)) {
        mVoices[release].mFadeInTime = 0.0f;
        mVoices[release].mFadeTime = fade;
    }
    return true;
}

// ---- Samples ---------------------------------------------------------------------------------

int CSoundCueInstance::selectSample(int sound) {
    ProfileScope profile(theSelectTag);
    const CSoundCue* cue = mCue.dereference();
    if (!cue || sound < 0 || sound >= cue->mSounds.mCount) {
        return -1;
    }
    const CSound& group = cue->mSounds[sound];
    const bool filtered = !mSampleFilter.isEmpty();
    auto passes = [&](int i) { return !filtered || stristr(group.mSounds[i].mName, mSampleFilter); };
    int n = group.mSounds.mCount;
    if (filtered) {
        n = 0;
        for (int i = 0; i < group.mSounds.mCount; ++i) {
            n += passes(i) ? 1 : 0;
        }
        if (n == 0) {
            return -1;
        }
    }
    // No immediate repeat: the last choice stays out of the draw.
    const bool skipLast = n >= 2 && group.mLastSelected != -1;
    if (skipLast) {
        --n;
    }
    int r = iRand(0, n - 1);
    for (int i = 0; i < group.mSounds.mCount; ++i) {
        if ((skipLast && i == group.mLastSelected) || !passes(i)) {
            continue;
        }
        // Counts r down over the candidates only. With four samples, a last choice of 1 and r = 1,
        // index 0 brings r to 0, index 1 is passed over and index 2 brings it to -1, so 2 is
        // returned.
        if (--r < 0) {
            return i;
        }
    }
    return 0;
}

// Works in two stages: the checks up to the slot test obtain nothing and simply return, while
// everything later is held in a local attempt until the voice has started. The slot is written
// only then, so a failure leaves it empty.
bool CSoundCueInstance::playSample(int sound) {
    ProfileScope profile(thePlayTag);
    const char* function = "CSoundCueInstance::playSample";
    CSoundCue* cue = mCue.dereference();
    if (!cue) {
        return false;
    }
    const char* cueName = cue->mName;
    // Sound i plays in voice slot i: an index past the slots is refused like one past the cue.
    if (sound < 0 || sound >= cue->mSounds.mCount || sound >= kVoiceSlots) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function,
                      "Can not play sound '%d' for cue '%s', sound index out of bounds\n", sound, cueName);
        return false;
    }
    CSound& group = cue->mSounds[sound];
    if (group.mSounds.mCount == 0) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Can not play sound '%d' for cue '%s', sound has no samples\n",
                      sound, cueName);
        return false;
    }
    const int chosen = selectSample(sound);
    if (chosen < 0) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Can not select sample from sound '%d' for cue '%s'\n", sound,
                      cueName);
        return false;
    }
    CSound& child = group.mSounds[chosen];
    CSample* sample = child.mSample.dereference();
    if (!sample || sample->mName.isEmpty()) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Can not play sample '%s' for cue '%s', sample is not cached\n",
                      static_cast<const char*>(child.mName), cueName);
        return false;
    }
    const char* sampleName = sample->mName;
    CSoundCueInstanceVoice& slot = mVoices[sound];
    if (slot.occupied()) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function,
                      "Can not play sample '%s' for cue '%s', instance voice is already active\n", sampleName, cueName);
        return false;
    }

    // Whatever the attempt obtained is given back when a later step fails.
    CSoundCueInstanceVoice attempt;
    attempt.mSample = child.mSample;
    auto fail = [&](const char* reason) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Can not play sample '%s' for cue '%s', %s\n", sampleName, cueName,
                      reason);
        attempt.empty();
        return false;
    };
    const bool music = mChannel == 2;
    switch (sample->mCacheControl) {
    case eSampleCacheControl_Stream:
        if (!gSampleCache->openStream(child.mSample)) {
            return fail("could not prepare streaming sample");
        }
        // Set right after the stream opens and before a voice is asked for, so that a failure from
        // here on closes the stream again.
        attempt.mStreaming = true;
        attempt.mVoice = gSoundDevice->allocateVoice(sample->mBuffer, true, music);
        if (!attempt.mVoice) {
            return fail("could not allocate voice");
        }
        if (!gSampleCache->beginStreaming(child.mSample, group.mLoop)) {
            return fail("could not begin streaming");
        }
        break;
    case eSampleCacheControl_Demand:
        // A buffer that already exists is reused. Otherwise loading begins here and the voice may
        // have to wait for its data; processVoices starts it when the buffer reports that it is
        // loaded.
        if (!sample->mBuffer && !gSampleCache->beginDemandStreaming(child.mSample)) {
            return fail("could not begin demand streaming");
        }
        attempt.mVoice = gSoundDevice->allocateVoice(sample->mBuffer, false, music);
        if (!attempt.mVoice) {
            return fail("could not allocate voice");
        }
        break;
    default:
        attempt.mVoice = gSoundDevice->allocateVoice(sample->mBuffer, false, music);
        if (!attempt.mVoice) {
            return fail("could not allocate voice");
        }
        break;
    }
    CVoice* voice = attempt.mVoice;
    if (!voice->setLoopMode(group.mLoop)) {
        return fail("could not set voice loop mode");
    }
    if (!voice->setSpatialMode(mSpatial)) {
        return fail("could not set voice spatial mode");
    }
    if (!voice->setFrequency(mFrequency * mPitch * mRandomPitch)) {
        return fail("could not set voice frequency");
    }
    if (mSpatial) {
        if (const CVector* tracked = trackedPosition()) {
            mPosition = *tracked;
        }
        // The new voice is not in its slot yet, so it is listed by itself beside the slots'
        // voices. The others are updated too, because the followed position may have moved since
        // the last frame and all voices should share one place.
        for (CVoice* v : {voice, mVoices[0].mVoice, mVoices[1].mVoice, mVoices[2].mVoice}) {
            if (v) {
                v->setPosition(mPosition);
                v->setVelocity(mVelocity);
                v->setOrientation(mOrientation);
            }
        }
        if (!voice->setMinMaxDist(mMinDist, mMaxDist)) {
            return fail("could not set voice min/max dist");
        }
    }
    // Controllers 1 to 4 hear it when their bit is set; the main output unless "only".
    float speakers[5];
    for (int k = 1; k <= 4; ++k) {
        // Bit k belongs to entry k - 1: a mask of 0x6 has bits 1 and 2 set and gives 1, 1, 0, 0
        // for the controllers. Bit 0 is not read in this loop.
        speakers[k - 1] = (mControllerSpeakers & (1 << k)) ? 1.0f : 0.0f;
    }
    speakers[4] = (mControllerSpeakers & eControllerSpeaker_Only) ? 0.0f : 1.0f;
    if (!voice->setSpeakerVolumes(speakers, 5)) {
        return fail("could not set speaker volumes");
    }
    // The 0.8 build started the voice at a new voice's volume; step 12 below sets the instance's.
    if (!isEarlyRevision()) {
        voice->setVolume(getVolume());
    }
    if (!voice->start()) {
        return fail("could not start voice");
    }
    slot.mVoice = voice;
    slot.mSample = child.mSample;
    slot.mStreaming = attempt.mStreaming;
    slot.mSoundIndex = sound;
    slot.mSampleIndex = chosen;
    // The slot now owns the voice and the stream. clear, unlike empty, forgets them here without
    // giving them back.
    attempt.clear();

    mVolume = clampVolume(mVolume);
    if (!(mFlags & kCueInstancePaused)) {
        applyVoiceVolumes();
    }
    group.mLastSelected = chosen;
    return true;
}

// ---- Frame step ------------------------------------------------------------------------------

void CSoundCueInstance::process(float dt) {
    ProfileScope profile(theProcessTag);
    if (mHandle == 0) {
        return;
    }
    processVoices(dt);
    // processVoices may have stopped a silent cue, and reset then cleared everything; the rest of
    // the step has nothing left to work on.
    if (mFlags == 0) {
        return;
    }
    if (mSpatial) {
        if (const CVector* tracked = trackedPosition()) {
            for (CSoundCueInstanceVoice& v : mVoices) {
                if (v.occupied()) {
                    v.mVoice->setPosition(*tracked);
                }
            }
            mPosition = *tracked;
        }
    }
    processCurves(dt);
    mVolume = clampVolume(mVolume);
    if (!(mFlags & kCueInstancePaused)) {
        applyVoiceVolumes();
    }
}

void CSoundCueInstance::processVoices(float dt) {
    ProfileScope profile(theVoicesTag);
    CSoundCue* cue = mCue.dereference();
    bool alive = false;
    for (CSoundCueInstanceVoice& v : mVoices) {
        if (!v.occupied()) {
            continue;
        }
        const uint32_t state = v.mVoice->getState();
        if (state & kVoiceStopped) {
            v.empty();
            continue;
        }
        if (state & kVoiceStartPending) {
            const CSample* sample = v.mSample.dereference();
            // A streaming voice is ready once data has been submitted to it, any other once its
            // buffer exists and is loaded. Until then the voice still counts as alive, so a cue
            // waiting for its data is not stopped as silent.
            const bool ready =
                v.mStreaming ? (state & kVoiceSubmitted) != 0
                             : sample && sample->mBuffer && (sample->mBuffer->getState() & kSampleBufferLoaded) != 0;
            // A voice that will not start once its data has come is given back.
            if (ready && !v.mVoice->start()) {
                v.empty();
                continue;
            }
            alive = true;
            continue;
        }
        alive = true;
        if (!(state & kVoiceStarted)) {
            continue;
        }
        v.mPlaybackPosition = v.mVoice->getPlaybackPosition();
        if ((mFlags & kCueInstanceKeyedOff) || !cue) {
            continue;
        }
        const CSound& group = cue->mSounds[v.mSoundIndex];
        const CSample* sample = v.mSample.dereference();
        if (!group.mCrossfade || group.mLoop || !sample) {
            continue;
        }
        // In sample frames of the playing sample, so that the crossfade starts exactly once: in
        // the frame whose play time passes the crossfade point.
        const int d = sample->secondsToSamples(dt);
        const int x = sample->secondsToSamples(group.mCrossfadeTime);
        // Take d = 800 and a crossfade point of 48000. At position 47400, with 47400 expected, the
        // test 47400 < 48000 <= 48200 holds and the crossfade starts. The expected position
        // becomes 48200, so the next frame fails the first half and does not start it again.
        if (v.mExpectedPosition < x && x <= v.mPlaybackPosition + d) {
            const float length = v.mSample.getLengthInSeconds() - group.mCrossfadeTime;
            v.mFadeOutTime = 0.0f;
            v.mFadeTime = length;
            const int next = v.mSoundIndex + 1;
            // The current voice fades out even when there is no next sound or it fails to start. A
            // true result guarantees that next is a valid slot index.
            if (playSample(next)) {
                mVoices[next].mFadeInTime = 0.0f;
                mVoices[next].mFadeTime = length;
            }
        }
        v.mExpectedPosition = v.mPlaybackPosition + d;
    }
    // A cue without this setting stays live with no voices until someone stops it. The stop is not
    // immediate, so a cue with a fade-out holds its slot for that long.
    if (!alive && cue && cue->mStopWhenSilent) {
        stop(false);
    }
}

// Fades are linear and use the time before adding dt, so the first step of a fade-in gives level
// 0. At 0.5 of 2 seconds a fade-in stands at 0.25 and a fade-out at 0.75.
void CSoundCueInstance::processCurves(float dt) {
    ProfileScope profile(theCurvesTag);
    if (mFadeInTime >= 0.0f) {
        mVolume = std::clamp(fadeFraction(mFadeInTime, mFadeTime), 0.0f, 1.0f);
        if (mVolume >= 1.0f) {
            mFadeInTime = -1.0f;
        } else {
            mFadeInTime += dt;
        }
    }
    // Runs after the fade-in and writes the same mVolume, so when both are active the fade-out
    // decides the result.
    if (mFadeOutTime >= 0.0f) {
        mVolume = std::clamp(1.0f - fadeFraction(mFadeOutTime, mFadeTime), 0.0f, 1.0f);
        if (mVolume <= 0.0f) {
            mFlags &= ~kCueInstanceFadingOut;
            stop(false); // the fade-out is over: this stops at once
            // The instance may have been reset by the stop, so the voice loop must not run on it.
            return;
        }
        mFadeOutTime += dt;
    }
    for (CSoundCueInstanceVoice& v : mVoices) {
        // A voice still waiting for its data does not use up its fade; the time begins to count
        // once the device reports it as started.
        if (!v.occupied() || !(v.mVoice->getState() & kVoiceStarted)) {
            continue;
        }
        if (v.mFadeInTime >= 0.0f) {
            v.mLevel = std::clamp(fadeFraction(v.mFadeInTime, v.mFadeTime), 0.0f, 1.0f);
            if (v.mLevel >= 1.0f) {
                v.mFadeInTime = -1.0f;
            } else {
                v.mFadeInTime += dt;
            }
        }
        if (v.mFadeOutTime >= 0.0f) {
            v.mLevel = std::clamp(1.0f - fadeFraction(v.mFadeOutTime, v.mFadeTime), 0.0f, 1.0f);
            if (v.mLevel <= 0.0f) {
                v.empty();
            } else {
                v.mFadeOutTime += dt;
            }
        }
    }
}

const CVector* CSoundCueInstance::trackedPosition() {
    // A script's vector lives in its memory only while the script thread that gave it runs.
    if (mTrackedPosition && mTrackedThread != 0 && KelvoVirtualMachine::findThreadByHandle(mTrackedThread) < 0) {
        // The pointer is dropped for good, not just for this frame. mPosition keeps the last point
        // that was followed, and the voices remain there.
        mTrackedPosition = nullptr;
        mTrackedThread = 0;
    }
    return mTrackedPosition;
}

// ---- Setters and queries -----------------------------------------------------------------------

float CSoundCueInstance::getVolume() const {
    // All factors multiply, so any one of them at 0 silences the instance. With priority 1,
    // channel 0.8, random 0.5, cue 1 and mVolume 0.5 the result is 0.2.
    return gSound->priorityFactor(mPriority) * gSound->channelFactor(mChannel) * mRandomVolume * mCueVolume * mVolume;
}

void CSoundCueInstance::applyVoiceVolumes() {
    const float volume = getVolume();
    for (CSoundCueInstanceVoice& v : mVoices) {
        if (v.occupied()) {
            v.mVoice->setVolume(volume * v.mLevel);
        }
    }
}

// While paused the value is only stored; the first process after the resume sends it to the
// voices. A running instance fade overwrites it at the next curve step.
bool CSoundCueInstance::setVolume(float volume) {
    mVolume = clampVolume(volume);
    if (!(mFlags & kCueInstancePaused)) {
        applyVoiceVolumes();
    }
    return true;
}

bool CSoundCueInstance::setVoiceVolumes() {
    applyVoiceVolumes();
    return true;
}

bool CSoundCueInstance::setCueVolume(float volume) {
    mCueVolume = volume;
    return setVoiceVolumes();
}

// Before start the value is the range that start draws from; afterwards it is the factor itself
// and is heard at once.
bool CSoundCueInstance::setRandomVolume(float volume) {
    mRandomVolume = volume;
    return setVoiceVolumes();
}

namespace {
// Calls `op` on every occupied voice; true when every call was.
template <class Op> bool eachVoice(CSoundCueInstanceVoice (&voices)[CSoundCueInstance::kVoiceSlots], Op op) {
    bool ok = true;
    for (CSoundCueInstanceVoice& v : voices) {
        if (v.occupied()) {
            ok = op(v.mVoice) && ok;
        }
    }
    return ok;
}
} // namespace

bool CSoundCueInstance::setFrequency(float frequency) {
    mFrequency = frequency;
    const float f = mFrequency * mPitch * mRandomPitch;
    return eachVoice(mVoices, [f](CVoice* v) { return v->setFrequency(f); });
}

// Stores the new factor, then passes the unchanged frequency through setFrequency so that the full
// product is worked out in one place.
bool CSoundCueInstance::setCuePitch(float pitch) {
    mPitch = pitch;
    return setFrequency(mFrequency);
}

bool CSoundCueInstance::setRandomPitch(float pitch) {
    mRandomPitch = pitch;
    return setFrequency(mFrequency);
}

bool CSoundCueInstance::setPosition(const CVector& position) {
    if (!mSpatial) {
        return false;
    }
    // A followed position stays in force: while one is set, the next process replaces this value
    // with it.
    mPosition = position;
    return eachVoice(mVoices, [&position](CVoice* v) { return v->setPosition(position); });
}

bool CSoundCueInstance::setPosition(const CVector* position) {
    if (!mSpatial) {
        return false;
    }
    // Keeps the pointer, not a copy, so the vector must outlive the following. The voices move at
    // the next process. The thread handle is cleared here, so setTrackedThread has to be called
    // after this method.
    mTrackedPosition = position;
    mTrackedThread = 0;
    return true;
}

bool CSoundCueInstance::setVelocity(const CVector& velocity) {
    if (!mSpatial) {
        return false;
    }
    mVelocity = velocity;
    return eachVoice(mVoices, [&velocity](CVoice* v) { return v->setVelocity(velocity); });
}

bool CSoundCueInstance::setOrientation(const CMatrix& orientation) {
    if (!mSpatial) {
        return false;
    }
    mOrientation = orientation;
    return eachVoice(mVoices, [&orientation](CVoice* v) { return v->setOrientation(orientation); });
}

bool CSoundCueInstance::setUserData(void* data) {
    mUserData = data;
    return true;
}

bool CSoundCueInstance::setMinMaxDist(float minDist, float maxDist) {
    // Stored even for an instance that is not spatial; playSample hands the distances to a new
    // voice only in spatial mode.
    mMinDist = minDist;
    mMaxDist = maxDist;
    return eachVoice(mVoices, [minDist, maxDist](CVoice* v) { return v->setMinMaxDist(minDist, maxDist); });
}

bool CSoundCueInstance::setSpeakerVolumes(const float* volumes, int count) {
    // Nothing is stored, so this reaches only the voices playing now. A voice started later gets
    // its speakers from mControllerSpeakers.
    return eachVoice(mVoices, [volumes, count](CVoice* v) { return v->setSpeakerVolumes(volumes, count); });
}

bool CSoundCueInstance::isPlayingSample(const HSample& sample) const {
    for (const CSoundCueInstanceVoice& v : mVoices) {
        if (v.mSample == sample) {
            return true;
        }
    }
    return false;
}

float CSoundCueInstance::getPlaybackTime() const {
    // Searches from the last slot down, so during a crossfade the later sound is reported. The
    // position is the one read by the latest processVoices, not a fresh query to the device.
    for (int i = kVoiceSlots - 1; i >= 0; --i) {
        if (const CSample* s = mVoices[i].occupied() ? mVoices[i].mSample.dereference() : nullptr) {
            return s->samplesToSeconds(mVoices[i].mPlaybackPosition);
        }
    }
    return 0.0f;
}

float CSoundCueInstance::getPlaybackPercent() const {
    for (int i = kVoiceSlots - 1; i >= 0; --i) {
        if (const CSample* s = mVoices[i].occupied() ? mVoices[i].mSample.dereference() : nullptr) {
            // A sample with no frames reports 0 here and does not reach the percent calculation.
            return s->mNumSamples > 0 ? s->samplesToPercent(mVoices[i].mPlaybackPosition) : 0.0f;
        }
    }
    return 0.0f;
}

void CSoundCueInstance::renderDebug(CDisplayList* list, int x, int y) {
    const unsigned white = 0xFFFFFFFFu, flags = 0xFF000000u;
    CBitFont* font = gDebugFont;
    const CSoundCue* cue = mCue.dereference();
    gSoundDevice->renderText(list, x, y, font, white, flags, "%.28s", cue ? static_cast<const char*>(cue->mName) : "");
    gSoundDevice->renderText(list, x + 230, y, font, white, flags, "%s%s%s",
                             (mFlags & kCueInstanceActive) ? "ACT " : "", (mFlags & kCueInstanceKeyedOff) ? "KEY " : "",
                             (mFlags & kCueInstancePaused) ? "PSD " : "");
    gSoundDevice->renderText(list, x + 330, y, font, white, flags, "%s", mSpatial ? "3d" : "2d");
    gSoundDevice->renderText(list, x + 360, y, font, white, flags, "%d", mChannel);
    // This is the volume before the voices' fade levels, which are printed separately for each
    // voice.
    gSoundDevice->renderText(list, x + 390, y, font, white, flags, "%.2f", getVolume());
    int at = x + 440;
    for (const CSoundCueInstanceVoice& v : mVoices) {
        if (!v.occupied()) {
            continue;
        }
        const CSample* sample = v.mSample.dereference();
        const float fraction = sample && sample->mNumSamples > 0 ? sample->samplesToPercent(v.mPlaybackPosition) : 0.0f;
        gSoundDevice->renderText(list, at, y, font, white, flags, "||[%d] %.2f %.2f", v.mSoundIndex, v.mLevel,
                                 fraction);
        // Only occupied slots advance the column, so the voices are printed without gaps; the
        // bracketed sound index tells which slot each one is in.
        at += 140;
    }
}
