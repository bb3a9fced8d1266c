// The characters' frame: 24 characters in the locked mode walking circles on a written level
// (a 100 x 12 x 100 ft room with two blocks), each frame processAutonomy and process for every
// one; the goal is under 2 ms of the console's 16.7-ms frame. No peer does this work; the time
// stands alone.
#include "engine/characters/character.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/physics/physics.h"
#include "engine/script/kelvo.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kWalkers = 24;

class CFrameTimeAccess : public CGame {
  public:
    static float& frameTime() { return gGame->*(&CFrameTimeAccess::mGameFrameTime); }
};

class CBenchWalker : public CCharacter {
  public:
    CBenchWalker() {
        mCapsuleRadius = 1.0f;
        mCapsuleHeight = 6.0f;
    }
};

struct SScene {
    std::unique_ptr<CTempDisc> disc;
    std::vector<CBenchWalker*> walkers;
    float clock = 0.0f;

    SScene() {
        gGameBase = gGame;
        CFrameTimeAccess::frameTime() = kFrame;
        if (!gScratchMemory) {
            initScratchMemory();
        }
        KelvoVirtualMachine::init();
        gPhysics->init();
        gPhysics->initSet();
        SLevelSetDesc level = generatedLevel(1, 1, 100.0f, 0, 1);
        for (SSetTriangle t : boxTriangles(CBoundingBox3D(CVector(20, 0, 20), CVector(40, 2, 40)), 0, false)) {
            t.features = 63;
            level.rooms[0].triangles.push_back(t);
        }
        disc = std::make_unique<CTempDisc>();
        disc->add("sets/walkroom.bst", writeLevelSet(level));
        disc->mount();
        String error;
        CStrList messages;
        if (!gPortalSet->load("walkroom", error, messages)) {
            std::fprintf(stderr, "level: %s\n", static_cast<const char*>(error));
        }
        for (int i = 0; i < kWalkers; ++i) {
            auto* w = new CBenchWalker;
            std::snprintf(w->name, sizeof(w->name), "walker%d", i);
            const CVector at(12.0f + 15.0f * float(i % 6), 0.0f, 12.0f + 20.0f * float(i / 6));
            w->setPos(&at, nullptr);
            w->modelInstance.setModelName("");
            if (!w->setupGracefully(error, messages)) {
                std::fprintf(stderr, "walker: %s\n", static_cast<const char*>(error));
            }
            w->createStatus = kCreateStatusEnabled;
            w->setPhysicsMode(CCharacter::ePhysicsModeLocked);
            walkers.push_back(w);
        }
    }

    void frame() {
        clock += kFrame;
        for (size_t i = 0; i < walkers.size(); ++i) {
            CBenchWalker* w = walkers[i];
            w->processAutonomy(kFrame);
            // A circle of about 6 ft a second, each walker at its own phase.
            const float a = clock + float(i);
            w->mWorldDisplacement = CVector(std::cos(a), 0.0f, std::sin(a)) * (6.0f * kFrame);
            w->addGravity(kFrame, 4.0f);
            w->process(kFrame);
        }
    }
};

SScene& scene() {
    static SScene* theScene = new SScene; // lives for the run
    return *theScene;
}

void BM_CharacterFrame24Locked(benchmark::State& state) {
    SScene& s = scene();
    for (auto _ : state) {
        s.frame();
    }
    state.counters["characters"] = double(s.walkers.size());
}
BENCHMARK(BM_CharacterFrame24Locked)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
