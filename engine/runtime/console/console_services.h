// The thin runtime layer over the console OS: region language, engine clock, processor speed,
// debug text output, mutex handles and threads, reset and power, the idle step, calendar time
// and the movie-sound DMA callback.
#pragma once

#include "engine/runtime/os/region.h"
#include "platform/os/os_thread.h"

#include <atomic>
#include <cstdint>
#include <ctime>

struct DVDCommandBlock;

// Records of worker threads whose stacks came from the engine heap. Nothing fills them yet;
// the idle step frees the stacks of terminated ones.
struct SThreadData {
    SThreadData();

    OSThread mThread;
    void* mStack; // engine-heap stack block; null while the record is free
    uint32_t mReserved;
};

constexpr int kThreadListSize = 8;
constexpr int kSoundBufferHalfSize = 960; // bytes: 240 stereo 16-bit samples
constexpr int kSoundBufferSamples = 240;

extern int cpuSpeed; // processor clock in MHz, set by initInt
// Interrupt-level flags polled by the main thread. Atomic on the host because the callbacks
// come from signal handlers and other threads.
extern std::atomic<bool> shouldPowerOff;
extern std::atomic<bool> dvdCheckDisk;     // last disc check found a disc
extern std::atomic<bool> dvdCheckDiskFlag; // last disc check completed
extern int gResetCode;                     // handed to OSRestart; only ever 0
// While set, reset returns to the console menu instead of restarting (disc-error dialogs).
extern bool gResetButtonShouldTriggerReturnToMenu;
extern bool gDisableTheDamnResetButton; // while set the reset button is ignored
extern SThreadData threadList[kThreadListSize];
extern uint8_t soundBuffer[2][kSoundBufferHalfSize]; // movie-sound double buffer for the DMA
extern int soundBufferNumber;                        // half being filled: 0 or 1
extern float videoVolume;                            // movie-sound volume factor, 1.0

// ---- Language ----------------------------------------------------------------------------
// The engine language for the console's language setting, read once and cached.
int getInitialLanguage();
// The region table behind it: console language (SC_LANG_*) to engine language.
int engineLanguageForConsoleLanguage(int consoleLanguage, ERegion region);

// ---- Clock and processor -----------------------------------------------------------------
// Engine ticks: the time base / 51, exactly 1,179,648 per second on the host; the low 32 bits
// only, so the value wraps about every 61 minutes.
unsigned getTime();
void initInt(); // sets cpuSpeed
void killInt(); // nothing to undo

// ---- Output, mutexes, threads ------------------------------------------------------------
// osDebugPrint, where the debug channels end, lives with them in diagnostics/debug_print.h.

// Opaque handles to recursive console mutexes; created with operator new and never freed.
void* createMutex();
bool lockMutex(void* m); // always true
void unlockMutex(void* m);

void* getCurrentThread();
// Sleeps seconds × the time-base rate ticks; zero or negative sleeps nothing.
void sleepThread(double seconds);

// ---- Reset and power ---------------------------------------------------------------------
void resetButtonPressedCallback(); // installed with OSSetResetCallback; reset is polled instead
void powerButtonPressedCallback(); // installed with OSSetPowerCallback; sets shouldPowerOff
void checkTheDamnResetButton();    // empty hook of the disc-read and storage-device steps
void checkTheDamnResetButton2();   // the polled reset and power check, once per frame
[[noreturn]] void gameCubeReset(); // restart, or return to the menu during disc errors
[[noreturn]] void wiiPowerOff();   // shut down
void DVDCheckDiskAsyncCallback(long result, DVDCommandBlock* block);

// ---- Idle step, calendar, movie sound ----------------------------------------------------
void idleCheck(); // controllers, one asynchronous-load step, thread sweep
void getDateTime(std::tm* t);
void AudioCallback(); // audio DMA completion during movie playback
