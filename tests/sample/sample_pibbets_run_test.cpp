// The sample reef from power-on: a console whose profile has played every level before it, the
// developer's computer player switched on in the debug menu, the map's underwater area and its
// level list's Play. The computer plays the tower; the reef's creatures do the rest: two stand on
// the middle platform's slots at the start and are knocked off by the boosted stacks the booster
// platform above lets through; the player's own turns against the computer's lose two shapes on
// the booster platform, after which a creature jumps onto it, to be knocked off in its turn;
// raiders walk from the reef to the terminal and back, the first empty-handed, the later ones
// with shapes they take there and throw to the seabed; a watcher sits by the rock all along.
// Then the results and the level list again.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kReefLevelFile = "SamplePibbets.lvl";

// The map opens on the underwater area, the profile's last level's; the reef's four prompts.
const char* const kReefArea = "1500 remote 0 pointer 0.578 -0.308\n";
const char* const kReefLastPrompt = "1880 remote 0 press a\n"
                                    "1882 remote 0 release a\n";

// While the first stacks near the booster platform, B every other frame turns the platform
// against the computer's turns: two of their shapes land on slots of another shape.
constexpr int kTurnsFrom = 2150;
constexpr int kTurnsTo = 2258;

// The results' Levels.
const char* const kResultsLevels = "5400 remote 0 pointer -0.6719 0.7125\n"
                                   "5404 remote 0 press a\n"
                                   "5406 remote 0 release a\n";

constexpr int kReefFrames = 5600;
constexpr int kReefFrameEvery = 50;
constexpr int kReefTerminalFrame = 4700; // the terminal, the watcher on its rock, the seabed

// Input lines must come in frame order: the road's lines, then the turns, then the results'.
std::string reefInput() {
    std::string turns;
    for (int frame = kTurnsFrom; frame <= kTurnsTo; frame += 2) {
        turns += std::to_string(frame) + " remote 0 press b\n" + std::to_string(frame + 1) + " remote 0 release b\n";
    }
    return sampleRoadWithTheComputerPlayer(kSampleRoadToTheMap) + kReefArea + kSampleRoadIntoTheBossLevel +
           kReefLastPrompt + turns + kResultsLevels;
}

TEST(SamplePibbetsRun, TheReefsCreaturesStandJumpRaidAndFallWhileTheComputerPlaysItFromPowerOn) {
    const int reef = sampleDiscLevelIndex(kReefLevelFile);
    ASSERT_GE(reef, 1) << "the reef is not in the sample disc's level table";
    ASSERT_EQ(sampleDiscLevelListSlot(kReefLevelFile), 0) << "the reef is the underwater area's first row";
    const SSampleRun run = runSampleGameFromSave("reef", {{"Velbin", savedUpToLevel(reef)}}, reefInput(), kReefFrames,
                                                 kReefFrameEvery, "--debug-menu=on");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"CGame::init {",
                            "Main Menu Assets loaded ok!",
                            "Loading package 'WII_EnvUnderwater.pkg'",
                            "Kelvo: Loading program SamplePibbets.kelvo",
                            "VelbinTower0: the computer player plays at skill 5",
                            "Level Is Valid To Run!",
                            "SamplePibbets: play starts",
                            "SamplePibbets: a watcher sits down by the rock",
                            "SamplePibbets: a raider leaves the reef",
                            "PICKUP SPAWNED!",
                            "SamplePibbets: a raider reaches the terminal",
                            "SamplePibbets: a shape is lost",
                            "SamplePibbets: a creature is knocked off the tower",
                            "SamplePibbets: the raider comes back empty-handed",
                            "SamplePibbets: a raider leaves the reef",
                            "SamplePibbets: the raider takes a shape",
                            "SamplePibbets: a creature is knocked off the tower",
                            "SamplePibbets: the raider throws its shapes away",
                            "SamplePibbets: a raider leaves the reef",
                            "SamplePibbets: the tower is won",
                            "Results row 'Score':",
                            "SamplePibbets: the raider throws its shapes away",
                            "CGameBase: unloadLevel(SamplePibbets)",
                            "Main Menu Assets loaded ok!",
                            "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    // The two starting creatures and the one that jumped, each knocked off; the two shapes the
    // turns lost; a raider at the start and one after each of the terminal's first two landings.
    EXPECT_EQ(logLinesOf(run.log, "SamplePibbets: a creature is knocked off the tower"), 3u);
    EXPECT_EQ(logLinesOf(run.log, "SamplePibbets: a shape is lost"), 2u);
    EXPECT_EQ(logLinesOf(run.log, "SamplePibbets: a raider leaves the reef"), 3u);
    EXPECT_EQ(logLinesOf(run.log, "SamplePibbets: the raider throws its shapes away"), 2u);
    EXPECT_EQ(expectTheWinsResults(run, reef), 2);
    EXPECT_EQ(resultsRows(run.log, "Accuracy"), (std::vector<std::vector<int>>{{66}}));
    expectLooksLikeGolden(frameImage(run, kReefTerminalFrame), "reef_terminal");
}

} // namespace
