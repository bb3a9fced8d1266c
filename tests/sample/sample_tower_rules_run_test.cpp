// The sample butterfly tower from power-on, on a console whose one profile has finished every
// level before it: the map opening on the underwater page, its level list, and the tower. Under
// the chute the butterflies' path: a platform where they stop, then one where they start, whose
// trapdoors take three shapes. A stack of two landing on it is lifted back: the butterflies carry
// it up to where they stop, it waits there for the next stack of its shape, and the two go down
// together, heavy enough to pass. Both kinds done, the bonus stage: the last platforms' stacks
// grow, rise above the terminal and are shot down onto it one shape at a time. The inputs were
// found on the virtual clock: the random generator's draws decide where each stack falls.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"
#include "tests/support/sky_run_input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kRulesLevelFile = "SampleRules.lvl";
// The underwater area on the planet's page of the map.
const char* const kRulesUnderwaterArea = "1500 remote 0 pointer 0.578 -0.33\n";

// B turns the platform in play (in a rise, the one where the butterflies stop) under each stack
// that would meet a slot of the other shape: the first stack onto its slot where the butterflies
// stop (frame 2170), then where they start, from which it is lifted back (2365: the rise's
// landing); the second, of the other shape, the same way (2635, 2768); the third merges into the
// first and goes down to the terminal (3020), the fourth into the second (3325), which wins. In
// the bonus stage one turn of the terminal catches every shape (4145); the results' Levels.
const char* const kRulesPlay = R"(2170 remote 0 press b
2174 remote 0 release b
2365 remote 0 press b
2369 remote 0 release b
2635 remote 0 press b
2639 remote 0 release b
2768 remote 0 press b
2772 remote 0 release b
3020 remote 0 press b
3024 remote 0 release b
3325 remote 0 press b
3329 remote 0 release b
4145 remote 0 press b
4149 remote 0 release b
4700 remote 0 pointer -0.6719 0.7125
4704 remote 0 press a
4706 remote 0 release a
)";

constexpr int kRulesFrames = 4850;
constexpr int kRulesRisingFrame = 2350;     // the butterflies come for the first stack
constexpr int kRulesBonusIntroFrame = 3700; // the bonus stage's title over the grown stacks
constexpr int kRulesBonusPlayFrame = 4100;  // the stacks above the terminal, shot down one by one
constexpr int kRulesResultsFrame = 4650;    // the results with the bonus stage's row

std::string rulesInput(int slot) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    std::string road = sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y);
    road.replace(0, road.find('\n') + 1, kRulesUnderwaterArea);
    return std::string(kSampleRoadToTheMap) + road + kRulesPlay;
}

TEST(SampleTowerRulesRun, TheButterfliesLiftStacksBackAndTheBonusStageFollowsTheWin) {
    const std::string disc = sampleDiscDirectory().string();
    const int level = discLevelIndex(disc, kRulesLevelFile);
    ASSERT_GE(level, 1) << "the butterfly tower is not in the sample disc's level table";
    const SSampleRun run =
        runSampleGameFromSave("tower_rules", consolePlayedUpTo(level),
                              rulesInput(discLevelListSlot(disc, kRulesLevelFile)), kRulesFrames, 50);
    EXPECT_EQ(run.status, 0) << run.log;
    const char* const kStop = "SampleRules: a stack lands where the butterflies stop";
    const char* const kStart = "SampleRules: a stack lands where the butterflies start";
    const char* const kTerminal = "SampleRules: a stack lands on the terminal";
    const char* const kDrop = "SampleRules: the trapdoors are about to open";
    const char* const kBack = "SampleRules: back to the chute";
    expectInOrder(run.log, {// power-on, the front end and the underwater environment
                            "CGame::init {", "Main Menu Assets loaded ok!", "Loading package 'WII_EnvUnderwater.pkg'",
                            "CPortalSet::load(SampleGadgets)", "Kelvo: Loading program SampleRules.kelvo",
                            "Level Is Valid To Run!", "SampleRules: play starts",
                            // two stacks each down to where the butterflies start, and back up
                            kStop, kDrop, kStart, kBack, kStop, kDrop, kStart, kBack,
                            // each merged with the next of its shape, heavy enough to go through
                            kStop, kDrop, kStart, kDrop, kTerminal, kBack, kStop, kDrop, kStart, kDrop, kTerminal,
                            // the win and the bonus stage
                            "Shapes Lost = 0 ****", "SampleRules: the tower is won",
                            "SampleRules: the butterflies lifted two stacks back", "Super Cool Bonus Intro!", kStart,
                            kStart, kTerminal, "Less Cool Bonus Results!", "Catches = 6, Lost = 0",
                            // the results save the profile; back to the level list
                            "CNAND::createBanner length:", "Results row 'Bonus stage': 60",
                            "CGameBase: unloadLevel(SampleRules)", "Main Menu Assets loaded ok!",
                            "OSShutdownSystem: power off"});
    EXPECT_EQ(logLinesOf(run.log, kTerminal), 8u) << "the two stacks of play and the six bonus shapes";
    expectNoFaultLines(run.log);
    // Nothing lost; 23 s, 7 s under par (200 for each second squared); the bonus stage's ten for
    // each shape caught.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{100}}));
    EXPECT_EQ(row("Time"), (std::vector<std::vector<int>>{{23}}));
    EXPECT_EQ(row("Time bonus"), (std::vector<std::vector<int>>{{9800}}));
    EXPECT_EQ(row("Bonus stage"), (std::vector<std::vector<int>>{{60}}));
    EXPECT_EQ(row("Score"), (std::vector<std::vector<int>>{{11480}}));
    const SSavedLevel saved = savedLevel(run, level);
    EXPECT_TRUE(saved.done);
    EXPECT_TRUE(saved.flagA) << "within par";
    EXPECT_EQ(saved.low, 24) << "the time, rounded";
    EXPECT_EQ(saved.high, 11480u) << "the score";
    expectLooksLikeGolden(frameImage(run, kRulesRisingFrame), "tower_rules_rising");
    expectLooksLikeGolden(frameImage(run, kRulesBonusIntroFrame), "tower_rules_bonus_intro");
    expectLooksLikeGolden(frameImage(run, kRulesBonusPlayFrame), "tower_rules_bonus_play");
    expectLooksLikeGolden(frameImage(run, kRulesResultsFrame), "tower_rules_results");
}

} // namespace
