// The host video interface: retraces follow the clock with their callback, render modes and
// overscan, and frame images of the shown XFB.
#include "platform/gx/gx.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_disc.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Collects the counts recordRetrace is handed, in call order, so a test can check which retraces
// ran and that none was skipped or repeated. It outlives each test, so a test that reads it clears
// it first and takes the callback off again at its end.
std::vector<uint32_t> ourSeen;
void recordRetrace(uint32_t count) {
    ourSeen.push_back(count);
}

// Runs on virtual time, where the clock moves only as the test sleeps or waits, so the tick
// differences can be compared exactly.
TEST(VITest, RetraceCountFollowsTheClock) {
    OSSetVirtualTime(true);
    VIInit();
    ourSeen.clear();
    VISetPreRetraceCallback(recordRetrace);
    OSTime start = OSGetTime();
    // Two and a half periods cross the boundaries at 1 and 2 and stop halfway to the third, so a
    // count of 2 also shows that a part period isn't rounded up.
    OSSleepTicks(kVIRetraceTicks * 5 / 2); // two and a half frames
    EXPECT_EQ(VIGetRetraceCount(), 2u);
    EXPECT_EQ(ourSeen, (std::vector<uint32_t>{1, 2}));
    // The wait ends on the next boundary, not a whole frame later.
    VIWaitForRetrace();
    EXPECT_EQ(VIGetRetraceCount(), 3u);
    // The next field follows the parity of the count: 0 after three retraces, 1 after the fourth.
    EXPECT_EQ(VIGetNextField(), 0u) << "fields alternate with the retraces";
    EXPECT_EQ(OSGetTime() - start, 3 * kVIRetraceTicks);
    VIWaitForRetrace();
    EXPECT_EQ(OSGetTime() - start, 4 * kVIRetraceTicks);
    EXPECT_EQ(VIGetNextField(), 1u);
    EXPECT_EQ(ourSeen, (std::vector<uint32_t>{1, 2, 3, 4}));
    VISetPreRetraceCallback(nullptr);
}

TEST(VITest, OverscanTakesLinesOffAndMovesTheOriginIn) {
    GXRenderModeObj mode;
    // The vertical overscan of 16 comes off both the top and the bottom: 480 - 2 * 16 = 448 lines,
    // with the origin 16 lower. The horizontal overscan is 0, so the width stays 640.
    GXAdjustForOverscan(&GXNtsc480IntDf, &mode, 0, 16);
    EXPECT_EQ(mode.fbWidth, 640);
    EXPECT_EQ(mode.efbHeight, 448);
    EXPECT_EQ(mode.xfbHeight, 448);
    EXPECT_EQ(mode.viYOrigin, GXNtsc480IntDf.viYOrigin + 16);
    EXPECT_EQ(mode.viHeight, 448);
    EXPECT_EQ(GXPal528IntDf.efbHeight, 528);
    EXPECT_EQ(GXPal528IntDf.viTVmode, VI_TVMODE(VI_PAL, VI_INTERLACE));
    EXPECT_EQ(GXNtsc480Prog.viTVmode, VI_TVMODE(VI_NTSC, VI_PROGRESSIVE));
}

TEST(VITest, TvFormatAndScanModeFollowTheSettings) {
    EXPECT_EQ(VIGetTvFormat(), uint32_t(VI_NTSC));
    struct SCase {
        const char* value;
        uint32_t format;
    };
    for (SCase c : {SCase{"pal", VI_PAL}, SCase{"mpal", VI_MPAL}, SCase{"eurgb60", VI_EURGB60}}) {
        PlatformOverrideSetting("tv-format", c.value);
        EXPECT_EQ(VIGetTvFormat(), c.format) << c.value;
    }
    // A null value takes the override away. Without it the last case's "eurgb60" would stay in
    // force for later tests in the same process.
    PlatformOverrideSetting("tv-format", nullptr);
    PlatformOverrideSetting("progressive", "1");
    EXPECT_EQ(VIGetScanMode(), uint32_t(VI_PROGRESSIVE));
    PlatformOverrideSetting("progressive", nullptr);
    EXPECT_EQ(VIGetScanMode(), uint32_t(VI_INTERLACE));
}

TEST(VITest, FrameImagesEveryNthShownFrameAndTheLast) {
    const std::string scratch = makeScratchDirectory("frames_"); // the override keeps the pointer
    std::filesystem::path dir = scratch;
    PlatformOverrideSetting("frame-images", scratch.c_str());
    PlatformOverrideSetting("frame-every", "2");
    OSSetVirtualTime(true);
    VIInit();
    GXRenderModeObj mode;
    GXAdjustForOverscan(&GXNtsc480IntDf, &mode, 0, 16);
    VIConfigure(&mode);
    // The buffer holds exactly the 640 x 448 pixels of the adjusted mode, in RGB565: the top five
    // bits are red, the low five blue.
    std::vector<uint16_t> xfb(640 * 448, 0xF800); // red
    xfb[640 * 10 + 20] = 0x001F;                  // one blue pixel at (20, 10)
    VISetNextFrameBuffer(xfb.data());
    VISetBlack(false);
    VIFlush();
    // Five retraces with an image every second one write frames 2 and 4. The fifth is left for the
    // call after the loop, which must come while the frame-images override still stands.
    for (int i = 0; i < 5; ++i) {
        VIWaitForRetrace();
    }
    VIHostWriteLastFrame();
    PlatformOverrideSetting("frame-images", nullptr);
    PlatformOverrideSetting("frame-every", nullptr);
    for (const char* name : {"frame_000002.png", "frame_000004.png", "frame_000005.png"}) {
        SPngImage image;
        ASSERT_TRUE(readPng((dir / name).string(), image)) << name;
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 448);
        EXPECT_EQ(image.rgb[0], 255);
        EXPECT_EQ(image.rgb[2], 0);
        // The pixel at (20, 10) is number 10 * 640 + 20 = 6420, at three bytes each byte 19260.
        // Finding blue there shows that rows and columns aren't shifted or swapped.
        const uint8_t* blue = &image.rgb[(10 * 640 + 20) * 3];
        EXPECT_EQ(blue[0], 0);
        EXPECT_EQ(blue[2], 255);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_000001.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_000003.png"));
    VIInit();
    std::filesystem::remove_all(dir);
}

// On the real clock a host busy past several retraces catches them up at once: one image, for
// the last one due, however many passed (each would take longer than a retrace on a loaded
// host, and the retraces would never catch up).
TEST(VITest, RetracesCaughtUpOnTheRealClockWriteOneImage) {
    const std::string scratch = makeScratchDirectory("late_frames_");
    PlatformOverrideSetting("frame-images", scratch.c_str());
    PlatformOverrideSetting("frame-every", "2");
    OSSetVirtualTime(false);
    VIInit();
    VIConfigure(&GXNtsc480IntDf);
    std::vector<uint16_t> xfb(640 * 480, 0x07E0);
    VISetNextFrameBuffer(xfb.data());
    VISetBlack(false);
    VIFlush();
    ourSeen.clear();
    VISetPreRetraceCallback(recordRetrace);
    // The extra half period keeps the end of the wait away from a boundary, so at least six
    // retraces are due when the poll comes.
    const OSTime busyUntil = OSGetTime() + 6 * kVIRetraceTicks + kVIRetraceTicks / 2;
    while (OSGetTime() < busyUntil) {
        // busy: nothing polls the retraces
    }
    VIHostPoll();
    VISetPreRetraceCallback(nullptr);
    OSSetVirtualTime(true);
    PlatformOverrideSetting("frame-images", nullptr);
    PlatformOverrideSetting("frame-every", nullptr);
    VIInit();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
        names.push_back(entry.path().filename().string());
    }
    // At least six, not exactly six: a slow host may let more periods pass before the poll, so the
    // expected name is built from the last count seen.
    ASSERT_GE(ourSeen.size(), 6u);
    char want[32];
    // Clearing the lowest bit rounds down to the even count that "frame-every" 2 selects: a last
    // count of 7 gives frame_000006.png, and 6 gives the same name.
    std::snprintf(want, sizeof want, "frame_%06u.png", ourSeen.back() & ~1u);
    // Comparing the whole listing checks the name and also that no second image was written.
    EXPECT_EQ(names, std::vector<std::string>{want});
    std::filesystem::remove_all(scratch);
}

} // namespace
