// The flat sea of the tests (see water_writer.h).
#include "tests/support/water_writer.h"

#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/level/portal_set.h"
#include "engine/level/water.h"

#include <cstdio>
#include <cstdlib>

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
