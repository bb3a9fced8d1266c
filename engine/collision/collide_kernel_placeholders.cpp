// Kernels of the box, hull and GJK sources that the mesh and penetration entry points call.
#include "engine/collision/collide_gjk.h"
#include "engine/collision/collide_main.h"

// Answers false to hull tests against a plane, hull, box, sphere or capsule, and to the
// mesh-against-mesh query of CCollide_GJK. The parameters are unnamed, so no shape is read and the
// three float outputs keep whatever the caller put there; read them only after true.
bool CCollisionInfo::convexHullPenetratePlane(const SCollisionConvexHull&, const CVector&, float) {
    return false;
}
bool CCollisionInfo::convexHullPenetrateConvexHull(const SCollisionConvexHull&, const SCollisionConvexHull&) {
    return false;
}
bool CCollisionInfo::convexHullPenetrateBox(const SCollisionConvexHull&, const SCollisionBox&) {
    return false;
}
bool CCollisionInfo::convexHullPenetrateSphere(const SCollisionConvexHull&, const SCollisionSphere&) {
    return false;
}
bool CCollisionInfo::convexHullPenetrateCapsule(const SCollisionConvexHull&, const SCollisionCapsule&) {
    return false;
}
CCollide_GJK::CCollide_GJK() {}
bool CCollide_GJK::penetrate(float*, float*, float*, const SCollisionCollideMesh*, const SCollisionCollideMesh*) {
    return false;
}
