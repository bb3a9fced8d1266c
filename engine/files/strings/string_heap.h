// The fast string heap: the 64 KB pool `String::fastMemoryPool` carved by a remote heap into
// reference-counted blocks (a 32-bit count, the characters, the NUL). The pool's first four
// bytes stay outside the heap so that the fast empty string is the pool's first byte. One
// operating-system mutex, created on first use, guards every allocation and free; counts and
// string pointers change without it (strings are main-thread work).
#pragma once

#include "engine/files/strings/kstring.h"

#include <cstdint>

class CRemoteHeap;

constexpr int kFastHeapAlignment = 4;
constexpr int kFastHeapMaxBlocks = 2048;
constexpr int kFastAllocWarningLength = 2048; // longer fast allocations are logged as suspect

extern bool heapInitialized; // set once the heap is set up

// The heap over the pool, for statistics and tests.
const CRemoteHeap& getFastStringHeap();
// The reference count of a fast block, by its string pointer.
int getFastRefCount(const char* p);
// Whether `p` is the characters of a live fast block or the fast empty string: what a string
// pointer handed in from outside must be before it is read or released as a fast string.
inline bool isLiveFastString(const char* p);

// One bit per possible block start (every 4 bytes of the pool), set while the block is in use.
extern uint8_t gFastStringLiveBlocks[];

inline bool isLiveFastString(const char* p) {
    if (p == String::fastEmptyString) {
        return true;
    }
    // Blocks start 4 bytes into the pool at the heap's alignment; the characters follow the count.
    const uintptr_t offset = uintptr_t(p) - uintptr_t(String::fastMemoryPool);
    if (offset < 8 || offset >= uintptr_t(String::kFastMemoryPoolSize) || offset % kFastHeapAlignment != 0) {
        return false;
    }
    const uintptr_t i = (offset - 4) / kFastHeapAlignment;
    return (gFastStringLiveBlocks[i >> 3] >> (i & 7)) & 1;
}
