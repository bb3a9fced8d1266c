// The back end's vertex descriptors, render-state set-up and primitive submission: what the
// set-up sends, pictures drawn through the GPU layer against the lighting, fog and blend
// formulas, screen quads and screen-space vertices, and skinned packets against a
// double-precision reference.
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/gc_packet_header.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_format.h"
#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/report_capture.h"
#include "tools/content/display_list_writer.h"
#include "tools/content/skinned_packet_writer.h"
#include "tools/content/texture_encoder.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Side of the square viewport and scissor in pixels. The projections are built from it, so test
// coordinates double as pixel numbers and must stay below 64 to be read back.
constexpr int kTargetSize = 64;

// The front end's vertex layouts, as the descriptors give them.
struct STestVertex {
    // Position, normal and one texture coordinate pair. There is no colour, so a draw of these
    // vertices takes its shade from lighting, texture and material alone.
    float x, y, z, nx, ny, nz, u, v;
};
struct STestLitVertex {
    // The w and specular fields only hold their places in the layout: the matching descriptor
    // names components at offsets 0, 16 and 24, which are the position, argb and u.
    float x, y, z, w;
    uint32_t argb, specular;
    float u, v;
};
// The arrays are handed to the engine through reinterpret_cast or as raw memory walked by the
// descriptor's stride of 32. Padding here would shift each vertex after the first.
static_assert(sizeof(STestVertex) == 32 && sizeof(STestLitVertex) == 32, "vertex layouts");

void setPixelOrtho(Mtx44 m) {
    // Maps x = 0..64 to -1..1 and y = 0..64 to 1..-1, so y grows downwards as in the frame buffer.
    // Depth becomes -z - 1: eye z of 0 gives -1, the near end of GX clip space, and z of -1 gives
    // 0, the far end. Quads at z = -0.5 therefore land in the middle of the range.
    Mtx44 ortho = {{2.0f / kTargetSize, 0, 0, -1}, {0, -2.0f / kTargetSize, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
    // The size is taken from the type, because the parameter m has decayed to a pointer and
    // sizeof(m) would copy only a few bytes.
    std::memcpy(m, ortho, sizeof(Mtx44));
}

// A slot holding the image as a 32-bit texture.
int imageTexture(const STestImage& image) {
    SAPITextureFormat f = textureFormatOf(eTextureTypeGC32Bit, image.width, image.height);
    int slot = APIDLLallocateTexture(&f, false);
    // The slot was allocated for the same format, width and height that the encoder works from,
    // which is what makes the encoded bytes fit in mTexels. Change one side and the other must
    // follow.
    std::vector<uint8_t> bytes = encodeTexture(eTexRGBA8, {image});
    CTexture& t = textureList[slot];
    std::memcpy(t.mTexels, bytes.data(), bytes.size());
    // The GPU reads texels from main memory and does not see the CPU's data cache, so the copy has
    // to be flushed before the texture is drawn.
    DCFlushRange(t.mTexels, uint32_t(bytes.size()));
    return slot;
}

// A slot holding a 4 x 4 texture of one colour.
int solidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    STestImage image{4, 4, {}};
    for (int i = 0; i < 16; ++i) {
        image.rgba.insert(image.rgba.end(), {r, g, b, a});
    }
    return imageTexture(image);
}

// An 8 x 8 texture of four 4 x 4 quadrants: red, green over blue, white.
int quadrantTexture() {
    static const uint8_t kColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    STestImage image{8, 8, {}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The integer divisions pick the quadrant: x = 5, y = 2 gives 0 * 2 + 1 = 1, green.
            // kQuadrant below lists the same colours in the same order, and the two must agree.
            const uint8_t* c = kColours[(y / 4) * 2 + x / 4];
            image.rgba.insert(image.rgba.end(), {c[0], c[1], c[2], 255});
        }
    }
    return imageTexture(image);
}

// The tolerance, per channel, covers the rounding in the pipeline and in the expected values,
// which are often cut to integers: 100 * 128 / 255 is 50.2 but is written as 50.
void expectPixel(int x, int y, int r, int g, int b, const std::string& what, int tolerance = 3) {
    SRGBPixel p = readEFBPixel(x, y);
    EXPECT_NEAR(p.r, r, tolerance) << what;
    EXPECT_NEAR(p.g, g, tolerance) << what;
    EXPECT_NEAR(p.b, b, tolerance) << what;
}

// A quad over pixels (x0, y0) to (x1, y1) at eye depth z.
void litQuad(STestLitVertex out[4], float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    // The corners run round the outline (top left, top right, bottom right, bottom left), as
    // GX_QUADS requires. A row-by-row order would give a crossed quad. Both texture coordinates go
    // from 0 to 1 across it.
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        out[i] = STestLitVertex{xs[i], ys[i], z, 1.0f, argb, 0, us[i], vs[i]};
    }
}

class RenderSubmitTest : public ::testing::Test {
  protected:
    // The back end keeps its state in globals that outlive a test, so everything the tests alter
    // is set again here. It may also be called in the middle of a test to return to this starting
    // point, as the picture test does for each case.
    void SetUp() override {
        // Up unless another test has brought it up (a shut-down back end counts as down).
        bringUpBackEndOnce();
        // The skinning scratch buffer, outside the engine's heaps so that their use stays as
        // other tests expect it.
        alignas(32) static float temp[0x80000 / sizeof(float)];
        // The pointer is saved only when it isn't already the test buffer. On a second call within
        // one test it is, and saving it then would lose the engine's own pointer, which TearDown
        // has to put back.
        if (CMini3D::tempVertexBuffer != temp) {
            savedTempVertexBuffer = CMini3D::tempVertexBuffer;
            CMini3D::tempVertexBuffer = temp;
        }
        GXSetViewport(0, 0, kTargetSize, kTargetSize, 0, 1);
        GXSetScissor(0, 0, kTargetSize, kTargetSize);
        GXSetCullMode(GX_CULL_NONE);
        // All three projections start out equal, so a draw lands on the same pixels whichever of
        // them it selects. A test that needs to tell them apart changes one itself.
        setPixelOrtho(screenSpaceOrthoProjectionMatrix);
        setPixelOrtho(orthoProjectionMatrix);
        setPixelOrtho(perspectiveProjectionMatrix);
        desiredProjectionMode = 1;
        GXSetProjection(orthoProjectionMatrix, GX_ORTHOGRAPHIC);
        GXSetCurrentMtx(GX_PNMTX0);
        for (int i = 0; i < 2; ++i) {
            PSMTXIdentity(posMatrix[i]);
            PSMTXIdentity(nrmMatrix[i]);
        }
        posMatrix[1][2][2] = -1.0f; // screen space: depth grows away from the viewer
        enableLighting = false;
        multiTextureBlendMode = 0;
        srcBlend = GX_BL_SRCALPHA;
        destBlend = GX_BL_INVSRCALPHA;
        blendMode = GX_BM_BLEND;
        zCompare = GX_LEQUAL;
        enableFog = true;
        fogMin = 0.0f;
        fogMax = 8192.0f;
        fogColor = GXColor{0, 0, 0, 0};
        constantColor = GXColor{255, 255, 255, 255};
        ambientLightColor = GXColor{128, 128, 128, 255};
        forceZBufferOff = false;
        glowStrength = 0;
        omniRadius = 0.0f;
        // With all eight lights at zero colour and zero direction, a test that turns lighting on
        // only has to fill in light 0.
        for (int i = 0; i < 8; ++i) {
            CMini3D::iLightDir[i] = CVector(0.0f, 0.0f, 0.0f);
            lightR[i] = lightG[i] = lightB[i] = 0.0f;
        }
        CMini3D::boneCacheID = 0;
        resetTextureStages();
        APIDLLresetTextureCache();
        // Drops the record of what was last sent. Without it, the first setRenderStates of a test
        // could skip state that the direct GX calls above or an earlier test had changed.
        resetRenderStateMemory();
        clearTexturedScene();
    }
    void TearDown() override {
        APIDLLresetTextureCache();
        resetRenderStateMemory();
        CMini3D::boneCacheID = 0;
        forceZBufferOff = false;
        // The static buffer must not stay installed after the fixture: code outside these tests
        // expects the pointer it had set itself.
        CMini3D::tempVertexBuffer = savedTempVertexBuffer;
    }
    void* savedTempVertexBuffer = nullptr;
};

TEST(VertexDescTest, DescriptorsFollowTheTable) {
    struct SCase {
        const CVertexDesc* desc;
        int stride, flags;
        std::vector<std::vector<int>> parts; // slot, offset, kind
    };
    // Offsets follow from the component sizes. In the first row two groups of three floats and one
    // of two take 12 + 12 + 8 = 32 bytes, the stride. A new component has to move the offsets
    // after it, the stride and the flags together.
    const SCase cases[] = {
        {kSVertexDesc, 32, 0x19, {{0, 0, 3}, {1, 12, 3}, {2, 24, 2}}},
        {kSD3DLVertexDesc, 32, 0x811, {{0, 0, 3}, {2, 24, 2}, {11, 16, 9}}},
        {kSBoneVertexDesc,
         92,
         0x1C09A,
         {{0, 4, 3},
          {1, 32, 3},
          {2, 52, 2},
          {5, 60, 3},
          {8, 72, 3},
          {15, 0, 7},
          {16, 44, 8},
          {17, 16, 4},
          {18, 84, 2}}},
        {kSBoneVertexEditorDesc,
         108,
         0x1C0FA,
         {{0, 4, 3},
          {1, 16, 3},
          {2, 28, 2},
          {3, 36, 2},
          {4, 44, 2},
          {5, 52, 3},
          {8, 64, 3},
          {15, 0, 7},
          {16, 76, 8},
          {17, 84, 4},
          {18, 100, 2}}},
        {kSD3DTLVertexDesc, 32, 0x814, {{0, 0, 4}, {2, 24, 2}, {11, 16, 9}}},
        {kSVertexStencilDesc, 12, 0x1, {{0, 0, 3}}},
        {kSVertexBasisDesc,
         68,
         0xC99,
         {{0, 0, 3}, {1, 12, 3}, {2, 24, 2}, {5, 32, 3}, {8, 44, 3}, {11, 64, 9}, {12, 56, 2}}},
        {kSVertexEditorDesc,
         148,
         0x20FF9,
         {{0, 0, 3},
          {1, 12, 3},
          {2, 24, 2},
          {3, 32, 2},
          {4, 40, 2},
          {5, 48, 3},
          {6, 72, 3},
          {7, 96, 3},
          {8, 60, 3},
          {9, 84, 3},
          {10, 108, 3},
          {11, 128, 9},
          {12, 120, 2},
          {19, 132, 9},
          {20, 136, 9},
          {21, 140, 9}}},
    };
    int index = 0;
    for (const SCase& c : cases) {
        // Compares addresses, not contents, so the rows above must stay in the order of
        // gVertexDescList: the index advances by one for each case.
        EXPECT_EQ(c.desc, gVertexDescList + index++);
        EXPECT_EQ(c.desc->stride, c.stride);
        EXPECT_EQ(c.desc->flags, c.flags);
        EXPECT_EQ(c.desc->reserved, -1);
        int present = 0;
        for (const CVertexDesc::SComponent& comp : c.desc->components) {
            // A negative offset marks a slot the layout doesn't have. Counting the others catches
            // a component that the table has gained but the expected parts don't name, which the
            // loop over the parts would miss.
            present += comp.offset >= 0;
        }
        EXPECT_EQ(present, int(c.parts.size())) << "stride " << c.stride;
        for (const std::vector<int>& p : c.parts) {
            EXPECT_EQ(c.desc->components[p[0]].offset, p[1]) << "stride " << c.stride << " slot " << p[0];
            EXPECT_EQ(c.desc->components[p[0]].kind, p[2]) << "stride " << c.stride << " slot " << p[0];
        }
    }
}

TEST_F(RenderSubmitTest, ARepeatedDrawSendsOnlyTheMatrices) {
    // SetUp has cleared the state memory, so nothing counts as already sent and each group has to
    // go out.
    setRenderStates(0, eWiiVertexColorTex, nullptr);
    const uint32_t first = lastRenderStateSends();
    for (uint32_t bit :
         {eSentBlend, eSentFog, eSentDepth, eSentTev, eSentChannels, eSentColours, eSentVertexFormat, eSentMatrices}) {
        EXPECT_TRUE(first & bit) << bit;
    }
    setRenderStates(0, eWiiVertexColorTex, nullptr);
    EXPECT_EQ(lastRenderStateSends(), uint32_t(eSentMatrices));

    struct SCase {
        const char* change;
        // A plain function pointer, so the lambdas can capture nothing and work only on the back
        // end's globals.
        void (*apply)();
        int flags;
        uint32_t sent;
    };
    // The rows build on one another: each is compared with the state the row before it left, so
    // they can't be reordered or run alone. The fourth row, for example, expects nothing sent
    // because the third had already turned blending off, and a new factor has no effect while it
    // is off.
    const SCase cases[] = {
        {"blend on", [] {}, kRenderBlend, eSentBlend},
        {"blend factor with blending", [] { destBlend = GX_BL_ONE; }, kRenderBlend, eSentBlend},
        {"blend factor without blending", [] { destBlend = GX_BL_ZERO; }, 0, eSentBlend}, // the blend bit changed
        {"blend factor, still without blending", [] { destBlend = GX_BL_INVSRCALPHA; }, 0, 0},
        {"depth", [] {}, kRenderDepthTest, eSentDepth},
        {"compare", [] { zCompare = GX_LESS; }, kRenderDepthTest, eSentDepth},
        {"fog", [] {}, kRenderDepthTest | kRenderFog, eSentFog},
        {"fog range", [] { fogModeChanged = true; }, kRenderDepthTest | kRenderFog, eSentFog},
        {"constant colour", [] { constantColor.g = 7; }, kRenderDepthTest | kRenderFog, eSentColours},
        {"texture mode", [] { multiTextureBlendMode = 1; }, kRenderDepthTest | kRenderFog, eSentTev | eSentChannels},
        {"force", [] { forceStateChanges = true; }, kRenderDepthTest | kRenderFog,
         eSentBlend | eSentFog | eSentDepth | eSentTev | eSentChannels | eSentColours | eSentVertexFormat},
    };
    for (const SCase& c : cases) {
        c.apply();
        setRenderStates(c.flags, eWiiVertexColorTex, nullptr);
        // The matrices go out on every call, so their bit is added to each expectation here and
        // left out of the table.
        EXPECT_EQ(lastRenderStateSends(), c.sent | eSentMatrices) << c.change;
    }
}

TEST_F(RenderSubmitTest, PicturesFollowTheLightingFogAndBlendFormulas) {
    struct SCase {
        const char* name;
        void (*setUp)();
        int flags;
        uint32_t vertexColor;
        bool lit; // drawn as normal vertices instead of coloured ones
        int r, g, b;
    };
    // The blend row works out as follows: alpha 0x80 is 128, so red is 200 * 128 / 255 + 60 * 127
    // / 255 = 130, and the same sum gives 80 and 55 for green and blue. In the subtract row 60 -
    // 200 and 60 - 100 clamp to 0, and blue keeps 60 - 50 = 10.
    const SCase cases[] = {
        // Unlit: texture x vertex colour x material colour.
        {"unlit",
         [] {
             // The vertex colour 0xFFFF80FF is in ARGB order and halves green, while this material
             // colour halves blue. Each factor shows in its own channel: 200, 100 * 128 / 255 = 50
             // and 50 * 128 / 255 = 25.
             constantColor = GXColor{255, 255, 128, 255};
         },
         0, 0xFFFF80FF, false, 200, 50, 25},
        // Lit: texture x (ambient + light colour x N.L), N.L = 0.8.
        {"lit",
         [] {
             enableLighting = true;
             ambientLightColor = GXColor{64, 64, 64, 255};
             // The direction points from the light to the surface, so it is negated before the
             // product with the normal (0, 0, 1), which gives 0.8. Red then adds 0.5 * 0.8 * 255 =
             // 102 to the ambient 64 and green adds 51. Blue has no light and shows the ambient
             // term alone.
             CMini3D::iLightDir[0] = CVector(0.0f, -0.6f, -0.8f);
             lightR[0] = 0.5f;
             lightG[0] = 0.25f;
         },
         0, 0, true, 200 * (64 + 102) / 255, 100 * (64 + 51) / 255, 50 * 64 / 255},
        // Fog from 0 to 1 at eye depth 0.5: halfway to the fog colour.
        {"fog",
         [] {
             // With this range the quad at z = -0.5 is half fogged: red is 200 / 2 = 100, green is
             // 100 / 2 = 50 and blue is (50 + 250) / 2 = 150.
             fogMin = 0.0f;
             fogMax = 1.0f;
             fogColor = GXColor{0, 0, 250, 0};
             fogModeChanged = true;
         },
         kRenderFog, 0xFFFFFFFF, false, 100, 50, 150},
        // Half-transparent over the grey background: the source weighted by its alpha.
        {"blend", [] {}, kRenderBlend, 0x80FFFFFF, false, 130, 80, 55},
        // Subtraction: the background less the source.
        {"subtract", [] { blendMode = GX_BM_SUBTRACT; }, kRenderBlend, 0xFFFFFFFF, false, 0, 0, 10},
    };
    for (const SCase& c : cases) {
        // Each case changes globals such as enableLighting, the fog range or blendMode. Starting
        // afresh keeps them out of the next case and also clears the picture.
        SetUp();
        const int texture = solidTexture(200, 100, 50);
        // A grey background for the blends.
        constantColor = GXColor{60, 60, 60, 255};
        // The constant colour reaches the GPU through this call, so it has to come after the
        // assignment and before the quad is drawn.
        setRenderStates(0, eWiiVertexColorTex, nullptr);
        renderQuad(0, 0, kTargetSize, kTargetSize, 0.9f, 0, 0, 1, 1, nullptr);
        constantColor = GXColor{255, 255, 255, 255};
        APIDLLselectTexture(texture, 0);
        c.setUp();
        if (c.lit) {
            STestVertex v[4];
            const float xs[4] = {8, 40, 40, 8}, ys[4] = {8, 8, 40, 40};
            for (int i = 0; i < 4; ++i) {
                // The normal faces the viewer, and all four corners sample the middle of the
                // one-colour texture. The whole quad has one shade, so a single pixel is enough to
                // check it.
                v[i] = STestVertex{xs[i], ys[i], -0.5f, 0, 0, 1, 0.5f, 0.5f};
            }
            APIDLLquadList(kSVertexDesc, v, 4, c.flags);
        } else {
            STestLitVertex v[4];
            litQuad(v, 8, 8, 40, 40, -0.5f, c.vertexColor);
            APIDLLquadList(kSD3DLVertexDesc, v, 4, c.flags);
        }
        expectPixel(24, 24, c.r, c.g, c.b, c.name);
        // Pixel (50, 50) lies outside the quad, which ends at 40. It must still be the plain grey,
        // or the case's state has leaked past the quad's edges.
        expectPixel(50, 50, 60, 60, 60, std::string(c.name) + " background");
    }
}

TEST_F(RenderSubmitTest, ForcedDepthOffLeavesTheDepthBufferAlone) {
    const int flags = kRenderDepthTest | kRenderDepthWrite;
    STestLitVertex v[4];
    litQuad(v, 0, 0, 16, 16, -0.5f, 0xFFFFFFFF);
    forceZBufferOff = true;
    // The forced-off state only has to be in place while the state is sent. The GPU keeps it after
    // the flag is cleared, so the hand-written quad below still draws with depth off.
    setRenderStates(flags, eWiiVertexColorTex, nullptr);
    forceZBufferOff = false;
    // The draw after the forced one, with the same flags, writes depth again.
    litQuad(v, 0, 0, 16, 16, -0.5f, 0xFFFFFFFF);
    // Sends the vertices by hand, because going through APIDLLquadList would set the render states
    // again. The count must match the vertices that follow, with the components in the order
    // position, colour, texture coordinate.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const STestLitVertex& p : v) {
        GXPosition3f32(p.x, p.y, p.z);
        GXColor4u8(255, 255, 255, 255);
        GXTexCoord2f32(p.u, p.v);
    }
    // 0xFFFFFF is the largest 24-bit depth and the value the buffer was cleared to, so an
    // unchanged reading means that nothing was written.
    EXPECT_EQ(GXHostReadDepth(8, 8), 0xFFFFFFu) << "depth written while forced off";
    // The flags equal those of the forced call. If the state memory had recorded the requested
    // depth mode and not the one really sent, this draw would see no change and would leave depth
    // off.
    APIDLLquadList(kSD3DLVertexDesc, v, 4, flags);
    EXPECT_LT(GXHostReadDepth(8, 8), 0xFFFFFFu);
}

TEST_F(RenderSubmitTest, ScreenSpaceVerticesDrawInPixelsWithoutDepthAndRestoreTheProjection) {
    // The world projection doubles everything, so a quad of 8 world units covers 16 pixels.
    Mtx44 zoomed;
    setPixelOrtho(zoomed);
    zoomed[0][0] *= 2.0f;
    zoomed[1][1] *= 2.0f;
    std::memcpy(orthoProjectionMatrix, zoomed, sizeof(Mtx44));
    GXSetProjection(orthoProjectionMatrix, GX_ORTHOGRAPHIC);
    STestLitVertex v[4];
    // Under the doubled world projection x = 40 would land at pixel 80, off the target. The quad
    // is visible at (44, 44) only if the draw used the screen-space projection.
    litQuad(v, 40, 40, 48, 48, 0.5f, 0xFF00FF00);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Depth test and write are asked for on purpose. The checks below want the depth buffer
    // untouched even so, and forceZBufferOff clear again after the call.
    APIDLLpolyListD3DTL(reinterpret_cast<const SD3DTLVertex*>(v), 4, indices, 2, kRenderDepthTest | kRenderDepthWrite);
    expectPixel(44, 44, 0, 255, 0, "screen-space quad at its pixels");
    expectPixel(50, 44, 0, 0, 0, "nothing past its pixels");
    EXPECT_EQ(GXHostReadDepth(44, 44), 0xFFFFFFu);
    EXPECT_FALSE(forceZBufferOff);
    // The next world draw goes through the world projection again.
    litQuad(v, 0, 0, 8, 8, -0.5f, 0xFFFF0000);
    APIDLLquadList(kSD3DLVertexDesc, v, 4, 0);
    // Pixel 12 is covered only when 8 units are stretched to 16 pixels. With the screen-space
    // projection still loaded the quad would end at pixel 8 and this would read black.
    expectPixel(12, 12, 255, 0, 0, "world quad under the world projection");
}

TEST_F(RenderSubmitTest, ScreenQuadDrawsTheConstantColourAndTheNextDrawItsOwnCombiner) {
    const int texture = solidTexture(250, 0, 0);
    APIDLLselectTexture(texture, 0);
    STestLitVertex v[4];
    litQuad(v, 0, 0, 16, 16, -0.5f, 0xFFFFFFFF);
    APIDLLquadList(kSD3DLVertexDesc, v, 4, 0);
    expectPixel(8, 8, 250, 0, 0, "textured quad");

    constantColor = GXColor{0, 0, 200, 255};
    setRenderStates(0, eWiiVertexColorTex, nullptr);
    renderQuad(32, 32, 48, 48, 0.5f, 0, 0, 1, 1, nullptr);
    expectPixel(40, 40, 0, 0, 200, "screen quad in the constant colour");

    // Same state as the first draw but for the colour: the combiner must be the textured one.
    constantColor = GXColor{255, 255, 255, 255};
    litQuad(v, 16, 0, 32, 16, -0.5f, 0xFFFFFFFF);
    APIDLLquadList(kSD3DLVertexDesc, v, 4, 0);
    // The constant colour is white by now, so a combiner left over from the screen quad would give
    // 255 in green and blue as well. The zeros there show that the texture is used.
    expectPixel(24, 8, 250, 0, 0, "the draw after the screen quad");
}

TEST_F(RenderSubmitTest, ALightOnTheViewAxisGetsATiltedSpecularDirection) {
    enableLighting = true;
    lightR[0] = lightG[0] = lightB[0] = 1.0f;
    struct SCase {
        CVector direction;
        float expectedYOverZ;
    };
    // The first two directions lie exactly on the view axis, with lengths 1 and 2, and must give
    // the same small tilt. The third is already off the axis and must keep its own ratio, 0.6 /
    // 0.8 = 0.75.
    const SCase cases[] = {
        {CVector(0, 0, 1), 0.01f / 0.99f}, {CVector(0, 0, 2), 0.01f / 0.99f}, {CVector(0, 0.6f, 0.8f), 0.75f}};
    for (const SCase& c : cases) {
        CMini3D::iLightDir[0] = c.direction;
        setRenderStates(0, eWiiVertexNormalTex, nullptr);
        // The light sits far along the negated direction.
        ASSERT_NE(light[0].pos[2], 0.0f);
        // Comparing the ratio of y to z cancels the distance at which the light is placed, so the
        // test doesn't depend on it. The assertion before it guards the division.
        EXPECT_NEAR(light[0].pos[1] / light[0].pos[2], c.expectedYOverZ, 1e-4) << c.direction.z;
        EXPECT_LT(light[0].pos[2], 0.0f);
    }
}

TEST_F(RenderSubmitTest, LayerOneOnALightMapFormatTakesItsWeightFromBlueThroughSwapTableOne) {
    APIDLLselectTexture(solidTexture(240, 0, 0), 0);
    APIDLLselectTexture(solidTexture(0, 240, 0), 12);
    // An inline-data packet of vertex format 7: colour 0 (RGB565) and light-map coordinates.
    SGCPacketHeader header{};
    const uint32_t flags = kVtxLightMap | kVtxColor0Alpha;
    // The header is read as big-endian data, so the flag word is stored by bytes with the highest
    // first, whatever the order of the machine running the test. Byte 16 selects vertex format 7,
    // the same one the display list names.
    header.bytes[4] = uint8_t(flags >> 24);
    header.bytes[5] = uint8_t(flags >> 16);
    header.bytes[6] = uint8_t(flags >> 8);
    header.bytes[7] = uint8_t(flags);
    header.bytes[16] = 7;
    for (int blue : {0, 31}) {
        setRenderStates(0, eWiiVertexPacket, &header);
        CDisplayListWriter list;
        list.begin(0x80, 7, 4);
        const int xs[4] = {8, 24, 24, 8}, ys[4] = {8, 8, 24, 24};
        for (int i = 0; i < 4; ++i) {
            // The second pass is moved 24 pixels to the right and covers x = 32 to 48, so both
            // results stand side by side and can be read after the loop.
            list.u16(uint16_t(xs[i] + 24 * (blue != 0)));
            list.u16(uint16_t(ys[i]));
            list.u16(uint16_t(0)); // z 0 with no fraction bits
            list.u8(0);
            list.u8(0);
            // The normal is three signed bytes with six fraction bits, so 64 is 1.0 along z. The
            // components must follow the format's order without gaps: one byte too few here would
            // shift the colour and all that comes after it.
            list.u8(64);                       // normal
            // In RGB565 0xFFE0 is full red and full green, and the low five bits are blue. Blue is
            // 0 or its maximum of 31, so the layer weight is 0 or 1 and just one texture shows.
            list.u16(uint16_t(0xFFE0 | blue)); // white but for blue
            list.u32(0);                       // coordinates 0
            list.u32(0);                       // light-map coordinates
        }
        // A display list's length must be a multiple of 32 bytes, so the end is padded before the
        // size is taken.
        list.pad32();
        std::vector<uint8_t> bytes = list.bytes();
        GXCallDisplayList(bytes.data(), uint32_t(bytes.size()));
    }
    expectPixel(16, 16, 240, 0, 0, "blue 0: the base layer");
    expectPixel(40, 16, 0, 240, 0, "blue 31: layer 1");
}

TEST_F(RenderSubmitTest, EmptyListsBeginWithNoVertices) {
    STestVertex v[3] = {};
    const uint16_t indices[3] = {0, 1, 2};
    const int before = GXHostLastBegin().count;
    // The triangle count is zero although the arrays are filled. The draw must still issue exactly
    // one begin, with zero vertices, and not return early.
    APIDLLpolyListV(reinterpret_cast<const SVertex*>(v), 3, indices, 0, 0);
    SHostBegin b = GXHostLastBegin();
    EXPECT_EQ(b.count, before + 1);
    EXPECT_EQ(b.primitive, GX_TRIANGLES);
    EXPECT_EQ(b.format, GX_VTXFMT0);
    EXPECT_EQ(b.vertexCount, 0);
    // An odd count ends with the single-vertex tail: a whole triangle reaches the target.
    STestLitVertex t[3] = {{0, 0, -0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                           {20, 0, -0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                           {0, 20, -0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    const uint16_t one[3] = {0, 1, 2};
    APIDLLpolyListD3DL(reinterpret_cast<const SD3DLVertex*>(t), 3, one, 1, 0);
    EXPECT_EQ(GXHostLastBegin().vertexCount, 3);
    expectPixel(4, 4, 255, 255, 255, "the triangle");
}

TEST(RenderSubmitDeathTest, UnknownDescriptorsStop) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    STestVertex v[4] = {};
    // Each entry point is given a descriptor it has no case for. The text after the call is a
    // pattern matched against the error output, so a reworded message has to be changed here too.
    EXPECT_DEATH(APIDLLpolyList(kSBoneVertexDesc, v, 4, nullptr, 0, 0), "APIDLLpolyList - Unknown vertex type");
    EXPECT_DEATH(APIDLLtriList(kSVertexEditorDesc, v, 3, 0), "APIDLLtriList - Unknown vertex type");
    EXPECT_DEATH(APIDLLquadList(kSVertexStencilDesc, v, 4, 0), "APIDLLquadList - Unknown vertex type");
}

// ---- Skinned packets ---------------------------------------------------------------------------

double dequantize(float v, int fraction) {
    // Rounds to what the packet can store. A value of 0.3 with 8 fraction bits is 76.8, rounded to
    // 77, which reads back as 0.30078. That is 0.0008 off, more than the 1e-4 the skinning checks
    // allow, so the reference has to start from the rounded value.
    return double(std::lround(v * float(1 << fraction))) / double(1 << fraction);
}

class SkinnedPacketTest : public RenderSubmitTest {
  protected:
    void SetUp() override {
        RenderSubmitTest::SetUp();
        // Eight fraction bits hold the positions and weights used here exactly: 1.5 is 384 and a
        // weight of 0.125 is 32. The normals are not exact and go through dequantize.
        packet.positionFraction = 8;
        packet.vertexFlags = kVtxNormal | kVtxColor0Alpha;
        // Two posed bones and two more, one to four influences.
        const float a = 0.3f, ca = std::cos(a), sa = std::sin(a);
        // Three rows of four: a rotation with the translation in the last column. Bone 0 turns
        // about z, bone 1 about x, bone 2 is the identity and bone 3 is a quarter turn, so swapped
        // rows, columns or bones change the result.
        bones[0] = CWiiBoneXForm{{{ca, -sa, 0, 3}, {sa, ca, 0, -2}, {0, 0, 1, 0.5f}}};
        bones[1] = CWiiBoneXForm{{{1, 0, 0, -4}, {0, ca, -sa, 1}, {0, sa, ca, 2}}};
        bones[2] = CWiiBoneXForm{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
        bones[3] = CWiiBoneXForm{{{0, -1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 0}}};
        // The weights of each set add up to 1, so the translations are blended and not scaled. The
        // sets have one to four influences and don't all list their bones in ascending order.
        const std::vector<std::vector<SSkinInfluence>> influences = {
            {{0, 1.0f}},
            {{0, 0.25f}, {1, 0.75f}},
            {{1, 0.5f}, {0, 0.25f}, {3, 0.25f}},
            {{0, 0.125f}, {1, 0.375f}, {2, 0.25f}, {3, 0.25f}},
        };
        for (int i = 0; i < 6; ++i) {
            SSkinnedVertex v;
            v.position[0] = 1.5f + float(i);
            v.position[1] = -2.25f + 0.5f * float(i);
            v.position[2] = 0.75f * float(i % 3);
            v.normal[0] = 0.6f;
            v.normal[1] = 0.0f;
            v.normal[2] = 0.8f;
            // Six vertices share four sets, so vertices 4 and 5 use sets 0 and 1 again. Bone 3
            // first appears at vertex 2, after two vertices that a draw with only three bones
            // could still skin.
            v.influences = influences[size_t(i) % influences.size()];
            v.s = v.t = 0;
            v.color0 = 0xFFFF;
            packet.vertices.push_back(v);
        }
        packet.triangles = {0, 1, 2, 3, 4, 5};
    }
    void build() {
        std::vector<uint8_t> bytes = writeSkinnedPacket(packet);
        storage.assign(bytes.size() + 64, 0);
        // Moves the start up to the next multiple of 64; the extra 64 bytes in storage leave room
        // for it. An address with remainder 16 moves by 48, and the outer remainder keeps an
        // aligned one in place. The data pointer goes stale when storage is reallocated, so it is
        // set again on each build.
        data = storage.data() + (64 - uintptr_t(storage.data()) % 64) % 64;
        std::memcpy(data, bytes.data(), bytes.size());
    }
    int draw(int boneCount = 4) {
        // Returns the engine's result, 1 for a drawn packet and 0 for a refused one. A bone count
        // below 4 makes the draw refuse the packet, because the vertices refer to bones 0 to 3.
        return APIDLLpolyListGCBoneVertex(data, int(packet.vertices.size()), nullptr, int(packet.triangles.size() / 3),
                                          bones, boneCount, 0);
    }
    void expectSkinnedLikeTheReference(const float* out) {
        const int f = packet.positionFraction;
        for (size_t i = 0; i < packet.vertices.size(); ++i) {
            const SSkinnedVertex& v = packet.vertices[i];
            double p[3], n[3], rp[3] = {0, 0, 0}, rn[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c) {
                // Positions and weights share the packet's fraction, while normals always have 15
                // bits. Using one fraction for both would put the reference off.
                p[c] = dequantize(v.position[c], f);
                n[c] = dequantize(v.normal[c], 15);
            }
            for (const SSkinInfluence& in : v.influences) {
                const double w = dequantize(in.weight, f);
                const float(*m)[4] = bones[in.bone].m;
                for (int r = 0; r < 3; ++r) {
                    rp[r] += w * (double(m[r][0]) * p[0] + double(m[r][1]) * p[1] + double(m[r][2]) * p[2] +
                                  double(m[r][3]));
                    // Normals take the rotation part alone, without the translation column. The
                    // blended normal isn't brought back to unit length, and the output is expected
                    // to match that plain sum.
                    rn[r] += w * (double(m[r][0]) * n[0] + double(m[r][1]) * n[1] + double(m[r][2]) * n[2]);
                }
            }
            for (int c = 0; c < 3; ++c) {
                // The output holds six floats per vertex, position then normal, so vertex 2 starts
                // at index 12.
                EXPECT_NEAR(out[6 * i + size_t(c)], rp[c], 1e-4) << "vertex " << i << " position " << c;
                EXPECT_NEAR(out[6 * i + 3 + size_t(c)], rn[c], 1e-4) << "vertex " << i << " normal " << c;
            }
        }
    }

    SSkinnedPacket packet;
    CWiiBoneXForm bones[4];
    std::vector<uint8_t> storage;
    uint8_t* data = nullptr;
};

TEST_F(SkinnedPacketTest, SkinningMatchesTheWeightedBoneSumInBothIndexWidths) {
    for (bool wide : {false, true}) {
        packet.index16 = wide;
        build();
        // A pose key other than 0 puts the skinned vertices in a cache block, found again by the
        // key and the packet's address. Key 0 below sends them to tempVertexBuffer, and both
        // results are held against the same reference.
        CMini3D::boneCacheID = 7;
        ASSERT_EQ(draw(), 1);
        const float* block = static_cast<const float*>(findSkeletalRenderCacheEntry(7, data));
        ASSERT_NE(block, nullptr);
        expectSkinnedLikeTheReference(block);
        // The vertex-by-vertex path skins the same into the shared buffer.
        CMini3D::boneCacheID = 0;
        ASSERT_EQ(draw(), 1);
        expectSkinnedLikeTheReference(static_cast<const float*>(CMini3D::tempVertexBuffer));
        EXPECT_EQ(GXHostLastBegin().vertexCount, 6);
        EXPECT_EQ(GXHostLastBegin().format, GX_VTXFMT6);
        // The second pass uses key 7 again and may find its packet at the same address. An entry
        // still held from the first pass would then match and hide the wide-index skinning, so the
        // frames are ended here.
        APIDLLtoggle();
        APIDLLtoggle();
    }
}

TEST_F(SkinnedPacketTest, OnePoseIsSkinnedOncePerFrameAndKeyZeroMakesNoEntry) {
    build();
    // Clears away entries of earlier frames before the count is taken, since the checks below
    // compare against it exactly.
    APIDLLtoggle();
    APIDLLtoggle();
    const int before = skeletalRenderCacheBlocksInUse();
    CMini3D::boneCacheID = 3;
    ASSERT_EQ(draw(), 1);
    const float* block = static_cast<const float*>(findSkeletalRenderCacheEntry(3, data));
    ASSERT_NE(block, nullptr);
    // Copies the 36 floats of six vertices with six each, so the block can later be compared with
    // its own earlier contents.
    std::vector<float> first(block, block + 36);
    // Moving a bone without a new pose key changes nothing: the second draw reuses the entry.
    bones[0].m[0][3] += 10.0f;
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(skeletalRenderCacheBlocksInUse(), before + 1);
    EXPECT_EQ(std::vector<float>(block, block + 36), first);
    // A new pose key skins again.
    CMini3D::boneCacheID = 4;
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(skeletalRenderCacheBlocksInUse(), before + 2);
    EXPECT_NE(static_cast<const float*>(findSkeletalRenderCacheEntry(4, data))[0], first[0]);
    // Key 0: no entry, no memory.
    CMini3D::boneCacheID = 0;
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(skeletalRenderCacheBlocksInUse(), before + 2);
    EXPECT_EQ(addSkeletalRenderCacheEntry(0, data, 64), nullptr);
    EXPECT_EQ(skeletalRenderCacheBlocksInUse(), before + 2);
    APIDLLtoggle();
    APIDLLtoggle();
}

TEST_F(SkinnedPacketTest, RefusedPackets) {
    build();
    CReportCapture capture;
    // The count alone causes the refusal: the packet is well formed and holds six vertices.
    EXPECT_EQ(APIDLLpolyListGCBoneVertex(data, 0x4001, nullptr, 1, bones, 4, 0), 0);
    // A bone index at the bone count fails the draw with a debug line.
    EXPECT_EQ(draw(3), 0);
    EXPECT_NE(capture.text().find("bone 3"), std::string::npos) << capture.text();
    CMini3D::boneCacheID = 9;
    EXPECT_EQ(draw(3), 0);
    // A failed draw must not leave an entry behind. The next draw has the same key and packet and
    // would otherwise take the partly skinned block for a finished one.
    EXPECT_EQ(findSkeletalRenderCacheEntry(9, data), nullptr);
    EXPECT_EQ(draw(4), 1);
    APIDLLtoggle();
    APIDLLtoggle();
}

// The message tells of a cache that ran out (here the frame's 1.5 MiB are spent): at most once a
// second. A draw without a pose key never asks the cache and says nothing, however many come.
TEST_F(SkinnedPacketTest, TheCacheMessageAppearsAtMostOncePerInterval) {
    build();
    CMini3D::boneCacheID = 7;
    // Only the address matters: it serves as a packet address that differs from the real packet's,
    // so the big entry can't be mistaken for the packet's own.
    static const int theFrameHog = 0;
    // One byte more than 1.5 MiB. This request still succeeds, but it leaves nothing for the
    // packet's vertices, so the later draws with key 7 in this frame fail to get a block.
    ASSERT_NE(addSkeletalRenderCacheEntry(7, const_cast<int*>(&theFrameHog), 0x180001), nullptr);
    const char* kMessage = "Unable to allocate on skeletal render cache.\n";
    auto count = [&](const std::string& text) {
        int n = 0;
        for (size_t at = text.find(kMessage); at != std::string::npos; at = text.find(kMessage, at + 1)) {
            ++n;
        }
        return n;
    };
    // The message interval is counted in engine ticks and converted here to the time base of the
    // virtual clock.
    const OSTime interval = 0x120000 * kTimeBasePerEngineTick;
    // Let any earlier failure's clock run out, then start a new one.
    OSAdvanceVirtualTime(2 * interval);
    // Starts the clock with a failure before the capture exists, so a message printed by this draw
    // isn't counted.
    draw();
    CReportCapture capture;
    draw();
    // Stops one engine tick short of the interval, where the message must still be held back. The
    // single tick added below reaches it exactly: the first draw then reports, and the second, at
    // the same time, doesn't.
    OSAdvanceVirtualTime(interval - kTimeBasePerEngineTick);
    draw();
    EXPECT_EQ(count(capture.text()), 0);
    OSAdvanceVirtualTime(kTimeBasePerEngineTick);
    draw();
    draw();
    EXPECT_EQ(count(capture.text()), 1);
    OSAdvanceVirtualTime(interval);
    draw();
    EXPECT_EQ(count(capture.text()), 2);
    EXPECT_EQ(findSkeletalRenderCacheEntry(7, data), nullptr) << "skinned into the shared buffer";

    CMini3D::boneCacheID = 0;
    for (int i = 0; i < 3; ++i) {
        // Two intervals pass before each draw, so the time limit can't be what keeps the message
        // away.
        OSAdvanceVirtualTime(2 * interval);
        ASSERT_EQ(draw(), 1);
    }
    EXPECT_EQ(count(capture.text()), 2) << "no cache asked, no message";
    APIDLLtoggle();
    APIDLLtoggle();
}

TEST_F(SkinnedPacketTest, DirectPositionsLastForTheOneDrawThatAskedForThem) {
    build();
    CMini3D::boneCacheID = 0;
    ASSERT_EQ(draw(), 1);
    // Asks the GPU layer for the vertex descriptor now in force and returns how positions are fed,
    // or -1 when the list has no position entry.
    auto positionType = [] {
        GXVtxDescList list[GX_VA_MAX_ATTR + 1];
        GXGetVtxDescv(list);
        for (const GXVtxDescList& d : list) {
            if (d.attr == GX_VA_POS) {
                return int(d.type);
            }
        }
        return -1;
    };
    // With key 0 the skinned positions are sent inside the primitive itself, so the descriptor has
    // to say direct. If that setting stayed on, the next indexed packet's index bytes would be
    // read as coordinates.
    EXPECT_EQ(positionType(), GX_DIRECT);
    // The next draw of an indexed packet of the same format indexes its positions.
    setRenderStates(0, eWiiVertexPacket, reinterpret_cast<const SGCPacketHeader*>(data));
    EXPECT_EQ(positionType(), GX_INDEX8);
    EXPECT_FALSE(directSkeletalPosNormMode);
}

TEST_F(SkinnedPacketTest, SkinnedTrianglesReachTheTarget) {
    // One triangle of one bone that moves it into view.
    packet.vertices.resize(3);
    const float corners[3][2] = {{0, 0}, {20, 0}, {0, 20}};
    for (int i = 0; i < 3; ++i) {
        packet.vertices[size_t(i)].position[0] = corners[i][0];
        packet.vertices[size_t(i)].position[1] = corners[i][1];
        packet.vertices[size_t(i)].position[2] = 0.0f;
        packet.vertices[size_t(i)].influences = {{0, 1.0f}};
    }
    packet.triangles = {0, 1, 2};
    packet.positionFraction = 6;
    // Moves the corners to (30, 30), (50, 30) and (30, 50) and to the middle of the depth range.
    // Pixel (34, 34) is then inside, while (26, 26) is covered only if the bone was left out.
    bones[0] = CWiiBoneXForm{{{1, 0, 0, 30}, {0, 1, 0, 30}, {0, 0, 1, -0.5f}}};
    build();
    for (int key : {5, 0}) {
        // Clears the picture between the two paths, or the second could pass on the pixels of the
        // first.
        clearTexturedScene();
        CMini3D::boneCacheID = key;
        ASSERT_EQ(draw(), 1);
        expectPixel(34, 34, 255, 255, 255, key ? "through the display list" : "vertex by vertex");
        expectPixel(26, 26, 0, 0, 0, "outside the moved triangle");
    }
    APIDLLtoggle();
    APIDLLtoggle();
}

// The quadrant colours of quadrantTexture by index: 0 top left, 1 top right, 2 bottom left,
// 3 bottom right.
const int kQuadrant[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Sprites take their depth from the 2D depths; the test projection shows depths up to 2, so they
// start just below 1 here.
class SpriteDepth {
  public:
    // Keeps the two depth values for the life of the object and restores them at the end of the
    // test, even when an assertion leaves early. The constant colour is only set, so a test that
    // wants another one assigns it after creating the object.
    SpriteDepth() : mNear(CMini3D::nearClip), mZ(CMini3D::z2d) {
        CMini3D::nearClip = 0.1f;
        CMini3D::z2d = 1.0f;
        CMini3D::constantColorARGB = 0xFFFFFFFF;
    }
    ~SpriteDepth() {
        CMini3D::nearClip = mNear;
        CMini3D::z2d = mZ;
    }

  private:
    float mNear, mZ;
};

// Expects the four 8 x 8 quarters of a 16 x 16 sprite at (x, y) to show the given quadrants.
void expectSpriteQuadrants(int x, int y, const int (&shown)[4], const std::string& what) {
    // Samples the middle of each quarter, four pixels from its edges, where filtering between
    // neighbouring quadrants can't mix the colours. The order is that of kQuadrant.
    const int centres[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
    for (int q = 0; q < 4; ++q) {
        const int* c = kQuadrant[shown[q]];
        expectPixel(x + centres[q][0], y + centres[q][1], c[0], c[1], c[2], what + " quarter " + std::to_string(q));
    }
}

TEST_F(RenderSubmitTest, SpritesMirrorAndTurnTheStageZeroTexture) {
    SpriteDepth depth;
    // Each entry of shown names the quadrant seen in that quarter of the screen. Flag 1 gives 1,
    // 0, 3, 2: left and right swapped. The last row fixes the order of combined flags: mirroring
    // first and then turning gives 0, 2, 1, 3, the other way round gives 3, 1, 2, 0.
    const struct {
        int flags;
        int shown[4];
    } cases[] = {
        {0, {0, 1, 2, 3}},     {1, {1, 0, 3, 2}},  {2, {2, 3, 0, 1}},
        {3, {3, 2, 1, 0}},     {8, {3, 2, 1, 0}},  // two mirrors are the half turn
        {4, {1, 3, 0, 2}},     {16, {2, 0, 3, 1}}, // the two quarter turns
        {1 | 4, {0, 2, 1, 3}},
    };
    for (const auto& c : cases) {
        APIDLLresetTextureCache();
        clearTexturedScene();
        APIDLLselectTexture(quadrantTexture(), 0);
        // The last two screen numbers are a size, not a corner: the sprite covers pixels 8 to 24,
        // which leaves (30, 12) beside it.
        const int source[4] = {0, 0, 8, 8}, screen[4] = {8, 8, 16, 16};
        APIDLLdrawSprite(source, screen, c.flags);
        expectSpriteQuadrants(8, 8, c.shown, "flags " + std::to_string(c.flags));
        expectPixel(30, 12, 0, 0, 0, "nothing beside the sprite");
    }
}

TEST_F(RenderSubmitTest, ASpriteWithoutATextureSizeMeasuresIn128Texels) {
    SpriteDepth depth;
    const int slot = quadrantTexture();
    APIDLLselectTexture(slot, 0);
    // A first draw makes the texture's GPU object; the record then forgets its size.
    const int whole[4] = {0, 0, 8, 8}, screen[4] = {8, 8, 16, 16};
    APIDLLdrawSprite(whole, screen, 0);
    CTexture& t = textureList[slot];
    // The size is kept so that the record can be made whole again before TearDown resets the
    // texture cache.
    const uint16_t width = t.mWidth, height = t.mHeight;
    t.mWidth = t.mHeight = 0;
    clearTexturedScene();
    // 64 of 128 texels: coordinates 0 to 0.5, the top-left quadrant alone.
    const int half[4] = {0, 0, 64, 64};
    APIDLLdrawSprite(half, screen, 0);
    expectSpriteQuadrants(8, 8, {0, 0, 0, 0}, "half of a 128-texel texture");
    t.mWidth = width;
    t.mHeight = height;
}

TEST_F(RenderSubmitTest, ASubtractingSpriteDarkensTheFrameBySource) {
    SpriteDepth depth;
    constantColor = GXColor{60, 60, 60, 255};
    setRenderStates(0, eWiiVertexColorTex, nullptr);
    renderQuad(0, 0, kTargetSize, kTargetSize, 0.9f, 0, 0, 1, 1, nullptr);
    constantColor = GXColor{255, 255, 255, 255};
    APIDLLselectTexture(solidTexture(255, 255, 255), 0);
    APIDLLsetDestBlend(5);
    // The bytes after alpha are 40, 30 and 10. The texture is white, so these are the amounts
    // taken from the grey 60, leaving 20, 30 and 50.
    CMini3D::constantColorARGB = 0xFF281E0A;
    const int source[4] = {0, 0, 4, 4}, screen[4] = {16, 16, 16, 16};
    APIDLLdrawSprite(source, screen, 0);
    APIDLLsetDestBlend(0);
    expectPixel(24, 24, 60 - 40, 60 - 30, 60 - 10, "the frame less the sprite");
    expectPixel(40, 40, 60, 60, 60, "the frame beside it");
}

TEST_F(RenderSubmitTest, CullingAndTheAlphaTestGoToTheGpuAtOnce) {
    // The low alpha of 40 matters only to the alpha test. The draws pass no blend flag, so a quad
    // that passes shows its full green of 200, well above the limit of 100 used below.
    const int texture = solidTexture(0, 200, 0, 40);
    APIDLLselectTexture(texture, 0);
    STestLitVertex v[4];
    litQuad(v, 8, 8, 24, 24, -0.5f, 0xFFFFFFFF);
    // One of the two cull modes hides the quad; an unknown mode keeps the last one.
    bool shown[2];
    for (int mode = 0; mode < 2; ++mode) {
        clearTexturedScene();
        EXPECT_EQ(APIDLLenableCulling(mode), 1);
        APIDLLquadList(kSD3DLVertexDesc, v, 4, 0);
        shown[mode] = readEFBPixel(16, 16).g > 100;
    }
    // The test requires that exactly one of the modes hides the quad, without fixing which. The
    // result for mode 1 is used again below as the expectation for the unknown mode.
    EXPECT_NE(shown[0], shown[1]);
    clearTexturedScene();
    EXPECT_EQ(APIDLLenableCulling(3), 1);
    APIDLLquadList(kSD3DLVertexDesc, v, 4, 0);
    EXPECT_EQ(readEFBPixel(16, 16).g > 100, shown[1]) << "mode 3 leaves front culling on";
    // Mode 2 has to let the quad through again, as the alpha cases that follow need it visible.
    APIDLLenableCulling(2);

    // The texel alpha is 40: reference 300 tests against 44 (a byte) and drops it; 30 passes.
    const struct {
        int reference;
        bool drawn;
    } references[] = {{300, false}, {30, true}, {0, true}, {60, false}, {-5, true}};
    // The reference of -5 draws, although its low byte would be 251 and would drop the quad, so
    // negative values aren't simply cut to a byte as 300 is. The global alphaCompare keeps the
    // value as given, uncut, in each case.
    for (const auto& c : references) {
        clearTexturedScene();
        EXPECT_EQ(APIDLLsetAlphaRef(c.reference), 1);
        EXPECT_EQ(alphaCompare, c.reference);
        APIDLLquadList(kSD3DLVertexDesc, v, 4, 0);
        EXPECT_EQ(readEFBPixel(16, 16).g > 100, c.drawn) << "reference " << c.reference;
    }
    // Back to a reference that lets all alphas through, since SetUp doesn't reset it and later
    // tests draw with transparent texels too.
    APIDLLsetAlphaRef(0);
}

} // namespace
