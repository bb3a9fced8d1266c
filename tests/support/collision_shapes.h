// Collision test shapes and double-precision references: triangles with flags, grid floors,
// the twelve triangles of a box, seeded triangle soups, and closest-distance, ray and
// moving-sphere references computed in double to check the single-precision kernels against.
#pragma once

#include "engine/collision/collide_main.h"
#include "engine/collision/collide_primitive.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

// A triangle with its normal computed and the given flags (every edge and corner by default).
SCollisionTri makeTri(const CVector& a, const CVector& b, const CVector& c, uint32_t flags = kTriAllFlags);
// The same with edge vectors and the vertices' bounds, for the clipping toolkit.
SEdgeTri makeEdgeTri(const CVector& a, const CVector& b, const CVector& c, uint32_t flags = kTriAllFlags);

// An up-facing floor of cells × cells squares of the given size from (x0, y, z0) along +x and
// +z, two triangles a square, every triangle with the given flags.
std::vector<SCollisionTri> gridFloor(float x0, float y, float z0, int cells, float size, uint32_t flags);
// The twelve outward triangles of a box, in the order of kBoxTri.
std::vector<SCollisionTri> boxTriangles(const CBoundingBox3D& box, uint32_t flags = kTriAllFlags);
// count well-formed triangles (no edge shorter than a tenth of the extent) inside ±extent.
std::vector<SCollisionTri> triangleSoup(uint32_t seed, int count, float extent);

CVector randomPoint(std::mt19937& rng, float extent);
CVector randomUnit(std::mt19937& rng);

// A contact query with a 12-entry result list of its own.
struct ContactListQuery {
    CCollisionInfo q;
    SCollisionResult list[12];
    ContactListQuery();
};

// ---- Double-precision references ----------------------------------------------------------

struct DVec {
    double x, y, z;
};
DVec toD(const CVector& v);

// Squared distances.
double refSegSegDist2(const CVector& p0, const CVector& d0, const CVector& p1, const CVector& d1);
double refPointTriDist2(const SCollisionTri& tri, const CVector& p);
double refSegTriDist2(const SCollisionTri& tri, const CVector& p, const CVector& d);
double refPointCircleDist2(const CVector& centre, const CVector& axis, double radius, const CVector& p);
// Minimum over the segment by dense sampling and refinement (the circle distance has no closed
// form); accurate to about 1e-9 of the squared distance for the sizes the tests use.
double refSegCircleDist2(const CVector& centre, const CVector& axis, double radius, const CVector& p, const CVector& d);

// The fraction of delta at which a ray from start meets the triangle from its front side.
std::optional<double> refRayTriangle(const CVector& start, const CVector& delta, const SCollisionTri& tri);
// First time in [0, 1] at which a sphere moving by d touches a still sphere (0 when they
// overlap at the start).
std::optional<double> refMovingSphereSphere(const CVector& c, double r, const CVector& d, const CVector& p, double R);
// First time in [0, 1] at which a sphere moving by d touches a triangle (face, edges and
// corners); the sphere starts clear of it.
std::optional<double> refMovingSphereTriangle(const CVector& c, double r, const CVector& d, const SCollisionTri& tri);
// First time in [0, 1] at which a sphere moving by d touches the side wall of the still tube
// from a with axis vector axis and radius R (the ends excluded).
std::optional<double> refMovingSphereTubeWall(const CVector& c, double r, const CVector& d, const CVector& a,
                                              const CVector& axis, double R);
