// The shape paths' sparkle trails on a written tower: their counts from the longest path of the
// platform in view, their shapes and colours from the lowest stack of each ring's column, and
// the quads drawn from the paths' snapshot on every platform between the current and the visible
// one.
#include "engine/render/mini3d.h"
#include "engine/render/texture_struct.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/spline_segment.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/quad_catcher.h"
#include "tests/support/texture_cache_setup.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class TowerShapePathsTest : public CTowerPlayFixture {
  protected:
    // Chute, two standard platforms, terminal; platform 1 in play and in view.
    void playPaths() {
        ASSERT_NE(playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal}), nullptr);
        ASSERT_EQ(mTower->curVisiblePlatform(), 1);
    }
    void ring(int i, bool active, int radialPos) {
        mTower->mSlotRecords[i].mActive = active;
        mTower->mSlotRecords[i].mRadialPos = radialPos;
    }
};

TEST_F(TowerShapePathsTest, TheSparklesAreHalfTheLongestPathInFeetAndAtMostTwentyOne) {
    playPaths();
    struct {
        float longest;
        int dots;
    } const cases[] = {{42.0f, 21}, {80.0f, 21}, {41.9f, 20}, {10.0f, 5}, {11.9f, 5}, {1.5f, 0}};
    for (const auto& c : cases) {
        platform(1)->mMaxShapePathLength = c.longest;
        platform(2)->mMaxShapePathLength = 4.0f;
        mTower->updateShapePaths(1.0f / 30.0f);
        for (int i = 0; i < VelbinTower::kNumSlotRecords; ++i) {
            EXPECT_EQ(mTower->mShapePathDots[i], c.dots) << c.longest << " ring " << i;
        }
    }
    // While the tower rises the platform below the visible one counts.
    mTower->setState(VelbinTower::eRising);
    mTower->updateShapePaths(1.0f / 30.0f);
    EXPECT_EQ(mTower->mShapePathDots[0], 2);
}

TEST_F(TowerShapePathsTest, ARingTakesItsColumnsLowestStackAndEasesTowardItsColour) {
    playPaths();
    ring(0, true, 1);
    ring(1, true, 3);
    const uint32_t start = 0xFF000000u;
    for (int i = 0; i < 2; ++i) {
        mTower->mShapePathShape[i] = Velbin::eShapeSquare;
        mTower->mShapePathColour[i] = start;
    }
    // Empty columns: both rings keep their shape and colour.
    mTower->updateShapePaths(0.25f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mTower->mShapePathShape[i], Velbin::eShapeSquare) << i;
        EXPECT_EQ(mTower->mShapePathColour[i], start) << i;
    }
    // A heart is now lowest over column 1 (a higher star above it): ring 0 turns to it by the
    // fraction dt per update; ring 1's column stays empty.
    fallingStack(1, 1, Velbin::eShapeHeart, 1, 3.0f);
    fallingStack(1, 1, Velbin::eShapeStar, 1, 8.0f);
    platform(1)->scanForClosestStacks();
    const uint32_t heart = GetShapeColor(Velbin::eShapeHeart);
    ASSERT_NE(heart, start);
    mTower->updateShapePaths(0.25f);
    EXPECT_EQ(mTower->mShapePathShape[0], Velbin::eShapeHeart);
    const uint32_t once = LerpARGB(start, heart, 0.25f);
    EXPECT_EQ(mTower->mShapePathColour[0], once);
    EXPECT_NE(once, heart) << "not there at once";
    mTower->updateShapePaths(0.25f);
    EXPECT_EQ(mTower->mShapePathColour[0], LerpARGB(once, heart, 0.25f));
    EXPECT_EQ(mTower->mShapePathShape[1], Velbin::eShapeSquare);
    EXPECT_EQ(mTower->mShapePathColour[1], start);
}

TEST_F(TowerShapePathsTest, EachActiveRingDotsItsPathOnEveryPlatformFromTheCurrentToTheVisibleOne) {
    playPaths();
    CTextureCacheSetup textures;
    CMini3DCameraGuard camera;
    const Velbin::EGameType savedType = gGameTypeAssets.mLoadedType;
    gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
    for (int s = 0; s < 5; ++s) {
        textureStruct& image = gGameTypeAssets.mImages[TowerGameTypeAsset::Image::SparkleStar + s];
        image.setName("white");
        String error;
        CStrList warnings;
        ASSERT_TRUE(CMini3D::cacheTexture(&image, error, warnings)) << static_cast<const char*>(error);
    }
    // Rings 0 and 1 active over columns 0 and 2, ring 2 active without a sparkle shape, ring 3
    // inactive; platform 1 in play, platform 2 in view.
    ring(0, true, 0);
    ring(1, true, 2);
    ring(2, true, 1);
    ring(3, false, 3);
    ring(4, false, 5);
    const int dots[5] = {5, 3, 4, 4, 4};
    const int shapes[5] = {Velbin::eShapeStar, Velbin::eShapeHeart, Velbin::eShapeNone, Velbin::eShapeCircle,
                           Velbin::eShapeCircle};
    const uint32_t colours[5] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu, 0xFFDDEEFFu};
    for (int i = 0; i < 5; ++i) {
        mTower->mShapePathDots[i] = dots[i];
        mTower->mShapePathShape[i] = shapes[i];
        mTower->mShapePathColour[i] = colours[i];
    }
    mTower->mVisiblePlatformIdx = 2;
    const VelbinTower::SShapePathsSnapshot paths = mTower->shapePathsSnapshot();
    ASSERT_EQ(paths.mNumPlatforms, 2);
    const ESourceBlend srcBefore = CMini3D::srcBlend;
    {
        CQuadListCatcher quads;
        VelbinTower::renderShapePaths(paths);
        // Per platform: ring 0's five sparkles, then ring 1's three.
        std::vector<uint32_t> drawn;
        for (const auto& list : quads.lists) {
            ASSERT_EQ(list.size(), 4u);
            drawn.push_back(list[0].color);
            EXPECT_FLOAT_EQ(list[1].x - list[0].x, 0.9f) << "half-size 0.45";
            EXPECT_FLOAT_EQ(list[1].u, 0.9921875f);
        }
        std::vector<uint32_t> want;
        for (int platform = 0; platform < 2; ++platform) {
            want.insert(want.end(), 5, colours[0]);
            want.insert(want.end(), 3, colours[1]);
        }
        EXPECT_EQ(drawn, want);
        for (const CQuadListCatcher::SState& state : quads.states) {
            EXPECT_EQ(state.destBlend, 0);
        }
    }
    EXPECT_EQ(CMini3D::srcBlend, srcBefore) << "the drawing state put back";
    // A snapshot of no tower draws nothing.
    {
        CQuadListCatcher quads;
        VelbinTower::SShapePathsSnapshot none = paths;
        none.mTower = nullptr;
        VelbinTower::renderShapePaths(none);
        EXPECT_TRUE(quads.lists.empty());
    }
    for (int s = 0; s < 5; ++s) {
        gGameTypeAssets.mImages[TowerGameTypeAsset::Image::SparkleStar + s] = textureStruct();
    }
    gGameTypeAssets.mLoadedType = savedType;
}

} // namespace
