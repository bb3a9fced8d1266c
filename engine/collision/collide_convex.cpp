// Convex hull kernels: the hull against one-sided triangles (separating axes over the
// triangle's face, the hull's faces and the edge pairs, then contacts around the winning
// features), a ray against a hull, the hull against a plane, and the segment distance the
// hull kernels share.
#include "engine/collision/collide_convex.h"

#include "engine/collision/collide_main.h"
#include "engine/collision/collide_utils.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"

#include <cfloat>
#include <cmath>

using namespace collide_convex;

namespace {

ProfileTag ourRayTag("CCoInfo_rayIntersectConvexHull");
ProfileTag ourPlaneTag("CCoInfo_convexHullPenetratePlane");
ProfileTag ourTriangleTag("CCoInfo_convexHullPenetrateTriangle");

constexpr float kThird = 0.33333334f;

enum EAxisKind { eAxisTriFace, eAxisHullFace, eAxisEdgePair };

// Fields belong to the winning kind: a later winner writes its own and leaves those of the axis it
// replaced, so read kind first.
struct SBestAxis {
    // Smallest overlap so far, measured along an axis of unit length.
    float depth;
    EAxisKind kind;
    int hullVertex; // deepest hull vertex (triangle face, edge pair)
    int hullFace;   // hull face axis
    int hullEdge;   // edge pair
    int triVertex;  // hull face axis: the triangle vertex deepest below the face
    int triEdge;    // edge pair
};

STriEdges edgesOf(const SCollisionTri& tri) {
    STriEdges t;
    // Assigning through the base reference copies the plain triangle part alone, so computeEdges
    // has to follow before the result is used for clipping.
    static_cast<SCollisionTri&>(t) = tri;
    t.computeEdges();
    return t;
}

// Index of the triangle vertex with the smallest (or largest) projection on a; a later vertex
// replaces an earlier one only when strictly beyond it.
int triExtreme(const SCollisionTri& tri, const CVector& a, bool smallest) {
    // The axis need not have unit length, since projections are compared only with one another.
    // Projections 2, 2, 5 give index 0 as smallest and index 2 as largest.
    int k = 0;
    float best = a * tri.V0;
    for (int i = 1; i < 3; ++i) {
        float p = a * tri.vertex(i);
        if (smallest ? p < best : p > best) {
            best = p;
            k = i;
        }
    }
    return k;
}

// The kernels here ignore the returned value, so their own true means that contact geometry was
// found, not that a result was stored. tri is null for contacts with a plane.
bool offer(SCollisionInfoODE& q, const CVector& p, const CVector& n, float depth, const SCollisionTri* tri) {
    return q.createResult(p.x, p.y, p.z, n.x, n.y, n.z, depth, tri, 0.0f, 0.0f, nullptr);
}

} // namespace

// ---- Segment distance ------------------------------------------------------------------------

float sqDistSegmentSegment(const CVector& p0, const CVector& d0, const CVector& p1, const CVector& d1, float* sOut,
                           float* tOut) {
    // Q(s, t) = a·s² + 2b·s·t + c·t² + 2d·s + 2e·t + f over the unit square.
    const CVector diff = p0 - p1;
    // b and e carry their minus signs, so the stationary point solves a·s + b·t = -d and b·s + c·t
    // = -e. With p0 = (0,0,0), d0 = (2,0,0), p1 = (1,1,-1) and d1 = (0,0,2), a = c = 4, b = 0 and
    // d = e = -2, which gives s = t = 0.5 and a squared distance of 1.
    const float a = d0 * d0, b = -(d0 * d1), c = d1 * d1;
    const float d = d0 * diff, e = -(d1 * diff);
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    // Measures the two actual points instead of evaluating Q, so f is never needed and rounding in
    // the coefficients does not reach the comparison.
    auto dist = [&](float s, float t) { return (p0 + d0 * s - p1 - d1 * t).lengthSq(); };
    float s = 0.0f, t = 0.0f;
    float best = FLT_MAX;
    // The comparison is strict, so on a tie the earlier candidate stays and the inner point wins
    // over the border.
    auto take = [&](float cs, float ct) {
        float q = dist(cs, ct);
        if (q < best) {
            best = q;
            s = cs;
            t = ct;
        }
    };
    // This equals |d0 × d1|², which is near zero for parallel segments and for a segment of zero
    // length. The division is then skipped and the border alone decides.
    const float det = a * c - b * b;
    if (std::fabs(det) >= 0.0001f) {
        float cs = (b * e - c * d) / det, ct = (b * d - a * e) / det;
        if (cs >= 0.0f && cs <= 1.0f && ct >= 0.0f && ct <= 1.0f) {
            take(cs, ct);
        }
    }
    // The border of the square: the minimum lies there whenever the inner one falls outside,
    // and for parallel segments a line of minima meets it. Nearly parallel long segments can
    // pass the determinant test with an inner point that rounding has spoilt; the border pass
    // catches that too.
    take(0.0f, c > 0.0f ? clamp01(-e / c) : 0.0f);
    // With s held at 1 the minimum in t solves c·t + b + e = 0. A second segment of zero length
    // has c = 0 and keeps t = 0, which avoids dividing by zero.
    take(1.0f, c > 0.0f ? clamp01(-(e + b) / c) : 0.0f);
    take(a > 0.0f ? clamp01(-d / a) : 0.0f, 0.0f);
    take(a > 0.0f ? clamp01(-(d + b) / a) : 0.0f, 1.0f);
    if (sOut) {
        *sOut = s;
    }
    if (tOut) {
        *tOut = t;
    }
    return best > 0.0f ? best : 0.0f;
}

// ---- Contact builders ------------------------------------------------------------------------

bool SCollisionInfoODE::chEdgeEdge(const CVector* p, const CVector* dp, const CVector* q, const CVector* dq,
                                   const CVector& n, float depth, const SCollisionTri* tri) {
    float s = 0.0f, t = 0.0f;
    sqDistSegmentSegment(*p, *dp, *q, *dq, &s, &t);
    CVector X = *p + *dp * s;
    CVector Y = *q + *dq * t;
    // The gap between the closest points must agree with the depth found along the axis; otherwise
    // the segments do not cross where their lines do. A depth of 2 accepts gaps between 1.7 and
    // 2.3. The negated test also turns NaN away.
    if (!(std::fabs((X - Y).length() - depth) < 0.1f + 0.1f * depth)) {
        return false;
    }
    offer(*this, (X + Y) * 0.5f, n, depth, tri);
    return true;
}

// Clips a hull face to the triangle's outline. It returns false with nothing offered when no
// usable point remains, so the caller can fall back to an edge or a single vertex.
bool SCollisionInfoODE::clipFaceReportResults(const unsigned char (*faceList)[16], int count, const CVector* vertices,
                                              const SCollisionTri& tri, const CVector& normal, float depth) {
    SCollidePointListValid list;
    list.count = count < SCollidePointListValid::kCapacity ? count : SCollidePointListValid::kCapacity;
    // A set bit i keeps point i from being reported; every point starts out allowed.
    list.mask = 0;
    for (int i = 0; i < list.count; ++i) {
        list.points[i] = vertices[(*faceList)[i]];
    }
    clipTriValid(list, edgesOf(tri));
    if (list.count <= 0) {
        return false;
    }
    const CVector N = tri.normal();
    // A point at a vertex that may touch is reported even when an unflagged edge made it.
    for (int i = 0; i < list.count; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Flags 0 to 2 belong to the edges and 3 to 5 to the vertices, so 3 + k asks whether
            // vertex k may touch.
            if (!tri.flag(3 + k)) {
                continue;
            }
            CVector w = list.points[i] - tri.vertex(k);
            // Removing the part along N compares the two within the triangle's plane, so a hull
            // point well below a vertex still matches it when it lies within 0.01 sideways.
            w -= N * (N * w);
            if (w.lengthSq() < kMinAxisSq) {
                list.mask &= ~(1u << i);
                break;
            }
        }
    }
    // A deep overlap gets one contact at the average of the allowed points, with the caller's
    // normal and axis depth.
    if (depth > kDeepPenetration) {
        CVector sum(0.0f, 0.0f, 0.0f);
        int n = 0;
        for (int i = 0; i < list.count; ++i) {
            if (!((list.mask >> i) & 1)) {
                sum += list.points[i];
                ++n;
            }
        }
        if (n == 0) {
            return false;
        }
        offer(*this, sum * (1.0f / float(n)), normal, depth, &tri);
        return true;
    }
    // In the shallow case each point takes the triangle's normal and its own depth below the
    // plane, not the arguments. With s = 5 and a projection of 4.8 the depth is 0.2; points on or
    // above the plane are dropped.
    const float s = N * tri.V0;
    for (int i = 0; i < list.count; ++i) {
        if ((list.mask >> i) & 1) {
            continue;
        }
        float e = s - N * list.points[i];
        if (e > 0.0f) {
            offer(*this, list.points[i], N, e, &tri);
        }
    }
    // True means that the face overlapped the triangle, even if no point was offered; the caller
    // then tries nothing further.
    return true;
}

// Clips a hull edge to the triangle's three side planes and offers the surviving ends that lie on
// or below its face. The end points are taken by value because clipping moves them.
bool SCollisionInfoODE::chClipEdgeReportResults(CVector p0, CVector p1, const SCollisionTri& tri, const CVector& normal,
                                                float depth) {
    const CVector N = tri.normal();
    bool valid0 = true, valid1 = true;
    const CVector E[3] = {tri.V1 - tri.V0, tri.V2 - tri.V1, tri.V0 - tri.V2};
    for (int i = 0; i < 3; ++i) {
        // For vertices running counterclockwise about N this points into the triangle, so a
        // negative s0 or s1 means outside that edge.
        CVector m = N.crossProduct(E[i]);
        float s0 = m * (p0 - tri.vertex(i));
        float s1 = m * (p1 - tri.vertex(i));
        if (s0 < 0.0f && s1 < 0.0f) {
            return false;
        }
        if (s0 < 0.0f) {
            // Moves the outer end onto the edge plane. With s0 = -1 and s1 = 3 the ratio is -0.25,
            // so p0 advances a quarter of the way to p1.
            p0 = p0 - (p1 - p0) * (s0 / (s1 - s0));
            // An end cut by an unflagged edge stays barred, whatever later cuts do to it.
            valid0 = valid0 && tri.flag(i);
        } else if (s1 < 0.0f) {
            p1 = p1 - (p1 - p0) * (s1 / (s1 - s0));
            valid1 = valid1 && tri.flag(i);
        }
    }
    const float s = N * tri.V0;
    float d0 = s - N * p0, d1 = s - N * p1;
    bool found = false;
    if (d0 >= 0.0f) {
        // found is set even for a barred end: the overlap is real and must stop the caller's
        // fallbacks, though no contact is offered for it.
        found = true;
        if (valid0) {
            offer(*this, p0, normal, std::fmin(d0, depth), &tri);
        }
    }
    if (d1 >= 0.0f) {
        found = true;
        // When both ends may be reported, the second is dropped if it lies within 0.01 of the
        // first.
        if (valid1 && (!valid0 || (p1 - p0).lengthSq() > kMinAxisSq)) {
            offer(*this, p1, normal, std::fmin(d1, depth), &tri);
        }
    }
    return found;
}

// The counterpart for triangle edge k against hull face f. The depth argument is ignored, because
// each end is measured below the hull face itself.
bool SCollisionInfoODE::chClipEdgeReportResults(CVector p0, CVector p1, const SCollisionTri& tri, int k, int f,
                                                const SCollisionConvexHull& hull, const CVector& normal,
                                                float /*depth*/) {
    // Guards the index into hull.planes, as f may come straight from a face search.
    if (f < 0 || f >= hull.faceCount) {
        return false;
    }
    bool mark0 = false, mark1 = false;
    if (!clipChSegment(p0, p1, mark0, mark1, tri, k, f, hull)) {
        return false;
    }
    const SCollisionConvexHull::SFace& face = hull.planes[f];
    float t0 = face.d - face.normal * p0;
    float t1 = face.d - face.normal * p1;
    if (mark0 && mark1 && (p1 - p0).lengthSq() < kMinAxisSq) {
        // One point: report it once.
        if (t0 > t1) {
            t1 = -1.0f;
        } else {
            t0 = -1.0f;
        }
    }
    bool found = false;
    if (t0 >= 0.0f) {
        found = true;
        if (mark0) {
            offer(*this, p0, normal, t0, &tri);
        }
    }
    if (t1 >= 0.0f) {
        found = true;
        if (mark1) {
            offer(*this, p1, normal, t1, &tri);
        }
    }
    return found;
}

// ---- Hull against triangle -------------------------------------------------------------------

bool SCollisionInfoODE::convexHullPenetrateTriangle(const SCollisionConvexHull& hull, const SCollisionTri& tri) {
    ProfileScope scope(ourTriangleTag);
    if (hull.vertexCount <= 0) {
        return false;
    }
    const CVector N = tri.normal();
    const CVector& c = hull.centre;
    const float s = N * tri.V0;
    // The triangle is one-sided: a hull whose centre lies on or behind its plane makes no contact.
    if (N * c <= s) {
        return false;
    }
    // Points from the hull's centre to the triangle's; it selects the facing hull faces and
    // orients the edge axes.
    const CVector d = (tri.V0 + tri.V1 + tri.V2) * kThird - c;

    SBestAxis best{};
    {
        int h = 0;
        // How far the lowest hull vertex lies below the plane. With s = 0 and a lowest projection
        // of -0.3 the depth is 0.3.
        float depth = s - minProjection(hull, N, h);
        if (!(depth >= 0.0f)) {
            return false;
        }
        best.depth = depth;
        best.kind = eAxisTriFace;
        best.hullVertex = h;
    }

    // Must come before the planes are read; doing it here spares hulls that the triangle's face
    // already separates.
    ensurePlanes(hull);
    for (int f = 0; f < hull.faceCount; ++f) {
        const SCollisionConvexHull::SFace& face = hull.planes[f];
        // An unusable face has the zero normal and so never faces the triangle.
        if (!(face.normal * d > 0.0f)) {
            continue;
        }
        int k = triExtreme(tri, face.normal, true);
        float e = face.d - face.normal * tri.vertex(k);
        if (e < 0.0f) {
            return false;
        }
        // Strict, so on equal depths the triangle's own face stays the winner.
        if (e < best.depth) {
            best.depth = e;
            best.kind = eAxisHullFace;
            best.hullFace = f;
            best.triVertex = k;
        }
    }

    const CVector E[3] = {tri.V1 - tri.V0, tri.V2 - tri.V1, tri.V0 - tri.V2};
    for (int ei = 0; ei < hull.edgeCount; ++ei) {
        const SCollisionConvexHull::SEdge& edge = hull.edges[ei];
        const CVector u = hull.vertices[edge.v[1]] - hull.vertices[edge.v[0]];
        for (int j = 0; j < 3; ++j) {
            CVector a = E[j].crossProduct(u);
            float aSq = a.lengthSq();
            // Nearly parallel edges give a cross product too short to serve as a direction.
            if (!(aSq > kMinAxisSq)) {
                continue;
            }
            bool towards = a * d > 0.0f;
            int k = triExtreme(tri, a, towards);
            // Edge j joins vertices j and j + 1, so its opposite vertex is j + 2 modulo 3; for
            // edge 2 that is vertex 1.
            if (k == (j + 2) % 3) {
                continue; // the opposite vertex is extreme: this edge is not on the contact side
            }
            int h = 0;
            float overlap =
                towards ? maxProjection(hull, a, h) - a * tri.vertex(k) : a * tri.vertex(k) - minProjection(hull, a, h);
            if (overlap < 0.0f) {
                return false;
            }
            float len = std::sqrt(aSq);
            // a is not normalised, so overlap is too large by the factor len. Scaling the best
            // depth by the same factor leaves the division to new winners.
            if (overlap < best.depth * len) {
                best.depth = overlap / len;
                best.kind = eAxisEdgePair;
                best.hullEdge = ei;
                best.hullVertex = h;
                best.triEdge = j;
            }
        }
    }

    const float D = best.depth;
    if (best.kind == eAxisTriFace) {
        const int h = best.hullVertex;
        const CVector& H = hull.vertices[h];
        // H + N·D is the deepest vertex projected onto the triangle's plane. If it falls inside,
        // one contact is enough for a deep overlap.
        if (D > kDeepPenetration && tri.containsPoint(H + N * D)) {
            offer(*this, H, N, D, &tri);
            return true;
        }
        float m = 0.0f;
        int f = hull.mostParallelFace(N, m, nullptr);
        // Builders run from the widest contact to the narrowest: a face, then an edge, then the
        // bare vertex. Each returns false to pass the work on.
        if (m < -kParallelCos && hull.faceHasVert(f, h) &&
            clipFaceReportResults(&hull.faceLists[f], hull.planes[f].vertexCount, hull.vertices, tri, N, D)) {
            return true;
        }
        float r = 0.0f;
        unsigned char e = hull.getEdgeVertPerp((unsigned char)h, N, r);
        // The ratio is tested first, so e indexes a vertex only after a suitable edge was found.
        if (r > kEdgeAcross && chClipEdgeReportResults(H, hull.vertices[e], tri, N, D)) {
            return true;
        }
        offer(*this, H, N, D, &tri);
        return true;
    }

    if (best.kind == eAxisHullFace) {
        const int f = best.hullFace;
        const int k = best.triVertex;
        const SCollisionConvexHull::SFace& face = hull.planes[f];
        const CVector n = -face.normal;
        // Lifts the triangle's deepest vertex along the face normal until it lies on the hull's
        // face.
        const CVector Q = tri.vertex(k) + face.normal * D;
        if (D > kDeepPenetration && tri.flag(3 + k) && face.containsPointCH(&Q, hull.faceLists[f], hull.vertices)) {
            offer(*this, Q, n, D, &tri);
            return true;
        }
        if (n * N > kParallelCos &&
            clipFaceReportResults(&hull.faceLists[f], face.vertexCount, hull.vertices, tri, n, D)) {
            return true;
        }
        // Of the two edges at vertex k, the one lying most across the face normal.
        int j = -1;
        float ratio = 0.0f;
        for (int i = 0; i < 3; ++i) {
            // Edge k + 1 is the one that does not touch vertex k; for k = 0 the candidates are
            // edges 0 and 2.
            if (i == (k + 1) % 3) {
                continue;
            }
            float r = acrossRatio(face.normal, E[i]);
            if (r > ratio) {
                ratio = r;
                j = i;
            }
        }
        // ratio starts at zero, so passing this threshold implies that j was set.
        if (ratio > kEdgeAcross &&
            chClipEdgeReportResults(tri.vertex(j), tri.vertex((j + 1) % 3), tri, j, f, hull, n, D)) {
            return true;
        }
        // An unflagged vertex yields no contact, yet the penetration is still returned as true.
        if (tri.flag(3 + k)) {
            offer(*this, Q, n, D, &tri);
        }
        return true;
    }

    // Edge pair.
    const SCollisionConvexHull::SEdge& edge = hull.edges[best.hullEdge];
    const int j = best.triEdge;
    const CVector u = hull.vertices[edge.v[1]] - hull.vertices[edge.v[0]];
    CVector n = u.crossProduct(E[j]);
    collide_Normalize(n);
    // The cross product's sign depends on the edges' directions, so it is flipped to point from
    // the triangle toward the hull.
    if (n * d > 0.0f) {
        n = -n;
    }
    const unsigned char h = (unsigned char)best.hullVertex;
    const CVector& H = hull.vertices[h];
    const CVector& P = tri.vertex(j);
    // The deepest hull vertex need not be an end of the winning edge; 255 marks that case, and w
    // must not be used as an index then.
    const unsigned char w = hull.findEdgeVert(h, edge);
    const bool haveW = w != 255;
    const CVector uw = haveW ? hull.vertices[w] - H : CVector(0.0f, 0.0f, 0.0f);
    if (haveW && D > kDeepPenetration && chEdgeEdge(&H, &uw, &P, &E[j], n, D, &tri)) {
        return true;
    }
    float m = 0.0f;
    CVector nf(0.0f, 0.0f, 0.0f);
    int f = hull.mostParallelFace(n, m, &nf);
    const float cn = n * N;
    // Clipping whole faces makes sense only if the hull face, the triangle and the contact normal
    // all line up.
    if (m < -kParallelCos && cn > kParallelCos && nf * N < -kParallelCos &&
        clipFaceReportResults(&hull.faceLists[f], hull.planes[f].vertexCount, hull.vertices, tri, n, D)) {
        return true;
    }
    // -1 marks a candidate that is unavailable. If both stay there, neither edge clip runs.
    float rh = -1.0f, rt = -1.0f;
    if (haveW && cn > kParallelCos) {
        rh = acrossRatio(N, uw);
    }
    if (m < -kParallelCos) {
        rt = acrossRatio(nf, E[j]);
    }
    // Only the edge with the larger ratio is clipped; if that fails, the other one is not tried.
    if (rh > rt) {
        if (rh > kEdgeAcross && chClipEdgeReportResults(H, hull.vertices[w], tri, n, D)) {
            return true;
        }
    } else if (rt > kEdgeAcross &&
               chClipEdgeReportResults(tri.vertex(j), tri.vertex((j + 1) % 3), tri, j, f, hull, n, D)) {
        return true;
    }
    if (!haveW) {
        if (cn > kParallelCos) {
            offer(*this, H, n, D, &tri);
            return true;
        }
        return false;
    }
    return chEdgeEdge(&H, &uw, &P, &E[j], n, D, &tri);
}

// ---- Ray against hull ------------------------------------------------------------------------

bool CCollisionInfo::rayIntersectConvexHull(const SCollisionRay& r, const SCollisionConvexHull& hull) {
    ProfileScope scope(ourRayTag);
    ensurePlanes(hull);
    // Starting just below zero lets a ray that begins exactly on a face count as a hit at time 0.
    float tIn = -FLT_EPSILON;
    int entry = -1;
    for (int f = 0; f < hull.faceCount; ++f) {
        const SCollisionConvexHull::SFace& face = hull.planes[f];
        float den = face.normal * r.delta;
        if (den < 0.0f) {
            float num = face.d - face.normal * r.start;
            // Keeps the latest entry among faces the ray starts on or outside of. A start 4 in
            // front of a face with den = -8 enters at 0.5.
            if (num <= 0.0f && num / den > tIn) {
                tIn = num / den;
                entry = f;
            }
        }
    }
    if (tIn >= nearestT || tIn < 0.0f || entry < 0) {
        return false;
    }
    const CVector P = r.start + r.delta * tIn;
    // The loop skips faces the ray leaves through or runs along, so the latest entry may still
    // miss the hull; an answer of 1 here rejects it.
    if (hull.containsPointCH(&P) == 1) {
        return false;
    }
    updateIntersectT(tIn);
    SCollisionResult* res = takeResultSlot("Ray nextResult\n");
    res->point = P;
    res->normal = hull.planes[entry].normal;
    return true;
}

// ---- Hull against plane ----------------------------------------------------------------------

bool CCollisionInfo::convexHullPenetratePlane(const SCollisionConvexHull& hull, const CVector& n, float o) {
    ProfileScope scope(ourPlaneTag);
    // A hull whose centre is behind the plane is not pushed out of it.
    if (hull.vertexCount <= 0 || n * hull.centre < o) {
        return false;
    }
    int k = 0;
    float D = o - minProjection(hull, n, k);
    if (!(D >= 0.0f)) {
        return false;
    }
    const CVector& vk = hull.vertices[k];
    if (D > kDeepPenetration) {
        offer(*this, vk, n, D, nullptr);
        return true;
    }
    ensurePlanes(hull);
    float md = 0.0f;
    int f = hull.mostParallelFace(n, md, nullptr);
    if (md < -kParallelCos) {
        const unsigned char* list = hull.faceLists[f];
        for (int i = 0; i < hull.planes[f].vertexCount; ++i) {
            const CVector& w = hull.vertices[list[i]];
            // Each face vertex on or below the plane is offered with the common depth D, not its
            // own.
            if (n * w <= o) {
                offer(*this, w, n, D, nullptr);
            }
        }
        return true;
    }
    float r = 0.0f;
    unsigned char e = hull.getEdgeVertPerp((unsigned char)k, n, r);
    offer(*this, vk, n, D, nullptr);
    // The second contact needs an edge lying nearly flat on the plane, with its far end not above
    // it.
    if (r > kEdgeAcross && n * hull.vertices[e] <= o) {
        offer(*this, hull.vertices[e], n, D, nullptr);
    }
    return true;
}
