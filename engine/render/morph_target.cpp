// Morph targets (see morph_target.h).
#include "engine/render/morph_target.h"

#include "engine/files/stream/stream.h"
#include "engine/math/byte_order.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/memory/heap.h"

#include <cstring>

namespace {

// A target of more vertices than a packet's 16-bit indices reach cannot be valid.
constexpr int kMaxMorphVertices = 0x10000;

template <typename T> void readField(CInStream& stream, T& out, const char* what) {
    if (stream.read(&out, int(sizeof(T))) != int(sizeof(T))) {
        GTFO("CMorphTarget::loadHeader - unable to read %s.", what);
    }
    SwapBytes(out);
}

} // namespace

CMorphTarget::~CMorphTarget() {
    ourFree(vertexList);
}

void CMorphTarget::setMorphCount(int count) {
    if (count < 0 || count > kMaxMorphVertices) {
        GTFO("CMorphTarget::setMorphCount - %d is not valid", count);
    }
    if (count > vertexCount) {
        void* grown = ourRealloc(vertexList, count * kVertexBytes);
        if (!grown) {
            GTFO("CMorphTarget::setMorphCount - Out of memory allocating %d vertices", count);
        }
        vertexList = static_cast<uint8_t*>(grown);
        std::memset(vertexList + vertexCount * kVertexBytes, 0, size_t(count - vertexCount) * kVertexBytes);
    }
    vertexCount = count;
}

bool CMorphTarget::loadHeader(CInStream& stream) {
    readField(stream, index, "index");
    readField(stream, vertexChannel, "vertexChannel");
    int32_t count = 0;
    readField(stream, count, "vertexCount");
    setMorphCount(count);
    return true;
}

bool CMorphTarget::loadData(CInStream& stream) {
    const int bytes = vertexCount * kVertexBytes;
    if (bytes > 0 && stream.read(vertexList, bytes) != bytes) {
        GTFO("CMorphTarget::loadData - unable to read vertexList.");
    }
    return true;
}
