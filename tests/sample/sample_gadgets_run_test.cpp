// The sample gadget tower from power-on, on a console whose one profile has finished every level
// before it: the map opening on the underwater page, its level list, and the tower whose
// platforms each carry a gadget.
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

const char* const kGadgetsLevelFile = "SampleGadgets.lvl";
// The underwater area on the planet's page of the map.
const char* const kSampleMapUnderwaterArea = "1500 remote 0 pointer 0.578 -0.33\n";

const char* const kComputerPlayerOn = "20 remote 0 press down\n22 remote 0 release down\n30 remote 0 press down\n"
                                      "32 remote 0 release down\n40 remote 0 press down\n42 remote 0 release down\n"
                                      "50 remote 0 press a\n52 remote 0 release a\n60 remote 0 press b\n"
                                      "62 remote 0 release b\n";

std::string gadgetsInput(int slot, const std::string& play) {
    const SSkyPointer at = CSkyRunInput::levelListSlot(slot);
    std::string road = sampleRoadThroughSlot(kSampleRoadIntoTheVillage, at.x, at.y);
    road.replace(0, road.find('\n') + 1, kSampleMapUnderwaterArea);
    std::string map = kSampleRoadToTheMap;
    map.insert(map.find("150 "), kComputerPlayerOn);
    return map + road + play;
}

TEST(SampleGadgetsRun, Explore) {
    const std::string disc = sampleDiscDirectory().string();
    const int level = discLevelIndex(disc, kGadgetsLevelFile);
    ASSERT_EQ(level, 13);
    const std::string input = gadgetsInput(discLevelListSlot(disc, kGadgetsLevelFile), "1890 remote 0 pointer 0.95 -0.9\n");
    const SSampleRun run = runSampleGameFromSave("gadgets", consolePlayedUpTo(level), input, 4400, 50, "--debug-menu=on");
    std::ofstream("/tmp/h2_gadgets.log") << run.log;
    std::filesystem::remove_all("/tmp/h2_frames");
    std::filesystem::copy(run.frames, "/tmp/h2_frames");
    std::ofstream("/tmp/h2_input.txt") << input;
    EXPECT_EQ(run.status, 0);
}

} // namespace
