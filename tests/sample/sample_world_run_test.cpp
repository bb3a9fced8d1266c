// The sample harbour played from power-on, on a console whose one profile has played every level
// before it: the title, the profile joined, the map's above-water area (open once the grass levels
// are done), the harbour's level list and Play. The harbour's script tours its stops while the
// tower plays behind: the sea, the glass, the lamps, the yard and the quayside, then back to the
// tower. The player nets fish and a crate and flips the lamps' switch.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_harbour.h"
#include "tests/support/sample_run.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

const char* const kWorldLevelFile = "SampleWorld.lvl";
constexpr int kWorldFrames = 2820;
constexpr int kWorldFrameEvery = 30;

// Every stop of the tour in its order, with what each class there says of itself, the netting,
// the switch and the barrel; no missing file, no refused allocation, no stop; the pictures of the
// sea, the broken pane, the lamps lit, the yard with the car and the tower behind its gate. The
// same input played again writes the same log and the same pictures.
TEST(SampleWorldRun, TheHarbourIsToured) {
    const int harbour = sampleDiscLevelIndex(kWorldLevelFile);
    ASSERT_GE(harbour, 1) << "the harbour's level is not in the sample disc's level table";
    const std::map<std::string, std::string> save = consolePlayedUpTo(harbour, true);
    const SSampleRun run =
        runSampleGameFromSave("world", save, kSampleRoadToTheHarbour, kWorldFrames, kWorldFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log,
                  {"CGame::init {", "Main Menu Assets loaded ok!",
                   // the level loads with the above-water environment's pieces
                   "Loading package 'WII_EnvAboveWater.pkg'", "Environment loaded ok!", "CPortalSet::load(SampleWorld)",
                   "Kelvo: Loading program SampleWorld.kelvo",
                   // its actors set up: the crate stack, the flag pole and its animations
                   "Enabling CBoxTest actor : CrateStack", "FlagPole successfully init'd", "Level is done loading.",
                   // the bodies start: the tug, the crates, the car and the ball
                   "CVehicle Tug started to process", "CBoxActor SeaCrate started to process",
                   "CBoxActor PoolCrate started to process", "CBoxActor Hammer started to process",
                   "CVehicle Car started to process", "CVehicle Ball started to process", "Level Is Valid To Run!",
                   // the tour
                   "SampleWorld: play starts", "SampleWorld: the sea and the pool", "SampleWorld: the glass",
                   "SampleWorld: the camera has arrived", "SampleWorld: the hammer is thrown",
                   "SampleWorld: the pane is broken", "SampleWorld: the pane lies in pieces", "SampleWorld: the lamps",
                   "SampleWorld: the switch turns the lamps on", "SampleWorld: the tug turns at the end of its line",
                   "SampleWorld: the bulb goes out", "SampleWorld: the yard", "SampleWorld: the crane takes the hook",
                   "SampleWorld: the crane turns at the end of its track", "SampleWorld: the crane lets the hook go",
                   "SampleWorld: the barrel loses its lid", "SampleWorld: the barrel breaks",
                   "SampleWorld: the crane crate is gone", "SampleWorld: the lift is up", "SampleWorld: the quayside",
                   "SampleWorld: back to the tower", "SampleWorld: the lift is down", "OSShutdownSystem: power off"});
    // The machines that turn on their own report as they go: the boom both ways, the windlass
    // that the tower's falling stacks set swinging through the gate.
    for (const char* line :
         {"SampleWorld: the boom passes a quarter turn", "SampleWorld: the boom passes three quarters",
          "SampleWorld: the windlass swings past half way"}) {
        EXPECT_NE(run.log.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(run.log.find("SampleWorld: the pane still stands"), std::string::npos);
    EXPECT_EQ(run.log.find("SampleWorld: the switch turns the lamps off"), std::string::npos);
    expectNoMissingFile(run.log);
    for (const char* fault : {"Unable to allocate", "Unable to get ready", "FATAL ERROR", "Invalid pointer"}) {
        EXPECT_EQ(run.log.find(fault), std::string::npos) << fault;
    }
    // The sea with the tug, the pool, the fish and the beacon; the pane broken and its shards;
    // the lamps lit by the switch; the yard with the car on its belt and the netted crate's puff;
    // the tower with the gate across it.
    expectLooksLikeGolden(frameImage(run, 2040), "world_sea");
    expectLooksLikeGolden(frameImage(run, 2220), "world_glass_broken");
    expectLooksLikeGolden(frameImage(run, 2370), "world_lights_switched");
    expectLooksLikeGolden(frameImage(run, 2550), "world_vehicles");
    expectLooksLikeGolden(frameImage(run, kWorldFrames), "world_tower");

    const SSampleRun again =
        runSampleGameFromSave("world_again", save, kSampleRoadToTheHarbour, kWorldFrames, kWorldFrameEvery);
    expectPlayedAlike(run, again, size_t(kWorldFrames / kWorldFrameEvery));
}

} // namespace
