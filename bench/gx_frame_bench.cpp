// A headless frame of the splash as the game draws it through GX, with flat quads drawn as
// fills (argument 1) and quad for quad (0): a colour clear and a depth clear drawn as quads, the
// one-colour picture, a fade over it through a texture of one texel value, and the display copy
// (read back only at the end, as a headless frame is). On llvmpipe (LP_NUM_THREADS=0 draws on
// this thread) every quad drawn costs its pixels; a fill costs one.
#include "platform/gx/gx.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int kSplashW = 640, kSplashH = 448;

void splashScene() {
    static std::vector<uint8_t>* fifo = new std::vector<uint8_t>(0x10000);
    GXInit(fifo->data(), uint32_t(fifo->size()));
    GXSetViewport(0, 0, kSplashW, kSplashH, 0, 1);
    GXSetScissor(0, 0, kSplashW, kSplashH);
    Mtx44 ortho = {{2.0f / kSplashW, 0, 0, -1}, {0, -2.0f / kSplashH, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetDispCopySrc(0, 0, kSplashW, kSplashH);
    GXSetDispCopyDst(kSplashW, kSplashH);
}

void splashQuad(float depth, GXColor c) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const float xs[4] = {0, 640, 640, 0}, ys[4] = {0, 0, 480, 480};
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], -depth);
        GXColor4u8(c.r, c.g, c.b, c.a);
        GXTexCoord2f32(xs[i] / 640, ys[i] / 480);
    }
    GXEnd();
}

void splashFrame(uint8_t alpha, void* xfb) {
    // The clears: colour without depth, then depth alone.
    GXSetNumTexGens(0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetZMode(false, GX_ALWAYS, false);
    splashQuad(0.999f, GXColor{0, 0, 0, 255});
    GXSetColorUpdate(false);
    GXSetZMode(true, GX_ALWAYS, true);
    splashQuad(0.999f, GXColor{0, 0, 0, 255});
    GXSetColorUpdate(true);
    GXSetZMode(false, GX_ALWAYS, false);
    // The picture, then the fade through the white texture.
    splashQuad(0.5f, GXColor{230, 230, 240, 255});
    static uint8_t white[8 * 8 * 4];
    std::memset(white, 255, sizeof(white));
    static GXTexObj obj;
    GXInitTexObj(&obj, white, 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    splashQuad(0.25f, GXColor{0, 0, 0, alpha});
    GXCopyDisp(xfb, false);
    GXFlush();
}

void BM_SplashFrame(benchmark::State& state) {
    // Two frame buffers taken in turn, as the game's are: a display copy stays on the GPU until
    // something reads its memory, which a headless frame does not.
    static std::vector<uint8_t>* xfb = new std::vector<uint8_t>(kSplashW * kSplashH * 2 * 2);
    splashScene();
    if (!GXHostHasContext()) {
        state.SkipWithError("no EGL context");
        return;
    }
    bool was = GXHostSetFlatFills(state.range(0) != 0);
    SHostGXCounts before = GXHostCounts();
    uint32_t n = 0;
    for (auto _ : state) {
        splashFrame(uint8_t(n), xfb->data() + (n & 1) * kSplashW * kSplashH * 2);
        ++n;
    }
    GXDrawDone(); // the copies land before their memory can go
    SHostGXCounts after = GXHostCounts();
    double frames = double(state.iterations());
    state.counters["draws"] = double(after.draws - before.draws) / frames;
    state.counters["fills"] = double(after.fills - before.fills) / frames;
    state.counters["readBacks"] = double(after.readBacks - before.readBacks) / frames;
    GXHostSetFlatFills(was);
}
BENCHMARK(BM_SplashFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
