// Morph targets (see morph_target.h).
#include "engine/render/morph_target.h"

#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/memory/heap.h"

#include <cstring>

namespace {

// A target of more vertices than a packet's 16-bit indices reach cannot be valid.
constexpr int kMaxMorphVertices = 0x10000;

void stopIfShort(const CSetReader& in, const char* field) {
    if (in.failed()) {
        GTFO("CMorphTarget::loadHeader - unable to read %s.", field);
    }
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
    // The reader's failure is the stop of the field it failed in, in the header's own words.
    CSetReader in(stream);
    const int16_t targetIndex = in.i16();
    stopIfShort(in, "index");
    const int32_t channel = in.i32();
    stopIfShort(in, "vertexChannel");
    const int32_t count = in.i32();
    stopIfShort(in, "vertexCount");
    index = targetIndex;
    vertexChannel = channel;
    setMorphCount(count);
    return true;
}

bool CMorphTarget::loadData(CInStream& stream) {
    CSetReader in(stream);
    if (!in.bytes(vertexList, vertexCount * kVertexBytes)) {
        GTFO("CMorphTarget::loadData - unable to read vertexList.");
    }
    return true;
}
