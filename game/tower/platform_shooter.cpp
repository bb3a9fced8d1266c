// The shooter's mechanics, run on the platform below the shooter: loading (the stacks falling
// under it drawn up and held), firing on the drop request, and turning the held shots with the
// player's turn (see velbin_platform.h).
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr float kShooterHoldGap = 1.1f;  // feet between a held stack's top and the shooter
constexpr float kSplitShotDrop = 0.001f; // feet the split-off shot starts under the rest
constexpr int kMaxStackShapes = 255;

int shooterClampCount(int n) {
    return n < 1 ? 1 : (n > kMaxStackShapes ? kMaxStackShapes : n);
}

} // namespace

void VelbinPlatform::updateShooter(float) {
    const VelbinPlatform* above = getPrevPlat();
    if (!above || !above->mIsShooter || mShooterState != 1 || !mOwnerTower) {
        return;
    }
    VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const float column = getShapePathLength(RadialPos(5));
    bool allHeld = true;
    for (int r = 0; r < numSlots() && r < kMaxSlots; ++r) {
        // The column as it is now: a stack that landed in this frame's sweep is not drawn up.
        const int i = mAirspaces[r].getClosestStack();
        if (!VelbinStackMgr::isIndex(i)) {
            continue;
        }
        VelbinStack& s = m.stack(i);
        const float height = m.stackHeight(i);
        if (above->mIsSpringBoard) {
            s.mHeight = column - height;
            s.mHeld = true;
        } else if (s.mHeight + height < column - kShooterHoldGap) {
            s.mHeight = column - kShooterHoldGap - height;
            s.mHeld = true;
        }
        allHeld = allHeld && s.mHeld;
    }
    if (allHeld) {
        mShooterState = 2;
    }
}

void VelbinPlatform::shootShape(RadialPos r) {
    const int k = r.val();
    if (mShooterState != 2 || !mOwnerTower || k < 0 || k >= numSlots() || k >= kMaxSlots) {
        return;
    }
    VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const int i = mAirspaces[k].getFurthestStack();
    if (!VelbinStackMgr::isIndex(i)) {
        return;
    }
    const VelbinPlatform* above = getPrevPlat();
    // Fewer than one shape a shot would fire nothing, or grow the stack it fires from.
    int ammo = above ? above->mShooterAmmoSize : 1;
    ammo = ammo < 1 ? 1 : ammo;
    if (m.stack(i).mHeld) {
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::Sproing);
    }
    const VelbinStack before = m.stack(i);
    // The shot is split off the bottom; the rest stays where its shapes were. A full pool may hand
    // back the fired stack's own record, let go from every column: then it is fired whole.
    const int shot = ammo < before.mCount ? m.getNewStack() : i;
    VelbinStack& s = m.stack(i);
    if (shot == i) {
        s = before;
        if (!mAirspaces[k].containsStack(i)) {
            mAirspaces[k].addObj(VelbinAirspace::eAirspaceStack, i);
        }
        s.mHeld = false;
        s.mSpeedMode = VelbinStack::eSpeedBoost;
        return;
    }
    VelbinStack& fired = m.stack(shot);
    fired.mInUse = true;
    fired.mState = VelbinStack::eStackFalling;
    fired.mStateTime = 0.0f;
    fired.mPlatform = mPlatformIdx;
    fired.mRadialPos = k;
    fired.mShape = s.mShape;
    fired.mCount = ammo;
    fired.mDisplayedCount = ammo;
    fired.mHeight = s.mHeight - kSplitShotDrop;
    fired.mSpeedMode = VelbinStack::eSpeedBoost;
    fired.mHeld = false;
    mAirspaces[k].addObj(VelbinAirspace::eAirspaceStack, shot);
    s.mCount = shooterClampCount(s.mCount - ammo);
    s.mDisplayedCount = shooterClampCount(s.mDisplayedCount - ammo);
    s.mHeight += m.shapeHeight(i) * float(ammo);
}

bool VelbinPlatform::tryToRotateMidAirShapesForShooter(int notches) {
    if (mShooterState != 2 || !mOwnerTower) {
        return false;
    }
    VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const int n = numSlots() < kMaxSlots ? numSlots() : kMaxSlots;
    if (n < 1) {
        return true;
    }
    int count = 0;
    int midAir[VelbinStackMgr::kMaxStacks];
    getMidAirShapes(count, midAir);
    for (int j = 0; j < count; ++j) {
        const int i = midAir[j];
        if (!VelbinStackMgr::isIndex(i) || !m.stack(i).mHeld) {
            continue;
        }
        VelbinStack& s = m.stack(i);
        const int from = s.mRadialPos;
        const int to = WrapNotch(from - notches, n);
        if (from >= 0 && from < kMaxSlots) {
            mAirspaces[from].leave(VelbinAirspace::eAirspaceStack, i);
        }
        mAirspaces[to].addObj(VelbinAirspace::eAirspaceStack, i);
        s.mState = VelbinStack::eStackFalling;
        s.mStateTime = 0.0f;
        s.mRadialPos = to;
        s.mPlatform = mPlatformIdx;
    }
    return true;
}
