// The world step per simulated frame (two 1/60 s sub-steps: collision pass, contact processing,
// islands, solver, sleep) on the standard scenes: 8 stacks of 10 unit boxes on a static ground
// box, a pendulum chain of 20 hinged bars, and a chain of 15 capsules joined by limited ball,
// hinge and universal joints with angular motors, dropped on the ground. The world's own
// settings hold: gravity 32 ft/s², ERP 0.5, CFM 1e-5, 10 iterations unless the hop or joint
// rules raise them, the default contact surface (friction 0.82, bounce 0.1) and sleep.
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "tests/support/physics_scene.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// Keeps every body awake, as a scene that never rests would, so every frame does the full work.
void holdAwake(const std::vector<dxBody*>& bodies) {
    for (dxBody* b : bodies) {
        BodyEnable(b);
        b->autoDisableTimer = 1.0f;
    }
}

// Per-frame time with the bodies held awake or left to sleep as they would, at the normal
// fidelity (10 iterations: ten boxes make too few hops to raise it) or the high one (100).
void BM_WorldStepStacks(benchmark::State& state) {
    const bool awake = state.range(0) != 0;
    CPhysicsScene scene;
    scene.groundBox(40.0f);
    const std::vector<dxBody*> bodies = scene.boxStacks(8, 10);
    if (state.range(1) != 0) {
        for (dxBody* b : bodies) {
            BodySetFidelity(b, eSimFidelityHigh);
        }
    }
    for (int f = 0; f < 30; ++f) { // settle
        gPhysics->process(1.0f / 30.0f, 2);
    }
    for (auto _ : state) {
        if (awake) {
            holdAwake(bodies);
        }
        gPhysics->process(1.0f / 30.0f, 2);
    }
    // A stack stands while its top box is still above its bottom one, at its starting height.
    int standing = 0;
    float lowestTop = 1e9f;
    for (int s = 0; s < 8; ++s) {
        const dxBody* top = bodies[s * 10 + 9];
        const dxBody* bottom = bodies[s * 10];
        lowestTop = std::min(lowestTop, top->pos[1]);
        const float dx = top->pos[0] - bottom->pos[0], dz = top->pos[2] - bottom->pos[2];
        standing += (top->pos[1] > 9.4f && std::sqrt(dx * dx + dz * dz) < 0.25f) ? 1 : 0;
    }
    state.counters["stacks_standing"] = standing;
    state.counters["top_y"] = lowestTop; // 9.5 while every stack stands
}

void BM_WorldStepPendulumChain(benchmark::State& state) {
    CPhysicsScene scene;
    const std::vector<dxBody*> bodies = scene.hingedChain(20, 0.0f, 25.0f, 0.0f);
    for (auto _ : state) {
        holdAwake(bodies);
        gPhysics->process(1.0f / 30.0f, 2);
    }
    state.counters["end_y"] = bodies.back()->pos[1];
    // The scene's end takes the bodies and the joints (made without a group) with the world.
}

void BM_WorldStepRagdollChain(benchmark::State& state) {
    CPhysicsScene scene;
    scene.groundBox(40.0f);
    const std::vector<dxBody*> bodies = scene.ragdollChain(15, 0.0f, 2.0f, -7.5f);
    for (auto _ : state) {
        holdAwake(bodies);
        gPhysics->process(1.0f / 30.0f, 2);
    }
    float lowest = 1e9f;
    for (const dxBody* b : bodies) {
        lowest = std::min(lowest, b->pos[1]);
    }
    state.counters["lowest_y"] = lowest; // about the capsule radius, 0.2, once it lies on the ground
}

} // namespace

BENCHMARK(BM_WorldStepStacks)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"held_awake", "high_fidelity"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepPendulumChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepRagdollChain)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
