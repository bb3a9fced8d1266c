// The tower's side of the stacks: their speeds, the butterflies that carry them up, the riders of
// the anvil and feather attacks, reading the blocker table, and forgetting killed stacks (see
// velbin_tower.h).
#include "engine/ground/math/vector.h"
#include "engine/ground/os/revision.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <initializer_list>

namespace {

constexpr int kTowerNoButterfly = 5;
constexpr int kRiderFrames = 4;

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

CVector unitOrZero(const CVector& v) {
    CVector u = v;
    u.normalize();
    return u;
}

} // namespace

// Every platform is searched, not just the one in play, because the index may be noted on several.
// Null entries are skipped. A number left behind would later name whatever stack takes over the
// same record.
void VelbinTower::landedStackWasKilledSoRemoveReferences(int stack) {
    for (int i = 0; i < mNumPlatforms; ++i) {
        if (mPlatforms[i]) {
            mPlatforms[i]->removeReferenceToLandedStack(stack);
        }
    }
}

// The index is held against both the count in use and the size of the table, so a bad one gives
// null instead of a read past the end. Callers must test for null.
VelbinBlocker* VelbinTower::getBlocker(int i) const {
    return i >= 0 && i < mNumBlockers && i < kMaxBlockers ? mBlockers[i] : nullptr;
}

// Falling modes keep the sign of mFallSpeed and rising modes reverse it, ignoring the attack and
// the platform's multipliers. With a fall speed of -10 and a platform multiplier of 1.5, a normal
// stack moves at -15 and one under the feather at -9. Without a current platform the multipliers
// count as 1.
float VelbinTower::getBaseSpeed(int speedMode) const {
    const float f = mStage.mFallSpeed;
    const VelbinPlatform* current = curPlatform();
    const float m0 = current ? current->mFallMult : 1.0f;
    const float m1 = current ? current->mFallBoostMult : 1.0f;
    const float boost = mStage.mBoostMultiplier;
    switch (speedMode) {
    case VelbinStack::eSpeedNormal:
        if (mCurAttack == eAttackAnvil) {
            // The early build's anvil takes 0.6 of the boosted speed: a boost below 1/0.6 slows.
            return isEarlyRevision() ? 0.6f * f * m0 * boost : 1.4f * f * m0;
        }
        return mCurAttack == eAttackFeather ? 0.6f * f * m0 : f * m0;
    case VelbinStack::eSpeedBoost:
        if (mCurAttack == eAttackAnvil) {
            return (isEarlyRevision() ? 0.6f : 1.1f) * f * m1 * boost;
        }
        // The feather slows even a boosted stack: no boost at all.
        return mCurAttack == eAttackFeather ? 0.6f * f * m1 : f * m1 * boost;
    case VelbinStack::eSpeedRising:
        return -f;
    case VelbinStack::eSpeedRisingBoost:
        return -f * boost;
    default:
        return 0.0f;
    }
}

float VelbinTower::getStackSpeed(int stack) const {
    return VelbinStackMgr::isIndex(stack) ? getBaseSpeed(mStackMgr.stack(stack).mSpeedMode) : 0.0f;
}

void VelbinTower::updateButterflies(float dt) {
    const float flight = mStage.mButterflyFlightTime;
    for (int k = 0; k < numSlots() && k < kNumButterflies; ++k) {
        Butterfly& b = mButterflies[k];
        b.mTimer += dt;
        const VelbinPlatform* platform = getPlatform(b.mPlatform);
        const CVector spawn = platform ? platform->getButterflySpawnPos(RadialPos(k)) : CVector(0.0f, 0.0f, 0.0f);
        // The share of the flight done, held at 1 once the time is up. A flight time of zero or
        // less counts as arrived, which also avoids the division.
        const float t = flight > 0.0f ? clamp01(b.mTimer / flight) : 1.0f;
        switch (b.mState) {
        case Butterfly::eParked:
            b.mTimer = 0.0f;
            b.mPosition = mViewPos - orient2Delta(mViewOrient) * 50.0f; // out of sight behind the camera
            b.mOrientation = CEulerAngles(0.0f, 0.0f, 0.0f);
            break;
        case Butterfly::eFlyingToStack: {
            // The top is read afresh each frame, so the butterfly follows a moving stack. It stays
            // there at t = 1, since nothing in this function ends the state; the tower's states
            // turn it to carrying.
            const CVector top = mStackMgr.getTopOfStack(b.mStack);
            b.mPosition = spawn + (top - spawn) * t;
            b.mOrientation = delta2Orient(unitOrZero(top - spawn) * -1.0f);
            break;
        }
        case Butterfly::eCarrying: {
            CVector pos(0.0f, 0.0f, 0.0f);
            CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
            if (VelbinStackMgr::isIndex(b.mStack)) {
                // The butterfly takes its place from the last shape of the stack, count minus one,
                // and sits one step along its own heading from it. Without a valid stack the zero
                // position and identity rotation stand.
                mStackMgr.getShapePosandOrient(b.mStack, mStackMgr.stack(b.mStack).mCount - 1, pos, rot);
            }
            b.mOrientation = quat2euler_L2P(rot);
            b.mPosition = pos + orient2Delta(b.mOrientation);
            break;
        }
        case Butterfly::eFlyingBack:
            b.mPosition = b.mStart + (spawn - b.mStart) * t;
            b.mOrientation = delta2Orient(unitOrZero(b.mStart - spawn) * -1.0f);
            // Parking clears both indices, so the butterfly no longer points at a platform or
            // stack. Its position moves behind the camera on the next update, when the parked case
            // runs.
            if (b.mTimer > flight) {
                b.mTimer = 0.0f;
                b.mState = Butterfly::eParked;
                b.mPlatform = -1;
                b.mStack = -1;
            }
            break;
        default:
            break;
        }
    }
}

int VelbinTower::whichButterflyHasThisStack(int stack) const {
    for (int k = 0; k < kNumButterflies; ++k) {
        if (mButterflies[k].mState != Butterfly::eParked && mButterflies[k].mStack == stack) {
            return k;
        }
    }
    // No match gives 5, not -1, so callers must compare with that value before using the result as
    // an index.
    return kTowerNoButterfly;
}

void VelbinTower::setStacksThatNeedRidersToHaveRiders() {
    if (mCurAttack != eAttackAnvil && mCurAttack != eAttackFeather) {
        return;
    }
    const int rider = mCurAttack == eAttackAnvil ? VelbinStack::eRiderAnvil : VelbinStack::eRiderFeather;
    // The chute and the platform in play are both marked. Either pointer may be null, which the
    // loop condition tests, and marking a stack twice only writes the same values again.
    for (const VelbinPlatform* platform : {getPlatform(0), curPlatform()}) {
        for (int k = 0; platform && k < numSlots() && k < VelbinPlatform::kMaxSlots; ++k) {
            const int stack = platform->mClosestStacks[k].mStack;
            if (VelbinStackMgr::isIndex(stack)) {
                mStackMgr.stack(stack).mRider = rider;
                mStackMgr.stack(stack).mRiderPoofFrames = kRiderFrames;
            }
        }
    }
}
