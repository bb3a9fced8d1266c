// Small scenes drawn offscreen through the host GX; each asserts pixels or regions that follow
// from the scene's geometry and colours, never an image made by the same code.
#include "platform/gx/gx.h"
#include "tools/content/display_list_writer.h"
#include "tools/content/texture_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kSize = 64; // the test viewport, at the EFB's top-left corner

struct SRGB {
    int r, g, b;
};

class GXSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::vector<uint8_t>* fifo = new std::vector<uint8_t>(0x10000);
        GXInit(fifo->data(), uint32_t(fifo->size()));
        ASSERT_TRUE(GXHostHasContext()) << "no EGL context: Mesa's surfaceless platform is required";
        GXSetViewport(0, 0, kSize, kSize, 0, 1);
        GXSetScissor(0, 0, kSize, kSize);
        // Orthographic over the viewport: x right, y down, eye depth 0 (near) to 1 (far).
        Mtx44 ortho = {{2.0f / kSize, 0, 0, -1}, {0, -2.0f / kSize, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        // Eye z = -depth: clip z = depth - 1 runs from -1 (near) to 0 (far).
        ortho[2][2] = -1.0f;
        ortho[2][3] = -1.0f;
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXLoadNrmMtxImm(identity, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        GXSetCullMode(GX_CULL_NONE);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        GXSetZMode(true, GX_LEQUAL, true);
        clear(GXColor{0, 0, 0, 255});
        colorVertices();
    }

    static void clear(GXColor color) {
        static std::vector<uint8_t>* scratch = new std::vector<uint8_t>(kSize * kSize * 4);
        GXSetCopyClear(color, 0xFFFFFF);
        GXSetTexCopySrc(0, 0, kSize, kSize);
        GXSetTexCopyDst(kSize, kSize, GX_TF_RGBA8, false);
        GXCopyTex(scratch->data(), true);
    }

    static void colorVertices() {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    }

    // An axis-aligned quad, clockwise on screen.
    static void quad(float x0, float y0, float x1, float y1, float depth, GXColor c) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i) {
            GXPosition3f32(xs[i], ys[i], -depth);
            GXColor4u8(c.r, c.g, c.b, c.a);
        }
        GXEnd();
    }

    static SRGB pixel(int x, int y) {
        uint8_t rgb[3];
        GXHostReadEFB(rgb, x, y, 1, 1);
        return SRGB{rgb[0], rgb[1], rgb[2]};
    }

    static std::vector<uint8_t> region() {
        std::vector<uint8_t> rgb(kSize * kSize * 3);
        GXHostReadEFB(rgb.data(), 0, 0, kSize, kSize);
        return rgb;
    }
};

void expectNear(SRGB got, SRGB want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST_F(GXSceneTest, TriangleCoversItsInsideOnly) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    float pts[3][2] = {{8, 8}, {56, 8}, {8, 56}};
    for (auto& p : pts) {
        GXPosition3f32(p[0], p[1], -0.5f);
        GXColor4u8(255, 0, 0, 255);
    }
    std::vector<uint8_t> rgb = region();
    int inside = 0, outside = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            bool red = rgb[(y * kSize + x) * 3] == 255;
            // Pixel centres strictly inside or outside the legs and the hypotenuse x + y = 64.
            float cx = x + 0.5f, cy = y + 0.5f;
            bool in = cx > 8 && cy > 8 && cx + cy < 64;
            bool edge = std::fabs(cx - 8) < 1 || std::fabs(cy - 8) < 1 || std::fabs(cx + cy - 64) < 1;
            if (edge) {
                continue;
            }
            in ? inside += red : outside += red;
            EXPECT_EQ(red, in) << "pixel " << x << "," << y;
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

TEST_F(GXSceneTest, NearerQuadWinsInEitherOrder) {
    for (bool nearFirst : {false, true}) {
        clear(GXColor{0, 0, 0, 255});
        GXColor nearColor{0, 255, 0, 255}, farColor{0, 0, 255, 255};
        if (nearFirst) {
            quad(8, 8, 40, 40, 0.25f, nearColor);
            quad(24, 24, 56, 56, 0.75f, farColor);
        } else {
            quad(24, 24, 56, 56, 0.75f, farColor);
            quad(8, 8, 40, 40, 0.25f, nearColor);
        }
        expectNear(pixel(32, 32), SRGB{0, 255, 0}, 0, "overlap shows the nearer quad");
        expectNear(pixel(50, 50), SRGB{0, 0, 255}, 0, "the far quad outside the overlap");
        // Smaller depth is nearer; the cleared depth is the farthest.
        EXPECT_NEAR(double(GXHostReadDepth(32, 32)), 0.25 * 0xFFFFFF, 0x1000);
        EXPECT_EQ(GXHostReadDepth(2, 2), 0xFFFFFFu);
    }
}

// One primitive of many quads after one of a single quad and one of a few: every quad of each
// covers its own cell in its own colour, whatever the primitives drawn before it held, and the
// vertices after the last whole quad draw nothing.
TEST_F(GXSceneTest, EveryQuadOfAPrimitiveCoversItsCell) {
    constexpr int kCell = 8, kCells = kSize / kCell;
    auto cellColor = [](int cx, int cy) {
        return GXColor{uint8_t(30 * cx + 10), uint8_t(30 * cy + 10), uint8_t(cx == cy ? 255 : 0), 255};
    };
    auto cells = [&](int count, int loose) {
        GXBegin(GX_QUADS, GX_VTXFMT0, uint16_t(4 * count + loose));
        for (int n = 0; n < count; ++n) {
            const int cx = n % kCells, cy = n / kCells;
            const float x0 = float(cx * kCell), y0 = float(cy * kCell);
            const float xs[4] = {x0, x0 + kCell, x0 + kCell, x0}, ys[4] = {y0, y0, y0 + kCell, y0 + kCell};
            const GXColor c = cellColor(cx, cy);
            for (int i = 0; i < 4; ++i) {
                GXPosition3f32(xs[i], ys[i], -0.5f);
                GXColor4u8(c.r, c.g, c.b, c.a);
            }
        }
        // Loose vertices over the whole viewport, nearer than the cells.
        for (int i = 0; i < loose; ++i) {
            GXPosition3f32(i == 1 ? float(kSize) : 0.0f, i == 2 ? float(kSize) : 0.0f, -0.1f);
            GXColor4u8(255, 255, 255, 255);
        }
        GXEnd();
    };
    for (int count : {1, 3, kCells * kCells}) {
        clear(GXColor{0, 0, 0, 255});
        cells(count, count == 3 ? 3 : 0);
        for (int n = 0; n < kCells * kCells; ++n) {
            const int cx = n % kCells, cy = n / kCells;
            const GXColor c = n < count ? cellColor(cx, cy) : GXColor{0, 0, 0, 255};
            const SRGB got = pixel(cx * kCell + kCell / 2, cy * kCell + kCell / 2);
            EXPECT_EQ(got.r, c.r) << count << " quads, cell " << cx << "," << cy;
            EXPECT_EQ(got.g, c.g) << count << " quads, cell " << cx << "," << cy;
            EXPECT_EQ(got.b, c.b) << count << " quads, cell " << cx << "," << cy;
        }
    }
}

TEST_F(GXSceneTest, BlendModes) {
    struct SCase {
        GXBlendMode mode;
        GXBlendFactor src, dst;
        GXColor source;
        SRGB expected; // over a destination of (100, 150, 200)
    };
    const SCase cases[] = {
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ONE, {10, 20, 30, 255}, {10, 20, 30}},
        {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, {10, 20, 30, 255}, {110, 170, 230}},
        {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, {200, 0, 0, 128}, {150, 75, 100}},
        {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCCLR, {128, 255, 0, 255}, {50, 150, 0}},
        {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, {255, 128, 0, 255}, {100, 75, 0}},
        // Subtract takes the destination minus the source and ignores the factors.
        {GX_BM_SUBTRACT, GX_BL_ZERO, GX_BL_ZERO, {50, 200, 20, 255}, {50, 0, 180}},
    };
    for (const SCase& c : cases) {
        clear(GXColor{100, 150, 200, 255});
        GXSetBlendMode(c.mode, c.src, c.dst, GX_LO_COPY);
        quad(0, 0, kSize, kSize, 0.5f, c.source);
        expectNear(pixel(20, 20), c.expected, 2, "blend case");
    }
}

TEST_F(GXSceneTest, AlphaCompareDiscards) {
    GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
    quad(0, 0, 32, kSize, 0.5f, GXColor{255, 255, 255, 100});
    quad(32, 0, kSize, kSize, 0.5f, GXColor{255, 255, 255, 200});
    expectNear(pixel(10, 10), SRGB{0, 0, 0}, 0, "alpha 100 fails > 128");
    expectNear(pixel(50, 10), SRGB{255, 255, 255}, 0, "alpha 200 passes");
    // OR with a second test that passes lets the first quad through.
    GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_OR, GX_LESS, 101);
    quad(0, 0, 32, kSize, 0.5f, GXColor{0, 255, 0, 100});
    expectNear(pixel(10, 10), SRGB{0, 255, 0}, 0, "alpha 100 < 101");
}

TEST_F(GXSceneTest, AlphaComparesThatKeepOrDropEveryFragment) {
    struct SCase {
        GXCompare comp0;
        GXAlphaOp op;
        GXCompare comp1;
        bool drawn;
    };
    const SCase cases[] = {
        {GX_ALWAYS, GX_AOP_AND, GX_ALWAYS, true},  {GX_ALWAYS, GX_AOP_AND, GX_NEVER, false},
        {GX_NEVER, GX_AOP_OR, GX_ALWAYS, true},    {GX_NEVER, GX_AOP_OR, GX_NEVER, false},
        {GX_ALWAYS, GX_AOP_XOR, GX_NEVER, true},   {GX_NEVER, GX_AOP_XOR, GX_ALWAYS, true},
        {GX_ALWAYS, GX_AOP_XOR, GX_ALWAYS, false}, {GX_NEVER, GX_AOP_XNOR, GX_NEVER, true},
        {GX_ALWAYS, GX_AOP_XNOR, GX_ALWAYS, true}, {GX_ALWAYS, GX_AOP_XNOR, GX_NEVER, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "compare " << c.comp0 << " op " << c.op << " compare " << c.comp1);
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        quad(0, 0, kSize, kSize, 0.5f, GXColor{0, 0, 0, 255});
        const int programs = GXHostProgramCount();
        GXSetAlphaCompare(c.comp0, 77, c.op, c.comp1, 200);
        quad(0, 0, kSize, kSize, 0.5f, GXColor{250, 120, 30, 128});
        expectNear(pixel(20, 20), c.drawn ? SRGB{250, 120, 30} : SRGB{0, 0, 0}, 0, "the quad");
        // Every compare that keeps all is the program of no compare, which drew the black quad.
        if (c.drawn) {
            EXPECT_EQ(GXHostProgramCount(), programs);
        }
    }
}

TEST_F(GXSceneTest, DepthCompareAlwaysWritesOnlyWithTheUpdate) {
    quad(0, 0, kSize, kSize, 0.25f, GXColor{255, 0, 0, 255});
    GXSetZMode(true, GX_ALWAYS, false);
    quad(0, 0, kSize, kSize, 0.75f, GXColor{0, 255, 0, 255});
    expectNear(pixel(20, 20), SRGB{0, 255, 0}, 0, "drawn behind the nearer quad");
    GXSetZMode(true, GX_LEQUAL, true);
    quad(0, 0, kSize, kSize, 0.5f, GXColor{0, 0, 255, 255});
    expectNear(pixel(20, 20), SRGB{0, 255, 0}, 0, "the depth is still the nearer quad's");
    EXPECT_NEAR(double(GXHostReadDepth(20, 20)), 0.25 * 0xFFFFFF, 2.0);
    // With the update on, the farther depth is written over it.
    GXSetZMode(true, GX_ALWAYS, true);
    quad(0, 0, kSize, kSize, 0.75f, GXColor{255, 255, 0, 255});
    GXSetZMode(true, GX_LEQUAL, true);
    quad(0, 0, kSize, kSize, 0.5f, GXColor{0, 0, 255, 255});
    expectNear(pixel(20, 20), SRGB{0, 0, 255}, 0, "in front of the written depth");
}

TEST_F(GXSceneTest, CullModesOnBothWindings) {
    // Clockwise on screen (y down) is the front face.
    auto triangle = [](bool clockwise) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        float pts[3][2] = {{8, 8}, {56, 8}, {8, 56}};
        int order[3] = {0, 1, 2};
        if (!clockwise) {
            order[1] = 2;
            order[2] = 1;
        }
        for (int i : order) {
            GXPosition3f32(pts[i][0], pts[i][1], -0.5f);
            GXColor4u8(255, 255, 0, 255);
        }
    };
    struct SCase {
        GXCullMode mode;
        bool drawsFront, drawsBack;
    };
    const SCase cases[] = {{GX_CULL_NONE, true, true},
                           {GX_CULL_BACK, true, false},
                           {GX_CULL_FRONT, false, true},
                           {GX_CULL_ALL, false, false}};
    for (const SCase& c : cases) {
        GXSetCullMode(c.mode);
        for (bool clockwise : {true, false}) {
            clear(GXColor{0, 0, 0, 255});
            triangle(clockwise);
            bool drawn = pixel(16, 16).r == 255;
            EXPECT_EQ(drawn, clockwise ? c.drawsFront : c.drawsBack) << "cull " << c.mode << " cw " << clockwise;
        }
    }
}

TEST_F(GXSceneTest, LinearFogAtTwoDepths) {
    // Perspective-style fog over the eye depth from 0.2 (none) to 0.8 (all).
    GXSetFog(GX_FOG_PERSP_LIN, 0.2f, 0.8f, 0.0f, 1.0f, GXColor{0, 0, 255, 255});
    quad(0, 0, 32, kSize, 0.1f, GXColor{255, 0, 0, 255});
    quad(32, 0, kSize, kSize, 0.5f, GXColor{255, 0, 0, 255});
    expectNear(pixel(10, 10), SRGB{255, 0, 0}, 1, "before the fog starts");
    expectNear(pixel(50, 10), SRGB{128, 0, 128}, 3, "half way");
    GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, GXColor{0, 0, 0, 0});
    quad(32, 0, kSize, kSize, 0.4f, GXColor{255, 0, 0, 255});
    expectNear(pixel(50, 10), SRGB{255, 0, 0}, 0, "fog off");
}

TEST_F(GXSceneTest, TwoStagesWithKonstAndSwapTable) {
    GXSetTevKColor(GX_KCOLOR0, GXColor{200, 100, 50, 255});
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    // Stage 1: previous times the vertex colour seen through swap table 1 (blue, green, red).
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP1, GX_TEV_SWAP0);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    quad(0, 0, kSize, kSize, 0.5f, GXColor{10, 20, 250, 255});
    expectNear(pixel(20, 20), SRGB{200 * 250 / 255, 100 * 20 / 255, 50 * 10 / 255}, 2, "swapped raster colour");
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
    quad(0, 0, kSize, kSize, 0.5f, GXColor{10, 20, 250, 255});
    expectNear(pixel(20, 20), SRGB{200 * 10 / 255, 100 * 20 / 255, 50 * 250 / 255}, 2, "plain raster colour");
}

TEST_F(GXSceneTest, OneLightGivesNDotL) {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetChanCtrl(GX_COLOR0A0, true, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    struct SCase {
        float angleDegrees; // between the normal and the light
        int expected;
    };
    for (SCase c : {SCase{0, 255}, SCase{60, 128}, SCase{120, 0}}) {
        GXLightObj light{};
        GXInitLightColor(&light, GXColor{255, 255, 255, 255});
        float a = c.angleDegrees * 3.14159265f / 180.0f;
        // Far away along the direction, so every pixel sees the same angle.
        GXInitLightPos(&light, 1e6f * std::sin(a), 0, 1e6f * std::cos(a));
        GXInitLightAttn(&light, 1, 0, 0, 1, 0, 0);
        GXLoadLightObjImm(&light, GX_LIGHT0);
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        float xs[4] = {0, kSize, kSize, 0}, ys[4] = {0, 0, kSize, kSize};
        for (int i = 0; i < 4; ++i) {
            GXPosition3f32(xs[i], ys[i], -0.5f);
            GXNormal3f32(0, 0, 1);
        }
        int r = pixel(20, 20).r;
        EXPECT_NEAR(r, c.expected, 2) << "angle " << c.angleDegrees;
    }
}

// ---- Textures ---------------------------------------------------------------------------------

class GXTextureTest : public GXSceneTest {
  protected:
    void texturedSetUp() {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    }
    // A blue 16 x 16 square at (32, 32), the copies' source, drawn without textures.
    static void blueSquare() {
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        colorVertices();
        quad(32, 32, 48, 48, 0.5f, GXColor{0, 0, 255, 255});
    }
    // Draws the 16 x 16 square at the top left with a texture of the memory, sampled texel for
    // texel.
    void drawTextureOf(void* memory, int size, GXTexFmt format) {
        texturedSetUp();
        GXTexObj obj;
        GXInitTexObj(&obj, memory, uint16_t(size), uint16_t(size), format, GX_CLAMP, GX_CLAMP, false);
        GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        texturedQuad(0, 0, 16, 16);
    }
    static void texturedQuad(float x0, float y0, float x1, float y1) {
        GXBegin(GX_QUADS, GX_VTXFMT2, 4);
        float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            GXPosition3f32(xs[i], ys[i], -0.5f);
            GXTexCoord2f32(s[i], t[i]);
        }
    }
    // A 16 x 16 RGB565 texture of one colour.
    static std::vector<uint8_t> solid565(SRGB c) {
        STestImage img;
        img.width = img.height = 16;
        img.rgba.resize(16 * 16 * 4);
        for (int i = 0; i < 16 * 16; ++i) {
            const uint8_t texel[4] = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
            std::memcpy(&img.rgba[size_t(i) * 4], texel, 4);
        }
        return encodeTexture(eTexRGB565, {img});
    }
    static STestImage pattern(int w, int h, bool indices, bool twoPerBlock) {
        STestImage img;
        img.width = w;
        img.height = h;
        img.rgba.resize(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
                if (indices) {
                    p[0] = uint8_t((x + 3 * y) % 16);
                    p[1] = p[2] = 0;
                    p[3] = 255;
                } else if (twoPerBlock) {
                    bool odd = (x + y) & 1;
                    p[0] = odd ? 255 : uint8_t(16 * (x / 4));
                    p[1] = odd ? 0 : 128;
                    p[2] = odd ? 64 : uint8_t(32 * (y / 4));
                    p[3] = 255;
                } else {
                    p[0] = uint8_t(x * 30);
                    p[1] = uint8_t(y * 30);
                    p[2] = uint8_t(255 - x * 20);
                    p[3] = uint8_t(x < 4 ? 255 : 96 + y * 16);
                }
            }
        }
        return img;
    }
};

TEST_F(GXTextureTest, EachFormatSamplesToItsTexels) {
    texturedSetUp();
    struct SCase {
        int format;
        int tlutFormat; // 0: not a palette format
    };
    const SCase cases[] = {{eTexRGBA8, 0},        {eTexRGB565, 0},       {eTexRGB5A3, 0}, {eTexI8, 0},
                           {eTexC4, eTlutRGB565}, {eTexC8, eTlutRGB5A3}, {eTexCMPR, 0}};
    std::vector<uint32_t> palette;
    for (int i = 0; i < 16; ++i) {
        palette.push_back(uint32_t(i * 16) << 24 | uint32_t(255 - i * 16) << 16 | uint32_t(i * 8) << 8 | 0xFF);
    }
    for (const SCase& c : cases) {
        clear(GXColor{0, 0, 0, 255});
        STestImage img = pattern(8, 8, c.tlutFormat != 0, c.format == eTexCMPR);
        std::vector<uint8_t> texels = encodeTexture(c.format, {img});
        ASSERT_EQ(texels.size(), GXGetTexBufferSize(8, 8, uint32_t(c.format), false, 0)) << c.format;
        std::vector<uint8_t> lut = encodePalette(c.tlutFormat, palette);
        // Written by the processor: flushed, as the GPU's cached copies of these bytes go stale.
        DCFlushRange(texels.data(), uint32_t(texels.size()));
        DCFlushRange(lut.data(), uint32_t(lut.size()));
        GXTexObj obj;
        if (c.tlutFormat) {
            GXTlutObj tlut;
            GXInitTlutObj(&tlut, lut.data(), GXTlutFmt(c.tlutFormat), 16);
            GXLoadTlut(&tlut, GX_TLUT0);
            GXInitTexObjCI(&obj, texels.data(), 8, 8, GXTexFmt(c.format), GX_CLAMP, GX_CLAMP, false, GX_TLUT0);
        } else {
            GXInitTexObj(&obj, texels.data(), 8, 8, GXTexFmt(c.format), GX_CLAMP, GX_CLAMP, false);
        }
        GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        // One texel per 4x4 pixels; alpha does not reach the EFB, so compare colour only.
        texturedQuad(0, 0, 32, 32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const uint8_t* src = &img.rgba[(size_t(y) * 8 + x) * 4];
                uint8_t want[4];
                if (c.tlutFormat) {
                    quantizePaletteColor(c.tlutFormat, palette[src[0]], want);
                } else {
                    quantizeTexel(c.format, src, want);
                }
                SRGB got = pixel(x * 4 + 2, y * 4 + 2);
                expectNear(got, SRGB{want[0], want[1], want[2]}, 1, "texel");
                if (::testing::Test::HasFailure()) {
                    FAIL() << "format " << c.format << " texel " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(GXTextureTest, MinifiedPicksAMip) {
    texturedSetUp();
    STestImage level0, level1;
    level0.width = level0.height = 16;
    level0.rgba.assign(16 * 16 * 4, 0);
    level1.width = level1.height = 8;
    level1.rgba.assign(8 * 8 * 4, 0);
    for (size_t i = 0; i < level0.rgba.size(); i += 4) {
        level0.rgba[i] = level0.rgba[i + 3] = 255;
    }
    for (size_t i = 0; i < level1.rgba.size(); i += 4) {
        level1.rgba[i + 1] = level1.rgba[i + 3] = 255;
    }
    std::vector<uint8_t> texels = encodeTexture(eTexRGBA8, {level0, level1});
    ASSERT_EQ(texels.size(), GXGetTexBufferSize(16, 16, GX_TF_RGBA8, true, 2));
    DCFlushRange(texels.data(), uint32_t(texels.size()));
    GXTexObj obj;
    GXInitTexObj(&obj, texels.data(), 16, 16, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, true);
    GXInitTexObjLOD(&obj, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 1, 0, false, false, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    texturedQuad(0, 0, 8, 8); // 16 texels over 8 pixels: level 1
    expectNear(pixel(4, 4), SRGB{0, 255, 0}, 0, "minified");
    texturedQuad(16, 16, 48, 48); // magnified: level 0
    expectNear(pixel(30, 30), SRGB{255, 0, 0}, 0, "magnified");
}

TEST_F(GXTextureTest, TexturesOfOneTexelValueReadAsThatValue) {
    texturedSetUp();
    auto image = [](SRGB left, SRGB right) {
        STestImage img;
        img.width = img.height = 16;
        img.rgba.resize(16 * 16 * 4);
        for (int i = 0; i < 16 * 16; ++i) {
            const SRGB& c = i % 16 < 8 ? left : right;
            const uint8_t texel[4] = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
            std::memcpy(&img.rgba[size_t(i) * 4], texel, 4);
        }
        return encodeTexture(eTexRGBA8, {img});
    };
    const SRGB orange{200, 100, 50}, green{10, 220, 90}, red{255, 0, 0}, blue{0, 0, 255};
    std::vector<uint8_t> first = image(orange, orange), second = image(green, green);
    DCFlushRange(first.data(), uint32_t(first.size()));
    DCFlushRange(second.data(), uint32_t(second.size()));
    GXTexObj nearest, linear;
    GXInitTexObj(&nearest, first.data(), 16, 16, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
    GXInitTexObjLOD(&nearest, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
    GXInitTexObj(&linear, second.data(), 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, false);
    GXInitTexObjLOD(&linear, GX_LINEAR, GX_LINEAR, 0, 0, 0, false, false, GX_ANISO_1);
    GXLoadTexObj(&nearest, GX_TEXMAP0);
    texturedQuad(0, 0, 16, 16);
    expectNear(pixel(8, 8), orange, 0, "one texel value");
    // Another texture of one value under the same program: its own value.
    GXLoadTexObj(&linear, GX_TEXMAP0);
    texturedQuad(32, 0, 48, 16);
    expectNear(pixel(40, 8), green, 0, "the second texture");
    expectNear(pixel(8, 8), orange, 0, "the first quad kept");
    // The stage's swap table applies to it as to a sampled texel.
    GXLoadTexObj(&nearest, GX_TEXMAP0);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP1);
    texturedQuad(16, 0, 32, 16);
    expectNear(pixel(24, 8), SRGB{orange.b, orange.g, orange.r}, 0, "swapped");
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    // The first texture's bytes rewritten with two values: sampled again.
    std::vector<uint8_t> two = image(red, blue);
    std::memcpy(first.data(), two.data(), first.size());
    DCFlushRange(first.data(), uint32_t(first.size()));
    GXLoadTexObj(&nearest, GX_TEXMAP0);
    texturedQuad(0, 16, 16, 32);
    expectNear(pixel(2, 24), red, 0, "left half of the rewritten texture");
    expectNear(pixel(13, 24), blue, 0, "right half of the rewritten texture");
}

TEST_F(GXTextureTest, CopyIntoAliasedMemoryRefreshesTheTexture) {
    texturedSetUp();
    std::vector<uint8_t> memory(GXGetTexBufferSize(16, 16, GX_TF_RGB565, false, 0));
    STestImage red;
    red.width = red.height = 16;
    red.rgba.assign(16 * 16 * 4, 0);
    for (size_t i = 0; i < red.rgba.size(); i += 4) {
        red.rgba[i] = red.rgba[i + 3] = 255;
    }
    std::vector<uint8_t> texels = encodeTexture(eTexRGB565, {red});
    std::memcpy(memory.data(), texels.data(), memory.size());
    DCFlushRange(memory.data(), uint32_t(memory.size()));
    GXTexObj obj;
    GXInitTexObj(&obj, memory.data(), 16, 16, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, false);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    texturedQuad(0, 0, 16, 16);
    expectNear(pixel(8, 8), SRGB{255, 0, 0}, 0, "the texture as written");
    // Draw blue at the copy source and copy it over the texture's bytes.
    blueSquare();
    GXSetTexCopySrc(32, 32, 16, 16);
    GXSetTexCopyDst(16, 16, GX_TF_RGB565, false);
    GXCopyTex(memory.data(), false);
    texturedSetUp();
    texturedQuad(0, 0, 16, 16);
    expectNear(pixel(8, 8), SRGB{0, 0, 255}, 0, "the texture after the copy");
    // Bytes the processor writes reach the GPU once flushed.
    std::memcpy(memory.data(), texels.data(), memory.size());
    DCFlushRange(memory.data(), uint32_t(memory.size()));
    texturedQuad(0, 0, 16, 16);
    expectNear(pixel(8, 8), SRGB{255, 0, 0}, 0, "the texture after a flush");
}

TEST_F(GXTextureTest, AnInvalidationDecodesAgainOnlyTexturesWhoseBytesChanged) {
    texturedSetUp();
    const SRGB red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    std::vector<uint8_t> first = solid565(red), second = solid565(green);
    DCFlushRange(first.data(), uint32_t(first.size()));
    DCFlushRange(second.data(), uint32_t(second.size()));
    GXTexObj a, b;
    GXInitTexObj(&a, first.data(), 16, 16, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, false);
    GXInitTexObj(&b, second.data(), 16, 16, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, false);
    auto drawBoth = [&](float y) {
        GXLoadTexObj(&a, GX_TEXMAP0);
        texturedQuad(0, y, 16, y + 16);
        GXLoadTexObj(&b, GX_TEXMAP0);
        texturedQuad(16, y, 32, y + 16);
    };
    drawBoth(0);
    const long made = GXHostCounts().textureUploads;
    // Invalidated with every byte as it was: the textures stand.
    GXInvalidateTexAll();
    drawBoth(16);
    expectNear(pixel(8, 24), red, 0, "the first texture, its bytes unchanged");
    expectNear(pixel(24, 24), green, 0, "the second texture, its bytes unchanged");
    EXPECT_EQ(GXHostCounts().textureUploads, made) << "textures decoded again from the same bytes";
    // The first texture's bytes written without a flush: seen once the cache is invalidated, the
    // second texture still as it was made.
    const std::vector<uint8_t> third = solid565(blue);
    std::memcpy(first.data(), third.data(), first.size());
    GXInvalidateTexAll();
    drawBoth(32);
    expectNear(pixel(8, 40), blue, 0, "the first texture after its bytes changed");
    expectNear(pixel(24, 40), green, 0, "the second texture");
    EXPECT_EQ(GXHostCounts().textureUploads, made + 1) << "only the changed texture decoded again";
}

// Texels written between two quads under one state reach the second only: a flush over them or
// an invalidation ends the run, the first quad keeping the texels it was drawn with.
TEST_F(GXTextureTest, TexelsWrittenBetweenTwoQuadsAreTheSecondsAlone) {
    texturedSetUp();
    const bool fills = GXHostSetFlatFills(false);
    const SRGB colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    std::vector<uint8_t> texels = solid565(colours[0]);
    DCFlushRange(texels.data(), uint32_t(texels.size()));
    GXTexObj obj;
    GXInitTexObj(&obj, texels.data(), 16, 16, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, false);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    texturedQuad(0, 0, 16, 16);
    for (int i = 1; i < 3; ++i) {
        const std::vector<uint8_t> next = solid565(colours[i]);
        std::memcpy(texels.data(), next.data(), texels.size());
        if (i == 1) {
            DCFlushRange(texels.data(), uint32_t(texels.size()));
        } else {
            GXInvalidateTexAll();
        }
        texturedQuad(16.0f * i, 0, 16.0f * i + 16, 16);
    }
    expectNear(pixel(8, 8), colours[0], 0, "drawn before the texels changed");
    expectNear(pixel(24, 8), colours[1], 0, "after a flush over them");
    expectNear(pixel(40, 8), colours[2], 0, "after an invalidation");
    GXHostSetFlatFills(fills);
}

TEST_F(GXTextureTest, APaletteLoadedInAnotherFormatRecoloursItsTexture) {
    texturedSetUp();
    // Every texel is entry 0, a word that is cyan as RGB565 and white as IA8.
    std::vector<uint8_t> texels(GXGetTexBufferSize(8, 8, GX_TF_C4, false, 0), 0);
    const uint16_t entry = 0x07FF;
    std::vector<uint8_t> lut(32, 0);
    std::memcpy(lut.data(), &entry, 2);
    DCFlushRange(texels.data(), uint32_t(texels.size()));
    DCFlushRange(lut.data(), uint32_t(lut.size()));
    GXTexObj obj;
    GXInitTexObjCI(&obj, texels.data(), 8, 8, GX_TF_C4, GX_CLAMP, GX_CLAMP, false, GX_TLUT0);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, lut.data(), GX_TL_RGB565, 16);
    GXLoadTlut(&tlut, GX_TLUT0);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    texturedQuad(0, 0, 16, 16);
    expectNear(pixel(8, 8), SRGB{0, 255, 255}, 0, "the entry as RGB565");
    GXInitTlutObj(&tlut, lut.data(), GX_TL_IA8, 16);
    GXLoadTlut(&tlut, GX_TLUT0);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    texturedQuad(16, 0, 32, 16);
    expectNear(pixel(24, 8), SRGB{255, 255, 255}, 0, "the same bytes as IA8");
}

// ---- Display lists --------------------------------------------------------------------------

TEST_F(GXTextureTest, ACopyLiesAtTheTopLeftOfItsDestinationSize) {
    // A blue 16 x 16 square copied, halved, into a 16 x 16 texture: the 8 x 8 image at its top
    // left, black around it.
    blueSquare();
    std::vector<uint8_t> memory(GXGetTexBufferSize(16, 16, GX_TF_RGB565, false, 0), 0xAB);
    GXSetTexCopySrc(32, 32, 16, 16);
    GXSetTexCopyDst(16, 16, GX_TF_RGB565, true);
    GXCopyTex(memory.data(), false);
    drawTextureOf(memory.data(), 16, GX_TF_RGB565);
    expectNear(pixel(4, 4), SRGB{0, 0, 255}, 0, "the halved image");
    expectNear(pixel(12, 4), SRGB{0, 0, 0}, 0, "right of it");
    expectNear(pixel(4, 12), SRGB{0, 0, 0}, 0, "below it");
}

// A copy into a texture stays on the GPU: a texture of its memory, size and format draws from it
// with nothing read back, and its memory is written only when a reader asks for it.
TEST_F(GXTextureTest, ACopyStaysOnTheGPUUntilItsMemoryIsRead) {
    blueSquare();
    std::vector<uint8_t> memory(GXGetTexBufferSize(16, 16, GX_TF_RGB565, false, 0), 0xAB);
    GXSetTexCopySrc(32, 32, 16, 16);
    GXSetTexCopyDst(16, 16, GX_TF_RGB565, false);
    pixel(0, 0); // everything before the copy drawn and read
    const SHostGXCounts before = GXHostCounts();
    GXCopyTex(memory.data(), false);
    drawTextureOf(memory.data(), 16, GX_TF_RGB565);
    GXDrawDone();
    const SHostGXCounts drawn = GXHostCounts();
    EXPECT_EQ(drawn.readBacks, before.readBacks) << "the copy and the draw from it read nothing back";
    EXPECT_EQ(drawn.textureUploads, before.textureUploads) << "nor decoded the copy's bytes";
    EXPECT_EQ(memory[0], 0xAB) << "the memory is not written before it is read";
    expectNear(pixel(8, 8), SRGB{0, 0, 255}, 0, "the texture drawn from the copy");
    GXHostFinishCopies(memory.data(), uint32_t(memory.size()));
    uint16_t word = 0;
    std::memcpy(&word, memory.data(), 2);
    EXPECT_EQ(word, 0x001F) << "blue as RGB565 once read";
}

// What a reader on the processor finds in a copy's memory: the frame's texels in the copy's
// format, halved by the box filter where asked.
TEST_F(GXTextureTest, ACopyReadOnTheProcessorHoldsTheFramesTexels) {
    struct SCase {
        const char* what;
        GXTexFmt format;
        bool halve;
        std::vector<uint8_t> texel; // the bytes of every texel (I4: of every two)
    };
    // (200, 100, 50); halved from columns of it and of black, (100, 50, 25). Intensity
    // (77 r + 150 g + 29 b) >> 8: 124.
    const SCase cases[] = {
        {"RGBA8", GX_TF_RGBA8, false, {200, 100, 50, 255}},
        {"RGB565", GX_TF_RGB565, false, {0x26, 0xCB}},
        {"RGB5A3", GX_TF_RGB5A3, false, {0x86, 0xE5}},
        {"IA8", GX_TF_IA8, false, {0x7C, 0xFF}},
        {"I8", GX_TF_I8, false, {124}},
        {"I4", GX_TF_I4, false, {0x77}},
        {"RGBA8 halved", GX_TF_RGBA8, true, {100, 50, 25, 255}},
        {"RGB565 halved", GX_TF_RGB565, true, {0x83, 0x61}},
    };
    for (const SCase& c : cases) {
        SetUp();
        const GXColor colour{200, 100, 50, 255};
        if (c.halve) {
            for (int x = 0; x < 16; x += 2) {
                quad(32.0f + x, 32, 33.0f + x, 48, 0.5f, colour);
            }
        } else {
            quad(32, 32, 48, 48, 0.5f, colour);
        }
        const int size = c.halve ? 8 : 16;
        std::vector<uint8_t> memory(GXGetTexBufferSize(uint16_t(size), uint16_t(size), c.format, false, 0), 0xAB);
        GXSetTexCopySrc(32, 32, 16, 16);
        GXSetTexCopyDst(uint16_t(size), uint16_t(size), c.format, c.halve);
        GXCopyTex(memory.data(), false);
        GXHostFinishCopies(memory.data(), uint32_t(memory.size()));
        for (size_t at = 0; at < memory.size(); at += c.texel.size()) {
            ASSERT_TRUE(std::equal(c.texel.begin(), c.texel.end(), memory.begin() + ptrdiff_t(at)))
                << c.what << ": byte " << at;
        }
    }
}

// A texture drawn from a copy on the GPU gives the pixels a texture of the copy's bytes in memory
// gives, for every byte value of each channel, in every format the GPU copy writes.
TEST_F(GXTextureTest, ACopyDrawnFromTheGPUIsItsBytesDecoded) {
    struct SCase {
        const char* what;
        GXTexFmt format;
        bool halve;
    };
    const SCase cases[] = {{"RGBA8", GX_TF_RGBA8, false},
                           {"RGB565", GX_TF_RGB565, false},
                           {"RGB5A3", GX_TF_RGB5A3, false},
                           {"IA8", GX_TF_IA8, false},
                           {"I8", GX_TF_I8, false},
                           {"I4", GX_TF_I4, false},
                           {"RGB565 halved", GX_TF_RGB565, true},
                           {"I8 halved", GX_TF_I8, true}};
    for (const SCase& c : cases) {
        SetUp();
        // 64 x 8 pixels, each of its own colour: red runs through every byte value twice.
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int v = (y * 64 + x) & 255;
                quad(float(x), 32.0f + y, x + 1.0f, 33.0f + y, 0.5f,
                     GXColor{uint8_t(v), uint8_t(255 - v), uint8_t(v * 7), 255});
            }
        }
        const int w = c.halve ? 32 : 64, h = 4;
        std::vector<uint8_t> memory(GXGetTexBufferSize(uint16_t(w), uint16_t(h), c.format, false, 0), 0);
        GXSetTexCopySrc(0, 32, uint16_t(c.halve ? 64 : 64), uint16_t(c.halve ? 8 : 4));
        GXSetTexCopyDst(uint16_t(w), uint16_t(h), c.format, c.halve);
        GXCopyTex(memory.data(), false);
        auto drawn = [&](void* texels) {
            texturedSetUp();
            GXTexObj obj;
            GXInitTexObj(&obj, texels, uint16_t(w), uint16_t(h), c.format, GX_CLAMP, GX_CLAMP, false);
            GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
            GXLoadTexObj(&obj, GX_TEXMAP0);
            texturedQuad(0, 0, float(w), float(h));
            std::vector<uint8_t> rgb(size_t(w) * h * 3);
            GXHostReadEFB(rgb.data(), 0, 0, w, h);
            return rgb;
        };
        const std::vector<uint8_t> fromGPU = drawn(memory.data());
        GXHostFinishCopies(memory.data(), uint32_t(memory.size()));
        std::vector<uint8_t> bytes = memory; // other memory: decoded from its bytes
        DCFlushRange(bytes.data(), uint32_t(bytes.size()));
        const std::vector<uint8_t> fromMemory = drawn(bytes.data());
        EXPECT_TRUE(fromGPU == fromMemory) << c.what;
    }
}

// A copy of a rectangle filled with one colour holds one texel value: a quad drawn with it is a
// fill, as one drawn with a texture of such bytes is; a copy of two colours is drawn.
TEST_F(GXTextureTest, ACopyOfOneFilledColourReadsAsThatTexel) {
    GXHostSetFlatFills(true);
    if (!GXHostSetFlatFills(true)) {
        GTEST_SKIP() << "flat fills are a software rasteriser's";
    }
    for (const bool twoColours : {false, true}) {
        SetUp();
        clear(GXColor{40, 80, 120, 255}); // a fill of the whole test viewport
        if (twoColours) {
            quad(40, 40, 44, 44, 0.5f, GXColor{200, 0, 0, 255});
        }
        std::vector<uint8_t> memory(GXGetTexBufferSize(16, 16, GX_TF_RGB565, false, 0), 0);
        GXSetTexCopySrc(32, 32, 16, 16);
        GXSetTexCopyDst(16, 16, GX_TF_RGB565, false);
        GXCopyTex(memory.data(), false);
        GXSetZMode(true, GX_ALWAYS, true); // a depth compare would read the EFB
        const long fills = GXHostCounts().fills;
        drawTextureOf(memory.data(), 16, GX_TF_RGB565);
        // (40, 80, 120) as RGB565 and back: (41, 80, 123).
        expectNear(pixel(2, 2), SRGB{41, 80, 123}, 0, "the copied colour");
        EXPECT_EQ(GXHostCounts().fills - fills, twoColours ? 0 : 1) << "two colours " << twoColours;
    }
}

// A later copy over part of an earlier one's memory is written after it: a texture of the
// earlier one's size then reads the earlier copy where the later one did not reach.
TEST_F(GXTextureTest, ALaterCopyOverPartOfAnEarlierOneIsWrittenAfterIt) {
    quad(0, 32, 16, 48, 0.5f, GXColor{200, 0, 0, 255});
    quad(32, 32, 40, 40, 0.5f, GXColor{0, 200, 0, 255});
    std::vector<uint8_t> memory(GXGetTexBufferSize(16, 16, GX_TF_RGBA8, false, 0), 0);
    GXSetTexCopySrc(0, 32, 16, 16);
    GXSetTexCopyDst(16, 16, GX_TF_RGBA8, false);
    GXCopyTex(memory.data(), false);
    // 8 x 8 RGBA8 is the first four rows of the 16 x 16 texture.
    GXSetTexCopySrc(32, 32, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, false);
    GXCopyTex(memory.data(), false);
    drawTextureOf(memory.data(), 16, GX_TF_RGBA8);
    expectNear(pixel(8, 1), SRGB{0, 200, 0}, 0, "the later copy's rows");
    expectNear(pixel(8, 10), SRGB{200, 0, 0}, 0, "the earlier copy's rows below them");
}

// The processor writes a copy's memory, flushed or not (memory freed and given out again): the
// copy not yet written there is gone, and what the processor wrote is what a reader and a
// texture see.
TEST_F(GXTextureTest, BytesTheProcessorWritesOverACopyNotYetInMemoryStand) {
    for (const bool flushed : {true, false}) {
        SetUp();
        blueSquare();
        std::vector<uint8_t> memory(GXGetTexBufferSize(16, 16, GX_TF_RGB565, false, 0), 0);
        GXSetTexCopySrc(32, 32, 16, 16);
        GXSetTexCopyDst(16, 16, GX_TF_RGB565, false);
        GXCopyTex(memory.data(), false);
        const std::vector<uint8_t> red = solid565(SRGB{255, 0, 0});
        std::memcpy(memory.data(), red.data(), memory.size());
        if (flushed) {
            DCFlushRange(memory.data(), uint32_t(memory.size()));
        }
        GXHostFinishCopies(memory.data(), uint32_t(memory.size()));
        EXPECT_TRUE(memory == red) << "the processor's bytes stand; flushed " << flushed;
        if (flushed) {
            drawTextureOf(memory.data(), 16, GX_TF_RGB565);
            expectNear(pixel(8, 8), SRGB{255, 0, 0}, 0, "the texture of the processor's bytes");
        }
    }
}

TEST_F(GXSceneTest, DisplayListsAndImmediateDrawsGiveOnePicture) {
    const float xy[4][2] = {{8, 8}, {56, 12}, {50, 56}, {4, 40}};
    const uint8_t colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    // Immediate reference.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xy[i][0], xy[i][1], -0.5f);
        GXColor4u8(colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
    }
    std::vector<uint8_t> reference = region();
    size_t lit = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        lit += reference[i] != 0;
    }
    ASSERT_GT(lit, 1000u);

    CVertexArrayWriter positions, colorArray;
    for (int i = 0; i < 4; ++i) {
        positions.f32(xy[i][0]);
        positions.f32(xy[i][1]);
        positions.f32(-0.5f);
        for (int c = 0; c < 4; ++c) {
            colorArray.u8(colors[i][c]);
        }
    }
    GXSetArray(GX_VA_POS, positions.bytes().data(), 12);
    GXSetArray(GX_VA_CLR0, colorArray.bytes().data(), 4);
    // The quad as such, and as two triangles sharing two corners.
    const int quadCorners[] = {0, 1, 2, 3}, triangleCorners[] = {0, 1, 2, 0, 2, 3};
    for (int combo = 0; combo < 6; ++combo) {
        const GXAttrType kind = (GXAttrType[]){GX_DIRECT, GX_INDEX8, GX_INDEX16}[combo % 3];
        const bool triangles = combo >= 3;
        clear(GXColor{0, 0, 0, 255});
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, kind);
        GXSetVtxDesc(GX_VA_CLR0, kind);
        CDisplayListWriter list;
        list.nop();
        list.invalidateVertexCache();
        list.begin(triangles ? GX_TRIANGLES : GX_QUADS, GX_VTXFMT0, triangles ? 6 : 4);
        for (int i : triangles ? std::vector<int>(std::begin(triangleCorners), std::end(triangleCorners))
                               : std::vector<int>(std::begin(quadCorners), std::end(quadCorners))) {
            if (kind == GX_DIRECT) {
                list.f32(xy[i][0]);
                list.f32(xy[i][1]);
                list.f32(-0.5f);
                for (int c = 0; c < 4; ++c) {
                    list.u8(colors[i][c]);
                }
            } else {
                for (int a = 0; a < 2; ++a) {
                    kind == GX_INDEX8 ? list.u8(uint8_t(i)) : list.u16(uint16_t(i));
                }
            }
        }
        list.pad32();
        // Through a call command, as the engine's packets reach their lists.
        CDisplayListWriter outer;
        outer.call(list.bytes().data(), uint32_t(list.bytes().size()));
        GXCallDisplayList(outer.bytes().data(), uint32_t(outer.bytes().size()));
        EXPECT_EQ(region(), reference) << "attribute kind " << kind << (triangles ? ", triangles" : ", a quad");
    }
}

// Two primitives of a display list's triangles under one state draw as one run, each through
// its own vertices; a primitive the list cuts short draws nothing and leaves nothing behind.
TEST_F(GXSceneTest, ListTrianglesOfTwoPrimitivesEachDrawTheirOwnCorners) {
    CVertexArrayWriter positions, colorArray;
    for (int cell = 0; cell < 2; ++cell) {
        const float x0 = 16.0f * cell, x1 = x0 + 16.0f;
        const float xy[4][2] = {{x0, 0}, {x1, 0}, {x1, 16}, {x0, 16}};
        for (const auto& c : xy) {
            positions.f32(c[0]);
            positions.f32(c[1]);
            positions.f32(-0.5f);
        }
    }
    const uint8_t colors[2][4] = {{200, 0, 0, 255}, {0, 0, 200, 255}};
    for (const auto& c : colors) {
        for (uint8_t v : c) {
            colorArray.u8(v);
        }
    }
    GXSetArray(GX_VA_POS, positions.bytes().data(), 12);
    GXSetArray(GX_VA_CLR0, colorArray.bytes().data(), 4);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    CDisplayListWriter list;
    for (int cell = 0; cell < 2; ++cell) {
        list.begin(GX_TRIANGLES, GX_VTXFMT0, 6);
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            list.u8(uint8_t(4 * cell + corner));
            list.u8(uint8_t(cell));
        }
    }
    CDisplayListWriter cut = list;
    cut.begin(GX_TRIANGLES, GX_VTXFMT0, 3); // a third primitive, a byte short
    for (int corner : {5, 6}) {
        cut.u8(uint8_t(corner));
        cut.u8(0);
    }
    cut.u8(7);
    const SHostGXCounts before = GXHostCounts();
    GXCallDisplayList(cut.bytes().data(), uint32_t(cut.bytes().size()));
    expectNear(pixel(8, 8), SRGB{200, 0, 0}, 0, "the first primitive's cell");
    expectNear(pixel(24, 8), SRGB{0, 0, 200}, 0, "the second primitive's cell");
    const SHostGXCounts after = GXHostCounts();
    EXPECT_EQ(after.draws - before.draws, 2);
    EXPECT_EQ(after.glDraws - before.glDraws, 1) << "two primitives under one state";
    // Immediate primitives after it have only their own vertices.
    colorVertices();
    quad(0, 32, 16, 48, 0.5f, GXColor{0, 200, 0, 255});
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    for (const auto& c : {std::array<float, 2>{32, 32}, {48, 32}, {32, 48}}) {
        GXPosition3f32(c[0], c[1], -0.5f);
        GXColor4u8(0, 200, 200, 255);
    }
    expectNear(pixel(8, 40), SRGB{0, 200, 0}, 0, "the quad after the list");
    expectNear(pixel(36, 36), SRGB{0, 200, 200}, 0, "the triangle after the list");
    expectNear(pixel(8, 8), SRGB{200, 0, 0}, 0, "the list's first cell after them");
}

// A display list's vertices stay in a GL buffer of its own while its bytes and the array bytes
// its indices reach are those it was decoded from; a change in either decodes it again.
TEST_F(GXSceneTest, AListIsDecodedAgainOnlyWhenItsBytesOrArraysChange) {
    CVertexArrayWriter positions, colorArray;
    const float xy[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
    for (const auto& c : xy) {
        positions.f32(c[0]);
        positions.f32(c[1]);
        positions.f32(-0.5f);
    }
    for (uint8_t v : {200, 0, 0, 255, 0, 0, 200, 255}) {
        colorArray.u8(v);
    }
    std::vector<uint8_t> colours = colorArray.bytes();
    GXSetArray(GX_VA_POS, positions.bytes().data(), 12);
    GXSetArray(GX_VA_CLR0, colours.data(), 4);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    CDisplayListWriter writer;
    writer.begin(GX_TRIANGLES, GX_VTXFMT0, 6);
    for (int corner : {0, 1, 2, 0, 2, 3}) {
        writer.u8(uint8_t(corner));
        writer.u8(0);
    }
    writer.pad32();
    std::vector<uint8_t> list = writer.bytes();
    auto call = [&] {
        const long built = GXHostCounts().listBuffers;
        GXCallDisplayList(list.data(), uint32_t(list.size()));
        return GXHostCounts().listBuffers - built;
    };
    EXPECT_EQ(call(), 1) << "decoded at its first call";
    EXPECT_EQ(call(), 0) << "drawn from its buffer";
    expectNear(pixel(8, 8), SRGB{200, 0, 0}, 0, "as decoded");
    colours[0] = 100; // the array written (no flush: a list's arrays are compared)
    EXPECT_EQ(call(), 1) << "after its array changed";
    expectNear(pixel(8, 8), SRGB{100, 0, 0}, 0, "the changed array");
    for (size_t at = 4; at < 4 + 12; at += 2) {
        list[at] = 1; // every corner the second colour
    }
    EXPECT_EQ(call(), 1) << "after its bytes changed";
    expectNear(pixel(8, 8), SRGB{0, 0, 200}, 0, "the changed list");
    EXPECT_EQ(call(), 0) << "unchanged since";
    // The same list under another vertex format's colour layout reads its bytes anew.
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0);
    EXPECT_EQ(call(), 1) << "after the format changed";
    expectNear(pixel(8, 8), SRGB{0, 0, 200}, 0, "RGB8 of the same bytes");
}

// Primitives of formats that hold other attributes, one after another under one state: each is
// drawn with its own, and an attribute its format leaves out reads the default (white, the
// current matrix).
TEST_F(GXSceneTest, PrimitivesOfOtherFormatsDrawWithTheirOwnAttributes) {
    const bool fills = GXHostSetFlatFills(false);
    Mtx right = {{1, 0, 0, 32}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(right, GX_PNMTX1);
    quad(0, 0, 16, 16, 0.5f, GXColor{200, 0, 0, 255});
    GXSetVtxDesc(GX_VA_CLR0, GX_NONE); // positions alone: white
    const float corners[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1] + 16, -0.5f);
    }
    // A matrix index per vertex, beside vertices that take the current one.
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& c : corners) {
        GXMatrixIndex1x8(GX_PNMTX1);
        GXPosition3f32(c[0], c[1] + 32, -0.5f);
    }
    expectNear(pixel(8, 8), SRGB{200, 0, 0}, 0, "the coloured quad");
    expectNear(pixel(8, 24), SRGB{255, 255, 255}, 0, "the quad without colours");
    expectNear(pixel(40, 40), SRGB{255, 255, 255}, 0, "the quad through its own matrix");
    expectNear(pixel(8, 40), SRGB{0, 0, 0}, 0, "not where the current matrix would put it");
    GXHostSetFlatFills(fills);
}

// ---- Runs: primitives under one state drawn by one GL draw -----------------------------------

// Quads one after another under one state go to GL as one draw that keeps their order: each
// blends over those before it.
TEST_F(GXSceneTest, QuadsUnderOneStateDrawAsOneRunInTheirOrder) {
    const bool fills = GXHostSetFlatFills(false);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXSetZMode(false, GX_ALWAYS, false);
    const GXColor layers[] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}};
    const SHostGXCounts before = GXHostCounts();
    double want[3] = {0, 0, 0};
    for (const GXColor& c : layers) {
        quad(0, 0, 32, 32, 0.5f, c);
        const double a = c.a / 255.0, src[3] = {double(c.r), double(c.g), double(c.b)};
        for (int k = 0; k < 3; ++k) {
            want[k] = src[k] * a + want[k] * (1.0 - a);
        }
    }
    expectNear(pixel(16, 16), SRGB{int(want[0] + 0.5), int(want[1] + 0.5), int(want[2] + 0.5)}, 2,
               "each layer over the ones before");
    const SHostGXCounts after = GXHostCounts(); // the read sent the run
    EXPECT_EQ(after.draws - before.draws, 3);
    EXPECT_EQ(after.glDraws - before.glDraws, 1) << "three quads under one state";
    GXHostSetFlatFills(fills);
}

// What is set between two primitives is the second's alone: the first is drawn under the state
// it was given, however many calls of the same state came before.
TEST_F(GXSceneTest, StateSetBetweenTwoPrimitivesIsTheSecondsAlone) {
    const bool fills = GXHostSetFlatFills(false);
    const GXColor white{255, 255, 255, 255};
    struct SCase {
        const char* what;
        void (*before)();
        void (*between)();
        float x1;    // the second quad's left edge in its coordinates (the first's is 0)
        int secondX; // a pixel of the second quad, where the first is not
        SRGB first, second;
    };
    const SCase cases[] = {
        {"a position matrix",
         [] {},
         [] {
             Mtx right = {{1, 0, 0, 32}, {0, 1, 0, 0}, {0, 0, 1, 0}};
             GXLoadPosMtxImm(right, GX_PNMTX0);
         },
         0,
         40,
         {255, 255, 255},
         {255, 255, 255}},
        {"a combiner register",
         [] {
             GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
             GXSetTevColor(GX_TEVREG0, GXColor{200, 0, 0, 255});
         },
         [] {
             GXSetTevColor(GX_TEVREG0, GXColor{0, 0, 200, 255});
         },
         32,
         40,
         {200, 0, 0},
         {0, 0, 200}},
        {"the scissor",
         [] { GXSetScissor(0, 0, 16, kSize); },
         [] { GXSetScissor(0, 0, kSize, kSize); },
         32,
         40,
         {255, 255, 255},
         {255, 255, 255}},
        // Vertices without a matrix index of their own keep the matrix current when given.
        {"the current matrix",
         [] {
             Mtx right = {{1, 0, 0, 32}, {0, 1, 0, 0}, {0, 0, 1, 0}};
             GXLoadPosMtxImm(right, GX_PNMTX1);
         },
         [] { GXSetCurrentMtx(GX_PNMTX1); },
         0,
         40,
         {255, 255, 255},
         {255, 255, 255}},
    };
    for (const SCase& c : cases) {
        SetUp();
        c.before();
        const SHostGXCounts before = GXHostCounts();
        // The first quad twice over (a run of two), then the second after the change.
        quad(0, 0, 16, 16, 0.5f, white);
        quad(0, 0, 16, 16, 0.5f, white);
        c.between();
        quad(c.x1, 16, c.x1 + 16, 32, 0.5f, white);
        expectNear(pixel(8, 8), c.first, 0, c.what);
        expectNear(pixel(c.secondX, 24), c.second, 0, c.what);
        expectNear(pixel(c.secondX, 8), SRGB{0, 0, 0}, 0, c.what);
        EXPECT_EQ(GXHostCounts().glDraws - before.glDraws, 2) << c.what;
    }
    GXHostSetFlatFills(fills);
}

TEST_F(GXSceneTest, ProgramsBuiltAheadLeaveTheDrawingProgramInUse) {
    GXHostForgetPrograms();
    quad(0, 0, 8, 8, 0.5f, GXColor{200, 0, 0, 255});
    GXHostWarmShaders(); // builds a textured program besides this state's
    quad(16, 0, 24, 8, 0.5f, GXColor{0, 200, 0, 255});
    expectNear(pixel(4, 4), SRGB{200, 0, 0}, 0, "before");
    expectNear(pixel(20, 4), SRGB{0, 200, 0}, 0, "the same state after the programs were built");
}

TEST_F(GXSceneTest, EqualStatesShareOneProgram) {
    quad(0, 0, 8, 8, 0.5f, GXColor{1, 2, 3, 255});
    int programs = GXHostProgramCount();
    GXSetTevKColor(GX_KCOLOR1, GXColor{9, 9, 9, 9}); // a uniform, not a program change
    quad(0, 0, 8, 8, 0.5f, GXColor{1, 2, 3, 255});
    EXPECT_EQ(GXHostProgramCount(), programs);
    GXSetFog(GX_FOG_PERSP_EXP, 0, 1, 0, 1, GXColor{0, 0, 0, 0});
    quad(0, 0, 8, 8, 0.5f, GXColor{1, 2, 3, 255});
    int withFog = GXHostProgramCount();
    GXSetFog(GX_FOG_PERSP_EXP, 0.5f, 2, 0, 1, GXColor{5, 0, 0, 0}); // other values, same program
    quad(0, 0, 8, 8, 0.5f, GXColor{1, 2, 3, 255});
    EXPECT_EQ(GXHostProgramCount(), withFog);
}

} // namespace
