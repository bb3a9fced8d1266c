// The sample co-op tower from power-on, played in turns by four players on a console with four
// saved profiles: party play on the title platform, each remote's sign carried to its picture
// box, the map opening on the above-water area where the profiles last played, the co-op tower
// from its level list, the tower turned by whoever's turn it is until every kind is done,
// the results of all four and the level list again.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_coop.h"
#include "tests/support/sample_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kCoopLevelFile = "SampleCoop.lvl";

// Then, from the road into the level (tests/support/sample_coop.h):
const char* const kCoopPlay =
    R"(# The turn passes as each stack goes on to the next platform: B of the player whose turn it is
# turns the platform under the stack onto its shape (the chute's stacks come from the random
# generator, so these follow from the road above).
2097 remote 0 press b
2100 remote 0 release b
2103 remote 0 press b
2106 remote 0 release b
2186 remote 2 press b
2189 remote 2 release b
2339 remote 3 press b
2342 remote 3 release b
2345 remote 3 press b
2348 remote 3 release b
2382 remote 0 press b
2385 remote 0 release b
2624 remote 3 press b
2627 remote 3 release b
2630 remote 3 press b
2633 remote 3 release b
2670 remote 0 press b
2673 remote 0 release b
# The results' Levels.
3150 remote 0 pointer -0.6719 0.7125
3154 remote 0 press a
3156 remote 0 release a
)";

constexpr int kCoopFrames = 3300;
constexpr int kCoopPlayingFrame = 2400; // the co-op bar beside the tower, the turn's player out
constexpr int kCoopResultsFrame = 3100; // the four players' columns
constexpr int kCoopListFrame = kCoopFrames;

TEST(SampleCoopRun, FourPlayersTakeTurnsAtTheCoopTowerFromPowerOnAndWinItTogether) {
    const int level = sampleDiscLevelIndex(kCoopLevelFile);
    ASSERT_GE(level, 0) << "the co-op tower is not in the sample disc's level table";
    const SSampleRun run = runSampleGameFromSave("coop", {{"Velbin", fourNewProfiles(level)}},
                                                 kSampleCoopRoad + levelListSlotPointer(1660, kCoopLevelFile) +
                                                     kSampleCoopIntoTheLevel + kCoopPlay,
                                                 kCoopFrames, 50);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"CGame::init {", "Main Menu Assets loaded ok!", "Loading package 'WII_EnvAboveWater.pkg'",
                            "Kelvo: Loading program SampleCoop.kelvo", "Level Is Valid To Run!",
                            "SampleCoop: play starts", "the turn passes from player 0 to player 1",
                            "the turn passes from player 1 to player 2", "the turn passes from player 2 to player 3",
                            "the turn passes from player 3 to player 0", "SampleCoop: the tower is won",
                            "CNAND::createBanner", "Results row 'Score':", "CGameBase: unloadLevel(SampleCoop)",
                            "Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    EXPECT_EQ(run.log.find("SampleCoop: the tower is lost"), std::string::npos);
    expectNoFaultLines(run.log);
    // Each player's column: every player's own stacks landed (none lost), the time they shared,
    // 9 s under par (a time bonus of 200 for each second squared, in every column), and the score
    // of what each landed with its accuracy bonus and the time bonus.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row(""), (std::vector<std::vector<int>>{{1, 2, 4, 3}})) << "the four players' pictures";
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{100, 100, 100, 100}}));
    EXPECT_EQ(row("Shapes lost"), (std::vector<std::vector<int>>{{0, 0, 0, 0}}));
    EXPECT_EQ(row("Time"), (std::vector<std::vector<int>>{{11, 11, 11, 11}}));
    EXPECT_EQ(row("Time bonus"), (std::vector<std::vector<int>>{{16200, 16200, 16200, 16200}}));
    EXPECT_EQ(row("Score"), (std::vector<std::vector<int>>{{16440, 16380, 16320, 16320}}));
    // The results save the profiles, but party play is nobody's story: no profile records the
    // level, neither done nor with a time or a score.
    for (int profile = 0; profile < 4; ++profile) {
        SCOPED_TRACE(profile);
        const SSavedLevel saved = savedLevel(run, level, profile);
        EXPECT_FALSE(saved.done);
        EXPECT_EQ(saved.low, 0);
        EXPECT_EQ(saved.high, 0u);
    }
    for (int frame : {kCoopPlayingFrame, kCoopResultsFrame, kCoopListFrame}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    expectLooksLikeGolden(frameImage(run, kCoopPlayingFrame), "coop_playing");
    expectLooksLikeGolden(frameImage(run, kCoopResultsFrame), "coop_results");
    expectLooksLikeGolden(frameImage(run, kCoopListFrame), "coop_level_list");
}

} // namespace
