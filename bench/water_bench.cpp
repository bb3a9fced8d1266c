// The surroundings' frame: a 64 x 64 water volume stepping its waves with two bodies floating
// in it, the level sea's frame with the height queries of floating actors, and a 100-person
// grid crowd walking about a hero; then the three together, whose goal is under 1.5 ms of the
// console's 16.7-ms frame.
#include "engine/characters/ai/medium_people.h"
#include "engine/environment/water_actor.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/water.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/physics/body.h"
#include "engine/render/frame_number.h"
#include "tests/support/crowd_model_writer.h"
#include "tests/support/physics_scene.h"
#include "tests/support/temp_disc.h"
#include "tests/support/water_writer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

namespace {

constexpr float kFrameTime = 1.0f / 30.0f;

// A volume of 64 x 64 cells, 40 ft a side, with two light boxes floating in it.
struct SPool {
    CPhysicsScene scene;
    std::unique_ptr<CWaterActor> volume = std::make_unique<CWaterActor>();
    SPool() {
        std::strcpy(volume->name, "pool");
        volume->pos = CVector(0.0f, 10.0f, 0.0f);
        volume->size = CVector(40.0f, 8.0f, 40.0f);
        volume->maxWaterX = volume->maxWaterZ = 64;
        volume->isReflective = 0;
        String error;
        CStrList warnings;
        volume->setup(error, warnings);
        scene.box(1.0f, -5.0f, 10.0f, 3.0f, 0.001f);
        scene.box(1.0f, 6.0f, 10.2f, -4.0f, 0.0015f);
    }
    void step() {
        volume->lastVisibleFrame = gFrameNumber;
        volume->process(kFrameTime);
    }
};

// The level sea: 60 frames of 64 x 64 heights, and the points floating actors ask about.
struct SSea {
    int32_t savedFlag = gPortalSet->mWaterEnabled;
    CVector probes[32];
    SSea() {
        const std::string bytes = writeWaterAnimation(60, 64, 0.05f);
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        String error;
        gWater.loadBinary(in, error);
        gPortalSet->mWaterEnabled = 1;
        for (int i = 0; i < 32; ++i) {
            probes[i] = CVector(13.7f * float(i) - 200.0f, 0.0f, 7.3f * float(i) - 100.0f);
        }
    }
    ~SSea() {
        gWater.kill();
        gPortalSet->mWaterEnabled = savedFlag;
    }
    void step() {
        gWater.process(kFrameTime);
        float sum = 0.0f;
        for (const CVector& p : probes) {
            float h;
            if (gWater.getHeight(p, &h)) {
                sum += h;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
};

// A hero the crowd mills about.
class CBenchHero : public CActor {};

// 100 people on a 60 x 60 rectangle (20 x 20 cells).
struct SCrowd {
    CTempDisc disc;
    std::unique_ptr<CMediumPeople> crowd = std::make_unique<CMediumPeople>();
    std::unique_ptr<CBenchHero> hero = std::make_unique<CBenchHero>();
    CActor* savedHeroes[2] = {gHeroList[0], gHeroList[1]};
    int savedHeroCount = gHeroCount;
    SCrowd() {
        if (!gScratchMemory) {
            initScratchMemory();
        }
        initSkeletalSystem();
        for (const auto& f : writeCrowdModelFiles(SCrowdModelDesc())) {
            disc.add(f.first, f.second);
        }
        disc.mount();
        gRandomNumber = 99;
        std::strcpy(crowd->name, "crowd");
        crowd->size = CVector(60.0f, 10.0f, 60.0f);
        crowd->ratPeopleCount = 100;
        String error;
        CStrList deps;
        crowd->setup(error, deps);
        hero->pos = CVector(35.0f, 0.0f, 0.0f);
        gHeroList[0] = hero.get();
        gHeroCount = 1;
        crowd->findVantagePoint(0.3f); // some walk up to watch, the rest walk the rectangle
    }
    ~SCrowd() {
        gHeroList[0] = savedHeroes[0];
        gHeroList[1] = savedHeroes[1];
        gHeroCount = savedHeroCount;
        crowd.reset();
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
    }
    void step() { crowd->process(kFrameTime); }
};

void BM_WaterVolumeStep64(benchmark::State& state) {
    SPool pool;
    for (auto _ : state) {
        pool.step();
    }
    benchmark::DoNotOptimize(pool.volume->mCurGrid[64 * 32 + 32]);
}
BENCHMARK(BM_WaterVolumeStep64)->Unit(benchmark::kMicrosecond);

void BM_SeaFrame(benchmark::State& state) {
    SSea sea;
    for (auto _ : state) {
        sea.step();
    }
}
BENCHMARK(BM_SeaFrame)->Unit(benchmark::kMicrosecond);

void BM_GridCrowd100(benchmark::State& state) {
    SCrowd crowd;
    for (auto _ : state) {
        crowd.step();
    }
}
BENCHMARK(BM_GridCrowd100)->Unit(benchmark::kMicrosecond);

// The three together, as one frame; the counter is the share of the 1.5-ms goal.
void BM_SurroundingsFrame(benchmark::State& state) {
    SPool pool;
    SSea sea;
    SCrowd crowd;
    for (auto _ : state) {
        pool.step();
        sea.step();
        crowd.step();
    }
    state.counters["goal_ms"] = 1.5;
}
BENCHMARK(BM_SurroundingsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
