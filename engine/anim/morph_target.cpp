// Morph targets (see morph_target.h).
#include "engine/anim/morph_target.h"

#include "engine/files/stream/stream.h"
#include "engine/math/byte_order.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/memory/heap.h"

namespace {

// A target of more vertices than a packet's 16-bit indices reach cannot be valid.
constexpr int kMaxMorphVertices = 0x10000;

// Reads exactly the size of T, so the type of the field passed in decides how many bytes the
// stream advances; the byte order is converted in place afterwards.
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

// Drops the old records. A count of 0 leaves a null list, and the upper limit keeps the byte size
// within an int: 65536 x 52 is 3407872.
void CMorphTarget::setMorphCount(int count) {
    if (count < 0 || count > kMaxMorphVertices) {
        GTFO("CMorphTarget::setMorphCount - %d is not valid", count);
    }
    ourFree(vertexList);
    vertexList = nullptr;
    vertexCount = count;
    if (count > 0) {
        vertexList = static_cast<uint8_t*>(ourMalloc(count * kVertexBytes));
        if (!vertexList) {
            GTFO("CMorphTarget::setMorphCount - Out of memory allocating %d vertices", count);
        }
    }
}

void CMorphTarget::loadHeader(CInStream& stream) {
    readField(stream, index, "index");
    readField(stream, vertexChannel, "vertexChannel");
    // Read into a local so that vertexCount changes only together with the list, in setMorphCount.
    int32_t count = 0;
    readField(stream, count, "vertexCount");
    setMorphCount(count);
}

// Needs loadHeader or setMorphCount first to size the list. The records are kept in the file's
// byte order; 3 vertices take 156 bytes, and none leaves the stream untouched.
void CMorphTarget::loadData(CInStream& stream) {
    const int bytes = vertexCount * kVertexBytes;
    if (bytes > 0 && stream.read(vertexList, bytes) != bytes) {
        GTFO("CMorphTarget::loadData - unable to read %d vertices.", int(vertexCount));
    }
}
