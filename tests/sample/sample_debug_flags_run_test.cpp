// The developer's debug flags played from power-on: the debug menu, opened at power-on, switches
// on the safe frame and the debug values (which nothing in the game draws), the performance
// meters (drawn over the splash and the loading screens), the big profile pictures and the screen
// stack's log; then the sample tower is played to its win as in its own run: the stack is logged
// at every screen change and the results show the profile's picture at its big size.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The debug menu's rows of the flags switched on, top to bottom: ShowSafeFrame, ShowPerfMeter,
// ShowDebugValues, BigProfileHeads, ScreenStackDebug. The cross pad goes down to each and A
// switches it; B closes the menu before the splash's straps are skipped.
std::string debugMenuPresses() {
    std::string lines;
    int frame = 8, row = 0;
    auto press = [&](const char* button) {
        lines += std::to_string(frame) + " remote 0 press " + button + "\n";
        lines += std::to_string(frame + 2) + " remote 0 release " + button + "\n";
        frame += 6;
    };
    for (int flag : {0, 1, 2, 13, 17}) {
        for (; row < flag; ++row) {
            press("down");
        }
        press("a");
    }
    press("b");
    return lines;
}

// The road to the tower with the menu's presses after the remote connects at frame 0 (the input
// file is read in frame order).
std::string roadWithTheMenu() {
    const std::string road = kSampleRoadToTheTower;
    const size_t afterConnect = road.find("150 remote");
    return road.substr(0, afterConnect) + debugMenuPresses() + road.substr(afterConnect);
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

} // namespace
