// The textured test scene (see gx_textured_scene.h).
#include "tests/support/gx_textured_scene.h"

#include "engine/render/backend/wiirend.h"
#include "platform/gx/gx.h"
#include "platform/vi/vi.h"
#include "tests/support/back_end_reset.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr int kSize = 64;

void clearViewport() {
    // Outside the engine's heaps, so that tests measuring them see no difference.
    alignas(32) static uint8_t scratch[kSize * kSize * 4];
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    GXSetTexCopySrc(0, 0, kSize, kSize);
    GXSetTexCopyDst(kSize, kSize, GX_TF_RGBA8, false);
    GXCopyTex(scratch, true);
}

} // namespace

void clearTexturedScene() {
    clearViewport();
}

SAPITextureFormat textureFormatOf(int type, int width, int height, int mipLevels) {
    SAPITextureFormat f{};
    f.type = type;
    f.width = width;
    f.height = height;
    f.mipLevels = mipLevels;
    return f;
}

void setUpTexturedScene() {
    if (!backEndIsUp()) {
        // A back end shut down by an earlier test comes up afresh, as at the first bring-up.
        resetBackEndUnderVirtualTime();
        setupScreen();
    }
    // Textures of earlier tests may have lain where this test's texels now lie, and their
    // memory may be gone: every map starts on a white texture of our own until the test loads
    // its own.
    GXInvalidateTexAll();
    alignas(32) static uint8_t white[4 * 8] = {};
    std::memset(white, 0xff, sizeof white);
    static GXTexObj whiteObject;
    GXInitTexObj(&whiteObject, white, 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, false);
    for (int map = GX_TEXMAP0; map <= GX_TEXMAP7; ++map) {
        GXLoadTexObj(&whiteObject, GXTexMapID(map));
    }
    GXSetViewport(0, 0, kSize, kSize, 0, 1);
    GXSetScissor(0, 0, kSize, kSize);
    Mtx44 ortho = {{2.0f / kSize, 0, 0, -1}, {0, -2.0f / kSize, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(false, GX_ALWAYS, false);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    // Earlier tests may have left colour writes, fog or swap tables changed.
    GXSetColorUpdate(true);
    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{0, 0, 0, 0});
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetNumChans(0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    clearViewport();
}

void drawTexturedQuad(float x0, float y0, float x1, float y1) {
    GXBegin(GX_QUADS, GX_VTXFMT2, 4);
    float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], -0.5f);
        GXTexCoord2f32(s[i], t[i]);
    }
    GXEnd();
}

SRGBPixel readEFBPixel(int x, int y) {
    uint8_t rgb[3];
    GXHostReadEFB(rgb, x, y, 1, 1);
    return SRGBPixel{rgb[0], rgb[1], rgb[2]};
}

void clearWholeEFB() {
    static std::vector<uint8_t> scratch(std::size_t(GXHostEFBWidth() * GXHostEFBHeight() * 4));
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    GXSetTexCopySrc(0, 0, uint16_t(GXHostEFBWidth()), uint16_t(GXHostEFBHeight()));
    GXSetTexCopyDst(uint16_t(GXHostEFBWidth()), uint16_t(GXHostEFBHeight()), GX_TF_RGBA8, false);
    GXCopyTex(scratch.data(), true);
}
