// Box kernels: contacts of an oriented box that overlaps a one-sided triangle, found by a
// separating-axis search in box coordinates and built from the feature pair of the best axis,
// and the first contact of a moving box from the swept triangle-box test.
#include "engine/collision/collide_main.h"
#include "engine/collision/collide_utils.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/closest_point.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace {

// Registered in this order: penetration, sweep, list.
ProfileTag ourBoxPenetrateTag("CCoInfo_boxPenetrateTriangle_main");
ProfileTag ourBoxSweepTag("CCoInfo_boxSweepTriangle_main");
ProfileTag ourListTag("CCoInfo_intersectTriListNoTrivial_BoxODE");

constexpr float kDeepestTol = 0.01f; // a vertex this close to the deepest value is deepest
constexpr float kMinEdgeSq = 1e-4f;  // shorter triangle edges give no axis
constexpr float kBoxMinAxisSq = 1.4210855e-14f;
constexpr float kFaceParallel = 0.995f; // cosine of a face lying on a face
constexpr float kEdgePerp = 0.1f;       // cosine of an edge lying across a normal
constexpr float kFaceFacing = 0.001f;   // a box axis below this has no face facing the normal
constexpr float kFaceNormalCos = 0.9999995f;
constexpr float kNearVertexSq = 1e-4f; // a clipped point this close to a vertex is the vertex
// Winning-axis ids: 0 is the face normal, 1 to 3 push along minus a box axis, 4 * (j + 1) + i is
// box axis j crossed with triangle edge i, and adding this bit means the push goes the opposite
// way. Edge 2 with axis 1 gives 10, or 26 with the bit.
constexpr int kSideBit = 16;

// Relies on x, y and z lying next to each other as floats; k must be 0 to 2.
float component(const CVector& v, int k) {
    return (&v.x)[k];
}

// The box's half-extent vector along axis k.
CVector halfAxis(const SBaseBox& box, int k) {
    return box.rows[k].axis * box.rows[k].half;
}

// Offset from the centre to the box edge parallel to axis k that lies deepest against n.
CVector deepestEdgeOffset(const SBaseBox& box, int k, const CVector& n) {
    CVector off(0.0f, 0.0f, 0.0f);
    for (int j = 0; j < 3; ++j) {
        if (j != k) {
            CVector h = halfAxis(box, j);
            off += h * n < 0.0f ? h : -h;
        }
    }
    return off;
}

bool isBoxAxisId(int id) {
    return (id >= 1 && id <= 3) || (id >= 17 && id <= 19);
}

} // namespace

// Returns false as soon as one axis separates the shapes; otherwise the axis of least push picks
// the feature pair, and contacts are tried from face to edge to corner for it. N is the direction
// the box is pushed, bestDepth the distance.
bool SCollisionInfoODE::boxPenetrateTriangle(const SCollisionBox& box, const SCollisionTri& tri) {
    ProfileScope scope(ourBoxPenetrateTag);
    const CVector n = tri.normal();
    const CVector& C = box.centre;
    const float plane = n * tri.V0;
    // One-sided: a box whose centre is behind the face gets no contact, however much it overlaps.
    if (n * C < plane) {
        return false;
    }
    float lowest;
    projectBoxMin(box, n, lowest);
    if (lowest > plane) {
        return false;
    }
    // The face normal is the first candidate, so a later axis has to be strictly shallower to
    // replace it. With the plane at 0 and the lowest box point at -0.2 the push is 0.2.
    float bestDepth = plane - lowest;
    int id = 0;
    CVector N = n;

    // The triangle in box coordinates, once.
    CVector p[3];
    // In this frame the box spans -h[k] to h[k] on axis k, which turns the box-axis tests into
    // component comparisons.
    for (int i = 0; i < 3; ++i) {
        CVector w = tri.vertex(i) - C;
        p[i] = CVector(w * box.rows[0].axis, w * box.rows[1].axis, w * box.rows[2].axis);
    }
    const float h[3] = {box.rows[0].half, box.rows[1].half, box.rows[2].half};

    for (int k = 0; k < 3; ++k) {
        float q0 = component(p[0], k), q1 = component(p[1], k), q2 = component(p[2], k);
        float lo = std::fmin(q0, std::fmin(q1, q2));
        float hi = std::fmax(q0, std::fmax(q1, q2));
        // With h = 1 and the triangle spanning 0.7 to 3, pushing along -Ak takes 0.3 and along +Ak
        // takes 4. A span starting at 1.2 gives -0.2, which is a gap.
        float o1 = h[k] - lo; // the box pushed along -Ak
        float o2 = h[k] + hi; // along +Ak
        float depth = std::fmin(o1, o2);
        if (depth < 0.0f) {
            return false;
        }
        if (!(depth < bestDepth)) {
            continue;
        }
        bool found = false, flagged = false;
        for (int i = 0; i < 3 && !flagged; ++i) {
            float pk = component(p[i], k);
            // How far vertex i lies from the extreme one: pk - lo for the first push, hi - pk for
            // the second. Vertices tied within kDeepestTol are considered together, and one with
            // its flag set is enough.
            float gap = o1 <= o2 ? depth - (h[k] - pk) : depth - (h[k] + pk);
            if (!(gap < kDeepestTol) || box.containsPoint(tri.vertex(i)) == 1) {
                continue;
            }
            found = true;
            flagged = tri.flag(3 + i);
        }
        // Without a qualifying vertex the axis does not win at all and the earlier best stays.
        if (found) {
            bestDepth = depth;
            id = o1 <= o2 ? k + 1 : k + 17;
            // A deepest vertex the triangle does not own leaves the push to the face normal.
            N = flagged ? (o1 <= o2 ? -box.rows[k].axis : box.rows[k].axis) : n;
        }
    }

    bool edgeOwned = false;
    for (int i = 0; i < 3; ++i) {
        const CVector& pe = p[i];
        // L is perpendicular to e, so both ends of the edge project to the same value and the
        // third vertex completes the triangle's extent.
        const CVector& po = p[(i + 2) % 3];
        CVector e = p[(i + 1) % 3] - pe;
        if (e.lengthSq() < kMinEdgeSq) {
            continue;
        }
        for (int j = 0; j < 3; ++j) {
            // (unit vector j) × e, two components.
            CVector L =
                j == 0 ? CVector(0.0f, -e.z, e.y) : (j == 1 ? CVector(e.z, 0.0f, -e.x) : CVector(-e.y, e.x, 0.0f));
            float qe = L * pe, qo = L * po;
            // Half the box's extent along L. L is not unit length, so r, qe, qo and the depths
            // carry the factor |L|; the sign test below does not need it removed.
            float r = h[0] * std::fabs(L.x) + h[1] * std::fabs(L.y) + h[2] * std::fabs(L.z);
            float o1 = r - std::fmin(qe, qo);
            float o2 = r + std::fmax(qe, qo);
            float depth = std::fmin(o1, o2);
            if (depth < 0.0f) {
                return false;
            }
            // For depth 0.2 and |L| = 2 the true push is 0.1; against a bestDepth of 0.15 the test
            // reads 0.04 < 0.09 and the axis passes.
            float LL = L.lengthSq();
            // Compared squared, so the root is taken only for an axis that wins.
            if (!(LL > kBoxMinAxisSq && depth * depth < bestDepth * bestDepth * LL)) {
                continue;
            }
            // The edge must be the side of the triangle that the push leaves: below the third
            // vertex here, above it in the other branch. If the third vertex is the extreme one,
            // edge i is not the touching feature and the axis is passed over.
            if (o1 < o2 && qe < qo) {
                bestDepth = o1 / std::sqrt(LL);
                id = 4 * (j + 1) + i;
                edgeOwned = tri.flag(i);
            } else if (o2 <= o1 && qe > qo) {
                bestDepth = o2 / std::sqrt(LL);
                id = kSideBit + 4 * (j + 1) + i;
                edgeOwned = tri.flag(i);
            }
        }
    }
    const int feature = id & ~kSideBit;
    if (feature >= 4) {
        // The depth found for the edge axis is kept, but the direction falls back to the face when
        // the edge's flag is clear.
        if (!edgeOwned) {
            N = n;
        } else {
            int i = feature % 4, j = feature / 4 - 1;
            CVector E = tri.vertex((i + 1) % 3) - tri.vertex(i);
            const CVector& A = box.rows[j].axis;
            // The order of the product gives -L without the side bit and L with it, matching the
            // pushes o1 and o2. E is taken in world space because p holds box coordinates.
            N = (id & kSideBit) ? A.crossProduct(E) : E.crossProduct(A);
            collide_Normalize(N);
        }
    }

    float g = 0.0f;
    CVector f(0.0f, 0.0f, 0.0f);
    const int F = box.mostParallelFace(N, g, &f);
    const float cF = n * f;
    const float cN = n * N;

    if (id == 0 || cN > kFaceParallel) {
        // Face on face.
        if (cF < -kFaceParallel && g < -kFaceParallel && boxClipFaceReportResults(box, F, tri, N, bestDepth)) {
            return true;
        }
        // N is closer to the triangle's normal than to a box face's, so the box offers an edge or
        // a corner rather than a face.
        if (cN > -g) {
            // A box edge lying on the face.
            int k = 0;
            float least = std::fabs(box.rows[0].axis * N);
            for (int a = 1; a < 3; ++a) {
                float c = std::fabs(box.rows[a].axis * N);
                if (c < least) {
                    least = c;
                    k = a;
                }
            }
            if (least < kEdgePerp) {
                CVector mid = C + deepestEdgeOffset(box, k, N);
                CVector hk = halfAxis(box, k);
                if (chClipEdgeReportResults(mid - hk, mid + hk, tri, N, bestDepth)) {
                    return true;
                }
            }
            if (id == 0 || cN > kFaceNormalCos) {
                // A box corner on the face.
                CVector corner = C;
                for (int a = 0; a < 3; ++a) {
                    CVector ha = halfAxis(box, a);
                    corner += ha * N < 0.0f ? ha : -ha;
                }
                // Slides the corner along N to the plane; cN is how much height one unit along N
                // gains, and it is near 1 in this branch.
                CVector onPlane = corner + N * ((plane - n * corner) / cN);
                if (tri.containsPoint(onPlane)) {
                    createResult(corner.x, corner.y, corner.z, N.x, N.y, N.z, bestDepth, tri, 0.0f, 0.0f, nullptr);
                    return true;
                }
                // The deepest point of the faces facing N inside the triangle's prism.
                STriEdges te;
                static_cast<SCollisionTri&>(te) = tri;
                te.computeEdges();
                bool any = false;
                CVector deepest;
                float deepestN = FLT_MAX;
                for (int a = 0; a < 3; ++a) {
                    const CVector& A = box.rows[a].axis;
                    if (std::fabs(A * N) < kFaceFacing) {
                        continue;
                    }
                    CVector face = C + (A * N < 0.0f ? halfAxis(box, a) : -halfAxis(box, a));
                    CVector u = halfAxis(box, (a + 1) % 3), v = halfAxis(box, (a + 2) % 3);
                    SCollidePointList list;
                    list.count = 4;
                    list.points[0] = face + u + v;
                    list.points[1] = face - u + v;
                    list.points[2] = face - u - v;
                    list.points[3] = face + u - v;
                    for (int c = 0; c < 4; ++c) {
                        list.normals[c] = N;
                    }
                    clipTri(list, te);
                    for (int c = 0; c < list.count; ++c) {
                        float s = N * list.points[c];
                        if (s < deepestN) {
                            deepestN = s;
                            deepest = list.points[c];
                            any = true;
                        }
                    }
                }
                if (!any || plane - deepestN < 0.0f) {
                    return false;
                }
                createResult(deepest.x, deepest.y, deepest.z, N.x, N.y, N.z, std::fmin(plane - deepestN, bestDepth),
                             tri, 0.0f, 0.0f, nullptr);
                return true;
            }
        }
    }

    if (isBoxAxisId(id) || g < -kFaceParallel) {
        // A triangle edge lying in a box face.
        int best = -1;
        float least = FLT_MAX;
        for (int i = 0; i < 3; ++i) {
            CVector E = tri.vertex((i + 1) % 3) - tri.vertex(i);
            float len2 = E.lengthSq();
            if (len2 < kMinEdgeSq) {
                continue;
            }
            float c = std::fabs(E * N) / std::sqrt(len2);
            if (c < least) {
                least = c;
                best = i;
            }
        }
        if (best >= 0 && least < kEdgePerp) {
            const CVector& a = tri.vertex(best);
            const CVector& b = tri.vertex((best + 1) % 3);
            // The box is on the +N side, so an edge can lie in its face only when both ends stand
            // higher along N than the third vertex.
            if (std::fmin(N * a, N * b) > N * tri.vertex((best + 2) % 3)) {
                CVector q0 = a, q1 = b;
                float R[12];
                // Row-major 3 by 4 matrix with the box axes as its columns and no translation,
                // since the centre is passed separately.
                for (int k = 0; k < 3; ++k) {
                    R[k] = box.rows[k].axis.x;
                    R[4 + k] = box.rows[k].axis.y;
                    R[8 + k] = box.rows[k].axis.z;
                }
                R[3] = R[7] = R[11] = 0.0f;
                if (clipSegToBox(q0, q1, C, R, CVector(h[0], h[1], h[2]))) {
                    float hF = F >= 0 ? h[F / 2] : 0.0f;
                    for (const CVector* q : {&q0, &q1}) {
                        // Distance of the clipped end below box face F: with hF = 1 and the end
                        // 0.9 from the centre along f, the depth is 0.1. Each end gets its own
                        // depth, so a tilted edge reports two different values.
                        float d = std::fmax(0.0f, hF - f * (*q - C));
                        createResult(q->x, q->y, q->z, N.x, N.y, N.z, d, tri, 0.0f, 0.0f, nullptr);
                    }
                    return true;
                }
            }
        }
        if (isBoxAxisId(id)) {
            // A triangle vertex in a box face.
            float d0 = N * tri.V0, d1 = N * tri.V1, d2 = N * tri.V2;
            const CVector& V = (d0 > d1 && d0 > d2) ? tri.V0 : (d1 > d2 ? tri.V1 : tri.V2);
            createResult(V.x, V.y, V.z, N.x, N.y, N.z, bestDepth, tri, 0.0f, 0.0f, nullptr);
            return true;
        }
    }

    // An id of 0 that got this far has produced no contact from the face and has no edge pair to
    // try; the box axis ids returned above.
    if (feature < 4) {
        return false;
    }
    // Edge on edge.
    int i = feature % 4, j = feature / 4 - 1;
    CVector hj = halfAxis(box, j);
    CVector start = C + deepestEdgeOffset(box, j, N) - hj;
    CVector along = hj * 2.0f;
    CVector E = tri.vertex((i + 1) % 3) - tri.vertex(i);
    return chEdgeEdge(&start, &along, &tri.vertex(i), &E, N, bestDepth, &tri);
}

bool SCollisionInfoODE::boxClipFaceReportResults(const SCollisionBox& box, int face, const SCollisionTri& tri,
                                                 const CVector& /*normal*/, float depth) {
    // Faces are numbered two per axis, the odd one on the plus side: face 5 is the plus side of
    // axis 2.
    const int k = face / 2;
    const CVector hk = halfAxis(box, k);
    const CVector F = box.centre + ((face & 1) ? hk : -hk);
    const CVector u = halfAxis(box, (k + 1) % 3), v = halfAxis(box, (k + 2) % 3);
    SCollidePointListValid list;
    list.count = 4;
    list.mask = 0;
    list.points[0] = F + u + v;
    list.points[1] = F - u + v;
    list.points[2] = F - u - v;
    list.points[3] = F + u - v;
    STriEdges te;
    static_cast<SCollisionTri&>(te) = tri;
    te.computeEdges();
    clipTriValid(list, te);
    if (list.count <= 0) {
        return false;
    }
    const CVector n = tri.normal();
    // A point marked by an edge the triangle does not own still counts at a vertex it owns.
    for (int i = 0; i < list.count; ++i) {
        if (!((list.mask >> i) & 1)) {
            continue;
        }
        for (int k2 = 0; k2 < 3; ++k2) {
            if (!tri.flag(3 + k2)) {
                continue;
            }
            CVector w = list.points[i] - tri.vertex(k2);
            // Drops the part along the normal, so the point is compared with the vertex in the
            // triangle's plane, however deep it lies; the limit is a distance of 0.01.
            w -= n * (w * n);
            if (w.lengthSq() < kNearVertexSq) {
                list.mask &= ~(1u << i);
                break;
            }
        }
    }
    const float plane = n * tri.V0;
    for (int i = 0; i < list.count; ++i) {
        if ((list.mask >> i) & 1) {
            continue;
        }
        const CVector& P = list.points[i];
        // Each point is measured against the plane for itself and capped at the axis depth: with
        // depth 0.2, points 0.1 and 0.3 down report 0.1 and 0.2.
        float d = plane - n * P;
        if (d > 0.0f) {
            createResult(P.x, P.y, P.z, n.x, n.y, n.z, std::fmin(d, depth), tri, 0.0f, 0.0f, nullptr);
        }
    }
    // Also true when no point was below the plane; the caller then tries no other feature.
    return true;
}

bool CCollisionInfo::boxPenetrateTriList(const SCollisionBox& /*box*/, const SCollisionTri* tris, int count) {
    ProfileScope scope(ourListTag);
    bool hit = false;
    for (int i = 0; i < count; ++i) {
        // Set before the test, as createResult copies context into each contact it stores.
        context.triIndex = i;
        if (boxPenetrateTriangle(box, tris[i])) {
            hit = true;
            if (stopAtFirstHit) {
                return true;
            }
        }
    }
    return hit;
}

bool CCollisionInfo::boxSweepTriangle(const SCollisionBox& b, const SCollisionTri& tri) {
    ProfileScope scope(ourBoxSweepTag);
    STriEdges te;
    static_cast<SCollisionTri&>(te) = tri;
    te.computeEdges();
    SCollidePointList list;
    list.count = 0;
    float tFirst = 0.0f, tLast = 0.0f;
    int met = intersectTriBox(te, b, &delta.x, 1.0f, list, &tFirst, &tLast);
    if (met == 0) {
        return false;
    }
    if (met == 2 || std::fabs(tFirst) < FLT_EPSILON) {
        // Touching from the start: the contacts of the overlap, with the time limit at the
        // last contact time while they are made.
        float saved = nearestT;
        nearestT = tLast;
        bool made = boxPenetrateTriangle(b, tri);
        nearestT = saved;
        return made;
    }
    for (int i = 0; i < list.count; ++i) {
        const CVector& P = list.points[i];
        const CVector& Np = list.normals[i];
        // What is left of the move after impact, measured into the surface: tFirst = 0.25 and
        // delta * Np = -2 give 1.5. A point the box moves away from comes out negative and is left
        // out.
        float d = -(1.0f - tFirst) * (delta * Np);
        if (d >= 0.0f) {
            createResult(P.x, P.y, P.z, Np.x, Np.y, Np.z, d, tri, tFirst, tLast, nullptr);
        }
    }
    return true;
}
