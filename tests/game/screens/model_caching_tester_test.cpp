// The 0.8 main menu's model and texture caching tester on written files: the three toggles, the
// reference count of the texture's slot in green or red with its picture, the status of the
// three objects, and the latched success flag that makes every caching after a failure read as
// failed.
#include "engine/render/texture.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/screens/model_caching_tester.h"
#include "game/screens/velbin_overlay.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class ModelCachingTesterTest : public ::testing::Test {
  protected:
    ModelCachingTesterTest() : mScene(640, 480), mSavedFont(gRomanFont) {
        gRomanFont = &mScene.font;
        mScene.disc.add("art/BossSkyFokkerBombDiff.tex",
                        makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF8040FFu; })}));
        gVelbinOverlay->init();
    }
    ~ModelCachingTesterTest() override {
        gVelbinOverlay->init();
        gRomanFont = mSavedFont;
    }
    void addStillModel() {
        SModelDesc model;
        model.materials = {SMaterialDesc{"", VelbinModelCachingTester::kTextureName, 0, 0}};
        model.parts = {quadPart("front", 0, -1.0f, -1.0f, 1.0f, 1.0f, 0.0f)};
        mScene.disc.add("models/BossSkyFokkerBomb.smb", writeModelFile(model));
    }
    // One update; the overlay holds only what it queued.
    void step(VelbinModelCachingTester& tester, bool still, bool animated, bool texture) {
        gVelbinOverlay->init();
        tester.update(still, animated, texture);
    }
    static std::string text(int i) { return gVelbinOverlay->mTexts[i].text; }
    static std::string status(bool still, bool animated, bool texture) {
        auto yn = [](bool b) { return b ? "Y" : "N"; };
        return std::string("Non animated is loaded: ") + yn(still) + "\n\n\n\nAnimated is loaded: " + yn(animated) +
               "\n\n\n\nUI Texture is loaded: " + yn(texture);
    }

    CUiTestScene mScene;
    CBitFont* mSavedFont;
};

TEST_F(ModelCachingTesterTest, TheTogglesLoadAndFreeAndTheSlotShowsItsReferences) {
    addStillModel();
    mScene.disc.mount();
    VelbinModelCachingTester tester;
    step(tester, false, false, false);
    EXPECT_TRUE(tester.alreadySetNames);
    EXPECT_STREQ(tester.animatedModel.getModelName(), "CharacterBossFokkerBomb.dfm");
    EXPECT_STREQ(tester.uiTexture.name, "BossSkyFokkerBombDiff.tga");
    EXPECT_STREQ(tester.isLoadedTester.name, "BossSkyFokkerBombDiff.tga");
    ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 2);
    EXPECT_EQ(text(0), "Loaded 0 times");
    EXPECT_EQ(gVelbinOverlay->mTexts[0].colour, 0xFFFF0000u) << "red while not loaded";
    EXPECT_EQ(gVelbinOverlay->mImages.mCount, 0);
    EXPECT_EQ(text(1), status(false, false, false));

    // The texture's toggle; the picture's handle takes a reference of its own when first shown.
    struct Step {
        const char* what;
        bool textureLoaded;
        const char* shown;
    } const steps[] = {
        {"cached", true, "Loaded 1 times"},
        {"released", false, "Loaded 1 times"},
        {"cached again", true, "Loaded 2 times"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        step(tester, false, false, true);
        EXPECT_EQ(tester.uiTextureIsLoaded, s.textureLoaded);
        ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 2);
        EXPECT_EQ(text(0), s.shown);
        EXPECT_EQ(gVelbinOverlay->mTexts[0].colour, 0xFF00FF00u) << "green: the slot holds the texture";
        ASSERT_EQ(gVelbinOverlay->mImages.mCount, 1);
        EXPECT_EQ(gVelbinOverlay->mImages[0].texture, &tester.isLoadedTester);
        EXPECT_EQ(text(1), status(false, false, s.textureLoaded));
    }
    // Looking the slot up by name adds no reference.
    const int references = slotList[tester.findTesterSlot()].referenceCount;
    step(tester, false, false, false);
    step(tester, false, false, false);
    EXPECT_EQ(slotList[tester.findTesterSlot()].referenceCount, references);
    // The still model loads and frees.
    for (bool loaded : {true, false}) {
        step(tester, true, false, false);
        EXPECT_EQ(tester.nonAnimatedModelIsLoaded, loaded);
        EXPECT_EQ(tester.nonAnimatedModel.getPartCount(), loaded ? 1 : 0);
        EXPECT_EQ(text(1), status(loaded, false, true));
    }
    EXPECT_TRUE(tester.loadedOk);
}

TEST_F(ModelCachingTesterTest, AfterOneFailureEveryCachingReadsAsFailed) {
    mScene.disc.mount(); // the texture but neither model
    VelbinModelCachingTester tester;
    step(tester, true, false, false);
    EXPECT_FALSE(tester.nonAnimatedModelIsLoaded);
    EXPECT_FALSE(tester.loadedOk);
    step(tester, false, true, true);
    EXPECT_FALSE(tester.animatedModelIsLoaded);
    EXPECT_FALSE(tester.uiTextureIsLoaded) << "cached, but read through the latched flag";
    EXPECT_EQ(text(0), "Loaded 1 times");
    EXPECT_EQ(text(1), status(false, false, false));
}

} // namespace
