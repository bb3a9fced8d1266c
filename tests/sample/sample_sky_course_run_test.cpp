// The sample sky course from power-on, on a console whose profile has finished every level before
// it: the whale environment's level list, the course fallen through without a hand on the stick
// until the player is out, the results of the loss, the course restarted from them, and then
// played to its end: the shape chains' spiral followed for a streak of 25, a ring obstacle shot
// away and a chain obstacle hit, the booster taken, a ring Pibbet knocked off, the locked door shot
// open, a falling Pibbet shot, the formation met and both its Pibbets shot while it attacks,
// then the results of the finished course.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_run.h"
#include "tests/support/sky_run_input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The first play loses: no stick, no shot. Its results are up on this frame, and their Restart
// opens the course again (kSkyCoursePlay.levelFrame), to be played to its end.
constexpr int kLostResultsFrame = 3400;
constexpr int kRunFrames = 5320;
// The formation attacking, its two Pibbets ahead of the player (play time 22 s).
constexpr int kFormationFrame = 4780;

TEST(SampleSkyCourseRun, LostThenRetriedAndPlayedToItsEndThroughEveryKindOfRingThing) {
    const int course = sampleDiscLevelIndex(kSkyCoursePlay.levelFile);
    ASSERT_GE(course, 1) << "the sky course is not in the sample disc's level table";
    const SSampleRun run = runSampleGameFromSave(
        "sky_course", consolePlayedUpTo(course),
        skyLevelRunInput(kSkyCoursePlay, sampleDiscLevelListSlot(kSkyCoursePlay.levelFile)), kRunFrames, 20);
    EXPECT_EQ(run.status, 0) << run.log;
    expectNoFaultLines(run.log);
    expectInOrder(run.log,
                  {"CGame::init {", "Main Menu Assets loaded ok!", "Loading package 'WII_SkydivingGameType.pkg'",
                   "Loading package 'WII_EnvWhale.pkg'", "Environment loaded ok!", "CPortalSet::load(SampleSkyCourse)",
                   "Level is done loading.", "VelbinSkydivingGameType: in game",
                   // lost: the mine at the player's place, the booster, the ring Pibbet, the
                   // door, the formation's Pibbets flying past: out of hearts
                   "VelbinSkydiver: hit, 5 of 6 hearts left",
                   "VelbinSkyRing VelbinSkyRing6: a booster pushes the fall to 32 ft/s",
                   "PibbetFormation of VelbinSkyRing9: flying in", "VelbinSkydiver: hit, 0 of 6 hearts left",
                   "VelbinSkydiver: knocked off", "VelbinSkydiver: out", "VelbinSkydivingGameType: all players out",
                   "Results row 'Score': 50",
                   // Restart
                   "CGameBase: unloadLevel(SampleSkyCourse)", "CPortalSet::load(SampleSkyCourse)",
                   "VelbinSkydivingGameType: in game", "VelbinSkydivingGameType: a streak of 10 shapes",
                   "VelbinSkyRing VelbinSkyRing4: a ring obstacle is shot away",
                   "VelbinSkydiver: hit, 5 of 6 hearts left", // the chain obstacle
                   "VelbinSkyFlyingEnemy0: follows its path",
                   "VelbinSkyRing VelbinSkyRing6: a booster pushes the fall to 32 ft/s",
                   "VelbinSkyRing VelbinSkyRing6: a booster pushes the fall to 86 ft/s",
                   "VelbinSkyRing VelbinSkyRing7: a ring Pibbet is knocked off",
                   "VelbinSkyRing VelbinSkyRing8: its door is shot open",
                   "PibbetFormation of VelbinSkyRing9: flying in", "VelbinSkyFlyingEnemy0: at its path's end",
                   "PibbetFormation of VelbinSkyRing9: approaching", "PibbetFormation of VelbinSkyRing9: circling",
                   "VelbinSkydivingGameType: a streak of 25 shapes", "PibbetFormation of VelbinSkyRing9: attacking",
                   "PibbetSkydiver: shot down", "PibbetFormation of VelbinSkyRing9: a Pibbet is shot down",
                   "Bomb: goes off", "PibbetFormation of VelbinSkyRing9: a Pibbet is shot down",
                   "VelbinSkydivingGameType: course completed", "CNAND::createBanner length"});
    EXPECT_EQ(run.log.find("VelbinSkydiver: knocked off",
                           run.log.find("CPortalSet::load(SampleSkyCourse)", run.log.find("all players out"))),
              std::string::npos)
        << "the retried course is not lost";

    // The loss, then the finished course: 25 shapes in a row, 10 points each and 20 from the
    // tenth, 7 missed where the player turned to shoot.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Score"), (std::vector<std::vector<int>>{{50}, {400}}));
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{15}, {78}}));
    EXPECT_EQ(row("Shapes collected"), (std::vector<std::vector<int>>{{5}, {25}}));
    EXPECT_EQ(row("Shapes missed"), (std::vector<std::vector<int>>{{27}, {7}}));
    EXPECT_EQ(row("Best streak"), (std::vector<std::vector<int>>{{5}, {25}}));
    const SSavedLevel record = savedLevel(run, course);
    EXPECT_TRUE(record.done);
    EXPECT_FALSE(record.flagB) << "shapes were missed";
    EXPECT_EQ(record.high, 400u);

    // The course's music from the game's music table (MusicCloudhopA, its first layer).
    expectMusicHeard(run, 1780, 1880, "Cloudhop", "MusicCloudhop", "the sky course's music");

    expectLooksLikeGolden(frameImage(run, kLostResultsFrame), "sky_course_lost_results");
    expectLooksLikeGolden(frameImage(run, kFormationFrame), "sky_course_formation");
    expectLooksLikeGolden(frameImage(run, kRunFrames - 20), "sky_course_results");
}

} // namespace
