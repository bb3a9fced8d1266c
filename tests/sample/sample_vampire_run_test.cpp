// The sample disc's vampire boss from power-on, on a console whose one profile has finished every
// level before him: the map, the cavern's level list, the level lost once (his bats drain the
// stacks and he wins), restarted from the results, and then won: the vampire hit each time he
// lands, his shapes drained and thrown back, his last bat caught in the net, the net's scene, the
// tower's win and the results.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kVampireLevelFile = "SampleVampire.lvl";

// The pointer positions aim at the buttons, the map's areas, the vampire and his bats as the
// frames show them (the picture's edges are -1 and 1, y down).
std::string vampireInput() {
    return std::string(kSampleRoadToTheMap) + "# the cavern's area on the map's page opens its level list\n" +
           kSampleMapCavernArea + kSampleRoadIntoTheBossLevel + sampleRunInput("vampire_fights");
}

constexpr int kVampireFrames = 16800;
constexpr int kVampireFrameEvery = 60;
// The frames compared with golden pictures: the vampire hit where he landed, his bats over the
// tower as he wins the first fight, his drained shape in the second, the vampire caught in the
// net, and the second fight's results.
constexpr int kVampireHitFrame = 3540;
constexpr int kVampireWinsFrame = 4860;
constexpr int kVampireDrainsFrame = 8880;
constexpr int kVampireNettedFrame = 15600;
constexpr int kVampireResultsFrame = kVampireFrames;

TEST(SampleVampireRun, TheVampireWinsOnceAndIsBeatenAfterTheRestart) {
    const int boss = sampleDiscLevelIndex(kVampireLevelFile);
    ASSERT_GE(boss, 1) << "the vampire's level is not in the sample disc's level table";
    const SSampleRun run = runSampleGameFromSave("vampire", {{"Velbin", savedUpToLevel(boss)}}, vampireInput(),
                                                 kVampireFrames, kVampireFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log,
                  {// power-on and the front end
                   "CGame::init {", "Global Assets loaded ok!", "Main Menu Assets loaded ok!",
                   // the vampire's level in the cavern, his bats and his four models
                   "Loading package 'WII_EnvCavern.pkg'", "CDeformableModel::load(Bat.dfm)",
                   "CDeformableModel::load(CharacterBossVampire.dfm)",
                   "CDeformableModel::load(CharacterBossVampireIntro.dfm)",
                   "CDeformableModel::load(CharacterBossVampireTaunt.dfm)",
                   "CDeformableModel::load(CharacterBossVampireNetCine.dfm)", "Environment loaded ok!",
                   "CPortalSet::load(SampleVampire)", "Kelvo: Loading program SampleVampire.kelvo",
                   "Level Is Valid To Run!", "SampleVampire: play starts",
                   // the first fight: his waking, his bats, a hit, the drained stacks and his win
                   "Mordle: eStartMordleAwaken", "Mordle: eAwakenMordle", "Mordle: eIntroGlare", "Mordle: eIntroIdle",
                   "Mordle: ePoofToBats", "Mordle: eIsBats", "Mordle: eResumeGameplayAfterAwaken", "Mordle: ePoofIn",
                   "Mordle: eJustHit", "Mordle: ePoofToBatsWaiting", "Mordle: eMordleWins", "Mordle: eFadeToBlack",
                   "Mordle: eTriggerLose", "Results row 'Shapes lost'",
                   // the restart plays the level again from its start
                   "CGameBase: unloadLevel(SampleVampire)", "Level Is Valid To Run!", "SampleVampire: play starts",
                   "Mordle: eStartMordleAwaken",
                   // the second fight: the shapes he drains while weak, thrown back; the last bat caught
                   "Mordle: eSuckingShape", "Mordle: eThrowDeadShape", "Mordle: eIdleWeak", "Mordle: ePoofToSingleBat",
                   "Mordle: eCaptured", "Mordle: eGotoNetCineCam", "Mordle: eReturnFromNetCineCam",
                   "Mordle: eResumePlayAfterNettingMordle", "**** PlayTime = ", "SampleVampire: the tower is won",
                   "CNAND::createBanner", "Results row 'Score'", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    const size_t restart = run.log.find("CGameBase: unloadLevel(SampleVampire)");
    const size_t won = run.log.find("**** PlayTime = ");
    ASSERT_TRUE(restart != std::string::npos && won != std::string::npos);
    // Every state and timed event of the fight, each named as it runs, came before the win (the
    // sounds' own events have no names in the table and read "Unknown Timed Event").
    const std::string fights = run.log.substr(0, won);
    for (const char* name : {"eIdle",
                             "eIdleWeak",
                             "ePoofOut",
                             "eIsBats",
                             "eCaptured",
                             "ePoofIn",
                             "eJustHit",
                             "eSuckingShape",
                             "eIdleBranch",
                             "ePoofToBats",
                             "ePoofToBatsWaiting",
                             "eSuckShape",
                             "eDropSuckedShape",
                             "eThrowDeadShape",
                             "ePoofFromIdle",
                             "eIncAttackPhase",
                             "ePopShapeOnStack",
                             "eGotoNetCineCam",
                             "eReturnFromNetCineCam",
                             "eResumePlayAfterNettingMordle",
                             "eMordleWins",
                             "eFadeToBlack",
                             "eTriggerLose",
                             "eLerpToAwaken",
                             "eAwakenMordle",
                             "eLerpBackAfterAwaken",
                             "eStartMordleAwaken",
                             "eResumeGameplayAfterAwaken",
                             "ePoofToSingleBat",
                             "eSndBatGrabbedShape",
                             "eSndHit",
                             "eIntroGlare",
                             "eIntroIdle"}) {
        EXPECT_NE(fights.find(std::string("Mordle: ") + name + "\n"), std::string::npos) << name;
    }
    // He wins the first fight only, and is captured in the second only, once.
    EXPECT_EQ(run.log.find("Mordle: eMordleWins", restart), std::string::npos) << "he won the second fight";
    EXPECT_EQ(run.log.rfind("Mordle: eCaptured", restart), std::string::npos) << "captured in the first fight";
    EXPECT_EQ(run.log.find("**** PlayTime = ", won + 1), std::string::npos) << "won twice";
    // The loss's results and the win's: the shapes lost in each, the profile's record of the win.
    const std::vector<std::vector<int>> lost = resultsRows(run.log, "Shapes lost");
    ASSERT_EQ(lost.size(), 2u);
    const size_t lostAt = run.log.find("Shapes Lost = ", won);
    ASSERT_NE(lostAt, std::string::npos);
    EXPECT_EQ(lost[1], std::vector<int>{std::atoi(run.log.c_str() + lostAt + std::strlen("Shapes Lost = "))});
    const std::vector<std::vector<int>> scores = resultsRows(run.log, "Score");
    ASSERT_EQ(scores.size(), 1u) << "the loss's results have no score";
    const SSavedLevel record = savedLevel(run, boss);
    EXPECT_TRUE(record.done);
    ASSERT_EQ(scores[0].size(), 1u);
    EXPECT_EQ(int(record.high), scores[0][0]);
    for (int frame :
         {kVampireHitFrame, kVampireWinsFrame, kVampireDrainsFrame, kVampireNettedFrame, kVampireResultsFrame}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    expectLooksLikeGolden(frameImage(run, kVampireHitFrame), "vampire_hit");
    expectLooksLikeGolden(frameImage(run, kVampireWinsFrame), "vampire_wins");
    expectLooksLikeGolden(frameImage(run, kVampireDrainsFrame), "vampire_drains");
    expectLooksLikeGolden(frameImage(run, kVampireNettedFrame), "vampire_netted");
    expectLooksLikeGolden(frameImage(run, kVampireResultsFrame), "vampire_results");
}

} // namespace
