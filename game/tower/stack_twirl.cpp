// A twirling stack following the player's pointer, and the count of its twirls (see
// velbin_stack_mgr.h).
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

float VelbinStackMgr::wrapDegrees(float a) {
    while (a < 0.0f) {
        a += 360.0f;
    }
    while (a >= 360.0f) {
        a -= 360.0f;
    }
    return a;
}

void VelbinStackMgr::turnTwirlingStack(int i, float dt) {
    if (!isLive(i) || !mStacks[i].mTwirling) {
        return;
    }
    VelbinStack& s = mStacks[i];
    float d = wrapDegrees(s.mDesiredTwirlAngle) - s.mTwirlAngle;
    while (d > 180.0f) {
        d -= 360.0f;
    }
    while (d <= -180.0f) {
        d += 360.0f;
    }
    const float most = kTwirlTurnRate * (dt > 0.0f ? dt : 0.0f);
    d = d > most ? most : (d < -most ? -most : d);
    const float from = s.mTwirlAngle;
    const float to = from + d;
    // Unwrapped, so a turn across 0 (360) is no pass of 180.
    if ((from < 180.0f && to >= 180.0f) || (from > 180.0f && to <= 180.0f)) {
        ++s.mTwirlCount;
    }
    s.mTwirlAngle = wrapDegrees(to);
    const VelbinPlatform* own = mTower ? mTower->getPlatform(s.mPlatform) : nullptr;
    if (own && own->getType() == VelbinPlatform::eTwirlingEnd && s.mTwirlCount >= own->mNumTwirlsRequired) {
        s.mTwirlUnlocked = true;
    }
}
