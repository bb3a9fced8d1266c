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

// Interrupt control. The host has no interrupts; the state is kept so that disable/restore
// pairs nest and answer as on the console.
bool OSDisableInterrupts(); // returns the previous state
bool OSEnableInterrupts();  // returns the previous state
bool OSRestoreInterrupts(bool enabled);

// Host only. Makes every other running thread of the process pass a full memory barrier
// before it returns, so that a thread that publishes a flag and then calls this sees every
// store another thread made before that thread could have read the flag (the slow side of an
// asymmetric lock whose fast side uses no atomic instruction). OSHostCanFenceThreads says
// whether the host can (asking it once prepares the process); without, callers must not use
// such a fast side.
bool OSHostCanFenceThreads();
void OSHostFenceThreads();
