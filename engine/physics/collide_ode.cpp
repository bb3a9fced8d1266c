// Set-ups of the rigid-body layer's primitives: geoms, boxes, capsules, cylinders and hulls.
#include "engine/collision/collide_main.h"
#include "engine/physics/geom.h"

namespace {

// The geom's bounds come as a min and max pair per axis (x at 0 and 1, y at 2 and 3, z at 4 and
// 5), so the even entries form the min corner and the odd ones the max.
void boxFromGeom(CBoundingBox3D& box, dxGeom* geom) {
    const float* b = GeomGetAABB(geom);
    box.min = CVector(b[0], b[2], b[4]);
    box.max = CVector(b[1], b[3], b[5]);
}

} // namespace

// The hull is set only when the geom hands back its vertices, faces and edges, each with a nonzero
// count; otherwise hull keeps what it held before.
void SCollisionInfoODE::setHullFromGeom(dxGeom* geom) {
    CVector* vertices = nullptr;
    int vertexCount = 0, faceCount = 0, edgeCount = 0;
    unsigned char(*faces)[16] = nullptr;
    SCollisionConvexHull::SEdge* edges = nullptr;
    CVector centre;
    GeomConvexGetParams(geom, &vertices, &vertexCount, &faces, &faceCount, &edges, &edgeCount, &centre);
    if (vertices && vertexCount && faces && faceCount && edges && edgeCount) {
        hull.setupConvexHull(centre, vertices, vertexCount, faces, faceCount, edges, edgeCount);
    }
}

// The geom's class picks the type tag and the matching shape member, which have to stay in step.
// The time range is left alone here, unlike in the CCollisionInfo set-ups below.
void SCollisionInfoODE::setupGeomODE(dxGeom* geom) {
    const float* pos = GeomGetPosition(geom);
    switch (GeomGetClass(geom)) {
    case eGeomSphere:
        setPrimitiveType(eCollisionPrimitiveSphereODE);
        sphere.setup(pos, GeomSphereGetRadius(geom));
        break;
    case eGeomBox: {
        float sides[3];
        GeomBoxGetLengths(geom, sides);
        setPrimitiveType(eCollisionPrimitiveBoxODE);
        box.setupODE(pos, GeomGetRotation(geom), sides);
        break;
    }
    case eGeomCapsule: {
        float radius, length;
        // The getter gives radius before length while setupODE takes length before radius; both
        // are floats, so a swap would compile unnoticed.
        GeomCapsuleGetParams(geom, &radius, &length);
        setPrimitiveType(eCollisionPrimitiveCapsule);
        capsule.setupODE(pos, GeomGetRotation(geom), length, radius);
        break;
    }
    case eGeomCylinder: {
        float radius, length;
        GeomCylinderGetParams(geom, &radius, &length, nullptr);
        setPrimitiveType(eCollisionPrimitiveCylinder);
        cylinder.setupODE(pos, GeomGetRotation(geom), length, radius);
        break;
    }
    case eGeomConvex:
        setPrimitiveType(eCollisionPrimitiveConvexHull);
        setHullFromGeom(geom);
        break;
    default:
        break;
    }
    // Outside the switch, so a class with no case, such as a plane, still refreshes queryBox while
    // the primitive type stays as it was.
    boxFromGeom(queryBox, geom);
}

bool CCollisionInfo::setupConvexHull(dxGeom* geom) {
    setPrimitiveType(eCollisionPrimitiveConvexHull);
    setHullFromGeom(geom);
    boxFromGeom(queryBox, geom);
    minTime = 0.0f;
    // The upper time is a literal here, not kCollisionNoHitTime as in the set-ups below, so
    // changing that constant leaves hull queries as they are.
    updateIntersectT(100000.0f);
    return true;
}

void CCollisionInfo::setupCapsuleODE(const float* centre, const float* R, float length, float radius) {
    setPrimitiveType(eCollisionPrimitiveCapsule);
    capsule.setupODE(centre, R, length, radius);
    minTime = 0.0f;
    updateIntersectT(kCollisionNoHitTime);
}

void CCollisionInfo::setupCylinderODE(const float* centre, const float* R, float length, float radius) {
    setPrimitiveType(eCollisionPrimitiveCylinder);
    cylinder.setupODE(centre, R, length, radius);
    minTime = 0.0f;
    updateIntersectT(kCollisionNoHitTime);
}

void CCollisionInfo::setupBoxODE(const float* centre, const float* R, const float* sides) {
    setPrimitiveType(eCollisionPrimitiveBoxODE);
    box.setupODE(centre, R, sides);
    minTime = 0.0f;
    updateIntersectT(kCollisionNoHitTime);
}

// Does the work of setupBoxODE and also records a displacement; motionHint and the displacement
// are both in place before updateIntersectT runs.
void CCollisionInfo::setupBoxHintODE(const float* centre, const float* R, const float* sides, float dx, float dy,
                                     float dz) {
    setPrimitiveType(eCollisionPrimitiveBoxODE);
    box.setupODE(centre, R, sides);
    motionHint = true;
    setDisplacement(CVector(dx, dy, dz));
    minTime = 0.0f;
    updateIntersectT(kCollisionNoHitTime);
}
