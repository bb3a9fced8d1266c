// The save memory's troubles met from power-on, each answered in the console's own dialog (drawn
// with the ROM font, whatever the game has loaded): a save file whose header no longer checks is
// found when the title reads the profiles, and the player deletes it; a save memory too full for
// the first profile's save, where the player goes on without saving.
#include "engine/runtime/save/save_memory.h"
#include "tests/support/golden_picture.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

// The road's lines stamped before `frame`, then `more`.
std::string roadUntil(int frame, const std::string& more) {
    return inputBefore(kSampleRoadToTheTower, frame) + more;
}

TEST(SampleSaveMemoryRun, ADamagedSaveIsFoundAtTheTitleAndDeletedFromItsDialog) {
    std::string save = savedUpToLevel(1);
    ASSERT_GT(save.size(), size_t(kFileHeaderSize));
    save[10] = char(save[10] ^ 0xFF); // inside the header its checksum covers
    // The splash's straps skipped; the dialog is up by frame 1340: down to "Delete", then A.
    const SSampleRun run = runSampleGameFromSave("damaged_save", {{"Velbin", save}},
                                                 roadUntil(160, "1400 remote 0 press down\n"
                                                                "1402 remote 0 release down\n"
                                                                "1420 remote 0 press a\n"
                                                                "1422 remote 0 release a\n"),
                                                 1500, 1340);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    EXPECT_EQ(run.log.find("no input can answer"), std::string::npos) << "the player answered";
    expectLooksLikeGolden(frameImage(run, 1340), "save_damaged_dialog");
    // Deleted, not kept: the title goes on as on a console never played.
    EXPECT_FALSE(fs::exists(run.dir / "nand" / "Velbin"));
}

TEST(SampleSaveMemoryRun, ASaveMemoryTooFullForTheFirstSaveGoesOnWithoutSaving) {
    // Two blocks hold the banner and no more: the new profile's save does not fit. The road's
    // profile OK at frame 1344 answers the dialog's first line, "Continue without saving".
    const SSampleRun run =
        runSampleGame("full_save_memory",
                      roadUntil(1340, "1344 remote 0 press a\n1346 remote 0 release a\n1400 remote 0 pointer 0 0\n"),
                      1450, 1330, "--nand-blocks=2");
    EXPECT_EQ(run.status, 0) << run.log;
    expectNoFaultLines(run.log);
    EXPECT_EQ(run.log.find("no input can answer"), std::string::npos) << "the player answered";
    expectLooksLikeGolden(frameImage(run, 1330), "save_memory_full_dialog");
    EXPECT_FALSE(fs::exists(run.dir / "nand" / "Velbin"));
}

} // namespace
