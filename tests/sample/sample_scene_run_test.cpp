// The sample scenery tower from power-on, on a console whose one profile has finished every
// level before it: the map opening on the underwater page, its level list, and the tower under a
// sky of every layer kind (a turning dome, a star field, a sun orbiting, a drifting cloud the
// script hides and shows again, a far rock), lightning flashing at play start, the potted ficus on
// its ledge whose stem and leaves sway on their cloth in the wind, a second one toppled on the
// seabed in its rag-doll, and the script's marks drawn through the display list: a ring, a line
// and a label.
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

const char* const kSceneryLevelFile = "SampleScenery.lvl";
// The underwater area on the planet's page of the map.
const char* const kSceneryMapArea = "1500 remote 0 pointer 0.578 -0.33\n";

// The road to the scenery's play: the underwater area, the level's slot, its Play and prompts;
// play starts at about frame 1960.
std::string sceneryInput(int slot) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    std::string road = sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y);
    road.replace(0, road.find('\n') + 1, kSceneryMapArea);
    return std::string(kSampleRoadToTheMap) + road;
}

constexpr int kSceneryFrames = 2420;
constexpr int kSceneryFrameEvery = 60;
// The frame compared with a golden picture: the cloud back, the marks still up, the ficus bent by
// the gusts.
constexpr int kSceneryFrame = 2400;

TEST(SampleSceneRun, TheSkyTheSwayingFicusAndTheMarksFromPowerOnTheSameEveryTime) {
    const std::string disc = sampleDiscDirectory().string();
    const int level = discLevelIndex(disc, kSceneryLevelFile);
    ASSERT_GE(level, 1) << "the scenery's level is not in the sample disc's level table";
    const std::string input = sceneryInput(discLevelListSlot(disc, kSceneryLevelFile));
    const std::map<std::string, std::string> save = consolePlayedUpTo(level);
    const SSampleRun run = runSampleGameFromSave("scenery", save, input, kSceneryFrames, kSceneryFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log,
                  {"CGame::init {", "Main Menu Assets loaded ok!", "Loading package 'WII_EnvUnderwater.pkg'",
                   "Environment loaded ok!", "CPortalSet::load(SampleScenery)",
                   "Kelvo: Loading program SampleScenery.kelvo", "CDeformableModel::load(props\\plant_ficus.dfm)",
                   "SKELETON: loading PlantFicus.skb", "MODEL: Loading 'SceneryDome.smf'",
                   "MODEL: Loading 'SceneryRock.smf'", "Level Is Valid To Run!", "SampleScenery: play starts",
                   "SampleScenery: the cloud is hidden and lightning flashes",
                   "SampleScenery: the cloud is back and the wind gusts", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    const size_t play = run.log.find("SampleScenery: play starts");
    ASSERT_NE(play, std::string::npos);
    const std::string played = run.log.substr(play);
    // The script's calls on the sky box, the ficus and the editor's marks all reached their
    // objects: no native refused a word, no string was left half-made.
    for (const char* fault : {"Invalid pointer", "failed", "called on NULL object", "ERROR"}) {
        EXPECT_EQ(played.find(fault), std::string::npos) << fault << "\n" << played;
    }

    ASSERT_TRUE(std::filesystem::exists(frameImage(run, kSceneryFrame)));
    expectLooksLikeGolden(frameImage(run, kSceneryFrame), "scenery_sky_ficus");

    // Played again from the same input: the same log and the same picture, the stars, the cloth
    // and the rag-doll included.
    const SSampleRun again = runSampleGameFromSave("scenery_again", save, input, kSceneryFrames, kSceneryFrameEvery);
    ASSERT_EQ(again.status, 0) << again.log;
    EXPECT_TRUE(run.log == again.log) << "the logs differ";
    EXPECT_TRUE(runFileBytes(frameImage(run, kSceneryFrame)) == runFileBytes(frameImage(again, kSceneryFrame)))
        << "the frame differs";
}

} // namespace
