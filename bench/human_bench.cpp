// Humans' navigation animation: 10 humans on the written human skeleton, each frame filtering a
// stick that sweeps round the circle (lag, strafe quadrant, walk/run blend, heading), choosing
// and applying the stand, turn or move animation with its tweens and phase-matched starts, and
// advancing and posing the blend; the goal is under 0.5 ms of the console's 16.7-ms frame. No
// peer does this work; the time stands alone.
#include "engine/characters/human.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/physics/physics.h"
#include "engine/script/kelvo.h"
#include "tests/support/human_writer.h"
#include "tests/support/temp_disc.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kHumans = 10;

// A human that finds its bones by the written names and builds its tables; the rag-doll and the
// body are not what is measured, so it has neither.
class CBenchHuman : public CHuman {
  public:
    CBenchHuman() { charInfoFilename = ""; }
    bool needsSoftBody() const override { return false; }
    bool findParts(String&) override { return true; }
    bool findBones(char* error) override { return findHumanBones(*this, error); }
};

struct SScene {
    std::unique_ptr<CTempDisc> disc;
    std::vector<CBenchHuman*> humans;
    float clock = 0.0f;

    SScene() {
        gGameBase = gGame;
        if (!gScratchMemory) {
            initScratchMemory();
        }
        initSkeletalSystem();
        KelvoVirtualMachine::init();
        gPhysics->init();
        gPhysics->initSet();
        disc = std::make_unique<CTempDisc>();
        addHumanFiles(*disc);
        disc->mount();
        String error;
        CStrList messages;
        for (int i = 0; i < kHumans; ++i) {
            auto* h = new CBenchHuman;
            std::snprintf(h->name, sizeof(h->name), "human%d", i);
            const CVector at(10.0f * float(i), 0.0f, 0.0f);
            h->setPos(&at, nullptr);
            h->modelInstance.setModelName(i % 2 ? kMainModel : kHumanModel);
            if (!h->setupGracefully(error, messages)) {
                std::fprintf(stderr, "human: %s\n", static_cast<const char*>(error));
                continue;
            }
            h->setupAnimationTables();
            h->assignMotions();
            h->createStatus = kCreateStatusEnabled;
            humans.push_back(h);
        }
    }

    void frame() {
        clock += kFrame;
        for (size_t i = 0; i < humans.size(); ++i) {
            CBenchHuman* h = humans[i];
            // The stick sweeps round once in 4 s and rests a quarter of the time, each human at
            // its own phase, so every choice (stand, turn, the four moves) comes up.
            const float a = 1.5707963f * (clock + float(i) * 0.37f);
            const float push = std::sin(0.25f * a) > -0.7f ? 1.0f : 0.0f;
            h->mMoveInput = CVector(std::sin(a), 0.0f, std::cos(a)) * push;
            h->mDeltaHeading = push > 0.0f ? 0.0f : 0.2f;
            h->mControlFlags = (i % 3 == 0) ? 0x8 : 0;
            h->filterWalkRunPct(kFrame);
            h->applyNavAnimation();
            benchmark::DoNotOptimize(h->interpretHeadingForAniBlend(h->mMovementHeading));
            h->updateTimers(kFrame);
            h->modelInstance.advance(kFrame);
            h->modelInstance.poseToAnimation();
        }
    }
};

SScene& scene() {
    static SScene* theScene = new SScene; // lives for the run
    return *theScene;
}

void BM_HumanNavigation10(benchmark::State& state) {
    SScene& s = scene();
    for (auto _ : state) {
        s.frame();
    }
    state.counters["humans"] = double(s.humans.size());
}
BENCHMARK(BM_HumanNavigation10)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
