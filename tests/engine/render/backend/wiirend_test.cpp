// The back end's bring-up and frame pacing: the render mode chosen per TV format and scan
// setting, the frame queue retired by the breakpoint, retrace waits, and the per-frame
// skinned-vertex blocks.
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/wiirend.h"
#include "platform/settings/settings.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// A tag's id is its place in the list: the back end's tags keep one order whatever order the
// program's files are initialised in.
TEST(BackEndProfileTest, TagsStandTogetherInTheirOrderAndTheFrameEndIsTimed) {
    static const char* const kOrder[] = {
        "APIDLLpolyListGCPackedSVertex",
        "APIDLLpolyListGCBoneVertex",
        "APIDLLpolyListGCBoneVertex_header",
        "APIDLLpolyListGCBoneVertex_skin",
        "APIDLLpolyListGCBoneVertex_polyList",
        "APIDLLpolyListGCBoneVertex_polyList_vertPkt",
        "APIDLLpolyListGCBoneVertex_polyList_dispPkt",
        "APIDLLpolyListGCBoneVertex_polyList_callDispList",
        "setRenderStates",
        "setRenderStates_setLightConstants",
        "setRenderStates_setVertexFormat",
        "setRenderStates_lightChannels",
        "setRenderStates_tev",
        "APIDLLendRenderToTexture",
        "APIDLLtoggle",
        "APIDLLtoggle_GXDrawDone",
        "APIDLLtoggle_vsync",
        "writeEndOfFrame",
        "setVertexType_setVtxDescv",
        "setVertexType_setVariableDesc",
        "setVertexType_setVariableFormat",
        "SGCPacketHeader_render",
        "SGCPacketHeader_render_indexSetup",
        "SGCPacketHeader_render_displayList",
        "wiiRend_APIDLLquadList",
    };
    const ProfileTag* tag = profileTagListFirst;
    while (tag && std::string(tag->mName) != kOrder[0]) {
        tag = tag->mNext;
    }
    ASSERT_NE(tag, nullptr);
    std::vector<int> ids;
    for (const char* name : kOrder) {
        ASSERT_NE(tag, nullptr) << name;
        EXPECT_STREQ(tag->mName, name);
        ids.push_back(tag->mId);
        tag = tag->mNext;
    }

    // A frame's end inside a recording: toggle begins, the frame end nests inside it, and the
    // wait for the retrace is timed as its own step.
    resetBackEndUnderVirtualTime();
    setupScreen();
    PROFILE_RESET();
    PROFILE_START();
    APIDLLtoggle();
    profileStop();
    std::vector<uint32_t> codes;
    for (int i = 0; i < bufferInfo; ++i) {
        codes.push_back(eventBuf[i].mCode);
    }
    PROFILE_RESET();
    resetBackEndUnderVirtualTime();
    const uint32_t toggle = uint32_t(ids[14]), vsync = uint32_t(ids[16]), endOfFrame = uint32_t(ids[17]);
    const std::vector<uint32_t> expected = {
        toggle | kProfileBeginEvent, endOfFrame | kProfileBeginEvent, endOfFrame | kProfileEndEvent,
        vsync | kProfileBeginEvent,  vsync | kProfileEndEvent,        toggle | kProfileEndEvent,
    };
    std::vector<uint32_t> ours;
    for (uint32_t code : codes) {
        const uint32_t id = code & 0x3FFF;
        if (id == toggle || id == vsync || id == endOfFrame) {
            ours.push_back(code);
        }
    }
    EXPECT_EQ(ours, expected);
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
