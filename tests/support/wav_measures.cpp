// WAV reading and measures (see wav_measures.h).
#include "tests/support/wav_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// Reads a 16-bit WAV file and measures its pitch and loudness. The reader accepts one layout, a
// 44-byte header with the data chunk at byte 36, and otherwise returns with ok false and no
// samples. Samples come out interleaved, while the measures expect a single channel, so files with
// several go through channelOf first.
SWavData readWav(const std::string& path) {
    SWavData wav;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Little-endian: the highest byte is taken first and shifted up. The uint8_t cast keeps bytes
    // above 127 from sign-extending.
    auto get32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) {
            v = v << 8 | uint8_t(bytes[at + size_t(i)]);
        }
        return v;
    };
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0) {
        return wav;
    }
    // The channel count is only 16 bits wide; the mask drops the field that follows it.
    wav.channels = uint16_t(get32(22) & 0xFFFF);
    wav.rate = get32(24);
    wav.headerDataBytes = get32(40);
    // The header may claim more than the file holds: a claim of 1000 bytes in a 144-byte file
    // yields 100 bytes, 50 samples.
    size_t data = std::min<size_t>(wav.headerDataBytes, bytes.size() - 44);
    wav.samples.resize(data / 2);
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
    wav.ok = true;
    return wav;
}

std::vector<int16_t> channelOf(const std::vector<int16_t>& interleaved, int channels, int channel) {
    std::vector<int16_t> out;
    for (size_t i = size_t(channel); i < interleaved.size(); i += size_t(channels)) {
        out.push_back(interleaved[i]);
    }
    return out;
}

double measureFrequency(const std::vector<int16_t>& mono, uint32_t rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            // Places the crossing between the two samples by a straight line: -100 at index 4 and
            // 300 at index 5 cross at 4.25.
            double at = double(i - 1) + double(-mono[i - 1]) / double(mono[i] - mono[i - 1]);
            if (first < 0) {
                first = at;
            } else {
                ++crossings;
            }
            last = at;
        }
    }
    // The first crossing only starts the span, so crossings counts whole periods. Rising crossings
    // at 0, 100 and 200 at 44100 Hz give 2 * 44100 / 200 = 441 Hz.
    return crossings > 0 ? double(crossings) * double(rate) / (last - first) : 0.0;
}

double measureRms(const std::vector<int16_t>& mono) {
    if (mono.empty()) {
        return 0.0;
    }
    double sum = 0;
    for (int16_t s : mono) {
        sum += double(s) * double(s);
    }
    return std::sqrt(sum / double(mono.size()));
}

int dominantFrequency(const std::vector<int16_t>& mono, uint32_t rate, int loHz, int hiHz) {
    if (mono.size() < 2) {
        return 0;
    }
    const double kPi = 3.14159265358979323846;
    std::vector<double> windowed(mono.size());
    for (size_t i = 0; i < mono.size(); ++i) {
        // The window falls to zero at both ends, which limits leakage from a tone cut off
        // mid-period. Its divisor is why a single sample is turned away above.
        windowed[i] = double(mono[i]) * (0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(mono.size() - 1)));
    }
    int best = 0;
    double bestPower = -1.0;
    for (int hz = loHz; hz <= hiHz; ++hz) {
        const double c = 2.0 * std::cos(2.0 * kPi * double(hz) / double(rate));
        double s1 = 0.0, s2 = 0.0;
        for (double x : windowed) {
            const double s0 = x + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        // Strictly greater, so a tie keeps the lower frequency, and pure silence gives loHz.
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

std::vector<int16_t> trimSilence(const std::vector<int16_t>& mono, int threshold) {
    size_t first = 0, last = mono.size();
    while (first < last && std::abs(int(mono[first])) <= threshold) {
        ++first;
    }
    // Stopping at first makes all-quiet input come out empty. Quiet samples in the middle stay: 0,
    // 5, 0, 7, 0 with threshold 0 becomes 5, 0, 7.
    while (last > first && std::abs(int(mono[last - 1])) <= threshold) {
        --last;
    }
    return std::vector<int16_t>(mono.begin() + long(first), mono.begin() + long(last));
}
