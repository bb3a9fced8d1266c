// Engine addresses in 32-bit words. Script words, argument blocks, handle tables and packed
// tables keep pointers in 32 bits, as the console did. Engine memory, statics and code lie
// below 4 GB on this host, so the real address fits; this one checked helper converts, and
// stops the program if an address does not fit (memory from outside the engine heaps).
#pragma once

#include <cstdint>

// The word for `p`; null gives 0. Fatal stop "Address %p does not fit in 32 bits".
inline uint32_t addressToWord(const void* p);
// The stop itself, out of line.
[[noreturn]] void addressDoesNotFitWord(const void* p);

// The address a word holds; 0 gives null.
inline void* wordToAddress(uint32_t word) {
    return reinterpret_cast<void*>(uintptr_t(word));
}

template <class T> inline T* wordToPointer(uint32_t word) {
    return static_cast<T*>(wordToAddress(word));
}

inline uint32_t addressToWord(const void* p) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (__builtin_expect(address > 0xFFFFFFFFu, 0)) {
        addressDoesNotFitWord(p);
    }
    return uint32_t(address);
}
