// The audio library's voices, audio frames and remote outputs (see ax.h).
#include "platform/ax/ax.h"

#include "platform/ax/ai.h"
#include "platform/ax/ax_render.h"
#include "platform/os/os_alarm.h"
#include "platform/os/os_thread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The cost model of one frame in DSP cycles, and the budget: 3 ms at 81 MHz.
constexpr uint32_t kFrameCycles = 3000;
// A full set of 96 voices comes to 3000 + 96 × 2200 = 214200 cycles, inside the budget of 243000.
constexpr uint32_t kVoiceCycles = 2200;
constexpr uint32_t kMaxDspCycles = 243000;

// The library's state outside the voices and the remote rings. It is shared between the callers
// and the alarm's frames, so it is touched with interrupts disabled.
struct SAXState {
    bool running = false;
    uint32_t voiceCount = 0;
    uint32_t mode = AX_MODE_STEREO;
    AXUserCallback callback = nullptr;
    AXExceedCallback exceedCallback = nullptr;
    uint32_t cycles = 0;
    OSTime frameBase = 0; // the clock when frame 0 began
    uint64_t frames = 0;  // frames mixed since AXInit
    OSAlarm alarm;
    // Set while runFrame works, so that a frame asked for from inside a callback is refused.
    bool inFrame = false;
};

SAXState ourAX;
AXVPB ourVoices[AX_MAX_VOICES];
SAXVoiceRender ourRender[AX_MAX_VOICES];
// Kept outside SAXState and left alone by AXInit and AXQuit: a volume set before a restart still
// holds after it.
uint16_t ourMasterVolume = kAXUnityVolume;

// The remote outputs: one ring per remote, all advancing together.
int16_t ourRemoteRing[AX_RMT_CHANNELS][AX_RMT_BUFFER_SAMPLES];
uint32_t ourRemoteRead = 0; // index of the oldest waiting sample
// Samples waiting in each ring, 0 to 240. The write position is not stored: it is the read index
// plus this count, wrapped.
uint32_t ourRemoteCount = 0;

// The clock time at which frame `n` has been played.
OSTime frameTime(uint64_t n) {
    // The time is worked out from the whole count of frames, rounded up once, so rounding does not
    // pile up from frame to frame.
    const uint64_t perFrame = uint64_t(AX_SAMPLES_PER_FRAME) * uint64_t(OS_TIMER_CLOCK);
    return ourAX.frameBase + OSTime((n * perFrame + AX_SAMPLE_RATE - 1) / AX_SAMPLE_RATE);
}

// Zeroing makes the voice free (priority 0) and stopped, and drops its callback. The index comes
// by value, so a caller may pass the voice's own index although the memset wipes it.
void resetVoice(AXVPB& v, uint32_t index) {
    std::memset(&v, 0, sizeof v);
    v.index = index;
    v.pb.srcRatio = 0x10000;
    v.pb.ve.currentVolume = kAXUnityVolume;
    // Centre, at the constant-power law's -3 dB each side.
    v.pb.mix.vL = v.pb.mix.vR = 0x5A82;
    ourRender[index] = SAXVoiceRender{};
}

// 0x8000 gives 1.0 and 0xFFFF just under 2.0, so a volume may amplify as well as attenuate.
float unit(uint16_t v) {
    return float(v) * (1.0f / 32768.0f);
}

// 96 samples at 32 kHz into 18 at 6 kHz: each output averages the inputs it covers, thirds of a
// sample counted exactly (96 × 3 = 18 × 16).
void decimateRemote(const float* in, int16_t* out) {
    float sum[AX_RMT_SAMPLES_PER_FRAME] = {};
    for (int i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        int from = 3 * i;
        int bin = from / 16;
        // How many of this input's three thirds fall in its first output. Input 5 covers thirds 15
        // to 17: min(18, 16) - 15 = 1 goes to output 0 and the other two to output 1.
        int inBin = std::min(from + 3, 16 * (bin + 1)) - from;
        sum[bin] += in[i] * float(inBin);
        // The last input, 95, starts at third 285 and ends exactly at 288, the end of output 17,
        // so bin + 1 stays inside the array.
        if (inBin < 3) {
            sum[bin + 1] += in[i] * float(3 - inBin);
        }
    }
    for (int j = 0; j < AX_RMT_SAMPLES_PER_FRAME; ++j) {
        // Each output gathered 16 thirds, so a sixteenth of the sum is the average.
        float v = std::nearbyint(sum[j] * (1.0f / 16.0f));
        out[j] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
}

// Every ring gets 18 samples a frame, silence where a remote had no sound. That keeps the four in
// step, so one read index and one count serve them all.
void pushRemote(const SAXBuses& buses) {
    int16_t samples[AX_RMT_CHANNELS][AX_RMT_SAMPLES_PER_FRAME];
    for (int n = 0; n < AX_RMT_CHANNELS; ++n) {
        if (buses.remoteUsed[n]) {
            decimateRemote(buses.remote[n], samples[n]);
        } else {
            std::memset(samples[n], 0, sizeof samples[n]);
        }
    }
    for (int j = 0; j < AX_RMT_SAMPLES_PER_FRAME; ++j) {
        if (ourRemoteCount == AX_RMT_BUFFER_SAMPLES) {
            // Nobody drains them: the oldest go.
            ourRemoteRead = (ourRemoteRead + 1) % AX_RMT_BUFFER_SAMPLES;
            --ourRemoteCount;
        }
        // With the read index at 230 and 20 samples waiting, the next goes to 250 % 240 = 10.
        uint32_t at = (ourRemoteRead + ourRemoteCount) % AX_RMT_BUFFER_SAMPLES;
        for (int n = 0; n < AX_RMT_CHANNELS; ++n) {
            ourRemoteRing[n][at] = samples[n][j];
        }
        ++ourRemoteCount;
    }
}

// One audio frame, interrupts disabled: the callback, the voices, the DMA stream, the output.
void runFrame(int16_t* copy) {
    // A callback that asks for another frame ends up here: nothing is mixed and `copy` is left as
    // it was.
    if (ourAX.inFrame) {
        return;
    }
    ourAX.inFrame = true;
    // Runs before any voice is looked at, so what the callback changes is heard in this same
    // frame.
    if (ourAX.callback) {
        ourAX.callback();
    }
    SAXBuses buses;
    std::memset(&buses, 0, sizeof buses);
    const float master = unit(ourMasterVolume);
    SAXVoiceMix mixes[AX_MAX_VOICES];
    uint32_t running = 0;
    for (uint32_t i = 0; i < ourAX.voiceCount; ++i) {
        AXVPB& v = ourVoices[i];
        if (v.priority == 0 || v.pb.state != AX_PB_STATE_RUN) {
            continue;
        }
        // Running voices are packed at the front of the array, whatever their index; the renderer
        // gets their number, and the cost model uses it too.
        SAXVoiceMix& m = mixes[running++];
        const float ve = unit(v.pb.ve.currentVolume);
        m.voice = &v;
        m.render = &ourRender[i];
        // At unity volumes and the centre mix this is 1 × 23170 / 32768 × 1, about 0.707.
        m.gainL = ve * unit(v.pb.mix.vL) * master;
        m.gainR = ve * unit(v.pb.mix.vR) * master;
        for (int n = 0; n < AX_RMT_CHANNELS; ++n) {
            // The master volume is left out here: it turns down the main output and not the
            // remotes.
            m.remote[n] = v.pb.rmtOn ? ve * unit(v.pb.rmtMix.words[4 * n]) : 0.0f;
        }
    }
    axRenderVoices(mixes, int(running), buses);
    pushRemote(buses);

    int16_t dma[2 * AX_SAMPLES_PER_FRAME];
    AIHostPullDMA(dma, AX_SAMPLES_PER_FRAME);
    int16_t out[2 * AX_SAMPLES_PER_FRAME];
    for (int k = 0; k < AX_SAMPLES_PER_FRAME; ++k) {
        // The DMA stream joins after the master volume, which therefore does not scale it. The
        // clamp comes after the sum: 30000 + 10000 gives 32767 instead of wrapping.
        float l = std::nearbyint(buses.left[k]) + float(dma[2 * k]);
        float r = std::nearbyint(buses.right[k]) + float(dma[2 * k + 1]);
        out[2 * k] = int16_t(std::clamp(l, -32768.0f, 32767.0f));
        out[2 * k + 1] = int16_t(std::clamp(r, -32768.0f, 32767.0f));
    }
    AIHostWriteOutput(out, AX_SAMPLES_PER_FRAME);
    if (copy) {
        std::memcpy(copy, out, sizeof out);
    }

    // Counted before mixing, so a voice that ends within this frame still costs its full share.
    // Ten voices make 25000.
    ourAX.cycles = kFrameCycles + kVoiceCycles * running;
    if (ourAX.cycles > kMaxDspCycles && ourAX.exceedCallback) {
        ourAX.exceedCallback(ourAX.cycles);
    }
    ++ourAX.frames;
    ourAX.inFrame = false;
}

void frameAlarm(OSAlarm*, OSContext*) {
    if (!ourAX.running) {
        return;
    }
    runFrame(nullptr);
    OSTime now = OSGetTime();
    // The frame just mixed is already counted, so frames + 1 is the next one due. A lag of up to
    // half a second keeps the base, and the due times stay in the past until the frames have
    // caught up.
    if (now - frameTime(ourAX.frames + 1) > OS_TIMER_CLOCK / 2) {
        // The clock leapt (the alarms caught up at most a second): the frames start again from
        // here rather than mix all that went by.
        ourAX.frameBase = now - (frameTime(ourAX.frames) - ourAX.frameBase);
    }
    // The due time comes from the base and not from now, so an alarm that runs late does not delay
    // the frames after it.
    OSSetAbsAlarm(&ourAX.alarm, frameTime(ourAX.frames + 1), frameAlarm);
}

// Tests only that the pointer lies within the voice array; a free voice passes too.
bool validVoice(const AXVPB* voice) {
    return voice && voice >= ourVoices && voice < ourVoices + AX_MAX_VOICES;
}

} // namespace

void AXInitSpecifyMem(uint32_t voices, void*) {
    OSInterruptGuard off;
    if (ourAX.running) {
        return;
    }
    ourAX.running = true;
    ourAX.voiceCount = std::min<uint32_t>(voices, AX_MAX_VOICES);
    // All 96 are reset, even with fewer in use, because AXHostVoice hands out any of them and each
    // needs its index.
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
        resetVoice(ourVoices[i], i);
    }
    ourRemoteRead = ourRemoteCount = 0;
    ourAX.cycles = 0;
    ourAX.frames = 0;
    ourAX.frameBase = OSGetTime();
    AIHostSetDMAPulled(true);
    OSCreateAlarm(&ourAX.alarm);
    OSSetAbsAlarm(&ourAX.alarm, frameTime(1), frameAlarm);
}

void AXInit() {
    AXInitSpecifyMem(AX_MAX_VOICES, nullptr);
}

void AXQuit() {
    OSInterruptGuard off;
    if (!ourAX.running) {
        return;
    }
    OSCancelAlarm(&ourAX.alarm);
    ourAX.running = false;
    // Registered callbacks end here, while AXInit leaves them as they are: one registered before
    // the start is kept, but after a restart it must be registered again.
    ourAX.callback = nullptr;
    ourAX.exceedCallback = nullptr;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
        resetVoice(ourVoices[i], i);
    }
    ourRemoteRead = ourRemoteCount = 0;
    AIHostSetDMAPulled(false);
}

bool AXIsInit() {
    OSInterruptGuard off;
    return ourAX.running;
}

void AXSetMode(uint32_t mode) {
    OSInterruptGuard off;
    ourAX.mode = mode;
}

uint32_t AXGetMode() {
    OSInterruptGuard off;
    return ourAX.mode;
}

AXUserCallback AXRegisterCallback(AXUserCallback callback) {
    OSInterruptGuard off;
    AXUserCallback previous = ourAX.callback;
    ourAX.callback = callback;
    return previous;
}

AXExceedCallback AXRegisterExceedCallback(AXExceedCallback callback) {
    OSInterruptGuard off;
    AXExceedCallback previous = ourAX.exceedCallback;
    ourAX.exceedCallback = callback;
    return previous;
}

uint32_t AXGetDspCycles() {
    OSInterruptGuard off;
    return ourAX.cycles;
}

uint32_t AXGetMaxDspCycles() {
    return kMaxDspCycles;
}

AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, void* userContext) {
    OSInterruptGuard off;
    if (!ourAX.running || priority == 0) {
        return nullptr;
    }
    // Clamped before the comparison below, so a request above 31 cannot take a voice held at 31.
    priority = std::min(priority, AX_PRIORITY_MAX);
    AXVPB* chosen = nullptr;
    for (uint32_t i = 0; i < ourAX.voiceCount && !chosen; ++i) {
        if (ourVoices[i].priority == 0) {
            chosen = &ourVoices[i];
        }
    }
    if (!chosen) {
        // Taken from the lowest priority below the caller's, whose owner learns of it first.
        for (uint32_t i = 0; i < ourAX.voiceCount; ++i) {
            AXVPB& v = ourVoices[i];
            // Strictly lower only: an equal priority keeps its voice, and among equals the lowest
            // index is taken. With voices at 5, 3 and 3, a request at 4 takes the second.
            if (v.priority < priority && (!chosen || v.priority < chosen->priority)) {
                chosen = &v;
            }
        }
        if (!chosen) {
            return nullptr;
        }
        // The owner's callback still sees the voice with its old settings; the reset comes after
        // it.
        if (chosen->callback) {
            chosen->callback(chosen);
        }
    }
    resetVoice(*chosen, chosen->index);
    chosen->priority = priority;
    chosen->callback = callback;
    chosen->userContext = userContext;
    return chosen;
}

void AXFreeVoice(AXVPB* voice) {
    OSInterruptGuard off;
    if (validVoice(voice)) {
        resetVoice(*voice, voice->index);
    }
}

void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr) {
    OSInterruptGuard off;
    if (validVoice(voice) && addr) {
        voice->pb.addr = *addr;
        // A new start: the resampler takes its first sample afresh.
        ourRender[voice->index].primed = false;
        ourRender[voice->index].reported = false;
    }
}

void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm) {
    OSInterruptGuard off;
    if (validVoice(voice) && adpcm) {
        // This replaces the decoder's running state too, the predictor/scale and the last two
        // samples, not just the coefficients.
        voice->pb.adpcm = *adpcm;
    }
}

void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop) {
    OSInterruptGuard off;
    if (validVoice(voice) && loop) {
        voice->pb.adpcmLoop = *loop;
    }
}

void AXSetVoiceType(AXVPB* voice, uint16_t type) {
    OSInterruptGuard off;
    if (validVoice(voice)) {
        voice->pb.type = type;
    }
}

void AXSetVoiceState(AXVPB* voice, uint16_t state) {
    OSInterruptGuard off;
    if (validVoice(voice)) {
        // Anything but RUN is stored as STOP, since a frame mixes a voice only when its state
        // equals RUN.
        voice->pb.state = state == AX_PB_STATE_RUN ? uint16_t(AX_PB_STATE_RUN) : uint16_t(AX_PB_STATE_STOP);
    }
}

void AXSetVoiceLoop(AXVPB* voice, uint16_t loop) {
    OSInterruptGuard off;
    if (validVoice(voice)) {
        voice->pb.addr.loopFlag = loop ? 1 : 0;
    }
}

void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address) {
    OSInterruptGuard off;
    if (validVoice(voice)) {
        // An end set behind the cursor is not missed: the decoder takes one more sample, then
        // loops or stops.
        voice->pb.addr.endAddress = address;
    }
}

void AXSetVoiceLoopAddr(AXVPB* voice, uint32_t address) {
    OSInterruptGuard off;
    if (validVoice(voice)) {
        voice->pb.addr.loopAddress = address;
    }
}

void AXSetVoiceCurrentAddr(AXVPB* voice, uint32_t address) {
    OSInterruptGuard off;
    if (validVoice(voice)) {
        // Only the cursor moves. An ADPCM voice reads a new predictor/scale just when the cursor
        // stands on a frame's header (the low four bits 0 or 1); set anywhere else, it decodes
        // with the one in its block until the next header.
        voice->pb.addr.currentAddress = address;
        ourRender[voice->index].primed = false;
    }
}

void AXSetVoiceSrcRatio(AXVPB* voice, float ratio) {
    OSInterruptGuard off;
    if (validVoice(voice)) {
        ratio = std::clamp(ratio, 1.0f / 64.0f, 64.0f);
        // 1.5 becomes 98304, and the limits become 1024 and 4194304, so the step never reaches
        // zero.
        voice->pb.srcRatio = uint32_t(std::lround(double(ratio) * 65536.0));
    }
}

void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve) {
    OSInterruptGuard off;
    if (validVoice(voice) && ve) {
        voice->pb.ve = *ve;
    }
}

void AXSetVoiceMix(AXVPB* voice, const AXPBMIX* mix) {
    OSInterruptGuard off;
    if (validVoice(voice) && mix) {
        voice->pb.mix = *mix;
    }
}

void AXSetVoiceRmtOn(AXVPB* voice, uint16_t on) {
    OSInterruptGuard off;
    if (validVoice(voice)) {
        voice->pb.rmtOn = on ? 1 : 0;
    }
}

void AXSetVoiceRmtMix(AXVPB* voice, const AXPBRMTMIX* mix) {
    OSInterruptGuard off;
    if (validVoice(voice) && mix) {
        voice->pb.rmtMix = *mix;
    }
}

uint32_t AXRmtGetSamplesLeft() {
    OSInterruptGuard off;
    return ourRemoteCount;
}

uint32_t AXRmtGetSamples(int32_t channel, int16_t* buffer, uint32_t count) {
    OSInterruptGuard off;
    if (channel < 0 || channel >= AX_RMT_CHANNELS || !buffer) {
        return 0;
    }
    count = std::min(count, ourRemoteCount);
    for (uint32_t i = 0; i < count; ++i) {
        buffer[i] = ourRemoteRing[channel][(ourRemoteRead + i) % AX_RMT_BUFFER_SAMPLES];
    }
    return count;
}

// Meant to follow AXRmtGetSamples, once for all remotes after each has been read. A frame mixed
// between the two calls may drop the oldest samples of a full ring, and the advance then starts
// from later ones.
uint32_t AXRmtAdvancePtr(uint32_t count) {
    OSInterruptGuard off;
    count = std::min(count, ourRemoteCount);
    ourRemoteRead = (ourRemoteRead + count) % AX_RMT_BUFFER_SAMPLES;
    ourRemoteCount -= count;
    return count;
}

uint16_t AXGetMasterVolume() {
    return ourMasterVolume;
}

void AXSetMasterVolume(uint16_t volume) {
    OSInterruptGuard off;
    ourMasterVolume = volume;
}

// Works whether or not the library is running. The frame is counted like any other, so while the
// alarm runs, the due time it sets next lies one frame later.
void AXHostRunFrame(int16_t* out) {
    OSInterruptGuard off;
    runFrame(out);
}

uint64_t AXHostFramesMixed() {
    OSInterruptGuard off;
    return ourAX.frames;
}

// Any index below 96 is accepted, also beyond the number of voices AXInitSpecifyMem was given;
// those are never mixed.
AXVPB* AXHostVoice(uint32_t index) {
    return index < uint32_t(AX_MAX_VOICES) ? &ourVoices[index] : nullptr;
}
