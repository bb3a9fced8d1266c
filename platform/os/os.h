// The console operating system as the engine calls it, implemented on the host: the two
// memory banks as arenas at fixed low addresses, the time base (real or virtual), recursive
// mutexes, report output, the fatal screen and panic, and the processor set-up calls that
// have no host meaning.
#pragma once

#include <cstdint>

// ---- Memory banks -----------------------------------------------------------------------
// MEM1 is mapped from 0x20000000 and MEM2 from 0x30000000, so that every engine address fits
// in 32 bits and address bit 28 tells the banks apart. Sizes come from the settings "mem1"
// and "mem2"; the banks are mapped on the first call of any arena function.
constexpr uintptr_t kMem1Base = 0x20000000u;
constexpr uintptr_t kMem2Base = 0x30000000u;
constexpr uintptr_t kBankMaxSize = 0x10000000u; // 256 MB: MEM2 must keep bit 28 set

void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void OSSetMEM1ArenaLo(void* lo);
void OSSetMEM1ArenaHi(void* hi);
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM2ArenaLo(void* lo);
void OSSetMEM2ArenaHi(void* hi);
// True when [start, start + bytes) lies inside one mapped bank (memory devices may read).
bool OSHostIsBankRange(const void* start, uint32_t bytes);

// ---- Time base --------------------------------------------------------------------------
// The time base runs at OS_TIMER_CLOCK ticks per second. It is 51 engine ticks of
// 1/1,179,648 s, so the engine clock (time base / 51) runs at exactly the rate the frame
// code takes as one second.
typedef int64_t OSTime;
typedef uint32_t OSTick;
constexpr int64_t kEngineTicksPerSecond = 1179648;
constexpr int64_t kTimeBasePerEngineTick = 51;
constexpr int64_t OS_TIMER_CLOCK = kEngineTicksPerSecond * kTimeBasePerEngineTick;
constexpr int64_t OS_BUS_CLOCK = OS_TIMER_CLOCK * 4;
constexpr int64_t OS_CORE_CLOCK = 729000000;

constexpr OSTime OSMicrosecondsToTicks(int64_t us) {
    return us * OS_TIMER_CLOCK / 1000000;
}
OSTime OSGetTime();
OSTick OSGetTick();
void OSSleepTicks(OSTime ticks);

// Virtual time: the clock stands still until advanced, for deterministic runs and tests.
// The setting "time=virtual" selects it at start; tests switch it directly. Advancing it (or
// sleeping on it) fires the alarms due on the way (os_alarm.h).
bool OSIsVirtualTime();
void OSSetVirtualTime(bool on);
void OSAdvanceVirtualTime(OSTime ticks);
// A device whose work runs on a host thread of its own (the disc drive) holds the virtual clock
// until the work asked of it so far is done: otherwise how many frames a read took would follow
// the host's speed and load, and a run would not repeat. Called before each advance, from any
// thread but the device's own; one barrier.
typedef void (*OSVirtualTimeBarrier)();
void OSHostSetVirtualTimeBarrier(OSVirtualTimeBarrier barrier);

// Devices that run beside the processor (the retrace, the graphics processor's progress) look
// at the clock after every sleep: their hooks run after OSSleepTicks and whenever a device
// asks. At most four hooks; adding one twice keeps one.
typedef void (*OSTimeHook)();
void OSHostAddTimeHook(OSTimeHook hook);
void OSHostRunTimeHooks();

// ---- Mutexes ----------------------------------------------------------------------------
// Recursive, like the console's. Usable in zero-filled engine memory after OSInitMutex.
struct OSMutex {
    alignas(8) unsigned char storage[48];
};
void OSInitMutex(OSMutex* m);
void OSLockMutex(OSMutex* m);
void OSUnlockMutex(OSMutex* m);
bool OSTryLockMutex(OSMutex* m);

// ---- Report output and fatal stops -------------------------------------------------------
// OSReport writes to standard output and to the log file (setting "log"); bounded formatting.
void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OSVReport(const char* format, __builtin_va_list args);

// Colours of the fatal screen, kept for the call's shape; the host prints text only.
struct GXColor {
    uint8_t r, g, b, a;
};
// The console's fatal screen: the message to standard error (and the log); exit status 1.
[[noreturn]] void OSFatal(GXColor fg, GXColor bg, const char* msg);
[[noreturn]] void OSPanic(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Where report output goes; tests capture it.
typedef void (*OSReportHook)(const char* text);
void OSSetReportHook(OSReportHook hook); // null restores standard output

// ---- Processor set-up without host meaning ------------------------------------------------
void OSInit();
void DCFlushRange(void* addr, uint32_t size);
void DCInvalidateRange(void* addr, uint32_t size);
void DCStoreRange(void* addr, uint32_t size);
// Zeroes the range without reading it first (whole 32-byte cache lines on the console; the host
// zeroes exactly the range). Memory the GPU reads still needs DCFlushRange afterwards.
void DCZeroRange(void* addr, uint32_t size);
// The graphics layer learns of flushed ranges, so data it keeps on the host GPU goes stale.
typedef void (*OSDataCacheHook)(const void* addr, uint32_t size);
void OSHostSetFlushHook(OSDataCacheHook hook);
enum { OS_GQR_U8 = 4, OS_GQR_U16 = 5, OS_GQR_S8 = 6, OS_GQR_S16 = 7 };
void OSSetGQR(int index, int type, int scale);
uint32_t OSGetGQR(int index); // the last value set, for queries
