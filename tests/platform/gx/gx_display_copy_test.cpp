// The display copy: kept on the GPU, packed there into RGB565 words and written to memory only
// when something reads it. The words must be the ones the copy always wrote, the EFB's 8-bit
// RGB truncated to 5, 6 and 5 bits ((r >> 3) << 11 | (g >> 2) << 5 | b >> 3, host order), in
// rows of the destination width, cut to the destination; and memory must be written before any
// reader sees it.
#define GL_GLEXT_PROTOTYPES
#include "platform/gx/gx.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

constexpr uint16_t kSentinel = 0xBEEF;

class GXDisplayCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::vector<uint8_t>* fifo = new std::vector<uint8_t>(0x10000);
        GXInit(fifo->data(), uint32_t(fifo->size()));
        ASSERT_TRUE(GXHostHasContext()) << "no EGL context: Mesa's surfaceless platform is required";
        GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    }
    void TearDown() override { GXDrawDone(); } // no copy outlives the test's buffers

    // Fills the EFB with random pixels (every 8-bit value of every channel appears).
    static void randomEfb(unsigned seed) {
        const int w = GXHostEFBWidth(), h = GXHostEFBHeight();
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        std::mt19937 rng(seed);
        for (uint8_t& b : rgb) {
            b = uint8_t(rng());
        }
        ASSERT_TRUE(GXHostBeginDirectGL());
        GLuint texture = 0, fbo = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glGenFramebuffers(1, &fbo);
        GLint efb = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &efb);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(efb));
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &texture);
        GXHostEndDirectGL();
    }

    // The words the copy of the EFB rectangle into a destination of that size must write: the
    // arithmetic of the copy as it always was, on the EFB as it is now.
    static std::vector<uint16_t> expected(int x, int y, int w, int h, int dw, int dh) {
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        GXHostReadEFB(rgb.data(), x, y, w, h);
        std::vector<uint16_t> out(size_t(dw) * dh, kSentinel);
        for (int r = 0; r < (h < dh ? h : dh); ++r) {
            for (int c = 0; c < (w < dw ? w : dw); ++c) {
                const uint8_t* p = rgb.data() + (size_t(r) * w + c) * 3;
                out[size_t(r) * dw + c] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
            }
        }
        return out;
    }

    static void copy(int x, int y, int w, int h, int dw, int dh, std::vector<uint16_t>& dest, bool clear) {
        GXSetDispCopySrc(uint16_t(x), uint16_t(y), uint16_t(w), uint16_t(h));
        GXSetDispCopyDst(uint16_t(dw), uint16_t(dh));
        GXCopyDisp(dest.data(), clear);
    }
};

TEST_F(GXDisplayCopyTest, WordsAreTheTruncatedPixelsInRowsOfTheDestination) {
    struct SCase {
        const char* what;
        int x, y, w, h, dw, dh;
    } cases[] = {
        {"a whole 640 x 480 frame", 0, 0, 640, 480, 640, 480},
        {"the PAL frame's height", 0, 0, 640, 528, 640, 528},
        {"an inner rectangle into wider, shorter rows", 8, 4, 300, 200, 320, 150},
        {"a rectangle into narrower rows", 0, 37, 640, 100, 500, 120},
        {"one pixel", 639, 479, 1, 1, 4, 1},
    };
    unsigned seed = 1;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        randomEfb(seed++);
        const std::vector<uint16_t> want = expected(c.x, c.y, c.w, c.h, c.dw, c.dh);
        std::vector<uint16_t> dest(size_t(c.dw) * c.dh, kSentinel);
        copy(c.x, c.y, c.w, c.h, c.dw, c.dh, dest, true);
        // Kept on the GPU until something reads it.
        EXPECT_EQ(dest[0], kSentinel);
        GXDrawDone();
        EXPECT_TRUE(dest == want);
        // The copy cleared its rectangle to the copy-clear colour.
        uint8_t rgb[3] = {1, 1, 1};
        GXHostReadEFB(rgb, c.x, c.y, 1, 1);
        EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
    }
}

TEST_F(GXDisplayCopyTest, ReadersFindTheCopyInMemory) {
    // A frame image (any reader of a frame buffer) asks for the memory it reads.
    randomEfb(11);
    std::vector<uint16_t> a(640 * 480, kSentinel), b(640 * 480, kSentinel);
    const std::vector<uint16_t> first = expected(0, 0, 640, 480, 640, 480);
    copy(0, 0, 640, 480, 640, 480, a, false);
    GXHostFinishCopies(b.data(), uint32_t(b.size() * 2)); // another buffer: nothing to do
    EXPECT_EQ(a[0], kSentinel);
    GXHostFinishCopies(a.data() + 1000, 2); // one word of it
    EXPECT_TRUE(a == first);

    // A second copy into the same memory replaces the first; a copy elsewhere leaves it.
    randomEfb(12);
    const std::vector<uint16_t> second = expected(0, 0, 640, 480, 640, 480);
    copy(0, 0, 640, 480, 640, 480, a, false);
    copy(0, 0, 640, 480, 640, 480, b, false);
    GXDrawDone();
    EXPECT_TRUE(a == second);
    EXPECT_TRUE(b == second);

    // A texture copy over part of a pending display copy lands after it.
    randomEfb(13);
    const std::vector<uint16_t> third = expected(0, 0, 640, 480, 640, 480);
    copy(0, 0, 640, 480, 640, 480, a, false);
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, false); // 256 bytes
    GXCopyTex(a.data(), false);
    std::vector<uint8_t> texels(256);
    std::memcpy(texels.data(), a.data(), 256);
    GXDrawDone();
    EXPECT_EQ(std::memcmp(a.data(), texels.data(), 256), 0);
    EXPECT_TRUE(std::equal(a.begin() + 128, a.end(), third.begin() + 128));
}

TEST_F(GXDisplayCopyTest, ATextureReadFromTheBufferSeesTheCopy) {
    // A uniform frame copied, then the buffer drawn as an RGB565 texture: its texels must be the
    // copy's words, not what the memory held before.
    ASSERT_TRUE(GXHostBeginDirectGL());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(200 / 255.0f, 100 / 255.0f, 40 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GXHostEndDirectGL();
    alignas(32) static uint16_t buffer[64 * 64];
    std::fill(buffer, buffer + 64 * 64, kSentinel);
    GXSetDispCopySrc(0, 0, 64, 64);
    GXSetDispCopyDst(64, 64);
    GXCopyDisp(buffer, true);
    EXPECT_EQ(buffer[0], kSentinel);

    GXSetViewport(0, 0, 64, 64, 0, 1);
    GXSetScissor(0, 0, 64, 64);
    Mtx44 ortho = {{2.0f / 64, 0, 0, -1}, {0, -2.0f / 64, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(false, GX_ALWAYS, false);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetColorUpdate(true);
    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{0, 0, 0, 0});
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXInvalidateTexAll();
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXTexObj texture;
    GXInitTexObj(&texture, buffer, 64, 64, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, false);
    GXInitTexObjLOD(&texture, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
    GXLoadTexObj(&texture, GX_TEXMAP0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const float xs[4] = {0, 64, 64, 0}, ys[4] = {0, 0, 64, 64};
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], -0.5f);
        GXTexCoord2f32(xs[i] / 64, ys[i] / 64);
    }
    GXEnd();
    uint8_t rgb[3];
    GXHostReadEFB(rgb, 10, 10, 1, 1);
    // 200, 100, 40 truncated to 25, 25, 5 (the word 0xCB25), widened again.
    EXPECT_EQ(buffer[0], 0xCB25);
    EXPECT_EQ(rgb[0], 25 * 255 / 31);
    EXPECT_EQ(rgb[1], 25 * 255 / 63);
    EXPECT_EQ(rgb[2], 5 * 255 / 31);
}

} // namespace

#undef GL_GLEXT_PROTOTYPES
