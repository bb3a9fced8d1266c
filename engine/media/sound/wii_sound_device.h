// The console's sound device: sample data in a 4 MB heap in MEM2, played on the audio
// library's hardware voices (platform/ax), placed in space with its articulation library, with
// the remote controllers' speakers fed by a periodic alarm.
//
// Nibble addresses: the audio library addresses ADPCM data in 4-bit units; a nibble address is
// twice the byte address in 32 bits, made by nibbleAddress, which stops the program for memory
// whose doubled address would not fit.
#pragma once

#include "engine/files/stream/async_load_manager.h"
#include "engine/media/sound/sample_cache.h"
#include "engine/media/sound/sound_device.h"
#include "engine/media/sound/wii_voice.h"
#include "platform/ax/wenc.h"
#include "platform/os/os_alarm.h"

#include <cstdint>

class CRemoteHeap;

constexpr int kMaxVoices = 96;
constexpr int kSampleHeapSize = 0x400000;
constexpr int kAXMemorySize = 71424;
constexpr int kStreamingBufferSize = 32768; // one buffer of a stream's ring
constexpr int kStreamingBufferCount = 2;    // buffers of a long stream's ring
constexpr int kSpeakerSamples = 40;         // one speaker packet's samples
// The speaker alarm's period: 6,666,667 ns, 40 samples at 6 kHz.
constexpr OSTime kSpeakerAlarmPeriod = OSTime(6666667LL * OS_TIMER_CLOCK / 1000000000LL);

// The one conversion of a processor address to a nibble address.
uint32_t nibbleAddress(const void* p);

// The console SDK's DSP-ADPCM header, in host order.
struct DSPADPCM {
    uint32_t num_samples;
    uint32_t num_adpcm_nibbles;
    uint32_t sample_rate;
    uint16_t loop_flag;
    uint16_t format;
    uint32_t sa; // loop start, in nibbles from the data's start
    uint32_t ea; // end
    uint32_t ca;
    uint16_t coef[16];
    uint16_t gain;
    uint16_t ps;
    uint16_t yn1;
    uint16_t yn2;
    uint16_t lps;
    uint16_t lyn1;
    uint16_t lyn2;
    uint16_t pad[11];
};

class CWiiSampleBuffer : public CSampleBuffer {
  public:
    CWiiSampleBuffer();
    ~CWiiSampleBuffer() override;
    int beginSampleLoad(const SFileInfo* file, int fileOffset, int size, int destOffset,
                        SSampleAsyncLoadInfo* info) override;
    int beginSampleLoad(CInStream& stream, int size) override;
    uint32_t getState() override { return mState; }

    // Data from the sample heap for the format; false with a message.
    bool allocate(CSampleFormat* format, int size);
    // Cancels a read in flight, frees the data and clears every member.
    void clear();
    // The nibble range of ring buffer `index` (the whole ring when index < 0); `adjust` skips
    // the first frame's header nibbles and ends on the last nibble. The whole ring is the
    // buffer's own size: one buffer of a short stream, two of a long one.
    void getNibbles(uint32_t* start, uint32_t* end, bool adjust, int index) const;
    bool isFree() const { return !mData && !mVoice; }

    static void loadComplete(SActiveLoadRequest* request);

    CSampleFormat mFormat;
    int mSize;
    uint8_t* mData;
    uint32_t mState;
    DSPADPCM mAdpcm;
    CWiiVoice* mVoice;
    SSampleAsyncLoadInfo mLoadInfo;
    SAsyncLoadRequest mRequest;
    int mRequestId;
};

class CWiiSoundDevice : public CSoundDevice {
  public:
    CWiiSoundDevice();
    bool init() override;
    void kill() override;
    void process(float dt) override;
    void setListenerCount(int count) override;
    void setListenerEnabled(bool enabled, int index) override;
    void setListener(const CVector* position, const CVector* velocity, const CMatrix* orientation, int index) override;
    CSampleBuffer* allocateSample(CSampleFormat* format, int size, bool stream) override;
    void releaseSample(CSampleBuffer* buffer) override;
    CVoice* allocateVoice(CSampleBuffer* buffer, bool stream, bool flag) override;
    void releaseVoice(CVoice* voice) override;
    void setMasterReverb(int) override {}
    void renderDebug(CDisplayList* list) override;
    void getMemoryUsage(int* voiceBytes, int* bufferBytes, int* heapUsed, int* heapSize, int* streamUsed,
                        int* streamSize) override;

    int mListenerCount;
    SSoundListener mListeners[kMaxListeners];
    bool mListenerChanged;

    // The device's state beside the object.
    static CWiiSampleBuffer samples[kMaxSamples];
    static CWiiVoice voices[kMaxVoices];
    static CRemoteHeap sampleHeap;
    static void* sampleHeapPtr;
    static void* axMemoryPtr;
    static int axMemorySize;
    static uint32_t lastExceedCycles;
    static uint32_t maxExceedCycles;

    // The remote speakers.
    struct SSpeakerInfo {
        WENCInfo encoder;
        uint32_t firstPacket;
        int16_t samples[kSpeakerSamples];
    };
    static bool speakerAlarmIsEnabled;
    static OSAlarm SpeakerAlarm;
    static uint32_t lastRemoteChannels; // bit 27 + n: remote n has a live routed voice
    static SSpeakerInfo speakerInfo[4];

    static void startSpeakerAlarm();
    static void stopSpeakerAlarm();
    // Switches speakers on and off for the new mask of routed remotes.
    static void switchSpeakers(uint32_t mask);
    static void wiimoteOnCallback(int32_t controller, int32_t result);
    static void updateRemoteSpeakers(OSAlarm* alarm, OSContext* context);
    static void audioFrameCallback();
    static void exceedCallback(uint32_t cycles);
};

extern CWiiSoundDevice wiiSoundDevice;
