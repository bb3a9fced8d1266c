// Reset and power buttons: callbacks per press, held state, signals, and the ways out.
#include "platform/os/os.h"
#include "platform/os/os_reset.h"
#include "tests/support/report_capture.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

int ourResetCalls = 0;
int ourPowerCalls = 0;
void countReset() {
    ++ourResetCalls;
}
void countPower() {
    ++ourPowerCalls;
}

TEST(ResetButtonTest, CallbackRunsOncePerPressAndStateFollowsTheButton) {
    ourResetCalls = 0;
    OSResetCallback previous = OSSetResetCallback(countReset);
    PlatformSetResetButton(true);
    PlatformSetResetButton(true); // still held: no second press
    EXPECT_TRUE(OSGetResetButtonState());
    EXPECT_EQ(ourResetCalls, 1);
    PlatformSetResetButton(false);
    EXPECT_FALSE(OSGetResetButtonState());
    PlatformSetResetButton(true);
    EXPECT_EQ(ourResetCalls, 2);
    PlatformSetResetButton(false);
    EXPECT_EQ(OSSetResetCallback(previous), countReset);
}

TEST(PowerButtonTest, EachPressRunsTheCallback) {
    ourPowerCalls = 0;
    OSSetPowerCallback(countPower);
    PlatformPressPowerButton();
    PlatformPressPowerButton();
    EXPECT_EQ(ourPowerCalls, 2);
    OSSetPowerCallback(nullptr);
}

// The console holds its button state: a press before any callback is registered reaches the
// first one registered, once; registering no callback keeps it waiting.
TEST(PowerButtonTest, APressWithoutACallbackIsHeldForTheNextOne) {
    ourPowerCalls = 0;
    OSPowerCallback previous = OSSetPowerCallback(nullptr);
    PlatformPressPowerButton();
    PlatformPressPowerButton(); // still one press: the button was not read in between
    EXPECT_EQ(ourPowerCalls, 0);
    OSSetPowerCallback(nullptr);
    EXPECT_EQ(ourPowerCalls, 0);
    OSSetPowerCallback(countPower);
    EXPECT_EQ(ourPowerCalls, 1);
    OSSetPowerCallback(nullptr);
    OSSetPowerCallback(countPower); // delivered already: nothing is held any more
    EXPECT_EQ(ourPowerCalls, 1);
    PlatformPressPowerButton();
    EXPECT_EQ(ourPowerCalls, 2);
    OSSetPowerCallback(previous);
}

TEST(ButtonSignalDeathTest, SignalsPressTheButtonsAndASecondSignalEndsTheProcess) {
    EXPECT_EXIT(
        {
            ourResetCalls = ourPowerCalls = 0;
            OSSetResetCallback(countReset);
            OSSetPowerCallback(countPower);
            std::raise(SIGINT);
            std::raise(SIGTERM);
            if (ourResetCalls != 1 || ourPowerCalls != 1 || !OSGetResetButtonState()) {
                std::_Exit(3);
            }
            std::fputs("each button pressed once\n", stderr);
            std::raise(SIGTERM);
            std::fputs("still running after the second signal\n", stderr);
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "^each button pressed once\n$");
}

TEST(ProgramExitDeathTest, EachWayOutLogsAndExitsWithZero) {
    OSSetReportHook(reportToStandardError);
    EXPECT_EXIT(OSRestart(3), ::testing::ExitedWithCode(0), "OSRestart: restart with reset code 3\n");
    EXPECT_EXIT(OSReturnToMenu(), ::testing::ExitedWithCode(0), "OSReturnToMenu: returning to the console menu\n");
    EXPECT_EXIT(OSShutdownSystem(), ::testing::ExitedWithCode(0), "OSShutdownSystem: power off\n");
    OSSetReportHook(nullptr);
}

// A program whose fatal stop's screen is left by the power button (or a reset) has failed.
TEST(ProgramExitDeathTest, AfterAFatalStopEachWayOutExitsWithOne) {
    OSSetReportHook(reportToStandardError);
    EXPECT_EXIT(
        {
            PlatformMarkFatalStop();
            OSShutdownSystem();
        },
        ::testing::ExitedWithCode(1), "OSShutdownSystem: power off\n");
    EXPECT_EXIT(
        {
            PlatformMarkFatalStop();
            OSRestart(0);
        },
        ::testing::ExitedWithCode(1), "OSRestart: restart with reset code 0\n");
    OSSetReportHook(nullptr);
}

} // namespace
