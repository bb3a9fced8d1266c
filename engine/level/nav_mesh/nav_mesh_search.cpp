// Navigation mesh queries: the closest polygon to a point with its most-recently-found cache,
// placing a point inside a polygon, and path requests in their two modes, the A* search over
// polygon positions (from the goal toward the start) and the walk along precomputed links.
// Nothing here allocates: the open list is sized with the mesh and results go to the caller's
// records. That storage, with the polygons' search records and the closest-polygon cache, is one
// for every caller: a search asked for while one runs is refused.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"

#include <atomic>
#include <cfloat>
#include <cmath>

namespace {

std::atomic<bool> theSearchRunning{false};

// Holds the search's storage for one search; false when another search holds it.
class CSearchClaim {
  public:
    CSearchClaim() : mHeld(!theSearchRunning.exchange(true)) {}
    ~CSearchClaim() {
        if (mHeld) {
            theSearchRunning = false;
        }
    }
    CSearchClaim(const CSearchClaim&) = delete;
    CSearchClaim& operator=(const CSearchClaim&) = delete;
    bool held() const { return mHeld; }

  private:
    bool mHeld;
};

// Grows with every polygon put at the front of the closest-polygon cache: the cache's list runs
// in falling stamps.
uint64_t ourCacheStamp = 0;

} // namespace

float SNavMeshPathQuery::defaultDesiredRadius = 4.0f;
float SNavMeshPathQuery::defaultMinimumRadius = 2.0f;

// ---- Request records ---------------------------------------------------------------------------

void SFindClosestPolyInfo::setDefaults() {
    mPoint = kUnusedSlot;
    mMaxHorizontalDistance = 2.0f;
    mMaxDistanceBelow = 2.0f;
    mMaxDistanceAbove = 8.0f;
    mAboveBandTolerance = 2.0f;
    mBelowBandTolerance = 2.0f;
    mComponent = -1;
    mTerrainMask = kTerrainLand | kTerrainSea;
    mUse3D = false;
    resetResults();
    mEdgeStart = kUnusedSlot;
    mEdgeEnd = kUnusedSlot;
}

void SFindClosestPolyInfo::resetResults() {
    mResultPoint = CVector(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    mBestHorizontalDistance = FLT_MAX;
    mBestVerticalOffset = -FLT_MAX;
    mBestScore = FLT_MAX;
    mResultPoly = nullptr;
}

void SNavMeshPathQuery::setDefaults() {
    mMode = 0;
    mTestOnly = false;
    mStart = CVector(0.0f, 0.0f, 0.0f);
    mGoal = CVector(0.0f, 0.0f, 0.0f);
    mPolyInfo.setDefaults();
    mDesiredRadius = defaultDesiredRadius;
    mMinimumRadius = defaultMinimumRadius;
    mMaxPathLength = kNavUnreached;
    mTargetSlot = -1;
    mStatus = eSolveNoPath;
    mPathCount = 0;
    mPathPolyCount = 0;
}

float SNavMeshPathQuery::computePathLength() const {
    float length = 0.0f;
    for (int i = 1; i < mPathCount; ++i) {
        length += distance(mPath[i - 1], mPath[i]);
    }
    return length;
}

// ---- Closest polygon ---------------------------------------------------------------------------

int CNavMesh::getClosestPointOnPoly(const SNavPoly* poly, SFindClosestPolyInfo& info) {
    if (!poly || !isPolyUsable(*poly, info.mTerrainMask) ||
        (info.mComponent != -1 && poly->mComponent != info.mComponent)) {
        return -1;
    }
    const CVector& p = info.mPoint;
    const float margin = info.mMaxHorizontalDistance < info.mBestHorizontalDistance ? info.mMaxHorizontalDistance
                                                                                    : info.mBestHorizontalDistance;
    if (p.x < poly->mMinX - margin || p.x > poly->mMaxX + margin || p.z < poly->mMinZ - margin ||
        p.z > poly->mMaxZ + margin) {
        return -2;
    }
    const CVector& n = poly->mNormal;
    if (n.y < 0.001f) {
        return -2;
    }
    const float dy = (n * p - n * poly->mCentre) / n.y;
    if (dy < -info.mMaxDistanceBelow) {
        return -2;
    }
    float v;
    if (info.mUse3D) {
        // Above the band the correction is negative and below it positive, so tolerances of 0
        // or more reject nothing: the correction only weighs in the score.
        const float h = poly->mCentre.y + dy;
        if (h > poly->mHighAltitude) {
            v = poly->mHighAltitude - h;
            if (v > info.mAboveBandTolerance) {
                return -2;
            }
        } else if (h < poly->mLowAltitude) {
            v = poly->mLowAltitude - h;
            if (v < -info.mBelowBandTolerance) {
                return -2;
            }
        } else {
            v = 0.0f;
        }
    } else {
        if (dy > info.mMaxDistanceAbove) {
            return -2;
        }
        v = dy;
    }

    // The nearest point in x-z among the edges that have p outside.
    int winner = -1;
    CVector q = p;
    float dSq = 0.0f;
    for (int i = 0; i < poly->mVertexCount; ++i) {
        const CVector& a = vertex(*poly, i);
        const CVector& b = vertex(*poly, i + 1);
        const float ex = b.x - a.x;
        const float ez = b.z - a.z;
        if (ex * (p.z - a.z) - ez * (p.x - a.x) <= 0.0f) {
            continue;
        }
        CVector nearest;
        const float lengthSq = ex * ex + ez * ez;
        if (lengthSq < 0.00001f) {
            nearest = (a + b) * 0.5f;
        } else {
            const float t = (ex * (p.x - a.x) + ez * (p.z - a.z)) / lengthSq;
            nearest = t >= 1.0f ? b : (t <= 0.0f ? a : a + (b - a) * t);
        }
        const float ddx = nearest.x - p.x;
        const float ddz = nearest.z - p.z;
        const float d = ddx * ddx + ddz * ddz;
        if (winner < 0 || d < dSq) {
            winner = i;
            q = nearest;
            dSq = d;
        }
    }
    if (winner >= 0 && dSq > margin * margin) {
        return -2;
    }
    const float score = info.mUse3D ? dSq + v * v : dSq;
    if (score > info.mBestScore) {
        return -2;
    }
    info.mResultPoly = const_cast<SNavPoly*>(poly);
    info.mBestHorizontalDistance = std::sqrt(dSq);
    info.mBestVerticalOffset = v;
    info.mResultPoint = CVector(q.x, info.mUse3D ? p.y + v : p.y, q.z);
    info.mBestScore = score;
    if (winner >= 0) {
        info.mEdgeStart = vertex(*poly, winner);
        info.mEdgeEnd = vertex(*poly, winner + 1);
    } else {
        info.mEdgeStart = kUnusedSlot;
        info.mEdgeEnd = kUnusedSlot;
    }
    return score == 0.0f ? 2 : 1;
}

void CNavMesh::cachePoly(SNavPoly* poly) {
    if (poly->mCacheNode) {
        polyCache.remove(poly->mCacheNode);
        poly->mCacheNode = nullptr;
    }
    if (polyCache.isFull()) {
        SNavPoly** oldest = polyCache.mTail->item();
        (*oldest)->mCacheNode = nullptr;
        polyCache.remove(oldest);
    }
    SNavPoly** item = polyCache.add();
    *item = poly;
    poly->mCacheNode = item;
    poly->mCacheStamp = ++ourCacheStamp;
}

bool CNavMesh::findClosestPoly(SFindClosestPolyInfo& info) {
    // Only polygons whose bounds come within the margin can pass the test's box check; the
    // grid names them (and a few more), so the rest are passed over unread.
    const float margin = (info.mMaxHorizontalDistance < info.mBestHorizontalDistance ? info.mMaxHorizontalDistance
                                                                                     : info.mBestHorizontalDistance) *
                             1.0001f +
                         0.001f;
    const CVector& p = info.mPoint;
    markCandidates(p.x - margin, p.z - margin, p.x + margin, p.z + margin);
    const int candidates = collectCandidates();
    // The cached candidates first, most recently found first: the order of the cache's list,
    // which their stamps keep, without walking the list.
    int cached[kNavPolyCacheSize];
    int cachedCount = 0;
    for (int k = 0; k < candidates && cachedCount < kNavPolyCacheSize; ++k) {
        const int c = mCandidates[k];
        if (!mPolys[c].mCacheNode) {
            continue;
        }
        int at = cachedCount++;
        for (; at > 0 && mPolys[cached[at - 1]].mCacheStamp < mPolys[c].mCacheStamp; --at) {
            cached[at] = cached[at - 1];
        }
        cached[at] = c;
    }
    bool recorded = false;
    bool exact = false;
    for (int k = 0; k < cachedCount && !exact; ++k) {
        const int result = getClosestPointOnPoly(&mPolys[cached[k]], info);
        recorded = recorded || result > 0;
        exact = result == 2;
    }
    for (int k = 0; k < candidates && !exact; ++k) {
        const SNavPoly* poly = &mPolys[mCandidates[k]];
        if (!poly->mCacheNode) {
            const int result = getClosestPointOnPoly(poly, info);
            recorded = recorded || result > 0;
            exact = result == 2;
        }
    }
    if (!recorded) {
        return false;
    }
    cachePoly(info.mResultPoly);
    return true;
}

bool CNavMesh::findClosestPoly(const CVector& point, float maxHorizontalDistance, int component, SNavPoly** outPoly,
                               CVector* outPoint, int terrainMask, bool use3D, CVector* outEdgeStart,
                               CVector* outEdgeEnd, float) {
    SFindClosestPolyInfo info;
    info.setDefaults();
    info.mPoint = point;
    info.mMaxHorizontalDistance = maxHorizontalDistance;
    info.mMaxDistanceBelow = 2.0f;
    info.mMaxDistanceAbove = 8.0f;
    info.mAboveBandTolerance = 0.0f;
    info.mBelowBandTolerance = 0.0f;
    info.mComponent = component;
    info.mTerrainMask = terrainMask;
    info.mUse3D = use3D;
    const bool found = findClosestPoly(info);
    if (outPoly) {
        *outPoly = found ? info.mResultPoly : nullptr;
    }
    if (outPoint) {
        *outPoint = info.mResultPoint;
    }
    if (outEdgeStart) {
        *outEdgeStart = info.mEdgeStart;
    }
    if (outEdgeEnd) {
        *outEdgeEnd = info.mEdgeEnd;
    }
    return found;
}

CVector CNavMesh::embedPointInPoly(const CVector& point, SNavPoly* poly, float inset, bool use3D) {
    const CVector& c = poly->mCentre;
    const CVector far = c + (point - c) * 10000.0f;
    CVector h;
    bool crossed = false;
    for (int i = 0; i < poly->mVertexCount && !crossed; ++i) {
        crossed = lineSegIntersectXZ(vertex(*poly, i), vertex(*poly, i + 1), c, far, &h, nullptr);
    }
    // A cast through a corner crosses no edge strictly inside it (a grid cell's diagonal does):
    // the corner is where it leaves the polygon.
    const float dx = point.x - c.x, dz = point.z - c.z;
    const float reach = std::sqrt(dx * dx + dz * dz);
    for (int i = 0; i < poly->mVertexCount && !crossed && reach > 0.0f; ++i) {
        const CVector& v = vertex(*poly, i);
        const float vx = v.x - c.x, vz = v.z - c.z;
        const float along = vx * dx + vz * dz;
        crossed = along > 0.0f && std::fabs(vx * dz - vz * dx) <= 1e-5f * reach * std::sqrt(vx * vx + vz * vz);
        h = crossed ? v : h;
    }
    if (!crossed) {
        debugPrintf("CNavMesh::embedPointInPoly - failed\n");
        return c;
    }
    const float e = distance(c, h);
    const float d = distance(point, c);
    if (e - d > inset) {
        float y = c.y;
        if (use3D) {
            y = point.y;
            y = y < c.y + poly->mLowAltitude ? c.y + poly->mLowAltitude : y;
            y = y > c.y + poly->mHighAltitude ? c.y + poly->mHighAltitude : y;
        }
        return CVector(point.x, y, point.z);
    }
    if (inset > e) {
        return c;
    }
    return h + (c - h) * (inset / e);
}

// ---- Open list ---------------------------------------------------------------------------------

bool CNavMesh::compFuncAStar(SNavObject* a, SNavObject* b) {
    return a->mTotalCost > b->mTotalCost;
}

void CNavMesh::openListSwap(int a, int b) {
    SNavPoly* swap = mOpenList[a];
    mOpenList[a] = mOpenList[b];
    mOpenList[b] = swap;
    mOpenList[a]->mHeapIndex = a;
    mOpenList[b]->mHeapIndex = b;
}

// With the usual ordering the heap's costs are read beside it, in mOpenCosts, rather than from
// the polygons; an element moves into the hole its move leaves, which ends where the swaps of
// the plain sift would leave it. These two are the search's inner steps, inlined there.
namespace {

inline __attribute__((always_inline)) void siftUpByCost(SNavPoly** list, float* costs, int element) {
    SNavPoly* poly = list[element];
    const float cost = poly->mTotalCost;
    while (element > 1) {
        const int parent = element / 2;
        if (!(costs[parent] > cost)) {
            break;
        }
        list[element] = list[parent];
        costs[element] = costs[parent];
        list[element]->mHeapIndex = element;
        element = parent;
    }
    list[element] = poly;
    costs[element] = cost;
    poly->mHeapIndex = element;
}

// The top of a heap of `count` elements, the last element gone down from the top in its place.
inline __attribute__((always_inline)) SNavPoly* popByCost(SNavPoly** list, float* costs, int count) {
    SNavPoly* top = list[1];
    const int n = count - 1;
    if (n > 0) {
        SNavPoly* last = list[count];
        const float cost = costs[count];
        int element = 1;
        for (;;) {
            int child = 2 * element;
            if (child > n) {
                break;
            }
            child += child + 1 <= n && costs[child] > costs[child + 1];
            if (!(cost > costs[child])) {
                break;
            }
            list[element] = list[child];
            costs[element] = costs[child];
            list[element]->mHeapIndex = element;
            element = child;
        }
        list[element] = last;
        costs[element] = cost;
        last->mHeapIndex = element;
    }
    top->mHeapIndex = -1;
    return top;
}

} // namespace

void CNavMesh::openListSiftUp(int element) {
    if (mOpenCompare == &CNavMesh::compFuncAStar) {
        siftUpByCost(mOpenList, mOpenCosts, element);
        return;
    }
    while (element > 1) {
        const int parent = element / 2;
        if (!mOpenCompare(mOpenList[parent], mOpenList[element])) {
            break;
        }
        openListSwap(parent, element);
        element = parent;
    }
}

void CNavMesh::openListPush(SNavPoly* poly) {
    // Room for every polygon: each is pushed at most once per search, when first touched.
    mSearchTouched[mSearchTouchedCount++] = poly;
    ++mOpenCount;
    mOpenList[mOpenCount] = poly;
    poly->mHeapIndex = mOpenCount;
    openListSiftUp(mOpenCount);
}

SNavPoly* CNavMesh::openListPop() {
    if (mOpenCompare == &CNavMesh::compFuncAStar) {
        return popByCost(mOpenList, mOpenCosts, mOpenCount--);
    }
    SNavPoly* top = mOpenList[1];
    const int n = mOpenCount - 1;
    openListSwap(1, mOpenCount);
    int element = 1;
    for (;;) {
        int child = 2 * element;
        if (child > n) {
            break;
        }
        if (child + 1 <= n && mOpenCompare(mOpenList[child], mOpenList[child + 1])) {
            ++child;
        }
        if (!mOpenCompare(mOpenList[element], mOpenList[child])) {
            break;
        }
        openListSwap(element, child);
        element = child;
    }
    --mOpenCount;
    top->mHeapIndex = -1;
    return top;
}

// ---- Path requests -----------------------------------------------------------------------------

void CNavMesh::solve(SNavMeshPathQuery* query) {
    const CSearchClaim claim;
    if (!claim.held()) {
        // Interleaved, the two would reset each other's open list and polygon states.
        debugPrintf("CNavMesh::solve - a search is already running; this one is refused\n");
        query->mStatus = eSolveBusy;
        query->mPathCount = 0;
        query->mPathPolyCount = 0;
        return;
    }
    if (mClearancesDirty) {
        recalculateClearances();
    }
    if (query->mMode == 0) {
        solvePolys(query);
    } else if (query->mMode == 1) {
        solvePolysPrecomputed(query);
    } else {
        query->mStatus = eSolveNoPath;
    }
}

void CNavMesh::solvePolys(SNavMeshPathQuery* query) {
    SFindClosestPolyInfo& info = query->mPolyInfo;
    info.resetResults();
    info.mPoint = query->mStart;
    findClosestPoly(info);
    SNavPoly* start = info.mResultPoly;
    query->mStartOnMesh = info.mResultPoint;
    const bool startOff = info.mBestHorizontalDistance > 0.0f;

    info.resetResults();
    info.mPoint = query->mGoal;
    findClosestPoly(info);
    SNavPoly* goal = info.mResultPoly;
    query->mGoalOnMesh = info.mResultPoint;
    const float goalDistance = info.mBestHorizontalDistance;
    const bool goalOff = goalDistance > 0.0f;

    query->mPathCount = 0;
    query->mPathPolyCount = 0;
    if (start) {
        query->mPathPolys[0] = start;
        query->mPathPolyCount = 1;
    }
    if (!start || !goal) {
        query->mStatus = !start && !goal ? eSolveNoStartAndGoalPoly : (!start ? eSolveNoStartPoly : eSolveNoGoalPoly);
        return;
    }
    const float dx = query->mGoal.x - query->mStart.x;
    const float dz = query->mGoal.z - query->mStart.z;
    if (startOff && goalOff && std::sqrt(dx * dx + dz * dz) < 2.0f * goalDistance) {
        query->mPath[0] = query->mStart;
        query->mPath[1] = query->mGoal;
        query->mPathCount = 2;
        query->mStatus = eSolveOk;
        return;
    }
    if (query->mDesiredRadius == 0.0f && start == goal) {
        int n = 0;
        query->mPath[n++] = query->mStart;
        if (startOff) {
            query->mPath[n++] = query->mStartOnMesh;
        }
        if (goalOff) {
            query->mPath[n++] = query->mGoalOnMesh;
        }
        query->mPath[n++] = query->mGoal;
        query->mPathCount = n;
        query->mStatus = eSolveOk;
        return;
    }
    if (start->mComponent != goal->mComponent) {
        query->mStatus = eSolveDifferentComponents;
        return;
    }

    // From the goal toward the start, over polygon positions: the goal polygon stands at the
    // goal's point on the mesh, the start polygon at the start's, every other at its centre.
    const int32_t mask = info.mTerrainMask;
    // Every polygon's state back to 0: only those the last search touched had left it.
    for (int i = 0; i < mSearchTouchedCount; ++i) {
        mSearchTouched[i]->mSearchState = 0;
    }
    mSearchTouchedCount = 0;
    mOpenCount = 0;
    goal->mCostSoFar = 0.0f;
    goal->mHeuristic = distance(query->mStart, query->mGoal);
    goal->mTotalCost = goal->mHeuristic;
    goal->mParent = nullptr;
    openListPush(goal);
    goal->mSearchState = 1;
    query->mStatus = eSolveNoPath;
    const bool byCost = mOpenCompare == &CNavMesh::compFuncAStar;
    while (mOpenCount > 0) {
        SNavPoly* x = byCost ? popByCost(mOpenList, mOpenCosts, mOpenCount--) : openListPop();
        if (x == start) {
            query->mStatus = eSolveOk;
            break;
        }
        x->mSearchState = 2;
        const CVector& xPos = x == goal ? query->mGoalOnMesh : x->mCentre;
        for (int i = 0; i < x->mVertexCount; ++i) {
            SNavPoly* y = x->mNeighbours[i];
            if (!y || y->mSearchState == 2 || !isPolyUsable(*y, mask) ||
                edgeClearance(x->mEdgeIds[i], mask) < query->mMinimumRadius) {
                continue;
            }
            const CVector& yPos = y == start ? query->mStartOnMesh : y->mCentre;
            const float cost = x->mCostSoFar + distance(xPos, yPos);
            if (y->mSearchState == 0) {
                y->mCostSoFar = cost;
                y->mHeuristic = distance(yPos, query->mStart);
                y->mTotalCost = cost + y->mHeuristic;
                y->mParent = x;
                if (byCost) {
                    mSearchTouched[mSearchTouchedCount++] = y;
                    mOpenList[++mOpenCount] = y;
                    siftUpByCost(mOpenList, mOpenCosts, mOpenCount);
                } else {
                    openListPush(y);
                }
                y->mSearchState = 1;
            } else if (cost < y->mCostSoFar) {
                y->mCostSoFar = cost;
                y->mTotalCost = cost + y->mHeuristic;
                y->mParent = x;
                if (byCost) {
                    siftUpByCost(mOpenList, mOpenCosts, y->mHeapIndex);
                } else {
                    openListSiftUp(y->mHeapIndex);
                }
            }
        }
    }
    if (query->mTestOnly || query->mStatus != eSolveOk) {
        return;
    }
    int n = 0;
    for (SNavPoly* p = start; p && n < kNavMaxPathPoints; p = p == goal ? nullptr : p->mParent) {
        query->mPathPolys[n++] = p;
    }
    query->mPathPolyCount = n;
    if (query->mPathPolys[n - 1] != goal) {
        // A chain cut at 64 polygons: the path leads toward the goal as far as the chain goes,
        // rather than straight on from its last polygon across whatever lies between.
        query->mGoalOnMesh = query->mPathPolys[n - 1]->mCentre;
    }
    buildShortestPathIterative(query);
}

void CNavMesh::solvePolysPrecomputed(SNavMeshPathQuery* query) {
    SFindClosestPolyInfo& info = query->mPolyInfo;
    info.resetResults();
    info.mPoint = query->mStart;
    findClosestPoly(info);
    SNavPoly* start = info.mResultPoly;
    if (!start) {
        query->mStatus = eSolveNoStartPoly;
        return;
    }
    const int slot = query->mTargetSlot;
    if (slot != 0 && slot != 1) {
        query->mStatus = eSolveNoPath;
        return;
    }
    const CVector target = mComponents[start->mComponent].mTargets[slot];
    if (target == kUnusedSlot || start->mTargetDistance[slot] == kNavUnreached) {
        query->mStatus = eSolveNoPath;
        return;
    }
    query->mGoal = target;
    // The builders run from the start's point on the mesh to the target.
    query->mStartOnMesh = info.mResultPoint;
    query->mGoalOnMesh = target;
    query->mPathPolys[0] = start;
    if (!start->mTargetNext[slot]) {
        query->mPathPolyCount = 1;
        query->mPath[0] = query->mStart;
        query->mPath[1] = query->mGoal;
        query->mPathCount = 2;
        query->mStatus = eSolveOk;
        return;
    }
    SNavPoly* next = nullptr;
    float best = kNavUnreached;
    for (int i = 0; i < start->mVertexCount; ++i) {
        SNavPoly* y = start->mNeighbours[i];
        if (y) {
            const float value = distance(query->mStart, y->mCentre) + y->mTargetDistance[slot];
            if (value < best) {
                best = value;
                next = y;
            }
        }
    }
    if (!next) {
        next = start->mTargetNext[slot];
    }
    int n = 1;
    float walked = 0.0f;
    for (SNavPoly* p = next; p; p = p->mTargetNext[slot]) {
        query->mPathPolys[n++] = p;
        if (n == kNavMaxPathPoints) {
            break;
        }
        walked += start->mTargetDistance[slot] - p->mTargetDistance[slot];
        if (walked > query->mMaxPathLength) {
            break;
        }
    }
    query->mPathPolyCount = n;
    if (query->mPathPolys[n - 1]->mTargetNext[slot]) {
        // The walk stopped short of the target's polygon: the path ends in the last one walked.
        query->mGoalOnMesh = query->mPathPolys[n - 1]->mCentre;
    }
    query->mStatus = eSolveOk;
    if (info.mUse3D) {
        buildShortestPath3D(query);
    } else {
        buildShortestPath(query);
    }
}
