// End to end: the built game starts up, loops frames on the virtual clock, and ends through
// the console's power path with exit status 0; without a level table it stops after start-up.
#include "tests/support/png_reader.h"
#include "tests/support/temp_disc.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SRun {
    std::string output;
    int status;
};

SRun runGame(const std::string& arguments) {
    std::string command = std::string(VELBIN_BINARY_DIR "/app/velbin_noe ") + arguments + " 2>&1";
    SRun run{"", -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        run.output.append(buffer, n);
    }
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Checks that the lines appear in this order.
void expectInOrder(const std::string& log, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* line : lines) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << log;
        at = found + 1;
    }
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mDisc = makeScratchDirectory("program_");
        std::filesystem::create_directories(mDisc / "data");
        // A development disc: loose files, no archives to mount.
        std::ofstream(mDisc / "staging.yes").flush();
    }
    void TearDown() override { std::filesystem::remove_all(mDisc); }

    std::filesystem::path mDisc;
};

TEST_F(ProgramTest, TenVirtualFramesEndThroughThePowerPath) {
    // An empty level table: a count of 0 and the trailing byte.
    std::ofstream(mDisc / "data" / "levelprops.dat", std::ios::binary).write("\0\0", 2);
    SRun run = runGame("--frames=10 --time=virtual --disc=" + mDisc.string());
    EXPECT_EQ(run.status, 0) << run.output;
    expectInOrder(run.output, {"Starting up the application...\n", "WIIRUN: Largest available memory block: ",
                               "WIIRUN: Static memory usage: ", "Host I/O must be rewritten for HIO2\n",
                               "MP: handheld link started\n", "CGame::init {\n", "NOE_BUILD is defined. \n",
                               "} CGame::init\n", "Shutting power down.", "OSShutdownSystem: power off"});
}

TEST_F(ProgramTest, MissingLevelTableStopsAfterStartUp) {
    SRun run = runGame("--frames=10 --time=virtual --disc=" + mDisc.string());
    EXPECT_EQ(run.status, 0) << run.output;
    expectInOrder(run.output, {"} CGame::init\n", "MP: handheld link stopped\n"});
    EXPECT_EQ(run.output.find("OSShutdownSystem"), std::string::npos);
}

TEST_F(ProgramTest, FrameImagesOfAVirtualRunDecode) {
    std::ofstream(mDisc / "data" / "levelprops.dat", std::ios::binary).write("\0\0", 2);
    std::filesystem::path frames = mDisc / "frames";
    SRun run = runGame("--frames=10 --frame-every=5 --time=virtual --frame-images=" + frames.string() +
                       " --disc=" + mDisc.string());
    EXPECT_EQ(run.status, 0) << run.output;
    int images = 0;
    for (const char* name : {"frame_000005.png", "frame_000010.png"}) {
        SPngImage image;
        ASSERT_TRUE(readPng((frames / name).string(), image)) << name << "\n" << run.output;
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 448); // the NTSC frame less 16 lines of overscan at top and bottom
        ++images;
    }
    EXPECT_EQ(images, int(std::distance(std::filesystem::directory_iterator(frames), {})));
}

TEST_F(ProgramTest, MalformedSettingExitsWithStatusTwo) {
    SRun run = runGame("--frames=ten");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("--frames needs a non-negative number"), std::string::npos);
}

} // namespace
