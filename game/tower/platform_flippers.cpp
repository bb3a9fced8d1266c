// Flipping platforms, clamshells and the air mine: the timers that decide when the platform's
// lid blocks, and the mine's angle, height and pose (see velbin_platform.h).
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/media/effects/flarion.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>

namespace {

constexpr float kFlipDegToRad = 0.017453292f;
constexpr float kClamMove = 0.2f;            // seconds the shells take to close and to open
// Two moves of 0.2 seconds fill this exactly, so at 0.4 the shells go straight from closing to
// opening with no shut phase between them.
constexpr float kClamMinClosedPeriod = 0.4f; // shorter closed periods never close
constexpr float kMineRestTime = 1.0f;        // seconds the mine rests over a column
constexpr float kMinePeriod = 3.0f;          // rest and circle
constexpr float kMineEndClearance = 1.8f;    // feet from either end of the core path
constexpr float kMinePibbetHeight = 7.3f;    // feet a creature stands
constexpr float kMineBob = 0.55f;
constexpr float kMineBobRate = 5.0f;
constexpr float kShortPath = 0.001f;
constexpr float kFlipTwoPi = 6.2831855f;

// Angles in degrees at evenly spaced moments of a move. Closing gathers speed up to 90; opening
// swings past zero to -10 before settling at 0, the angle held while the shells are open.
const float kClosingCurve[] = {0.0f, 1.9f, 7.3f, 16.5f, 29.4f, 46.0f, 66.2f, 90.0f};
const float kOpeningCurve[] = {90.0f, 70.0f, 50.0f, 30.0f, 10.0f, -10.0f, 0.0f};

float flipClamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

CVector flipRotated(const CQuat& q, const CVector& v) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m.xformB2I(v);
}

} // namespace

// mFlipTime counts from the last change between idle and flipping, and mFlipping picks which
// duration it runs against. The change resets it to zero, so time beyond the period is dropped
// rather than carried over.
void VelbinPlatform::updateFlipping(float dt) {
    if (!doesFlip()) {
        return;
    }
    mFlipTime += dt;
    const float period = mFlipping ? mFlipDur : mFlipIdleDur;
    if (mFlipTime > period) {
        mFlipping = !mFlipping;
        mFlipTime = 0.0f;
        // The view rising past it, or the player about to drop onto it from above: no flip.
        const bool skip = mOwnerTower && (mOwnerTower->goingUp() || mPlatformIdx + 1 == mOwnerTower->mCurPlatformIdx);
        // A skipped flip leaves the timer at zero, so the next chance comes only after another
        // full idle period.
        if (mFlipping && skip) {
            mFlipping = false;
        }
    }
    // The duration is read again because mFlipping may just have changed. With a flip of 0.5
    // seconds, 0.125 seconds in gives 90 degrees; a zero duration gives 0 instead of a division by
    // zero.
    const float duration = mFlipping ? mFlipDur : mFlipIdleDur;
    mFlipAngle = mFlipping && duration > 0.0f ? 360.0f * flipClamp01(mFlipTime / duration) : 0.0f;
}

void VelbinPlatform::updateClamshells(float dt) {
    if (!hasClamshells() || !mOwnerTower) {
        return;
    }
    const VelbinStackMgr& stacks = mOwnerTower->mStackMgr;
    const int n = numSlots() < kMaxSlots ? numSlots() : kMaxSlots;
    bool heldOpen = false;
    for (int s = 0; s < n && !heldOpen; ++s) {
        // A landed stack that has not sunk keeps the shells from closing on it.
        heldOpen = VelbinStackMgr::isIndex(mLandedStacks[s]) && !stacks.stackHasSunken(mLandedStacks[s]);
    }
    const VelbinPlatform* next = getNextPlat();
    if (next && next != this) {
        // A stack that fell through may still reach up between the shells.
        const float below = next->mCorePath.getLength();
        // The height of a stack falling toward the next platform is compared with that platform's
        // whole path, which ends here. On a path of 20, a stack at 15 that is 6 tall tops out at
        // 21 and holds the shells open.
        for (int s = 0; s < n && !heldOpen; ++s) {
            const int r = ConvertToRP(PlatformSlot(s), this).val();
            const int k = r >= 0 && r < kMaxSlots ? next->mClosestStacks[r].mStack : -1;
            heldOpen = VelbinStackMgr::isIndex(k) && below < stacks.stack(k).mHeight + stacks.stackHeight(k);
        }
    }
    // Leaves the timer, angle and state as they were, held open or not.
    if (mClamShellClosedDur < kClamMinClosedPeriod) {
        return;
    }
    // With a closed period of 1.0 the shells close until 0.2, stay shut until 0.8 and open until
    // 1.0. At 0.9 the opening fraction is 0.5, the middle of seven points, which is 30 degrees.
    mClamTime += dt;
    const float period = mClamClosed ? mClamShellClosedDur : mClamShellOpenDur;
    if (mClamClosed) {
        if (mClamTime < kClamMove) {
            mClamAngle = EvaluateEquidistantGraphPoints(flipClamp01(mClamTime / kClamMove), kClosingCurve,
                                                        int(sizeof(kClosingCurve) / sizeof(kClosingCurve[0])));
            mClamState = eClamClosing;
        } else if (mClamTime < period - kClamMove) {
            mClamAngle = 90.0f;
            mClamState = eClamShut;
        } else {
            mClamAngle =
                EvaluateEquidistantGraphPoints(flipClamp01((mClamTime - (period - kClamMove)) / kClamMove),
                                               kOpeningCurve, int(sizeof(kOpeningCurve) / sizeof(kOpeningCurve[0])));
            mClamState = eClamOpening;
        }
    } else {
        mClamAngle = 0.0f;
        mClamState = eClamOpen;
    }
    // Tested after the pose is set, so the frame that crosses the limit still shows the old phase;
    // the clamped fraction then ends the opening at 0 degrees.
    if (mClamTime > period) {
        mClamTime = 0.0f;
        mClamClosed = !mClamClosed;
    }
    // Comes last so that it overrides whatever the timer chose. Each held frame restarts the open
    // period, so the shells wait the full open time after the stack has gone.
    if (heldOpen) {
        mClamTime = 0.0f;
        mClamClosed = false;
        mClamAngle = 0.0f;
        mClamState = eClamOpen;
    }
}

// Zero during a flip. The result is a lower limit on the wait, since updateFlipping may skip the
// flip and begin another idle period.
float VelbinPlatform::getFlipperRemainingTimeOpen() const {
    return mFlipping ? 0.0f : mFlipIdleDur - mFlipTime;
}

// Zero for the whole closed period, including its closing and opening moves. A stack that holds
// the shells open keeps pushing the time back up.
float VelbinPlatform::getClamshellRemainingTimeOpen() const {
    return mClamClosed ? 0.0f : mClamShellOpenDur - mClamTime;
}

bool VelbinPlatform::hasActiveAirMine() const {
    return mOwnerTower && mOwnerTower->mCurAttack == VelbinTower::eAttackAirMine &&
           mOwnerTower->mAttackPlatformIdx == mPlatformIdx;
}

// Each period rests over one column, then sweeps a full circle plus one column step, so the next
// rest is one column further on. With 5 slots the step is 72; at 5 seconds one period is done and
// u is 0.5, giving 72 + 216 + 1 = 289. The angle keeps growing past 360.
float VelbinPlatform::getCurAirMineAngInDeg() const {
    const int n = numSlots();
    const float step = n > 0 ? 360.0f / float(n) : 0.0f;
    float rest = mAirMineBlocker.mMineTime;
    int periods = 0;
    while (rest >= kMinePeriod) {
        rest -= kMinePeriod;
        ++periods;
    }
    const float base = float(periods) * step;
    if (rest <= kMineRestTime) {
        return base;
    }
    const float u = (rest - kMineRestTime) * 0.5f;
    return base + (360.0f + step) * u - std::cos(kFlipTwoPi * u);
}

// The mine flies at a quarter of the path or at the top of the tallest pile of creatures,
// whichever is higher. On a path of 40, no creatures gives 10 and a pile of two gives 14.6.
float VelbinPlatform::getAirMineHeight() const {
    const float core = mCorePath.getLength();
    int pile = 0;
    for (int s = 0; mOwnerTower && s < numSlots() && s < kMaxSlots; ++s) {
        const int here = mOwnerTower->getNumPibbetOnPos(mPlatformIdx, PlatformSlot(s));
        pile = here > pile ? here : pile;
    }
    const float creatures = kMinePibbetHeight * float(pile);
    float y = 0.25f * core > creatures ? 0.25f * core : creatures;
    if (y > core - kMineEndClearance) {
        y = core - kMineEndClearance;
    }
    // This limit must follow the upper one: a path of 3 is first capped at 1.2, then raised to
    // 1.8.
    if (y < kMineEndClearance) {
        y = kMineEndClearance; // also when the path is too short for the range
    }
    // The bob is added after the limits and moves the mine about 0.31 either way.
    return y + kMineBob * std::sin(kMineBobRate * mAirMineBlocker.mMineTime) / kMineEndClearance;
}

void VelbinPlatform::getLocalAirMinePosAndOrient(CVector& position, CEulerAngles& orientation) const {
    const float core = mCorePath.getLength();
    CVector a = pos;
    CVector b = pos;
    CVector tangent = mCurUp;
    if (core >= kShortPath) {
        // The height becomes a fraction of the path, so the same share can be taken of column 0,
        // whose length may differ from the core's. Paths under 0.001 skip this division and leave
        // the mine at pos.
        const float f = getAirMineHeight() / core;
        CVector ignored;
        mShapePaths[0].getPosAndTangent(f * mShapePaths[0].getLength(), a, ignored);
        mCorePath.getPosAndTangent(f * core, b, tangent);
    }
    const CQuat turn = quatRotAxis(-kFlipDegToRad * getCurAirMineAngInDeg(), tangent);
    // The offset from the core to column 0 is turned about the core's tangent, so angle 0 lies on
    // column 0 and the mine faces outward.
    const CVector out = flipRotated(turn, a - b);
    position = b + out;
    orientation = delta2Orient(out);
}

void VelbinPlatform::startAirMinePopInEffect() const {
    if (!gFlarion) {
        return;
    }
    CVector at;
    CEulerAngles facing;
    getLocalAirMinePosAndOrient(at, facing);
    gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::PibbetPoof), at, facing);
}

void VelbinPlatform::startAirMinePopOutEffect() const {
    // Leaving shows the same puff as arriving, at the pose the mine has at this call.
    startAirMinePopInEffect();
}
