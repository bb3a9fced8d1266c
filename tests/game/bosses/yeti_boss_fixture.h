// The yeti level played: the yeti found and finalised, frames of the yeti on a fixed step, and
// platform 1's slots filled with landed stacks.
#pragma once

#include "game/bosses/velbin_yeti.h"
#include "game/core/velbin_stats.h"
#include "tests/game/bosses/boss_level_fixture.h"
#include "tests/support/yeti_level.h"

constexpr float kYetiFrame = 0.01f;

class YetiBossTest : public CBossLevelFixture {
  protected:
    VelbinYeti* playYeti(const SYetiLevelDesc& desc = SYetiLevelDesc()) {
        mLevelFiles = yetiLevelFiles();
        mTower = play(yetiLevel(desc));
        mYeti = static_cast<VelbinYeti*>(mGame->findActorByName("Yeti0"));
        if (mYeti) {
            mYeti->process(0.0f); // finalises against the finalised tower
        }
        mSavedFight = gVelbinStats.getStat(eStatYetiFight, 0);
        return mYeti;
    }
    void frame(float dt = kYetiFrame) {
        mYeti->process(dt);
        mClock += dt;
    }
    void runFor(float seconds) {
        const float end = mClock + seconds;
        while (mClock < end - 1e-4f) {
            frame();
        }
    }
    // Every slot of platform 1 holds a landed stack of n shapes.
    void fillPlatform1(int n) {
        VelbinPlatform* p1 = mTower->getPlatform(1);
        for (int s = 0; s < p1->numSlots(); ++s) {
            VelbinStackMgr& m = mTower->mStackMgr;
            const int i = m.getNewStack();
            VelbinStack& st = m.stack(i);
            st.mInUse = true;
            st.mState = VelbinStack::eStackLanded;
            st.mPlatform = 1;
            st.mCount = st.mDisplayedCount = n;
            p1->mLandedStacks[s] = i;
        }
    }

    VelbinTower* mTower = nullptr;
    VelbinYeti* mYeti = nullptr;
    float mClock = 0.0f;
    int mSavedFight = 0;
};
