// Flat quads and copy clears drawn as fills give the very pixels and depths of the same scene
// drawn quad for quad; quads whose pixels differ, or that blend over a picture that is not one
// colour, are drawn as before.
#include "platform/gx/gx.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kFillW = 96, kFillH = 64; // the test viewport, at the EFB's top-left corner

// An 8 x 8 RGBA8 texture of one texel value, and one of two.
uint8_t ourFlatTexels[8 * 8 * 4];
uint8_t ourCheckerTexels[8 * 8 * 4];

void makeFillTexels() {
    for (int i = 0; i < 64; ++i) {
        const uint8_t flat[4] = {90, 180, 30, 255};
        const uint8_t checker[2][4] = {{250, 20, 120, 255}, {10, 200, 60, 128}};
        std::memcpy(ourFlatTexels + 4 * i, flat, 4);
        std::memcpy(ourCheckerTexels + 4 * i, checker[(i ^ (i / 8)) & 1], 4);
    }
}

struct SFillPicture {
    std::vector<uint8_t> rgb;
    std::vector<uint32_t> depth; // every fourth pixel of every fourth row
    long fills;
    long probes; // fills whose pixel was drawn and read
};

class GXFlatFillTest : public ::testing::Test {
  protected:
    void SetUp() override { ourWas = GXHostSetFlatFills(true); }
    void TearDown() override { GXHostSetFlatFills(ourWas); }

    static void setUpScene() {
        static std::vector<uint8_t>* fifo = new std::vector<uint8_t>(0x10000);
        GXInit(fifo->data(), uint32_t(fifo->size()));
        GXSetViewport(0, 0, kFillW, kFillH, 0, 1);
        GXSetScissor(0, 0, kFillW, kFillH);
        // Orthographic over the viewport, y down; clip z = depth - 1 for eye z = -depth.
        Mtx44 ortho = {{2.0f / kFillW, 0, 0, -1}, {0, -2.0f / kFillH, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        GXSetCullMode(GX_CULL_NONE);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        untextured();
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        GXSetZMode(false, GX_ALWAYS, true);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        copyClear(GXColor{40, 40, 40, 255}, 0xFFFFFF, 0, 0, kFillW, kFillH);
    }

    static void untextured() {
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    }

    static void textured(uint8_t* texels) {
        static GXTexObj obj;
        GXInitTexObj(&obj, texels, 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, false);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    }

    static void copyClear(GXColor color, uint32_t z, int x, int y, int w, int h) {
        static std::vector<uint8_t>* scratch = new std::vector<uint8_t>(kFillW * kFillH * 4);
        GXSetCopyClear(color, z);
        GXSetTexCopySrc(uint16_t(x), uint16_t(y), uint16_t(w), uint16_t(h));
        GXSetTexCopyDst(uint16_t(w), uint16_t(h), GX_TF_RGBA8, false);
        GXCopyTex(scratch->data(), true);
    }

    // A quad over [x0, x1) x [y0, y1), clockwise on screen unless turned the other way, its
    // texture repeated over it.
    static void quad(float x0, float y0, float x1, float y1, float depth, GXColor c, bool anticlockwise = false) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, ss[4] = {0, 3, 3, 0}, ts[4] = {0, 0, 2, 2};
        for (int n = 0; n < 4; ++n) {
            int i = anticlockwise ? 3 - n : n;
            GXPosition3f32(xs[i], ys[i], -depth);
            GXColor4u8(c.r, c.g, c.b, c.a);
            GXTexCoord2f32(ss[i], ts[i]);
        }
        GXEnd();
    }

    static void triangle(GXColor c) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        const float pts[3][2] = {{4, 4}, {90, 10}, {20, 60}};
        for (const auto& p : pts) {
            GXPosition3f32(p[0], p[1], -0.25f);
            GXColor4u8(c.r, c.g, c.b, c.a);
            GXTexCoord2f32(0, 0);
        }
        GXEnd();
    }

    static SFillPicture draw(bool fills, const std::function<void()>& scene) {
        GXHostSetFlatFills(fills);
        setUpScene();
        const SHostGXCounts before = GXHostCounts();
        scene();
        const SHostGXCounts after = GXHostCounts();
        SFillPicture out{std::vector<uint8_t>(kFillW * kFillH * 3),
                         {},
                         after.fills - before.fills,
                         after.readBacks - before.readBacks};
        GXHostReadEFB(out.rgb.data(), 0, 0, kFillW, kFillH);
        for (int y = 0; y < kFillH; y += 4) {
            for (int x = 0; x < kFillW; x += 4) {
                out.depth.push_back(GXHostReadDepth(x, y));
            }
        }
        return out;
    }

    bool ourWas = false;
};

struct SFillCase {
    const char* name;
    bool filled; // some of it is drawn as fills
    std::function<void()> scene;
};

TEST_F(GXFlatFillTest, FillsGiveThePixelsAndDepthsOfTheDrawnQuads) {
    ASSERT_TRUE(GXHostHasContext()) << "no EGL context: Mesa's surfaceless platform is required";
    makeFillTexels();
    const GXColor orange{200, 100, 50, 255}, half{20, 220, 140, 128};
    const SFillCase cases[] = {
        {"an opaque quad over part of the viewport", true, [&] { quad(8, 8, 40, 36, 0.5f, orange); }},
        {"a depth-only quad, then a triangle tested against it", true,
         [&] {
             GXSetColorUpdate(false);
             quad(0, 0, 64, 48, 0.125f, orange);
             GXSetColorUpdate(true);
             GXSetZMode(true, GX_LEQUAL, true);
             triangle(half);
         }},
        {"a blended quad over a filled one", true,
         [&] {
             quad(0, 0, 96, 64, 0.5f, orange);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
             quad(16, 8, 80, 56, 0.5f, half);
         }},
        {"a blended quad over a copy's clear", true,
         [&] {
             copyClear(GXColor{30, 60, 90, 255}, 0x4CB84B, 0, 0, 96, 64);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
             quad(0, 0, 96, 64, 0.5f, half);
         }},
        {"a blended quad over a triangle", false,
         [&] {
             triangle(orange);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
             quad(0, 0, 96, 64, 0.5f, half);
         }},
        {"a quad of one texel value", true,
         [&] {
             textured(ourFlatTexels);
             quad(4, 4, 92, 60, 0.5f, half);
         }},
        {"a quad of two texel values", false,
         [&] {
             textured(ourCheckerTexels);
             quad(4, 4, 92, 60, 0.5f, orange);
         }},
        {"a quad off the pixel edges", false, [&] { quad(8.5f, 8, 40, 36.25f, 0.5f, orange); }},
        {"a quad past the viewport and the scissor", true,
         [&] {
             GXSetScissor(6, 4, 50, 40);
             quad(-30, -20, 200, 48, 0.5f, orange);
         }},
        {"a culled quad", true,
         [&] {
             triangle(half); // not one colour under the quads that draw nothing
             GXSetCullMode(GX_CULL_BACK);
             quad(8, 8, 40, 36, 0.5f, orange, true);
             quad(40, 8, 80, 36, 0.5f, half);
         }},
        {"a quad beyond the far plane", true,
         [&] {
             triangle(half);
             quad(8, 8, 40, 36, 1.5f, orange);
         }},
        {"a quad the alpha test drops", true,
         [&] {
             triangle(orange);
             GXSetAlphaCompare(GX_GREATER, 200, GX_AOP_AND, GX_ALWAYS, 0);
             quad(8, 8, 40, 36, 0.5f, half);
             quad(40, 8, 80, 36, 0.5f, orange);
         }},
        {"fills over fills: covered whole, partly, and by depth alone", true,
         [&] {
             triangle(half); // drawn: what is under the fills is not the picture of the scene
             quad(0, 0, 96, 64, 0.75f, orange);
             GXSetColorUpdate(false);
             quad(0, 0, 96, 64, 0.25f, orange);
             quad(0, 0, 96, 64, 0.5f, orange);
             GXSetColorUpdate(true);
             quad(0, 0, 96, 64, 0.5f, half);     // covers the first colour fill
             quad(8, 8, 40, 36, 0.125f, orange); // covers part of it
             GXSetZMode(true, GX_LEQUAL, true);
             triangle(half);
         }},
        {"a texture copy of filled pixels, drawn back", true,
         [&] {
             static std::vector<uint8_t>* copied = new std::vector<uint8_t>(32 * 32 * 4);
             quad(0, 0, 96, 64, 0.5f, orange);
             quad(0, 0, 16, 32, 0.5f, half);
             GXSetTexCopySrc(0, 0, 32, 32);
             GXSetTexCopyDst(32, 32, GX_TF_RGBA8, false);
             GXCopyTex(copied->data(), false);
             static GXTexObj obj;
             GXInitTexObj(&obj, copied->data(), 32, 32, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
             GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
             GXLoadTexObj(&obj, GX_TEXMAP0);
             GXSetNumTexGens(1);
             GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
             GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
             quad(48, 0, 80, 32, 0.5f, orange); // its texture repeated: the copy's two halves
         }},
        {"copy clears of two rectangles at odd depths", true,
         [&] {
             copyClear(GXColor{10, 20, 30, 255}, 0x4CB84B, 0, 0, 96, 64);
             copyClear(GXColor{200, 150, 100, 255}, 0x5F0301, 24, 16, 40, 30);
         }},
    };
    for (const SFillCase& c : cases) {
        SCOPED_TRACE(c.name);
        SFillPicture drawn = draw(false, c.scene);
        SFillPicture filled = draw(true, c.scene);
        EXPECT_EQ(drawn.fills, 0);
        EXPECT_EQ(filled.fills > 0, c.filled);
        EXPECT_TRUE(filled.rgb == drawn.rgb) << "the pixels differ";
        EXPECT_EQ(filled.depth, drawn.depth);
    }
}

// A flat quad drawn again under the same state takes what its probe read the first time, without
// waiting on GL; one whose probe read the EFB (blending), or whose state changed, is probed again.
// The pictures are those of the quads drawn.
TEST_F(GXFlatFillTest, ProbesOfRepeatedQuadsAreKeptWhereTheyReadNothingOfThePicture) {
    ASSERT_TRUE(GXHostHasContext()) << "no EGL context: Mesa's surfaceless platform is required";
    const GXColor teal{30, 160, 150, 255}, half{220, 40, 90, 128};
    const auto plain = [&](GXColor c) { return [&, c] { quad(8, 8, 40, 36, 0.375f, c); }; };
    const auto depthOnly = [&](float depth) {
        return [&, depth] {
            GXSetColorUpdate(false);
            quad(0, 0, 96, 64, depth, teal);
        };
    };
    struct SCase {
        const char* name;
        bool kept; // the second drawing probes none of its quads
        std::function<void()> first, second;
    } cases[] = {
        {"the same quad", true, plain(teal), plain(teal)},
        {"a depth-only quad", true, depthOnly(0.625f), depthOnly(0.625f)},
        {"another colour", false, plain(teal), plain(half)},
        {"another depth", false, depthOnly(0.625f), depthOnly(0.75f)},
        {"a blended quad over a flat one", false,
         [&] {
             quad(0, 0, 96, 64, 0.5f, teal);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
             quad(16, 8, 80, 56, 0.5f, half);
         },
         [&] {
             quad(0, 0, 96, 64, 0.25f, half); // another colour under it
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
             quad(16, 8, 80, 56, 0.5f, half);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        GXHostForgetFlatProbes();
        const SFillPicture first = draw(true, c.first);
        EXPECT_GT(first.probes, 0) << "probed the first time";
        const SFillPicture second = draw(true, c.second);
        const SFillPicture drawn = draw(false, c.second);
        EXPECT_GT(second.fills, 0);
        EXPECT_EQ(second.probes == 0, c.kept) << second.probes << " probed";
        EXPECT_TRUE(second.rgb == drawn.rgb) << "the pixels differ";
        EXPECT_EQ(second.depth, drawn.depth);
    }
}

} // namespace
