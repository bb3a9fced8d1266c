// The sample gadget tower from power-on, on a console whose one profile has finished every level
// before it: the developer's computer player switched on in the debug menu, the map opening on
// the underwater page, its level list's second level, and the tower played by the computer down
// its gadgets: a springboard, a flipper that turns over on its timer, clamshells that close over
// their slots (the coral cannon firing its ball at the first stack there), a shooter (beside which
// the cannon misfires), and the terminal. Every five seconds the prince sends an attack (the air
// mine over the column, creatures onto the platforms, the anvil), and the first player's net,
// held above the platform in play, catches shapes knocked off their stacks. Then the results and
// the level list again; twice, the same each time.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"
#include "tests/support/sky_run_input.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kGadgetsLevelFile = "SampleGadgets.lvl";
// The underwater area on the planet's page of the map, where the profile's icon stands.
const char* const kMapUnderwaterArea = "1500 remote 0 pointer 0.578 -0.33\n";
// The pointer (the first player's net) waits a little above the platform in play from frame 2000,
// where shapes knocked off their stacks fall through it; the results' Levels at frame 4204.
const char* const kGadgetsPlay = "2000 remote 0 pointer 0 -0.3\n"
                                 "4200 remote 0 pointer -0.6719 0.7125\n"
                                 "4204 remote 0 press a\n"
                                 "4206 remote 0 release a\n";

constexpr int kGadgetsFrames = 4400;
constexpr int kGadgetsFrameEvery = 100;
constexpr int kGadgetsMineFrame = 2600; // the platform in play, the flipper below it
constexpr int kGadgetsResultsFrame = 3900;

// Before the slot is clicked, the pointer runs down the list's first three rows and back, every
// third frame from frame 1556: the rows it passes each sound, drawing the random numbers the
// stacks and the prince's attacks follow.
std::string gadgetsListPass(const SSkyPointer& slot) {
    std::string lines;
    char line[64];
    for (int k = 0; k < 8; ++k) {
        const SSkyPointer row = CSkyRunInput::levelListSlot(k % 2 == 0 ? 2 : 0);
        std::snprintf(line, sizeof(line), "%d remote 0 pointer %.4f %.4f\n", 1556 + 3 * k, slot.x, row.y);
        lines += line;
    }
    return lines;
}

std::string gadgetsInput(int slot) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    std::string road = sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y);
    road.insert(road.find("1580 "), gadgetsListPass(at));
    road.replace(0, road.find('\n') + 1, kMapUnderwaterArea); // the village's area line
    return sampleRoadWithTheComputerPlayer(kSampleRoadToTheMap) + road + kGadgetsPlay;
}

TEST(SampleGadgetsRun, TheComputerPlaysTheGadgetTowerFromPowerOnThroughEveryGadgetToItsWin) {
    const std::string disc = sampleDiscDirectory().string();
    const int level = discLevelIndex(disc, kGadgetsLevelFile);
    ASSERT_GE(level, 1) << "the gadget tower is not in the sample disc's level table";
    ASSERT_EQ(discLevelListSlot(disc, kGadgetsLevelFile), 1) << "the gadget tower is the underwater list's second";
    const std::string input = gadgetsInput(discLevelListSlot(disc, kGadgetsLevelFile));
    const SSampleRun run = runSampleGameFromSave("gadgets", consolePlayedUpTo(level), input, kGadgetsFrames,
                                                 kGadgetsFrameEvery, "--debug-menu=on");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(
        run.log,
        {// power-on, the computer player, the underwater environment and the level
         "CGame::init {", "Main Menu Assets loaded ok!", "Loading package 'WII_EnvUnderwater.pkg'",
         "Environment loaded ok!", "CPortalSet::load(SampleGadgets)", "Kelvo: Loading program SampleGadgets.kelvo",
         "VelbinTower0: the computer player plays at skill 5", "Level Is Valid To Run!",
         // the prince's attacks: the air mine queued, then in play creatures and the air mine
         // twice more, between stacks down every gadget to the terminal
         "VelbinTower0: attack 6 begins", "SampleGadgets: play starts",
         "SampleGadgets: a stack lands on the springboard", "SampleGadgets: a stack lands on the flipper",
         "VelbinTower0: attack 2 begins", "VelbinTower0: attack 6 begins",
         "SampleGadgets: a stack lands on the clamshell", "SampleGadgets: the cannon fires at the clamshell",
         "SampleGadgets: a stack lands on the shooter", "SampleGadgets: the cannon misfires beside the shooter",
         "VelbinTower0: attack 6 begins", "SampleGadgets: a stack lands on the terminal", " **** PlayTime = 27.",
         "SampleGadgets: the tower is won", "CNAND::createBanner length:",
         // the results' Levels: back to the underwater level list
         "CGameBase: unloadLevel(SampleGadgets)", "Main Menu Assets loaded ok!",
         "TEXTURE: Loading 'ui\\StageSelectUnderwater.tga'", "OSShutdownSystem: power off"});
    EXPECT_EQ(run.log.find("SampleGadgets: the tower is lost"), std::string::npos);
    EXPECT_EQ(logLinesOf(run.log, "SampleGadgets: the cannon fires at the clamshell"), 1u) << "the cannon fires once";
    EXPECT_EQ(logLinesOf(run.log, "SampleGadgets: the cannon misfires beside the shooter"), 1u);
    // The stacks that reach the terminal, which completes the kinds.
    EXPECT_EQ(logLinesOf(run.log, "SampleGadgets: a stack lands on the terminal"), 7u);
    // Each shape the net catches counts to every player's statistic: written for one player, each
    // is told in the log.
    EXPECT_EQ(logLinesOf(run.log, "Warning!!! Stat 28 is an all player stat"), 6u) << "the net's catches";
    expectNoFaultLines(run.log);
    // The win: shapes the computer could not place (the mine, the creatures, the clamshells), its
    // time under the 40 s par and the score, kept in the profile.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{38}}));
    EXPECT_EQ(row("Shapes lost"), (std::vector<std::vector<int>>{{11}}));
    EXPECT_EQ(row("Time"), (std::vector<std::vector<int>>{{27}}));
    EXPECT_EQ(row("Time bonus"), (std::vector<std::vector<int>>{{33800}}));
    EXPECT_EQ(row("Score"), (std::vector<std::vector<int>>{{35994}}));
    const SSavedLevel saved = savedLevel(run, level);
    EXPECT_TRUE(saved.done);
    EXPECT_TRUE(saved.flagA) << "within par";
    EXPECT_EQ(saved.low, 27) << "the time, rounded";
    EXPECT_EQ(saved.high, 35994u);
    EXPECT_TRUE(std::filesystem::exists(frameImage(run, kGadgetsResultsFrame)));
    expectLooksLikeGolden(frameImage(run, kGadgetsMineFrame), "gadgets_mine");

    // The same run again: the computer's reactions, the mine and the cannon on the virtual clock.
    const SSampleRun again = runSampleGameFromSave("gadgets_again", consolePlayedUpTo(level), input, kGadgetsFrames,
                                                   kGadgetsFrameEvery, "--debug-menu=on");
    ASSERT_EQ(again.status, 0) << again.log;
    EXPECT_TRUE(run.log == again.log) << "the logs differ";
}

} // namespace
