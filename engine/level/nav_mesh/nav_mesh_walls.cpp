// The mesh's walls ("terminal edges": edges without an open neighbour of the agent's terrain),
// the queries on them, and the clearance of each shared edge per terrain mask, recomputed near
// the parts that changed: sampled again only where a change since the last recomputation
// reaches, with the walls near a changed part gathered once. Also the x-z segment crossing the
// path builders and embedPointInPoly use.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"

#include <algorithm>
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

// ---- Clearances -------------------------------------------------------------------------------

// A wall of one mask, with its polygon's bounds as the closest-wall query grows them.
struct SClearanceWall {
    float mLowX, mHighX, mLowY, mHighY, mLowZ, mHighZ;
    CVector mStart, mEnd;
};

// What measuring clearances gathers once for many samples: the polygons near an area and the
// walls that any point of it may see, each mask's built when the mask first needs them (a
// recomputation gathers once around each changed part), then the walls near one edge's
// samples.
struct SClearanceScratch {
    SClearanceScratch() : mAreaSet(false), mWallsBuilt(0) {}
    bool mAreaSet;
    CBoundingBox3D mArea;
    Array<int32_t> mNear; // ascending
    uint8_t mWallsBuilt;  // bit m - 1: mWalls[m - 1] holds mask m's walls
    Array<SClearanceWall> mWalls[kNavTerrainMasks];
    Array<float> mRows; // the walls near one edge's samples, for widestNearestWallSq
};

namespace {

// A sample lies in its edge's box but for the rounding of its interpolation (a hundredth of a
// foot within the world's limits): boxes that decide which clearances a change reaches, or which
// polygons an edge's samples may see, are grown by this much more.
constexpr float kReachMargin = 0.5f;

// Whether the segment's box, grown by kReachMargin, meets the box.
bool segmentMeetsBox(const CVector& a, const CVector& b, const CBoundingBox3D& box) {
    const float m = kReachMargin;
    return (a.x < b.x ? b.x : a.x) + m >= box.min.x && (a.x < b.x ? a.x : b.x) - m <= box.max.x &&
           (a.y < b.y ? b.y : a.y) + m >= box.min.y && (a.y < b.y ? a.y : b.y) - m <= box.max.y &&
           (a.z < b.z ? b.z : a.z) + m >= box.min.z && (a.z < b.z ? a.z : b.z) - m <= box.max.z;
}

// The closest-wall query's test of the wall's polygon for a point, widened to a box.
bool wallMeetsBox(const SClearanceWall& wall, const CBoundingBox3D& box) {
    return !(wall.mHighX < box.min.x || wall.mLowX > box.max.x || wall.mHighY < box.min.y || wall.mLowY > box.max.y ||
             wall.mHighZ < box.min.z || wall.mLowZ > box.max.z);
}

bool boxHolds(const CBoundingBox3D& outer, const CBoundingBox3D& inner) {
    return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
           inner.max.y <= outer.max.y && inner.min.z >= outer.min.z && inner.max.z <= outer.max.z;
}

// The rows of the walls' fields that widestNearestWallSq reads, `stride` apart, the walls
// padded to whole steps of kWallLanes with walls that no point lies beside.
enum EClearanceRow {
    eRowLowX,
    eRowHighX,
    eRowLowY,
    eRowHighY,
    eRowLowZ,
    eRowHighZ,
    eRowStartX,
    eRowStartZ,
    eRowEndX,
    eRowEndZ,
    eClearanceRows
};

// Sample j of `count` along the edge; a zero-length edge has the one sample at its start.
inline CVector clearanceSample(const CVector& start, const CVector& end, int j, int count) {
    const float t = count > 1 ? float(j) / float(count - 1) : 0.0f;
    return start + (end - start) * t;
}

// By reference: a vector argument's passing differs between the AVX2 build and the default one.
inline bool anyLane(const WallLaneMask& mask) {
    uint64_t words[kWallLanes / 2];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// The widest of the samples' nearest walls as findClosestTerminalEdge finds each with a radius
// of kClearanceReach (its squared x-z distance), eight walls at a time, each lane doing
// nearestPointOnEdge's and distanceSqXZ's operations in their order, so that a lane's distance is
// exactly the scalar one; the least of them is the query's whatever the order. False when a
// sample has no wall within the radius: the edge is open. The widest is the same in any order
// of samples: the middle first, as it is most often the widest, so that the rest stop at the
// first step of walls that holds one no farther.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
bool widestNearestWallSq(const float* rows, int stride, int walls, const CVector& start, const CVector& end,
                         int count, float* outWidestSq) {
    const float* lowX = rows + eRowLowX * stride;
    const float* highX = rows + eRowHighX * stride;
    const float* lowY = rows + eRowLowY * stride;
    const float* highY = rows + eRowHighY * stride;
    const float* lowZ = rows + eRowLowZ * stride;
    const float* highZ = rows + eRowHighZ * stride;
    const float* startX = rows + eRowStartX * stride;
    const float* startZ = rows + eRowStartZ * stride;
    const float* endX = rows + eRowEndX * stride;
    const float* endZ = rows + eRowEndZ * stride;
    const WallLanes reachSq = WallLanes{} + kClearanceReach * kClearanceReach;
    const WallLanes far = WallLanes{} + FLT_MAX;
    const WallLanes one = WallLanes{} + 1.0f, zero = {}, half = WallLanes{} + 0.5f;
    const WallLanes degenerate = WallLanes{} + 0.00001f;
    float widestSq = 0.0f;
    for (int k = 0; k < count; ++k) {
        const WallLanes widest = WallLanes{} + widestSq;
        const CVector p = clearanceSample(start, end, k == 0 ? count / 2 : (k <= count / 2 ? k - 1 : k), count);
        const WallLanes px = WallLanes{} + p.x, py = WallLanes{} + p.y, pz = WallLanes{} + p.z;
        WallLanes nearest = far;
        WallLaneMask seen = {};
        for (int i = 0; i < walls; i += kWallLanes) {
            WallLanes lx, hx, ly, hy, lz, hz, ax, az, bx, bz;
            std::memcpy(&lx, lowX + i, sizeof lx);
            std::memcpy(&hx, highX + i, sizeof hx);
            std::memcpy(&ly, lowY + i, sizeof ly);
            std::memcpy(&hy, highY + i, sizeof hy);
            std::memcpy(&lz, lowZ + i, sizeof lz);
            std::memcpy(&hz, highZ + i, sizeof hz);
            std::memcpy(&ax, startX + i, sizeof ax);
            std::memcpy(&az, startZ + i, sizeof az);
            std::memcpy(&bx, endX + i, sizeof bx);
            std::memcpy(&bz, endZ + i, sizeof bz);
            const WallLaneMask beside = px >= lx && px <= hx && py >= ly && py <= hy && pz >= lz && pz <= hz;
            const WallLanes ex = bx - ax, ez = bz - az;
            const WallLanes lengthSq = ex * ex + ez * ez;
            const WallLanes t = (ex * (px - ax) + ez * (pz - az)) / lengthSq;
            WallLanes nx = t >= one ? bx : (t <= zero ? ax : ax + ex * t);
            WallLanes nz = t >= one ? bz : (t <= zero ? az : az + ez * t);
            nx = lengthSq < degenerate ? (ax + bx) * half : nx;
            nz = lengthSq < degenerate ? (az + bz) * half : nz;
            const WallLanes dx = px - nx, dz = pz - nz;
            const WallLanes dSq = dx * dx + dz * dz;
            const WallLaneMask taken = beside && dSq <= reachSq;
            nearest = taken && dSq < nearest ? dSq : nearest;
            seen |= taken;
            // A step that found a wall no farther than the widest: this sample widens nothing.
            if (anyLane(taken && dSq <= widest)) {
                break;
            }
        }
        if (!anyLane(seen)) {
            return false;
        }
        // A lane that took a wall holds at most the reach; the others hold FLT_MAX.
        float least = nearest[0];
        for (int l = 1; l < kWallLanes; ++l) {
            least = nearest[l] < least ? nearest[l] : least;
        }
        widestSq = least > widestSq ? least : widestSq;
    }
    *outWidestSq = widestSq;
    return true;
}

} // namespace

void CNavMesh::setCurrentClearance(SNavEdge* edge, int m, float value) {
    edge->mClearance[m - 1] = value;
    const uintptr_t offset = uintptr_t(edge) - uintptr_t(mEdges);
    if (mEdges && offset < uintptr_t(mEdgeCapacity) * sizeof(SNavEdge)) {
        const int e = int(offset / sizeof(SNavEdge));
        mClearanceByMask[(m - 1) * mEdgeCapacity + e] = value;
        mClearanceMeasured[e] &= uint8_t(~(1u << (m - 1)));
    }
}

void CNavMesh::calculateEdgeClearance(const SNavPoly& a, const SNavPoly& b, const CVector& edgeStart,
                                      const CVector& edgeEnd, SNavEdge* edge, const int* maskTwins) {
    SClearanceScratch scratch;
    measureEdgeClearance(a, b, edgeStart, edgeEnd, edge, kClearanceMasks, maskTwins, scratch);
}

void CNavMesh::gatherClearanceArea(const CBoundingBox3D& area, SClearanceScratch& scratch) const {
    scratch.mAreaSet = true;
    scratch.mArea = area;
    scratch.mWallsBuilt = 0;
    scratch.mNear.n(0);
    // Marked a foot wider than the test below, so that no rounding of a bound leaves a polygon
    // unmarked.
    const float reach = kClearanceReach + 1.0f;
    markCandidates(area.min.x - reach, area.min.z - reach, area.max.x + reach, area.max.z + reach);
    const int candidates = collectCandidates();
    for (int k = 0; k < candidates; ++k) {
        const SNavPoly& poly = mPolys[mCandidates[k]];
        // The closest-wall query's own test of a point, widened to the area.
        if (!(poly.mMaxX + kClearanceReach < area.min.x || poly.mMinX - kClearanceReach > area.max.x ||
              poly.mMaxY + kWallHeightMargin < area.min.y || poly.mMinY - kWallHeightMargin > area.max.y ||
              poly.mMaxZ + kClearanceReach < area.min.z || poly.mMinZ - kClearanceReach > area.max.z)) {
            scratch.mNear.add(mCandidates[k]);
        }
    }
}

const Array<SClearanceWall>& CNavMesh::clearanceWalls(int m, SClearanceScratch& scratch) const {
    Array<SClearanceWall>& walls = scratch.mWalls[m - 1];
    if ((scratch.mWallsBuilt & (1 << (m - 1))) != 0) {
        return walls;
    }
    scratch.mWallsBuilt |= uint8_t(1 << (m - 1));
    walls.n(0);
    for (int k = 0; k < scratch.mNear.mCount; ++k) {
        const SNavPoly& poly = mPolys[scratch.mNear[k]];
        if (!isPolyUsable(poly, m)) {
            continue;
        }
        for (int i = 0; i < poly.mVertexCount; ++i) {
            if (isTerminalEdge(poly, i, m)) {
                walls.add(SClearanceWall{poly.mMinX - kClearanceReach, poly.mMaxX + kClearanceReach,
                                         poly.mMinY - kWallHeightMargin, poly.mMaxY + kWallHeightMargin,
                                         poly.mMinZ - kClearanceReach, poly.mMaxZ + kClearanceReach, vertex(poly, i),
                                         vertex(poly, i + 1)});
            }
        }
    }
    return walls;
}

void CNavMesh::measureEdgeClearance(const SNavPoly& a, const SNavPoly& b, const CVector& edgeStart,
                                    const CVector& edgeEnd, SNavEdge* edge, int masks, const int* maskTwins,
                                    SClearanceScratch& scratch) {
    // An odd number of samples, so that the edge's midpoint is one of them.
    const int n = int(std::ceil(distance(edgeStart, edgeEnd) / kClearanceSampling));
    int samples = n + 1;
    if (samples % 2 == 0) {
        ++samples;
    }
    const int32_t terrainA = mParts[a.mPart].mTerrain, terrainB = mParts[b.mPart].mTerrain;
    bool sampled = false;
    CBoundingBox3D box; // the samples'
    SClearanceScratch own;
    SClearanceScratch* area = &scratch; // where the walls are gathered
    for (int m = 1; m <= kNavTerrainMasks; ++m) {
        if ((masks & (1 << (m - 1))) == 0) {
            continue;
        }
        if ((terrainA & m) == 0 || (terrainB & m) == 0) {
            setCurrentClearance(edge, m, 0.0f);
            continue;
        }
        if (maskTwins && maskTwins[m - 1] > 0) {
            setCurrentClearance(edge, m, edge->mClearance[maskTwins[m - 1] - 1]);
            continue;
        }
        if (!sampled) {
            sampled = true;
            for (int j = 0; j < samples; ++j) {
                box.add(clearanceSample(edgeStart, edgeEnd, j, samples));
            }
            // The area gathered must hold every sample (one that is not a number meets no
            // polygon's bounds, and is left out of the box); else the samples gather their own,
            // leaving the caller's area for its other edges.
            if (!scratch.mAreaSet || !boxHolds(scratch.mArea, box)) {
                gatherClearanceArea(box, own);
                area = &own;
            }
        }
        // The area's walls that the samples may see: their polygons' grown bounds meet the
        // samples' box (the test the area's were gathered by), in rows padded with walls that
        // lie beside no point.
        const Array<SClearanceWall>& walls = clearanceWalls(m, *area);
        const int stride = (walls.mCount + kWallLanes - 1) / kWallLanes * kWallLanes;
        scratch.mRows.n(eClearanceRows * stride);
        float* rows = scratch.mRows.mData;
        int near = 0;
        auto put = [&](const SClearanceWall& wall) {
            const int w = near++;
            rows[eRowLowX * stride + w] = wall.mLowX;
            rows[eRowHighX * stride + w] = wall.mHighX;
            rows[eRowLowY * stride + w] = wall.mLowY;
            rows[eRowHighY * stride + w] = wall.mHighY;
            rows[eRowLowZ * stride + w] = wall.mLowZ;
            rows[eRowHighZ * stride + w] = wall.mHighZ;
            rows[eRowStartX * stride + w] = wall.mStart.x;
            rows[eRowStartZ * stride + w] = wall.mStart.z;
            rows[eRowEndX * stride + w] = wall.mEnd.x;
            rows[eRowEndZ * stride + w] = wall.mEnd.z;
        };
        for (int w = 0; w < walls.mCount; ++w) {
            if (wallMeetsBox(walls[w], box)) {
                put(walls[w]);
            }
        }
        const SClearanceWall pad = {FLT_MAX, -FLT_MAX, FLT_MAX,          -FLT_MAX,
                                    FLT_MAX, -FLT_MAX, CVector(0, 0, 0), CVector(0, 0, 0)};
        while (near % kWallLanes != 0) {
            put(pad);
        }
        ++mClearancesSampled;
        float widestSq = 0.0f;
        const bool walled = widestNearestWallSq(rows, stride, near, edgeStart, edgeEnd, samples, &widestSq);
        setCurrentClearance(edge, m, walled ? std::sqrt(widestSq) : kClearanceReach);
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

uint16_t CNavMesh::partMaskBits(const SNavPartInfo& part) {
    uint16_t bits = 0;
    for (int m = 1; m <= kNavTerrainMasks; ++m) {
        if ((part.mTerrain & m) != 0) {
            bits |= uint16_t((part.mEnabled ? 1u : 0u) << (m - 1) | 1u << (m - 1 + kNavTerrainMasks));
        }
    }
    return bits;
}

void CNavMesh::findSharedEdgeRecords() {
    // Counted in the measured bits first (saturating at two), then turned into the flag.
    for (int e = 0; e < mEdgeCount; ++e) {
        mClearanceMeasured[e] = 0;
    }
    for (int k = 0; k < mPolyCount; ++k) {
        const SNavPoly& poly = mPolys[k];
        for (int i = 0; i < poly.mVertexCount; ++i) {
            if (poly.mNeighbours[i] > &poly && mClearanceMeasured[poly.mEdgeIds[i]] < 2) {
                ++mClearanceMeasured[poly.mEdgeIds[i]];
            }
        }
    }
    for (int e = 0; e < mEdgeCount; ++e) {
        mClearanceMeasured[e] = mClearanceMeasured[e] == 2 ? kSharedEdgeRecord : 0;
    }
}

void CNavMesh::forgetClearancesNear(const CBoundingBox3D& box, uint8_t masks) {
    // An edge's box is grown by the margin: its polygon may lie that far off the box.
    const float reach = kReachMargin + 1.0f;
    markCandidates(box.min.x - reach, box.min.z - reach, box.max.x + reach, box.max.z + reach);
    const int candidates = collectCandidates();
    for (int k = 0; k < candidates; ++k) {
        const SNavPoly& poly = mPolys[mCandidates[k]];
        // The edges as the recomputation measures them: through the polygon with the lower index.
        for (int i = 0; i < poly.mVertexCount; ++i) {
            if (poly.mNeighbours[i] > &poly && segmentMeetsBox(vertex(poly, i), vertex(poly, i + 1), box)) {
                mClearanceMeasured[poly.mEdgeIds[i]] &= uint8_t(~masks);
            }
        }
    }
}

void CNavMesh::forgetReachedClearances() {
    for (int p = 0; p < mPartCount; ++p) {
        const uint16_t now = partMaskBits(mParts[p]);
        const uint16_t changed = uint16_t(now ^ mMeasuredPartMasks[p]);
        if (changed == 0) {
            continue; // unchanged, or changed back: nothing it reaches differs
        }
        mMeasuredPartMasks[p] = now;
        const uint8_t usable = uint8_t(changed & kClearanceMasks);
        const uint8_t meets = uint8_t(changed >> kNavTerrainMasks);
        for (int k = 0; k < mPolyCount; ++k) {
            const SNavPoly& poly = mPolys[k];
            if (poly.mPart != p) {
                continue;
            }
            // An edge of the part's own: its two sides' terrains decide whether it is measured.
            for (int i = 0; i < poly.mVertexCount; ++i) {
                if (poly.mNeighbours[i]) {
                    mClearanceMeasured[poly.mEdgeIds[i]] &= uint8_t(~(usable | meets));
                }
            }
            if (usable == 0) {
                continue;
            }
            // Where the part is usable or not, the closest-wall query takes or leaves every edge
            // of its polygons, and the neighbours' edges toward them become walls or stop being
            // walls. A sample sees a wall only inside the wall's polygon's bounds as the query
            // grows them, and within the query's reach of the wall: one box holds both kinds.
            const CVector grow(kClearanceReach, kWallHeightMargin, kClearanceReach);
            CBoundingBox3D reached(CVector(poly.mMinX, poly.mMinY, poly.mMinZ) - grow,
                                   CVector(poly.mMaxX, poly.mMaxY, poly.mMaxZ) + grow);
            for (int i = 0; i < poly.mVertexCount; ++i) {
                const SNavPoly* other = poly.mNeighbours[i];
                for (int j = 0; other && j < other->mVertexCount; ++j) {
                    if (other->mNeighbours[j] != &poly) {
                        continue;
                    }
                    const CVector& a = vertex(*other, j);
                    const CVector& b = vertex(*other, j + 1);
                    reached.add(CBoundingBox3D(CVector(std::min(a.x, b.x), other->mMinY, std::min(a.z, b.z)) - grow,
                                               CVector(std::max(a.x, b.x), other->mMaxY, std::max(a.z, b.z)) + grow));
                }
            }
            reached.expand(kReachMargin);
            forgetClearancesNear(reached, usable);
        }
    }
}

int CNavMesh::firstDirtyBoxMet(const SNavPoly& poly, const CBoundingBox3D* boxes) const {
    for (int d = 0; d < mDirtyPartCount; ++d) {
        const CBoundingBox3D& box = boxes[d];
        if (poly.mMaxX >= box.min.x && poly.mMinX <= box.max.x && poly.mMaxY >= box.min.y && poly.mMinY <= box.max.y &&
            poly.mMaxZ >= box.min.z && poly.mMinZ <= box.max.z) {
            return d;
        }
    }
    return -1;
}

void CNavMesh::recalculateClearances() {
    forgetReachedClearances();
    // Masks that reach the same parts see the same walls: each such set is measured once (on a
    // mesh of one terrain, four masks of the seven).
    int twins[kNavTerrainMasks];
    terrainMaskTwins(twins);
    CBoundingBox3D boxes[kNavMaxDirtyParts], areas[kNavMaxDirtyParts];
    for (int d = 0; d < mDirtyPartCount; ++d) {
        boxes[d] = mDirtyParts[d]->mBounds;
        boxes[d].expand(kClearanceReach);
    }
    // Each polygon counts for the first box it meets; the walls are gathered once around each
    // box's polygons.
    for (int k = 0; k < mPolyCount; ++k) {
        const SNavPoly& poly = mPolys[k];
        const int d = firstDirtyBoxMet(poly, boxes);
        if (d >= 0) {
            areas[d].add(CBoundingBox3D(CVector(poly.mMinX, poly.mMinY, poly.mMinZ),
                                        CVector(poly.mMaxX, poly.mMaxY, poly.mMaxZ)));
        }
    }
    SClearanceScratch scratch;
    int areaFor = -1;
    mClearancesSampled = 0;
    int edges = 0;
    for (int k = 0; k < mPolyCount; ++k) {
        const SNavPoly& poly = mPolys[k];
        const int d = firstDirtyBoxMet(poly, boxes);
        if (d < 0) {
            continue;
        }
        // Each shared edge once, through the polygon with the lower index; of its masks, those
        // not measured since a change reached them.
        for (int i = 0; i < poly.mVertexCount; ++i) {
            const SNavPoly* other = poly.mNeighbours[i];
            if (!other || other < &poly) {
                continue;
            }
            const int e = poly.mEdgeIds[i];
            const bool shared = (mClearanceMeasured[e] & kSharedEdgeRecord) != 0;
            const int masks = shared ? kClearanceMasks : kClearanceMasks & ~mClearanceMeasured[e];
            if (masks != 0) {
                if (areaFor != d) {
                    areaFor = d;
                    CBoundingBox3D area = areas[d];
                    area.expand(kReachMargin);
                    gatherClearanceArea(area, scratch);
                }
                measureEdgeClearance(poly, *other, vertex(poly, i), vertex(poly, i + 1), &mEdges[e], masks, twins,
                                     scratch);
            }
            if (!shared) {
                mClearanceMeasured[e] |= kClearanceMasks;
            }
            ++edges;
        }
    }
    mDirtyPartCount = 0;
    mClearancesDirty = false;
    debugPrintf("CNavMesh: Recalculated clearances for %d edges\n", edges);
}
