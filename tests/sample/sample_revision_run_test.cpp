// The other revisions' programs played from power-on on the sample disc, each on its own road:
// the pre-release build 0.8 (the early revision, built for NOA), whose splash holds each
// information page 5 s and whose player selection prints the players and profiles, into the
// sample tower, won, and back to the level list; and the interim build, whose environment map
// ends at its sixth area and whose level list lets a new profile start any level, into the sky
// dive, the grass list's second level, which the release keeps locked until the tower is won. The
// pre-release build also plays the co-op tower in party play, under its own co-op bar.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_coop.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The pre-release road to the sample tower: the splash's straps skipped as in the release, the
// title 310 frames later (four information pages of 5 s instead of 3.75 s), then the release's
// clicks through a new profile, the player selection's Play and the grass environment's first
// level list to the tower, whose two stacks falling toward the other shape's slot are turned
// under; the results' Levels.
const char* const kEarlyTowerRoad = R"(0 remote 0 connect
0 remote 0 extension stick
150 remote 0 press a
156 remote 0 release a
1460 remote 0 pointer 0.6719 0.7125
1464 remote 0 press a
1466 remote 0 release a
1510 remote 0 pointer 0.6719 0.7125
1514 remote 0 press a
1516 remote 0 release a
1560 remote 0 pointer -0.4750 -0.6792
1564 remote 0 press a
1566 remote 0 release a
1600 remote 0 pointer 0.3594 0.4167
1604 remote 0 press a
1606 remote 0 release a
1660 remote 0 pointer 0.6719 0.7125
1664 remote 0 press a
1666 remote 0 release a
1740 remote 0 pointer 0.6719 0.7125
1744 remote 0 press a
1746 remote 0 release a
1820 remote 0 pointer -0.4375 0.5708
1824 remote 0 press a
1826 remote 0 release a
1940 remote 0 pointer 0.5938 0.7125
1944 remote 0 press a
1946 remote 0 release a
2010 remote 0 pointer 0 0
2020 remote 0 press a
2022 remote 0 release a
2040 remote 0 press a
2042 remote 0 release a
2060 remote 0 press a
2062 remote 0 release a
2080 remote 0 press a
2082 remote 0 release a
2424 remote 0 press b
2428 remote 0 release b
2856 remote 0 press b
2860 remote 0 release b
3320 remote 0 pointer -0.6719 0.7125
3324 remote 0 press a
3326 remote 0 release a
)";

TEST(SampleRevisionRun, ThePreReleaseBuildPlaysItsFrontEndIntoTheTowerAndWinsIt) {
    const SSampleRun run = runSampleGameFromSave("early_tower", {}, kEarlyTowerRoad, 3450, 50, "", "velbin_noa_early");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(
        run.log, {"CGame::init {", "NOA_BUILD is defined.", "VelbinSplashScreen ctor()", "Main Menu Assets loaded ok!",
                  // the player selection's Play prints the players and the profiles
                  "Player 0: state 5 icon 1 controller 0 profile 0", "Profile 0: icon 1 last level 0",
                  "CPortalSet::load(SampleTower)", "Level Is Valid To Run!", "SampleTower: play starts",
                  "SampleTower: the tower is won", "CNAND::createBanner length:", "Results row 'Score': 100240",
                  "CGameBase: unloadLevel(SampleTower)", "Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    EXPECT_EQ(run.log.find("SampleTower: the tower is lost"), std::string::npos);
    expectNoFaultLines(run.log);
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{100}}));
    EXPECT_EQ(row("Shapes lost"), (std::vector<std::vector<int>>{{0}}));
    const SSavedLevel saved = savedLevel(run, 0);
    EXPECT_TRUE(saved.done);
    // 10 s inside the par time of 20 s: this build's time bonus is 10 x 10 x 1000.
    EXPECT_EQ(saved.high, 100240u) << "the score";
    // The pre-release player selection (its soft buttons at once), the tower in play, the results.
    expectLooksLikeGolden(frameImage(run, 1700), "early_player_selection");
    expectLooksLikeGolden(frameImage(run, 2500), "early_tower_play");
    expectLooksLikeGolden(frameImage(run, 3300), "early_tower_results");
}

// The pre-release build's party play: the release's co-op road 320 frames later from the title
// on (the longer splash), into the co-op tower, its level's own loading animation and a few
// seconds of play, the turn passing: the build's own co-op bar, the picture of the player whose
// turn it is placed by the side of the platform in view that the screen shows.
TEST(SampleRevisionRun, ThePreReleaseBuildsPartyPlayShowsItsCoopBarBesideThePlatformInView) {
    const int level = sampleDiscLevelIndex("SampleCoop.lvl");
    ASSERT_GE(level, 0) << "the co-op tower is not in the sample disc's level table";
    const std::string road = kSampleCoopRoad + levelListSlotPointer(1660, "SampleCoop.lvl") + kSampleCoopIntoTheLevel;
    const SSampleRun run = runSampleGameFromSave("early_coop", {{"Velbin", fourNewProfiles(level)}},
                                                 inputShifted(road, 1140, 320), 2800, 50, "", "velbin_noa_early");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"CGame::init {", "NOA_BUILD is defined.", "Main Menu Assets loaded ok!",
                            "Loading package 'WII_EnvAboveWater.pkg'", "Kelvo: Loading program SampleCoop.kelvo",
                            "Level Is Valid To Run!", "SampleCoop: play starts",
                            "the turn passes from player 0 to player 1", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    expectLooksLikeGolden(frameImage(run, 2700), "early_coop_playing");
}

// The interim road: the release's clicks through a new profile to the grass level list, the sky
// dive's slot and Play; A ends the tutorial, the stick follows the shape chains down through the
// rings (the first at frame 1825), and the results' Levels.
std::string interimSkyRoad() {
    const std::string input = inputBefore(kSampleRoadToTheTower, 1600) + levelListSlotPointer(1580, "SampleSky.lvl") +
                              R"(1584 remote 0 press a
1586 remote 0 release a
1620 remote 0 pointer 0.6719 0.7125
1624 remote 0 press a
1626 remote 0 release a
1780 remote 0 press a
1782 remote 0 release a
)" + skyDiveSteering(1825, 1786, 2140);
    return input + "2150 remote 0 stick 0 0\n"
                   "2330 remote 0 pointer -0.6719 0.7098\n"
                   "2334 remote 0 press a\n"
                   "2336 remote 0 release a\n";
}

TEST(SampleRevisionRun, TheInterimBuildLetsANewProfileIntoTheSkyDiveAndBackToTheLevelList) {
    const SSampleRun run =
        runSampleGameFromSave("interim_sky", {}, interimSkyRoad(), 2450, 50, "", "velbin_noe_interim");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log,
                  {"CGame::init {", "VelbinSplashScreen ctor()", "Main Menu Assets loaded ok!",
                   // the new profile saved
                   "CNAND::createBanner()",
                   // the sky dive's slot of the level list and Play
                   "Loading package 'WII_SkydivingGameType.pkg'", "CPortalSet::load(SampleSky)",
                   "Level is done loading.", "Results row 'Score': 90", "CNAND::createBanner length",
                   "CGameBase: unloadLevel(SampleSky)", "Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Shapes collected"), (std::vector<std::vector<int>>{{9}}));
    EXPECT_EQ(row("Shapes missed"), (std::vector<std::vector<int>>{{0}}));
    // The new profile keeps the sky dive done, though it never played a tower.
    EXPECT_FALSE(savedLevel(run, 0).done);
    const SSavedLevel sky = savedLevel(run, sampleDiscLevelIndex("SampleSky.lvl"));
    EXPECT_TRUE(sky.done);
    EXPECT_EQ(sky.high, 90u);
    // The map whose path ends at the sixth area, the list with the sky dive chosen, the results.
    expectLooksLikeGolden(frameImage(run, 1500), "interim_map");
    expectLooksLikeGolden(frameImage(run, 1600), "interim_level_list");
    expectLooksLikeGolden(frameImage(run, 2300), "interim_sky_results");
}

} // namespace
