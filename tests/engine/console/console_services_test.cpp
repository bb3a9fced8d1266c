// Console services: language table and cache, engine clock, sleeping, mutexes, reset and power
// paths, the idle step's thread sweep, calendar time and the movie-sound callback.
#include "engine/console/console_services.h"
#include "engine/ground/memory/heap.h"
#include "platform/os/os.h"
#include "platform/os/os_reset.h"
#include "platform/settings/settings.h"
#include "tests/support/report_capture.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Checks the console services against process-wide state: settings overrides, the clock, the
// thread list and the sound buffer are globals that outlive a test. Clock tests switch to virtual
// time and move it by hand, so tick counts compare exactly. Taking a reset or power-off ends the
// process, so those paths run inside EXPECT_EXIT, where the flags and settings they change stay in
// the child process. Tests that touch such state in the main process must leave it usable for the
// ones that follow.
TEST(ConsoleLanguageTest, RegionTableMapsEveryConsoleLanguage) {
    struct {
        int console;
        int noe;
        int noa;
    } const cases[] = {
        {0, 6, 6}, {1, 16, 15}, {2, 5, 5},   {3, 17, 18}, {4, 20, 19},   {5, 4, 4},
        {6, 8, 8}, {7, 16, 15}, {8, 16, 15}, {9, 16, 15}, {255, 16, 15},
    };
    // Only console languages 1, 3 and 4 differ between the regions. The values 7, 8, 9 and 255
    // share the answer of language 1: 16 for NOE and 15 for NOA.
    for (const auto& c : cases) {
        EXPECT_EQ(engineLanguageForConsoleLanguage(c.console, ERegion::NOE), c.noe) << "console " << c.console;
        EXPECT_EQ(engineLanguageForConsoleLanguage(c.console, ERegion::NOA), c.noa) << "console " << c.console;
    }
}

// The only test that calls getInitialLanguage: the first call fixes the value for the run.
TEST(ConsoleLanguageTest, FirstCallReadsTheSettingAndLaterCallsKeepIt) {
    // The expected 16 holds for NOE only: under NOA the same setting, 1, maps to 15.
    ASSERT_EQ(gBuildRegion, ERegion::NOE);
    PlatformOverrideSetting("language", "1");
    EXPECT_EQ(getInitialLanguage(), 16);
    // Setting 2 would map to 5, so getting 16 again shows that the setting was not consulted a
    // second time.
    PlatformOverrideSetting("language", "2");
    EXPECT_EQ(getInitialLanguage(), 16);
    PlatformOverrideSetting("language", nullptr);
}

TEST(EngineClockTest, RunsAtTheFrameCodesSecondAndKeepsTheLow32Bits) {
    OSSetVirtualTime(true);
    unsigned start = getTime();
    OSAdvanceVirtualTime(OS_TIMER_CLOCK);
    EXPECT_EQ(getTime() - start, 1179648u);
    unsigned before = getTime();
    // This is 2^32 whole engine ticks, which brings a 32-bit counter back to the same reading. A
    // difference between two readings is therefore right only for spans shorter than that.
    OSAdvanceVirtualTime((int64_t(1) << 32) * kTimeBasePerEngineTick);
    EXPECT_EQ(getTime(), before);
    // Earlier tests may have left the clock inside an engine tick: start at the next one.
    OSAdvanceVirtualTime(kTimeBasePerEngineTick - OSGetTime() % kTimeBasePerEngineTick);
    // The clock now stands exactly on an engine tick: one that was r past a tick moved on by a
    // tick less r, and one already on the boundary moved a whole tick.
    before = getTime();
    OSAdvanceVirtualTime(kTimeBasePerEngineTick - 1);
    EXPECT_EQ(getTime(), before) << "a partial engine tick does not count";
    OSAdvanceVirtualTime(1);
    EXPECT_EQ(getTime(), before + 1);
}

TEST(EngineClockTest, ProcessorSpeedIsInMegahertz) {
    initInt();
    EXPECT_EQ(cpuSpeed, 729);
}

TEST(SleepThreadTest, SleepsSecondsTimesTheTimeBaseRate) {
    OSSetVirtualTime(true);
    struct {
        double seconds;
        int64_t ticks;
    } const cases[] = {{0.0, 0}, {-1.0, 0}, {1.0, OS_TIMER_CLOCK}, {0.1, OS_TIMER_CLOCK / 10}};
    // A negative time must leave the clock alone, just as zero does. 0.1 has no exact binary form,
    // yet it must still come out as exactly a tenth of the clock rate.
    for (const auto& c : cases) {
        OSTime before = OSGetTime();
        sleepThread(c.seconds);
        EXPECT_EQ(OSGetTime() - before, c.ticks) << c.seconds;
    }
}

TEST(MutexTest, HandlesAreRecursiveAndExcludeOtherThreads) {
    void* m = createMutex();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(lockMutex(m));
    EXPECT_TRUE(lockMutex(m));
    bool otherGotIt = true;
    // The attempt has to come from a second thread, because the owner could simply lock again.
    // Joining at once also makes the result ready before it is checked.
    std::thread([&] { otherGotIt = OSTryLockMutex(static_cast<OSMutex*>(m)); }).join();
    EXPECT_FALSE(otherGotIt);
    // Two locks need two unlocks before another thread can take the mutex.
    unlockMutex(m);
    unlockMutex(m);
    std::thread([&] {
        otherGotIt = OSTryLockMutex(static_cast<OSMutex*>(m));
        // The thread that got the mutex also releases it, so it is not left owned by a thread that
        // has ended.
        if (otherGotIt) {
            OSUnlockMutex(static_cast<OSMutex*>(m));
        }
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(CurrentThreadTest, EachThreadHasItsOwnRecord) {
    void* mine = getCurrentThread();
    EXPECT_EQ(getCurrentThread(), mine);
    void* other = nullptr;
    // The other thread has ended by the time of the comparison, so its record is compared by
    // address and not read.
    std::thread([&] { other = getCurrentThread(); }).join();
    EXPECT_NE(other, mine);
}

// With neither button pressed the check leaves no trace: no reset, no power-off, no log line.
// (Taking either way out would end the process, which fails the test.)
TEST(ResetCheckTest, NothingPressedReturnsWithoutATrace) {
    PlatformSetResetButton(false);
    ASSERT_FALSE(shouldPowerOff.load());
    CReportCapture capture;
    for (int i = 0; i < 3; ++i) {
        checkTheDamnResetButton2();
    }
    EXPECT_EQ(capture.text(), "");
    EXPECT_FALSE(OSGetResetButtonState());
    EXPECT_FALSE(shouldPowerOff.load());
}

// The text is a pattern searched for in the child's standard error, so the report hook has to be
// set before the check prints anything.
TEST(ResetCheckDeathTest, ResetRestartsTheProgram) {
    EXPECT_EXIT(
        {
            OSSetReportHook(reportToStandardError);
            PlatformSetResetButton(true);
            checkTheDamnResetButton2();
        },
        ::testing::ExitedWithCode(0), "I'm resetting now.\nOSRestart: restart with reset code 0\n");
}

// The same button press leads to the menu instead of a restart once the flag is set.
TEST(ResetCheckDeathTest, ResetDuringADiscErrorReturnsToTheMenu) {
    EXPECT_EXIT(
        {
            OSSetReportHook(reportToStandardError);
            gResetButtonShouldTriggerReturnToMenu = true;
            PlatformSetResetButton(true);
            checkTheDamnResetButton2();
        },
        ::testing::ExitedWithCode(0), "I'm resetting now.\nOSReturnToMenu: ");
}

// gResetCode holds 7 beforehand, yet the restart must report code 0: a value left there does not
// reach it.
TEST(ResetCheckDeathTest, MissingDiscDoesNotBlockTheReset) {
    EXPECT_EXIT(
        {
            OSSetReportHook(reportToStandardError);
            PlatformOverrideSetting("disc", "/nonexistent/velbin-disc");
            gResetCode = 7;
            PlatformSetResetButton(true);
            checkTheDamnResetButton2();
        },
        ::testing::ExitedWithCode(0), "OSRestart: restart with reset code 0\n");
}

TEST(ResetCheckDeathTest, SigintIsTheResetButton) {
    EXPECT_EXIT(
        {
            OSSetReportHook(reportToStandardError);
            OSSetResetCallback(resetButtonPressedCallback);
            std::raise(SIGINT);
            checkTheDamnResetButton2();
        },
        ::testing::ExitedWithCode(0), "OSRestart: ");
}

// The signal only raises shouldPowerOff; the shutdown itself waits for the next check.
TEST(PowerCheckDeathTest, SigtermShutsDownAtTheNextCheck) {
    EXPECT_EXIT(
        {
            OSSetReportHook(reportToStandardError);
            OSSetPowerCallback(powerButtonPressedCallback);
            std::raise(SIGTERM);
            if (!shouldPowerOff.load()) {
                // Code 3 differs from the expected 0, so a signal that did not raise the flag
                // fails the test.
                std::_Exit(3);
            }
            checkTheDamnResetButton2();
        },
        ::testing::ExitedWithCode(0), "Shutting power down.\nOSShutdownSystem: ");
}

// The caret ties the match to the start of the output, so a reset message printed first would
// fail.
TEST(PowerCheckDeathTest, PowerWinsWhileTheResetButtonIsDisabled) {
    EXPECT_EXIT(
        {
            OSSetReportHook(reportToStandardError);
            gDisableTheDamnResetButton = true;
            gResetButtonShouldTriggerReturnToMenu = true;
            PlatformSetResetButton(true);
            powerButtonPressedCallback();
            checkTheDamnResetButton2();
        },
        ::testing::ExitedWithCode(0), "^Shutting power down.\nOSShutdownSystem: ");
}

TEST(ResetCheckTest, DisabledResetButtonIsIgnored) {
    gDisableTheDamnResetButton = true;
    PlatformSetResetButton(true);
    checkTheDamnResetButton2();
    // The button goes up before the flag is cleared, so it is at no point both pressed and
    // enabled.
    PlatformSetResetButton(false);
    gDisableTheDamnResetButton = false;
    EXPECT_FALSE(OSGetResetButtonState());
}

TEST(DiscCheckTest, CallbackRecordsPresenceThenCompletion) {
    dvdCheckDiskFlag.store(false);
    DVDCheckDiskAsyncCallback(1, nullptr);
    EXPECT_TRUE(dvdCheckDisk.load());
    EXPECT_TRUE(dvdCheckDiskFlag.load());
    DVDCheckDiskAsyncCallback(0, nullptr);
    EXPECT_FALSE(dvdCheckDisk.load());
}

TEST(IdleCheckTest, FreesOnlyTheStacksOfTerminatedThreads) {
    SThreadData& ended = threadList[2];
    SThreadData& running = threadList[5];
    // idleCheck frees this block and clears the pointer, so the test must not free it again.
    ended.mStack = ourMalloc(256);
    ended.mThread.state = OS_THREAD_STATE_MORIBUND;
    void* runningStack = ourMalloc(256);
    running.mStack = runningStack;
    running.mThread.state = OS_THREAD_STATE_RUNNING;
    idleCheck();
    EXPECT_EQ(ended.mStack, nullptr);
    EXPECT_EQ(running.mStack, runningStack);
    // Detached before it is freed, so that a later sweep cannot find a pointer to released memory.
    running.mStack = nullptr;
    ourFree(runningStack);
}

// 2024-02-29 23:59:58.5, a Thursday, day 59 of its year: 8,825 days and 86,398.5 seconds after
// the console's origin (2000-01-01 00:00:00), worked out by hand.
TEST(DateTimeTest, GivesTheCalendarFieldsOfTheConsoleClock) {
    OSSetVirtualTime(true);
    const OSTime saved = OSGetTime();
    OSSetVirtualTime(false);
    OSSetVirtualTime(true); // the virtual clock starts again at the origin
    // 2000 to 2023 make 24 x 365 + 6 leap days = 8766 days, and 59 more reach 29 February.
    // 23:59:58 is 82800 + 3540 + 58 = 86398 seconds. The extra half second must be dropped, not
    // rounded up to 59.
    OSAdvanceVirtualTime((8825LL * 86400 + 86398) * OS_TIMER_CLOCK + OS_TIMER_CLOCK / 2);
    std::tm t;
    // A nonzero fill keeps a field that was not written from passing as a correct 0.
    std::memset(&t, 0x55, sizeof(t));
    getDateTime(&t);
    OSSetVirtualTime(false); // and back to where the test found it
    OSSetVirtualTime(true);
    OSAdvanceVirtualTime(saved);
    EXPECT_EQ(t.tm_sec, 58);
    EXPECT_EQ(t.tm_min, 59);
    EXPECT_EQ(t.tm_hour, 23);
    EXPECT_EQ(t.tm_mday, 29);
    // std::tm counts months and days of the year from 0 and years from 1900, so February is 1,
    // 2024 is 124 and 29 February is 31 + 28 = 59.
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_year, 124);
    EXPECT_EQ(t.tm_wday, 4);
    EXPECT_EQ(t.tm_yday, 59);
    EXPECT_EQ(t.tm_isdst, 0);
}

TEST(AudioCallbackTest, AlternatesHalvesAndClearsTheOneItFills) {
    std::memset(soundBuffer, 0xAA, sizeof(soundBuffer));
    int first = soundBufferNumber;
    AudioCallback();
    int filled = soundBufferNumber;
    EXPECT_EQ(filled, first ^ 1);
    for (int i = 0; i < kSoundBufferHalfSize; ++i) {
        ASSERT_EQ(soundBuffer[filled][i], 0) << i;
        // The half not being filled must keep its 0xAA bytes; flipping the index with ^ 1 gives
        // that other half.
        ASSERT_EQ(soundBuffer[filled ^ 1][i], 0xAA) << i;
    }
    AudioCallback();
    EXPECT_EQ(soundBufferNumber, first);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(soundBuffer) % 32, 0u);
    // OSDisableInterrupts returns the previous state, so true means they were on. The call leaves
    // them off, hence the enable after it.
    EXPECT_TRUE(OSDisableInterrupts()) << "interrupt state restored after the callback";
    OSEnableInterrupts();
}

} // namespace
