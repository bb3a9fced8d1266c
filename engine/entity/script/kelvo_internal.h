// Shared internals of the script machine's source files.
#pragma once

#include "engine/entity/script/kelvo_range_heap.h"

#include <cstdint>
#include <cstring>

extern KelvoRangeHeap gKelvoCodeHeap;
extern KelvoRangeHeap gKelvoDataHeap;
extern float gKelvoZeroTimeSlice; // the time slice gTimeSlice shows when no thread is current

// The engine's case-insensitive symbol hash: h = ((h + c) * 314159821) mod 4294967291.
int kelvoSymbolHash(const char* text, int seed);
// The name without directory and extension, cut to fit `size`.
void kelvoBaseName(const char* path, char* out, int size);

// Unaligned-safe 32-bit access to script memory.
inline int32_t kelvoLoad32(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void kelvoStore32(void* p, int32_t v) { std::memcpy(p, &v, 4); }
inline float kelvoLoadFloat(const void* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void kelvoStoreFloat(void* p, float v) { std::memcpy(p, &v, 4); }
