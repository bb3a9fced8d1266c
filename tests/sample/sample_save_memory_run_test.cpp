// A save memory too full for the first profile's save, met from power-on: the console's own
// dialog (drawn with the ROM font, whatever the game has loaded) says how much room the save
// needs, and the player goes on without saving. (A damaged save file's dialog has its own run.)
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(SampleSaveMemoryRun, ASaveMemoryTooFullForTheFirstSaveGoesOnWithoutSaving) {
    // Two blocks hold the banner and no more: the new profile's save does not fit. The road's
    // profile OK at frame 1344 answers the dialog's first line, "Continue without saving".
    const std::string input = inputBefore(kSampleRoadToTheTower, 1340) +
                              "1344 remote 0 press a\n1346 remote 0 release a\n1400 remote 0 pointer 0 0\n";
    const SSampleRun run = runSampleGame("full_save_memory", input, 1450, 1330, "--nand-blocks=2");
    EXPECT_EQ(run.status, 0) << run.log;
    expectNoFaultLines(run.log);
    EXPECT_EQ(run.log.find("no input can answer"), std::string::npos) << "the player answered";
    expectLooksLikeGolden(frameImage(run, 1330), "save_memory_full_dialog");
    EXPECT_FALSE(fs::exists(run.dir / "nand" / "Velbin"));
}

} // namespace
