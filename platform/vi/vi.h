// The console's video interface as the engine calls it, on the host: render modes, set-up,
// black-out, the register flush, the vertical retrace at 60 Hz on the engine clock with its
// pre-retrace callback, and the external frame buffer shown at each retrace. The setting
// "frames" raises the power button after that many retraces; "frame-images" writes every
// "frame-every"th shown frame, and the last, as a PNG file (on the real clock, retraces caught
// up at once write one, for the last of them due); "video" shows them in a window
// (vi_window.h).
#pragma once

#include <cstdint>

// A render mode: the TV mode, the frame-buffer width, EFB and XFB heights, the VI window, and
// the anti-aliasing and field-rendering choices (never used by our modes).
struct GXRenderModeObj {
    uint32_t viTVmode;
    uint16_t fbWidth;
    uint16_t efbHeight;
    uint16_t xfbHeight;
    uint16_t viXOrigin;
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    uint32_t xFBmode;
    uint8_t field_rendering;
    uint8_t aa;
    uint8_t sample_pattern[12][2];
    uint8_t vfilter[7];
};

enum { VI_NTSC = 0, VI_PAL = 1, VI_MPAL = 2, VI_DEBUG = 3, VI_DEBUG_PAL = 4, VI_EURGB60 = 5 };
enum { VI_INTERLACE = 0, VI_NON_INTERLACE = 1, VI_PROGRESSIVE = 2 };
enum { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 };
// TV modes: format << 2 | scan mode.
constexpr uint32_t VI_TVMODE(uint32_t format, uint32_t scan) {
    return format << 2 | scan;
}

// Time-base ticks between two retraces (60 Hz).
constexpr int64_t kVIRetraceTicks = 60162048 / 60;

void VIInit();
void VISetBlack(bool black);
void VIFlush();
// Waits for the next retrace: on the real clock until the next 1/60 s boundary after VIInit,
// on the virtual clock by advancing it to that boundary at once.
void VIWaitForRetrace();
void VISetNextFrameBuffer(void* frameBuffer);
// The retraces since VIInit, following the clock: sleeping past a boundary counts it.
uint32_t VIGetRetraceCount();
// The field the next retrace shows: fields alternate at each retrace, 0 at even counts.
uint32_t VIGetNextField();
void VIConfigure(const GXRenderModeObj* mode);
// The TV format: the setting "tv-format" (ntsc, pal, mpal, eurgb60; default ntsc).
uint32_t VIGetTvFormat();
// VI_PROGRESSIVE when the setting "progressive" is 1, else VI_INTERLACE.
uint32_t VIGetScanMode();
void VISetGamma(int gamma);
typedef void (*VIRetraceCallback)(uint32_t retraceCount);
// Called at each retrace before the frame is shown; returns the previous callback.
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback callback);

// Queries for the host and tests.
bool VIIsBlack(); // the black state as last flushed
void* VIGetNextFrameBuffer();
const GXRenderModeObj* VIGetConfiguredMode(); // null before VIConfigure
// Looks at the clock: runs the retraces that have passed (callbacks, shown frames, images).
void VIHostPoll();
// Writes the frame shown now as an image, when frame images are on (the last frame of a run).
void VIHostWriteLastFrame();
