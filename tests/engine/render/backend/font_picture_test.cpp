// Text as pictures: a font written by the test writer, cached through the texture cache and
// drawn through the renderer and the back end into the frame buffer.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/font_writer.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr int kSize = 64;

TEST(FontPictureTest, GlyphPixelsStayInsideTheMeasuredBoxAndTheShadowAtItsOffset) {
    CFileSystemReset fileSystem;
    CTempDisc disc;
    // Solid glyphs: 'a' 6 x 8 dropped by 1, 'b' 5 x 10; spacing 1.
    STestFont font;
    font.lineHeight = 12;
    font.glyphs = {{"a", 0, 0, 0, 6, 8, 1}, {"b", 0, 8, 0, 5, 10, 0}};
    disc.add("data/pic.fnt", makeFntFile(3, font));
    disc.add("art/pic.tex", makeFontPageTex(font, 0, 16, 16));
    disc.mount();
    setUpScreenPicture(kSize, kSize);
    CBitFont f;
    ASSERT_TRUE(f.loadFnt("pic.fnt"));
    f.cache();

    const int x = 10, y = 20;
    f.drawText("ab", x, y, 0xFFFFFFFFu, 0xFF0000FFu); // white text, blue shadow at (+2, +1)
    f.flush();
    const int w = f.getTextWidth("ab"), h = f.getTextHeight("ab");
    ASSERT_EQ(w, 12);
    ASSERT_EQ(h, 10);
    int white = 0, blue = 0;
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            SRGBPixel p = readEFBPixel(px, py);
            bool isWhite = p.r > 200 && p.g > 200 && p.b > 200;
            bool isBlue = p.r < 50 && p.g < 50 && p.b > 200;
            // One pixel of rasterisation slack on each side: the screen-space path snaps edges
            // to pixel centres.
            bool inText = px >= x - 1 && px <= x + w && py >= y - 1 && py <= y + h;
            bool inShadow = px >= x + 1 && px <= x + 2 + w && py >= y && py <= y + 1 + h;
            if (isWhite) {
                ++white;
                EXPECT_TRUE(inText) << "text pixel outside the measured box at " << px << "," << py;
            } else if (isBlue) {
                ++blue;
                EXPECT_TRUE(inShadow) << "shadow pixel outside its offset box at " << px << "," << py;
            } else {
                EXPECT_TRUE(p.r < 50 && p.g < 50 && p.b < 50) << px << "," << py;
            }
        }
    }
    EXPECT_GT(white, 80);
    EXPECT_GT(blue, 0);
    // The shadow shows right of the last glyph, beyond the text: 'b' ends at x + 12.
    SRGBPixel edge = readEFBPixel(x + 12, y + 5);
    EXPECT_GT(edge.b, 200) << "shadow one column past 'b'";
    SRGBPixel inside = readEFBPixel(x + 2, y + 4);
    EXPECT_GT(inside.r, 200) << "text over its shadow";
    f.kill();
    tearDownScreenPicture();
}

} // namespace
