// A device voice of the console device: one sample buffer played on one hardware voice of the
// audio library, with its volume, pitch, 3D placement, remote routing and main-output fader
// through the articulation library; its frame step also follows a stream's ring.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/media/sound/sound_device.h"
#include "platform/ax/ax.h"
#include "platform/ax/axart.h"

#include <cstdint>

class CWiiSampleBuffer;

// Mode flags.
constexpr uint32_t kVoiceModeLoop = 0x1;
constexpr uint32_t kVoiceModeSpatial = 0x2;
constexpr uint32_t kVoiceModeStream = 0x4;
constexpr int kVoiceModeRemoteShift = 27; // bits 27 to 30: remotes 0 to 3
constexpr uint32_t kVoiceModeRemoteMask = 0x78000000u;
constexpr uint32_t kVoiceModeMain = 0x80000000u;

constexpr int kVoiceSilence = -904;    // tenths of a dB
constexpr int kVoiceFullVolume = 60;   // +6.0 dB, setVolume(1.0)
constexpr int kVoicePitchLimit = 7200; // cents either way

class CWiiVoice : public CVoice {
  public:
    CWiiVoice();
    ~CWiiVoice() override;

    bool submitSampleBuffer(void* data, int size, bool flag, void* consumedCallback, void* context) override;
    bool start() override;
    bool stop() override;
    bool pause(bool pause) override;
    bool setLoopMode(bool loop) override;
    bool getLoopMode() override { return mModeFlags & kVoiceModeLoop; }
    bool setSpatialMode(bool spatial) override;
    bool getSpatialMode() override { return mModeFlags & kVoiceModeSpatial; }
    bool getStreamMode() override { return mModeFlags & kVoiceModeStream; }
    bool setVolume(float volume) override;
    bool setFrequency(float frequency) override;
    bool setPosition(const CVector& position) override;
    bool setVelocity(const CVector&) override { return true; }
    bool setOrientation(const CMatrix&) override { return true; }
    bool setMinMaxDist(float minDist, float maxDist) override;
    bool setSpeakerVolumes(const float* volumes, int count) override;
    bool setPlaybackPosition(int) override { return true; }
    int getPlaybackPosition() override;
    uint32_t getState() override { return mStateFlags; }

    // Clears every member but the speaker volumes.
    void reset();
    bool allocate(CWiiSampleBuffer* buffer, bool stream);
    // Stops it, removes its sound and frees its hardware voice (interrupts disabled), then reset.
    void release();
    void process(float dt);
    void spatialize();
    // A stream's data ends at this nibble: the voice stops there instead of looping the ring.
    void endAt(uint32_t endNibble);
    static void voiceCallback(AXVPB* voice);

    uint32_t mModeFlags;
    uint32_t mStateFlags;
    float mSpeakerVolumes[5]; // remotes 0 to 3, then the main output
    AXVPB* mVpb;
    AXPBADDR mAddr;
    AXPBADPCM mAdpcm;
    AXPBADPCMLOOP mAdpcmLoop;
    AXART_SOUND mSound;
    AXART_VOLUME mVolumeArt;
    AXART_PITCH mPitchArt;
    AXART_3D m3DArt;
    AXART_RMT mRemoteArt;
    AXART_FADER mFaderArt;
    bool mDirty;
    float mMinDist;
    float mMaxDist;
    CVector mPosition;
    CWiiSampleBuffer* mBuffer;
    int mRingPosition;
    int mStreamedNibbles;
    int mCurrentBuffer;
    int mFinalBuffer;
    uint32_t mFinalEnd;
};
