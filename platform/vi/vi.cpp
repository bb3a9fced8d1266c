// The host video interface (see vi.h).
#include "platform/vi/vi.h"

#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"
#include "platform/os/os_reset.h"
#include "platform/os/os_thread.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi_window.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <sys/stat.h>

namespace {

bool ourBlackPending = true; // the console starts black until the game asks otherwise
bool ourBlack = true;
void* ourPendingFrameBuffer = nullptr;
void* ourFrameBuffer = nullptr;
std::atomic<uint32_t> ourRetraceCount{0};
OSTime ourBase = 0;
long long ourFrameLimit = -1; // retraces before the power button is raised; -1: none
bool ourPowerRaised = false;
GXRenderModeObj ourMode;
bool ourConfigured = false;
VIRetraceCallback ourPreRetrace = nullptr;
bool ourPolling = false;
long long ourFrameEvery = 60;
const char* ourImageDir = nullptr;
long long ourLastImage = -1; // retrace of the last image written
long long ourImageDue = -1;  // real clock: the retrace of an image due among those caught up
bool ourWindowOn = false;

uint32_t retracesOnClock() {
    OSTime elapsed = OSGetTime() - ourBase;
    return elapsed <= 0 ? 0 : uint32_t(elapsed / kVIRetraceTicks);
}

// One PNG of the XFB (black when null); libpng reports errors by a long jump to here.
void writePng(FILE* f, int width, int height, const uint8_t* xfb, unsigned char* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width && xfb; ++x) {
                uint16_t v;
                std::memcpy(&v, xfb + (size_t(y) * width + x) * 2, 2);
                row[3 * x] = uint8_t(((v >> 11) & 31) * 255 / 31);
                row[3 * x + 1] = uint8_t(((v >> 5) & 63) * 255 / 63);
                row[3 * x + 2] = uint8_t((v & 31) * 255 / 31);
            }
            png_write_row(png, row);
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
}

// The XFB shown now (null when black), with its pixels back from the GPU: two bytes a pixel,
// an RGB565 word in host order.
const uint8_t* shownFrame(int& width, int& height) {
    width = ourConfigured ? (ourMode.fbWidth + 15) / 16 * 16 : 640;
    height = ourConfigured ? ourMode.xfbHeight : 480;
    if (ourBlack || !ourFrameBuffer) {
        return nullptr;
    }
    // A display copy into the shown buffer may still hold its pixels on the GPU.
    GXHostFinishCopies(ourFrameBuffer, uint32_t(width) * uint32_t(height) * 2);
    return static_cast<const uint8_t*>(ourFrameBuffer);
}

// The shown XFB as RGB rows.
void writeImage(uint32_t retrace) {
    int width = 0;
    int height = 0;
    const uint8_t* frame = shownFrame(width, height);
    char path[1024];
    std::snprintf(path, sizeof(path), "%s/frame_%06u.png", ourImageDir, retrace);
    OSHostAllocScope host;
    mkdir(ourImageDir, 0777);
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        OSReport("VI: cannot write frame image %s\n", path);
        ourImageDir = nullptr; // said once
        return;
    }
    unsigned char* row = static_cast<unsigned char*>(std::calloc(size_t(width) * 3, 1));
    if (row) {
        writePng(f, width, height, frame, row);
    }
    std::free(row);
    std::fclose(f);
    ourLastImage = retrace;
}

// `newest`: no later retrace is due yet. Only the newest of retraces caught up at once is
// presented: the window shows the frame of now, and a present that waits for the display
// cannot put the retraces further behind.
void onRetrace(uint32_t count, bool newest) {
    if (ourPreRetrace) {
        bool enabled = OSDisableInterrupts(); // as the interrupt would
        ourPreRetrace(count);
        OSRestoreInterrupts(enabled);
    }
    ourRetraceCount.store(count);
    if (ourWindowOn && newest) {
        int width = 0;
        int height = 0;
        const uint8_t* frame = shownFrame(width, height);
        VIHostPresent(frame, width, height);
    }
    if (ourImageDir && ourFrameEvery > 0 && count % uint64_t(ourFrameEvery) == 0) {
        ourImageDue = count;
    }
    // On the real clock, of the retraces caught up at once (the clock ran past them while the
    // host was busy, and they all show the frame of now) only the newest writes its image, named
    // for the last one due: writing every one of them takes longer than a retrace on a loaded
    // host, and the retraces would fall further behind without end. The virtual clock writes
    // each, as its runs repeat exactly.
    if (ourImageDue >= 0 && (newest || OSIsVirtualTime())) {
        writeImage(uint32_t(ourImageDue));
        ourImageDue = -1;
    }
    if (ourFrameLimit >= 0 && !ourPowerRaised && count >= uint64_t(ourFrameLimit)) {
        ourPowerRaised = true;
        VIHostWriteLastFrame();
        // The same road as the host's power signal, so the game shuts down as the console would.
        PlatformPressPowerButton();
    }
}

void atExit() {
    VIHostWriteLastFrame();
}

} // namespace

void VIInit() {
    ourBlackPending = true;
    ourBlack = true;
    ourPendingFrameBuffer = nullptr;
    ourFrameBuffer = nullptr;
    ourBase = OSGetTime();
    ourRetraceCount.store(0);
    bool ok = false;
    long long frames = PlatformGetSettingInt("frames", -1, &ok);
    ourFrameLimit = ok ? frames : -1;
    ourPowerRaised = false;
    ourConfigured = false;
    ourPreRetrace = nullptr;
    ourFrameEvery = PlatformGetSettingInt("frame-every", 60, &ok);
    ourImageDir = PlatformGetSetting("frame-images");
    ourLastImage = -1;
    ourImageDue = -1;
    ourWindowOn = VIHostWantsWindow();
    static bool registered = false;
    if (ourImageDir && !registered) {
        registered = true;
        std::atexit(atExit);
    }
    OSHostAddTimeHook(VIHostPoll);
}

void VISetBlack(bool black) {
    ourBlackPending = black;
}

void VIFlush() {
    ourBlack = ourBlackPending;
    ourFrameBuffer = ourPendingFrameBuffer;
}

void VISetNextFrameBuffer(void* frameBuffer) {
    ourPendingFrameBuffer = frameBuffer;
}

void VIHostPoll() {
    if (ourPolling) {
        return; // a callback that sleeps must not run the retraces again
    }
    ourPolling = true;
    uint32_t now = retracesOnClock();
    for (uint32_t count = ourRetraceCount.load() + 1; count <= now && count > ourRetraceCount.load(); ++count) {
        onRetrace(count, count == now);
    }
    ourPolling = false;
}

void VIWaitForRetrace() {
    VIHostPoll();
    OSTime next = ourBase + OSTime(ourRetraceCount.load() + 1) * kVIRetraceTicks;
    OSTime now = OSGetTime();
    if (now < next) {
        OSSleepTicks(next - now); // runs the time hooks, this retrace among them
    }
    VIHostPoll();
}

uint32_t VIGetRetraceCount() {
    VIHostPoll();
    return ourRetraceCount.load();
}

uint32_t VIGetNextField() {
    return (VIGetRetraceCount() + 1) & 1;
}

void VIConfigure(const GXRenderModeObj* mode) {
    ourMode = *mode;
    ourConfigured = true;
}

uint32_t VIGetTvFormat() {
    if (PlatformSettingIs("tv-format", "pal")) {
        return VI_PAL;
    }
    if (PlatformSettingIs("tv-format", "mpal")) {
        return VI_MPAL;
    }
    if (PlatformSettingIs("tv-format", "eurgb60")) {
        return VI_EURGB60;
    }
    return VI_NTSC;
}

uint32_t VIGetScanMode() {
    return PlatformGetSettingInt("progressive", 0) == 1 ? VI_PROGRESSIVE : VI_INTERLACE;
}

void VISetGamma(int) {}

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback callback) {
    VIRetraceCallback old = ourPreRetrace;
    ourPreRetrace = callback;
    return old;
}

bool VIIsBlack() {
    return ourBlack;
}
void* VIGetNextFrameBuffer() {
    return ourFrameBuffer;
}
const GXRenderModeObj* VIGetConfiguredMode() {
    return ourConfigured ? &ourMode : nullptr;
}

void VIHostWriteLastFrame() {
    uint32_t count = ourRetraceCount.load();
    if (ourImageDir && (long long)count != ourLastImage) {
        writeImage(count);
    }
}
