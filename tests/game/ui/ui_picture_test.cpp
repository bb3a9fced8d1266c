// The UI library as pictures: outlined HUD text and a written sprite's frame with its caption,
// drawn through the renderer and the GPU layer into the frame buffer, land inside the boxes
// their measures give, and nothing lands outside them.
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "game/ui/hud_text.h"
#include "game/ui/language_str_map.h"
#include "game/ui/sprite.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <gtest/gtest.h>

namespace {

constexpr int kSize = 128;

// A box in virtual-screen pixels, which the back end scales to EFB pixels by scaleX and scaleY.
struct SBox {
    int left, top, right, bottom; // right and bottom exclusive
    // Whether the EFB pixel's centre falls inside, with one pixel of slack on each side: the
    // screen-space path snaps edges to pixel centres.
    bool holds(int px, int py) const {
        const float x = (float(px) + 0.5f) / scaleX, y = (float(py) + 0.5f) / scaleY;
        return x >= float(left - 1) && x <= float(right + 1) && y >= float(top - 1) && y <= float(bottom + 1);
    }
    SBox grown(int d) const { return {left - d, top - d, right + d, bottom + d}; }
};

bool isBlack(const SRGBPixel& p) {
    return p.r < 40 && p.g < 40 && p.b < 40;
}

class UiPictureTest : public ::testing::Test {
  protected:
    UiPictureTest() : mScene(kSize, kSize) {}
    void TearDown() override { Velbin::Text.kill(); }
    CUiTestScene mScene;
};

TEST_F(UiPictureTest, OutlinedHudTextLandsInsideItsMeasuredBoxes) {
    HUDText block;
    TextParams params;
    params.font = &mScene.font;
    params.fontSize = 12.0f;
    params.anchor = EAnchorPoint(eAnchorHCenter | eAnchorTop);
    params.colour = 0xFFFFFFFFu;
    params.shadowColour = 0xFF0000FFu;
    params.left = 10;
    params.top = 30;
    params.right = 118;
    params.bottom = 100;
    ASSERT_TRUE(block.init("ab cde\nfg", params, nullptr, 0, 1.0f));
    ASSERT_EQ(block.mLines.mCount, 2);
    block.render();

    // Each line about the box's centre (64), glyphs 10 wide and high, the second line one
    // "Ty" height (10) below; the outline two pixels around.
    const int centre = 10 + (118 - 10) / 2;
    const SBox lines[2] = {{centre - 30, 30, centre + 30, 40}, {centre - 10, 40, centre + 10, 50}};
    int white = 0, blue = 0;
    for (int y = 0; y < int(kSize * scaleY); ++y) {
        for (int x = 0; x < int(kSize * scaleX); ++x) {
            const SRGBPixel p = readEFBPixel(x, y);
            const bool inText = lines[0].holds(x, y) || lines[1].holds(x, y);
            const bool inOutline = lines[0].grown(2).holds(x, y) || lines[1].grown(2).holds(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) {
                ++white;
                EXPECT_TRUE(inText) << "text pixel outside its line at " << x << "," << y;
            } else if (p.b > 200 && p.r < 60 && p.g < 60) {
                ++blue;
                EXPECT_TRUE(inOutline) << "outline pixel outside its band at " << x << "," << y;
            } else if (!isBlack(p)) {
                EXPECT_TRUE(inOutline) << "a blend pixel outside the text at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(white, 7 * 100 * 8 / 10 * scaleX * scaleY) << "seven glyphs of 100 pixels";
    EXPECT_GT(blue, 100) << "the outline shows around the glyphs";
    // The outlines of "b" and "c" reach two pixels into the space between them: its middle
    // column stays dark.
    EXPECT_TRUE(isBlack(readEFBPixel(int((centre - 5) * scaleX), int(35 * scaleY)))) << "the middle of the space";
}

TEST_F(UiPictureTest, ASpriteFrameAndItsCaptionLandInsideTheirBoxes) {
    mScene.disc.add("art/red.tex", makeTexFile(3, {makeTestImage(16, 8, [](int, int) { return 0xFF0000FFu; })}));
    STestStringMap english;
    english.strings = {{"STR_HI", "Hi"}};
    mScene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    STestSprite sprite;
    STestClip clip;
    clip.textures = {"red"};
    STestFrame frame;
    frame.x = 4.0f;
    frame.tags = saCaption("STR_HI") + saFloat('X', -40.0f) + saFloat('Y', 30.0f) + saFloat('x', 40.0f) +
                 saFloat('y', 60.0f) + saFloat('J', 2.0f);
    clip.frames = {frame};
    sprite.clips = {clip};
    sprite.frameCount = 1;
    sprite.layers = {{0, 60.0f, 40.0f, 0.0f, 10.0f, 1}};
    sprite.canvasWidth = sprite.canvasHeight = kSize;
    mScene.disc.add("data/pic.sa", makeSpriteFile(sprite));
    mScene.disc.mount();
    ASSERT_TRUE(Velbin::Text.init());
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mScene.font);
    Sprite s;
    ASSERT_TRUE(s.load("pic.sa", true));
    s.play(false, 0.0f, 1.0f, false);
    s.render(1.0f);

    // The frame: centred on the layer's point and the frame's offset, 16 wide, 8 x 2 high.
    const SBox image = {64 - 8, 40 - 8, 64 + 8, 40 + 8};
    // The caption: "Hi" at 5.0 (glyphs 10 x 5/12), centred on (60, 15 + 40 + 30), with its outline.
    mScene.font.setFontSize(5.0f);
    const int w = mScene.font.getTextWidth("Hi");
    const int lh = mScene.font.lineHeight;
    const SBox caption = SBox{60 - w / 2, 85 - lh / 2, 60 - w / 2 + w, 85 - lh / 2 + 5}.grown(2);
    int red = 0, orange = 0;
    for (int y = 0; y < int(kSize * scaleY); ++y) {
        for (int x = 0; x < int(kSize * scaleX); ++x) {
            const SRGBPixel p = readEFBPixel(x, y);
            if (p.r > 200 && p.g < 40 && p.b < 40) {
                ++red;
                EXPECT_TRUE(image.holds(x, y)) << "image pixel outside its box at " << x << "," << y;
            } else if (p.r > 200 && p.g > 100 && p.g < 170 && p.b < 80) {
                ++orange;
                EXPECT_TRUE(caption.holds(x, y)) << "caption pixel outside its box at " << x << "," << y;
            } else if (!isBlack(p)) {
                EXPECT_TRUE(image.holds(x, y) || caption.holds(x, y)) << "a stray pixel at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(red, 16 * 16 * 8 / 10 * scaleX * scaleY);
    EXPECT_GT(orange, 5) << "the caption's text shows";
}

} // namespace
