// The fast string heap: the 64 KB pool `String::fastMemoryPool` carved by a remote heap into
// reference-counted blocks (a 32-bit count, the characters, the NUL). The pool's first four
// bytes stay outside the heap so that the fast empty string is the pool's first byte. One
// operating-system mutex, created on first use, guards every allocation and free; counts and
// string pointers change without it (strings are main-thread work).
#pragma once

class CRemoteHeap;

constexpr int kFastHeapAlignment = 4;
constexpr int kFastHeapMaxBlocks = 2048;
constexpr int kFastAllocWarningLength = 2048; // longer fast allocations are logged as suspect

extern bool heapInitialized; // set once the heap is set up

// The heap over the pool, for statistics and tests.
const CRemoteHeap& getFastStringHeap();
// The reference count of a fast block, by its string pointer.
int getFastRefCount(const char* p);
