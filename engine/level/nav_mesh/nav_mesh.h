// The level's navigation mesh: convex polygons laid over the walkable, flyable and swimmable
// areas, joined across shared edges, grouped into connected components and named parts. Each
// part has a terrain type and a switch that scripts change while the level runs; each shared
// edge has, per terrain mask, the radius of the widest disc that passes through it. One object,
// theNavMesh, reached through gNavMesh. The block is read in nav_mesh.cpp, the natives live in
// nav_mesh_natives.cpp, closest-polygon queries and the path search in nav_mesh_search.cpp, the
// path builders in nav_mesh_paths.cpp and walls and clearances in nav_mesh_walls.cpp; the
// request records are in nav_mesh_query.h.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kvarray.h"

#include <cstdint>

class CInStream;
class CSetReader;
struct SClearanceScratch;
struct SClearanceWall;
struct SFindClosestPolyInfo;
struct SNavMeshPathQuery;
struct STerminalEdgeQuery;

// Terrain masks: two masks match when they share a bit; masks 1 to 7 index the clearances.
constexpr int32_t kTerrainLand = 1;
constexpr int32_t kTerrainAir = 2;
constexpr int32_t kTerrainSea = 4;
constexpr int kNavTerrainMasks = 7;

constexpr int kNavPolyMaxVertices = 12;
constexpr int kNavMaxDirtyParts = 16;
constexpr int kNavMaxSpawnRules = 4;
constexpr int kNavPolyCacheSize = 1024;
constexpr float kNavUnreached = 2147483648.0f; // 2^31: a target distance not reached
constexpr uint8_t kClearanceMasks = 0x7F;      // masks 1 to 7 of an edge record's measured bits
constexpr uint8_t kSharedEdgeRecord = 0x80;

// The search record at the start of every polygon, which the open list's ordering reads.
struct SNavObject {
    float mTotalCost;     // cost so far plus heuristic
    float mCostSoFar;     // from the search's origin
    float mHeuristic;     // estimate of what remains
    int32_t mSearchState; // 0 untouched, 1 open, 2 closed
};

// What the search reads of every polygon it reaches, and the x-z bounds that queries over an
// area test first, come within the first 64 bytes, and a polygon starts on a 64-byte boundary:
// one line read for each polygon merely looked at.
struct alignas(64) SNavPoly : SNavObject {
    SNavPoly() { setDefaults(); }
    void setDefaults();

    SNavPoly* mParent;  // search: reached from
    int32_t mHeapIndex; // element of the open list while open, else -1
    int32_t mPart;
    CVector mCentre;      // as stored
    int32_t mVertexCount; // n, 3 to 12
    float mMinX, mMaxX, mMinZ, mMaxZ;
    SNavPoly* mNeighbours[kNavPolyMaxVertices]; // across edge i (vertex i to i + 1), or null
    int32_t mEdgeIds[kNavPolyMaxVertices];      // clearance record of edge i (edges with a neighbour)
    int32_t mComponent;
    float mMinY, mMaxY;
    float mTargetDistance[2];                    // per component target slot; kNavUnreached when unreached
    SNavPoly* mTargetNext[2];                    // per slot: next polygon toward the target; null in the target's
    int32_t mVertexIds[kNavPolyMaxVertices + 1]; // element n repeats element 0
    CVector mNormal;                             // unit, computed at load; y <= 0 for a polygon wound the wrong way
    float mLowAltitude, mHighAltitude;           // the band agents may move in over the polygon
    CVector mLowPlaneNormal, mHighPlaneNormal;
    float mLowPlaneD, mHighPlaneD; // plane constants through (centre.x, altitude, centre.z)
    SNavPoly** mCacheNode;         // the polygon's item in the closest-polygon cache, or null
    uint64_t mCacheStamp;          // larger for polygons put in the cache later
};

struct SNavSpawnRule {
    int32_t mType;
    int32_t mArgs[3];
    int32_t mCurrentArgs[3]; // copies of mArgs made by reset
    int32_t mState;
};

struct SNavPartInfo {
    SNavPartInfo() { reset(); }
    void reset();

    int32_t mId; // computeStringHashIgnoreCase(name, 0)
    bool mEnabled;
    CBoundingBox3D mBounds; // union of its polygons' bounds
    int32_t mLoadedTerrain;
    int32_t mTerrain;
    float mParam; // stored, read by nothing
    int32_t mSpawnRuleCount;
    SNavSpawnRule mSpawnRules[kNavMaxSpawnRules];
};

struct SNavComponent {
    SNavComponent() {}
    CVector mTargets[2]; // kUnusedSlot when unused
};

// The clearances of one shared edge, element m - 1 for terrain mask m; 0 is impassable.
struct SNavEdge {
    float mStoredClearance[kNavTerrainMasks];
    float mClearance[kNavTerrainMasks];
};

// A script structure: three 32-bit booleans.
struct STerrainTypeInfo {
    static void initClass();
    int32_t mask() const { return (land ? kTerrainLand : 0) | (air ? kTerrainAir : 0) | (sea ? kTerrainSea : 0); }

    int32_t land;
    int32_t air;
    int32_t sea;
};

extern const CVector kUnusedSlot; // (FLT_MAX, FLT_MAX, FLT_MAX)

class CNavMesh {
  public:
    CNavMesh();
    ~CNavMesh();
    CNavMesh(const CNavMesh&) = delete;
    CNavMesh& operator=(const CNavMesh&) = delete;

    // The script class, its global "@CNavMesh gNavMesh" and the part natives.
    static void initClass();

    // ---- Data (nav_mesh.cpp) -------------------------------------------------------------
    // The block after its version word. True when the mesh was built, or emptied for a block
    // without vertices and polygons. A damaged block (a count, index or link out of its range,
    // a truncated record) or memory that cannot be had leaves the mesh empty and fails the
    // reader with the reason.
    bool loadBinary(CSetReader& in);
    bool loadBinary(CInStream& in);
    // Frees what the mesh holds, then allocates capacities (not counts) for the arrays and the
    // open list; false, with nothing held, when memory cannot be had.
    bool initializeMemory(int vertices, int polys, int components);
    void freeMemory();
    void empty();
    // Switches, terrain, clearances and the closest-polygon cache back to the loaded state.
    void reset();
    void calculateRuntimePolyData();
    // Every index and link in range and every link mutual; false with the first fault.
    bool validate(const char** problem) const;

    // The first part, in stored order, whose id is the name's case-insensitive hash.
    SNavPartInfo* findPartByName(const char* name);
    void enablePartByName(const char* name, bool enable);
    bool getPartEnabledByName(const char* name);
    void setPartTerrainTypeByName(const char* name, const STerrainTypeInfo* info);
    // The object and its arrays as the counts size them, the open list by its capacity.
    int getMemoryUsage() const;

    // ---- Queries and search (nav_mesh_search.cpp) ----------------------------------------
    bool findClosestPoly(SFindClosestPolyInfo& info);
    bool findClosestPoly(const CVector& point, float maxHorizontalDistance, int component, SNavPoly** outPoly,
                         CVector* outPoint, int terrainMask, bool use3D, CVector* outEdgeStart, CVector* outEdgeEnd,
                         float unused);
    // -1 filtered out, -2 too far or worse than the best, 1 recorded, 2 recorded with score 0.
    int getClosestPointOnPoly(const SNavPoly* poly, SFindClosestPolyInfo& info);
    CVector embedPointInPoly(const CVector& point, SNavPoly* poly, float inset, bool use3D);
    void solve(SNavMeshPathQuery* query);
    void solvePolys(SNavMeshPathQuery* query);
    void solvePolysPrecomputed(SNavMeshPathQuery* query);
    // The open list's ordering: true when a costs more than b.
    static bool compFuncAStar(SNavObject* a, SNavObject* b);

    // ---- Paths (nav_mesh_paths.cpp) ------------------------------------------------------
    bool extractEdges(SNavMeshPathQuery* query);
    bool buildShortestPath(SNavMeshPathQuery* query);
    bool buildShortestPath3D(SNavMeshPathQuery* query);
    bool buildShortestPathIterative(SNavMeshPathQuery* query);

    // ---- Walls and clearances (nav_mesh_walls.cpp) ---------------------------------------
    bool findClosestTerminalEdge(STerminalEdgeQuery* query) const;
    bool findTerminalEdgesInBox(STerminalEdgeQuery* query) const;
    bool findClosestPointOnTerminalEdges(const STerminalEdgeQuery* query, const CVector& point, float maxDistance,
                                         CVector* outPoint, float* outDistanceSq) const;
    // For each of the `count` points in turn: starts[k] = out's count, then appends, in order,
    // the query's walls whose boxes lie within `reach` of point k in x-z (a point that is not a
    // number lies within reach of every wall, as a wall's own test finds); starts[count] = the
    // count at the end.
    static void gatherNearWalls(const STerminalEdgeQuery& walls, const CVector* points, int count, float reach,
                                Array<int32_t>& out, int32_t* starts);
    // Sets a record's current clearance for mask m (1 .. 7), and the search's copy when the
    // record is one of the mesh's own.
    void setCurrentClearance(SNavEdge* edge, int m, float value);
    // `maskTwins` (from terrainMaskTwins) lets a mask take the clearance of an earlier mask that
    // reaches the same parts rather than measure it again; null measures every mask.
    void calculateEdgeClearance(const SNavPoly& a, const SNavPoly& b, const CVector& edgeStart, const CVector& edgeEnd,
                                SNavEdge* edge, const int* maskTwins = nullptr);
    // For each mask, the earlier mask (1 to 7) whose terrain bits meet exactly the same parts'
    // terrains, so that every wall and every clearance is the same for both; 0 for none.
    void terrainMaskTwins(int twins[kNavTerrainMasks]) const;
    // The clearances of the edges near the parts listed as changed, as measuring each of them
    // afresh would give. Only what the parts' changes since the last recomputation reach is
    // sampled again: an edge's clearance for a mask that this mesh measured and that no change
    // reached since is kept as it stands (mClearanceMeasured).
    void recalculateClearances();
    // Edge i of the polygon is a wall for agents of the mask: no neighbour, or one in a part
    // that is switched off or of another terrain.
    bool isTerminalEdge(const SNavPoly& poly, int i, int32_t terrainMask) const;
    // Whether the polygon's part is switched on and shares a bit with the mask.
    bool isPolyUsable(const SNavPoly& poly, int32_t terrainMask) const {
        const SNavPartInfo& part = mParts[poly.mPart];
        return part.mEnabled && (part.mTerrain & terrainMask) != 0;
    }
    // The current clearance of an edge record for a mask. A mask's bits beyond the seven masks
    // are no index: only its low bits can match a terrain; without them the clearance is 0.
    float edgeClearance(int edgeId, int32_t terrainMask) const {
        const int m = terrainMask & kNavTerrainMasks;
        return m == 0 ? 0.0f : mClearanceByMask[(m - 1) * mEdgeCapacity + edgeId];
    }

    const CVector& vertex(const SNavPoly& poly, int i) const { return mVertices[poly.mVertexIds[i]]; }

    int32_t mVertexCapacity, mVertexCount;
    CVector* mVertices;
    int32_t mPolyCapacity, mPolyCount;
    SNavPoly* mPolys;
    int32_t mComponentCapacity, mComponentCount;
    SNavComponent* mComponents;
    int32_t mPartCount;
    SNavPartInfo* mParts;
    int32_t mEdgeCapacity, mEdgeCount;
    SNavEdge* mEdges;
    // The records' current clearances again, each mask's side by side (element
    // (m - 1) * mEdgeCapacity + e): the search reads one mask's over many edges, 16 to a line.
    // Every write to a record's mClearance goes through setCurrentClearance.
    float* mClearanceByMask;
    // Per edge record, bit m - 1 (kClearanceMasks): its current clearance for mask m is what
    // measuring it now would give, as the recomputation measured it and no change of a part has
    // reached it since. Loaded and reset clearances are the file's, so not measured; any other
    // write clears the bit. kSharedEdgeRecord: the record serves more than one polygon edge and
    // is measured every time.
    uint8_t* mClearanceMeasured;
    // Per part, partMaskBits as the measured bits last saw it: a part whose bits differ has
    // changed since, and what it reaches is measured again.
    uint16_t* mMeasuredPartMasks;
    // (edge, mask) pairs sampled since the last recomputation began (twins and terrains that do
    // not match take no samples); the edges it counts but did not sample kept clearances that
    // nothing had changed.
    int32_t mClearancesSampled;
    bool mClearancesDirty;
    SNavPartInfo* mDirtyParts[kNavMaxDirtyParts]; // in order of change; a part may appear twice
    int32_t mDirtyPartCount;
    int32_t mOpenCapacity, mOpenCount;
    SNavPoly** mOpenList; // binary heap in elements 1 .. mOpenCount
    float* mOpenCosts;    // beside it, with the usual ordering: each element's mTotalCost
    bool (*mOpenCompare)(SNavObject*, SNavObject*);

    // Most recently found polygons first.
    static StaticHeap<SNavPoly*, kNavPolyCacheSize> polyCache;

    // The polygons the last search touched (pushed on the open list): the next search resets
    // their states, the others never left 0. Only the search writes mSearchState.
    SNavPoly** mSearchTouched;
    int32_t mSearchTouchedCount;

    // A grid over the polygons' x-z bounds, built at load, so that the queries that scan every
    // polygon in index order look only at those whose cells meet the range asked about. The
    // candidates come out in index order, so that answers are those of the full scan.
    float mGridMinX, mGridMinZ, mGridCellSize;
    int32_t mGridColumns, mGridRows;
    int32_t* mGridStart;      // per cell, its first entry in mGridPolys; one more at the end
    int32_t* mGridPolys;      // polygon indices by cell, ascending within a cell
    uint32_t* mCandidateBits; // one per polygon; clear between queries
    int32_t* mCandidates;     // room for every polygon
    int32_t mGridEntries;
    // The words of mCandidateBits that marks since the last collection reached (none: INT_MAX, 0).
    mutable int32_t mCandidateFirstWord, mCandidateEndWord;

  private:
    bool buildPolyGrid();
    // findClosestPointOnTerminalEdges over the query's edges named in `subset` (all of them, in
    // order, when it is null).
    bool closestPointOnEdges(const STerminalEdgeQuery* query, const int32_t* subset, int count, const CVector& point,
                             float maxDistance, CVector* outPoint, float* outDistanceSq) const;
    // The grid column (or row) holding v, clamped to the grid.
    int cellOf(float v, float origin, int count) const;
    // Marks the polygons whose cells meet the x-z range (every polygon for a range that is not
    // a number); the marks stay until collectCandidates.
    void markCandidates(float minX, float minZ, float maxX, float maxZ) const;
    // The marked polygons in ascending order into mCandidates, the marks cleared; their number.
    int collectCandidates() const;
    // Weighs the block's counts against the bytes the reader has left (when it can tell) and the
    // component count against the polygons; false with the reader failed when one is too large.
    static bool countsFitTheBytesLeft(CSetReader& in, int vertices, int polys, int components, int parts, int edges);
    bool readPolygon(CSetReader& in, SNavPoly& poly);
    bool readPart(CSetReader& in, SNavPartInfo& part);
    // Records a part whose switch or terrain changed.
    void markPartDirty(SNavPartInfo* part);
    // Flags the edge records that more than one polygon edge measures (kSharedEdgeRecord).
    void findSharedEdgeRecords();
    // The masks (bits 0 to 6 for masks 1 to 7) a part is usable for, and (bits 7 to 13) those its
    // terrain meets: all that a clearance reads of a part.
    static uint16_t partMaskBits(const SNavPartInfo& part);
    // Clears the measured bits that the parts changed since they were last seen may have made
    // wrong, and notes the parts as seen.
    void forgetReachedClearances();
    // Clears `masks` from the measured bits of every shared edge (measured through the polygon
    // with the lower index) whose samples may fall inside the box.
    void forgetClearancesNear(const CBoundingBox3D& box, uint8_t masks);
    // The first of the dirty parts' grown boxes the polygon's bounds meet (inclusive); -1 for
    // none.
    int firstDirtyBoxMet(const SNavPoly& poly, const CBoundingBox3D* boxes) const;
    // Gathers into the scratch the polygons whose walls a point in the area may see, as the
    // closest-wall query tests them with its clearance radius.
    void gatherClearanceArea(const CBoundingBox3D& area, SClearanceScratch& scratch) const;
    // Mask m's walls among the gathered polygons, in the query's order.
    const Array<SClearanceWall>& clearanceWalls(int m, SClearanceScratch& scratch) const;
    // The clearances of the masks in `masks` (bits as mClearanceMeasured's), as
    // calculateEdgeClearance finds them, from the walls of the scratch's area when it holds
    // every sample (else the samples' own).
    void measureEdgeClearance(const SNavPoly& a, const SNavPoly& b, const CVector& edgeStart, const CVector& edgeEnd,
                              SNavEdge* edge, int masks, const int* maskTwins, SClearanceScratch& scratch);
    void emptyPolyCache();
    void cachePoly(SNavPoly* poly);
    void openListPush(SNavPoly* poly);
    SNavPoly* openListPop();
    void openListSiftUp(int element);
    // Exchanges two elements, each polygon keeping its element in mHeapIndex.
    void openListSwap(int a, int b);
};

extern CNavMesh theNavMesh;
extern CNavMesh* gNavMesh;
