// The sample wreck tower from power-on, on a console whose one profile has finished every level
// before it: the map opening on the underwater page, its level list's wreck tower, and the
// tower's play beside a wreck's deck where the cargo comes down: barrels (cylinders), rocks
// (convex hulls), buoys (spheres), pipes (capsules), crates and a breakable chest, stacked so that
// each kind of shape falls on the others, and the wreck's mast, a breaker of the set's meshes.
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
constexpr int kWreckFrameEvery = 25;

// The road to the map, the underwater area on the planet's page (at frame 1500) and the wreck
// tower's slot in its level list, then the level's four prompts.
std::string wreckInput(int slot) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    std::string road = sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y);
    road.replace(0, road.find('\n') + 1, "1500 remote 0 pointer 0.578 -0.33\n");
    return std::string(kSampleRoadToTheMap) + road;
}

// The level loads its cargo's models, play starts and the cargo is let go; the chest, struck on
// its way down, throws its lid and breaks; two and a half seconds on every piece lies on the deck,
// stacked where it fell (the rocks one on the other). Then the mast: struck three times (the
// blow below its threshold counts for nothing) until it breaks, mended, damaged by hand, hidden,
// and broken at a stroke. No missing file, no refused allocation, no stop; the picture of the
// cargo on the deck and the mast gone. The same input played again writes the same log and the
// same pictures.
TEST(SamplePhysicsRun, TheWrecksCargoComesDown) {
    const std::string disc = sampleDiscDirectory().string();
    const int level = discLevelIndex(disc, kWreckLevelFile);
    ASSERT_GE(level, 1) << "the wreck is not in the sample disc's level table";
    const std::string input = wreckInput(discLevelListSlot(disc, kWreckLevelFile));
    const std::map<std::string, std::string> save = consolePlayedUpTo(level);
    const SSampleRun run = runSampleGameFromSave("wreck", save, input, kWreckFrames, kWreckFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"Loading package 'WII_EnvUnderwater.pkg'",
                            "CPortalSet::load(SampleWreck)",
                            "Kelvo: Loading program SampleWreck.kelvo",
                            "MODEL: Loading 'WreckChest'",
                            "MODEL: Loading 'WreckBarrel'",
                            "MODEL: Loading 'WreckBuoy'",
                            "MODEL: Loading 'WreckRock'",
                            "MODEL: Loading 'WreckCrate'",
                            "MODEL: Loading 'WreckPipe'",
                            "Level Is Valid To Run!",
                            "SampleWreck: play starts",
                            "SampleWreck: the cargo is let go",
                            "SampleWreck: the chest throws its lid",
                            "SampleWreck: the chest breaks",
                            "SampleWreck: the chest is struck",
                            "SampleWreck: the barrel rests on the deck",
                            "SampleWreck: the keg rests on the deck",
                            "SampleWreck: the buoy rests on the deck",
                            "SampleWreck: the first rock rests on the deck",
                            "SampleWreck: the second rock rests on the deck",
                            "SampleWreck: the float rests on the deck",
                            "SampleWreck: the crate rests on the deck",
                            "SampleWreck: the pipe rests on the deck",
                            "SampleWreck: the spar rests on the deck",
                            "SampleWreck: the ball rests on the deck",
                            "SampleWreck: the third rock rests on the deck",
                            "SampleWreck: the rod rests on the deck",
                            "SampleWreck: the box rests on the deck",
                            "SampleWreck: the cask rests on the deck",
                            "SampleWreck: the rocks lie one on the other",
                            "SampleWreck: the breaker found: Mast",
                            "SampleWreck: the mast is hurt",
                            "SampleWreck: the mast struck with 8, health 22",
                            "SampleWreck: the mast struck with 1, health 22",
                            "SampleWreck: the mast is hurt",
                            "SampleWreck: the mast struck with 12, health 10",
                            "SampleWreck: the mast is hurt",
                            "SampleWreck: the mast breaks",
                            "SampleWreck: the mast struck with 15, health 0",
                            "SampleWreck: the mast mended, health 30",
                            "SampleWreck: the mast's damage set to 10, health 20",
                            "SampleWreck: the mast hidden, shown: false",
                            "SampleWreck: the mast is hurt",
                            "SampleWreck: the mast breaks",
                            "SampleWreck: the mast broken at a stroke, health 0",
                            "OSShutdownSystem: power off"});
    // The blow below the mast's threshold hurts nothing; no piece falls off the deck.
    EXPECT_EQ(logLinesOf(run.log, "SampleWreck: the mast is hurt"), 4u);
    EXPECT_EQ(run.log.find("lies on the sea floor"), std::string::npos);
    expectNoFaultLines(run.log);
    expectLooksLikeGolden(frameImage(run, kWreckFrames), "wreck_cargo_and_broken_mast");

    const SSampleRun again = runSampleGameFromSave("wreck_again", save, input, kWreckFrames, kWreckFrameEvery);
    expectPlayedAlike(run, again, size_t(kWreckFrames / kWreckFrameEvery));
}

} // namespace
