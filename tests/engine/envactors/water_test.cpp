// The level water's animation file header, its faults, and the animation frame stepping over
// the file's frame count.
#include "engine/envactors/water.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/strings/kstring.h"
#include "tests/support/level_set_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Feeds the bytes through a memory stream into the one global gWater, so whatever a load leaves
// there is what the next load or test starts from.
bool load(const std::string& bytes, String& error) {
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    return gWater.loadBinary(in, error);
}

TEST(WaterAnimation, TheFrameStepsOnceAProcessAndWrapsAtTheFrameCount) {
    String error;
    ASSERT_TRUE(load(writeWaterAnimation(3, 128, 0.1f), error)) << static_cast<const char*>(error);
    EXPECT_EQ(gWater.getNumFrames(), 3);
    EXPECT_EQ(gWater.getCurrentFrame(), 0);
    // Loading leaves frame 0 current. With three frames the steps go to 1, to 2, back to 0 instead
    // of 3, then to 1 again.
    const int expected[] = {1, 2, 0, 1};
    for (int frame : expected) {
        gWater.process(5.0f); // the time step does not count
        EXPECT_EQ(gWater.getCurrentFrame(), frame);
    }
    // gWater outlives the test, so the frames are dropped here and both counts must read zero.
    gWater.kill();
    EXPECT_EQ(gWater.getNumFrames(), 0);
    EXPECT_EQ(gWater.getCurrentFrame(), 0);
}

TEST(WaterAnimation, BadHeadersAreRefusedWithTheirFault) {
    std::string badMagic = writeWaterAnimation(2, 4, 0.1f);
    // Turns WDF2 into WDF1 and leaves the rest as written, so only the magic can be at fault.
    badMagic[3] = '1';
    struct SCase {
        std::string bytes;
        const char* message;
    } cases[] = {
        {badMagic, "CWater::loadBinary - Invalid WDF file.  WDF1 != WDF2\n"},
        {writeWaterAnimation(2, 4, 0.1f).substr(0, 20), "CWater::loadBinary - Unexpected end of WDF file"},
        {writeWaterAnimation(1, 256, 0.1f), "Precomputed water cannot be converted from size(256) to Gen2 size(128)"},
        {writeWaterAnimation(0, 4, 0.1f), "CWater::loadBinary - Invalid WDF file.  0 frames of size 4"},
        {writeWaterAnimation(2, 6, 0.1f), "CWater::loadBinary - Invalid WDF file.  2 frames of size 6"},
    };
    // A refusal must also leave no frames, even when the header named a count, as with two frames
    // of size 6.
    for (const SCase& c : cases) {
        String error;
        EXPECT_FALSE(load(c.bytes, error)) << c.message;
        EXPECT_STREQ(error, c.message);
        EXPECT_EQ(gWater.getNumFrames(), 0) << c.message;
    }
}

} // namespace
