// The water animation writer (see water_animation_writer.h).
#include "tools/content/water_animation_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds the whole animation file in memory as one string: the header first, then a byte per cell
// and frame. The helpers append each 32-bit field low byte first whatever the host's byte order.
// Both height functions work from their arguments alone, so any frame can be computed by itself.
void waterI32(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += char(uint32_t(v) >> (8 * i) & 0xFF);
    }
}

void waterF32(std::string& out, float v) {
    static_assert(sizeof(float) == 4, "the multiplier is an IEEE single");
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    waterI32(out, int32_t(bits));
}

} // namespace

// Heights reach at most 60 + 40 = 100, so the cast to a signed byte cannot overflow. Both waves
// repeat after `size` frames.
int8_t generatedWaveHeight(int f, int x, int z, int size) {
    const float k = 6.2831853f / float(size);
    const float h = 60.0f * std::sin(k * float(x + f)) + 40.0f * std::cos(k * float(2 * z - f));
    return int8_t(std::lround(h));
}

int8_t swellHeight(const std::vector<SWaterSwell>& swells, int f, int frames, int x, int z, int size) {
    // In double, so that the bytes do not hang on the host's float rounding.
    const double turn = 6.283185307179586;
    double h = 0.0;
    for (const SWaterSwell& s : swells) {
        const double phase =
            double(s.acrossX) * x / size + double(s.acrossZ) * z / size + double(s.cycles) * f / frames;
        h += s.height * std::sin(turn * phase);
    }
    // Held to range before the cast, which would wrap: two crests of 100 meeting give 127 instead
    // of 200.
    return int8_t(std::clamp(std::lround(h), -127L, 127L));
}

std::string writeWaterAnimation(const SWaterAnimationDesc& d) {
    std::string out(d.magic, 4);
    waterI32(out, d.fps);
    const int32_t rate = d.fps > 0 ? d.fps : 30;
    // A 31-frame animation at 30 a second gives (31 + 29) / 30 = 2 seconds. The sum is 64-bit so
    // that a huge frame count cannot overflow it.
    waterI32(out, d.seconds >= 0 ? d.seconds : d.frames > 0 ? int32_t((int64_t(d.frames) + rate - 1) / rate) : 0);
    waterI32(out, d.frames);
    waterI32(out, d.size);
    waterF32(out, d.multiplier);
    // Only the data is cut: the header and the swells' phase keep the full count, so the bytes
    // written match the start of the uncut file.
    const int frames = d.truncateFrames >= 0 && d.truncateFrames < d.frames ? d.truncateFrames : d.frames;
    for (int f = 0; f < frames; ++f) {
        for (int z = 0; z < d.size; ++z) {
            for (int x = 0; x < d.size; ++x) {
                int8_t h;
                if (!d.swells.empty()) {
                    h = swellHeight(d.swells, f, d.frames, x, z, d.size);
                } else if (d.height) {
                    h = d.height(f, x, z, d.size);
                } else {
                    h = generatedWaveHeight(f, x, z, d.size);
                }
                out += char(h);
            }
        }
    }
    return out;
}

std::string writeWaterAnimation(int frames, int size, float multiplier) {
    SWaterAnimationDesc d;
    d.frames = frames;
    d.size = size;
    d.multiplier = multiplier;
    return writeWaterAnimation(d);
}
