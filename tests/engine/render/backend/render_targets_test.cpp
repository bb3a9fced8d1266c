// Render targets: the records made from the requests (sizes, types, the shared pool, the limit of
// four requests), freeing, selection onto stages, the glow strength and colour writes.
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/texture.h"
#include "engine/render/texture_format.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class RenderTargetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The copy texture follows the screen: bring the back end up in the default mode even
        // when an earlier test left it up in another.
        resetBackEndUnderVirtualTime();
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
    EXPECT_EQ(save.mTexels, pool + 256 * 256 * 2 + 128 * 64 * 2);
    EXPECT_EQ(copy.mTexels, pool);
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
