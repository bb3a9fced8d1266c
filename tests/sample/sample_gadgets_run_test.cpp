// The sample gadget tower from power-on, on a console whose one profile has finished every level
// before it: the developer's computer player switched on in the debug menu, the map opening on
// the underwater page, its level list's second level, and the tower played by the computer down
// its gadgets: a springboard, a flipper that turns over on its timer, clamshells that close over
// their slots (and the coral cannon firing its ball at the first stack there), a shooter, and the
// terminal; the prince's air mine comes over the column every twenty seconds, and the first
// player's net, held over the column for the first seconds, catches what falls into it. Then the
// results and the level list again; twice, the same each time.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"
#include "tests/support/sky_run_input.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kGadgetsLevelFile = "SampleGadgets.lvl";
// The underwater area on the planet's page of the map, where the profile's icon stands.
const char* const kMapUnderwaterArea = "1500 remote 0 pointer 0.578 -0.33\n";
// The debug menu, open from power-on: the cross pad down to "UseAIPlayer", A switches it on and B
// closes the menu.
const char* const kComputerPlayerOn = "20 remote 0 press down\n22 remote 0 release down\n"
                                      "30 remote 0 press down\n32 remote 0 release down\n"
                                      "40 remote 0 press down\n42 remote 0 release down\n"
                                      "50 remote 0 press a\n52 remote 0 release a\n"
                                      "60 remote 0 press b\n62 remote 0 release b\n";
// The pointer (the net) stays at the middle of the picture over the column until frame 2500, then
// leaves it; the results' Levels at frame 4104.
const char* const kGadgetsPlay = "2500 remote 0 pointer 0.95 -0.9\n"
                                 "4100 remote 0 pointer -0.6719 0.7125\n"
                                 "4104 remote 0 press a\n"
                                 "4106 remote 0 release a\n";

constexpr int kGadgetsFrames = 4300;
constexpr int kGadgetsFrameEvery = 100;
constexpr int kGadgetsFlipFrame = 3500; // the flipper turning over under a column of stars
constexpr int kGadgetsResultsFrame = 4000;

std::string gadgetsInput(int slot) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    std::string road = sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y);
    road.replace(0, road.find('\n') + 1, kMapUnderwaterArea); // the village's area line
    std::string map = kSampleRoadToTheMap;
    map.insert(map.find("150 "), kComputerPlayerOn);
    return map + road + kGadgetsPlay;
}

TEST(SampleGadgetsRun, TheComputerPlaysTheGadgetTowerFromPowerOnThroughEveryGadgetToItsWin) {
    const std::string disc = sampleDiscDirectory().string();
    const int level = discLevelIndex(disc, kGadgetsLevelFile);
    ASSERT_EQ(level, 13) << "the gadget tower's row of the level table";
    const std::string input = gadgetsInput(discLevelListSlot(disc, kGadgetsLevelFile));
    const SSampleRun run = runSampleGameFromSave("gadgets", consolePlayedUpTo(level), input, kGadgetsFrames,
                                                 kGadgetsFrameEvery, "--debug-menu=on");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log,
                  {// power-on, the computer player, the underwater environment and the level
                   "CGame::init {", "Main Menu Assets loaded ok!", "Loading package 'WII_EnvUnderwater.pkg'",
                   "Environment loaded ok!", "CPortalSet::load(SampleGadgets)",
                   "Kelvo: Loading program SampleGadgets.kelvo", "VelbinTower0: the computer player plays at skill 5",
                   "Level Is Valid To Run!",
                   // play: the air mine, and stacks down every gadget to the terminal
                   "SampleGadgets: play starts", "VelbinTower0: attack 6 begins",
                   "SampleGadgets: a stack lands on the springboard", "SampleGadgets: a stack lands on the flipper",
                   "SampleGadgets: a stack lands on the clamshell", "SampleGadgets: the cannon fires at the clamshell",
                   "SampleGadgets: a stack lands on the shooter", "SampleGadgets: a stack lands on the terminal",
                   " **** PlayTime = 27.", "SampleGadgets: the tower is won", "CNAND::createBanner length:",
                   // the results' Levels: back to the underwater level list
                   "CGameBase: unloadLevel(SampleGadgets)", "Main Menu Assets loaded ok!",
                   "TEXTURE: Loading 'ui\\StageSelectUnderwater.tga'", "OSShutdownSystem: power off"});
    EXPECT_EQ(run.log.find("SampleGadgets: the tower is lost"), std::string::npos);
    EXPECT_EQ(logLinesOf(run.log, "SampleGadgets: the cannon fires at the clamshell"), 1u) << "the cannon fires once";
    // Every stack on its way down lands on each gadget in turn; the terminal takes seven.
    EXPECT_EQ(logLinesOf(run.log, "SampleGadgets: a stack lands on the terminal"), 7u);
    // The net's catches count to every player's statistic: written for one player, each is
    // told in the log.
    EXPECT_GT(logLinesOf(run.log, "Warning!!! Stat 28 is an all player stat"), 0u) << "the net caught nothing";
    expectNoFaultLines(run.log);
    // The win: shapes the computer could not place (the blocked slots, the mine, the net's
    // catches), its time under the 40 s par and the score, kept in the profile.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{38}}));
    EXPECT_EQ(row("Shapes lost"), (std::vector<std::vector<int>>{{11}}));
    EXPECT_EQ(row("Time"), (std::vector<std::vector<int>>{{27}}));
    EXPECT_EQ(row("Time bonus"), (std::vector<std::vector<int>>{{33800}}));
    EXPECT_EQ(row("Score"), (std::vector<std::vector<int>>{{36077}}));
    const SSavedLevel saved = savedLevel(run, level);
    EXPECT_TRUE(saved.done);
    EXPECT_TRUE(saved.flagA) << "within par";
    EXPECT_EQ(saved.low, 28) << "the time, rounded";
    EXPECT_EQ(saved.high, 36077u);
    EXPECT_TRUE(std::filesystem::exists(frameImage(run, kGadgetsResultsFrame)));
    expectLooksLikeGolden(frameImage(run, kGadgetsFlipFrame), "gadgets_flipping");

    // The same run again: the computer's reactions, the mine and the cannon on the virtual clock.
    const SSampleRun again = runSampleGameFromSave("gadgets_again", consolePlayedUpTo(level), input, kGadgetsFrames,
                                                   kGadgetsFrameEvery, "--debug-menu=on");
    ASSERT_EQ(again.status, 0) << again.log;
    EXPECT_TRUE(run.log == again.log) << "the logs differ";
}

} // namespace
