// Skinned packet writer (see skinned_packet_writer.h).
#include "tools/content/skinned_packet_writer.h"

#include "tools/content/display_list_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds one skinned packet as a byte vector. The display list and the attribute arrays go into
// buffers of their own first, because the header holds their sizes; the header is then filled by
// offset, and the list, arrays, gap and skinning records are appended in that order. The arrays
// and the skinning records follow the same vertex order, so one vertex number serves both.
void skinnedPutBE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    }
}
void skinnedPushBE16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(uint16_t(v) >> 8));
    out.push_back(uint8_t(v));
}
// Fixed point, rounded to nearest: 1.5 with 8 fraction bits gives 384. Callers store the low 16
// bits, so with 8 bits a value must lie from -128 to just under 128.
int packetQuantize(float v, int fraction) {
    return int(std::lround(v * float(1 << fraction)));
}

} // namespace

std::vector<uint8_t> writeSkinnedPacket(const SSkinnedPacket& packet) {
    const bool color0 = packet.vertexFlags & (1u << 18);
    const int indicesPerRecord = color0 ? 4 : 3; // position, normal, [colour 0], coordinates 0

    CDisplayListWriter list;
    list.nop();
    // The command counts vertices, not triangles: two triangles give 6. The count must fit in 16
    // bits.
    list.begin(0x90, 6, uint16_t(packet.triangles.size()));
    for (uint16_t v : packet.triangles) {
        // Every attribute uses the same vertex number, so it is repeated: vertex 5 without colour
        // becomes 05 05 05.
        for (int k = 0; k < indicesPerRecord; ++k) {
            if (packet.index16) {
                list.u16(v);
            } else {
                // Byte indices reach only vertices 0 to 255; larger meshes need index16.
                list.u8(uint8_t(v));
            }
        }
    }
    list.pad32();

    std::vector<uint8_t> arrays;
    for (const SSkinnedVertex& v : packet.vertices) {
        if (color0) {
            arrays.push_back(uint8_t(v.color0));
            arrays.push_back(uint8_t(v.color0 >> 8));
        }
        uint8_t st[4];
        std::memcpy(st, &v.s, 2);
        std::memcpy(st + 2, &v.t, 2);
        arrays.insert(arrays.end(), st, st + 4);
    }

    std::vector<uint8_t> out(32, 0);
    skinnedPutBE32(out, 0, uint32_t(list.bytes().size()));
    skinnedPutBE32(out, 4, packet.vertexFlags);
    skinnedPutBE32(out, 8, uint32_t(arrays.size()));
    // Bytes per vertex in the arrays, which must match the loop above: 2 of colour, if present,
    // and 4 of coordinates.
    out[12] = uint8_t(color0 ? 6 : 4);
    out[13] = uint8_t(packet.positionFraction);
    out[14] = 10;
    out[15] = packet.index16 ? 2 : 1;
    out[16] = 6;
    out[17] = 6;
    out[21] = uint8_t(indicesPerRecord);
    out[22] = uint8_t(packet.gapUnits);
    const std::vector<uint8_t>& listBytes = list.bytes();
    out.reserve(32 + listBytes.size() + arrays.size());
    for (uint8_t b : listBytes) {
        out.push_back(b);
    }
    for (uint8_t b : arrays) {
        out.push_back(b);
    }
    out.insert(out.end(), size_t(8 * packet.gapUnits), uint8_t(0xEE));
    for (const SSkinnedVertex& v : packet.vertices) {
        const int n = int(v.influences.size());
        // A record takes 13 + 3n bytes without padding, 19 for two influences, so this count is
        // what locates the next one.
        out.push_back(uint8_t(n == 4 ? 0 : n)); // any count outside 1..3 means four
        for (float p : v.position) {
            skinnedPushBE16(out, packetQuantize(p, packet.positionFraction));
        }
        for (const SSkinInfluence& i : v.influences) {
            skinnedPushBE16(out, packetQuantize(i.weight, packet.positionFraction));
        }
        for (float c : v.normal) {
            // A component of 1.0 scales to 32768, which would wrap to -32768 in 16 bits, hence the
            // cap; -1.0 fits as it is.
            skinnedPushBE16(out, std::min(32767, packetQuantize(c, 15)));
        }
        // Bones come after the normal, in the order of the weights above, which pairs them.
        for (const SSkinInfluence& i : v.influences) {
            out.push_back(uint8_t(i.bone));
        }
    }
    return out;
}
