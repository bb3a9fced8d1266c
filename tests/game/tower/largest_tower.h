// The largest tower a level may have, built by hand for the tower's benchmarks: 31 platforms of 5
// slots, 10 ft apart (the chute on top, the terminal last), each finalised, with all 128 stacks
// falling still (fall speed 0) two to a column, overlapping, in the middle of its height, over
// the 150 columns of platforms 1 to 30. The tower's classes stay registered while it lives.
#pragma once

#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_classes_scope.h"

#include <cstdio>

struct SLargestTower {
    static constexpr int kPlatforms = 31;
    static constexpr int kSlots = 5;
    static constexpr float kSpacing = 10.0f;

    CTowerClassesScope world;
    VelbinTower* tower = nullptr;

    SLargestTower() {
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
    SLargestTower(const SLargestTower&) = delete;
    SLargestTower& operator=(const SLargestTower&) = delete;
};
