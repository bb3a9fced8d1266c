// The platform's frame update, its turn and the slot queries built on the falling stacks (see
// velbin_platform.h).
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/media/effects/flarion.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cfloat>

namespace {

constexpr float kUpdateDegToRad = 0.017453292f;
constexpr float kActiveSlotSpread = 0.75f; // of a star's height
constexpr int kNoRadialPos = 5;

// The % operator keeps the sign of its left operand, so negative angles still have to be brought
// into 0 to 359: -450 becomes -90 and then 270.
int reducedAngle(int angle) {
    angle %= 360;
    while (angle < 0) {
        angle += 360;
    }
    return angle;
}

CVector updateRotated(const CQuat& q, const CVector& v) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m.xformB2I(v);
}

} // namespace

int VelbinPlatform::getCurAngle() const {
    return reducedAngle(mNotchAspect.mCurAngle);
}

int VelbinPlatform::getDesiredAngle() const {
    return reducedAngle(mNotchAspect.mTargetAngle);
}

// A blend of 0 gives the base tilt and 1 the springboard tilt. update calls this before
// updateSpringboards, so a frame uses the blend that the frame before left.
CQuat VelbinPlatform::getCurBaseOrientation() const {
    const CQuat base = euler2quat_L2P(mBaseTilt);
    if (!mIsSpringBoard) {
        return base;
    }
    return slerp(base, euler2quat_L2P(mSpringboardTilt), mSpringboardBlend);
}

void VelbinPlatform::update(float dt) {
    mTimeAlive += dt;
    mNotchAspect.update(dt);
    mSpinner.update(dt);
    if (mSpinner.getJustClicked()) {
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PlatformRotate);
    }
    if (mPlatformEffect != 0 && gFlarion) {
        gFlarion->setEffectOrientation(mPlatformEffect, quat2euler_L2P(mCurOrientation));
    }
    // A pause holds everything below, from the orientation to the features, while the notch turn
    // and the spinner above go on.
    if (mOwnerTower && mOwnerTower->isGameplayPaused()) {
        return;
    }
    const CQuat yaw = quatRotAxis(kUpdateDegToRad * float(getCurAngle()), kUnitVectorY);
    const CQuat flip = quatRotAxis(kUpdateDegToRad * mFlipAngle, mFlipAxis);
    mCurOrientation = (yaw * flip) * getCurBaseOrientation();
    mCurUp = updateRotated(mCurOrientation, kUnitVectorY);
    mCurSlotOffset = updateRotated(mCurOrientation, kUnitVectorZ * -kSlotRingRadius);

    // The scan runs before the airspaces are updated, and findActiveSlots works from its result. A
    // stack may land during that update, so a feature that needs the column as it is now must ask
    // the airspace, as updateShooter does.
    scanForClosestStacks();
    // Every unpaused frame asks to turn; the vetoes let it through for self-turning platforms.
    const VelbinEvent turn = {mAutoSolveCorrectly ? eVelbinEventSelfTurnToMatch : eVelbinEventSelfTurnAway,
                              mOwnerTower ? mOwnerTower->getLocalPlayerIndex() : -1,
                              mPlatformIdx,
                              0,
                              0,
                              2};
    gVelbinEvents.triggerEvent(turn, false);
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        mAirspaces[k].update(dt);
    }
    findActiveSlots();
    // The platform features, in their fixed order.
    updateFlipping(dt);
    updatePickups(dt);
    updateClamshells(dt);
    updateSpringboards(dt);
    updateShooter(dt);
    updateTwirling(dt);
    if (hasActiveAirMine()) {
        mAirMineBlocker.mMineTime += dt;
    }
}

// The strict comparison keeps the lower slot on a tie: heights of 7, 4 and 4 give slot 1. Slots
// past numSlots() are reset to -1 too, so later loops can walk all kMaxSlots.
void VelbinPlatform::scanForClosestStacks() {
    for (int k = 0; k < kMaxSlots; ++k) {
        mClosestStacks[k] = {-1, FLT_MAX, k};
    }
    mClosestStack = {-1, FLT_MAX, -1};
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        const int stack = mAirspaces[k].getClosestStack();
        if (stack >= 0 && mOwnerTower) {
            mClosestStacks[k] = {stack, mOwnerTower->mStackMgr.stack(stack).mHeight, k};
        }
    }
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        if (mClosestStacks[k].mStack >= 0 && mClosestStacks[k].mHeight < mClosestStack.mHeight) {
            mClosestStack = mClosestStacks[k];
        }
    }
}

// A slot is active if its closest stack is within the spread of the nearest one. If a star were 1
// foot high, then with the nearest stack at 4 a stack at 4.5 would be active and one at 4.75 not.
// Going up along the butterfly path, every slot with a stack is active.
void VelbinPlatform::findActiveSlots() {
    for (bool& active : mActiveSlots) {
        active = false;
    }
    if (mClosestStack.mStack < 0) {
        return;
    }
    const bool wholeColumn = mOwnerTower && mOwnerTower->goingUp() && mPlatformIdx >= 0 &&
                             mPlatformIdx < mOwnerTower->numPlatforms() && mOwnerTower->mInButterflyPath[mPlatformIdx];
    const float spread =
        kActiveSlotSpread *
        GetShapeHeight(Velbin::eShapeStar, Velbin::EShapeSet(mOwnerTower ? mOwnerTower->mShapeSet : 0));
    for (int k = 0; k < kMaxSlots; ++k) {
        const ClosestStack& c = mClosestStacks[k];
        if (c.mStack < 0) {
            continue;
        }
        const float gap = c.mHeight - mClosestStack.mHeight;
        mActiveSlots[k] = wholeColumn || (gap < 0.0f ? -gap : gap) < spread;
    }
}

// n counts from 0 and drops only at active slots. With slots 1 and 3 active, an n of 1 gives 3 and
// an n of 2 gives kNoRadialPos.
int VelbinPlatform::findNthActiveSlot(int n) const {
    for (int k = 0; k < kMaxSlots; ++k) {
        if (mActiveSlots[k] && n-- == 0) {
            return k;
        }
    }
    return kNoRadialPos;
}

bool VelbinPlatform::anyMidAirShapes() const {
    for (const ClosestStack& c : mClosestStacks) {
        if (c.mStack >= 0) {
            return true;
        }
    }
    return false;
}

// h is measured along the core path and scaled to the slot's own path: with a core of 20 feet and
// a slot path of 24, 5 becomes 6. A core of almost no length cannot be divided by, so the
// platform's own position and up vector are given.
void VelbinPlatform::getShapePathPosAndUp(RadialPos r, float h, CVector& position, CVector& up) const {
    const float core = mCorePath.getLength();
    if (core < 0.001f) {
        position = pos;
        up = mCurUp;
        return;
    }
    const int k = r.val();
    const VelbinSplineSegment& path = k >= 0 && k < kMaxSlots ? mShapePaths[k] : mCorePath;
    path.getPosAndTangent(h / core * path.getLength(), position, up);
}

// A column is measured by the core path of the platform at its foot, so the way up uses this
// platform's path and the way down the next one's.
float VelbinPlatform::getDistToPlat(bool toPrevious) const {
    if (toPrevious) {
        return mPlatformIdx == 0 ? 0.0f : mCorePath.getLength();
    }
    const VelbinPlatform* next = getNextPlat();
    return !next || next == this ? 0.0f : next->mCorePath.getLength();
}

CVector VelbinPlatform::getCamTargetPos() const {
    const CVector d = orient2Delta(mCamOrient);
    return closestPointOnLineSegment(mCamPos - d * 10000.0f, mCamPos + d * 10000.0f, pos, nullptr);
}

// The factor puts the point beyond the camera: with the camera 10 feet from the platform, it lies
// 12 feet away.
CVector VelbinPlatform::getButterflySpawnPos(RadialPos) const {
    return pos + (mCamPos - pos) * 1.2f;
}

void VelbinPlatform::spinPlat(int notchesPerClick) {
    mSpinner.start(mNotchAspect, notchesPerClick, 2.0f, 0.08f, 0.3f);
}

float VelbinPlatform::getRiseDelay() const {
    return 0.2f + (mOwnerTower ? mOwnerTower->mStage.mButterflyFlightTime : 0.0f);
}

// The old effect has to be killed before its handle is overwritten, since it was started to run
// for ever and could not be stopped through this platform afterwards. A null or empty name leaves
// it running.
void VelbinPlatform::addPlatformEffect(const char* name) {
    if (!name || !name[0] || !gFlarion) {
        return;
    }
    if (mPlatformEffect != 0) {
        gFlarion->killEffect(mPlatformEffect);
    }
    mPlatformEffect = gFlarion->startEffectForEver(name, pos, orient);
}
