// The sample disc's yeti boss from power-on, on a console whose one profile has finished every
// level before it: the map opening on the ice's page, its level list, the level played through
// the yeti's awakening (platform 1 filled starts it), its walk to the tower, the icicle dropped
// on platform 1, the twists of platform 2 it holds, the throw of that platform to the bottom of
// the tower, the ice breath on the stacks falling through its empty place, the yeti swaying in
// front of the tower behind its blocker (which bounces the stacks back until the middle of a
// sway lets them by) when platform 4 is the current one, the tower's win the yeti holds back for
// its sad cut scene, the results, and their Next into the ice's next level, the village.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kYetiLevelFile = "SampleYeti.lvl";

// The ice's area on the map's first page opens its level list; no input after the level's intro
// prompts but the results' Next: the tower turns its platforms by itself.
const std::string kYetiInput = std::string(kSampleRoadToTheMap) + kSampleMapIceArea + kSampleRoadIntoTheBossLevel +
                               "# the results' Next: on to the ice's next level\n"
                               "14000 remote 0 pointer 0.5938 0.7125\n"
                               "14004 remote 0 press a\n"
                               "14006 remote 0 release a\n";

constexpr int kYetiFrames = 14500;
constexpr int kYetiFrameEvery = 60;
// The frames compared with golden pictures: the yeti behind the tower holding platform 2, the
// tower after the throw with the yeti angry behind it, the yeti in front of the tower blocking
// the stacks, and the yeti beaten, sad in the win's camera.
constexpr int kYetiHoldingFrame = 4200;
constexpr int kYetiThrownFrame = 7440;
constexpr int kYetiBlockingFrame = 11040;
constexpr int kYetiBeatenFrame = 13440;

TEST(SampleYetiRun, TheYetiIsBeatenFromPowerOnThroughItsIcicleThrowBreathAndBlocking) {
    const int boss = sampleDiscLevelIndex(kYetiLevelFile);
    ASSERT_GE(boss, 1) << "the yeti's level is not in the sample disc's level table";
    const SSampleRun run =
        runSampleGameFromSave("yeti", {{"Velbin", savedUpToLevel(boss)}}, kYetiInput, kYetiFrames, kYetiFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log,
                  {// power-on and the front end
                   "CGame::init {", "Global Assets loaded ok!", "Main Menu Assets loaded ok!",
                   // the yeti's level in the ice environment, its pieces and HUD
                   "Loading package 'WII_EnvIce.pkg'", "MODEL: Loading 'EnvIceYetiIcicle.smf'",
                   "TEXTURE: Loading 'ui\\BossYetiState1.tga'", "CDeformableModel::load(CharacterBossYeti1.dfm)",
                   "CDeformableModel::load(CharacterBossYetiIntro.dfm)", "Environment loaded ok!",
                   "CPortalSet::load(SampleYeti)", "Kelvo: Loading program SampleYeti.kelvo",
                   "FLARION: Caching 'EnvIceYetiSnowBurst'", "FLARION: Caching 'BossYetiBreath'",
                   "Level Is Valid To Run!",
                   // the awakening and the walk
                   "Grummet: eLerpToIntroCineCam", "Grummet: eAwakenGrummet", "Grummet: eBodyAwaken",
                   "Grummet: eIntroCamShake", "Grummet: eBodyWalkToTower", "Grummet: eLerpBackToGameplay",
                   "Grummet: eResumeGameplayAfterIntro", "Grummet: eBodyHappyIdle",
                   // the icicle, the yeti's anger and its grab of platform 2
                   "Grummet: eLerpToIcicleCam", "Grummet: eDropIcicle", "Grummet: eGetMad", "Grummet: eBodyGetMad",
                   "Grummet: eStartIceBreathIgnoringStacks", "Grummet: eLerpFromIcicleCam", "Grummet: eGrabPlatform",
                   "Grummet: eBodyGrabPlatform", "Grummet: eBodyHoldingPlatform",
                   // the twists, then the throw
                   "Grummet: eDoPlatformTwist", "Grummet: eLetGoOfPlatform", "Grummet: eLerpToThrowCam",
                   "Grummet: eGetMadBeforeThrow", "Grummet: eGrabPlatformToThrow", "Grummet: eBodyThrowPlatform",
                   "Grummet: eHideThrownPlatform", "Grummet: eLerpFromThrowCam",
                   "Grummet: eResumeGameplayAfterThrownCam", "Grummet: eShowLastPlatform",
                   // the breath on a stack falling through platform 2's place, the blocking
                   "Grummet: eBodyIceBreath", "Grummet: eStartIceBreath", "Grummet: eBodyBlocking",
                   "Grummet: eBodyMoveLeftAndRight",
                   // the tower's win held back for the yeti's cut scene, then raised again
                   "Grummet: eLerpToWinCam", "Grummet: eTriggerWin", "Grummet: eBodyWin",
                   "**** PlayTime = ", "Grummet: eBodyWinIdle",
                   // the win saved, the level unloaded for the next one
                   "CNAND::createBanner", "CGameBase: unloadLevel(SampleYeti)", "CPortalSet::load(SampleVillage)",
                   "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    // Every state the fight reached and every timed event of its set pieces came; the chuckle and
    // the twists of both directions while it held platform 2, and a stack frozen after the throw.
    for (const char* line :
         {"eBodyAwaken",     "eBodyWalkToTower",      "eBodyHappyIdle",       "eBodyGetMad",
          "eBodyAngyIdle",   "eBodyGrabPlatform",     "eBodyHoldingPlatform", "eBodyTwistLeft",
          "eBodyTwistRight", "eBodyChuckle",          "eBodyThrowPlatform",   "eBodyIceBreath",
          "eBodyBlocking",   "eBodyMoveLeftAndRight", "eKillSnowBurstEffect", "eLerpFromLastCam",
          "eDoChuckle",      "eSoundLaugh",           "eSoundPain",           "eSoundYell",
          "eSoundGrunt",     "eSoundUpset",           "eSoundIntroGrowl",     "eFreezeClosestStack"}) {
        EXPECT_NE(run.log.find(std::string("Grummet: ") + line + "\n"), std::string::npos) << line;
    }
    // The throw is armed only after the twelfth twist, and comes once.
    const size_t thrown = run.log.find("Grummet: eLerpToThrowCam\n");
    ASSERT_NE(thrown, std::string::npos);
    EXPECT_GE(logLinesOf(run.log.substr(0, thrown), "Grummet: eDoPlatformTwist\n"), 12u);
    EXPECT_EQ(logLinesOf(run.log.substr(thrown), "Grummet: eDoPlatformTwist\n"), 0u) << "twisted after the throw";
    EXPECT_EQ(logLinesOf(run.log, "Grummet: eLerpToThrowCam\n"), 1u);
    // The win is held once: one cut scene and one win, which the re-raised event carries.
    EXPECT_EQ(logLinesOf(run.log, "Grummet: eLerpToWinCam\n"), 1u);
    EXPECT_EQ(logLinesOf(run.log, "**** PlayTime = "), 1u) << "won once";
    const size_t won = run.log.find("**** PlayTime = ");
    ASSERT_NE(won, std::string::npos);
    EXPECT_LT(run.log.find("Grummet: eTriggerWin\n"), won);
    // The results count the shapes lost as the win's line does; the profile keeps the level done
    // with its score and time.
    expectTheWinsResults(run, boss);
    for (int frame : {kYetiHoldingFrame, kYetiThrownFrame, kYetiBlockingFrame, kYetiBeatenFrame}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    expectLooksLikeGolden(frameImage(run, kYetiHoldingFrame), "yeti_holding_platform");
    expectLooksLikeGolden(frameImage(run, kYetiThrownFrame), "yeti_platform_thrown");
    expectLooksLikeGolden(frameImage(run, kYetiBlockingFrame), "yeti_blocking");
    expectLooksLikeGolden(frameImage(run, kYetiBeatenFrame), "yeti_beaten");
}

} // namespace
