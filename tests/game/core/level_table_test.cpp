// The level table read from written "levelprops.dat" files: rows and their fields, lookups,
// broken files (short, unterminated, claiming more rows than they hold), the rows the engine's
// profiles walk, and the shapes' colours.
#include "engine/game/game.h"
#include "game/core/level_table.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_table_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class LevelTableTest : public ::testing::Test {
  protected:
    void TearDown() override { Velbin::LevelProperties.n(0); }

    // Writes the file on a fresh disc and reads the table from it.
    void load(const std::string& bytes) {
        mDisc = std::make_unique<CTempDisc>();
        mDisc->add("data/levelprops.dat", bytes);
        mDisc->mount();
        Velbin::LoadLevelProperties();
    }
    std::unique_ptr<CTempDisc> mDisc;
};

const std::vector<SLevelTableRowSpec> kRows = {
    {"grass01.lvl", "LEVEL_GRASS_01", 0, 0, 0},
    {"sky01.lvl", "LEVEL_SKY_01", 1, 3, 0},
    {"lmpr01.lvl", "LEVEL_LMPR_01", 0, 10, 2},
    {"Grass01.LVL", "LEVEL_DUPLICATE", 2, 7, 1},
};

TEST_F(LevelTableTest, RowsComeInFileOrderWithTheirFields) {
    CReportCapture capture;
    load(makeLevelTable(kRows));
    ASSERT_EQ(Velbin::LevelProperties.mCount, 4);
    const Velbin::LevelProperty& sky = Velbin::LevelProperties[1];
    EXPECT_STREQ(sky.mFileName, "sky01.lvl");
    EXPECT_STREQ(sky.mNameStringKey, "LEVEL_SKY_01");
    EXPECT_EQ(sky.mGameType, Velbin::eGameTypeSkydiving);
    EXPECT_EQ(sky.mEnvType, Velbin::eEnvAboveWater);
    EXPECT_FALSE(sky.mIsLMPRLevel);
    EXPECT_TRUE(Velbin::LevelProperties[2].mIsLMPRLevel) << "flag byte 2";
    EXPECT_TRUE(Velbin::LevelProperties[3].mIsLMPRLevel);
    // No language file gives the keys' ids yet: every row takes id 5 and says so.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Velbin::LevelProperties[i].mNameStringID, 5);
    }
    EXPECT_NE(capture.text().find("sky01.lvl failed finding string ID LEVEL_SKY_01 or the LevelProps.dat is corrupt\n"),
              std::string::npos)
        << capture.text();

    // Lookups: letter case aside, the first row of a name; the first row of a game type.
    EXPECT_EQ(Velbin::GetIdxOfLevelWithFilename("GRASS01.lvl"), 0);
    EXPECT_EQ(Velbin::GetIdxOfLevelWithFilename("lmpr01.lvl"), 2);
    EXPECT_EQ(Velbin::GetIdxOfLevelWithFilename("lmpr01"), -1);
    EXPECT_EQ(Velbin::GetIdxOfLevelWithFilename(""), -1);
    EXPECT_EQ(Velbin::GetIdxOfFirstLevelOfGameType(Velbin::eGameTypeTower), 0);
    EXPECT_EQ(Velbin::GetIdxOfFirstLevelOfGameType(Velbin::eGameTypeSkydiving), 1);
    EXPECT_EQ(Velbin::GetIdxOfFirstLevelOfGameType(Velbin::eGameTypeMiniGame), 3);

    // Reading again empties the table first.
    load(makeLevelTable({kRows[1]}));
    ASSERT_EQ(Velbin::LevelProperties.mCount, 1);
    EXPECT_EQ(Velbin::GetIdxOfFirstLevelOfGameType(Velbin::eGameTypeTower), -1);
}

TEST_F(LevelTableTest, MissingEmptyAndShortFilesKeepOnlyWholeRows) {
    struct SCase {
        const char* what;
        bool write;
        SLevelTableOptions options;
        int rows;
    } cases[] = {
        {"no file", false, {}, 0},
        {"count 0", true, {0, false, -1}, 0},
        {"an empty file", true, {-1, false, 0}, 0},
        {"cut inside row 3", true, {-1, false, 1 + 179 * 2 + 100}, 2},
        {"cut after row 3, before the trailing byte", true, {-1, false, 1 + 179 * 3}, 3},
        {"a count of 9 over 4 rows", true, {9, false, -1}, 4},
        {"a count of 2 over 4 rows", true, {2, false, -1}, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Velbin::LevelProperties.n(0);
        Velbin::LevelProperties.add(); // a table read before: gone either way
        if (c.write) {
            load(makeLevelTable(kRows, c.options));
        } else {
            mDisc = std::make_unique<CTempDisc>();
            Velbin::LoadLevelProperties();
        }
        ASSERT_EQ(Velbin::LevelProperties.mCount, c.rows);
        for (int i = 0; i < c.rows; ++i) {
            EXPECT_STREQ(Velbin::LevelProperties[i].mFileName, kRows[size_t(i)].fileName.c_str());
        }
    }
}

TEST_F(LevelTableTest, TextFieldsWithoutATerminatorAreCutToTheirLastByte) {
    load(makeLevelTable({{"abcdefgh", "KEY", 0, 1, 0}, {"second.lvl", "SECOND", 1, 2, 0}}, {-1, true, -1}));
    ASSERT_EQ(Velbin::LevelProperties.mCount, 2);
    const Velbin::LevelProperty& row = Velbin::LevelProperties[0];
    EXPECT_EQ(std::strlen(row.mFileName), 47u);
    EXPECT_EQ(std::strncmp(row.mFileName, "abcdefghabcdefgh", 16), 0);
    EXPECT_EQ(std::strlen(row.mNameStringKey), 127u);
    EXPECT_EQ(std::strncmp(row.mNameStringKey, "KEYKEY", 6), 0);
    // The fields after them are read from their places.
    EXPECT_EQ(row.mEnvType, Velbin::eEnvCavern);
    EXPECT_EQ(std::strncmp(Velbin::LevelProperties[1].mFileName, "second.lvl", 10), 0);
    EXPECT_EQ(Velbin::LevelProperties[1].mGameType, Velbin::eGameTypeSkydiving);
    EXPECT_EQ(Velbin::GetIdxOfLevelWithFilename("abcdefgh"), -1);
}

TEST_F(LevelTableTest, TheProfilesWalkTheRowsThroughTheHooks) {
    load(makeLevelTable(kRows));
    // The game object installed the hooks at construction: the handheld levels the engine finds
    // are those of the table (the last ordinary level of each environment but 10).
    EXPECT_TRUE(gGame->isWiiDSLevel(0));  // the only ordinary level of environment 0
    EXPECT_TRUE(gGame->isWiiDSLevel(1));  // of environment 3
    EXPECT_FALSE(gGame->isWiiDSLevel(2)); // flagged
    EXPECT_FALSE(gGame->isWiiDSLevel(3)); // flagged
    EXPECT_FALSE(gGame->isWiiDSLevel(4)); // outside the table
}

TEST(ShapeColor, EachShapeHasItsColourAndEverythingElseIsWhite) {
    const struct {
        int shape;
        uint32_t color;
    } cases[] = {{0, 0xFFFFDA59u}, {1, 0xFF8CDC64u}, {2, 0xFF6EAAD2u}, {3, 0xFFD64634u},
                 {4, 0xFFF099AFu}, {5, 0xFFFFFFFFu}, {6, 0xFFFFFFFFu}, {-1, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        EXPECT_EQ(Velbin::GetShapeColor(Velbin::EShape(c.shape)), c.color) << c.shape;
    }
}

} // namespace
