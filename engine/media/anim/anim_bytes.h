// Little-endian fields taken from bytes of skeletal asset records already read into memory (the
// file's order is the host's); unaligned reads are safe.
#pragma once

#include <cstdint>
#include <cstring>

inline int16_t animBytesI16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint16_t animBytesU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline int32_t animBytesI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float animBytesF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
