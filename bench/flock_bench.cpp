// The bosses' flocks each frame: the ape's 35-plane swarm with its capsule set and 17 crashing
// planes in the air, and a 128-bat swarm looping over the tower with the shape-stealing check;
// against the goal of 1 ms each of the console's 16.7-ms frame. These times stand alone. A bare
// flock of 128 boids with its attractor and 16 collision spheres stands beside a plain all-pairs
// boid loop over the same boids (cohesion, separation, alignment): the goal is within 1.5x of the
// loop and under 1 ms.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "game/bosses/boss_classes.h"
#include "game/bosses/flock.h"
#include "game/core/core_classes.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const CBoundingBox3D kBoidBox(CVector(-1.0f, -0.5f, -1.0f), CVector(1.0f, 0.5f, 1.0f));

CActor* place(const char* className, const char* name) {
    String error;
    auto* actor = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
    if (!actor) {
        std::fprintf(stderr, "%s: %s\n", className, static_cast<const char*>(error));
        std::abort();
    }
    std::snprintf(actor->name, sizeof(actor->name), "%s", name);
    gGameBase->addActorToList(actor);
    return actor;
}

struct SWorld {
    SWorld() {
        gGameBase = gGame;
        gRandomNumber = 12345;
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        VelbinActor::initClass(&gActorClassRegistry);
        VelbinFlockActor::initClass(&gActorClassRegistry);
        VelbinRavoDevi::initClass(&gActorClassRegistry);
        VelbinVampireMonster::initClass(&gActorClassRegistry);
    }
    ~SWorld() {
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
    }
};

// The planes circle a 120-foot box around the ape; the capsules stand as on a posed ape; the
// crashing planes fall far below the swarm so that none chains into another.
void BM_ApeSwarmFrame(benchmark::State& state) {
    SWorld world;
    auto* ape = static_cast<VelbinRavoDevi*>(place("VelbinRavoDevi", "RavoDevi0"));
    ape->mFlock.mBoundingVol = CVector(120.0f, 40.0f, 120.0f);
    ape->mFlockOffset = CVector(0.0f, 40.0f, 0.0f);
    ape->mFlock.finalizeInit(ape, ape->pos + ape->mFlockOffset, VelbinRavoDevi::kNumPlanes, kBoidBox);
    ape->mFlock.mOrientToVel = true;
    ape->mFlock.mBoidsAreHammerable = true;
    for (int i = 0; i < VelbinYetiBVH::eColPosCount; ++i) {
        ape->mBVH.getColCap(i).mPosedPos = CVector(float(i % 3) * 10.0f - 10.0f, 20.0f + float(i) * 5.0f, 0.0f);
    }
    auto relaunch = [ape]() {
        for (int i = 0; i < VelbinRavoDevi::kNumCrashingPlanes; ++i) {
            VelbinRavoDevi::CrashingPlane& plane = ape->mPlanes[i];
            if (!plane.mActive) {
                plane.reset();
                plane.mActive = true;
                plane.mPos = CVector(float(i) * 3.0f - 25.0f, -400.0f, 0.0f);
                plane.mAngVel = CVector(1.0f, 4.0f, 2.0f);
                plane.mTimer = float(i) * 0.15f;
            }
        }
    };
    relaunch();
    for (auto _ : state) {
        ape->updateFlock(kFrame);
        ape->mBVH.respondToHammers(nullptr);
        for (VelbinRavoDevi::CrashingPlane& plane : ape->mPlanes) {
            plane.update(ape, kFrame);
        }
        relaunch();
        benchmark::DoNotOptimize(ape->mNextBVHBoid);
    }
    state.counters["planes"] = float(ape->mFlock.getNumAliveBoids());
    state.counters["crashes"] = float(VelbinRavoDevi::kNumCrashingPlanes);
}
BENCHMARK(BM_ApeSwarmFrame)->Unit(benchmark::kMicrosecond);

// 128 bats looping right of the hover point with the stealing check each frame (with no tower
// there is no stack to take: the check stops at the platform, as it does on an unselected one).
void BM_BatSwarmFrame(benchmark::State& state) {
    SWorld world;
    auto* vamp = static_cast<VelbinVampireMonster*>(place("VelbinVampireMonster", "Mordle0"));
    vamp->mNumBats = Flock::kMaxBoids;
    vamp->setupFlock();
    vamp->mFlock.resNBoids(Flock::kMaxBoids);
    vamp->mState = VelbinVampireMonster::eIsBats;
    vamp->mBatMode = 1;
    vamp->mMaxShapesToGrab = VelbinVampireMonster::kMaxCarriedShapes;
    for (auto _ : state) {
        if (vamp->mAttractorState != VelbinVampireMonster::eAttractorLoopRight) {
            vamp->setAttractorState(VelbinVampireMonster::eAttractorLoopRight);
        }
        vamp->mAttractorTime = 1.0f;
        vamp->updateAttractor(kFrame);
        vamp->updateBatFlock(kFrame);
        vamp->forgetDeadCarriers();
        benchmark::DoNotOptimize(vamp->mAttractorPos);
    }
    state.counters["bats"] = float(vamp->mFlock.getNumAliveBoids());
}
BENCHMARK(BM_BatSwarmFrame)->Unit(benchmark::kMicrosecond);

// The bare flock: 128 boids in a 60-ft box, seeing 8 ft, steered as the bats are; an attractor
// circling the box's middle and 16 collision spheres on a ring through the flock, placed again
// each frame as their owners do. Argument 0 runs the classic rules alone (no attractor, no
// spheres), for the like-for-like ratio against the plain loop.
constexpr float kBareBox = 60.0f;
constexpr float kBareSight = 8.0f;
constexpr int kBareSpheres = 16;

void setUpBareFlock(Flock& flock) {
    gRandomNumber = 12345;
    flock.mBoundingVol = CVector(kBareBox, kBareBox, kBareBox);
    flock.mBoidSightDist = kBareSight;
    flock.mCenterOfFlockInfluence = 0.1f;
    flock.mAvoidanceInfluence = 0.4f;
    flock.mFlockVelInfluence = 0.2f;
    flock.mBoundsAvoidanceInfluence = 1.0f;
    flock.mRotVel = 720.0f;
    flock.mInitVel = 25.0f;
    flock.mMaxVel = 40.0f;
    flock.mMinVel = 5.0f;
    flock.finalizeInit(nullptr, CVector(0.0f, 50.0f, 0.0f), Flock::kMaxBoids, kBoidBox);
}

// One frame of the bare flock at time t: the pulls placed again (when on), then the update.
void bareFlockFrame(Flock& flock, float t, bool withPulls) {
    flock.mNumColSpheres = 0;
    if (withPulls) {
        const CVector centre = flock.mPos;
        flock.setSuperAttractor(true, centre + CVector(15.0f * std::cos(t), 0.0f, 15.0f * std::sin(t)), 40.0f, 10.0f,
                                2.0f);
        for (int i = 0; i < kBareSpheres; ++i) {
            const float a = 0.3926991f * float(i);
            flock.addCollisionSphere(centre + CVector(20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a)), 4.0f);
        }
    }
    flock.update(kFrame);
}

void BM_BareFlockFrame(benchmark::State& state) {
    const bool withPulls = state.range(0) != 0;
    const unsigned seed = gRandomNumber;
    auto flock = std::make_unique<Flock>();
    setUpBareFlock(*flock);
    float t = 0.0f;
    for (auto _ : state) {
        t += kFrame;
        bareFlockFrame(*flock, t, withPulls);
        benchmark::DoNotOptimize(flock->mBoids[0].mPos);
    }
    state.counters["boids"] = float(flock->getNumAliveBoids());
    state.counters["spheres"] = float(flock->mNumColSpheres);
    gRandomNumber = seed;
}
BENCHMARK(BM_BareFlockFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The peer: the textbook all-pairs loop over the same 128 boids with the same weights, sight and
// speed limits; each boid sums every other's position and velocity and pushes off those in
// sight, then all move at once.
struct SPlainBoid {
    float p[3];
    float v[3];
};

// Its start is aligned to a cache line: where the linker happened to put it moved its time by a
// quarter between builds that changed only the flock (its loop against the fetch boundaries,
// most likely), and the ratio with it.
__attribute__((aligned(64), noinline)) void plainBoidFrame(std::vector<SPlainBoid>& boids,
                                                           std::vector<SPlainBoid>& next, float dt) {
    const int n = int(boids.size());
    const float half = 0.5f * kBareBox;
    const float sight2 = kBareSight * kBareSight;
    for (int i = 0; i < n; ++i) {
        const SPlainBoid& a = boids[size_t(i)];
        // Every boid is summed, itself too (taken out after): no branch in the pair loop, and
        // its own push is zero.
        float centre[3] = {0.0f, 0.0f, 0.0f};
        float heading[3] = {0.0f, 0.0f, 0.0f};
        float push[3] = {0.0f, 0.0f, 0.0f};
        for (int j = 0; j < n; ++j) {
            const SPlainBoid& b = boids[size_t(j)];
            const float d[3] = {a.p[0] - b.p[0], a.p[1] - b.p[1], a.p[2] - b.p[2]};
            const float near = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < sight2 ? 1.0f : 0.0f;
            for (int k = 0; k < 3; ++k) {
                centre[k] += b.p[k];
                heading[k] += b.v[k];
                push[k] += d[k] * near;
            }
        }
        const float others = 1.0f / float(n - 1);
        SPlainBoid& out = next[size_t(i)];
        for (int k = 0; k < 3; ++k) {
            const float back = a.p[k] < -half ? 1.0f : (a.p[k] > half ? -1.0f : 0.0f);
            const float cohesion = ((centre[k] - a.p[k]) * others - a.p[k]) * 0.1f;
            const float alignment = (heading[k] - a.v[k]) * others * 0.2f;
            out.v[k] = a.v[k] + cohesion + push[k] + alignment + back;
        }
        const float speed = std::sqrt(out.v[0] * out.v[0] + out.v[1] * out.v[1] + out.v[2] * out.v[2]);
        const float limited = speed > 40.0f ? 40.0f : (speed < 5.0f ? 5.0f : speed);
        for (int k = 0; k < 3; ++k) {
            out.v[k] *= speed > 0.0f ? limited / speed : 0.0f;
            out.p[k] = a.p[k] + out.v[k] * dt;
        }
    }
    boids.swap(next);
}

// The plain loop's boids from the bare flock's spawned ones, so both start alike.
std::vector<SPlainBoid> plainBoidsOf(const Flock& flock) {
    std::vector<SPlainBoid> boids(Flock::kMaxBoids);
    for (int i = 0; i < Flock::kMaxBoids; ++i) {
        const Flock::Boid& b = flock.mBoids[i];
        boids[size_t(i)] = {{b.mPos.x, b.mPos.y, b.mPos.z}, {b.mVel.x, b.mVel.y, b.mVel.z}};
    }
    return boids;
}

void BM_PlainBoidLoopFrame(benchmark::State& state) {
    const unsigned seed = gRandomNumber;
    auto flock = std::make_unique<Flock>();
    setUpBareFlock(*flock);
    std::vector<SPlainBoid> boids = plainBoidsOf(*flock);
    std::vector<SPlainBoid> next(boids.size());
    for (auto _ : state) {
        plainBoidFrame(boids, next, kFrame);
        benchmark::DoNotOptimize(boids[0].p[0]);
    }
    state.counters["boids"] = float(boids.size());
    gRandomNumber = seed;
}
BENCHMARK(BM_PlainBoidLoopFrame)->Unit(benchmark::kMicrosecond);

// The two side by side: each iteration times a frame of the flock and a frame of the plain loop
// in turn, so that a machine busy with other work slows both alike and the ratio holds. The
// benchmark's time is the pair's; "ours" and "plain" are each frame's mean in microseconds.
void BM_BareFlockBesidePlainLoop(benchmark::State& state) {
    const bool withPulls = state.range(0) != 0;
    const unsigned seed = gRandomNumber;
    auto flock = std::make_unique<Flock>();
    setUpBareFlock(*flock);
    std::vector<SPlainBoid> boids = plainBoidsOf(*flock);
    std::vector<SPlainBoid> next(boids.size());
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration plain{};
    float t = 0.0f;
    for (auto _ : state) {
        t += kFrame;
        const Clock::time_point start = Clock::now();
        bareFlockFrame(*flock, t, withPulls);
        benchmark::DoNotOptimize(flock->mBoids[0].mPos);
        const Clock::time_point middle = Clock::now();
        plainBoidFrame(boids, next, kFrame);
        benchmark::DoNotOptimize(boids[0].p[0]);
        const Clock::time_point end = Clock::now();
        ours += middle - start;
        plain += end - middle;
    }
    const double frames = double(state.iterations());
    state.counters["ours"] = std::chrono::duration<double, std::micro>(ours).count() / frames;
    state.counters["plain"] = std::chrono::duration<double, std::micro>(plain).count() / frames;
    state.counters["ratio"] = plain.count() > 0 ? double(ours.count()) / double(plain.count()) : 0.0;
    gRandomNumber = seed;
}
BENCHMARK(BM_BareFlockBesidePlainLoop)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
