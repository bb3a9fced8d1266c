// The sample disc's squid boss from power-on, on a console whose one profile has finished every
// level before the boss: the title, the profile joined, the game mode and difficulty, the map
// opening on the spinning tower's page, the boss's level list, the level played until the four
// weak points are dead (the squid's win), the results, and the map again after "Next".
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kSquidLevelFile = "SampleSquid.lvl";

// The pointer positions aim at the buttons and areas of the frames the run writes (the picture's
// edges are -1 and 1, y down).
const std::string kBossInput = std::string(kSampleRoadToTheMap) +
                               "# the spinning tower's area on the space page opens its level list\n"
                               "1500 remote 0 pointer -0.57 -0.47\n" +
                               kSampleRoadIntoTheBossLevel +
                               "# the results' Next: the boss is the environment's last level\n"
                               "3960 remote 0 pointer 0.5938 0.7125\n"
                               "3964 remote 0 press a\n"
                               "3966 remote 0 release a\n";

constexpr int kBossFrames = 4020;
constexpr int kBossFrameEvery = 60;
// The frames compared with golden pictures: the boss's level list, the fight with the weak points
// closed and then open (each opens for 4 s and closes for 1 s, in step, and a stack that reaches
// a closed one is stopped without a hit; the weak points block only the ring positions of their
// slot numbers, and the chute's stacks fall through four unseen platforms to the head's, so the
// win takes many stacks more than four), the win over the four dead, the results and the map
// after them, its icon walking to the planet's link: the table's next level after the squid is
// the race row, whose environment is the grass.
constexpr int kLevelListFrame = 1560;
constexpr int kClosedFrame = 1920;
constexpr int kFightFrame = 2100;
constexpr int kWonFrame = 3780;
constexpr int kResultsFrame = 3960;
constexpr int kMapFrame = kBossFrames;

// Where profile 0's "level done" flags start in the save file: the header, the payload's settings
// block, then the profile's own fields (tools/content/save_file_writer.cpp).
constexpr size_t kSaveHeaderSize = 2560;
constexpr size_t kProfile0LevelsDone = 28 + 24;

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SampleBossRun, TheSquidIsBeatenFromPowerOnAndTheResultsLeadBackToTheMap) {
    const int boss = sampleDiscLevelIndex(kSquidLevelFile);
    ASSERT_GE(boss, 1) << "the squid's level is not in the sample disc's level table";
    const SSampleRun run =
        runSampleGameFromSave("boss", {{"Velbin", savedUpToLevel(boss)}}, kBossInput, kBossFrames, kBossFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {// power-on and the front end
                            "CGame::init {", "Global Assets loaded ok!", "Main Menu Assets loaded ok!",
                            // the boss's level in the spinning tower's environment
                            "Loading package 'WII_EnvSpinningTower.pkg'", "Environment loaded ok!",
                            "CPortalSet::load(SampleSquid)", "Kelvo: Loading program SampleSquid.kelvo",
                            "CDeformableModel::load(SquidEyeL.dfm)", "CDeformableModel::load(SquidJewel.dfm)",
                            "Level Is Valid To Run!", "HIT ", "**** PlayTime = ",
                            // the win saved, the level unloaded for the map
                            "CNAND::createBanner", "CGameBase: unloadLevel(SampleSquid)", "Main Menu Assets loaded ok!",
                            "OSShutdownSystem: power off"});
    // Each weak point (health 1) is hit once, in whatever order the chute's stacks reach them,
    // all before the win: a dead one stops the stacks that reach it later without a hit.
    const size_t start = run.log.find("Level Is Valid To Run!");
    const size_t won = run.log.find("**** PlayTime = ");
    ASSERT_TRUE(start != std::string::npos && won != std::string::npos);
    std::vector<std::string> hits;
    for (size_t at = run.log.find("HIT ", start); at != std::string::npos; at = run.log.find("HIT ", at + 1)) {
        EXPECT_LT(at, won) << "a hit after the win";
        hits.push_back(run.log.substr(at + 4, run.log.find('\n', at) - at - 4));
    }
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<std::string>{"Jewel", "Left Eye", "Mouth", "Right Eye"}));
    EXPECT_EQ(run.log.find("**** PlayTime = ", won + 1), std::string::npos) << "won twice";
    expectNoFaultLines(run.log);
    // The results show what the play logged and what the profile keeps: the stacks lost as the
    // win's line counts them, the time and the score, and an accuracy of a fight in which some
    // stacks hit and others were stopped.
    expectTheWinsResults(run, boss);
    const std::vector<std::vector<int>> accuracy = resultsRows(run.log, "Accuracy");
    ASSERT_EQ(accuracy.size(), 1u);
    ASSERT_EQ(accuracy[0].size(), 1u);
    EXPECT_TRUE(accuracy[0][0] > 0 && accuracy[0][0] < 100) << accuracy[0][0] << ": some stacks hit, some did not";
    // The profile now has the boss done.
    const std::string saved = readWholeFile(run.dir / "nand" / "Velbin");
    ASSERT_GT(saved.size(), kSaveHeaderSize + kProfile0LevelsDone + size_t(boss));
    EXPECT_EQ(saved[kSaveHeaderSize + kProfile0LevelsDone + size_t(boss)], 1);
    for (int frame : {kLevelListFrame, kClosedFrame, kFightFrame, kWonFrame, kResultsFrame, kMapFrame}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    expectLooksLikeGolden(frameImage(run, kLevelListFrame), "boss_level_list");
    expectLooksLikeGolden(frameImage(run, kClosedFrame), "boss_closed");
    expectLooksLikeGolden(frameImage(run, kFightFrame), "boss_fight");
    expectLooksLikeGolden(frameImage(run, kWonFrame), "boss_won");
    expectLooksLikeGolden(frameImage(run, kResultsFrame), "boss_results");
    expectLooksLikeGolden(frameImage(run, kMapFrame), "boss_map");
}

} // namespace
