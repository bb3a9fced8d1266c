// Queries against a patch of terrain triangles as the level's tree leaves hand them over: rays
// and moving spheres through the list entry point, rigid spheres through the rigid-body list
// form with a 12-contact budget, and the oriented box as a still, a falling and a sinking mesh.
#include "engine/collision/collide_main.h"
#include "tests/support/collision_shapes.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kBudget = 12;

float surfaceHeight(float x, float z) {
    return 0.3f * std::sin(0.7f * x) * std::cos(0.5f * z);
}

// 16 x 16 cells of one foot over x, z in [-8, 8], gently rolling.
std::vector<SCollisionTri> rollingPatch() {
    std::vector<SCollisionTri> patch = gridFloor(-8.0f, 0.0f, -8.0f, 16, 1.0f, kTriAllFlags);
    for (SCollisionTri& t : patch) {
        for (int k = 0; k < 3; ++k) {
            CVector& v = t.vertex(k);
            v.y = surfaceHeight(v.x, v.z);
        }
        t.computeNormal();
    }
    return patch;
}

// A point over the patch's inner part, at height y above its surface.
CVector over(std::mt19937& rng, float y) {
    std::uniform_real_distribution<float> u(-6.0f, 6.0f);
    float x = u(rng), z = u(rng);
    return CVector(x, surfaceHeight(x, z) + y, z);
}

void perQuery(benchmark::State& state, const char* name, int64_t total) {
    state.counters[name] = benchmark::Counter(double(total) / double(state.iterations()));
}

CMatrix turned(float heading) {
    CMatrix m;
    m.identity();
    m.m0 = std::cos(heading), m.m2 = std::sin(heading);
    m.m6 = -std::sin(heading), m.m8 = std::cos(heading);
    return m;
}

// Sweep queries, each set up by `setup` from its own random start, through the list entry point.
template <class Setup> void sweepQueries(benchmark::State& state, uint32_t seed, Setup setup) {
    const std::vector<SCollisionTri> patch = rollingPatch();
    CCollisionInfo q;
    std::mt19937 rng(seed);
    int64_t hits = 0;
    for (auto _ : state) {
        setup(q, rng);
        hits += q.intersectTriList(patch.data(), int(patch.size())) ? 1 : 0;
    }
    perQuery(state, "hits/query", hits);
}

void BM_MeshPatchRays(benchmark::State& state) {
    sweepQueries(state, 3, [](CCollisionInfo& q, std::mt19937& rng) {
        CVector s = over(rng, 4.0f);
        q.setupRay(s, s + CVector(0.5f, -8.0f, 0.25f));
    });
}
BENCHMARK(BM_MeshPatchRays);

void BM_MeshPatchMovingSpheres(benchmark::State& state) {
    sweepQueries(state, 4, [](CCollisionInfo& q, std::mt19937& rng) {
        q.setupMovingSphere(over(rng, 1.5f), 0.5f, CVector(0.3f, -3.0f, 0.2f));
    });
}
BENCHMARK(BM_MeshPatchMovingSpheres);

void BM_MeshPatchRigidSpheres(benchmark::State& state) {
    const std::vector<SCollisionTri> patch = rollingPatch();
    CCollisionInfo q;
    SCollisionResult list[kBudget];
    std::mt19937 rng(5);
    int64_t contacts = 0;
    for (auto _ : state) {
        q.setResultList(list, 0, kBudget);
        CVector c = over(rng, 0.3f);
        q.setupSphereODE(&c.x, 0.6f);
        benchmark::DoNotOptimize(q.intersectTriListODE(patch.data(), int(patch.size())));
        contacts += q.resultCount;
    }
    perQuery(state, "contacts/query", contacts);
}
BENCHMARK(BM_MeshPatchRigidSpheres);

// An oriented box of 1 x 0.5 x 1 ft at a random heading, as a still mesh (the one overlap
// result), a falling mesh (the contacts at its landing) or a sinking mesh (its contacts in the
// triangles it sits in).
void boxQuery(benchmark::State& state, ECollisionPrimitiveType kind) {
    const std::vector<SCollisionTri> patch = rollingPatch();
    const CBoundingBox3D local(CVector(-0.5f, -0.25f, -0.5f), CVector(0.5f, 0.25f, 0.5f));
    CCollisionInfo q;
    SCollisionResult list[kBudget];
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> heading(0.0f, 6.2831855f);
    const bool falls = kind == eCollisionPrimitiveMovingMesh;
    int64_t results = 0;
    for (auto _ : state) {
        q.setResultList(list, 0, kBudget);
        CVector at = over(rng, falls ? 1.5f : 0.3f);
        q.setupOrientedBox(local, at, turned(heading(rng)), falls ? CVector(0.2f, -3.0f, 0.1f) : CVector(0, 0, 0));
        if (kind == eCollisionPrimitivePenetratingMesh) {
            q.setPrimitiveType(kind);
        }
        benchmark::DoNotOptimize(q.intersectTriList(patch.data(), int(patch.size())));
        results += q.resultCount;
    }
    perQuery(state, "results/query", results);
}

void BM_MeshPatchStillBox(benchmark::State& state) {
    boxQuery(state, eCollisionPrimitiveStaticMesh);
}
BENCHMARK(BM_MeshPatchStillBox);

void BM_MeshPatchFallingBox(benchmark::State& state) {
    boxQuery(state, eCollisionPrimitiveMovingMesh);
}
BENCHMARK(BM_MeshPatchFallingBox);

void BM_MeshPatchSinkingBox(benchmark::State& state) {
    boxQuery(state, eCollisionPrimitivePenetratingMesh);
}
BENCHMARK(BM_MeshPatchSinkingBox);

} // namespace

BENCHMARK_MAIN();
