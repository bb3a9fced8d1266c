// Console thread records, interrupts and the thread queries the engine makes. The program
// creates no threads of its own; the host gives every thread that asks a record of its own.
#pragma once

#include <cstdint>

enum {
    OS_THREAD_STATE_READY = 1,
    OS_THREAD_STATE_RUNNING = 2,
    OS_THREAD_STATE_WAITING = 4,
    OS_THREAD_STATE_MORIBUND = 8
};

// One thread control block. A record that was never started (state 0) counts as terminated.
struct OSThread {
    uint16_t state;
    uint16_t attributes;
    int32_t suspendCount;
    int32_t priority;
    void* stackBase;
    void* stackEnd;
};

// The calling thread's record; it lives as long as the thread.
OSThread* OSGetCurrentThread();
bool OSIsThreadTerminated(OSThread* thread);
// Number of threads that have a record and are still running.
int32_t OSCheckActiveThreads();

// Interrupt control. The host has no interrupts, but it has code that runs as if at interrupt
// level: alarms, the audio frame, retrace and breakpoint callbacks. Disabling interrupts takes
// one process-wide lock that all of them run under, so state they share with the main thread
// is guarded the console's way; the calls nest (the lock is held once per thread while
// disabled) and answer as on the console. Enabling inside a callback lets other "interrupts"
// in until the callback disables again.
bool OSDisableInterrupts(); // returns the previous state
bool OSEnableInterrupts();  // returns the previous state
bool OSRestoreInterrupts(bool enabled);

// Interrupts disabled for a scope and restored as they were at its start.
class OSInterruptGuard {
  public:
    OSInterruptGuard() : mEnabled(OSDisableInterrupts()) {}
    ~OSInterruptGuard() { OSRestoreInterrupts(mEnabled); }
    OSInterruptGuard(const OSInterruptGuard&) = delete;
    OSInterruptGuard& operator=(const OSInterruptGuard&) = delete;

  private:
    bool mEnabled;
};

// Host only. Makes every other running thread of the process pass a full memory barrier
// before it returns, so that a thread that publishes a flag and then calls this sees every
// store another thread made before that thread could have read the flag (the slow side of an
// asymmetric lock whose fast side uses no atomic instruction). OSHostCanFenceThreads says
// whether the host can (asking it once prepares the process); without, callers must not use
// such a fast side.
bool OSHostCanFenceThreads();
void OSHostFenceThreads();
