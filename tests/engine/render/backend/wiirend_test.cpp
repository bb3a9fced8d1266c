// The back end's bring-up and frame pacing: the render mode chosen per TV format and scan
// setting, the frame queue retired by the breakpoint, retrace waits, and the per-frame
// skinned-vertex blocks.
#include "engine/render/backend/wiirend.h"
#include "engine/runtime/memory/heap.h"
#include "platform/settings/settings.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>

namespace {

class BackEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetBackEndUnderVirtualTime();
        gLockTo30Hz = false;
    }
    void TearDown() override {
        PlatformOverrideSetting("tv-format", nullptr);
        PlatformOverrideSetting("progressive", nullptr);
        GXHostSetBreakPtDelay(0);
        gLockTo30Hz = false;
        // Down again: the next test brings it up under the default settings, with none of this
        // test's skinning blocks held.
        resetBackEndUnderVirtualTime();
    }
};

TEST_F(BackEndTest, ModeFollowsTvFormatAndProgressiveSetting) {
    struct SCase {
        const char* format;
        const char* progressive;
        bool message;
        int efbHeight, overscan, xOrigin;
    };
    const SCase cases[] = {
        {"pal", "1", true, 528, 0, 25},       {"pal", "0", false, 528, 0, 25},   {"eurgb60", "0", false, 448, 16, 33},
        {"eurgb60", "1", false, 448, 16, 25}, {"ntsc", "1", false, 448, 16, 25}, {"mpal", "0", false, 448, 16, 25},
    };
    for (const SCase& c : cases) {
        resetBackEndForTest();
        PlatformOverrideSetting("tv-format", c.format);
        PlatformOverrideSetting("progressive", c.progressive);
        CReportCapture capture;
        ASSERT_EQ(setupScreen(), 1);
        const GXRenderModeObj* mode = getGXRenderModeObj();
        EXPECT_EQ(capture.text().find("Progressive mode not supported on PAL.\n") != std::string::npos, c.message)
            << c.format;
        EXPECT_EQ(mode->efbHeight, c.efbHeight) << c.format;
        EXPECT_EQ(overScanY, c.overscan) << c.format;
        EXPECT_EQ(mode->viXOrigin, c.xOrigin) << c.format;
        EXPECT_EQ(mode->viWidth, 670);
        EXPECT_EQ(VIGetConfiguredMode()->efbHeight, c.efbHeight);
        bool progressiveMode = (mode->viTVmode & 3) == VI_PROGRESSIVE;
        EXPECT_EQ(progressiveMode, std::string(c.progressive) == "1" && std::string(c.format) != "pal") << c.format;
        // A second bring-up changes nothing.
        EXPECT_EQ(APIDLLinit(nullptr), 1);
    }
}

TEST_F(BackEndTest, BringUpPutsTwoClearedFramesThroughTheQueue) {
    setupScreen();
    EXPECT_EQ(currentFrameNumber, 2);
    EXPECT_EQ(lastFrameRendered, 1);
    EXPECT_EQ(framesInQueue, 0);
    EXPECT_FALSE(VIIsBlack());
}

TEST_F(BackEndTest, BringUpBuildsTheCommonShadersOnTheHostHeap) {
    setupScreen();
    if (!GXHostHasContext()) {
        GTEST_SKIP() << "no EGL context on this host";
    }
    // Re-running the first-time set-up (as after the home menu) over the existing FIFO and frame
    // buffers builds the common programs again before any frame draws, and the driver's
    // compiles leave the engine heaps as they were.
    GXHostForgetPrograms();
    const int32_t used1 = gOurHeap.usedBytes, blocks1 = gOurHeap.usedBlocks;
    const int32_t used2 = gOurMem2Heap.usedBytes, blocks2 = gOurMem2Heap.usedBlocks;
    setupGX(true);
    EXPECT_EQ(gOurHeap.usedBytes, used1);
    EXPECT_EQ(gOurHeap.usedBlocks, blocks1);
    EXPECT_EQ(gOurMem2Heap.usedBytes, used2);
    EXPECT_EQ(gOurMem2Heap.usedBlocks, blocks2);
    EXPECT_GE(GXHostProgramCount(), 2);
}

TEST_F(BackEndTest, HeldGpuMakesTheCpuSleepInSmallSteps) {
    setupScreen();
    const OSTime gpuTime = OSMicrosecondsToTicks(25000); // longer than a retrace
    const OSTime step = OSMicrosecondsToTicks(200);
    GXHostSetBreakPtDelay(gpuTime);
    OSTime armed = OSGetTime();
    APIDLLtoggle(); // queued, breakpoint armed but not reached within the retrace wait
    EXPECT_EQ(framesInQueue, 1);
    OSTime before = OSGetTime();
    writeEndOfFrame(); // the second frame waits for the first to retire
    OSTime after = OSGetTime();
    EXPECT_GE(after, armed + gpuTime);
    EXPECT_LT(after, armed + gpuTime + step);
    EXPECT_EQ((after - before) % step, 0);
    EXPECT_GT(after - before, 10 * step);
    EXPECT_EQ(framesInQueue, 1);
}

TEST_F(BackEndTest, LockTo30HzWaitsTwoRetraces) {
    setupScreen();
    for (bool lock : {false, true}) {
        gLockTo30Hz = lock;
        APIDLLtoggle();
        uint32_t before = VIGetRetraceCount();
        APIDLLtoggle();
        EXPECT_EQ(VIGetRetraceCount() - before, lock ? 2u : 1u) << "lock " << lock;
    }
}

TEST_F(BackEndTest, SkeletalBlockIsFreedByTheFirstToggleAfterItsFrameRetired) {
    setupScreen();
    GXHostSetBreakPtDelay(OSMicrosecondsToTicks(20000)); // longer than a retrace
    int frame = currentFrameNumber;
    ASSERT_NE(addSkeletalRenderCacheEntry(1, nullptr, 4096), nullptr);
    APIDLLtoggle(); // frame n queued; the GPU has not reached its end
    EXPECT_LT(lastFrameRendered, frame);
    EXPECT_EQ(skeletalRenderCacheBlocksInUse(), 1);
    GXHostSetBreakPtDelay(0);
    APIDLLtoggle(); // frame n retires while n + 1 is queued; this toggle frees its block
    EXPECT_GE(lastFrameRendered, frame);
    EXPECT_EQ(skeletalRenderCacheBlocksInUse(), 0);
}

TEST_F(BackEndTest, ReinitialisingAfterTheHomeMenuReturnsOutstandingBlocks) {
    setupScreen();
    GXHostSetBreakPtDelay(OSMicrosecondsToTicks(20000));
    ASSERT_NE(addSkeletalRenderCacheEntry(1, nullptr, 0x100000), nullptr);
    APIDLLtoggle();
    ASSERT_EQ(skeletalRenderCacheBlocksInUse(), 1);
    GXHostSetBreakPtDelay(0);
    setupGX(true);
    EXPECT_EQ(skeletalRenderCacheBlocksInUse(), 0);
    // Had the block been lost, the 2 MiB heap could not give the whole of it again.
    EXPECT_NE(addSkeletalRenderCacheEntry(2, nullptr, 0x100000), nullptr);
    EXPECT_NE(addSkeletalRenderCacheEntry(3, nullptr, 0x0F0000), nullptr);
}

TEST_F(BackEndTest, QuickClearMakesClearDoNothing) {
    setupScreen();
    EXPECT_EQ(APIDLLclear(0, 0), 0);
    enableQuickClear = true;
    EXPECT_EQ(APIDLLclear(3, 0xFF102030), 0);
    enableQuickClear = false;
}

TEST(BackEndDeathTest, FullFrameQueueIsAFatalStop) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            resetBackEndUnderVirtualTime();
            setupScreen();
            framesInQueue = 2;
            writeEndOfFrame();
        },
        ::testing::ExitedWithCode(1), "Frame queue is full!");
}

} // namespace
