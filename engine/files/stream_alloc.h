// Where the streams take their blocks from. One place, so that the buffers of every stream
// come from the same heap and owned blocks handed between streams are freed by the same one.
#pragma once

#include <cstdlib>

inline void* streamAlloc(int size) {
    return size > 0 ? std::malloc(size_t(size)) : nullptr;
}
inline void* streamRealloc(void* block, int size) {
    return std::realloc(block, size_t(size));
}
inline void streamFree(void* block) {
    std::free(block);
}
