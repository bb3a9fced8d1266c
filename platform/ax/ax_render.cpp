// The mixer's inner loop (see ax_render.h): ADPCM and 16-bit PCM decoding, linear resampling
// and the gain ramps. The decoding is the one README.md defines for writer and mixer alike.
#include "platform/ax/ax_render.h"

#include "platform/os/os.h"

#include <algorithm>
#include <cstring>

namespace {

// Input samples one frame can need: 96 outputs at the highest ratio (64), the next sample on.
constexpr int kMaxInput = AX_SAMPLES_PER_FRAME * 64 + 2;

inline const uint8_t* byteAt(uint32_t byteAddress) {
    return reinterpret_cast<const uint8_t*>(uintptr_t(byteAddress));
}

// Where the voice ran off its end: go on at the loop with the loop block, or stop.
bool reachEnd(AXPB& pb) {
    if (!pb.addr.loopFlag) {
        pb.state = AX_PB_STATE_STOP;
        return false;
    }
    pb.addr.currentAddress = pb.addr.loopAddress;
    pb.adpcm.pred_scale = pb.adpcmLoop.loop_pred_scale;
    if (pb.type != AX_PB_TYPE_STREAM) {
        pb.adpcm.yn1 = pb.adpcmLoop.loop_yn1;
        pb.adpcm.yn2 = pb.adpcmLoop.loop_yn2;
    }
    return true;
}

int decodeAdpcm(AXPB& pb, int16_t* out, int count) {
    int done = 0;
    int32_t h1 = int16_t(pb.adpcm.yn1);
    int32_t h2 = int16_t(pb.adpcm.yn2);
    while (done < count) {
        uint32_t addr = pb.addr.currentAddress;
        if ((addr & 15) < 2) {
            // A frame's header byte: predictor and scale for its 14 samples.
            pb.adpcm.pred_scale = *byteAt((addr & ~15u) >> 1);
            addr = (addr & ~15u) + 2;
        }
        const uint32_t end = pb.addr.endAddress;
        // The samples up to the end of this frame or the voice's end, whichever comes first.
        uint32_t last = std::min(addr | 15u, std::max(end, addr));
        int run = int(std::min<uint32_t>(last - addr + 1, uint32_t(count - done)));
        const int ps = pb.adpcm.pred_scale;
        const int pred = (ps >> 4) & 7;
        const int64_t step = int64_t(2048) << (ps & 15);
        const int32_t c1 = int16_t(pb.adpcm.a[pred][0]);
        const int32_t c2 = int16_t(pb.adpcm.a[pred][1]);
        // One frame's nibbles: two a byte, the high one first.
        const uint8_t* frame = byteAt((addr & ~15u) >> 1);
        const uint32_t firstNibble = addr & 15u;
        int16_t* dst = out + done;
        for (int i = 0; i < run; ++i) {
            const uint32_t j = firstNibble + uint32_t(i);
            const uint8_t b = frame[j >> 1];
            const int n = ((int((j & 1) ? b : b >> 4) & 15) ^ 8) - 8;
            int64_t v = (n * step + int64_t(c1) * h1 + int64_t(c2) * h2 + 1024) >> 11;
            // Rarely taken: a predicted branch keeps the clamp off the history's chain.
            if (uint64_t(v + 32768) > 65535u) [[unlikely]] {
                v = v < 0 ? -32768 : 32767;
            }
            const int32_t s = int32_t(v);
            h2 = h1;
            h1 = s;
            dst[i] = int16_t(s);
        }
        addr += uint32_t(run);
        done += run;
        pb.adpcm.yn1 = uint16_t(int16_t(h1));
        pb.adpcm.yn2 = uint16_t(int16_t(h2));
        if (addr - 1 >= end) {
            if (!reachEnd(pb)) {
                pb.addr.currentAddress = end;
                return done;
            }
            h1 = int16_t(pb.adpcm.yn1);
            h2 = int16_t(pb.adpcm.yn2);
        } else {
            pb.addr.currentAddress = addr;
        }
    }
    return done;
}

int decodePcm16(AXPB& pb, int16_t* out, int count) {
    int done = 0;
    while (done < count) {
        uint32_t addr = pb.addr.currentAddress;
        const uint32_t end = std::max(pb.addr.endAddress, addr);
        int run = int(std::min<uint32_t>(end - addr + 1, uint32_t(count - done)));
        std::memcpy(out + done, byteAt(addr * 2), size_t(run) * 2);
        done += run;
        addr += uint32_t(run);
        if (addr - 1 >= pb.addr.endAddress) {
            if (!reachEnd(pb)) {
                pb.addr.currentAddress = pb.addr.endAddress;
                return done;
            }
        } else {
            pb.addr.currentAddress = addr;
        }
    }
    return done;
}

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

} // namespace

int axDecode(AXPB& pb, int16_t* out, int count) {
    if (pb.addr.format == AX_PB_FORMAT_PCM16) {
        return decodePcm16(pb, out, count);
    }
    return decodeAdpcm(pb, out, count);
}

void axRenderVoice(AXVPB& voice, SAXVoiceRender& render, float gainL, float gainR, const float* remoteGains,
                   SAXBuses& buses) {
    AXPB& pb = voice.pb;
    if ((pb.addr.format != AX_PB_FORMAT_ADPCM && pb.addr.format != AX_PB_FORMAT_PCM16) || !rangeInBanks(pb)) {
        if (!render.reported) {
            render.reported = true;
            OSReport("AX: voice %u reads outside the memory banks or in an unknown format (0x%x, %08x..%08x); "
                     "stopped\n",
                     voice.index, pb.addr.format, pb.addr.currentAddress, pb.addr.endAddress);
        }
        pb.state = AX_PB_STATE_STOP;
        return;
    }
    int16_t input[kMaxInput];
    if (!render.primed) {
        if (axDecode(pb, &render.last, 1) < 1) {
            return;
        }
        render.primed = true;
        render.frac = 0;
        render.gainL = gainL;
        render.gainR = gainR;
    }
    const uint32_t ratio = std::clamp<uint32_t>(pb.srcRatio, 0x400, 0x400000);
    const uint64_t endPos = uint64_t(render.frac) + uint64_t(ratio) * AX_SAMPLES_PER_FRAME;
    const int needed = int(endPos >> 16);
    input[0] = render.last;
    int got = needed > 0 ? axDecode(pb, input + 1, needed) : 0;
    if (got < needed) {
        // Ran off its end: silence after the last sample, which the interpolation fades into.
        std::fill(input + 1 + got, input + 2 + needed, int16_t(0));
    } else if ((uint64_t(render.frac) + uint64_t(ratio) * (AX_SAMPLES_PER_FRAME - 1)) >> 16 == uint64_t(needed)) {
        // The last output lies past the frame's last sample: it leans on the next frame's first,
        // read ahead on a copy so that the voice goes on from where it stands (silence when the
        // voice ends there).
        AXPB ahead = pb;
        if (axDecode(ahead, input + 1 + needed, 1) < 1) {
            input[1 + needed] = 0;
        }
    }

    // Resampled, then added with gains that ramp across the frame from the last frame's, so a
    // change makes no click.
    bool toRemote = false;
    for (int n = 0; n < AX_RMT_CHANNELS; ++n) {
        toRemote |= remoteGains[n] > 0.0f;
    }
    float mono[AX_SAMPLES_PER_FRAME];
    const float stepL = (gainL - render.gainL) * (1.0f / AX_SAMPLES_PER_FRAME);
    const float stepR = (gainR - render.gainR) * (1.0f / AX_SAMPLES_PER_FRAME);
    float gl = render.gainL;
    float gr = render.gainR;
    uint64_t pos = render.frac;
    for (int k = 0; k < AX_SAMPLES_PER_FRAME; ++k, pos += ratio) {
        const uint32_t i = uint32_t(pos >> 16);
        const float f = float(uint32_t(pos & 0xFFFF)) * (1.0f / 65536.0f);
        const float a = float(input[i]);
        const float v = a + (float(input[i + 1]) - a) * f;
        gl += stepL;
        gr += stepR;
        buses.left[k] += v * gl;
        buses.right[k] += v * gr;
        mono[k] = v;
    }
    render.last = input[needed];
    render.frac = uint32_t(endPos & 0xFFFF);
    render.gainL = gainL;
    render.gainR = gainR;
    if (toRemote) {
        for (int n = 0; n < AX_RMT_CHANNELS; ++n) {
            if (remoteGains[n] > 0.0f) {
                buses.remoteUsed[n] = true;
                for (int k = 0; k < AX_SAMPLES_PER_FRAME; ++k) {
                    buses.remote[n][k] += mono[k] * remoteGains[n];
                }
            }
        }
    }
    if (got < needed) {
        pb.state = AX_PB_STATE_STOP;
    }
}
