// The convex-hull contact kernels on the rigid-body layer's hot paths: a 32-vertex hull against
// a patch of terrain triangles with a 12-contact budget, hull against hull, box against hull,
// and GJK with the expanding polytope on two boxes. Each reports its contacts per query.
#include "engine/collision/collide_gjk.h"
#include "engine/collision/collide_main.h"
#include "tests/support/hull_shapes.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// World axes as a box orientation: used for the first four boxes of the box benchmark and for the
// unturned box in the GJK one.
const CVector kAxes[3] = {CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1)};

// 2 × cells × cells triangles over x, z in [-cells/2, cells/2], heights from two ripples.
std::vector<SCollisionTri> rollingPatch(int cells) {
    // BM_HullOnTerrainPatch repeats this height formula to find the ground under its rocks, so a
    // change here must be made there too or the rocks no longer touch as intended.
    auto at = [](float x, float z) {
        return CVector(x, 0.25f * std::sin(0.9f * x + 0.3f) + 0.15f * std::cos(0.6f * z), z);
    };
    std::vector<SCollisionTri> tris;
    const float h = 0.5f * float(cells);
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            float x = float(i) - h, z = float(j) - h;
            const CVector corner[4] = {at(x, z), at(x, z + 1), at(x + 1, z), at(x + 1, z + 1)};
            // The two triangles share the diagonal between corners 1 and 2. Both orders make (V1 -
            // V0) × (V2 - V0) point up: for the first, (0,0,1) × (1,0,0) = (0,1,0) on flat ground.
            const int order[2][3] = {{0, 1, 2}, {2, 1, 3}};
            for (const auto& o : order) {
                SCollisionTri t;
                t.V0 = corner[o[0]];
                t.V1 = corner[o[1]];
                t.V2 = corner[o[2]];
                t.flags = kTriAllFlags;
                t.computeNormal();
                tris.push_back(t);
            }
        }
    }
    return tris;
}

// A rock: 32 points on an ellipsoid-ish sphere, all hull vertices.
std::vector<CVector> rockPoints(const CVector& centre, float radius, uint32_t seed) {
    // A fixed seed per rock gives the same shape on every run, which keeps timings comparable.
    std::mt19937 rng(seed);
    return spherePoints(rng, 32, centre, radius);
}

// Sets the hull and the query box together, since both describe the same shape. A caller that
// changes the query hull has to come through here again so that the box does not stay behind.
void loadHull(CCollisionInfo& q, const SCollisionConvexHull& h) {
    q.setPrimitiveType(eCollisionPrimitiveConvexHull);
    q.hull.setupConvexHull(h.centre, h.vertices, h.vertexCount, h.faceLists, h.faceCount, h.edges, h.edgeCount);
    h.calcBoundingBox(q.queryBox);
}

// Call it after the timing loop, when the iteration count is final.
void reportContacts(benchmark::State& state, int64_t contacts) {
    state.counters["contacts/query"] = benchmark::Counter(double(contacts) / double(state.iterations()));
}

// Runs query(q, i) with an empty 12-contact list each iteration and reports the contacts.
template <class Query> void runContactQueries(benchmark::State& state, CCollisionInfo& q, Query query) {
    // The list holds exactly the 12 results announced to setResultList below; the two numbers must
    // change together.
    SCollisionResult list[12];
    int64_t contacts = 0;
    size_t i = 0;
    for (auto _ : state) {
        // Starts each query from a count of 0, so resultCount below belongs to this query alone
        // and can be summed.
        q.setResultList(list, 0, 12);
        // The mask cycles through eight cases (i = 9 gives case 1), so every caller has to supply
        // at least eight shapes.
        benchmark::DoNotOptimize(query(i++ & 7));
        contacts += q.resultCount;
    }
    reportContacts(state, contacts);
}

void BM_HullOnTerrainPatch(benchmark::State& state) {
    std::vector<SCollisionTri> patch = rollingPatch(16);
    // Rocks resting 0.1 into the ground at a few places of the patch.
    std::vector<std::unique_ptr<HullShape>> rocks;
    for (int k = 0; k < 8; ++k) {
        // The rocks lie on a diagonal from (-5, 4) to (4.59, -3.91), which leaves a radius of 1
        // well inside the patch's edges at ±8.
        float x = -5.0f + 1.37f * float(k), z = 4.0f - 1.13f * float(k);
        float ground = 0.25f * std::sin(0.9f * x + 0.3f) + 0.15f * std::cos(0.6f * z);
        rocks.push_back(std::make_unique<HullShape>(rockPoints(CVector(x, ground + 0.9f, z), 1.0f, 100 + k)));
    }
    CCollisionInfo q;
    // The query hull changes with each case, so loading it is part of the measured time here,
    // unlike in the two benchmarks below.
    runContactQueries(state, q, [&](size_t k) {
        loadHull(q, rocks[k]->hull());
        return q.intersectTriListODE(patch.data(), int(patch.size()));
    });
}
BENCHMARK(BM_HullOnTerrainPatch);

void BM_HullAgainstHull(benchmark::State& state) {
    HullShape a(rockPoints(CVector(0, 0, 0), 1.0f, 1));
    std::vector<std::unique_ptr<HullShape>> others;
    for (int k = 0; k < 8; ++k) {
        // Steps of 0.785 radians, about 45 degrees, spread the eight hulls round a circle. Each
        // centre is about 1.63 from the origin, less than the two nominal radii of 1 together, so
        // the shapes are placed to overlap.
        float t = 0.785f * float(k);
        others.push_back(std::make_unique<HullShape>(
            rockPoints(CVector(1.6f * std::cos(t), 0.3f, 1.6f * std::sin(t)), 1.0f, 50 + k)));
    }
    CCollisionInfo q;
    loadHull(q, a.hull());
    runContactQueries(state, q, [&](size_t k) { return q.penetrateConvexHull(others[k]->hull()); });
}
BENCHMARK(BM_HullAgainstHull);

void BM_BoxAgainstHull(benchmark::State& state) {
    HullShape a(rockPoints(CVector(0, 0, 0), 1.0f, 1));
    std::vector<SCollisionBox> boxes;
    std::mt19937 rng(5);
    for (int k = 0; k < 8; ++k) {
        float t = 0.785f * float(k);
        CVector axes[3];
        randomAxes(rng, axes);
        SCollisionBox b;
        for (int r = 0; r < 3; ++r) {
            // Half of the cases are axis-aligned and half turned at random. Axes are drawn for the
            // aligned ones too, so the random sequence does not depend on where this split lies.
            b.rows[r].axis = k < 4 ? kAxes[r] : axes[r];
            b.rows[r].half = 0.5f;
        }
        b.centre = CVector(1.2f * std::cos(t), 0.2f, 1.2f * std::sin(t));
        boxes.push_back(b);
    }
    CCollisionInfo q;
    loadHull(q, a.hull());
    runContactQueries(state, q, [&](size_t k) { return q.penetrateBox(boxes[k]); });
}
BENCHMARK(BM_BoxAgainstHull);

void BM_GjkPenetrateBoxes(benchmark::State& state) {
    const float half[3] = {0.5f, 0.4f, 0.3f};
    std::mt19937 rng(3);
    CVector axes[3];
    randomAxes(rng, axes);
    PointMesh a(boxPoints(CVector(0, 0, 0), kAxes, half));
    PointMesh b(boxPoints(CVector(0.6f, 0.3f, 0.1f), axes, half));
    int64_t hits = 0;
    for (auto _ : state) {
        // The solver and the vector are made anew each iteration, so no query starts from the
        // result of the one before. The vector begins as the offset between the two box centres.
        CCollide_GJK gjk;
        CVector v(0.6f, 0.3f, 0.1f), pa, pb;
        hits += gjk.penetrate(&v.x, &pa.x, &pb.x, a.get(), b.get());
        benchmark::DoNotOptimize(v);
    }
    reportContacts(state, hits);
}
BENCHMARK(BM_GjkPenetrateBoxes);

} // namespace
BENCHMARK_MAIN();
