// Texture stages: selection through the per-stage memo, the black texture switching specular
// and tenth stages off, handles whose slot was reused, render-to-texture brackets, texture
// transforms, the blend memo and copies of the whole window.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/render/vertex_types.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/named_textures.h"
#include "tests/support/temp_disc.h"
#include "tools/content/texture_asset_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SCall {
    std::string what;
    int a, b;
    float f[4];
};
std::vector<SCall> textureStageCalls;

int recSelectTexture(int slot, int stage) {
    textureStageCalls.push_back({"select", slot, stage, {}});
    return 1;
}
void recDisableStage(int stage) {
    textureStageCalls.push_back({"disable", stage, 0, {}});
}
// The matrix is logged only as present or absent, so no pointer to a caller's array outlives the
// call. The stage goes into b here, not a.
int recTextureTransform(const float* m, int stage) {
    textureStageCalls.push_back({"transform", m ? 1 : 0, stage, {}});
    return 1;
}
// The 7 differs from the 0 that a suppressed repeat returns, so the caller's result alone shows
// whether the back end was reached.
int recMultiTextureBlend(int mode) {
    textureStageCalls.push_back({"blend", mode, 0, {}});
    return 7;
}
int recBeginRenderToTexture(int n, int flags) {
    textureStageCalls.push_back({"begin", n, flags, {}});
    return 1;
}
int recEndRenderToTexture() {
    textureStageCalls.push_back({"end", 0, 0, {}});
    return 1;
}
int recCopyBackBuffer(int n, int blend, float x0, float y0, float x1, float y1) {
    textureStageCalls.push_back({"copy", n, blend, {x0, y0, x1, y1}});
    return 1;
}

int recSelectRenderTexture(int n, int stage) {
    textureStageCalls.push_back({"selectRender", n, stage, {}});
    return 1;
}
std::vector<SD3DTLVertex> drawnVertices;
std::vector<uint16_t> drawnIndices;
int drawnFlags = 0, drawnBlend = 0;
// Vertices and indices are copied because the caller's arrays need only live during the call. The
// blend flag is sampled here as well, since it is put back before the test regains control.
int recPolyListD3DTL(const SD3DTLVertex* v, int vertexCount, const uint16_t* indices, int triangleCount, int flags) {
    textureStageCalls.push_back({"draw", vertexCount, triangleCount, {}});
    drawnVertices.assign(v, v + vertexCount);
    drawnIndices.assign(indices, indices + 3 * triangleCount);
    drawnFlags = flags;
    drawnBlend = CMini3D::blendFlag;
    return 1;
}

int count(const char* what) {
    int n = 0;
    for (const SCall& c : textureStageCalls) {
        n += c.what == what;
    }
    return n;
}

class TextureStagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        String error;
        loadDLL(error);
        APImode = 1;
        // A table of this size is full once four textures are cached, which the slot reuse test
        // needs to force an eviction.
        initTexture(5);
        mDisc = std::make_unique<CTempDisc>();
        for (const char* name : {"white", "_swatch_gray_000", "a", "b", "c", "d"}) {
            // The first letter of the name fills the top byte of each pixel, so "a" (0x61) gives
            // 0x610000FF and the images differ by name.
            mDisc->add(std::string("art/") + name + ".tex",
                       makeTexFile(3, {makeTestImage(8, 8, [&](int, int) { return uint32_t(name[0]) << 24 | 0xFF; })}));
        }
        mDisc->mount();
        pAPIDLLselectTexture = recSelectTexture;
        pAPIDLLdisableTextureStage = recDisableStage;
        pAPIDLLsetTextureTransform = recTextureTransform;
        pAPIDLLsetMultiTextureBlend = recMultiTextureBlend;
        pAPIDLLbeginRenderToTexture = recBeginRenderToTexture;
        pAPIDLLendRenderToTexture = recEndRenderToTexture;
        pAPIDLLcopyBackBufferToRenderTexture = recCopyBackBuffer;
        CMini3D::resetTextureCache();
        textureStageCalls.clear();
    }
    void TearDown() override {
        killTexture();
        mDisc.reset();
        unloadDLL();
        APIDLLresetTextureCache();
        APImode = 0;
        // These statics outlive the fixture. An open bracket or a remembered blend mode would
        // change what the next test sees.
        CMini3D::renderToTextureFlag = 0;
        CMini3D::mtb = EMultiTextureBlend{0};
        CMini3D::textureTransformActive = 1;
    }
    // A failed ASSERT_TRUE returns from this helper only, so the calling test carries on after the
    // failure is recorded.
    static void cache(textureStruct& h) {
        String error;
        CStrList messages;
        ASSERT_TRUE(CMini3D::cacheTexture(&h, error, messages)) << static_cast<const char*>(error);
    }
    // Declared before the disc, so it is destroyed after it.
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
};

TEST_F(TextureStagesTest, SelectionReachesTheBackEndOncePerStage) {
    textureStruct a = handleOf("a");
    cache(a);
    // Set after caching, so a stamp of 42 on the slot can only come from the selection.
    gTextureFrame = 42;
    CMini3D::texture(&a, ETextureStage(0));
    CMini3D::texture(&a, ETextureStage(0));
    ASSERT_EQ(count("select"), 1);
    EXPECT_EQ(textureStageCalls[0].a, slotList[a.slot].backEndTexture);
    EXPECT_EQ(slotList[a.slot].lastUsedFrame, 42);
    CMini3D::texture(&a, ETextureStage(12));
    EXPECT_EQ(count("select"), 2) << "another stage";
    // Stage 0 still shows the same texture, so without the cleared memo the next selection would
    // be swallowed and the count would stay at 2.
    CMini3D::createSpecialTextures();
    CMini3D::texture(&a, ETextureStage(0));
    EXPECT_EQ(count("select"), 3) << "special textures clear the memo";
    // Disabling must also forget the stage's texture, or selecting it again would leave the stage
    // off.
    CMini3D::disableTextureStage(ETextureStage(0));
    CMini3D::texture(&a, ETextureStage(0));
    EXPECT_EQ(count("select"), 4);
}

TEST_F(TextureStagesTest, BlackDisablesSpecularAndTenthStages) {
    CMini3D::cache2DTextures();
    // Each stage gets two identical selections. Stages 6 and 10 log one select and one disable,
    // stage 0 one select and no disable, so the memo covers the disabling too.
    for (int stage : {6, 10, 0}) {
        textureStageCalls.clear();
        CMini3D::selectBlackTexture(ETextureStage(stage));
        CMini3D::selectBlackTexture(ETextureStage(stage));
        EXPECT_EQ(count("select"), 1) << stage;
        EXPECT_EQ(count("disable"), stage == 0 ? 0 : 1) << stage;
    }
    textureStageCalls.clear();
    // Stage 6 still has black from the loop. White brings no disable, so the switch depends on the
    // texture as well as the stage.
    CMini3D::selectWhiteTexture(ETextureStage(6));
    EXPECT_EQ(count("disable"), 0);
}

TEST_F(TextureStagesTest, HandleOfAReusedSlotSelectsItsOwnTexture) {
    textureStruct a = handleOf("a"), b = handleOf("b"), c = handleOf("c"), d = handleOf("d");
    cache(a);
    cache(b);
    cache(c);
    cache(d);
    gTextureFrame = 10;
    // The four loaded textures occupy slots 1 to 4. Stamping them with the current frame and then
    // ageing only a's slot makes that slot the one to give away.
    for (int i = 1; i < 5; ++i) {
        slotList[i].lastUsedFrame = 10;
    }
    slotList[a.slot].lastUsedFrame = 0;
    textureStruct white = handleOf("white");
    cache(white);
    ASSERT_EQ(white.slot, a.slot) << "the full table gave a's slot away";
    // Kept aside because selecting through the handle rewrites a.slot.
    const int stale = a.slot;
    // Now b's slot is the oldest and white's is current, so reloading a has somewhere to go other
    // than its former slot.
    slotList[white.slot].lastUsedFrame = 10;
    slotList[b.slot].lastUsedFrame = 0;
    // The handle still carries the number of a slot now named "white". The selection has to notice
    // the mismatch and load a again, or white would be drawn in its place.
    CMini3D::texture(&a, ETextureStage(0));
    EXPECT_NE(a.slot, stale);
    EXPECT_STREQ(slotList[a.slot].name, "a");
    EXPECT_STREQ(slotList[stale].name, "white") << "the other name keeps its slot";
    ASSERT_EQ(count("select"), 1);
    EXPECT_EQ(textureStageCalls[0].a, slotList[a.slot].backEndTexture);
}

TEST_F(TextureStagesTest, FatalSelections) {
    textureStruct never = handleOf("never");
    EXPECT_DEATH(CMini3D::texture(&never, ETextureStage(0)),
                 "Texture 'never' was selected for rendering without being cached");
    textureStruct s = handleOf("s");
    SAPITextureFormat f{3, 8, 8, 0, 0, 0, 0};
    String error;
    CStrList messages;
    // Only the header is registered, with no pixels behind it, which is a different failure from a
    // handle that was never cached.
    CMini3D::cacheTextureHeader(&f, &s, error, messages);
    EXPECT_DEATH(CMini3D::texture(&s, ETextureStage(0)), "Streamiing Texture 's' was selected");
}

TEST_F(TextureStagesTest, RenderToTextureBrackets) {
    CMini3D::beginRenderToTexture(1, 2);
    ASSERT_EQ(count("begin"), 1);
    EXPECT_EQ(textureStageCalls[0].a, 1);
    EXPECT_EQ(textureStageCalls[0].b, 2);
    // A death test runs its statement in a child process, so the bracket opened above stays open
    // here and still has to be closed.
    EXPECT_DEATH(CMini3D::beginRenderToTexture(0, 0), "CMini3D::beginRenderToTexture - Already doing it");
    EXPECT_DEATH(CMini3D::selectRenderTexture(1, ETextureStage(0)), "Selecting render texture 1 and rendering to it");
    CMini3D::endRenderToTexture();
    EXPECT_EQ(count("end"), 1);
    EXPECT_DEATH(CMini3D::endRenderToTexture(), "CMini3D::endRenderToTexture - Wasn't doing it");
    // The bracket is closed by now, so the missing entry point is what stops the call. SetUp
    // installs the recorder again for the next test.
    pAPIDLLbeginRenderToTexture = nullptr;
    EXPECT_DEATH(CMini3D::beginRenderToTexture(0, 0), "Need DX8 driver to render to texture");
}

TEST_F(TextureStagesTest, ARenderTextureDrawnToTheScreenIsA256SquareAtTheTopLeft) {
    pAPIDLLselectRenderTexture = recSelectRenderTexture;
    pAPIDLLpolyListD3DTL = recPolyListD3DTL;
    pAPIDLLsetTransform = nullptr;
    const int savedPoly = CMini3D::polyFlag, savedBlend = CMini3D::blendFlag;
    // Both values are non-zero so that restoring them can be observed, and 0x21 has neither of the
    // 0xC0 bits, so those bits in the draw must come from the function itself.
    CMini3D::polyFlag = 0x21;
    CMini3D::blendFlag = 1;
    CMini3D::renderRenderTextureToScreen(2);
    ASSERT_EQ(count("selectRender"), 1);
    EXPECT_EQ(textureStageCalls[0].a, 2);
    EXPECT_EQ(textureStageCalls[0].b, 0) << "stage 0";
    ASSERT_EQ(count("draw"), 1);
    // Two triangles share the diagonal from corner 0 to corner 2.
    EXPECT_EQ(drawnIndices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(drawnVertices.size(), 4u);
    // Each row is sx, sy, u, v, going round from the top left, with u and v equal to the position
    // divided by 256.
    const float corners[4][4] = {{0, 0, 0, 0}, {256, 0, 1, 0}, {256, 256, 1, 1}, {0, 256, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        const SD3DTLVertex& v = drawnVertices[size_t(i)];
        EXPECT_EQ(v.sx, corners[i][0]) << i;
        EXPECT_EQ(v.sy, corners[i][1]) << i;
        EXPECT_EQ(v.u, corners[i][2]) << i;
        EXPECT_EQ(v.v, corners[i][3]) << i;
        EXPECT_EQ(v.sz, 1.0f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
        EXPECT_EQ(v.specular, 0u);
    }
    EXPECT_EQ(drawnFlags & 0xC0, 0xC0) << "depth test and write";
    // Zero during the draw although the flag is 1 before and after it.
    EXPECT_EQ(drawnBlend, 0);
    EXPECT_EQ(CMini3D::polyFlag, 0x21) << "restored";
    EXPECT_EQ(CMini3D::blendFlag, 1) << "restored";
    CMini3D::polyFlag = savedPoly;
    CMini3D::blendFlag = savedBlend;
    // Drawing to the screen goes through the same check as a direct selection, so a texture cannot
    // be read while it is the render target.
    CMini3D::beginRenderToTexture(2, 0);
    EXPECT_DEATH(CMini3D::renderRenderTextureToScreen(2), "Selecting render texture 2 and rendering to it");
    CMini3D::endRenderToTexture();
}

TEST_F(TextureStagesTest, TransformsBlendAndWindowCopies) {
    // With a transform marked active, the first null matrix is sent on. The repeat finds nothing
    // left to switch off and is dropped.
    CMini3D::textureTransformActive = 1;
    CMini3D::setTextureTransform(nullptr, -1);
    CMini3D::setTextureTransform(nullptr, -1);
    EXPECT_EQ(count("transform"), 1);
    float m[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    CMini3D::setTextureTransform(m, -1);
    EXPECT_EQ(textureStageCalls.back().b, 0) << "a negative stage is stage 0";
    EXPECT_EQ(CMini3D::textureTransformActive, 1);

    textureStageCalls.clear();
    EXPECT_EQ(CMini3D::setMultiTextureBlend(EMultiTextureBlend(3)), 7);
    EXPECT_EQ(CMini3D::setMultiTextureBlend(EMultiTextureBlend(3)), 0);
    EXPECT_EQ(count("blend"), 1);

    CMini3D::winX1 = 10;
    CMini3D::winY1 = 20;
    CMini3D::winX2 = 300;
    CMini3D::winY2 = 200;
    textureStageCalls.clear();
    // Four zero coordinates stand for the whole window, so the corners become 10, 20, 300, 200.
    // One non-zero coordinate, as in the next call, is enough for the rectangle to pass unchanged,
    // even with no height.
    CMini3D::copyBackBufferToRenderTexture(2, 0, 0, 0, 0, EMultiTextureBlend(1));
    CMini3D::copyBackBufferToRenderTexture(2, 0, 0, 5, 0, EMultiTextureBlend(1));
    ASSERT_EQ(textureStageCalls.size(), 2u);
    EXPECT_EQ(textureStageCalls[0].f[0], 10);
    EXPECT_EQ(textureStageCalls[0].f[3], 200);
    EXPECT_EQ(textureStageCalls[1].f[2], 5);
    EXPECT_EQ(textureStageCalls[1].f[3], 0);
}

} // namespace
