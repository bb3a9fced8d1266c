// Shared internals of the script machine's source files.
#pragma once

#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/remote_heap.h"

#include <cstdint>
#include <cstring>

extern CRemoteHeap gKelvoCodeHeap; // word offsets 1..0xFFFF in code memory
extern CRemoteHeap gKelvoDataHeap; // byte offsets 4..16383 in data memory
extern float gKelvoZeroTimeSlice;  // the time slice gTimeSlice shows when no thread is current
// The interpreter's work cells, one per operand position: they hold immediates and the
// constants of the zero and one modes, so a write through those operands never changes a
// constant. Shared by all threads.
extern uint8_t gKelvoWorkCells[3][16];

// The name without directory and extension, cut to fit `size`.
void kelvoBaseName(const char* path, char* out, int size);

// Unaligned-safe 32-bit access to script memory.
inline int32_t kelvoLoad32(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void kelvoStore32(void* p, int32_t v) {
    std::memcpy(p, &v, 4);
}
inline float kelvoLoadFloat(const void* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void kelvoStoreFloat(void* p, float v) {
    std::memcpy(p, &v, 4);
}

// Begin and end profiling events around a scope.
using KelvoProfileScope = ProfileScope;

extern ProfileTag gKelvoCallNativeTag;
