// Collision meshes (see collision_mesh.h).
#include "engine/collision/collision_mesh.h"

#include "engine/collision/bounding_volume.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Owns a triangle mesh's arrays and bounding tree and fills them from a binary block. Loading
// reads the counts, sizes an empty mesh or insists on the same counts for a filled one, then reads
// vertices, triangles, triangle bytes and the tree in stream order. Numbers in the arrays are
// byte-swapped and indices checked afterwards, and the box is rebuilt last from the final
// vertices.
const char* const kRecord = "CCollisionMesh::loadBinary";

constexpr int kVertexRecordSize = 12;
constexpr int kTriangleRecordSize = 7; // three 16-bit corners and the byte beside them

} // namespace

CCollisionMesh::~CCollisionMesh() {
    freeMemory();
}

void CCollisionMesh::freeMemory() {
    delete tree;
    tree = nullptr;
    ourFree(vertices);
    ourFree(triangles);
    ourFree(triangleBytes);
    vertices = nullptr;
    triangles = nullptr;
    triangleBytes = nullptr;
    vertexCount = 0;
    triangleCount = 0;
    box.empty();
}

// Always frees first, so old contents are lost even when the new counts are below 1. vertexCount
// and triangleCount are set only once every allocation has succeeded.
void CCollisionMesh::allocMemory(int V, int T) {
    freeMemory();
    if (V < 1 || T < 1) {
        return;
    }
    // Counts whose byte sizes would not fit an int cannot be real meshes.
    if (V > 0x7FFFFFFF / 12 || T > 0x7FFFFFFF / 6) {
        GTFO("CModel::allocCollisionMemory - Out of memory");
    }
    tree = new (std::nothrow) CBoundingVolumeTree;
    vertices = static_cast<CVector*>(ourMalloc(V * int(sizeof(CVector))));
    triangles = static_cast<uint16_t*>(ourMalloc(6 * T));
    triangleBytes = static_cast<uint8_t*>(ourMalloc(T));
    if (!tree || !vertices || !triangles || !triangleBytes) {
        GTFO("CModel::allocCollisionMemory - Out of memory");
    }
    vertexCount = V;
    triangleCount = T;
    std::memset(triangleBytes, 255, size_t(T));
}

void CCollisionMesh::loadBinary(CInStream& stream) {
    CSetReader in(stream);
    const int32_t version = in.i32();
    in.stopIfFailed(kRecord, nullptr);
    if (version != kCollisionMeshVersion) {
        GTFO("CCollisionMesh::loadBinary - Bad version %d must be %d", version, kCollisionMeshVersion);
    }
    groundType = in.i32();
    // Both counts are held to what the rest of the stream can hold before anything is sized.
    const int V = in.count("collision mesh vertex", 0x7FFFFFFF / kVertexRecordSize, kVertexRecordSize);
    const int32_t triangleWord = in.i32();
    // Taken after both counts are read, so it covers the arrays and what follows. With 1000 bytes
    // left and 20 vertices, 1000 - 240 = 760 bytes allow at most 108 triangles. A negative value
    // gives no size to go by, and the limit then only keeps the byte count within an int.
    const int left = in.remaining();
    const int triangleLimit =
        left < 0 ? 0x7FFFFFFF / kTriangleRecordSize : std::max(0, left - V * kVertexRecordSize) / kTriangleRecordSize;
    const int T = in.checkCount("collision mesh triangle", triangleWord, triangleLimit);
    in.stopIfFailed(kRecord, nullptr);
    if (vertexCount == 0) {
        allocMemory(V, T);
    } else if (V != vertexCount || T != triangleCount) {
        // Reading other counts into the arrays in place would run past them.
        GTFO("%s - counts %d, %d do not match the mesh's %d, %d", kRecord, V, T, int(vertexCount), int(triangleCount));
    }
    if (vertexCount >= 1) {
        in.bytes(vertices, kVertexRecordSize * V);
        in.bytes(triangles, 6 * T);
        in.bytes(triangleBytes, T);
        in.stopIfFailed(kRecord, nullptr);
        String treeError;
        if (!tree->loadBinary(stream, nullptr, &treeError)) {
            // A damaged tree would leave the mesh unqueryable: stop like the mesh's own records.
            GTFO("%s - %s", kRecord, static_cast<const char*>(treeError));
        }
        // Until this loop the vertices are still in stream byte order; box.add below needs them
        // swapped.
        for (int i = 0; i < V; ++i) {
            SwapBytes(vertices[i].x);
            SwapBytes(vertices[i].y);
            SwapBytes(vertices[i].z);
        }
        for (int i = 0; i < 3 * T; ++i) {
            SwapBytes(triangles[i]);
            if (triangles[i] >= V) {
                GTFO("%s - triangle %d names vertex %d of %d", kRecord, i / 3, triangles[i], V);
            }
        }
    } else {
        // Reached when either count is below 1, so the mesh stayed empty. The other array may
        // still be in the stream: 5 vertices and no triangles skip 60 bytes. No tree is read in
        // this case.
        in.skip(kVertexRecordSize * V + kTriangleRecordSize * T);
        in.stopIfFailed(kRecord, nullptr);
    }
    // Reading in place keeps the old box, which adding points alone could not shrink.
    box.empty();
    for (int i = 0; i < vertexCount; ++i) {
        box.add(vertices[i]);
    }
}
