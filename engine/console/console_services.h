// The console services: reset and power, the disc check, the idle step, the worker threads'
// records and the movie-sound DMA callback. The engine's calls over the console OS below them
// (language, clock, processor, mutexes, threads, calendar) are engine/ground/os/os_services.h;
// the turns the lower floors give the console are declared in engine/ground/os/console_turns.h,
// and the movie-sound DMA in engine/ground/os/movie_sound.h.
#pragma once

#include "engine/ground/os/console_turns.h"
#include "engine/ground/os/movie_sound.h"
#include "engine/ground/os/os_services.h"
#include "platform/os/os_thread.h"

#include <atomic>
#include <cstdint>
#include <ctime>

struct DVDCommandBlock;

// Records of worker threads whose stacks came from the engine heap. The program starts no
// threads of its own, so nothing fills them; the idle step frees the stacks of terminated ones.
struct SThreadData {
    SThreadData();

    OSThread mThread;
    void* mStack; // engine-heap stack block; null while the record is free
    uint32_t mReserved;
};

constexpr int kThreadListSize = 8;

// Interrupt-level flags polled by the main thread. Atomic on the host because the callbacks
// come from signal handlers and other threads.
extern std::atomic<bool> shouldPowerOff;
extern std::atomic<bool> dvdCheckDisk;     // last disc check found a disc
extern std::atomic<bool> dvdCheckDiskFlag; // last disc check completed
extern int gResetCode;                     // handed to OSRestart; only ever 0
extern bool gDisableTheDamnResetButton;    // while set the reset button is ignored
extern SThreadData threadList[kThreadListSize];

// ---- Reset and power ---------------------------------------------------------------------
void resetButtonPressedCallback(); // installed with OSSetResetCallback; reset is polled instead
void powerButtonPressedCallback(); // installed with OSSetPowerCallback; sets shouldPowerOff
// Set by the program's entry once its main loop has begun (the game object defines it): the home
// button's menu powers off only then.
extern bool mainProgramStarted;
[[noreturn]] void gameCubeReset(); // restart, or return to the menu during disc errors
[[noreturn]] void wiiPowerOff();   // shut down
void DVDCheckDiskAsyncCallback(long result, DVDCommandBlock* block);
