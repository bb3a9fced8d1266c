// The thin runtime layer over the console OS (see console_services.h).
#include "engine/runtime/console/console_services.h"

#include "engine/files/stream/async_load_manager.h"
#include "engine/runtime/console/controller_reading.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/profile.h"
#include "engine/runtime/memory/heap.h"
#include "engine/sound/sound_engine.h"
#include "platform/ax/ai.h"
#include "platform/dvd/dvd_check.h"
#include "platform/os/os.h"
#include "platform/os/os_calendar.h"
#include "platform/os/os_reset.h"
#include "platform/pad/pad.h"
#include "platform/pad/wpad.h"
#include "platform/sc/sc.h"
#include "platform/thp/thp_player.h"
#include "platform/vi/vi.h"

#include <cstdlib>
#include <cstring>

// Connects the engine to the console's system calls for language, time, mutexes, power, date and
// movie sound. The power and disc-check callbacks only set atomic flags; checkTheDamnResetButton2
// and gameCubeReset read them later and do the slow work outside the callback. idleCheck is the
// regular step that polls controllers, advances loading and frees the stacks of finished threads.
// AudioCallback alternates between the two halves of soundBuffer.
int cpuSpeed = 0;
std::atomic<bool> shouldPowerOff{false};
std::atomic<bool> dvdCheckDisk{false};
std::atomic<bool> dvdCheckDiskFlag{false};
int gResetCode = 0;
bool gResetButtonShouldTriggerReturnToMenu = false;
bool gDisableTheDamnResetButton = false;
SThreadData threadList[kThreadListSize];
// Aligned to the 32-byte cache line, which the flush and the audio DMA work in.
alignas(32) uint8_t soundBuffer[2][kSoundBufferHalfSize];
int soundBufferNumber = 0;
float videoVolume = 1.0f;

namespace {

ProfileTag profileTag_pollControls("pollControls");
// Static because the drive still uses the block after DVDCheckDiskAsync has returned.
DVDCommandBlock ourDiscCheckBlock;

// The black setting takes effect only once flushed and at a retrace, hence the wait before
// returning.
void blankVideo() {
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
}

} // namespace

SThreadData::SThreadData() : mThread(), mStack(nullptr), mReserved(0) {}

// ---- Language ----------------------------------------------------------------------------
int engineLanguageForConsoleLanguage(int consoleLanguage, ERegion region) {
    // The region decides only between variants of English, French and Spanish; the other languages
    // have one number each.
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
    // No language maps to 0, so 0 can mark the first call. The console setting is read once and
    // later calls return the same number.
    if (language == 0) {
        language = engineLanguageForConsoleLanguage(SCGetLanguage() & 0xFF, gBuildRegion);
    }
    return language;
}

// ---- Clock and processor -----------------------------------------------------------------
unsigned getTime() {
    // Signed division of the 64-bit time base, then the low 32 bits of the quotient.
    int64_t ticks = OSGetTime() / kTimeBasePerEngineTick;
    // The count wraps at 32 bits, so elapsed time should be taken by unsigned subtraction, which
    // stays right across one wrap.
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
    // The conversion drops any fraction of a tick.
    OSSleepTicks(OSTime(uint64_t(ticks)));
}

// ---- Reset and power ---------------------------------------------------------------------
void resetButtonPressedCallback() {}

void powerButtonPressedCallback() {
    shouldPowerOff.store(true);
}

void checkTheDamnResetButton() {}

void checkTheDamnResetButton2() {
    // The disable switch holds back only the reset button; a power-off request below is still
    // honoured.
    if (OSGetResetButtonState() && !gDisableTheDamnResetButton) {
        killSoundImmediately();
        gameCubeReset();
    }
    if (shouldPowerOff.load()) {
        wiiPowerOff();
    }
}

void wiiPowerOff() {
    debugPrintf("Shutting power down.\n");
    killSoundImmediately();
    blankVideo();
    OSShutdownSystem();
}

void DVDCheckDiskAsyncCallback(long result, DVDCommandBlock*) {
    // The result is stored before the flag, so a waiter that sees the flag set reads the finished
    // result.
    dvdCheckDisk.store(result == 1);
    dvdCheckDiskFlag.store(true);
}

void gameCubeReset() {
    for (int i = 0; i < 4; ++i) {
        WPADControlMotor(i, WPAD_MOTOR_STOP);
    }
    debugPrintf("I'm resetting now.\n");
    // Both flags are cleared before the request starts; a flag left from an earlier check would
    // end the wait below at once.
    dvdCheckDisk.store(false);
    dvdCheckDiskFlag.store(false);
    DVDCheckDiskAsync(&ourDiscCheckBlock, DVDCheckDiskAsyncCallback);
    blankVideo();
    PADRecalibrate(PAD_CHAN0_BIT | PAD_CHAN1_BIT | PAD_CHAN2_BIT | PAD_CHAN3_BIT);
    // Waits for the callback, sleeping a tenth of a second at a time so that other threads can
    // run.
    while (!dvdCheckDiskFlag.load()) {
        sleepThread(0.1);
    }
    if (!dvdCheckDisk.load()) {
        // Unless the check returned 1, the restart gets code 0 instead of the one set earlier.
        gResetCode = 0;
    }
    if (gResetButtonShouldTriggerReturnToMenu) {
        OSReturnToMenu();
    }
    OSRestart(uint32_t(gResetCode));
}

// ---- Idle step, calendar, movie sound ----------------------------------------------------
void idleCheck() {
    profileBegin(profileTag_pollControls);
    pollControls();
    profileEnd(profileTag_pollControls);
    gAsyncLoadManager->process();
    OSCheckActiveThreads();
    for (SThreadData& record : threadList) {
        // The stack is freed only once its thread has ended, as a live thread still runs on it.
        // Clearing the pointer prevents a second free and marks the record as having no stack to
        // reclaim.
        if (record.mStack && OSIsThreadTerminated(&record.mThread)) {
            ourFree(record.mStack);
            record.mStack = nullptr;
        }
    }
}

void getDateTime(std::tm* t) {
    OSCalendarTime calendar;
    OSTicksToCalendarTime(OSGetTime(), &calendar);
    t->tm_sec = calendar.sec;
    t->tm_min = calendar.min;
    t->tm_hour = calendar.hour;
    t->tm_mday = calendar.mday;
    t->tm_mon = calendar.mon;
    // std::tm counts years from 1900, whereas the console calendar gives the full year: 2010
    // becomes 110.
    t->tm_year = calendar.year - 1900;
    t->tm_wday = calendar.wday;
    t->tm_yday = calendar.yday;
    t->tm_isdst = 0;
}

// Prepares one half while the other was the last handed to the DMA. Interrupts stay off from the
// switch of halves until the new one is queued, and the previous state is then restored.
void AudioCallback() {
    bool previous = OSEnableInterrupts();
    soundBufferNumber ^= 1;
    uint8_t* half = soundBuffer[soundBufferNumber];
    // Clears old samples, so the half is silent wherever the movie player writes nothing.
    std::memset(half, 0, kSoundBufferHalfSize);
    // Scales the volume from 0..1 to 0..127, dropping the fraction: 0.5 gives 63.
    THPSimpleAudioOutput(reinterpret_cast<int16_t*>(half), kSoundBufferSamples, int(127.0f * videoVolume));
    // The DMA reads main memory, not the processor cache, so the samples must be flushed before
    // the transfer is set up.
    DCFlushRange(half, kSoundBufferHalfSize);
    AIInitDMA(half, kSoundBufferHalfSize);
    OSRestoreInterrupts(previous);
}
