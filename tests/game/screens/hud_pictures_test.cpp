// The HUD drawing pieces through the real back end, offscreen: the camera-facing world quad
// (the states it touches all put back whatever its flags, its polygon type, the eye at its own
// place, nested state guards, and the square it covers facing the camera), the lose meter's
// pieces where its layout puts them, and the frost's blobs over the screen with a hole where a
// pointer rubbed.
#include "engine/game/game.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/matrix.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "game/core/asset_sets.h"
#include "game/screens/screen_scrub.h"
#include "game/screens/tower_lose_meter.h"
#include "game/screens/velbin_fx_util.h"
#include "game/tower/velbin_ssr.h"
#include "tests/game/screens/hud_widget_world.h"
#include "tests/game/screens/menu_picture_scene.h"
#include "tests/support/quad_catcher.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TowerImage = TowerGameTypeAsset::Image::EName;

// A wanted colour with channels from 0 to 255 and no alpha, since the checks compare just what is
// seen on the screen.
struct SHudPicColour {
    int r, g, b;
};
// Each channel has to be closer than the tolerance by itself: against 255 a value of 220 passes
// and 219 fails. The frost's grey of 64 is therefore told apart from black.
bool hudPicNear(const SRGBPixel& p, const SHudPicColour& c, int tolerance = 36) {
    return std::abs(p.r - c.r) < tolerance && std::abs(p.g - c.g) < tolerance && std::abs(p.b - c.b) < tolerance;
}
std::string hudPicText(const SRGBPixel& p) {
    return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}

// A test first names its images, then calls load(), then draws with mScene.frame() and reads
// pixels. An image named after load() would be written but not cached. TearDown puts the replaced
// game-type textures and the loaded type back.
class HudPicturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mScene.setUp(&error)) << error;
        mSavedType = gGameTypeAssets.mLoadedType;
    }
    void TearDown() override {
        for (auto& [slot, saved] : mSavedImages) {
            gGameTypeAssets.mImages[slot] = saved;
        }
        gGameTypeAssets.mLoadedType = mSavedType;
    }
    // A tower game-type image of one colour (RGBA), written now and cached by load().
    void towerImage(TowerImage image, uint32_t rgba, int width = 8, int height = 8) {
        // The file is written under the name that load() later gives the texture, so both must
        // come from GetFileName().
        mScene.texture(TowerGameTypeAsset::Image::GetFileName(image), rgba, width, height);
        mImages.push_back(image);
    }
    void load() {
        std::string error;
        ASSERT_TRUE(mScene.load(&error)) << error;
        // The images are put into the table by hand, so the type they belong to is set by hand as
        // well.
        gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
        String message;
        CStrList warnings;
        for (TowerImage image : mImages) {
            // The old texture is saved before the slot is overwritten through the reference on the
            // next line; TearDown finds it again by its slot.
            mSavedImages.emplace_back(image, gGameTypeAssets.mImages[image]);
            textureStruct& t = gGameTypeAssets.mImages[image];
            t = textureStruct();
            t.setName(TowerGameTypeAsset::Image::GetFileName(image));
            ASSERT_TRUE(CMini3D::cacheTexture(&t, message, warnings)) << static_cast<const char*>(message);
        }
    }
    // A plain texture of the scene's own, cached.
    void plainTexture(textureStruct& t, const char* name, uint32_t rgba) {
        // The name must be one already given to mScene.texture(), with load() called since. The
        // colour was fixed there; here rgba is used just in the failure message.
        t = textureStruct();
        t.setName(name);
        String message;
        CStrList warnings;
        ASSERT_TRUE(CMini3D::cacheTexture(&t, message, warnings))
            << static_cast<const char*>(message) << " " << name << rgba;
    }
    void expectPixel(float x, float y, const SHudPicColour& want, const char* what) {
        // The pixel comes from the picture already drawn, so a frame has to be finished before
        // this is called.
        const SRGBPixel p = CMenuPictureScene::pixel(x, y);
        EXPECT_TRUE(hudPicNear(p, want)) << what << " at " << x << ", " << y << ": " << hudPicText(p);
    }

    // Declared before the scene, so it is built first and destroyed after it.
    CHudWidgetWorld mWorld;
    CMenuPictureScene mScene;
    std::vector<TowerImage> mImages;
    std::vector<std::pair<int, textureStruct>> mSavedImages;
    Velbin::EGameType mSavedType = Velbin::EGameType(-1);
};

constexpr SHudPicColour kHudBlack{0, 0, 0}, kHudWhite{255, 255, 255};

TEST_F(HudPicturesTest, TheWorldQuadPutsBackEveryStateItTouchesWhateverItsFlags) {
    mScene.texture("hudpic\\Quad", 0xFFFFFFFFu, 8, 8);
    load();
    textureStruct quad;
    plainTexture(quad, "hudpic\\Quad", 0xFFFFFFFFu);
    struct SCase {
        bool depthTest, depthWrite;
        // The bits expected under the mask 0xE0: 0x20 is there in each case, the depth test adds
        // 0x40 and the depth write 0x80. Both together give 0x20 + 0x40 + 0x80 = 0xE0.
        int poly;
    } cases[] = {{false, false, 0x20}, {true, false, 0x60}, {false, true, 0xA0}, {true, true, 0xE0}};
    mScene.frame([&] {
        for (const SCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.depthTest << c.depthWrite);
            // The states get values that the quad does not draw with, so one that is not put back
            // shows. The type 0x40 differs from all four expected ones, and the blend of 3 from
            // the 0 used in the draw.
            CMini3D::setARGB(0x12345678u);
            CMini3D::blendFlag = 0;
            CMini3D::setSrcBlend(ESourceBlend(1));
            CMini3D::setDestBlend(3);
            CMini3D::setPolyType(0x40);
            CMini3D::setFogEnable(1);
            // The depth of the frame stack before the draw; the same number afterwards proves that
            // each push had its pop.
            const int frames = CMini3D::iptr;
            // A new catcher for each case, so the count of one list means this draw and not an
            // earlier one.
            CQuadListCatcher catcher;
            VelbinFXUtil::DrawCamAlignedWSQuad(quad, CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 10.0f), 2.0f,
                                               0x80FF0000u, c.depthTest, c.depthWrite);
            ASSERT_EQ(catcher.lists.size(), 1u);
            EXPECT_EQ(catcher.states[0].renderFlags & 0xE0, c.poly);
            EXPECT_EQ(catcher.states[0].destBlend, 0) << "ordinary alpha blending";
            const std::vector<SD3DLVertex>& v = catcher.lists[0];
            ASSERT_EQ(v.size(), 4u);
            // In the scene's frame: the square turned half round to face the eye behind it.
            const float want[4][5] = {{2, 2, 10, 1, 1}, {2, -2, 10, 0, 1}, {-2, -2, 10, 0, 0}, {-2, 2, 10, 1, 0}};
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(v[i].x, want[i][0], 1e-5f);
                EXPECT_NEAR(v[i].y, want[i][1], 1e-5f);
                EXPECT_NEAR(v[i].z, want[i][2], 1e-5f);
                EXPECT_EQ(v[i].u, want[i][3]) << "the texture a quarter turn against the axes";
                EXPECT_EQ(v[i].v, want[i][4]);
                EXPECT_EQ(v[i].color, 0x80FF0000u);
            }
            EXPECT_EQ(CMini3D::constantColorARGB, 0x12345678u);
            EXPECT_EQ(CMini3D::blendFlag, 0);
            EXPECT_EQ(int(CMini3D::srcBlend), 1);
            EXPECT_EQ(CMini3D::destBlendFlag, 3);
            EXPECT_EQ(CMini3D::polyFlag, 0x40);
            EXPECT_EQ(CMini3D::fogFlag, 1);
            EXPECT_EQ(CMini3D::iptr, frames) << "no frame left pushed";
        }
        // The eye at the quad's own place: the zero direction, drawn, nothing fails.
        CQuadListCatcher catcher;
        // With both places equal there is no direction to face, so the corners are not checked,
        // just that one list is drawn and the polygon type comes back.
        VelbinFXUtil::DrawCamAlignedWSQuad(quad, CVector(1.0f, 2.0f, 3.0f), CVector(1.0f, 2.0f, 3.0f), 1.0f,
                                           0xFFFFFFFFu, true, true);
        ASSERT_EQ(catcher.lists.size(), 1u);
        EXPECT_EQ(CMini3D::polyFlag, 0x40);
        // The guards have faithfully given back the odd values set above, so the test itself
        // returns the colour, fog and polygon type to plain ones.
        CMini3D::setARGB(0xFFFFFFFFu);
        CMini3D::setFogEnable(0);
        CMini3D::setPolyType(0);
    });
}

TEST_F(HudPicturesTest, NestedStateGuardsRestoreInReverseOrder) {
    // The starting values, 1, 1 and 0, are what the guards must lead back to in the end.
    CMini3D::setPolyType(1);
    CMini3D::setDestBlend(1);
    CMini3D::setFogEnable(0);
    {
        // A guard keeps the value it finds when it is made and writes it back when its scope ends.
        // This one holds 1, the inner one below holds 2.
        CSavePolyType outer;
        CMini3D::setPolyType(2);
        {
            CSavePolyType inner;
            CSaveDestBlend dest;
            CSaveFogEnable fog;
            // All three states change while the inner guards live, so the end of this block has to
            // undo three things at once.
            CMini3D::setPolyType(3);
            CMini3D::setDestBlend(4);
            CMini3D::setFogEnable(1);
        }
        EXPECT_EQ(CMini3D::polyFlag, 2) << "the inner guard's value";
        EXPECT_EQ(CMini3D::destBlendFlag, 1);
        EXPECT_EQ(CMini3D::fogFlag, 0);
    }
    // Locals are destroyed in reverse order, so the polygon type goes 3, 2, 1. If the outer guard
    // wrote first, the value left would be 2.
    EXPECT_EQ(CMini3D::polyFlag, 1) << "the outer guard's value, last";
    CMini3D::setPolyType(0);
    CMini3D::setDestBlend(0);
}

// Corners placed into the current frame land where an instance of the same turn and place drew
// them, inside another object's frame as at the scene's.
TEST_F(HudPicturesTest, PlacedCornersLandWhereTheirInstanceDrewThem) {
    mScene.frame([&] {
        // The second round runs inside one more instance, where the current frame is no longer the
        // scene's. Corners placed straight into the scene's frame would pass the first round and
        // fail this one.
        for (bool nested : {false, true}) {
            SCOPED_TRACE(nested);
            if (nested) {
                CMini3D::instance(GenMatrix(CEulerAngles(0.4f, -1.1f, 0.3f)), CVector(3.0f, -2.0f, 20.0f));
            }
            const CMatrix facing = GenMatrix(CEulerAngles(-0.7f, 2.5f, 0.9f));
            const CVector position(1.5f, 4.0f, -6.0f);
            // The second corner lies off the plane at 0.25, so an error along the third axis shows
            // as well.
            SD3DLVertex corners[2] = {{-0.5f, 0.75f, 0.0f, 0, 0, 0, 0, 0}, {2.0f, -1.0f, 0.25f, 0, 0, 0, 0, 0}};
            float drawnAt[2][3];
            CMini3D::instance(facing, position);
            for (int i = 0; i < 2; ++i) {
                // The reference: the untouched corners are taken through the matrix of an instance
                // with the same turn and place. This has to come before PlaceCorners(), which
                // rewrites the corners themselves.
                transformVectorBy4x4Matrix(drawnAt[i], &corners[i].x, CMini3D::getObjectToWorldMatrix());
            }
            // The instance is left before the corners are placed, or the turn and place would be
            // applied twice.
            CMini3D::instanceRestore();
            VelbinFXUtil::PlaceCorners(corners, 2, facing, position);
            for (int i = 0; i < 2; ++i) {
                float placedAt[3];
                transformVectorBy4x4Matrix(placedAt, &corners[i].x, CMini3D::getObjectToWorldMatrix());
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(placedAt[c], drawnAt[i][c], 1e-4f) << i << " " << c;
                }
            }
            if (nested) {
                CMini3D::instanceRestore();
            }
        }
    });
}

TEST_F(HudPicturesTest, AWorldQuadFacingTheCameraCoversItsSquare) {
    mScene.texture("hudpic\\Quad", 0xFFFFFFFFu, 8, 8);
    load();
    textureStruct quad;
    plainTexture(quad, "hudpic\\Quad", 0xFFFFFFFFu);
    // Straight ahead, and off to the side and turned to the eye.
    for (const CVector& at : {CVector(0.0f, 0.0f, 10.0f), CVector(4.0f, 2.0f, 12.0f)}) {
        SCOPED_TRACE(::testing::Message() << at.x);
        mScene.frame([&] {
            VelbinFXUtil::DrawCamAlignedWSQuad(quad, CVector(0.0f, 0.0f, 0.0f), at, 1.0f, 0xFFFFFFFFu, false, false);
        });
        float cx, cy;
        ASSERT_TRUE(CMenuPictureScene::project(at, cx, cy));
        float ex, ey;
        // The quad has a half width of 1, so a point one unit to the side projects to about its
        // edge.
        ASSERT_TRUE(CMenuPictureScene::project(at + CVector(1.0f, 0.0f, 0.0f), ex, ey));
        const float half = std::fabs(ex - cx); // the quad's half width on the screen, nearly
        expectPixel(cx, cy, kHudWhite, "the centre");
        // At 0.7 of the half width both ways a point is inside the square; at 2 * 0.7 = 1.4 it is
        // past the edge. Taking both signs tests all four sides.
        for (float s : {-0.7f, 0.7f}) {
            expectPixel(cx + s * half, cy + s * half, kHudWhite, "inside");
            expectPixel(cx + 2.0f * s * half, cy, kHudBlack, "beside");
            expectPixel(cx, cy + 2.0f * s * half, kHudBlack, "above or below");
        }
    }
}

TEST_F(HudPicturesTest, TheSlotRingsSparklesFaceTheEyeRoundTheRing) {
    mScene.image(VelbinGlobalAsset::Image::FxSlotSelParticle, 0xFFFFFFFFu);
    load();
    VelbinSSR ring;
    ring.finalizeInit();
    ring.setPos(CVector(0.0f, 0.0f, 12.0f));
    ring.setOrient(CVector(0.0f, 0.0f, -3.0f)); // the ring's plane faces the eye
    ring.setCamPos(CVector(0.0f, 0.0f, 0.0f));
    mScene.frame([&] { ring.render(); });
    const VelbinSSR::SDrawValues& v = ring.drawValues();
    // Every fifth sparkle is enough to sample places all along the ring.
    for (int k = 0; k < VelbinSSR::kSparkles; k += 5) {
        float x, y;
        ASSERT_TRUE(CMenuPictureScene::project(VelbinSSR::sparklePos(v, k), x, y));
        expectPixel(x, y, kHudWhite, "a sparkle");
    }
    float cx, cy;
    ASSERT_TRUE(CMenuPictureScene::project(v.mPos, cx, cy));
    // A black middle shows that the sparkles lie round the ring and do not fill it.
    expectPixel(cx, cy, kHudBlack, "the ring's middle");

    // A set whose sparkle is not cached draws nothing (and does not stop the program).
    CMini3D::removeTextureFromCache(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::FxSlotSelParticle));
    mScene.frame([&] { ring.render(); });
    float x, y;
    ASSERT_TRUE(CMenuPictureScene::project(VelbinSSR::sparklePos(v, 0), x, y));
    // The same place was white in the first picture, as the ring has not moved since, so black now
    // means that the sparkle was left out.
    expectPixel(x, y, kHudBlack, "no sparkle without its texture");
}

TEST_F(HudPicturesTest, TheLoseMeterCoversTheRegionsOfItsLayout) {
    // Each piece has a colour of its own, red, green, blue, yellow and magenta, so one pixel tells
    // which piece lies on top there.
    towerImage(TowerImage::UiTubeTop, 0xFF0000FFu);
    towerImage(TowerImage::UiTubeEmpty, 0x00FF00FFu);
    towerImage(TowerImage::UiTubeFull, 0x0000FFFFu);
    towerImage(TowerImage::UiTubeNet, 0xFFFF00FFu);
    towerImage(TowerImage::UiTubeBottom, 0xFF00FFFFu);
    load();
    CFakeTowerReadings tower;
    // The body runs from 165 to 400, a length of 235. Half of it full puts the line at 400 - 117.5
    // = 282.5, and the net takes a quarter, 58.75, down from there to 341.25.
    tower.lose = 0.5f;    // fill line at 282.5
    tower.netted = 0.25f; // net down to 341.25
    VelbinTowerLoseMeter meter;
    // The meter keeps a pointer to the readings, so the object has to outlive it.
    meter.mReadings = &tower;
    meter.finalizeInit(0);
    mScene.frame([&] { meter.render(1.0f); });
    // Left-aligned at 30, the body 46..78; top cap 101..165, body to 400, bottom cap from 375.
    expectPixel(62.0f, 130.0f, {255, 0, 0}, "the top cap");
    expectPixel(62.0f, 220.0f, {0, 255, 0}, "the empty body");
    expectPixel(62.0f, 310.0f, {255, 255, 0}, "the net");
    expectPixel(62.0f, 360.0f, {0, 0, 255}, "the full body");
    // The cap and the body overlap from 375 to 400, so the point is taken below 400, where just
    // the cap can be.
    expectPixel(62.0f, 420.0f, {255, 0, 255}, "the bottom cap");
    // This point lies between the meter's left edge at 30 and the body's at 46.
    expectPixel(38.0f, 220.0f, kHudBlack, "beside the body");
    expectPixel(120.0f, 130.0f, kHudBlack, "right of the cap");

    // The empty tube: no net, no full part.
    tower.lose = tower.netted = 0.0f;
    // The meter is drawn again without a new finalizeInit(), so it must read the changed values at
    // the time of drawing.
    mScene.frame([&] { meter.render(1.0f); });
    expectPixel(62.0f, 310.0f, {0, 255, 0}, "all empty");
    // With nothing lost the fill line is at 400, so the point that was blue before now shows the
    // empty body.
    expectPixel(62.0f, 360.0f, {0, 255, 0}, "all empty below");
}

TEST_F(HudPicturesTest, FrostBlobsCoverTheScreenAndARubbedPlaceShowsAHole) {
    towerImage(TowerImage::FrostedScreen, 0x404040FFu);
    towerImage(TowerImage::FrostBlob, 0xFFFFFFFFu, 32, 32);
    load();
    auto scrub = std::make_unique<VelbinScreenScrub>();
    scrub->finalizeInit(0);
    for (int c = 0; c < VelbinInput::kPlayers; ++c) {
        // Far outside the screen the pointers cannot rub a blob while the frost grows.
        gVelbinInput->mCursorX[c] = gVelbinInput->mCursorY[c] = -1000.0f;
    }
    gVelbinStats.setStat(eStatRunningAttack, 1, 0);
    // 96 steps of 1/64 s make 1.5 s, by which time the frost must be complete. The state is
    // asserted next, since the coverage means little before that.
    for (int f = 0; f < 96; ++f) {
        scrub->update(1.0f / 64.0f);
    }
    ASSERT_EQ(scrub->mState, VelbinScreenScrub::eFrosted);
    // The share of grid points the blobs cover.
    auto covered = [](float x0, float y0, float x1, float y1) {
        int white = 0, all = 0;
        // Both ends count: from 8 to 632 and 8 to 472 there are 79 * 59 = 4661 points. The area
        // must hold at least one point, as the count is the divisor.
        for (float y = y0; y <= y1; y += 8.0f) {
            for (float x = x0; x <= x1; x += 8.0f) {
                white += hudPicNear(CMenuPictureScene::pixel(x, y), kHudWhite) ? 1 : 0;
                ++all;
            }
        }
        return float(white) / float(all);
    };
    mScene.frame([&] { scrub->render(1.0f); });
    EXPECT_GT(covered(8.0f, 8.0f, 632.0f, 472.0f), 0.9f);

    gVelbinInput->mCursorX[0] = 320.0f;
    gVelbinInput->mCursorY[0] = 240.0f;
    // The pointer is on the screen for this single update. The eight that follow, 0.125 s in all,
    // run with it gone, so the hole has to outlast the touch.
    scrub->update(1.0f / 64.0f);
    gVelbinInput->mCursorX[0] = gVelbinInput->mCursorY[0] = -1000.0f;
    for (int f = 0; f < 8; ++f) {
        scrub->update(1.0f / 64.0f);
    }
    mScene.frame([&] { scrub->render(1.0f); });
    // This area holds 4 * 4 = 16 points, so less than 0.1 allows one white point at most.
    EXPECT_LT(covered(306.0f, 226.0f, 334.0f, 254.0f), 0.1f) << "the hole where the pointer went";
    // Grey 64 is neither near white nor near black, so it proves both that the blobs are gone and
    // that the layer behind them is still drawn.
    expectPixel(320.0f, 240.0f, {64, 64, 64}, "the frosted layer shows through");
    EXPECT_GT(covered(8.0f, 8.0f, 200.0f, 472.0f), 0.9f) << "the rest still frosted";

    // All but one blob gone: nothing is drawn at all, not even the frosted layer.
    for (int i = 1; i < scrub->numBlobs(); ++i) {
        scrub->mBlobs[i].state = VelbinScreenScrub::eBlobClear;
    }
    scrub->mBlobs[0] = {320, 240, 0, VelbinScreenScrub::eBlobFrozen, 0.0f};
    mScene.frame([&] { scrub->render(1.0f); });
    expectPixel(320.0f, 240.0f, kHudBlack, "the last blob");
    // The layer would give 64 here, too far from black to pass, so this pixel shows that it has
    // gone along with the blobs.
    expectPixel(100.0f, 100.0f, kHudBlack, "no frosted layer");
}

} // namespace
