// Convex hull pair kernels: the query's hull against another hull, an oriented box, a sphere
// and a capsule. Each finds the axis of least penetration over a centre axis, face axes and
// edge (or edge-to-point) axes, then builds contacts around the features that meet on it.
#include "engine/collision/collide_convex.h"
#include "engine/collision/collide_main.h"
#include "engine/collision/collide_utils.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"

#include <cmath>

using namespace collide_convex;

namespace {

ProfileTag ourHullTag("CCoInfo_convexHullPenetrateConvexHull");
ProfileTag ourBoxTag("CCoInfo_convexHullPenetrateBox");
ProfileTag ourSphereTag("CCoInfo_convexHullPenetrateSphere");
ProfileTag ourHullCapsuleTag("CCoInfo_convexHullPenetrateCapsule");

// A candidate replaces the stored depth only when it is smaller, so an overlap of 32767 or more is
// never taken and the kind stays at eAxisCentre, which ends in no contact.
constexpr float kStartDepth = 32767.0f;
// Added to the centre axis's overlap only, so that a feature axis almost as shallow wins. A centre
// overlap of 0.500 is stored as 0.510, and a face overlap of 0.505 still replaces it. This matters
// because a centre axis that wins gives no contact in any of the four kernels.
constexpr float kCentreBias = 0.01f;
constexpr float kCapsuleCentreBias = 0.02f;
// A clipped end point up to 0.01 above the hull face still makes a contact, with its depth raised
// to zero.
constexpr float kEdgeClipMargin = -0.01f;
// The most edges a convex hull can have over one-byte vertex indices (3·256 - 6).
constexpr int kMaxHullEdges = 762;

// The kinds mean different features in each kernel. Against a hull or a box, kind 0 is a face of
// the query's hull, kind 1 an edge pair and kind 2 a face of the other shape. Against a sphere or
// a capsule, kinds 0, 1 and 2 are the hull's face, edge and vertex.
enum EPairAxis { eAxisCentre = -1, eAxisKind0 = 0, eAxisKind1 = 1, eAxisKind2 = 2 };
// Tells which part of the capsule gave the axis: the sphere at its start, the sphere at its far
// end, or the cylinder between them. The normal is later rebuilt from this value, so it has to be
// stored with the axis.
enum ECapsuleFeature { eEndA, eEndB, eSide };

// Holds the shallowest axis found so far, as a depth and the indices of the features that made it,
// not as a vector. Each kernel rebuilds the contact normal from those indices once the search is
// over.
struct SPairAxis {
    float depth = kStartDepth;
    int kind = eAxisCentre;
    // The slots depend on the kind and on the kernel. The code that reads them after the search
    // must use the same order as the offer call that filled them.
    int idx[4] = {0, 0, 0, 0};

    // Strictly smaller only: the candidate tested first wins a tie.
    bool offer(float d, int k, int i0 = 0, int i1 = 0, int i2 = 0, int i3 = 0) {
        // Written as a negated comparison so that a NaN depth is refused as well.
        if (!(d < depth)) {
            return false;
        }
        depth = d;
        kind = k;
        idx[0] = i0;
        idx[1] = i1;
        idx[2] = i2;
        idx[3] = i3;
        return true;
    }
};

// The callers in these kernels drop the returned value, so their own true means that a contact was
// offered or a clip completed, not that createResult accepted it.
bool offerContact(SCollisionInfoODE& q, const CVector& p, const CVector& n, float depth) {
    return q.createResult(p.x, p.y, p.z, n.x, n.y, n.z, depth, nullptr, 0.0f, 0.0f, nullptr);
}

// The centre axis: false when it separates. The other shape's smallest projection on the unit
// axis comes from otherMin. Coincident centres give no axis.
template <class OtherMin>
bool centreAxis(const SCollisionConvexHull& hull, const CVector& dc, float bias, SPairAxis& best, OtherMin otherMin) {
    float lenSq = dc.lengthSq();
    // Returning true here means only that nothing separates the shapes. The best axis is left as
    // it was, and the feature axes must decide.
    if (!(lenSq > 0.0f)) {
        return true;
    }
    CVector u = dc * (1.0f / std::sqrt(lenSq));
    int v = 0;
    // The axis u points from the hull to the other shape, so the hull's far side is compared with
    // the other's near side. If the hull reaches 2.0 and the other starts at 1.7, the overlap is
    // 0.3; if it starts at 2.2, the result is -0.2 and the shapes are apart.
    float overlap = maxProjection(hull, u, v) - otherMin(u);
    if (overlap < 0.0f) {
        return false;
    }
    best.offer(overlap + bias, eAxisCentre, v);
    return true;
}

// The corner of the box with bit j set where n·Aj ≥ 0 (the corner farthest along n).
int boxCornerAlong(const SBaseBox& box, const CVector& n) {
    int q = 0;
    for (int j = 0; j < 3; ++j) {
        // Signs of plus, minus, plus along the three axes give bits 0 and 2, which is corner 5.
        // Flipping bit j of the result gives the corner at the other end of the box edge along
        // axis j.
        if (n * box.rows[j].axis >= 0.0f) {
            q |= 1 << j;
        }
    }
    return q;
}

CVector boxCorner(const SBaseBox& box, int k) {
    CVector c;
    getBoxVertex(c.x, c.y, c.z, box, k);
    return c;
}

// Box face F: its outward normal.
CVector boxFaceNormal(const SBaseBox& box, int F) {
    // Faces come in pairs per axis: F / 2 is the axis, an odd F the positive side and an even F
    // the negative side. F = 4 is therefore the negative face of axis 2, and F = 5 the positive
    // one.
    const CVector& A = box.rows[F / 2].axis;
    return (F & 1) ? A : -A;
}

// Calls visit(face, position, prev, cur) for every face-list edge seen once (u.x ≥ 0), each
// face walked from its last entry to its first, then along the list.
template <class Visit> bool forEachFaceEdge(const SCollisionConvexHull& hull, Visit visit) {
    // Both callers run ensurePlanes before this walk, which reads the vertex counts from the
    // planes. The walk stops as soon as visit returns false, and the callers use that to report a
    // separating axis.
    for (int f = 0; f < hull.faceCount; ++f) {
        int n = hull.planes[f].vertexCount;
        // An empty face has no last entry, so the read of list[n - 1] below would fall before the
        // list.
        if (n <= 0) {
            continue;
        }
        const unsigned char* list = hull.faceLists[f];
        int prev = list[n - 1];
        for (int i = 0; i < n; ++i) {
            int cur = list[i];
            const CVector& a = hull.vertices[prev];
            const CVector& b = hull.vertices[cur];
            // Two faces that share an edge and list it in opposite directions see opposite signs
            // of x, so one of them is filtered out. An edge with an x difference of exactly zero
            // passes from both faces; the repeat cannot replace an equal depth in SPairAxis.
            if (b.x - a.x >= 0.0f && !visit(f, i, a, b)) {
                return false;
            }
            prev = cur;
        }
    }
    return true;
}

// The edge of face f that ends at list position k: its first and second vertex.
void faceEdge(const SCollisionConvexHull& hull, int f, int k, CVector& prev, CVector& cur) {
    int n = hull.planes[f].vertexCount;
    const unsigned char* list = hull.faceLists[f];
    // Position 0 wraps to the last entry: in a face of four vertices, k = 0 names the edge from
    // list[3] to list[0]. This matches the numbering that forEachFaceEdge hands to visit, and k is
    // not range checked here.
    prev = hull.vertices[list[k == 0 ? n - 1 : k - 1]];
    cur = hull.vertices[list[k]];
}

// Face f of the hull, in list order, into a clip list.
void loadFace(SCollidePointList& list, const SCollisionConvexHull& hull, int f) {
    ensurePlanes(hull);
    int n = hull.planes[f].vertexCount;
    // Vertices beyond the clip list's capacity are dropped, so the copy below stays within the
    // arrays.
    list.count = n < SCollidePointList::kCapacity ? n : SCollidePointList::kCapacity;
    for (int i = 0; i < list.count; ++i) {
        list.points[i] = hull.vertices[hull.faceLists[f][i]];
        list.normals[i] = CVector(0.0f, 0.0f, 0.0f);
    }
}

// The contacts of a clipped face: none below three points; when deep, one at their average;
// otherwise each point with its own depth below the clipping face, where that is positive.
template <class DepthOf>
bool reportClippedFace(SCollisionInfoODE& q, const SCollidePointList& list, const CVector& normal, float depth,
                       DepthOf depthOf) {
    // False tells the caller that this clip built nothing, so it can try its next contact rule.
    if (list.count < 3) {
        return false;
    }
    // Deep overlaps get a single contact that carries the whole depth of the axis, instead of one
    // depth per point.
    if (depth > kDeepPenetration) {
        CVector sum(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < list.count; ++i) {
            sum += list.points[i];
        }
        offerContact(q, sum * (1.0f / float(list.count)), normal, depth);
        return true;
    }
    for (int i = 0; i < list.count; ++i) {
        float e = depthOf(list.points[i]);
        if (e > 0.0f) {
            offerContact(q, list.points[i], normal, e);
        }
    }
    // The result is true even when no point had a positive depth, so the caller does not go on to
    // its next rule.
    return true;
}

// Vertex v of hull P pressed into a face whose normal w points toward P: clip P's face at v
// that faces it, else clip P's edge at v that lies across it, else the vertex alone.
template <class FaceClip, class EdgeClip>
bool vertexIntoFace(SCollisionInfoODE& q, const SCollisionConvexHull& P, int v, const CVector& w, const CVector& n,
                    float depth, FaceClip faceClip, EdgeClip edgeClip) {
    const CVector& pv = P.vertices[v];
    float m = 0.0f;
    // Here m measures how P's chosen face lies to w. A value below -kParallelCos means that the
    // face looks almost straight against w, so the two faces can be clipped against each other.
    int fp = P.mostParallelFace(w, m, nullptr);
    // The face must also contain v; otherwise the clip would describe a part of P away from the
    // deepest vertex.
    if (m < -kParallelCos && P.faceHasVert(fp, v) && faceClip(fp)) {
        return true;
    }
    float r = 0.0f;
    unsigned char e = P.getEdgeVertPerp((unsigned char)v, w, r);
    if (r > kEdgeAcross && edgeClip(pv, P.vertices[e])) {
        return true;
    }
    // The last resort needs no clipping, so this function always ends with true once it is
    // reached.
    offerContact(q, pv, n, depth);
    return true;
}

// Takes its argument by value, so the caller's vector keeps its length.
CVector unit(CVector v) {
    collide_Normalize(v);
    return v;
}

// Unit vector from p to its foot on the line of the edge of face f that ends at position k.
CVector towardEdge(const SCollisionConvexHull& hull, int f, int k, const CVector& p) {
    CVector prev, cur;
    faceEdge(hull, f, k, prev, cur);
    CVector u = cur - prev;
    // With prev at (0,0,0), cur at (4,0,0) and p at (1,3,0), t is 4/16 = 0.25, the foot is (1,0,0)
    // and the result is (0,-1,0). t is not clamped, so the foot may lie beyond the edge. The edge
    // must have length and p must lie off its line; the kernels skip both cases before they offer
    // such an axis.
    float t = (u * (p - prev)) / u.lengthSq();
    return unit(prev + u * t - p);
}

} // namespace

// ---- Contact builders ------------------------------------------------------------------------

bool CCollisionInfo::chClipFaceReportResults(const SCollisionConvexHull& P, const SCollisionConvexHull& Q, int a, int b,
                                             const CVector& normal, float depth) {
    if (a < 0 || a >= P.faceCount || b < 0 || b >= Q.faceCount) {
        return false;
    }
    ensurePlanes(Q);
    SCollidePointList list;
    loadFace(list, P, a);
    const SCollisionConvexHull::SFace& face = Q.planes[b];
    clipChFace(list, face, Q.faceLists[b], Q);
    // A point's depth is its distance below Q's face plane. With d = 2 and a projection of 1.9 the
    // point is 0.1 deep; at 2.1 the value is -0.1 and the point is left out.
    return reportClippedFace(*this, list, normal, depth, [&](const CVector& q) { return face.d - face.normal * q; });
}

bool CCollisionInfo::chClipFaceReportResults(const SCollisionConvexHull& hull, const SCollisionBox& box, int f, int F,
                                             const CVector& normal, float depth) {
    if (f < 0 || f >= hull.faceCount || F < 0 || F > 5) {
        return false;
    }
    SCollidePointList list;
    loadFace(list, hull, f);
    const int i = F / 2;
    clipBoxFace2(list, box, i);
    const CVector& A = box.rows[i].axis;
    const float h = box.rows[i].half;
    const float k = A * box.centre;
    // The odd face lies at k + h along the axis and the even one at k - h, and depth is measured
    // inward from each. With k = 5, h = 1 and a point at 4.2, the even face gives 0.2 and the odd
    // face 1.8.
    return reportClippedFace(*this, list, normal, depth,
                             [&](const CVector& q) { return (F & 1) ? k + h - A * q : h - k + A * q; });
}

bool CCollisionInfo::chClipEdgeReportResults(CVector p0, CVector p1, int f, const SCollisionConvexHull& hull,
                                             const CVector& normal, float /*depth*/) {
    // The end points are this function's own copies, so clipping them leaves the hull's vertices
    // as they were. The index test comes first because the clip and the plane lookup both use f.
    if (f < 0 || f >= hull.faceCount || !clipChSegment(p0, p1, f, hull)) {
        return false;
    }
    const SCollisionConvexHull::SFace& face = hull.planes[f];
    float t0 = face.d - face.normal * p0;
    float t1 = face.d - face.normal * p1;
    // When clipping leaves almost a single point, only the deeper end is kept, so that two
    // contacts do not land on the same spot. The value -1 lies below kEdgeClipMargin and switches
    // the other end off; on equal depths p1 stays.
    if ((p1 - p0).lengthSq() < kMinAxisSq) {
        if (t0 > t1) {
            t1 = -1.0f;
        } else {
            t0 = -1.0f;
        }
    }
    bool found = false;
    // A depth of -0.005 passes and is reported as 0, while -0.02 is rejected.
    if (t0 > kEdgeClipMargin) {
        offerContact(*this, p0, normal, std::fmax(t0, 0.0f));
        found = true;
    }
    if (t1 > kEdgeClipMargin) {
        offerContact(*this, p1, normal, std::fmax(t1, 0.0f));
        found = true;
    }
    return found;
}

bool CCollisionInfo::chClipEdgeReportResults(CVector p0, CVector p1, const SCollisionBox& box, int F,
                                             const CVector& normal, float /*depth*/) {
    if (F < 0 || F > 5) {
        return false;
    }
    SCollidePointList list;
    list.count = 2;
    list.points[0] = p0;
    list.points[1] = p1;
    list.normals[0] = list.normals[1] = CVector(0.0f, 0.0f, 0.0f);
    clipBoxFace2(list, box, F / 2);
    if (list.count <= 0) {
        return false;
    }
    const CVector fn = boxFaceNormal(box, F);
    // The plane offset along the face's outward normal. Adding the half size works for either side
    // of the axis because fn already carries the sign.
    const float k = fn * box.centre + box.rows[F / 2].half;
    bool found = false;
    for (int i = 0; i < 2; ++i) {
        float t = k - fn * list.points[i];
        // Unlike the hull face version, no margin applies: a point exactly on the face counts,
        // with depth 0, and one just above it does not.
        if (t >= 0.0f) {
            offerContact(*this, list.points[i], normal, t);
            found = true;
        }
    }
    return found;
}

bool CCollisionInfo::chVertVsFace(const SCollisionConvexHull& P, const SCollisionConvexHull& Q, int v, int g,
                                  const CVector& n, const CVector& w, float depth) {
    const CVector& pv = P.vertices[v];
    // Moving the vertex by the depth along w brings it onto the plane of face g. If
    // containsPointCH then returns 0 for that point, the vertex alone becomes the contact and no
    // clipping is tried.
    if (depth > kDeepPenetration) {
        CVector pushed = pv + w * depth;
        if (Q.containsPointCH(&pushed) == 0) {
            offerContact(*this, pv, n, depth);
            return true;
        }
    }
    return vertexIntoFace(
        *this, P, v, w, n, depth,
        [&](int fp) {
            // P's face is clipped against Q's first. If fewer than three points survive, the roles
            // are swapped, which still finds the patch when Q's face is the smaller one. Both
            // calls keep the same normal n.
            return chClipFaceReportResults(P, Q, fp, g, n, depth) || chClipFaceReportResults(Q, P, g, fp, n, depth);
        },
        [&](const CVector& p0, const CVector& p1) { return chClipEdgeReportResults(p0, p1, g, Q, n, depth); });
}

bool chVertIntersectSpheres(float& overlap, const CVector& e, const CVector& other, float r, const CVector& /*offset*/,
                            const CVector* v, int& extreme, const SCollisionConvexHull& hull) {
    CVector w = e - *v;
    float wSq = w.lengthSq();
    // A vertex that almost coincides with the end point gives no direction. False here means that
    // there is no axis to test, not that the shapes are apart; the caller checks the sign of
    // overlap itself.
    if (!(wSq > kMinAxisSq)) {
        return false;
    }
    CVector x = w * (1.0f / std::sqrt(wSq));
    // The axis runs from the vertex to end e. It is dropped when the other end lies nearer along
    // it, since e would not be the capsule's closest part, and when the vertex is on the hull's
    // far side as seen along the axis.
    if (x * e > x * other || x * (*v - hull.centre) < 0.0f) {
        return false;
    }
    // End e has the smaller projection here, so the capsule begins at x * e - r. With x * e = 5, r
    // = 1 and a hull that reaches 4.3, the overlap is 0.3.
    overlap = maxProjection(hull, x, extreme) - (x * e - r);
    return true;
}

// ---- Hull against hull -----------------------------------------------------------------------

bool CCollisionInfo::convexHullPenetrateConvexHull(const SCollisionConvexHull& H, const SCollisionConvexHull& B) {
    ProfileScope scope(ourHullTag);
    if (H.vertexCount <= 0 || B.vertexCount <= 0) {
        return false;
    }
    // Only B's edge vectors go into the fixed table on the stack, so only B's edge count needs
    // this limit.
    if (B.edgeCount > kMaxHullEdges) {
        debugPrintf("convexHullPenetrateConvexHull - hull with %d edges refused (at most %d)\n", B.edgeCount,
                    kMaxHullEdges);
        return false;
    }
    // Points from H to B and sets the sign of each later axis. The contact normals are turned the
    // opposite way, toward H.
    const CVector dc = B.centre - H.centre;
    SPairAxis best;
    if (!centreAxis(H, dc, kCentreBias, best, [&](const CVector& u) {
            int j = 0;
            return minProjection(B, u, j);
        })) {
        return false;
    }
    // The faces of P that face the other hull (sign·n·dc > 0) against Q's vertices; false when
    // one separates. Kind 0 keeps (H's face, B's vertex), kind 2 (H's vertex, B's face).
    auto faceAxes = [&](const SCollisionConvexHull& P, const SCollisionConvexHull& Q, float sign, int kind) {
        ensurePlanes(P);
        for (int f = 0; f < P.faceCount; ++f) {
            const SCollisionConvexHull::SFace& face = P.planes[f];
            // For H's own faces the sign is 1, for B's faces -1, because dc points away from B.
            // Faces that look away from the other hull are not tested.
            if (!(sign * (face.normal * dc) > 0.0f)) {
                continue;
            }
            int j = 0;
            // A face's d is already P's largest projection along that normal, so only Q has to be
            // scanned.
            float e = face.d - minProjection(Q, face.normal, j);
            if (e < 0.0f) {
                return false;
            }
            if (kind == eAxisKind0) {
                best.offer(e, kind, f, j);
            } else {
                best.offer(e, kind, j, f);
            }
        }
        return true;
    };
    // H's faces go first and therefore win a tie against B's faces. The first separating face ends
    // the whole query.
    if (!faceAxes(H, B, 1.0f, eAxisKind0) || !faceAxes(B, H, -1.0f, eAxisKind2)) {
        return false;
    }
    // B's edge vectors, computed before the pair loop; the table is large enough for any hull.
    CVector eb[kMaxHullEdges];
    for (int k = 0; k < B.edgeCount; ++k) {
        eb[k] = B.vertices[B.edges[k].v[1]] - B.vertices[B.edges[k].v[0]];
    }
    for (int a = 0; a < H.edgeCount; ++a) {
        const CVector ea = H.vertices[H.edges[a].v[1]] - H.vertices[H.edges[a].v[0]];
        for (int b = 0; b < B.edgeCount; ++b) {
            CVector x = ea.crossProduct(eb[b]);
            float xSq = x.lengthSq();
            // Edges that are nearly parallel, or have almost no length, give a cross product too
            // short to serve as a direction.
            if (!(xSq > kMinAxisSq)) {
                continue;
            }
            int vh = 0, vb = 0;
            float overlap;
            // The cross product may point either way, so the branch chooses which hull supplies
            // the far side. The result is the same overlap as if x had been turned to point from H
            // to B.
            if (x * dc > 0.0f) {
                overlap = maxProjection(H, x, vh) - minProjection(B, x, vb);
            } else {
                overlap = maxProjection(B, x, vb) - minProjection(H, x, vh);
            }
            // The sign does not depend on the length of x, so separation is found before the
            // square root is taken.
            if (overlap < 0.0f) {
                return false;
            }
            float len = std::sqrt(xSq);
            // Compares without dividing, since overlap is still scaled by len. With an overlap of
            // 0.6, a length of 2 and a best depth of 0.4, 0.6 < 0.8 holds and the stored depth
            // becomes 0.3.
            if (overlap < best.depth * len) {
                best.offer(overlap / len, eAxisKind1, a, vh, b, vb);
            }
        }
    }

    const float D = best.depth;
    switch (best.kind) {
    case eAxisKind2: {
        const CVector& ng = B.planes[best.idx[1]].normal;
        return chVertVsFace(H, B, best.idx[0], best.idx[1], ng, ng, D);
    }
    case eAxisKind0: {
        // H's face normal points toward B, so it is negated for the contact. chVertVsFace also
        // gets it unnegated as w, because there w must point from the face toward the hull that
        // owns the vertex.
        const CVector& nf = H.planes[best.idx[0]].normal;
        return chVertVsFace(B, H, best.idx[1], best.idx[0], -nf, nf, D);
    }
    case eAxisKind1:
        break;
    default:
        return false; // the centre axis won: no feature to build on
    }

    const SCollisionConvexHull::SEdge& edgeA = H.edges[best.idx[0]];
    const SCollisionConvexHull::SEdge& edgeB = B.edges[best.idx[2]];
    const unsigned char iA = (unsigned char)best.idx[1];
    const unsigned char iB = (unsigned char)best.idx[3];
    const CVector& pA = H.vertices[iA];
    const CVector& pB = B.vertices[iB];
    const CVector ea = H.vertices[edgeA.v[1]] - H.vertices[edgeA.v[0]];
    CVector n = unit(ea.crossProduct(eb[best.idx[2]]));
    // The order of the cross product leaves the sign open; the normal must point from B toward H.
    if (n * dc > 0.0f) {
        n = -n;
    }
    // The extreme vertices come from the projection scan and need not be ends of the two stored
    // edges. findEdgeVert looks for a partner vertex that gives an edge at the extreme vertex, and
    // 255 means that it found none.
    const unsigned char wA = H.findEdgeVert(iA, edgeA);
    const unsigned char wB = B.findEdgeVert(iB, edgeB);
    const bool haveA = wA != 255, haveB = wB != 255;
    const CVector dA = haveA ? H.vertices[wA] - pA : CVector(0.0f, 0.0f, 0.0f);
    const CVector dB = haveB ? B.vertices[wB] - pB : CVector(0.0f, 0.0f, 0.0f);
    // A deep overlap tries the edge pair before any face or edge clipping; a shallow one reaches
    // the same call only as the last rule.
    if (haveA && haveB && D > kDeepPenetration && chEdgeEdge(&pA, &dA, &pB, &dB, n, D, nullptr)) {
        return true;
    }
    float ma = 0.0f, mb = 0.0f;
    CVector na(0.0f, 0.0f, 0.0f), nb(0.0f, 0.0f, 0.0f);
    int fa = H.mostParallelFace(n, ma, &na);
    int fb = B.mostParallelFace(-n, mb, &nb);
    // Clipping face on face needs both faces to lie nearly square to n and to look at each other.
    // The two clip orders are tried in turn, as in chVertVsFace.
    if (ma < -kParallelCos && mb < -kParallelCos && na * nb < -kParallelCos &&
        (chClipFaceReportResults(H, B, fa, fb, n, D) || chClipFaceReportResults(B, H, fb, fa, n, D))) {
        return true;
    }
    // A ratio of -1 marks an edge that cannot be used, either because it has no partner vertex or
    // because the other hull has no face square to n.
    float rA = -1.0f, rB = -1.0f;
    if (haveA && mb < -kParallelCos) {
        rA = acrossRatio(nb, dA);
    }
    if (haveB && ma < -kParallelCos) {
        rB = acrossRatio(na, dB);
    }
    // The edge that lies better across the opposite face is clipped, and B's edge wins a tie. Only
    // one of the two is tried. A ratio is computed only when its edge exists, so the vertex index
    // used here is not 255.
    if (rA <= rB) {
        if (rB > kEdgeAcross && chClipEdgeReportResults(pB, B.vertices[wB], fa, H, n, D)) {
            return true;
        }
    } else if (rA > kEdgeAcross && chClipEdgeReportResults(pA, H.vertices[wA], fb, B, n, D)) {
        return true;
    }
    // A corner of H without a partner edge still rests on B's face, so the corner itself is the
    // contact. The next block does the same for B.
    if (!haveA && mb < -kParallelCos) {
        offerContact(*this, pA, n, D);
        return true;
    }
    if (!haveB && ma < -kParallelCos) {
        offerContact(*this, pB, n, D);
        return true;
    }
    // Without both edges there is no segment pair to place a contact on.
    if (!haveA || !haveB) {
        return false;
    }
    return chEdgeEdge(&pA, &dA, &pB, &dB, n, D, nullptr);
}

// ---- Hull against box ------------------------------------------------------------------------

bool CCollisionInfo::convexHullPenetrateBox(const SCollisionConvexHull& H, const SCollisionBox& box) {
    ProfileScope scope(ourBoxTag);
    if (H.vertexCount <= 0) {
        return false;
    }
    const CVector dc = box.centre - H.centre;
    SPairAxis best;
    if (!centreAxis(H, dc, kCentreBias, best, [&](const CVector& u) {
            float m = 0.0f;
            projectBoxMin(box, u, m);
            return m;
        })) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const CVector& A = box.rows[i].axis;
        const float h = box.rows[i].half;
        const float k = A * box.centre;
        int v = 0;
        float overlap;
        int F;
        // The box face nearest the hull is the one that looks back at it. If the box lies on the
        // positive side of A, that is the negative face, 2 * i, found at k - h; with k = 5, h = 1
        // and a hull that reaches 4.3, the overlap is 0.3.
        if (A * dc >= 0.0f) {
            overlap = maxProjection(H, A, v) - (k - h);
            F = 2 * i;
        } else {
            overlap = (k + h) - minProjection(H, A, v);
            F = 2 * i + 1;
        }
        if (overlap < 0.0f) {
            return false;
        }
        best.offer(overlap, eAxisKind2, F, v);
    }
    ensurePlanes(H);
    for (int f = 0; f < H.faceCount; ++f) {
        if (!H.isFaceUsable(f)) {
            continue;
        }
        const SCollisionConvexHull::SFace& face = H.planes[f];
        float m = 0.0f;
        projectBoxMin(box, face.normal, m);
        float e = face.d - m;
        if (e < 0.0f) {
            return false;
        }
        // Box faces were offered before hull faces, so on an equal depth the box face stays.
        best.offer(e, eAxisKind0, f);
    }
    for (int ei = 0; ei < H.edgeCount; ++ei) {
        const CVector u = H.vertices[H.edges[ei].v[1]] - H.vertices[H.edges[ei].v[0]];
        for (int i = 0; i < 3; ++i) {
            CVector x = u.crossProduct(box.rows[i].axis);
            if (!(x.lengthSq() > kMinAxisSq)) {
                continue;
            }
            // Here the axis gets unit length before the projections, so overlap is already a
            // distance and needs no scaling as in the hull pair loop.
            collide_Normalize(x);
            int v = 0;
            float overlap, m = 0.0f;
            if (x * dc <= 0.0f) {
                projectBoxMax(box, x, m);
                overlap = m - minProjection(H, x, v);
            } else {
                projectBoxMin(box, x, m);
                overlap = maxProjection(H, x, v) - m;
            }
            if (overlap < 0.0f) {
                return false;
            }
            // Stores the hull edge, the hull's extreme vertex and the box axis. The box corner is
            // not stored; it is worked out again from the normal.
            best.offer(overlap, eAxisKind1, ei, v, i);
        }
    }

    const float D = best.depth;
    if (best.kind == eAxisKind2) {
        const int F = best.idx[0];
        const int v = best.idx[1];
        const CVector& pv = H.vertices[v];
        const CVector n = boxFaceNormal(box, F);
        // Moving the vertex by D along n puts it on the plane of box face F. When the box does not
        // report that point as inside, the vertex alone is the contact.
        if (D > kDeepPenetration && box.containsPoint(pv + n * D) <= 0) {
            offerContact(*this, pv, n, D);
            return true;
        }
        return vertexIntoFace(
            *this, H, v, n, n, D, [&](int fh) { return chClipFaceReportResults(H, box, fh, F, n, D); },
            [&](const CVector& p0, const CVector& p1) { return chClipEdgeReportResults(p0, p1, box, F, n, D); });
    }
    if (best.kind == eAxisKind0) {
        const int f = best.idx[0];
        const CVector n = -H.planes[f].normal;
        // The normal points into the hull, so the corner farthest along it is the box's deepest
        // corner below face f.
        const int qi = boxCornerAlong(box, n);
        const CVector q = boxCorner(box, qi);
        if (D > kDeepPenetration) {
            // Going back along n by D lifts the corner onto the plane of face f, since D is the
            // corner's depth below that plane.
            CVector p = q - n * D;
            if (H.containsPointCH(&p) <= 0) {
                offerContact(*this, q, n, D);
                return true;
            }
        }
        float m = 0.0f;
        int F = box.mostParallelFace(-n, m, nullptr);
        if (m < -kParallelCos && chClipFaceReportResults(H, box, f, F, n, D)) {
            return true;
        }
        // Looks for the box edge at corner q that lies best across the normal. The index j is -1
        // only while ratio is still 0, and the shift by j is reached only after ratio has passed
        // kEdgeAcross.
        int j = -1;
        float ratio = 0.0f;
        for (int a = 0; a < 3; ++a) {
            float r = acrossRatio(n, box.rows[a].axis);
            if (r > ratio) {
                ratio = r;
                j = a;
            }
        }
        // The two ends of the edge differ in bit j alone: from corner 5 along axis 0 the other end
        // is corner 4.
        if (ratio > kEdgeAcross && chClipEdgeReportResults(q, boxCorner(box, qi ^ (1 << j)), f, H, n, D)) {
            return true;
        }
        offerContact(*this, q, n, D);
        return true;
    }
    if (best.kind != eAxisKind1) {
        return false;
    }

    const SCollisionConvexHull::SEdge& edge = H.edges[best.idx[0]];
    const unsigned char iv = (unsigned char)best.idx[1];
    const int i = best.idx[2];
    const CVector& pv = H.vertices[iv];
    const CVector u = H.vertices[edge.v[1]] - H.vertices[edge.v[0]];
    CVector n = unit(u.crossProduct(box.rows[i].axis));
    if (n * dc > 0.0f) {
        n = -n;
    }
    // Bit i stays clear so that the corner is the low end of the box edge along axis i, and adding
    // E reaches the other end. With i = 1 and n positive on axes 0 and 2, the edge runs from
    // corner 5 to corner 7.
    int corner = 0;
    for (int j = 0; j < 3; ++j) {
        if (j != i && n * box.rows[j].axis >= 0.0f) {
            corner |= 1 << j;
        }
    }
    const CVector P = boxCorner(box, corner);
    const CVector E = box.rows[i].axis * (2.0f * box.rows[i].half);
    const unsigned char w = H.findEdgeVert(iv, edge);
    const bool haveW = w != 255;
    const CVector dH = haveW ? H.vertices[w] - pv : CVector(0.0f, 0.0f, 0.0f);
    if (haveW && D > kDeepPenetration && chEdgeEdge(&pv, &dH, &P, &E, n, D, nullptr)) {
        return true;
    }
    float mh = 0.0f, mb = 0.0f;
    CVector nh(0.0f, 0.0f, 0.0f), nbx(0.0f, 0.0f, 0.0f);
    int fh = H.mostParallelFace(n, mh, &nh);
    int F = box.mostParallelFace(-n, mb, &nbx);
    if (mh < -kParallelCos && mb < -kParallelCos && nh * nbx < -kParallelCos &&
        chClipFaceReportResults(H, box, fh, F, n, D)) {
        return true;
    }
    float rH = -1.0f, rB = -1.0f;
    if (haveW && mb < -kParallelCos) {
        rH = acrossRatio(box.rows[F / 2].axis, dH);
    }
    if (mh < -kParallelCos) {
        rB = acrossRatio(nh, E);
    }
    // As in the hull pair, only the edge with the larger ratio is clipped; here the box edge wins
    // a tie.
    if (rH <= rB) {
        if (rB > kEdgeAcross && chClipEdgeReportResults(P, P + E, fh, H, n, D)) {
            return true;
        }
    } else if (rH > kEdgeAcross && chClipEdgeReportResults(pv, H.vertices[w], box, F, n, D)) {
        return true;
    }
    if (!haveW) {
        if (mb < -kParallelCos) {
            offerContact(*this, pv, n, D);
            return true;
        }
        return false; // no hull edge to pair with the box edge
    }
    return chEdgeEdge(&pv, &dH, &P, &E, n, D, nullptr);
}

// ---- Hull against sphere ---------------------------------------------------------------------

bool CCollisionInfo::convexHullPenetrateSphere(const SCollisionConvexHull& H, const SCollisionSphere& sphere) {
    ProfileScope scope(ourSphereTag);
    if (H.vertexCount <= 0) {
        return false;
    }
    const CVector& S = sphere.centre;
    const float r = sphere.radius;
    const CVector dc = S - H.centre;
    SPairAxis best;
    if (!centreAxis(H, dc, kCentreBias, best, [&](const CVector& u) { return u * S - r; })) {
        return false;
    }
    ensurePlanes(H);
    // Stays true only while the centre is on the inner side of all usable faces. From there the
    // shortest way out leads through a face, so the edge and vertex axes are skipped.
    bool inside = true;
    for (int f = 0; f < H.faceCount; ++f) {
        if (!H.isFaceUsable(f)) {
            continue;
        }
        const SCollisionConvexHull::SFace& face = H.planes[f];
        float dist = face.d - face.normal * S;
        if (dist < 0.0f) {
            inside = false;
        }
        // With the centre 0.2 outside the face, dist is -0.2, and a radius of 0.5 gives an overlap
        // of 0.3. A centre more than r outside any one face ends the query.
        float e = dist + r;
        if (e < 0.0f) {
            return false;
        }
        best.offer(e, eAxisKind0, f);
    }
    if (!inside) {
        bool apart = !forEachFaceEdge(H, [&](int f, int k, const CVector& prev, const CVector& cur) {
            CVector u = cur - prev;
            float uSq = u.lengthSq();
            if (!(uSq > 0.0f)) {
                return true;
            }
            // Removes the part along the edge, which leaves the perpendicular from the edge's line
            // to the centre.
            CVector w = (S - prev) - u * ((u * (S - prev)) / uSq);
            float wSq = w.lengthSq();
            if (!(wSq > kMinAxisSq)) {
                return true;
            }
            CVector x = w * (1.0f / std::sqrt(wSq));
            int v = 0;
            float overlap = x * dc > 0.0f ? maxProjection(H, x, v) - (x * S - r) : (x * S + r) - minProjection(H, x, v);
            if (overlap < 0.0f) {
                return false;
            }
            // The face and list position are stored instead of the axis, and towardEdge builds the
            // normal from them later.
            best.offer(overlap, eAxisKind1, f, k);
            return true;
        });
        if (apart) {
            return false;
        }
        for (int i = 0; i < H.vertexCount; ++i) {
            CVector w = S - H.vertices[i];
            float wSq = w.lengthSq();
            if (!(wSq > kMinAxisSq)) {
                continue;
            }
            CVector x = w * (1.0f / std::sqrt(wSq));
            // Only vertices from which the axis leads away from the hull's centre toward the
            // sphere are tested.
            if (!(x * dc > 0.0f)) {
                continue;
            }
            int v = 0;
            float overlap = maxProjection(H, x, v) - (x * S - r);
            if (overlap < 0.0f) {
                return false;
            }
            // Stores vertex i, which made the axis, and not the extreme vertex v, because the
            // normal is rebuilt from the centre and vertex i.
            best.offer(overlap, eAxisKind2, i);
        }
    }
    CVector n;
    switch (best.kind) {
    case eAxisKind0:
        n = -H.planes[best.idx[0]].normal;
        break;
    case eAxisKind1:
        n = towardEdge(H, best.idx[0], best.idx[1], S);
        break;
    case eAxisKind2:
        n = unit(H.vertices[best.idx[0]] - S);
        break;
    default:
        return false;
    }
    // The sphere's deepest point lies r along n from the centre; stepping back by the depth puts
    // the contact on the hull's side of the overlap. With r = 1 and a depth of 0.2 the contact is
    // 0.8 from the centre, and for a face axis that is exactly on the face's plane.
    offerContact(*this, S + n * (r - best.depth), n, best.depth);
    return true;
}

// ---- Hull against capsule --------------------------------------------------------------------

bool CCollisionInfo::convexHullPenetrateCapsule(const SCollisionConvexHull& H, const SCollisionCapsule& cap) {
    ProfileScope scope(ourHullCapsuleTag);
    if (H.vertexCount <= 0) {
        return false;
    }
    const CVector& a = cap.start;
    const CVector& Dc = cap.axis;
    const CVector b = a + Dc;
    const CVector& U = cap.unitAxis;
    const float r = cap.radius;
    const CVector dc = a + Dc * 0.5f - H.centre;
    SPairAxis best;
    if (!centreAxis(H, dc, kCapsuleCentreBias, best, [&](const CVector& u) { return std::fmin(u * a, u * b) - r; })) {
        return false;
    }
    ensurePlanes(H);
    for (int f = 0; f < H.faceCount; ++f) {
        if (!H.isFaceUsable(f)) {
            continue;
        }
        const CVector& nf = H.planes[f].normal;
        float e = H.planes[f].d - std::fmin(nf * a, nf * b) + r;
        if (e < 0.0f) {
            return false;
        }
        // Records the end that lies deeper below the face, since the fallback contact is placed
        // there. When both ends are equally deep, the far end b is taken.
        best.offer(e, eAxisKind0, f, nf * b <= nf * a ? eEndB : eEndA);
    }
    // The side axis x (unit, across the capsule's axis): its overlap with the hull.
    auto sideOverlap = [&](const CVector& x, int& v) {
        // The axis x is perpendicular to the capsule's axis, so both ends project to the same
        // value and testing a is enough.
        return x * dc <= 0.0f ? (x * a + r) - minProjection(H, x, v) : maxProjection(H, x, v) - (x * a - r);
    };
    bool apart = !forEachFaceEdge(H, [&](int f, int k, const CVector& prev, const CVector& cur) {
        CVector u = cur - prev;
        float uSq = u.lengthSq();
        if (!(uSq > 0.0f)) {
            return true;
        }
        const CVector* ends[2] = {&a, &b};
        for (int which = 0; which < 2; ++which) {
            const CVector& e = *ends[which];
            const CVector& o = *ends[1 - which];
            float t = (u * (e - prev)) / uSq;
            // An end sphere is tested against an edge only if its foot falls within the edge.
            // Beyond that the nearest feature is a vertex, which the vertex loop covers.
            if (!(t >= 0.0f && t <= 1.0f)) {
                continue;
            }
            CVector w = (e - prev) - u * t;
            float wSq = w.lengthSq();
            if (!(wSq > kMinAxisSq)) {
                continue;
            }
            CVector x = w * (1.0f / std::sqrt(wSq));
            // The axis must meet end e before the other end and must point from the hull toward
            // the capsule; otherwise end e is not the part that faces this edge.
            if (!(x * e <= x * o) || !(x * dc > 0.0f)) {
                continue;
            }
            int v = 0;
            float overlap = maxProjection(H, x, v) - (x * e - r);
            if (overlap < 0.0f) {
                return false;
            }
            // Keeps the edge, the hull's extreme vertex and the capsule part. The extreme vertex
            // is needed later to place the contact, the other values to rebuild the normal.
            best.offer(overlap, eAxisKind1, f, k, v, which == 0 ? eEndA : eEndB);
        }
        CVector x = u.crossProduct(Dc);
        // An edge nearly parallel to the capsule gives no cross axis; the perpendicular from each
        // vertex to the capsule's axis is tested in the vertex loop.
        if (x.lengthSq() > kMinAxisSq) {
            collide_Normalize(x);
            int v = 0;
            float overlap = sideOverlap(x, v);
            if (overlap < 0.0f) {
                return false;
            }
            best.offer(overlap, eAxisKind1, f, k, v, eSide);
        }
        return true;
    });
    if (apart) {
        return false;
    }
    for (int i = 0; i < H.vertexCount; ++i) {
        const CVector* v = &H.vertices[i];
        float overlap = 0.0f;
        int extreme = 0;
        if (chVertIntersectSpheres(overlap, a, b, r, Dc, v, extreme, H)) {
            if (overlap < 0.0f) {
                return false;
            }
            best.offer(overlap, eAxisKind2, i, extreme, eEndA);
        }
        if (chVertIntersectSpheres(overlap, b, a, r, Dc, v, extreme, H)) {
            if (overlap < 0.0f) {
                return false;
            }
            best.offer(overlap, eAxisKind2, i, extreme, eEndB);
        }
        // Subtracting the part along the unit axis leaves the perpendicular from the capsule's
        // axis line to the vertex. A vertex on that line gives no direction and is skipped.
        CVector w = (*v - a) - U * (U * (*v - a));
        float wSq = w.lengthSq();
        if (wSq > kMinAxisSq) {
            CVector x = w * (1.0f / std::sqrt(wSq));
            int vx = 0;
            overlap = sideOverlap(x, vx);
            if (overlap < 0.0f) {
                return false;
            }
            best.offer(overlap, eAxisKind2, i, vx, eSide);
        }
    }

    CVector n;
    int extreme = 0;
    switch (best.kind) {
    case eAxisKind0:
        n = -H.planes[best.idx[0]].normal;
        break;
    case eAxisKind1:
        extreme = best.idx[2];
        if (best.idx[3] == eSide) {
            CVector prev, cur;
            faceEdge(H, best.idx[0], best.idx[1], prev, cur);
            n = unit((cur - prev).crossProduct(U));
            // The cross product has no fixed side, so it is turned toward the hull. The other
            // cases of this kind need no such step, as towardEdge already runs from the capsule's
            // end to the hull's edge.
            if (n * dc > 0.0f) {
                n = -n;
            }
        } else {
            n = towardEdge(H, best.idx[0], best.idx[1], best.idx[3] == eEndA ? a : b);
        }
        break;
    case eAxisKind2: {
        const CVector& v = H.vertices[best.idx[0]];
        extreme = best.idx[1];
        if (best.idx[2] == eEndA) {
            n = unit(v - a);
        } else if (best.idx[2] == eEndB) {
            n = unit(v - b);
        } else {
            n = unit((v - a) - U * (U * (v - a)));
        }
        break;
    }
    default:
        return false;
    }
    const float D = best.depth;
    int f = -1;
    if (best.kind == eAxisKind0) {
        f = best.idx[0];
    } else {
        // For an edge or vertex axis a hull face is used only when it lies nearly square to the
        // normal. Otherwise f stays -1 and the clip is skipped.
        float m = 0.0f;
        int g = H.mostParallelFace(n, m, nullptr);
        if (m < -kParallelCos) {
            f = g;
        }
    }
    // Shifting both ends by r along n gives the line on the capsule's surface that reaches deepest
    // into the hull. Clipping it against the face can give two contacts, which keep a capsule
    // lying on a face from rocking on one point.
    if (f >= 0 && chClipEdgeReportResults(a + n * r, b + n * r, f, H, n, D)) {
        return true;
    }
    if (best.kind == eAxisKind0) {
        CVector p = (best.idx[1] == eEndB ? b : a) + n * r;
        if (H.containsPointCH(&p) < 1) {
            offerContact(*this, p, n, D);
            return true;
        }
        return false;
    }
    const CVector& vx = H.vertices[extreme];
    float q = 0.0f;
    unsigned char e = H.getEdgeVertPerp((unsigned char)extreme, n, q);
    // With no edge at the extreme vertex lying across the normal, the vertex itself is the
    // contact.
    if (q <= kEdgeAcross) {
        offerContact(*this, vx, n, D);
    } else {
        float s = 0.0f;
        const CVector along = H.vertices[e] - vx;
        // The parameter s is where the hull edge comes nearest to the capsule's axis segment, so
        // the contact slides along the edge to that place; s = 0.25 puts it a quarter of the way
        // from vx to the other vertex.
        sqDistSegmentSegment(vx, along, a, Dc, &s, nullptr);
        offerContact(*this, vx + along * s, n, D);
    }
    return true;
}
