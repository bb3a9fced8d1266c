// Calendar time from the time base.
//
// The host's time base counts from the start of the run. With the real clock, time-base zero
// is the host's local wall-clock time at the first conversion minus the time base read then;
// with the virtual clock it is 2000-01-01 00:00:00, the console's own origin, so that
// deterministic runs stamp deterministic dates.
#pragma once

#include "platform/os/os.h"

struct OSCalendarTime {
    int sec;  // 0 .. 59
    int min;  // 0 .. 59
    int hour; // 0 .. 23
    int mday; // 1 .. 31
    int mon;  // 0 .. 11
    int year; // full year, e.g. 2008
    int wday; // 0 .. 6, Sunday 0
    int yday; // 0 .. 365
    int msec; // 0 .. 999
    int usec; // 0 .. 999
};

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td);
