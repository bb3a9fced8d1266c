// The water animation writer (see water_writer.h).
#include "tests/support/water_writer.h"

#include "engine/files/stream/stream_memory.h"
#include "engine/files/strings/kstring.h"
#include "engine/world/portal_set.h"
#include "engine/world/water.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void waterI32(std::string& out, int32_t v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}

void waterF32(std::string& out, float v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}

} // namespace

int8_t generatedWaveHeight(int f, int x, int z, int size) {
    const float k = 6.2831853f / float(size);
    const float h = 60.0f * std::sin(k * float(x + f)) + 40.0f * std::cos(k * float(2 * z - f));
    return int8_t(std::lround(h));
}

std::string writeWaterAnimation(const SWaterAnimationDesc& d) {
    static_assert(sizeof(float) == 4, "the multiplier is an IEEE single");
    std::string out(d.magic, 4);
    waterI32(out, d.fps);
    waterI32(out, d.seconds >= 0 ? d.seconds : d.frames > 0 ? int32_t((int64_t(d.frames) + 29) / 30) : 0);
    waterI32(out, d.frames);
    waterI32(out, d.size);
    waterF32(out, d.multiplier);
    const int frames = d.truncateFrames >= 0 && d.truncateFrames < d.frames ? d.truncateFrames : d.frames;
    for (int f = 0; f < frames; ++f) {
        for (int z = 0; z < d.size; ++z) {
            for (int x = 0; x < d.size; ++x) {
                out += char(d.height ? d.height(f, x, z, d.size) : generatedWaveHeight(f, x, z, d.size));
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

CFlatSea::CFlatSea(float height) : mSavedWaterFlag(gPortalSet->mWaterEnabled) {
    SWaterAnimationDesc d;
    d.size = 1;
    d.height = [](int, int, int, int) { return int8_t(0); };
    const std::string bytes = writeWaterAnimation(d);
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    String error;
    if (!gWater.loadBinary(in, error)) {
        // A one-cell frame of zeros always loads; if it does not, nothing after can be trusted.
        std::fprintf(stderr, "CFlatSea: %s\n", static_cast<const char*>(error));
        std::abort();
    }
    gWater.setHeight(height, 0.0f);
    gPortalSet->mWaterEnabled = 1;
}

CFlatSea::~CFlatSea() {
    gWater.kill();
    gWater.setHeight(0.0f, 0.0f);
    gPortalSet->mWaterEnabled = mSavedWaterFlag;
}
