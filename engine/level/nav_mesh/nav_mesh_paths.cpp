// Turning a chain of polygons into the points an agent walks through: the portals between the
// chain's polygons, the funnel that pulls the path tight (portals narrowed by the desired
// radius), its 3D form for agents inside altitude bands (a second, vertical funnel over the
// crossings), and the refinement of the A* mode that smooths the path's first stretch and pushes
// it away from walls.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"

#include <cfloat>
#include <cmath>

namespace {

const float fineStep = 2.0f; // sampling step of the refinement, feet
const int spIterations = 10; // rounds of the refinement
const int kMaxSamples = 20;  // the refinement's reach: 40 ft

float crossXZ(const CVector& u, const CVector& v) {
    return u.x * v.z - u.z * v.x;
}

float distanceXZ(const CVector& a, const CVector& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Both ends to the midpoint when the portal is narrower than 2r, else each moved r inward.
void narrowPortal(CVector& a, CVector& b, float r) {
    if (r == 0.0f) {
        return;
    }
    const CVector d = b - a;
    const float length = d.length();
    if (length < 2.0f * r) {
        a = b = (a + b) * 0.5f;
    } else {
        const CVector step = d * (r / length);
        a += step;
        b -= step;
    }
}

// What a funnel pass hands to the builder that runs it.
class CFunnelSink {
  public:
    // The builder has no room for another point: the pass stops before the next portal.
    virtual bool full() const { return false; }
    // Portal i is about to be tested.
    virtual void processed(int) {}
    // A corner set by portal i, seen from the apex; false stops the pass.
    virtual bool corner(const CVector& point, int portal, const CVector& apex) = 0;

  protected:
    ~CFunnelSink() = default;
};

// The funnel over the chain's portals, the last index standing for the goal. True when the
// pass went through to the goal.
bool runFunnel(const SNavMeshPathQuery* query, CFunnelSink& sink) {
    CVector apex = query->mStartOnMesh;
    bool open = false;
    CVector right, left;
    int rightPortal = 0, leftPortal = 0;
    const int count = query->mPathPolyCount;
    for (int i = 0; i < count;) {
        if (sink.full()) {
            return false;
        }
        CVector a = i == count - 1 ? query->mGoalOnMesh : query->mPortals[i][0];
        CVector b = i == count - 1 ? query->mGoalOnMesh : query->mPortals[i][1];
        narrowPortal(a, b, query->mDesiredRadius);
        if (crossXZ(a - apex, b - apex) > 0.0f) {
            const CVector swap = a;
            a = b;
            b = swap;
        }
        sink.processed(i);
        if (!open) {
            right = a;
            left = b;
            rightPortal = leftPortal = i;
            open = true;
            ++i;
            continue;
        }
        const float ra = crossXZ(right - apex, a - apex);
        const float la = crossXZ(left - apex, a - apex);
        const float rb = crossXZ(right - apex, b - apex);
        const float lb = crossXZ(left - apex, b - apex);
        if (ra < 0.0f) {
            if (la > 0.0f) {
                right = a;
                rightPortal = i;
            } else {
                const CVector corner = left;
                open = false;
                i = leftPortal + 1;
                const bool go = sink.corner(corner, leftPortal, apex);
                apex = corner;
                if (!go) {
                    return false;
                }
                continue;
            }
        }
        if (lb > 0.0f) {
            if (rb < 0.0f) {
                left = b;
                leftPortal = i;
            } else {
                const CVector corner = right;
                open = false;
                i = rightPortal + 1;
                const bool go = sink.corner(corner, rightPortal, apex);
                apex = corner;
                if (!go) {
                    return false;
                }
                continue;
            }
        }
        ++i;
    }
    return true;
}

// The plain builder's points: at most 64, and no further once the length passes the limit.
class CPathSink : public CFunnelSink {
  public:
    explicit CPathSink(SNavMeshPathQuery* query) : mQuery(query) { append(query->mStartOnMesh); }
    bool full() const override { return mCount >= kNavMaxPathPoints; }
    bool corner(const CVector& point, int, const CVector& apex) override {
        // A portal that shares the apex's vertex offers the apex itself again (with no radius):
        // the path does not repeat it.
        if (point == apex) {
            return true;
        }
        append(point);
        mLength += distance(point, apex);
        return !(mLength > mQuery->mMaxPathLength);
    }
    void append(const CVector& point) { mQuery->mPath[mCount++] = point; }
    int mCount = 0;

  private:
    SNavMeshPathQuery* mQuery;
    float mLength = 0.0f;
};

// The 3D builder's slots: 0 the start, i + 1 portal i, the chain's count the goal. A chain of
// 64 polygons needs 65.
enum ESlotKind { eSlotCrossing = 0, eSlotCorner = 1, eSlotFixed = 2 };
struct SPathSlot {
    CVector point;
    int kind;
};

class CSlotSink : public CFunnelSink {
  public:
    explicit CSlotSink(SPathSlot* slots) : mSlots(slots) {}
    void processed(int portal) override { mSlots[portal + 1].kind = eSlotCrossing; }
    bool corner(const CVector& point, int portal, const CVector&) override {
        mSlots[portal + 1].point = point;
        mSlots[portal + 1].kind = eSlotCorner;
        return true;
    }

  private:
    SPathSlot* mSlots;
};

// One bound of the vertical funnel.
struct SVerticalBound {
    float slope;
    int slot;
    float height;
};

// The height of a band plane at a point's x and z.
float planeHeight(const CVector& normal, float d, const CVector& p) {
    return (d - normal.x * p.x - normal.z * p.z) / normal.y;
}

} // namespace

bool CNavMesh::extractEdges(SNavMeshPathQuery* query) {
    for (int i = 0; i + 1 < query->mPathPolyCount; ++i) {
        const SNavPoly& poly = *query->mPathPolys[i];
        int edge = -1;
        for (int j = 0; j < poly.mVertexCount && edge < 0; ++j) {
            if (poly.mNeighbours[j] == query->mPathPolys[i + 1]) {
                edge = j;
            }
        }
        if (edge < 0) {
            debugPrintf("Adjacency list mismatch.  Probably due to more than 2 polys sharing the same edge.");
            return false;
        }
        query->mPortals[i][0] = vertex(poly, edge);
        query->mPortals[i][1] = vertex(poly, edge + 1);
    }
    return true;
}

bool CNavMesh::buildShortestPath(SNavMeshPathQuery* query) {
    if (!extractEdges(query)) {
        debugPrintf("CNavMesh::extractEdges failed\n");
        query->mStatus = eSolveNoPath;
        return false;
    }
    CPathSink sink(query);
    const bool reachedGoal = runFunnel(query, sink);
    if (sink.full()) {
        query->mPathCount = kNavMaxPathPoints;
        return true;
    }
    if (reachedGoal) {
        sink.append(query->mGoalOnMesh);
    }
    query->mPathCount = sink.mCount;
    return true;
}

bool CNavMesh::buildShortestPath3D(SNavMeshPathQuery* query) {
    if (!extractEdges(query)) {
        debugPrintf("CNavMesh::extractEdges failed\n");
        query->mStatus = eSolveNoPath;
        return false;
    }
    const int count = query->mPathPolyCount;
    SPathSlot slots[kNavMaxPathPoints + 1];
    slots[0] = {query->mStartOnMesh, eSlotFixed};
    CSlotSink sink(slots);
    runFunnel(query, sink);
    slots[count] = {query->mGoalOnMesh, eSlotFixed};

    auto fail = [query]() {
        query->mStatus = eSolveNoPath;
        return false;
    };
    auto nextSlot = [&](int from, int kindMask) {
        for (int j = from; j <= count; ++j) {
            if ((1 << slots[j].kind) & kindMask) {
                return j;
            }
        }
        return -1;
    };

    // Crossings: where the straight line between the corners passes each portal.
    CVector prev = slots[0].point;
    for (int k = 1; k <= count; ++k) {
        if (slots[k].kind != eSlotCrossing) {
            prev = slots[k].point;
            continue;
        }
        const int next = nextSlot(k + 1, (1 << eSlotCorner) | (1 << eSlotFixed));
        if (next < 0 || !lineSegIntersectXZ(prev, slots[next].point, query->mPortals[k - 1][0],
                                            query->mPortals[k - 1][1], &slots[k].point, nullptr)) {
            return fail();
        }
    }

    // The vertical funnel over the crossings' altitude bands.
    const float r = query->mDesiredRadius;
    CVector anchor = slots[0].point;
    float walked = 0.0f;
    bool open = false;
    SVerticalBound lower = {0.0f, 0, 0.0f}, upper = {0.0f, 0, 0.0f};
    for (int k = 1; k <= count;) {
        walked += distanceXZ(slots[k - 1].point, slots[k].point);
        float lo, hi;
        if (k == count) {
            lo = hi = query->mGoalOnMesh.y;
        } else {
            const CVector& p = slots[k].point;
            const SNavPoly& a = *query->mPathPolys[k - 1];
            const SNavPoly& b = *query->mPathPolys[k];
            const float loA = planeHeight(a.mLowPlaneNormal, a.mLowPlaneD, p);
            const float loB = planeHeight(b.mLowPlaneNormal, b.mLowPlaneD, p);
            const float hiA = planeHeight(a.mHighPlaneNormal, a.mHighPlaneD, p);
            const float hiB = planeHeight(b.mHighPlaneNormal, b.mHighPlaneD, p);
            lo = loA > loB ? loA : loB;
            hi = hiA < hiB ? hiA : hiB;
            if (hi < lo) {
                debugPrintf("Invalid altitude bounds at position x = %f, z = %f.  (low y = %f, high y = %f)\n",
                            double(p.x), double(p.z), double(lo), double(hi));
                return fail();
            }
        }
        if (r != 0.0f) {
            if (hi - lo < 2.0f * r) {
                lo = hi = (lo + hi) * 0.5f;
            } else {
                lo += r;
                hi -= r;
            }
        }
        const float sLo = walked == 0.0f ? -FLT_MAX : (lo - anchor.y) / walked;
        const float sHi = walked == 0.0f ? FLT_MAX : (hi - anchor.y) / walked;
        if (!open) {
            lower = {sLo, k, lo};
            upper = {sHi, k, hi};
            open = true;
            ++k;
            continue;
        }
        const SVerticalBound* corner = nullptr;
        if (sLo > lower.slope) {
            if (sLo < upper.slope) {
                lower = {sLo, k, lo};
            } else {
                corner = &upper;
            }
        }
        if (!corner && sHi < upper.slope) {
            if (sHi > lower.slope) {
                upper = {sHi, k, hi};
            } else {
                corner = &lower;
            }
        }
        if (corner) {
            SPathSlot& slot = slots[corner->slot];
            slot.point.y = corner->height;
            slot.kind = eSlotFixed;
            anchor = slot.point;
            walked = 0.0f;
            open = false;
            k = corner->slot + 1;
            continue;
        }
        ++k;
    }

    // The horizontal corners' heights, interpolated between the fixed heights around them.
    float y0 = slots[0].point.y;
    int lastFixed = 0;
    float sinceFixed = 0.0f;
    for (int k = 1; k <= count; ++k) {
        if (slots[k].kind == eSlotFixed) {
            y0 = slots[k].point.y;
            lastFixed = k;
            sinceFixed = 0.0f;
            continue;
        }
        sinceFixed += distanceXZ(slots[k - 1].point, slots[k].point);
        if (slots[k].kind != eSlotCorner) {
            continue;
        }
        const int next = nextSlot(k + 1, 1 << eSlotFixed);
        if (next < 0) {
            return fail();
        }
        float span = 0.0f;
        for (int j = lastFixed + 1; j <= next; ++j) {
            span += distanceXZ(slots[j - 1].point, slots[j].point);
        }
        const float y1 = slots[next].point.y;
        slots[k].point.y = span == 0.0f ? (y0 + y1) * 0.5f : y0 + (sinceFixed / span) * (y1 - y0);
    }

    int n = 0;
    for (int k = 0; k <= count && n < kNavMaxPathPoints; ++k) {
        // A corner that repeats the point before it (the apex offered again by a portal around
        // the same vertex) is not a point of its own.
        const bool repeated = slots[k].kind == eSlotCorner && n > 0 && slots[k].point == query->mPath[n - 1];
        if (slots[k].kind != eSlotCrossing && !repeated) {
            query->mPath[n++] = slots[k].point;
        }
    }
    query->mPathCount = n;
    return true;
}

bool CNavMesh::buildShortestPathIterative(SNavMeshPathQuery* query) {
    if (!(query->mPolyInfo.mUse3D ? buildShortestPath3D(query) : buildShortestPath(query))) {
        return false;
    }
    const bool addStart = !(query->mStart == query->mStartOnMesh);
    // Off-mesh goals are added only when the chain reaches the goal's polygon (the last one the
    // request's lookup found); a cut chain ends where it ends.
    const bool addGoal = !(query->mGoal == query->mGoalOnMesh) &&
                         query->mPathPolys[query->mPathPolyCount - 1] == query->mPolyInfo.mResultPoly;
    const float r = query->mDesiredRadius;
    if (r == 0.0f) {
        if (addStart) {
            const int kept = query->mPathCount < kNavMaxPathPoints ? query->mPathCount : kNavMaxPathPoints - 1;
            for (int i = kept; i > 0; --i) {
                query->mPath[i] = query->mPath[i - 1];
            }
            query->mPath[0] = query->mStart;
            query->mPathCount = kept + 1;
        }
        if (addGoal && query->mPathCount < kNavMaxPathPoints) {
            query->mPath[query->mPathCount++] = query->mGoal;
        }
        return true;
    }

    // Samples every fineStep along the path's first stretch, then the points after it.
    const CVector* path = query->mPath;
    const int count = query->mPathCount;
    CVector work[kNavMaxPathPoints];
    int workCount = 0;
    work[workCount++] = path[0];
    int segment = 0;
    float into = 0.0f; // distance from the segment's first point
    bool ended = false;
    while (workCount < kMaxSamples && !ended) {
        float step = fineStep;
        for (;;) {
            if (segment >= count - 1) {
                ended = true;
                break;
            }
            const float length = distance(path[segment], path[segment + 1]);
            if (into + step < length) {
                into += step;
                work[workCount++] = path[segment] + (path[segment + 1] - path[segment]) * (into / length);
                break;
            }
            step -= length - into;
            ++segment;
            into = 0.0f;
        }
    }
    const int samples = workCount;
    if (ended) {
        work[workCount++] = path[count - 1];
    } else {
        for (int k = segment + 1; k < count && workCount < kNavMaxPathPoints; ++k) {
            work[workCount++] = path[k];
        }
    }

    STerminalEdgeQuery walls;
    walls.mBox.empty();
    for (int s = 0; s < samples; ++s) {
        walls.mBox.add(work[s]);
    }
    walls.mBox.expand(r + 0.3f * float(spIterations));
    walls.mTerrainMask = query->mPolyInfo.mTerrainMask;
    walls.mEdges.allocate(64);
    findTerminalEdgesInBox(&walls);
    // Each point's walls within reach over all the rounds: a point moves at most 0.3 ft a round
    // (0.1 smoothing, 0.2 pushing), so walls farther than that from where it starts never
    // come within the radius.
    const float travel = 0.3f * float(spIterations) + 0.01f;
    Array<int32_t> near(256, 0, 0x7FFFFFFF);
    int nearStart[kNavMaxPathPoints + 1] = {};
    if (workCount >= 2) {
        gatherNearWalls(walls, work + 1, workCount - 2, r + travel, near, nearStart + 1);
    }

    auto pushFromWalls = [&](int w) {
        if (nearStart[w + 1] == nearStart[w]) {
            return; // no wall within reach
        }
        CVector wall;
        float dSq;
        if (closestPointOnEdges(&walls, near.mData + nearStart[w], nearStart[w + 1] - nearStart[w], work[w], r, &wall,
                                &dSq) &&
            dSq > 0.0f) {
            const float d = std::sqrt(dSq);
            work[w].x += 0.2f * (work[w].x - wall.x) / d;
            work[w].z += 0.2f * (work[w].z - wall.z) / d;
        }
    };
    for (int round = 0; round < spIterations; ++round) {
        // Each round smooths the samples in order, then pushes every point from its walls. A
        // point's push needs only the point, and the smoothing reads a point for the last time
        // in the next sample's step: it is pushed right after that step, so that the pushes
        // run beside the smoothing's chain of square roots rather than after it.
        int pushed = 1;
        for (int s = 1; s + 1 < samples; ++s) {
            const CVector toMid = (work[s - 1] + work[s + 1]) * 0.5f - work[s];
            const float lengthSq = toMid.lengthSq();
            work[s] += lengthSq <= 0.01f ? toMid : toMid * (0.1f / std::sqrt(lengthSq));
            if (s >= 2) {
                pushFromWalls(s - 1);
                pushed = s;
            }
        }
        for (int w = pushed; w + 1 < workCount; ++w) {
            pushFromWalls(w);
        }
    }

    int n = 0;
    if (addStart) {
        query->mPath[n++] = query->mStart;
    }
    for (int w = 0; w < workCount && n < kNavMaxPathPoints; ++w) {
        query->mPath[n++] = work[w];
    }
    if (addGoal && n < kNavMaxPathPoints) {
        query->mPath[n++] = query->mGoal;
    }
    query->mPathCount = n;
    walls.mEdges.freeMemory();
    near.freeMemory();
    return true;
}
