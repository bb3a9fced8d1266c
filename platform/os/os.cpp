// Host implementation of the console operating system (see os.h).
#include "platform/os/os.h"

#include "platform/os/os_alarm.h"
#include "platform/os/os_thread.h"
#include "platform/settings/settings.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

// Backs the engine's operating system calls with Linux and pthread services. The memory banks, the
// clock and the log file are set up on first use; OSInit merely brings the first two forward. Time
// comes from the monotonic clock or from a counter that moves forward only when advanced, and
// advancing it fires the alarms due on the way. Reports go through one writer to a hook or
// standard output, and to the log, while the fatal calls write directly and end the process.
static_assert(sizeof(pthread_mutex_t) <= sizeof(OSMutex::storage), "OSMutex too small for the host mutex");

// ---- Memory banks -----------------------------------------------------------------------
namespace {

// base and end describe the mapping and stay fixed once it exists; lo and hi are the arena bounds,
// which the setters move.
struct SBank {
    uintptr_t base;
    uintptr_t lo;
    uintptr_t hi;
    uintptr_t end; // of the mapping
};
SBank ourMem1 = {kMem1Base, 0, 0, 0};
SBank ourMem2 = {kMem2Base, 0, 0, 0};
bool ourBanksMapped = false;

void mapBank(SBank& bank, const char* setting, const char* name) {
    // Mapped before the entry point checks the command line, so the setting is checked here.
    char error[512];
    if (!PlatformCheckSetting(setting, error, sizeof(error))) {
        PlatformExitWithSettingsError(error);
    }
    bool ok = true;
    long long size = PlatformGetSettingInt(setting, 0, &ok);
    if (!ok || size <= 0 || (unsigned long long)size > kBankMaxSize) {
        std::fprintf(stderr, "%s bank size %lld is outside 1 .. %lu bytes\n", name, size, (unsigned long)kBankMaxSize);
        std::_Exit(2);
    }
    // Rounds up to whole 4096-byte pages: 5000 becomes 8192, and 4096 stays. The maximum is itself
    // a multiple of the page size, so rounding cannot exceed it.
    size = (size + 4095) & ~4095LL;
    // Untouched pages cost nothing, so a large bank is cheap until used.
    void* p = mmap(reinterpret_cast<void*>(bank.base), size_t(size), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
    // Compared with the wanted address rather than MAP_FAILED, because a kernel that does not know
    // MAP_FIXED_NOREPLACE takes the address as a hint and may map elsewhere.
    if (p != reinterpret_cast<void*>(bank.base)) {
        std::fprintf(stderr, "cannot map the %s bank at 0x%lx (%s)\n", name, (unsigned long)bank.base,
                     std::strerror(errno));
        std::_Exit(2);
    }
    bank.lo = bank.base;
    bank.hi = bank.base + uintptr_t(size);
    bank.end = bank.hi;
}

void mapBanks() {
    if (ourBanksMapped) {
        return;
    }
    ourBanksMapped = true;
    mapBank(ourMem1, "mem1", "MEM1");
    mapBank(ourMem2, "mem2", "MEM2");
}

} // namespace

void* OSGetMEM1ArenaLo() {
    mapBanks();
    return reinterpret_cast<void*>(ourMem1.lo);
}
void* OSGetMEM1ArenaHi() {
    mapBanks();
    return reinterpret_cast<void*>(ourMem1.hi);
}
void OSSetMEM1ArenaLo(void* lo) {
    mapBanks();
    ourMem1.lo = reinterpret_cast<uintptr_t>(lo);
}
void OSSetMEM1ArenaHi(void* hi) {
    mapBanks();
    ourMem1.hi = reinterpret_cast<uintptr_t>(hi);
}
void* OSGetMEM2ArenaLo() {
    mapBanks();
    return reinterpret_cast<void*>(ourMem2.lo);
}
void* OSGetMEM2ArenaHi() {
    mapBanks();
    return reinterpret_cast<void*>(ourMem2.hi);
}
void OSSetMEM2ArenaLo(void* lo) {
    mapBanks();
    ourMem2.lo = reinterpret_cast<uintptr_t>(lo);
}
void OSSetMEM2ArenaHi(void* hi) {
    mapBanks();
    ourMem2.hi = reinterpret_cast<uintptr_t>(hi);
}

bool OSHostIsBankRange(const void* start, uint32_t bytes) {
    mapBanks();
    uintptr_t at = reinterpret_cast<uintptr_t>(start);
    for (const SBank* bank : {&ourMem1, &ourMem2}) {
        // Tests against the whole mapping, not the movable arena bounds. Subtracting after the `at
        // <= end` check avoids the wrap that start + bytes could suffer: with 16 bytes left before
        // the end, 16 passes and 17 fails. An empty range exactly at the end passes.
        if (at >= bank->base && at <= bank->end && bytes <= bank->end - at) {
            return true;
        }
    }
    return false;
}

// ---- Time base --------------------------------------------------------------------------
namespace {

enum { eClockUnset, eClockReal, eClockVirtual };
std::atomic<int> ourClockKind{eClockUnset};
std::atomic<int64_t> ourVirtualTime{0};
timespec ourRealStart;
OSTimeHook ourTimeHooks[4] = {};
OSDataCacheHook ourFlushHook = nullptr;

int clockKind() {
    int kind = ourClockKind.load();
    if (kind == eClockUnset) {
        // Recorded even when the virtual clock is chosen, so that a later switch to real time has
        // an origin to count from.
        clock_gettime(CLOCK_MONOTONIC, &ourRealStart);
        kind = PlatformSettingIs("time", "virtual") ? eClockVirtual : eClockReal;
        ourClockKind.store(kind);
    }
    return kind;
}

} // namespace

OSTime OSGetTime() {
    if (clockKind() == eClockVirtual) {
        return ourVirtualTime.load();
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and the sum still holds: from 1.9 s to 3.1 s gives
    // 2,000,000,000 - 800,000,000 = 1.2 s, which is 72,194,457 ticks.
    int64_t ns = int64_t(now.tv_sec - ourRealStart.tv_sec) * 1000000000LL + (now.tv_nsec - ourRealStart.tv_nsec);
    // 128-bit product: ns * 60 MHz overflows 64 bits after about five minutes.
    return OSTime((__int128)ns * OS_TIMER_CLOCK / 1000000000LL);
}

OSTick OSGetTick() {
    // Keeps the low 32 bits, which wrap about every 71 seconds.
    return OSTick(uint64_t(OSGetTime()));
}

void OSSleepTicks(OSTime ticks) {
    if (ticks <= 0) {
        return;
    }
    if (clockKind() == eClockVirtual) {
        // Sleeping on the virtual clock is the passage of that much time, at once.
        OSAdvanceVirtualTime(ticks);
    } else {
        int64_t ns = int64_t((__int128)ticks * 1000000000LL / OS_TIMER_CLOCK);
        timespec req = {time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
        // nanosleep stores the time left back into req, so a sleep broken by a signal resumes with
        // the remainder instead of starting over.
        while (nanosleep(&req, &req) != 0 && errno == EINTR) {
        }
    }
    OSHostRunTimeHooks();
}

// Slots fill from the front and are not freed, so the first empty one proves the hook is not yet
// in the table. With four others registered, a new hook is not added.
void OSHostAddTimeHook(OSTimeHook hook) {
    for (OSTimeHook& slot : ourTimeHooks) {
        if (slot == hook) {
            return;
        }
        if (!slot) {
            slot = hook;
            return;
        }
    }
}

void OSHostRunTimeHooks() {
    for (OSTimeHook hook : ourTimeHooks) {
        if (hook) {
            hook();
        }
    }
}

void OSHostSetFlushHook(OSDataCacheHook hook) {
    ourFlushHook = hook;
}

bool OSIsVirtualTime() {
    return clockKind() == eClockVirtual;
}

void OSSetVirtualTime(bool on) {
    // Settles the first-use choice and records the real start before the kind is overridden below.
    clockKind();
    // Only a change from real to virtual restarts the counter at zero; asking for virtual time
    // again keeps the current value.
    if (on && ourClockKind.load() != eClockVirtual) {
        ourVirtualTime.store(0);
    }
    ourClockKind.store(on ? eClockVirtual : eClockReal);
}

namespace {
void stepVirtualClock(OSTime time) {
    // Keeps the clock from running backwards: an alarm armed for 300 when the clock is at 500
    // fires with the clock still at 500.
    if (time > ourVirtualTime.load()) {
        ourVirtualTime.store(time);
    }
}
} // namespace

namespace {
std::atomic<OSVirtualTimeBarrier> ourVirtualTimeBarrier{nullptr};
} // namespace

void OSHostSetVirtualTimeBarrier(OSVirtualTimeBarrier barrier) {
    ourVirtualTimeBarrier.store(barrier);
}

void OSAdvanceVirtualTime(OSTime ticks) {
    // Before the interrupts are disabled: the device's own completions may take them.
    if (OSVirtualTimeBarrier barrier = ourVirtualTimeBarrier.load()) {
        barrier();
    }
    // The alarms falling due on the way fire on this thread, each at its own time, with the
    // clock and the alarm list held still by the disabled interrupts.
    bool enabled = OSDisableInterrupts();
    OSTime target = ourVirtualTime.load() + ticks;
    // Each handler sees its own alarm's time. From 1000, an advance of 500 with an alarm at 1200
    // runs the handler at 1200, and the step below then covers the rest to 1500. Alarms that a
    // handler arms within the target fire in the same call.
    OSHostRunAlarmsUntil(target, stepVirtualClock);
    stepVirtualClock(target);
    OSRestoreInterrupts(enabled);
}

// ---- Mutexes ----------------------------------------------------------------------------
static pthread_mutex_t* hostMutex(OSMutex* m) {
    return reinterpret_cast<pthread_mutex_t*>(m->storage);
}

void OSInitMutex(OSMutex* m) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Lets the owning thread lock again; each successful lock or try-lock then needs its own
    // unlock.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(hostMutex(m), &attr);
    pthread_mutexattr_destroy(&attr);
}

void OSLockMutex(OSMutex* m) {
    pthread_mutex_lock(hostMutex(m));
}
void OSUnlockMutex(OSMutex* m) {
    pthread_mutex_unlock(hostMutex(m));
}
bool OSTryLockMutex(OSMutex* m) {
    return pthread_mutex_trylock(hostMutex(m)) == 0;
}

// ---- Report output ----------------------------------------------------------------------
namespace {

OSReportHook ourReportHook = nullptr;
FILE* ourLogFile = nullptr;
bool ourLogOpened = false;

void writeReport(const char* text) {
    if (!ourLogOpened) {
        // Set before the attempt, so a file that cannot be opened is not tried again at each
        // report.
        ourLogOpened = true;
        if (const char* path = PlatformGetSetting("log")) {
            ourLogFile = std::fopen(path, "w");
            if (!ourLogFile) {
                // Said once; the run goes on without its copy.
                std::fprintf(stderr, "cannot write the log file '%s' (%s)\n", path, std::strerror(errno));
            }
        }
    }
    // A hook replaces standard output only; the log file still receives the text.
    if (ourReportHook) {
        ourReportHook(text);
    } else {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
    if (ourLogFile) {
        std::fputs(text, ourLogFile);
        // Flushed after each report, because the fatal calls leave through _Exit, which need not
        // write out buffered text.
        std::fflush(ourLogFile);
    }
}

} // namespace

void OSVReport(const char* format, __builtin_va_list args) {
    char buffer[4096];
    // Text beyond 4095 characters is cut off; the last byte holds the terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    writeReport(buffer);
}

void OSReport(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OSVReport(format, args);
    va_end(args);
}

void OSSetReportHook(OSReportHook hook) {
    ourReportHook = hook;
}

// The message is written as it stands, so percent signs in it are harmless. _Exit skips exit
// handlers and static destructors, hence the explicit flushes.
[[noreturn]] void OSFatal(GXColor, GXColor, const char* msg) {
    std::fflush(stdout);
    std::fputs(msg, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (ourLogFile) {
        std::fputs(msg, ourLogFile);
        std::fputc('\n', ourLogFile);
        std::fflush(ourLogFile);
    }
    std::_Exit(1);
}

[[noreturn]] void OSPanic(const char* file, int line, const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n in \"%s\" on line %d.\n", buffer, file, line);
    std::fflush(stderr);
    std::_Exit(1);
}

// ---- Processor set-up -------------------------------------------------------------------
namespace {
uint32_t ourGQR[8];
}

void OSInit() {
    // Fixes the origin of real time and maps the banks now. Both calls do nothing further if an
    // earlier call already did the work.
    clockKind();
    mapBanks();
}
void DCFlushRange(void* addr, uint32_t size) {
    if (ourFlushHook) {
        ourFlushHook(addr, size);
    }
}
void DCInvalidateRange(void*, uint32_t) {}
// The host treats a store like a flush, so the hook hears of both.
void DCStoreRange(void* addr, uint32_t size) {
    DCFlushRange(addr, size);
}
void DCZeroRange(void* addr, uint32_t size) {
    if (addr) {
        std::memset(addr, 0, size);
    }
}

void OSSetGQR(int index, int type, int scale) {
    if (index >= 0 && index < 8) {
        // Packs the type into the low bits and a six-bit scale from bit 8. A negative scale keeps
        // its two's complement form: type 7 with scale -2 gives 0x3E07. An index outside 0 to 7 is
        // ignored here and reads back as 0.
        ourGQR[index] = uint32_t(type) | (uint32_t(scale & 0x3F) << 8);
    }
}

uint32_t OSGetGQR(int index) {
    return (index >= 0 && index < 8) ? ourGQR[index] : 0;
}
