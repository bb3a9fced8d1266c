// One playing cue. The sound engine owns 256 of them; a start copies the cue's settings into a
// free slot and calls start, the engine's frame step calls process on every slot in use, and
// callers steer an instance only through its HSoundInstance.
//
// A cue is a list of sounds, a sound a list of samples. An instance plays sound 0 when it
// starts, may move on to the next sound by a crossfade, and on key-off to the cue's last sound
// (its release). Sound i always plays in voice slot i; each time a sound plays, one of its
// samples is chosen at random (never the same twice running) and the device gives it a voice.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/sound/sample_cache.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/media/sound/sound_classes.h"

#include <cstdint>

class CDisplayList;
class CVoice;

// Bits of an instance's mFlags.
constexpr uint32_t kCueInstanceActive = 0x1;
constexpr uint32_t kCueInstanceKeyedOff = 0x2;
constexpr uint32_t kCueInstanceFadingOut = 0x4;
constexpr uint32_t kCueInstancePaused = 0x8;

// One voice slot.
struct CSoundCueInstanceVoice {
    // Back to empty: releases the voice and closes a stream first.
    void empty();
    // Back to empty without touching the device.
    void clear();
    bool occupied() const { return mVoice != nullptr; }

    CVoice* mVoice = nullptr;
    HSample mSample;
    bool mStreaming = false; // the sample's cache control is stream
    int32_t mSoundIndex = -1;
    int32_t mSampleIndex = -1;
    int32_t mPlaybackPosition = 0; // sample frames, read each frame
    int32_t mExpectedPosition = 0; // expected at the next frame
    float mFadeInTime = -1.0f;     // seconds into the voice's fade-in; -1 none
    float mFadeOutTime = -1.0f;    // seconds into its fade-out; -1 none
    float mFadeTime = -1.0f;
    float mLevel = 1.0f; // the voice's fade level
};

class CSoundCueInstance {
  public:
    static constexpr int kVoiceSlots = kMaxCueSounds;

    CSoundCueInstance();
    // Every member back to its start value, the cue released; the voice slots are emptied
    // without touching the device.
    void reset();

    bool start();
    // Immediate: stops now. Otherwise fades out with the cue's fade-out (at once without one).
    bool stop(bool immediate);
    bool pause(bool pause);
    bool keyOff();
    void process(float dt);
    void processVoices(float dt);
    void processCurves(float dt);
    bool playSample(int sound);
    int selectSample(int sound);

    bool setVolume(float volume);
    bool setFrequency(float frequency);
    bool setPosition(const CVector& position);
    bool setPosition(const CVector* position);
    bool setVelocity(const CVector& velocity);
    bool setOrientation(const CMatrix& orientation);
    bool setUserData(void* data);
    bool setCueVolume(float volume);
    bool setCuePitch(float pitch);
    bool setRandomVolume(float volume);
    bool setRandomPitch(float pitch);
    bool setMinMaxDist(float minDist, float maxDist);
    bool setSpeakerVolumes(const float* volumes, int count);
    bool setVoiceVolumes();
    // A followed position that lies in a script's memory: it is followed only while the script
    // thread of this handle lives (0: an engine caller, always followed).
    void setTrackedThread(int threadHandle) { mTrackedThread = threadHandle; }

    bool isPlayingSample(const HSample& sample) const;
    float getPlaybackTime() const;
    float getPlaybackPercent() const;
    // The instance volume V without a voice's fade level.
    float getVolume() const;
    void renderDebug(CDisplayList* list, int x, int y);

    uint32_t mFlags;
    uint32_t mHandle; // the handle it was started under; 0 marks a free slot
    int32_t mChannel;
    int32_t mPriority;
    float mVolume; // 0 to 4; the instance fades drive it
    float mCueVolume;
    float mRandomVolume; // the cue's range until start, then the drawn factor
    float mFrequency;
    float mPitch;
    float mRandomPitch; // the cue's range (octaves) until start, then the drawn factor
    bool mSpatial;
    float mMinDist;
    float mMaxDist;
    float mFadeTime;      // length of the running instance fade
    String mSampleFilter; // only samples whose names contain it may play
    int32_t mControllerSpeakers;
    float mFadeInTime;  // -1 none
    float mFadeOutTime; // -1 none
    CVector mPosition;
    CVector mVelocity;
    CMatrix mOrientation;
    const CVector* mTrackedPosition;
    void* mUserData;
    HSound mCue;
    CSoundCueInstanceVoice mVoices[kVoiceSlots];
    int32_t mTrackedThread;

  private:
    bool live() const { return mFlags != 0; }
    // Every occupied voice gets V times its level.
    void applyVoiceVolumes();
    // The followed position, or null once the script thread that gave it has ended.
    const CVector* trackedPosition();
};
