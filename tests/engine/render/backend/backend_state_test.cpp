// The back end's blend, fog, depth, lighting, omni-light, multi-texture and clamp entries: each
// engine value against the GX value it stores, the entries that change nothing, and the stop on
// an unsupported combine mode.
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "platform/gx/gx.h"
#include "tests/support/back_end_reset.h"

#include <gtest/gtest.h>

namespace {

// The entries under test write global state that outlives a test, so TearDown puts the changed
// values back by hand. resetTextureStages runs on both sides because the clamp test depends on the
// stages' starting modes and maps.
class BackEndStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bringUpBackEndOnce();
        resetTextureStages();
    }
    void TearDown() override {
        APIDLLsetSrcBlend(0);
        // Factor 0 also sets blendMode back to GX_BM_BLEND, which undoes the subtract mode that
        // factor 5 selects.
        APIDLLsetDestBlend(0);
        zCompare = GX_LEQUAL;
        constantColor = GXColor{255, 255, 255, 255};
        enableFog = true;
        fogColor = GXColor{0, 0, 0, 0};
        fogMin = 0.0f;
        fogMax = 8192.0f;
        enableLighting = true;
        omniRadius = 0.0f;
        omniLightScaleFactor = 0;
        multiTextureBlendMode = 0;
        resetTextureStages();
    }
};

TEST_F(BackEndStateTest, BlendFactorsAndDepthCompareFollowTheirTables) {
    // 7 and -1 lie outside the table and get the same source factor as 0.
    const struct {
        int factor;
        GXBlendFactor src;
    } sources[] = {{0, GX_BL_SRCALPHA}, {1, GX_BL_ONE}, {2, GX_BL_ZERO}, {7, GX_BL_SRCALPHA}, {-1, GX_BL_SRCALPHA}};
    for (const auto& c : sources) {
        // No row expects GX_BL_DSTALPHA, so a match below proves that the call wrote the factor.
        srcBlend = GX_BL_DSTALPHA;
        EXPECT_EQ(APIDLLsetSrcBlend(c.factor), 1);
        EXPECT_EQ(srcBlend, c.src) << c.factor;
    }
    // Factors 1 and 5 share GX_BL_ONE and differ only in the blend mode, which is why both values
    // are checked. 6 is past the table and behaves like 0.
    const struct {
        int factor;
        GXBlendFactor dest;
        GXBlendMode mode;
    } dests[] = {{0, GX_BL_INVSRCALPHA, GX_BM_BLEND}, {1, GX_BL_ONE, GX_BM_BLEND},  {2, GX_BL_SRCCLR, GX_BM_BLEND},
                 {3, GX_BL_INVSRCCLR, GX_BM_BLEND},   {4, GX_BL_ZERO, GX_BM_BLEND}, {5, GX_BL_ONE, GX_BM_SUBTRACT},
                 {6, GX_BL_INVSRCALPHA, GX_BM_BLEND}};
    for (const auto& c : dests) {
        blendMode = GX_BM_LOGIC;
        EXPECT_EQ(APIDLLsetDestBlend(c.factor), 1);
        EXPECT_EQ(destBlend, c.dest) << c.factor;
        EXPECT_EQ(blendMode, c.mode) << c.factor;
    }
    // Pins the numeric values, since the comparisons by name above would still pass if the enum
    // were renumbered.
    EXPECT_EQ(int(GX_BL_SRCCLR), 2);
    EXPECT_EQ(int(GX_BL_INVSRCCLR), 3);
    // The rows run in order and share zCompare without a reset: 3 sets GX_GEQUAL, and 4 and -1
    // expect to find it still there. Reordering them changes the results.
    const struct {
        int function;
        GXCompare result;
    } compares[] = {{0, GX_LESS}, {2, GX_LESS}, {1, GX_LEQUAL}, {3, GX_GEQUAL}, {4, GX_GEQUAL}, {-1, GX_GEQUAL}};
    for (const auto& c : compares) {
        EXPECT_EQ(APIDLLsetZCmpFunc(c.function), -1) << "every call answers -1";
        EXPECT_EQ(zCompare, c.result) << c.function << ": other values leave the compare alone";
    }
}

TEST_F(BackEndStateTest, OpacityFogLightingAndTheOmniLight) {
    // Opacity is clamped to 0..1, scaled by 255 and truncated: 0.5 gives 127.5, stored as 127.
    const struct {
        float opacity;
        int alpha;
    } opacities[] = {{0.5f, 127}, {1.5f, 255}, {-2.0f, 0}, {1.0f, 255}};
    for (const auto& c : opacities) {
        constantColor.r = 9;
        EXPECT_EQ(APIDLLsetOpacity(c.opacity), 1);
        EXPECT_EQ(constantColor.a, c.alpha) << c.opacity;
        EXPECT_EQ(constantColor.r, 9) << "only the alpha byte";
    }

    fogModeChanged = false;
    // The last argument stretches the far distance: 1000 / 0.5 = 2000. The near distance plays no
    // part, as 100 + 900 / 0.5 would give 1900.
    EXPECT_EQ(APIDLLsetFog(1.0f, 0.5f, 0.0f, 100.0f, 1000.0f, 0.5f), 1);
    EXPECT_TRUE(enableFog);
    EXPECT_EQ(fogColor.r, 255);
    EXPECT_EQ(fogColor.g, 127);
    EXPECT_EQ(fogColor.b, 0);
    EXPECT_EQ(fogColor.a, 255);
    EXPECT_EQ(fogMin, 100.0f);
    EXPECT_EQ(fogMax, 2000.0f) << "where the fog would be complete";
    EXPECT_TRUE(fogModeChanged);
    fogModeChanged = false;
    // A last argument of 0 turns fog off. The new colour and the range 5..6 are not stored, yet
    // the change is still marked.
    APIDLLsetFog(0.0f, 0.0f, 1.0f, 5.0f, 6.0f, 0.0f);
    EXPECT_FALSE(enableFog);
    EXPECT_EQ(fogColor.r, 255) << "the colour stays";
    EXPECT_EQ(fogMin, 100.0f);
    EXPECT_TRUE(fogModeChanged);

    EXPECT_EQ(APIDLLenableLighting(0), 1);
    EXPECT_FALSE(enableLighting);
    // Any nonzero value switches lighting on, not just 1.
    APIDLLenableLighting(7);
    EXPECT_TRUE(enableLighting);

    // When a channel exceeds 1, all three are halved and the scale becomes 1. For 2, 1, 0.5 that
    // stores 255, 127.5 and 63.75. Clamping comes as well: in the last row 4 would give 510 and is
    // held at 255, and -1 becomes 0. With no channel above 1 the scale stays 0 and the factor is
    // 255.
    const struct {
        float r, g, b;
        float stored[3];
        int scale;
    } omnis[] = {{2.0f, 1.0f, 0.5f, {255.0f, 127.5f, 63.75f}, 1},
                 {1.0f, 1.0f, 1.0f, {255.0f, 255.0f, 255.0f}, 0},
                 {-1.0f, 0.5f, 4.0f, {0.0f, 63.75f, 255.0f}, 1}};
    for (const auto& c : omnis) {
        EXPECT_EQ(APIDLLsetOmniLight(10.0f, c.r, c.g, c.b), 1);
        EXPECT_EQ(omniRadius, 10.0f);
        EXPECT_FLOAT_EQ(omniLightColorR, c.stored[0]);
        EXPECT_FLOAT_EQ(omniLightColorG, c.stored[1]);
        EXPECT_FLOAT_EQ(omniLightColorB, c.stored[2]);
        EXPECT_EQ(omniLightScaleFactor, c.scale);
    }
}

TEST_F(BackEndStateTest, ClampMarksOnlyChangesOnStagesWithAMap) {
    clampModeChanged = false;
    // The first argument is a set of bits: 1 clamps S, and 3 clamps T as well. A clear bit means
    // repeat.
    EXPECT_EQ(APIDLLsetTextureClamp(1, 0), 1);
    EXPECT_EQ(clampModeS[0], GX_CLAMP);
    EXPECT_EQ(clampModeT[0], GX_REPEAT);
    EXPECT_TRUE(clampModeChanged);
    clampModeChanged = false;
    // Only T differs from the call before, and a change on one axis is enough to set the mark.
    EXPECT_EQ(APIDLLsetTextureClamp(3, 0), 1);
    EXPECT_EQ(clampModeS[0], GX_CLAMP);
    EXPECT_EQ(clampModeT[0], GX_CLAMP);
    EXPECT_TRUE(clampModeChanged);
    clampModeChanged = false;
    // The return value tells whether the stage was accepted, not whether anything changed, so a
    // repeated call still answers 1.
    EXPECT_EQ(APIDLLsetTextureClamp(3, 0), 1);
    EXPECT_FALSE(clampModeChanged) << "the same modes again mark nothing";
    EXPECT_EQ(APIDLLsetTextureClamp(0, 0), 1);
    EXPECT_EQ(clampModeS[0], GX_REPEAT);
    EXPECT_TRUE(clampModeChanged);

    clampModeChanged = false;
    // The next call is only meaningful while stage 2 has no map. It asks for repeat, so finding
    // GX_CLAMP afterwards shows that the request was dropped.
    ASSERT_EQ(textureStageMapID[2], kNoTextureMap);
    EXPECT_EQ(APIDLLsetTextureClamp(0, 2), 0) << "no map serves stage 2";
    EXPECT_EQ(clampModeS[2], GX_CLAMP);
    // Stage numbers outside the range, on either side, are refused with 0 and mark nothing.
    EXPECT_EQ(APIDLLsetTextureClamp(0, 36), 0);
    EXPECT_EQ(APIDLLsetTextureClamp(0, -1), 0);
    EXPECT_FALSE(clampModeChanged);
}

TEST_F(BackEndStateTest, MultiTextureModesAreCheckedAndAnUnknownOneStops) {
    for (int mode : {0, 2, 4, 23, 46, 50, 66, 67}) {
        EXPECT_EQ(APIDLLsetMultiTextureBlend(mode), 1);
        EXPECT_EQ(multiTextureBlendMode, mode);
    }
    // The death check runs the call in a child process, so the stop does not end the test run and
    // multiTextureBlendMode here keeps its last accepted value.
    EXPECT_DEATH(APIDLLsetMultiTextureBlend(1), "Unsupported multitexture blend mode: 1!");
    EXPECT_DEATH(APIDLLsetMultiTextureBlend(68), "Unsupported multitexture blend mode: 68!");
}

} // namespace
