// Display-list and vertex-array writers for tests (see display_list_writer.h).
#include "tools/content/display_list_writer.h"

#include <cstring>

// Builds command lists and vertex arrays by appending to a byte vector. List values wider than a
// byte are split high byte first down to u16, while array floats are copied in the host's order.
void CDisplayListWriter::call(const void* list, uint32_t bytes) {
    mBytes.push_back(0x40);
    u32(uint32_t(uintptr_t(list)));
    u32(bytes);
}

void CDisplayListWriter::begin(uint8_t primitive, uint8_t format, uint16_t vertexCount) {
    mBytes.push_back(uint8_t(primitive | (format & 7)));
    // Only the format's low three bits are kept: 0x80 with format 1 gives 0x81.
    u16(vertexCount);
}

void CDisplayListWriter::u16(uint16_t v) {
    mBytes.push_back(uint8_t(v >> 8));
    mBytes.push_back(uint8_t(v));
}

void CDisplayListWriter::u32(uint32_t v) {
    u16(uint16_t(v >> 16));
    u16(uint16_t(v));
}

void CDisplayListWriter::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void CDisplayListWriter::pad32() {
    while (mBytes.size() % 32 != 0) {
        nop();
    }
}

void CVertexArrayWriter::f32(float v) {
    size_t at = mBytes.size();
    mBytes.resize(at + 4);
    std::memcpy(&mBytes[at], &v, 4);
}
