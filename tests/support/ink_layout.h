// Where a picture of light text on black holds its ink: the runs of rows with ink (text lines,
// top down) and the columns the ink spans; and how much of a box shows the menus' highlighted
// label. For the tests that read a screen of text.
#pragma once

#include <cstdint>
#include <vector>

struct SInkBand {
    int top = 0, bottom = 0; // rows, both holding ink
};

struct SInkLayout {
    std::vector<SInkBand> bands;
    int left = -1, right = -1; // columns; -1 without ink
    int bottom() const { return bands.empty() ? -1 : bands.back().bottom; }
};

// `rgb` holds width x height pixels, rows top first. A pixel is ink when any of its channels is
// above 128.
SInkLayout inkLayout(const std::vector<uint8_t>& rgb, int width, int height);

// The pixels from (left, top) to (right, bottom), both included, in the gold of the 3D menus' label
// in front (or under a pointer), 0xFEE63B; its neighbours' orange and the labels' shadows are not.
int highlightedLabelPixels(const std::vector<uint8_t>& rgb, int width, int left, int top, int right, int bottom);
