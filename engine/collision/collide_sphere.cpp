// Sphere kernels: a still or moving sphere against a triangle, a sphere, a capsule or a tube.
// The moving-sphere triangle sweep tests the face first, then the edges and corners the
// triangle owns, so that a mesh of shared edges reports each contact once.
#include "engine/collision/collide_dist.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/profile.h"

#include <cfloat>
#include <cmath>

namespace {

// Finds contacts between a sphere and other shapes and writes them into result slots of the query
// object. The triangle sweep narrows from bounding box to face plane, then passes edges to the
// tube sweep as zero-radius tubes and corners to the sphere sweep as zero-radius spheres. Sweep
// times are fractions of delta, with nearestT and minTime as shared limits. The penetrate
// functions ignore delta, and the triangle one also serves as the sweep's fallback for primitive
// type 19. Triangle flags use bits 0 to 2 for edge ownership and bits 3 to 5 for corners.
ProfileTag ourPenetrateTriangleTag("CCoInfo_spherePenetrateTriangle_main");

const char* const kSphereNoSlot = "Invalid interesection point.\n";
const char* const kNoSlotFace = "Invalid intersection point.\n";
constexpr int kPrimitiveType19 = 19;

// True when b precedes a (x, then y, then z): the edge a -> b runs backwards and, when its bit
// is clear, leaves contacts on it to the neighbour that holds it the other way.
bool runsBackwards(const CVector& a, const CVector& b) {
    // The comparisons are exact, so two distinct points run backwards in exactly one direction.
    // Neighbours must therefore store identical coordinates for a shared edge; equal points give
    // false.
    if (b.x != a.x) {
        return b.x < a.x;
    }
    if (b.y != a.y) {
        return b.y < a.y;
    }
    return b.z < a.z;
}

// std::fmin and std::fmax as plain comparisons (they are library calls here, and were most of a
// triangle list's sweep): a NaN gives the other argument, as they do.
inline float minNumber(float a, float b) {
    return a != a ? b : (b < a ? b : a);
}
inline float maxNumber(float a, float b) {
    return a != a ? b : (b > a ? b : a);
}

// Fraction of the motion left after time T: 0.25 gives 0.75, and 1 or more gives 0. Contact depths
// are scaled by it.
float restOfMotion(float T) {
    return T >= 1.0f ? 0.0f : 1.0f - T;
}

} // namespace

bool CCollisionInfo::sphereSweepTriangle(const SCollisionSphere& sph, const SCollisionTri& tri) {
    CVector tmin = tri.V0, tmax = tri.V0;
    for (int k = 1; k < 3; ++k) {
        const CVector& v = tri.vertex(k);
        tmin = CVector(minNumber(tmin.x, v.x), minNumber(tmin.y, v.y), minNumber(tmin.z, v.z));
        tmax = CVector(maxNumber(tmax.x, v.x), maxNumber(tmax.y, v.y), maxNumber(tmax.z, v.z));
    }
    // Only the sign of the largest gap matters: which zero a tie of +0 and -0 gives cannot change it.
    float gap = queryBox.min.x - tmax.x;
    gap = maxNumber(gap, tmin.x - queryBox.max.x);
    gap = maxNumber(gap, queryBox.min.y - tmax.y);
    gap = maxNumber(gap, tmin.y - queryBox.max.y);
    gap = maxNumber(gap, queryBox.min.z - tmax.z);
    gap = maxNumber(gap, tmin.z - queryBox.max.z);
    // A positive gap separates the boxes on some axis: a query box ending at 2 and a triangle
    // starting at 3 give 1. Boxes that merely touch give 0 and are rejected too.
    if (gap >= 0.0f) {
        return false;
    }
    CVector N = tri.normal();
    float a = N * deltaDir;
    // For unit vectors this squared length is 1 - a * a: 0 for a head-on approach, 0.64 when a is
    // -0.6. Purpose 8 thus drops triangles struck at too glancing an angle.
    if (purpose == 8 && (N - deltaDir * a).lengthSq() >= slopeLimit) {
        return false;
    }
    // Only motion against the front face goes on, which gives the next stage a negative approach
    // to divide by.
    if (a >= 0.0f) {
        return false;
    }
    return sphereSweepTriangle_passedTrivialReject(sph, tri, a * deltaLength);
}

bool CCollisionInfo::sphereSweepTriangle_passedTrivialReject(const SCollisionSphere& sph, const SCollisionTri& tri,
                                                             float approach) {
    const CVector& c = sph.centre;
    const float r = sph.radius;
    const CVector N = tri.normal();
    const CVector& d = delta;
    float h0 = N * (c - tri.V0);
    if (h0 < 0.0f || (h0 > r && approach > FLT_EPSILON)) {
        return false;
    }
    // Time at which the sphere touches the plane: radius 1, height 3 and approach -4 give (1 - 3)
    // / -4 = 0.5. A sphere already cutting the plane gets a negative time, -0.125 at height 0.5.
    float tp = (r - h0) / approach;
    if (tp >= nearestT || tp > 1.0f) {
        return primitiveType == kPrimitiveType19 ? spherePenetrateTriangleODE(sph, tri) : false;
    }
    CVector edgeDir[3], inward[3];
    float edgeLen[3];
    bool backwards[3];
    for (int i = 0; i < 3; ++i) {
        const CVector& from = tri.vertex(i);
        const CVector& to = tri.vertex((i + 1) % 3);
        edgeDir[i] = to - from;
        edgeLen[i] = collide_Normalize(edgeDir[i]);
        // Lies in the triangle's plane, perpendicular to the edge and pointing into the triangle,
        // so a dot product with it is negative outside that edge.
        inward[i] = N.crossProduct(edgeDir[i]);
        backwards[i] = runsBackwards(from, to);
    }
    if (tp > minTime) {
        // The sphere's lowest point towards the plane at time tp, which is where it touches.
        CVector P = c + d * tp - N * r;
        bool onFace = true;
        for (int i = 0; i < 3 && onFace; ++i) {
            bool edgeOwned = (tri.flags >> i) & 1;
            float s = inward[i] * (P - tri.vertex(i));
            if (s < -FLT_EPSILON) {
                if (!edgeOwned && inward[i] * d < 0.0f) {
                    return false; // it slides off across an edge the neighbour owns
                }
                // Outside this edge the face cannot be the first contact, but the edge or a corner
                // still can, so control falls through to the sweeps below.
                onFace = false;
            } else if (s <= FLT_EPSILON && !edgeOwned && backwards[i]) {
                return false;
            }
        }
        if (onFace) {
            recordTriangleHit(tp, P, tri, kNoSlotFace);
            SCollisionResult* res = getResult();
            if (primitiveType == kPrimitiveType19) {
                // How far the remaining motion would carry the sphere through the plane: d * N of
                // -4 with half the motion left gives 2.
                res->depth = std::fabs((d * N) * restOfMotion(nearestT));
                res->firstTime = nearestT;
                res->secondTime = FLT_MAX;
            }
            return true;
        }
    }
    // sphereSweepSphere copies this pointer into its result, so it must be set before the sweeps
    // and cleared on each way out, or a later plain sphere hit would name this triangle.
    currentTri = &tri;
    bool hit = false;
    for (int i = 0; i < 3; ++i) {
        // An unowned edge from x = 2 to x = 1 is skipped here, while the neighbour holding it from
        // 1 to 2 sweeps it. Owned edges are swept in either direction.
        if ((!((tri.flags >> i) & 1) && backwards[i]) || edgeLen[i] <= FLT_EPSILON) {
            continue;
        }
        const CVector& Vi = tri.vertex(i);
        float a = inward[i] * (c - Vi);
        float b = inward[i] * (c + d - Vi);
        // The distance to the edge changes linearly along the motion. If the centre starts and
        // ends more than a radius outside, the sphere never reaches any part of the triangle, so
        // the remaining features need no test.
        if (a < -r && b < -r) {
            currentTri = nullptr;
            return false;
        }
        // With the centre on the inner side throughout, the triangle's closest point is never in
        // the interior of this edge.
        if (a >= FLT_EPSILON && b >= FLT_EPSILON) {
            continue;
        }
        SCollisionTube edge;
        edge.start = Vi;
        edge.radius = 0.0f;
        edge.axis = tri.vertex((i + 1) % 3) - Vi;
        edge.halfLength = 0.5f * edgeLen[i];
        edge.unitAxis = edgeDir[i];
        edge.radiusSq = 0.0f;
        if (sphereSweepTube(sph, edge)) {
            hit = true;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if ((tri.flags >> (3 + k)) & 1) {
            if (sphereSweepSphere(sph, tri.vertex(k), 0.0f)) {
                hit = true;
            }
        }
    }
    currentTri = nullptr;
    // A sphere that already cut the plane at the start skips the face test, so type 19 gets a
    // still overlap test when no edge or corner was hit.
    if (!hit && tp <= minTime && primitiveType == kPrimitiveType19) {
        return spherePenetrateTriangleODE(sph, tri);
    }
    return hit;
}

bool CCollisionInfo::sphereSweepSphere(const SBaseSphere& sph, const CVector& p, float R) {
    const CVector& c = sph.centre;
    CVector w = p - c;
    float S = sph.radius + R;
    float q = w * deltaDir;
    float t;
    // Spheres overlapping at the start hit at time 0, without the minTime and nearestT checks that
    // the swept branch makes.
    if (w.lengthSq() < S * S) {
        t = 0.0f;
    } else {
        if (q < FLT_EPSILON || deltaLengthSq < FLT_EPSILON) {
            return false;
        }
        // S squared minus the squared distance by which the path misses p. With p 5 units straight
        // ahead and S = 2, disc is 4 and g is 5 - 2 = 3; a motion of length 10 gives t = 0.3. A
        // mere graze gives 0 and counts as a miss.
        float disc = S * S + q * q - w.lengthSq();
        if (disc <= 0.0f) {
            return false;
        }
        float g = q - std::sqrt(disc);
        if (g <= minTime * deltaLength || g > deltaLength || g >= nearestT * deltaLength) {
            return false;
        }
        t = g / deltaLength;
    }
    updateIntersectT(t);
    SCollisionResult* res = takeResultSlot(kSphereNoSlot);
    CVector v = c + delta * t - p;
    float L = collide_Normalize(v);
    // Coinciding centres give no usable direction, so the normal falls back to the reversed
    // motion, or to +z for a sphere that is not moving.
    if (L >= 0.00001f) {
        res->normal = v;
        res->point = p + v * R;
        res->depth = -(delta * v) * restOfMotion(nearestT);
    } else if (deltaLength >= FLT_EPSILON) {
        res->normal = -deltaDir;
        res->point = p - deltaDir * R;
        res->depth = deltaLength + R;
    } else {
        res->normal = CVector(0.0f, 0.0f, 1.0f);
        res->point = p - CVector(0.0f, 0.0f, R);
        res->depth = R;
    }
    res->firstTime = nearestT;
    res->secondTime = FLT_MAX;
    res->sourceTri = currentTri;
    res->setTriangle(currentTri);
    return true;
}

bool CCollisionInfo::sphereSweepTube(const SBaseSphere& sph, const SCollisionTube& tube) {
    // Triangle edges arrive with tube radius 0, so the radii are tested as a sum; testing the
    // tube's radius alone would reject them all.
    if (tube.radius + sph.radius <= FLT_EPSILON || tube.halfLength <= FLT_EPSILON) {
        return false;
    }
    return sweepAgainstTubeSide(tube, sph.radius, sph.centre, delta, kSphereNoSlot);
}

bool SCollisionInfoODE::spherePenetrateTriangleODE(const SCollisionSphere& sph, const SCollisionTri& tri) {
    ProfileScope scope(ourPenetrateTriangleTag);
    const CVector& c = sph.centre;
    const CVector N = tri.normal();
    float h = N * (c - tri.V0);
    if (h > sph.radius || h <= 0.0f) {
        return false;
    }
    float s = 0.0f, t = 0.0f;
    // Yields the squared distance to the closest point, with s and t as its weights along V0 to V1
    // and V0 to V2. The centre is passed by its first component, so x, y and z must be contiguous.
    float dd = dt2TRPT(tri, &c.x, &s, &t);
    // A degenerate triangle has no closest point.
    if (dd < 0.0f || dd > sph.radiusSq) {
        return false;
    }
    float depth = sph.radius - std::sqrt(dd);
    CVector Q = tri.V0 + (tri.V1 - tri.V0) * s + (tri.V2 - tri.V0) * t;
    CVector w = c - Q;
    float wSq = w.lengthSq();
    // Within 0.01 units of the triangle the direction from Q to the centre is too short to rely
    // on, so the face normal is used.
    bool useFace = wSq <= 0.0001f;
    CVector wUnit(0.0f, 0.0f, 0.0f);
    if (!useFace) {
        wUnit = w * (1.0f / std::sqrt(wSq));
        if (N * wUnit > kNormalTol) {
            useFace = true;
        }
    }
    if (!useFace) {
        // The feature Q lies on, by its flag bit; -1 when it is inside the face.
        int bit;
        // Corners with s = 0 must be tested before the plain s = 0 edge, which would otherwise
        // claim them. Weights s = 0.5, t = 0.5 fall on the edge V1 to V2, bit 1.
        if (s == 0.0f && t == 0.0f) {
            bit = 3;
        } else if (s == 0.0f && t == 1.0f) {
            bit = 5;
        } else if (s == 0.0f) {
            bit = 2;
        } else if (s == 1.0f) {
            bit = 4;
        } else if (t == 0.0f) {
            bit = 0;
        } else if (s + t > 0.999988f) {
            bit = 1;
        } else {
            bit = -1;
        }
        // An unowned edge or corner does not cancel the contact; it only switches the normal to
        // the face's and the point to the centre's projection on the plane.
        if (bit >= 0 && !((tri.flags >> bit) & 1)) {
            useFace = true;
        }
    }
    CVector point = useFace ? c - N * h : Q;
    CVector normal = useFace ? N : wUnit;
    createResult(point.x, point.y, point.z, normal.x, normal.y, normal.z, depth, tri, 0.0f, 1.0f, nullptr);
    return true;
}

bool CCollisionInfo::spherePenetrateSphere(const SCollisionSphere& sph, const CVector& p, float R) {
    CVector w = sph.centre - p;
    float S = sph.radius + R;
    // Exact touching passes and gives depth 0. Radii 1 and 2 with centres 2.5 apart give depth
    // 0.5.
    if (w.lengthSq() > S * S) {
        return false;
    }
    SCollisionResult* res = takeResultSlot(kSphereNoSlot);
    CVector n = w;
    float len = collide_Normalize(n);
    res->normal = n;
    res->point = p + n * R;
    res->depth = S - len;
    return true;
}

bool CCollisionInfo::spherePenetrateCapsule(const SCollisionSphere& sph, const CVector& a, const CVector& b, float R) {
    CVector ab = b - a;
    float s = 0.0f;
    float dist2 = dt2SGPT(&a.x, &ab.x, &sph.centre.x, &s);
    float S = sph.radius + R;
    if (dist2 > S * S) {
        return false;
    }
    SCollisionResult* res = takeResultSlot(kSphereNoSlot);
    // Here the normal runs from the sphere's centre towards the closest point on the segment, and
    // the contact point lies on the sphere's own surface. In spherePenetrateSphere the normal
    // points towards the tested sphere and the point lies on the other one.
    CVector n = a + ab * s - sph.centre;
    float len = collide_Normalize(n);
    res->normal = n;
    res->point = sph.centre + n * sph.radius;
    res->depth = S - len;
    return true;
}
