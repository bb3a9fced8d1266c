// The developer's debug flags played from power-on: the debug menu, opened at power-on, switches
// on the safe frame and the debug values (which nothing in the game draws), the performance
// meters (drawn over the splash and the loading screens), the big profile pictures and the screen
// stack's log; then the sample tower is played to its win as in its own run: the stack is logged
// at every screen change and the results show the profile's picture at its big size. The test
// save data switched at power-on, and a run from the save it wrote.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The debug menu's rows of the flags to switch, top to bottom. The cross pad goes down to each
// and A switches it; B closes the menu before the splash's straps are skipped.
std::string debugMenuPresses(std::initializer_list<int> flags) {
    std::string lines;
    int frame = 8, row = 0;
    auto press = [&](const char* button) {
        lines += std::to_string(frame) + " remote 0 press " + button + "\n";
        lines += std::to_string(frame + 2) + " remote 0 release " + button + "\n";
        frame += 6;
    };
    for (int flag : flags) {
        for (; row < flag; ++row) {
            press("down");
        }
        press("a");
    }
    press("b");
    return lines;
}

// The road to the tower with the menu's presses after the remote connects at frame 0 (the input
// file is read in frame order): ShowSafeFrame, ShowPerfMeter, ShowDebugValues, BigProfileHeads,
// ScreenStackDebug.
std::string roadWithTheMenu() {
    const std::string road = kSampleRoadToTheTower;
    const size_t afterConnect = road.find("150 remote");
    return road.substr(0, afterConnect) + debugMenuPresses({0, 1, 2, 13, 17}) + road.substr(afterConnect);
}

constexpr int kDebugFlagsFrames = 3100;
constexpr int kBigPictureFrame = 2980; // the results panel with the profile's big picture

TEST(SampleDebugFlagsRun, TheDebugMenusFlagsShowOnTheWayToTheTowersWin) {
    const SSampleRun run = runSampleGame("debug_flags", roadWithTheMenu() + kSampleTowerPrompts + kSampleTowerWin,
                                         kDebugFlagsFrames, kBigPictureFrame, "--debug-menu=on");
    EXPECT_EQ(run.status, 0) << run.log;
    // Each screen change logs the stack, the newest screen last.
    expectInOrder(run.log, {"SCREEN_STACK_DEBUG\n", "Level Is Valid To Run!", "SampleTower: play starts",
                            "SampleTower: the tower is won", "SCREEN_STACK_DEBUG\n", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    expectLooksLikeGolden(frameImage(run, kBigPictureFrame), "debug_flags_big_picture");
}

// The test save data, written at power-on before any save was read, keeps the volumes the game
// plays at: a later run from that save plays its title's music (it was silent from power-on to
// power-off when the save held the volumes as zeros).
TEST(SampleDebugFlagsRun, TheTestSaveWrittenAtPowerOnKeepsTheSound) {
    const std::string connect = "0 remote 0 connect\n0 remote 0 extension stick\n";
    const SSampleRun writing =
        runSampleGame("test_save_data", connect + debugMenuPresses({7}), 200, 200, "--debug-menu=on");
    ASSERT_EQ(writing.status, 0) << writing.log;
    const std::string save = runFileBytes(writing.dir / "nand" / "Velbin");
    ASSERT_FALSE(save.empty()) << "the flag saved nothing";

    const SSampleRun run = runSampleGameFromSave(
        "from_test_save", {{"Velbin", save}}, connect + "150 remote 0 press a\n156 remote 0 release a\n", 1300, 1300);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    const std::vector<int16_t> title = runAudio(run, 1150, 1300);
    ASSERT_FALSE(title.empty());
    EXPECT_TRUE(std::any_of(title.begin(), title.end(), [](int16_t s) { return s != 0; }))
        << "the title plays no sound";
}

} // namespace
