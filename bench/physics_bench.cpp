// The world step per simulated frame (two 1/60 s sub-steps: collision pass, contact processing,
// islands, solver, sleep) on two standard scenes: 8 stacks of 10 unit shapes on a static ground
// box, and a hanging chain of 20 bodies joined point to point. Sleep is held off so every frame
// does the full work. The stacks are of spheres while the box-box generator is not in this tree.
#include "engine/math/vector.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/float3.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics.h"
#include "tests/support/physics_scene.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// A two-body ball joint (the chain's link): three linear rows keeping the anchors together.
struct SBallLink : dxJoint {
    float anchor1[4]; // body frames
    float anchor2[4];
};

void linkInfo1(dxJoint*, dxJoint::Info1* info) {
    info->m = 3;
    info->nub = 3;
}

void worldArm(const dxBody* b, const float* a, float* out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = b->R[4 * i] * a[0] + b->R[4 * i + 1] * a[1] + b->R[4 * i + 2] * a[2];
    }
}

void linkInfo2(dxJoint* j, dxJoint::Info2* info) {
    SBallLink* l = static_cast<SBallLink*>(j);
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    float r1[3], r2[3] = {0, 0, 0};
    worldArm(b1, l->anchor1, r1);
    if (b2) {
        worldArm(b2, l->anchor2, r2);
    }
    const int s = info->rowskip;
    for (int i = 0; i < 3; ++i) {
        const float e[3] = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
        float t[3];
        info->J1l[i * s + i] = 1.0f;
        cross3(r1, e, t);
        for (int k = 0; k < 3; ++k) {
            info->J1a[i * s + k] = t[k];
        }
        const float target = b2 ? b2->pos[i] + r2[i] : l->anchor2[i];
        if (b2) {
            info->J2l[i * s + i] = -1.0f;
            cross3(r2, e, t);
            for (int k = 0; k < 3; ++k) {
                info->J2a[i * s + k] = -t[k];
            }
        }
        info->c[i] = info->fps * info->erp * (target - (b1->pos[i] + r1[i]));
    }
}

const dxJointVtable kBallLinkVtable = {int(sizeof(SBallLink)), nullptr, linkInfo1, linkInfo2, 1};

// Keeps every body awake, as a scene that never rests would.
void holdAwake(const std::vector<dxBody*>& bodies) {
    for (dxBody* b : bodies) {
        BodyEnable(b);
        b->autoDisableTimer = 1.0f;
    }
}

void BM_WorldStepStacks(benchmark::State& state) {
    CPhysicsScene scene;
    dxGeom* ground = CreateBox(gPhysics->mSpace, 40.0f, 1.0f, 40.0f);
    GeomSetPosition(ground, 0, -0.5f, 0);
    std::vector<dxBody*> bodies;
    Mass m;
    MassSetSphereTotal(&m, 1.0f, 0.5f);
    for (int s = 0; s < 8; ++s) {
        for (int i = 0; i < 10; ++i) {
            bodies.push_back(scene.body(CreateSphere(gPhysics->mSpace, 0.5f), float(s % 4) * 3.0f, 0.5f + float(i),
                                        float(s / 4) * 3.0f, m));
        }
    }
    for (int f = 0; f < 30; ++f) { // settle
        gPhysics->process(1.0f / 30.0f, 2);
    }
    for (auto _ : state) {
        holdAwake(bodies);
        gPhysics->process(1.0f / 30.0f, 2);
    }
    float lowestTop = 1e9f;
    for (int s = 0; s < 8; ++s) {
        lowestTop = std::min(lowestTop, bodies[s * 10 + 9]->pos[1]);
    }
    state.counters["top_y"] = lowestTop; // 9.5 while every stack stands
}

void BM_WorldStepPendulumChain(benchmark::State& state) {
    CPhysicsScene scene;
    std::vector<dxBody*> bodies;
    Mass m;
    MassSetBoxTotal(&m, 1.0f, 0.2f, 1.0f, 0.2f);
    for (int i = 0; i < 20; ++i) {
        // Links laid out sideways from the pivot, so the chain swings down.
        dxBody* b = scene.body(CreateBox(gPhysics->mSpace, 1.0f, 0.2f, 0.2f), 0.5f + float(i), 20.0f, 0.0f, m);
        SBallLink* j = static_cast<SBallLink*>(createJoint(gPhysics->mWorld, nullptr, &kBallLinkVtable));
        j->anchor1[0] = -0.5f;
        if (i == 0) {
            JointAttach(j, b, nullptr);
            j->anchor2[1] = 20.0f; // the world pivot
        } else {
            JointAttach(j, b, bodies.back());
            j->anchor2[0] = 0.5f;
        }
        bodies.push_back(b);
    }
    for (auto _ : state) {
        holdAwake(bodies);
        gPhysics->process(1.0f / 30.0f, 2);
    }
    state.counters["end_y"] = bodies.back()->pos[1];
    // The scene's end takes the bodies and the joints (made without a group) with the world.
}

} // namespace

BENCHMARK(BM_WorldStepStacks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepPendulumChain)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
