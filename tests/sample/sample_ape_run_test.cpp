// The sample disc's ape boss from power-on, on a console whose one profile has finished every
// level before it: the map, the city's level list, the level played with hammers thrown at the
// seagulls over the street and at the biplanes circling the ape (each plane downed scores by its
// distance from the boss camera, and its crash downs the planes it meets), the win when the
// 35th plane is down, the results, and after "Next" the city's next level, the prince's sky dive;
// twice, the same each time.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kApeLevelFile = "SampleApe.lvl";

// The pointer positions aim at the buttons, the map's areas and the planes as the frames show
// them (the picture's edges are -1 and 1, y down).
std::string apeInput() {
    return std::string(kSampleRoadToTheMap) + "# the city's area on the map's page opens its level list\n" +
           kSampleMapCityArea + kSampleRoadIntoTheBossLevel + sampleRunInput("ape_fight") +
           "# the results' Next: the city's next level, the prince's\n"
           "3300 remote 0 pointer 0.5938 0.7125\n"
           "3304 remote 0 press a\n"
           "3306 remote 0 release a\n";
}

constexpr int kApeFrames = 3420;
constexpr int kApeFrameEvery = 60;
// The frames compared with golden pictures: the fight with the flock of planes over the ape, a
// plane's crash among them, the ape beaten, the results and the prince's level after them.
constexpr int kApeFightFrame = 2100;
constexpr int kApeHitFrame = 2400;
constexpr int kApeBeatenFrame = 2880;
constexpr int kApeResultsFrame = 3300;
constexpr int kApeNextLevelFrame = kApeFrames;
constexpr int kPlanesToDown = 35;

TEST(SampleApeRun, TheApeIsBeatenFromPowerOnByDowningItsPlanesWithHammersTheSameEveryTime) {
    const int boss = sampleDiscLevelIndex(kApeLevelFile);
    ASSERT_GE(boss, 1) << "the ape's level is not in the sample disc's level table";
    const SSampleRun run =
        runSampleGameFromSave("ape", {{"Velbin", savedUpToLevel(boss)}}, apeInput(), kApeFrames, kApeFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {// power-on and the front end
                            "CGame::init {", "Global Assets loaded ok!", "Main Menu Assets loaded ok!",
                            // the ape's level in the city, the planes' models and the ape's
                            "Loading package 'WII_EnvCity.pkg'", "MODEL: Loading 'RavoDeviFokker.smf'",
                            "CDeformableModel::load(CharacterYetiRavoDevi.dfm)", "Environment loaded ok!",
                            "CPortalSet::load(SampleApe)", "Kelvo: Loading program SampleApe.kelvo",
                            "CDeformableModel::load(CitySeagull.dfm)", "FLARION: Caching 'RavoDeviPlaneSmokeAndFire'",
                            "Level Is Valid To Run!", "SampleApe: play starts", " Points!", "**** PlayTime = ",
                            // the win saved, the level unloaded for the city's next one
                            "CNAND::createBanner", "CGameBase: unloadLevel(SampleApe)",
                            "CPortalSet::load(SamplePrince)", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    const size_t start = run.log.find("SampleApe: play starts");
    const size_t won = run.log.find("**** PlayTime = ");
    ASSERT_TRUE(start != std::string::npos && won != std::string::npos);
    // Every plane downed scores by its band from the camera, all 35 before the win, none after.
    int planes = 0, points = 0;
    for (size_t at = run.log.find(" Points!\n", start); at != std::string::npos;
         at = run.log.find(" Points!\n", at + 1)) {
        const size_t open = run.log.rfind('(', at);
        const int value = std::atoi(run.log.c_str() + open + 1);
        EXPECT_TRUE(value == 100 || value == 250 || value == 1000) << value;
        EXPECT_LT(at, won) << "a plane downed after the win";
        ++planes;
        points += value;
    }
    EXPECT_EQ(planes, kPlanesToDown);
    // The results show the planes' points and the planes downed; the profile keeps the level
    // done with the points.
    EXPECT_EQ(resultsRows(run.log, "Score"), (std::vector<std::vector<int>>{{points}}));
    EXPECT_EQ(resultsRows(run.log, "Hits"), (std::vector<std::vector<int>>{{kPlanesToDown}}));
    EXPECT_EQ(resultsRows(run.log, "Accuracy").size(), 1u);
    const SSavedLevel record = savedLevel(run, boss);
    EXPECT_TRUE(record.done);
    EXPECT_EQ(int(record.high), points);
    for (int frame : {kApeFightFrame, kApeHitFrame, kApeBeatenFrame, kApeResultsFrame, kApeNextLevelFrame}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    // The planes' engines are heard from where the flock flies: over the ape's left as the fight
    // begins (the frame images from 1800 on show it there), then over his right by the fight's
    // golden picture.
    expectPannedTo(run, 1800, 1920, true, 3.0, "the flock on the left");
    expectPannedTo(run, 2070, 2130, false, 2.0, "the flock on the right");
    expectLooksLikeGolden(frameImage(run, kApeFightFrame), "ape_fight");
    expectLooksLikeGolden(frameImage(run, kApeHitFrame), "ape_plane_hit");
    expectLooksLikeGolden(frameImage(run, kApeBeatenFrame), "ape_beaten");
    expectLooksLikeGolden(frameImage(run, kApeResultsFrame), "ape_results");
    expectLooksLikeGolden(frameImage(run, kApeNextLevelFrame), "ape_next_level");

    // Played again from the same save and input: the same log and every picture the same (the
    // planes' flight, their crashes and the crashes' chains draw on the game's own generator).
    const SSampleRun again =
        runSampleGameFromSave("ape_again", {{"Velbin", savedUpToLevel(boss)}}, apeInput(), kApeFrames, kApeFrameEvery);
    expectPlayedAlike(run, again, size_t(kApeFrames / kApeFrameEvery));
}

} // namespace
