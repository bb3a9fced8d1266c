// The rigid-body geom as the collision queries read it: its class, pose, world box and shape
// parameters, reached through the getters below. The world, bodies and spaces that own geoms
// come later; until then a geom is this plain record that its maker fills.
#pragma once

#include "engine/collision/collide_primitive.h"
#include "engine/math/vector.h"

// Geom classes as GeomGetClass reports them.
enum EGeomClass : int {
    eGeomSphere = 0,
    eGeomBox = 1,
    eGeomCapsule = 2,
    eGeomCylinder = 3,
    eGeomConvex = 4,
    eGeomPlane = 5,
    eGeomSet = 6,
};

struct dxGeom {
    int geomClass = eGeomSphere;
    float pos[3] = {0.0f, 0.0f, 0.0f};
    // Three rows of four floats; column c is a local axis: (R[c], R[4 + c], R[8 + c]).
    float R[12] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    // World box: min x, max x, min y, max y, min z, max z.
    float aabb[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float length = 0.0f;                 // capsule and cylinder axis length
    float sides[3] = {0.0f, 0.0f, 0.0f}; // box full side lengths
    CVector* convexVertices = nullptr;   // the convex geom's own arrays
    int convexVertexCount = 0;
    unsigned char (*convexFaces)[16] = nullptr;
    int convexFaceCount = 0;
    SCollisionConvexHull::SEdge* convexEdges = nullptr;
    int convexEdgeCount = 0;
    CVector convexCentre{0.0f, 0.0f, 0.0f};
};

int GeomGetClass(dxGeom* geom);
const float* GeomGetPosition(dxGeom* geom);
const float* GeomGetRotation(dxGeom* geom);
// The world box, six floats: min x, max x, min y, max y, min z, max z.
const float* GeomGetAABB(dxGeom* geom);
float GeomSphereGetRadius(dxGeom* geom);
void GeomBoxGetLengths(dxGeom* geom, float* lengths);
void GeomCapsuleGetParams(dxGeom* geom, float* radius, float* length);
// other may be null.
void GeomCylinderGetParams(dxGeom* geom, float* radius, float* length, dxGeom** other);
void GeomConvexGetParams(dxGeom* geom, CVector** vertices, int* vertexCount, unsigned char (**faces)[16],
                         int* faceCount, SCollisionConvexHull::SEdge** edges, int* edgeCount, CVector* centre);
