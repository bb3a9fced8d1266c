// Render targets: the records made from the requests (sizes, types, the shared pool, the limit of
// four requests), freeing, selection onto stages, drawing into them and copying the screen into
// them (pictures read back from the frame buffer), the glow strength and colour writes.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_format.h"
#include "engine/render/vertex_types.h"
#include "platform/gx/gx.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class RenderTargetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The copy texture follows the screen's size: these tests take the 640 x 480 frame buffer
        // of the default settings, whatever mode an earlier test left the back end in.
        if (backEndIsUp() && screenSizeY != 480.0f) {
            resetBackEndUnderVirtualTime();
        }
        setUpTexturedScene();
        gSpecialTextures.clear();
        setChannelStatus(DEBUG_CHANNEL_GENERAL, CHANNEL_STATUS_PRINT);
    }
    void TearDown() override {
        APIDLLfreeSpecialTextures();
        gSpecialTextures.clear();
        resetTextureStages();
        resetDebugChannels();
    }
};

TEST_F(RenderTargetsTest, NoRequestsMakeNothingAndRefuseEverything) {
    APIDLLcreateSpecialTextures();
    EXPECT_EQ(renderTextureCount, 0);
    EXPECT_EQ(renderTexturePoolPtr, nullptr);
    EXPECT_EQ(APIDLLselectRenderTexture(0, 0), 0);
    EXPECT_EQ(APIDLLbeginRenderToTexture(0, 0), 0);
    EXPECT_EQ(APIDLLcopyBackBufferToRenderTexture(0, 0, 0, 0, 10, 10), 0);
}

TEST_F(RenderTargetsTest, RequestsMakeTheirTexturesAndTheSaveAndCopyTextures) {
    gSpecialTextures.request(256, 256, 0);
    gSpecialTextures.request(128, 64, 0);
    APIDLLcreateSpecialTextures();
    ASSERT_EQ(renderTextureCount, 4);
    EXPECT_EQ(frameBufferSaveTextureSlot, 2);
    EXPECT_EQ(frameBufferCopyTextureSlot, 3);
    const CTexture& save = renderTargetList[2];
    EXPECT_EQ(save.mWidth, 256);
    EXPECT_EQ(save.mHeight, 256);
    EXPECT_EQ(save.mType, eTextureType32Bit);
    EXPECT_EQ(renderTargetList[1].mWidth, 128);
    EXPECT_EQ(renderTargetList[1].mHeight, 64);
    EXPECT_EQ(renderTargetList[1].mType, eTextureType565);
    const CTexture& copy = renderTargetList[3];
    EXPECT_EQ(copy.mWidth, 512) << "320 rounded up";
    EXPECT_EQ(copy.mHeight, 256) << "240 rounded up";
    // One pool: the requests and the save texture one after the other, the copy over its start.
    uint8_t* pool = static_cast<uint8_t*>(renderTexturePoolPtr);
    EXPECT_EQ(renderTargetList[0].mTexels, pool);
    EXPECT_EQ(renderTargetList[1].mTexels, pool + 256 * 256 * 2);
    EXPECT_EQ(copy.mTexels, pool);
    EXPECT_EQ(save.mTexels, pool + copy.mDataSize) << "the copy texture never lies over the save texture";
    EXPECT_EQ(save.mDataSize, 256 * 256 * 4);

    EXPECT_EQ(APIDLLselectRenderTexture(1, 0), 1);
    EXPECT_EQ(desiredTexture[0], &renderTargetList[1]);
    for (int refused : {2, 3, -1}) {
        EXPECT_EQ(APIDLLselectRenderTexture(refused, 0), 0) << refused;
    }
    EXPECT_EQ(APIDLLselectRenderTexture(0, 2), 0) << "a stage without a texture map";
    EXPECT_EQ(APIDLLfreeSpecialTextures(), 0);
    EXPECT_EQ(desiredTexture[0], nullptr) << "no stage keeps a freed target";
    EXPECT_EQ(renderTextureCount, 0);
    EXPECT_EQ(renderTexturePoolPtr, nullptr);
}

TEST_F(RenderTargetsTest, MoreThanFourRequestsMakeTheFirstFourAndSaySoOnce) {
    for (int i = 0; i < 7; ++i) {
        gSpecialTextures.request(64 + 32 * i, 64, 0);
    }
    CReportCapture report;
    APIDLLcreateSpecialTextures();
    EXPECT_EQ(renderTextureCount, 6);
    EXPECT_EQ(renderTargetList[3].mWidth, 160);
    EXPECT_EQ(renderTargetList[4].mWidth, 160) << "the save texture covers the four made";
    const std::string& text = report.text();
    const size_t at = text.find("Only 4 of 7 render textures made");
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("Only 4 of", at + 1), std::string::npos);
}

TEST_F(RenderTargetsTest, BigRequestsPutTheSaveTextureAfterThem) {
    gSpecialTextures.request(512, 256, 0);
    gSpecialTextures.request(64, 64, 0);
    APIDLLcreateSpecialTextures();
    uint8_t* pool = static_cast<uint8_t*>(renderTexturePoolPtr);
    EXPECT_EQ(renderTargetList[frameBufferSaveTextureSlot].mTexels, pool + 512 * 256 * 2 + 64 * 64 * 2);
}

// Drawing through the back end over the whole virtual screen (640 x 480 frame-buffer pixels).
class RenderToTextureTest : public RenderTargetsTest {
  protected:
    void SetUp() override {
        RenderTargetsTest::SetUp();
        resetTextureStages();
        resetRenderStateMemory();
        forceZBufferOff = false;
        enableLighting = false;
        multiTextureBlendMode = 0;
        constantColor = GXColor{255, 255, 255, 255};
        GXSetCullMode(GX_CULL_NONE);
        APIDLLsetProjection(0, 1.0f, 1.0f, 1.0f, 8192.0f);
        scaleX = screenScaleX;
        scaleY = screenScaleY;
        APIDLLsetViewport(0, 0, PIXX, PIXY);
    }
    void TearDown() override {
        curRenderTextureSlot = -1;
        forceZBufferOff = false;
        resetRenderStateMemory();
        RenderTargetsTest::TearDown();
    }
    // A rectangle of one colour, in virtual-screen units of the current viewport.
    static void fill(float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b) {
        constantColor = GXColor{r, g, b, 255};
        setRenderStates(0, eWiiVertexColorTex, nullptr);
        renderQuad(x0, y0, x1, y1, 0.5f * zMax, 0, 0, 1, 1, nullptr);
        constantColor = GXColor{255, 255, 255, 255};
    }
    // Render texture n selected on stage 0 and drawn on a screen quad.
    static void drawRenderTexture(int n, float x0, float y0, float x1, float y1) {
        ASSERT_EQ(APIDLLselectRenderTexture(n, 0), 1);
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        SD3DTLVertex v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = SD3DTLVertex{xs[i], ys[i], 0.5f * zMax, 1.0f, 0xFFFFFFFFu, 0u, us[i], vs[i]};
        }
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        APIDLLpolyListD3DTL(v, 4, indices, 2, 0);
    }
    static std::vector<uint8_t> readFrame(int width, int height) {
        std::vector<uint8_t> rgb(size_t(width) * height * 3);
        GXHostReadEFB(rgb.data(), 0, 0, width, height);
        return rgb;
    }
    // The colour at a point of the virtual screen.
    static void expectColour(int x, int y, int r, int g, int b, const char* what) {
        const SRGBPixel p = readEFBPixel(int(float(x) * scaleX), int(float(y) * scaleY));
        EXPECT_NEAR(p.r, r, 8) << what << " at " << x << ", " << y;
        EXPECT_NEAR(p.g, g, 8) << what << " at " << x << ", " << y;
        EXPECT_NEAR(p.b, b, 8) << what << " at " << x << ", " << y;
    }
};

TEST_F(RenderToTextureTest, ASceneDrawnIntoATextureShowsOnAQuadAndTheFrameComesBack) {
    gSpecialTextures.request(64, 64, 0);
    gSpecialTextures.request(96, 32, 0);
    APIDLLcreateSpecialTextures();
    ASSERT_EQ(screenSizeX, 640.0f);
    // The frame: grey with a red block across the corner the render texture is drawn in.
    fill(0, 0, 320, 240, 60, 60, 60);
    fill(40, 20, 120, 100, 200, 0, 0);
    const std::vector<uint8_t> before = readFrame(160, 120);

    ASSERT_EQ(APIDLLbeginRenderToTexture(0, 0), 1);
    EXPECT_EQ(curRenderTextureSlot, 0);
    EXPECT_TRUE(forceZBufferOff);
    // The scene: blue with a green top-left quarter, in the texture's own pixels.
    fill(0, 0, 64, 64, 0, 0, 255);
    fill(0, 0, 32, 32, 0, 255, 0);
    // A screen-space draw inside the bracket keeps depth off for the draws after it.
    const uint16_t indices[3] = {0, 1, 2};
    SD3DTLVertex tiny[3] = {};
    APIDLLpolyListD3DTL(tiny, 3, indices, 1, 0);
    EXPECT_TRUE(forceZBufferOff);
    EXPECT_EQ(APIDLLendRenderToTexture(), 1);
    EXPECT_EQ(curRenderTextureSlot, -1);
    EXPECT_FALSE(forceZBufferOff);
    EXPECT_EQ(scaleX, screenScaleX);
    EXPECT_EQ(pixelsX, int(screenSizeX)) << "the viewport is the whole screen again";

    const std::vector<uint8_t> after = readFrame(160, 120);
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        differing += std::abs(int(before[i]) - int(after[i])) > 1;
    }
    EXPECT_EQ(differing, 0) << "the frame around the render texture is restored";

    drawRenderTexture(0, 200, 100, 264, 164);
    expectColour(208, 108, 0, 255, 0, "the scene's green quarter");
    expectColour(256, 108, 0, 0, 255, "the scene's blue");
    expectColour(220, 156, 0, 0, 255, "the scene's blue");
    expectColour(190, 100, 60, 60, 60, "the frame beside the quad");
}

TEST_F(RenderToTextureTest, TheEndClearsTheDrawingAreaAndBringsBackOnlyTheFramesColours) {
    gSpecialTextures.request(64, 64, 0);
    APIDLLcreateSpecialTextures();
    GXSetCopyClear(GXColor{0, 0, 90, 255}, 0xFFFFFF);
    // A near red block over the corner the texture is drawn in writes its depth.
    fill(0, 0, 320, 240, 60, 60, 60);
    constantColor = GXColor{200, 0, 0, 255};
    setRenderStates(kRenderDepthTest | kRenderDepthWrite, eWiiVertexColorTex, nullptr);
    renderQuad(0, 0, 100, 100, 0.25f * zMax, 0, 0, 1, 1, nullptr);
    constantColor = GXColor{255, 255, 255, 255};
    const uint32_t nearDepth = GXHostReadDepth(8, 8);
    ASSERT_LT(nearDepth, 0xFFFFFFu);
    ASSERT_EQ(APIDLLbeginRenderToTexture(0, 0), 1);
    fill(0, 0, 64, 64, 0, 255, 0);
    ASSERT_EQ(APIDLLendRenderToTexture(), 1);
    // The copy cleared the area to the copy-clear depth; the saved frame came back in colour.
    EXPECT_EQ(GXHostReadDepth(8, 8), 0xFFFFFFu) << "inside the drawing area";
    EXPECT_EQ(GXHostReadDepth(60, 60), 0xFFFFFFu) << "inside the drawing area";
    EXPECT_EQ(GXHostReadDepth(90, 90), nearDepth) << "beside the drawing area";
    expectColour(8, 8, 200, 0, 0, "the frame inside the drawing area");
    // The texture holds what was drawn, not what the clear left.
    drawRenderTexture(0, 200, 100, 264, 164);
    expectColour(232, 132, 0, 255, 0, "the texture's scene");
    // So a farther green block drawn over the corner now shows inside the area only: the frame's
    // passes draw what must stay behind its depth before a render texture is drawn.
    constantColor = GXColor{0, 200, 0, 255};
    setRenderStates(kRenderDepthTest | kRenderDepthWrite, eWiiVertexColorTex, nullptr);
    renderQuad(0, 0, 100, 100, 0.75f * zMax, 0, 0, 1, 1, nullptr);
    constantColor = GXColor{255, 255, 255, 255};
    expectColour(8, 8, 0, 200, 0, "the far block inside the drawing area");
    expectColour(90, 90, 200, 0, 0, "the near block beside the drawing area");
}

TEST_F(RenderToTextureTest, KeepingTheImageDrawsItFirstAndDepthIsOnlyReported) {
    gSpecialTextures.request(32, 32, 0);
    APIDLLcreateSpecialTextures();
    ASSERT_EQ(APIDLLbeginRenderToTexture(0, 0), 1);
    fill(0, 0, 32, 32, 255, 255, 0);
    APIDLLendRenderToTexture();
    CReportCapture report;
    ASSERT_EQ(APIDLLbeginRenderToTexture(0, 3), 1);
    debugPrint("\n"); // the message has no line end of its own
    EXPECT_NE(report.text().find("Wii render textures can't currently support zbuffering!"), std::string::npos);
    expectColour(8, 8, 255, 255, 0, "the kept image in the drawing area");
    fill(16, 0, 32, 32, 0, 0, 255);
    APIDLLendRenderToTexture();
    fill(0, 0, 320, 240, 0, 0, 0);
    drawRenderTexture(0, 100, 100, 132, 132);
    expectColour(104, 116, 255, 255, 0, "the kept half");
    expectColour(126, 116, 0, 0, 255, "the half drawn over it");
    EXPECT_EQ(APIDLLendRenderToTexture(), 1) << "an end without a begin does nothing";
}

TEST_F(RenderToTextureTest, ACopiedScreenAreaFillsTheWholeTexture) {
    gSpecialTextures.request(64, 64, 0);
    APIDLLcreateSpecialTextures();
    // Areas at the corner where the frame is saved while the copy is drawn, and elsewhere; each
    // split into red left and green right, white just outside.
    struct SArea {
        float x0, y0, x1, y1;
    };
    for (const SArea& a : {SArea{0, 0, 200, 160}, SArea{320, 240, 520, 400}}) {
        fill(0, 0, 640, 480, 0, 0, 0);
        fill(a.x0, a.y0, a.x1 + 20, a.y1 + 20, 255, 255, 255);
        const float middle = (a.x0 + a.x1) / 2;
        fill(a.x0, a.y0, middle, a.y1, 255, 0, 0);
        fill(middle, a.y0, a.x1, a.y1, 0, 255, 0);
        EXPECT_EQ(APIDLLcopyBackBufferToRenderTexture(0, 0, a.x0, a.y0, a.x1, a.y1), 1);
        EXPECT_EQ(curRenderTextureSlot, -1);
        expectColour(int(a.x0) + 10, int(a.y0) + 10, 255, 0, 0, "the screen is as it was");
        expectColour(int(a.x1) - 10, int(a.y0) + 10, 0, 255, 0, "the screen is as it was");
        drawRenderTexture(0, 560, 0, 624, 64);
        for (int y : {4, 12, 24, 40, 60}) {
            expectColour(566, y, 255, 0, 0, "the area's left half");
            expectColour(618, y, 0, 255, 0, "the area's right half");
        }
    }
}

TEST_F(RenderTargetsTest, GlowIsClamped) {
    struct SCase {
        float strength;
        int glow;
    } cases[] = {{1.5f, 255}, {-1.0f, 0}, {0.5f, 127}};
    for (const SCase& c : cases) {
        EXPECT_EQ(APIDLLsetGlow(c.strength), 1);
        EXPECT_EQ(glowStrength, c.glow) << c.strength;
    }
}

TEST_F(RenderTargetsTest, SomeColourChannelsCannotBeSwitchedOffAlone) {
    CReportCapture report;
    APIDLLsetColorWriteEnable(0xF);
    APIDLLsetColorWriteEnable(0x1);
    EXPECT_EQ(report.text(), "");
    APIDLLsetColorWriteEnable(0x3);
    EXPECT_NE(report.text().find("APIDLLsetColorWriteEnable - can't disable individual color channels!\n"),
              std::string::npos);
    APIDLLsetColorWriteEnable(0x1);
}

} // namespace
