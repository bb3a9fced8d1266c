// Navigation: a path request with a radius (closest polygons, A* and the funnel with its
// refinement) between random points (at most 120 ft apart) of a generated mesh of about 5,000 polygons of at most 6
// vertices, beside Detour (Debian's librecast-dev, when it is installed) doing the same job on
// the same polygons: findNearestPoly for both points, findPath and findStraightPath. Also one
// obstacle-avoidance solve among 10 actors, against its budget of 0.5 ms in a 16.7 ms frame, and
// the clearance recomputations after the sample village's lane changes (Detour has no such
// work: its peer is the 1-ms simulation step the frame that changes the lane must fit in).
#include "engine/actors/actor.h"
#include "engine/characters/ai/obstacle_avoidance.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"
#include "engine/level/portal_set.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/nav_mesh_writer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef VELBIN_HAVE_DETOUR
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#endif

namespace {

constexpr size_t kPairs = 256;

struct SNavScene {
    SNavMeshDesc desc;
    std::vector<CVector> starts, goals; // pairs in one component
};

const SNavScene& scene() {
    static SNavScene* theScene = nullptr;
    if (theScene) {
        return *theScene;
    }
    theScene = new SNavScene;
    SNavMeshDesc& d = theScene->desc;
    d = generatedNavMesh(80, 80, 4.0f, 0.15f, 29);
    // Clearances given: every shared edge admits the radius, as Detour's edges do.
    completeNavMesh(d, 10.0f);
    unsigned seed = 99;
    auto next = [&seed](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return size_t((seed >> 8) % unsigned(n));
    };
    auto centre = [&d](size_t p) {
        CVector c(0, 0, 0);
        for (int v : d.polygons[p].vertices) {
            c += d.vertices[size_t(v)];
        }
        return c * (1.0f / float(d.polygons[p].vertices.size()));
    };
    // Pairs in one component and at most 120 ft apart, so that the engine's chains (at most 64
    // polygons) and Detour's (up to 256) cover the same ground.
    while (theScene->starts.size() < kPairs) {
        const size_t a = next(d.polygons.size());
        const size_t b = next(d.polygons.size());
        if (d.polygons[a].component == d.polygons[b].component && a != b && distance(centre(a), centre(b)) <= 120.0f) {
            theScene->starts.push_back(centre(a));
            theScene->goals.push_back(centre(b));
        }
    }
    return *theScene;
}

void loadVelbinMesh() {
    const std::string block = writeNavMeshBlock(scene().desc);
    CInStreamMemory stream(block.data() + 4, int(block.size()) - 4);
    CSetReader reader(stream);
    if (!gNavMesh->loadBinary(reader)) {
        std::fprintf(stderr, "nav_bench: the mesh did not load: %s\n", reader.message());
    }
}

void BM_VelbinSolve(benchmark::State& state) {
    loadVelbinMesh();
    const SNavScene& s = scene();
    SNavMeshPathQuery query;
    query.setDefaults();
    query.mDesiredRadius = 1.0f;
    query.mMinimumRadius = 1.0f;
    query.mPolyInfo.mTerrainMask = kTerrainLand;
    size_t i = 0;
    int found = 0, polys = 0;
    double length = 0.0;
    for (auto _ : state) {
        query.mStart = s.starts[i];
        query.mGoal = s.goals[i];
        gNavMesh->solve(&query);
        found += query.mStatus == eSolveOk ? 1 : 0;
        polys += query.mPathPolyCount;
        length += query.mStatus == eSolveOk ? double(query.computePathLength()) : 0.0;
        benchmark::DoNotOptimize(query.mPath[0]);
        i = (i + 1) % s.starts.size();
    }
    state.counters["polygons"] = double(gNavMesh->mPolyCount);
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
    state.counters["chain"] = benchmark::Counter(double(polys), benchmark::Counter::kAvgIterations);
    state.counters["length"] = benchmark::Counter(length, benchmark::Counter::kAvgIterations);
    gNavMesh->empty();
}
BENCHMARK(BM_VelbinSolve);

// ---- Clearances after parts change -----------------------------------------------------------

// The sample village's mesh as the disc tool lays it from data/sample_src/sets/
// SampleVillage.bst.json: 16 x 16 cells of 5 ft, its holes, and the lane (row 14) as a part of
// its own beside the square.
SNavMeshDesc villageNavMesh() {
    const int columns = 16, rows = 16;
    struct SRect {
        int fromColumn, fromRow, toColumn, toRow;
    } const holes[] = {{1, 12, 2, 13}, {13, 12, 14, 13}, {7, 9, 8, 10}, {4, 6, 4, 6}, {11, 6, 11, 6}, {6, 15, 9, 15}};
    std::vector<int> missing;
    for (const SRect& h : holes) {
        for (int r = h.fromRow; r <= h.toRow; ++r) {
            for (int c = h.fromColumn; c <= h.toColumn; ++c) {
                missing.push_back(r * columns + c);
            }
        }
    }
    SNavMeshDesc d = gridNavMesh(columns, rows, 5.0f, missing);
    for (CVector& v : d.vertices) {
        v += CVector(-40, -30, -40);
    }
    d.parts.resize(2);
    d.parts[0].name = "Square";
    d.parts[1].name = "Lane";
    size_t next = 0;
    for (int c = 0; c < columns * rows; ++c) {
        if (std::find(missing.begin(), missing.end(), c) == missing.end()) {
            d.polygons[next++].part = c / columns == 14 ? 1 : 0;
        }
    }
    completeNavMesh(d);
    return d;
}

// The village script's three changes of its lane, each followed by the recomputation the next
// path request runs: closed, made air while closed, then land and open again. Each iteration
// starts from the loaded mesh; the counters give each change's mean and the slowest of all.
void BM_VillageLaneClearances(benchmark::State& state) {
    const std::string block = writeNavMeshBlock(villageNavMesh());
    CInStreamMemory stream(block.data() + 4, int(block.size()) - 4);
    CSetReader reader(stream);
    if (!gNavMesh->loadBinary(reader)) {
        state.SkipWithError("the village's mesh did not load");
        return;
    }
    const STerrainTypeInfo air{0, 1, 0}, land{1, 0, 0};
    double spent[3] = {}, sampled[3] = {}, slowest = 0.0;
    auto timed = [&](int change) {
        const auto begin = std::chrono::steady_clock::now();
        gNavMesh->recalculateClearances();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        spent[change] += seconds;
        sampled[change] += gNavMesh->mClearancesSampled;
        slowest = std::max(slowest, seconds);
        return seconds;
    };
    for (auto _ : state) {
        gNavMesh->reset();
        double seconds = 0.0;
        gNavMesh->enablePartByName("Lane", false);
        seconds += timed(0);
        gNavMesh->setPartTerrainTypeByName("Lane", &air);
        seconds += timed(1);
        gNavMesh->setPartTerrainTypeByName("Lane", &land);
        gNavMesh->enablePartByName("Lane", true);
        seconds += timed(2);
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["closed_us"] = spent[0] / n * 1e6;
    state.counters["air_us"] = spent[1] / n * 1e6;
    state.counters["open_us"] = spent[2] / n * 1e6;
    state.counters["slowest_us"] = slowest * 1e6;
    // (edge, mask) pairs each sampled: what the change reached.
    state.counters["closed_sampled"] = sampled[0] / n;
    state.counters["air_sampled"] = sampled[1] / n;
    state.counters["open_sampled"] = sampled[2] / n;
    gNavMesh->empty();
}
BENCHMARK(BM_VillageLaneClearances)->UseManualTime()->Unit(benchmark::kMicrosecond);

#ifdef VELBIN_HAVE_DETOUR

struct SDetourScene {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
};

// The same polygons as Detour's single tile: vertices on a 1-ft grid with 0.05-ft heights,
// neighbours as the block links them, wound as ours (the straight paths' lengths agree).
const SDetourScene& detour() {
    static SDetourScene* theScene = nullptr;
    if (theScene) {
        return *theScene;
    }
    theScene = new SDetourScene;
    const SNavMeshDesc& d = scene().desc;
    CBoundingBox3D bounds;
    for (const CVector& v : d.vertices) {
        bounds.add(v);
    }
    const float cs = 1.0f, ch = 0.05f;
    std::vector<unsigned short> verts;
    for (const CVector& v : d.vertices) {
        verts.push_back((unsigned short)((v.x - bounds.min.x) / cs + 0.5f));
        verts.push_back((unsigned short)((v.y - bounds.min.y) / ch + 0.5f));
        verts.push_back((unsigned short)((v.z - bounds.min.z) / cs + 0.5f));
    }
    const int nvp = DT_VERTS_PER_POLYGON;
    std::vector<unsigned short> polys(d.polygons.size() * 2 * nvp, 0xffff);
    for (size_t p = 0; p < d.polygons.size(); ++p) {
        const SNavMeshPolyDesc& poly = d.polygons[p];
        const int n = int(poly.vertices.size());
        unsigned short* out = &polys[p * 2 * nvp];
        for (int j = 0; j < n; ++j) {
            out[j] = (unsigned short)poly.vertices[size_t(j)];
            const int neighbour = poly.neighbours[size_t(j)];
            out[nvp + j] = neighbour < 0 ? 0xffff : (unsigned short)neighbour;
        }
    }
    std::vector<unsigned short> flags(d.polygons.size(), 1);
    std::vector<unsigned char> areas(d.polygons.size(), 0);
    dtNavMeshCreateParams params = {};
    params.verts = verts.data();
    params.vertCount = int(d.vertices.size());
    params.polys = polys.data();
    params.polyFlags = flags.data();
    params.polyAreas = areas.data();
    params.polyCount = int(d.polygons.size());
    params.nvp = nvp;
    params.bmin[0] = bounds.min.x;
    params.bmin[1] = bounds.min.y;
    params.bmin[2] = bounds.min.z;
    params.bmax[0] = bounds.max.x;
    params.bmax[1] = bounds.max.y;
    params.bmax[2] = bounds.max.z;
    params.walkableHeight = 6.0f;
    params.walkableRadius = 1.0f;
    params.walkableClimb = 1.0f;
    params.cs = cs;
    params.ch = ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        std::fprintf(stderr, "nav_bench: Detour refused the mesh\n");
        return *theScene;
    }
    theScene->mesh = dtAllocNavMesh();
    if (dtStatusFailed(theScene->mesh->init(data, size, DT_TILE_FREE_DATA))) {
        std::fprintf(stderr, "nav_bench: Detour's mesh did not start\n");
    }
    theScene->query = dtAllocNavMeshQuery();
    theScene->query->init(theScene->mesh, 8192);
    return *theScene;
}

void BM_DetourFindPath(benchmark::State& state) {
    const SNavScene& s = scene();
    const SDetourScene& dt = detour();
    dtQueryFilter filter;
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    dtPolyRef path[256];
    float straight[256 * 3];
    unsigned char straightFlags[256];
    dtPolyRef straightRefs[256];
    size_t i = 0;
    int found = 0, polys = 0;
    double length = 0.0;
    for (auto _ : state) {
        const float start[3] = {s.starts[i].x, s.starts[i].y, s.starts[i].z};
        const float goal[3] = {s.goals[i].x, s.goals[i].y, s.goals[i].z};
        dtPolyRef startRef = 0, goalRef = 0;
        float startOn[3], goalOn[3];
        dt.query->findNearestPoly(start, extents, &filter, &startRef, startOn);
        dt.query->findNearestPoly(goal, extents, &filter, &goalRef, goalOn);
        int count = 0;
        dt.query->findPath(startRef, goalRef, startOn, goalOn, &filter, path, &count, 256);
        int straightCount = 0;
        dt.query->findStraightPath(startOn, goalOn, path, count, straight, straightFlags, straightRefs, &straightCount,
                                   64);
        const bool reached = straightCount > 0 && count > 0 && path[count - 1] == goalRef;
        found += reached ? 1 : 0;
        polys += count;
        for (int k = 1; reached && k < straightCount; ++k) {
            const float* a = &straight[3 * (k - 1)];
            const float* b = &straight[3 * k];
            length += double(distance(CVector(a[0], a[1], a[2]), CVector(b[0], b[1], b[2])));
        }
        benchmark::DoNotOptimize(straight[0]);
        i = (i + 1) % s.starts.size();
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
    state.counters["chain"] = benchmark::Counter(double(polys), benchmark::Counter::kAvgIterations);
    state.counters["length"] = benchmark::Counter(length, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DetourFindPath);

#endif

// ---- Obstacle avoidance ------------------------------------------------------------------------

class CBenchObstacle : public CActor {
  public:
    bool isAIObstacle(CActor*) override { return true; }
};

void BM_AvoidanceSolveAmongTenActors(benchmark::State& state) {
    const bool startedScratch = gScratchMemory == nullptr;
    if (startedScratch) {
        initScratchMemory();
    }
    CTempDisc disc;
    disc.add("sets/avoid.bst", writeLevelSet(generatedLevel(1, 1, 60.0f, 0, 1)));
    disc.mount();
    String error;
    CStrList messages;
    if (!gPortalSet->load("avoid", error, messages)) {
        state.SkipWithError("the level set did not load");
        return;
    }
    // Ten actors scattered over the 20 ft ahead of the agent, one of them in its way.
    std::vector<std::unique_ptr<CBenchObstacle>> actors;
    unsigned seed = 7;
    for (int i = 0; i < 10; ++i) {
        seed = seed * 1103515245u + 12345u;
        const float x = i == 0 ? 30.0f : 22.0f + float((seed >> 8) % 160) / 10.0f;
        const float z = i == 0 ? 15.0f : 12.0f + float((seed >> 16) % 180) / 10.0f;
        actors.emplace_back(new CBenchObstacle);
        CBenchObstacle* a = actors.back().get();
        a->actorFlags |= kActorFlag_Collidable;
        a->pos = CVector(x, 0, z);
        a->bodyMatrix.identity();
        a->boundingBox = CBoundingBox3D(CVector(-1, 0, -1), CVector(1, 3, 1));
        a->boundingSphereRadius = a->boundingBox.computeBoundingSphereRadiusFromCenter();
        a->wBoundsCenter = a->pos + a->boundingBox.center();
        a->setupState = 2;
        gPortalSet->putActorIntoBsp(a);
    }
    int failed = 0;
    for (auto _ : state) {
        // A fresh solve every time: the cache would answer a repeated request.
        state.PauseTiming();
        gObstacleAvoidance->reset();
        CObsAvoidQuery query;
        query.reset();
        query.setStart(CVector(30, 0, 10), 4.0f, 1.5f);
        query.setGoal(CVector(30, 0, 40), 0.5f, 0.5f);
        query.mPlannedGoal = CVector(30, 0, 20);
        query.mCollisionRadius = 1.5f;
        query.mFlags = kOARequestGoal;
        state.ResumeTiming();
        benchmark::DoNotOptimize(gObstacleAvoidance->solve(query));
        failed += query.mFlags < 0 ? 1 : 0;
    }
    state.counters["failed"] = benchmark::Counter(double(failed), benchmark::Counter::kAvgIterations);
    state.counters["budget_ms"] = 0.5;
    actors.clear();
    gPortalSet->unload();
    gObstacleAvoidance->reset();
    if (startedScratch) {
        killScratchMemory();
    }
}
BENCHMARK(BM_AvoidanceSolveAmongTenActors)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
