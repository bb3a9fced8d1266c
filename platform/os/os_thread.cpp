// Thread records and interrupt state on the host (see os_thread.h).
#include "platform/os/os_thread.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<int32_t> ourActiveThreads{0};

// Counts itself while its thread lives; marks itself ended when the thread exits.
struct SHostThreadRecord {
    OSThread thread = {OS_THREAD_STATE_RUNNING, 0, 0, 16, nullptr, nullptr};
    SHostThreadRecord() { ourActiveThreads.fetch_add(1); }
    ~SHostThreadRecord() {
        thread.state = OS_THREAD_STATE_MORIBUND;
        ourActiveThreads.fetch_sub(1);
    }
};

thread_local SHostThreadRecord ourThreadRecord;
thread_local bool ourInterruptsEnabled = true;

// The one lock of "interrupt level": a thread holds it exactly while its interrupts are
// disabled. Made on first use, since static initialisers may disable interrupts.
std::recursive_mutex& interruptLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

} // namespace

OSThread* OSGetCurrentThread() {
    return &ourThreadRecord.thread;
}

bool OSIsThreadTerminated(OSThread* thread) {
    return thread->state == OS_THREAD_STATE_MORIBUND || thread->state == 0;
}

int32_t OSCheckActiveThreads() {
    return ourActiveThreads.load();
}

bool OSDisableInterrupts() {
    bool previous = ourInterruptsEnabled;
    if (previous) {
        interruptLock().lock();
        ourInterruptsEnabled = false;
    }
    return previous;
}

bool OSEnableInterrupts() {
    bool previous = ourInterruptsEnabled;
    if (!previous) {
        ourInterruptsEnabled = true;
        interruptLock().unlock();
    }
    return previous;
}

bool OSRestoreInterrupts(bool enabled) {
    return enabled ? OSEnableInterrupts() : OSDisableInterrupts();
}
