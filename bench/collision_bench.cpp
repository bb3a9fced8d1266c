// The collision kernels on the hot paths of every query: rays against triangles, moving spheres
// against triangles and spheres, the distance kernels, and the entry points with the capsule,
// box and cylinder kernels against a patch of terrain triangles with a 12-contact budget. The
// world collision on a generated level is in collision_mesh_bench.cpp, beside its peer.
#include "engine/collision/collide_dist.h"
#include "engine/collision/collide_main.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A point in the cube from -extent to extent. The coordinates are drawn in separate declarators,
// which run in order; as constructor arguments their order would be unspecified and a seed could
// give different points.
CVector randomPoint(std::mt19937& rng, float extent) {
    std::uniform_real_distribution<float> u(-extent, extent);
    float x = u(rng), y = u(rng), z = u(rng);
    return CVector(x, y, z);
}

// Random triangles with corners in a cube of half-side 4. The fixed seed repeats the same set on
// each run, and triangles whose normal cannot be computed are thrown away and redrawn, so the
// result has exactly count usable ones.
std::vector<SCollisionTri> soup(int count) {
    std::mt19937 rng(42);
    std::vector<SCollisionTri> tris;
    while (int(tris.size()) < count) {
        SCollisionTri t;
        t.V0 = randomPoint(rng, 4);
        t.V1 = randomPoint(rng, 4);
        t.V2 = randomPoint(rng, 4);
        t.flags = kTriAllFlags;
        if (t.computeNormal()) {
            tris.push_back(t);
        }
    }
    return tris;
}

// One fixed ray against 1,024 triangles in turn, a mix that keeps the kernel from seeing the same
// case each time. The count is a power of two, so masking with 1023 wraps the index: 1024 goes
// back to triangle 0.
void BM_RayIntersectTriangle(benchmark::State& state) {
    std::vector<SCollisionTri> tris = soup(1024);
    CCollisionInfo q;
    size_t i = 0;
    for (auto _ : state) {
        // The query is set up afresh each pass so that no state carries over from the last
        // triangle; its cost is part of the time. The second argument is the ray's end point, not
        // a direction.
        q.setupRay(CVector(0, 8, 0), CVector(0.5f, -8, 0.25f));
        benchmark::DoNotOptimize(q.rayIntersectTriangle(q.ray, tris[i++ & 1023]));
    }
}
BENCHMARK(BM_RayIntersectTriangle);

void BM_SphereSweepTriangle(benchmark::State& state) {
    std::vector<SCollisionTri> tris = soup(1024);
    CCollisionInfo q;
    size_t i = 0;
    for (auto _ : state) {
        q.setupMovingSphere(CVector(0, 5, 0), 0.5f, CVector(0.5f, -10, 0.25f));
        benchmark::DoNotOptimize(q.sphereSweepTriangle(q.sphere, tris[i++ & 1023]));
    }
}
BENCHMARK(BM_SphereSweepTriangle);

// The moving sphere stays the same while the target centre changes, drawn from a cube of half-side
// 6 around its path.
void BM_SphereSweepSphere(benchmark::State& state) {
    std::mt19937 rng(7);
    std::vector<CVector> centres;
    for (int i = 0; i < 1024; ++i) {
        centres.push_back(randomPoint(rng, 6));
    }
    CCollisionInfo q;
    size_t i = 0;
    for (auto _ : state) {
        q.setupMovingSphere(CVector(-8, 0, 0), 0.5f, CVector(16, 0.5f, 0.25f));
        benchmark::DoNotOptimize(q.sphereSweepSphere(q.sphere, centres[i++ & 1023], 1.0f));
    }
}
BENCHMARK(BM_SphereSweepSphere);

void BM_SpherePenetrateTriangle(benchmark::State& state) {
    std::vector<SCollisionTri> tris = soup(1024);
    CCollisionInfo q;
    SCollisionResult list[12];
    size_t i = 0;
    for (auto _ : state) {
        // Hands the result list over again each pass, so contacts do not pile up in its 12 entries
        // across iterations.
        q.setResultList(list, 0, 12);
        const float centre[3] = {0.5f, 0.5f, 0.5f};
        q.setupSphereODE(centre, 2.0f);
        benchmark::DoNotOptimize(q.spherePenetrateTriangleODE(q.sphere, tris[i++ & 1023]));
    }
}
BENCHMARK(BM_SpherePenetrateTriangle);

void BM_DistanceSegmentSegment(benchmark::State& state) {
    std::mt19937 rng(8);
    std::vector<CVector> pts;
    for (int i = 0; i < 4096; ++i) {
        pts.push_back(randomPoint(rng, 5));
    }
    size_t i = 0;
    float s, t;
    for (auto _ : state) {
        // Takes the points in fours, two segments per call. The index is raised first, so the
        // first group starts at 4; the highest start is 4092, whose last point is 4095, and 4096
        // wraps to 0. The size must stay a power of two for this to hold.
        const CVector* p = &pts[(i += 4) & 4095];
        // The kernel takes plain float pointers, so a CVector's x, y and z must lie next to each
        // other in memory.
        benchmark::DoNotOptimize(dt2SGSG(&p[0].x, &p[1].x, &p[2].x, &p[3].x, &s, &t));
    }
}
BENCHMARK(BM_DistanceSegmentSegment);

void BM_DistanceSegmentTriangle(benchmark::State& state) {
    std::vector<SCollisionTri> tris = soup(1024);
    std::mt19937 rng(9);
    std::vector<CVector> pts;
    for (int i = 0; i < 2048; ++i) {
        pts.push_back(randomPoint(rng, 6));
    }
    size_t i = 0;
    float s, t, u;
    for (auto _ : state) {
        // Triangle i goes with points 2i and 2i + 1. Both masks wrap together after 1,024 passes,
        // so the same pairs come round again: pass 1025 uses triangle 1 with points 2 and 3.
        const CVector* p = &pts[(2 * i) & 2047];
        benchmark::DoNotOptimize(dt2TRSG(tris[i & 1023], &p[0].x, &p[1].x, &s, &t, &u));
        ++i;
    }
}
BENCHMARK(BM_DistanceSegmentTriangle);

void BM_DistancePointTriangle(benchmark::State& state) {
    std::vector<SCollisionTri> tris = soup(1024);
    std::mt19937 rng(10);
    std::vector<CVector> pts;
    for (int i = 0; i < 1024; ++i) {
        pts.push_back(randomPoint(rng, 6));
    }
    size_t i = 0;
    float s, t;
    for (auto _ : state) {
        // Stepping by 7, which shares no factor with 1,024, still visits every point once a round
        // but in another order than the triangles: triangle 147 meets point 1029 & 1023 = 5.
        benchmark::DoNotOptimize(dt2TRPT(tris[i & 1023], &pts[(i * 7) & 1023].x, &s, &t));
        ++i;
    }
}
BENCHMARK(BM_DistancePointTriangle);

// The matrix has three rows of four floats, the fourth a filler, as in ODE; here it is the
// identity. Random segments are taken two points at a time against a fixed circle at the origin.
void BM_DistanceSegmentCircle(benchmark::State& state) {
    const float R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::mt19937 rng(11);
    std::vector<CVector> pts;
    for (int i = 0; i < 2048; ++i) {
        pts.push_back(randomPoint(rng, 4));
    }
    const float c[3] = {0, 0, 0};
    size_t i = 0;
    float q[3], u;
    for (auto _ : state) {
        const CVector* p = &pts[(2 * i++) & 2047];
        benchmark::DoNotOptimize(dt2CISG(c, R, 1.5f, &p[0].x, &p[1].x, q, &u));
    }
}
BENCHMARK(BM_DistanceSegmentCircle);

} // namespace

namespace {

// A 16 x 16 patch of gently rolling terrain triangles over x, z in [-8, 8].
std::vector<SCollisionTri> terrainPatch() {
    std::vector<SCollisionTri> tris;
    // Heights stay within 0.3 of zero, which the primitives below are placed against.
    auto height = [](float x, float z) { return 0.3f * std::sin(0.7f * x) * std::cos(0.5f * z); };
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            // Cells are one unit wide, with low corners from -8 to 7, and give 16 x 16 x 2 = 512
            // triangles.
            float x0 = -8.0f + i, z0 = -8.0f + j;
            CVector a(x0, height(x0, z0), z0), b(x0, height(x0, z0 + 1), z0 + 1);
            CVector c(x0 + 1, height(x0 + 1, z0), z0), d(x0 + 1, height(x0 + 1, z0 + 1), z0 + 1);
            SCollisionTri t1, t2;
            // Both triangles share the edge from b to c and are wound so that (V1 - V0) x (V2 -
            // V0) points up. Changing the corner order would turn the surface over.
            t1.V0 = a, t1.V1 = b, t1.V2 = c, t1.flags = kTriAllFlags;
            t2.V0 = c, t2.V1 = b, t2.V2 = d, t2.flags = kTriAllFlags;
            // The result needs no check: seen from above, each triangle covers half a cell, so
            // none is degenerate.
            t1.computeNormal();
            t2.computeNormal();
            tris.push_back(t1);
            tris.push_back(t2);
        }
    }
    return tris;
}

// Turns the running total into an average per query, so the figure does not depend on how many
// iterations were run.
void reportContacts(benchmark::State& state, int64_t contacts) {
    state.counters["contacts/query"] = benchmark::Counter(double(contacts) / double(state.iterations()));
}

// Contact queries against the patch with a 12-entry list; setup puts the primitive in.
template <class Setup> void patchContacts(benchmark::State& state, Setup setup) {
    std::vector<SCollisionTri> patch = terrainPatch();
    CCollisionInfo q;
    SCollisionResult list[12];
    int64_t contacts = 0;
    for (auto _ : state) {
        // The list is renewed before each query, so resultCount covers that query alone. An
        // average near 12 would mean the budget is filling up.
        q.setResultList(list, 0, 12);
        setup(q);
        benchmark::DoNotOptimize(q.intersectTriListODE(patch.data(), int(patch.size())));
        contacts += q.resultCount;
    }
    reportContacts(state, contacts);
}

// The surface under the centre is about 0.06 high, so the centre is some 0.34 above it, well
// within the 0.6 radius, and the sphere cuts into the patch.
void BM_PatchRigidSphere(benchmark::State& state) {
    patchContacts(state, [](CCollisionInfo& q) {
        CVector c(0.3f, 0.4f, 0.2f);
        q.setupSphereODE(&c.x, 0.6f);
    });
}
BENCHMARK(BM_PatchRigidSphere);

void BM_PatchCapsule(benchmark::State& state) {
    // Lying across several cells, its middle just above the surface.
    const float R[12] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0};
    // The matrix takes local z to world x. Capturing by reference is fine here because the matrix
    // outlives the call that uses it.
    patchContacts(state, [&](CCollisionInfo& q) {
        CVector c(0.2f, 0.3f, 0.1f);
        q.setupCapsuleODE(&c.x, R, 3.0f, 0.5f);
    });
}
BENCHMARK(BM_PatchCapsule);

void BM_PatchBox(benchmark::State& state) {
    // Turned about two axes so that its corners, edges and faces all meet the rolling surface.
    const float c = 0.8660254f, s = 0.5f;
    // A turn of -30° about x followed by 30° about y, multiplied out; c and s are the cosine and
    // sine of 30°.
    const float R[12] = {c, -s * s, s * c, 0, 0, c, s, 0, -s, -c * s, c * c, 0};
    const float sides[3] = {1.5f, 1.0f, 2.0f};
    patchContacts(state, [&](CCollisionInfo& q) {
        CVector centre(0.3f, 0.55f, 0.2f);
        q.setupBoxODE(&centre.x, R, sides);
    });
}
BENCHMARK(BM_PatchBox);

void BM_PatchCylinder(benchmark::State& state) {
    // Tilted 30° off upright, its lower cap rim sunk into the surface.
    const float c = 0.8660254f, s = 0.5f;
    // A 30° turn about z, which takes local y to (-0.5, 0.866, 0).
    const float R[12] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0};
    patchContacts(state, [&](CCollisionInfo& q) {
        CVector centre(0.3f, 1.0f, 0.2f);
        q.setupCylinderODE(&centre.x, R, 2.0f, 0.6f);
    });
}
BENCHMARK(BM_PatchCylinder);

// Sweeps against the patch; the share of queries that hit.
template <class Setup> void patchSweeps(benchmark::State& state, Setup setup) {
    std::vector<SCollisionTri> patch = terrainPatch();
    CCollisionInfo q;
    int64_t hits = 0;
    for (auto _ : state) {
        // The two moving shapes below repeat one fixed sweep, so their share of hits should come
        // out as 0 or 1, not in between.
        setup(q);
        hits += q.intersectTriList(patch.data(), int(patch.size())) ? 1 : 0;
    }
    state.counters["hits/query"] = benchmark::Counter(double(hits) / double(state.iterations()));
}

// The lower end starts at y = 2 with radius 0.5, so its underside is at least 1.2 above the
// highest ground and the sweep starts clear of the surface.
void BM_PatchMovingCapsule(benchmark::State& state) {
    patchSweeps(state, [](CCollisionInfo& q) {
        q.setupCapsule(CVector(-1, 2, 0.3f), CVector(1, 2.5f, 0.3f), 0.5f, CVector(0.5f, -3, 0.2f));
    });
}
BENCHMARK(BM_PatchMovingCapsule);

// The lower cap starts at y = 1.5, also 1.2 above the highest possible ground.
void BM_PatchMovingCylinder(benchmark::State& state) {
    patchSweeps(state, [](CCollisionInfo& q) {
        q.setupCylinder(CVector(-0.2f, 1.5f, 0.3f), CVector(-0.2f, 3.0f, 0.3f), 0.5f, CVector(0.5f, -3, 0.2f));
    });
}
BENCHMARK(BM_PatchMovingCylinder);

void BM_PatchRays(benchmark::State& state) {
    std::vector<SCollisionTri> patch = terrainPatch();
    CCollisionInfo q;
    std::mt19937 rng(7);
    int64_t hits = 0;
    for (auto _ : state) {
        // Starts lie within 7 of the middle and the ray moves at most 0.5 sideways, so it ends no
        // further out than 7.5 and stays over the patch. It runs from y = 4 to -4 and so crosses
        // the surface. Drawing the point is part of the measured time.
        CVector s = randomPoint(rng, 7);
        s.y = 4;
        q.setupRay(s, s + CVector(0.5f, -8, 0.25f));
        hits += q.intersectTriList(patch.data(), int(patch.size())) ? 1 : 0;
    }
    state.counters["hits/query"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_PatchRays);

void BM_RayIntersectBox(benchmark::State& state) {
    const CBoundingBox3D box(CVector(-1, -1, -1), CVector(1, 1, 1));
    CCollisionInfo q;
    std::mt19937 rng(9);
    for (auto _ : state) {
        // Ends drawn from a cube four times the box's size give both hits and misses. The two
        // draws are function arguments, whose order C++ leaves open, so start and end may swap
        // between builds; the six random numbers are timed too.
        q.setupRay(randomPoint(rng, 4), randomPoint(rng, 4));
        benchmark::DoNotOptimize(q.intersectBox(box));
    }
}
BENCHMARK(BM_RayIntersectBox);

} // namespace

BENCHMARK_MAIN();
