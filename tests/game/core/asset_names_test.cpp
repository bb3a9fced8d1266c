// The asset name tables: positions the game indexes by, names built per environment, the sizes
// and package names, the kinds a set does not have and each table's fallback.
#include "game/core/asset_names.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Velbin::eAssetAnimatedModel;
using Velbin::eAssetEffect;
using Velbin::eAssetImage;
using Velbin::eAssetModel;
using Velbin::eAssetSound;
using Velbin::eAssetSprite;

// Makes a null name comparable and printable, as building a std::string from null is undefined.
// Null becomes "(null)" and so stays distinct from an empty name.
std::string nameText(const char* s) {
    return s ? s : "(null)";
}

TEST(AssetNamesTest, EntriesSitAtTheirPositions) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // All lookups run while this table is built, and the names are read later in the loop. Each
    // returned pointer must therefore stay valid, with its text unchanged, through the calls after
    // it: index 10 above water and index 10 in the grass must still read as two different names.
    // The picks also pin runs of entries: profile picture n sits at image 35 + n, so 30 is at 65.
    // An environment can have a placeholder inside the table, as the city does at model 24, where
    // the ice has its snow lump.
    const Case cases[] = {
        {GetGlobalAssetFileName(eAssetImage, 0), "UiCrosshair"},
        {GetGlobalAssetFileName(eAssetImage, 1), "UiCrosshair"},
        {GetGlobalAssetFileName(eAssetImage, 35), "ui\\ProfilePics\\ProfilePic00"},
        {GetGlobalAssetFileName(eAssetImage, 65), "ui\\ProfilePics\\ProfilePic30"},
        {GetGlobalAssetFileName(eAssetImage, 95), "ui\\StageSelectGuruTimeGrey"},
        {GetGlobalAssetFileName(eAssetSound, 13), "PickupHit"},
        {GetGlobalAssetFileName(eAssetSprite, 5), "Credits"},
        {GetGlobalAssetFileName(eAssetAnimatedModel, 0), "placeholder"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetModel, 7), "ShapeStarA"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetModel, 22), "ShapeStarABurnt"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetModel, 81), "ShapeHeartCWrong"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetModel, 88), "EnvCollChestGold2"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetModel, 97), "EnvCollChestPink3"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetModel, 101), "AttackMine"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetAnimatedModel, 4), "CharacterPibbetSkydiver"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetAnimatedModel, 5), "CharacterBossPrinceAttack"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetEffect, 14), "DestroyedHammer"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeSkydiving, eAssetAnimatedModel, 6), "VelbinRocket"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeSkydiving, eAssetImage, 7), "ui\\PibbetBonk"},
        {GetMainMenuAssetFileName(eAssetModel, 4), "EnvGrassPlat3"},
        {GetMainMenuAssetFileName(eAssetSprite, 10), "Controls"},
        {GetEnvAssetFileName(Velbin::eEnvVortex, eAssetModel, 11), "EnvBlackholeDrillHole"},
        {GetEnvAssetFileName(Velbin::eEnvAboveWater, eAssetModel, 10), "EnvAbovewaterClamBlock"},
        {GetEnvAssetFileName(Velbin::eEnvGrass, eAssetModel, 10), "EnvClamBlock"},
        {GetEnvAssetFileName(Velbin::eEnvSpinningTower, eAssetModel, 2), "EnvSpinningTowerPlat5"},
        {GetEnvAssetFileName(Velbin::eEnvUnderwater, eAssetModel, 12), "EnvUnderwaterScene"},
        {GetEnvAssetFileName(Velbin::eEnvIce, eAssetModel, 24), "EnvIceYetiSnowLump"},
        {GetEnvAssetFileName(Velbin::eEnvCity, eAssetModel, 24), "placeholder"},
        {GetEnvAssetFileName(Velbin::eEnvCavern, eAssetAnimatedModel, 1), "Bat"},
        {GetEnvAssetFileName(Velbin::eEnvCity, eAssetAnimatedModel, 13), "CharacterYetiRavoDevi"},
        {GetEnvAssetFileName(Velbin::eEnvUnderwater, eAssetImage, 0), "fx\\Froth1"},
        {GetEnvAssetFileName(Velbin::eEnvMoonbase, eAssetEffect, 2), "EnvMoonbasePlatformHit"},
        {GetEnvAssetFileName(Velbin::eEnvLava, eAssetSound, 0), "PlatformRotate"},
    };
    for (const Case& c : cases) {
        // One side is a std::string, so this compares text and not addresses. The expected names
        // in this table are never null and need no wrapping.
        EXPECT_EQ(nameText(c.name), c.expected);
    }
    EXPECT_STREQ(EnvironmentAsset::GetPackageFilename(Velbin::eEnvAboveWater), "EnvAboveWater");
    EXPECT_STREQ(EnvironmentAsset::GetPackageFilename(Velbin::eEnvSpinningTower), "EnvSpinningTower");
    // A value cast from 11 must give an empty string and not null; EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ(EnvironmentAsset::GetPackageFilename(Velbin::EEnvironmentType(11)), "");
    EXPECT_STREQ(VelbinGlobalAsset::GetPackageFileName(), "Global");
    EXPECT_STREQ(VelbinMainMenuAsset::GetPackageFileName(), "MainMenu");
    EXPECT_STREQ(GetGameTypePackageFileName(Velbin::eGameTypeSkydiving), "SkydivingGameType");
}

TEST(AssetNamesTest, SizesAndTheKindsASetDoesNotHave) {
    // The position in each row is the number of the asset kind: model, sound, image, animated
    // model, sprite, effect. The 96 at position 2 thus means global images run from 0 to 95, and
    // 96 is the first index to fall back. A reordered enum would need these rows reordered too.
    const int global[] = {10, 14, 96, 1, 6, 0};
    const int tower[] = {102, 35, 34, 6, 0, 15};
    const int sky[] = {17, 21, 8, 7, 0, 14};
    // The environments share one row because GetNumEnvAssets takes no environment. A position one
    // environment does not use is still counted, so 26 models holds for each of them.
    const int env[] = {26, 1, 8, 14, 0, 3};
    const int menu[] = {7, 0, 22, 0, 11, 0};
    for (int kind = 0; kind < 6; ++kind) {
        const Velbin::EAssetType type = Velbin::EAssetType(kind);
        EXPECT_EQ(GetNumGlobalAssets(type), global[kind]) << kind;
        EXPECT_EQ(GetNumGameTypeAssets(Velbin::eGameTypeTower, type), tower[kind]) << kind;
        EXPECT_EQ(GetNumGameTypeAssets(Velbin::eGameTypeSkydiving, type), sky[kind]) << kind;
        EXPECT_EQ(GetNumGameTypeAssets(Velbin::eGameTypeMiniGame, type), 0) << kind;
        EXPECT_EQ(GetNumEnvAssets(type), env[kind]) << kind;
        EXPECT_EQ(GetNumMainMenuAssets(type), menu[kind]) << kind;
        // The mini game has no assets of any kind, so even index 0 gives an empty name, and its
        // package name below is empty as well.
        EXPECT_STREQ(GetGameTypeAssetFileName(Velbin::eGameTypeMiniGame, type, 0), "") << kind;
    }
    EXPECT_STREQ(GetGameTypePackageFileName(Velbin::eGameTypeMiniGame), "");
    // These kinds have size 0 in the rows above. A kind without entries answers with an empty
    // string, unlike an index past the end of a kind that has some, which gets that table's
    // fallback.
    EXPECT_STREQ(GetGlobalAssetFileName(eAssetEffect, 0), "");
    EXPECT_STREQ(GetMainMenuAssetFileName(eAssetSound, 0), "");
    EXPECT_STREQ(GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetSprite, 0), "");
}

TEST(AssetNamesTest, ValuesOutsideATableGiveItsFallback) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // Apart from the -1, each index equals the size of its table, the first value past the end.
    // These numbers must move with the sizes in the test above: with an eleventh global model,
    // index 10 would be a real entry and no longer test the fallback. The fallback belongs to the
    // table and not to the kind, so models past the end give "EnvUnderwaterPlat4" globally,
    // "EnvMenuPlat0" in the main menu and "placeholder" in the tower. The two sprite tables give
    // null.
    const Case cases[] = {
        {GetGlobalAssetFileName(eAssetModel, 10), "EnvUnderwaterPlat4"},
        {GetGlobalAssetFileName(eAssetSound, -1), "PlatformRotate"},
        {GetGlobalAssetFileName(eAssetImage, 96), "placeholder"},
        {GetGlobalAssetFileName(eAssetAnimatedModel, 1), "placeholder"},
        {GetGlobalAssetFileName(eAssetSprite, 6), nullptr},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetModel, 102), "placeholder"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetSound, 35), "PlatformRotate"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetImage, 34), "placeholder"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeTower, eAssetEffect, 15), "default"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeSkydiving, eAssetModel, 17), "placeholder"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeSkydiving, eAssetSound, 21), "PlatformRotate"},
        {GetGameTypeAssetFileName(Velbin::eGameTypeSkydiving, eAssetEffect, 14), "SkyAttackLevelUp"},
        {GetEnvAssetFileName(Velbin::eEnvGrass, eAssetModel, 26), "placeholder"},
        {GetEnvAssetFileName(Velbin::eEnvGrass, eAssetAnimatedModel, 14), "placeholder"},
        {GetEnvAssetFileName(Velbin::eEnvGrass, eAssetImage, 8), "placeholder"},
        {GetEnvAssetFileName(Velbin::eEnvGrass, eAssetEffect, 3), "default"},
        {GetMainMenuAssetFileName(eAssetModel, 7), "EnvMenuPlat0"},
        {GetMainMenuAssetFileName(eAssetImage, 22), "placeholder"},
        {GetMainMenuAssetFileName(eAssetSprite, 11), nullptr},
    };
    // Counted by index so that a failure can name its row, starting from 0: case 4 is the global
    // sprite and case 18 the main menu's.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        // Both sides are wrapped because the sprite rows expect null. Null then matches null
        // alone, and an empty name in its place would fail.
        EXPECT_EQ(nameText(cases[i].name), nameText(cases[i].expected)) << "case " << i;
    }
}

} // namespace
