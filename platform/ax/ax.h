// The console's audio library (AX) on the host: 96 voices mixed in software into 32 kHz stereo
// in audio frames of 96 samples, and four mono remote-speaker outputs at 6 kHz. Its data formats
// and laws are ours, documented in README.md beside this file.
//
// Audio frames fall due by the engine clock, one every 3 ms from AXInit on, through an alarm
// (os_alarm.h): on the virtual clock the thread that advances it mixes them, so a run gives the
// same bytes every time; on the real clock the platform's alarm thread does. Each frame runs the
// registered frame callback (at interrupt level), mixes the running voices with the settings
// then in force, adds the audio interface's DMA stream (ai.h) and hands the result to the
// output (ai.h). Every call here disables interrupts while it touches the voices, so the main
// thread and the frames never see each other half done.
//
// Addresses: sample memory lies in the memory banks. An ADPCM voice's addresses count nibbles:
// nibble address ÷ 2 is the byte's address on the host. A 16-bit PCM voice's count samples:
// address × 2 is the byte's address. The mixer reads only inside the banks: a voice whose
// range leaves them stops, with one report.
#pragma once

#include <cstdint>

constexpr uint16_t kAXUnityVolume = 0x8000;

constexpr int AX_MAX_VOICES = 96;
constexpr uint32_t AX_SAMPLE_RATE = 32000;
constexpr int AX_SAMPLES_PER_FRAME = 96;
constexpr int AX_RMT_CHANNELS = 4;
constexpr uint32_t AX_RMT_SAMPLE_RATE = 6000;
constexpr int AX_RMT_SAMPLES_PER_FRAME = 18;
constexpr int AX_RMT_BUFFER_SAMPLES = 240; // per remote; the oldest are dropped beyond it

enum { AX_PB_FORMAT_ADPCM = 0x00, AX_PB_FORMAT_PCM16 = 0x0A };
enum { AX_PB_STATE_STOP = 0, AX_PB_STATE_RUN = 1 };
enum { AX_PB_TYPE_NORMAL = 0, AX_PB_TYPE_STREAM = 1 };
enum { AX_MODE_STEREO = 0, AX_MODE_SURROUND = 1 };
constexpr uint32_t AX_PRIORITY_MAX = 31;

// The address block. The voice plays from currentAddress up to and including endAddress; then
// it goes on at loopAddress when loopFlag is set, else it stops.
struct AXPBADDR {
    uint16_t loopFlag;
    uint16_t format;
    uint32_t loopAddress;
    uint32_t endAddress;
    uint32_t currentAddress;
};

// The ADPCM decoder block: 8 coefficient pairs (signed 4.11), the gain (unused), the
// predictor/scale of the frame being decoded and the last two samples.
struct AXPBADPCM {
    uint16_t a[8][2];
    uint16_t gain;
    uint16_t pred_scale;
    uint16_t yn1;
    uint16_t yn2;
};

// What the decoder takes at the loop address: a normal voice takes all three, a stream voice
// (whose ring just goes on) only the predictor/scale.
struct AXPBADPCMLOOP {
    uint16_t loop_pred_scale;
    uint16_t loop_yn1;
    uint16_t loop_yn2;
};

// The voice's volume, 0x8000 = unity (1.15), applied before every output.
struct AXPBVE {
    uint16_t currentVolume;
    int16_t currentDelta; // unused: the mixer ramps from frame to frame itself
};

// The main-output sends, 0x8000 = unity. The host output is stereo; the mixing library (mix.h)
// folds surround into these two.
struct AXPBMIX {
    uint16_t vL;
    uint16_t vR;
};

// The remote sends: for remote n, vMain[n] at word 4n and vAux[n] at word 4n + 2 (0x8000 =
// unity; the other words are deltas, unused). Only the main sends are heard: no effects run.
struct AXPBRMTMIX {
    uint16_t words[16];
};

// The parameter block of one voice as the mixer keeps it.
struct AXPB {
    uint16_t state; // AX_PB_STATE_*; the mixer sets STOP when a voice runs off its end
    uint16_t type;  // AX_PB_TYPE_*
    AXPBADDR addr;
    AXPBADPCM adpcm;
    AXPBADPCMLOOP adpcmLoop;
    uint32_t srcRatio; // input samples per output sample, 16.16
    AXPBVE ve;
    AXPBMIX mix;
    uint16_t rmtOn;
    AXPBRMTMIX rmtMix;
};

struct AXVPB;
// Called (at interrupt level) when the library takes a voice away for a voice of higher priority.
typedef void (*AXVoiceCallback)(AXVPB* voice);

// One hardware voice. The fields are the library's; callers read pb.state and
// pb.addr.currentAddress with interrupts disabled and change the rest through the calls below.
struct AXVPB {
    uint32_t index;
    uint32_t priority; // 0 while free
    AXVoiceCallback callback;
    void* userContext;
    AXPB pb;
};

typedef void (*AXUserCallback)();
typedef void (*AXExceedCallback)(uint32_t cycles);

// ---- Start-up and frames ------------------------------------------------------------------
// Starts the frames with `voices` voices (at most 96); `memory` is the caller's block for the
// library, which the host does not need. A second call while running changes nothing.
void AXInitSpecifyMem(uint32_t voices, void* memory);
void AXInit();
// Stops the frames and frees every voice (without callbacks).
void AXQuit();
bool AXIsInit();
void AXSetMode(uint32_t mode); // AX_MODE_*; the host output stays stereo
uint32_t AXGetMode();
AXUserCallback AXRegisterCallback(AXUserCallback callback); // returns the previous one
AXExceedCallback AXRegisterExceedCallback(AXExceedCallback callback);
// The frame's cost in DSP cycles, from a fixed model (so runs stay identical), and the budget
// of one frame; a frame over budget calls the exceed callback.
uint32_t AXGetDspCycles();
uint32_t AXGetMaxDspCycles();

// ---- Voices -------------------------------------------------------------------------------
// A free voice, or the lowest-priority voice below `priority` (whose callback runs first), or
// null. The voice starts stopped, with unity volume, centre mix and a 1:1 rate.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, void* userContext);
void AXFreeVoice(AXVPB* voice);
void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr);
void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop);
void AXSetVoiceType(AXVPB* voice, uint16_t type);
void AXSetVoiceState(AXVPB* voice, uint16_t state);
// Changes while the voice runs: they take effect at the next sample the mixer reads.
void AXSetVoiceLoop(AXVPB* voice, uint16_t loop);
void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address);
void AXSetVoiceLoopAddr(AXVPB* voice, uint32_t address);
void AXSetVoiceCurrentAddr(AXVPB* voice, uint32_t address);
void AXSetVoiceSrcRatio(AXVPB* voice, float ratio); // 1/64 to 64
void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve);
void AXSetVoiceMix(AXVPB* voice, const AXPBMIX* mix);
void AXSetVoiceRmtOn(AXVPB* voice, uint16_t on);
void AXSetVoiceRmtMix(AXVPB* voice, const AXPBRMTMIX* mix);

// ---- Remote outputs -----------------------------------------------------------------------
// Samples waiting in every remote output (they advance together).
uint32_t AXRmtGetSamplesLeft();
// Copies up to `count` waiting samples of one remote without consuming them; returns how many.
uint32_t AXRmtGetSamples(int32_t channel, int16_t* buffer, uint32_t count);
// Consumes `count` samples (at most those waiting) of every remote output.
uint32_t AXRmtAdvancePtr(uint32_t count);

// ---- Master volume ------------------------------------------------------------------------
// The main output's master volume (0x8000 unity); the home-button menu lowers it while it runs.
uint16_t AXGetMasterVolume();
void AXSetMasterVolume(uint16_t volume);

// ---- Host side ----------------------------------------------------------------------------
// Mixes one audio frame now, whatever the clock (benchmarks and tests of the mixer alone);
// the frame's stereo samples are copied to `out` when given (96 × 2).
void AXHostRunFrame(int16_t* out);
// Whether the mixer may decode ADPCM voices in vector lanes where the processor has them (on by
// default); off, each voice is decoded alone. Both give the same samples: tests compare them.
void AXHostSetDecodeLanes(bool on);
// Audio frames mixed since AXInit.
uint64_t AXHostFramesMixed();
// Voice `index` (0 to 95), for the libraries above AX.
AXVPB* AXHostVoice(uint32_t index);
