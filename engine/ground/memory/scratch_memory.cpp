// Scratch memory, the largest-block probe, the fragmentation report and the revision line
// (see scratch_memory.h).
#include "engine/ground/memory/scratch_memory.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/revision.h"
#include "engine/ground/memory/heap.h"

#include <cstdint>
#include <cstdio>

void* gScratchMemoryAlloc = nullptr;
char* gScratchMemory = nullptr;
char* gScratchMemoryStackPtr = nullptr;

namespace {

constexpr int kGuardBytes = 16;

uintptr_t roundUp16(uintptr_t value) {
    return (value + 15) & ~uintptr_t(15);
}

[[noreturn]] void scratchStop(int line, const char* message) {
    gtfoSourceFile = "scratch";
    gtfoSourceLine = line;
    reallyGTFO("%s", message);
}

// The bytes a block of `size` takes on the stack, its guard included.
uintptr_t blockCost(int size) {
    return roundUp16(uintptr_t(size)) + kGuardBytes;
}

} // namespace

void initScratchMemory() {
    gScratchMemoryAlloc = ourMalloc(kScratchMemorySize + 16);
    if (!gScratchMemoryAlloc) {
        scratchStop(147, "out of memory");
    }
    gScratchMemory = reinterpret_cast<char*>(roundUp16(reinterpret_cast<uintptr_t>(gScratchMemoryAlloc)));
    gScratchMemoryStackPtr = gScratchMemory;
}

void killScratchMemory() {
    if (gScratchMemoryAlloc) {
        ourFree(gScratchMemoryAlloc);
        gScratchMemoryAlloc = nullptr;
    }
    gScratchMemory = nullptr;
    gScratchMemoryStackPtr = nullptr;
}

void* pushScratchMemoryFunction(int size, const char*, int) {
    // A negative size would move the top down, and an unstarted stack has no room at all.
    if (size < 0 || !gScratchMemory) {
        scratchStop(247, "pushScratchMemory - stack overflow");
    }
    uintptr_t top = reinterpret_cast<uintptr_t>(gScratchMemoryStackPtr);
    uintptr_t limit = reinterpret_cast<uintptr_t>(gScratchMemory) + kScratchMemorySize;
    uintptr_t cost = blockCost(size);
    if (cost > limit - top) {
        scratchStop(247, "pushScratchMemory - stack overflow");
    }
    char* block = gScratchMemoryStackPtr;
    gScratchMemoryStackPtr += cost;
    auto* guard = reinterpret_cast<uint32_t*>(gScratchMemoryStackPtr - kGuardBytes);
    for (int i = 0; i < 4; ++i) {
        guard[i] = kScratchGuardWord;
    }
    return block;
}

void popScratchMemoryFunction(int size, const char*, int) {
    // The balance is tested before the guard is read: on an empty stack (or after a pop of a
    // size larger than what is on it) the guard would lie below the base.
    uintptr_t top = reinterpret_cast<uintptr_t>(gScratchMemoryStackPtr);
    uintptr_t used = top - reinterpret_cast<uintptr_t>(gScratchMemory);
    if (!gScratchMemory || size < 0 || blockCost(size) > used) {
        scratchStop(319, "popScratchMemory - stack imbalance");
    }
    const auto* guard = reinterpret_cast<const uint32_t*>(gScratchMemoryStackPtr - kGuardBytes);
    for (int i = 0; i < 4; ++i) {
        if (guard[i] != kScratchGuardWord) {
            scratchStop(293, "popScratchMemory - Overrun detected");
        }
    }
    gScratchMemoryStackPtr -= blockCost(size);
}

int getLargestAvailableMemoryBlock(int minimum) {
    // The upper bound (512 MB) lies beyond any real heap.
    return probeLargestBlock(ourMalloc, minimum, 0x20000000);
}

void dumpMemoryFragmentationReport(COutStream& out, int minimum) {
    writeHeapStatsLine(out, "Largest available memory blocks:\n\n");
    writeHeapStatsLine(out, "-- Size --   Address\n");
    dumpMemoryFragmentationReportRecursive(out, minimum);
    writeHeapStatsLine(out, "----------   --------\n");
}

void dumpMemoryFragmentationReportRecursive(COutStream& out, int minimum) {
    int largest = getLargestAvailableMemoryBlock(minimum);
    // Nothing found is 0, which a minimum of 0 would otherwise let through.
    if (largest < minimum || largest == 0) {
        return;
    }
    void* held = ourMalloc(largest);
    if (!held) {
        gtfoSourceFile = "run";
        gtfoSourceLine = 146;
        reallyGTFO("getLargestAvailableMemoryBlock returned block size, but now I can't allocate a block of that "
                   "size");
    }
    char line[64];
    std::snprintf(line, sizeof(line), "%9dK   %p\n", largest / 1024, held);
    writeHeapStatsLine(out, line);
    // The held block makes the next search find the next largest run elsewhere.
    dumpMemoryFragmentationReportRecursive(out, minimum);
    ourFree(held);
}

void printRevisionInfo(COutStream& out) {
    char revision[256];
    formatRevisionLine(revision, sizeof(revision));
    writeHeapStatsLine(out, revision);
}
