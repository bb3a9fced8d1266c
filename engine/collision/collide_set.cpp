// The query's type filter, and the entry points through which worlds, trees, meshes, actors and
// the rigid-body layer hand geometry to a query: each picks the kernel of the primitive's kind
// once, with the cheap rejection tests that let callers skip whole objects. The actor filters
// read actors, so they are defined above, with the actors (engine/actors/actor_query_filter.cpp).
#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_gjk.h"
#include "engine/collision/collide_main.h"
#include "engine/collision/collide_tri_lanes.h"
#include "engine/collision/collision_mesh.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

// Runs one query, which holds a single primitive named by primitiveType, against triangles, trees,
// boxes, spheres, cylinders and capsules, by switching on that kind and calling its kernel. The
// parts share the query's state: nearestT limits what still counts as a hit, context is copied
// into the results filled here, and queryBox culls for many kinds, so the primitive and these
// members must be set up before an entry point is called. The reject tests only read that state;
// the particle's box test narrows a list of time intervals with the two functions at the end. The
// type filter is a separate string of expressions joined by '|'.
void CCollisionInfo::ignoreActorType(const char* expression) {
    if (!expression || !expression[0]) {
        return;
    }
    size_t used = std::strlen(typeFilter);
    size_t separator = used ? 1 : 0;
    size_t added = std::strlen(expression);
    // The sum must stay below the array size, not equal to it, to leave room for the terminator: 5
    // characters held and 4 to add need 5 + 1 + 4 = 10, so a size of at least 11. An expression
    // that does not fit is dropped whole, never cut short.
    if (used + separator + added >= size_t(kTypeFilterSize)) {
        debugPrintf("CCollisionInfo::ignoreActorType - \"%s\" does not fit the type filter; ignored\n", expression);
        return;
    }
    if (separator) {
        // Overwrites the old terminator; the copy below brings a new one, since it takes added + 1
        // bytes.
        typeFilter[used++] = '|';
    }
    std::memcpy(typeFilter + used, expression, added + 1);
}

// ---- Triangle sets and shapes ----------------------------------------------------------------

namespace {

ProfileTag ourTriListTag("CCoInfo_intersectTriList");
ProfileTag ourTriListRayTag("CCoInfo_intersectTriList_Ray");
ProfileTag ourTriListSphereTag("CCoInfo_intersectTriList_Sphere");
ProfileTag ourTriListMovingSphereTag("CCoInfo_intersectTriList_MovingSphere");
ProfileTag ourTriListParticleTag("CCoInfo_intersectTriList_Particle");
ProfileTag ourTriListOtherTag("CCoInfo_intersectTriList_Other");
ProfileTag ourTriListStaticMeshTag("CCoInfo_intersectTriList_StaticMesh");
ProfileTag ourTriListMovingMeshTag("CCoInfo_intersectTriList_MovingMesh");
ProfileTag ourTriListPenetrateMeshTag("CCoInfo_intersectTriList_PenetrateMesh");
ProfileTag ourTriListODETag("CCoInfo_intersectTriListODE");
ProfileTag ourTriListODEKindTag("CCoInfo_intersectTriListODE_Kind");
ProfileTag ourBVTTag("CCoInfo_intersectBVT");
ProfileTag ourBVTRayTag("CCoInfo_intersectBVT_Ray");
ProfileTag ourBVTSphereTag("CCoInfo_intersectBVT_Sphere");
ProfileTag ourBVTMovingSphereTag("CCoInfo_intersectBVT_MovingSphere");
ProfileTag ourBVTParticleTag("CCoInfo_intersectBVT_Particle");
ProfileTag ourBVTAABBTag("CCoInfo_intersectBVT_AABB");
ProfileTag ourCollisionMeshTag("CCoInfo_intersectCollisionMesh");

// Text of the fatal stop taken when nextResult gives no slot for a hit that has already been
// accepted.
const char* const kNoSlot = "Invalid interesection point.\n";
// The box as twelve triangles by corner number: the min-x, max-x, min-y, max-y, min-z and
// max-z faces, two triangles each, all outward.
constexpr uint8_t kBoxFaceTri[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                                        {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
// Margin around a box that a particle path may graze and still be kept.
constexpr float kParticleBoxMargin = 0.01f;

// Strict overlap of a triangle's bounds with (mn, mx) on every axis: each of the six
// separations is below 0. Plain comparisons, not fmin/fmax, which are library calls here and
// made this test most of a list query's time.
bool triBoundsOverlap(const CVector& mn, const CVector& mx, const SCollisionTri& t) {
    for (int a = 0; a < 3; ++a) {
        float v0 = (&t.V0.x)[a], v1 = (&t.V1.x)[a], v2 = (&t.V2.x)[a];
        // Bounds are worked out one axis at a time, so a triangle apart on x costs no work on y
        // and z.
        float lo = v0 < v1 ? v0 : v1;
        lo = v2 < lo ? v2 : lo;
        float hi = v0 > v1 ? v0 : v1;
        hi = v2 > hi ? v2 : hi;
        // Touching counts as apart: for a box ending at y = 1 and a triangle lying in y = 1, lo -
        // mx is 0, which is not below 0. The negated form also turns a NaN separation into no
        // overlap.
        if (!((&mn.x)[a] - hi < 0.0f && lo - (&mx.x)[a] < 0.0f)) {
            return false;
        }
    }
    return true;
}

// Squared distance from p to the box with per-axis early outs: false as soon as it exceeds r².
bool pointNearBox(const CVector& p, const CVector& mn, const CVector& mx, float r) {
    float sum = 0.0f;
    float rr = r * r;
    for (int a = 0; a < 3; ++a) {
        float v = (&p.x)[a];
        float d = 0.0f;
        if (v < (&mn.x)[a]) {
            d = (&mn.x)[a] - v;
        } else if (v > (&mx.x)[a]) {
            d = v - (&mx.x)[a];
        }
        // Tested before squaring, so one far axis ends the test at once. Touching counts as near:
        // with the box 0..1 on each axis, p = (4, 5, 0) and r = 5, the sum goes 9, then 9 + 16 =
        // 25, which does not exceed 25.
        if (d > r) {
            return false;
        }
        sum += d * d;
        if (sum > rr) {
            return false;
        }
    }
    return true;
}

// Strict comparisons, so boxes that only touch are not disjoint; triBoundsOverlap decides the same
// case the other way.
bool boxesDisjoint(const CBoundingBox3D& a, const CBoundingBox3D& b) {
    return a.min.x > b.max.x || b.min.x > a.max.x || a.min.y > b.max.y || b.min.y > a.max.y || a.min.z > b.max.z ||
           b.min.z > a.max.z;
}

// A coordinate outside the box comes back as the exact bound, not a computed value near it;
// staticSphereIntersectBox depends on this when it finds the face with ==. A point inside comes
// back unchanged.
CVector clampIntoBox(const CVector& p, const CBoundingBox3D& box) {
    return CVector(std::fmin(std::fmax(p.x, box.min.x), box.max.x), std::fmin(std::fmax(p.y, box.min.y), box.max.y),
                   std::fmin(std::fmax(p.z, box.min.z), box.max.z));
}

} // namespace

bool triIntersectBox(const CBoundingBox3D& box, const SCollisionTri& triangle) {
    return triBoundsOverlap(box.min, box.max, triangle);
}

bool CCollisionInfo::intersectTriangle(const SCollisionTri& tri) {
    // A single triangle leaves context.triIndex as the caller set it. Kinds with a queryBox test
    // here run their kernel only when the triangle's bounds truly overlap that box; the rest go
    // straight to the kernel.
    switch (primitiveType) {
    case eCollisionPrimitiveRay:
        return rayIntersectTriangle(ray, tri);
    case eCollisionPrimitiveSphere:
        return spherePenetrateTriangle(sphere, tri);
    case eCollisionPrimitiveMovingSphere:
        return sphereSweepTriangle(sphere, tri);
    case eCollisionPrimitiveParticle:
        return particleIntersectTriangle(particle, tri);
    case eCollisionPrimitiveMovingCapsule:
        return triIntersectBox(queryBox, tri) && capsuleSweepTriangle(capsule, tri);
    case eCollisionPrimitiveMovingCylinder:
        // As the list does: a single triangle or a box's faces sweep the cylinder too.
        return triIntersectBox(queryBox, tri) && cylinderSweepTriangle(cylinder, tri);
    case eCollisionPrimitiveBoxODE:
        return triIntersectBox(queryBox, tri) && boxPenetrateTriangle(box, tri);
    case eCollisionPrimitiveCylinder:
        return triIntersectBox(queryBox, tri) && cylinderPenetrateTriangle(cylinder, tri);
    case eCollisionPrimitiveSphereODE:
        return triIntersectBox(queryBox, tri) && spherePenetrateTriangle(sphere, tri);
    case eCollisionPrimitiveCapsule:
        return triIntersectBox(queryBox, tri) && capsulePenetrateTriangle(capsule, tri);
    case eCollisionPrimitiveStaticMesh:
        return triIntersectBox(queryBox, tri) && meshIntersectTriangle(mesh, tri);
    case eCollisionPrimitiveMovingMesh:
    case eCollisionPrimitiveTurningMesh:
    case eCollisionPrimitiveContactMesh:
        return meshSweepTriangle(mesh, tri);
    default:
        return false;
    }
}

bool CCollisionInfo::intersectTriList(const SCollisionTri* tris, int count) {
    // triIndex is the position within this list, not within a whole mesh. An empty list runs no
    // kernel and gives false.
    ProfileScope scope(ourTriListTag);
    bool hit = false;
    // One loop per kind: the kind is looked at once, outside the loop.
    auto run = [&](const ProfileTag& tag, bool boxTest, auto kernel) {
        ProfileScope branch(tag);
        for (int i = 0; i < count; ++i) {
            if (boxTest && !triIntersectBox(queryBox, tris[i])) {
                continue;
            }
            // Set before the kernel runs, because a result takes its copy of context while the hit
            // is being recorded.
            context.triIndex = i;
            if (kernel(tris[i])) {
                hit = true;
                if (stopAtFirstHit) {
                    break;
                }
            }
        }
    };
    switch (primitiveType) {
    case eCollisionPrimitiveRay: {
        // The kernel only on the triangles the lanes leave in; a hit moves the nearest time, and
        // the rest of the span is filtered again with it.
        ProfileScope branch(ourTriListRayTag);
        // Each span's candidates are one 64-bit mask, bit j standing for tris[first + j], so
        // kTriFilterSpan must not exceed 64. The loop condition repeats the first-hit test because
        // the break further in leaves only the inner loop.
        for (int first = 0; first < count && !(hit && stopAtFirstHit); first += kTriFilterSpan) {
            const int span = count - first < kTriFilterSpan ? count - first : kTriFilterSpan;
            uint64_t left = rayTriangleCandidates(ray, nearestT, tris + first, span);
            while (left) {
                const int j = std::countr_zero(left);
                // Clears the lowest set bit, so candidates are visited in list order: 10100 in
                // binary gives j = 2 and leaves 10000.
                left &= left - 1;
                // The bit pattern is compared, so any change of nearestT is noticed, and a hit
                // that leaves it alone does not cost another filter pass.
                const uint32_t before = std::bit_cast<uint32_t>(nearestT);
                context.triIndex = first + j;
                if (rayIntersectTriangle(ray, tris[first + j])) {
                    hit = true;
                    if (stopAtFirstHit) {
                        break;
                    }
                }
                // The test on j + 1 skips an empty tail and also keeps the shift legal: at j = 63
                // it would be by 64, which is undefined for a 64-bit value.
                if (std::bit_cast<uint32_t>(nearestT) != before && j + 1 < span) {
                    // The tail's mask starts again at bit 0 and is moved back into place. In a
                    // span of 8 with a new nearest time at j = 2, triangles 3 to 7 are filtered
                    // again and their five bits shift up by 3.
                    left = rayTriangleCandidates(ray, nearestT, tris + first + j + 1, span - j - 1) << (j + 1);
                }
            }
        }
        break;
    }
    case eCollisionPrimitiveSphere:
        run(ourTriListSphereTag, false, [this](const SCollisionTri& t) { return spherePenetrateTriangle(sphere, t); });
        break;
    case eCollisionPrimitiveMovingSphere:
        run(ourTriListMovingSphereTag, false,
            [this](const SCollisionTri& t) { return sphereSweepTriangle(sphere, t); });
        break;
    case eCollisionPrimitiveParticle:
        run(ourTriListParticleTag, false,
            [this](const SCollisionTri& t) { return particleIntersectTriangle(particle, t); });
        break;
    case eCollisionPrimitiveMovingCapsule:
        run(ourTriListOtherTag, true, [this](const SCollisionTri& t) { return capsuleSweepTriangle(capsule, t); });
        break;
    case eCollisionPrimitiveMovingCylinder:
        run(ourTriListOtherTag, true, [this](const SCollisionTri& t) { return cylinderSweepTriangle(cylinder, t); });
        break;
    case eCollisionPrimitiveBoxODE:
        run(ourTriListOtherTag, true, [this](const SCollisionTri& t) { return boxPenetrateTriangle(box, t); });
        break;
    case eCollisionPrimitiveCylinder:
        run(ourTriListOtherTag, true,
            [this](const SCollisionTri& t) { return cylinderPenetrateTriangle(cylinder, t); });
        break;
    case eCollisionPrimitiveSphereODE:
        run(ourTriListOtherTag, true, [this](const SCollisionTri& t) { return spherePenetrateTriangle(sphere, t); });
        break;
    case eCollisionPrimitiveCapsule:
        run(ourTriListOtherTag, true, [this](const SCollisionTri& t) { return capsulePenetrateTriangle(capsule, t); });
        break;
    case eCollisionPrimitiveStaticMesh:
        run(ourTriListStaticMeshTag, true, [this](const SCollisionTri& t) { return meshIntersectTriangle(mesh, t); });
        break;
    case eCollisionPrimitiveMovingMesh:
    case eCollisionPrimitiveTurningMesh:
    case eCollisionPrimitiveContactMesh:
        // The sweep makes its own box test.
        run(ourTriListMovingMeshTag, false, [this](const SCollisionTri& t) { return meshSweepTriangle(mesh, t); });
        break;
    case eCollisionPrimitivePenetratingMesh: {
        SSupportCloud cloud; // the mesh's vertices, gathered once for the list
        run(ourTriListPenetrateMeshTag, true,
            [this, &cloud](const SCollisionTri& t) { return meshPenetrateTriangle(mesh, t, cloud); });
        break;
    }
    case eCollisionPrimitiveConvexHull:
        run(ourTriListOtherTag, true, [this](const SCollisionTri& t) { return convexHullPenetrateTriangle(hull, t); });
        break;
    default:
        break;
    }
    // Back to no triangle, so that a result for a box or sphere tested later does not carry an
    // index from this list.
    context.triIndex = -1;
    return hit;
}

bool SCollisionInfoODE::intersectTriListODE(const SCollisionTri* tris, int count) {
    ProfileScope scope(ourTriListODETag);
    if (count <= 0) {
        return false;
    }
    // The box is copied once, so the culling bounds stay the same for the whole list whatever a
    // kernel does to the query.
    const CVector mn = queryBox.min;
    const CVector mx = queryBox.max;
    bool hit = false;
    auto run = [&](auto kernel) {
        ProfileScope branch(ourTriListODEKindTag);
        for (int i = 0; i < count; ++i) {
            if (!triBoundsOverlap(mn, mx, tris[i])) {
                continue;
            }
            context.triIndex = i;
            // Every triangle is tried: a contact query wants them all.
            hit = kernel(tris[i]) || hit;
        }
    };
    // Only the five rigid kinds have a case; another kind returns false without looking at a
    // triangle. stopAtFirstHit plays no part here.
    switch (primitiveType) {
    case eCollisionPrimitiveSphereODE:
        run([this](const SCollisionTri& t) { return spherePenetrateTriangleODE(sphere, t); });
        break;
    case eCollisionPrimitiveCapsule:
        run([this](const SCollisionTri& t) { return capsulePenetrateTriangle(capsule, t); });
        break;
    case eCollisionPrimitiveBoxODE:
        run([this](const SCollisionTri& t) { return boxPenetrateTriangle(box, t); });
        break;
    case eCollisionPrimitiveCylinder:
        run([this](const SCollisionTri& t) { return cylinderPenetrateTriangle(cylinder, t); });
        break;
    case eCollisionPrimitiveConvexHull:
        run([this](const SCollisionTri& t) { return convexHullPenetrateTriangle(hull, t); });
        break;
    default:
        return false;
    }
    return hit;
}

bool CCollisionInfo::intersectBVT(CBoundingVolumeNode* node) {
    ProfileScope scope(ourBVTTag);
    // node is used without a check and must not be null. The query hands itself to the tree, so
    // the nodes can call back into it. The ray passes its full delta, not its unit direction, so
    // times along it are fractions of its length, the unit nearestT uses for rays.
    switch (primitiveType) {
    case eCollisionPrimitiveRay: {
        ProfileScope branch(ourBVTRayTag);
        return node->raytrace(this, ray.start, ray.delta, nearestT);
    }
    case eCollisionPrimitiveSphere: {
        ProfileScope branch(ourBVTSphereTag);
        return node->intersectSphere(this, sphere.centre, sphere.radius);
    }
    case eCollisionPrimitiveMovingSphere: {
        ProfileScope branch(ourBVTMovingSphereTag);
        return node->intersectMovingSphere(this, sphere.centre, sphere.radius, delta);
    }
    case eCollisionPrimitiveParticle: {
        ProfileScope branch(ourBVTParticleTag);
        return node->intersectParticle(this);
    }
    default: {
        ProfileScope branch(ourBVTAABBTag);
        return node->intersectAABB(this, queryBox);
    }
    }
}

bool CCollisionInfo::intersectCollisionMesh(const CCollisionMesh* mesh) {
    ProfileScope scope(ourCollisionMeshTag);
    // A mesh with no tree, or a tree with no root, simply gives no hit; the mesh pointer itself
    // must be valid.
    CBoundingVolumeNode* root = mesh->tree ? mesh->tree->getTree() : nullptr;
    return root && intersectBVT(root);
}

// ---- Boxes -----------------------------------------------------------------------------------

bool CCollisionInfo::rayIntersectBox(const CBoundingBox3D& box) {
    CVector n;
    float t = box.rayIntersect(ray.start, ray.delta, &n);
    // t is a fraction of the ray's delta. A hit no nearer than the current one is refused,
    // equality included, and the negated form refuses a NaN as well.
    if (!(t < nearestT && t >= 0.0f && t <= 1.0f)) {
        return false;
    }
    updateIntersectT(t);
    SCollisionResult* r = nextResult();
    if (!r) {
        GTFO("%s", kNoSlot);
    }
    r->context = context;
    r->point = ray.start + ray.delta * t;
    r->normal = n;
    return true;
}

bool CCollisionInfo::staticSphereIntersectBox(const CBoundingBox3D& box) {
    const CVector q = clampIntoBox(sphere.centre, box);
    float D = (q - sphere.centre).lengthSq();
    // The nearest time of a static sphere holds a squared distance.
    if (D > nearestT) {
        return false;
    }
    updateIntersectT(D);
    SCollisionResult* r = nextResult();
    if (!r) {
        GTFO("%s", kNoSlot);
    }
    r->context = context;
    r->point = q;
    // Exact equality works because clamping copies the bound. On an edge or corner the first match
    // wins, in the order x, z, y. The last branch takes the max-y face and also a centre strictly
    // inside the box, which matches no face.
    if (q.x == box.min.x) {
        r->normal = CVector(-1.0f, 0.0f, 0.0f);
    } else if (q.x == box.max.x) {
        r->normal = CVector(1.0f, 0.0f, 0.0f);
    } else if (q.z == box.min.z) {
        r->normal = CVector(0.0f, 0.0f, -1.0f);
    } else if (q.z == box.max.z) {
        r->normal = CVector(0.0f, 0.0f, 1.0f);
    } else if (q.y == box.min.y) {
        r->normal = CVector(0.0f, -1.0f, 0.0f);
    } else {
        r->normal = CVector(0.0f, 1.0f, 0.0f);
    }
    return true;
}

// Makes a contact with a push-out normal and a depth, unlike the static sphere's nearest-point
// record. nearestT is not consulted, so each box touched gives its own contact; touching exactly
// still counts.
bool CCollisionInfo::rigidSphereIntersectBox(const CBoundingBox3D& box) {
    const CVector& c = sphere.centre;
    CVector q = clampIntoBox(c, box);
    CVector n = c - q;
    float D = n.lengthSq();
    if (D > sphere.radiusSq) {
        return false;
    }
    float depth;
    if (D > 0.0f) {
        // collide_Normalize returns the old length, which is the distance to the box, while making
        // n unit length: radius 2 at distance 1.5 gives depth 0.5. It needs D above 0, as a zero
        // vector would give no normal.
        depth = sphere.radius - collide_Normalize(n);
    } else {
        // The centre is inside: push out through the nearest face.
        const float gaps[6] = {c.x - box.min.x, box.max.x - c.x, c.y - box.min.y,
                               box.max.y - c.y, c.z - box.min.z, box.max.z - c.z};
        int best = 0;
        for (int i = 1; i < 6; ++i) {
            if (gaps[i] < gaps[best]) {
                best = i;
            }
        }
        int axis = best / 2;
        float sign = (best & 1) ? 1.0f : -1.0f;
        n = CVector(0.0f, 0.0f, 0.0f);
        (&n.x)[axis] = sign;
        (&q.x)[axis] = (best & 1) ? (&box.max.x)[axis] : (&box.min.x)[axis];
        // The sphere must travel the gap to the face and then its own radius: radius 2 with the
        // centre 0.25 below the top gives 2.25. A centre exactly on a face has gap 0 and depth
        // equal to the radius.
        depth = sphere.radius + gaps[best];
    }
    createResult(q.x, q.y, q.z, n.x, n.y, n.z, depth, nullptr, 0.0f, 1.0f, nullptr);
    return true;
}

bool CCollisionInfo::intersectBox(const CBoundingBox3D& box) {
    switch (primitiveType) {
    case eCollisionPrimitiveRay:
        return rayIntersectBox(box);
    case eCollisionPrimitiveSphere:
        return staticSphereIntersectBox(box);
    case eCollisionPrimitiveSphereODE:
        return rigidSphereIntersectBox(box);
    default:
        break;
    }
    // The remaining kinds see the box as twelve triangles, so a box clear of the query is dropped
    // before any of them are built.
    if (trivialRejectBox(box)) {
        return false;
    }
    SCollisionTri tris[12];
    bool hit = false;
    for (int i = 0; i < 12; ++i) {
        SCollisionTri& t = tris[i];
        t.V0 = box.corner(kBoxFaceTri[i][0]);
        t.V1 = box.corner(kBoxFaceTri[i][1]);
        t.V2 = box.corner(kBoxFaceTri[i][2]);
        t.flags = kTriAllFlags;
        // Must follow the three vertices it reads. The return value can be ignored because a
        // degenerate triangle, as on the side faces of a box with no thickness, stores a zero
        // normal.
        t.computeNormal();
        // The call stands before || so that it runs even after a hit; with the operands swapped,
        // the faces after the first hit would be skipped and a nearer one could be missed.
        hit = intersectTriangle(t) || hit;
    }
    return hit;
}

// ---- Spheres, cylinders and capsules ---------------------------------------------------------

bool CCollisionInfo::intersectSphere(const CVector& c, float r) {
    switch (primitiveType) {
    case eCollisionPrimitiveRay: {
        CVector w = c - ray.start;
        // Positive when the ray starts inside the sphere. That is a hit at time 0, with the normal
        // facing back along the ray because there is no entry point to take it from.
        float inside = r * r - w.lengthSq();
        if (inside > 0.0f) {
            updateIntersectT(0.0f);
            SCollisionResult* res = nextResult();
            if (!res) {
                GTFO("%s", kNoSlot);
            }
            res->context = context;
            res->point = ray.start;
            res->normal = -ray.dir;
            return true;
        }
        // Distance along the ray to the point closest to the centre. The start is known to be
        // outside by now, so a negative p means the ray only moves away.
        float p = w * ray.dir;
        if (p < 0.0f) {
            return false;
        }
        // The squared half chord, r² minus the squared distance from centre to line. Start at the
        // origin, direction +x, length 10, centre (5, 3, 0), r = 5: inside = 25 - 34 = -9, p = 5,
        // e = 16, so tEntry = 5 - 4 = 1 and the stored time is 0.1.
        float e = p * p + inside;
        if (e < 0.0f) {
            return false;
        }
        float tEntry = p - std::sqrt(e);
        // tEntry is a length and nearestT a fraction, hence the scaling. A zero-length ray always
        // fails here, since tEntry would have to be at least 0 and below 0, so the division that
        // follows never has a zero divisor.
        if (tEntry < 0.0f || tEntry >= nearestT * ray.length) {
            return false;
        }
        updateIntersectT(tEntry / ray.length);
        SCollisionResult* res = nextResult();
        if (!res) {
            GTFO("%s", kNoSlot);
        }
        res->context = context;
        // Reads the time back from nearestT, so it has to come after updateIntersectT.
        res->point = ray.start + ray.delta * nearestT;
        CVector n = res->point - c;
        collide_Normalize(n);
        res->normal = n;
        return true;
    }
    case eCollisionPrimitiveMovingSphere:
        return sphereSweepSphere(sphere, c, r);
    case eCollisionPrimitiveMovingCapsule: {
        if (trivialRejectSphere(c, r)) {
            return false;
        }
        // A moving capsule is two end spheres and the wall between them. All three are swept even
        // after a hit, because a hit on one part does not tell whether another strikes sooner.
        SBaseSphere end{capsule.start, capsule.radius};
        bool hit = sphereSweepSphere(end, c, r);
        end.centre = capsule.start + capsule.axis;
        hit = sphereSweepSphere(end, c, r) || hit;
        SBaseSphere target{c, r};
        return tubeSweepSphere(capsule, target) || hit;
    }
    case eCollisionPrimitiveMovingCylinder: {
        SBaseSphere target{c, r};
        return tubeSweepSphere(cylinder, target);
    }
    case eCollisionPrimitiveSphere:
    case eCollisionPrimitiveSphereODE:
        return spherePenetrateSphere(sphere, c, r);
    default:
        return false;
    }
}

bool CCollisionInfo::intersectCylinder(const CVector& a, const CVector& b, float r) {
    // The tube is filled by hand with only what a fixed target needs: right, up and the three
    // motion vectors are not set, so a kernel given T must not read them.
    SCollisionTube T;
    T.start = a;
    T.radius = r;
    T.axis = b - a;
    T.unitAxis = T.axis;
    // Only unitAxis is scaled; axis keeps its full length. From (0, 0, 0) to (0, 0, 4), axis stays
    // (0, 0, 4), unitAxis is (0, 0, 1) and halfLength is 2. Equal end points give a zero unitAxis
    // and halfLength 0.
    T.halfLength = 0.5f * collide_Normalize(T.unitAxis);
    T.radiusSq = r * r;
    switch (primitiveType) {
    case eCollisionPrimitiveMovingSphere:
        return sphereSweepTube(sphere, T);
    case eCollisionPrimitiveMovingCapsule: {
        // The capsule's round ends are swept against the target first, then its wall. The target's
        // own flat or round ends are not this method's concern: intersectCapsule adds its spheres
        // separately.
        SBaseSphere end{capsule.start, capsule.radius};
        bool hit = sphereSweepTube(end, T);
        end.centre = capsule.start + capsule.axis;
        hit = sphereSweepTube(end, T) || hit;
        return tubeSweepTube(capsule, a, b, r) || hit;
    }
    case eCollisionPrimitiveMovingCylinder:
        return tubeSweepTube(cylinder, a, b, r);
    case eCollisionPrimitiveRay:
        return rayIntersectTube(ray, T);
    default:
        return false;
    }
}

bool CCollisionInfo::intersectCapsule(const CVector& a, const CVector& b, float r) {
    // The box around both end points, widened by r on every side, encloses the whole capsule, so a
    // reject here rules out all three parts at once.
    CBoundingBox3D box;
    box.add(a);
    box.add(b);
    box.min = box.min - CVector(r, r, r);
    box.max = box.max + CVector(r, r, r);
    if (trivialRejectBox(box)) {
        return false;
    }
    // Must come before the split into parts: intersectCylinder has no case for these two sphere
    // kinds, so the split would test only the capsule's ends and miss its wall.
    if (primitiveType == eCollisionPrimitiveSphere || primitiveType == eCollisionPrimitiveSphereODE) {
        return spherePenetrateCapsule(sphere, a, b, r);
    }
    // The target becomes two balls and a cylinder, each tried whatever the others gave. One query
    // can therefore record more than one hit on the same capsule.
    bool hit = intersectSphere(a, r);
    hit = intersectSphere(b, r) || hit;
    return intersectCylinder(a, b, r) || hit;
}

// ---- Rigid contact shapes ----------------------------------------------------------------

namespace {

// The mesh kinds that take part in contact queries.
bool isContactMeshKind(ECollisionPrimitiveType kind) {
    // Moving and turning meshes are left out, so the penetrate methods below return false for
    // them.
    return kind == eCollisionPrimitiveStaticMesh || kind == eCollisionPrimitivePenetratingMesh ||
           kind == eCollisionPrimitiveContactMesh;
}

} // namespace

// The query's own primitive is the mesh or hull, and the argument is the shape it is pressed into.
// Kinds that are neither give false, which here can mean an unsupported pair as well as no
// contact.
bool CCollisionInfo::penetrateSphere(const SCollisionSphere& s) {
    if (isContactMeshKind(primitiveType)) {
        return meshPenetrateSphere(mesh, s);
    }
    return primitiveType == eCollisionPrimitiveConvexHull && convexHullPenetrateSphere(hull, s);
}

bool CCollisionInfo::penetrateCapsule(const SCollisionCapsule& c) {
    if (isContactMeshKind(primitiveType)) {
        return meshPenetrateCapsule(mesh, c);
    }
    return primitiveType == eCollisionPrimitiveConvexHull && convexHullPenetrateCapsule(hull, c);
}

bool CCollisionInfo::penetrateBox(const SCollisionBox& b) {
    if (isContactMeshKind(primitiveType)) {
        return meshPenetrateBox(mesh, b);
    }
    return primitiveType == eCollisionPrimitiveConvexHull && convexHullPenetrateBox(hull, b);
}

// The plane comes in as a·x + b·y + c·z + d = 0, and the hull's kernel wants the offset on the
// other side, hence -d: (0, 0, 1) with d = -3 is the plane z = 3, passed on as offset 3.
bool CCollisionInfo::penetratePlane(float a, float b, float c, float d) {
    if (isContactMeshKind(primitiveType)) {
        return meshPenetratePlane(mesh, a, b, c, d);
    }
    // The hull's plane is n·x = o.
    return primitiveType == eCollisionPrimitiveConvexHull && convexHullPenetratePlane(hull, CVector(a, b, c), -d);
}

// Hull against hull only; the contact mesh kinds accepted by the methods above give false here.
bool CCollisionInfo::penetrateConvexHull(const SCollisionConvexHull& h) {
    return primitiveType == eCollisionPrimitiveConvexHull && convexHullPenetrateConvexHull(hull, h);
}

// ---- Rejection tests ---------------------------------------------------------------------

bool CCollisionInfo::trivialRejectSphere(const CVector& c, float r) const {
    switch (primitiveType) {
    case eCollisionPrimitiveRay: {
        CVector w = c - ray.start;
        float inside = r * r - w.lengthSq();
        if (inside > 0.0f) {
            return false;
        }
        float p = w * ray.dir;
        if (p < 0.0f) {
            return true;
        }
        float e = inside + p * p;
        if (e < 0.0f) {
            return true;
        }
        // How far the ray still matters, cut short by the nearest hit so far. If the closest point
        // lies within that reach, the line's pass through the sphere is real and the sphere must
        // be kept.
        float L = ray.length * nearestT;
        if (p <= L) {
            return false;
        }
        // The closest point lies beyond the reach, so reject when the half chord is too short to
        // come back to it. Both sides are squared to avoid a root: p = 10 and L = 6 reject e = 9,
        // as 9 < 16, but keep e = 16.
        return e < (p - L) * (p - L);
    }
    case eCollisionPrimitiveSphere:
    case eCollisionPrimitiveSphereODE: {
        float S = r + sphere.radius;
        return (c - sphere.centre).lengthSq() > S * S;
    }
    case eCollisionPrimitiveMovingSphere: {
        CVector w = c - sphere.centre;
        // Adding the radii turns the sweep into a point moving against one larger sphere. With the
        // centre 10 ahead on the path and R = 2, e is 4 and contact lasts from 8 to 12, so a
        // motion of 7 is rejected and one of 9 kept. The whole motion counts here, not just the
        // part up to nearestT.
        float R = r + sphere.radius;
        float a = w * deltaDir;
        float e = a * a + R * R - w.lengthSq();
        if (e < 0.0f) {
            return true;
        }
        float root = std::sqrt(e);
        if (a - root > deltaLength) {
            return true;
        }
        return a + root < 0.0f;
    }
    case eCollisionPrimitiveParticle: {
        // The particle has no sphere test of its own; the box around the sphere is larger than the
        // sphere, so this can keep a near miss but not drop a touch.
        CBoundingBox3D box(c - CVector(r, r, r), c + CVector(r, r, r));
        return trivialRejectBox(box);
    }
    case eCollisionPrimitiveMovingCylinder:
    case eCollisionPrimitiveMovingCapsule:
    case eCollisionPrimitiveStaticMesh:
    case eCollisionPrimitiveMovingMesh:
    case eCollisionPrimitiveBoxODE:
    case eCollisionPrimitiveCapsule:
    case eCollisionPrimitiveCylinder:
        return !pointNearBox(c, queryBox.min, queryBox.max, r);
    default:
        // meshType is read as a mask with one bit per kind: kind 5 is tested only if bit 5 is set.
        // The range check keeps the shift legal. A kind with neither a case nor a bit is rejected
        // outright, while trivialRejectBox keeps the kinds it does not know.
        if (primitiveType >= 0 && primitiveType < 32 && ((meshType >> primitiveType) & 1)) {
            return !pointNearBox(c, queryBox.min, queryBox.max, r);
        }
        return true;
    }
}

bool CCollisionInfo::particleRejectBox(const CBoundingBox3D& box) const {
    if (boxesDisjoint(queryBox, box)) {
        return true;
    }
    // The times at which the particle may still be inside, at first all of 0 to nearestT. Four
    // slots are enough: removing one gap from separate intervals adds at most one, and of the two
    // planes of an axis only one can have a positive c2 and so cut out a gap, giving 1 + 3
    // intervals at most.
    SInterval list[4] = {{0.0f, nearestT}, {}, {}, {}};
    int count = 1;
    const CVector& p = particle.position;
    const CVector& v = particle.velocity;
    const CVector& g = particle.acceleration;
    for (int a = 0; a < 3; ++a) {
        float pa = (&p.x)[a], va = (&v.x)[a], ga = (&g.x)[a];
        // The distance inside the min plane over time is c0 + c1·t + c2·t²/2, so the acceleration
        // goes in whole. The max plane below is the mirror image, with velocity and acceleration
        // negated.
        count = updateIntervalsInsidePlane(count, list, pa - (&box.min.x)[a] + kParticleBoxMargin, va, ga);
        if (count < 1) {
            return true;
        }
        count = updateIntervalsInsidePlane(count, list, (&box.max.x)[a] - pa + kParticleBoxMargin, -va, -ga);
        if (count < 1) {
            return true;
        }
    }
    return false;
}

bool CCollisionInfo::trivialRejectBox(const CBoundingBox3D& box) const {
    switch (primitiveType) {
    case eCollisionPrimitiveRay: {
        float t = box.rayIntersect(ray.start, ray.delta, nullptr);
        // A fraction outside 0..1 puts the box beyond the ray's ends. nearestT is not used, so a
        // box behind an earlier hit is kept here and left for the exact test to refuse.
        return t > 1.0f || t < 0.0f;
    }
    case eCollisionPrimitiveSphere:
    case eCollisionPrimitiveSphereODE:
        return !pointNearBox(sphere.centre, box.min, box.max, sphere.radius);
    case eCollisionPrimitiveParticle:
        return particleRejectBox(box);
    case eCollisionPrimitiveMovingSphere:
    case eCollisionPrimitiveMovingCylinder:
    case eCollisionPrimitiveMovingCapsule:
    case eCollisionPrimitiveStaticMesh:
    case eCollisionPrimitiveMovingMesh:
    case eCollisionPrimitiveBoxODE:
    case eCollisionPrimitiveCapsule:
    case eCollisionPrimitiveCylinder:
    case eCollisionPrimitiveConvexHull:
        return boxesDisjoint(queryBox, box);
    default:
        // An unlisted kind is kept, which costs time but loses no hit.
        return false;
    }
}

// ---- Time intervals --------------------------------------------------------------------------

int intersectInverval(int count, SInterval* list, float lo, float hi) {
    // Cuts the list down to lo..hi in place and returns the new count. The intervals must be in
    // ascending order and must not overlap. With 0..2 and 3..6 cut to 1..4, the result is 1..2 and
    // 3..4. An interval that only touches the range is dropped.
    int i = 0;
    while (i < count) {
        SInterval& s = list[i];
        if (hi <= s.start) {
            return i; // this one and every later one start too late
        }
        if (lo >= s.end) {
            // Later intervals move down one place to keep the order, and i stays put because the
            // next one now sits at i.
            for (int k = i + 1; k < count; ++k) {
                list[k - 1] = list[k];
            }
            --count;
            continue;
        }
        if (lo > s.start) {
            s.start = lo;
        }
        if (hi < s.end) {
            s.end = hi;
        }
        ++i;
    }
    return count;
}

int updateIntervalsInsidePlane(int count, SInterval* list, float c0, float c1, float c2) {
    // No acceleration: a straight line with at most one crossing, at -c0 / c1. c0 = 2, c1 = -4
    // keeps the times before 0.5; c0 = -2, c1 = 4 keeps those after it. The sign tests also keep
    // c1 = 0 out of the division. Returning the full count for a growing distance relies on no
    // interval starting before 0.
    if (c2 == 0.0f) {
        if (c0 > 0.0f) {
            return c1 >= 0.0f ? count : intersectInverval(count, list, -1e30f, -c0 / c1);
        }
        return c1 <= 0.0f ? 0 : intersectInverval(count, list, -c0 / c1, 1e30f);
    }
    // The discriminant of c0 + c1·t + c2·t²/2. When it is negative the curve never crosses zero,
    // so its sign at t = 0 holds for the whole path.
    float g = c1 * c1 - 2.0f * c2 * c0;
    if (g <= 0.0f) {
        return c0 > 0.0f ? count : 0;
    }
    float root = std::sqrt(g);
    float t1 = (-c1 - root) / c2;
    float t2 = (-c1 + root) / c2;
    // Dividing by a negative c2 reverses the roots, and both branches below need them ascending.
    if (t1 > t2) {
        float k = t1;
        t1 = t2;
        t2 = k;
    }
    // The curve opens downward and is positive between its roots. c0 = 3, c1 = 2, c2 = -2 gives g
    // = 16 and roots 3 and -1, swapped to -1..3.
    if (c2 < 0.0f) {
        return intersectInverval(count, list, t1, t2);
    }
    // Outside [t1, t2]: an interval may split in two. Callers keep room for twice the count.
    SInterval out[8];
    int n = 0;
    // c0 = 3, c1 = -4, c2 = 2 gives roots 1 and 3, so an interval 0..5 becomes 0..1 and 3..5. One
    // pass can write two entries, hence the check for two free places in out. Taking the early
    // piece first keeps the list in ascending order.
    for (int i = 0; i < count && n + 2 <= 8; ++i) {
        const SInterval& s = list[i];
        if (t1 > s.start) {
            out[n++] = {s.start, std::fmin(s.end, t1)};
        }
        if (t2 < s.end) {
            out[n++] = {std::fmax(s.start, t2), s.end};
        }
    }
    // Copied back only once all of list has been read; writing straight into it would overwrite
    // the next interval whenever one splits.
    for (int i = 0; i < n; ++i) {
        list[i] = out[i];
    }
    return n;
}
