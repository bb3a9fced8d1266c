// The level lists as the sample runs' golden pictures show them: every row's caption stands on
// its own, the rows at least a caption's height apart, so that each can be read and pointed at.
// The captions are found by their colours in the list's column, left of the map picture.
#include "tests/support/golden_picture.h"
#include "tests/support/png_reader.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The list's column in the picture, its captions' left edge at x 120 of the 640 and the map's
// picture from x 192; its rows from line 153 of the 480 the picture shows in 448 lines, down to
// the medals and the bottom buttons.
constexpr int kColumnLeft = 118, kColumnRight = 175;
constexpr int kColumnTop = 130, kColumnBottom = 330;
// A line of the column holds a caption when it holds both a caption's fill and its outline: the
// environment map behind the list has the fills' tones too, but not beside that dark red.
constexpr int kFillPerLine = 2, kOutlinePerLine = 2;
constexpr int kInkSteps = 24;
// Lines of one caption a line or two apart (the dash's thin strokes) are one caption.
constexpr int kGapInsideCaption = 2;

struct SCaptionBand {
    int top, bottom; // picture lines, inclusive
};

bool near(const uint8_t* rgb, const int (&ink)[3]) {
    return std::abs(rgb[0] - ink[0]) <= kInkSteps && std::abs(rgb[1] - ink[1]) <= kInkSteps &&
           std::abs(rgb[2] - ink[2]) <= kInkSteps;
}

// A caption's fill: normal, chosen or locked.
bool captionFill(const uint8_t* rgb) {
    static const int kFills[][3] = {{0xFB, 0x7B, 0x24}, {0xF9, 0xFF, 0x41}, {0x9C, 0x8F, 0x87}};
    for (const auto& fill : kFills) {
        if (near(rgb, fill)) {
            return true;
        }
    }
    return false;
}

bool captionOutline(const uint8_t* rgb) {
    static const int kOutline[3] = {0x59, 0x11, 0x29};
    return near(rgb, kOutline);
}

// The runs of caption lines in the list's column, top down.
std::vector<SCaptionBand> captionBands(const SPngImage& image) {
    std::vector<SCaptionBand> bands;
    for (int y = kColumnTop; y <= kColumnBottom && y < image.height; ++y) {
        int fill = 0, outline = 0;
        for (int x = kColumnLeft; x <= kColumnRight && x < image.width; ++x) {
            const uint8_t* rgb = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            fill += captionFill(rgb) ? 1 : 0;
            outline += captionOutline(rgb) ? 1 : 0;
        }
        if (fill < kFillPerLine || outline < kOutlinePerLine) {
            continue;
        }
        if (!bands.empty() && y - bands.back().bottom <= kGapInsideCaption + 1) {
            bands.back().bottom = y;
        } else {
            bands.push_back({y, y});
        }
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
        std::string found;
        for (const SCaptionBand& band : bands) {
            found += " " + std::to_string(band.top) + "-" + std::to_string(band.bottom);
        }
        ASSERT_EQ(bands.size(), size_t(list.rows)) << "captions run into each other; lines of captions:" << found;
        // The caption's height: the tallest row's (the pointer may hide part of the one it is on).
        int caption = 0;
        for (const SCaptionBand& band : bands) {
            caption = std::max(caption, band.bottom - band.top + 1);
        }
        EXPECT_GE(caption, 11) << "no caption a player can read:" << found;
        for (size_t k = 0; k + 1 < bands.size(); ++k) {
            EXPECT_GE(bands[k + 1].top - bands[k].top, caption) << "row " << k << "; lines of captions:" << found;
        }
    }
}

} // namespace
