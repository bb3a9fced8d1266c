// Navigation: the level set's navigation block (the input is the block after its version word)
// and the voxel grid's wall triangles. A block loads or is refused with the reader's message and
// an empty mesh; a loaded one holds together, answers closest-polygon, wall and path queries,
// and takes its parts switched off and on with the clearances recomputed. The grid takes the
// input's triangles as walls about a centre and heading the input gives, then searches across.
#include "engine/characters/ai/voxel_grid.h"
#include "engine/collision/collide_primitive.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/nav_mesh_writer.h"

#include <cstring>
#include <memory>

namespace {

// ---- The navigation block ------------------------------------------------------------------------

// The part names of the seeds: the block stores only their hashes.
const char* const kPartNames[] = {"part", "Left", "Right", "sea"};

void emptyMesh() {
    gNavMesh->empty();
}

void queryAround(const CVector& point, int32_t terrainMask) {
    SNavPoly* poly = nullptr;
    CVector onMesh;
    gNavMesh->findClosestPoly(point, 20.0f, -1, &poly, &onMesh, terrainMask, false, nullptr, nullptr, 0.0f);
    if (poly) {
        FUZZ_CHECK(poly >= gNavMesh->mPolys && poly < gNavMesh->mPolys + gNavMesh->mPolyCount);
        gNavMesh->embedPointInPoly(point, poly, 0.5f, false);
    }
    STerminalEdgeQuery walls;
    walls.mPoint = point;
    walls.mRadius = 10.0f;
    walls.mTerrainMask = terrainMask;
    gNavMesh->findClosestTerminalEdge(&walls);
    walls.mBox = CBoundingBox3D(point - CVector(8.0f, 8.0f, 8.0f), point + CVector(8.0f, 8.0f, 8.0f));
    if (gNavMesh->findTerminalEdgesInBox(&walls)) {
        CVector nearest;
        float distanceSq = 0.0f;
        gNavMesh->findClosestPointOnTerminalEdges(&walls, point, 6.0f, &nearest, &distanceSq);
    }
}

void findPath(const CVector& start, const CVector& goal, float desiredRadius, bool testOnly) {
    auto query = std::make_unique<SNavMeshPathQuery>();
    query->setDefaults();
    query->mStart = start;
    query->mGoal = goal;
    query->mDesiredRadius = desiredRadius;
    query->mTestOnly = testOnly;
    query->mPolyInfo.mTerrainMask = kTerrainLand;
    gNavMesh->solve(query.get());
    FUZZ_CHECK(query->mPathCount >= 0 && query->mPathCount <= kNavMaxPathPoints);
    FUZZ_CHECK(query->mPathPolyCount >= 0 && query->mPathPolyCount <= kNavMaxPathPoints);
}

void runNavMesh(const uint8_t* data, size_t size) {
    CInStreamMemory stream(data, int(size));
    CSetReader reader(stream);
    const bool loaded = gNavMesh->loadBinary(reader);
    FUZZ_CHECK(loaded == reader.ok());
    if (!loaded) {
        FUZZ_CHECK(gNavMesh->mPolyCount == 0 && gNavMesh->mVertexCount == 0 && gNavMesh->mEdgeCount == 0);
        return;
    }
    const char* problem = nullptr;
    FUZZ_CHECK(gNavMesh->validate(&problem));
    const int polys = gNavMesh->mPolyCount;
    for (int p = 0; p < polys && p < 8; ++p) {
        queryAround(gNavMesh->mPolys[p].mCentre, kTerrainLand);
    }
    if (polys > 0) {
        const CVector first = gNavMesh->mPolys[0].mCentre;
        const CVector last = gNavMesh->mPolys[polys - 1].mCentre;
        findPath(first, last, SNavMeshPathQuery::defaultDesiredRadius, false);
        findPath(last, first, 0.0f, true);
        // Every named part off, a path and the recomputed clearances, then on again.
        STerrainTypeInfo sea{0, 0, 1};
        for (const char* name : kPartNames) {
            gNavMesh->enablePartByName(name, false);
        }
        gNavMesh->setPartTerrainTypeByName("part", &sea);
        findPath(first, last, SNavMeshPathQuery::defaultDesiredRadius, false);
        for (const char* name : kPartNames) {
            gNavMesh->enablePartByName(name, true);
        }
        gNavMesh->recalculateClearances();
        queryAround(last, kTerrainLand | kTerrainSea);
    }
    gNavMesh->reset();
    emptyMesh();
}

void seedsNavMesh(FuzzSeeds& out) {
    // The block as the writer makes it, less its version word.
    auto block = [](const SNavMeshDesc& desc) { return writeNavMeshBlock(desc).substr(4); };
    out.push_back({"grid", block(gridNavMesh(3, 2, 10.0f))});
    SNavMeshDesc parts = gridNavMesh(4, 1, 10.0f);
    parts.parts.resize(3);
    parts.parts[0].name = "Left";
    parts.parts[1].name = "Right";
    parts.parts[1].terrain = kTerrainLand | kTerrainSea;
    parts.parts[1].spawnRules = {{{7, 1, 2, 3}}};
    parts.parts[2].name = "sea";
    parts.parts[2].terrain = kTerrainSea;
    parts.polygons[1].part = 1;
    parts.polygons[3].part = 2;
    out.push_back({"parts", block(parts)});
    out.push_back({"generated", block(generatedNavMesh(4, 3, 3.0f, 0.1f, 7))});
    // Two slow inputs of an earlier round: edge counts of over a million in a block of 1,440
    // bytes, allocated for and read on long after the reader had failed. The first is the
    // generated seed with its edge count (the fifth word) set; the second is the fuzzer's own,
    // the first with the bytes it changed.
    std::string edges = block(generatedNavMesh(4, 3, 3.0f, 0.1f, 7));
    for (int i = 0; i < 4; ++i) {
        edges[size_t(16 + i)] = char(1200000u >> (8 * i));
    }
    out.push_back({"edge_count_beyond_file", edges});
    static const struct {
        int at;
        unsigned char byte;
    } kMutated[] = {
        {16, 0x0B},   {17, 0x00},   {18, 0x13},   {27, 0x3B},   {69, 0x08},   {105, 0x40},  {106, 0x00},  {111, 0x08},
        {112, 0x63},  {115, 0x2B},  {163, 0x00},  {166, 0x00},  {167, 0x00},  {168, 0x00},  {169, 0x00},  {170, 0x0C},
        {332, 0x7F},  {366, 0x08},  {453, 0x31},  {580, 0x00},  {581, 0x6E},  {582, 0x84},  {583, 0xDB},  {584, 0x90},
        {586, 0x3F},  {707, 0xC1},  {742, 0x3F},  {743, 0x00},  {745, 0x80},  {942, 0x00},  {943, 0x00},  {1025, 0x05},
        {1119, 0x35}, {1187, 0x03}, {1188, 0xFA}, {1229, 0xF8}, {1250, 0x2B}, {1251, 0x04}, {1438, 0xFF}, {1439, 0xFF},
    };
    for (const auto& m : kMutated) {
        edges[size_t(m.at)] = char(m.byte);
    }
    out.push_back({"slow_unit_1245195_edges", edges});
}

// ---- The voxel grid's walls ------------------------------------------------------------------------

// The input: the grid's centre, heading and pitch (five floats), then per wall triangle its
// three corners and normal (twelve floats), at most 32 of them.
constexpr int kGridFloats = 5;
constexpr int kTriangleFloats = 12;
constexpr int kMaxTriangles = 32;

std::unique_ptr<CVoxelGrid> ourGrid;

void initVoxelGrid() {
    initScratchMemory(); // the placement's ground rays
    ourGrid = std::make_unique<CVoxelGrid>();
}

void runVoxelGrid(const uint8_t* data, size_t size) {
    const int floats = int(size / 4);
    if (floats < kGridFloats) {
        return;
    }
    auto at = [&](int i) {
        float f;
        std::memcpy(&f, data + 4 * i, 4);
        return f;
    };
    CVoxelGrid& grid = *ourGrid;
    grid.reset();
    grid.setup(CVector(at(0), at(1), at(2)), CEulerAngles(at(4), at(3), 0.0f));
    const int triangles = (floats - kGridFloats) / kTriangleFloats;
    for (int t = 0; t < triangles && t < kMaxTriangles; ++t) {
        const int f = kGridFloats + t * kTriangleFloats;
        SCollisionTri tri{};
        tri.V0 = CVector(at(f), at(f + 1), at(f + 2));
        tri.V1 = CVector(at(f + 3), at(f + 4), at(f + 5));
        tri.V2 = CVector(at(f + 6), at(f + 7), at(f + 8));
        tri.nx = at(f + 9);
        tri.ny = at(f + 10);
        tri.nz = at(f + 11);
        grid.insert(tri);
    }
    // Across the grid, corner to corner and side to side.
    const int16_t ends[][2] = {{0, 1023}, {16 << 5, (16 << 5) | 31}, {31, 31 << 5}};
    for (const auto& e : ends) {
        if (grid.solve(e[0], e[1])) {
            FUZZ_CHECK(COABase::numVoxelsInPath >= 1 && COABase::numVoxelsInPath <= kOAMaxPathVoxels);
            FUZZ_CHECK(COABase::collPathVoxels[0] == e[0]);
        }
    }
}

void putFloat(std::string& bytes, float f) {
    uint32_t word;
    std::memcpy(&word, &f, 4);
    fuzzPutWord(bytes, word);
}

std::string gridInput(const CVector& centre, float heading, const std::vector<std::vector<CVector>>& walls) {
    std::string bytes;
    for (float f : {centre.x, centre.y, centre.z, heading, 0.0f}) {
        putFloat(bytes, f);
    }
    for (const std::vector<CVector>& w : walls) {
        for (const CVector& v : w) {
            for (float f : {v.x, v.y, v.z}) {
                putFloat(bytes, f);
            }
        }
        for (float f : {0.0f, 0.0f, 1.0f}) {
            putFloat(bytes, f);
        }
    }
    return bytes;
}

void seedsVoxelGrid(FuzzSeeds& out) {
    out.push_back({"one_wall", gridInput(CVector(0, 0, 0), 0.0f,
                                         {{CVector(-5, 0, 0.5f), CVector(5, 0, 0.5f), CVector(-5, 3, 0.5f)}})});
    out.push_back({"turned_walls", gridInput(CVector(100, 5, -40), 0.7f,
                                             {{CVector(90, 5, -45), CVector(110, 5, -45), CVector(90, 8, -45)},
                                              {CVector(100, 5, -60), CVector(100, 5, -20), CVector(100, 9, -60)}})});
    out.push_back({"empty", gridInput(CVector(0, 0, 0), 0.0f, {})});
}

// A damaged block ends in no stop of its own: every fault is the reader's message.
const SFuzzTarget kNavMesh = {"nav_mesh", nullptr, runNavMesh, seedsNavMesh, nullptr, emptyMesh};
const SFuzzTarget kVoxelGrid = {"voxel_grid", initVoxelGrid, runVoxelGrid, seedsVoxelGrid, nullptr, nullptr};
const CFuzzRegistration theNavMesh(kNavMesh);
const CFuzzRegistration theVoxelGrid(kVoxelGrid);

} // namespace
