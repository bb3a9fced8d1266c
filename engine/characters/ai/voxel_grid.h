// The voxel grid: the local map of the obstacle avoidance. 32 x 32 one-foot cells laid on the
// ground around a centre, turned to a heading and tilted across to follow the ground; actors
// drawn in as their outlines (grown by a margin and stretched by their motion), wall triangles
// as lines of blocked cells, and an 8-way A* over the cells. Its search heap, path and the
// avoidance solve's working lists are the statics of COABase; there is one grid,
// CObstacleAvoidance::collInstances. Grid frame: x across, z forward, y up; cell (column, row)
// has index column | row << 5 and its centre at (-15.5 + column, 0, -15.5 + row).
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"

#include <cstdint>

class CActor;
class CObsAvoidQuery;
class CVoxelGrid;
struct SCollisionTri;

constexpr int kVoxelGridSide = 32;
constexpr int kVoxelCount = kVoxelGridSide * kVoxelGridSide;
constexpr int kOAMaxPathVoxels = 32;
constexpr int kOAMaxHops = 32;
constexpr int kOAMaxActors = 32;

extern const CBoundingBox3D kOADefVoxelBounds; // one cell: (-0.5, -0.5, -0.5) to (0.5, 0.5, 0.5)
extern const CBoundingBox3D kOADefGridBounds;  // (-16, -0.5, -16) to (16, 0.5, 16)

struct SVoxel {
    uint16_t mStamp;       // the grid's mSetupStamp when mZCost was written; otherwise the cost reads 0
    uint16_t mSearchStamp; // the search's open or closed stamp; any other value: untouched
    int16_t mParent;       // -1: none
    int16_t mHeapIndex;
    float mZCost; // 0 free, 1 blocked
    float mTotalCost;
    float mCostSoFar;
    float mHeuristic;
};

// Working storage of the grid search and the avoidance solve, shared by the one grid.
class COABase {
  public:
    // The step from a voxel to a neighbour, as (column, row): odd codes are diagonal.
    enum EVoxelNeighbour : int {
        eVoxelNotNeighbour = -1,
        eVoxelPlusZ = 0,        // (0, +1)
        eVoxelPlusZPlusX = 1,   // (+1, +1)
        eVoxelPlusX = 2,        // (+1, 0)
        eVoxelMinusZPlusX = 3,  // (+1, -1)
        eVoxelMinusZ = 4,       // (0, -1)
        eVoxelMinusZMinusX = 5, // (-1, -1)
        eVoxelMinusX = 6,       // (-1, 0)
        eVoxelPlusZMinusX = 7,  // (-1, +1)
    };

    static CVoxelGrid* sActiveInstance;     // the grid of the avoidance solve in progress
    static CObsAvoidQuery* sActiveOAQuery;  // its request; null outside a solve
    static int16_t heapVoxels[kVoxelCount]; // the search's open heap (root at 0): room for every voxel
    static int16_t numVoxelsOnHeap;
    static int16_t collPathVoxels[kOAMaxPathVoxels]; // start first
    static int16_t numVoxelsInPath;
    static CVector collPathHops[kOAMaxHops];   // world points of the straightened path
    static int16_t collHopIndexes[kOAMaxHops]; // each hop's position in collPathVoxels
    static int16_t numHopsInPath;
    static CActor* collActors[kOAMaxActors];
    static int16_t numActors;
};

class CVoxelGrid : public COABase {
  public:
    CVoxelGrid();

    void reset();
    // Places the grid at centre, turned by the angles' heading and pitch and tilted across to
    // follow the ground under row 8. Always true.
    bool setup(const CVector& centre, const CEulerAngles& orient);

    int16_t getVoxelForPoint(const CVector& p) const; // -1 outside the grid
    CVector projectPointOnGrid(const CVector& p) const;
    CVector getVoxelPosInGridFrame(int16_t v) const;
    CVector getVoxelPosInWorldFrame(int16_t v) const;
    CVector b2w(const CVector& p) const;
    float getZCostOfVoxel(int16_t v) const;
    static bool isValidIndexInGrid(int16_t v) { return uint16_t(v) <= kVoxelCount - 1; }
    static EVoxelNeighbour getNeighbouringRelation(int16_t a, int16_t b);
    static bool isValidVoxelRelation(EVoxelNeighbour relation) { return relation >= 0 && relation <= 7; }

    // Marks the voxels under the actor's outline; false when the outline misses the grid.
    bool insert(CActor* actor);
    // The actor's closed outline in world x-z (at most 8 corners and the first again) on the
    // grid plane; its point count.
    int computeConvexHull(CActor* actor, CVector* outline, int capacity);
    // Marks a line of voxels along a steep triangle's longest edge; false for a triangle that is
    // not a wall.
    bool insert(const SCollisionTri& triangle);
    // A* from start to goal; the path (its first 32 voxels) goes to collPathVoxels.
    bool solve(int16_t start, int16_t goal);

    // The grid solve of the active avoidance request (obstacle_avoidance.cpp): its result bits,
    // and the point to walk to in out.
    int32_t solve(CVector& out);
    int16_t findSafeVoxelAlongPath(int16_t v, bool stopAtFirstRise);
    static int32_t mapActorToPFQueryResult(const CActor* actor);

    void popHeap();
    void pushHeap(int16_t v);
    void adjustHeap(int16_t v);

    CXForm mWorldToLocal;
    CXForm mLocalToWorld;
    CEulerAngles mOrient;
    SVoxel mVoxels[kVoxelCount];
    uint16_t mSetupStamp;
    uint16_t mOpenStamp;   // 1 .. 0x7FFF
    uint16_t mClosedStamp; // 0x8000 .. 0xFFFF

  private:
    void markVoxel(int16_t v);
    // Narrows the steps [first, end) of a walk from start by step to those that can fall in the
    // grid (its half side and `slack` feet more), and a step or two either side, so that a wall's
    // lookups are what the grid holds, not the wall's length.
    void walkWithinGrid(const CVector& start, const CVector& step, double slack, int* first, int* end) const;
    void placeTransforms();
    // Heap order: lower f first, then lower index.
    bool heapBefore(int16_t a, int16_t b) const;
    void heapSwap(int a, int b);
    void siftUp(int entry);
    void siftDown(int entry);
    // The hops of the path found (step 4 of the grid solve); the index of the widest hop.
    int buildHops();
};
