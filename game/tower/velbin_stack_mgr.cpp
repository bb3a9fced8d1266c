// The stack manager's pool, frame update, queries, twirl and merge (see velbin_stack_mgr.h).
#include "game/tower/velbin_stack_mgr.h"

#include "engine/actors/actor.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/os/revision.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_input.h"
#include "game/tower/platform_blockers.h"
#include "game/tower/velbin_airspace.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr const char* kStackConnectEffect = "StackConnect.qfx";
constexpr float kPi = 3.14159265f;
constexpr float kStackMgrDegToRad = 0.017453292f;
constexpr float kDrillSpinRate = 12.0f; // a spin this fast drills
constexpr float kTwirlHalfWidth = 1.1f; // feet a turned shape reaches sideways

float stackMgrClamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The states left out are dead, death shape and falling to death; getNewStack may take over
// records in those states before it gives up one still in play.
bool inPlay(int state) {
    return state == VelbinStack::eStackInChute || state == VelbinStack::eStackFalling ||
           state == VelbinStack::eStackLanded || state == VelbinStack::eStackMerging ||
           state == VelbinStack::eStackSinking;
}

// The handle is written only when the effect system exists, so callers set theirs to 0 first; 0
// then reads as no effect.
void startTowerEffect(TowerGameTypeAsset::Effect::EName effect, const CVector& pos, const CEulerAngles& orient,
                      int* handle = nullptr) {
    if (!gFlarion) {
        return;
    }
    const int h = gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(effect), pos, orient);
    if (handle) {
        *handle = h;
    }
}

// Zero means no effect. The handle is cleared even when there is no effect system, so a second
// call on it does nothing.
void killEffect(int32_t& handle) {
    if (handle != 0 && gFlarion) {
        gFlarion->killEffect(handle);
    }
    handle = 0;
}

// Without a tower or input the rate is 0, which every drilling test reads as not spinning.
float spinRateOf(const VelbinTower* tower) {
    return tower && gVelbinInput ? gVelbinInput->getSpinRate(tower->getLocalPlayerIndex()) : 0.0f;
}

} // namespace

// The records have no values until reset gives them some. The shape set is 0 here because the
// tower, which holds the real one, is known only from finalizeInit on.
VelbinStackMgr::VelbinStackMgr() : mTower(nullptr), mInitialised(false), mSharedDrillEffect(-1), mShapeNameCounter(0) {
    for (VelbinStack& s : mStacks) {
        s.reset(0);
    }
}

// Pairs with the caching in setup.
VelbinStackMgr::~VelbinStackMgr() {
    if (gFlarion) {
        gFlarion->uncacheEffect(kStackConnectEffect);
    }
}

bool VelbinStackMgr::setup(String& error, CStrList& warnings) {
    CParticleFx::cacheEffect(kStackConnectEffect, error, warnings);
    mShapeNameCounter = 0;
    return true;
}

// The tower is borrowed, not owned. Until this has run, stacks get speed 0 and
// isAnyStackOverPathPoint answers false.
bool VelbinStackMgr::finalizeInit(VelbinTower* tower) {
    mTower = tower;
    mInitialised = true;
    mSharedDrillEffect = 0;
    return true;
}

// Searches in three steps: a free record, then one in use but no longer in play, then record 0 by
// force. The index returned is always valid, but the record still has mInUse false; the caller
// must set it, or the next call may hand out the same index.
int VelbinStackMgr::getNewStack() {
    const int shapeSet = mTower ? mTower->mShapeSet : 0;
    int chosen = -1;
    for (int i = 0; i < kMaxStacks && chosen < 0; ++i) {
        if (!mStacks[i].mInUse) {
            chosen = i;
        }
    }
    for (int i = 0; i < kMaxStacks && chosen < 0; ++i) {
        if (!inPlay(mStacks[i].mState)) {
            chosen = i;
        }
    }
    if (chosen < 0) {
        // Every stack is in play: record 0 is taken over, but first let go everywhere, so no
        // column or slot names a stack that has become another.
        debugPrintf("Stack pool full: stack 0 is released and reused\n");
        if (mTower) {
            for (int p = 0; p < mTower->numPlatforms(); ++p) {
                if (VelbinPlatform* platform = mTower->getPlatform(p)) {
                    for (VelbinAirspace& airspace : platform->mAirspaces) {
                        // Columns are cleared here, and the landed slots by the tower call inside
                        // release; both must be done before the record gets its new life.
                        airspace.leave(VelbinAirspace::eAirspaceStack, 0);
                    }
                }
            }
        }
        release(0, true);
        chosen = 0;
    }
    mStacks[chosen].reset(shapeSet);
    return chosen;
}

// Effects are killed before the reset, which would wipe their handles and leave them running with
// nobody to stop them. With tellTower false the tower's references to this index stay, so the
// caller has to deal with them. The index is not checked.
void VelbinStackMgr::release(int i, bool tellTower) {
    VelbinStack& s = mStacks[i];
    killEffect(s.mDeathTypeEffect);
    killEffect(s.mDrillEffect);
    s.reset(mTower ? mTower->mShapeSet : 0);
    if (tellTower && mTower) {
        mTower->landedStackWasKilledSoRemoveReferences(i);
    }
}

void VelbinStackMgr::update(float dt) {
    // Shared by all records of this pass, which is how the path trigger is held to one call a
    // frame.
    bool triggerFired = false;
    for (int i = 0; i < kMaxStacks; ++i) {
        updateStack(i, dt, triggerFired);
    }
}

// Runs in a fixed order: clocks and displayed count, rider, effects, then the release of empty or
// dead records, and last the movement for the state. Effects come before the release because they
// use the last base pose, which reset clears.
void VelbinStackMgr::updateStack(int i, float dt, bool& triggerFired) {
    VelbinStack& s = mStacks[i];
    s.mTransferredThisFrame = false;
    if (!s.mInUse) {
        return;
    }
    s.mCountSyncDelay -= dt;
    // A merge raises mCount at once but sets the delay, so the displayed count lags: a stack of 3
    // taking in 2 shows 3 until the delay runs out, then 5.
    if (s.mCountSyncDelay <= 0.0f && s.mDisplayedCount != s.mCount) {
        s.mDisplayedCount = s.mCount;
        s.mStateTime = 0.0f; // the landing squash starts again
    }
    s.mStateTime += dt;

    // The rider leaves in a puff when its frames run out.
    s.mRiderPoofFrames -= 1;
    if (s.mRiderPoofFrames <= 0) {
        // Only a countdown that reaches exactly 0 puffs: 3 goes to 2, 1, 0 and puffs on the third
        // update. An idle record goes from 0 to -1, makes no puff and is put back to 0.
        if (s.mRiderPoofFrames == 0 && s.mCount > 0) {
            CVector pos(0.0f, 0.0f, 0.0f);
            CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
            getShapePosandOrient(i, s.mCount - 1, pos, rot);
            CMatrix m;
            m.fromQuatL2P(rot);
            startTowerEffect(TowerGameTypeAsset::Effect::PibbetPoof, pos + m.xformB2I(kUnitVectorY),
                             quat2euler_L2P(rot));
        }
        s.mRider = VelbinStack::eRiderNone;
        s.mRiderPoofFrames = 0;
    }

    s.mDeathTypeTime += dt;
    if (s.mDeathTypeChanged) {
        static const TowerGameTypeAsset::Effect::EName kDeathLooks[] = {
            TowerGameTypeAsset::Effect::ShapeDeathWrong,  TowerGameTypeAsset::Effect::ShapeDeathBurnt,
            TowerGameTypeAsset::Effect::ShapeDeathFrozen, TowerGameTypeAsset::Effect::ShapeDeathGrey,
            TowerGameTypeAsset::Effect::ShapeDeathWrong,
        };
        // The range matches the five entries of the table above; any other death type starts no
        // effect but still clears the changed flag.
        if (s.mDeathType >= 0 && s.mDeathType <= 4) {
            int handle = 0;
            startTowerEffect(kDeathLooks[s.mDeathType], s.mLastBasePos, s.mLastBaseOrient, &handle);
            s.mDeathTypeEffect = handle;
        }
        s.mDeathTypeTime = 0.0f;
        s.mDeathTypeChanged = false;
    }
    if (!s.mDrilling && s.mDrillEffect != 0) {
        killEffect(s.mDrillEffect);
    }
    // An effect that has ended is dropped; one still running is moved along with the stack's base
    // each frame.
    if (s.mDeathTypeEffect != 0 && gFlarion) {
        if (!gFlarion->isEffectActive(s.mDeathTypeEffect)) {
            killEffect(s.mDeathTypeEffect);
        } else {
            gFlarion->setEffectPositionAndOrientation(s.mDeathTypeEffect, s.mLastBasePos, s.mLastBaseOrient);
        }
    }

    if (s.mCount <= 0 || s.mState == VelbinStack::eStackDead) {
        if (s.mDeathType == Velbin::eShapeDeathFrozen) {
            startTowerEffect(TowerGameTypeAsset::Effect::ShapeDeathFrozenShatter, s.mLastBasePos, s.mLastBaseOrient);
            VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::StackIceShatter);
        }
        // Release resets the record, so the function must return here: nothing below may work on
        // the emptied stack.
        release(i, true);
        return;
    }

    VelbinPlatform* platform = mTower ? mTower->getPlatform(s.mPlatform) : nullptr;
    float speed = mTower ? mTower->getStackSpeed(i) : 0.0f;
    switch (s.mState) {
    case VelbinStack::eStackInChute:
        // At or below the slow height the speed is scaled by kChuteSlowFactor before the step;
        // higher up the full speed applies. A held stack does not move at all.
        if (s.mHeight <= kChuteSlowHeight) {
            speed *= kChuteSlowFactor;
        }
        if (!s.mHeld) {
            s.mHeight += speed * dt;
        }
        break;
    case VelbinStack::eStackFalling: {
        if (s.mBouncing) {
            s.mBounceTime += dt;
            const float gravity = mTower ? std::fabs(mTower->mStage.mGravMag) : 0.0f;
            // The bounce lasts pi times its speed over gravity. Without gravity the duration is 0
            // and t is forced to 1, which avoids the division and puts the stack back on its base
            // height.
            const float duration = gravity > 0.0f ? kPi * s.mBounceSpeed / gravity : 0.0f;
            const float t = duration > 0.0f ? stackMgrClamp01(s.mBounceTime / duration) : 1.0f;
            const float arc = 2.0f * t - 1.0f;
            // A parabola over t from 0 to 1: the added height is 0 at both ends and mBounceHeight
            // at t = 0.5. At t = 0.25 the arc is -0.5, so three quarters of the height are added.
            s.mHeight = s.mBounceBaseHeight + s.mBounceHeight * (1.0f - arc * arc);
            if (s.mBounceTime > duration) {
                s.mBouncing = false;
            }
        } else if (!s.mHeld) {
            // Speed is negative on the way down, so the trigger test catches a downward crossing
            // only: from 5.2 to 4.9 passes a trigger at 5. A stack starting exactly on the
            // position counts, one ending exactly on it waits for the next step.
            const float next = s.mHeight + speed * dt;
            // One trigger call a frame, however many stacks cross the position.
            if (!triggerFired && platform && s.mHeight >= platform->mShapePathTriggerPosition &&
                platform->mShapePathTriggerPosition > next) {
                platform->callEventCommandPassingThis(platform->mShapePathTriggerEvent);
                triggerFired = true;
            }
            s.mHeight = next;
        }
        // The tower's current platform, not the one this stack belongs to, decides whether
        // twirling and drilling apply.
        const VelbinPlatform* current = mTower ? mTower->curPlatform() : nullptr;
        if (current && current->isTwirlingPlatform() && current->getType() != VelbinPlatform::eTwirlingStart) {
            // The shift below must happen once only, which the mTwirling test ensures. With shape
            // height 1, a stack of 4 at height 10 gets height 14, and from then on code that uses
            // mHeight has to ask whether the stack twirls.
            if (stackIsReadyForTwirling(i) && !s.mTwirling) {
                s.mTwirling = true;
                s.mTwirlCount = 0;
                // The reference point moves from the bottom to the top.
                s.mHeight += shapeHeight(i) * float(s.mCount);
            }
            if (!s.mTwirling) {
                s.mTwirlAngle = 0.0f;
            } else {
                turnTwirlingStack(i, dt);
            }
        } else {
            s.mTwirlAngle = 0.0f;
        }
        if (current && current->getType() == VelbinPlatform::eDrillable) {
            const float rate = spinRateOf(mTower);
            if (rate > 0.0f) {
                s.mDrillAngle += rate;
                while (s.mDrillAngle >= 360.0f) {
                    s.mDrillAngle -= 360.0f;
                }
                // Drilling latches: a slower spin afterwards does not clear the flag here. It ends
                // when the stack reaches a platform in handleCollision, or when the record is
                // reset.
                if (rate >= kDrillSpinRate) {
                    s.mDrilling = true;
                }
            } else {
                s.mDrillAngle = 0.0f;
            }
        }
        break;
    }
    // Uses reset rather than release, since release would kill the effects through their handles
    // and also call the tower.
    case VelbinStack::eStackDeathShape:
        // Released at once: its effects were handed to the loose shape.
        s.reset(mTower ? mTower->mShapeSet : 0);
        break;
    case VelbinStack::eStackMerging:
        // The test for a duration of zero or less comes first, so the division is never reached
        // with 0. The child can simply vanish, as mergeStackIntoParent has already added its
        // shapes to the parent.
        if (s.mMergeDuration <= 0.0f || s.mStateTime / s.mMergeDuration >= 1.0f) {
            s.reset(mTower ? mTower->mShapeSet : 0);
        }
        break;
    case VelbinStack::eStackSinking: {
        // Sinks in a straight line to just under the platform: three shapes of height 0.8 give a
        // target of -2.5, passed at -1.25 halfway through. At the end the height is set to the
        // target itself, because the sinking queries compare against the same expression without a
        // tolerance.
        const float target = -(0.1f + shapeHeight(i) * float(s.mCount));
        if (s.mStateTime < kSinkDuration) {
            s.mHeight = target * stackMgrClamp01(s.mStateTime / kSinkDuration);
        } else {
            s.mHeight = target;
        }
        break;
    }
    // The height keeps changing with no regard to mHeld or the path trigger.
    case VelbinStack::eStackFallingToDeath:
        s.mDying = true;
        s.mHeight += speed * dt;
        break;
    default:
        break;
    }
}

float VelbinStackMgr::shapeHeight(int i) const {
    const VelbinStack& s = mStacks[i];
    return GetShapeHeight(Velbin::EShape(s.mShape), Velbin::EShapeSet(s.mShapeSet));
}

// Unlike shapeHeight, this takes the tower's current shape set and not the one stored in the
// record, so the two can differ if the sets do.
float VelbinStackMgr::towerShapeHeight(int i) const {
    return GetShapeHeight(Velbin::EShape(mStacks[i].mShape), Velbin::EShapeSet(mTower ? mTower->mShapeSet : 0));
}

float VelbinStackMgr::stackHeight(int i) const {
    return shapeHeight(i) * float(mStacks[i].mCount);
}

// Adds the distance covered in half a second at the stage's fall speed: a speed of -8 starts the
// stack 4 above the slow height.
float VelbinStackMgr::calcChuteStartingY() const {
    return kChuteSlowHeight + 0.5f * std::fabs(mTower ? mTower->mStage.mFallSpeed : 0.0f);
}

// Counts mCount, so merged shapes are included from the moment of the merge. The child is no
// longer landed by then and is not counted twice.
int VelbinStackMgr::getNumOfTypeLanded(Velbin::EShape shape) const {
    int n = 0;
    for (const VelbinStack& s : mStacks) {
        if (s.mInUse && s.mShape == shape && s.mState == VelbinStack::eStackLanded) {
            n += s.mCount;
        }
    }
    return n;
}

bool VelbinStackMgr::areAnyStacksMerging() const {
    for (const VelbinStack& s : mStacks) {
        if (s.mInUse && s.mState == VelbinStack::eStackMerging) {
            return true;
        }
    }
    return false;
}

// True only while a sinking stack is still above its final depth; one that has arrived stays in
// the sinking state but no longer counts. The depth must match the target in updateStack.
bool VelbinStackMgr::areAnyStacksSinking() const {
    for (int i = 0; i < kMaxStacks; ++i) {
        const VelbinStack& s = mStacks[i];
        if (s.mInUse && s.mState == VelbinStack::eStackSinking && s.mHeight > -(0.1f + stackHeight(i))) {
            return true;
        }
    }
    return false;
}

bool VelbinStackMgr::stackHasSunken(int i) const {
    return isLive(i) && mStacks[i].mState == VelbinStack::eStackSinking &&
           mStacks[i].mHeight <= -(0.1f + stackHeight(i));
}

// Goes by the eStackDeathShape state and does not look at mBouncing. The lowest index wins; -1
// means none.
int VelbinStackMgr::getFirstBouncingStack() const {
    for (int i = 0; i < kMaxStacks; ++i) {
        if (mStacks[i].mInUse && mStacks[i].mState == VelbinStack::eStackDeathShape) {
            return i;
        }
    }
    return -1;
}

// Gives the position of the topmost shape, index mCount - 1, not its upper end. An invalid index
// yields the origin.
CVector VelbinStackMgr::getTopOfStack(int i) const {
    CVector pos(0.0f, 0.0f, 0.0f);
    CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
    if (isIndex(i)) {
        getShapePosandOrient(i, mStacks[i].mCount - 1, pos, rot);
    }
    return pos;
}

// Integer division picks the shape: index 2 for a stack of 4 as well as for one of 5.
CVector VelbinStackMgr::getMiddleOfStack(int i) const {
    CVector pos(0.0f, 0.0f, 0.0f);
    CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
    if (isIndex(i)) {
        getShapePosandOrient(i, mStacks[i].mCount / 2, pos, rot);
    }
    return pos;
}

CVector VelbinStackMgr::getBottomOfStack(int i) const {
    CVector pos(0.0f, 0.0f, 0.0f);
    CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
    if (isIndex(i)) {
        getShapePosandOrient(i, 0, pos, rot);
    }
    return pos;
}

CVector VelbinStackMgr::getTopOfTopShapeOnStack(int i) const {
    CVector pos(0.0f, 0.0f, 0.0f);
    CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
    if (!isIndex(i)) {
        return pos;
    }
    getShapePosandOrient(i, mStacks[i].mCount - 1, pos, rot);
    // Goes one shape height further along the shape's own direction, so a tilted stack's end is
    // found along its tilt and not straight up.
    return pos + orient2Delta(quat2euler_L2P(rot)) * towerShapeHeight(i);
}

// An upright stack spans from mHeight up by its height. A twirling one is measured as two arms
// from the pivot: with h 1, mHeight 14, base count and count 4 and pivot count 2, the pivot is 12.
// Angle 0 then gives 10 to 14, and angle 90 gives 10.9 to 13.1, the shapes' half width alone.
float VelbinStackMgr::getAirspaceBounds(int i, bool top) const {
    const VelbinStack& s = mStacks[i];
    if (!s.mTwirling) {
        return top ? s.mHeight + stackHeight(i) : s.mHeight;
    }
    const float h = towerShapeHeight(i);
    const float pivot = s.mHeight - h * float(s.mTwirlBaseCount / 2);
    float lo = 0.0f;
    float hi = 0.0f;
    bool first = true;
    // The first value sets both limits; starting from 0 would wrongly stretch the range to include
    // 0.
    const auto take = [&](float v) {
        lo = first || v < lo ? v : lo;
        hi = first || v > hi ? v : hi;
        first = false;
    };
    const auto half = [&](float angleDeg, int k0, int k1) {
        const float a = angleDeg * kStackMgrDegToRad;
        const float widen = kTwirlHalfWidth * std::fabs(std::sin(a));
        // Both the outer end and the shape boundary next to it are tried, so the extremes come out
        // right for any angle without deciding which way the arm points.
        for (int k : {k0, k1}) {
            const float v = pivot + h * std::cos(a) * float(k);
            take(v - widen);
            take(v + widen);
        }
    };
    half(s.mTwirlAngle + 180.0f, s.mTwirlPivotCount, s.mTwirlPivotCount - 1);
    half(s.mTwirlAngle, s.mCount - s.mTwirlPivotCount, s.mCount - s.mTwirlPivotCount - 1);
    return top ? hi : lo;
}

// Looks at stacks of the given platform and of the next one, since a falling stack there can reach
// up past the start of its path into this one.
bool VelbinStackMgr::isAnyStackOverPathPoint(float y, int platform, PlatformSlot slot) const {
    if (!mInitialised || !mTower) {
        return false;
    }
    for (int i = 0; i < kMaxStacks; ++i) {
        const VelbinStack& s = mStacks[i];
        if (!s.mInUse || (s.mPlatform != platform && s.mPlatform != platform + 1)) {
            continue;
        }
        const VelbinPlatform* own = mTower->getPlatform(s.mPlatform);
        if (!own) {
            continue;
        }
        const bool landed = s.mState == VelbinStack::eStackLanded;
        // mRadialPos means a slot for a landed stack but a column for one in the air, so the
        // latter is converted before the comparison.
        const int stackSlot = landed ? s.mRadialPos : ConvertToPS(RadialPos(s.mRadialPos), own).val();
        if (stackSlot != slot.val()) {
            continue;
        }
        const float top = s.mHeight + stackHeight(i);
        if (s.mPlatform == platform) {
            if (landed && y < stackHeight(i)) {
                return true;
            }
            if (s.mState == VelbinStack::eStackFalling && s.mHeight < y && y < top) {
                return true;
            }
        } else if (s.mState == VelbinStack::eStackFalling) {
            // The part of the stack beyond its own path: with a path of 20 and a top at 23, d is
            // 3, so points with y below 3 on the given platform are covered.
            const float d = top - own->getShapePathLength(RadialPos(ConvertToRP(slot, own).val()));
            if (d >= 0.0f && y < d) {
                return true;
            }
        }
    }
    return false;
}

bool VelbinStackMgr::stackIsReadyForTwirling(int i) const {
    if (!isLive(i) || mStacks[i].mState != VelbinStack::eStackFalling || !mTower) {
        return false;
    }
    const VelbinPlatform* current = mTower->curPlatform();
    if (!current || !current->isTwirlingPlatform() || current->getType() == VelbinPlatform::eTwirlingStart) {
        return false;
    }
    const VelbinStack& s = mStacks[i];
    const VelbinPlatform* own = mTower->getPlatform(s.mPlatform);
    if (!own) {
        return false;
    }
    const float core = own->getShapePathLength(RadialPos(5));
    const float path = own->getShapePathLength(RadialPos(s.mRadialPos));
    if (core <= 0.0f) {
        return false;
    }
    const float h = shapeHeight(i);
    // The height is scaled from the path of RadialPos(5) to the stack's own column. The stack plus
    // three shape heights must then fit under the path's start: with both paths 20, h 1 and 4
    // shapes, the height has to be below 13.
    return (s.mHeight / core) * path + h * float(s.mCount) + 3.0f * h < path;
}

// The same pivot as in getAirspaceBounds, and it must stay so. The halving is an integer one: a
// base count of 5 puts the pivot 2 shapes below mHeight, which is the top while twirling.
float VelbinStackMgr::getPivotY(int i) const {
    return mStacks[i].mHeight - towerShapeHeight(i) * float(mStacks[i].mTwirlBaseCount / 2);
}

bool VelbinStackMgr::twirlingStackIsFacingDown(int i) const {
    return mStacks[i].mTwirlAngle > 90.0f && mStacks[i].mTwirlAngle < 270.0f;
}

// The sign is flipped and the result wrapped into [0, 360): 30 becomes 330 and -45 becomes 45. A
// stack that is not twirling keeps its old target.
void VelbinStackMgr::setDesiredAngleForTwirlingStack(int i, float angle) {
    VelbinStack& s = mStacks[i];
    if (!s.mTwirling) {
        return;
    }
    float a = -angle;
    while (a < 0.0f) {
        a += 360.0f;
    }
    while (a >= 360.0f) {
        a -= 360.0f;
    }
    s.mDesiredTwirlAngle = a;
}

bool VelbinStackMgr::twirlingStackCanLandOK(int i) const {
    if (!stackIsReadyForTwirling(i) || !mStacks[i].mTwirling) {
        return false;
    }
    const float a = mStacks[i].mTwirlAngle;
    // Accepts less than 20 degrees off upright or upside down, limits excluded: 19 and 185 pass,
    // 20 and 90 do not.
    return a < 20.0f || (a > 160.0f && a < 200.0f) || a > 340.0f;
}

// The parent must have landed, otherwise nothing happens. The child keeps its own count while it
// merges, because updateStack releases a record whose count is 0.
void VelbinStackMgr::mergeStackIntoParent(int child, int parent) {
    if (!isIndex(child) || !isIndex(parent) || mStacks[parent].mState != VelbinStack::eStackLanded) {
        return;
    }
    VelbinStack& c = mStacks[child];
    VelbinStack& p = mStacks[parent];
    const VelbinPlatform* platform = mTower ? mTower->getPlatform(c.mPlatform) : nullptr;
    const CVector up = platform ? platform->getCurUp() : kUnitVectorY;
    // Uses the displayed count, so the effect appears on top of the stack as it is seen, even if
    // an earlier merge has not shown yet.
    const CVector at = p.mLastBasePos + up * (shapeHeight(parent) * float(p.mDisplayedCount));
    c.mState = VelbinStack::eStackMerging;
    c.mStateTime = 0.0f;
    c.mParent = parent;
    c.mMergeStartPos = c.mLastBasePos;
    c.mMergeDuration = kMergeDuration;
    if (gFlarion) {
        const int effect = gFlarion->startEffect(kStackConnectEffect, at);
        gFlarion->setEffectCodeInput(effect, "colorFromCode", GetShapeColor(Velbin::EShape(c.mShape)));
    }
    p.mCount += c.mCount;
    // The same length as the child's merge, so the parent grows on screen about when the child
    // disappears. A second merge within that time restarts the wait, and both gains then show in
    // one step.
    p.mCountSyncDelay = kMergeDuration;
}

// The type decides what id refers to: a platform for pickups, a blocker for blockers; a platform
// hit does not use it.
void VelbinStackMgr::handleCollision(int stack, int type, int id) {
    if (!isIndex(stack)) {
        return;
    }
    VelbinStack& s = mStacks[stack];
    switch (type) {
    case VelbinAirspace::eAirspacePlatform:
        if (s.mDrilling) {
            s.mDrillAngle = 0.0f;
            s.mDrilling = false;
            s.mBouncing = false;
        }
        if (s.mDrillEffect != 0) {
            if (gFlarion) {
                gFlarion->releaseEffect(s.mDrillEffect);
            }
            // Cleared after being let go, so that updateStack, which kills the drill effect of a
            // stack no longer drilling, does not act on it.
            s.mDrillEffect = 0;
        }
        // The early build's one effect ends when any stack gets down, whichever was drilling.
        if (isEarlyRevision() && mSharedDrillEffect > 0) {
            if (gFlarion) {
                gFlarion->releaseEffect(mSharedDrillEffect);
            }
            mSharedDrillEffect = 0;
        }
        break;
    case VelbinAirspace::eAirspacePickup:
        if (VelbinPlatform* platform = mTower ? mTower->getPlatform(id) : nullptr) {
            platform->handleStackPickupCollision(stack);
        }
        break;
    case VelbinAirspace::eAirspaceBlocker: {
        VelbinBlocker* blocker = mTower ? mTower->getBlocker(id) : nullptr;
        if (!blocker) {
            break;
        }
        if (blocker->getType() == VelbinBlocker::eBlockerDrillable) {
            // Fast enough, the stack drills and the ordinary collision is skipped, even if the
            // cast finds no drillable blocker; slower, it falls through to that collision.
            if (spinRateOf(mTower) >= kDrillSpinRate) {
                if (auto* drill = dynamic_cast<VelbinDrillableBlocker*>(blocker)) {
                    drill->drilledUpdate(stack);
                }
                break;
            }
            // Not spinning fast enough: the caps' shared drill effect stops at once (the early
            // build leaves it to the blocker).
            if (!isEarlyRevision()) {
                // mTower needs no test here, as the blocker was obtained from it.
                killEffect(mTower->mDrillEffect);
            }
        }
        blocker->handleStackCollision(stack);
        break;
    }
    default: // stacks pass through each other
        break;
    }
}

// Checks that each stack is named at most once over all landed slots and columns, and only while
// live. It changes nothing, and a live stack that no platform names is not reported.
bool VelbinStackMgr::validate() const {
    int named[kMaxStacks] = {};
    const auto name = [&](int id) {
        if (!isLive(id)) {
            return false;
        }
        // The first naming makes the count 1 and passes; a second one, say a slot and a column
        // both holding stack 3, makes it 2 and fails.
        return ++named[id] == 1;
    };
    if (!mTower) {
        return true;
    }
    for (int p = 0; p < mTower->numPlatforms(); ++p) {
        const VelbinPlatform* platform = mTower->getPlatform(p);
        if (!platform) {
            continue;
        }
        for (int k = 0; k < VelbinPlatform::kMaxSlots; ++k) {
            if (platform->mLandedStacks[k] >= 0 && !name(platform->mLandedStacks[k])) {
                return false;
            }
            const VelbinAirspace& airspace = platform->mAirspaces[k];
            for (int e = 0; e < airspace.getNumObjects(); ++e) {
                const VelbinAirspace::Obj& o = airspace.getObj(e);
                // Entries marked for removal are skipped, so a stack may already be named
                // elsewhere while its old entry waits to go.
                if (o.mType == VelbinAirspace::eAirspaceStack && !o.mMarkedForRemoval && !name(o.mId)) {
                    return false;
                }
            }
        }
    }
    return true;
}
