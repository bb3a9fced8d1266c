// The sample sky dive from power-on: a console whose profile has won the grass environment's tower
// picks that profile, walks the environment map to the grass level list, starts the sky dive,
// falls through its rings steering onto the shape chains, and leaves the results for the level
// list; and a new profile's road, the tower won, into the sky dive its win opens.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"
#include "tools/content/save_file_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kSkyLevelFile = "SampleSky.lvl";

// The sky dive is the grass environment's second level, open once the tower before it is won: a
// console where that happened, its first profile's picture the first, the volumes where the game
// puts them.
std::map<std::string, std::string> playedConsole() {
    SPayloadFields payload;
    payload.settingA = 10;
    payload.settingB = 10;
    payload.profiles[0].icon = 1;
    payload.profiles[0].levelsDone = {0};
    return {{"Velbin", makeSaveFile(SSaveFileFields{}, makeSavePayload(payload))}};
}

// The front end, as a player clicks through it (the pointer's y runs over the 448 lines shown).
const char* const kToTheSkyDive = "0 remote 0 connect\n"
                                  "0 remote 0 extension stick\n"
                                  "150 remote 0 press a\n" // the title
                                  "156 remote 0 release a\n"
                                  "1140 remote 0 pointer 0.6719 0.7125\n" // its OK
                                  "1144 remote 0 press a\n"
                                  "1146 remote 0 release a\n"
                                  // the saved profile's sign carried to the first picture box
                                  "1200 remote 0 pointer 0.0 0.0\n"
                                  "1204 remote 0 press a\n"
                                  "1210 remote 0 pointer -0.3 -0.3\n"
                                  "1216 remote 0 pointer -0.6 -0.6\n"
                                  "1222 remote 0 pointer -0.7375 -0.75\n"
                                  "1230 remote 0 release a\n"
                                  "1280 remote 0 pointer 0.6719 0.7125\n" // OK
                                  "1284 remote 0 press a\n"
                                  "1286 remote 0 release a\n"
                                  "1520 remote 0 pointer 0.6719 0.7125\n" // Play
                                  "1524 remote 0 press a\n"
                                  "1526 remote 0 release a\n"
                                  "1620 remote 0 pointer -0.4375 0.5708\n" // the grass area of the map
                                  "1624 remote 0 press a\n"
                                  "1626 remote 0 release a\n";
// Then the sky dive's slot of the list at frame 1700, and its Play; the pointer leaves the corner
// where the player's score stands for the sky above the course.
const char* const kIntoTheSkyDive = "1704 remote 0 press a\n"
                                    "1706 remote 0 release a\n"
                                    "1740 remote 0 pointer 0.6719 0.7125\n" // Play
                                    "1744 remote 0 press a\n"
                                    "1746 remote 0 release a\n"
                                    "1760 remote 0 pointer 0.25 -0.35\n"
                                    "1900 remote 0 press a\n" // A let go ends the tutorial
                                    "1902 remote 0 release a\n";

// The first ring passes about 40 frames after play resumes (10 feet at 16 feet a second).
constexpr int kFirstRingFrame = 1945;

std::string skyRunInput() {
    const std::string input = kToTheSkyDive + levelListSlotPointer(1700, kSkyLevelFile) + kIntoTheSkyDive +
                              skyDiveSteering(kFirstRingFrame, 1906, 2260);
    return input + "2270 remote 0 stick 0 0\n"
                   "2450 remote 0 pointer -0.6719 0.7098\n" // Levels
                   "2454 remote 0 press a\n"
                   "2456 remote 0 release a\n";
}

TEST(SampleSkyRun, FromPowerOnThroughTheRingsToTheResultsAndBackToTheLevelList) {
    const SSampleRun run = runSampleGameFromSave("sky", playedConsole(), skyRunInput(), 2600, 40);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log,
                  {"CGame::init {", "VelbinSplashScreen ctor()", "Global Assets loaded ok!",
                   "Main Menu Assets loaded ok!",
                   // the level list's Play
                   "Loading package 'WII_SkydivingGameType.pkg'", "Game Type loaded ok!", "Environment loaded ok!",
                   "CPortalSet::load(SampleSky)", "Kelvo: Loading program SampleSky.kelvo", "Level is done loading.",
                   // the results save the profile
                   "CNAND::createBanner length",
                   // Levels: back to the front end
                   "CGameBase: unloadLevel(SampleSky)", "Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    EXPECT_EQ(run.log.find("Unable to get ready"), std::string::npos);

    // All nine chain shapes collected in one unbroken streak, ten points each, none missed; the
    // results show it and the profile keeps the level done, complete, with its score.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Score"), (std::vector<std::vector<int>>{{90}}));
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{100}}));
    EXPECT_EQ(row("Shapes collected"), (std::vector<std::vector<int>>{{9}}));
    EXPECT_EQ(row("Shapes missed"), (std::vector<std::vector<int>>{{0}}));
    EXPECT_EQ(row("Best streak"), (std::vector<std::vector<int>>{{9}}));
    const SSavedLevel record = savedLevel(run, sampleDiscLevelIndex(kSkyLevelFile));
    EXPECT_TRUE(record.done);
    EXPECT_TRUE(record.flagB) << "every shape collected";
    EXPECT_EQ(record.high, 90u);

    // The level's music from the game's music table (MusicSkyfallA, its first piece's second
    // entry) from the start of the fall, before the first ring.
    expectMusicHeard(run, 1780, 1880, "Skyfall", "MusicSkyfall", "the sky dive's music");

    for (int frame : {1720, 2120, 2160, 2400, 2560}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    expectLooksLikeGolden(frameImage(run, 1720), "sky_level_list");
    expectLooksLikeGolden(frameImage(run, 2120), "sky_fall");
    // Beside the course, the script's blasts in flight: sparks, the stars each carries off and the
    // tumbling pibbets, by a bomb's burning fuse.
    expectLooksLikeGolden(frameImage(run, 2160), "sky_blasts");
    expectLooksLikeGolden(frameImage(run, 2400), "sky_results");
    expectLooksLikeGolden(frameImage(run, 2560), "sky_level_list_after");
}

// A new profile's road into the sky dive: the tower, the grass list's first level, won, opens the
// list's second, the sky dive, which its Play starts. From the tower's results the road goes back
// to the list, whose sky dive slot is chosen at frame 3220 and played at 3264; A ends the
// tutorial at 3420 and the stick steers through the rings onto the chains (the first 1520 frames
// later than on the saved console's road) to the results, which save the level done.
TEST(SampleSkyRun, ANewProfileWinsTheTowerAndPlaysTheSkyDiveItOpens) {
    const int sky = sampleDiscLevelIndex(kSkyLevelFile);
    ASSERT_EQ(sky, 1) << "the sky dive is the grass list's second level";
    constexpr int kLater = 1520;
    const std::string input = std::string(kSampleRoadToTheTower) + kSampleTowerPrompts + kSampleTowerWin +
                              levelListSlotPointer(3220, kSkyLevelFile) +
                              "3224 remote 0 press a\n3226 remote 0 release a\n"
                              "3260 remote 0 pointer 0.5938 0.7125\n3264 remote 0 press a\n3266 remote 0 release a\n"
                              "3280 remote 0 pointer 0.25 -0.35\n3420 remote 0 press a\n3422 remote 0 release a\n" +
                              skyDiveSteering(kFirstRingFrame + kLater, 1906 + kLater, 2260 + kLater) +
                              "3790 remote 0 stick 0 0\n";
    const SSampleRun run = runSampleGame("new_profile_sky", input, 4000, 40);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(
        run.log, {"CGame::init {", "CNAND::createBanner()", "CPortalSet::load(SampleTower)",
                  "SampleTower: the tower is won", "CNAND::createBanner length:", "CGameBase: unloadLevel(SampleTower)",
                  "Main Menu Assets loaded ok!", "Loading package 'WII_SkydivingGameType.pkg'",
                  "CPortalSet::load(SampleSky)", "Kelvo: Loading program SampleSky.kelvo", "Level is done loading.",
                  // the dive's results save the profile
                  "CNAND::createBanner length:", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    const std::vector<std::vector<int>> collected = resultsRows(run.log, "Shapes collected");
    ASSERT_EQ(collected.size(), 1u) << "the dive reached no results";
    EXPECT_GT(collected[0][0], 0) << "the stick steered onto no chain";
    EXPECT_TRUE(savedLevel(run, 0).done) << "the tower";
    EXPECT_TRUE(savedLevel(run, sky).done) << "the sky dive";
    // The list after the win with the sky dive chosen: its name under the map, no record yet.
    expectLooksLikeGolden(frameImage(run, 3240), "tower_win_sky_chosen");
}

} // namespace
