// The tower's stacks on the largest tower a level may have (31 platforms of 5 slots, 10 ft
// apart) with all 128 stacks in flight, spread over the columns in overlapping pairs: one frame
// of the stack manager and every column's sweep (the 150 columns of platforms 1 to 30), against
// the goal of 1 ms, 6 % of the console's 16.7-ms frame. The stacks hang still (fall speed 0), so
// every frame sweeps the same columns. No peer does this work; the time stands alone.
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_classes_scope.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kPlatforms = 31;
constexpr int kSlots = 5;
constexpr float kSpacing = 10.0f;
constexpr float kFrame = 1.0f / 30.0f;

struct STower {
    CTowerClassesScope world; // the tower's classes registered while it lives
    VelbinTower* tower = nullptr;

    STower() {
        tower = static_cast<VelbinTower*>(CTowerClassesScope::place("VelbinTower", "VelbinTower0"));
        tower->mStage.mNumSlots = kSlots;
        tower->mStage.mFallSpeed = 0.0f;
        for (int i = 0; i < kPlatforms; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "VelbinPlatform%d", i);
            auto* p = static_cast<VelbinPlatform*>(CTowerClassesScope::place("VelbinPlatform", name));
            p->mType = i == 0 ? VelbinPlatform::eChute
                              : (i == kPlatforms - 1 ? VelbinPlatform::eTerminal : VelbinPlatform::eStandard);
            p->pos = CVector(0.0f, -kSpacing * float(i), 0.0f);
            p->mCamPos = p->pos + CVector(0.0f, 0.0f, -20.0f);
        }
        tower->cachePlatforms();
        for (int i = 0; i < kPlatforms; ++i) {
            tower->getPlatform(i)->finalizeInit(tower, i);
        }
        tower->mStackMgr.finalizeInit(tower);
        // Two stacks to a column, overlapping, in the middle of its height.
        for (int s = 0; s < VelbinStackMgr::kMaxStacks; ++s) {
            const int column = s / 2;
            const int platform = 1 + column / kSlots;
            const int r = column % kSlots;
            VelbinStack& st = tower->mStackMgr.stack(tower->mStackMgr.getNewStack());
            st.mInUse = true;
            st.mState = VelbinStack::eStackFalling;
            st.mPlatform = platform;
            st.mRadialPos = r;
            st.mShape = (r + 1) % kSlots;
            st.mCount = st.mDisplayedCount = 2;
            st.mHeight = 3.0f + float(s % 2);
            st.mSpeedMode = VelbinStack::eSpeedNormal;
            tower->getPlatform(platform)->mAirspaces[r].addObj(VelbinAirspace::eAirspaceStack, s);
        }
    }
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
