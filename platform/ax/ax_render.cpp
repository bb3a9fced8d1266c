// The mixer's inner loop (see ax_render.h): each voice's checks, its input decoded
// (ax_decode.h), linear resampling and the gain ramps.
#include "platform/ax/ax_render.h"

#include "platform/ax/ax_decode.h"
#include "platform/os/os.h"

#include <algorithm>
#include <cstring>

namespace {

// Input samples one frame can need: 96 outputs at the highest ratio (64), the sample the frame
// stands on and the next one on.
constexpr int kMaxInput = AX_SAMPLES_PER_FRAME * 64 + 2;
// The same for a voice its lanes decode.
constexpr int kLaneInput = kAXLaneSamples + 2;

// The bytes the voice may read from here on: its cursor (or loop start, when looping) to its end.
bool rangeInBanks(const AXPB& pb) {
    uint32_t lo = pb.addr.currentAddress;
    if (pb.addr.loopFlag) {
        lo = std::min(lo, pb.addr.loopAddress);
    }
    uint32_t hi = std::max(pb.addr.endAddress, pb.addr.currentAddress);
    uint64_t first, last;
    if (pb.addr.format == AX_PB_FORMAT_PCM16) {
        first = uint64_t(lo) * 2;
        last = uint64_t(hi) * 2 + 1;
    } else {
        first = (lo & ~15u) >> 1;
        last = hi >> 1;
    }
    return last < (uint64_t(1) << 32) &&
           OSHostIsBankRange(reinterpret_cast<const void*>(uintptr_t(first)), uint32_t(last - first + 1));
}

// Eight outputs a step in vector lanes: each lane does the scalar law's own operations in its
// order (the interpolation, then each bus plus the sample times its gain), so the sums are the
// scalar loop's to the bit. The compiler does not vectorise the loop at our optimisation level
// (the inputs are picked by position); on x86 an AVX2 build of it is chosen at load time where
// the processor has it.
typedef float MixLanes __attribute__((vector_size(32)));
typedef int32_t MixIntLanes __attribute__((vector_size(32)));
typedef uint32_t MixPosLanes __attribute__((vector_size(32)));
constexpr int kMixLanes = 8;
static_assert(AX_SAMPLES_PER_FRAME % kMixLanes == 0, "whole steps of lanes");

#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void resampleIntoBuses(const int16_t* input, uint32_t frac, uint32_t ratio, const float* gainsL, const float* gainsR,
                       float* left, float* right, float* mono) {
    // Positions stay below 2^32: at most 0xFFFF + 95 × 64 × 65536.
    MixPosLanes pos;
    for (int l = 0; l < kMixLanes; ++l) {
        pos[l] = frac + uint32_t(l) * ratio;
    }
    const uint32_t stride = uint32_t(kMixLanes) * ratio;
    for (int k = 0; k < AX_SAMPLES_PER_FRAME; k += kMixLanes, pos += stride) {
        const MixPosLanes at = pos >> 16;
        const MixLanes f = __builtin_convertvector(MixIntLanes(pos & 0xFFFF), MixLanes) * (1.0f / 65536.0f);
        // The samples either side of each position, read as one word: the earlier in its low half.
        MixIntLanes pair;
        for (int l = 0; l < kMixLanes; ++l) {
            uint32_t word;
            std::memcpy(&word, input + at[l], sizeof word);
            pair[l] = int32_t(word);
        }
        const MixLanes a = __builtin_convertvector((pair << 16) >> 16, MixLanes);
        const MixLanes b = __builtin_convertvector(pair >> 16, MixLanes);
        const MixLanes v = a + (b - a) * f;
        MixLanes gl, gr, busL, busR;
        std::memcpy(&gl, gainsL + k, sizeof gl);
        std::memcpy(&gr, gainsR + k, sizeof gr);
        std::memcpy(&busL, left + k, sizeof busL);
        std::memcpy(&busR, right + k, sizeof busR);
        busL += v * gl;
        busR += v * gr;
        std::memcpy(left + k, &busL, sizeof busL);
        std::memcpy(right + k, &busR, sizeof busR);
        std::memcpy(mono + k, &v, sizeof v);
    }
}

// The gains of each output sample, ramped from `from` by `step` a sample: the running float sum
// of the scalar law, one rounding a step. A step of 0 leaves one value throughout.
void rampGains(float from, float step, float* gains) {
    if (step == 0.0f) {
        const float g = from + step;
        for (int k = 0; k < AX_SAMPLES_PER_FRAME; ++k) {
            gains[k] = g;
        }
        return;
    }
    float g = from;
    for (int k = 0; k < AX_SAMPLES_PER_FRAME; ++k) {
        g += step;
        gains[k] = g;
    }
}

// A voice's frame between its checks and its mixing.
struct SAXVoiceWork {
    SAXVoiceMix* mix;
    bool live;   // in range and primed: it is decoded and mixed
    bool inLane; // decoded in the lanes, into `lane`
    uint32_t ratio;
    uint64_t endPos;
    int needed; // input samples the frame takes after the one it stands on
    int got;
    int16_t* input;
    int16_t lane[kLaneInput];
};

// The checks and the first sample of a voice; what the frame will read.
void prepareVoice(SAXVoiceMix& m, SAXVoiceWork& w) {
    w.mix = &m;
    w.live = false;
    w.inLane = false;
    AXPB& pb = m.voice->pb;
    SAXVoiceRender& render = *m.render;
    if ((pb.addr.format != AX_PB_FORMAT_ADPCM && pb.addr.format != AX_PB_FORMAT_PCM16) || !rangeInBanks(pb)) {
        if (!render.reported) {
            render.reported = true;
            OSReport("AX: voice %u reads outside the memory banks or in an unknown format (0x%x, %08x..%08x); "
                     "stopped\n",
                     m.voice->index, pb.addr.format, pb.addr.currentAddress, pb.addr.endAddress);
        }
        pb.state = AX_PB_STATE_STOP;
        return;
    }
    if (!render.primed) {
        if (axDecode(pb, &render.last, 1) < 1) {
            return;
        }
        render.primed = true;
        render.frac = 0;
        render.gainL = m.gainL;
        render.gainR = m.gainR;
    }
    w.live = true;
    w.ratio = std::clamp<uint32_t>(pb.srcRatio, 0x400, 0x400000);
    w.endPos = uint64_t(render.frac) + uint64_t(w.ratio) * AX_SAMPLES_PER_FRAME;
    w.needed = int(w.endPos >> 16);
}

// The voice's input resampled and added to the buses with gains that ramp across the frame
// from the last frame's, so a change makes no click.
void mixVoice(SAXVoiceWork& w, SAXBuses& buses) {
    SAXVoiceMix& m = *w.mix;
    AXPB& pb = m.voice->pb;
    SAXVoiceRender& render = *m.render;
    int16_t* input = w.input;
    const int needed = w.needed;
    if (w.got < needed) {
        // Ran off its end: silence after the last sample, which the interpolation fades into.
        std::fill(input + 1 + w.got, input + 2 + needed, int16_t(0));
    } else if ((uint64_t(render.frac) + uint64_t(w.ratio) * (AX_SAMPLES_PER_FRAME - 1)) >> 16 == uint64_t(needed)) {
        // The last output lies past the frame's last sample: it leans on the next frame's first,
        // read ahead on a copy so that the voice goes on from where it stands (silence when the
        // voice ends there).
        AXPB ahead = pb;
        if (axDecode(ahead, input + 1 + needed, 1) < 1) {
            input[1 + needed] = 0;
        }
    }
    bool toRemote = false;
    for (int n = 0; n < AX_RMT_CHANNELS; ++n) {
        toRemote |= m.remote[n] > 0.0f;
    }
    float mono[AX_SAMPLES_PER_FRAME];
    float gainsL[AX_SAMPLES_PER_FRAME], gainsR[AX_SAMPLES_PER_FRAME];
    rampGains(render.gainL, (m.gainL - render.gainL) * (1.0f / AX_SAMPLES_PER_FRAME), gainsL);
    rampGains(render.gainR, (m.gainR - render.gainR) * (1.0f / AX_SAMPLES_PER_FRAME), gainsR);
    resampleIntoBuses(input, render.frac, w.ratio, gainsL, gainsR, buses.left, buses.right, mono);
    render.last = input[needed];
    render.frac = uint32_t(w.endPos & 0xFFFF);
    render.gainL = m.gainL;
    render.gainR = m.gainR;
    if (toRemote) {
        for (int n = 0; n < AX_RMT_CHANNELS; ++n) {
            if (m.remote[n] > 0.0f) {
                buses.remoteUsed[n] = true;
                for (int k = 0; k < AX_SAMPLES_PER_FRAME; ++k) {
                    buses.remote[n][k] += mono[k] * m.remote[n];
                }
            }
        }
    }
    if (w.got < needed) {
        pb.state = AX_PB_STATE_STOP;
    }
}

// Decodes the ADPCM voices of a group that the lanes take, at once.
void decodeInLanes(SAXVoiceWork* work, int n) {
    AXPB* voices[kAXDecodeLanes];
    int16_t* outs[kAXDecodeLanes];
    int counts[kAXDecodeLanes], got[kAXDecodeLanes];
    SAXVoiceWork* taken[kAXDecodeLanes];
    int lanes = 0;
    for (int k = 0; k < n; ++k) {
        SAXVoiceWork& w = work[k];
        if (w.live && axLaneDecodable(w.mix->voice->pb, w.needed)) {
            voices[lanes] = &w.mix->voice->pb;
            outs[lanes] = w.lane + 1;
            counts[lanes] = w.needed;
            taken[lanes++] = &w;
        }
    }
    // One voice alone decodes as fast by itself.
    if (lanes < 2) {
        return;
    }
    axDecodeLanes(voices, outs, counts, got, lanes);
    for (int l = 0; l < lanes; ++l) {
        taken[l]->inLane = true;
        taken[l]->got = got[l];
        taken[l]->input = taken[l]->lane;
    }
}

} // namespace

void axRenderVoices(SAXVoiceMix* voices, int count, SAXBuses& buses) {
    // A group at a time, in order: each voice's checks, reports and stop come as they would alone
    // (no voice's decoding touches another's), and the buses receive the voices in order, so
    // every sum is the same.
    SAXVoiceWork work[kAXDecodeLanes];
    int16_t alone[kMaxInput];
    for (int first = 0; first < count; first += kAXDecodeLanes) {
        const int n = std::min(kAXDecodeLanes, count - first);
        for (int k = 0; k < n; ++k) {
            prepareVoice(voices[first + k], work[k]);
        }
        decodeInLanes(work, n);
        for (int k = 0; k < n; ++k) {
            SAXVoiceWork& w = work[k];
            if (!w.live) {
                continue;
            }
            if (!w.inLane) {
                w.input = alone;
                w.got = w.needed > 0 ? axDecode(w.mix->voice->pb, alone + 1, w.needed) : 0;
            }
            w.input[0] = w.mix->render->last;
            mixVoice(w, buses);
        }
    }
}
