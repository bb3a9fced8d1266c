// The shown frame as a window's pixels (see vi_frame_pixels.h).
#include "platform/vi/vi_frame_pixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Each channel widened by repeating its top bits, so that 31 and 63 become 255.
inline uint32_t widenPixel(uint32_t v, const SVIChannelShifts& s) {
    uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return (r << 3 | r >> 2) << uint32_t(s.red) | (g << 2 | g >> 4) << uint32_t(s.green) |
           (b << 3 | b >> 2) << uint32_t(s.blue);
}

// A row's run of pixels, eight at a time in vector lanes: the compiler does not vectorise the
// plain loop at our optimisation level, and the run is most of a present's own time. On x86 an
// AVX2 build of it is chosen at load time where the processor has it.
typedef uint32_t WidenLanes __attribute__((vector_size(32)));
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void widenRun(const uint16_t* in, uint32_t* out, int n, SVIChannelShifts s) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        WidenLanes v = {in[x], in[x + 1], in[x + 2], in[x + 3], in[x + 4], in[x + 5], in[x + 6], in[x + 7]};
        WidenLanes r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        WidenLanes o = (r << 3 | r >> 2) << uint32_t(s.red) | (g << 2 | g >> 4) << uint32_t(s.green) |
                       (b << 3 | b >> 2) << uint32_t(s.blue);
        std::memcpy(out + x, &o, sizeof o);
    }
    for (; x < n; ++x) {
        out[x] = widenPixel(in[x], s);
    }
}

// The same for a scaled row: pixel i of the run is the row's pixel `columns[i]`.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void widenPicked(const uint16_t* in, const int* columns, uint32_t* out, int n, SVIChannelShifts s) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const int* c = columns + x;
        WidenLanes v = {in[c[0]], in[c[1]], in[c[2]], in[c[3]], in[c[4]], in[c[5]], in[c[6]], in[c[7]]};
        WidenLanes r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        WidenLanes o = (r << 3 | r >> 2) << uint32_t(s.red) | (g << 2 | g >> 4) << uint32_t(s.green) |
                       (b << 3 | b >> 2) << uint32_t(s.blue);
        std::memcpy(out + x, &o, sizeof o);
    }
    for (; x < n; ++x) {
        out[x] = widenPixel(in[columns[x]], s);
    }
}

uint32_t* rowOf(const SVIPixelTarget& t, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(t.pixels) + size_t(y) * size_t(t.pitch));
}

} // namespace

void VIFramePixels(const uint16_t* xfb, int width, int height, const SVIPixelTarget& target, int x, int y, int w,
                   int h) {
    // The rectangle's part inside the target.
    const int x0 = std::max(x, 0), x1 = std::min(x + w, target.width);
    const int y0 = std::max(y, 0), y1 = std::min(y + h, target.height);
    const bool framed = xfb && width > 0 && height > 0 && x0 < x1 && y0 < y1;
    // The source column of each target column of the rectangle (none when it is the frame's own
    // width: one row widens into one row). Scaled rows are the usual case too: the 4:3
    // rectangle of a 640 x 448 frame in its own window is 597 wide.
    std::vector<int> columns;
    if (framed && w != width) {
        columns.resize(size_t(x1 - x0));
        for (int cx = x0; cx < x1; ++cx) {
            columns[size_t(cx - x0)] = int(int64_t(cx - x) * width / w);
        }
    }
    int lastSource = -1;
    for (int ty = 0; ty < target.height; ++ty) {
        uint32_t* out = rowOf(target, ty);
        if (!framed || ty < y0 || ty >= y1) {
            std::memset(out, 0, size_t(target.width) * 4);
            continue;
        }
        std::memset(out, 0, size_t(x0) * 4);
        std::memset(out + x1, 0, size_t(target.width - x1) * 4);
        const int source = int(int64_t(ty - y) * height / h);
        if (source == lastSource) {
            // Scaled up: a row the last one repeats.
            std::memcpy(out + x0, rowOf(target, ty - 1) + x0, size_t(x1 - x0) * 4);
            continue;
        }
        lastSource = source;
        const uint16_t* in = xfb + size_t(source) * size_t(width);
        if (columns.empty()) {
            widenRun(in + (x0 - x), out + x0, x1 - x0, target.shifts);
        } else {
            widenPicked(in, columns.data(), out + x0, x1 - x0, target.shifts);
        }
    }
}

void VIPixelsToRgb(const SVIPixelTarget& target, uint8_t* rgb) {
    const SVIChannelShifts& s = target.shifts;
    for (int ty = 0; ty < target.height; ++ty) {
        const uint32_t* in = rowOf(target, ty);
        uint8_t* out = rgb + size_t(ty) * size_t(target.width) * 3;
        for (int tx = 0; tx < target.width; ++tx) {
            out[3 * tx] = uint8_t(in[tx] >> s.red);
            out[3 * tx + 1] = uint8_t(in[tx] >> s.green);
            out[3 * tx + 2] = uint8_t(in[tx] >> s.blue);
        }
    }
}
