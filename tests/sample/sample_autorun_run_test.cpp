// The sample game as a batch run from power-on: "--autorun=on" works through "autorun.txt" on a
// copy of the sample disc instead of the front end. The batch sets a tweak variable, brings the
// tower up as the loading screen would and plays it for a while in the game's own loop, writes
// the profile and memory reports there, loads the sky dive from inside that loop, leaves it and
// exits through the power path; its log and reports land in "automation" beside the run.
#include "tests/support/sample_run.h"
#include "tests/support/temp_disc.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Comments and blank lines are skipped; a report command with a bad parameter is logged and the
// batch goes on; the memory report names the level it was taken in.
const char* const kBatch = R"(// the sample batch
skipFirstMIP(value=0)
setGlobalVariable(category=Rendering, label=Limit FPS, value=no)

loadLevel(levelname=SampleTower.lvl)
wait(time=8)
dumpProfile()
dumpMemoryReport()
dumpMemoryReport(file=wrong.txt)
dumpMemoryUsageSummary()
dumpMemoryUsageDetail(filename=detail.txt)
loadLevel(levelname=SampleSky.lvl)
wait(time=1)
unloadLevel
exitGame()
)";

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SampleAutorunRun, TheBatchPlaysTheTowerWritesItsReportsLoadsTheSkyDiveAndExits) {
    const fs::path work = makeScratchDirectory("autorun_run_");
    const fs::path disc = work / "disc";
    fs::copy(sampleDiscDirectory(), disc, fs::copy_options::recursive);
    std::ofstream(disc / "autorun.txt", std::ios::binary) << kBatch;
    // The batch writes its log and reports under the working directory.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    ASSERT_EQ(chdir(work.c_str()), 0);
    const SSampleRun run = runSampleGame("autorun", "", 3000, 300, "--autorun=on --disc=" + disc.string());
    ASSERT_EQ(chdir(saved), 0);

    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"autorun.txt(2) : Processing command 'skipFirstMIP'",
                            "autorun.txt(3) : Processing command 'setGlobalVariable'",
                            "Loading level->SampleTower.lvl",
                            "VelbinTower0 successfully setup.",
                            "CGame::gameLoop() {",
                            "Entering game loop...",
                            "autorun.txt(6) : Processing command 'wait'",
                            "autorun.txt(7) : Processing command 'dumpProfile'",
                            "PROFILE_DUMP_FILENAME - no events to write",
                            "autorun.txt(8) : Processing command 'dumpMemoryReport'",
                            "Invalid token 'file' in command 'dumpMemoryReport'.",
                            "dumpMemoryUsageSummary command is only supported when __MEMDBG__ is defined.",
                            "dumpMemoryUsageDetail command is only supported when __MEMDBG__ is defined.",
                            "Loading level->SampleSky.lvl",
                            "} CGame::gameLoop()",
                            "CPortalSet::load(SampleSky)",
                            "CGame::gameLoop() {",
                            "autorun.txt(14) : Processing command 'unloadLevel'",
                            "\tLevel Unloaded",
                            "} CGame::gameLoop()",
                            "autorun.txt(15) : Processing command 'exitGame'",
                            "Autorun log closed",
                            "OSShutdownSystem: power off"});
    // Both levels were played in the game's loop, not just loaded: the tower's script ran.
    EXPECT_NE(run.log.find("SampleTower: play starts"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("cannot be played"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Unable to get ready"), std::string::npos) << run.log;
    expectNoFaultLines(run.log);

    // The log file holds what the debug output showed; the recovery log is left empty.
    const std::string log = readText(work / "automation" / "autorun.log");
    EXPECT_NE(log.find("Processing command 'exitGame'"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_regular_file(work / "automation" / "auto_recovery.log"));
    EXPECT_EQ(fs::file_size(work / "automation" / "auto_recovery.log"), 0u);
    // The reports are named after the level they were taken in; no profile ran, so none is written.
    EXPECT_FALSE(fs::exists(work / "automation" / "SampleTower.tpf"));
    const std::string memory = readText(work / "automation" / "mem_SampleTower.txt");
    EXPECT_FALSE(memory.empty());
    EXPECT_FALSE(fs::exists(work / "automation" / "wrong.txt"));
}

} // namespace
