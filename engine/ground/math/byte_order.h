// Byte order of file fields. The console that wrote the engine's assets was big-endian; its
// readers swap each field after reading (`SwapBytes`, a swapping `FixBytes`), so those fields
// are little-endian in the files. Other files (the UI library's, the save file, the banner, the
// block-sorting codec's words) and single fields kept "in the console's order" are big-endian.
//
// Every function here turns a field from its FILE order into the HOST order, in place:
//   SwapBytes(v), FixBytes<T>(v)      little-endian file data  -> host order
//   SwapBytesBE(v), FixBytesBE<T>(v)  big-endian file data     -> host order
// On this little-endian host the little-endian forms leave data unchanged and the big-endian
// forms reverse the bytes. The same calls turn host values back into file order for writers
// (each conversion is its own inverse).
//
// The math types add their own overloads and `FixBytes` specialisations in their headers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Unconditional reversal of one 16- or 32-bit field.
inline uint16_t byteReverse16(uint16_t v) {
    return uint16_t((v >> 8) | (v << 8));
}
inline uint32_t byteReverse32(uint32_t v) {
    return __builtin_bswap32(v);
}

namespace byte_order_detail {
constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

template <typename T> inline void reverseInPlace(T& v) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4, "16- and 32-bit fields only");
    if constexpr (sizeof(T) == 2) {
        uint16_t bits;
        std::memcpy(&bits, &v, 2);
        bits = byteReverse16(bits);
        std::memcpy(&v, &bits, 2);
    } else {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        bits = byteReverse32(bits);
        std::memcpy(&v, &bits, 4);
    }
}
template <typename T> inline void fromLittle(T& v) {
    if constexpr (!kHostIsLittleEndian)
        reverseInPlace(v);
}
template <typename T> inline void fromBig(T& v) {
    if constexpr (kHostIsLittleEndian)
        reverseInPlace(v);
}
template <typename> inline constexpr bool kAlwaysFalse = false;
} // namespace byte_order_detail

// Little-endian file field -> host order.
inline void SwapBytes(int16_t& v) {
    byte_order_detail::fromLittle(v);
}
inline void SwapBytes(uint16_t& v) {
    byte_order_detail::fromLittle(v);
}
inline void SwapBytes(int32_t& v) {
    byte_order_detail::fromLittle(v);
}
inline void SwapBytes(uint32_t& v) {
    byte_order_detail::fromLittle(v);
}
inline void SwapBytes(float& v) {
    byte_order_detail::fromLittle(v);
}

// Big-endian file field -> host order.
inline void SwapBytesBE(int16_t& v) {
    byte_order_detail::fromBig(v);
}
inline void SwapBytesBE(uint16_t& v) {
    byte_order_detail::fromBig(v);
}
inline void SwapBytesBE(int32_t& v) {
    byte_order_detail::fromBig(v);
}
inline void SwapBytesBE(uint32_t& v) {
    byte_order_detail::fromBig(v);
}
inline void SwapBytesBE(float& v) {
    byte_order_detail::fromBig(v);
}

// Readers call these with the field type spelled out (`FixBytes<int>(count)`) or deduced. A
// type without a specialisation fails to compile rather than silently staying unconverted.
template <typename T> inline void FixBytes(T&) {
    static_assert(byte_order_detail::kAlwaysFalse<T>, "FixBytes: no conversion for this type");
}
template <typename T> inline void FixBytesBE(T&) {
    static_assert(byte_order_detail::kAlwaysFalse<T>, "FixBytesBE: no conversion for this type");
}

template <> inline void FixBytes<int16_t>(int16_t& v) {
    SwapBytes(v);
}
template <> inline void FixBytes<uint16_t>(uint16_t& v) {
    SwapBytes(v);
}
template <> inline void FixBytes<int32_t>(int32_t& v) {
    SwapBytes(v);
}
template <> inline void FixBytes<uint32_t>(uint32_t& v) {
    SwapBytes(v);
}
template <> inline void FixBytes<float>(float& v) {
    SwapBytes(v);
}

template <> inline void FixBytesBE<int16_t>(int16_t& v) {
    SwapBytesBE(v);
}
template <> inline void FixBytesBE<uint16_t>(uint16_t& v) {
    SwapBytesBE(v);
}
template <> inline void FixBytesBE<int32_t>(int32_t& v) {
    SwapBytesBE(v);
}
template <> inline void FixBytesBE<uint32_t>(uint32_t& v) {
    SwapBytesBE(v);
}
template <> inline void FixBytesBE<float>(float& v) {
    SwapBytesBE(v);
}
