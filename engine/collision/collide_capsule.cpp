// Capsule kernels: contacts of a capsule that already overlaps a one-sided triangle (its
// middle, its end spheres and, when it lies parallel to the face, the triangle's edges), and
// the time of impact of a moving capsule from its edge, vertex and end-sphere sweeps.
#include "engine/collision/collide_dist.h"
#include "engine/collision/collide_main.h"
#include "engine/collision/collide_utils.h"
#include "engine/ground/diagnostics/profile.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace {

ProfileTag ourTestSweepTag("CCoInfo_testCapsuleSweepTriangle");
ProfileTag ourCapsulePenetrateTag("CCoInfo_capsulePenetrateTriangle_main");
ProfileTag ourCapsuleSweepTag("CCoInfo_capsuleSweepTriangle_main");

// Below this the direction between closest points is not trusted.
constexpr float kMinDirDistance = 0.01f;

bool nearZero(float v) {
    return std::fabs(v) <= FLT_EPSILON;
}
bool nearOne(float v) {
    return std::fabs(v - 1.0f) <= FLT_EPSILON;
}
// s weighs V1 and t weighs V2, so t = 0 is edge 0, s + t = 1 is edge 1 and s = 0 is edge 2; the
// edge and vertex tests below rely on that.
CVector triPoint(const SCollisionTri& tri, float s, float t) {
    return tri.V0 * (1.0f - s - t) + tri.V1 * s + tri.V2 * t;
}

// Lexicographic order: x, then y, then z; equal vertices count as ordered.
bool lexNotGreater(const CVector& a, const CVector& b) {
    // Compared without tolerance, so swapping the two ends reverses the answer unless they are
    // equal; (1, 2, 3) against (1, 0, 5) is settled by y.
    if (a.x != b.x) {
        return a.x < b.x;
    }
    if (a.y != b.y) {
        return a.y < b.y;
    }
    return a.z <= b.z;
}

// The ownership rule for a point on edge k whose bit is clear: at a vertex whose bit is set it
// is kept; otherwise only the triangle that runs the edge in increasing order keeps it, so of
// two triangles sharing the edge exactly one does.
bool ownsEdgePoint(const SCollisionTri& tri, int k, bool atStart, bool atEnd) {
    int a = k, b = (k + 1) % 3;
    if ((atStart && tri.flag(3 + a)) || (atEnd && tri.flag(3 + b))) {
        return true;
    }
    return lexNotGreater(tri.vertex(a), tri.vertex(b));
}

// The face-or-direction contact both the middle and the sphere tests make: with a trusted
// direction at Q along -N, else below the centre along n.
bool offerCapsuleContact(SCollisionInfoODE& q, const SCollisionTri& tri, const CVector& Q, const CVector& C, CVector N,
                         float l, float r, bool& rejected) {
    const CVector n = tri.normal();
    bool trusted = false;
    rejected = false;
    // A very small or negative l goes straight to the face normal. The sphere test passes minus
    // the distance when its centre is below the plane.
    if (l > kMinDirDistance) {
        float L = collide_Normalize(N);
        // A direction towards the triangle that points along n means the face is met from behind;
        // the rejected flag lets the caller tell this from a contact that createResult refused.
        if (n * N > 0.0f) {
            rejected = true;
            return false;
        }
        // When the direction is closer to the face normal than kNormalTol allows, n itself is used
        // instead.
        trusted = -(n * N) <= SCollisionInfoODE::kNormalTol && L > FLT_EPSILON;
    }
    if (trusted) {
        return q.createResult(Q.x, Q.y, Q.z, -N.x, -N.y, -N.z, r - l, tri, 0.0f, 0.0f, nullptr);
    }
    // With l = -0.2 and r = 0.5 the point is raised 0.2 along n and the depth becomes 0.7.
    CVector P = C - n * l;
    return q.createResult(P.x, P.y, P.z, n.x, n.y, n.z, r - l, tri, 0.0f, 0.0f, nullptr);
}

} // namespace

// Tests the middle first, then both end spheres, each adding its own contacts. The middle's result
// is 0 for a contact, 1 for none and 2 for nothing more to test, which skips the ends too.
bool SCollisionInfoODE::capsulePenetrateTriangle(const SCollisionCapsule& cap, const SCollisionTri& tri) {
    ProfileScope scope(ourCapsulePenetrateTag);
    const CVector n = tri.normal();
    float h0 = n * cap.start - n * tri.V0;
    float h1 = h0 + n * cap.axis;
    // Heights of 0.3 and -0.1 have their middle at 0.1 and go on; a middle on or behind the plane
    // ends the test.
    if ((h0 > cap.radius && h1 > cap.radius) || 0.5f * (h0 + h1) <= 0.0f) {
        return false;
    }
    int middle = std::fabs(n * cap.unitAxis) >= FLT_EPSILON ? tubePenetrateTriangle_NonParallel(cap, tri)
                                                            : tubePenetrateTriangle_Parallel(cap, tri);
    if (middle == 2) {
        return false;
    }
    bool hit = middle == 0;
    const CVector ends[2] = {cap.start, cap.start + cap.axis};
    for (const CVector& e : ends) {
        float s = 0.0f, t = 0.0f;
        float d2 = dt2TRPT(tri, &e.x, &s, &t);
        if (capsulePenetrateTriangle_SphereInternal(&e.x, cap.radius, tri, d2, s, t)) {
            hit = true;
        }
    }
    return hit;
}

int SCollisionInfoODE::tubePenetrateTriangle_NonParallel(const SCollisionTube& tube, const SCollisionTri& tri) {
    float s = 0.0f, t = 0.0f, u = 0.0f;
    float d2 = dt2TRSG(tri, &tube.start.x, &tube.axis.x, &s, &t, &u);
    // The distance covers the whole segment, ends included, so beyond the radius the end spheres
    // cannot touch either.
    if (d2 > tube.radiusSq) {
        return 2;
    }
    // The closest point is an end of the axis: it is left to the end spheres, so the same contact
    // is not made twice.
    if (nearZero(u) || nearOne(u)) {
        return 1;
    }
    // On an edge whose flag is clear the point counts only at a corner whose own flag is set: s =
    // 0 with t = 0 is V0, flag 3, and with t = 1 is V2, flag 5.
    if (!tri.flag(2) && nearZero(s)) {
        if (!((nearZero(t) && tri.flag(3)) || (nearOne(t) && tri.flag(5)))) {
            return 1;
        }
    } else if (!tri.flag(0) && nearZero(t)) {
        if (!((nearZero(s) && tri.flag(3)) || (nearOne(s) && tri.flag(4)))) {
            return 1;
        }
    } else if (!tri.flag(1) && nearOne(s + t)) {
        if (!((nearZero(t) && tri.flag(4)) || (nearZero(s) && tri.flag(5)))) {
            return 1;
        }
    }
    CVector Q = triPoint(tri, s, t);
    CVector X = tube.start + tube.axis * u;
    float l = std::fmin(std::sqrt(std::fmax(d2, 0.0f)), tube.radius);
    bool rejected;
    bool made = offerCapsuleContact(*this, tri, Q, X, Q - X, l, tube.radius, rejected);
    if (rejected) {
        return 2;
    }
    return made ? 0 : 1;
}

int SCollisionInfoODE::tubePenetrateTriangle_Parallel(const SCollisionTube& tube, const SCollisionTri& tri) {
    SSpaceTri st;
    setupSpaceTri(st, tri);
    SCollidePointList list;
    // The axis is clipped as a two-point list, leaving the stretch over the triangle, and each end
    // of that stretch gives a contact. If nothing remains, the edges are tried instead.
    list.count = 2;
    list.points[0] = tube.start;
    list.points[1] = tube.start + tube.axis;
    list.normals[0] = list.normals[1] = tri.normal();
    clipTri(list, st);
    if (list.count == 0) {
        return tubePenetrateTriangleEdge_Parallel(tube, st, tri);
    }
    const CVector n = tri.normal();
    bool made = false;
    for (int i = 0; i < list.count; ++i) {
        const CVector& X = list.points[i];
        float h = n * X - n * tri.V0;
        CVector P = X - n * h;
        // Rounding may leave a point at or past the radius above the plane.
        float depth = std::fmax(0.0f, tube.radius - h);
        if (createResult(P.x, P.y, P.z, n.x, n.y, n.z, depth, tri, 0.0f, 0.0f, nullptr)) {
            made = true;
        }
    }
    return made ? 0 : 1;
}

int SCollisionInfoODE::tubePenetrateTriangleEdge_Parallel(const SCollisionTube& tube, const SSpaceTri& st,
                                                          const SCollisionTri& source) {
    const CVector& A = tube.unitAxis;
    const float L = 2.0f * tube.halfLength;
    bool made = false;
    for (int k = 0; k < 3; ++k) {
        if (st.flag(k)) {
            continue;
        }
        const CVector& Vk = st.vertex(k);
        const CVector& Ek = st.edge(k);
        // The axis is already parallel to the face, so lying across the edge plane's normal as
        // well leaves only the direction of the edge.
        if (std::fabs(A * st.planes[k].normal) <= FLT_EPSILON) {
            CVector rel = Vk - tube.start;
            float p0 = A * rel;
            float p1 = p0 + A * Ek;
            CVector W = rel - A * p0;
            float l = collide_Normalize(W);
            float depth = tube.radius - l;
            if ((p0 >= L && p1 >= L) || (p0 <= 0.0f && p1 <= 0.0f) || depth <= 0.0f) {
                continue;
            }
            // The part of the edge whose projection on the axis lies within [0, L].
            float dp = p1 - p0;
            // With p0 = -1, p1 = 3 and L = 2 the weights are 0.25 and 0.75, the edge points level
            // with the two axis ends. dp is not zero where it divides: when one end is outside the
            // range, the test above has made sure the other lies on the far side of that limit.
            float w0 = (p0 >= 0.0f && p0 <= L) ? 0.0f : ((p0 < 0.0f ? 0.0f : L) - p0) / dp;
            float w1 = (p1 >= 0.0f && p1 <= L) ? 1.0f : ((p1 > L ? L : 0.0f) - p0) / dp;
            for (float w : {w0, w1}) {
                CVector X = Vk + Ek * w;
                if (createResult(X.x, X.y, X.z, -W.x, -W.y, -W.z, depth, source, 0.0f, 0.0f, nullptr)) {
                    made = true;
                }
            }
            continue;
        }
        float w = 0.0f, u = 0.0f;
        float d2 = dt2SGSG(&Vk.x, &Ek.x, &tube.start.x, &tube.axis.x, &w, &u);
        if (d2 < tube.radiusSq) {
            CVector C = tube.start + tube.axis * u;
            // Turns the edge weight into triangle weights, following each edge's direction: w =
            // 0.25 on edge 1 gives s = 0.75, t = 0.25, and on edge 2 gives s = 0, t = 0.75.
            float s = k == 0 ? w : (k == 1 ? 1.0f - w : 0.0f);
            float t = k == 0 ? 0.0f : (k == 1 ? w : 1.0f - w);
            if (capsulePenetrateTriangle_SphereInternal(&C.x, tube.radius, source, d2, s, t)) {
                made = true;
            }
        }
    }
    return made ? 0 : 1;
}

int SCollisionInfoODE::capsulePenetrateTriangle_SphereInternal(const float* centre, float r, const SCollisionTri& tri,
                                                               float d2, float s, float t) {
    const CVector C(centre[0], centre[1], centre[2]);
    const CVector n = tri.normal();
    float h = n * C - n * tri.V0;
    // The first clear edge the point lies on decides whether this triangle owns it.
    if (!tri.flag(0) && nearZero(t)) {
        if (!ownsEdgePoint(tri, 0, nearZero(s), nearOne(s))) {
            return 0;
        }
    } else if (!tri.flag(2) && nearZero(s)) {
        // Edge 2 runs from V2 to V0, so its start is t = 1 and its end t = 0.
        if (!ownsEdgePoint(tri, 2, nearOne(t), nearZero(t))) {
            return 0;
        }
    } else if (!tri.flag(1) && nearOne(s + t)) {
        if (!ownsEdgePoint(tri, 1, nearZero(t), nearZero(s))) {
            return 0;
        }
    }
    if (h > 0.0f && d2 > r * r) {
        return 0;
    }
    // From behind the plane only a closest point strictly inside the triangle counts; on the
    // border the centre may be beside the triangle rather than beneath it.
    if (h < 0.0f && (s <= FLT_EPSILON || t <= FLT_EPSILON || 1.0f - s - t <= FLT_EPSILON)) {
        return 0;
    }
    CVector Q = triPoint(tri, s, t);
    float dist = std::sqrt(std::fmax(d2, 0.0f));
    CVector N = h > 0.0f ? Q - C : C - Q;
    float l = h > 0.0f ? std::fmin(dist, r) : -dist;
    bool rejected;
    bool made = offerCapsuleContact(*this, tri, Q, C, N, l, r, rejected);
    if (rejected) {
        return 1;
    }
    return made ? 1 : 0;
}

bool CCollisionInfo::capsuleSweepTriangle(const SCollisionCapsule& cap, const SCollisionTri& tri) {
    ProfileScope scope(ourCapsuleSweepTag);
    const CVector n = tri.normal();
    float approach = delta * n;
    // Only motion against the normal can hit the one-sided face; sliding along it counts as no
    // hit.
    if (approach >= 0.0f) {
        return false;
    }
    int side = sweepTubeSideOverTriangle(cap, tri);
    if (side < 0) {
        return false;
    }
    bool hit = side > 0;
    SCollisionSphere end;
    end.centre = cap.start;
    end.radius = cap.radius;
    end.radiusSq = cap.radiusSq;
    if (sphereSweepTriangle_passedTrivialReject(end, tri, approach)) {
        hit = true;
    }
    end.centre = cap.start + cap.axis;
    if (sphereSweepTriangle_passedTrivialReject(end, tri, approach)) {
        hit = true;
    }
    // sweepTubeSideOverTriangle left this pointing at tri, and it stays set through the end-sphere
    // sweeps.
    currentTri = nullptr;
    return hit;
}

int CCollisionInfo::sweepTubeSideOverTriangle(const SCollisionTube& tube, const SCollisionTri& tri) {
    int code[3];
    for (int i = 0; i < 3; ++i) {
        code[i] = queryBox.codePoint(tri.vertex(i));
    }
    // A bit shared by the three codes means the triangle lies wholly beyond one side of the query
    // box, so -1 ends the sweep, end spheres included.
    if (code[0] & code[1] & code[2]) {
        return -1;
    }
    currentTri = &tri;
    bool edgeHit = false;
    for (int k = 0; k < 3; ++k) {
        int k1 = (k + 1) % 3;
        // An edge is swept as a tube of radius zero, unless its flag is clear or both ends are
        // beyond the same side: codes 1 and 3 share a bit and are skipped.
        if (tri.flag(k) && !(code[k] & code[k1]) && tubeSweepTube(tube, tri.vertex(k), tri.vertex(k1), 0.0f)) {
            edgeHit = true;
        }
    }
    if (edgeHit) {
        return 1;
    }
    bool hit = false;
    for (int i = 0; i < 3; ++i) {
        // Reached only when no edge was hit, and only for a vertex with no outside bit and its own
        // flag set.
        if (code[i] == 0 && tri.flag(3 + i) && tubeSweepSphere(tube, SBaseSphere{tri.vertex(i), 0.0f})) {
            hit = true;
        }
    }
    return hit ? 1 : 0;
}
