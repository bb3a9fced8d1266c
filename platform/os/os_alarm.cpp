// The operating system's alarms (see os_alarm.h). The armed alarms form one list in time
// order, guarded by disabling interrupts; on the real clock one platform thread fires them.
#include "platform/os/os_alarm.h"

#include "platform/os/os_alloc.h"
#include "platform/os/os_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

OSAlarm* ourFirst = nullptr; // the earliest armed alarm

// Alarms this far behind the clock are moved up to it rather than replayed.
constexpr OSTime kCatchUpLimit = OS_TIMER_CLOCK;

// ---- The armed list (interrupts disabled) -------------------------------------------------

void unlinkAlarm(OSAlarm* alarm) {
    if (alarm->prev) {
        alarm->prev->next = alarm->next;
    } else if (ourFirst == alarm) {
        ourFirst = alarm->next;
    }
    if (alarm->next) {
        alarm->next->prev = alarm->prev;
    }
    alarm->prev = alarm->next = nullptr;
}

bool isArmed(const OSAlarm* alarm) {
    return alarm->prev || ourFirst == alarm;
}

// A periodic alarm's next time at or after `now`, on its own grid.
OSTime nextOnGrid(const OSAlarm* alarm, OSTime now) {
    if (alarm->fire >= now) {
        return alarm->fire;
    }
    OSTime periods = (now - alarm->start + alarm->period - 1) / alarm->period;
    return alarm->start + periods * alarm->period;
}

// Alarms of equal time keep the order they were armed in.
void insert(OSAlarm* alarm) {
    OSAlarm* before = nullptr;
    OSAlarm* after = ourFirst;
    while (after && after->fire <= alarm->fire) {
        before = after;
        after = after->next;
    }
    alarm->prev = before;
    alarm->next = after;
    if (before) {
        before->next = alarm;
    } else {
        ourFirst = alarm;
    }
    if (after) {
        after->prev = alarm;
    }
}

// Moves alarms that fell behind `floor` up to it.
void catchUp(OSTime floor) {
    while (ourFirst && ourFirst->fire < floor) {
        OSAlarm* alarm = ourFirst;
        unlinkAlarm(alarm);
        alarm->fire = alarm->period > 0 ? nextOnGrid(alarm, floor) : floor;
        insert(alarm);
    }
}

// ---- The real clock's thread --------------------------------------------------------------

std::mutex ourWakeLock;
std::condition_variable ourWake;
uint64_t ourArmings = 0; // changes of the list the thread has to see, under ourWakeLock
bool ourQuit = false;
std::thread* ourThread = nullptr;
std::atomic<bool> ourThreadStarted{false};

void wakeThread() {
    std::lock_guard<std::mutex> hold(ourWakeLock);
    ++ourArmings;
    ourWake.notify_all();
}

void threadMain() {
    uint64_t seen = 0;
    for (;;) {
        OSTime next = -1;
        {
            bool enabled = OSDisableInterrupts();
            if (!OSIsVirtualTime()) {
                OSHostRunAlarmsUntil(OSGetTime(), nullptr);
                next = ourFirst ? ourFirst->fire : -1;
            }
            OSRestoreInterrupts(enabled);
        }
        std::unique_lock<std::mutex> hold(ourWakeLock);
        if (ourQuit) {
            return;
        }
        // On the virtual clock, or with nothing armed, it waits to be woken; a switch of clocks
        // is seen within a tenth of a second.
        std::chrono::nanoseconds wait = std::chrono::milliseconds(100);
        if (next >= 0) {
            OSTime ahead = next - OSGetTime();
            if (ahead <= 0) {
                continue;
            }
            if (ahead < OS_TIMER_CLOCK) {
                wait = std::min(wait, std::chrono::nanoseconds(ahead * 1000000000LL / OS_TIMER_CLOCK + 1));
            }
        }
        ourWake.wait_for(hold, wait, [&] { return ourQuit || ourArmings != seen; });
        seen = ourArmings;
    }
}

// At exit the thread stops before the statics its handlers use are destroyed.
void stopThread() {
    {
        std::lock_guard<std::mutex> hold(ourWakeLock);
        ourQuit = true;
        ourWake.notify_all();
    }
    if (!ourThread || ourThread->get_id() == std::this_thread::get_id()) {
        return;
    }
    // The thread may be waiting for the interrupt lock this thread holds.
    OSEnableInterrupts();
    ourThread->join();
}

void ensureThread() {
    if (OSIsVirtualTime() || ourThreadStarted.exchange(true)) {
        return;
    }
    OSHostAllocScope host;
    ourThread = new std::thread(threadMain);
    std::atexit(stopThread);
}

void arm(OSAlarm* alarm) {
    insert(alarm);
    ensureThread();
    if (ourThreadStarted.load()) {
        wakeThread();
    }
}

} // namespace

void OSCreateAlarm(OSAlarm* alarm) {
    alarm->handler = nullptr;
    alarm->tag = 0;
    alarm->fire = 0;
    alarm->period = 0;
    alarm->start = 0;
    alarm->prev = alarm->next = nullptr;
}

void OSSetAbsAlarm(OSAlarm* alarm, OSTime time, OSAlarmHandler handler) {
    bool enabled = OSDisableInterrupts();
    if (isArmed(alarm)) {
        unlinkAlarm(alarm);
    }
    alarm->handler = handler;
    alarm->period = 0;
    alarm->start = 0;
    alarm->fire = time;
    arm(alarm);
    OSRestoreInterrupts(enabled);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
    bool enabled = OSDisableInterrupts();
    if (isArmed(alarm)) {
        unlinkAlarm(alarm);
    }
    alarm->handler = handler;
    alarm->period = period > 0 ? period : 1;
    alarm->start = start;
    alarm->fire = start;
    alarm->fire = nextOnGrid(alarm, OSGetTime());
    arm(alarm);
    OSRestoreInterrupts(enabled);
}

void OSCancelAlarm(OSAlarm* alarm) {
    bool enabled = OSDisableInterrupts();
    if (isArmed(alarm)) {
        unlinkAlarm(alarm);
    }
    alarm->handler = nullptr;
    OSRestoreInterrupts(enabled);
}

void OSHostRunAlarmsUntil(OSTime until, void (*stepClock)(OSTime time)) {
    bool enabled = OSDisableInterrupts();
    catchUp(until - kCatchUpLimit);
    while (ourFirst && ourFirst->fire <= until) {
        OSAlarm* alarm = ourFirst;
        unlinkAlarm(alarm);
        OSAlarmHandler handler = alarm->handler;
        if (stepClock) {
            stepClock(alarm->fire);
        }
        if (alarm->period > 0) {
            // Re-armed before the handler runs, which may cancel it.
            alarm->fire += alarm->period;
            insert(alarm);
        } else {
            alarm->handler = nullptr;
        }
        if (handler) {
            handler(alarm, nullptr);
        }
    }
    OSRestoreInterrupts(enabled);
}

int OSHostArmedAlarmCount() {
    bool enabled = OSDisableInterrupts();
    int count = 0;
    for (OSAlarm* a = ourFirst; a; a = a->next) {
        ++count;
    }
    OSRestoreInterrupts(enabled);
    return count;
}
