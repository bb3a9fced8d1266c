// The sample tower played from power-on: through the front end and a new profile to the first
// level list's Play, then the level itself. The inputs were found on the virtual clock: the
// engine-wide random generator's draws decide where each stack falls and over which slot, so a
// change to what draws before play (or to the timings) shows here as a lost shape.
#include "tests/support/golden_picture.h"
#include "tests/support/ink_layout.h"
#include "tests/support/png_reader.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Power-on to the sample tower's first frames of play.
const char* const kTowerRoad = R"(# A remote with its Nunchuk; A skips the splash's straps.
0 remote 0 connect
0 remote 0 extension stick
150 remote 0 press a
156 remote 0 release a
# The title's OK.
1140 remote 0 pointer 0.6719 0.7125
1144 remote 0 press a
1146 remote 0 release a
# Who is playing: a new profile.
1190 remote 0 pointer 0.6719 0.7125
1194 remote 0 press a
1196 remote 0 release a
# Its picture, the first of the top row, and the name offered.
1240 remote 0 pointer -0.4750 -0.6792
1244 remote 0 press a
1246 remote 0 release a
1280 remote 0 pointer 0.3594 0.4167
1284 remote 0 press a
1286 remote 0 release a
# The profile's OK, then the main menu's Play.
1340 remote 0 pointer 0.6719 0.7125
1344 remote 0 press a
1346 remote 0 release a
1420 remote 0 pointer 0.6719 0.7125
1424 remote 0 press a
1426 remote 0 release a
# The grass environment, then the first level list's Play: the sample tower.
1500 remote 0 pointer -0.4375 0.5708
1504 remote 0 press a
1506 remote 0 release a
1620 remote 0 pointer 0.5938 0.7125
1624 remote 0 press a
1626 remote 0 release a
# The level's four prompts hold play until A dismisses each.
1690 remote 0 pointer 0 0
1700 remote 0 press a
1702 remote 0 release a
1720 remote 0 press a
1722 remote 0 release a
1740 remote 0 press a
1742 remote 0 release a
1760 remote 0 press a
1762 remote 0 release a
)";

// Nothing turns: the first stack is lost on the middle platform, which fills the lose meter, and
// the second on the terminal, which loses the level (frame 2502). The results' Restart loads the
// level again, whose prompts are dismissed as before. Once the count-in is over (plus is let
// through only then) plus pauses the second try, and the pause menu's Back resumes it.
const char* const kTowerLoseAndRetry = R"(2850 remote 0 pointer 0 0.7125
2854 remote 0 press a
2856 remote 0 release a
2870 remote 0 pointer 0 0
3000 remote 0 press a
3002 remote 0 release a
3020 remote 0 press a
3022 remote 0 release a
3040 remote 0 press a
3042 remote 0 release a
3060 remote 0 press a
3062 remote 0 release a
3300 remote 0 press plus
3302 remote 0 release plus
3520 remote 0 pointer -0.6719 0.7125
3524 remote 0 press a
3526 remote 0 release a
3540 remote 0 pointer 0 0
)";

std::string towerInput(const char* play) {
    return std::string(kTowerRoad) + play;
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every frame image of a run by its file name.
std::map<std::string, std::string> frameImages(const SSampleRun& run) {
    std::map<std::string, std::string> images;
    for (const fs::directory_entry& entry : fs::directory_iterator(run.frames)) {
        images[entry.path().filename().string()] = fileBytes(entry.path());
    }
    return images;
}

// The win, played twice from the same input: the second run writes the same log, the same
// frame images and the same sound, the front end, the profile, the level's loading and every
// stack drawn from the random generator included.
TEST(SampleTowerRun, PowerOnToANewProfilePlaysTheTowerToItsWinTheSameEveryTime) {
    const std::string input = towerInput(kSampleTowerWin);
    const SSampleRun run = runSampleGame("tower_win", input, 3200, 250);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {// power-on and the front end
                            "CGame::init {", "VelbinSplashScreen ctor()", "Global Assets loaded ok!",
                            "Main Menu Assets loaded ok!",
                            // the new profile saved
                            "CNAND::createBanner()",
                            // loading the level
                            "Game Type loaded ok!", "Environment loaded ok!", "CPortalSet::load(SampleTower)",
                            "Loading 2 lights", "Level is done loading.", "Level Is Valid To Run!",
                            // play, its win and the results saving the profile
                            "SampleTower: play starts", "Shapes Lost = 0 ****", "SampleTower: the tower is won",
                            "CNAND::createBanner length:",
                            // back to the level list
                            "CGameBase: unloadLevel(SampleTower)", "Main Menu Assets loaded ok!",
                            "OSShutdownSystem: power off"});
    EXPECT_EQ(run.log.find("SampleTower: the tower is lost"), std::string::npos);
    expectNoFaultLines(run.log);
    // What the win showed and saved: every stack turned onto its slot (full accuracy, none lost),
    // its time and bonuses, and the score, which the profile keeps with the time.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{100}}));
    EXPECT_EQ(row("Shapes lost"), (std::vector<std::vector<int>>{{0}}));
    EXPECT_EQ(row("Time"), (std::vector<std::vector<int>>{{10}}));
    EXPECT_EQ(row("Accuracy bonus"), (std::vector<std::vector<int>>{{120}}));
    EXPECT_EQ(row("Time bonus"), (std::vector<std::vector<int>>{{0}}));
    EXPECT_EQ(row("Score"), (std::vector<std::vector<int>>{{240}}));
    const SSavedLevel saved = savedLevel(run, 0);
    EXPECT_TRUE(saved.done);
    EXPECT_FALSE(saved.flagA) << "not within par";
    EXPECT_TRUE(saved.flagB) << "full accuracy";
    EXPECT_EQ(saved.low, 10) << "the time";
    EXPECT_EQ(saved.high, 240u) << "the score";
    // The terminal's tick over the first completed kind; the last shape's landing there, which
    // wins the tower, with the dust rings and sparks the level's script raises still in flight;
    // the results, and the level list after.
    expectLooksLikeGolden(frameImage(run, 2250), "tower_win_kind_complete");
    expectLooksLikeGolden(frameImage(run, 2750), "tower_win_landing");
    expectLooksLikeGolden(frameImage(run, 3000), "tower_win_results");
    expectLooksLikeGolden(frameImage(run, 3200), "tower_win_level_list");

    // What is heard: the front end's music (its second layer, Swell2) between the profile's OK and
    // the main menu's Play, the tower's music at its second layer once a third of play is done,
    // and the results' chime as the results come up.
    expectMusicHeard(run, 1360, 1400, "Title", "Swell2", "the menu music");
    expectMusicHeard(run, 2280, 2340, "Badlands", "MusicBadlandsB", "the tower's music");
    expectHeard(run, 2826, 2838, 1397.0, "the results' chime");

    const SSampleRun again = runSampleGame("tower_win_again", input, 3200, 250);
    ASSERT_EQ(again.status, 0) << again.log;
    EXPECT_TRUE(run.log == again.log) << "the logs differ";
    // The same samples, every one of them, from power-on to power-off.
    const std::string sound = fileBytes(run.audio), soundAgain = fileBytes(again.audio);
    EXPECT_GT(sound.size(), size_t(3000 / 60 * 32000 * 4)) << "the sound stops short";
    EXPECT_TRUE(sound == soundAgain) << "the sound differs";
    const std::map<std::string, std::string> a = frameImages(run), b = frameImages(again);
    EXPECT_EQ(a.size(), 13u); // frames 250 to 3000, and the last
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        EXPECT_TRUE(b.count(name) && b.at(name) == bytes) << name << " differs";
    }
}

TEST(SampleTowerRun, ALostTowerShowsItsResultsAndRestartPlaysItAgainThroughAPause) {
    const SSampleRun run = runSampleGame("tower_retry", towerInput(kTowerLoseAndRetry), 3600, 700);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"Level Is Valid To Run!", "SampleTower: play starts", "SampleTower: the tower is lost",
                            // Restart: the level unloaded and loaded again, and played
                            "CGameBase: unloadLevel(SampleTower)", "CPortalSet::load(SampleTower)",
                            "Level Is Valid To Run!", "SampleTower: play starts", "OSShutdownSystem: power off"});
    EXPECT_EQ(run.log.find("SampleTower: the tower is won"), std::string::npos);
    expectNoFaultLines(run.log);
    // The loss showed both lost stacks and nothing turned onto a slot, and the profile records no
    // finish of the level; the second try played on without a second loss.
    EXPECT_EQ(resultsRows(run.log, "Shapes lost"), (std::vector<std::vector<int>>{{2}}));
    EXPECT_EQ(resultsRows(run.log, "Accuracy"), (std::vector<std::vector<int>>{{0}}));
    EXPECT_EQ(resultsRows(run.log, "Time"), (std::vector<std::vector<int>>{{8}}));
    EXPECT_TRUE(resultsRows(run.log, "Score").empty()) << "a loss shows no score";
    const size_t lost = run.log.find("SampleTower: the tower is lost");
    EXPECT_EQ(run.log.find("SampleTower: the tower is lost", lost + 1), std::string::npos) << "lost once";
    EXPECT_FALSE(savedLevel(run, 0).done);
    // The results of the loss, the second try's pause menu, and a stack of the second try falling
    // from the chute after it.
    expectLooksLikeGolden(frameImage(run, 2800), "tower_lost_results");
    expectLooksLikeGolden(frameImage(run, 3500), "tower_retry_paused");
    expectLooksLikeGolden(frameImage(run, 3600), "tower_retry_playing");
}

// Play paused by plus: the pointer rests on "Levels" behind the platform, then on OK; the cross pad
// turns "Levels" to the front; OK asks whether to leave, and Yes leaves.
const char* const kPauseToTheLevels = R"(2000 remote 0 press plus
2002 remote 0 release plus
2100 remote 0 pointer 0 0
2200 remote 0 pointer 0.6719 0.7125
2245 remote 0 press right
2249 remote 0 release right
2265 remote 0 press right
2269 remote 0 release right
2290 remote 0 press a
2292 remote 0 release a
2350 remote 0 pointer 0.3594 0.4167
2354 remote 0 press a
2356 remote 0 release a
)";

// The rows of the pause platform's label in front and of the one behind it (640 x 448).
int pauseGold(const std::filesystem::path& frame, bool front) {
    SPngImage image;
    EXPECT_TRUE(readPng(frame.string(), image)) << frame;
    return front ? highlightedLabelPixels(image.rgb, image.width, 200, 292, 440, 322)
                 : highlightedLabelPixels(image.rgb, image.width, 200, 238, 440, 262);
}

// The pause menu highlights the slot its OK takes: the one under the pointer, else the one in
// front ("Resume" while the pointer is on OK); turned to the front, "Levels" is what OK takes, and
// the level is left for the level list.
TEST(SampleTowerRun, ThePauseMenuHighlightsWhatItsOkTakesAndLevelsLeavesTheLevel) {
    const SSampleRun run = runSampleGame("tower_pause_levels", towerInput(kPauseToTheLevels), 2500, 40);
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_GT(pauseGold(frameImage(run, 2160), false), 50) << "Levels under the pointer";
    EXPECT_EQ(pauseGold(frameImage(run, 2160), true), 0);
    EXPECT_GT(pauseGold(frameImage(run, 2240), true), 50) << "the pointer on OK: the slot in front, Resume";
    EXPECT_EQ(pauseGold(frameImage(run, 2240), false), 0);
    EXPECT_GT(pauseGold(frameImage(run, 2280), true), 50) << "Levels turned to the front";
    expectInOrder(run.log, {"SampleTower: play starts", "CGameBase: unloadLevel(SampleTower)",
                            "Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    EXPECT_EQ(logLinesOf(run.log, "SampleTower: play starts"), 1u) << "not resumed into play";
    expectNoFaultLines(run.log);
}

} // namespace
