// The engine's calls over the console OS (see os_services.h).
#include "engine/ground/os/os_services.h"

#include "platform/os/os.h"
#include "platform/os/os_calendar.h"
#include "platform/os/os_thread.h"
#include "platform/sc/sc.h"

#include <cstdint>

int cpuSpeed = 0;

// ---- Language ----------------------------------------------------------------------------
int engineLanguageForConsoleLanguage(int consoleLanguage, ERegion region) {
    bool noa = region == ERegion::NOA;
    switch (consoleLanguage) {
    case SC_LANG_JAPANESE:
        return 6; // "ja"
    case SC_LANG_ENGLISH:
        return noa ? 15 : 16; // "en-US" : "en-GB"
    case SC_LANG_GERMAN:
        return 5; // "de"
    case SC_LANG_FRENCH:
        return noa ? 18 : 17; // "fr-CA" : "fr-FR"
    case SC_LANG_SPANISH:
        return noa ? 19 : 20; // "es-MX" : "es-ES"
    case SC_LANG_ITALIAN:
        return 4; // "it"
    case SC_LANG_DUTCH:
        return 8; // "nl"
    default:
        return noa ? 15 : 16; // the region's English
    }
}

int getInitialLanguage() {
    static int language = 0; // 0: not chosen yet
    if (language == 0) {
        language = engineLanguageForConsoleLanguage(SCGetLanguage() & 0xFF, gBuildRegion);
    }
    return language;
}

// ---- Clock and processor -----------------------------------------------------------------
unsigned getTime() {
    // Signed division of the 64-bit time base, then the low 32 bits of the quotient.
    int64_t ticks = OSGetTime() / kTimeBasePerEngineTick;
    return unsigned(uint64_t(ticks));
}

void initInt() {
    cpuSpeed = int(OS_CORE_CLOCK / 1000000);
}

void killInt() {}

// ---- Output, mutexes, threads ------------------------------------------------------------
void* createMutex() {
    OSMutex* m = new OSMutex();
    OSInitMutex(m);
    return m;
}

bool lockMutex(void* m) {
    OSLockMutex(static_cast<OSMutex*>(m));
    return true;
}

void unlockMutex(void* m) {
    OSUnlockMutex(static_cast<OSMutex*>(m));
}

void* getCurrentThread() {
    return OSGetCurrentThread();
}

void sleepThread(double seconds) {
    double ticks = seconds * double(OS_TIMER_CLOCK);
    // Careful: a negative or NaN product has no unsigned value.
    if (!(ticks > 0.0)) {
        return;
    }
    OSSleepTicks(OSTime(uint64_t(ticks)));
}

// ---- Calendar ---------------------------------------------------------------------------
void getDateTime(std::tm* t) {
    OSCalendarTime calendar;
    OSTicksToCalendarTime(OSGetTime(), &calendar);
    t->tm_sec = calendar.sec;
    t->tm_min = calendar.min;
    t->tm_hour = calendar.hour;
    t->tm_mday = calendar.mday;
    t->tm_mon = calendar.mon;
    t->tm_year = calendar.year - 1900;
    t->tm_wday = calendar.wday;
    t->tm_yday = calendar.yday;
    t->tm_isdst = 0;
}
