// The sample wreck tower from power-on, on a console whose one profile has finished every level
// before it: the map opening on the underwater page, its level list's wreck tower, and the
// tower's play beside a wreck's deck where the cargo comes down: barrels (cylinders), rocks
// (convex hulls), a buoy (a sphere), a pipe (a capsule) and a breakable chest, falling onto the
// deck, its ramp and each other, rolling off to the sea floor, and the chest broken open.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"
#include "tests/support/sky_run_input.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

const char* const kWreckLevelFile = "SampleWreck.lvl";
constexpr int kWreckFrames = 2600;
constexpr int kWreckFrameEvery = 50;

// The road to the map, the underwater area on the planet's page (at frame 1500) and the wreck
// tower's slot in its level list, then the level's four prompts.
std::string wreckInput(int slot) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    std::string road = sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y);
    road.replace(0, road.find('\n') + 1, "1500 remote 0 pointer 0.578 -0.33\n");
    return std::string(kSampleRoadToTheMap) + road;
}

// The level loads its cargo's models, play starts and the cargo is let go; the chest, struck on
// its way down, throws its lid and breaks; five seconds on the barrel and the buoy have rolled
// off the deck to the sea floor, while the rocks lie one on the other, the pipe and the keg on the
// deck. No missing file, no refused allocation, no stop; the picture of the cargo at rest. The
// same input played again writes the same log and the same pictures.
TEST(SamplePhysicsRun, TheWrecksCargoComesDown) {
    const std::string disc = sampleDiscDirectory().string();
    const int level = discLevelIndex(disc, kWreckLevelFile);
    ASSERT_EQ(level, 16);
    const std::string input = wreckInput(discLevelListSlot(disc, kWreckLevelFile));
    const std::map<std::string, std::string> save = consolePlayedUpTo(level);
    const SSampleRun run = runSampleGameFromSave("wreck", save, input, kWreckFrames, kWreckFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"Loading package 'WII_EnvUnderwater.pkg'",
                            "CPortalSet::load(SampleWreck)",
                            "Kelvo: Loading program SampleWreck.kelvo",
                            "MODEL: Loading 'WreckChest'",
                            "MODEL: Loading 'WreckBarrel'",
                            "MODEL: Loading 'WreckRock'",
                            "MODEL: Loading 'WreckBuoy'",
                            "MODEL: Loading 'WreckPipe'",
                            "Level Is Valid To Run!",
                            "SampleWreck: play starts",
                            "SampleWreck: the cargo is let go",
                            "SampleWreck: the chest throws its lid",
                            "SampleWreck: the chest breaks",
                            "SampleWreck: the chest is struck",
                            "SampleWreck: the barrel lies on the sea floor",
                            "SampleWreck: the first rock rests on the deck",
                            "SampleWreck: the second rock rests on the deck",
                            "SampleWreck: the buoy lies on the sea floor",
                            "SampleWreck: the pipe rests on the deck",
                            "SampleWreck: the keg rests on the deck",
                            "SampleWreck: the rocks lie one on the other",
                            "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    expectLooksLikeGolden(frameImage(run, kWreckFrames), "wreck_cargo_at_rest");

    const SSampleRun again = runSampleGameFromSave("wreck_again", save, input, kWreckFrames, kWreckFrameEvery);
    expectPlayedAlike(run, again, size_t(kWreckFrames / kWreckFrameEvery));
}

} // namespace
