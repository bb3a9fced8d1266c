// The sample disc's robot boss from power-on, on a console whose one profile has finished every
// level before it: the map opening on the planet's page, the lava's level list, the level played
// through the robot's walk-in (the first stack to land on platform 3 starts it), the fight in
// which its swinging limbs knock shapes off the stacks and the player turns the three limbs'
// switches off, the tower's win that powers every limb down, the results, and the map again,
// which opens the level list of the ice, where the next level to play is, the yeti's.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kRobotLevelFile = "SampleRobot.lvl";

// The pointer positions aim at the buttons, the map's areas and the switches as the frames show
// them (the picture's edges are -1 and 1, y down); the pointer trails its aim for some frames, so
// each click waits for it.
const std::string kRobotInput = std::string(kSampleRoadToTheMap) +
                                "# the lava's area on the planet's page opens its level list\n"
                                "1500 remote 0 pointer 0.69 0.08\n" +
                                kSampleRoadIntoTheBossLevel +
                                "# the three switches on their ledge, clicked off while the camera waits\n"
                                "# at the first platform for the chute\n"
                                "3000 remote 0 pointer -0.5625 0.125\n"
                                "3050 remote 0 press a\n"
                                "3052 remote 0 release a\n"
                                "3060 remote 0 pointer -0.48 0.125\n"
                                "3100 remote 0 press a\n"
                                "3102 remote 0 release a\n"
                                "3110 remote 0 pointer -0.4 0.125\n"
                                "3150 remote 0 press a\n"
                                "3152 remote 0 release a\n"
                                "3160 remote 0 pointer 0 0\n"
                                "# the results' Next: the robot is the last level of the lava the game plays\n"
                                "3900 remote 0 pointer 0.5938 0.7125\n"
                                "3904 remote 0 press a\n"
                                "3906 remote 0 release a\n";

constexpr int kRobotFrames = 4000;
constexpr int kRobotFrameEvery = 60;
// The frames compared with golden pictures: the fight with the limbs swinging over the tower (the
// HUD's robot blinks its limbs as they power up), the limbs powered down by their switches (lit
// in the HUD), and the robot beaten, every limb still after the win.
constexpr int kRobotFightFrame = 3000;
constexpr int kRobotHitFrame = 3300;
constexpr int kRobotBeatenFrame = 3540;
constexpr int kRobotNextLevelsFrame = kRobotFrames;

TEST(SampleRobotRun, TheRobotIsBeatenFromPowerOnWithItsLimbsSwitchedOff) {
    const int boss = sampleDiscLevelIndex(kRobotLevelFile);
    ASSERT_GE(boss, 1) << "the robot's level is not in the sample disc's level table";
    const SSampleRun run =
        runSampleGameFromSave("robot", {{"Velbin", savedUpToLevel(boss)}}, kRobotInput, kRobotFrames, kRobotFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(
        run.log, {// power-on and the front end
                  "CGame::init {", "Global Assets loaded ok!", "Main Menu Assets loaded ok!",
                  // the robot's level in the lava's environment, its pieces and HUD
                  "Loading package 'WII_EnvLava.pkg'", "MODEL: Loading 'CharacterBossRobotStatic.smf'",
                  "TEXTURE: Loading 'ui\\BossVelbotRtLeg.tga'", "CDeformableModel::load(CharacterBossRobotWalk.dfm)",
                  "CDeformableModel::load(CharacterBossRobotStomp.dfm)", "Environment loaded ok!",
                  "CPortalSet::load(SampleRobot)", "Kelvo: Loading program SampleRobot.kelvo", "Level Is Valid To Run!",
                  // the walk-in, then the fight: the switches asked on, the limbs powering up
                  "Velbot: eRobotIntroCam", "Velbot: eRobotStartWalk", "Velbot: eRobotBackToGameplay",
                  "Velbot: eRobotStartFight", "SampleRobot: a switch is on", "Velbot limb 0: ePoweringUp",
                  "Velbot limb 0: eRunning",
                  // a limb knocks shapes off a stack
                  "Velbot: eRobotSoundBlocked",
                  // the player's switches power the limbs down at the ends of their swings
                  "SampleRobot: a switch is off", "Velbot limb 0: ePoweringDown", "dur = ", "Velbot limb 0: eDown",
                  // the tower's win
                  "**** PlayTime = ",
                  // the win saved, the level unloaded for the map
                  "CNAND::createBanner", "CGameBase: unloadLevel(SampleRobot)", "Main Menu Assets loaded ok!",
                  "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    const size_t won = run.log.find("**** PlayTime = ");
    ASSERT_NE(won, std::string::npos);
    const std::string fight = run.log.substr(0, won);
    // Every timed event and every power state of each limb came before the win; each switch was
    // turned off once, and each limb went down by its own before the win.
    for (const char* event : {"eRobotIntroCam", "eRobotStartWalk", "eRobotStartFight", "eRobotBackToGameplay",
                              "eRobotSoundRand", "eRobotSoundBlocked"}) {
        EXPECT_NE(fight.find(std::string("Velbot: ") + event + "\n"), std::string::npos) << event;
    }
    for (int limb = 0; limb < 3; ++limb) {
        for (const char* state : {"ePoweringUp", "eRunning", "ePoweringDown", "eDown"}) {
            const std::string line = "Velbot limb " + std::to_string(limb) + ": " + state + "\n";
            EXPECT_NE(fight.find(line), std::string::npos) << line;
        }
    }
    EXPECT_EQ(logLinesOf(fight, "SampleRobot: a switch is off"), 3u);
    EXPECT_EQ(logLinesOf(run.log, "**** PlayTime = "), 1u) << "won once";
    // The win powers every limb down, whatever its state.
    const std::string after = run.log.substr(won);
    for (int limb = 0; limb < 3; ++limb) {
        const std::string line = "Velbot limb " + std::to_string(limb) + ": ePoweringDown\n";
        EXPECT_NE(after.find(line), std::string::npos) << line;
    }
    // The results count the shapes the limbs knocked off, as the win's line does; the profile
    // keeps the level done with its score and time.
    EXPECT_GE(expectTheWinsResults(run, boss), 1) << "no limb knocked a shape off";
    for (int frame : {kRobotFightFrame, kRobotHitFrame, kRobotBeatenFrame, kRobotNextLevelsFrame}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    expectLooksLikeGolden(frameImage(run, kRobotFightFrame), "robot_fight");
    expectLooksLikeGolden(frameImage(run, kRobotHitFrame), "robot_switched_off");
    expectLooksLikeGolden(frameImage(run, kRobotBeatenFrame), "robot_beaten");
    expectLooksLikeGolden(frameImage(run, kRobotNextLevelsFrame), "robot_next_levels");
}

} // namespace
