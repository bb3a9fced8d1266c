// Calendar conversion of time-base values (see os_calendar.h).
#include "platform/os/os_calendar.h"

#include <ctime>

namespace {

constexpr int64_t kSecondsFrom1970To2000 = 946684800;

// Seconds since 2000-01-01 00:00:00 local time at time-base zero.
int64_t originSeconds() {
    if (OSIsVirtualTime()) {
        return 0;
    }
    static const int64_t origin = [] {
        time_t now = std::time(nullptr);
        tm local;
        localtime_r(&now, &local);
        int64_t localSeconds = int64_t(now) + local.tm_gmtoff - kSecondsFrom1970To2000;
        return localSeconds - OSGetTime() / OS_TIMER_CLOCK;
    }();
    return origin;
}

} // namespace

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td) {
    int64_t seconds = ticks / OS_TIMER_CLOCK;
    int64_t rest = ticks % OS_TIMER_CLOCK;
    if (rest < 0) {
        rest += OS_TIMER_CLOCK;
        --seconds;
    }
    // The local time is already folded into the origin, so the fields are read as UTC.
    time_t t = time_t(originSeconds() + seconds + kSecondsFrom1970To2000);
    tm fields;
    gmtime_r(&t, &fields);
    td->sec = fields.tm_sec;
    td->min = fields.tm_min;
    td->hour = fields.tm_hour;
    td->mday = fields.tm_mday;
    td->mon = fields.tm_mon;
    td->year = fields.tm_year + 1900;
    td->wday = fields.tm_wday;
    td->yday = fields.tm_yday;
    int64_t microseconds = rest * 1000000 / OS_TIMER_CLOCK;
    td->msec = int(microseconds / 1000);
    td->usec = int(microseconds % 1000);
}
