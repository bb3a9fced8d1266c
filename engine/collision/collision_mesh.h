// Collision meshes: the triangle meshes a model carries for collision queries and physical
// geoms, each with its triangle tree, box and ground type.
#pragma once

#include "engine/ground/math/bbox.h"

#include <cstdint>

class CBoundingVolumeTree;
class CInStream;

constexpr int kCollisionMeshVersion = 6;

class CCollisionMesh {
  public:
    CCollisionMesh() = default;
    ~CCollisionMesh();
    CCollisionMesh(const CCollisionMesh&) = delete;
    CCollisionMesh& operator=(const CCollisionMesh&) = delete;

    // Frees the mesh; counts below 1 leave it empty, otherwise the tree and arrays are made and
    // every triangle byte is 255.
    void allocMemory(int vertexCount, int triangleCount);
    void freeMemory(); // the ground type stays
    // Reads one block. A mesh that already has geometry is read again in place: the block must
    // have the same counts. Triangle indices must name vertices of the mesh.
    void loadBinary(CInStream& stream);

    CBoundingVolumeTree* tree = nullptr; // first field: the collision query reaches it
    int32_t vertexCount = 0;
    CVector* vertices = nullptr;
    int32_t triangleCount = 0;
    uint16_t* triangles = nullptr; // three vertex indices a triangle
    uint8_t* triangleBytes = nullptr;
    CBoundingBox3D box;
    int32_t groundType = 0;
};
