// The morph target of a render packet: which vertex channel it moves and its vertex records.
// Only reading and ownership exist; blending belongs to the skinned-model renderer.
#pragma once

#include <cstdint>

class CInStream;

class CMorphTarget {
  public:
    static constexpr int kVertexBytes = 52; // one vertex record as the file stores it

    CMorphTarget() = default;
    ~CMorphTarget();
    CMorphTarget(const CMorphTarget&) = delete;
    CMorphTarget& operator=(const CMorphTarget&) = delete;

    // The 10-byte header: int16 index, int32 vertex channel, int32 vertex count; sizes the list.
    void loadHeader(CInStream& stream);
    // Vertex count x 52 bytes of vertex records.
    void loadData(CInStream& stream);
    void setMorphCount(int count);

    int16_t index = 0;
    int32_t vertexChannel = 0;
    uint8_t* vertexList = nullptr; // vertexCount records, owned
    int32_t vertexCount = 0;
};
