// The game overlay batch: images sized from their textures, texts placed by their anchors (and
// over-long ones cut or, in the 0.8 build, replaced by an error text),
// outlines as nine records in order, texts of string ids, and the frame's drawing: texts held
// by the fonts until their flush, images drawn at once, and nothing left for the next frame.
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/language_str_map.h"
#include "tests/support/quad_catcher.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

class VelbinOverlayTest : public ::testing::Test {
  protected:
    VelbinOverlayTest() : mScene(256, 256) {
        mScene.disc.add("art/box.tex", makeTexFile(3, {makeTestImage(32, 16, [](int, int) { return 0xFFFFFFFFu; })}));
        mScene.disc.mount();
        mTexture.setName("box.tga");
        String error;
        CStrList messages;
        EXPECT_TRUE(CMini3D::cacheTexture(&mTexture, error, messages)) << static_cast<const char*>(error);
        gVelbinOverlay->init();
    }
    ~VelbinOverlayTest() override {
        gVelbinOverlay->init();
        Velbin::Text.kill();
    }
    CUiTestScene mScene;
    textureStruct mTexture;
};

TEST_F(VelbinOverlayTest, AQuadOfNegativeSizeTakesItsTexturesSize) {
    CHUDPoly quad;
    quad.texture = &mTexture;
    quad.x = 10.0f;
    quad.y = 20.0f;
    quad.width = -1.0f;
    quad.height = 20.0f;
    EXPECT_EQ(gVelbinOverlay->addImage(quad), 0);
    EXPECT_EQ(quad.width, 32.0f) << "the caller's quad as well";
    EXPECT_EQ(quad.height, 20.0f);
    quad.height = -5.0f;
    EXPECT_EQ(gVelbinOverlay->addImage(quad), 1);
    EXPECT_EQ(gVelbinOverlay->mImages[1].height, 16.0f);

    CQuadListCatcher catcher;
    gVelbinOverlay->render();
    ASSERT_EQ(catcher.screenLists.size(), 2u);
    const auto& v = catcher.screenLists[0];
    float left = v[0].sx, right = v[0].sx, top = v[0].sy, bottom = v[0].sy;
    for (const SD3DTLVertex& p : v) {
        left = std::min(left, p.sx);
        right = std::max(right, p.sx);
        top = std::min(top, p.sy);
        bottom = std::max(bottom, p.sy);
    }
    EXPECT_FLOAT_EQ(right - left, 32.0f);
    EXPECT_FLOAT_EQ(bottom - top, 20.0f);
    EXPECT_FLOAT_EQ(left, 10.0f);
}

TEST_F(VelbinOverlayTest, AnchorsMoveTheTextByItsMeasure) {
    // Ten glyphs: 100 wide; the tallest glyph is 20 at scale 1 (size 12).
    const char* text = "abcdefghij";
    struct Case {
        unsigned anchor;
        float x, y;
    } cases[] = {
        {17, 320, 240}, // top left: as given
        {34, 270, 230}, // centre
        {18, 270, 240},          {20, 220, 240}, {33, 320, 230}, {36, 220, 230},
        {65, 320, 220},          {66, 270, 220}, {68, 220, 220}, {21, 320, 240}, // left cancels right
        {2 | 64 | 16, 270, 240},                                                 // top cancels bottom
    };
    for (const Case& c : cases) {
        gVelbinOverlay->init();
        gVelbinOverlay->addUnlocalizedText(&mScene.font, text, 320.0f, 240.0f, 0xFF00FF00u, 0x11u, 12.0f,
                                           EAnchorPoint(c.anchor));
        ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 1);
        const SOverlayText& t = gVelbinOverlay->mTexts[0];
        EXPECT_FLOAT_EQ(t.x, c.x) << c.anchor;
        EXPECT_FLOAT_EQ(t.y, c.y) << c.anchor;
        EXPECT_EQ(t.colour2, 0x11u);
        EXPECT_EQ(t.size, 12.0f);
    }
    // Measured at the text's own size: at 6 the text is half as wide; the font is put back.
    mScene.font.setScale(1.0f);
    const float scale = mScene.font.scale;
    gVelbinOverlay->init();
    gVelbinOverlay->addUnlocalizedText(&mScene.font, text, 320.0f, 240.0f, 0, 0, 6.0f, eAnchorCentre);
    EXPECT_FLOAT_EQ(gVelbinOverlay->mTexts[0].x, 295.0f);
    EXPECT_EQ(mScene.font.scale, scale);
    // Over-long texts: the release cuts them to 1,023 bytes; the 0.8 build keeps up to 1,024
    // and shows an error text for anything longer.
    const std::string error = "! ERROR: String larger than buffer !";
    const struct {
        size_t length;
        std::string kept[3]; // by ERevision: release, interim, early
    } lengths[] = {
        {1023, {std::string(1023, 'a'), std::string(1023, 'a'), std::string(1023, 'a')}},
        {1024, {std::string(1023, 'a'), std::string(1023, 'a'), std::string(1024, 'a')}},
        {1025, {std::string(1023, 'a'), std::string(1023, 'a'), error}},
        {2000, {std::string(1023, 'a'), std::string(1023, 'a'), error}},
    };
    for (const auto& c : lengths) {
        gVelbinOverlay->init();
        const std::string longText(c.length, 'a');
        gVelbinOverlay->addUnlocalizedText(&mScene.font, longText.c_str(), 0, 0, 0, 0, 0, eAnchorTopLeft);
        EXPECT_EQ(std::string(gVelbinOverlay->mTexts[0].text), c.kept[int(gBuildRevision)]) << c.length;
    }
}

TEST_F(VelbinOverlayTest, AnOutlineIsEightRecordsAroundTheTextInTheirOrder) {
    gVelbinOverlay->addUnlocalizedTextWithShadow(&mScene.font, "x", 50.0f, 60.0f, 0xFFFFFFFFu, 0, 12.0f, eAnchorTopLeft,
                                                 2);
    ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 1) << "shadow colour 0: the text alone";
    gVelbinOverlay->init();
    gVelbinOverlay->addUnlocalizedTextWithShadow(&mScene.font, "x", 50.0f, 60.0f, 0xFFFFFFFFu, 0xFF0000FFu, 12.0f,
                                                 eAnchorTopLeft, 3);
    ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 9);
    const float offsets[9][2] = {{3, 0}, {3, 3}, {0, 3}, {-3, 3}, {-3, 0}, {-3, -3}, {0, -3}, {3, -3}, {0, 0}};
    for (int i = 0; i < 9; ++i) {
        const SOverlayText& t = gVelbinOverlay->mTexts[i];
        EXPECT_FLOAT_EQ(t.x, 50.0f + offsets[i][0]) << i;
        EXPECT_FLOAT_EQ(t.y, 60.0f + offsets[i][1]) << i;
        EXPECT_EQ(t.colour, i < 8 ? 0xFF0000FFu : 0xFFFFFFFFu) << i;
        EXPECT_EQ(t.colour2, 0u);
    }
}

TEST_F(VelbinOverlayTest, AStringIdQueuesItsTranslatedTextInItsFont) {
    STestStringMap english;
    english.strings = {{"STR_HI", "hi"}, {"STR_BYE", "bye"}};
    mScene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    mScene.disc.mount();
    ASSERT_TRUE(Velbin::Text.init());
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mScene.font);
    gVelbinOverlay->addText(1, 10.0f, 20.0f, 0xFFFFFFFFu, 0xFF000000u, 12.0f, eAnchorTopLeft, 2);
    ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 9);
    EXPECT_STREQ(gVelbinOverlay->mTexts[8].text, "bye");
    EXPECT_EQ(gVelbinOverlay->mTexts[8].font, &mScene.font);
    // An id without a font queues nothing: there is nothing to draw it with.
    gVelbinOverlay->init();
    gVelbinOverlay->addText(7, 10.0f, 20.0f, 0xFFFFFFFFu, 0xFF000000u, 12.0f, eAnchorTopLeft, 2);
    EXPECT_EQ(gVelbinOverlay->mTexts.mCount, 0);
}

TEST_F(VelbinOverlayTest, AFramesQueueIsDrawnOnceTextsAfterTheImagesAndThenEmptied) {
    CHUDPoly quad;
    quad.texture = &mTexture;
    quad.width = quad.height = 10.0f;
    gVelbinOverlay->addImage(quad);
    gVelbinOverlay->addUnlocalizedText(&mScene.font, "ab", 5.0f, 5.0f, 0xFF00FF00u, 0, 0.0f, eAnchorTopLeft);
    gVelbinOverlay->addUnlocalizedText(&mScene.font, "ab", 5.0f, 50.0f, 0xFF00FF00u, 0, 6.0f, eAnchorTopLeft);
    mScene.font.setFontSize(12.0f);
    const float scale = mScene.font.scale;
    const int allocated = gVelbinOverlay->mTexts.mAllocated;
    CQuadListCatcher catcher;
    gVelbinOverlay->render();
    ASSERT_EQ(catcher.screenLists.size(), 1u) << "the image at once; the texts wait for the font flush";
    EXPECT_EQ(catcher.screenLists[0].size(), 4u);
    EXPECT_EQ(mScene.font.scale, scale) << "a text's own size is put back";
    flushAllFonts();
    ASSERT_EQ(catcher.screenLists.size(), 2u);
    const auto& glyphs = catcher.screenLists[1];
    ASSERT_EQ(glyphs.size(), 16u) << "both texts, four glyphs";
    EXPECT_FLOAT_EQ(glyphs[1].sx - glyphs[0].sx, 10.0f) << "size 0: at the font's current size";
    EXPECT_FLOAT_EQ(glyphs[9].sx - glyphs[8].sx, 5.0f) << "size 6: half";
    EXPECT_EQ(gVelbinOverlay->mTexts.mCount, 0);
    EXPECT_EQ(gVelbinOverlay->mImages.mCount, 0);
    EXPECT_EQ(gVelbinOverlay->mTexts.mAllocated, allocated) << "the storage stays for the next frame";

    catcher.screenLists.clear();
    gVelbinOverlay->render();
    flushAllFonts();
    EXPECT_TRUE(catcher.screenLists.empty()) << "nothing of the last frame in the next";
}

// A texture that fails to load stops the program unless the texture failure hook recovers; a
// recovered texture is still not loaded, and selecting it would stop: the image is left out.
TEST_F(VelbinOverlayTest, AnImageWhoseTextureIsNotLoadedIsLeftOut) {
    const TextureFailHook saved = gTextureFailHook;
    gTextureFailHook = [](textureStruct*, String&, CStrList&) { return 1; };
    textureStruct missing;
    missing.setName("missing.tga");
    CHUDPoly quad;
    quad.texture = &missing;
    quad.width = quad.height = 10.0f;
    gVelbinOverlay->addImage(quad);
    CQuadListCatcher catcher;
    gVelbinOverlay->render();
    gTextureFailHook = saved;
    EXPECT_TRUE(catcher.screenLists.empty());
    EXPECT_EQ(gVelbinOverlay->mImages.mCount, 0);
}

} // namespace
