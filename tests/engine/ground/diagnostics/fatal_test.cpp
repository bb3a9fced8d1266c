// Fatal stop: report text, exit status, source-name cut and the re-entry abort.
#include "engine/ground/diagnostics/fatal.h"
#include "platform/os/os_reset.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(FatalDeathTest, ReportGoesToStandardErrorWithExitStatusOne) {
    EXPECT_EXIT(
        {
            gtfoSourceFile = "engine\\math\\xform";
            gtfoSourceLine = 42;
            reallyGTFO("inverse() - Singular matrix");
        },
        ::testing::ExitedWithCode(1),
        "FATAL ERROR\nMsg: inverse\\(\\) - Singular matrix\nFile: xform\nLine: 42\nTime: .*This is an unofficial "
        "build.*\nFile: xform line: 42");
}

TEST(FatalDeathTest, MacroRecordsTheBaseNameOfThisFile) {
    EXPECT_EXIT(GTFO("out of %s", "memory"), ::testing::ExitedWithCode(1),
                "Msg: out of memory\nFile: fatal_test.cpp\n");
}

void stopAgain(const char*, const char*, const char*, int) {
    fprintf(stderr, "display hook stops again\n");
    reallyGTFO("second");
}

// The abort comes at once: nothing follows the hook's line, neither a second report nor the
// first one's screen.
TEST(FatalDeathTest, SecondStopDuringTheFirstAborts) {
    EXPECT_EXIT(
        {
            setGTFOErrorDisplayHook(stopAgain);
            GTFO("first");
        },
        ::testing::KilledBySignal(SIGABRT), "^display hook stops again\n$");
}

void powerOffOnTheScreen(const char*, const char*, const char*, int) {
    OSShutdownSystem();
}

// The power button that ends the error screen's wait leaves a failed program's status.
TEST(FatalDeathTest, PowerPressedOnTheErrorScreenStillExitsWithOne) {
    EXPECT_EXIT(
        {
            setGTFOErrorDisplayHook(powerOffOnTheScreen);
            GTFO("stopped");
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(FatalDeathTest, LongMessageIsCutInsideTheReportBuffer) {
    EXPECT_EXIT(
        {
            std::string huge(20000, 'z');
            setGTFOReportErrorHook([](const char* report, bool) {
                std::string text(report);
                fprintf(stderr, "length=%zu begins=%d\n", text.size(), int(text.rfind("Msg: zzz", 0) == 0));
            });
            GTFO("%s", huge.c_str());
        },
        ::testing::ExitedWithCode(1), "length=12287 begins=1");
}

TEST(FatalDeathTest, BadDiskSwitchShowsOnlyTheDiscMessage) {
    EXPECT_EXIT(
        {
            // The stop's own screen: a started game's console screen would show the disc text
            // until reset or power.
            setGTFOReportErrorHook(nullptr);
            assumeGtfoIsBadDisk = true;
            GTFO("hidden detail");
        },
        ::testing::ExitedWithCode(1), "^There's a problem with the disc you're using.\nIt may be dirty or damaged.\n$");
}

} // namespace
