// One game event through the bus with 64 and 512 listeners (the benchmark's argument): the veto
// pass and the delivery over every slot, as the tower raises several events per platform per
// frame. The listeners are separate heap objects of four classes, as actors are, and each looks
// at the event as a handler does (its own type or player) before ignoring it. The forced form
// skips the veto pass, as raisers that asked beforehand do.
#include "game/core/velbin_events.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

template <int kType> class CBenchListener : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent& ev) override {
        if (ev.type == kType && ev.player == mPlayer) {
            ++mHandled;
        }
    }
    bool allowEvent(const VelbinEvent& ev) override { return ev.type != kType || ev.p0 != -1; }
    int mPlayer = 0;
    int mHandled = 0;
};

std::vector<std::unique_ptr<VelbinEventListener>> makeListeners(int count) {
    std::vector<std::unique_ptr<VelbinEventListener>> listeners;
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        case 0:
            listeners.push_back(std::make_unique<CBenchListener<19>>());
            break;
        case 1:
            listeners.push_back(std::make_unique<CBenchListener<13>>());
            break;
        case 2:
            listeners.push_back(std::make_unique<CBenchListener<22>>());
            break;
        default:
            listeners.push_back(std::make_unique<CBenchListener<5>>());
            break;
        }
    }
    return listeners;
}

void runTrigger(benchmark::State& state, bool force) {
    const auto listeners = makeListeners(int(state.range(0)));
    const VelbinEvent stackLanded{19, 0, 1, 2, 3, 4};
    for (auto _ : state) {
        benchmark::DoNotOptimize(gVelbinEvents.triggerEvent(stackLanded, force));
    }
    state.SetItemsProcessed(state.iterations()); // one event an iteration: the time is per event
}

void BM_TriggerEvent(benchmark::State& state) {
    runTrigger(state, false);
}
void BM_TriggerEventForced(benchmark::State& state) {
    runTrigger(state, true);
}

BENCHMARK(BM_TriggerEvent)->Arg(64)->Arg(512);
BENCHMARK(BM_TriggerEventForced)->Arg(64)->Arg(512);

} // namespace

BENCHMARK_MAIN();
