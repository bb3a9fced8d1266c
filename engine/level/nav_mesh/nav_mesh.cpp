// The navigation mesh's data: the stored block, the arrays it fills, the runtime polygon data,
// the part switches and terrain types, reset and empty (see nav_mesh.h).
#include "engine/level/nav_mesh/nav_mesh.h"

#include "engine/files/stream/set_reader.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

// Loads a navigation mesh from a level set's stream, checks it, derives the data that searches
// need and keeps the state of its parts at run time. Loading goes from counts to arrays, records,
// validation, polygon bounds and planes, the polygon grid and last the reset; a failed load leaves
// the mesh empty. Polygons, cache entries and dirty parts refer to each other by raw pointers into
// the arrays, so those must not move while filled. A box query marks candidates through the grid,
// and collecting them clears the marks for the next one. Switching a part only lists it as dirty,
// and clearances are recomputed later or when that list is full.
const CVector kUnusedSlot(FLT_MAX, FLT_MAX, FLT_MAX);

namespace {
// Feet either way on every axis: no actor stands farther out, and edges between vertices within
// it have lengths (and clearance samples along them) that stay numbers.
constexpr float kWorldLimit = 32767.0f;

// The limit itself is allowed. Comparisons with a NaN are false, so a vertex holding one is
// refused along with infinities.
bool isWithinWorld(const CVector& v) {
    return std::fabs(v.x) <= kWorldLimit && std::fabs(v.y) <= kWorldLimit && std::fabs(v.z) <= kWorldLimit;
}
} // namespace

// The cache first: the mesh empties it from its destructor at exit, so it must outlive the mesh.
StaticHeap<SNavPoly*, kNavPolyCacheSize> CNavMesh::polyCache;
CNavMesh theNavMesh;
CNavMesh* gNavMesh = &theNavMesh;

// readPolygon calls this first, so the slots past a polygon's own corners hold null neighbours and
// zero ids rather than leftovers.
void SNavPoly::setDefaults() {
    mTotalCost = 0.0f;
    mCostSoFar = 0.0f;
    mHeuristic = 0.0f;
    mSearchState = 0;
    mParent = nullptr;
    for (int s = 0; s < 2; ++s) {
        mTargetDistance[s] = kNavUnreached;
        mTargetNext[s] = nullptr;
    }
    mHeapIndex = -1;
    mVertexCount = 0;
    // There is one id slot more than the largest corner count, kept for the closing copy of the
    // first vertex that calculateRuntimePolyData writes.
    for (int i = 0; i <= kNavPolyMaxVertices; ++i) {
        mVertexIds[i] = 0;
    }
    for (int i = 0; i < kNavPolyMaxVertices; ++i) {
        mNeighbours[i] = nullptr;
        mEdgeIds[i] = 0;
    }
    mComponent = 0;
    mCentre = CVector(0.0f, 0.0f, 0.0f);
    mNormal = CVector(0.0f, 0.0f, 0.0f);
    // These bounds are wide open, the reverse of the inverted ones calculateRuntimePolyData starts
    // from when it gathers the real extent.
    mMinX = mMinZ = mMinY = -kNavUnreached;
    mMaxX = mMaxZ = mMaxY = kNavUnreached;
    mLowAltitude = -FLT_MAX;
    mHighAltitude = FLT_MAX;
    mLowPlaneNormal = kUnitVectorY;
    mHighPlaneNormal = kUnitVectorY;
    mLowPlaneD = 0.0f;
    mHighPlaneD = 0.0f;
    mPart = -1;
    mCacheNode = nullptr;
    mCacheStamp = 0;
}

void SNavPartInfo::reset() {
    mId = 0;
    mEnabled = true;
    mBounds.empty();
    // The loaded terrain is what the file gave and the other is the current one. CNavMesh::reset
    // copies the first over the second, so script changes must touch only the second.
    mLoadedTerrain = kTerrainLand | kTerrainAir;
    mTerrain = kTerrainLand | kTerrainAir;
    mParam = 1.0f;
    mSpawnRuleCount = 0;
    for (SNavSpawnRule& rule : mSpawnRules) {
        rule.mType = 0;
        // These are the stored arguments. The current ones below are overwritten from them by
        // CNavMesh::reset for the rules the part really has.
        rule.mArgs[0] = 0;
        rule.mArgs[1] = -1;
        rule.mArgs[2] = -1;
        for (int i = 0; i < 3; ++i) {
            rule.mCurrentArgs[i] = 0;
        }
        rule.mState = 0;
    }
}

// Null arrays and zero counts form the empty mesh that the other methods accept: with no polygons,
// markCandidates returns before it touches the grid. A first word of INT_MAX with an end word of 0
// is an empty range, so collectCandidates finds nothing.
CNavMesh::CNavMesh()
    : mVertexCapacity(0), mVertexCount(0), mVertices(nullptr), mPolyCapacity(0), mPolyCount(0), mPolys(nullptr),
      mComponentCapacity(0), mComponentCount(0), mComponents(nullptr), mPartCount(0), mParts(nullptr), mEdgeCapacity(0),
      mEdgeCount(0), mEdges(nullptr), mClearanceByMask(nullptr), mClearanceMeasured(nullptr),
      mMeasuredPartMasks(nullptr), mClearancesSampled(0), mClearancesDirty(false), mDirtyParts{}, mDirtyPartCount(0),
      mOpenCapacity(0), mOpenCount(0), mOpenList(nullptr), mOpenCosts(nullptr), mOpenCompare(nullptr),
      mSearchTouched(nullptr), mSearchTouchedCount(0), mGridMinX(0.0f), mGridMinZ(0.0f), mGridCellSize(1.0f),
      mGridColumns(0), mGridRows(0), mGridStart(nullptr), mGridPolys(nullptr), mCandidateBits(nullptr),
      mCandidates(nullptr), mGridEntries(0), mCandidateFirstWord(INT_MAX), mCandidateEndWord(0) {}

CNavMesh::~CNavMesh() {
    empty();
}

// ---- Memory ------------------------------------------------------------------------------------

namespace {

// A block of count elements, or null when the size does not fit a heap request or the heap is
// short. Zero elements need no block.
void* allocateArray(int count, int elementSize, bool* ok, int alignment = 8) {
    // An empty array is a null pointer with *ok untouched, so callers must not take null alone for
    // failure.
    if (count <= 0) {
        return nullptr;
    }
    // The product is taken in 64 bits, since it can pass an int: 100,000,000 elements of 24 bytes
    // make 2,400,000,000, over INT_MAX, and are refused instead of wrapping to a smaller request.
    // The flag is only ever cleared here, so several calls can share it and be tested once.
    const long long bytes = static_cast<long long>(count) * elementSize;
    void* block = bytes <= INT_MAX ? ourMemAlign(alignment, int(bytes)) : nullptr;
    if (!block) {
        *ok = false;
    }
    return block;
}

} // namespace

// Drops whatever mesh was there, then allocates and constructs the arrays whose sizes are known
// from the counts. It sets capacities only; the counts stay 0 until loadBinary has read the
// records.
bool CNavMesh::initializeMemory(int vertices, int polys, int components) {
    freeMemory();
    bool ok = true;
    mVertices = static_cast<CVector*>(allocateArray(vertices, int(sizeof(CVector)), &ok));
    mPolys = static_cast<SNavPoly*>(allocateArray(polys, int(sizeof(SNavPoly)), &ok, int(alignof(SNavPoly))));
    mComponents = static_cast<SNavComponent*>(allocateArray(components, int(sizeof(SNavComponent)), &ok));
    // The open list needs element 0 too, so its size cannot overflow for a polygon count that fit.
    mOpenList = ok ? static_cast<SNavPoly**>(allocateArray(polys + 1, int(sizeof(SNavPoly*)), &ok)) : nullptr;
    mOpenCosts = ok ? static_cast<float*>(allocateArray(polys + 1, int(sizeof(float)), &ok)) : nullptr;
    mSearchTouched = static_cast<SNavPoly**>(allocateArray(polys, int(sizeof(SNavPoly*)), &ok));
    // Some blocks may have been obtained before another failed, so the whole set is given back.
    if (!ok) {
        freeMemory();
        return false;
    }
    // The blocks are raw memory, so each element is constructed in place before use. freeMemory
    // releases them without running destructors, so these record types must not come to own
    // memory.
    for (int i = 0; i < polys; ++i) {
        new (&mPolys[i]) SNavPoly();
    }
    for (int i = 0; i < components; ++i) {
        new (&mComponents[i]) SNavComponent();
    }
    mVertexCapacity = vertices;
    mPolyCapacity = polys;
    mComponentCapacity = components;
    mOpenCapacity = polys + 1;
    mOpenCompare = compFuncAStar;
    mSearchTouchedCount = 0;
    const int bytes = vertices * int(sizeof(CVector)) + polys * int(sizeof(SNavPoly)) +
                      components * int(sizeof(SNavComponent)) + (mOpenCapacity + polys) * int(sizeof(SNavPoly*)) +
                      mOpenCapacity * int(sizeof(float));
    debugPrintf("CNavMesh - %d bytes allocated\n", bytes);
    return true;
}

// Works on an empty mesh too, which is how initializeMemory first meets it. The poly cache must go
// first, while mPolys and mPolyCount are still valid, because emptying it writes to the polygons.
void CNavMesh::freeMemory() {
    // The cache and the dirty list point into the arrays that go now.
    emptyPolyCache();
    mDirtyPartCount = 0;
    ourFree(mVertices);
    ourFree(mPolys);
    ourFree(mComponents);
    ourFree(mParts);
    ourFree(mEdges);
    ourFree(mClearanceByMask);
    ourFree(mClearanceMeasured);
    ourFree(mMeasuredPartMasks);
    ourFree(mOpenList);
    ourFree(mOpenCosts);
    ourFree(mSearchTouched);
    ourFree(mGridStart);
    ourFree(mGridPolys);
    ourFree(mCandidateBits);
    ourFree(mCandidates);
    // The pointers are nulled so that a second call frees nothing twice: after a failed
    // initializeMemory, loadBinary calls empty(), which comes through here again.
    mSearchTouched = nullptr;
    mSearchTouchedCount = 0;
    mGridStart = nullptr;
    mGridPolys = nullptr;
    mCandidateBits = nullptr;
    mCandidates = nullptr;
    mGridColumns = mGridRows = mGridEntries = 0;
    mCandidateFirstWord = INT_MAX;
    mCandidateEndWord = 0;
    mVertices = nullptr;
    mPolys = nullptr;
    mComponents = nullptr;
    mParts = nullptr;
    mEdges = nullptr;
    mClearanceByMask = nullptr;
    mClearanceMeasured = nullptr;
    mMeasuredPartMasks = nullptr;
    mOpenList = nullptr;
    mOpenCosts = nullptr;
    mVertexCapacity = mVertexCount = 0;
    mPolyCapacity = mPolyCount = 0;
    mComponentCapacity = mComponentCount = 0;
    mPartCount = 0;
    mEdgeCapacity = mEdgeCount = 0;
    mOpenCapacity = mOpenCount = 0;
}

// Also clears the dirty flag, which freeMemory leaves alone, so that no recomputation stays
// pending for parts that are gone.
void CNavMesh::empty() {
    freeMemory();
    mClearancesDirty = false;
    mDirtyPartCount = 0;
}

// Adds up record sizes by count rather than asking the heap, so padding and heap overhead are not
// in it. The last term is the candidate bits, one per polygon rounded up to whole words: 33
// polygons take 2 words, or 8 bytes.
int CNavMesh::getMemoryUsage() const {
    return int(sizeof(CNavMesh)) + mVertexCount * int(sizeof(CVector)) + mPolyCount * int(sizeof(SNavPoly)) +
           mComponentCount * int(sizeof(SNavComponent)) + mPartCount * int(sizeof(SNavPartInfo)) +
           mEdgeCount * int(sizeof(SNavEdge) + sizeof(uint8_t)) + mPartCount * int(sizeof(uint16_t)) +
           (mOpenCapacity + mPolyCount) * int(sizeof(SNavPoly*)) + mOpenCapacity * int(sizeof(float)) +
           (mGridColumns * mGridRows + 1 + mGridEntries + mPolyCount) * 4 + (mPolyCount + 31) / 32 * 4;
}

// ---- Loading -----------------------------------------------------------------------------------

bool CNavMesh::loadBinary(CInStream& in) {
    CSetReader reader(in);
    return loadBinary(reader);
}

// The reads follow the record's layout, so their order cannot change. Neighbours are checked here
// because they turn into addresses at once; vertex, edge, part and component numbers are left to
// validate.
bool CNavMesh::readPolygon(CSetReader& in, SNavPoly& poly) {
    poly.setDefaults();
    poly.mComponent = in.i32();
    poly.mCentre = in.vec();
    poly.mLowAltitude = in.f32();
    poly.mHighAltitude = in.f32();
    poly.mLowPlaneNormal = in.vec();
    poly.mHighPlaneNormal = in.vec();
    const int n = in.i32();
    // The count is tested before the loops because it bounds writes into fixed arrays. After a
    // failed read n means nothing, hence the test of in.ok() first.
    if (in.ok() && (n < 3 || n > kNavPolyMaxVertices)) {
        return in.fail("Bad navigation mesh: polygon %d has %d vertices", int(&poly - mPolys), n);
    }
    poly.mVertexCount = n;
    for (int i = 0; in.ok() && i < n; ++i) {
        poly.mVertexIds[i] = in.i32();
    }
    for (int i = 0; in.ok() && i < n; ++i) {
        const int neighbour = in.i32();
        // Checked before it becomes an address: an index outside the array names no polygon.
        if (in.ok() && (neighbour < -1 || neighbour >= mPolyCapacity)) {
            return in.fail("Bad navigation mesh: polygon %d names neighbour %d of %d", int(&poly - mPolys), neighbour,
                           int(mPolyCapacity));
        }
        // -1 marks an edge with no polygon across it. The address may belong to a polygon not read
        // yet, which works because all are already constructed and the array stays in place.
        poly.mNeighbours[i] = neighbour < 0 ? nullptr : &mPolys[neighbour];
    }
    for (int i = 0; in.ok() && i < n; ++i) {
        poly.mEdgeIds[i] = in.i32();
    }
    poly.mPart = in.i32();
    return in.ok();
}

bool CNavMesh::readPart(CSetReader& in, SNavPartInfo& part) {
    part.mId = in.i32();
    part.mLoadedTerrain = in.i32();
    part.mTerrain = part.mLoadedTerrain;
    part.mParam = in.f32();
    const int k = in.i32();
    // The rules live in a fixed array inside the part, so a larger count would write past it.
    if (in.ok() && (k < 0 || k > kNavMaxSpawnRules)) {
        return in.fail("Bad navigation mesh: part %d has %d spawn rules", int(&part - mParts), k);
    }
    // Only the stored arguments are read from the file; the current ones are filled by reset at
    // the end of loading.
    part.mSpawnRuleCount = k;
    for (int r = 0; in.ok() && r < k; ++r) {
        SNavSpawnRule& rule = part.mSpawnRules[r];
        rule.mType = in.i32();
        for (int a = 0; a < 3; ++a) {
            rule.mArgs[a] = in.i32();
        }
    }
    return in.ok();
}

bool CNavMesh::countsFitTheBytesLeft(CSetReader& in, int vertices, int polys, int components, int parts, int edges) {
    // Every record at its least: a vertex, a polygon of three corners, a part without spawn
    // rules, an edge record. Records that would run past the data are the data's end, found
    // before anything is allocated for them rather than after.
    const int left = in.remaining();
    // A negative remaining() skips the size test, and running out of data is then noticed only
    // while the records are read.
    if (left >= 0) {
        // A polygon has 56 fixed bytes and 12 per corner (vertex, neighbour and edge ids), so a
        // triangle takes 92. Four vertices, two triangles, one part and one edge need 48 + 184 +
        // 16 + 28 = 276 bytes. The LL factors keep the sum in 64 bits for huge counts. A field
        // added to a record must be added here too.
        const long long needed = 12LL * vertices + (56LL + 12LL * 3) * polys + 16LL * parts + 28LL * edges;
        if (needed > left) {
            return in.endOfData();
        }
    }
    // Components have no record of their own; each holds one polygon at least.
    in.checkCount("navigation component", components, polys);
    return in.ok();
}

// Replaces the current mesh. The five counts come first, then the records in the order vertices,
// polygons, parts, edges. On failure the mesh is left empty, with the reason held by the reader.
bool CNavMesh::loadBinary(CSetReader& in) {
    const int vertices = in.count("navigation vertex", INT_MAX);
    const int polys = in.count("navigation polygon", INT_MAX);
    const int components = in.count("navigation component", INT_MAX);
    const int parts = in.count("navigation part", INT_MAX);
    const int edges = in.count("navigation edge", INT_MAX);
    if (in.failed()) {
        empty();
        return false;
    }
    // A set without a mesh is not an error: the old mesh goes, nothing more is read and the load
    // succeeds.
    if (vertices == 0 && polys == 0) {
        empty();
        return true;
    }
    if (!countsFitTheBytesLeft(in, vertices, polys, components, parts, edges)) {
        empty();
        return false;
    }
    bool ok = initializeMemory(vertices, polys, components);
    if (ok) {
        mParts = static_cast<SNavPartInfo*>(allocateArray(parts, int(sizeof(SNavPartInfo)), &ok));
        mMeasuredPartMasks = static_cast<uint16_t*>(allocateArray(parts, int(sizeof(uint16_t)), &ok));
        for (int i = 0; ok && i < parts; ++i) {
            new (&mParts[i]) SNavPartInfo();
        }
    }
    if (!ok) {
        empty();
        return in.fail("Not enough memory for the navigation mesh (%d vertices, %d polygons)", vertices, polys);
    }
    for (int i = 0; in.ok() && i < vertices; ++i) {
        mVertices[i] = in.vec();
        // A failure sticks to the reader, so the loop conditions on in.ok() stop this loop and
        // skip the later ones until the common exit below.
        if (in.ok() && !isWithinWorld(mVertices[i])) {
            in.fail("Bad navigation mesh: vertex %d lies outside the world", i);
        }
    }
    mVertexCount = vertices;
    for (int i = 0; in.ok() && i < polys; ++i) {
        readPolygon(in, mPolys[i]);
    }
    // The count is set even when reading stopped early. All the polygons are constructed, so
    // emptying the mesh can still walk them.
    mPolyCount = polys;
    for (int i = 0; in.ok() && i < parts; ++i) {
        readPart(in, mParts[i]);
    }
    mPartCount = parts;
    mComponentCount = components;
    if (in.ok() && edges > 0) {
        mEdges = static_cast<SNavEdge*>(allocateArray(edges, int(sizeof(SNavEdge)), &ok));
        if (ok) { // edges * 7 floats take less room than the records, so the count is in range
            mClearanceByMask = static_cast<float*>(allocateArray(edges * kNavTerrainMasks, int(sizeof(float)), &ok));
            mClearanceMeasured = static_cast<uint8_t*>(allocateArray(edges, int(sizeof(uint8_t)), &ok));
        }
        if (!ok) {
            empty();
            return in.fail("Not enough memory for %d navigation edges", edges);
        }
        mEdgeCapacity = edges;
        // No clearance counts as measured yet; the stored ones read below serve until then.
        for (int i = 0; i < edges; ++i) {
            mClearanceMeasured[i] = 0;
        }
        for (int i = 0; in.ok() && i < edges; ++i) {
            for (int m = 0; m < kNavTerrainMasks; ++m) {
                mEdges[i].mStoredClearance[m] = in.f32();
                // Terrain masks run from 1 to kNavTerrainMasks while the stored array starts at 0,
                // so entry 0 belongs to mask 1. Mask 0, no terrain at all, has no clearance.
                setCurrentClearance(&mEdges[i], m + 1, mEdges[i].mStoredClearance[m]);
            }
        }
    }
    // Set before validate, which checks the polygons' edge ids against it.
    mEdgeCount = in.ok() ? edges : 0;
    const char* problem = nullptr;
    // Must come before the steps below: they index vertices and parts by the polygons' numbers
    // without checking them again.
    if (in.ok() && !validate(&problem)) {
        in.fail("Bad navigation mesh: %s", problem);
    }
    if (in.failed()) {
        empty();
        return false;
    }
    mClearancesDirty = false;
    mDirtyPartCount = 0;
    // Gives each polygon the bounds that buildPolyGrid sorts it by, so it has to run before the
    // grid is built.
    calculateRuntimePolyData();
    findSharedEdgeRecords();
    if (!buildPolyGrid()) {
        empty();
        return in.fail("Not enough memory for the navigation mesh's polygon grid");
    }
    // Comes last, when parts, edges and components are in place, and puts the fresh mesh in the
    // same state as a later reset does.
    reset();
    return true;
}
// ---- Polygon grid ------------------------------------------------------------------------------

bool CNavMesh::buildPolyGrid() {
    // A mesh with vertices but no polygons gets no grid and still loads.
    if (mPolyCount == 0) {
        return true;
    }
    // Cells about twice a polygon's size, and not many more cells than polygons.
    float minX = kNavUnreached, minZ = kNavUnreached, maxX = -kNavUnreached, maxZ = -kNavUnreached;
    double extent = 0.0;
    for (int p = 0; p < mPolyCount; ++p) {
        const SNavPoly& poly = mPolys[p];
        minX = poly.mMinX < minX ? poly.mMinX : minX;
        minZ = poly.mMinZ < minZ ? poly.mMinZ : minZ;
        maxX = poly.mMaxX > maxX ? poly.mMaxX : maxX;
        maxZ = poly.mMaxZ > maxZ ? poly.mMaxZ : maxZ;
        extent += double(poly.mMaxX - poly.mMinX) + double(poly.mMaxZ - poly.mMinZ);
    }
    // The mean width plus the mean depth of the polygons: if they average 3 by 5 feet, a cell is 8
    // feet wide. Tiny polygons still get cells of at least 1 foot.
    double cell = extent / double(mPolyCount); // twice the mean half-extent
    cell = cell > 1.0 ? cell : 1.0;
    // The added 1 gives the highest coordinate a cell of its own when it falls on a boundary: a
    // span of 16 with cells of 8 makes 3 cells.
    auto cellsAlong = [](float low, float high, double size) { return std::floor(double(high - low) / size) + 1.0; };
    // Sparse meshes would need too many cells, so the size doubles until they fit. With 100
    // polygons over 300 by 300 feet the limit is 416: cells of 8 make 38 * 38 = 1444, too many,
    // and cells of 16 make 19 * 19 = 361. The negated comparison keeps NaN bounds looping until
    // the exit below instead of letting them pass.
    while (!(cellsAlong(minX, maxX, cell) * cellsAlong(minZ, maxZ, cell) <= 4.0 * double(mPolyCount) + 16.0)) {
        cell *= 2.0;
        if (!(cell < 1e30)) {
            return false; // bounds that are not numbers
        }
    }
    mGridMinX = minX;
    mGridMinZ = minZ;
    mGridCellSize = float(cell);
    mGridColumns = int(cellsAlong(minX, maxX, cell));
    mGridRows = int(cellsAlong(minZ, maxZ, cell));
    const int cells = mGridColumns * mGridRows;
    bool ok = true;
    // Cell c owns the entries from mGridStart[c] up to mGridStart[c + 1]; the extra element is the
    // end of the last cell.
    mGridStart = static_cast<int32_t*>(allocateArray(cells + 1, 4, &ok));
    mCandidateBits = static_cast<uint32_t*>(allocateArray((mPolyCount + 31) / 32, 4, &ok));
    mCandidates = static_cast<int32_t*>(allocateArray(mPolyCount, 4, &ok));
    if (!ok) {
        return false;
    }
    mCandidateFirstWord = INT_MAX;
    mCandidateEndWord = 0;
    // The bits must start at zero, as collectCandidates would report any stray one as a polygon.
    for (int w = 0; w < (mPolyCount + 31) / 32; ++w) {
        mCandidateBits[w] = 0;
    }
    // Counted per cell, then filled in polygon order, so that each cell lists its polygons in
    // ascending order.
    for (int c = 0; c <= cells; ++c) {
        mGridStart[c] = 0;
    }
    long long entries = 0;
    // The first pass counts each cell's polygons into the slot after it, and a running sum turns
    // the counts into starts; the second pass writes the entries. Counts of 2, 0 and 3 give starts
    // 0, 2, 2, 5. Filling moves them on to 2, 2, 5, 5, and the shift at the end restores 0, 2, 2,
    // 5. Both passes must visit the same cells, or entries land in another cell's range.
    for (int pass = 0; pass < 2; ++pass) {
        for (int p = 0; p < mPolyCount; ++p) {
            const SNavPoly& poly = mPolys[p];
            const int c0 = cellOf(poly.mMinX, mGridMinX, mGridColumns),
                      c1 = cellOf(poly.mMaxX, mGridMinX, mGridColumns);
            const int r0 = cellOf(poly.mMinZ, mGridMinZ, mGridRows), r1 = cellOf(poly.mMaxZ, mGridMinZ, mGridRows);
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    if (pass == 0) {
                        ++mGridStart[r * mGridColumns + c + 1];
                        ++entries;
                    } else {
                        // mGridStart[cell] is the cell's next free entry during this pass.
                        mGridPolys[mGridStart[r * mGridColumns + c]++] = p;
                    }
                }
            }
        }
        if (pass == 0) {
            // Large polygons are listed in many cells, so the total is kept in 64 bits and refused
            // when its size in bytes would not fit an int.
            if (entries > INT_MAX / 4) {
                return false;
            }
            for (int c = 0; c < cells; ++c) {
                mGridStart[c + 1] += mGridStart[c];
            }
            mGridEntries = int(entries);
            mGridPolys = static_cast<int32_t*>(allocateArray(mGridEntries, 4, &ok));
            if (!ok) {
                return false;
            }
        }
    }
    // Each cell's next free entry is the next cell's start: shift them back.
    for (int c = cells; c > 0; --c) {
        // Runs from the top down so that each start is read before it is overwritten.
        mGridStart[c] = mGridStart[c - 1];
    }
    mGridStart[0] = 0;
    return true;
}

// Clamps to the border cells, testing the float before converting it, so a far value never
// overflows an int. With origin 10, cells of 8 and 5 columns, 30 gives 2.5 and cell 2, 100 gives
// cell 4 and 0 gives cell 0. Building and querying share this function, so rounding falls the same
// way in both.
int CNavMesh::cellOf(float v, float origin, int count) const {
    const float f = (v - origin) / mGridCellSize;
    return f <= 0.0f ? 0 : (f >= float(count - 1) ? count - 1 : int(f));
}

// Marks the polygons listed in the cells the range covers. That can include polygons outside the
// range itself, so the exact test is left to the caller. Marks add up over several calls until
// collectCandidates takes them.
void CNavMesh::markCandidates(float minX, float minZ, float maxX, float maxZ) const {
    if (mPolyCount == 0) {
        return;
    }
    if (!(minX <= maxX && minZ <= maxZ)) {
        // Not a range of numbers: every polygon, as a full scan would see them.
        for (int p = 0; p < mPolyCount; ++p) {
            mCandidateBits[p >> 5] |= 1u << (p & 31);
        }
        mCandidateFirstWord = 0;
        mCandidateEndWord = (mPolyCount + 31) / 32;
        return;
    }
    const float lastX = mGridMinX + float(mGridColumns) * mGridCellSize;
    const float lastZ = mGridMinZ + float(mGridRows) * mGridCellSize;
    // A range wholly off the grid must be turned away here, because cellOf would clamp it into a
    // border cell and mark polygons far from it.
    if (maxX < mGridMinX || maxZ < mGridMinZ || minX > lastX || minZ > lastZ) {
        return;
    }
    const int c0 = cellOf(minX, mGridMinX, mGridColumns), c1 = cellOf(maxX, mGridMinX, mGridColumns);
    const int r0 = cellOf(minZ, mGridMinZ, mGridRows), r1 = cellOf(maxZ, mGridMinZ, mGridRows);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int cell = r * mGridColumns + c;
            const int first = mGridStart[cell], end = mGridStart[cell + 1];
            if (first == end) {
                continue;
            }
            // A cell's polygons ascend: its first and last bound the words it marks.
            mCandidateFirstWord = std::min(mCandidateFirstWord, mGridPolys[first] >> 5);
            mCandidateEndWord = std::max(mCandidateEndWord, (mGridPolys[end - 1] >> 5) + 1);
            for (int e = first; e < end; ++e) {
                const int p = mGridPolys[e];
                // A polygon listed in several cells sets the same bit again, which removes
                // duplicates. Polygon 70 is bit 6 of word 2, and the end word then becomes at
                // least 3.
                mCandidateBits[p >> 5] |= 1u << (p & 31);
            }
        }
    }
}

// Turns the marks into polygon numbers in mCandidates, ascending and without repeats, and returns
// how many there are. The array has room for every polygon, and its contents last until the next
// call.
int CNavMesh::collectCandidates() const {
    int n = 0;
    // Only the words the marks reached can hold any.
    for (int w = mCandidateFirstWord; w < mCandidateEndWord; ++w) {
        uint32_t bits = mCandidateBits[w];
        // Cleared as it is read, so the next query starts from blank words without wiping the
        // whole bit array.
        mCandidateBits[w] = 0;
        while (bits) {
            // Takes the lowest set bit, then the next line removes it: bit 6 of word 2 gives 2 *
            // 32 + 6 = 70.
            mCandidates[n++] = w * 32 + __builtin_ctz(bits);
            bits &= bits - 1;
        }
    }
    mCandidateFirstWord = INT_MAX;
    mCandidateEndWord = 0;
    return n;
}

bool CNavMesh::validate(const char** problem) const {
    // The message outlives the call because the buffer is static; the next failing call overwrites
    // it, so it should be used or copied at once.
    static char text[128];
    auto fail = [&](const char* format, int a, int b) {
        std::snprintf(text, sizeof(text), format, a, b);
        if (problem) {
            *problem = text;
        }
        return false;
    };
    for (int p = 0; p < mPolyCount; ++p) {
        const SNavPoly& poly = mPolys[p];
        const int n = poly.mVertexCount;
        if (n < 3 || n > kNavPolyMaxVertices) {
            return fail("polygon %d has %d vertices", p, n);
        }
        if (poly.mComponent < 0 || poly.mComponent >= mComponentCount) {
            return fail("polygon %d names component %d", p, poly.mComponent);
        }
        if (poly.mPart < 0 || poly.mPart >= mPartCount) {
            return fail("polygon %d names part %d", p, poly.mPart);
        }
        for (int i = 0; i < n; ++i) {
            if (poly.mVertexIds[i] < 0 || poly.mVertexIds[i] >= mVertexCount) {
                return fail("polygon %d names vertex %d", p, poly.mVertexIds[i]);
            }
            const SNavPoly* other = poly.mNeighbours[i];
            // An edge with nothing across it needs no edge record, so its id goes unchecked and
            // must not be used as an index.
            if (!other) {
                continue;
            }
            // A neighbour must lie in the filled part of the array and cannot be the polygon
            // itself.
            if (other < mPolys || other >= mPolys + mPolyCount || other == &poly) {
                return fail("polygon %d has a bad neighbour on edge %d", p, i);
            }
            if (poly.mEdgeIds[i] < 0 || poly.mEdgeIds[i] >= mEdgeCount) {
                return fail("polygon %d names edge record %d", p, poly.mEdgeIds[i]);
            }
            // The neighbour must link back through an edge with the same record.
            bool mutual = false;
            // The neighbour may come later in the array and not have had its own corner count
            // checked yet, hence the second bound on j.
            for (int j = 0; j < other->mVertexCount && j < kNavPolyMaxVertices; ++j) {
                mutual = mutual || (other->mNeighbours[j] == &poly && other->mEdgeIds[j] == poly.mEdgeIds[i]);
            }
            if (!mutual) {
                return fail("polygon %d's neighbour %d does not link back", p, int(other - mPolys));
            }
        }
    }
    // During a load the list is empty and this checks nothing; it matters when validate runs on a
    // mesh in use.
    for (int d = 0; d < mDirtyPartCount; ++d) {
        if (mDirtyParts[d] < mParts || mDirtyParts[d] >= mParts + mPartCount) {
            return fail("dirty part entry %d of %d is not a part", d, mDirtyPartCount);
        }
    }
    return true;
}

// ---- Runtime polygon data ----------------------------------------------------------------------

void CNavMesh::calculateRuntimePolyData() {
    // Bounds only grow as polygons are added, so they are emptied first to let the whole
    // calculation be repeated.
    for (int i = 0; i < mPartCount; ++i) {
        mParts[i].mBounds.empty();
    }
    for (int p = 0; p < mPolyCount; ++p) {
        SNavPoly& poly = mPolys[p];
        const int n = poly.mVertexCount;
        // Closes the ring, so that the last edge can read corner i + 1 like the others. With the
        // largest corner count this fills the extra id slot.
        poly.mVertexIds[n] = poly.mVertexIds[0];
        poly.mMinX = poly.mMinY = poly.mMinZ = kNavUnreached;
        poly.mMaxX = poly.mMaxY = poly.mMaxZ = -kNavUnreached;
        CVector normal(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < n; ++i) {
            const CVector& a = vertex(poly, i);
            const CVector& b = vertex(poly, i + 1);
            poly.mMinX = a.x < poly.mMinX ? a.x : poly.mMinX;
            poly.mMaxX = a.x > poly.mMaxX ? a.x : poly.mMaxX;
            poly.mMinZ = a.z < poly.mMinZ ? a.z : poly.mMinZ;
            poly.mMaxZ = a.z > poly.mMaxZ ? a.z : poly.mMaxZ;
            poly.mMinY = a.y < poly.mMinY ? a.y : poly.mMinY;
            poly.mMaxY = a.y > poly.mMaxY ? a.y : poly.mMaxY;
            // Newell's sum over the edges, which also gives a fair normal when the corners are not
            // quite in one plane. Its length is twice the area, and the winding sets its sign:
            // corners (0,0,0), (0,0,1), (1,0,0) add 0, 1 and 0 to y, so that triangle faces up.
            normal.x += (a.z + b.z) * (a.y - b.y);
            normal.y += (a.x + b.x) * (a.z - b.z);
            normal.z += (a.y + b.y) * (a.x - b.x);
        }
        mParts[poly.mPart].mBounds.add(
            CBoundingBox3D(CVector(poly.mMinX, poly.mMinY, poly.mMinZ), CVector(poly.mMaxX, poly.mMaxY, poly.mMaxZ)));
        // Only a warning: the polygon is kept and loading goes on.
        if (normal.y <= 0.0f) {
            debugPrintf("**WARNING** Nav mesh poly is degenerate, vertical, or upside-down\n");
        }
        normal.normalize();
        poly.mNormal = normal;
        // The plane's constant is the dot product of its normal with the point at the stored
        // altitude above the polygon's centre. For a level normal (0, 1, 0) and an altitude of 5
        // it is 5. It must be recomputed if the centre, altitude or normal changes.
        poly.mLowPlaneD = poly.mCentre.x * poly.mLowPlaneNormal.x + poly.mLowAltitude * poly.mLowPlaneNormal.y +
                          poly.mCentre.z * poly.mLowPlaneNormal.z;
        poly.mHighPlaneD = poly.mCentre.x * poly.mHighPlaneNormal.x + poly.mHighAltitude * poly.mHighPlaneNormal.y +
                           poly.mCentre.z * poly.mHighPlaneNormal.z;
    }
}

// ---- Reset and parts ---------------------------------------------------------------------------

void CNavMesh::reset() {
    // Clears both targets of a component with the shared marker, a position no vertex can have
    // because it lies far outside the world limit.
    for (int c = 0; c < mComponentCount; ++c) {
        mComponents[c].mTargets[0] = kUnusedSlot;
        mComponents[c].mTargets[1] = kUnusedSlot;
    }
    for (int i = 0; i < mPartCount; ++i) {
        SNavPartInfo& part = mParts[i];
        // Undoes what enablePartByName and setPartTerrainTypeByName changed, without marking parts
        // dirty, since the clearances are restored directly below.
        part.mEnabled = true;
        part.mTerrain = part.mLoadedTerrain;
        for (int r = 0; r < part.mSpawnRuleCount; ++r) {
            SNavSpawnRule& rule = part.mSpawnRules[r];
            for (int a = 0; a < 3; ++a) {
                rule.mCurrentArgs[a] = rule.mArgs[a];
            }
            rule.mState = 0;
        }
    }
    for (int e = 0; e < mEdgeCount; ++e) {
        for (int m = 0; m < kNavTerrainMasks; ++m) {
            setCurrentClearance(&mEdges[e], m + 1, mEdges[e].mStoredClearance[m]);
        }
    }
    // The stored clearances are taken as they stand, never as measured; the parts are seen as
    // they now are.
    for (int i = 0; i < mPartCount; ++i) {
        mMeasuredPartMasks[i] = partMaskBits(mParts[i]);
    }
    mClearancesDirty = false;
    mDirtyPartCount = 0;
    emptyPolyCache();
}

void CNavMesh::emptyPolyCache() {
    // The polygons' links into the cache are dropped before the entries are removed, so none is
    // left pointing at a removed one.
    for (int p = 0; p < mPolyCount; ++p) {
        mPolys[p].mCacheNode = nullptr;
    }
    // The first entry is asked for again each time round, because removing one can reorder the
    // heap.
    while (SNavPoly** item = polyCache.getFirst()) {
        polyCache.remove(item);
    }
}

SNavPartInfo* CNavMesh::findPartByName(const char* name) {
    // Parts carry only the hash of their name, so the lookup hashes the argument without regard to
    // case and takes the first match. The cast gives it the signed type the id was read as.
    const int32_t id = int32_t(computeStringHashIgnoreCase(name, 0));
    for (int i = 0; i < mPartCount; ++i) {
        if (mParts[i].mId == id) {
            return &mParts[i];
        }
    }
    return nullptr;
}

void CNavMesh::markPartDirty(SNavPartInfo* part) {
    // A full list is worked off at once to make room; the write below relies on that having
    // emptied it. A part changed twice before then is listed twice.
    if (mDirtyPartCount == kNavMaxDirtyParts) {
        recalculateClearances();
    }
    mDirtyParts[mDirtyPartCount++] = part;
    // Set after the recomputation above, which clears it: the part just listed still waits for
    // the next path request.
    mClearancesDirty = true;
}

void CNavMesh::enablePartByName(const char* name, bool enable) {
    SNavPartInfo* part = findPartByName(name);
    if (!part) {
        debugPrintf("CNavMesh::enablePartByName - Unable to find part \"%s\"\n", name);
        return;
    }
    // Setting the state a part already has returns early and costs no recomputation.
    if (part->mEnabled == enable) {
        return;
    }
    // Changed before the part is marked, as marking may recompute the clearances at once and
    // should find the new state.
    part->mEnabled = enable;
    markPartDirty(part);
}

bool CNavMesh::getPartEnabledByName(const char* name) {
    SNavPartInfo* part = findPartByName(name);
    // An unknown name answers false, the same as a disabled part; only the debug output tells them
    // apart.
    if (!part) {
        debugPrintf("CNavMesh::getPartEnabledByName - Unable to find part \"%s\"\n", name);
        return false;
    }
    return part->mEnabled;
}

void CNavMesh::setPartTerrainTypeByName(const char* name, const STerrainTypeInfo* info) {
    SNavPartInfo* part = findPartByName(name);
    if (!part) {
        debugPrintf("CNavMesh::setPartTerrainTypeByName - Unable to find part \"%s\"\n", name);
        return;
    }
    // The terrain flags are compared as one mask, so an unchanged combination leaves the
    // clearances alone.
    const int32_t mask = info->mask();
    if (part->mTerrain == mask) {
        return;
    }
    // Only the current terrain changes; the loaded one stays as it was for reset to bring back.
    part->mTerrain = mask;
    markPartDirty(part);
}
