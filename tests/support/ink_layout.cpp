// Ink of a text picture (see ink_layout.h).
#include "tests/support/ink_layout.h"

#include <cstdlib>

// Measures where a packed three-byte-per-pixel picture holds bright pixels, and counts those close
// to one gold colour. inkLayout goes down the rows, opening a band at the first inked row after a
// blank one and stretching it until the next blank row: ink on rows 5 to 7 and 9 gives the bands
// 5-7 and 9-9.
SInkLayout inkLayout(const std::vector<uint8_t>& rgb, int width, int height) {
    SInkLayout layout;
    bool inBand = false;
    for (int y = 0; y < height; ++y) {
        bool ink = false;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            if (p[0] > 128 || p[1] > 128 || p[2] > 128) {
                ink = true;
                layout.left = layout.left < 0 || x < layout.left ? x : layout.left;
                layout.right = x > layout.right ? x : layout.right;
            }
        }
        if (ink && !inBand) {
            layout.bands.push_back({y, y});
        }
        if (ink) {
            layout.bands.back().bottom = y;
        }
        inBand = ink;
    }
    return layout;
}

// The box is clipped to the picture, whose height follows from the buffer's size. A width of zero
// counts nothing.
int highlightedLabelPixels(const std::vector<uint8_t>& rgb, int width, int left, int top, int right, int bottom) {
    const int height = int(rgb.size() / 3) / (width > 0 ? width : 1);
    int count = 0;
    for (int y = top < 0 ? 0 : top; y <= bottom && y < height; ++y) {
        for (int x = left < 0 ? 0 : left; x <= right && x < width; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            // Blue may differ by 24, twice as much as red and green.
            count += std::abs(p[0] - 0xFE) <= 12 && std::abs(p[1] - 0xE6) <= 12 && std::abs(p[2] - 0x3B) <= 24;
        }
    }
    return count;
}
