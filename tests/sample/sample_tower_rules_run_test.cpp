// The sample butterfly tower from power-on, on a console whose one profile has finished every
// level before it: the map opening on the underwater page, its level list, and the tower. Under
// the chute the butterflies' path: a platform where they stop, then one where they start, whose
// trapdoors take three shapes. A stack of two landing on it is lifted back: the butterflies carry
// it up to where they stop, it waits there for the next stack of its shape, and the two go down
// together, heavy enough to pass. Below, the twirls: a stack dropped from where they start lands
// on the next platform only once the player's pointer has turned it over and back upright. Both
// kinds done, the bonus stage: the stacks above the terminal grow, rise and are shot down onto it
// one shape at a time. The inputs were found on the virtual clock: the random generator's draws
// decide where each stack falls.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"
#include "tests/support/sky_run_input.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kRulesLevelFile = "SampleRules.lvl";
// The underwater area on the planet's page of the map.
const char* const kRulesUnderwaterArea = "1500 remote 0 pointer 0.578 -0.33\n";

// B turns the platform in play (in a rise, the one where the butterflies stop) under each stack
// that would meet a slot of the other shape: the first stack where the butterflies start (frame
// 2227), from which it is lifted back, and at the rise's landing (2291); the second, of the other
// shape, the same way (2569, 2694). The third merges into the first and goes down (2972: where
// the butterflies start, 3081: where the twirls start), is twirled over the twirls' end by the
// pointer and turned onto the terminal (3329); the fourth merges into the second (3634, 3762) and
// is twirled and turned the same way (3946), which wins. In the bonus stage one turn of the
// terminal catches every shape (4600); the results' Levels.
const char* const kRulesFirstKind = R"(2227 remote 0 press b
2231 remote 0 release b
2291 remote 0 press b
2295 remote 0 release b
2569 remote 0 press b
2573 remote 0 release b
2694 remote 0 press b
2698 remote 0 release b
2972 remote 0 press b
2976 remote 0 release b
3081 remote 0 press b
3085 remote 0 release b
)";
const char* const kRulesSecondKind = R"(3329 remote 0 press b
3333 remote 0 release b
3634 remote 0 press b
3638 remote 0 release b
3762 remote 0 press b
3766 remote 0 release b
)";
const char* const kRulesBonusAndLevels = R"(3946 remote 0 press b
3950 remote 0 release b
4600 remote 0 press b
4604 remote 0 release b
5220 remote 0 pointer -0.6719 0.7125
5224 remote 0 press a
5226 remote 0 release a
)";

// The pointer circling the screen's centre against the clock from its top, an eighth of a turn
// every 6 frames from frame `from` to `to` (the falling stack follows it, turning over), then
// left at the top, where the stack stands upright again.
std::string rulesTwirl(int from, int to) {
    std::string lines;
    char line[64];
    for (int f = from, k = 0; f < to; f += 6, ++k) {
        const double angle = (90.0 + 45.0 * k) * 3.14159265358979323846 / 180.0;
        std::snprintf(line, sizeof(line), "%d remote 0 pointer %.4f %.4f\n", f, 0.5 * std::cos(angle),
                      -0.5 * std::sin(angle));
        lines += line;
    }
    std::snprintf(line, sizeof(line), "%d remote 0 pointer 0.0000 -0.5000\n", to);
    return lines + line;
}

constexpr int kRulesFrames = 5370;
constexpr int kRulesRisingFrame = 2350;     // the butterflies come for the first stack
constexpr int kRulesTwirlFrame = 3300;      // the third stack turned back upright over the twirls' end
constexpr int kRulesBonusIntroFrame = 4200; // the bonus stage's title over the grown stacks
constexpr int kRulesBonusPlayFrame = 4700;  // the stacks above the terminal, shot down one by one
constexpr int kRulesResultsFrame = 5150;    // the results with the bonus stage's row

std::string rulesInput(int slot) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    std::string road = sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y);
    road.replace(0, road.find('\n') + 1, kRulesUnderwaterArea);
    return std::string(kSampleRoadToTheMap) + road + kRulesFirstKind + rulesTwirl(3180, 3292) + kRulesSecondKind +
           rulesTwirl(3797, 3909) + kRulesBonusAndLevels;
}

TEST(SampleTowerRulesRun, TheButterfliesLiftStacksBackThePointerTwirlsThemAndTheBonusStageFollowsTheWin) {
    const std::string disc = sampleDiscDirectory().string();
    const int level = discLevelIndex(disc, kRulesLevelFile);
    ASSERT_GE(level, 1) << "the butterfly tower is not in the sample disc's level table";
    const SSampleRun run =
        runSampleGameFromSave("tower_rules", consolePlayedUpTo(level),
                              rulesInput(discLevelListSlot(disc, kRulesLevelFile)), kRulesFrames, 50);
    EXPECT_EQ(run.status, 0) << run.log;
    const char* const kStop = "SampleRules: a stack lands where the butterflies stop";
    const char* const kStart = "SampleRules: a stack lands where the butterflies start";
    const char* const kTwirlStart = "SampleRules: a stack lands where the twirls start";
    const char* const kTwirled = "SampleRules: a twirled stack lands";
    const char* const kTerminal = "SampleRules: a stack lands on the terminal";
    const char* const kDrop = "SampleRules: the trapdoors are about to open";
    const char* const kBack = "SampleRules: back to the chute";
    expectInOrder(run.log, {// power-on, the front end and the underwater environment
                            "CGame::init {", "Main Menu Assets loaded ok!", "Loading package 'WII_EnvUnderwater.pkg'",
                            "CPortalSet::load(SampleRules)", "Kelvo: Loading program SampleRules.kelvo",
                            "Level Is Valid To Run!", "SampleRules: play starts",
                            // two stacks each down to where the butterflies start, and back up
                            kStop, kDrop, kStart, kBack, kStop, kDrop, kStart, kBack,
                            // each merged with the next of its shape, heavy enough to go through, and
                            // twirled on the way to the terminal
                            kStop, kDrop, kStart, kDrop, kTwirlStart, kDrop, kTwirled, kDrop, kTerminal, kBack, kStop,
                            kDrop, kStart, kDrop, kTwirlStart, kDrop, kTwirled, kDrop, kTerminal,
                            // the win and the bonus stage
                            "Shapes Lost = 0 ****", "SampleRules: the tower is won",
                            "SampleRules: the butterflies lifted two stacks back", "Super Cool Bonus Intro!", kTwirled,
                            kTwirled, kTerminal, "Less Cool Bonus Results!", "Catches = 6, Lost = 0",
                            // the results save the profile; back to the level list
                            "CNAND::createBanner length:", "Results row 'Bonus stage': 60",
                            "CGameBase: unloadLevel(SampleRules)", "Main Menu Assets loaded ok!",
                            "OSShutdownSystem: power off"});
    EXPECT_EQ(logLinesOf(run.log, kTerminal), 8u) << "the two stacks of play and six bonus shapes";
    EXPECT_EQ(logLinesOf(run.log, kTwirled), 4u) << "the two twirled stacks and the two bonus stacks";
    expectNoFaultLines(run.log);
    // Nothing lost; 32 s, 8 s under par (200 for each second squared); the bonus stage's ten for
    // each shape caught.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{100}}));
    EXPECT_EQ(row("Time"), (std::vector<std::vector<int>>{{32}}));
    EXPECT_EQ(row("Time bonus"), (std::vector<std::vector<int>>{{12800}}));
    EXPECT_EQ(row("Bonus stage"), (std::vector<std::vector<int>>{{60}}));
    EXPECT_EQ(row("Score"), (std::vector<std::vector<int>>{{15440}}));
    const SSavedLevel saved = savedLevel(run, level);
    EXPECT_TRUE(saved.done);
    EXPECT_TRUE(saved.flagA) << "within par";
    EXPECT_EQ(saved.low, 32) << "the time";
    EXPECT_EQ(saved.high, 15440u) << "the score";
    expectLooksLikeGolden(frameImage(run, kRulesRisingFrame), "tower_rules_rising");
    expectLooksLikeGolden(frameImage(run, kRulesTwirlFrame), "tower_rules_twirl");
    expectLooksLikeGolden(frameImage(run, kRulesBonusIntroFrame), "tower_rules_bonus_intro");
    expectLooksLikeGolden(frameImage(run, kRulesBonusPlayFrame), "tower_rules_bonus_play");
    expectLooksLikeGolden(frameImage(run, kRulesResultsFrame), "tower_rules_results");
}

} // namespace
