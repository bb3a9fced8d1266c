// The level lists as the sample runs' golden pictures show them: every row's caption stands on
// its own, the rows at least a caption's height apart, so that each can be read and pointed at.
// The captions are found by their colours in the list's column, left of the map picture.
#include "tests/support/golden_picture.h"
#include "tests/support/png_reader.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The list's column in the picture, its captions' left edge at x 120 of the 640 and the map's
// picture from x 192; its rows from line 153 of the 480 the picture shows in 448 lines, down to
// the medals and the bottom buttons.
constexpr int kColumnLeft = 121, kColumnRight = 180;
constexpr int kColumnTop = 130, kColumnBottom = 330;
// A line of the column holds a caption when this many of its pixels are a caption's colours.
constexpr int kInkPerLine = 3;

struct SCaptionBand {
    int top, bottom; // picture lines, inclusive
};

// A caption's fill (normal, chosen, locked) or its outline, within a few steps.
bool captionInk(const uint8_t* rgb) {
    static const int kInks[][3] = {{0xFB, 0x7B, 0x24}, {0xF9, 0xFF, 0x41}, {0x9C, 0x8F, 0x87}, {0x59, 0x11, 0x29}};
    for (const auto& ink : kInks) {
        if (std::abs(rgb[0] - ink[0]) <= 32 && std::abs(rgb[1] - ink[1]) <= 32 && std::abs(rgb[2] - ink[2]) <= 32) {
            return true;
        }
    }
    return false;
}

// The runs of caption lines in the list's column, top down.
std::vector<SCaptionBand> captionBands(const SPngImage& image) {
    std::vector<SCaptionBand> bands;
    bool inBand = false;
    for (int y = kColumnTop; y <= kColumnBottom && y < image.height; ++y) {
        int ink = 0;
        for (int x = kColumnLeft; x <= kColumnRight && x < image.width; ++x) {
            ink += captionInk(&image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3]) ? 1 : 0;
        }
        if (ink >= kInkPerLine) {
            if (!inBand) {
                bands.push_back({y, y});
            }
            bands.back().bottom = y;
        }
        inBand = ink >= kInkPerLine;
    }
    return bands;
}

TEST(LevelListPictures, EveryRowOfTheFrontEndsListsStandsACaptionApartFromTheNext) {
    const struct {
        const char* golden;
        int rows; // the environment's levels, race rows left out
    } lists[] = {
        {"sky_level_list", 3},       {"sky_level_list_after", 3}, {"tower_win_level_list", 3},
        {"tower_win_sky_chosen", 3}, {"interim_level_list", 3},   {"coop_level_list", 5},
        {"minigame_level_list", 5},  {"boss_level_list", 1},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.golden);
        SPngImage image;
        ASSERT_TRUE(readPng(goldenPicturePath(list.golden).string(), image));
        const std::vector<SCaptionBand> bands = captionBands(image);
        ASSERT_EQ(bands.size(), size_t(list.rows)) << "captions run into each other";
        for (size_t k = 0; k + 1 < bands.size(); ++k) {
            const int caption = bands[k].bottom - bands[k].top + 1;
            EXPECT_GE(caption, 12) << "row " << k << ": no caption a player can read";
            EXPECT_GE(bands[k + 1].top - bands[k].top, caption) << "row " << k;
        }
    }
}

} // namespace
