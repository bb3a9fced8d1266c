// GJK and the expanding polytope (see collide_gjk.h).
#include "engine/collision/collide_gjk.h"

#include <bit>
#include <cfloat>
#include <cmath>

namespace {

// Used as a factor, not a distance: intersect scales it by the largest squared vertex length and
// penetrate by a face's squared distance.
constexpr float kTolerance = 1.1920929e-05f;
// GJK converges in a handful of steps on polytopes; a search this long has stalled.
constexpr int kMaxGjkIterations = 128;

CVector gjkVec(const float* p) {
    return CVector(p[0], p[1], p[2]);
}

void store(float* out, const CVector& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

bool nearlyEqual(const CVector& a, const CVector& b) {
    return std::fabs(a.x - b.x) <= FLT_EPSILON && std::fabs(a.y - b.y) <= FLT_EPSILON &&
           std::fabs(a.z - b.z) <= FLT_EPSILON;
}

CVector supportOf(const SSupportCloud& shape, const CVector& dir) {
    // A shape without faces leaves the preset point.
    CVector p(-1.0f, -1.0f, -1.0f);
    shape.support(&p.x, dir);
    return p;
}

// Exact bits rather than ==, so 0.0 and -0.0 count as different points and a NaN matches its own
// copy. A missed duplicate costs a slot in the cloud but does not change the shape.
bool sameBits(const CVector& a, const CVector& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

} // namespace

// Collects the distinct vertices in first-seen order. If they exceed kCapacity, the partial list
// is dropped and support() asks the mesh instead; the cloud then holds a pointer to the mesh,
// which must outlive it.
SSupportCloud::SSupportCloud(const SCollisionCollideMesh& m) {
    for (int i = 0; i < m.faceCount && m.faces; ++i) {
        for (int k = 0; k < 3; ++k) {
            const CVector& p = m.faces[i].vertex(k);
            int j = 0;
            while (j < count && !sameBits(points[j], p)) {
                ++j;
            }
            if (j < count) {
                continue;
            }
            // Tested after the duplicate search, so a full cloud still accepts repeats of the
            // points it holds.
            if (count == kCapacity) {
                count = 0;
                mesh = &m;
                return;
            }
            add(p);
        }
    }
}

void SSupportCloud::support(float* out, const CVector& dir) const {
    if (mesh) {
        mesh->getSupportPoint(out, &dir.x);
        return;
    }
    // The scan's rule: from -FLT_MAX, replaced only by a strictly larger value.
    float best = -FLT_MAX;
    // Stays null for an empty cloud or when every product is NaN; out then keeps whatever the
    // caller put there. On a tie the first point stored wins.
    const CVector* chosen = nullptr;
    for (int i = 0; i < count; ++i) {
        float s = points[i] * dir;
        if (s > best) {
            best = s;
            chosen = &points[i];
        }
    }
    if (chosen) {
        out[0] = chosen->x;
        out[1] = chosen->y;
        out[2] = chosen->z;
    }
}

CCollide_GJK::CCollide_GJK() : gjkTolerance(kTolerance), epaTolerance(kTolerance), faceQueue(nullptr) {
    resetFacePool();
}

// Puts every face back on the free list, so face pointers obtained earlier must not be used
// afterwards. The next field serves both the free list and the queue, which is why a face can be
// on just one of them.
void CCollide_GJK::resetFacePool() {
    faceQueue = nullptr;
    for (int i = 0; i < kMaxFaces; ++i) {
        faces[i].next = i + 1 < kMaxFaces ? &faces[i + 1] : nullptr;
    }
    freeFaces = &faces[0];
}

// Stores the vertex of the difference A - B farthest along dir: A's farthest point along dir minus
// B's farthest point the opposite way. The shapes overlap exactly when this difference contains
// the origin. ySq is not updated here.
void CCollide_GJK::support(int slot, const CVector& dir, const SSupportCloud& A, const SSupportCloud& B) {
    pA[slot] = supportOf(A, dir);
    pB[slot] = supportOf(B, -dir);
    y[slot] = pA[slot] - pB[slot];
}

// Moves the three arrays together, since contact points are later rebuilt from pA and pB with
// weights computed on y. ySq, dp and det keep their old slots, so the simplex steps of intersect
// must not continue after a move.
void CCollide_GJK::moveSlot(int from, int to) {
    pA[to] = pA[from];
    pB[to] = pB[from];
    y[to] = y[from];
}

// ---- GJK -------------------------------------------------------------------------------------

bool CCollide_GJK::calcSupportPointsFromAxis(float* v, const SCollisionCollideMesh* A, const SCollisionCollideMesh* B) {
    return calcSupportPointsFromAxis(v, SSupportCloud(*A), SSupportCloud(*B));
}

bool CCollide_GJK::calcSupportPointsFromAxis(float* v, const SSupportCloud& A, const SSupportCloud& B) {
    // Picks the lowest slot not in the current simplex; with bits = 5 (slots 0 and 2) that is slot
    // 1.
    last = 0;
    while (last < 4 && (bits & (1u << last))) {
        ++last;
    }
    if (last >= 4) {
        return false;
    }
    lastBit = 1u << last;
    CVector minusV = -gjkVec(v);
    pA[last] = supportOf(A, minusV);
    pB[last] = supportOf(B, gjkVec(v));
    CVector w = pA[last] - pB[last];
    // A vertex seen in the previous step means no progress is possible. allBits still includes
    // vertices the simplex has dropped, perhaps the one in this very slot, so the comparison must
    // come before y[last] is overwritten.
    for (int i = 0; i < 4; ++i) {
        if ((allBits & (1u << i)) && nearlyEqual(w, y[i])) {
            return false;
        }
    }
    y[last] = w;
    ySq[last] = w.lengthSq();
    return true;
}

// Fills det[s][i], the unnormalised weight of vertex i in the point nearest the origin on the span
// of subset s. Products and subsets without the new vertex are reused from earlier steps, so this
// must run once for every vertex added, after allBits is set.
void CCollide_GJK::calcDeterminants() {
    const int L = int(last);
    for (int i = 0; i < 4; ++i) {
        if (bits & (1u << i)) {
            dp[i][L] = dp[L][i] = y[i] * y[L];
        }
    }
    dp[L][L] = y[L] * y[L];
    det[lastBit][L] = 1.0f;
    for (int j = 0; j < 4; ++j) {
        if (!(bits & (1u << j))) {
            continue;
        }
        const uint32_t s2 = (1u << j) | lastBit;
        // For yj = (-1,1,0) and yL = (3,1,0) the weights are 12 and 4, that is 0.75 and 0.25 of
        // their sum, giving the nearest point (0,1,0).
        det[s2][j] = dp[L][L] - dp[L][j];
        det[s2][L] = dp[j][j] - dp[j][L];
        // k < j visits each pair once and guarantees that the weights of the pair kl, read below,
        // were filled when the outer loop stood at k.
        for (int k = 0; k < j; ++k) {
            if (!(bits & (1u << k))) {
                continue;
            }
            const uint32_t s3 = (1u << k) | s2;
            const uint32_t kl = (1u << k) | lastBit;
            const uint32_t kj = (1u << k) | (1u << j);
            det[s3][k] = det[s2][j] * (dp[j][j] - dp[j][k]) + det[s2][L] * (dp[L][j] - dp[L][k]);
            det[s3][j] = det[kl][k] * (dp[k][k] - dp[k][j]) + det[kl][L] * (dp[L][k] - dp[L][j]);
            det[s3][L] = det[kj][k] * (dp[k][k] - dp[k][L]) + det[kj][j] * (dp[j][k] - dp[j][L]);
        }
    }
    // The row index is the set of slots: 14 is slots 1, 2 and 3, the face opposite slot 0. Each
    // weight is built from the three weights of the opposite face.
    if (allBits == 15) {
        det[15][0] = det[14][1] * (dp[1][1] - dp[1][0]) + det[14][2] * (dp[2][1] - dp[2][0]) +
                     det[14][3] * (dp[3][1] - dp[3][0]);
        det[15][1] = det[13][0] * (dp[0][0] - dp[0][1]) + det[13][2] * (dp[2][0] - dp[2][1]) +
                     det[13][3] * (dp[3][0] - dp[3][1]);
        det[15][2] = det[11][0] * (dp[0][0] - dp[0][2]) + det[11][1] * (dp[1][0] - dp[1][2]) +
                     det[11][3] * (dp[3][0] - dp[3][2]);
        det[15][3] =
            det[7][0] * (dp[0][0] - dp[0][3]) + det[7][1] * (dp[1][0] - dp[1][3]) + det[7][2] * (dp[2][0] - dp[2][3]);
    }
}

// A subset holds the nearest point when all its own weights are positive and no other current
// vertex would get a positive weight if added. Slots outside allBits are skipped because their
// entries are out of date. Writing !(x > 0) makes a NaN weight fail.
bool CCollide_GJK::isValidSubset(uint32_t s) const {
    for (int i = 0; i < 4; ++i) {
        const uint32_t b = 1u << i;
        if (!(allBits & b)) {
            continue;
        }
        if (s & b) {
            if (!(det[s][i] > 0.0f)) {
                return false;
            }
        } else if (det[s | b][i] > 0.0f) {
            return false;
        }
    }
    return true;
}

void CCollide_GJK::getAxis(float* v, int subset) {
    CVector sum(0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    maxSq = 0.0f;
    for (int i = 0; i < 4; ++i) {
        if (subset & (1 << i)) {
            // Every weight is positive here because isValidSubset accepted the subset, so the
            // division by total below is defined.
            total += det[subset][i];
            sum += y[i] * det[subset][i];
            if (ySq[i] > maxSq) {
                maxSq = ySq[i];
            }
        }
    }
    store(v, sum * (1.0f / total));
}

bool CCollide_GJK::calcAxisAndSimplex(float* v) {
    // Walks the subsets of bits from the largest number down, each joined with the new vertex:
    // bits = 5 tries 5, 4 and 1. The empty subset, the new vertex alone, is tried after the loop.
    // When nothing fits, bits and v stay as they were.
    for (uint32_t s = bits; s >= 1; --s) {
        if ((s & bits) != s) {
            continue;
        }
        if (isValidSubset(s | lastBit)) {
            bits = s | lastBit;
            getAxis(v, int(bits));
            return true;
        }
    }
    if (isValidSubset(lastBit)) {
        bits = lastBit;
        store(v, y[last]);
        maxSq = ySq[last];
        return true;
    }
    return false;
}

bool CCollide_GJK::intersect(float* v, const SCollisionCollideMesh* A, const SCollisionCollideMesh* B) {
    return intersect(v, SSupportCloud(*A), SSupportCloud(*B));
}

// v supplies the first search direction and is overwritten as the search goes on. On true it is
// zero and bits names the simplex around the origin, which penetrate starts from. False also
// covers a search that stalls, so v need not be a separating axis then.
bool CCollide_GJK::intersect(float* v, const SSupportCloud& A, const SSupportCloud& B) {
    bits = 0;
    allBits = 0;
    float previous = FLT_MAX;
    for (int iteration = 0; iteration < kMaxGjkIterations; ++iteration) {
        if (!calcSupportPointsFromAxis(v, A, B)) {
            return false;
        }
        // The new vertex is the one farthest against v. If even its product with v is positive,
        // the whole difference lies on one side of the origin.
        if (gjkVec(v) * y[last] > 0.0f) {
            return false; // v separates the shapes
        }
        allBits = bits | lastBit;
        calcDeterminants();
        if (!calcAxisAndSimplex(v)) {
            return false;
        }
        float d = gjkVec(v).lengthSq();
        // A non-finite axis (degenerate input) proves nothing either way.
        if (!std::isfinite(d) || previous - d <= FLT_EPSILON * previous) {
            // The squared distance must shrink by a relative amount each step; starting previous
            // at FLT_MAX lets the first step through.
            return false;
        }
        // A full simplex encloses the origin. A smaller one counts as touching it when the
        // distance is negligible beside its vertices: with maxSq = 100 the limit on d is about
        // 0.0012.
        if (bits < 15 && d > gjkTolerance * maxSq) {
            previous = d;
            continue;
        }
        store(v, CVector(0.0f, 0.0f, 0.0f));
        return true;
    }
    return false;
}

// ---- Expanding polytope ----------------------------------------------------------------------

bool isOriginContained(const float* p0, const float* p1, const float* p2, const float* p3) {
    const CVector p[4] = {gjkVec(p0), gjkVec(p1), gjkVec(p2), gjkVec(p3)};
    for (int f = 0; f < 4; ++f) {
        const CVector& q0 = p[f];
        const CVector& q1 = p[(f + 1) & 3];
        const CVector& q2 = p[(f + 2) & 3];
        const CVector& opposite = p[(f + 3) & 3];
        CVector n = (q1 - q0).crossProduct(q2 - q0);
        // If the origin is inside, it is a weighted mean of the four points, so n·q0 and
        // n·opposite must have opposite signs: values 2 and -6 balance with weights 0.75 and 0.25.
        // Doing this for all four faces settles containment.
        if ((n * q0 <= 0.0f) == (n * opposite <= 0.0f)) {
            return false;
        }
    }
    return true;
}

bool CCollide_GJK::expandLineToTetrahedron(const SCollisionCollideMesh* A, const SCollisionCollideMesh* B) {
    return expandLineToTetrahedron(SSupportCloud(*A), SSupportCloud(*B));
}

bool CCollide_GJK::expandLineToTetrahedron(const SSupportCloud& A, const SSupportCloud& B) {
    CVector d = y[1] - y[0];
    collide_Normalize(d);
    // Each branch builds a vector perpendicular to d from two of its components, chosen so that
    // they are not both zero.
    CVector u;
    if (std::fabs(d.y) < std::fabs(d.x) && std::fabs(d.y) < std::fabs(d.z)) {
        u = CVector(-d.z, 0.0f, d.x);
    } else if (std::fabs(d.y) < std::fabs(d.x) || std::fabs(d.x) > std::fabs(d.z)) {
        u = CVector(-d.y, d.x, 0.0f);
    } else {
        u = CVector(0.0f, -d.z, d.y);
    }
    // A turn of 120° about d: the quaternion (0.5, 0.8660254·d).
    const float w = 0.5f;
    const CVector q = d * 0.8660254f;
    // Three support points spaced around the segment form a triangle that, with one end or the
    // other, should enclose the origin. Slots 0 and 1 must survive until both tetrahedra are
    // tested, hence the use of slot 4.
    for (int slot = 2; slot <= 4; ++slot) {
        support(slot, u, A, B);
        CVector t = q.crossProduct(u) * 2.0f;
        u = u + t * w + q.crossProduct(t);
    }
    if (isOriginContained(&y[0].x, &y[2].x, &y[3].x, &y[4].x)) {
        // Slot 4 replaces the end that is not needed, so the tetrahedron always fills slots 0 to
        // 3.
        moveSlot(4, 1);
    } else if (isOriginContained(&y[1].x, &y[2].x, &y[3].x, &y[4].x)) {
        moveSlot(4, 0);
    } else {
        return false;
    }
    return true;
}

bool CCollide_GJK::expandTriangleToTetrahedron(const SCollisionCollideMesh* A, const SCollisionCollideMesh* B) {
    return expandTriangleToTetrahedron(SSupportCloud(*A), SSupportCloud(*B));
}

bool CCollide_GJK::expandTriangleToTetrahedron(const SSupportCloud& A, const SSupportCloud& B) {
    CVector n = (y[1] - y[0]).crossProduct(y[2] - y[0]);
    // The origin lies on the triangle, so the fourth vertex may be on either side; both are
    // fetched, and the one that encloses the origin ends up in slot 3.
    support(3, n, A, B);
    support(4, -n, A, B);
    if (isOriginContained(&y[0].x, &y[1].x, &y[2].x, &y[4].x)) {
        moveSlot(4, 3);
    } else if (!isOriginContained(&y[0].x, &y[1].x, &y[2].x, &y[3].x)) {
        return false;
    }
    return true;
}

// Returns null for an empty pool or a triangle too thin to have a normal; in both cases the free
// list is unchanged. A face that is returned but not queued still belongs to the surface and needs
// its neighbours linked.
CCollide_GJK::SFaceGJK* CCollide_GJK::addFace(int a, int b, int c, float lower, float upper) {
    SFaceGJK* f = freeFaces;
    if (!f) {
        return nullptr;
    }
    f->vertices[0] = a;
    f->vertices[1] = b;
    f->vertices[2] = c;
    f->valid = 1;
    const CVector& ya = y[a];
    const CVector ab = y[b] - ya;
    const CVector ac = y[c] - ya;
    CVector n = ab.crossProduct(ac);
    if (!(collide_Normalize(n) > FLT_EPSILON)) {
        return nullptr;
    }
    const float E = ab * ab, F = ac * ac, G = ab * ac;
    const float det = E * F - G * G;
    if (!(det > FLT_EPSILON)) {
        return nullptr;
    }
    freeFaces = f->next;
    f->next = nullptr;
    const float aAB = ya * ab, aAC = ya * ac;
    f->det = det;
    // lambda1 / det and lambda2 / det are the weights of b and c at v, the point of the plane
    // nearest the origin. For (1,0,2), (0,1,2) and (-1,-1,2), det is 9 and both lambdas are 3, so
    // each corner weighs a third and v is (0,0,2).
    f->lambda1 = G * aAC - F * aAB;
    f->lambda2 = G * aAB - E * aAC;
    f->v = n * (n * ya);
    f->distSq = f->v.lengthSq();
    for (int i = 0; i < 3; ++i) {
        f->adjacent[i] = nullptr;
        f->adjacentEdge[i] = 0;
    }
    const bool inside = f->lambda1 >= 0.0f && f->lambda2 >= 0.0f && f->lambda1 + f->lambda2 <= det;
    // Queued if v falls within the triangle and its distance lies between that of the face being
    // replaced and the best upper bound; a farther face cannot be the answer.
    if (inside && lower <= f->distSq && f->distSq <= upper) {
        // Sorted by distance; an equal distance goes behind the faces already queued.
        SFaceGJK** link = &faceQueue;
        if (*link && !(f->distSq < (*link)->distSq)) {
            link = &(*link)->next;
            while (*link && (*link)->distSq < f->distSq) {
                link = &(*link)->next;
            }
        }
        f->next = *link;
        *link = f;
    }
    return f;
}

void CCollide_GJK::SFaceGJK::silhouette(int edge, const float* w, SEdgeBuffer& horizon) {
    if (!valid) {
        return;
    }
    // The face survives if w lies below its plane, and the edge we came through is then part of
    // the horizon. With v = (0,0,2) and distSq = 4, w = (0,0,3) gives 6, so that face is removed.
    if (distSq > v * gjkVec(w)) {
        if (horizon.count >= kMaxHorizon) {
            horizon.overflow = true;
            return;
        }
        horizon.faces[horizon.count] = this;
        horizon.edges[horizon.count] = edge;
        ++horizon.count;
        return;
    }
    // Cleared before recursing so that the walk cannot enter this face twice. The face may still
    // be in the queue, where penetrate discards it. Visiting the other two edges in turn yields
    // the horizon in ring order, which penetrate relies on to join the new faces.
    valid = 0;
    for (int k = 1; k <= 2; ++k) {
        int e = (edge + k) % 3;
        if (adjacent[e]) {
            adjacent[e]->silhouette(adjacentEdge[e], w, horizon);
        } else {
            horizon.inconsistent = true;
        }
    }
}

bool CCollide_GJK::penetrate(float* v, float* pointA, float* pointB, const SCollisionCollideMesh* A,
                             const SCollisionCollideMesh* B) {
    return penetrate(v, pointA, pointB, SSupportCloud(*A), SSupportCloud(*B));
}

// False means either no overlap found or an overlap that could not be expanded. In the second case
// intersect has left v at zero, and pointA and pointB are not written.
bool CCollide_GJK::penetrate(float* v, float* pointA, float* pointB, const SSupportCloud& A, const SSupportCloud& B) {
    if (!intersect(v, A, B)) {
        return false;
    }
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (bits & (1u << i)) {
            // n never passes i, so packing the vertices downward cannot overwrite one that is
            // still to be read.
            if (i != n) {
                moveSlot(i, n);
            }
            ++n;
        }
    }
    if (n < 2) {
        return false;
    }
    if ((n == 2 && !expandLineToTetrahedron(A, B)) || (n == 3 && !expandTriangleToTetrahedron(A, B))) {
        return false;
    }
    n = 4;

    resetFacePool();
    // Each shared edge runs in opposite directions in its two faces; edge k goes from vertices[k]
    // to the next corner. The link calls below depend on this exact vertex order.
    SFaceGJK* f0 = addFace(0, 1, 2, 0.0f, FLT_MAX);
    SFaceGJK* f1 = addFace(0, 3, 1, 0.0f, FLT_MAX);
    SFaceGJK* f2 = addFace(0, 2, 3, 0.0f, FLT_MAX);
    SFaceGJK* f3 = addFace(1, 3, 2, 0.0f, FLT_MAX);
    // A face at distance 0 gives no direction to expand in, and an empty queue leaves nothing to
    // start from.
    if (!f0 || !f1 || !f2 || !f3 || f0->distSq == 0.0f || f1->distSq == 0.0f || f2->distSq == 0.0f ||
        f3->distSq == 0.0f || !faceQueue) {
        return false;
    }
    auto link = [](SFaceGJK* f, SFaceGJK* a, SFaceGJK* b, SFaceGJK* c, int ea, int eb, int ec) {
        f->adjacent[0] = a;
        f->adjacent[1] = b;
        f->adjacent[2] = c;
        f->adjacentEdge[0] = ea;
        f->adjacentEdge[1] = eb;
        f->adjacentEdge[2] = ec;
    };
    link(f0, f1, f3, f2, 2, 2, 0);
    link(f1, f2, f3, f0, 2, 0, 0);
    link(f2, f0, f3, f1, 2, 1, 0);
    link(f3, f1, f2, f0, 1, 1, 1);

    float upper = FLT_MAX;
    SEdgeBuffer horizon;
    SFaceGJK* f = nullptr;
    for (;;) {
        // The queue is never empty here: it is checked before the loop and again at the end of
        // each pass.
        f = faceQueue;
        faceQueue = f->next;
        if (f->valid) {
            if (n >= kMaxVertices) {
                return false; // out of vertices
            }
            const int k = n;
            support(k, f->v, A, B);
            ++n;
            // The whole difference lies below the plane through y[k] across f->v, so that plane's
            // distance bounds the depth from above. With f->v = (0,0,2) and y[k] = (1,0,3), along
            // is 6 and the bound on the squared depth is 36 / 4 = 9.
            float along = f->v * y[k];
            upper = std::fmin(upper, along * along / f->distSq);
            if (upper <= epaTolerance * f->distSq || y[k] == y[f->vertices[0]] || y[k] == y[f->vertices[1]] ||
                y[k] == y[f->vertices[2]]) {
                break;
            }
            // Cleared first so that the walk from the neighbours cannot come back into this face.
            f->valid = 0;
            horizon.count = 0;
            horizon.overflow = false;
            horizon.inconsistent = false;
            for (int e = 0; e < 3; ++e) {
                if (f->adjacent[e]) {
                    f->adjacent[e]->silhouette(f->adjacentEdge[e], &y[k].x, horizon);
                }
            }
            if (horizon.count == 0) {
                return false;
            }
            if (horizon.overflow) {
                return false;
            }
            if (horizon.inconsistent) {
                break;
            }
            SFaceGJK* first = nullptr;
            SFaceGJK* prev = nullptr;
            bool broken = false;
            for (int h = 0; h < horizon.count && !broken; ++h) {
                SFaceGJK* g = horizon.faces[h];
                const int e = horizon.edges[h];
                // Checked apart from addFace, whose null would not tell an empty pool from a thin
                // triangle: running out of faces fails the call, while a thin triangle ends the
                // search with f as the result. Removed faces are not returned to the pool, so it
                // limits all faces made in one call.
                if (!freeFaces) {
                    return false; // out of faces
                }
                // The horizon edge is taken in reverse to keep the winding consistent. Edge 0 then
                // borders g, edge 1 the next new face and edge 2 the previous one.
                SFaceGJK* nf = addFace(g->vertices[(e + 1) % 3], g->vertices[e], k, f->distSq, upper);
                if (!nf) {
                    broken = true;
                    break;
                }
                nf->adjacent[0] = g;
                nf->adjacentEdge[0] = e;
                g->adjacent[e] = nf;
                g->adjacentEdge[e] = 0;
                if (prev) {
                    // Consecutive horizon edges must share a corner, or the new faces would not
                    // form a closed fan around k.
                    if (prev->vertices[1] != nf->vertices[0]) {
                        broken = true;
                        break;
                    }
                    nf->adjacent[2] = prev;
                    nf->adjacentEdge[2] = 1;
                    prev->adjacent[1] = nf;
                    prev->adjacentEdge[1] = 2;
                } else {
                    first = nf;
                }
                prev = nf;
            }
            if (broken || prev->vertices[1] != first->vertices[0]) {
                break;
            }
            first->adjacent[2] = prev;
            first->adjacentEdge[2] = 1;
            prev->adjacent[1] = first;
            prev->adjacentEdge[1] = 2;
        }
        // Once the nearest queued face is farther than the upper bound, no remaining face can give
        // a smaller depth.
        if (!faceQueue || upper < faceQueue->distSq) {
            break;
        }
    }

    store(v, f->v);
    const int a = f->vertices[0], b = f->vertices[1], c = f->vertices[2];
    // The same weights applied to the corners' points on A and on B give one point on each shape,
    // and pointA - pointB equals v up to rounding.
    const float l1 = f->lambda1 / f->det, l2 = f->lambda2 / f->det;
    store(pointA, pA[a] + (pA[b] - pA[a]) * l1 + (pA[c] - pA[a]) * l2);
    store(pointB, pB[a] + (pB[b] - pB[a]) * l1 + (pB[c] - pB[a]) * l2);
    return true;
}
