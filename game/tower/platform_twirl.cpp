// A twirling platform in play hands the pointer's angle to the stack falling onto it; the stack
// manager turns the stack and counts its twirls (see velbin_platform.h).
#include "engine/game/game.h"
#include "game/core/velbin_input.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

namespace {

// The developer display keeps the names' addresses.
char twirlDeltaName[] = "Delta";
char twirlCountName[] = "Count ";
char twirlUnlockedName[] = "Unlocked";

} // namespace

void VelbinPlatform::updateTwirling(float) {
    if ((mType != eTwirlingStandard && mType != eTwirlingEnd) || !mOwnerTower || mOwnerTower->curPlatform() != this) {
        return;
    }
    const int i = mClosestStack.mStack;
    if (!VelbinStackMgr::isIndex(i)) {
        return;
    }
    VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const int p = player();
    const float angle = gVelbinInput && p >= 0 && p < VelbinInput::kPlayers ? gVelbinInput->getPointerAngle(p) : 0.0f;
    m.setDesiredAngleForTwirlingStack(i, angle);
    const VelbinStack& s = m.stack(i);
    float delta = VelbinStackMgr::wrapDegrees(angle) - VelbinStackMgr::wrapDegrees(-s.mTwirlAngle);
    if (delta > 180.0f) {
        delta -= 360.0f;
    } else if (delta < -180.0f) {
        delta += 360.0f;
    }
    gGame->addDebugValue(twirlDeltaName, delta);
    gGame->addDebugValue(twirlCountName, float(s.mTwirlCount));
    gGame->addDebugValue(twirlUnlockedName, s.mTwirlUnlocked ? 1.0f : 0.0f);
}
