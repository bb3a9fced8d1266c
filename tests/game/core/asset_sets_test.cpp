// The asset sets over a scratch disc of written assets: which sets a level keeps or replaces,
// missing assets (logged, loading goes on, the set still loaded), the level sprites with their
// names kept below "data", the global set's one-time textures and its fatal stop, the language
// files and the fonts of their char maps.
#include "engine/characters/character_info.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/files/archive/package.h"
#include "engine/files/text/message_table.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/font.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/ui/language_str_map.h"
#include "platform/os/os.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/texture_cache_setup.h"
#include "tools/content/character_info_writer.h"
#include "tools/content/cinemat_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/package_writer.h"
#include "tools/content/skeletal_writer.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class AssetSetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Frozen time: the loading ticks between assets never come due to draw a frame here.
        mWasVirtualTime = OSIsVirtualTime();
        OSSetVirtualTime(true);
        mTextures = std::make_unique<CTextureCacheSetup>(256);
        CModelCache::init();
    }
    void TearDown() override {
        ReleaseAllAssetSets();
        Velbin::LevelProperties.n(0);
        CModelCache::kill();
        mTextures.reset();
        OSSetVirtualTime(mWasVirtualTime);
    }

    void addModel(const char* name) {
        SModelDesc model;
        model.parts = {quadPart("Body", -1, 0, 0, 1, 1, 2)};
        mTextures->add(std::string("models/") + name + ".smb", writeModelFile(model));
    }
    void addTexture(const std::string& name) {
        std::string path = "art/" + name + ".tex";
        for (char& c : path) {
            c = c == '\\' ? '/' : c;
        }
        mTextures->add(path, makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF00FF00u; })}));
    }
    // A one-bone skinned model "skeletal/<name>.bfm" on its skeleton.
    void addAnimatedModel(const char* name) {
        SSkeletonDesc skeleton;
        SBoneDesc root;
        root.name = "root";
        skeleton.bones = {root};
        mTextures->add("skeletal/rig.skb", writeSkeletonFile(skeleton));
        SSkinnedModelDesc model;
        model.skeleton = "rig.skl";
        model.boneCount = 1;
        model.boneHome = {{0, 0, 0}};
        SSkinnedPartDesc body;
        body.name = "body";
        model.parts = {body};
        mTextures->add(std::string("skeletal/") + name + ".bfm", writeSkinnedModelFile(model));
    }
    void addRow(const char* file, Velbin::EGameType type, Velbin::EEnvironmentType env) {
        Velbin::LevelProperty row{};
        std::snprintf(row.mFileName, sizeof(row.mFileName), "%s", file);
        row.mGameType = type;
        row.mEnvType = env;
        Velbin::LevelProperties.add(row);
    }

    bool mWasVirtualTime = false;
    std::unique_ptr<CTextureCacheSetup> mTextures;
    String mError;
    CStrList mWarnings;
};

TEST_F(AssetSetsTest, LevelsKeepTheSetsTheyShareAndReplaceTheOthers) {
    addModel("ShapeStarA");
    addModel("SkyRing");
    addModel("EnvGrassPlat3");
    addModel("EnvCavernPlat3");
    addTexture("ui\\TubeTop");
    addRow("grass01.lvl", Velbin::eGameTypeTower, Velbin::eEnvGrass);
    addRow("grass02.lvl", Velbin::eGameTypeTower, Velbin::eEnvGrass);
    addRow("cavern01.lvl", Velbin::eGameTypeTower, Velbin::eEnvCavern);
    addRow("sky01.lvl", Velbin::eGameTypeSkydiving, Velbin::eEnvCavern);
    CReportCapture report;

    LoadAssetSetsForLevel(0, mError, mWarnings);
    EXPECT_EQ(gGameTypeAssets.mLoadedType, Velbin::eGameTypeTower);
    EXPECT_EQ(gEnvironmentAssets.mLoadedEnv, Velbin::eEnvGrass);
    CModel* star = VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::ShapeStarA);
    ASSERT_NE(star, nullptr);
    EXPECT_NE(VelbinEnvironmentAssets::get(EnvironmentAsset::Model::Plat3), nullptr);
    textureStruct* tube = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::UiTubeTop);
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(textureCacheReferenceCount(tube->name), 1);
    EXPECT_EQ(VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyRing), nullptr) << "not the loaded type";
    EXPECT_EQ(occurrences(report.text(), "Game Type Load Failure"), 1) << "the sounds and effects are missing";
    EXPECT_EQ(occurrences(report.text(), "Environment Load Failure"), 1);

    // Same game type and environment: neither set loads again.
    report.clear();
    LoadAssetSetsForLevel(1, mError, mWarnings);
    EXPECT_EQ(report.text().find("Game Type"), std::string::npos) << report.text();
    EXPECT_EQ(report.text().find("Environment"), std::string::npos);
    EXPECT_EQ(VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::ShapeStarA), star);

    // Another environment: only the environment set.
    report.clear();
    LoadAssetSetsForLevel(2, mError, mWarnings);
    EXPECT_EQ(report.text().find("Game Type"), std::string::npos);
    EXPECT_EQ(occurrences(report.text(), "Environment Load Failure"), 1);
    EXPECT_EQ(gEnvironmentAssets.mLoadedEnv, Velbin::eEnvCavern);
    EXPECT_EQ(VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::ShapeStarA), star);

    // Another game type: both (the environment is released with the game type).
    report.clear();
    LoadAssetSetsForLevel(3, mError, mWarnings);
    EXPECT_EQ(occurrences(report.text(), "Game Type Load Failure"), 1);
    EXPECT_EQ(occurrences(report.text(), "Environment Load Failure"), 1);
    EXPECT_EQ(gGameTypeAssets.mLoadedType, Velbin::eGameTypeSkydiving);
    EXPECT_NE(VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyRing), nullptr);
    EXPECT_EQ(VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::ShapeStarA), nullptr);
    EXPECT_EQ(textureCacheReferenceCount("ui\\TubeTop.tga"), 0) << "the set was its last user";
}

// The minigames' game type has neither a package nor assets of its own: its level loads without
// asking the disc for a package of an empty name.
TEST_F(AssetSetsTest, AMinigameLevelAsksForNoGameTypePackage) {
    addModel("EnvGrassPlat3");
    addRow("joust.lvl", Velbin::eGameTypeMiniGame, Velbin::eEnvGrass);
    CReportCapture report;
    LoadAssetSetsForLevel(0, mError, mWarnings);
    EXPECT_EQ(gGameTypeAssets.mLoadedType, Velbin::eGameTypeMiniGame);
    EXPECT_NE(report.text().find("Game Type loaded ok!"), std::string::npos) << report.text();
    EXPECT_EQ(report.text().find("WII_.pkg"), std::string::npos) << report.text();
    EXPECT_NE(report.text().find("WII_EnvGrass.pkg"), std::string::npos) << "the environment's package is asked for";
}

TEST_F(AssetSetsTest, AMissingAssetIsLoggedAndTheRestStillLoad) {
    addModel("ShapeStarA");
    addModel("AttackMine"); // the last model
    addAnimatedModel("CharacterBossPrinceAttack");
    CReportCapture report;
    EXPECT_FALSE(gGameTypeAssets.loadAssets(Velbin::eGameTypeTower, mError, mWarnings));
    EXPECT_NE(report.text().find("Failed Loading ShapeTriangleA.smf\n"), std::string::npos);
    EXPECT_NE(report.text().find("Failed Loading PlatformRotate\n"), std::string::npos) << "a sound";
    EXPECT_NE(report.text().find("Failed Loading ui\\TubeTop.tga\n"), std::string::npos) << "an image";
    EXPECT_NE(VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::AttackMine), nullptr) << "loading went on";
    CDeformableModelInstance* prince = VelbinGameTypeAssets::getAnimatedModel(Velbin::eGameTypeTower, 5);
    ASSERT_NE(prince, nullptr);
    EXPECT_NE(prince->getModelPtr(), nullptr) << "an animated model";
    EXPECT_NE(report.text().find("Failed Loading CharacterPibbetSkydiver.dfm\n"), std::string::npos);
    EXPECT_EQ(gGameTypeAssets.mLoadedType, Velbin::eGameTypeTower) << "the set counts as loaded";
    report.clear();
    EXPECT_TRUE(gGameTypeAssets.loadAssets(Velbin::eGameTypeTower, mError, mWarnings)) << "already loaded";
    EXPECT_EQ(report.text(), "");
    // Playing a sound of a set without it starts nothing.
    EXPECT_FALSE(bool(VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::Switch)));
}

// A set's package only saves the caches their lookups: a damaged one is reported, what it
// held before the damage stays loaded, and the set loads its assets as without it.
TEST_F(AssetSetsTest, ADamagedPackageIsReportedAndTheSetStillLoads) {
    addModel("ShapeStarA");
    static int handled;
    addPackageLoadHandler("txt ", [](int, const char*, CInStream&, String&) {
        ++handled;
        return true;
    });
    std::string wrongMagic = []() {
        CPackageWriter p;
        p.addEnd();
        return p.bytes();
    }();
    wrongMagic[0] ^= 1;
    const struct {
        const char* what;
        std::string bytes;
        int handled;
        const char* error;
    } cases[] = {
        {"cut short", "abc", 0, "I/O error or file is corrupt"},
        {"wrong magic", wrongMagic, 0, "File is corrupt - magic value mismatch in chunk head"},
        {"unknown tag after a chunk",
         []() {
             CPackageWriter p;
             p.addChunk("txt ", "a.txt", "hello");
             p.addChunk("what", "b.bin", "x");
             p.addEnd();
             return p.bytes();
         }(),
         1, "Unknown tag 'what', name 'b.bin'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        handled = 0;
        mTextures->add("package/WII_TowerGameType.pkg", c.bytes);
        CReportCapture report;
        gGameTypeAssets.loadAssets(Velbin::eGameTypeTower, mError, mWarnings);
        EXPECT_NE(report.text().find(std::string("Error loading WII_TowerGameType.pkg: ") + c.error + "\n"),
                  std::string::npos)
            << report.text();
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(gGameTypeAssets.mLoadedType, Velbin::eGameTypeTower);
        EXPECT_NE(VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::ShapeStarA), nullptr);
        gGameTypeAssets.releaseAssets();
    }
    clearPackageLoadHandlers();
}

// A chunk whose handler cannot use it (the damaged chunks an outside fuzzing round found: a
// cinematic or a character info of another version, a character info naming a material the disc
// lacks) is reported like a damaged package, never a stop: the package's later chunks still load,
// and so does the set.
TEST_F(AssetSetsTest, ARefusedChunkOfTheSetsPackageIsReportedAndTheSetLoadsOn) {
    addModel("ShapeStarA");
    addPackageLoadHandler("1tex", packageHandler_1tex);
    addPackageLoadHandler("_cin", CStreamingCinemat::packageHandler__cin);
    addPackageLoadHandler("_cib", CCharacterInfoManager::packageHandler__cib);
    SCinematDesc scene;
    scene.version = 49;
    scene.elements = {{"camera", {}}};
    scene.frames.resize(2);
    SCharacterInfoDesc info;
    info.name = "guard";
    SCibVariantDesc variant;
    variant.modelName = "guard.bfm";
    variant.variantName = "plain";
    variant.parts = {SCibPartDesc{"body"}};
    variant.materials = {{"paint", "skin"}};
    info.variants = {variant};
    SCharacterInfoDesc oldInfo = info;
    oldInfo.version = 0;
    const std::string texture = makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF0000FFu; })});
    const struct {
        const char* what;
        std::function<void(CPackageWriter&)> damaged;
        const char* error; // its beginning
    } cases[] = {
        {"a cinematic of another version",
         [&](CPackageWriter& p) { addCinematChunk(p, "cinemats\\intro.cinemat", scene); },
         "Could not load cinemat intro.cinemat. Invalid version 49. Corrupt file?"},
        {"a character info of another version", [&](CPackageWriter& p) { addCharacterInfoChunk(p, "guard", oldInfo); },
         "Character info manager - can't load guard: CCharacterInfo::loadBinary - Bad version 0 must be 14"},
        {"a character info naming a material the disc lacks",
         [&](CPackageWriter& p) { addCharacterInfoChunk(p, "guard", info); },
         "Character info manager - can't load guard: Can't load material paint.  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPackageWriter p;
        p.addChunk("1tex", "art\\before.tga", texture);
        c.damaged(p);
        p.addChunk("1tex", "art\\after.tga", texture);
        p.addEnd();
        mTextures->add("package/WII_TowerGameType.pkg", p.bytes());
        CReportCapture report;
        gGameTypeAssets.loadAssets(Velbin::eGameTypeTower, mError, mWarnings);
        EXPECT_NE(report.text().find(std::string("Error loading WII_TowerGameType.pkg: ") + c.error), std::string::npos)
            << report.text();
        EXPECT_NE(report.text().find("Package tag '1tex' name 'art\\after.tga'"), std::string::npos)
            << "the chunk after the refused one was read";
        EXPECT_EQ(gStreamingCinematCount, 0);
        EXPECT_EQ(CCharacterInfoManager::infoCount, 0);
        EXPECT_EQ(gGameTypeAssets.mLoadedType, Velbin::eGameTypeTower);
        EXPECT_NE(VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::ShapeStarA), nullptr);
        gGameTypeAssets.releaseAssets();
    }
    clearPackageLoadHandlers();
}

TEST_F(AssetSetsTest, LevelSpritesLoadWhereTheDataHasThem) {
    addRow("grass01.lvl", Velbin::eGameTypeTower, Velbin::eEnvGrass);
    addRow("lvl", Velbin::eGameTypeTower, Velbin::eEnvGrass);
    addRow("..\\..\\up.lvl", Velbin::eGameTypeTower, Velbin::eEnvGrass);
    CReportCapture report;
    EXPECT_TRUE(gLevelAssets.loadAssets(0, mError, mWarnings)) << "no sprite files at all";
    EXPECT_STREQ(gLevelToLoad, "grass01.lvl");

    mTextures->add("data/grass01SA2.sa", makeSpriteFile(STestSprite{}));
    EXPECT_TRUE(gLevelAssets.loadAssets(0, mError, mWarnings));
    EXPECT_FALSE(gLevelAssets.mSprites[0].mLoaded);
    EXPECT_TRUE(gLevelAssets.mSprites[1].mLoaded);
    STestSprite broken;
    broken.magic = "XXXX";
    mTextures->add("data/grass01SA4.sa", makeSpriteFile(broken));
    EXPECT_FALSE(gLevelAssets.loadAssets(0, mError, mWarnings)) << "a file that is there but fails";
    gLevelAssets.releaseAssets();
    EXPECT_FALSE(gLevelAssets.mSprites[1].mLoaded);

    // A name too short to have an extension leaves an empty base name.
    mTextures->add("data/SA1.sa", makeSpriteFile(STestSprite{}));
    EXPECT_TRUE(gLevelAssets.loadAssets(1, mError, mWarnings));
    EXPECT_TRUE(gLevelAssets.mSprites[0].mLoaded);

    // A name that would leave "data" is refused.
    report.clear();
    EXPECT_TRUE(gLevelAssets.loadAssets(2, mError, mWarnings));
    EXPECT_NE(report.text().find("..\\..\\upSA1.sa refused"), std::string::npos) << report.text();
    EXPECT_FALSE(gLevelAssets.mSprites[0].mLoaded);
    EXPECT_FALSE(gLevelAssets.loadAssets(7, mError, mWarnings)) << "not in the table";
}

TEST_F(AssetSetsTest, TheGlobalSetLoadsOnceWithItsEffectTextures) {
    for (const char* name : {"hotspot1", "spikeyglow", "glowSoft2"}) {
        addTexture(name);
    }
    addTexture("ui\\StageSelectBossIcon");
    addModel("ShapeHeartAGrey");
    const bool savedOnce = gGlobalAssets.mUngracefulTexturesCached;
    gGlobalAssets.mUngracefulTexturesCached = false; // as at the start of a run
    CReportCapture report;
    EXPECT_FALSE(gGlobalAssets.loadAssets(mError, mWarnings)) << "most of the set is missing";
    EXPECT_TRUE(gGlobalAssets.isLoaded());
    EXPECT_EQ(textureCacheReferenceCount("hotspot1.tga"), 1) << "kept in the cache";
    EXPECT_EQ(textureCacheReferenceCount("ui\\StageSelectBossIcon.tga"), 1);
    EXPECT_NE(VelbinGlobalAssets::get(VelbinGlobalAsset::Model::ShapeHeartAGrey), nullptr);
    EXPECT_NE(report.text().find("Global Assets Load Failure"), std::string::npos);
    report.clear();
    EXPECT_TRUE(gGlobalAssets.loadAssets(mError, mWarnings));
    EXPECT_EQ(report.text(), "") << "a second load does nothing";
    gGlobalAssets.releaseAssets();
    EXPECT_EQ(textureCacheReferenceCount("ui\\StageSelectBossIcon.tga"), 0);
    EXPECT_EQ(VelbinGlobalAssets::getImage(87), nullptr);
    gGlobalAssets.mUngracefulTexturesCached = savedOnce;
}

// An image that failed to load is not handed out: its record names a texture the cache does not
// hold, which a draw would try to cache again and stop the program on.
TEST_F(AssetSetsTest, TheGlobalSetHandsOutOnlyTheImagesThatLoaded) {
    for (const char* name : {"hotspot1", "spikeyglow", "glowSoft2"}) {
        addTexture(name);
    }
    addTexture("ui\\StageSelectBossIcon");
    const bool savedOnce = gGlobalAssets.mUngracefulTexturesCached;
    CReportCapture report;
    EXPECT_FALSE(gGlobalAssets.loadAssets(mError, mWarnings));
    EXPECT_NE(report.text().find("Failed Loading ui\\Button.tga\n"), std::string::npos) << report.text();
    textureStruct* icon = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiStageSelectBossIcon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, &gGlobalAssets.mImages[VelbinGlobalAsset::Image::UiStageSelectBossIcon]);
    EXPECT_EQ(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton), nullptr);
    EXPECT_EQ(VelbinGlobalAssets::getImage(VelbinGlobalAsset::Image::UiProfilePic00 + 3), nullptr);
    // After a release and a load that finds the button, it is handed out again.
    gGlobalAssets.releaseAssets();
    addTexture("ui\\Button");
    gGlobalAssets.loadAssets(mError, mWarnings);
    EXPECT_NE(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton), nullptr);
    gGlobalAssets.mUngracefulTexturesCached = savedOnce;
}

TEST_F(AssetSetsTest, AMissingEffectTextureStopsTheProgram) {
    addTexture("spikeyglow");
    addTexture("glowSoft2");
    // Without the recovery hook the stop comes straight from the failed cache. In the dying
    // child only: the run's first global load, and no back end, so that the loading ticks
    // between assets draw no frame there.
    const auto savedHook = gTextureFailHook;
    gTextureFailHook = nullptr;
    EXPECT_DEATH(
        {
            APImode = 0;
            gGlobalAssets.mUngracefulTexturesCached = false;
            gGlobalAssets.loadAssets(mError, mWarnings);
        },
        "'hotspot1.tga': Error loading file");
    gTextureFailHook = savedHook;
}

TEST(LanguageFilesTest, WithoutFilesTheLanguageFails) {
    CFileSystemReset fileSystem;
    CTempDisc disc; // empty
    // The map's own start (English) fails first: false, before any language is chosen.
    EXPECT_FALSE(VelbinGlobalAssets::setTheLanguageAndLoadTheLanguageFiles());
    EXPECT_FALSE(Velbin::Text.isLoaded(eLangEnglishUS));
    Velbin::Text.kill();
    killMessage();
}

TEST(LanguageFilesTest, EnglishLoadsAndItsCharMapTakesTheRomanFont) {
    CFileSystemReset fileSystem;
    CTempDisc disc;
    STestStringMap map;
    map.strings = {{"HELLO", "hello"}};
    disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(map));
    disc.mount();
    EXPECT_TRUE(VelbinGlobalAssets::setTheLanguageAndLoadTheLanguageFiles());
    ASSERT_EQ(Velbin::Text.getCharMapCount(eLangEnglishUS), 1);
    CBitFont roman;
    CBitFont* const savedRoman = gRomanFont;
    gRomanFont = &roman;
    VelbinGlobalAssets::applyLoadedFontsToLangaugeCharacterMaps();
    EXPECT_EQ(Velbin::Text.getFont(0), &roman);
    gRomanFont = savedRoman;
    Velbin::Text.kill();
    killMessage();
}

} // namespace
