// Scratch memory, the memory fragmentation report and the revision line for reports. The
// scratch stack is a fixed 24 KB of engine memory for large temporary buffers of deep routines,
// pushed and popped in strict last-in, first-out order; a 16-byte guard behind every block
// catches overruns when the block is popped. The fragmentation report lists the blocks the MEM1
// heap could hand out one after another, largest first.
#pragma once

#include <new>
#include <utility>

class COutStream;

constexpr int kScratchMemorySize = 0x6000; // the stack's capacity in bytes
constexpr unsigned kScratchGuardWord = 0xDEADBEEF;

extern void* gScratchMemoryAlloc;    // the block taken from the MEM1 heap, null when none
extern char* gScratchMemory;         // the stack's base (16-aligned), null when none
extern char* gScratchMemoryStackPtr; // the top: the next push starts here

// Started and stopped with the low-level systems. No memory for the stack is a fatal stop.
void initScratchMemory();
void killScratchMemory();

// A 16-aligned block of `size` bytes. The caller's file and line are for the debugger only.
// A push beyond the capacity (or on a stack that is not started) is a fatal stop.
void* pushScratchMemoryFunction(int size, const char* file, int line);
// Releases the most recent block; `size` is the one given to its push. A pop below the base
// and a damaged guard are fatal stops.
void popScratchMemoryFunction(int size, const char* file, int line);

// The largest block ourMalloc could serve now (MEM1), to 1 KB, searching upwards from
// `minimum`; 0 when not even that fits.
int getLargestAvailableMemoryBlock(int minimum);

// Writes the header, one "%9dK   %p" line per block that could be taken in turn while at
// least `minimum` bytes remain, and the footer. Every block taken is freed again.
void dumpMemoryFragmentationReport(COutStream& out, int minimum);
void dumpMemoryFragmentationReportRecursive(COutStream& out, int minimum);

// Writes the build's revision line.
void printRevisionInfo(COutStream& out);

// A T on the scratch stack for the lifetime of the helper: pushed and constructed with the
// helper, destroyed and popped with it, so helpers in nested scopes pop in reverse order.
template <class T> class CScratchLocalCleanupHelper {
  public:
    template <class... Args> explicit CScratchLocalCleanupHelper(Args&&... args);
    ~CScratchLocalCleanupHelper();
    CScratchLocalCleanupHelper(const CScratchLocalCleanupHelper&) = delete;
    CScratchLocalCleanupHelper& operator=(const CScratchLocalCleanupHelper&) = delete;

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }

  private:
    T* mObject;
};

template <class T>
template <class... Args>
CScratchLocalCleanupHelper<T>::CScratchLocalCleanupHelper(Args&&... args)
    : mObject(new (pushScratchMemoryFunction(int(sizeof(T)), __FILE__, __LINE__)) T(std::forward<Args>(args)...)) {}

template <class T> CScratchLocalCleanupHelper<T>::~CScratchLocalCleanupHelper() {
    mObject->~T();
    popScratchMemoryFunction(int(sizeof(T)), __FILE__, __LINE__);
}
