// Collision meshes (see collision_mesh.h).
#include "engine/collision/collision_mesh.h"

#include "engine/files/stream/stream.h"
#include "engine/files/strings/kstring.h"
#include "engine/math/byte_order.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/memory/heap.h"
#include "engine/world/bounding_volume.h"

#include <cstring>
#include <new>

namespace {

const char* const kRecord = "CCollisionMesh::loadBinary";

void readExactly(CInStream& stream, void* out, int bytes) {
    if (bytes > 0 && stream.read(out, bytes) != bytes) {
        GTFO("%s - short read", kRecord);
    }
}

int32_t readWord(CInStream& stream) {
    int32_t w;
    readExactly(stream, &w, 4);
    SwapBytes(w);
    return w;
}

void skipBytes(CInStream& stream, int64_t bytes) {
    uint8_t chunk[256];
    while (bytes > 0) {
        const int n = bytes > int64_t(sizeof(chunk)) ? int(sizeof(chunk)) : int(bytes);
        readExactly(stream, chunk, n);
        bytes -= n;
    }
}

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
    const int32_t version = readWord(stream);
    if (version != kCollisionMeshVersion) {
        GTFO("CCollisionMesh::loadBinary - Bad version %d must be %d", version, kCollisionMeshVersion);
    }
    groundType = readWord(stream);
    const int32_t V = readWord(stream);
    const int32_t T = readWord(stream);
    if (vertexCount == 0) {
        allocMemory(V, T);
    } else if (V != vertexCount || T != triangleCount) {
        // Reading other counts into the arrays in place would run past them.
        GTFO("%s - counts %d, %d do not match the mesh's %d, %d", kRecord, V, T, int(vertexCount), int(triangleCount));
    }
    if (vertexCount >= 1) {
        readExactly(stream, vertices, 12 * V);
        readExactly(stream, triangles, 6 * T);
        readExactly(stream, triangleBytes, T);
        String treeError;
        if (!tree->loadBinary(stream, nullptr, &treeError)) {
            // A damaged tree would leave the mesh unqueryable: stop like the mesh's own records.
            GTFO("%s - %s", kRecord, static_cast<const char*>(treeError));
        }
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
        skipBytes(stream, 12 * int64_t(V > 0 ? V : 0) + 7 * int64_t(T > 0 ? T : 0));
    }
    box.empty();
    for (int i = 0; i < vertexCount; ++i) {
        box.add(vertices[i]);
    }
}
