// The TV as a window: under a private Xvfb, shown frames are presented in an SDL2 window with
// the same picture as the frame images, closing the window presses the power button, and
// "video=none" stays headless with a display present.
#include "platform/gx/gx.h"
#include "platform/os/host_sdl.h"
#include "platform/os/os.h"
#include "platform/os/os_reset.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_window.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_disc.h"
#include "tests/support/x_window_shot.h"
#include "tests/support/xvfb_display.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

bool ourPowered = false;
void onPower() {
    ourPowered = true;
}

// The largest difference of two RGB pictures of one size.
int viWorstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return worst;
}

class VIWindowTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ourDisplay = std::make_unique<CXvfbDisplay>();
        // GX's context holds Mesa's driver loaded, as it does in the game: a window's display
        // that unloaded the driver last would lose the driver's one-time set-up, which the
        // sanitizers' leak check then reports.
        static std::vector<uint8_t>* fifo = new std::vector<uint8_t>(0x10000);
        GXInit(fifo->data(), uint32_t(fifo->size()));
    }
    static void TearDownTestSuite() { ourDisplay.reset(); }

    void SetUp() override {
        if (!ourDisplay->available()) {
            // scripts/deps.sh installs Xvfb (CI runs it first): only its absence skips.
            if (!ourDisplay->installed()) {
                GTEST_SKIP() << ourDisplay->why();
            }
            FAIL() << ourDisplay->why();
        }
        OSSetVirtualTime(true);
    }
    void TearDown() override {
        VIHostCloseWindow();
        OSSetVirtualTime(true);
        // No buffer of this test is shown after it.
        VISetNextFrameBuffer(nullptr);
        VISetBlack(true);
        VIFlush();
        for (const char* name : {"frame-images", "frame-every", "aspect"}) {
            PlatformOverrideSetting(name, nullptr);
        }
        // Headless again while the private display is still up: later retraces open nothing.
        PlatformOverrideSetting("video", "none");
        VIInit();
        PlatformOverrideSetting("video", nullptr);
    }

    // A red frame with a blue and a green pixel, shown for `retraces` retraces.
    // The frame stays the fixture's: VI reads it at every later retrace of the test.
    std::vector<uint16_t> showFrame(int width, int height, int retraces) {
        std::vector<uint16_t>& xfb = mXfb;
        xfb.assign(size_t(width) * height, 0xF800);
        xfb[size_t(width) * 10 + 20] = 0x001F;
        xfb[size_t(width) * (height - 1) + width - 1] = 0x07E0;
        VIInit();
        GXRenderModeObj mode = GXNtsc480IntDf;
        mode.fbWidth = uint16_t(width);
        mode.xfbHeight = uint16_t(height);
        VIConfigure(&mode);
        VISetNextFrameBuffer(xfb.data());
        VISetBlack(false);
        VIFlush();
        for (int i = 0; i < retraces; ++i) {
            VIWaitForRetrace();
        }
        return xfb;
    }
    std::vector<uint16_t> mXfb;

    // The window opened again with the present of that clock, showing the frame of `showFrame`.
    void showOnClock(bool realClock) {
        VIHostCloseWindow();
        OSSetVirtualTime(!realClock);
        showFrame(640, 480, 1);
        ASSERT_TRUE(VIHostWindowIsOpen());
        EXPECT_EQ(VIHostWindowHasVsync(), realClock);
    }

    static std::unique_ptr<CXvfbDisplay> ourDisplay;
};
std::unique_ptr<CXvfbDisplay> VIWindowTest::ourDisplay;

TEST_F(VIWindowTest, TheWindowShowsTheSamePictureAsTheFrameImage) {
    const std::string scratch = makeScratchDirectory("window_frames_");
    PlatformOverrideSetting("video", "window");
    PlatformOverrideSetting("frame-images", scratch.c_str());
    PlatformOverrideSetting("frame-every", "1");
    std::vector<uint16_t> xfb = showFrame(640, 480, 2);
    ASSERT_TRUE(VIHostWindowIsOpen());
    std::vector<uint8_t> window(640 * 480 * 3);
    ASSERT_TRUE(VIHostReadWindow(window.data(), 640, 480));
    SPngImage image;
    ASSERT_TRUE(readPng((std::filesystem::path(scratch) / "frame_000002.png").string(), image));
    ASSERT_EQ(image.rgb.size(), window.size());
    // Five and six bits widen to eight by rounding or by repeating bits: at most a few apart.
    int worst = 0;
    for (size_t i = 0; i < window.size(); ++i) {
        worst = std::max(worst, std::abs(int(window[i]) - int(image.rgb[i])));
    }
    EXPECT_LE(worst, 8);
    const uint8_t* blue = &window[(10 * 640 + 20) * 3];
    EXPECT_LT(blue[0], 8);
    EXPECT_GT(blue[2], 247);
    const uint8_t* green = &window[(479 * 640 + 639) * 3];
    EXPECT_GT(green[1], 247);
    std::filesystem::remove_all(scratch);
}

// Each retrace shows another picture; the X server's own screenshot of the window after the
// last retrace is the frame image written at that retrace, not the one of the retrace before.
std::vector<uint16_t>* ourChangingFrame = nullptr;
uint32_t ourLastPainted = 0;
const uint16_t kRetraceColours[] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF};
void paintFrameOfRetrace(uint32_t count) {
    std::vector<uint16_t>& xfb = *ourChangingFrame;
    for (size_t i = 0; i < xfb.size(); ++i) {
        // A bar that moves with the count, so no two frames are alike.
        xfb[i] = (i % 640) / 64 == count % 10 ? 0xFFFF : kRetraceColours[count % 5];
    }
    ourLastPainted = count;
}

// The channels of a colour of kRetraceColours, each at its five- or six-bit maximum or zero.
bool viShowsColour(const uint8_t* rgb, uint16_t colour) {
    const bool full[3] = {(colour & 0xF800) != 0, (colour & 0x07E0) != 0, (colour & 0x001F) != 0};
    for (int c = 0; c < 3; ++c) {
        if (full[c] ? rgb[c] < 248 : rgb[c] > 7) {
            return false;
        }
    }
    return true;
}

// On the virtual clock the window's surface goes to the server as the retrace presents it; on
// the real clock the window's thread swaps it, and the sync point waits for that swap: one
// shot then, with no second chance that would hide a window lagging a frame.
TEST_F(VIWindowTest, TheServersScreenshotIsTheFrameImageOfTheSameRetrace) {
    PlatformOverrideSetting("video", "window");
    PlatformOverrideSetting("frame-every", "1");
    for (bool realClock : {false, true}) {
        SCOPED_TRACE(realClock ? "real clock" : "virtual clock");
        const std::string scratch = makeScratchDirectory("window_shots_");
        PlatformOverrideSetting("frame-images", scratch.c_str());
        VIHostCloseWindow();
        OSSetVirtualTime(!realClock);
        ourChangingFrame = &mXfb;
        mXfb.assign(640 * 480, 0);
        VIInit();
        VIRetraceCallback old = VISetPreRetraceCallback(paintFrameOfRetrace);
        GXRenderModeObj mode = GXNtsc480IntDf;
        mode.fbWidth = 640;
        mode.xfbHeight = 480;
        VIConfigure(&mode);
        VISetNextFrameBuffer(mXfb.data());
        VISetBlack(false);
        VIFlush();
        for (int i = 0; i < 3; ++i) {
            VIWaitForRetrace();
        }
        VISetPreRetraceCallback(old);
        ourChangingFrame = nullptr;
        const uint32_t last = ourLastPainted;
        ASSERT_TRUE(VIHostWindowIsOpen());
        EXPECT_EQ(VIHostWindowHasVsync(), realClock);
        SXWindowShot shot;
        bool shotTaken = false;
        if (realClock) {
            VIHostFinishPresents();
            shotTaken = shootXWindow(shot);
        } else {
            // The screenshot comes through a connection of its own, which the server may serve
            // before it has mapped the window or drawn its last present on a loaded machine:
            // shoot again, for up to ten seconds, until the last frame shows. A window that lags
            // a frame keeps showing the one before and fails.
            const size_t middle = (240 * 640 + 320) * 3;
            for (int attempt = 0; attempt < 200; ++attempt) {
                shot = SXWindowShot();
                shotTaken = shootXWindow(shot);
                if (shotTaken && shot.rgb.size() == 640 * 480 * 3 &&
                    viShowsColour(&shot.rgb[middle + ((last % 10) == 5 ? 64 * 3 : 0)], kRetraceColours[last % 5])) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        ASSERT_TRUE(shotTaken) << shot.why;
        ASSERT_EQ(shot.width, 640);
        ASSERT_EQ(shot.height, 480);
        SPngImage image;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06u.png", last);
        ASSERT_TRUE(readPng((std::filesystem::path(scratch) / name).string(), image)) << name;
        ASSERT_EQ(image.rgb.size(), shot.rgb.size());
        // Five and six bits widen to eight by rounding or by repeating bits: at most a few apart.
        EXPECT_LE(viWorstDifference(shot.rgb, image.rgb), 8) << name;
        // A column of neither this frame's bar nor the one before's shows this frame's colour.
        int x = 0;
        while (x / 64 == int(last % 10) || x / 64 == int((last + 9) % 10)) {
            x += 64;
        }
        const uint8_t* at = &shot.rgb[(size_t(240) * 640 + x) * 3];
        EXPECT_TRUE(viShowsColour(at, kRetraceColours[last % 5])) << "frame " << last;
        EXPECT_FALSE(viShowsColour(at, kRetraceColours[(last + 4) % 5])) << "the window lags a frame behind";
        std::filesystem::remove_all(scratch);
    }
}

// The real clock's present returns before the window shows the frame: frames handed faster than
// the window's thread swaps replace one another, the newest wins, and once the presents finish
// the server shows it; each frame waited for shows on its own.
TEST_F(VIWindowTest, OnTheRealClockTheServerShowsTheNewestFrameOnceThePresentsFinish) {
    PlatformOverrideSetting("video", "window");
    ASSERT_NO_FATAL_FAILURE(showOnClock(true));
    std::vector<std::vector<uint16_t>> frames;
    for (uint16_t colour : kRetraceColours) {
        frames.emplace_back(640 * 480, colour);
    }
    struct SCase {
        const char* name;
        bool waitEach; // for each frame's present before the next is handed
    };
    for (const SCase& c : {SCase{"one after another", true}, SCase{"handed at once", false}}) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 4; ++round) {
            for (size_t i = 0; i < frames.size(); ++i) {
                const size_t f = (i + size_t(round)) % frames.size();
                VIHostPresent(frames[f].data(), 640, 480);
                if (!c.waitEach && i + 1 < frames.size()) {
                    continue;
                }
                VIHostFinishPresents();
                SXWindowShot shot;
                ASSERT_TRUE(shootXWindow(shot)) << shot.why;
                ASSERT_EQ(shot.rgb.size(), size_t(640 * 480 * 3));
                for (size_t at : {size_t(0), size_t(240 * 640 + 320), size_t(640 * 480 - 1)}) {
                    EXPECT_TRUE(viShowsColour(&shot.rgb[at * 3], kRetraceColours[f]))
                        << "frame " << f << " pixel " << at;
                }
            }
        }
    }
}

// The window's thread lives as long as the window on the real clock, and only there.
int viPresentingThreads() {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name == "vi-present";
    }
    return n;
}

TEST_F(VIWindowTest, OnlyTheRealClocksOpenWindowHasAPresentingThread) {
    PlatformOverrideSetting("video", "none");
    showFrame(640, 480, 2);
    EXPECT_EQ(viPresentingThreads(), 0) << "headless";
    PlatformOverrideSetting("video", "window");
    ASSERT_NO_FATAL_FAILURE(showOnClock(false));
    EXPECT_EQ(viPresentingThreads(), 0) << "virtual clock";
    for (int open = 0; open < 2; ++open) { // and again after a close
        ASSERT_NO_FATAL_FAILURE(showOnClock(true));
        EXPECT_EQ(viPresentingThreads(), 1) << "real clock";
        VIHostCloseWindow();
        // Joined, the thread leaves the kernel's list a moment later: a leaked one stays.
        int left = 1;
        for (int look = 0; look < 100 && (left = viPresentingThreads()) != 0; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(left, 0) << "closed";
        EXPECT_FALSE(VIHostWindowHasVsync());
    }
}

// On the real clock the window presents with vsync through a GL context of its own, made
// current on the thread that draws GX: GX's must be current again after each present, or its
// display copies would never reach memory. The server still shows the frame.
TEST_F(VIWindowTest, OnTheRealClockTheWindowHasVsyncAndGXKeepsItsContext) {
    ASSERT_TRUE(GXHostContextIsCurrent()) << "no EGL context: Mesa's surfaceless platform is required";
    const std::string scratch = makeScratchDirectory("window_vsync_");
    PlatformOverrideSetting("video", "window");
    PlatformOverrideSetting("frame-images", scratch.c_str());
    PlatformOverrideSetting("frame-every", "1");
    OSSetVirtualTime(false); // (TearDown puts the virtual clock back)
    showFrame(640, 480, 2);  // a thirtieth of a second
    ASSERT_TRUE(VIHostWindowIsOpen());
    EXPECT_TRUE(VIHostWindowHasVsync());
    EXPECT_TRUE(GXHostContextIsCurrent()) << "the window kept its context current";
    // A blue clear copied out reaches memory through GX's context.
    std::vector<uint16_t> copied(64 * 8, 0xBEEF);
    GXSetCopyClear(GXColor{0, 0, 255, 255}, 0xFFFFFF);
    GXSetDispCopySrc(0, 0, 64, 8);
    GXSetDispCopyDst(64, 8);
    for (int i = 0; i < 2; ++i) { // the second copies the first one's clear
        GXCopyDisp(copied.data(), true);
    }
    GXDrawDone();
    EXPECT_EQ(copied[0], 0x001F);
    EXPECT_EQ(copied.back(), 0x001F);
    VIHostFinishPresents(); // the window's thread has swapped the last frame to the server
    SXWindowShot shot;
    ASSERT_TRUE(shootXWindow(shot)) << shot.why;
    std::vector<std::filesystem::path> images;
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
        images.push_back(entry.path());
    }
    ASSERT_FALSE(images.empty());
    SPngImage image; // every frame of the run shows the same picture
    ASSERT_TRUE(readPng(images.front().string(), image));
    ASSERT_EQ(image.rgb.size(), shot.rgb.size());
    EXPECT_LE(viWorstDifference(shot.rgb, image.rgb), 8);
    // A channel at its five- or six-bit maximum shows at 255, as in the frame image, and the
    // picture stands the right way up (the blue pixel near the top left, the green bottom right).
    struct SPixel {
        int x, y;
        uint8_t rgb[3];
    };
    for (const SPixel& p :
         {SPixel{320, 240, {255, 0, 0}}, SPixel{20, 10, {0, 0, 255}}, SPixel{639, 479, {0, 255, 0}}}) {
        const uint8_t* at = &shot.rgb[(size_t(p.y) * 640 + p.x) * 3];
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(at[c], p.rgb[c]) << p.x << "," << p.y << " channel " << c;
            EXPECT_EQ(image.rgb[(size_t(p.y) * 640 + p.x) * 3 + c], p.rgb[c]) << p.x << "," << p.y << " channel " << c;
        }
    }
    std::filesystem::remove_all(scratch);
}

// A retrace can be run by any thread that sleeps; SDL's window calls belong to the thread that
// opened the window, so another thread's present leaves the window as it was.
TEST_F(VIWindowTest, OnlyTheThreadThatOpenedTheWindowPresents) {
    PlatformOverrideSetting("video", "window");
    showFrame(640, 480, 1);
    ASSERT_TRUE(VIHostWindowIsOpen());
    std::vector<uint16_t> green(640 * 480, 0x07E0);
    std::thread other([&green] { VIHostPresent(green.data(), 640, 480); });
    other.join();
    std::vector<uint8_t> window(640 * 480 * 3);
    ASSERT_TRUE(VIHostReadWindow(window.data(), 640, 480));
    EXPECT_GT(window[(240 * 640 + 320) * 3], 247) << "still the red frame";
    EXPECT_LT(window[(240 * 640 + 320) * 3 + 1], 8);
    VIHostPresent(green.data(), 640, 480);
    ASSERT_TRUE(VIHostReadWindow(window.data(), 640, 480));
    EXPECT_GT(window[(240 * 640 + 320) * 3 + 1], 247) << "the owner presents";
}

// The window frames and scales the picture itself on both clocks: into its surface on the
// virtual one, into its GL texture on the real one.
TEST_F(VIWindowTest, WideAspectLettersTheFrameIntoTheWindow) {
    PlatformOverrideSetting("video", "window");
    PlatformOverrideSetting("aspect", "1");
    for (bool realClock : {false, true}) {
        SCOPED_TRACE(realClock ? "real clock" : "virtual clock");
        ASSERT_NO_FATAL_FAILURE(showOnClock(realClock));
        std::vector<uint8_t> window(640 * 480 * 3);
        ASSERT_TRUE(VIHostReadWindow(window.data(), 640, 480));
        // 16:9 in a 640x480 window: 360 lines in the middle, black bars of 60 above and below.
        auto at = [&](int x, int y) { return &window[(size_t(y) * 640 + x) * 3]; };
        EXPECT_EQ(at(320, 30)[0], 0);
        EXPECT_EQ(at(320, 449)[0], 0);
        EXPECT_EQ(at(320, 59)[0], 0);
        EXPECT_EQ(at(320, 240)[0], 255);
        EXPECT_EQ(at(320, 60)[0], 255);
        EXPECT_EQ(at(320, 419)[0], 255);
        EXPECT_EQ(at(320, 420)[0], 0);
    }
}

// A frame of another size than the window's fills it, scaled by nearest pixel.
TEST_F(VIWindowTest, ASmallerFrameIsScaledToTheWindow) {
    PlatformOverrideSetting("video", "window");
    for (bool realClock : {false, true}) {
        SCOPED_TRACE(realClock ? "real clock" : "virtual clock");
        ASSERT_NO_FATAL_FAILURE(showOnClock(realClock));
        std::vector<uint16_t> small(320 * 240, 0x001F);
        small[size_t(100) * 320 + 50] = 0xF800;
        VIHostPresent(small.data(), 320, 240);
        std::vector<uint8_t> window(640 * 480 * 3);
        ASSERT_TRUE(VIHostReadWindow(window.data(), 640, 480));
        auto at = [&](int x, int y) { return &window[(size_t(y) * 640 + x) * 3]; };
        for (int y : {200, 201}) {
            for (int x : {100, 101}) {
                EXPECT_GT(at(x, y)[0], 247) << x << "," << y;
                EXPECT_LT(at(x, y)[2], 8) << x << "," << y;
            }
        }
        EXPECT_GT(at(102, 200)[2], 247);
        EXPECT_GT(at(100, 202)[2], 247);
        EXPECT_GT(at(639, 479)[2], 247);
    }
}

TEST_F(VIWindowTest, ClosingTheWindowPressesThePowerButton) {
    PlatformOverrideSetting("video", "window");
    showFrame(640, 480, 1);
    ASSERT_TRUE(VIHostWindowIsOpen());
    ourPowered = false;
    OSPowerCallback old = OSSetPowerCallback(onPower);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(hostSdl()->PushEvent(&quit), 1);
    VIWaitForRetrace(); // the next present reads the window's events
    EXPECT_TRUE(ourPowered);
    OSSetPowerCallback(old);
}

TEST_F(VIWindowTest, VideoNoneStaysHeadlessWithADisplayPresent) {
    for (const char* video : {"none", "auto"}) {
        PlatformOverrideSetting("video", video);
        EXPECT_EQ(VIHostWantsWindow(), std::string(video) == "auto") << video;
    }
    PlatformOverrideSetting("video", "none");
    showFrame(640, 480, 2);
    EXPECT_FALSE(VIHostWindowIsOpen());
}

} // namespace
