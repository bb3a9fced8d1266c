// The tower's stacks on the largest tower a level may have (31 platforms of 5 slots, 10 ft
// apart) with all 128 stacks in flight, spread over the columns in overlapping pairs: one frame
// of the stack manager and every column's sweep (the 150 columns of platforms 1 to 30), against
// the goal of 1 ms, 6 % of the console's 16.7-ms frame. The stacks hang still (fall speed 0), so
// every frame sweeps the same columns. No peer does this work; the time stands alone.
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/largest_tower.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float kFrame = 1.0f / 30.0f;

struct STower : SLargestTower {
    void frame() {
        tower->mStackMgr.update(kFrame);
        for (int i = 0; i < kPlatforms; ++i) {
            VelbinPlatform* p = tower->getPlatform(i);
            for (int k = 0; k < kSlots; ++k) {
                p->mAirspaces[k].update(kFrame);
            }
        }
    }
};

void BM_StackFrameOnTheLargestTower(benchmark::State& state) {
    STower t;
    for (auto _ : state) {
        t.frame();
        benchmark::ClobberMemory();
    }
    if (!t.tower->mStackMgr.validate()) {
        state.SkipWithError("the pool and columns disagree");
    }
}
BENCHMARK(BM_StackFrameOnTheLargestTower)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
