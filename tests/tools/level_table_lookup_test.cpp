// Finding a level's row in a level table's bytes, as the sample runs and the boss benchmarks do
// to play a level of the sample disc by its file.
#include "tools/content/level_table_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::vector<SLevelTableRowSpec> kRows = {
    {"a.lvl", "A", 0, 0, 0}, {"b.lvl", "B", 0, 1, 0}, {"a.lvl", "C", 0, 2, 0}};

TEST(LevelTableLookup, TheFirstRowOfTheFileIsFoundAndOnlyTheWholeNameMatches) {
    const std::string table = makeLevelTable(kRows);
    const struct {
        const char* file;
        int row;
    } cases[] = {{"a.lvl", 0}, {"b.lvl", 1}, {"c.lvl", -1}, {"a", -1}, {"a.lvl2", -1}, {"", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(levelTableRowOf(table, c.file), c.row) << c.file;
    }
}

TEST(LevelTableLookup, RowsPastTheCountOrTheBytesAreNotRead) {
    // A count byte above the rows, and a file cut inside the second row: neither reads past
    // the bytes there are.
    SLevelTableOptions more;
    more.count = 9;
    EXPECT_EQ(levelTableRowOf(makeLevelTable(kRows, more), "b.lvl"), 1);
    EXPECT_EQ(levelTableRowOf(makeLevelTable(kRows, more), "z.lvl"), -1);
    SLevelTableOptions cut;
    cut.cutAt = 1 + 179 + 100;
    EXPECT_EQ(levelTableRowOf(makeLevelTable(kRows, cut), "a.lvl"), 0);
    EXPECT_EQ(levelTableRowOf(makeLevelTable(kRows, cut), "b.lvl"), -1);
    // A count of none finds none.
    SLevelTableOptions none;
    none.count = 0;
    EXPECT_EQ(levelTableRowOf(makeLevelTable(kRows, none), "a.lvl"), -1);
    EXPECT_EQ(levelTableRowOf("", "a.lvl"), -1);
}

} // namespace
