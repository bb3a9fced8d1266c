// The mesh's walls ("terminal edges": edges without an open neighbour of the agent's terrain),
// the queries on them, and the clearance of each shared edge per terrain mask, recomputed near
// the parts that changed. Also the x-z segment crossing the path builders and embedPointInPoly
// use.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float kClearanceReach = 10.0f;   // clearances are capped here
constexpr float kClearanceSampling = 0.5f; // at most this far between samples along an edge
constexpr float kWallHeightMargin = 4.0f;  // a polygon's walls count this far above and below it

// The point of the edge a→b nearest to p, measured in x-z, interpolated in 3D.
CVector nearestPointOnEdge(const CVector& a, const CVector& b, const CVector& p) {
    const float ex = b.x - a.x;
    const float ez = b.z - a.z;
    const float lengthSq = ex * ex + ez * ez;
    if (lengthSq < 0.00001f) {
        return (a + b) * 0.5f;
    }
    const float t = (ex * (p.x - a.x) + ez * (p.z - a.z)) / lengthSq;
    return t >= 1.0f ? b : (t <= 0.0f ? a : a + (b - a) * t);
}

float distanceSqXZ(const CVector& a, const CVector& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return dx * dx + dz * dz;
}

// The entry fraction of a→b into [lo, hi] along one axis: -1 when a lies inside; false when
// the edge does not reach the range.
bool entryFraction(float a, float b, float lo, float hi, float* t) {
    if (a < lo) {
        if (b - a < lo - a) {
            return false;
        }
        *t = (lo - a) / (b - a);
    } else if (a > hi) {
        if (b - a > hi - a) {
            return false;
        }
        *t = (hi - a) / (b - a);
    } else {
        *t = -1.0f;
    }
    return true;
}

// The squared x-z distance from p to the box of the segment a-b: no point of the segment is
// nearer.
float boxGapSqXZ(const CVector& a, const CVector& b, const CVector& p) {
    const float lowX = a.x < b.x ? a.x : b.x, highX = a.x < b.x ? b.x : a.x;
    const float lowZ = a.z < b.z ? a.z : b.z, highZ = a.z < b.z ? b.z : a.z;
    const float gapX = p.x < lowX ? lowX - p.x : (p.x > highX ? p.x - highX : 0.0f);
    const float gapZ = p.z < lowZ ? lowZ - p.z : (p.z > highZ ? p.z - highZ : 0.0f);
    return gapX * gapX + gapZ * gapZ;
}

bool within(float v, float lo, float hi) {
    return v >= lo && v <= hi;
}

} // namespace

bool lineSegIntersectXZ(const CVector& p0, const CVector& p1, const CVector& q0, const CVector& q1, CVector* outPoint,
                        float* outT) {
    float den = (p1.x - p0.x) * (q0.z - q1.z) - (q0.x - q1.x) * (p1.z - p0.z);
    float tNum = (q0.x - p0.x) * (q0.z - q1.z) - (q0.x - q1.x) * (q0.z - p0.z);
    float uNum = (p1.x - p0.x) * (q0.z - p0.z) - (q0.x - p0.x) * (p1.z - p0.z);
    if (den < 0.0f) {
        den = -den;
        tNum = -tNum;
        uNum = -uNum;
    }
    if (!(tNum > 0.0f && tNum < den && uNum > 0.0f && uNum < den)) {
        return false;
    }
    const float t = tNum / den;
    if (outT) {
        *outT = t;
    }
    if (outPoint) {
        *outPoint = p0 + (p1 - p0) * t;
    }
    return true;
}

bool CNavMesh::isTerminalEdge(const SNavPoly& poly, int i, int32_t terrainMask) const {
    const SNavPoly* other = poly.mNeighbours[i];
    return !other || !isPolyUsable(*other, terrainMask);
}

bool CNavMesh::findClosestTerminalEdge(STerminalEdgeQuery* query) const {
    query->mEdges.n(0);
    query->mEdges.allocate(0);
    const CVector& p = query->mPoint;
    const float r = query->mRadius;
    const float reach = r * 1.0001f + 0.001f;
    markCandidates(p.x - reach, p.z - reach, p.x + reach, p.z + reach);
    const int candidates = collectCandidates();
    for (int k = 0; k < candidates; ++k) {
        const SNavPoly& poly = mPolys[mCandidates[k]];
        if (!within(p.x, poly.mMinX - r, poly.mMaxX + r) ||
            !within(p.y, poly.mMinY - kWallHeightMargin, poly.mMaxY + kWallHeightMargin) ||
            !within(p.z, poly.mMinZ - r, poly.mMaxZ + r) || !isPolyUsable(poly, query->mTerrainMask)) {
            continue;
        }
        for (int i = 0; i < poly.mVertexCount; ++i) {
            if (!isTerminalEdge(poly, i, query->mTerrainMask)) {
                continue;
            }
            const CVector& a = vertex(poly, i);
            const CVector& b = vertex(poly, i + 1);
            const CVector nearest = nearestPointOnEdge(a, b, p);
            const float dSq = distanceSqXZ(nearest, p);
            if (dSq > r * r) {
                continue;
            }
            if (query->mEdges.mCount > 0) {
                if (!(dSq < query->mEdges[0].mDistanceSq)) {
                    continue;
                }
                query->mEdges.remove(0, 1);
            }
            query->mEdges.add(STerminalEdge{a, b, nearest, dSq});
        }
    }
    return query->mEdges.mCount > 0;
}

bool CNavMesh::findTerminalEdgesInBox(STerminalEdgeQuery* query) const {
    query->mEdges.n(0);
    const CBoundingBox3D& box = query->mBox;
    markCandidates(box.min.x, box.min.z, box.max.x, box.max.z);
    const int candidates = collectCandidates();
    for (int k = 0; k < candidates; ++k) {
        const SNavPoly& poly = mPolys[mCandidates[k]];
        if (poly.mMaxX < box.min.x || poly.mMinX > box.max.x || poly.mMaxZ < box.min.z || poly.mMinZ > box.max.z ||
            poly.mMaxY + kWallHeightMargin < box.min.y || poly.mMinY - kWallHeightMargin > box.max.y ||
            !isPolyUsable(poly, query->mTerrainMask)) {
            continue;
        }
        for (int i = 0; i < poly.mVertexCount; ++i) {
            if (!isTerminalEdge(poly, i, query->mTerrainMask)) {
                continue;
            }
            const CVector& a = vertex(poly, i);
            const CVector& b = vertex(poly, i + 1);
            bool taken = within(a.x, box.min.x, box.max.x) && within(a.z, box.min.z, box.max.z);
            float tx, tz;
            if (!taken && entryFraction(a.x, b.x, box.min.x, box.max.x, &tx) &&
                entryFraction(a.z, b.z, box.min.z, box.max.z, &tz)) {
                const float t = tx >= tz ? tx : tz;
                const CVector at = a + (b - a) * t;
                taken = within(at.y, box.min.y, box.max.y) &&
                        (t == tx ? within(at.z, box.min.z, box.max.z) : within(at.x, box.min.x, box.max.x));
            }
            if (taken) {
                query->mEdges.add(STerminalEdge{a, b, CVector(0.0f, 0.0f, 0.0f), 0.0f});
            }
        }
    }
    return query->mEdges.mCount > 0;
}

bool CNavMesh::findClosestPointOnTerminalEdges(const STerminalEdgeQuery* query, const CVector& point, float maxDistance,
                                               CVector* outPoint, float* outDistanceSq) const {
    return closestPointOnEdges(query, nullptr, query->mEdges.mCount, point, maxDistance, outPoint, outDistanceSq);
}

bool CNavMesh::closestPointOnEdges(const STerminalEdgeQuery* query, const int32_t* subset, int count,
                                   const CVector& point, float maxDistance, CVector* outPoint,
                                   float* outDistanceSq) const {
    *outDistanceSq = FLT_MAX;
    const float maxSq = maxDistance * maxDistance;
    for (int i = 0; i < count; ++i) {
        const STerminalEdge& edge = query->mEdges[subset ? subset[i] : i];
        // No point of an edge lies nearer than its box: one farther than the limit is passed
        // over before its nearest point is worked out.
        if (boxGapSqXZ(edge.mStart, edge.mEnd, point) > maxSq) {
            continue;
        }
        const CVector nearest = nearestPointOnEdge(edge.mStart, edge.mEnd, point);
        const float dSq = distanceSqXZ(nearest, point);
        if (dSq <= maxSq && dSq <= *outDistanceSq) {
            *outPoint = nearest;
            *outDistanceSq = dSq;
        }
    }
    return *outDistanceSq != FLT_MAX;
}

namespace {

// The x-z box gap of eight walls at a time to one point, each lane doing boxGapSqXZ's operations
// in its order, so a lane passes exactly where the scalar test does. The walls' boxes come row
// by row (lowest x, highest x, lowest z, highest z), padded to whole steps with boxes too far
// for any reach. On x86 an AVX2 build is chosen at load time where the processor has it.
typedef float WallLanes __attribute__((vector_size(32)));
typedef int32_t WallLaneMask __attribute__((vector_size(32)));
constexpr int kWallLanes = 8;

#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void gatherWallsNearPoints(const float* rows, int stride, int walls, const CVector* points, int count, float limitSq,
                           Array<int32_t>& out, int32_t* starts) {
    for (int k = 0; k < count; ++k) {
        starts[k] = out.mCount;
        const WallLanes px = WallLanes{} + points[k].x;
        const WallLanes pz = WallLanes{} + points[k].z;
        const WallLanes zero = {};
        for (int i = 0; i < walls; i += kWallLanes) {
            WallLanes lowX, highX, lowZ, highZ;
            std::memcpy(&lowX, rows + i, sizeof lowX);
            std::memcpy(&highX, rows + stride + i, sizeof highX);
            std::memcpy(&lowZ, rows + 2 * stride + i, sizeof lowZ);
            std::memcpy(&highZ, rows + 3 * stride + i, sizeof highZ);
            const WallLanes gapX = px < lowX ? lowX - px : (px > highX ? px - highX : zero);
            const WallLanes gapZ = pz < lowZ ? lowZ - pz : (pz > highZ ? pz - highZ : zero);
            const WallLaneMask near = gapX * gapX + gapZ * gapZ <= limitSq;
            uint32_t bits = 0;
            for (int l = 0; l < kWallLanes; ++l) {
                bits |= uint32_t(near[l] & 1) << l;
            }
            // The padding's boxes are out of reach of every number, but not of a point that is
            // none: only lanes that hold a wall may pass.
            if (walls - i < kWallLanes) {
                bits &= (1u << (walls - i)) - 1u;
            }
            for (; bits; bits &= bits - 1) {
                out.add(i + __builtin_ctz(bits));
            }
        }
    }
    starts[count] = out.mCount;
}

} // namespace

void CNavMesh::gatherNearWalls(const STerminalEdgeQuery& walls, const CVector* points, int count, float reach,
                               Array<int32_t>& out, int32_t* starts) {
    const int n = walls.mEdges.mCount;
    const int stride = (n + kWallLanes - 1) / kWallLanes * kWallLanes;
    Array<float> rows(4 * stride, 0, 0x7FFFFFFF);
    rows.n(4 * stride);
    for (int i = 0; i < stride; ++i) {
        float lowX = FLT_MAX, highX = FLT_MAX, lowZ = FLT_MAX, highZ = FLT_MAX;
        if (i < n) {
            const CVector& a = walls.mEdges[i].mStart;
            const CVector& b = walls.mEdges[i].mEnd;
            lowX = a.x < b.x ? a.x : b.x;
            highX = a.x < b.x ? b.x : a.x;
            lowZ = a.z < b.z ? a.z : b.z;
            highZ = a.z < b.z ? b.z : a.z;
        }
        rows[i] = lowX;
        rows[stride + i] = highX;
        rows[2 * stride + i] = lowZ;
        rows[3 * stride + i] = highZ;
    }
    gatherWallsNearPoints(rows.mData, stride, n, points, count, reach * reach, out, starts);
}

void CNavMesh::setCurrentClearance(SNavEdge* edge, int m, float value) {
    edge->mClearance[m - 1] = value;
    const uintptr_t offset = uintptr_t(edge) - uintptr_t(mEdges);
    if (mEdges && offset < uintptr_t(mEdgeCapacity) * sizeof(SNavEdge)) {
        mClearanceByMask[(m - 1) * mEdgeCapacity + int(offset / sizeof(SNavEdge))] = value;
    }
}

void CNavMesh::calculateEdgeClearance(const SNavPoly& a, const SNavPoly& b, const CVector& edgeStart,
                                      const CVector& edgeEnd, SNavEdge* edge, const int* maskTwins) {
    // An odd number of samples, so that the edge's midpoint is one of them.
    const int n = int(std::ceil(distance(edgeStart, edgeEnd) / kClearanceSampling));
    int samples = n + 1;
    if (samples % 2 == 0) {
        ++samples;
    }
    STerminalEdgeQuery query;
    query.mRadius = kClearanceReach;
    for (int m = 1; m <= kNavTerrainMasks; ++m) {
        if ((mParts[a.mPart].mTerrain & m) == 0 || (mParts[b.mPart].mTerrain & m) == 0) {
            setCurrentClearance(edge, m, 0.0f);
            continue;
        }
        if (maskTwins && maskTwins[m - 1] > 0) {
            setCurrentClearance(edge, m, edge->mClearance[maskTwins[m - 1] - 1]);
            continue;
        }
        query.mTerrainMask = m;
        float widestSq = 0.0f;
        bool open = false;
        for (int j = 0; j < samples && !open; ++j) {
            // A zero-length edge has the one sample at its start.
            const float t = samples > 1 ? float(j) / float(samples - 1) : 0.0f;
            query.mPoint = edgeStart + (edgeEnd - edgeStart) * t;
            if (!findClosestTerminalEdge(&query)) {
                open = true;
            } else if (query.mEdges[0].mDistanceSq > widestSq) {
                widestSq = query.mEdges[0].mDistanceSq;
            }
        }
        setCurrentClearance(edge, m, open ? kClearanceReach : std::sqrt(widestSq));
    }
}

void CNavMesh::terrainMaskTwins(int twins[kNavTerrainMasks]) const {
    for (int m = 1; m <= kNavTerrainMasks; ++m) {
        twins[m - 1] = 0;
        for (int earlier = 1; earlier < m && twins[m - 1] == 0; ++earlier) {
            bool same = true;
            for (int p = 0; p < mPartCount && same; ++p) {
                same = ((mParts[p].mTerrain & m) != 0) == ((mParts[p].mTerrain & earlier) != 0);
            }
            if (same) {
                twins[m - 1] = earlier;
            }
        }
    }
}

void CNavMesh::recalculateClearances() {
    // Masks that reach the same parts see the same walls: each such set is measured once (on a
    // mesh of one terrain, four masks of the seven).
    int twins[kNavTerrainMasks];
    terrainMaskTwins(twins);
    CBoundingBox3D boxes[kNavMaxDirtyParts];
    for (int d = 0; d < mDirtyPartCount; ++d) {
        boxes[d] = mDirtyParts[d]->mBounds;
        boxes[d].expand(kClearanceReach);
    }
    int edges = 0;
    for (int k = 0; k < mPolyCount; ++k) {
        const SNavPoly& poly = mPolys[k];
        bool near = false;
        for (int d = 0; d < mDirtyPartCount && !near; ++d) {
            const CBoundingBox3D& box = boxes[d];
            near = poly.mMaxX >= box.min.x && poly.mMinX <= box.max.x && poly.mMaxY >= box.min.y &&
                   poly.mMinY <= box.max.y && poly.mMaxZ >= box.min.z && poly.mMinZ <= box.max.z;
        }
        if (!near) {
            continue;
        }
        // Each shared edge once, through the polygon with the lower index.
        for (int i = 0; i < poly.mVertexCount; ++i) {
            const SNavPoly* other = poly.mNeighbours[i];
            if (other && other >= &poly) {
                calculateEdgeClearance(poly, *other, vertex(poly, i), vertex(poly, i + 1), &mEdges[poly.mEdgeIds[i]],
                                       twins);
                ++edges;
            }
        }
    }
    mDirtyPartCount = 0;
    mClearancesDirty = false;
    debugPrintf("CNavMesh: Recalculated clearances for %d edges\n", edges);
}
