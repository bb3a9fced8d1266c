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

class CBoundingVolumeTree {
  public:
    CBoundingVolumeNode* root; // first field: the query reaches the root through it
};

class CCollisionMesh {
  public:
    CBoundingVolumeTree* tree; // first field
};
