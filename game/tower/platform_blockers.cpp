// The platform's blockers and their hand-over to its airspaces (see platform_blockers.h and
// velbin_platform.h).
#include "game/tower/platform_blockers.h"

#include "engine/ground/os/revision.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/model.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>

namespace {

// Works out which columns of a platform are obstructed, over what height, and what a stack suffers
// on touching the obstruction. The platform asks each blocker whether it covers a column and
// stores its id there; the span and collision calls then work from the owner's live state, such as
// flip angle, shell angle or mine angle. Every collision ends in the same event, told apart by a
// hit code. Columns (RadialPos) stay put while slots (PlatformSlot) turn with the platform, so
// per-slot data needs a conversion first.
constexpr float kBlockerDegToRad = 0.017453292f;
constexpr float kFlipperReach = 6.65f;         // feet a flipping platform sweeps above its slots
constexpr float kClamMinReach = 0.25f;         // a closed shell still stands this high
constexpr float kClamNowhere = -100.0f;        // a span below every stack
constexpr float kMineHalfSpan = 1.8f;          // feet either side of the mine's height
// With five columns 72 degrees apart, a mine midway between two is 36 degrees from each and blocks
// both; one straight over a column blocks only that one.
constexpr float kMineColumnReach = 0.7785236f; // radians (44.6 degrees) either side of a column
constexpr float kDrillBounceHeight = 2.0f;
constexpr float kDrillBounceSpeed = 5.0f;

// Event 14's code for what the stack hit.
constexpr int kHitFlipper = 2;
constexpr int kHitClamshell = 5;
constexpr int kHitDrillCap = 6;
constexpr int kHitAirMine = 7;

// A hit adds 2 to the state, so a cap goes from full height (0) to half (2) to nothing (4).
const float kDrillTopFraction[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}; // by drill state

// The stack loses its lowest shape: event 14 from the tower's local player.
void blockerHitStack(const VelbinPlatform* owner, int stack, int what) {
    const VelbinTower* t = owner ? owner->getOwnerTower() : nullptr;
    const VelbinEvent ev = {eVelbinEventStackLosesLowestShape, t ? t->getLocalPlayerIndex() : -1, stack, what, 0, 3};
    gVelbinEvents.triggerEvent(ev, false);
}

unsigned drillColourForSlot(int slot) {
    static const unsigned colours[VelbinPlatform::kMaxSlots] = {0xFFFFDA59u, 0xFF8CDC64u, 0xFF6EAAD2u, 0xFFD64634u,
                                                                0xFFF099AFu};
    return slot >= 0 && slot < VelbinPlatform::kMaxSlots ? colours[slot] : 0u;
}

// Lets the tower's drill effect finish and forgets it.
void releaseTowerDrillEffect(VelbinTower* t) {
    if (!t) {
        return;
    }
    if (t->mDrillEffect != 0 && gFlarion) {
        gFlarion->releaseEffect(t->mDrillEffect);
    }
    // Zero means no effect is running, which lets the next drilling hit start a new one.
    t->mDrillEffect = 0;
}

} // namespace

// ---- The lid ------------------------------------------------------------------------------------

int VelbinPlatformBlocker::getType() const {
    if (!mOwner) {
        return eBlockerPlatform;
    }
    // Flipping is tested first, so a platform that also had clamshells would count as a flipper.
    if (mOwner->doesFlip()) {
        return eBlockerFlipper;
    }
    return mOwner->hasClamshells() ? eBlockerClamshell : eBlockerPlatform;
}

bool VelbinPlatformBlocker::isActive() const {
    // A null owner yields eBlockerPlatform, so the two cases that read mOwner are reached only
    // with an owner.
    switch (getType()) {
    case eBlockerFlipper:
        return mOwner->isFlipping();
    case eBlockerClamshell:
        return mOwner->mClamClosed;
    default:
        return false;
    }
}

int VelbinPlatformBlocker::getOwnerPlatform() const {
    return mOwner ? mOwner->getPlatformIdx() : -1;
}

void VelbinPlatformBlocker::getSpanForAirspace(RadialPos rp, float& top, float& bottom) const {
    switch (getType()) {
    case eBlockerFlipper: {
        const VelbinTower* t = mOwner->getOwnerTower();
        // Landed stacks are stored by slot, so the column is converted through the platform's
        // present turn.
        const int slot = ConvertToPS(rp, mOwner).val();
        const int landed = t && slot >= 0 && slot < VelbinPlatform::kMaxSlots ? mOwner->mLandedStacks[slot] : -1;
        bottom = 0.0f;
        if (VelbinStackMgr::isIndex(landed)) {
            const VelbinStack& s = t->mStackMgr.stack(landed);
            bottom = s.mHeight + t->mStackMgr.stackHeight(landed);
        }
        // At 30 degrees the top is 3.325 feet and at 90 the full 6.65; the absolute value keeps it
        // positive past 180. When not flipping, top equals bottom and the span is empty.
        top =
            mOwner->isFlipping() ? std::fabs(kFlipperReach * std::sin(kBlockerDegToRad * mOwner->mFlipAngle)) : bottom;
        return;
    }
    case eBlockerClamshell:
        bottom = kClamNowhere;
        if (mOwner->mClamState == VelbinPlatform::eClamOpen || mOwner->mClamAngle <= 0.0f) {
            top = kClamNowhere;
            return;
        }
        // The reach is hinge height alone at a shell angle of 90 and grows towards shell length
        // plus hinge height as the angle nears 0.
        top = std::fabs(VelbinPlatform::kClamShellLength * std::sin(kBlockerDegToRad * (90.0f - mOwner->mClamAngle)) +
                        VelbinPlatform::kClamHingeHeight);
        if (top < kClamMinReach) {
            top = kClamMinReach;
        }
        return;
    default:
        // Top and bottom are left as the caller set them, so they need values beforehand.
        return;
    }
}

void VelbinPlatformBlocker::handleStackCollision(int stack) {
    const VelbinTower* t = mOwner ? mOwner->getOwnerTower() : nullptr;
    // A stack already at rest on the platform loses nothing to the lid.
    if (t && VelbinStackMgr::isIndex(stack) && t->mStackMgr.stack(stack).mState == VelbinStack::eStackLanded) {
        return;
    }
    const int type = getType();
    blockerHitStack(mOwner, stack,
                    type == eBlockerFlipper     ? kHitFlipper
                    : type == eBlockerClamshell ? kHitClamshell
                                                : 0);
}

// ---- Drill caps ---------------------------------------------------------------------------------

bool VelbinDrillableBlocker::isActive() const {
    return mOwner && mOwner->isDrillable();
}

int VelbinDrillableBlocker::getOwnerPlatform() const {
    return mOwner ? mOwner->getPlatformIdx() : -1;
}

bool VelbinDrillableBlocker::isInAirspace(RadialPos rp) const {
    return mOwner && ConvertToPS(rp, mOwner).val() == mSlot;
}

float VelbinDrillableBlocker::getTop() const {
    const CModel* hole = VelbinEnvironmentAssets::get(EnvironmentAsset::Model::DrillHole);
    if (!hole) {
        return 0.0f;
    }
    const CBoundingBox3D& box = hole->getBoundingBox();
    // Clamping keeps the table index within 0 to 4 whatever setDrillStates was given.
    const int state = mDrillState < 0 ? 0 : mDrillState > eDrilledThrough ? int(eDrilledThrough) : mDrillState;
    return (box.max.y - box.min.y) * kDrillTopFraction[state];
}

void VelbinDrillableBlocker::getSpanForAirspace(RadialPos, float& top, float& bottom) const {
    bottom = 0.0f;
    top = getTop();
}

void VelbinDrillableBlocker::handleStackCollision(int stack) {
    if (mDrillState == eDrilledThrough) {
        return;
    }
    blockerHitStack(mOwner, stack, mOwner && mOwner->isDrillable() ? kHitDrillCap : 0);
}

void VelbinDrillableBlocker::drilledUpdate(int stack) {
    VelbinPlatform* O = mOwner;
    VelbinTower* T = O ? O->getOwnerTower() : nullptr;
    if (!T || !VelbinStackMgr::isIndex(stack)) {
        return;
    }
    const int n = O->numSlots();
    const RadialPos column = ConvertToRP(PlatformSlot(mSlot), O);
    // The cap's slot is turned into the column it is under now, and -1 means no stack is closest
    // there, which stops the drilling.
    const int k =
        column.val() >= 0 && column.val() < VelbinPlatform::kMaxSlots ? O->mClosestStacks[column.val()].mStack : -1;
    VelbinStack& S = T->mStackMgr.stack(stack);
    // The early build drills for any stack that meets the cap, drilling or not.
    if (mDrillState == eDrilledThrough || k == -1 || (!isEarlyRevision() && !S.mDrilling)) {
        releaseTowerDrillEffect(T);
        return;
    }
    const int slot = ConvertToPS(column, O).val();
    // The effect handle belongs to the tower, so its caps share one effect, started once and then
    // moved and recoloured on each hit.
    if (T->mDrillEffect == 0 && gFlarion) {
        T->mDrillEffect =
            gFlarion->startEffect(VelbinEnvironmentAssets::getEffectName(EnvironmentAsset::Effect::Drill), 0, true);
    }
    if (T->mDrillEffect != 0 && gFlarion) {
        gFlarion->setEffectCodeInput(T->mDrillEffect, "colorFromCode", drillColourForSlot(slot));
        // Slots are spaced by whole degrees, counting down from 360: slot 2 of 5 gives 360 - 2 *
        // 72 = 216.
        const int angle = n > 0 ? 360 - slot * (360 / n) : 360;
        const CVector at = O->pos + VelbinPlatform::rotPointAroundAxis(O->getCurUp(), angle, O->mCurSlotOffset);
        gFlarion->setEffectPositionAndOrientation(T->mDrillEffect, at, O->mBaseTilt);
    }
    // The bounce starts afresh from the stack's current height, so a hit during an earlier bounce
    // replaces it.
    S.mBounceTime = 0.0f;
    S.mBounceBaseHeight = S.mHeight;
    S.mBouncing = true;
    S.mBounceHeight = kDrillBounceHeight;
    S.mBounceSpeed = kDrillBounceSpeed;
    mDrillState += 2;
    // Capping the state also ends the effect on the very hit that breaks through.
    if (mDrillState >= eDrilledThrough) {
        mDrillState = eDrilledThrough;
        releaseTowerDrillEffect(T);
    }
}

// ---- The air mine -------------------------------------------------------------------------------

bool VelbinAirMineBlocker::isActive() const {
    return mOwner && mOwner->hasActiveAirMine();
}

int VelbinAirMineBlocker::getOwnerPlatform() const {
    return mOwner ? mOwner->getPlatformIdx() : -1;
}

bool VelbinAirMineBlocker::isInAirspace(RadialPos rp) const {
    const int n = mOwner ? mOwner->numSlots() : 0;
    if (!isActive() || n <= 0) {
        return false;
    }
    const float a = mOwner->getCurAirMineAngInDeg();
    const float c = float(rp.val()) * (360.0f / float(n));
    // The difference is folded to the shorter way round: a mine at 350 degrees and column 0 differ
    // by 350, which becomes 10 and counts as inside.
    float d = std::fmod(std::fabs(a - c), 360.0f);
    if (d > 180.0f) {
        d = 360.0f - d;
    }
    return d * kBlockerDegToRad <= kMineColumnReach;
}

void VelbinAirMineBlocker::getSpanForAirspace(RadialPos rp, float& top, float& bottom) const {
    // Outside the mine's columns the caller's top and bottom stay unchanged.
    if (!isInAirspace(rp)) {
        return;
    }
    const float y = mOwner->getAirMineHeight();
    top = y + kMineHalfSpan;
    bottom = y - kMineHalfSpan;
}

void VelbinAirMineBlocker::handleStackCollision(int stack) {
    // The attack is cleared before the event goes out, and the event is sent even without a tower.
    if (VelbinTower* t = mOwner ? mOwner->getOwnerTower() : nullptr) {
        t->clearAttack();
    }
    blockerHitStack(mOwner, stack, kHitAirMine);
}

// ---- The platform's side ------------------------------------------------------------------------

void VelbinPlatform::addBlockerToAirspace(int id, VelbinBlocker* blocker) {
    // A blocker is accepted only by the platform it reports as its owner.
    if (!blocker || blocker->getOwnerPlatform() != mPlatformIdx) {
        return;
    }
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        // The lookup stops an id from entering a column twice. Entries do not follow a turning
        // platform, so they must be removed and added again to stay right.
        if (blocker->isInAirspace(RadialPos(k)) && mAirspaces[k].find(VelbinAirspace::eAirspaceBlocker, id) < 0) {
            mAirspaces[k].addObj(VelbinAirspace::eAirspaceBlocker, id);
        }
    }
}

void VelbinPlatform::removeBlockersFromAllAirspaces() {
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        mAirspaces[k].removeAllOfType(VelbinAirspace::eAirspaceBlocker);
    }
}

VelbinBlocker* VelbinPlatform::getBlocker() {
    // Null tells the caller that this platform has no moving lid.
    return doesFlip() || hasClamshells() ? &mPlatformBlocker : nullptr;
}

void VelbinPlatform::setDrillStates(int state) {
    for (VelbinDrillableBlocker& cap : mDrillableBlockers) {
        // Only the state changes here; a running drill effect is left alone.
        cap.mDrillState = state;
    }
}
