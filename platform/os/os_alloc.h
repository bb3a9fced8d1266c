// The console operating system's arena heaps, implemented on the host over the memory banks
// of os.h. The engine uses them once at start-up to carve its MEM1 heap out of the arena and
// leaves the rest (256 KB) to the platform libraries. Cells are 32-byte aligned with a 32-byte
// header; free cells are kept in address order and merge with their neighbours.
#pragma once

#include <cstdint>

typedef int OSHeapHandle; // index into the heap table, -1 for none

// Places a table for `maxHeaps` heaps at the start of the arena range and returns the new low
// end of the arena (past the table, rounded up to 32). Calling it again forgets every heap.
void* OSInitAlloc(void* arenaStart, void* arenaEnd, int maxHeaps);

// A heap over [start, end), both rounded inwards to 32; -1 when the table is full, the range
// is too small, or OSInitAlloc has not run.
OSHeapHandle OSCreateHeap(void* start, void* end);
void OSDestroyHeap(OSHeapHandle heap);

// Makes `heap` the current heap (the one OSAlloc uses) and returns the previous one.
OSHeapHandle OSSetCurrentHeap(OSHeapHandle heap);

// Walks the heap and returns the bytes its free cells can hand out (cell sizes less their
// headers), or -1 when the handle is bad or the heap is damaged.
long OSCheckHeap(OSHeapHandle heap);

// First fit; null when nothing fits or the handle is bad. Blocks are 32-byte aligned.
void* OSAllocFromHeap(OSHeapHandle heap, uint32_t size);
// Null is ignored.
void OSFreeToHeap(OSHeapHandle heap, void* ptr);

// The current heap's forms of the two calls.
void* OSAlloc(uint32_t size);
void OSFree(void* ptr);

// ---- Host allocations ---------------------------------------------------------------------
// Host libraries (the GL driver and its shader compiler, the PNG writer) are not the engine:
// what they allocate must not bend the engine heaps' figures and budgets. Global new serves
// them from the host's allocator while a host-allocation scope is open on the calling thread,
// and always on threads the program did not start itself (the driver's workers). Delete tells
// the two apart by address: engine blocks lie in the banks.
class OSHostAllocScope {
  public:
    OSHostAllocScope();
    ~OSHostAllocScope();
    OSHostAllocScope(const OSHostAllocScope&) = delete;
    OSHostAllocScope& operator=(const OSHostAllocScope&) = delete;
};
// True when global new on this thread should use the host's allocator.
bool OSHostAllocationActive();
// Marks the calling thread as one of the program's own (the main thread is one already).
void OSMarkEngineThread();
// True for addresses inside the two memory banks.
bool OSIsBankAddress(const void* p);
