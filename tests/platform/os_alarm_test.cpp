// Alarms on the virtual clock: each fires at its own time, in time order, at interrupt level,
// on the thread that advances the clock; periodic ones keep their grid; a leap of the clock
// does not replay every period; and the interrupt lock shuts out other threads.
#include "platform/os/os.h"
#include "platform/os/os_alarm.h"
#include "platform/os/os_thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct SFiring {
    OSAlarm* alarm;
    OSTime time;
    bool interruptsWereEnabled;
};
std::vector<SFiring> theFirings;

void record(OSAlarm* alarm, OSContext*) {
    bool enabled = OSDisableInterrupts();
    OSRestoreInterrupts(enabled);
    theFirings.push_back({alarm, OSGetTime(), enabled});
}

void cancelSelf(OSAlarm* alarm, OSContext* context) {
    record(alarm, context);
    OSCancelAlarm(alarm);
}

class OSAlarmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        theFirings.clear();
        OSCreateAlarm(&a);
        OSCreateAlarm(&b);
    }
    void TearDown() override {
        OSCancelAlarm(&a);
        OSCancelAlarm(&b);
    }
    OSAlarm a, b;
};

TEST_F(OSAlarmTest, AlarmsFireAtTheirTimesInOrderAtInterruptLevel) {
    const OSTime t0 = OSGetTime();
    OSSetPeriodicAlarm(&a, t0 + 100, 300, record);
    OSSetAbsAlarm(&b, t0 + 250, record);
    OSAdvanceVirtualTime(99);
    EXPECT_TRUE(theFirings.empty());
    OSAdvanceVirtualTime(1000); // to t0 + 1099
    std::vector<std::pair<OSAlarm*, OSTime>> expected = {
        {&a, t0 + 100}, {&b, t0 + 250}, {&a, t0 + 400}, {&a, t0 + 700}, {&a, t0 + 1000}};
    ASSERT_EQ(theFirings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(theFirings[i].alarm, expected[i].first) << i;
        EXPECT_EQ(theFirings[i].time, expected[i].second) << i;
        EXPECT_FALSE(theFirings[i].interruptsWereEnabled) << i;
    }
    EXPECT_EQ(OSGetTime(), t0 + 1099);
    EXPECT_TRUE(OSDisableInterrupts()) << "enabled again after the advance";
    OSEnableInterrupts();
    EXPECT_EQ(OSHostArmedAlarmCount(), 1) << "the single alarm is spent, the periodic one stays";
}

TEST_F(OSAlarmTest, CancelledAndSelfCancellingAlarmsStop) {
    const OSTime t0 = OSGetTime();
    OSSetPeriodicAlarm(&a, t0 + 10, 10, cancelSelf);
    OSSetPeriodicAlarm(&b, t0 + 10, 10, record);
    OSCancelAlarm(&b);
    OSAdvanceVirtualTime(100);
    ASSERT_EQ(theFirings.size(), 1u);
    EXPECT_EQ(theFirings[0].alarm, &a);
    EXPECT_EQ(OSHostArmedAlarmCount(), 0);
}

TEST_F(OSAlarmTest, SleepingFiresTooAndAPeriodicStartInThePastJoinsItsGrid) {
    const OSTime t0 = OSGetTime();
    OSSetPeriodicAlarm(&a, t0 - 250, 100, record); // grid ..., t0 - 50, t0 + 50, ...
    OSSleepTicks(60);
    ASSERT_EQ(theFirings.size(), 1u);
    EXPECT_EQ(theFirings[0].time, t0 + 50);
}

TEST_F(OSAlarmTest, ALeapOfTheClockReplaysAtMostASecond) {
    const OSTime t0 = OSGetTime();
    const OSTime period = OS_TIMER_CLOCK / 100; // 10 ms
    OSSetPeriodicAlarm(&a, t0 + period, period, record);
    OSAdvanceVirtualTime(3600 * OS_TIMER_CLOCK);
    EXPECT_NEAR(double(theFirings.size()), 100.0, 1.0);
    EXPECT_EQ((theFirings.back().time - t0) % period, 0) << "on its grid";
    EXPECT_GT(theFirings.front().time, t0 + 3599 * OS_TIMER_CLOCK - period);
}

TEST(OSInterruptTest, DisabledInterruptsShutOutOtherThreads) {
    bool enabled = OSDisableInterrupts();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        bool was = OSDisableInterrupts();
        entered = true;
        OSRestoreInterrupts(was);
    });
    // The other thread cannot have got in: this one holds the lock until it enables.
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(entered.load());
    OSRestoreInterrupts(enabled);
    other.join();
    EXPECT_TRUE(entered.load());
}

} // namespace
