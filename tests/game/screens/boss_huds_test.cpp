// The boss panels over the statistics the bosses keep, with small stand-ins of the boss actors:
// the vampire and yeti panels stay inactive without their named boss of the right class, the
// stage picture held to the four, the fade over the fight's first second, the netted count's
// pop, the ape's picture and count, and the robot's limbs as strong as their statistics.
#include "engine/actors/actor_base.h"
#include "engine/game/game.h"
#include "game/bosses/boss_classes.h"
#include "game/core/asset_sets.h"
#include "game/screens/boss_huds.h"
#include "game/screens/velbin_overlay.h"
#include "tests/game/screens/hud_widget_fixture.h"
#include "tests/support/quad_catcher.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using EnvImage = EnvironmentAsset::Image::EName;

// An actor that reports a boss's class.
class CStandInBoss : public VelbinActor {
  public:
    explicit CStandInBoss(CEntityClassType* type) : mType(type) {}
    CEntityClassType* getClassType() const override { return mType; }
    CEntityClassType* mType;
};

class BossHudTest : public CHudWidgetTest {
  protected:
    // The base fixture runs first. The globals changed here are saved before they are overwritten,
    // because TearDown puts them back from those copies.
    void SetUp() override {
        CHudWidgetTest::SetUp();
        mSavedGameBase = gGameBase;
        gGameBase = gGame;
        mSavedEnv = gEnvironmentAssets.mLoadedEnv;
        // Each image slot is saved and then blanked, so the five pictures cached below are the
        // only ones set in the table.
        for (int i = 0; i < VelbinEnvironmentAssets::kImageCount; ++i) {
            mSavedImages[i] = gEnvironmentAssets.mImages[i];
            gEnvironmentAssets.mImages[i] = textureStruct();
        }
        firstPlayerIs(0);
        // The boss pictures 3 to 7 told apart by their widths 8, 16, 32, 64, 128.
        gEnvironmentAssets.mLoadedEnv = Velbin::eEnvCavern;
        // The width is 8 << i, so i = 0 gives the 8-wide BossUI1 and i = 4 the 128-wide picture
        // four slots on. A caught quad's width therefore tells which picture was drawn.
        for (int i = 0; i < 5; ++i) {
            const std::string name = "ui\\Boss" + std::to_string(i) + ".tga";
            addTexture(name, 8 << i, 16, 0xFFFFFFFFu);
            gEnvironmentAssets.mImages[EnvImage::BossUI1 + i] = cacheImage(name);
        }
    }
    void TearDown() override {
        // The actors go while gGameBase still points at the game they were listed in. Restoring
        // the pointer first would have them leave the wrong list.
        for (CActor* actor : mActors) {
            deleteActor(actor); // leaves the game's list
        }
        for (int i = 0; i < VelbinEnvironmentAssets::kImageCount; ++i) {
            gEnvironmentAssets.mImages[i] = mSavedImages[i];
        }
        gEnvironmentAssets.mLoadedEnv = mSavedEnv;
        gGameBase = mSavedGameBase;
        CHudWidgetTest::TearDown();
    }
    // Lists an actor under a name and a class chosen separately. The fixture keeps the pointer and
    // deletes the actor in TearDown, so a test must not delete it itself.
    void place(CEntityClassType* type, const char* name) {
        auto* actor = new CStandInBoss(type);
        std::snprintf(actor->name, sizeof(actor->name), "%s", name);
        gGameBase->addActorToList(actor);
        mActors.push_back(actor);
    }
    // The caught quads: each one's width (which picture) and its first vertex's alpha.
    struct SQuad {
        float width, right, bottom;
        unsigned alpha;
    };
    // Runs the render call while the catcher is alive and turns each caught screen list into one
    // SQuad, in drawing order. An empty result means no quad was caught; texts go to
    // gVelbinOverlay and are checked apart.
    template <class F> std::vector<SQuad> drawn(F render) {
        CQuadListCatcher catcher;
        render();
        std::vector<SQuad> quads;
        for (const auto& list : catcher.screenLists) {
            const SQuadBounds b = boundsOf(list);
            // The alpha is the top byte of the vertex colour, so 0x80FFFFFF would give 128.
            quads.push_back({b.right - b.left, b.right, b.bottom, list[0].color >> 24});
        }
        return quads;
    }

    CGameBase* mSavedGameBase = nullptr;
    Velbin::EEnvironmentType mSavedEnv{};
    textureStruct mSavedImages[VelbinEnvironmentAssets::kImageCount];
    std::vector<CActor*> mActors;
};

// Each actor meets one half of the condition, and the fight statistics are already set, so the
// failed match alone keeps the panels inactive.
TEST_F(BossHudTest, WithoutTheNamedBossOfItsClassAPanelStaysInactiveWhateverTheStatistics) {
    gVelbinStats.setStat(eStatVampireAwake, 1, 0);
    gVelbinStats.setStat(eStatYetiFight, 1, 0);
    gVelbinStats.setStat(eStatVampireStage, 2, 0);
    place(&VelbinActor::registryEntry, "VelbinVampireMonster0"); // the name, not the class
    place(&VelbinYeti::registryEntry, "VelbinYeti1");            // the class, not the name
    VampireBossHUD vampire;
    YetiBossHUD yeti;
    vampire.finalizeInit();
    yeti.finalizeInit();
    EXPECT_EQ(vampire.mActive, 0);
    EXPECT_EQ(yeti.mActive, 0);
    // Forty steps of 0.05 s make two seconds, twice the length of the fade, so a panel that was
    // counting would show it.
    for (int i = 0; i < 40; ++i) {
        vampire.update(0.05f);
        yeti.update(0.05f);
    }
    EXPECT_EQ(vampire.mVampireStage, 0) << "an inactive panel reads nothing";
    EXPECT_FLOAT_EQ(vampire.mFadeTime, 0.0f);
    EXPECT_TRUE(drawn([&] {
                    vampire.render(1.0f);
                    yeti.render(1.0f);
                }).empty());
    EXPECT_EQ(gVelbinOverlay->mTexts.mCount, 0);
}

TEST_F(BossHudTest, TheVampiresStageShowsItsPictureHeldToTheFourAndFadesInWithTheFight) {
    place(&VelbinVampireMonster::registryEntry, "VelbinVampireMonster0");
    VampireBossHUD hud;
    hud.finalizeInit();
    ASSERT_EQ(hud.mActive, 1);
    // Half a second passes while the vampire is not yet awake. The fade time must stay at 0, or
    // the panel would appear already half faded in.
    hud.update(0.5f);
    EXPECT_TRUE(drawn([&] { hud.render(1.0f); }).empty()) << "nothing before the fight";
    EXPECT_FLOAT_EQ(hud.mFadeTime, 0.0f);

    gVelbinStats.setStat(eStatVampireAwake, 1, 0);
    const struct {
        int stage;
        float width; // the picture of images 3..6
    } cases[] = {{-2, 8.0f}, {0, 8.0f}, {1, 16.0f}, {3, 64.0f}, {7, 64.0f}};
    for (const auto& c : cases) {
        gVelbinStats.setStat(eStatVampireStage, c.stage, 0);
        hud.update(0.25f);
        // The text queue is started afresh for each case, so the nine entries expected below come
        // from a single render.
        gVelbinOverlay->init();
        const auto quads = drawn([&] { hud.render(1.0f); });
        ASSERT_EQ(quads.size(), 2u) << c.stage;
        EXPECT_FLOAT_EQ(quads[0].width, c.width) << c.stage;
        // The corner (590, 434) lies 50 and 46 in from the edges of the 640 x 480 screen. The
        // stage picture reaches 40 and 30 past it, while the net ends 35 short of it.
        EXPECT_FLOAT_EQ(quads[0].right, 590.0f + 40.0f) << "beyond the safe area's corner";
        EXPECT_FLOAT_EQ(quads[0].bottom, 434.0f + 30.0f);
        EXPECT_FLOAT_EQ(quads[1].width, 128.0f) << "the bat net";
        EXPECT_FLOAT_EQ(quads[1].right, 590.0f - 35.0f);
        ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 9) << "the count and its shadow, queued";
    }
    // 1.25 s of fight: fully in. A fresh panel fades in over its first second.
    VampireBossHUD fresh;
    fresh.finalizeInit();
    fresh.update(0.25f);
    auto quads = drawn([&] { fresh.render(0.8f); });
    ASSERT_EQ(quads.size(), 2u);
    // The alpha given to render multiplies the fade: 255 x 0.8 x 0.25 = 51. The older panel, past
    // its first second, gives 255 x 0.8 = 204.
    EXPECT_NEAR(quads[0].alpha, 255.0f * 0.8f * 0.25f, 1.0f);
    quads = drawn([&] { hud.render(0.8f); });
    EXPECT_NEAR(quads[0].alpha, 255.0f * 0.8f, 1.0f);
}

TEST_F(BossHudTest, ANewNettedCountPopsTheVampiresCountWhichSettlesOverAFifthOfASecond) {
    place(&VelbinVampireMonster::registryEntry, "VelbinVampireMonster0");
    firstPlayerIs(2); // the count is the first player's
    gVelbinStats.setStat(eStatVampireAwake, 1, 0);
    VampireBossHUD hud;
    hud.finalizeInit();
    gVelbinStats.setStat(eStatBatsNetted, 3, 0);
    hud.update(0.1f);
    EXPECT_EQ(hud.mNettedCount, 0) << "player 0 is not the first player";
    // The update has taken nothing off the resting scale of 1, so the shrinking stops there.
    EXPECT_FLOAT_EQ(hud.mPopScale, 1.0f);
    gVelbinStats.setStat(eStatBatsNetted, 4, 2);
    hud.update(0.1f);
    EXPECT_EQ(hud.mNettedCount, 4);
    // The new count sets the scale to 1.2 and the same update already takes off its 0.1 s, leaving
    // 1.1. The next one brings it to 1.
    EXPECT_FLOAT_EQ(hud.mPopScale, 1.1f) << "1.2 less the frame";
    hud.update(0.1f);
    EXPECT_FLOAT_EQ(hud.mPopScale, 1.0f);

    hud.render(1.0f);
    ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 9);
    // Entry 8 is the last of the nine, so the count itself is queued after its shadow and lies at
    // the end.
    const SOverlayText& text = gVelbinOverlay->mTexts[8];
    EXPECT_STREQ(text.text, "x4");
    EXPECT_FLOAT_EQ(text.x, 500.0f) << "left edge";
    EXPECT_FLOAT_EQ(text.size, 6.0f);
    EXPECT_EQ(text.colour & 0xFFFFFFu, 0xECAF78u);
    // Three updates of 0.1 s have passed since the fight began, so the fade stands at 0.3 and the
    // alpha near 76.
    EXPECT_NEAR(float(text.colour >> 24), 255.0f * 0.3f, 1.0f) << "faded in with the pictures";
}

TEST_F(BossHudTest, TheYetisStageStandsAtTheScreensCornerOnlyDuringTheFight) {
    place(&VelbinYeti::registryEntry, "VelbinYeti0");
    YetiBossHUD hud;
    hud.finalizeInit();
    ASSERT_EQ(hud.mActive, 1);
    gVelbinStats.setStat(eStatYetiStage, 9, 0);
    hud.update(1.0f);
    // The stage is read before the fight and kept as it stands, 9 included. Holding it to the four
    // pictures shows only in what is drawn.
    EXPECT_EQ(hud.mYetiStage, 9);
    EXPECT_TRUE(drawn([&] { hud.render(1.0f); }).empty()) << "no fight yet";
    gVelbinStats.setStat(eStatYetiFight, 1, 0);
    hud.update(0.5f);
    const auto quads = drawn([&] { hud.render(1.0f); });
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].width, 64.0f) << "the fourth picture";
    EXPECT_FLOAT_EQ(quads[0].right, 640.0f);
    EXPECT_FLOAT_EQ(quads[0].bottom, 480.0f);
    // The full second spent before the fight does not count towards the fade. If it did, the alpha
    // here would be 255 and not about 127.
    EXPECT_NEAR(quads[0].alpha, 255.0f * 0.5f, 1.0f);
}

TEST_F(BossHudTest, TheApeShowsItsPlanesAndTheRobotItsLimbsAsStronglyAsTheyStand) {
    gVelbinStats.setStat(eStatPlanesDowned, 6, 0);
    // Unlike the vampire and yeti panels, this one is drawn with no actor placed, no finalizeInit
    // and no update, so render takes the count straight from the statistics.
    RavoDeviHUD ape;
    auto quads = drawn([&] { ape.render(1.0f); });
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].width, 8.0f);
    EXPECT_FLOAT_EQ(quads[0].right, 590.0f);
    EXPECT_FLOAT_EQ(quads[0].bottom, 434.0f);
    ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 9);
    EXPECT_STREQ(gVelbinOverlay->mTexts[8].text, "x6");

    VelbotHUD robot;
    EXPECT_TRUE(drawn([&] { robot.render(1.0f); }).empty()) << "not walked in";
    gVelbinStats.setStat(eStatRobotWalkIns, 1, 0);
    gVelbinStats.setStat(eStatRobotLeftArm, 255, -1);
    // A limb's strength is its statistic over 255, times the alpha given to render. Here 51 / 255
    // = 0.2, and 255 x 0.5 x 0.2 = 25.5, cut to 25 in the table below.
    gVelbinStats.setStat(eStatRobotRightArm, 51, -1);
    gVelbinStats.setStat(eStatRobotRightLeg, 600, -1); // held to full
    quads = drawn([&] { robot.render(0.5f); });
    ASSERT_EQ(quads.size(), 4u);
    const struct {
        float width;
        unsigned alpha;
    } parts[] = {{8.0f, 127}, {16.0f, unsigned(255.0f * 0.5f * 0.2f)}, {32.0f, 127}, {64.0f, 127}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quads[i].width, parts[i].width) << i;
        EXPECT_NEAR(quads[i].alpha, parts[i].alpha, 1.0f) << i;
        EXPECT_FLOAT_EQ(quads[i].right, 590.0f) << i;
    }
    gVelbinStats.setStat(eStatRobotRightArm, 0, -1);
    EXPECT_EQ(drawn([&] { robot.render(0.5f); }).size(), 3u) << "a limb at 0 does not show";
}

} // namespace
