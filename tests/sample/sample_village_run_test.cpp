// The sample village from power-on, on a console whose one profile has finished every level
// before it: the map opening on the ice's page, its level list, and the village's tower level,
// whose script sets the people below going once play starts. The first player's remote walks the
// hero toward the runner, who flees; the guard patrols its posts, the friend follows the hero,
// the walker goes to the bench and sits on it, the flyer flies its round, the tripper stumbles
// into its rag-doll and gets up, a crowd walks its keyed path, the lane of the navigation mesh is
// closed and opened, a text cinematic raises its three events, the streamed dance plays through
// the view (and once more, stopped by the script), and a camera rides the rail path to its end.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"
#include "tests/support/sky_run_input.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

const char* const kVillageLevelFile = "SampleVillage.lvl";

// The road to the village's play, its slot of the ice's level list clicked; from frame 2140 the
// Nunchuk's stick walks the hero two seconds toward the runner.
std::string villageInput(int slot) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    return std::string(kSampleRoadToTheMap) + sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y) +
           "# the hero walks toward the runner\n"
           "2140 remote 0 stick 0 1\n"
           "2260 remote 0 stick 0 0\n";
}

constexpr int kVillageFrames = 3480;
constexpr int kVillageFrameEvery = 30;
// The frames compared with golden pictures: the village's camera over the people and the crowd on
// its path as the hero walks; the tripper lying in its rag-doll; the dance's own camera turning
// round the fountain; the rail's camera on its way along the path.
constexpr int kCrowdFrame = 2250;
constexpr int kRagdollFrame = 2520;
constexpr int kDanceFrame = 2760;
constexpr int kRailFrame = 3060;

TEST(SampleVillageRun, ThePeopleOfTheVillageLiveTheirDayFromPowerOnTheSameEveryTime) {
    const std::string disc = sampleDiscDirectory().string();
    const int village = discLevelIndex(disc, kVillageLevelFile);
    ASSERT_GE(village, 1) << "the village's level is not in the sample disc's level table";
    const std::string input = villageInput(discLevelListSlot(disc, kVillageLevelFile));
    const std::map<std::string, std::string> save = consolePlayedUpTo(village);
    const SSampleRun run = runSampleGameFromSave("village", save, input, kVillageFrames, kVillageFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log,
                  {// power-on and the front end
                   "CGame::init {", "Global Assets loaded ok!", "Main Menu Assets loaded ok!",
                   // the ice's environment, the level's people, its navigation mesh, script and scene
                   "Loading package 'WII_EnvIce.pkg'", "Environment loaded ok!", "CPortalSet::load(SampleVillage)",
                   "LOADING: navigation mesh", "Kelvo: Loading program SampleVillage.kelvo",
                   "CCharacterInfo: Loading main_character.cib...", "CCharacterInfo: Loading Villager.cib...",
                   "CCharacterInfo: Loading Flyer.cib...", "SKELETON: loading CrowdPerson.skb",
                   "Level is done loading.", "Loading cinemat VillageDance.cinemat", "Level Is Valid To Run!",
                   // play: the goals given
                   "SampleVillage: play starts", "[Friend] Follow Actor calledn", "[Walker] Go To Point called",
                   "SampleVillage: the guard sees the hero: 1",
                   // the hero comes near: the runner flees to the farthest flee point
                   "[Runner] Go To Point called", "SampleVillage: the runner flees",
                   // the text cinematic and its events
                   "Cinemat Greeting begins", "SampleVillage: greeting, hello", "SampleVillage: greeting, a wave",
                   "SampleVillage: greeting, farewell", "Cinemat Greeting ends at 4.00 s",
                   // the streamed dance, cued ahead, played and over
                   "CINEMAT: Cueing VillageDance.cinemat", "Beginning playback of cinemat VillageDance.cinemat",
                   "SampleVillage: the dance is over", "SampleVillage: the dancer walks beside the hawker: true",
                   // the rail's camera
                   "SampleVillage: the camera reached the end of the rail",
                   // the dance once more, stopped by the script
                   "CINEMAT: Cueing VillageDance.cinemat", "Beginning playback of cinemat VillageDance.cinemat",
                   "SampleVillage: the dance plays again", "SampleVillage: the dance is stopped, still playing: false",
                   "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    const size_t play = run.log.find("SampleVillage: play starts");
    ASSERT_NE(play, std::string::npos);
    const std::string played = run.log.substr(play);
    // What the people's goals came to during play, in whatever order the frames brought them:
    // paths found over the mesh and the goals reached, the bench claimed and left, the crowd's
    // lap, the lane closed and opened again (its clearances worked out anew each time).
    for (const char* line :
         {"SampleVillage: the runner reached the flee point", "SampleVillage: the guard reached its post by the house",
          "SampleVillage: the flyer flew through its second point",
          "SampleVillage: the walker reached the bench, facing it", "SampleVillage: the walker sits on the bench",
          "SampleVillage: the walker leaves the bench", "SampleVillage: a walker of the crowd finished a lap",
          "SampleVillage: the hawker waits: true", "SampleVillage: the lane is closed",
          "SampleVillage: the lane is open again", "CNavMesh: Recalculated clearances for",
          "SampleVillage: the tripper is dead: false", "SampleVillage: the rail's middle key is Middle",
          "SampleVillage: the rail's key East is number 2", "SampleVillage: a key Nowhere is number -1",
          "SampleVillage: the rail takes (s) 6", "[Guard] Idle called"}) {
        EXPECT_NE(played.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(played.find("ERROR"), std::string::npos) << played;
    EXPECT_EQ(played.find("Could not find"), std::string::npos) << played;
    // The bench is reached before it is sat on, and sat on before it is left.
    const size_t reached = played.find("the walker reached the bench"), sits = played.find("the walker sits"),
                 leaves = played.find("the walker leaves the bench");
    EXPECT_LT(reached, sits);
    EXPECT_LT(sits, leaves);

    for (int frame : {kCrowdFrame, kRagdollFrame, kDanceFrame, kRailFrame}) {
        ASSERT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    expectLooksLikeGolden(frameImage(run, kCrowdFrame), "village_crowd");
    expectLooksLikeGolden(frameImage(run, kRagdollFrame), "village_ragdoll");
    expectLooksLikeGolden(frameImage(run, kDanceFrame), "village_dance");
    expectLooksLikeGolden(frameImage(run, kRailFrame), "village_rail");

    // Played again from the same input: the same log and the same pictures, the people's paths,
    // avoidance, rag-doll and crowd included.
    const SSampleRun again = runSampleGameFromSave("village_again", save, input, kVillageFrames, kVillageFrameEvery);
    ASSERT_EQ(again.status, 0) << again.log;
    EXPECT_TRUE(run.log == again.log) << "the logs differ";
    for (int frame : {kCrowdFrame, kRagdollFrame, kDanceFrame, kRailFrame}) {
        EXPECT_TRUE(runFileBytes(frameImage(run, frame)) == runFileBytes(frameImage(again, frame)))
            << "frame " << frame << " differs";
    }
}

} // namespace
