// The sample disc's sound as the game reads it: its music moves from note to note rather than
// holding a pitch, and its effects are more than a steady tone. Each sample is decoded from the
// built disc (its archives unpacked) as the mixer decodes it.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sample_cache.h"
#include "tests/support/sample_run.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/sample_writer.h"

#include <cmath>
#include <complex>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDiscRate = 32000;

// A sample file's samples, decoded; empty when its header does not read.
std::vector<int16_t> decodedSample(const std::string& bytes) {
    CSample sample;
    String error;
    CStrList errors;
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    if (!sample.readSmpHeader(in, error, errors) || sample.mDataOffset < 0 ||
        size_t(sample.mDataOffset) + size_t(sample.mDataSize) > bytes.size()) {
        return {};
    }
    SEncodedAdpcm encoded;
    encoded.data.assign(bytes.begin() + sample.mDataOffset, bytes.begin() + sample.mDataOffset + sample.mDataSize);
    encoded.samples = uint32_t(sample.mNumSamples);
    return decodeAdpcm(encoded);
}

// The power spectrum of the samples from `from` (Hann-windowed, zero-padded to `size`, a power of
// two): bin k is k × rate / size Hz.
std::vector<double> powerSpectrum(const std::vector<int16_t>& pcm, size_t from, size_t count, size_t size) {
    std::vector<std::complex<double>> a(size);
    for (size_t i = 0; i < count && from + i < pcm.size(); ++i) {
        a[i] = double(pcm[from + i]) * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(count)));
    }
    for (size_t i = 1, j = 0; i < size; ++i) {
        size_t bit = size >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (size_t length = 2; length <= size; length <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * M_PI / double(length));
        for (size_t i = 0; i < size; i += length) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= turn;
            }
        }
    }
    std::vector<double> power(size / 2);
    for (size_t k = 0; k < power.size(); ++k) {
        power[k] = std::norm(a[k]);
    }
    return power;
}

size_t loudestBin(const std::vector<double>& power, size_t from) {
    size_t best = from;
    for (size_t k = from; k < power.size(); ++k) {
        best = power[k] > power[best] ? k : best;
    }
    return best;
}

std::map<std::string, std::string> builtDiscSounds() {
    std::map<std::string, std::string> sounds;
    for (const auto& [path, bytes] : discFilesOf(sampleDiscDirectory())) {
        if (path.starts_with("sound/") && path.ends_with(".smp")) {
            sounds[path] = bytes;
        }
    }
    return sounds;
}

// The music's layers are the samples its cues stream or its front end loops: over each quarter
// second the loudest pitch changes, and none is the loudest in half of them.
TEST(SampleDiscSoundTest, TheMusicMovesFromNoteToNote) {
    const std::map<std::string, std::string> sounds = builtDiscSounds();
    int layers = 0;
    for (const auto& [path, bytes] : sounds) {
        const std::string name = path.substr(6, path.size() - 10);
        if (!name.starts_with("Music") && !name.starts_with("Swell")) {
            continue;
        }
        ++layers;
        const std::vector<int16_t> pcm = decodedSample(bytes);
        ASSERT_GE(pcm.size(), size_t(8 * kDiscRate)) << path << ": a piece of some seconds";
        std::map<size_t, int> loudest; // bin to the quarter seconds it was loudest in, a semitone wide
        int quarters = 0;
        for (size_t at = 0; at + kDiscRate / 4 <= pcm.size(); at += kDiscRate / 4, ++quarters) {
            // 4 Hz bins from 40 Hz: a semitone is two bins or more from 130 Hz up.
            const size_t bin = loudestBin(powerSpectrum(pcm, at, kDiscRate / 4, 8192), 10);
            ++loudest[bin / 2];
        }
        int most = 0;
        for (const auto& [bin, count] : loudest) {
            most = std::max(most, count);
        }
        EXPECT_LT(most * 2, quarters) << path << ": one pitch is the loudest in " << most << " of " << quarters
                                      << " quarter seconds";
        EXPECT_GE(loudest.size(), 6u) << path << ": " << loudest.size() << " loudest pitches";
    }
    EXPECT_EQ(layers, 22) << "the front end's four layers and six pieces of three";
}

// Every other sample is an effect: no more than nine tenths of its power lies within a
// semitone of its loudest pitch, as a steady sine's all would.
TEST(SampleDiscSoundTest, TheEffectsAreMoreThanATone) {
    const std::map<std::string, std::string> sounds = builtDiscSounds();
    int effects = 0;
    for (const auto& [path, bytes] : sounds) {
        const std::string name = path.substr(6, path.size() - 10);
        if (name.starts_with("Music") || name.starts_with("Swell")) {
            continue;
        }
        ++effects;
        const std::vector<int16_t> pcm = decodedSample(bytes);
        ASSERT_FALSE(pcm.empty()) << path;
        size_t size = 1;
        while (size < pcm.size()) {
            size <<= 1;
        }
        const std::vector<double> power = powerSpectrum(pcm, 0, pcm.size(), size);
        const size_t peak = loudestBin(power, 1);
        double near = 0.0, all = 0.0;
        for (size_t k = 1; k < power.size(); ++k) {
            all += power[k];
            near += std::fabs(double(k) - double(peak)) <= double(peak) * 0.03 + 1.0 ? power[k] : 0.0;
        }
        EXPECT_LT(near / all, 0.9) << path << ": " << near / all << " of its power by "
                                   << double(peak) * kDiscRate / double(size) << " Hz";
    }
    EXPECT_GE(effects, 50);
}

} // namespace
