// The sample disc from power-on: the splash pictures, then the title platform with its button.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_run.h"

#include <gtest/gtest.h>

namespace {

const char* const kPowerOnInput = "0 remote 0 connect\n"
                                  "0 remote 0 extension stick\n"
                                  "150 remote 0 press a\n"
                                  "156 remote 0 release a\n";

TEST(SampleFrontEndRun, PowerOnShowsTheSplashAndComesToTheTitleMissingNoFile) {
    const SSampleRun run = runSampleGame("front_end", kPowerOnInput, 1200, 300);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"CGame::init {", "VelbinSplashScreen ctor()", "Global Assets loaded ok!",
                            "Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    // The menu music's base track, the first cue of the definitions, is cached before it starts.
    EXPECT_EQ(run.log.find("Can not play sample"), std::string::npos)
        << run.log.substr(run.log.find("Can not play sample"), 120);
    expectLooksLikeGolden(frameImage(run, 300), "front_end_splash");
    expectLooksLikeGolden(frameImage(run, 1200), "front_end_title");
}

} // namespace
