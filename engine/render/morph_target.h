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

    int getVertexCount() const { return vertexCount; }
    // The 10-byte header: int16 index, int32 vertex channel, int32 vertex count; sizes the list.
    bool loadHeader(CInStream& stream);
    // Vertex count x 52 bytes of vertex records, kept in the renderer's byte order.
    bool loadData(CInStream& stream);
    // A smaller count keeps the list as it is; a larger one grows it and zero-fills the new
    // records.
    void setMorphCount(int count);

    int16_t index = -1;
    int32_t vertexChannel = -1;
    uint8_t* vertexList = nullptr; // records from the engine heap, owned
    int32_t vertexCount = 0;
};
