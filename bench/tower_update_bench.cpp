// One whole frame of the tower (VelbinTower::update) on the largest tower a level may have
// (tests/game/tower/largest_tower.h: 31 platforms of 5 slots, all 128 stacks in flight) with the
// event bus filled to its 512 slots: the camera rail, the selection, every platform's update
// raising its turn event through the whole bus, the stacks and their columns, the state machine
// in play. Goal: under 2 ms, an eighth of the console's 16.7-ms frame. The stacks hang still and
// the tower is put back in its dropping state before each frame, so every frame does the same
// work. No peer does this work; the time stands alone.
#include "game/core/velbin_events.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/largest_tower.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr float kUpdFrame = 1.0f / 30.0f;

// A listener that lets every event through and does nothing with it: the rest of a busy level.
class CIdleListener : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent&) override { ++mSeen; }
    bool allowEvent(const VelbinEvent&) override {
        ++mAsked;
        return true;
    }
    long mSeen = 0;
    long mAsked = 0;
};

int freeBusSlots() {
    int n = 0;
    for (int slot = 0; slot < VelbinEventDispatcher::kSlotCount; ++slot) {
        n += gVelbinEvents.getListener(slot) ? 0 : 1;
    }
    return n;
}

// Room left on the bus for the tower, its platforms and what they listen with.
constexpr int kUpdTowerSlots = 64;

// The bus is filled around the tower: the level's other listeners come first, so every event's
// veto pass walks past them before the tower and its platforms decide (the longest walk the bus
// can have), then the rest of the bus.
struct SUpdBus {
    std::vector<std::unique_ptr<CIdleListener>> idle;
    explicit SUpdBus(int leaveFree) {
        for (int n = freeBusSlots() - leaveFree; n > 0; --n) {
            idle.push_back(std::make_unique<CIdleListener>());
        }
    }
};

struct SUpdTower {
    SUpdBus before{kUpdTowerSlots};
    SLargestTower largest;
    VelbinTower* tower = largest.tower;
    SUpdBus after{0};

    SUpdTower() {
        tower->markButterflyPathsAndTDSLocks();
        tower->selectPlatform(1);
    }
    void frame() {
        tower->setState(VelbinTower::eDropping);
        tower->update(kUpdFrame);
    }
};

void BM_TowerUpdateOnTheLargestTower(benchmark::State& state) {
    SUpdTower t;
    for (auto _ : state) {
        t.frame();
        benchmark::ClobberMemory();
    }
    if (!t.tower->mStackMgr.validate()) {
        state.SkipWithError("the pool and columns disagree");
    }
    if (t.before.idle.empty() || t.before.idle.front()->mAsked == 0) {
        state.SkipWithError("no event went through the bus");
        return;
    }
    const CIdleListener& first = *t.before.idle.front();
    const double frames = double(state.iterations());
    state.counters["bus_listeners"] = double(t.before.idle.size() + t.after.idle.size());
    state.counters["events_asked"] = double(first.mAsked) / frames;
    state.counters["events_delivered"] = double(first.mSeen) / frames;
}
BENCHMARK(BM_TowerUpdateOnTheLargestTower)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
