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

// A voice's input samples: sample j at base[j × stride].
struct SAXInput {
    int16_t* base;
    int stride;
    int16_t& operator[](int j) const { return base[j * stride]; }
};

// The gains of a frame: from the last frame's, a step a sample.
struct SAXGainRamp {
    float from, step;
};

// The gains of each output sample, left and right: the running float sums of the scalar law,
// one rounding a step (side by side, so that the two chains of additions overlap).
inline __attribute__((always_inline)) void rampGains(SAXGainRamp rampL, SAXGainRamp rampR, float* gainsL,
                                                     float* gainsR) {
    float gl = rampL.from, gr = rampR.from;
    for (int k = 0; k < AX_SAMPLES_PER_FRAME; ++k) {
        gl += rampL.step;
        gr += rampR.step;
        gainsL[k] = gl;
        gainsR[k] = gr;
    }
}

// The samples either side of each lane's position: for contiguous input one word, the earlier
// sample in its low half. (The lanes are built from their values at once: stored one by one and
// read back as a vector, they would wait for every store to land.)
inline int32_t wordAt(const int16_t* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return int32_t(word);
}

// Always inlined, and the positions taken by reference: a call from the AVX2 build would pass
// lanes by value in registers the default build of this function does not read (unoptimised
// builds made that call and crashed).
template <int kStride>
inline __attribute__((always_inline)) void samplesAround(const int16_t* input, const MixPosLanes& at, MixLanes& a,
                                                         MixLanes& b) {
    MixIntLanes low, high;
    if (kStride == 1) {
        const MixIntLanes pair = {wordAt(input + at[0]), wordAt(input + at[1]), wordAt(input + at[2]),
                                  wordAt(input + at[3]), wordAt(input + at[4]), wordAt(input + at[5]),
                                  wordAt(input + at[6]), wordAt(input + at[7])};
        high = pair >> 16;
        low = (pair << 16) >> 16;
    } else {
        const MixPosLanes i = at * uint32_t(kStride);
        low = MixIntLanes{input[i[0]], input[i[1]], input[i[2]], input[i[3]],
                          input[i[4]], input[i[5]], input[i[6]], input[i[7]]};
        high = MixIntLanes{input[i[0] + kStride], input[i[1] + kStride], input[i[2] + kStride], input[i[3] + kStride],
                           input[i[4] + kStride], input[i[5] + kStride], input[i[6] + kStride], input[i[7] + kStride]};
    }
    a = __builtin_convertvector(low, MixLanes);
    b = __builtin_convertvector(high, MixLanes);
}

template <int kStride, bool kRamp>
inline __attribute__((always_inline)) void resampleSteps(const int16_t* input, uint32_t frac, uint32_t ratio,
                                                         SAXGainRamp rampL, SAXGainRamp rampR, float* left,
                                                         float* right, float* mono) {
    float gainsL[kRamp ? AX_SAMPLES_PER_FRAME : 1], gainsR[kRamp ? AX_SAMPLES_PER_FRAME : 1];
    MixLanes gl = {}, gr = {};
    if (kRamp) {
        rampGains(rampL, rampR, gainsL, gainsR);
    } else {
        // Unchanged gains: every step adds 0 to the first sum.
        gl += rampL.from + rampL.step;
        gr += rampR.from + rampR.step;
    }
    // Positions stay below 2^32: at most 0xFFFF + 95 × 64 × 65536.
    MixPosLanes pos;
    for (int l = 0; l < kMixLanes; ++l) {
        pos[l] = frac + uint32_t(l) * ratio;
    }
    const uint32_t stride = uint32_t(kMixLanes) * ratio;
    for (int k = 0; k < AX_SAMPLES_PER_FRAME; k += kMixLanes, pos += stride) {
        const MixLanes f = __builtin_convertvector(MixIntLanes(pos & 0xFFFF), MixLanes) * (1.0f / 65536.0f);
        MixLanes a, b;
        const MixPosLanes at = pos >> 16;
        samplesAround<kStride>(input, at, a, b);
        const MixLanes v = a + (b - a) * f;
        if (kRamp) {
            std::memcpy(&gl, gainsL + k, sizeof gl);
            std::memcpy(&gr, gainsR + k, sizeof gr);
        }
        MixLanes busL, busR;
        std::memcpy(&busL, left + k, sizeof busL);
        std::memcpy(&busR, right + k, sizeof busR);
        busL += v * gl;
        busR += v * gr;
        std::memcpy(left + k, &busL, sizeof busL);
        std::memcpy(right + k, &busR, sizeof busR);
        std::memcpy(mono + k, &v, sizeof v);
    }
}

#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void resampleIntoBuses(SAXInput input, uint32_t frac, uint32_t ratio, SAXGainRamp rampL, SAXGainRamp rampR,
                       float* left, float* right, float* mono) {
    const bool ramp = rampL.step != 0.0f || rampR.step != 0.0f;
    if (input.stride == 1) {
        if (ramp) {
            resampleSteps<1, true>(input.base, frac, ratio, rampL, rampR, left, right, mono);
        } else {
            resampleSteps<1, false>(input.base, frac, ratio, rampL, rampR, left, right, mono);
        }
    } else if (ramp) {
        resampleSteps<kAXLaneStride, true>(input.base, frac, ratio, rampL, rampR, left, right, mono);
    } else {
        resampleSteps<kAXLaneStride, false>(input.base, frac, ratio, rampL, rampR, left, right, mono);
    }
}

// A voice's frame between its checks and its mixing.
struct SAXVoiceWork {
    SAXVoiceMix* mix;
    bool live;   // in range and primed: it is decoded and mixed
    bool inLane; // decoded in the lanes
    uint32_t ratio;
    uint64_t endPos;
    int needed; // input samples the frame takes after the one it stands on
    int got;
    SAXInput input;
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
    const SAXInput input = w.input;
    const int needed = w.needed;
    if (w.got < needed) {
        // Ran off its end: silence after the last sample, which the interpolation fades into.
        for (int j = 1 + w.got; j < 2 + needed; ++j) {
            input[j] = 0;
        }
    } else if ((uint64_t(render.frac) + uint64_t(w.ratio) * (AX_SAMPLES_PER_FRAME - 1)) >> 16 == uint64_t(needed)) {
        // The last output lies past the frame's last sample: it leans on the next frame's first,
        // read ahead on a copy so that the voice goes on from where it stands (silence when the
        // voice ends there).
        AXPB ahead = pb;
        int16_t next = 0;
        axDecode(ahead, &next, 1);
        input[1 + needed] = next;
    }
    bool toRemote = false;
    for (int n = 0; n < AX_RMT_CHANNELS; ++n) {
        toRemote |= m.remote[n] > 0.0f;
    }
    float mono[AX_SAMPLES_PER_FRAME];
    const SAXGainRamp rampL = {render.gainL, (m.gainL - render.gainL) * (1.0f / AX_SAMPLES_PER_FRAME)};
    const SAXGainRamp rampR = {render.gainR, (m.gainR - render.gainR) * (1.0f / AX_SAMPLES_PER_FRAME)};
    resampleIntoBuses(input, render.frac, w.ratio, rampL, rampR, buses.left, buses.right, mono);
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
    int counts[kAXDecodeLanes], got[kAXDecodeLanes];
    SAXVoiceWork* taken[kAXDecodeLanes];
    int lanes = 0;
    for (int k = 0; k < n; ++k) {
        SAXVoiceWork& w = work[k];
        if (w.live && axLaneDecodable(w.mix->voice->pb, w.needed)) {
            voices[lanes] = &w.mix->voice->pb;
            counts[lanes] = w.needed;
            taken[lanes++] = &w;
        }
    }
    // One voice alone decodes as fast by itself.
    if (lanes < 2) {
        return;
    }
    axDecodeLanes(voices, counts, got, lanes);
    for (int l = 0; l < lanes; ++l) {
        taken[l]->inLane = true;
        taken[l]->got = got[l];
        taken[l]->input = {axLaneInput(l), kAXLaneStride};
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
                w.input = {alone, 1};
                w.got = w.needed > 0 ? axDecode(w.mix->voice->pb, alone + 1, w.needed) : 0;
            }
            w.input[0] = w.mix->render->last;
            mixVoice(w, buses);
        }
    }
}
