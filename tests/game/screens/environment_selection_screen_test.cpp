// The environment map: its two pages and area mappings, which areas open by progress and game
// mode, the start environment (and what it falls back to without a profile or with a last level
// outside the table), the pointer choice with its sounds and walks, the page links and the left
// button, the advance after a finished environment, the boss badges and what render dims.
#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/environment_selection_screen.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/language_str_map.h"
#include "platform/pad/input.h"
#include "tests/game/screens/level_select_fixture.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/quad_catcher.h"
#include "tests/support/temp_disc.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kMapDt = 1.0f / 60.0f;
using Map = VelbinEnvironmentSelectionScreen;

class EnvironmentMapTest : public CLevelSelectTest {
  protected:
    EnvironmentMapTest() : mScene(640, 480) {}

    void SetUp() override {
        CLevelSelectTest::SetUp();
        // Grass: two levels and its handheld level; a race level; cavern: two levels and its
        // handheld level; the city, the moon base and the vortex with one level each (each of
        // those its environment's last, so a handheld level).
        setTable({levelRow(1, 0), levelRow(2, 0), levelRow(3, 0), levelRow(4, 3, true), levelRow(5, 1), levelRow(6, 1),
                  levelRow(7, 1), levelRow(8, 7), levelRow(9, 8), levelRow(10, 9)});
    }
    void TearDown() override {
        if (mMap) {
            mMap->kill();
            mMap.reset();
        }
        CLevelSelectTest::TearDown();
    }

    // A map built and initialised as the manager builds it.
    bool open() {
        writeEnvironmentMapArt(mScene.disc);
        // Room for the map's twenty images beside the font's page.
        killTexture();
        initTexture(64);
        CMini3D::cache2DTextures();
        mScene.font.cache();
        mMap = std::make_unique<Map>();
        mMap->mOwner = mMgr.get();
        mMap->mGame = gGame;
        mMgr->mCurScreen = mMap.get();
        return mMap->init(0);
    }
    // Player p's pointer over the area (Map::kNoArea: over none) of the page shown.
    void pointAt(int p, int area) {
        const int first = mMap->mSelectionScreen == 1 ? 9 : 0;
        for (int& state : mMap->mHotspotStates) {
            state = state == p ? -1 : state;
        }
        if (area != Map::kNoArea) {
            mMap->mHotspotStates[area - first] = p;
        }
    }
    // One update; player p's action button down or up this frame (-1: nobody's changes).
    void step(int p = -1, bool held = false, float dt = kMapDt) {
        setActionButton(p, held);
        mMap->update(dt, false);
    }
    // Press and release over the area.
    void choose(int p, int area) {
        pointAt(p, area);
        step(p, true);
        step(p, false);
    }
    int openedOverlays() const { return top().mOverlayCount; }

    CUiTestScene mScene;
    std::unique_ptr<Map> mMap;
};

TEST_F(EnvironmentMapTest, EachEnvironmentHasItsPageAndTheAreasMapToEnvironmentsOfThePageShown) {
    ASSERT_TRUE(open());
    for (int environment = 0; environment <= 10; ++environment) {
        SCOPED_TRACE(environment);
        ASSERT_TRUE(mMap->initSelectionScreen(Velbin::EEnvironmentType(environment)));
        const bool space = environment >= 8;
        EXPECT_EQ(mMap->mSelectionScreen, space ? 1 : 0);
        EXPECT_STREQ(mMap->mBackgroundTex.name, space ? "ui\\Env2SelectBack.tga" : "ui\\EnvSelectBack.tga");
        EXPECT_EQ(mMap->mHotspotCount, space ? 4 : 9);
        EXPECT_EQ(mMap->mCurrentArea, space ? environment + 2 : environment);
    }
    const struct {
        int page, area, environment;
    } cases[] = {{0, 0, 0},  {0, 7, 7},  {0, 8, 8},   {0, 9, 11}, {0, 12, 11}, {1, 9, 7},
                 {1, 10, 8}, {1, 11, 9}, {1, 12, 10}, {1, 0, 11}, {1, 8, 11},  {0, -1, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.area);
        mMap->mSelectionScreen = c.page;
        EXPECT_EQ(mMap->areaToEnvironment(c.area), c.environment);
    }
    mMap->mSelectionScreen = 0;
    EXPECT_EQ(mMap->environmentToArea(Velbin::eEnvVortex), -1) << "not on the planet page";
    mMap->mSelectionScreen = 1;
    EXPECT_EQ(mMap->environmentToArea(Velbin::eEnvCity), 9);
    EXPECT_EQ(mMap->environmentToArea(Velbin::eEnvLava), -1) << "not on the space page";
}

TEST_F(EnvironmentMapTest, AreasOpenByProgressAndAllInPartyPlay) {
    // The first level that is neither a race nor a handheld level is the cavern's, behind a
    // race level and a lone (so handheld) whale level.
    setTable({levelRow(4, 3, true), levelRow(11, 5), levelRow(5, 1), levelRow(6, 1), levelRow(7, 1), levelRow(1, 0),
              levelRow(2, 0), levelRow(3, 0)});
    ASSERT_TRUE(open());
    auto openAreas = [this] {
        std::vector<int> areas;
        for (int area = 0; area <= Map::kNoArea; ++area) {
            if (mMap->isAreaOpen(area)) {
                areas.push_back(area);
            }
        }
        return areas;
    };
    // The interim build opens areas 0 to 5, whatever the progress and the mode.
    const bool interim = isInterimRevision();
    const std::vector<int> firstSix = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(openAreas(), interim ? firstSix : std::vector<int>({1})) << "a fresh profile";
    if (!interim) {
        EXPECT_EQ(mMap->mCurrentArea, 1) << "the icon starts on the one open environment";
    }
    complete(0, {2, 3});
    EXPECT_EQ(openAreas(), interim ? firstSix : std::vector<int>({0, 1}))
        << "the next level's environment, and the finished one";
    gGame->setGameMode(2);
    EXPECT_EQ(openAreas(), interim ? firstSix : std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(EnvironmentMapTest, TheStartEnvironmentAndItsFallbacks) {
    complete(0, {0, 1, 4, 5}); // grass and cavern open
    // The 0.8 build reads only the last level played, and leaves a pending environment alone.
    const struct {
        const char* what;
        int currentLevel, lastLevel, pending, area, earlyArea;
    } cases[] = {
        {"the current level's", 7, 5, -1, 7, 1},
        {"the last level played", -1, 5, -1, 1, 1},
        {"a pending environment wins", 7, 5, 9, 11, 1},
        {"a last level outside the table is none: the first open environment", -1, 200, -1, 0, 0},
        {"a negative one likewise", -1, -7, -1, 0, 0},
    };
    const bool early = isEarlyRevision();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gGame->setCurrentLevelIndex(c.currentLevel);
        gGame->getProfile(0).mLastLevel = c.lastLevel;
        game().mPendingEnvironment = c.pending;
        if (mMap) {
            mMap->kill();
        }
        ASSERT_TRUE(open());
        EXPECT_EQ(mMap->mCurrentArea, early ? c.earlyArea : c.area);
        EXPECT_EQ(game().mPendingEnvironment, early ? c.pending : -1);
    }
}

TEST_F(EnvironmentMapTest, AGuestLeftAloneOnTheFirstControllerStartsOnTheFirstOpenEnvironment) {
    // The cavern comes first. Slot 0 a guest; the profile player of slot 1 has left the
    // first-player role: nobody holds it.
    setTable({levelRow(176, 1), levelRow(6, 1), levelRow(1, 0), levelRow(2, 0)});
    setPlayers({0, 1});
    gGame->getCurrentPlayerInfo(0).mProfile = -1;
    gGame->getProfile(1).mLastLevel = 2;
    gGame->resetFirstPlayerController(1);
    ASSERT_EQ(gGame->getFirstPlayerController(), -1);
    ASSERT_TRUE(open());
    EXPECT_EQ(mMap->mCurrentArea, 1);
    complete(1, {0}); // a beaten boss, but nobody's badge
    step();
    for (bool badge : mMap->mBossCleared) {
        EXPECT_FALSE(badge);
    }
}

TEST_F(EnvironmentMapTest, ChoosingAnOpenAreaWalksThereAndOpensItsLevelList) {
    complete(0, {0, 1});
    ASSERT_TRUE(open());
    ASSERT_EQ(mMap->mCurrentArea, 0);
    pointAt(0, 1);
    step();
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuScroll), 1);
    step();
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuScroll), 1) << "once per area entered";
    pointAt(1, 0);
    step();
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuScroll), 2) << "a second player's own hover";
    pointAt(1, Map::kNoArea);
    choose(0, 1);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), 1);
    EXPECT_TRUE(mMap->mOpenLevelListPending);
    EXPECT_FLOAT_EQ(mMap->mMoveDuration, 0.5f);
    EXPECT_EQ(mMap->mPreviousArea, 0);
    EXPECT_EQ(mMap->mCurrentArea, 1);
    choose(1, 0); // nobody else starts a walk meanwhile
    EXPECT_EQ(mMap->mCurrentArea, 1);
    step(-1, false, 0.5f - 3 * kMapDt - 0.01f);
    EXPECT_EQ(openedOverlays(), 0) << "the walk has not ended";
    const CVector2D halfway = mMap->iconPosition();
    EXPECT_GT(halfway.x, 108.0f + 24.0f);
    EXPECT_LT(halfway.x, 181.0f + 24.0f) << "on the path between the two points, shifted right";
    step(-1, false, 0.02f);
    ASSERT_EQ(openedOverlays(), 1);
    EXPECT_EQ(top().mOverlays[0].mType, eScrLevelSelectOverlay);
    EXPECT_EQ(top().mOverlays[0].mParam, 1u) << "the cavern's list";
    EXPECT_FLOAT_EQ(mMap->mMoveDuration, 0.0f);
    step();
    EXPECT_EQ(mMap->mPreviousArea, 1) << "the icon stands on the cavern";

    // The area the icon stands on: a walk in place of 0.2 s.
    mMgr->clearOverlays();
    choose(0, 1);
    EXPECT_FLOAT_EQ(mMap->mMoveDuration, 0.2f);
    step(-1, false, 0.21f);
    EXPECT_EQ(openedOverlays(), 1);
}

TEST_F(EnvironmentMapTest, EnteringAnOpenAreaRumblesThePointersRemoteBriefly) {
    struct SMotorBack {
        CForceFeedback saved = gForceFeedback->mForceFeedback[0];
        ~SMotorBack() { gForceFeedback->mForceFeedback[0] = saved; }
    } back;
    gController[0].mType = 5; // the fixture puts the controllers back
    CForceFeedback& motor = gForceFeedback->mForceFeedback[0];
    motor.mPort = 0;
    motor.mEnabled = 1;
    motor.mTimeLeft = 0.0f;
    complete(0, {0, 1});
    ASSERT_TRUE(open());
    pointAt(0, 1);
    step();
    EXPECT_TRUE(motor.mMotorOn);
    EXPECT_FLOAT_EQ(motor.mTimeLeft, isEarlyRevision() ? 0.1f : 0.05f);
}

TEST_F(EnvironmentMapTest, LockedAreasAndPressesReleasedElsewhereDoNothing) {
    complete(0, {0, 1}); // grass and cavern open, ice locked (the interim build: area 6)
    ASSERT_TRUE(open());
    choose(0, isInterimRevision() ? 6 : 2);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuScroll), 0) << "a locked area is silent";
    EXPECT_FALSE(mMap->mOpenLevelListPending);
    EXPECT_EQ(mMap->mPressedArea[0], -1);

    pointAt(0, 1);
    step(0, true);
    EXPECT_EQ(mMap->mPressedArea[0], 1);
    pointAt(0, 0);
    step(0, false);
    EXPECT_EQ(mMap->mPressedArea[0], -1);
    EXPECT_FALSE(mMap->mOpenLevelListPending) << "pressed on the cavern, released on the grass";
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), 0);

    // With a level list open the map hears no presses (its hotspots go to the list).
    VelbinBaseScreen list;
    mMgr->mCurOverlay = &list;
    choose(0, 1);
    EXPECT_FALSE(mMap->mOpenLevelListPending);
    mMap->leftSoftButtonPressed(0);
    EXPECT_EQ(top().mType, eScrEnvironmentSelect) << "the left button is ignored too";
    mMgr->mCurOverlay = nullptr;
}

TEST_F(EnvironmentMapTest, ThePageLinksAndTheLeftButton) {
    gGame->setGameMode(2);
    ASSERT_TRUE(open());
    choose(0, 8);
    // The interim build's page links are locked like every area past 5.
    if (isInterimRevision()) {
        EXPECT_FALSE(mMap->mSwitchToSpacePending);
        mMap->leftSoftButtonPressed(0);
        EXPECT_EQ(top().mType, eScrMainMenu);
        return;
    }
    EXPECT_TRUE(mMap->mSwitchToSpacePending);
    step(-1, false, 0.5f);
    EXPECT_EQ(mMap->mSelectionScreen, 1);
    EXPECT_EQ(mMap->mCurrentArea, 10) << "the moon base";
    EXPECT_EQ(openedOverlays(), 0);

    choose(0, 9);
    EXPECT_TRUE(mMap->mSwitchToPlanetPending);
    step(-1, false, 0.5f);
    EXPECT_EQ(mMap->mSelectionScreen, 0);
    EXPECT_EQ(mMap->mCurrentArea, 7) << "the city";

    ASSERT_TRUE(mMap->initSelectionScreen(Velbin::eEnvVortex));
    mMap->leftSoftButtonPressed(0);
    if (isEarlyRevision()) {
        EXPECT_EQ(top().mType, eScrMainMenu) << "the 0.8 build's space page goes back to the main menu too";
        return;
    }
    EXPECT_EQ(mMap->mSelectionScreen, 0) << "the space page goes back to the planet";
    EXPECT_EQ(mMap->mCurrentArea, 7);
    EXPECT_EQ(game().mPendingEnvironment, -1);
    EXPECT_EQ(top().mType, eScrEnvironmentSelect);
    mMap->leftSoftButtonPressed(0);
    EXPECT_EQ(top().mType, eScrMainMenu) << "the planet page goes back to the main menu";
}

TEST_F(EnvironmentMapTest, AfterTheCitysLastLevelTheIconWalksOnAcrossThePages) {
    // The city's last level before its handheld level, then the moon base.
    setTable({levelRow(1, 7), levelRow(2, 7), levelRow(3, 7), levelRow(4, 8), levelRow(5, 8)});
    gGame->setCurrentLevelIndex(1);
    game().setEnvironmentFinished(true);
    ASSERT_TRUE(open());
    EXPECT_EQ(mMap->mSelectionScreen, 0);
    EXPECT_EQ(mMap->mPreviousArea, 7);
    EXPECT_EQ(mMap->mCurrentArea, 8);
    EXPECT_TRUE(mMap->mSwitchToSpacePending);
    EXPECT_FLOAT_EQ(mMap->mMoveDuration, 0.5f);
    step(-1, false, 0.5f);
    EXPECT_EQ(mMap->mSelectionScreen, 1);
    EXPECT_EQ(mMap->mPreviousArea, 9);
    EXPECT_EQ(mMap->mCurrentArea, 10);
    EXPECT_TRUE(mMap->mOpenLevelListPending);
    EXPECT_FALSE(game().isEnvironmentFinished()) << "cleared once the new page has taken the advance";
    step(-1, false, 0.5f);
    ASSERT_EQ(openedOverlays(), 1);
    EXPECT_EQ(top().mOverlays[0].mParam, 8u);

    // The last row of the table: no level follows, the icon just stands on it.
    gGame->setCurrentLevelIndex(4);
    game().setEnvironmentFinished(true);
    ASSERT_TRUE(mMap->initSelectionScreen(Velbin::eEnvMoonbase));
    EXPECT_FALSE(mMap->mOpenLevelListPending);
    EXPECT_EQ(mMap->mCurrentArea, 10);
}

TEST_F(EnvironmentMapTest, BossBadgesFollowTheFirstPlayersBeatenBossesInSinglePlayerOnThePlanet) {
    // Only the seven boss rows: the scan stops at the table's end.
    setTable({levelRow(176, 0), levelRow(182, 1), levelRow(180, 2), levelRow(156, 3), levelRow(183, 4),
              levelRow(140, 5), levelRow(83, 6)});
    complete(0, {0, 2, 6});
    gGame->getProfile(0).mLevelDone[60] = 1; // beyond the table: read by nobody
    ASSERT_TRUE(open());
    const struct {
        int mode, environment;
        bool badges[7];
    } cases[] = {
        {1, 0, {false, false, false, false, false, false, false}},
        {0, 9, {false, false, false, false, false, false, false}},
        {0, 0, {true, false, true, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.environment);
        gGame->setGameMode(c.mode);
        ASSERT_TRUE(mMap->initSelectionScreen(Velbin::EEnvironmentType(c.environment)));
        step();
        for (int badge = 0; badge < 7; ++badge) {
            EXPECT_EQ(mMap->mBossCleared[badge], c.badges[badge] && !isEarlyRevision()) << "none in the 0.8 build";
        }
    }
}

TEST_F(EnvironmentMapTest, EachBeatenBossShowsItsOwnBadgeImageAtItsPlace) {
    // Every badge image in a colour of its own, drawn 64 x 64 from its corner.
    const struct {
        int nameId;
        const char* image;
        float x, y;
        uint32_t colour;
    } badges[] = {
        {176, "ui\\Boss1Clear", 146, 201, 0xFF0000FFu}, {182, "ui\\Boss2Clear", 202, 103, 0x00FF00FFu},
        {180, "ui\\Boss5Clear", 416, 59, 0x0000FFFFu},  {156, "ui\\Boss3Clear", 529, 114, 0xFFFF00FFu},
        {183, "ui\\Boss4Clear", 449, 176, 0xFF00FFFFu}, {140, "ui\\Boss6Clear", 541, 265, 0x00FFFFFFu},
        {83, "ui\\Boss7Clear", 384, 380, 0xFF8000FFu},
    };
    // The boss rows in another order than the badges', and a level before them.
    setTable({levelRow(1, 0), levelRow(83, 6), levelRow(182, 1), levelRow(156, 3), levelRow(176, 0), levelRow(140, 5),
              levelRow(183, 4), levelRow(180, 2)});
    complete(0, {0, 1, 2}); // the badges of 83 and 182
    for (const auto& b : badges) {
        std::string file = std::string("art/") + b.image + ".tex";
        file.replace(file.find('\\'), 1, "/");
        mScene.disc.add(file, makeTexFile(3, {makeTestImage(8, 8, [&b](int, int) { return b.colour; })}));
    }
    ASSERT_TRUE(open());
    struct SMenuImagesBack {
        bool loaded = gMainMenuAssets.mLoaded;
        ~SMenuImagesBack() {
            for (textureStruct& image : gMainMenuAssets.mImages) {
                image = textureStruct();
            }
            gMainMenuAssets.mLoaded = loaded;
        }
    } back;
    gMainMenuAssets.mLoaded = true;
    for (const auto& b : badges) {
        int index = -1;
        for (int i = 0; i < VelbinMainMenuAssets::kImageCount; ++i) {
            if (std::string(VelbinMainMenuAsset::Image::GetFileName(VelbinMainMenuAsset::Image::EName(i))) == b.image) {
                index = i;
            }
        }
        ASSERT_GE(index, 0) << b.image;
        textureStruct& image = gMainMenuAssets.mImages[index];
        image.setName(b.image);
        String error;
        CStrList warnings;
        ASSERT_TRUE(CMini3D::cacheTexture(&image, error, warnings)) << b.image;
    }
    auto shown = [&badges] {
        std::vector<int> ids;
        for (const auto& b : badges) {
            const SRGBPixel p = readEFBPixel(int((b.x + 32.0f) * scaleX), int((b.y + 32.0f) * scaleY));
            const int r = int(b.colour >> 24), g = int((b.colour >> 16) & 0xFF), bl = int((b.colour >> 8) & 0xFF);
            if (std::abs(p.r - r) < 30 && std::abs(p.g - g) < 30 && std::abs(p.b - bl) < 30) {
                ids.push_back(b.nameId);
            }
        }
        return ids;
    };
    const struct {
        const char* what;
        int mode, environment;
        std::vector<int> ids;
    } cases[] = {
        {"single play on the planet", 0, 0, {182, 83}},
        {"not on the space page", 0, 9, {}},
        {"not in co-op", 1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mMap->kill();
        gGame->setGameMode(c.mode);
        game().mPendingEnvironment = c.environment;
        ASSERT_TRUE(mMap->init(0));
        step();
        clearWholeEFB();
        mMap->render();
        EXPECT_EQ(shown(), isEarlyRevision() ? std::vector<int>() : c.ids) << "none in the 0.8 build";
    }
}

TEST_F(EnvironmentMapTest, RenderDimsLockedAreasAndHidesTheTitleUnderAList) {
    complete(0, {0, 1});    // grass and cavern open
    STestStringMap strings; // the title is string 15
    for (int i = 0; i < 16; ++i) {
        strings.strings.push_back({"S" + std::to_string(i), "title"});
    }
    mScene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(strings));
    ASSERT_TRUE(open());
    ASSERT_TRUE(Velbin::Text.init());
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mScene.font);
    auto quadsAt = [](const CQuadListCatcher& catcher, uint32_t colour, float x, float y) {
        int found = 0;
        for (const auto& quad : catcher.screenLists) {
            if (quad.size() == 4 && quad[0].color == colour && quad[0].sx == x && quad[0].sy == y) {
                ++found;
            }
        }
        return found;
    };
    {
        CQuadListCatcher catcher;
        mMap->render();
        const bool interim = isInterimRevision(); // the ice open there, as every area up to 5
        EXPECT_EQ(quadsAt(catcher, 0x44444444u, 77.0f, 0.0f), interim ? 0 : 1) << "the ice, locked";
        EXPECT_EQ(quadsAt(catcher, 0x44444444u, 0.0f, 103.0f), 0) << "the cavern, open";
        // Path circles (8 x 8, centred on the points): the path stops before the ice.
        EXPECT_EQ(quadsAt(catcher, 0xFFFFFFFFu, 177.0f, 374.0f), 1);
        EXPECT_EQ(quadsAt(catcher, 0xFFFFFFFFu, 104.0f, 229.0f), 1);
        EXPECT_EQ(quadsAt(catcher, 0xFFFFFFFFu, 203.0f, 110.0f), interim ? 1 : 0);
    }
    EXPECT_EQ(gVelbinOverlay->mTexts.mCount, 9) << "the title with its outline";
    gVelbinOverlay->mTexts.n(0);
    VelbinBaseScreen list;
    mMgr->mCurOverlay = &list;
    mMap->render();
    EXPECT_EQ(gVelbinOverlay->mTexts.mCount, 0);
    mMgr->mCurOverlay = nullptr;
    Velbin::Text.kill();
    killMessage();
}

TEST_F(EnvironmentMapTest, InitFailsWithoutItsArt) {
    for (const char* missing : {"ui\\SSDot", "ui\\EnvSelectIceOverlay", "ui\\EnvSelectBack"}) {
        SCOPED_TRACE(missing);
        CTempDisc disc; // in place of the scene's while it lives
        writeEnvironmentMapArt(disc, missing);
        Map map;
        map.mOwner = mMgr.get();
        EXPECT_FALSE(map.init(0));
        map.kill();
    }
}

} // namespace
