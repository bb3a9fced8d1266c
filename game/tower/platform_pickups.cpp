// The platform's pickup: a spinning bonus halfway up one of its columns, present for the first
// half of every period of the par time over its spawn count, listed in its column's airspace so
// that a falling stack collects it (see velbin_platform.h).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/xform.h"
#include "engine/media/effects/flarion.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr float kPickupDegToRad = 0.017453292f;
// A path length is not negative, so this cannot be mistaken for the height of a present pickup.
constexpr float kNoPickupY = -100.0f;
constexpr int kNoPickupSlot = 5;
constexpr int kPickupSpawnTries = 100;
constexpr float kPickupSpinRate = 360.0f; // degrees a second

CVector pickupRotated(const CQuat& q, const CVector& v) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m.xformB2I(v);
}

// The second test excludes every state from ePostGameWinWaitToSink through eBonusResults by
// number, so it relies on the order of that enumeration.
bool pickupTowerInPlay(const VelbinTower* tower) {
    const int state = tower->getState();
    return state != VelbinTower::eTowerStartup &&
           (state < VelbinTower::ePostGameWinWaitToSink || state > VelbinTower::eBonusResults);
}

} // namespace

// Only sets the fields. It neither releases a running effect nor takes the pickup out of the
// airspaces; removePickup does both.
void VelbinPlatform::resetFeatureVars() {
    mPickupSpin = 0.0f;
    mPickupTimer = 99999.0f; // the first spawn comes at once
    mPickupActive = false;
    mPickupSlot = PlatformSlot(kNoPickupSlot);
    mPickupRadialPos = RadialPos(kNoPickupSlot);
    mPickupEffect = 0;
}

float VelbinPlatform::getPickupAirspaceY() const {
    return mPickupActive ? 0.5f * mCorePath.getLength() : kNoPickupY;
}

// Starts from the middle of column 0 and turns that offset round the ring to the pickup's slot, so
// the pickup follows the platform as it turns. Without a pickup it gives the tower's void, which
// removePickup uses to move the effect out of the way.
void VelbinPlatform::getPickupPosAndOrient(CVector& position, CQuat& rot) const {
    const int n = numSlots();
    if (!mPickupActive || n < 1) {
        position = mOwnerTower ? mOwnerTower->theVoid() : CVector(0.0f, 0.0f, 0.0f);
        rot = quatIdentity;
        return;
    }
    // Uses the same whole-degree step as GetAngle. With 5 slots, slot 2 and a platform angle of 0,
    // this is 360 - 144 = 216.
    const int theta = getCurAngle() + (360 - mPickupSlot.val() * (360 / n));
    // Two slots face each other across the centre and span no plane: the column's own direction
    // then stands for the ring's normal.
    CVector axis = mMidPathNormal;
    if (axis.length() < 1e-4f) {
        CVector middle;
        mCorePath.getPosAndTangentFromT(0.5f, middle, axis);
    }
    // The tangent may be zero as well, and normalizing needs a direction.
    if (axis.length() < 1e-4f) {
        axis = mInitialUp;
    }
    axis.normalize();
    position = mMidPathCentre + pickupRotated(quatRotAxis(kPickupDegToRad * float(-theta), axis), mMidPathRadius);

    const int column = ConvertToRP(mPickupSlot, this).val();
    CVector middle;
    CVector tangent = kUnitVectorY;
    // A position outside the columns keeps the upright default, so the pickup is drawn untilted.
    if (column >= 0 && column < kMaxSlots) {
        mShapePaths[column].getPosAndTangentFromT(0.5f, middle, tangent);
    }
    if (tangent.length() < 1e-4f) {
        tangent = kUnitVectorY;
    }
    tangent.normalize();
    // From left to right: the spin about the upright axis, the tilt of that axis onto the column,
    // then the turn about the column. The spin belongs to the upright axis and the last turn to
    // the tilted one, so the factors cannot be swapped.
    rot = quatRotAxis(kPickupDegToRad * mPickupSpin, kUnitVectorY) * quatRotVectorIntoVector(kUnitVectorY, tangent) *
          quatRotAxis(kPickupDegToRad * float(theta), tangent);
}

CXForm VelbinPlatform::getPickupXForm() const {
    CVector position;
    CQuat rot;
    getPickupPosAndOrient(position, rot);
    CXForm x;
    x.identity();
    x.setRotationFromQuat(rot);
    x.setTrans(position);
    return x;
}

void VelbinPlatform::placePickupEffect() {
    if (mPickupEffect != 0 && gFlarion) {
        gFlarion->setEffectPositionAndOrientation(mPickupEffect, getPickupXForm());
    }
}

// Does nothing without a pickup, so updatePickups can call it on every frame.
void VelbinPlatform::removePickup() {
    if (!mPickupActive) {
        return;
    }
    // Every column that lists it lets it go: a turn or a spawn this frame may have left it listed
    // elsewhere than its slot's column, or nowhere yet, and it must not outlive its removal.
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        mAirspaces[k].leave(VelbinAirspace::eAirspacePickup, mPlatformIdx);
    }
    mPickupSlot = PlatformSlot(kNoPickupSlot);
    mPickupRadialPos = RadialPos(kNoPickupSlot);
    // Must be cleared before the effect is placed: getPickupPosAndOrient then returns the void,
    // and the effect is moved there before its release.
    mPickupActive = false;
    placePickupEffect();
    if (mPickupEffect != 0 && gFlarion) {
        gFlarion->releaseEffect(mPickupEffect);
    }
    debugPrintf("PICKUP REMOVED!\n");
}

// mPickupTimer runs from the last spawn, through both the present and the absent half of the
// period. Until the initial delay has passed, this returns before the timer advances.
void VelbinPlatform::updatePickups(float dt) {
    if (!mOwnerTower) {
        return;
    }
    // A spawn count below 1 must stop here, because the period below divides by it.
    if (!pickupTowerInPlay(mOwnerTower) || mPickupSpawnCount < 1 || mPickupType == TowerDef::ePickupNone ||
        mTimeAlive < mPickupInitialSpawnDelay) {
        removePickup();
        return;
    }
    mPickupTimer += dt;
    if (mPickupActive) {
        mPickupSpin += kPickupSpinRate * dt;
        const int r = ConvertToRP(mPickupSlot, this).val();
        // True after the platform has turned and also on the first update after a spawn, when the
        // stored position is still kNoPickupSlot. This is where a new pickup first enters an
        // airspace.
        if (r != mPickupRadialPos.val() && r >= 0 && r < kMaxSlots) {
            for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
                // Out at once (no sweep runs now), so the old column cannot hand it out.
                mAirspaces[k].leave(VelbinAirspace::eAirspacePickup, mPlatformIdx);
            }
            mAirspaces[r].addObj(VelbinAirspace::eAirspacePickup, mPlatformIdx);
            mPickupRadialPos = RadialPos(r);
        }
    }
    placePickupEffect();
    // This is half the time between spawns. A par time of 60 with 3 spawns gives 10: the pickup
    // stays for 10 seconds, is gone for 10, and the next comes after 20.
    const float period = mOwnerTower->mStage.mParTime / (2.0f * float(mPickupSpawnCount));
    if (mPickupTimer > 2.0f * period) {
        // A frame long enough to jump past the removal finds the old pickup still here; it is kept
        // and the timer starts again.
        if (!mPickupActive) {
            VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PickupSpawned);
            mPickupSlot = findPickupSpawnSlot(TowerDef::EPickupType(mPickupType));
            mPickupRadialPos = RadialPos(kNoPickupSlot);
            // The slot and this flag must be set before the pose is taken, or the effect would
            // start in the void.
            mPickupActive = true;
            const CXForm pose = getPickupXForm();
            mPickupEffect = gFlarion ? gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(
                                                                 TowerGameTypeAsset::Effect::BonusPickup),
                                                             pose.extractTrans(), pose.extractPBH_L2P())
                                     : 0;
            placePickupEffect();
            debugPrintf("PICKUP SPAWNED!\n");
        }
        mPickupTimer = 0.0f;
    } else if (mPickupTimer > period) {
        removePickup();
    }
}

// Rejects slots whose column is blocked near the midpoint, then picks among the rest at random.
// The type is read from mPickupType, not from the argument; other types than the two tested get no
// slot.
PlatformSlot VelbinPlatform::findPickupSpawnSlot(TowerDef::EPickupType) {
    const int n = numSlots() < kMaxSlots ? numSlots() : kMaxSlots;
    if ((mPickupType != TowerDef::ePickupDoubler && mPickupType != TowerDef::ePickupCollectOnly) || !mOwnerTower ||
        n < 1) {
        return PlatformSlot(kNoPickupSlot);
    }
    const VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const float h = GetShapeHeight(Velbin::eShapeStar, Velbin::EShapeSet(mOwnerTower->mShapeSet));
    bool usable[kMaxSlots];
    for (int i = 0; i < n; ++i) {
        const float half = 0.5f * mShapePaths[i].getLength();
        const int landed = mLandedStacks[i];
        // Landed stacks are listed by slot but falling ones by radial position, so the slot must
        // be converted for the second lookup.
        const int column = ConvertToRP(PlatformSlot(i), this).val();
        const int falling = column >= 0 && column < kMaxSlots ? mClosestStacks[column].mStack : -1;
        usable[i] = true;
        // The star's height is the room kept for the pickup. On a path of 40 the middle is 20, so
        // a landed stack reaching 14 with a star of 7 makes 21 and rules the slot out.
        if (VelbinStackMgr::isIndex(landed) && m.stack(landed).mHeight + m.stackHeight(landed) + h > half) {
            usable[i] = false;
        }
        // A stack already below the middle has passed the pickup's height and could no longer
        // collect it.
        if (VelbinStackMgr::isIndex(falling) && m.stack(falling).mHeight < half) {
            usable[i] = false;
        }
    }
    // The limit on tries ends the search when no slot is usable. With one usable slot in 5, evenly
    // drawn numbers miss it 100 times in a row about twice in ten billion searches.
    for (int t = 0; t < kPickupSpawnTries; ++t) {
        const int slot = inlineRand() % n;
        if (usable[slot]) {
            return PlatformSlot(slot);
        }
    }
    return PlatformSlot(kNoPickupSlot);
}

void VelbinPlatform::handleStackPickupCollision(int stack) {
    // Marked entries still meet stacks until their sweep ends: only a present pickup is
    // collected, once.
    if (!mPickupActive || !mOwnerTower || !VelbinStackMgr::isIndex(stack)) {
        return;
    }
    // Only the doubler changes the stack, for example from 3 to 6; other types just play the sound
    // and vanish.
    if (mPickupType == TowerDef::ePickupDoubler) {
        VelbinStack& s = mOwnerTower->mStackMgr.stack(stack);
        s.mCount *= 2;
        s.mCountSyncDelay = 0.0f;
    }
    VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PickupHit);
    // Clears mPickupActive, so a second stack that meets the same entry is turned away by the test
    // at the top.
    removePickup();
}
