// The level table: the input is "data\levelprops.dat", read with the display-name keys looked
// up in a small English map; then every row is read as the game reads it: by file name and by
// game type, the boss and special levels, the level number and the environment's name and
// ambience, the icon, the asset sets' package and file names for its game type and
// environment, the level sprites its file name names, and the profiles' reading of the table
// through its hooks. The table holds whole rows only, at most 255.
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/ui/language_str_map.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/level_table_writer.h"
#include "tools/content/ui_file_writer.h"

#include <cstring>
#include <string>

namespace {

CGame* ourTableGame = nullptr;

void initLevelTable() {
    STestStringMap english;
    english.strings = {{"STR_GRASS", "Grass"}, {"STR_BOSS", "Boss"}, {"STR_SKY", "Sky"}};
    fuzzDiscFile(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    FUZZ_CHECK(Velbin::Text.init());
    static CGame theGame;
    ourTableGame = &theGame;
    Velbin::installLevelTableHooks();
}

void readRowNames(const Velbin::LevelProperty& row) {
    GetGameTypePackageFileName(row.mGameType);
    EnvironmentAsset::GetPackageFilename(row.mEnvType);
    for (Velbin::EAssetType kind : {Velbin::eAssetModel, Velbin::eAssetSound, Velbin::eAssetImage,
                                    Velbin::eAssetAnimatedModel, Velbin::eAssetEffect}) {
        const int types = GetNumGameTypeAssets(row.mGameType, kind);
        for (int i : {0, types - 1}) {
            FUZZ_CHECK(GetGameTypeAssetFileName(row.mGameType, kind, i) != nullptr);
        }
        const int envs = GetNumEnvAssets(kind);
        for (int i : {0, envs - 1}) {
            FUZZ_CHECK(GetEnvAssetFileName(row.mEnvType, kind, i) != nullptr);
        }
    }
}

void runLevelTable(const uint8_t* data, size_t size) {
    fuzzDiscFile("data/levelprops.dat", std::string(reinterpret_cast<const char*>(data), size));
    Velbin::LoadLevelProperties();
    const int count = Velbin::LevelProperties.mCount;
    FUZZ_CHECK(count <= 255 && size_t(count) * 179 < size + 1);
    for (int level = -1; level <= count; ++level) {
        isLevelABossLevel(level);
        isLevelAShapeCollectingLevel(level);
        isLevelAButterflyLevel(level);
        getIconForLevel(level);
        char number[32];
        getLevelNumberInEnvDashLevelFormat(number, level);
        FUZZ_CHECK(std::strlen(number) < sizeof(number));
        ourTableGame->isWiiDSLevel(level);
        if (level < 0 || level >= count) {
            continue;
        }
        const Velbin::LevelProperty& row = Velbin::LevelProperties[level];
        FUZZ_CHECK(std::strlen(row.mFileName) < sizeof(row.mFileName));
        FUZZ_CHECK(std::strlen(row.mNameStringKey) < sizeof(row.mNameStringKey));
        FUZZ_CHECK(row.mNameStringID >= 0 && row.mNameStringID < 6);
        const int byName = Velbin::GetIdxOfLevelWithFilename(row.mFileName);
        FUZZ_CHECK(byName >= 0 && byName <= level);
        const int byType = Velbin::GetIdxOfFirstLevelOfGameType(row.mGameType);
        FUZZ_CHECK(byType >= 0 && byType <= level);
        getEnvironmentNameSID(row.mEnvType);
        getAmbienceForEnv(row.mEnvType);
        readRowNames(row);
        String err;
        CStrList warnings;
        gLevelAssets.loadAssets(level, err, warnings);
    }
    for (int env = -1; env <= 11; ++env) {
        ourTableGame->isEnvironmentAccessibleToAnyPlayers(env);
    }
    gLevelAssets.releaseAssets();
    Velbin::LevelProperties.n(0);
}

void seedsLevelTable(FuzzSeeds& out) {
    out.push_back({"three_rows", makeLevelTable({{"grass01.lvl", "STR_GRASS", 0, 0, 0},
                                                 {"sky01.lvl", "STR_SKY", 1, 3, 0},
                                                 {"boss.lvl", "STR_BOSS", 2, 10, 7}})});
    out.push_back({"unknown_key", makeLevelTable({{"x.lvl", "STR_NONE", 0, 5, 1}})});
    out.push_back({"count_beyond_rows", makeLevelTable({{"a.lvl", "STR_GRASS", 0, 0, 0}}, {3, false, -1})});
    out.push_back({"unterminated", makeLevelTable({{"b.lvl", "STR_SKY", 1, 1, 0}}, {-1, true, -1})});
}

const SFuzzTarget kLevelTable = {"level_table", initLevelTable, runLevelTable, seedsLevelTable, nullptr, nullptr};
const CFuzzRegistration theLevelTable(kLevelTable);

} // namespace
