// The safe-area frame and the letterbox bars as pictures: drawn by the game object through the
// renderer and the back end into the frame buffer of a 640 x 480 screen.
#include "engine/game/game.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/plain_textures.h"
#include "tests/support/screen_picture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kWidth = 640, kHeight = 480;

bool isRed(const SRGBPixel& p) {
    return p.r > 200 && p.g < 50 && p.b < 50;
}
bool isBlack(const SRGBPixel& p) {
    return p.r < 50 && p.g < 50 && p.b < 50;
}
bool isWhite(const SRGBPixel& p) {
    return p.r > 200 && p.g > 200 && p.b > 200;
}

class OverlayPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setUpScreenPicture(kWidth, kHeight);
        mTextures = std::make_unique<CCachedPlainTextures>(); // boxes are drawn on the white texture
        mSavedWideScreen = CMini3D::wideScreenFlag;
        CMini3D::wideScreenFlag = 0;
    }
    void TearDown() override {
        CMini3D::wideScreenFlag = mSavedWideScreen;
        mTextures.reset();
        tearDownScreenPicture();
        gGameBase = gGame; // a local game object took the global and cleared it when it went
    }
    static void paintWhite() {
        CMini3D::setARGB(0xFFFFFFFFu);
        CMini3D::boxFill(0, 0, kWidth - 1, kHeight - 1);
    }
    std::unique_ptr<CCachedPlainTextures> mTextures;
    int mSavedWideScreen = 0;
};

// Whether a pixel of the EFB lies, along one axis, in the band of virtual-screen units
// [from, to) that the back end scales by `scale`: its centre falls inside.
bool inBand(int pixel, float from, float to, float scale) {
    const float centre = (float(pixel) + 0.5f) / scale;
    return centre >= from && centre < to;
}
// The first EFB pixel of a virtual-screen coordinate.
int firstPixel(float from, float scale) {
    return int(std::ceil(from * scale - 0.5f));
}

TEST_F(OverlayPictureTest, SafeAreaFrameIsThreeNestedOutlinesOnTheBorder) {
    CGame game;
    const uint32_t colour = 0xFF123456u;
    CMini3D::setARGB(colour);
    game.renderSafeArea();
    EXPECT_EQ(CMini3D::constantColorARGB, colour) << "the caller's colour comes back";

    // Each outline is two units wide and the three step out by one: a red band four units wide
    // from two outside the border to two inside it, on every side.
    const float bx = float(CGameBase::getSafeAreaBorderX()), by = float(CGameBase::getSafeAreaBorderY());
    const float w = float(kWidth), h = float(kHeight);
    auto redColumn = [&](int x) {
        return inBand(x, bx - 2, bx + 2, scaleX) || inBand(x, w - bx - 1, w - bx + 3, scaleX);
    };
    auto redRow = [&](int y) { return inBand(y, by - 2, by + 2, scaleY) || inBand(y, h - by - 1, h - by + 3, scaleY); };
    const int pixelsX = int(w * scaleX), pixelsY = int(h * scaleY);
    for (float yv : {by + 10, h / 2, h - by - 10}) {
        const int y = int(yv * scaleY);
        for (int x = 0; x < pixelsX; ++x) {
            SRGBPixel p = readEFBPixel(x, y);
            EXPECT_TRUE(redColumn(x) ? isRed(p) : isBlack(p)) << x << "," << y;
        }
    }
    for (float xv : {bx + 10, w / 2, w - bx - 10}) {
        const int x = int(xv * scaleX);
        for (int y = 0; y < pixelsY; ++y) {
            SRGBPixel p = readEFBPixel(x, y);
            EXPECT_TRUE(redRow(y) ? isRed(p) : isBlack(p)) << x << "," << y;
        }
    }
    // The corners close: the frame is a rectangle, not four loose lines.
    const int left = firstPixel(bx - 2, scaleX), top = firstPixel(by - 2, scaleY);
    EXPECT_TRUE(isRed(readEFBPixel(left, top)));
    EXPECT_TRUE(isBlack(readEFBPixel(left - 1, top - 1)));
    EXPECT_TRUE(isRed(readEFBPixel(firstPixel(w - bx + 3, scaleX) - 1, firstPixel(h - by + 3, scaleY) - 1)));
}

// Rows 0 .. bar - 1 and the last `bar` rows are black across the whole width; the rest stays.
void expectBars(int bar, const char* what) {
    const int pixelsX = int(float(kWidth) * scaleX), pixelsY = int(float(kHeight) * scaleY);
    for (int x : {0, pixelsX / 2, pixelsX - 1}) {
        for (int y = 0; y < pixelsY; ++y) {
            const bool inBar =
                inBand(y, 0.0f, float(bar), scaleY) || inBand(y, float(kHeight - bar), float(kHeight), scaleY);
            SRGBPixel p = readEFBPixel(x, y);
            EXPECT_TRUE(inBar ? isBlack(p) : isWhite(p)) << what << ": bar " << bar << " at " << x << "," << y;
        }
    }
}

TEST_F(OverlayPictureTest, LetterboxBarsSlideInToTheirFullHeightAndOutAgain) {
    // A 4:3 screen keeps a 2:1 picture between the bars: (480 - 320) / 2 rows each; 16:9 draws
    // the wider picture and so thinner bars.
    const struct {
        int wideScreen;
        int fullBar;
    } cases[] = {{0, 80}, {1, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wideScreen);
        CMini3D::wideScreenFlag = c.wideScreen;
        CGame game;
        game.setLetterboxMode(1);

        paintWhite();
        game.renderLetterbox();
        const float first = game.getLetterboxPosition();
        ASSERT_GT(first, 0.0f);
        ASSERT_LT(first, 1.0f);
        expectBars(int(float(c.fullBar) * first), "first frame");

        for (int frame = 0; frame < 100 && game.getLetterboxPosition() < 1.0f; ++frame) {
            game.renderLetterbox();
        }
        ASSERT_EQ(game.getLetterboxPosition(), 1.0f);
        paintWhite();
        game.renderLetterbox();
        expectBars(c.fullBar, "in place");

        game.setLetterboxMode(0);
        for (int frame = 0; frame < 100 && game.getLetterboxPosition() > 0.0f; ++frame) {
            game.renderLetterbox();
        }
        paintWhite();
        game.renderLetterbox();
        expectBars(0, "gone");
    }
}

} // namespace
