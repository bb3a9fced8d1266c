// The sample disc holds its boot content: each region's program, in each console language the
// region shows, starts up on the disc the build writes, goes through the splash (strap A
// skipped by a press) to the front end's title picture and looks for no file the disc lacks.
#include "tests/support/command_run.h"
#include "tests/support/input_script_writer.h"
#include "tests/support/temp_disc.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

struct SBootCase {
    const char* program;
    int language;      // the console setting: 0 Japanese, 1 English, 2 German, 3 French, 4 Spanish, 5 Italian, 6 Dutch
    const char* title; // the title picture that language shows
};

void PrintTo(const SBootCase& c, std::ostream* out) {
    *out << c.program << " language " << c.language;
}

class SampleDiscBootTest : public ::testing::TestWithParam<SBootCase> {};

// Every "DVD: no file" line of a log, one after another.
std::string bootMissingFiles(const std::string& log) {
    std::string missing;
    for (size_t at = log.find("DVD: no file "); at != std::string::npos; at = log.find("DVD: no file ", at + 1)) {
        missing += log.substr(at, log.find('\n', at) + 1 - at);
    }
    return missing;
}

TEST_P(SampleDiscBootTest, ReachesTheFrontEndMissingNoFile) {
    const SBootCase& c = GetParam();
    const std::filesystem::path scratch = makeScratchDirectory("disc_boot_");
    const std::string input = (scratch / "input.txt").string();
    ASSERT_TRUE(CInputScriptWriter().at(0).remote(0, "connect").at(150).remote(0, "press a").writeFile(input));
    const SCommandRun run = runCommand(
        std::string("timeout 120 " VELBIN_BINARY_DIR "/app/") + c.program +
        " --frames=1400 --time=virtual --video=none --audio=none --disc=" VELBIN_BINARY_DIR "/disc" +
        " --nand=" + (scratch / "nand").string() + " --input=" + input + " --language=" + std::to_string(c.language));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(bootMissingFiles(run.output), "") << run.output;
    const size_t lastSplash = run.output.find("TEXTURE: Loading 'Splash\\Screen4'");
    ASSERT_NE(lastSplash, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(std::string("TEXTURE: Loading 'ui\\TitleScreenTitle") + c.title, lastSplash),
              std::string::npos)
        << run.output;
    std::filesystem::remove_all(scratch);
}

// The languages each region shows in its own words, and Japanese; the rest fall back to English.
INSTANTIATE_TEST_SUITE_P(RegionsAndLanguages, SampleDiscBootTest,
                         ::testing::Values(SBootCase{"velbin_noe", 1, "English"}, SBootCase{"velbin_noe", 2, "German"},
                                           SBootCase{"velbin_noe", 3, "French"}, SBootCase{"velbin_noe", 4, "Spanish"},
                                           SBootCase{"velbin_noe", 5, "Italian"}, SBootCase{"velbin_noe", 6, "English"},
                                           SBootCase{"velbin_noe", 0, "Japanese"},
                                           SBootCase{"velbin_noa", 1, "English"}, SBootCase{"velbin_noa", 3, "French"},
                                           SBootCase{"velbin_noa", 4, "Spanish"},
                                           SBootCase{"velbin_noa", 0, "Japanese"}));

} // namespace
