// Writes display lists in the GPU layer's command format (big-endian counts, indices and
// direct values) and vertex arrays in host order, for tests that draw through display lists.
#pragma once

#include <cstdint>
#include <vector>

class CDisplayListWriter {
  public:
    void nop() { mBytes.push_back(0x00); }
    void invalidateVertexCache() { mBytes.push_back(0x48); }
    void call(const void* list, uint32_t bytes); // the list's address must fit 32 bits
    // A draw command: primitive (0x80 quads ... 0xB8 points) OR the vertex format, then the count.
    void begin(uint8_t primitive, uint8_t format, uint16_t vertexCount);
    void u8(uint8_t v) { mBytes.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void f32(float v);
    // Pads with nops to a multiple of 32 bytes, as lists handed to the GPU are.
    void pad32();
    const std::vector<uint8_t>& bytes() const { return mBytes; }

  private:
    std::vector<uint8_t> mBytes;
};

// A host-order vertex array of floats or bytes, element by element.
class CVertexArrayWriter {
  public:
    void f32(float v);
    void u8(uint8_t v) { mBytes.push_back(v); }
    const std::vector<uint8_t>& bytes() const { return mBytes; }

  private:
    std::vector<uint8_t> mBytes;
};
