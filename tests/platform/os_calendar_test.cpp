// Calendar conversion and thread records.
#include "platform/os/os_calendar.h"
#include "platform/os/os_thread.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(CalendarTest, VirtualClockCountsFromTheConsoleOrigin) {
    OSSetVirtualTime(true);
    struct {
        int64_t seconds;
        int64_t extraTicks;
        // Tick 0 is Saturday 2000-01-01. Months and days of the year count from 0 and Sunday is
        // weekday 0, while mday counts from 1: 31 days later is month 1, mday 1, yday 31, weekday
        // (6 + 31) % 7 = 2.
        OSCalendarTime expected;
    } const cases[] = {
        {0, 0, {0, 0, 0, 1, 0, 2000, 6, 0, 0, 0}},
        // 2000-02-01 02:01:01.5, a Tuesday.
        {31LL * 86400 + 2 * 3600 + 61, OS_TIMER_CLOCK / 2, {1, 1, 2, 1, 1, 2000, 2, 31, 500, 0}},
        // Leap day of 2000: day 59 of the year.
        {59LL * 86400 + 86399, 0, {59, 59, 23, 29, 1, 2000, 2, 59, 0, 0}},
    };
    for (const auto& c : cases) {
        OSCalendarTime t;
        OSTicksToCalendarTime(c.seconds * OS_TIMER_CLOCK + c.extraTicks, &t);
        const OSCalendarTime& e = c.expected;
        EXPECT_EQ(t.sec, e.sec);
        EXPECT_EQ(t.min, e.min);
        EXPECT_EQ(t.hour, e.hour);
        EXPECT_EQ(t.mday, e.mday);
        EXPECT_EQ(t.mon, e.mon);
        EXPECT_EQ(t.year, e.year);
        EXPECT_EQ(t.wday, e.wday);
        EXPECT_EQ(t.yday, e.yday);
        EXPECT_EQ(t.msec, e.msec);
        EXPECT_EQ(t.usec, e.usec);
    }
}

TEST(ThreadRecordTest, RecordsEndWithTheirThreadsAndUnstartedOnesCountAsEnded) {
    OSThread* mine = OSGetCurrentThread();
    EXPECT_FALSE(OSIsThreadTerminated(mine));
    int32_t active = OSCheckActiveThreads();
    int32_t activeInside = 0;
    // The count has to be taken inside the new thread, after it asks for its own record: that
    // record ends with the thread, so after join() the count is back at its old value.
    std::thread([&] {
        OSGetCurrentThread();
        activeInside = OSCheckActiveThreads();
    }).join();
    EXPECT_EQ(activeInside, active + 1);
    EXPECT_EQ(OSCheckActiveThreads(), active);
    OSThread unstarted = {};
    EXPECT_TRUE(OSIsThreadTerminated(&unstarted));
}

TEST(InterruptTest, DisableAndRestoreNest) {
    bool outer = OSDisableInterrupts();
    EXPECT_TRUE(outer);
    bool inner = OSDisableInterrupts();
    EXPECT_FALSE(inner);
    // Restoring false keeps interrupts disabled, which the next call shows by returning the
    // earlier state, false. That explicit enable is what turns them on again.
    OSRestoreInterrupts(inner);
    EXPECT_FALSE(OSEnableInterrupts());
    OSRestoreInterrupts(outer);
}

} // namespace
