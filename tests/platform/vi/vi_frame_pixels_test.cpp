// The frame as a window's pixels: widening every RGB565 word exactly, channel order, placing and
// scaling into the frame's rectangle with black around it, cutting at the window's edges.
#include "platform/vi/vi_frame_pixels.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A channel of `bits` widened by repeating its top bits.
uint32_t widened(uint32_t value, int bits) {
    // Repeating the top bits maps 0 to 0 and the largest value to 255. For example, 16 in five
    // bits gives 128 + 4 = 132, and 32 in six bits gives 128 + 2 = 130. Any width other than 5 is
    // taken as 6.
    return bits == 5 ? (value << 3 | value >> 2) : (value << 2 | value >> 4);
}

uint32_t xrgbOf(uint16_t v) {
    return widened(v >> 11, 5) << 16 | widened((v >> 5) & 63, 6) << 8 | widened(v & 31, 5);
}

// A window's pixel memory, with the target pointing into the vector held here; a copy's target
// would still point at the first object's data. The fill has a non-zero top byte, so a pixel left
// unwritten cannot equal an expected colour.
struct SPixels {
    std::vector<uint32_t> data;
    SVIPixelTarget target;
    SPixels(int width, int height, int padding = 0) : data(size_t(width + padding) * height, 0xDEADBEEFu) {
        target.pixels = data.data();
        target.width = width;
        target.height = height;
        // The pitch is in bytes and includes the padding, while width counts just the visible
        // pixels.
        target.pitch = (width + padding) * 4;
    }
    uint32_t at(int x, int y) const { return data[size_t(y) * size_t(target.pitch / 4) + x]; }
};

// Every word, in a frame whose rows hold a vector run and a tail (257 is not a multiple of 8).
TEST(VIFramePixelsTest, EveryWordWidensToItsChannelsTopBitsRepeated) {
    // 257 x 256 is 65792 pixels, enough for all 65536 words; the index then wraps and the last 256
    // repeat the first.
    const int width = 257, height = 256;
    std::vector<uint16_t> xfb(size_t(width) * height);
    for (size_t i = 0; i < xfb.size(); ++i) {
        xfb[i] = uint16_t(i);
    }
    SPixels out(width, height, 3);
    VIFramePixels(xfb.data(), width, height, out.target, 0, 0, width, height);
    // Mismatches are counted so that a broken conversion gives one failure, not thousands.
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            wrong += out.at(x, y) != xrgbOf(xfb[size_t(y) * width + x]);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(xrgbOf(0xFFFF), 0xFFFFFFu); // 31 and 63 become 255
    EXPECT_EQ(out.data[width], 0xDEADBEEFu) << "the row's padding is the window's own";
}

TEST(VIFramePixelsTest, ChannelsGoWhereTheWindowsFormatKeepsThem) {
    const uint16_t words[] = {0xF800, 0x07E0, 0x001F, 0x8410};
    SPixels out(4, 1);
    // Each shift is the bit where that channel's byte starts. With red at 0 and blue at 16, the
    // pure red word 0xF800 lands in the lowest byte.
    out.target.shifts.red = 0;
    out.target.shifts.green = 8;
    out.target.shifts.blue = 16;
    VIFramePixels(words, 4, 1, out.target, 0, 0, 4, 1);
    EXPECT_EQ(out.at(0, 0), 0x0000FFu);
    EXPECT_EQ(out.at(1, 0), 0x00FF00u);
    EXPECT_EQ(out.at(2, 0), 0xFF0000u);
    EXPECT_EQ(out.at(3, 0), 0x848284u); // 16, 32, 16
}

// The frame into a rectangle of the window: each window pixel inside shows the frame's pixel at
// its proportional place (nearest), every one outside is black.
TEST(VIFramePixelsTest, TheFrameFillsItsRectangleScaledAndBlackAroundIt) {
    struct {
        const char* what;
        int frameW, frameH, windowW, windowH, x, y, w, h;
    } cases[] = {
        {"as it stands", 20, 10, 20, 10, 0, 0, 20, 10},
        {"twice the size", 10, 6, 20, 12, 0, 0, 20, 12},
        {"halved", 20, 12, 10, 6, 0, 0, 10, 6},
        {"wide: bars above and below", 16, 12, 16, 12, 0, 2, 16, 8},
        {"narrow: bars at the sides", 12, 9, 20, 9, 4, 0, 12, 9},
        {"scaled by a third, off centre", 9, 9, 20, 14, 3, 1, 12, 12},
        {"cut at every edge", 16, 16, 12, 12, -2, -3, 16, 16},
        {"scaled and cut", 8, 8, 10, 10, -3, -5, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> xfb(size_t(c.frameW) * c.frameH);
        for (size_t i = 0; i < xfb.size(); ++i) {
            // The multiplication scatters neighbouring values, so sampling the pixel next door is
            // likely to show. Setting the lowest bit keeps blue above zero, so a frame pixel
            // cannot pass for the black border.
            xfb[i] = uint16_t(i * 2654435761u >> 7) | 1; // never black
        }
        SPixels out(c.windowW, c.windowH, 1);
        VIFramePixels(xfb.data(), c.frameW, c.frameH, out.target, c.x, c.y, c.w, c.h);
        int wrong = 0;
        for (int y = 0; y < c.windowH; ++y) {
            for (int x = 0; x < c.windowW; ++x) {
                bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                uint32_t want = 0;
                if (inside) {
                    // Multiplying before dividing keeps the fraction until the final rounding
                    // down. In "scaled by a third", window x 5 gives (5 - 3) * 9 / 12 = 1. In
                    // "scaled and cut", x 0 gives 3 * 8 / 16 = 1, so the cut part still counts
                    // towards the position.
                    int sx = (x - c.x) * c.frameW / c.w, sy = (y - c.y) * c.frameH / c.h;
                    want = xrgbOf(xfb[size_t(sy) * c.frameW + sx]);
                }
                wrong += out.at(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(VIFramePixelsTest, NoFrameOrNoRoomIsAllBlack) {
    const uint16_t words[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    struct {
        const char* what;
        const uint16_t* xfb;
        int x, w;
    } cases[] = {{"no frame", nullptr, 0, 8},
                 {"rectangle left of the window", words, -8, 8},
                 {"rectangle right of it", words, 8, 8},
                 {"empty rectangle", words, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SPixels out(8, 2);
        VIFramePixels(c.xfb, 2, 2, out.target, c.x, 0, c.w, 2);
        // There is no padding here, so the whole buffer must have been overwritten with black,
        // even with nothing to draw.
        for (uint32_t p : out.data) {
            ASSERT_EQ(p, 0u);
        }
    }
}

TEST(VIFramePixelsTest, RgbRowsReadBackWhatWasWritten) {
    const uint16_t words[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
    // Two pixels of padding make the reader step by the pitch; stepping by the width would take
    // the second row from the padding.
    SPixels out(3, 2, 2);
    // Here the channels sit in the upper three bytes, so reading back must use the target's shifts
    // and not assume the default places.
    out.target.shifts.red = 8;
    out.target.shifts.green = 16;
    out.target.shifts.blue = 24;
    VIFramePixels(words, 3, 2, out.target, 0, 0, 3, 2);
    // The output is packed, three bytes a pixel in red, green, blue order with no row padding: 18
    // bytes for 3 x 2 pixels.
    std::vector<uint8_t> rgb(3 * 2 * 3);
    VIPixelsToRgb(out.target, rgb.data());
    const std::vector<uint8_t> want = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 132, 130, 132};
    EXPECT_EQ(rgb, want);
}

} // namespace
