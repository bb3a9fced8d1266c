// Sample data writer (see sample_writer.h).
#include "tools/content/sample_writer.h"

#include "tools/content/asset_dependency_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// Codes 16-bit samples as 4-bit ADPCM and wraps the result as a sample file or package chunk. A
// frame is 8 bytes: one byte with predictor and scale, then 14 nibbles. encodeAdpcm tries the
// predictor and scale pairs through tryFrame, which runs decodeOne, the same step decodeAdpcm
// uses, so the encoder follows the decoder's history exactly. The history runs from frame to
// frame, so frames must be coded and decoded in order.
constexpr int kFrameSamples = 14;

// Resonators at a spread of angles, for tones from low to high.
int16_t resonator(double w) {
    // In units of 1/2048. Paired with -2048 it predicts 2cos(w) * h1 - h2, which a pure sine
    // advancing w radians a sample satisfies exactly.
    return int16_t(std::lround(2.0 * std::cos(w) * 2048.0));
}

int16_t clamp16(int64_t v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The last two decoded samples, h1 the newer.
struct SDecoderState {
    int32_t h1 = 0, h2 = 0;
};

// The nibble must already be signed, -8 to 7. The 2048 in the step cancels the shift by 11, so a
// nibble counts units of 1 << scale: nibble 3 at scale 4 with no prediction gives 48. Adding 1024
// rounds the prediction to nearest.
int16_t decodeOne(int nibble, int ps, SDecoderState& st) {
    const int pred = (ps >> 4) & 7;
    const int64_t step = int64_t(2048) << (ps & 15);
    int16_t s = clamp16((nibble * step + int64_t(kSampleWriterCoefs[pred][0]) * st.h1 +
                         int64_t(kSampleWriterCoefs[pred][1]) * st.h2 + 1024) >>
                        11);
    // h2 has to take the old h1 before h1 is overwritten.
    st.h2 = st.h1;
    st.h1 = s;
    return s;
}

// Codes one frame with a given predictor and scale; returns the squared error, or any value
// of at least `bound` once the error reaches it (such a frame cannot be the best).
double tryFrame(const int16_t* in, int count, int pred, int scale, SDecoderState st, uint8_t* nibbles,
                SDecoderState* after, double bound) {
    double error = 0;
    const int ps = pred << 4 | scale;
    // Scale 0 needs no rounding, and a shift by -1 would be undefined.
    const int64_t half = scale > 0 ? int64_t(1) << (scale - 1) : 0;
    for (int i = 0; i < count; ++i) {
        int64_t predicted =
            (int64_t(kSampleWriterCoefs[pred][0]) * st.h1 + int64_t(kSampleWriterCoefs[pred][1]) * st.h2 + 1024) >> 11;
        // The residual over the step rounded half away from zero, as lround would.
        const int64_t residual = in[i] - predicted;
        // Works on the magnitude because shifting a negative number right rounds downwards. A
        // residual of -24 at scale 4 gives (24 + 8) >> 4 = 2, so -2.
        const int64_t magnitude = ((residual < 0 ? -residual : residual) + half) >> scale;
        int n = int(std::clamp<int64_t>(residual < 0 ? -magnitude : magnitude, -8, 7));
        // Moves the history on with the decoded sample, not the input, so later predictions allow
        // for the error made here. `st` is a copy, and the caller's history stays as it was.
        int16_t got = decodeOne(n, ps, st);
        double e = double(got) - double(in[i]);
        error += e * e;
        nibbles[i] = uint8_t(n & 15);
        if (error >= bound) {
            return error;
        }
    }
    // Reached only when the whole frame was coded; a frame given up early leaves `after` alone.
    if (after) {
        *after = st;
    }
    return error;
}

void putLe32(std::string& out, uint32_t v) {
    appendLittleEndianWord(out, v);
}

void putLe16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

// The file's fields up to and including the 108-byte block; `dataOffset` as the file says.
std::string headerBytes(const SEncodedAdpcm& enc, const SSampleFileOptions& options, uint32_t dataOffset) {
    std::string out;
    putLe32(out, options.version);
    appendDependencyList(out, options.dependencies);
    putLe32(out, enc.samples);
    putLe32(out, dataOffset);
    putLe32(out, uint32_t(enc.data.size()));
    putLe32(out, options.type);
    putLe32(out, options.channels);
    putLe32(out, options.bitsPerSample);
    putLe32(out, options.sampleRate);
    out += sampleFormatHeader(enc, options);
    return out;
}

} // namespace

// Gains for h1 and h2, with 2048 standing for 1. The first pair predicts nothing, the second
// repeats the last sample, and the third extends the line through the last two.
const int16_t kSampleWriterCoefs[8][2] = {
    {0, 0},
    {2048, 0},
    {4096, -2048},
    {resonator(0.02 * M_PI), -2048},
    {resonator(0.05 * M_PI), -2048},
    {resonator(0.1 * M_PI), -2048},
    {resonator(0.2 * M_PI), -2048},
    {resonator(0.4 * M_PI), -2048},
};

// A loop start is noted only when it is the first sample of a frame, so it has to be a multiple of
// 14 inside the data; -1 means no loop.
SEncodedAdpcm encodeAdpcm(const std::vector<int16_t>& pcm, int loopStart) {
    SEncodedAdpcm enc;
    enc.samples = uint32_t(pcm.size());
    const size_t frames = (pcm.size() + kFrameSamples - 1) / kFrameSamples;
    enc.data.assign(frames * 8, 0);
    SDecoderState st;
    for (size_t f = 0; f < frames; ++f) {
        const int first = int(f) * kFrameSamples;
        // The last frame may be short: 15 samples make two frames, the second with one sample.
        // Only real samples count towards the error.
        const int count = std::min<int>(kFrameSamples, int(pcm.size()) - first);
        int16_t in[kFrameSamples] = {};
        std::copy(pcm.begin() + first, pcm.begin() + first + count, in);
        const bool loopFrame = loopStart >= 0 && first == loopStart;
        if (loopFrame) {
            enc.loopNibble = uint32_t(f * 16);
            // The history as the decoder holds it on first reaching the loop frame.
            enc.loopYn1 = int16_t(st.h1);
            enc.loopYn2 = int16_t(st.h2);
        }
        double best = -1;
        int bestPred = 0, bestScale = 0;
        uint8_t nibbles[kFrameSamples], bestNibbles[kFrameSamples] = {};
        SDecoderState bestAfter = st, after;
        // The loop frame may use only predictor 0, whose gains are zero, so it decodes the same
        // whether playback runs into it or jumps back to it.
        for (int pred = 0; pred < (loopFrame ? 1 : 8); ++pred) {
            for (int scale = 0; scale <= 12; ++scale) {
                // The first try gets an infinite bound so that it runs to the end and fills in a
                // complete candidate.
                double e = tryFrame(in, count, pred, scale, st, nibbles, &after,
                                    best < 0 ? std::numeric_limits<double>::infinity() : best);
                // Ties keep the earlier candidate, the lower predictor and then the lower scale.
                if (best < 0 || e < best) {
                    best = e;
                    bestPred = pred;
                    bestScale = scale;
                    std::memcpy(bestNibbles, nibbles, sizeof nibbles);
                    bestAfter = after;
                }
            }
        }
        st = bestAfter;
        uint8_t* frame = &enc.data[f * 8];
        frame[0] = uint8_t(bestPred << 4 | bestScale);
        for (int i = 0; i < kFrameSamples; ++i) {
            uint8_t n = i < count ? bestNibbles[i] : 0;
            // Even samples take the high half of the byte. The OR relies on the data having been
            // zeroed.
            frame[1 + i / 2] |= uint8_t((i & 1) ? n : n << 4);
        }
        if (f == 0) {
            enc.firstPredScale = frame[0];
        }
        if (loopFrame) {
            enc.loopPredScale = frame[0];
        }
    }
    if (enc.samples > 0) {
        uint32_t last = enc.samples - 1;
        // Each full frame is 16 nibbles and the 2 skips the frame's own head byte. For 20 samples
        // the last is number 19: 16 + 2 + 5 = 23.
        enc.endNibble = (last / kFrameSamples) * 16 + 2 + last % kFrameSamples;
    }
    return enc;
}

std::vector<int16_t> decodeAdpcm(const SEncodedAdpcm& enc) {
    std::vector<int16_t> out;
    SDecoderState st;
    for (uint32_t k = 0; k < enc.samples; ++k) {
        const uint8_t* frame = &enc.data[(k / kFrameSamples) * 8];
        int i = int(k % kFrameSamples);
        int n = (i & 1) ? frame[1 + i / 2] & 15 : frame[1 + i / 2] >> 4;
        // Nibbles 8 to 15 stand for -8 to -1, so 14 becomes -2.
        out.push_back(decodeOne(n >= 8 ? n - 16 : n, frame[0], st));
    }
    return out;
}

std::string sampleFormatHeader(const SEncodedAdpcm& enc, const SSampleFileOptions& options) {
    std::string h;
    putLe32(h, enc.samples);
    // A count, hence one more than the last nibble's position; zero when there are no samples.
    putLe32(h, enc.samples ? enc.endNibble + 1 : 0);
    putLe32(h, options.sampleRate);
    putLe16(h, options.loop ? 1 : 0);
    putLe16(h, 0); // the voice format: ADPCM
    putLe32(h, options.loop ? enc.loopNibble : 0);
    putLe32(h, enc.endNibble);
    putLe32(h, 2);
    for (const auto& pair : kSampleWriterCoefs) {
        putLe16(h, uint16_t(pair[0]));
        putLe16(h, uint16_t(pair[1]));
    }
    putLe16(h, 0); // gain
    putLe16(h, enc.firstPredScale);
    putLe16(h, 0);
    putLe16(h, 0);
    putLe16(h, options.loop ? enc.loopPredScale : 0);
    putLe16(h, options.loop ? uint16_t(enc.loopYn1) : 0);
    putLe16(h, options.loop ? uint16_t(enc.loopYn2) : 0);
    h.append(22 + 12, '\0'); // padding words, then the 12 bytes nothing reads
    return h;
}

std::string sampleFileBytes(const std::vector<int16_t>& pcm, const SSampleFileOptions& options) {
    SEncodedAdpcm enc = encodeAdpcm(pcm, options.loop ? options.loopStart : -1);
    // The data starts on a 32-byte boundary past the header.
    uint32_t offset = uint32_t(headerBytes(enc, options, 0).size() + 31) & ~31u;
    // Same length as the measuring pass, since the offset is a fixed four-byte word. The resize
    // can therefore only add zeros.
    std::string out = headerBytes(enc, options, offset);
    out.resize(offset, '\0');
    out.append(enc.data.begin(), enc.data.end());
    return out;
}

// Here the data follows the header directly, with no alignment, and the offset field is 0.
std::string sampleChunkBytes(const std::vector<int16_t>& pcm, const SSampleFileOptions& options) {
    SEncodedAdpcm enc = encodeAdpcm(pcm, options.loop ? options.loopStart : -1);
    std::string out = headerBytes(enc, options, 0);
    out.append(enc.data.begin(), enc.data.end());
    return out;
}

void writeSampleFile(const std::string& discDir, const std::string& name, const std::vector<int16_t>& pcm,
                     const SSampleFileOptions& options) {
    std::filesystem::create_directories(discDir + "/sound");
    std::string file = name;
    // The length test comes first because size() - 4 would wrap round for a shorter name.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".smp") != 0) {
        file += ".smp";
    }
    std::ofstream out(discDir + "/sound/" + file, std::ios::binary);
    std::string bytes = sampleFileBytes(pcm, options);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<int16_t> sineTone(double frequency, double amplitude, uint32_t samples, uint32_t rate) {
    std::vector<int16_t> out(samples);
    for (uint32_t i = 0; i < samples; ++i) {
        // The amplitude must not exceed 32767 for the values to fit, and the rate must not be
        // zero.
        out[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / double(rate))));
    }
    return out;
}
