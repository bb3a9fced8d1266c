// The environment actors' frame: a curtain of 1,000 vertices stepped awake in the wind, and a
// broken pane with all 128 pieces of the shared pool falling; the goal is under 1 ms of the
// console's 16.7-ms frame for both together. No peer does this work; the times stand alone.
#include "engine/environment/curtain.h"
#include "engine/environment/glass.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "tests/support/temp_disc.h"
#include "tools/content/material_writer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr float kFrame = 1.0f / 30.0f;

// The game object's frame time, which the pane's time factor reads.
class CFrameTimeAccess : public CGame {
  public:
    static float& frameTime() { return gGame->*(&CFrameTimeAccess::mGameFrameTime); }
};

struct SScene {
    std::unique_ptr<CTempDisc> disc;
    std::unique_ptr<CCurtain> curtain;
    std::unique_ptr<CGlass> pane;

    SScene() {
        gGameBase = gGame;
        CFrameTimeAccess::frameTime() = kFrame;
        disc = std::make_unique<CTempDisc>();
        disc->add("materials/bowl_chrome1.mtb", makeMtbFile(SMaterialAsset()));
        disc->mount();
        // 3.9 x 2.4 ft in 0.1-ft patches: 40 x 25 = 1,000 vertices.
        curtain = std::make_unique<CCurtain>();
        curtain->curtainSize = CVector(3.9f, 2.4f, 0.1f);
        curtain->patchSize = 0.1f;
        curtain->falling = 1; // simulated whether seen or not, and never asleep
        String error;
        CStrList warnings;
        if (!curtain->setup(error, warnings)) {
            std::fprintf(stderr, "curtain: %s\n", static_cast<const char*>(error));
        }
        curtain->setMinWind(CVector(-0.5f, 0.0f, 0.2f));
        curtain->setMaxWind(CVector(0.5f, 0.1f, 0.6f));
        pane = std::make_unique<CGlass>();
        pane->glassSize = CVector(10.0f, 10.0f, 0.1f);
        breakPane();
    }

    // A central break fills the pool; every piece is let go and the crack front is past them.
    void breakPane() {
        pane->releaseTimer = 0.0f;
        pane->shatterClock = 1000.0f;
        pane->shattered = 1;
        pane->floorHeight = -999.9f; // nothing to land on: they fall the whole time
        for (SPiece* p = pane->getActiveList(); p;) {
            SPiece* next = p->next;
            pane->removePiece(p);
            p = next;
        }
        for (SPiece* p = pane->getWaitingList(); p;) {
            SPiece* next = p->next;
            pane->removePiece(p);
            p = next;
        }
        CVector centre(0.0f, 5.0f, 0.0f);
        pane->spider(&centre);
        while (SPiece* p = pane->waitingList) {
            pane->waitingList = p->next;
            p->next = pane->activeList;
            pane->activeList = p;
        }
    }
    int falling() const {
        int n = 0;
        for (SPiece* p = pane->getActiveList(); p; p = p->next) {
            n += p->life > 0.0f;
        }
        return n;
    }
};

SScene& scene() {
    static SScene* theScene = new SScene; // lives for the run
    return *theScene;
}

// Keeps 128 pieces falling: a fresh break, outside the timing, when some have died.
void refill(benchmark::State& state, SScene& s) {
    if (s.falling() < CGlass::kPoolSize) {
        state.PauseTiming();
        s.breakPane();
        state.ResumeTiming();
    }
}

void BM_CurtainStep1000(benchmark::State& state) {
    SScene& s = scene();
    for (auto _ : state) {
        s.curtain->process(kFrame);
    }
    state.counters["vertices"] = double(s.curtain->mNumVerts);
}
BENCHMARK(BM_CurtainStep1000)->Unit(benchmark::kMicrosecond);

void BM_GlassPieces128(benchmark::State& state) {
    SScene& s = scene();
    for (auto _ : state) {
        refill(state, s);
        s.pane->process(kFrame);
    }
    state.counters["pieces"] = double(s.falling());
}
BENCHMARK(BM_GlassPieces128)->Unit(benchmark::kMicrosecond);

// The frame the goal speaks of: both together.
void BM_CurtainAndGlassFrame(benchmark::State& state) {
    SScene& s = scene();
    for (auto _ : state) {
        refill(state, s);
        s.curtain->process(kFrame);
        s.pane->process(kFrame);
    }
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK(BM_CurtainAndGlassFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
