// The caller-owned records of navigation mesh requests: the closest-polygon query, the path
// request with its result (at most 64 points and 64 polygons), and the wall query. The mesh
// answers them (nav_mesh.h); requests keep no state in the mesh between calls.
#pragma once

#include "engine/level/nav_mesh/nav_mesh.h"

constexpr int kNavMaxPathPoints = 64;

struct SFindClosestPolyInfo {
    void setDefaults();
    // The result fields back to their defaults; the point and the filters are kept.
    void resetResults();

    CVector mPoint;
    float mMaxHorizontalDistance; // largest x-z distance to an accepted polygon
    float mMaxDistanceBelow;      // how far the point may lie below a polygon's plane
    float mMaxDistanceAbove;      // how far above (not in 3D mode)
    float mAboveBandTolerance;    // 3D mode
    float mBelowBandTolerance;    // 3D mode
    int32_t mComponent;           // -1: any
    int32_t mTerrainMask;
    bool mUse3D; // measure against the altitude band instead of the plane

    CVector mResultPoint;
    float mBestHorizontalDistance;
    float mBestVerticalOffset;
    float mBestScore;
    SNavPoly* mResultPoly;
    CVector mEdgeStart, mEdgeEnd; // the nearest edge's ends; kUnusedSlot twice for a point inside
};

enum ESolveStatus : int32_t {
    eSolveOk = 0,
    eSolveNoPath = 1,
    eSolveNoStartPoly = 2,
    eSolveNoGoalPoly = 3,
    eSolveNoStartAndGoalPoly = 4,
    eSolveDifferentComponents = 5,
    // Refused: another search was running. The search's storage is one for all, so a search
    // asked from inside another (its ordering hook) or from another thread would wreck the one
    // under way; it fails as a search does instead, and the running one finishes untouched.
    eSolveBusy = 6,
};

struct SNavMeshPathQuery {
    static float defaultDesiredRadius; // 4.0
    static float defaultMinimumRadius; // 2.0

    void setDefaults();
    // Sum of the 3D distances between consecutive path points.
    float computePathLength() const;

    int32_t mMode;  // 0 A* over the polygons, 1 precomputed links
    bool mTestOnly; // A*: the status only, no path
    CVector mStart;
    CVector mGoal; // the target in precomputed mode
    SFindClosestPolyInfo mPolyInfo;
    float mDesiredRadius; // clearance the path keeps from walls; 0 disables it
    float mMinimumRadius; // least edge clearance the search crosses
    float mMaxPathLength;
    int32_t mTargetSlot; // precomputed mode: 0 or 1
    int32_t mStatus;     // ESolveStatus
    CVector mPath[kNavMaxPathPoints];
    int32_t mPathCount;
    SNavPoly* mPathPolys[kNavMaxPathPoints];
    int32_t mPathPolyCount;
    CVector mPortals[kNavMaxPathPoints][2]; // working: shared edge of chain polygons i and i + 1
    CVector mStartOnMesh;
    // The goal's nearest mesh point, where the path ends; the centre of the chain's last polygon
    // when the chain stops short of the goal's (cut at 64 polygons, or a precomputed walk cut by
    // mMaxPathLength).
    CVector mGoalOnMesh;
};

struct STerminalEdge {
    CVector mStart, mEnd;
    CVector mClosestPoint; // closest-edge query only
    float mDistanceSq;     // x-z, closest-edge query only
};

struct STerminalEdgeQuery {
    CVector mPoint;
    CBoundingBox3D mBox;
    float mRadius;
    int32_t mTerrainMask;
    Array<STerminalEdge> mEdges;
};

// Whether p0p1 and q0q1 cross in the x-z plane strictly inside both (parallel segments never
// do); the crossing's fraction along p0p1 and its point, interpolated in 3D, where asked.
bool lineSegIntersectXZ(const CVector& p0, const CVector& p1, const CVector& q0, const CVector& q1, CVector* outPoint,
                        float* outT);
