// The 2D helpers as the renderer receives them (quads, wallpaper tiles, outlined text), the
// sizes that fit a width, text boxes by anchor, colours with an opacity, the hit tests and the
// digit grouping.
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_struct.h"
#include "game/core/draw_2d.h"
#include "game/ui/language_str_map.h"
#include "tests/support/quad_catcher.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each drawing test runs a helper while a CQuadListCatcher is alive, then checks the vertex lists
// it gathered in screenLists, so the checks cover positions, texture coordinates and vertex
// counts, not pixels. The lists pile up from call to call, which is why a test clears them before
// the next helper. The fixture mounts a scratch disc, caches the texture, loads the string table
// and only then ties its font to it; helpers that take a string number depend on that order. The
// Draw2DValuesTest cases need no fixture, as they check plain values, the current language and the
// window.
float leftOf(const std::vector<SD3DTLVertex>& list) {
    // Starts from the first vertex, so the list must not be empty; callers assert the number of
    // lists first.
    float lo = list[0].sx;
    for (const SD3DTLVertex& v : list) {
        lo = std::min(lo, v.sx);
    }
    return lo;
}

// A 640 x 480 picture with the UI test font, a 128 x 16 texture "wall" (the back end takes
// power-of-two sides only) and an English string
// table whose strings draw in that font: 0 "abcdefghijkl" (12 glyphs), 1 "ab".
class Draw2DTest : public ::testing::Test {
  protected:
    Draw2DTest() : mScene(640, 480) {}
    void SetUp() override {
        mScene.disc.add("art/wall.tex", makeTexFile(3, {makeTestImage(128, 16, [](int, int) { return 0xFFFFFFFFu; })}));
        STestStringMap map;
        map.strings = {{"TWELVE", "abcdefghijkl"}, {"TWO", "ab"}};
        mScene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(map));
        mScene.disc.mount();
        // The bare name stands for the file art/wall.tex added above.
        mWall.setName("wall");
        String error;
        CStrList warnings;
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(CMini3D::cacheTexture(&mWall, error, warnings));
        ASSERT_TRUE(Velbin::Text.init());
        // Comes after init, which loads the table this char map belongs to; without a font the
        // string numbers could not be measured or drawn.
        Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mScene.font);
    }
    void TearDown() override {
        Velbin::Text.kill();
        killMessage();
    }

    CUiTestScene mScene;
    textureStruct mWall;
};

TEST_F(Draw2DTest, QuadsTakeTheTexturesSizeWhenAskedAndTheWallpaperWholeTiles) {
    CQuadListCatcher catcher;
    // The width of -1 asks for the texture's own 128, while the height of 20 is taken as given.
    DrawQuad(mWall, 10, 20, -1, 20, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    // A reference into the catcher's list: it must not be read after the clear below.
    const auto& quad = catcher.screenLists[0];
    EXPECT_FLOAT_EQ(quad[1].sx - quad[0].sx, 128.0f) << "the texture's width";
    EXPECT_FLOAT_EQ(quad[2].sy - quad[1].sy, 20.0f);

    catcher.screenLists.clear();
    DrawQuadMirror(mWall, 10, 20, 50, 20, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    EXPECT_FLOAT_EQ(catcher.screenLists[0][0].u, 1.0f) << "mirrored";
    EXPECT_FLOAT_EQ(catcher.screenLists[0][1].u, 0.0f);

    catcher.screenLists.clear();
    DrawPoly(mWall, 10, 10, 60, 20, 50, 70, 5, 40, 0xFFFFFFFFu, ePolyBlendAlpha);
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    EXPECT_FLOAT_EQ(catcher.screenLists[0][2].sx, 50.0f) << "the corners as given";
    EXPECT_FLOAT_EQ(catcher.screenLists[0][3].sy, 40.0f);

    // A 128-pixel tile over 700: five whole tiles from the left edge, whatever x says; the
    // last 60 pixels stay empty.
    catcher.screenLists.clear();
    DrawWallpaper(&mWall, 37.0f, 410.0f, 700.0f, 70.0f);
    ASSERT_EQ(catcher.screenLists.size(), 5u);
    // Expected left edges are 0, 128, 256, 384 and 512, in drawing order, so the x of 37 shifts
    // nothing.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(leftOf(catcher.screenLists[i]), 128.0f * float(i)) << i;
    }
}

TEST_F(Draw2DTest, TextDrawsOnceWithoutAShadowAndNineTimesWithOne) {
    CQuadListCatcher catcher;
    const float sizeBefore = mScene.font.scale;
    // A shadow colour of 0 means no outline: two glyphs of four vertices give 8.
    DrawUnlocalizedTextWithShadow(&mScene.font, "ab", 100.0f, 50.0f, 0xFF00FF00u, 0, 12.0f, eAnchorTopLeft, 2);
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    EXPECT_EQ(catcher.screenLists[0].size(), 2u * 4) << "the text once";
    catcher.screenLists.clear();
    // At size 24 a glyph is 20 wide, so "ab" is 40 and starts at 80; the outline copy 2 further
    // left puts the lowest x at 78. Nine copies of 8 vertices make 72, all in one list.
    DrawUnlocalizedTextWithShadow(&mScene.font, "ab", 100.0f, 50.0f, 0xFF00FF00u, 0xFF000000u, 24.0f, eAnchorCentre, 2);
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    EXPECT_EQ(catcher.screenLists[0].size(), 9u * 2 * 4) << "eight outline copies and the text";
    EXPECT_FLOAT_EQ(leftOf(catcher.screenLists[0]), 100.0f - 20.0f - 2.0f) << "centred: half of 40, less the outline";
    EXPECT_EQ(mScene.font.scale, sizeBefore) << "the size is put back";

    catcher.screenLists.clear();
    DrawTextWithShadow(1, 0.0f, 0.0f, 0xFFFFFFFFu, 0, 12.0f, eAnchorTopLeft, 1);
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    EXPECT_EQ(catcher.screenLists[0].size(), 2u * 4) << "the string's text in its font";
}

TEST_F(Draw2DTest, TheFittingSizeStepsDownAndNeverBelowTwoAndAHalf) {
    // "abcdefghijkl" is 10 pixels a glyph at size 12: 120 wide.
    EXPECT_FLOAT_EQ(getFontSizeToFitStringIntoWidth(0, 12.0f, 120.0f), 12.0f) << "12.5 is too wide";
    // At 10.5 the text is 105 wide and fits into 106; at 11 it would be 110.
    EXPECT_FLOAT_EQ(getFontSizeToFitStringIntoWidth(0, 12.0f, 106.0f), 10.5f) << "10 fits, and 10.5";
    // The result is no promise of a fit: the search gives up at 8, where the text is still 80
    // wide.
    EXPECT_FLOAT_EQ(getFontSizeToFitStringIntoWidth(0, 12.0f, 1.0f), 8.0f) << "never fits";
    EXPECT_FLOAT_EQ(getFontSizeToFitStringIntoWidth(0, 5.0f, 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(mScene.font.scale, 1.0f) << "the font's size is put back";
}

TEST_F(Draw2DTest, TextBoxesFollowTheAnchorAndTheMargin) {
    // The expected box is measured at size 6, yet the font stands at 12 during the calls. A box
    // that followed the current size would be 120 wide instead of 60.
    mScene.font.setFontSize(6.0f);
    const float w = float(mScene.font.getTextWidth("abcdefghijkl"));
    const float h = float(mScene.font.getTextHeight("abcdefghijkl"));
    mScene.font.setFontSize(12.0f);
    struct Case {
        EAnchorPoint anchor;
        float left, top; // with the point at (100, 200)
    };
    const Case cases[] = {{eAnchorTopLeft, 100, 200},
                          {eAnchorTopCentre, 100 - w / 2, 200},
                          {eAnchorTopRight, 100 - w, 200},
                          {eAnchorMiddleLeft, 100, 200 - h / 2},
                          {eAnchorCentre, 100 - w / 2, 200 - h / 2},
                          {eAnchorMiddleRight, 100 - w, 200 - h / 2},
                          {eAnchorBottomLeft, 100, 200 - h},
                          {eAnchorBottomCentre, 100 - w / 2, 200 - h},
                          {eAnchorBottomRight, 100 - w, 200 - h}};
    for (const Case& c : cases) {
        float left, top, right, bottom;
        getTextBoxCoordinates(left, top, right, bottom, 0, c.anchor, CVector2D(100, 200), 3.0f);
        // The margin widens the box on all four sides after anchoring: for the centre anchor the
        // text spans 70 to 130 and the box 67 to 133.
        EXPECT_FLOAT_EQ(left, c.left - 3) << c.anchor;
        EXPECT_FLOAT_EQ(top, c.top - 3) << c.anchor;
        EXPECT_FLOAT_EQ(right, c.left + w + 3) << c.anchor;
        EXPECT_FLOAT_EQ(bottom, c.top + h + 3) << c.anchor;
    }
    // Both sides of the checks above use the same measurement, so this pins it to a real number.
    EXPECT_FLOAT_EQ(w, 60.0f);
}

TEST(Draw2DValuesTest, ColoursHitTestsAndDigitGroups) {
    // The opacity replaces the colour's own alpha and is cut, not rounded: 0.5 of 255 is 127.5,
    // giving 0x7F. Values outside 0 to 1 are clamped, so 2.0 gives 0xFF even where the alpha was
    // 0.
    EXPECT_EQ(AlphaColor(0.5f, 0xFF123456u), 0x7F123456u);
    EXPECT_EQ(AlphaColor(2.0f, 0x00123456u), 0xFF123456u);
    EXPECT_EQ(AlphaColor(-1.0f, 0xFF123456u), 0x00123456u);

    // Points on the border count as inside, corners too; swapping x and y covers the other two
    // sides.
    for (float x : {0.0f, 10.0f}) {
        for (float y : {0.0f, 5.0f, 10.0f}) {
            EXPECT_TRUE(PointInQuad(x, y, 0, 0, 10, 10)) << x << ", " << y;
            EXPECT_TRUE(PointInQuad(y, x, 0, 0, 10, 10)) << y << ", " << x;
        }
    }
    EXPECT_FALSE(PointInQuad(10.5f, 5, 0, 0, 10, 10));

    const CVector2D square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Unlike PointInQuad, the polygon test takes the left edge at x = 0 but not the right one at x
    // = 10. With no corners nothing is inside.
    EXPECT_TRUE(PointInPoly(5, 5, square, 4));
    EXPECT_TRUE(PointInPoly(0, 5, square, 4));
    EXPECT_FALSE(PointInPoly(5, 10, square, 4)) << "an edge's upper y bound is open";
    EXPECT_FALSE(PointInPoly(10, 5, square, 4));
    EXPECT_FALSE(PointInPoly(5, 5, square, 0));

    const ELanguage language = getCurrentLanguage();
    // The commas expected below are the English grouping, so another language stops the test here.
    ASSERT_TRUE(language == eLanguageEnglish || language == eLanguageEnglishUS || language == eLanguageEnglishUK)
        << "the test run's console language";
    char text[32];
    // 999 and 1000 sit on either side of the first separator; 1234567 needs two.
    for (const auto& c : {std::pair<int, const char*>{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}}) {
        addCommasToNumber(text, c.first);
        EXPECT_STREQ(text, c.second);
    }
}

TEST(Draw2DValuesTest, TheSafeFrameIsTheWindowLessTheBorders) {
    float wl, wt, wr, wb;
    // The borders are checked against the window as it stands, since no fixture sets its size
    // here. A window of 0 to 640 by 0 to 480 would leave 50 to 590 and 46 to 434.
    CMini3D::getWindow(&wl, &wt, &wr, &wb);
    float left, top, right, bottom;
    getSafeFrameCoordinates(left, top, right, bottom);
    EXPECT_FLOAT_EQ(left, wl + 50);
    EXPECT_FLOAT_EQ(right, wr - 50);
    EXPECT_FLOAT_EQ(top, wt + 46);
    EXPECT_FLOAT_EQ(bottom, wb - 46);
}

} // namespace
