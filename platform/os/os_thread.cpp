// Thread records and interrupt state on the host (see os_thread.h).
#include "platform/os/os_thread.h"

#include "platform/os/os.h"

#include <atomic>
#include <linux/membarrier.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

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

namespace {

long membarrier(int command) {
    return syscall(__NR_membarrier, command, 0, 0);
}

// The command that fences the other threads, chosen once: the expedited private barrier after
// registering for it, else the global one; 0 when the kernel has neither.
int fenceCommand() {
    static const int command = [] {
        const long supported = membarrier(MEMBARRIER_CMD_QUERY);
        if (supported < 0) {
            return 0;
        }
        if ((supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
            membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0) {
            return int(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
        }
        return (supported & MEMBARRIER_CMD_GLOBAL) ? int(MEMBARRIER_CMD_GLOBAL) : 0;
    }();
    return command;
}

} // namespace

bool OSHostCanFenceThreads() {
    return fenceCommand() != 0;
}

void OSHostFenceThreads() {
    const int command = fenceCommand();
    if (command == 0 || membarrier(command) != 0) {
        // Callers asked OSHostCanFenceThreads first; a barrier that then fails leaves no
        // safe way on.
        OSPanic(__FILE__, __LINE__, "OSHostFenceThreads - the host refused the barrier");
    }
}
