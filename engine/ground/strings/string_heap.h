// The fast string heap: the 64 KB pool `String::fastMemoryPool` carved by a remote heap into
// reference-counted blocks (a 32-bit count, the characters, the NUL). The pool's first four
// bytes stay outside the heap so that the fast empty string is the pool's first byte. One
// operating-system mutex, created on first use, guards every allocation and free; counts and
// string pointers change without it (strings are main-thread work). The lock is biased to the
// first thread that takes it, which passes without the mutex until another thread takes it.
#pragma once

#include "engine/ground/strings/kstring.h"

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

// The length of a live fast block's characters where the code that wrote them recorded it,
// so that it need not be measured again; -1 when it did not (every new block starts so).
// The characters of a fast block never change once written: the length stays true.
inline int fastStringLength(const char* p);
inline void setFastStringLength(const char* p, int length);
extern uint16_t gFastStringLengths[]; // length + 1 per possible block start, 0 when unknown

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

inline int fastStringLength(const char* p) {
    const uintptr_t offset = uintptr_t(p) - uintptr_t(String::fastMemoryPool);
    if (offset < 8 || offset >= uintptr_t(String::kFastMemoryPoolSize)) {
        return -1;
    }
    return int(gFastStringLengths[(offset - 4) / kFastHeapAlignment]) - 1;
}

inline void setFastStringLength(const char* p, int length) {
    const uintptr_t offset = uintptr_t(p) - uintptr_t(String::fastMemoryPool);
    if (offset >= 8 && offset < uintptr_t(String::kFastMemoryPoolSize) && length >= 0 && length < 0xFFFF) {
        gFastStringLengths[(offset - 4) / kFastHeapAlignment] = uint16_t(length + 1);
    }
}
