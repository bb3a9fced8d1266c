// Actor collision kernels over a field of actors: every query is offered to each of 64 actors
// laid out on a grid with random headings, as a world query over the actors near it would. Rays
// and still spheres against the actors' bounding boxes, and against a model collision mesh (a
// 192-triangle ball of 1.5 ft) carried by each actor.
#include "engine/actors/actor.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/model_cache.h"
#include "engine/render/model_instance.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

class CFieldActor : public CActor {};

constexpr int kGrid = 8;         // 8 x 8 actors
constexpr float kSpacing = 6.0f; // feet between neighbours
constexpr int kStacks = 8;
constexpr int kSlices = 12;
constexpr float kBallRadius = 1.5f;

// A ball of kStacks x kSlices quads around (0, 1.5, 0), wound outward.
SCollisionMeshDesc ballMesh() {
    SCollisionMeshDesc c;
    for (int i = 0; i <= kStacks; ++i) {
        const float phi = 3.14159265f * float(i) / float(kStacks);
        for (int j = 0; j < kSlices; ++j) {
            const float theta = 6.28318531f * float(j) / float(kSlices);
            c.vertices.push_back(kBallRadius * std::sin(phi) * std::cos(theta));
            c.vertices.push_back(kBallRadius + kBallRadius * std::cos(phi));
            c.vertices.push_back(kBallRadius * std::sin(phi) * std::sin(theta));
        }
    }
    for (int i = 0; i < kStacks; ++i) {
        for (int j = 0; j < kSlices; ++j) {
            const uint16_t a = uint16_t(i * kSlices + j);
            const uint16_t b = uint16_t(i * kSlices + (j + 1) % kSlices);
            const uint16_t d = uint16_t((i + 1) * kSlices + j);
            const uint16_t e = uint16_t((i + 1) * kSlices + (j + 1) % kSlices);
            c.triangles.insert(c.triangles.end(), {a, b, e, a, e, d});
        }
    }
    c.triangleBytes.assign(c.triangles.size() / 3, 0x3f);
    return c;
}

// The field, its model and the disc the model is read from, made once.
struct SField {
    std::unique_ptr<CTempDisc> disc;
    CModelInstance model;
    std::vector<std::unique_ptr<CFieldActor>> actors;

    SField() {
        if (!gScratchMemory) {
            initScratchMemory();
        }
        disc = std::make_unique<CTempDisc>();
        SModelDesc ball;
        ball.parts = {quadPart("Body", -1, 0, 0, 1, 1, 2)};
        ball.collisionMeshes = {{"ball", ballMesh()}};
        disc->add("models/ball.smb", writeModelFile(ball));
        disc->mount();
        CModelCache::init();
        model.setModelName("ball.smf");
        CStrList warnings;
        String error;
        model.cache(error, warnings, false);
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> heading(-3.14159f, 3.14159f);
        for (int i = 0; i < kGrid * kGrid; ++i) {
            actors.push_back(std::make_unique<CFieldActor>());
            CFieldActor* a = actors.back().get();
            a->setBoundingBox(CBoundingBox3D(CVector(-1.5f, 0.0f, -1.0f), CVector(1.5f, 3.0f, 1.0f)));
            const CVector at(float(i % kGrid) * kSpacing, 0.0f, float(i / kGrid) * kSpacing);
            const CEulerAngles turn(0.0f, heading(rng), 0.0f);
            a->setPosEulerAngles(&at, &turn);
        }
    }
};

SField& field() {
    static SField* theField = new SField; // lives for the run: the model cache keeps its model
    return *theField;
}

CVector randomInField(std::mt19937& rng, float yLo, float yHi) {
    std::uniform_real_distribution<float> u(-3.0f, float(kGrid - 1) * kSpacing + 3.0f);
    std::uniform_real_distribution<float> y(yLo, yHi);
    const float x = u(rng);
    const float h = y(rng);
    const float z = u(rng);
    return CVector(x, h, z);
}

enum class EKernel { box, mesh };

// Each query against every actor of the field through the chosen kernel.
template <class Setup> void fieldQueries(benchmark::State& state, EKernel kernel, uint32_t seed, Setup setup) {
    SField& f = field();
    std::mt19937 rng(seed);
    CCollisionInfo q;
    int64_t hits = 0;
    for (auto _ : state) {
        setup(q, rng);
        for (const auto& a : f.actors) {
            const bool hit = kernel == EKernel::box ? a->collideWithMyBoundingBox(q)
                                                    : a->collideWithMyModelCollisionMeshes(q, f.model);
            hits += hit ? 1 : 0;
        }
    }
    state.counters["hits/query"] = benchmark::Counter(double(hits) / double(state.iterations()));
    state.counters["actors/query"] = double(f.actors.size());
}

void rayAcross(CCollisionInfo& q, std::mt19937& rng) {
    const CVector s = randomInField(rng, 0.5f, 2.5f);
    const CVector e = randomInField(rng, 0.5f, 2.5f);
    q.setupRay(s, e);
}

void sphereAt(CCollisionInfo& q, std::mt19937& rng) {
    q.setupSphere(randomInField(rng, 0.5f, 2.5f), 0.75f);
}

void BM_ActorBoxRays(benchmark::State& state) {
    fieldQueries(state, EKernel::box, 5, rayAcross);
}
BENCHMARK(BM_ActorBoxRays);

void BM_ActorBoxSpheres(benchmark::State& state) {
    fieldQueries(state, EKernel::box, 6, sphereAt);
}
BENCHMARK(BM_ActorBoxSpheres);

void BM_ActorModelMeshRays(benchmark::State& state) {
    fieldQueries(state, EKernel::mesh, 7, rayAcross);
}
BENCHMARK(BM_ActorModelMeshRays);

void BM_ActorModelMeshSpheres(benchmark::State& state) {
    fieldQueries(state, EKernel::mesh, 8, sphereAt);
}
BENCHMARK(BM_ActorModelMeshSpheres);

} // namespace

BENCHMARK_MAIN();
