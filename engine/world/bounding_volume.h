// Triangle trees over rooms and collision meshes, as far as the collision query reaches into
// them: the walks that hand a query's primitive to the triangles of the leaves it may touch.
// The node layout and the walks themselves belong to the room triangle tree; until it lands the
// walks visit nothing.
#pragma once

class CCollisionInfo;
class CVector;
class CBoundingBox3D;
class dxGeom;

class CBoundingVolumeNode {
  public:
    // Along the ray, testing the leaves' faces itself (one-sided when the query asks); records
    // a closer hit through the query and returns true when it did.
    bool raytrace(CCollisionInfo* query, const CVector& start, const CVector& delta, float nearestTime);
    // The walks below hand the triangle lists of the leaves they reach to the query's list test.
    bool intersectSphere(CCollisionInfo* query, const CVector& centre, float radius);
    bool intersectMovingSphere(CCollisionInfo* query, const CVector& centre, float radius, const CVector& displacement);
    bool intersectParticle(CCollisionInfo* query);
    bool intersectAABB(CCollisionInfo* query, const CBoundingBox3D& box);

    // Frees the leaf-cache entry of the geom's cache slot, when it has one; nothing else.
    static void releaseGeom(dxGeom* geom);
};

class CInStream;
class CRoom;

// A triangle tree: its root and the one block that holds its nodes.
class CBoundingVolumeTree {
  public:
    CBoundingVolumeTree() = default;
    ~CBoundingVolumeTree();
    CBoundingVolumeTree(const CBoundingVolumeTree&) = delete;
    CBoundingVolumeTree& operator=(const CBoundingVolumeTree&) = delete;

    // Reads a tree block: version 3, the total size, then that many bytes of nodes in
    // pre-order. A size of 0 leaves the tree empty. `room` is null for model collision meshes.
    void loadBinary(CInStream& stream, CRoom* room);

    CBoundingVolumeNode* root = nullptr; // first field: the query reaches the root through it
    void* block = nullptr;
    int blockSize = 0;
    CRoom* room = nullptr;
};
