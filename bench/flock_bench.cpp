// The bosses' flocks each frame: the ape's 35-plane swarm with its capsule set and 17 crashing
// planes in the air, and a 128-bat swarm looping over the tower with the shape-stealing check;
// against the goal of 1 ms each of the console's 16.7-ms frame. No peer does this work; the
// times stand alone.
#include "engine/entity/actor.h"
#include "engine/entity/entity_class_registry.h"
#include "engine/files/strings/kstring.h"
#include "engine/math/bbox.h"
#include "engine/math/random.h"
#include "engine/runtime/game.h"
#include "engine/runtime/game_base.h"
#include "game/bosses/boss_classes.h"
#include "game/core/core_classes.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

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

} // namespace

BENCHMARK_MAIN();
