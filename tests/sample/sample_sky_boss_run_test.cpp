// The sample disc's three sky bosses from power-on, each on a console whose profile has finished
// every level before it: the environment's level list, the fall with the boss flying in, each
// part it presents on the ring shot off in turn (the zeppelin's engines, the bomber's engines,
// the prince's fins) while it fires at the player, its crash once the last is gone and the
// results four seconds later.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_run.h"
#include "tests/support/sky_run_input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The bosses' body models.
const char* const kZeppelin = "CharacterBossZeppelin";
const char* const kBomber = "CharacterBossBigSkyBoss";
const char* const kPrince = "CharacterBossPrinceFokker";

struct SSkyBossRun {
    const SSkyLevelPlay& play;
    const char* name;    // of the run and its golden pictures
    const char* package; // of its environment
    const char* boss;    // the boss actor's name
    // What the log tells after the boss starts to fight, in order: its parts shot off (by tag),
    // its bombs and balloon Pibbets, its defeat.
    std::vector<std::string> fight;
    int score;
    const char* music; // the level's piece (its score); its first layer is heard
    // Frames of the golden pictures: the boss whole, with a part shot off, crashing, the results.
    int whole, partOff, crash, results;
};

// The part on that tag of the boss's body shot off.
std::string shotOff(const char* tag, const char* body) {
    return std::string("DetachablePart on \"") + tag + "\" of " + body + ".dfm: shot off";
}

void expectBossBroughtDown(const SSkyBossRun& b) {
    const std::string levelFile = b.play.levelFile;
    const int level = sampleDiscLevelIndex(levelFile);
    ASSERT_GE(level, 1) << levelFile << " is not in the sample disc's level table";
    const SSampleRun run =
        runSampleGameFromSave(b.name, consolePlayedUpTo(level),
                              skyLevelRunInput(b.play, sampleDiscLevelListSlot(levelFile)), b.results + 20, 20);
    EXPECT_EQ(run.status, 0) << run.log;
    expectNoFaultLines(run.log);
    const std::string boss = b.boss;
    std::vector<std::string> lines = {"CGame::init {",
                                      "Main Menu Assets loaded ok!",
                                      "Loading package 'WII_SkydivingGameType.pkg'",
                                      std::string("Loading package '") + b.package + "'",
                                      "Environment loaded ok!",
                                      "CPortalSet::load(" + levelFile.substr(0, levelFile.size() - 4) + ")",
                                      boss + " successfully init'd\n",
                                      "Level is done loading.",
                                      "VelbinSkydivingGameType: in game",
                                      boss + ": flying in",
                                      boss + ": fighting"};
    lines.insert(lines.end(), b.fight.begin(), b.fight.end());
    lines.push_back("VelbinSkydivingGameType: course completed");
    lines.push_back("Results row 'Score': " + std::to_string(b.score));
    lines.push_back("CNAND::createBanner length");
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = run.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line;
        at = found + 1;
    }
    EXPECT_EQ(run.log.find(boss + ": defeated"), run.log.rfind(boss + ": defeated")) << "it is defeated once";
    EXPECT_EQ(run.log.find("VelbinSkydiver: knocked off"), std::string::npos) << "the player stays in the fight";
    EXPECT_EQ(resultsRows(run.log, "Score"), (std::vector<std::vector<int>>{{b.score}}));
    const SSavedLevel record = savedLevel(run, level);
    EXPECT_TRUE(record.done);
    EXPECT_EQ(record.high, unsigned(b.score));
    expectMusicHeard(run, 1780, 1880, b.music, std::string("Music") + b.music, std::string(b.name) + "'s music");
    const std::string golden = std::string("sky_") + b.name;
    expectLooksLikeGolden(frameImage(run, b.whole), golden + "_whole");
    expectLooksLikeGolden(frameImage(run, b.partOff), golden + "_part_off");
    expectLooksLikeGolden(frameImage(run, b.crash), golden + "_crash");
    expectLooksLikeGolden(frameImage(run, b.results), golden + "_results");
}

// Each part that takes a shape scores 50: the level's score is its parts' hearts by 50 and the
// first rings' five shapes by 10.
TEST(SampleSkyBossRun, TheZeppelinLosesItsFourEnginesAndBalloonPibbetsThenCrashes) {
    // Four engines of 15 hearts; once it is down a balloon Pibbet is shot and falls away, its two
    // balloons shot off after it.
    expectBossBroughtDown(
        {kSkyZeppelinPlay,
         "zeppelin",
         "WII_EnvWhale.pkg",
         "VelbinSkyBossZeppelin0",
         {"PibbetHoldingBalloons: launched", shotOff("EngineLtSmall", kZeppelin), shotOff("EngineRtSmall", kZeppelin),
          shotOff("EngineLtLarge", kZeppelin), shotOff("EngineRtLarge", kZeppelin), "VelbinSkyBossZeppelin0: defeated",
          "PibbetHoldingBalloons: falls away", shotOff("balloon", "CharacterPibbetSkyBalloon"),
          shotOff("balloon", "CharacterPibbetSkyBalloon")},
         3050,
         "Airship",
         2000,
         2200,
         2700,
         3100});
}

TEST(SampleSkyBossRun, TheBomberLosesItsFourEnginesUnderItsBombsThenCrashes) {
    // Four engines of 15 hearts; a bomb on every second trigger of its timer.
    expectBossBroughtDown(
        {kSkyAirplanePlay,
         "airplane",
         "WII_EnvAboveWater.pkg",
         "VelbinSkyBossAirplane0",
         {shotOff("EngineLtSmall", kBomber), "Bomb: goes off", "VelbinSkydiver: hit, 9 of 10 hearts left",
          shotOff("EngineRtSmall", kBomber), shotOff("EngineLtLarge", kBomber), shotOff("EngineRtLarge", kBomber),
          "VelbinSkyBossAirplane0: defeated"},
         3050,
         "Bomber",
         2000,
         2180,
         2640,
         3000});
}

TEST(SampleSkyBossRun, ThePrinceLosesBothFinsUnderABombASecondThenCrashes) {
    // Two fins of 50 hearts, the first at 6 o'clock, the second at 12.
    expectBossBroughtDown({kSkyPrincePlay,
                           "prince",
                           "WII_EnvCity.pkg",
                           "VelbinSkyBossPrince0",
                           {"Bomb: goes off", "VelbinSkydiver: hit, 9 of 10 hearts left", shotOff("fin", kPrince),
                            shotOff("fin2", kPrince), "VelbinSkyBossPrince0: defeated"},
                           5050,
                           "Prince",
                           2000,
                           2360,
                           2720,
                           3100});
}

} // namespace
