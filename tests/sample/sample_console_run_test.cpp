// The console's own parts from power-on on the sample disc: the home button during the splash
// (prohibited: its icon), the home menu over the map (the cross pad moving its cursor, B back to
// the map as it was), a GameCube pad plugged in from power-on, played and pulled out (the game
// reads it and goes on with the remote), the sample meadow's movie, which its script queues when
// play starts and the game plays full screen with its sound, and the home menu in play once
// more, whose reset entry, chosen with the pointer, restarts the console; on a EURGB60 console
// set to progressive scan. And the 0.8 build on a PAL console set to progressive scan (which PAL
// cannot show: the interlaced 528-line mode), whose splash a plugged-in pad holds with its
// dialog until the pad is pulled out and the dialog answered. And the console's reset button
// pressed while the home menu is up over the title: the menu blacks out and the console resets.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kMeadowLevelFile = "SampleMeadow.lvl";

// Beside the road to the map: the pad plugged in beside the remote at power-on, and Home during
// the splash's pictures.
const char* const kBesideTheRoad = R"(0 pad 4 connect
500 remote 0 press home
506 remote 0 release home
)";
// Then the menu over the map, its cursor down twice and up once, and B.
const char* const kHomeOverTheMap = R"(1530 remote 0 press home
1532 remote 0 release home
1560 remote 0 press down
1562 remote 0 release down
1580 remote 0 press down
1582 remote 0 release down
1600 remote 0 press up
1602 remote 0 release up
1630 remote 0 press b
1632 remote 0 release b
# The grass area, then (after the meadow's slot of its list) the list's Play.
1700 remote 0 pointer -0.4375 0.5708
1704 remote 0 press a
1706 remote 0 release a
)";
// The meadow's slot pointed at on frame 1780, then:
const char* const kIntoTheMeadow = R"(1784 remote 0 press a
1786 remote 0 release a
1820 remote 0 pointer 0.5938 0.7125
1824 remote 0 press a
1826 remote 0 release a
# The level's four prompts, each dismissed with A; play starts and its movie plays.
1890 remote 0 pointer 0 0
1900 remote 0 press a
1902 remote 0 release a
1920 remote 0 press a
1922 remote 0 release a
1940 remote 0 press a
1942 remote 0 release a
1960 remote 0 press a
1962 remote 0 release a
# The pad's buttons and sticks while the tower plays, then the pad pulled out.
2400 pad 4 press a start
2400 pad 4 stick 60 -40
2400 pad 4 cstick -30 20
2404 pad 4 release a start
2420 pad 4 disconnect
# Home in play: the pointer on the menu's third entry, reset, and A.
2500 remote 0 press home
2502 remote 0 release home
2530 remote 0 pointer 0 0.4
2560 remote 0 press a
2562 remote 0 release a
)";

// The lines of input texts merged in frame order (the lines of one frame in the order given).
std::string inFrameOrder(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\n";
    }
    return out;
}

constexpr int kConsoleFrames = 2700;
constexpr int kConsoleFrameEvery = 20;
// The frames compared with golden pictures: the prohibition icon over the splash, the menu over
// the map with its cursor on the second entry, the map again after B, the movie's two shots,
// the tower after the movie, and the menu in play with the pointer on reset.
constexpr int kIconFrame = 520;
constexpr int kMapMenuFrame = 1620;
constexpr int kMapAgainFrame = 1680;
constexpr int kFirstShotFrame = 2220;
constexpr int kSecondShotFrame = 2300;
constexpr int kAfterTheMovieFrame = 2380;
constexpr int kResetChosenFrame = 2540;
// The movie plays from here to here (its 90 frames at 30 a second) and sounds its shots' tones.
constexpr int kMovieFirstFrame = 2170;
constexpr int kMovieLastFrame = 2350;

TEST(SampleConsoleRun, TheHomeMenuAPadAndTheMeadowsMovieThenResetFromTheMenu) {
    const int meadow = sampleDiscLevelIndex(kMeadowLevelFile);
    ASSERT_GE(meadow, 0) << "the meadow is not in the sample disc's level table";
    const SSampleRun run =
        runSampleGameFromSave("console", consolePlayedUpTo(meadow, true),
                              inFrameOrder(std::string(kSampleRoadToTheMap) + kBesideTheRoad) + kHomeOverTheMap +
                                  levelListSlotPointer(1780, kMeadowLevelFile) + kIntoTheMeadow,
                              kConsoleFrames, kConsoleFrameEvery, "--tv-format=eurgb60 --progressive=1");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"CGame::init {", "Main Menu Assets loaded ok!", "TEXTURE: Loading 'ui\\NoHome.tga'",
                            // the menu over the map: back (0)
                            "Select Btn:0", "Reassigned:0", "Kelvo: Loading program SampleMeadow.kelvo",
                            "Level Is Valid To Run!", "SampleMeadow: play starts, the meadow's movie queued",
                            "GAME: video queued 'video\\meadow'",
                            // the menu in play: reset (2)
                            "Select Btn:2", "Reassigned:0", "OSRestart: restart with reset code 0"});
    EXPECT_EQ(logLinesOf(run.log, "Select Btn:"), 2u);
    EXPECT_EQ(run.log.find("*** ERROR ***"), std::string::npos) << "the movie did not open";
    EXPECT_EQ(run.log.find("OSShutdownSystem"), std::string::npos) << "the run ended before the reset";
    expectNoFaultLines(run.log);
    expectHeard(run, kMovieFirstFrame + 10, kMovieFirstFrame + 80, 440.0, "the movie's first shot");
    expectHeard(run, kMovieLastFrame - 80, kMovieLastFrame - 10, 660.0, "the movie's second shot");
    for (int frame : {kIconFrame, kMapMenuFrame, kMapAgainFrame, kFirstShotFrame, kSecondShotFrame, kAfterTheMovieFrame,
                      kResetChosenFrame}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    expectLooksLikeGolden(frameImage(run, kIconFrame), "console_no_home_icon");
    expectLooksLikeGolden(frameImage(run, kMapMenuFrame), "console_home_menu");
    expectLooksLikeGolden(frameImage(run, kMapAgainFrame), "console_map_again");
    expectLooksLikeGolden(frameImage(run, kFirstShotFrame), "console_movie_first_shot");
    expectLooksLikeGolden(frameImage(run, kSecondShotFrame), "console_movie_second_shot");
    expectLooksLikeGolden(frameImage(run, kAfterTheMovieFrame), "console_after_the_movie");
    expectLooksLikeGolden(frameImage(run, kResetChosenFrame), "console_reset_chosen");
}

// The 0.8 build from power-on with a pad plugged in: its A answers the dialog, which comes back
// while the pad is there; pulled out, the remote's A answers it for good and the splash goes on.
const char* const kEarlyPadInput = R"(0 remote 0 connect
0 remote 0 extension stick
0 pad 4 connect
150 remote 0 press a
156 remote 0 release a
400 pad 4 press a
404 pad 4 release a
700 pad 4 disconnect
720 remote 0 press a
724 remote 0 release a
)";
constexpr int kEarlyPadFrames = 900;
constexpr int kPadDialogFrame = 600;
constexpr int kSplashOnFrame = 800;

TEST(SampleConsoleRun, TheEarlyBuildHoldsItsSplashWhileAPadIsPluggedInOnAPalConsole) {
    const SSampleRun run = runSampleGameFromSave("early_pad", {}, kEarlyPadInput, kEarlyPadFrames, 100,
                                                 "--tv-format=pal --progressive=1", "velbin_noa_early");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"Progressive mode not supported on PAL.", "CGame::init {", "Main Menu Assets loaded ok!",
                            "OSShutdownSystem: power off"});
    EXPECT_EQ(logLinesOf(run.log, "Progressive mode not supported on PAL."), 1u);
    EXPECT_EQ(run.log.find("no input can answer"), std::string::npos) << "the dialog was left unanswered";
    expectNoFaultLines(run.log);
    expectLooksLikeGolden(frameImage(run, kPadDialogFrame), "console_early_pad_dialog");
    expectLooksLikeGolden(frameImage(run, kSplashOnFrame), "console_early_splash_on");
}

// Home on the title, then the console's reset button while the menu is up.
const char* const kResetInTheMenuInput = R"(0 remote 0 connect
0 remote 0 extension stick
150 remote 0 press a
156 remote 0 release a
1250 remote 0 press home
1256 remote 0 release home
1290 reset press
1300 reset release
)";

TEST(SampleConsoleRun, TheResetButtonInTheHomeMenuResetsTheConsole) {
    const SSampleRun run = runSampleGame("reset_in_menu", kResetInTheMenuInput, 1500, 100);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"Main Menu Assets loaded ok!", "TEXTURE: Loading 'ui\\TitleScreenTitleEnglish.tga'",
                            "I'm resetting now.", "OSRestart: restart with reset code 0"});
    EXPECT_EQ(run.log.find("Select Btn:"), std::string::npos) << "the menu chose an entry";
    expectNoFaultLines(run.log);
}

} // namespace
