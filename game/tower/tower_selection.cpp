// Which platform is in play (see velbin_tower.h): chosen every frame from the stacks falling on
// the tower, and the visible platform the camera and the marker stop at.
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>

void VelbinTower::findSelectedPlatform() {
    // While the tower rises the stacks belong to the platform below the one in play.
    const int offset = goingUp() ? 1 : 0;
    int sum = 0;
    int count = 0;
    for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
        const VelbinStack& s = mStackMgr.stack(i);
        if (s.mInUse && s.mState == VelbinStack::eStackFalling) {
            sum += s.mPlatform - offset;
            ++count;
        }
    }
    if (count > 0) {
        selectPlatform(int(std::floor(double(sum) / double(count))));
    } else if (mChute.isActive() || mState == eReturningToChuteFromRising || mState == eReturningToChute) {
        selectPlatform(1);
    }
}

void VelbinTower::selectPlatform(int i) {
    if (i < 1 || i >= mNumPlatforms || i == mCurPlatformIdx) {
        return;
    }
    const VelbinEvent changed = {eVelbinEventPlatformInPlayChanged, getLocalPlayerIndex(), i, 0, 0, 2};
    gVelbinEvents.triggerEvent(changed, false);
    mCurPlatformIdx = i;
    mVisiblePlatformIdx = i;
    // The last platform is never passed: the walk stops short of either end of the tower.
    const int step = goingUp() ? -1 : 1;
    while (mVisiblePlatformIdx > 0 && mVisiblePlatformIdx < mNumPlatforms - 1 && mPlatforms[mVisiblePlatformIdx] &&
           mPlatforms[mVisiblePlatformIdx]->isInvisible()) {
        mVisiblePlatformIdx += step;
    }
}
