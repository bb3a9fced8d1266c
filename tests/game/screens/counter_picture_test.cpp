// The collectible counters as a picture: drawn through the renderer and the GPU layer into the
// frame buffer, each icon fills its place in the column at the right of the safe area, its count
// stands beside it about the icon's middle, and nothing lands anywhere else.
#include "engine/render/backend/wiirend.h"
#include "game/screens/stat_counters.h"
#include "tests/game/screens/hud_widget_fixture.h"
#include "tests/support/gx_textured_scene.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A box of the 640 x 480 screen; right and bottom exclusive.
struct SCounterBox {
    float left, top, right, bottom;
    // Whether the EFB pixel's centre falls inside, with the slack on each side.
    bool holds(int px, int py, float slack) const {
        const float x = (float(px) + 0.5f) / scaleX, y = (float(py) + 0.5f) / scaleY;
        return x >= left - slack && x <= right + slack && y >= top - slack && y <= bottom + slack;
    }
};

class CounterPictureTest : public CHudWidgetTest {};

TEST_F(CounterPictureTest, ACounterRowCoversTheRegionItsLayoutGivesAndNothingElse) {
    addTexture("ui\\PibbetBonk.tga", 16, 8, 0xFF0000FFu);   // red
    addTexture("ui\\CounterFish.tga", 32, 16, 0x00FF00FFu); // green
    gVelbinStatCounterCollection.resetVars();
    gVelbinStatCounterCollection.includeStat(eStatCreaturesKnockedOff);
    gVelbinStatCounterCollection.includeStat(eStatFishCaught);
    ASSERT_EQ(gVelbinStatCounterCollection.count(), 2);
    gVelbinStats.setStat(eStatCreaturesKnockedOff, 7, -1);
    gVelbinStats.setStat(eStatFishCaught, 12, -1);
    gVelbinStatCounterCollection.render(1.0f, 20);

    // The column's right edge at 640 - (50 + 60) = 530, from 46 + 20 down; each count from 4
    // right of it, 5-pixel glyphs (the space draws nothing) about the icon's middle, within its
    // two-pixel outline.
    const SCounterBox pibbet{514, 66, 530, 74}, fish{498, 74, 530, 90};
    const SCounterBox counts[] = {{534, 70 - 2.5f, 534 + 15, 70 + 2.5f}, {534, 82 - 2.5f, 534 + 20, 82 + 2.5f}};
    int red = 0, green = 0, text = 0;
    for (int y = 0; y < int(480 * scaleY); ++y) {
        for (int x = 0; x < int(640 * scaleX); ++x) {
            const SRGBPixel p = readEFBPixel(x, y);
            if (p.r < 40 && p.g < 40 && p.b < 40) {
                EXPECT_FALSE(pibbet.holds(x, y, -1.0f) || fish.holds(x, y, -1.0f))
                    << "a hole in an icon at " << x << "," << y;
                continue;
            }
            if (p.r > 200 && p.g < 60 && p.b < 60) {
                ++red;
                EXPECT_TRUE(pibbet.holds(x, y, 1.0f)) << "Pibbet icon outside its place at " << x << "," << y;
            } else if (p.g > 200 && p.r < 60 && p.b < 60) {
                ++green;
                EXPECT_TRUE(fish.holds(x, y, 1.0f)) << "fish icon outside its place at " << x << "," << y;
            } else {
                ++text;
                EXPECT_TRUE(counts[0].holds(x, y, 3.0f) || counts[1].holds(x, y, 3.0f))
                    << "count pixel " << p.r << " " << p.g << " " << p.b << " outside its band at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(red, int(16 * 8 * scaleX * scaleY * 0.8f));
    EXPECT_GT(green, int(32 * 16 * scaleX * scaleY * 0.8f));
    EXPECT_GT(text, int(5 * 5 * 5 * scaleX * scaleY * 0.5f)) << "five glyphs and their outlines";
}

} // namespace
