// The sound device's abstract interface: sample buffers, voices and listeners as the sample
// cache, the stream manager and cue instances see them. The console device (wii_sound_device.h)
// implements it over the platform's audio libraries; the debug drawing helpers have their bodies
// here, shared by every device.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

#include <cstdint>

class CBitFont;
class CDisplayList;
class CInStream;
class CSampleFormat;
struct SFileInfo;

// What a stream read tells the buffer it fills (the stream manager fills one for every read).
struct SSampleAsyncLoadInfo {
    void (*mLoadedCallback)(void* context) = nullptr;
    void (*mConsumedCallback)(void* context) = nullptr;
    void* mContext = nullptr;
    int mTotalBytes = 0; // the sample's data size
    bool mFinal = false; // this read ends the sample and the stream does not loop
};

// Results of a sample load.
enum ESampleLoadResult { eSampleLoad_Loaded = 0, eSampleLoad_Started = 1, eSampleLoad_Failed = 2 };

// Bits of a buffer's state.
constexpr uint32_t kSampleBufferLoading = 0x2;
constexpr uint32_t kSampleBufferLoaded = 0x4;

class CSampleBuffer {
  public:
    virtual ~CSampleBuffer();
    // Asynchronous with `info` (1 started, 2 refused), synchronous without (0 loaded, 2 failed).
    virtual int beginSampleLoad(const SFileInfo* file, int fileOffset, int size, int destOffset,
                                SSampleAsyncLoadInfo* info) = 0;
    virtual int beginSampleLoad(CInStream& stream, int size) = 0;
    virtual uint32_t getState() = 0;
};

// Bits of a voice's state.
constexpr uint32_t kVoiceAllocated = 0x1;
constexpr uint32_t kVoiceSubmitted = 0x2;
constexpr uint32_t kVoiceStartPending = 0x4;
constexpr uint32_t kVoiceStarted = 0x8;
constexpr uint32_t kVoicePaused = 0x10;
constexpr uint32_t kVoiceStopped = 0x40;

class CVoice {
  public:
    virtual ~CVoice();
    virtual bool submitSampleBuffer(void* data, int size, bool flag, void* consumedCallback, void* context) = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual bool pause(bool pause) = 0;
    virtual bool setLoopMode(bool loop) = 0;
    virtual bool getLoopMode() = 0;
    virtual bool setSpatialMode(bool spatial) = 0;
    virtual bool getSpatialMode() = 0;
    virtual bool getStreamMode() = 0;
    virtual bool setVolume(float volume) = 0;       // 1.0 is +6 dB
    virtual bool setFrequency(float frequency) = 0; // a rate factor: 2.0 an octave up
    virtual bool setPosition(const CVector& position) = 0;
    virtual bool setVelocity(const CVector& velocity) = 0;
    virtual bool setOrientation(const CMatrix& orientation) = 0;
    virtual bool setMinMaxDist(float minDist, float maxDist) = 0;
    // Remotes 0 to 3, then the main output; five are read whatever the count.
    virtual bool setSpeakerVolumes(const float* volumes, int count) = 0;
    virtual bool setPlaybackPosition(int position) = 0;
    virtual int getPlaybackPosition() = 0;
    virtual uint32_t getState() = 0;
};

// Reverb kinds: the table pairs the names with the values for the script machine.
enum EReverbType { eReverbType_None = 0, eReverbType_Lobby = 1 };
extern const char* const reverbTypeNames[2];
struct SReverbTypeEntry {
    const char* mName;
    int mValue;
};
extern SReverbTypeEntry kReverbTypeEnum[2];

struct SSoundListener {
    bool mEnabled = false;
    CVector mPosition;
    CVector mVelocity;
    CMatrix mOrientation;
    void reset(bool enabled);
};

constexpr int kMaxListeners = 8;

class CSoundDevice {
  public:
    virtual ~CSoundDevice();
    virtual bool init() = 0;
    virtual void kill() = 0;
    virtual void process(float dt) = 0;
    virtual void setListenerCount(int count) = 0;
    virtual void setListenerEnabled(bool enabled, int index) = 0;
    virtual void setListener(const CVector* position, const CVector* velocity, const CMatrix* orientation,
                             int index) = 0;
    virtual CSampleBuffer* allocateSample(CSampleFormat* format, int size, bool stream) = 0;
    virtual void releaseSample(CSampleBuffer* buffer) = 0;
    virtual CVoice* allocateVoice(CSampleBuffer* buffer, bool stream, bool flag) = 0;
    virtual void releaseVoice(CVoice* voice) = 0;
    virtual void setMasterReverb(int reverbType) = 0;
    virtual void renderDebug(CDisplayList* list) = 0;
    // Debug text, gauge and box: into the display list at layer 10000, or drawn at once without one.
    virtual void renderText(CDisplayList* list, int x, int y, CBitFont* font, unsigned colour, unsigned flags,
                            const char* format, ...) __attribute__((format(printf, 8, 9)));
    virtual void renderGauge(CDisplayList* list, int x0, int y0, int x1, int y1, float fraction, unsigned colour);
    virtual void renderBox(CDisplayList* list, int x0, int y0, int x1, int y1, unsigned colour);
    virtual void getMemoryUsage(int* voiceBytes, int* bufferBytes, int* heapUsed, int* heapSize, int* streamUsed,
                                int* streamSize) = 0;
};

extern CSoundDevice* gSoundDevice;
