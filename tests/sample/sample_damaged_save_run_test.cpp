// Power-on on a console whose save file's header is damaged: as the title comes up, the console's
// own dialog in the ROM font says the file cannot be used and offers to keep or delete it. Kept,
// the file stays as it was; deleted, it is gone; either way the game goes on to a new profile.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

const char* const kSaveFile = "Velbin";
// The dialog is up from about frame 1110 until a press answers it; a line far ahead keeps input
// pending, so that it waits for the presses rather than taking its highlighted line.
const char* const kToTheDialog = "0 remote 0 connect\n"
                                 "0 remote 0 extension stick\n"
                                 "150 remote 0 press a\n"
                                 "156 remote 0 release a\n";
const char* const kDeleteIt = "1130 remote 0 press down\n"
                              "1132 remote 0 release down\n";
const char* const kAnswer = "1160 remote 0 press a\n"
                            "1162 remote 0 release a\n"
                            "2000 remote 0 press b\n";
constexpr int kDamagedFrames = 1300;
constexpr int kDialogFrame = 1150;

TEST(SampleDamagedSaveRun, TheConsolesDialogOffersToKeepOrDeleteTheDamagedFile) {
    std::map<std::string, std::string> save = consolePlayedUpTo(1);
    ASSERT_TRUE(save.count(kSaveFile));
    ASSERT_GT(save[kSaveFile].size(), 8u);
    save[kSaveFile][8] = char(save[kSaveFile][8] ^ 0x5A); // inside the header its check covers
    const struct {
        const char* name;
        const char* choice; // the presses before the answer
        bool kept;
    } cases[] = {{"damaged_save_kept", "", true}, {"damaged_save_deleted", kDeleteIt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = std::string(kToTheDialog) + c.choice + kAnswer;
        const SSampleRun run = runSampleGameFromSave(c.name, save, input, kDamagedFrames, 50);
        EXPECT_EQ(run.status, 0) << run.log;
        expectNoFaultLines(run.log);
        expectInOrder(run.log, {"Main Menu Assets loaded ok!", "CNAND::createBanner",
                                "TEXTURE: Loading 'ui\\TitleScreenTitleEnglish.tga'", "OSShutdownSystem: power off"});
        // The presses answered: the dialog never took a line for want of input.
        EXPECT_EQ(run.log.find("wiiRunDialog - no input can answer"), std::string::npos) << run.log;
        const std::filesystem::path file = run.dir / "nand" / kSaveFile;
        if (c.kept) {
            ASSERT_TRUE(std::filesystem::exists(file));
            EXPECT_TRUE(runFileBytes(file) == save[kSaveFile]) << "the kept file was changed";
        } else {
            EXPECT_FALSE(std::filesystem::exists(file)) << "the deleted file is still there";
        }
    }
    // The dialog as it stands with the delete line highlighted, drawn in the ROM font.
    const SSampleRun shown = runSampleGameFromSave(
        "damaged_save_dialog", save, std::string(kToTheDialog) + kDeleteIt + kAnswer, kDialogFrame + 1, kDialogFrame);
    ASSERT_TRUE(std::filesystem::exists(frameImage(shown, kDialogFrame))) << shown.log;
    expectLooksLikeGolden(frameImage(shown, kDialogFrame), "damaged_save_dialog");
}

} // namespace
