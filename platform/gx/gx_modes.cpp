// Our render modes: 640 pixels wide, an EFB of 480 lines (528 on PAL) and an XFB as high, no
// anti-aliasing and no field rendering; and the overscan adjustment.
#include "platform/gx/gx.h"

namespace {

// Built from a zeroed object, so the fields not set below stay zero. One line count serves the
// EFB, the XFB and the shown height, so no mode scales vertically; viLines serves to centre the
// picture.
constexpr GXRenderModeObj mode(uint32_t format, uint32_t scan, uint16_t lines, uint16_t viLines, uint32_t xfbMode) {
    GXRenderModeObj m{};
    m.viTVmode = VI_TVMODE(format, scan);
    m.fbWidth = 640;
    m.efbHeight = lines;
    m.xfbHeight = lines;
    m.viXOrigin = 40;
    // Half of the spare lines goes above the picture: (574 - 528) / 2 = 23 on PAL, 0 where both
    // counts are 480. viLines must not be below lines, or the cast wraps.
    m.viYOrigin = uint16_t((viLines - lines) / 2);
    m.viWidth = 640;
    m.viHeight = lines;
    m.xFBmode = xfbMode;
    // All sample points coincide, so they add no anti-aliasing.
    for (auto& sample : m.sample_pattern) {
        sample[0] = sample[1] = 6;
    }
    m.vfilter[3] = 64; // a single tap: no vertical filtering
    return m;
}

} // namespace

GXRenderModeObj GXNtsc480IntDf = mode(VI_NTSC, VI_INTERLACE, 480, 480, VI_XFBMODE_DF);
GXRenderModeObj GXNtsc480Prog = mode(VI_NTSC, VI_PROGRESSIVE, 480, 480, VI_XFBMODE_SF);
GXRenderModeObj GXPal528IntDf = mode(VI_PAL, VI_INTERLACE, 528, 574, VI_XFBMODE_DF);
GXRenderModeObj GXEurgb60Hz480IntDf = mode(VI_EURGB60, VI_INTERLACE, 480, 480, VI_XFBMODE_DF);
GXRenderModeObj GXEurgb60Hz480ProgSoft = mode(VI_EURGB60, VI_PROGRESSIVE, 480, 480, VI_XFBMODE_SF);
GXRenderModeObj GXMpal480IntDf = mode(VI_MPAL, VI_INTERLACE, 480, 480, VI_XFBMODE_DF);
GXRenderModeObj GXMpal480ProgSoft = mode(VI_MPAL, VI_PROGRESSIVE, 480, 480, VI_XFBMODE_SF);

void GXAdjustForOverscan(const GXRenderModeObj* in, GXRenderModeObj* out, uint16_t horizontal, uint16_t vertical) {
    // The copy carries over the fields not adjusted below. Adjusting a mode in place also works,
    // since each field is computed from its own old value.
    if (out != in) {
        *out = *in;
    }
    // Sizes lose the margin on both sides, origins move by one. With horizontal 16, a width of 640
    // becomes 608 and an origin of 40 becomes 56.
    out->fbWidth = uint16_t(in->fbWidth - 2 * horizontal);
    out->efbHeight = uint16_t(in->efbHeight - 2 * vertical);
    out->xfbHeight = uint16_t(in->xfbHeight - 2 * vertical);
    out->viXOrigin = uint16_t(in->viXOrigin + horizontal);
    out->viYOrigin = uint16_t(in->viYOrigin + vertical);
    out->viWidth = uint16_t(in->viWidth - 2 * horizontal);
    out->viHeight = uint16_t(in->viHeight - 2 * vertical);
}
