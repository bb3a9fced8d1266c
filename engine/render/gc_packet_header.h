// The 32-byte header at the start of a GX packet's data block, in the console's byte order as
// the graphics processor reads it; the accessors return host values.
#pragma once

#include "engine/ground/math/byte_order.h"

#include <cstdint>
#include <cstring>

struct SGCPacketHeader {
    uint8_t bytes[32];

    uint32_t word(int offset) const {
        uint32_t v;
        std::memcpy(&v, bytes + offset, 4);
        SwapBytesBE(v);
        return v;
    }
    uint32_t displayListSize() const { return word(0); } // the list begins at offset 32
    uint32_t vertexFlags() const { return word(4); }
    uint32_t attributeArraysSize() const { return word(8); } // skinned packets
    uint8_t stride() const { return bytes[12]; }
    uint8_t positionFraction() const { return bytes[13]; }
    uint8_t texCoordFraction() const { return bytes[14]; }
    uint8_t indexKind() const { return bytes[15]; } // 1: 8-bit, 2: 16-bit, else inline data
    uint8_t formatKind() const { return bytes[16]; }
    uint8_t lightMapFraction() const { return bytes[18]; }
    uint8_t texCoord1Fraction() const { return bytes[19]; }
    uint8_t texCoord2Fraction() const { return bytes[20]; }
    uint8_t recordIndexStride() const { return bytes[21]; } // skinned packets
    uint8_t skinningGap() const { return bytes[22]; }       // skinned packets: 8-byte units

    // Sets the vertex arrays of an indexed packet (the header sits at the start of its data
    // block) and calls its display list; the render state is already set.
    void render() const;
};
static_assert(sizeof(SGCPacketHeader) == 32, "the packet header is 32 bytes");
