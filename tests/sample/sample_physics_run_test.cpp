// The sample wreck tower from power-on, on a console whose one profile has finished every level
// before it: the map opening on the underwater page, its level list's wreck tower, and the
// tower's play beside a wreck's deck where the cargo comes down.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"
#include "tests/support/sky_run_input.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kWreckLevelFile = "SampleWreck.lvl";
// The underwater area on the planet's page of the map.
const char* const kWreckMapArea = "1500 remote 0 pointer 0.578 -0.33\n";

std::string wreckInput(int slot) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    std::string road = sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y);
    road.replace(0, road.find('\n') + 1, kWreckMapArea);
    return std::string(kSampleRoadToTheMap) + road;
}

TEST(SamplePhysicsRun, TheWrecksCargoComesDown) {
    const std::string disc = sampleDiscDirectory().string();
    const int level = discLevelIndex(disc, kWreckLevelFile);
    ASSERT_EQ(level, 16);
    const std::string input = wreckInput(discLevelListSlot(disc, kWreckLevelFile));
    const SSampleRun run = runSampleGameFromSave("wreck", consolePlayedUpTo(level), input, 2600, 50);
    std::ofstream("/tmp/h8_wreck.log") << run.log;
    std::filesystem::remove_all("/tmp/h8_frames");
    std::filesystem::copy(run.frames, "/tmp/h8_frames");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log,
                  {"Loading package 'WII_EnvUnderwater.pkg'", "CPortalSet::load(SampleWreck)",
                   "Kelvo: Loading program SampleWreck.kelvo", "MODEL: Loading 'WreckChest'",
                   "MODEL: Loading 'WreckRock'", "Level Is Valid To Run!", "SampleWreck: play starts",
                   "SampleWreck: the cargo is let go", "SampleWreck: the chest throws its lid",
                   "SampleWreck: the chest breaks", "SampleWreck: the chest is struck", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
}

} // namespace
