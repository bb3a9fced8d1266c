// The box-box and capsule-box contact generators over a fixed set of random overlapping
// poses, called through their collider-table entries with the world's budget of 5: time per
// call and contacts per call.
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/collision_std.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kPoses = 1024;
constexpr int kBudget = 5;

void randomPose(std::mt19937& rng, dxGeom* g, float reach) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    float q[4] = {u(rng), u(rng), u(rng), u(rng)};
    Normalize4(q);
    float R[12];
    dRSetIdentity(R);
    dQtoR(q, R);
    GeomSetRotation(g, R);
    GeomSetPosition(g, reach * u(rng), reach * u(rng), reach * u(rng));
}

struct SPair {
    dxGeom* a;
    dxGeom* b;
};

// Pairs that touch: random poses of the first geom about the second, kept when they make
// contact, so that every call does the whole work.
template <class MakeFirst> std::vector<SPair> touchingPairs(MakeFirst makeFirst, dxGeom* (*makeSecond)(), float reach) {
    std::mt19937 rng(1234);
    std::vector<SPair> pairs;
    ContactGeom c[16];
    while (int(pairs.size()) < kPoses) {
        dxGeom* a = makeFirst();
        dxGeom* b = makeSecond();
        randomPose(rng, a, reach);
        randomPose(rng, b, 0.0f);
        if (Collide(a, b, kBudget, c, sizeof(ContactGeom)) > 0) {
            pairs.push_back({a, b});
        } else {
            GeomDestroy(a);
            GeomDestroy(b);
        }
    }
    return pairs;
}

void release(std::vector<SPair>& pairs) {
    for (SPair& p : pairs) {
        GeomDestroy(p.a);
        GeomDestroy(p.b);
    }
}

void run(benchmark::State& state, std::vector<SPair>& pairs,
         int (*collider)(dxGeom*, dxGeom*, int, ContactGeom*, int)) {
    ContactGeom c[16];
    size_t i = 0;
    long contacts = 0;
    for (auto _ : state) {
        const SPair& p = pairs[i++ & (kPoses - 1)];
        const int n = collider(p.a, p.b, kBudget, c, sizeof(ContactGeom));
        contacts += n;
        benchmark::DoNotOptimize(c);
    }
    state.counters["contacts_per_call"] = double(contacts) / double(state.iterations());
    release(pairs);
}

dxGeom* unitBox() {
    return CreateBox(nullptr, 1.0f, 1.0f, 1.0f);
}

void BM_CollideBoxBox(benchmark::State& state) {
    std::mt19937 sizes(99);
    std::uniform_real_distribution<float> side(0.3f, 2.0f);
    std::vector<SPair> pairs =
        touchingPairs([&] { return CreateBox(nullptr, side(sizes), side(sizes), side(sizes)); }, unitBox, 1.2f);
    run(state, pairs, CollideBoxBox);
}
BENCHMARK(BM_CollideBoxBox);

void BM_CollideCapsuleBox(benchmark::State& state) {
    std::mt19937 sizes(77);
    std::uniform_real_distribution<float> radius(0.1f, 0.6f), length(0.2f, 2.0f);
    std::vector<SPair> pairs =
        touchingPairs([&] { return CreateCapsule(nullptr, radius(sizes), length(sizes)); }, unitBox, 1.4f);
    run(state, pairs, CollideCapsuleBox);
}
BENCHMARK(BM_CollideCapsuleBox);

} // namespace

BENCHMARK_MAIN();
