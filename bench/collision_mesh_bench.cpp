// Queries against triangle meshes. A patch of terrain triangles as the level's tree leaves hand
// them over: rays and moving spheres through the list entry point, rigid spheres through the
// rigid-body list form with a 12-contact budget, and the oriented box as a still, a falling and a
// sinking mesh. And rays, spheres and moving spheres through the level set's world collision on a
// generated level of 50,048 triangles. Each beside Bullet (where it is installed) posing the same
// queries against the same triangles, the patch as a list, the level in Bullet's triangle tree:
// rays one-sided as ours, sweeps to the nearest hit, contact queries reporting every contact
// (Bullet makes no difference between the still and the sinking box: one contact query).
#include "engine/collision/collide_main.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "tests/support/collision_shapes.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#ifdef VELBIN_HAVE_BULLET
#include "bench/bullet_peer.h"
#endif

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

#ifdef VELBIN_HAVE_BULLET

// ---- Bullet on the same patch ------------------------------------------------------------------

std::vector<btVector3> corners(const std::vector<SCollisionTri>& tris) {
    std::vector<btVector3> out;
    for (const SCollisionTri& t : tris) {
        out.push_back(toBullet(t.V0));
        out.push_back(toBullet(t.V1));
        out.push_back(toBullet(t.V2));
    }
    return out;
}

// The patch as a list of triangles, as ours, in a collision world of its own for the contact
// queries.
struct SBulletPatch {
    SBulletMesh mesh{corners(rollingPatch()), false};
    SBulletCollisionWorld bullet;
    SBulletPatch() { bullet.world.addCollisionObject(&mesh.object); }
    ~SBulletPatch() { bullet.world.removeCollisionObject(&mesh.object); }
};

btTransform placed(const CVector& at) {
    return btTransform(btMatrix3x3::getIdentity(), toBullet(at));
}

void BM_BulletPatchRays(benchmark::State& state) {
    SBulletPatch patch;
    std::mt19937 rng(3);
    int64_t hits = 0;
    for (auto _ : state) {
        CVector s = over(rng, 4.0f);
        const btVector3 from = toBullet(s), to = toBullet(s + CVector(0.5f, -8.0f, 0.25f));
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        result.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                        btTransform(btMatrix3x3::getIdentity(), to), &patch.mesh.object,
                                        patch.mesh.shape.get(), patch.mesh.object.getWorldTransform(), result);
        hits += result.hasHit() ? 1 : 0;
    }
    perQuery(state, "hits/query", hits);
}
BENCHMARK(BM_BulletPatchRays);

// A convex shape swept from `at` by `move` to the nearest hit on the patch.
bool bulletSweep(SBulletPatch& patch, btConvexShape& shape, const btMatrix3x3& turn, const CVector& at,
                 const CVector& move) {
    const btTransform from(turn, toBullet(at)), to(turn, toBullet(at + move));
    btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
    btCollisionWorld::objectQuerySingle(&shape, from, to, &patch.mesh.object, patch.mesh.shape.get(),
                                        patch.mesh.object.getWorldTransform(), result, 0.0f);
    return result.hasHit();
}

void BM_BulletPatchMovingSpheres(benchmark::State& state) {
    SBulletPatch patch;
    btSphereShape ball(0.5f);
    std::mt19937 rng(4);
    int64_t hits = 0;
    for (auto _ : state) {
        hits +=
            bulletSweep(patch, ball, btMatrix3x3::getIdentity(), over(rng, 1.5f), CVector(0.3f, -3.0f, 0.2f)) ? 1 : 0;
    }
    perQuery(state, "hits/query", hits);
}
BENCHMARK(BM_BulletPatchMovingSpheres);

void BM_BulletPatchRigidSpheres(benchmark::State& state) {
    SBulletPatch patch;
    btSphereShape ball(0.6f);
    btCollisionObject body;
    body.setCollisionShape(&ball);
    std::mt19937 rng(5);
    int64_t contacts = 0;
    for (auto _ : state) {
        body.setWorldTransform(placed(over(rng, 0.3f)));
        SBulletContactCount count;
        patch.bullet.world.contactPairTest(&body, &patch.mesh.object, count);
        contacts += count.count;
    }
    perQuery(state, "contacts/query", contacts);
}
BENCHMARK(BM_BulletPatchRigidSpheres);

btMatrix3x3 bulletTurned(float heading) {
    const float c = std::cos(heading), s = std::sin(heading);
    return btMatrix3x3(c, 0, s, 0, 1, 0, -s, 0, c);
}

// The same box: swept to the nearest hit when it falls, its contacts with the patch otherwise.
void bulletBoxQuery(benchmark::State& state, bool falls) {
    SBulletPatch patch;
    btBoxShape box(btVector3(0.5f, 0.25f, 0.5f));
    btCollisionObject body;
    body.setCollisionShape(&box);
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> heading(0.0f, 6.2831855f);
    int64_t results = 0;
    for (auto _ : state) {
        CVector at = over(rng, falls ? 1.5f : 0.3f);
        const btMatrix3x3 turn = bulletTurned(heading(rng));
        if (falls) {
            results += bulletSweep(patch, box, turn, at, CVector(0.2f, -3.0f, 0.1f)) ? 1 : 0;
        } else {
            body.setWorldTransform(btTransform(turn, toBullet(at)));
            SBulletContactCount count;
            patch.bullet.world.contactPairTest(&body, &patch.mesh.object, count);
            results += count.count;
        }
    }
    perQuery(state, "results/query", results);
}

void BM_BulletPatchStillBox(benchmark::State& state) {
    bulletBoxQuery(state, false);
}
BENCHMARK(BM_BulletPatchStillBox);

void BM_BulletPatchFallingBox(benchmark::State& state) {
    bulletBoxQuery(state, true);
}
BENCHMARK(BM_BulletPatchFallingBox);

#endif

// ---- World collision on a generated level ------------------------------------------------------

// 8 by 8 rooms of 30 ft, 770 clutter triangles each: 64 × 782 = 50,048 triangles.
struct SBenchLevel {
    CTempDisc disc;
    std::vector<SCollisionTri> all;
    std::vector<CVector> starts, ends;
    std::vector<float> radii;

    SBenchLevel() {
        SLevelSetDesc d = generatedLevel(8, 8, 30.0f, 770, 2024);
        disc.add("sets/bench.bst", writeLevelSet(d));
        disc.mount();
        String error;
        CStrList messages;
        if (!gPortalSet->load("bench", error, messages)) {
            std::abort();
        }
        for (const SSetTriangle& t : allTriangles(d)) {
            SCollisionTri c;
            c.V0 = t.a;
            c.V1 = t.b;
            c.V2 = t.c;
            c.flags = t.features;
            if (c.computeNormal()) {
                all.push_back(c);
            }
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int i = 0; i < 1024; ++i) {
            CVector s(0.5f + 239 * u(rng), 0.5f + 11 * u(rng), 0.5f + 239 * u(rng));
            CVector dir(u(rng) * 2 - 1, u(rng) * 2 - 1, u(rng) * 2 - 1);
            dir.normalize();
            starts.push_back(s);
            ends.push_back(s + dir * 40.0f);
            radii.push_back(0.25f + 1.0f * u(rng));
        }
    }
};

SBenchLevel& benchLevel() {
    static SBenchLevel level;
    return level;
}

void BM_WorldRay(benchmark::State& state) {
    SBenchLevel& L = benchLevel();
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        CCollisionInfo q;
        q.setupRay(L.starts[i & 1023], L.ends[i & 1023]);
        hits += gPortalSet->collisionDetection(q) ? 1 : 0;
        ++i;
    }
    perQuery(state, "hits/query", hits);
}
BENCHMARK(BM_WorldRay);

// The same rays against every triangle of the level: what the trees save.
void BM_WorldRayEveryTriangle(benchmark::State& state) {
    SBenchLevel& L = benchLevel();
    size_t i = 0;
    for (auto _ : state) {
        CCollisionInfo q;
        q.setupRay(L.starts[i & 1023], L.ends[i & 1023]);
        benchmark::DoNotOptimize(q.intersectTriList(L.all.data(), int(L.all.size())));
        ++i;
    }
}
BENCHMARK(BM_WorldRayEveryTriangle);

void BM_WorldSphere(benchmark::State& state) {
    SBenchLevel& L = benchLevel();
    SCollisionResult results[12];
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        CCollisionInfo q;
        q.setResultList(results, 0, 12);
        q.setupSphere(L.starts[i & 1023], L.radii[i & 1023]);
        hits += gPortalSet->collisionDetection(q) ? 1 : 0;
        ++i;
    }
    perQuery(state, "hits/query", hits);
}
BENCHMARK(BM_WorldSphere);

void BM_WorldMovingSphere(benchmark::State& state) {
    SBenchLevel& L = benchLevel();
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        CCollisionInfo q;
        size_t k = i & 1023;
        q.setupMovingSphere(L.starts[k], L.radii[k] * 0.5f, (L.ends[k] - L.starts[k]) * 0.25f);
        hits += gPortalSet->collisionDetection(q) ? 1 : 0;
        ++i;
    }
    perQuery(state, "hits/query", hits);
}
BENCHMARK(BM_WorldMovingSphere);

#ifdef VELBIN_HAVE_BULLET

// The level's triangles as one static mesh in a Bullet collision world, queried through it.
struct SBulletLevel {
    SBulletMesh mesh{corners(benchLevel().all), true};
    SBulletCollisionWorld bullet;
    SBulletLevel() {
        bullet.world.addCollisionObject(&mesh.object);
        bullet.world.updateAabbs();
    }
};

SBulletLevel& bulletLevel() {
    static SBulletLevel level;
    return level;
}

void BM_BulletWorldRay(benchmark::State& state) {
    SBenchLevel& L = benchLevel();
    SBulletLevel& B = bulletLevel();
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const btVector3 from = toBullet(L.starts[i & 1023]), to = toBullet(L.ends[i & 1023]);
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        result.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        B.bullet.world.rayTest(from, to, result);
        hits += result.hasHit() ? 1 : 0;
        ++i;
    }
    perQuery(state, "hits/query", hits);
}
BENCHMARK(BM_BulletWorldRay);

void BM_BulletWorldSphere(benchmark::State& state) {
    SBenchLevel& L = benchLevel();
    SBulletLevel& B = bulletLevel();
    btSphereShape ball(1.0f);
    btCollisionObject body;
    body.setCollisionShape(&ball);
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        ball.setUnscaledRadius(L.radii[i & 1023]);
        body.setWorldTransform(placed(L.starts[i & 1023]));
        SBulletContactCount count;
        B.bullet.world.contactTest(&body, count);
        hits += count.count > 0 ? 1 : 0;
        ++i;
    }
    perQuery(state, "hits/query", hits);
}
BENCHMARK(BM_BulletWorldSphere);

void BM_BulletWorldMovingSphere(benchmark::State& state) {
    SBenchLevel& L = benchLevel();
    SBulletLevel& B = bulletLevel();
    btSphereShape ball(1.0f);
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        size_t k = i & 1023;
        ball.setUnscaledRadius(L.radii[k] * 0.5f);
        const btTransform from = placed(L.starts[k]), to = placed(L.starts[k] + (L.ends[k] - L.starts[k]) * 0.25f);
        btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
        B.bullet.world.convexSweepTest(&ball, from, to, result);
        hits += result.hasHit() ? 1 : 0;
        ++i;
    }
    perQuery(state, "hits/query", hits);
}
BENCHMARK(BM_BulletWorldMovingSphere);

#endif

} // namespace

BENCHMARK_MAIN();
