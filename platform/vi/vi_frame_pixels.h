// The shown frame as a window's own pixels, in one pass: each RGB565 word widened to 32 bits in
// the window's channel order, scaled by nearest pixel into the frame's rectangle of the window,
// black around it. The window's surface takes them as they stand, so no converter runs after.
#pragma once

#include <cstdint>

// Where each channel's 8 bits go in a 32-bit pixel (XRGB: 16, 8, 0).
struct SVIChannelShifts {
    int red = 16;
    int green = 8;
    int blue = 0;
};

struct SVIPixelTarget {
    void* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0; // bytes a row
    SVIChannelShifts shifts;
};

// `xfb`: `width` x `height` words in host order, or null for black. The rectangle [x, x + w) x
// [y, y + h) of the target receives the frame; parts of it outside the target are cut.
void VIFramePixels(const uint16_t* xfb, int width, int height, const SVIPixelTarget& target, int x, int y, int w,
                   int h);
// The target's pixels as RGB rows (3 bytes a pixel, `width` x `height` of the target).
void VIPixelsToRgb(const SVIPixelTarget& target, uint8_t* rgb);
