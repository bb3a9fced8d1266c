// Writes skinned render packets as the back end reads them: a 32-byte big-endian header, a
// big-endian display list of one nop and one triangle command over indexed vertex records, the
// attribute arrays in host order, a gap, and the big-endian skinning records.
#pragma once

#include <cstdint>
#include <vector>

struct SSkinInfluence {
    int bone;
    float weight;
};
struct SSkinnedVertex {
    float position[3];
    float normal[3];
    std::vector<SSkinInfluence> influences; // 1 to 4
    int16_t s, t;                           // texture coordinate 0, 10 fraction bits
    uint16_t color0;                        // RGBA4, when the flags carry colour 0
};
struct SSkinnedPacket {
    std::vector<SSkinnedVertex> vertices;
    std::vector<uint16_t> triangles; // three vertex numbers a triangle
    int positionFraction = 8;
    uint32_t vertexFlags = 0x8; // normal; add 1 << 18 for colour 0
    bool index16 = false;
    int gapUnits = 1; // 8-byte units between the arrays and the skinning records
};

// The packet's bytes (pad the copy the GPU reads to 32-byte alignment yourself).
std::vector<uint8_t> writeSkinnedPacket(const SSkinnedPacket& packet);
