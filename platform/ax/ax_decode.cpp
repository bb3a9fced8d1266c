// The mixer's decoding (see ax_decode.h). ADPCM, one voice at a time, frame by frame; and up to
// sixteen voices at once: their nibbles' terms and coefficients are laid out a sample a row, one
// lane a voice, and the history's chain runs down the rows in vector lanes, where each voice's
// sum is the same integer as alone.
#include "platform/ax/ax_decode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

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

// ---- ADPCM, one voice --------------------------------------------------------------------

// The two samples before the next, which its prediction weighs.
struct SAdpcmHistory {
    int64_t h1, h2;
};

// One sample from its nibble's term a = n · 2^scale · 2048 + 1024. 64-bit sums cannot
// overflow, whatever the coefficients.
inline int16_t adpcmSample(SAdpcmHistory& h, int64_t a, int64_t c1, int64_t c2) {
    int64_t v = (a + c2 * h.h2 + c1 * h.h1) >> 11;
    // Rarely taken: a predicted branch keeps the clamp off the history's chain.
    if (uint64_t(v + 32768) > 65535u) [[unlikely]] {
        v = v < 0 ? -32768 : 32767;
    }
    h.h2 = h.h1;
    h.h1 = v;
    return int16_t(v);
}

// Samples of one frame under its predictor and scale: nibbles `first` (2 to 15) on.
constexpr int kAdpcmFrameSamples = 14;
struct SAdpcmRun {
    const uint8_t* frame;
    uint32_t first;
    int length; // 1 to 14
    int scale;
    int16_t c1, c2;
};

// What CAdpcmDecoder::next found: no run, a run, or a run of a whole frame's 14 samples.
enum EAdpcmRun { eNoRun = 0, ePartRun = 1, eWholeRun = 2 };

// 2^scale · 2048 for each scale, read from a table: a multiply by it is one instruction where a
// shift by a variable count is three.
constexpr int32_t kAdpcmSteps[16] = {2048 << 0,  2048 << 1,  2048 << 2,  2048 << 3, 2048 << 4,  2048 << 5,
                                     2048 << 6,  2048 << 7,  2048 << 8,  2048 << 9, 2048 << 10, 2048 << 11,
                                     2048 << 12, 2048 << 13, 2048 << 14, 2048 << 15};

// The high and low nibbles of a byte as signed values.
inline int highNibble(uint8_t b) {
    return int8_t(b) >> 4;
}
inline int lowNibble(uint8_t b) {
    return int8_t(uint8_t(b << 4)) >> 4;
}

// The nibbles' terms n · 2^scale · 2048 + 1024, before the history weighs in: they depend on
// nothing decoded. Two nibbles a byte, the high one first; at most 2^29 + 1024 in size.
inline __attribute__((always_inline)) void adpcmTerms(const SAdpcmRun& r, int32_t* a) {
    const int32_t step = kAdpcmSteps[r.scale];
    const uint8_t* bytes = r.frame + (r.first >> 1);
    int i = 0;
    if (r.first & 1) {
        a[i++] = lowNibble(*bytes++) * step + 1024;
    }
    for (; i + 2 <= r.length; i += 2) {
        const uint8_t b = *bytes++;
        a[i] = highNibble(b) * step + 1024;
        a[i + 1] = lowNibble(b) * step + 1024;
    }
    if (i < r.length) {
        a[i] = highNibble(*bytes) * step + 1024;
    }
}

// One voice's ADPCM decoding of `count` samples, a run at a time: the run up to the end of its
// frame or of the voice, whichever comes first. The control (headers, the end, the loop) is
// the same whether the samples come out here or in the lanes.
class CAdpcmDecoder {
  public:
    CAdpcmDecoder(AXPB& pb, int count) : mPb(pb), mCount(count) {}

    // The next run, reading a frame's header where the cursor stands on one; none when all
    // samples are out or the voice stopped at its end.
    EAdpcmRun next(SAdpcmRun& r) {
        if (mDone >= mCount || mStopped) {
            return eNoRun;
        }
        uint32_t addr = mPb.addr.currentAddress;
        if ((addr & 15) < 2) {
            // A frame's header byte: predictor and scale for its 14 samples.
            mPb.adpcm.pred_scale = *byteAt((addr & ~15u) >> 1);
            addr = (addr & ~15u) + 2;
        }
        const uint32_t end = mPb.addr.endAddress;
        const uint32_t last = std::min(addr | 15u, std::max(end, addr));
        const int ps = mPb.adpcm.pred_scale;
        const int pred = (ps >> 4) & 7;
        const uint32_t first = addr & 15u;
        const uint32_t length = std::min<uint32_t>(last - addr + 1, uint32_t(mCount - mDone));
        r.frame = byteAt((addr & ~15u) >> 1);
        r.first = first;
        r.length = int(length);
        r.scale = ps & 15;
        r.c1 = int16_t(mPb.adpcm.a[pred][0]);
        r.c2 = int16_t(mPb.adpcm.a[pred][1]);
        mAddr = addr;
        // (From the values in hand: compared in the record, the two fields would be read back
        // as one word before their stores could be forwarded.)
        return (first ^ 2) + (length ^ kAdpcmFrameSamples) == 0 ? eWholeRun : ePartRun;
    }

    // After run r: the cursor, and at the voice's end its loop or stop. True when the loop
    // gave the voice its loop block's history for the samples after the run.
    bool finish(const SAdpcmRun& r) {
        const uint32_t addr = mAddr + uint32_t(r.length);
        mDone += r.length;
        const uint32_t end = mPb.addr.endAddress;
        if (addr - 1 < end) {
            mPb.addr.currentAddress = addr;
            return false;
        }
        if (!reachEnd(mPb)) {
            mPb.addr.currentAddress = end;
            mStopped = true;
            return false;
        }
        return mPb.type != AX_PB_TYPE_STREAM;
    }

    int done() const { return mDone; }

  private:
    AXPB& mPb;
    int mCount;
    int mDone = 0;
    bool mStopped = false;
    uint32_t mAddr = 0;
};

int decodeAdpcm(AXPB& pb, int16_t* out, int count) {
    CAdpcmDecoder d(pb, count);
    SAdpcmHistory h = {int16_t(pb.adpcm.yn1), int16_t(pb.adpcm.yn2)};
    SAdpcmRun r;
    while (d.next(r) != eNoRun) {
        int32_t a[kAdpcmFrameSamples];
        adpcmTerms(r, a);
        int16_t* dst = out + d.done();
        for (int i = 0; i < r.length; ++i) {
            dst[i] = adpcmSample(h, a[i], r.c1, r.c2);
        }
        // The block holds the history after every run, the loop's where the loop gave it.
        pb.adpcm.yn1 = uint16_t(int16_t(h.h1));
        pb.adpcm.yn2 = uint16_t(int16_t(h.h2));
        if (d.finish(r)) {
            h = {int16_t(pb.adpcm.yn1), int16_t(pb.adpcm.yn2)};
        }
    }
    return d.done();
}

// ---- ADPCM in lanes ------------------------------------------------------------------------

// Sixteen lanes as two vectors of eight, whose chains overlap. A lane's history is one 32-bit
// word: the last sample in its low half, the one before in its high half, so that one
// multiply-add of 16-bit pairs gives c1 · h1 + c2 · h2.
constexpr int kLanes = kAXDecodeLanes;
static_assert(kLanes == 16, "two vectors of eight lanes");

inline int32_t packedHistory(uint16_t h1, uint16_t h2) {
    return int32_t(uint32_t(h1) | uint32_t(h2) << 16);
}

// One call's rows: row i holds every lane's i-th sample.
struct alignas(32) SAdpcmLaneRows {
    int32_t terms[kAXLaneSamples][kLanes];
    int32_t coefs[kAXLaneSamples][kLanes]; // c1 in the low half, c2 in the high half
    // Where a loop gives a lane its loop block's history before row i: the history, and the
    // lanes that take it (all bits set).
    uint8_t anyReset[kAXLaneSamples];
    int32_t resetHistory[kAXLaneSamples][kLanes];
    int32_t resetLanes[kAXLaneSamples][kLanes];
    // Row i + 1 after row i: each lane's history, so its sample in the low half. Row 0 and the
    // row after the last are the caller's (axLaneInput).
    int32_t history[kAXLaneSamples + 2][kLanes];
};

// Frames run one at a time (under the interrupt lock), so one set of rows serves them all.
SAdpcmLaneRows ourLaneRows;

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i laneRow(const int32_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// One row of eight lanes: the same sum as adpcmSample's, exact in 32 bits for the lanes'
// coefficients; the new sample into the low half, the last one into the high half.
__attribute__((target("avx2"))) inline __m256i laneStep(__m256i h, __m256i coefs, __m256i terms) {
    __m256i v = _mm256_add_epi32(_mm256_madd_epi16(h, coefs), terms);
    v = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 11), _mm256_set1_epi32(-32768)),
                         _mm256_set1_epi32(32767));
    return _mm256_blend_epi16(_mm256_slli_epi32(h, 16), v, 0x55);
}

// The history's chain down the rows.
__attribute__((target("avx2"))) void runAdpcmLanes(SAdpcmLaneRows& w, int rows, const int32_t* start) {
    __m256i h0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start));
    __m256i h8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + 8));
    for (int i = 0; i < rows; ++i) {
        if (w.anyReset[i]) {
            h0 = _mm256_blendv_epi8(h0, laneRow(w.resetHistory[i]), laneRow(w.resetLanes[i]));
            h8 = _mm256_blendv_epi8(h8, laneRow(w.resetHistory[i] + 8), laneRow(w.resetLanes[i] + 8));
        }
        h0 = laneStep(h0, laneRow(w.coefs[i]), laneRow(w.terms[i]));
        h8 = laneStep(h8, laneRow(w.coefs[i] + 8), laneRow(w.terms[i] + 8));
        _mm256_store_si256(reinterpret_cast<__m256i*>(w.history[i + 1]), h0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(w.history[i + 1] + 8), h8);
    }
}
#endif

bool lanesOnProcessor() {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

bool ourLanesAllowed = true;

// Lays out one voice's terms and coefficients in its lane, running its control as decodeAdpcm
// does; records where its loop resets the history. Returns its samples; `endReset` says the
// loop reset the history after the last of them.
int layAdpcmLane(AXPB& pb, int count, int lane, bool& endReset) {
    SAdpcmLaneRows& w = ourLaneRows;
    CAdpcmDecoder d(pb, count);
    const int32_t loopHistory = packedHistory(pb.adpcmLoop.loop_yn1, pb.adpcmLoop.loop_yn2);
    endReset = false;
    SAdpcmRun r;
    for (EAdpcmRun kind = d.next(r); kind != eNoRun; kind = d.next(r)) {
        const int at = d.done();
        const int32_t coefs = packedHistory(uint16_t(r.c1), uint16_t(r.c2));
        if (kind == eWholeRun) {
            // A whole frame, the usual run: its seven bytes straight into the rows.
            const int32_t step = kAdpcmSteps[r.scale];
            for (int k = 0; k < kAdpcmFrameSamples / 2; ++k) {
                const uint8_t b = r.frame[1 + k];
                w.terms[at + 2 * k][lane] = highNibble(b) * step + 1024;
                w.terms[at + 2 * k + 1][lane] = lowNibble(b) * step + 1024;
                w.coefs[at + 2 * k][lane] = coefs;
                w.coefs[at + 2 * k + 1][lane] = coefs;
            }
        } else {
            int32_t a[kAdpcmFrameSamples];
            adpcmTerms(r, a);
            for (int i = 0; i < r.length; ++i) {
                w.terms[at + i][lane] = a[i];
                w.coefs[at + i][lane] = coefs;
            }
        }
        if (d.finish(r)) {
            const int row = d.done();
            if (row >= count) {
                endReset = true;
                continue;
            }
            if (!w.anyReset[row]) {
                w.anyReset[row] = 1;
                std::memset(w.resetLanes[row], 0, sizeof w.resetLanes[row]);
            }
            w.resetLanes[row][lane] = -1;
            w.resetHistory[row][lane] = loopHistory;
        }
    }
    return d.done();
}

} // namespace

int axDecode(AXPB& pb, int16_t* out, int count) {
    if (pb.addr.format == AX_PB_FORMAT_PCM16) {
        return decodePcm16(pb, out, count);
    }
    return decodeAdpcm(pb, out, count);
}

bool axLaneDecodable(const AXPB& pb, int count) {
    if (!ourLanesAllowed || !lanesOnProcessor() || pb.addr.format != AX_PB_FORMAT_ADPCM || count < 1 ||
        count > kAXLaneSamples) {
        return false;
    }
    // The 32-bit sum is exact while |c1 · h1 + c2 · h2| + |n · 2^scale · 2048 + 1024| stays
    // below 2^31: with 16-bit history and |n · 2^scale| at most 2^18, |c1| + |c2| up to 49151.
    for (int p = 0; p < 8; ++p) {
        const int c1 = int16_t(pb.adpcm.a[p][0]);
        const int c2 = int16_t(pb.adpcm.a[p][1]);
        if (std::abs(c1) + std::abs(c2) > 49151) {
            return false;
        }
    }
    return true;
}

void axDecodeLanes(AXPB* const* voices, const int* counts, int* got, int n) {
    SAdpcmLaneRows& w = ourLaneRows;
#if defined(__x86_64__)
    const int rows = *std::max_element(counts, counts + n);
    std::memset(w.anyReset, 0, size_t(rows));
    // Lanes without a voice, and rows past a lane's samples, compute on what earlier calls left
    // in the rows: their results are not read.
    int32_t start[kLanes] = {};
    bool endReset[kLanes] = {};
    for (int l = 0; l < n; ++l) {
        start[l] = packedHistory(voices[l]->adpcm.yn1, voices[l]->adpcm.yn2);
        got[l] = layAdpcmLane(*voices[l], counts[l], l, endReset[l]);
    }
    runAdpcmLanes(w, rows, start);
    for (int l = 0; l < n; ++l) {
        // The block's history: the last two samples, unless the loop gave its own after them.
        if (!endReset[l]) {
            const uint32_t last = uint32_t(w.history[got[l]][l]);
            voices[l]->adpcm.yn1 = uint16_t(last);
            voices[l]->adpcm.yn2 = uint16_t(last >> 16);
        }
    }
#else
    for (int l = 0; l < n; ++l) {
        int16_t samples[kAXLaneSamples];
        got[l] = axDecode(*voices[l], samples, counts[l]);
        for (int i = 0; i < got[l]; ++i) {
            w.history[i + 1][l] = samples[i];
        }
    }
#endif
}

int16_t* axLaneInput(int lane) {
    // The low half of each row's word (the hosts are little-endian).
    return reinterpret_cast<int16_t*>(&ourLaneRows.history[0][lane]);
}

void AXHostSetDecodeLanes(bool on) {
    ourLanesAllowed = on;
}
