// Kernels for a query whose primitive is a triangle mesh (the oriented box turned into twelve
// faces): which faces overlap a level triangle, the first time a moving mesh touches one with
// the contacts merged across faces and triangles, and the contacts of a mesh sunk into a
// triangle, a plane, a sphere, a capsule or a box.
#include "engine/collision/collide_gjk.h"
#include "engine/collision/collide_main.h"
#include "engine/collision/collide_utils.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/xform.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

ProfileTag ourMeshIntersectTag("CCoInfo_meshIntersectTriangle");
ProfileTag ourMeshSweepTag("CCoInfo_meshSweepTriangle");

// Cosine above which a triangle counts as parallel to an existing result's triangle.
constexpr float kParallelCos = 0.999f;
// Cosine from which a face's start and end orientations count as the same.
constexpr float kSameTurnCos = 0.999999f;
constexpr float kBisectGap = 0.001f;
// Passes of the bisection: it halves its bracket each pass, so ten reach the gap from a bracket
// of one; the cap only guards against input that never shrinks it.
constexpr int kMaxBisectPasses = 64;
constexpr float kSkirtWidth = 0.1f;
// Relative slack on the distance of a face above the contact plane (see meshPenetrateTriangle).
constexpr float kClipSlack = 64.0f * FLT_EPSILON;
constexpr float kMeshThird = 0.33333334f;

STriEdges withEdges(const SCollisionTri& t) {
    STriEdges e;
    static_cast<SCollisionTri&>(e) = t;
    e.computeEdges();
    return e;
}

CVector centroid(const SCollisionTri& t) {
    return (t.V0 + t.V1 + t.V2) * kMeshThird;
}

// The first contact time of a swept triangle test, or a negative value when it found none.
float firstContact(const STriEdges& a, const STriEdges& b, const CVector& d, float tMax) {
    float t = 0.0f;
    return testTriTri(a, b, &d.x, tMax, &t, nullptr) ? t : -1.0f;
}

// One failed test takes the other's time; false when both failed.
bool fillTimes(float& t1, float& t2) {
    if (t1 < 0.0f && t2 < 0.0f) {
        return false;
    }
    if (t1 < 0.0f) {
        t1 = t2;
    } else if (t2 < 0.0f) {
        t2 = t1;
    }
    return true;
}

bool sameVertex(const CVector& a, const CVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// ---- Static intersect ------------------------------------------------------------------------

bool CCollisionInfo::meshIntersectTriangle(const SCollisionCollideMesh& m, const SCollisionTri& T) {
    ProfileScope scope(ourMeshIntersectTag);
    const STriEdges tri = withEdges(T);
    bool accepted = false;
    for (int i = 0; i < m.faceCount && m.faces; ++i) {
        const SCollisionCollideMesh::SFaceStart& f = m.faces[i];
        if (!testTriTri(f, tri)) {
            continue;
        }
        float e = FLT_MAX;
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                float d = (f.vertex(a) - T.vertex(b)).lengthSq();
                if (d < e) {
                    e = d;
                }
            }
        }
        // The nearest time of this kind holds a distance: compare it squared.
        float k = e - nearestT * nearestT;
        if (k > kLengthTolSq) {
            continue;
        }
        if (k < -kLengthTolSq) {
            resetIntersectionResults();
        }
        updateIntersectT(std::sqrt(e));
        accepted = true;
        SCollisionResult* r = nextResult();
        if (!r) {
            continue;
        }
        r->context = context;
        r->faceIndex = i;
        r->point = centroid(T);
        r->normal = T.normal();
        r->setTriangle(&T);
    }
    return accepted;
}

// ---- Sweep -----------------------------------------------------------------------------------

namespace {

// The sweep's working state for one level triangle.
struct SMeshSweep {
    CCollisionInfo& q;
    const SCollisionCollideMesh& m;
    const SCollisionTri& T;
    SCollisionResult tmpl;
    bool changed;

    // A result from the template; a face whose first contact is earlier than the nearest time
    // first empties the list and lowers the time, so its later points merge like any other.
    void add(const CVector& p, const CVector& n, int face, int count, bool& earlier) {
        tmpl.faceIndex = face;
        tmpl.context.triIndex = q.context.triIndex;
        tmpl.setTriangle(&T);
        tmpl.contactCount = count;
        tmpl.normal = n;
        tmpl.point = p;
        if (earlier) {
            q.resetIntersectionResults();
            changed = true;
            q.nearestT = q.meshSweepT;
            earlier = false;
        }
        if (q.resultCapacity < 1) {
            return;
        }
        q.resultCount = q.resultCount + 1 < q.resultCapacity ? q.resultCount + 1 : q.resultCapacity;
        q.resultList[q.resultCount - 1] = tmpl;
    }

    CVector direction(int face) const {
        if (q.primitiveType != eCollisionPrimitiveTurningMesh || !m.ends) {
            return q.deltaDir;
        }
        CVector d = m.ends[face].commonDelta;
        collide_Normalize(d);
        return d;
    }

    // Chooses which face and triangle a contact found twice belongs to: the pairing whose
    // centroids lie least far along the motion.
    void settle(SCollisionResult& R, int face, const CVector& n) {
        if (R.faceIndex < 0 || R.faceIndex >= m.faceCount) {
            return;
        }
        bool sameTri = R.context.triIndex == q.context.triIndex;
        const SCollisionTri& U = sameTri ? T : R.triCopy;
        CVector ci = centroid(m.faces[face]), cR = centroid(m.faces[R.faceIndex]);
        CVector cT = centroid(T), cU = centroid(U);
        CVector di = direction(face), dR = direction(R.faceIndex);
        const float scores[4] = {dR * (cU - cR), dR * (cT - cR), di * (cU - ci), di * (cT - ci)};
        int best = 0;
        for (int s = 1; s < 4; ++s) {
            if (scores[s] < scores[best]) {
                best = s;
            }
        }
        switch (best) {
        case 1:
            if (R.faceIndex == face) {
                R.normal = n;
            }
            R.context.triIndex = q.context.triIndex;
            R.setTriangle(&T);
            break;
        case 2:
            R.faceIndex = face;
            if (sameTri) {
                R.normal = n;
            }
            break;
        case 3:
            R.context.triIndex = q.context.triIndex;
            R.setTriangle(&T);
            R.faceIndex = face;
            R.normal = n;
            break;
        default:
            break;
        }
    }

    // A contact on the shared edge of two nearly coplanar triangles belongs to neither.
    void sharedEdge(SCollisionResult& R) const {
        int shared = 0;
        for (int k = 0; k < 3 && shared < 2; ++k) {
            for (int j = 0; j < 3; ++j) {
                if (sameVertex(T.vertex(k), R.triCopy.vertex(j))) {
                    ++shared;
                    break;
                }
            }
        }
        if (shared == 2) {
            R.valid = false;
        }
    }

    bool nearAnyVertex(const CVector& p, const SCollisionTri& F) const {
        for (int k = 0; k < 3; ++k) {
            if ((p - F.vertex(k)).lengthSq() <= CCollisionInfo::kNearTolSq ||
                (p - T.vertex(k)).lengthSq() <= CCollisionInfo::kNearTolSq) {
                return true;
            }
        }
        return false;
    }

    void mergePoint(const CVector& p, const CVector& n, int face, int count, const SCollisionTri& F) {
        SCollisionResult* R = nullptr;
        for (int j = 0; j < q.resultCount; ++j) {
            if ((q.resultList[j].point - p).lengthSq() < CCollisionInfo::kNearTolSq) {
                R = &q.resultList[j];
                break;
            }
        }
        bool never = false;
        if (!R) {
            add(p, n, face, count, never);
        } else if (T.normal() * R->triCopy.normal() <= kParallelCos || R->context.triIndex == q.context.triIndex ||
                   nearAnyVertex(R->point, F)) {
            settle(*R, face, n);
        } else {
            sharedEdge(*R);
        }
    }
};

} // namespace

bool CCollisionInfo::meshSweepTriangle(const SCollisionCollideMesh& m, const SCollisionTri& T) {
    ProfileScope scope(ourMeshSweepTag);
    if (!triIntersectBox(queryBox, T)) {
        return false;
    }
    const int count0 = resultCount;
    SEdgeTri tri;
    static_cast<STriEdges&>(tri) = withEdges(T);
    SMeshSweep sweep{*this, m, T, {}, false};
    sweep.tmpl.reset();
    sweep.tmpl.context = context;
    sweep.tmpl.setTriangle(&T);
    for (int i = 0; i < m.faceCount && m.faces; ++i) {
        SCollidePointList L;
        L.count = 0;
        bool earlier = bisectmotion(m, i, tri, L);
        if (L.count == 0 || (!earlier && resultCount == resultCapacity)) {
            continue;
        }
        SCollisionTri F;
        m.interpolateTri(F, i, meshSweepT, false);
        for (int k = 0; k < L.count; ++k) {
            if (earlier) {
                sweep.add(L.points[k], L.normals[k], i, L.count, earlier);
            } else {
                int before = resultCount;
                sweep.mergePoint(L.points[k], L.normals[k], i, L.count, F);
                if (resultCount == before) {
                    continue;
                }
            }
            // A full list takes no more of this face's points.
            if (resultCount == resultCapacity) {
                break;
            }
        }
    }
    if (sweep.changed) {
        m.calcBoundingBox(queryBox, nearestT);
    }
    return sweep.changed || resultCount > count0;
}

// ---- Motion search of one face ---------------------------------------------------------------

bool CCollisionInfo::bisectmotion(const SCollisionCollideMesh& m, int face, const SEdgeTri& T, SCollidePointList& L) {
    if (!m.faces) {
        return false;
    }
    const SCollisionCollideMesh::SFaceStart& f = m.faces[face];
    if (!triIntersectBox(f.bounds, T)) {
        return false;
    }
    const float tmax = nearestT + kTimeOverlapRange;
    auto finish = [&](const STriEdges& a, const CVector& d, float tMax, float start) {
        float t = 0.0f;
        if (intersectTriTri(a, T, &d.x, tMax, L, &t, nullptr)) {
            meshSweepT = t + start;
        } else {
            L.count = 0;
            meshSweepT = start;
        }
        return meshSweepT + kTimeOverlapRange < nearestT && L.count >= 1;
    };
    if (primitiveType != eCollisionPrimitiveTurningMesh) {
        return finish(f, delta, tmax, 0.0f);
    }
    if (!m.ends) {
        return false; // a turning mesh without end poses has no motion to search
    }
    const SCollisionCollideMesh::SFaceEnd& end = m.ends[face];
    const CVector D = end.commonDelta;
    if (f.normal() * end.tri.normal() >= kSameTurnCos) {
        return finish(f, D, tmax, 0.0f);
    }

    // The turning face lies between A, the face at lo, and B, its end pose moved back along D
    // to lo; the earlier of their contacts brackets its own, and each pass halves the bracket.
    STriEdges A, B;
    A.flags = B.flags = f.flags;
    m.backInterpolateTri(B, face, 1.0f, false);
    B.computeEdges();
    float t1 = 0.0f, mid = 0.0f;
    // Both swept tests over tMax; a failed one takes the other's time. False when both failed.
    auto estimate = [&](const STriEdges& a, const STriEdges& b, float tMax) {
        t1 = firstContact(a, T, D, tMax);
        float t2 = firstContact(b, T, D, tMax);
        bool some = fillTimes(t1, t2);
        mid = std::fmin(t1, t2);
        return some;
    };
    auto placeBracket = [&](float lo, float hi) {
        m.interpolateTri(A, face, lo, true);
        A.computeEdges();
        m.backInterpolateTri(B, face, 1.0f - hi, true);
        B.computeEdges();
    };
    bool some = estimate(f, B, tmax);
    float lo = 0.5f * mid;
    float hi = tmax - 0.5f * (tmax - mid);
    if (!some || lo > nearestT) {
        return false;
    }
    placeBracket(lo, hi);
    const float c = A.normal() * B.normal();
    for (int pass = 0; pass < kMaxBisectPasses && t1 - lo > kBisectGap && c < kSameTurnCos; ++pass) {
        float dt = hi - lo;
        for (int k = 0; k < 3; ++k) {
            B.vertex(k) = B.vertex(k) - D * dt;
        }
        B.computeNormal();
        B.computeEdges();
        some = estimate(A, B, dt);
        hi = hi - 0.5f * ((hi - mid) - lo);
        lo = lo + 0.5f * mid;
        if (!some || lo > nearestT) {
            return false;
        }
        placeBracket(lo, hi);
    }
    return finish(A, D, hi - lo, lo);
}

// ---- Penetration -----------------------------------------------------------------------------

namespace {

// The triangle widened by skirts 0.1 outside the edges that may not make contacts, so that the
// penetration search cannot push the mesh out through them. The search reaches it only through
// its support points: its vertices, as a mesh set up from them would hold them (through the
// identity transform), in the order its faces first name them.
void widenedTriangle(SSupportCloud& cloud, const SCollisionTri& T, const CVector M[3]) {
    const float s = kSkirtWidth;
    const CVector P[12] = {
        T.V0,
        T.V1,
        T.V2,
        T.V0 - M[0] * s,
        T.V1 - M[0] * s,
        T.V1 - M[0] * s - M[1] * s,
        T.V1 - M[1] * s,
        T.V2 - M[1] * s,
        T.V2 - M[1] * s - M[2] * s,
        T.V2 - M[2] * s,
        T.V0 - M[2] * s,
        T.V0 - M[2] * s - M[0] * s,
    };
    static constexpr uint16_t kSkirt[3][12] = {{0, 11, 3, 0, 3, 1, 1, 3, 4, 1, 4, 5},
                                               {1, 5, 6, 1, 6, 7, 1, 7, 2, 2, 7, 8},
                                               {2, 8, 9, 2, 9, 10, 0, 2, 10, 0, 10, 11}};
    bool named[12] = {};
    auto name = [&](int v) {
        if (!named[v]) {
            named[v] = true;
            cloud.add(P[v] * kXFormIdentity);
        }
    };
    for (int v = 0; v < 3; ++v) {
        name(v);
    }
    for (int e = 0; e < 3; ++e) {
        if (T.flags & (1u << e)) {
            continue;
        }
        for (int k = 0; k < 12; ++k) {
            name(kSkirt[e][k]);
        }
    }
}

// Whether the witness (u, v) of the triangle lies where the triangle's flags allow contacts.
bool witnessFeatureAllowed(float u, float v, uint32_t flags) {
    const float eps = FLT_EPSILON;
    auto edge = [flags](int i) { return (flags & (1u << i)) != 0; };
    auto vert = [flags](int i) { return (flags & (8u << i)) != 0; };
    if (std::fabs(u) <= eps && !edge(2)) {
        return (vert(0) && std::fabs(v) <= eps) || (vert(2) && std::fabs(v - 1.0f) <= eps);
    }
    if (std::fabs(v) <= eps && !edge(0)) {
        return (vert(0) && std::fabs(u) <= eps) || (vert(1) && std::fabs(u - 1.0f) <= eps);
    }
    if (edge(1) || std::fabs(u + v - 1.0f) > eps) {
        return true;
    }
    return (vert(1) && std::fabs(v) <= eps) || (vert(2) && std::fabs(u) <= eps);
}

// The witness on the widened triangle is used only when it lies strictly inside the triangle
// itself, on a feature that may make contacts.
bool witnessAccepted(const SCollisionTri& T, const CVector& pB) {
    CVector w = pB - T.V0;
    float u = 0.0f, v = 0.0f;
    if (w.lengthSq() > FLT_EPSILON) {
        CVector a1 = T.V1 - T.V0, a2 = T.V2 - T.V0;
        float e = a1.lengthSq(), f = a2.lengthSq(), g = a1 * a2;
        float det = std::fabs(e * f - g * g);
        u = (f * (w * a1) - g * (w * a2)) / det;
        v = (e * (w * a2) - g * (w * a1)) / det;
    }
    return 0.0f < u && 0.0f < v && u + v < 1.0f && witnessFeatureAllowed(u, v, T.flags);
}

} // namespace

bool CCollisionInfo::meshPenetrateTriangle(const SCollisionCollideMesh& m, const SCollisionTri& T) {
    SSupportCloud cloud;
    return meshPenetrateTriangle(m, T, cloud);
}

bool CCollisionInfo::meshPenetrateTriangle(const SCollisionCollideMesh& m, const SCollisionTri& T,
                                           SSupportCloud& meshCloud) {
    const CVector N = T.normal();
    CVector M[3];
    float o[3];
    STriEdges tri = withEdges(T);
    for (int i = 0; i < 3; ++i) {
        M[i] = N.crossProduct(tri.edge(i));
        collide_Normalize(M[i]);
        o[i] = M[i] * T.vertex(i);
    }
    // The query box's corners as CBoundingBox3D::corner numbers them (bit 0 max x, 1 max y, 2
    // max z), made once for the three edge planes.
    CVector corners[8];
    for (int k = 0; k < 8; ++k) {
        corners[k] = CVector(k & 1 ? queryBox.max.x : queryBox.min.x, k & 2 ? queryBox.max.y : queryBox.min.y,
                             k & 4 ? queryBox.max.z : queryBox.min.z);
    }
    bool allInside = true;
    for (int i = 0; i < 3; ++i) {
        int outside = 0;
        for (int k = 0; k < 8; ++k) {
            if (M[i] * corners[k] < o[i]) {
                ++outside;
            }
        }
        if (outside == 8) {
            return false;
        }
        allInside = allInside && outside == 0;
    }
    if (allInside) {
        currentTri = &T;
        bool hit = meshPenetratePlane(m, N.x, N.y, N.z, -(N * T.V0));
        currentTri = nullptr;
        return hit;
    }

    if (meshCloud.count == 0 && !meshCloud.mesh) {
        meshCloud = SSupportCloud(m);
    }
    SSupportCloud widened;
    widenedTriangle(widened, T, M);
    CCollide_GJK solver;
    CVector axis = -N;
    CVector pA, pB;
    CVector n = -N;
    float offset = -(N * T.V0);
    if (solver.penetrate(&axis.x, &pA.x, &pB.x, meshCloud, widened) && witnessAccepted(T, pB)) {
        n = axis;
        collide_Normalize(n);
        float c = n * N;
        if (c > 0.0f) {
            return false;
        }
        if (std::fabs(std::fabs(double(c)) - 1.0) <= 1e-05) {
            n = -N;
        }
        offset = n * (pA - axis);
    }

    // Every face is clipped by the same three planes of the triangle; all its points take n. A
    // face whose corners all lie above the contact plane by more than the clip's rounding can
    // move a point makes no contact: its clipped points are mixtures of its corners, a few
    // roundings of the coordinates' size away (three clips, each a point on a segment between
    // two points; the slack bounds that and the roundings of the distances many times over).
    const STriClipPlanes planes(tri);
    const float slack = kClipSlack * std::fabs(offset);
    for (int i = 0; i < m.faceCount && m.faces; ++i) {
        CVector points[SCollidePointList::kCapacity];
        float above[3], size = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const CVector& v = m.faces[i].vertex(k);
            points[k] = v;
            above[k] = offset - n * v;
            // Plain comparisons: fmax is a library call here.
            const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
            size = ax > size ? ax : size;
            size = ay > size ? ay : size;
            size = az > size ? az : size;
        }
        // A NaN anywhere fails a comparison and keeps the face.
        const float clear = slack + 3.0f * kClipSlack * size;
        if (above[0] > clear && above[1] > clear && above[2] > clear) {
            continue;
        }
        const int count = clipTriPoints(points, 3, planes);
        for (int k = 0; k < count; ++k) {
            const CVector& p = points[k];
            float e = offset - n * p;
            if (e > 0.0f) {
                continue;
            }
            float depth = -e;
            if (depth > kSkirtWidth) {
                debugPrintf("Depth: % 7.5f, N: % 7.5f, % 7.5f, % 7.5f\n", depth, n.x, n.y, n.z);
            }
            createResult(p.x, p.y, p.z, n.x, n.y, n.z, depth, &T, 0.0f, 0.0f, nullptr);
        }
    }
    return true;
}

bool CCollisionInfo::meshPenetratePlane(const SCollisionCollideMesh& m, float a, float b, float c, float d) {
    bool made = false;
    for (int i = 0; i < m.faceCount && m.faces; ++i) {
        for (int k = 0; k < 3; ++k) {
            const CVector& v = m.faces[i].vertex(k);
            float s = a * v.x + b * v.y + c * v.z + d;
            // A vertex on the plane is not in it.
            if (s < 0.0f) {
                made = createResult(v.x, v.y, v.z, -a, -b, -c, -s, nullptr, 0.0f, 0.0f, nullptr) || made;
            }
        }
    }
    return made;
}

namespace {

// A shape's triangle kernel run with every face of the mesh as the triangle; true when any face
// made contact.
template <class Kernel> bool anyFaceTouches(const SCollisionCollideMesh& m, Kernel kernel) {
    bool hit = false;
    for (int i = 0; i < m.faceCount && m.faces; ++i) {
        hit = kernel(m.faces[i]) || hit;
    }
    return hit;
}

} // namespace

bool CCollisionInfo::meshPenetrateSphere(const SCollisionCollideMesh& m, const SCollisionSphere& s) {
    return anyFaceTouches(m, [&](const SCollisionTri& f) { return spherePenetrateTriangle(s, f); });
}

bool CCollisionInfo::meshPenetrateCapsule(const SCollisionCollideMesh& m, const SCollisionCapsule& cap) {
    return anyFaceTouches(m, [&](const SCollisionTri& f) { return capsulePenetrateTriangle(cap, f); });
}

bool CCollisionInfo::meshPenetrateBox(const SCollisionCollideMesh& m, const SCollisionBox& box) {
    return anyFaceTouches(m, [&](const SCollisionTri& f) { return boxPenetrateTriangle(box, f); });
}
