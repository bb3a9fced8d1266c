// The operating system's alarms: a handler called at "interrupt level" (interrupts disabled,
// see os_thread.h) when the clock reaches a time, once or every period.
//
// Who fires them depends on the clock. On the virtual clock the thread that advances it does
// (OSAdvanceVirtualTime, OSSleepTicks): the clock steps to each alarm's time in turn and the
// handler runs there, so a run fires the same alarms at the same times in the same order every
// time. On the real clock a platform thread waits for the next alarm and fires it.
//
// A clock that leaps more than a second at once (a test moving hours ahead, a stalled host)
// does not replay every period in between: alarms that fell due more than a second before the
// new time are moved to that second (a periodic one keeps its phase).
#pragma once

#include "platform/os/os.h"

#include <cstdint>

struct OSContext; // the interrupted context; the host has none to give (handlers get null)
struct OSAlarm;
typedef void (*OSAlarmHandler)(OSAlarm* alarm, OSContext* context);

struct OSAlarm {
    OSAlarmHandler handler; // null while not armed
    uint32_t tag;
    OSTime fire;   // when it falls due next
    OSTime period; // 0 for a single alarm
    OSTime start;  // the first time of a periodic alarm
    OSAlarm* prev; // the armed list, by time
    OSAlarm* next;
};

// Makes an alarm that is not armed.
void OSCreateAlarm(OSAlarm* alarm);
// Arms the alarm once at an absolute time (at once when that time has passed).
void OSSetAbsAlarm(OSAlarm* alarm, OSTime time, OSAlarmHandler handler);
// Arms the alarm at start + n × period, for every n whose time has not passed yet (start
// itself when it is now).
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
// Disarms it; nothing when it is not armed. A handler may cancel or re-arm its own alarm.
void OSCancelAlarm(OSAlarm* alarm);

// ---- Host side ----------------------------------------------------------------------------
// Fires, in time order, every alarm due at or before `until`. Before each, `stepClock` (when
// given) moves the clock to the alarm's time. Interrupts are disabled throughout.
void OSHostRunAlarmsUntil(OSTime until, void (*stepClock)(OSTime time));
// Armed alarms, for tests.
int OSHostArmedAlarmCount();
