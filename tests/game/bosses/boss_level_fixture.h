// Tower levels for the tests of the bosses and flocks that act on the tower: the tower's level
// fixture with the boss tests' classes, and the first frame played and stacks placed as those
// tests need.
#pragma once

#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/bosses/boss_classes_scope.h"
#include "tests/game/tower/tower_level_fixture.h"

class CBossLevelFixture : public TTowerLevelFixture<CBossClassesScope> {
  protected:
    // The level loaded and the tower's first frame run, serving player 0; the tower.
    VelbinTower* play(const STowerLevelDesc& desc) {
        load(desc);
        VelbinTower* t = tower(desc.towerName.c_str());
        EXPECT_NE(t, nullptr);
        if (t) {
            t->setLocalPlayerIndex(0);
            firstFrame(t);
            EXPECT_TRUE(t->wasFinalizeInitCalled());
        }
        return t;
    }
    // A stack of `count` shapes falling in column r of the platform at the height, listed in
    // that column's airspace as the platform lists one.
    static int fallingStack(VelbinTower* t, int platformIdx, int r, int count, float height) {
        VelbinStackMgr& m = t->mStackMgr;
        const int i = m.getNewStack();
        VelbinStack& s = m.stack(i);
        s.mInUse = true;
        s.mState = VelbinStack::eStackFalling;
        s.mPlatform = platformIdx;
        s.mRadialPos = r;
        s.mShape = 0;
        s.mCount = s.mDisplayedCount = count;
        s.mSpeedMode = VelbinStack::eSpeedNormal;
        s.mHeight = height;
        t->getPlatform(platformIdx)->mAirspaces[r].addObj(VelbinAirspace::eAirspaceStack, i);
        return i;
    }
};
