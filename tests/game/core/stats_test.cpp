// The game's statistics: the flags set before anything runs, the write and read rules for
// all-player and per-player statistics, the per-frame clear, the script's reading (script
// numbers outside the table answer -1).
#include "game/core/velbin_stats.h"
#include "tests/game/core/script_run.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

// Every test starts from and leaves a cleared table.
class StatsTest : public ::testing::Test {
  protected:
    // The table is one global shared by the whole test program, so values left by one test would
    // otherwise show up in the next.
    void SetUp() override { gVelbinStats.clearAllStats(); }
    void TearDown() override { gVelbinStats.clearAllStats(); }
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The table as the program starts with it, before any code ran.
constexpr VelbinStats kAtStart;

TEST_F(StatsTest, FlagsAreSetBeforeAnythingRunsAndStayAfterClearing) {
    const int perFrame[] = {4, 7, 9, 11, 13, 15, 17, 19, 22, 38, 57, 58, 59};
    const int allPlayer[] = {0,  1,  19, 21, 23, 28, 29, 41, 43, 44, 45, 46, 47, 49, 52,
                             53, 54, 55, 56, 57, 58, 59, 62, 63, 64, 66, 67, 68, 71};
    // The constant table shows what the constructor alone sets; the global one has just been
    // through clearAllStats in SetUp and shows that clearing leaves the flags alone.
    const VelbinStats* const tables[] = {&kAtStart, &gVelbinStats};
    for (const VelbinStats* stats : tables) {
        int perFrameCount = 0;
        int allPlayerCount = 0;
        for (int s = 0; s < kVelbinStatCount; ++s) {
            perFrameCount += stats->isPerFrame(EVelbinStat(s)) ? 1 : 0;
            allPlayerCount += stats->isAllPlayer(EVelbinStat(s)) ? 1 : 0;
            for (int p = 0; p < 4; ++p) {
                EXPECT_EQ(stats->getStat(EVelbinStat(s), p), 0);
            }
        }
        // The totals complete the lists: 13 different numbers that are all flagged, out of 13
        // flagged in total, leave no room for an unlisted one. A statistic may be in both lists,
        // as 19 and 57 to 59 are.
        EXPECT_EQ(perFrameCount, 13);
        EXPECT_EQ(allPlayerCount, 29);
        for (int s : perFrame) {
            EXPECT_TRUE(stats->isPerFrame(EVelbinStat(s))) << s;
        }
        for (int s : allPlayer) {
            EXPECT_TRUE(stats->isAllPlayer(EVelbinStat(s))) << s;
        }
    }
}

TEST_F(StatsTest, WritesFollowTheStatisticsKindAndWarnOncePerWrongWrite) {
    struct SCase {
        const char* what;
        EVelbinStat stat;
        bool inc;
        int player;
        int values[4]; // after writing 5 (set) or adding 5 twice (inc) onto 1, 2, 3, 4
        // For an all-player statistic this matches player 0's copy. After setting only player 2
        // the copies are 1, 2, 5, 4 and the answer is 1.
        int readAll;   // getStat(stat, -1) afterwards
        int warnings;
    } cases[] = {
        {"all-player set for all", eStatShapesLostAllPlayers, false, -1, {5, 5, 5, 5}, 5, 0},
        {"all-player inc for all", eStatShapesLostAllPlayers, true, -1, {11, 12, 13, 14}, 11, 0},
        {"all-player set for one", eStatShapesLostAllPlayers, false, 2, {1, 2, 5, 4}, 1, 1},
        {"all-player inc for one", eStatShapesLostAllPlayers, true, 2, {1, 2, 13, 4}, 1, 2},
        {"per-player set for all: ignored", eStatScore, false, -1, {1, 2, 3, 4}, -1, 0},
        {"per-player inc for all: ignored", eStatScore, true, -1, {1, 2, 3, 4}, -1, 0},
        {"per-player set for one", eStatScore, false, 3, {1, 2, 3, 5}, -1, 0},
        {"per-player inc for one", eStatScore, true, 0, {11, 2, 3, 4}, -1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        gVelbinStats.clearAllStats();
        for (int p = 0; p < 4; ++p) {
            // The four starting values differ, so a write that reaches the wrong copy shows up.
            gVelbinStats.setStat(c.stat, p + 1, p); // may warn: counted from here on
        }
        // The capture begins after the starting values are written, because those one-player
        // writes warn as well for an all-player statistic and would spoil the count.
        CReportCapture capture;
        // Adding twice shows that the warning comes with each wrong write and not just the first:
        // player 2 goes from 3 to 13 with two warnings. The write itself still takes effect.
        if (c.inc) {
            gVelbinStats.incStat(c.stat, 5, c.player);
            gVelbinStats.incStat(c.stat, 5, c.player);
        } else {
            gVelbinStats.setStat(c.stat, 5, c.player);
        }
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(gVelbinStats.getStat(c.stat, p), c.values[p]) << "player " << p;
        }
        // The capture is still open here, so the expected counts also show that reading, by player
        // or for all, raises no such warning.
        EXPECT_EQ(gVelbinStats.getStat(c.stat, -1), c.readAll);
        const std::string warning = "Warning!!! Stat " + std::to_string(int(c.stat)) +
                                    " is an all player stat and is not being treated as such\n";
        EXPECT_EQ(countOf(capture.text(), warning), c.warnings) << capture.text();
    }
    // A per-player statistic reads -1 for all players even when every value is 0.
    gVelbinStats.clearAllStats();
    EXPECT_EQ(gVelbinStats.getStat(eStatScore, -1), -1);
}

TEST_F(StatsTest, ClearingOneStatisticForAllPlayersClearsEveryCopy) {
    for (int p = 0; p < 4; ++p) {
        gVelbinStats.setStat(eStatScore, 10 + p, p);
        gVelbinStats.setStat(eStatShapesLost, 20 + p, p);
    }
    // A player number clears that player's copy alone: player 1 drops from 21 to 0 while player 2
    // keeps 22.
    gVelbinStats.clearStat(eStatShapesLost, 1);
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesLost, 1), 0);
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesLost, 2), 22);
    // Clearing differs from setStat and incStat here, which ignore player -1 for a per-player
    // statistic.
    gVelbinStats.clearStat(eStatScore, -1); // per-player, cleared whole all the same
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(gVelbinStats.getStat(eStatScore, p), 0);
    }
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesLost, 3), 23);
}

TEST_F(StatsTest, ThePerFrameClearTouchesExactlyTheThirteen) {
    for (int s = 0; s < kVelbinStatCount; ++s) {
        for (int p = 0; p < 4; ++p) {
            // An all-player statistic is written with -1 to follow its kind, so each of the four
            // passes adds to all four copies. The p + 1 keeps every value above 0, even for
            // statistic 0, so a wrong clear can be seen.
            gVelbinStats.incStat(EVelbinStat(s), s * 10 + p + 1, gVelbinStats.isAllPlayer(EVelbinStat(s)) ? -1 : p);
        }
    }
    gVelbinStats.clearPerFrameStats();
    bool perFrame[kVelbinStatCount] = {};
    // The numbers are written out again instead of asking isPerFrame, so a wrong flag cannot hide
    // a wrong clear.
    for (int s : {4, 7, 9, 11, 13, 15, 17, 19, 22, 38, 57, 58, 59}) {
        perFrame[s] = true;
    }
    for (int s = 0; s < kVelbinStatCount; ++s) {
        for (int p = 0; p < 4; ++p) {
            // Every copy of an all-player statistic holds the sum of the four additions, 4 * 10s +
            // (1 + 2 + 3 + 4): statistic 41 reads 1650. A per-player one holds its own addition
            // only: statistic 20 reads 203 for player 2.
            const int written = gVelbinStats.isAllPlayer(EVelbinStat(s)) ? 4 * s * 10 + 10 : s * 10 + p + 1;
            EXPECT_EQ(gVelbinStats.getStat(EVelbinStat(s), p), perFrame[s] ? 0 : written) << s << " " << p;
        }
    }
}

TEST_F(StatsTest, ScriptsReadStatisticsWithOrWithoutAPlayer) {
    CScriptRun script;
    // The script object comes first because its constructor makes the machine that this export
    // needs, and the export must be in place before the program that names the native is run.
    script.exportOnce("int kelvoGetStat(int,int)", VelbinStatGlobals::initClass);
    gVelbinStats.incStat(eStatShapesLostAllPlayers, 7, -1);
    gVelbinStats.setStat(eStatScore, 300, 2);
    // A call without the player carries the declared default, -1, as the compiler puts it in.
    const struct {
        // Plain ints, since a script can pass numbers that no EVelbinStat has. Statistic 41
        // answers 7 for player 3 as well because the addition for -1 reached every copy.
        int stat, player, expected;
    } cases[] = {
        {41, -1, 7}, {41, 3, 7},  {20, 2, 300}, {20, -1, -1}, // all-player, then per-player
        {75, 0, -1}, {-1, 0, -1}, {20, 4, -1},  {20, -2, -1}, // outside the table
    };
    // The global r gets one 4-byte word per case, 32 bytes for the eight cases.
    std::string source = ".extern N getStat \"int kelvoGetStat(int,int)\"\n.global r " +
                         std::to_string(4 * std::size(cases)) + "\n.func main \"void main()\"\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The statistic goes to [20] and the player to [24]; the answer comes back in [16] and is
        // copied to the case's own word before the next call reuses the slot. Case 2 ends up at
        // r+8.
        source += "mov [20], #L:" + std::to_string(cases[i].stat) +
                  "\nmov [24], #L:" + std::to_string(cases[i].player) + "\ncall #getStat, zero, #16\nmov @r+" +
                  std::to_string(4 * i) + ", [16]\n";
    }
    const std::vector<int> read = script.run(source + "ret\n", int(std::size(cases)));
    // A program that fails to load or start gives an empty vector, so the size is asserted before
    // the loop indexes it.
    ASSERT_EQ(read.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(read[i], cases[i].expected) << cases[i].stat << " " << cases[i].player;
    }
}

} // namespace
