// Volumetric fog: the fade bands, drifting and wrapping, filling and dissipating, and the
// sorted, coloured quads that reach the back end.
#include "engine/environment/volfog.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/gizmos/mirror_gizmo.h"
#include "engine/render/frame_number.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/named_textures.h"
#include "tests/support/quad_catcher.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Fog is built by makeFog, and a test that looks at the output then hands it to draw, which runs
// the node's callback and leaves the submitted vertices in fogQuads. The camera, the texture disc
// and the catcher are members, so they are in place before SetUp runs and last until after
// TearDown.
class VolFogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gScratchMemory) {
            initScratchMemory(); // the depth sort works on the scratch stack
            // Remembers that this fixture made the scratch memory, so TearDown frees it here and
            // leaves alone one that existed before the test.
            mOwnScratch = true;
        }
    }
    void TearDown() override {
        if (mOwnScratch) {
            killScratchMemory();
        }
    }
    // A fog set up with the given velocity; actors live at 32-bit addresses, so on the heap.
    std::unique_ptr<CVolFog> makeFog(const CVector& velocity, float fill = 0.0f, float empty = 0.0f) {
        auto fog = std::make_unique<CVolFog>();
        fog->pieceVelocity = velocity;
        fog->fillTime = fill;
        fog->emptyTime = empty;
        // Tests index pieces 0 to 2 and expect 12 vertices, four a piece, so another count here
        // would break them.
        fog->pieceCount = 3;
        String error;
        CStrList warnings;
        EXPECT_TRUE(fog->setup(error, warnings)) << static_cast<const char*>(error);
        fog->lastVisibleFrame = gFrameNumber; // seen this frame: it processes
        return fog;
    }
    // The fog 30 ahead of the camera; its node's callback run as the transparent pass would.
    void draw(CVolFog& fog, CMirrorGizmo* mirror = nullptr) {
        fog.pos = CVector(0, 0, 30);
        fog.bodyMatrix = kMatrixIdentity;
        CDisplayList list;
        fog.addToDisplayList(list);
        // A failed ASSERT leaves draw alone, not the test that called it; the caller goes on with
        // whatever fogQuads holds.
        ASSERT_EQ(list.numNodes, 1);
        EXPECT_EQ(list.nodes[0].sortBias, 1000.0f);
        EXPECT_EQ(list.instanceDepth, 0);
        CDisplayListScene scene;
        scene.mirror = mirror;
        SDisplayListCallbackInfo info{};
        info.node = &list.nodes[0];
        info.displayList = &list;
        info.scene = &scene;
        CMini3D::instance(kMatrixIdentity, fog.pos);
        list.nodes[0].callback(&info);
        CMini3D::instanceRestore();
    }
    CMini3DCameraGuard mCamera;
    CNamedTextureDisc mDisc{"volfog"};
    CQuadListCatcher mQuads;
    // Bound to the catcher's own storage, so it has to be declared after mQuads.
    std::vector<std::vector<SD3DLVertex>>& fogQuads = mQuads.lists;
    bool mOwnScratch = false;
};

} // namespace

// The box reaches 10 in x and z. An inner half-width of 10.1 lies outside it, so no piece ever
// enters a band there; 9.0 leaves a band of 1.0, and the slower 0.5 a band of 0.5. In y a band
// exists even at rest, from 0 to 1.0 and from 9.0 to 10.
TEST_F(VolFogTest, OnlyAPositiveVelocityMakesAFadeBand) {
    const struct {
        CVector velocity;
        float xHalf, yLow, yHigh;
    } cases[] = {
        {CVector(0, 0, 0), 10.1f, 1.0f, 9.0f},
        {CVector(2, 0, 0), 9.0f, 1.0f, 9.0f},    // 0.45 of the width: the band is capped at a tenth
        {CVector(0.5f, 0, 0), 9.5f, 1.0f, 9.0f}, // 0.475
        {CVector(-2, 0, 0), 10.1f, 1.0f, 9.0f},  // wrapping out through -x never fades
        {CVector(0, 0.5f, 0), 10.1f, 0.5f, 9.5f},
    };
    for (const auto& c : cases) {
        auto fog = makeFog(c.velocity);
        EXPECT_FLOAT_EQ(fog->innerBox.max.x, c.xHalf) << c.velocity.x;
        EXPECT_FLOAT_EQ(fog->innerBox.min.x, -c.xHalf);
        EXPECT_FLOAT_EQ(fog->innerBox.max.z, 10.1f);
        EXPECT_FLOAT_EQ(fog->innerBox.min.y, c.yLow);
        EXPECT_FLOAT_EQ(fog->innerBox.max.y, c.yHigh);
    }
    auto fog = makeFog(CVector(0, 0, 0));
    // The slack of 0.1 is in y alone; x and z end exactly at 10.
    EXPECT_EQ(fog->boundingBox.min, CVector(-10, -0.1f, -10));
    EXPECT_EQ(fog->boundingBox.max, CVector(10, 10.1f, 10));
    ASSERT_EQ(fog->piecePositions.mCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fog->boundingBox.codePoint(fog->piecePositions[i]), 0);
        EXPECT_GE(fog->pieceWords[i], 0);
        EXPECT_LE(fog->pieceWords[i], 65535);
    }
    EXPECT_TRUE(fog->actorFlags & kActorFlag_ProcessCandidate);
}

// In half a second x goes 9 + 4 * 0.5 = 11 and y goes 1 - 3 * 0.5 = -0.5. A wrap shifts by the
// full extent, 20 in x and 10 in y, so the overshoot is kept: -9 and 9.5.
TEST_F(VolFogTest, PiecesDriftAndWrapOnlyWhileTheFogIsSeen) {
    auto fog = makeFog(CVector(4, -3, 0));
    fog->piecePositions[0] = CVector(9, 1, 0);
    fog->process(0.5f);
    EXPECT_FLOAT_EQ(fog->piecePositions[0].x, 11.0f - 20.0f) << "past +x: back in at -x";
    EXPECT_FLOAT_EQ(fog->piecePositions[0].y, -0.5f + 10.0f) << "below the floor: back in at the top";
    const CVector kept = fog->piecePositions[0];
    fog->lastVisibleFrame = gFrameNumber - 2;
    fog->process(0.5f);
    EXPECT_EQ(fog->piecePositions[0], kept) << "not seen: nothing moves";
}

TEST_F(VolFogTest, FillingAndDissipatingFadeOverTheirTimesThenDissipatingDisables) {
    // States as the test meets them: 0 filling, 1 full, 2 dissipating. Filling takes 2 seconds, so
    // one second gives 0.5; emptying takes 4, so one second leaves 0.75.
    auto fog = makeFog(CVector(0, 0, 0), 2.0f, 4.0f);
    EXPECT_EQ(fog->fadeState, 0);
    EXPECT_FLOAT_EQ(fog->fadeFactor(), 0.0f);
    fog->process(1.0f);
    EXPECT_FLOAT_EQ(fog->fadeFactor(), 0.5f);
    fog->process(1.0f);
    EXPECT_EQ(fog->fadeState, 1);
    EXPECT_FLOAT_EQ(fog->fadeFactor(), 1.0f);

    fog->createStatus = kCreateStatusEnabled;
    fog->dissipateFog();
    EXPECT_EQ(fog->fadeState, 2);
    fog->process(1.0f);
    EXPECT_FLOAT_EQ(fog->fadeFactor(), 0.75f);
    // 3.9 of the 4 seconds have passed, just short of empty; the next step crosses the end.
    fog->process(2.9f);
    EXPECT_TRUE(fog->isEnabled());
    fog->process(0.2f);
    EXPECT_FALSE(fog->isEnabled()) << "emptied: disabled";
    EXPECT_EQ(fog->fadeState, 0) << "re-armed to fill when shown again";
    EXPECT_FLOAT_EQ(fog->fadeTimer, 2.0f);

    auto still = makeFog(CVector(0, 0, 0));
    still->dissipateFog();
    EXPECT_EQ(still->fadeState, 1) << "no empty time: nothing happens";
}

TEST_F(VolFogTest, PiecesAreDrawnFarthestFirstInTheirFadedColours) {
    auto fog = makeFog(CVector(0, 0, 0), 2.0f);
    fog->rgb = 0x00FF8000u;
    fog->maxOpacity = 1.0f;
    fog->process(1.0f); // half filled
    // Given in the order nearest, farthest, middle, so drawing them in index order would fail the
    // depth checks below.
    fog->piecePositions[0] = CVector(0, 5, -5);
    fog->piecePositions[1] = CVector(0, 5, 5);
    fog->piecePositions[2] = CVector(0, 0.5f, 0); // half-way into the bottom band
    draw(*fog);
    ASSERT_EQ(fogQuads.size(), 1u);
    const auto& v = fogQuads[0];
    ASSERT_EQ(v.size(), 12u);
    // Corners 0 and 2 are opposite, so their mean is the centre. The values are 5, 0 and -5 rather
    // than 35, 30 and 25: vertices arrive in the fog's own space.
    auto centreZ = [&v](int quad) { return (v[4 * quad].z + v[4 * quad + 2].z) / 2.0f; };
    EXPECT_FLOAT_EQ(centreZ(0), 5.0f) << "the farthest first";
    EXPECT_FLOAT_EQ(centreZ(1), 0.0f);
    EXPECT_FLOAT_EQ(centreZ(2), -5.0f);
    // 0xFF halves to 0x7F and 0x80 to 0x40. The band then halves the alpha again, to 0x3F, and
    // leaves the colour channels as they were.
    EXPECT_EQ(v[0].color, 0x7F7F4000u) << "half alpha, half colour";
    EXPECT_EQ(v[4].color, 0x3F7F4000u) << "half-way into the band: a quarter";
    // A piece faces the camera: its corners lie in the piece's plane, pieceSize out.
    EXPECT_FLOAT_EQ(v[0].z, v[1].z);
    // The two corners differ along one side of the square, so the summed differences give its
    // length whichever axis it follows.
    const float side = std::fabs(v[0].x - v[1].x) + std::fabs(v[0].y - v[1].y);
    EXPECT_FLOAT_EQ(side, 2.0f * fog->pieceSize);
}

TEST_F(VolFogTest, FogSeenInAMirrorIsNotDrawn) {
    auto fog = makeFog(CVector(0, 0, 0));
    auto gizmo = std::make_unique<CMirrorGizmo>();
    draw(*fog, gizmo.get());
    EXPECT_TRUE(fogQuads.empty());
    // The same fog drawn without a mirror does give a list, so the empty result above comes from
    // the mirror.
    draw(*fog);
    EXPECT_EQ(fogQuads.size(), 1u);
}
