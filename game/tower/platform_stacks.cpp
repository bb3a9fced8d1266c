// The platform's stacks: landing and passing through events, moving stacks between platforms and
// slots, and the queries on landed and falling shapes (see velbin_platform.h).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/revision.h"
#include "engine/media/effects/flarion.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr float kTrampolineReach = -5.0f; // feet below a trampoline stop that still counts
constexpr float kEarlyTrampolineReach = -3.5f;
constexpr float kUnderPlatformGap = 1.1f; // feet a rising stack stays below a wrong slot
constexpr int kNoButterfly = 5;

// Checks an index against the size of the slot arrays, not against numSlots(), so a yes does not
// mean that this platform has the slot.
bool isRingSlot(int k) {
    return k >= 0 && k < VelbinPlatform::kMaxSlots;
}

// The fields value counts the player plus the p values that carry data: a landing fills all three
// and passes 4, a plain move fills none and passes 1. The cast is needed because a braced
// initializer does not take a variable int for a uint8_t.
VelbinEvent stackEvent(int type, int player, int p0, int p1, int p2, int fields) {
    return {type, player, p0, p1, p2, uint8_t(fields)};
}

} // namespace

VelbinStackMgr* VelbinPlatform::stacks() const {
    return mOwnerTower ? &mOwnerTower->mStackMgr : nullptr;
}

bool VelbinPlatform::isOwnStack(int stack) const {
    const VelbinStackMgr* m = stacks();
    return m && VelbinStackMgr::isIndex(stack) && m->stack(stack).mPlatform == mPlatformIdx;
}

int VelbinPlatform::player() const {
    return mOwnerTower ? mOwnerTower->getLocalPlayerIndex() : -1;
}

void VelbinPlatform::handleCollision(VelbinAirspace::EType kind, int id) {
    if (kind == VelbinAirspace::eAirspacePlatform) {
        debugPrintf("Platform <-> Platform Collision! This is most likely due to a stack being too tall!\n");
    } else if (kind == VelbinAirspace::eAirspaceStack) {
        handleStackCollision(id);
    }
}

// Decides what a stack's contact with this platform leads to. For a falling stack a landing is
// tried first and a pass second; the first one allowed is triggered and ends the call. If both are
// refused, the stack pays with shapes. A rising stack is caught by a trampoline stop, or else it
// passes or loses a shape at the platform above its column.
void VelbinPlatform::handleStackCollision(int stack) {
    VelbinStackMgr* m = stacks();
    if (!m || !VelbinStackMgr::isIndex(stack)) {
        return;
    }
    VelbinStack& s = m->stack(stack);
    const bool inPlay = s.mState == VelbinStack::eStackInChute || s.mState == VelbinStack::eStackFalling ||
                        s.mState == VelbinStack::eStackLanded || s.mState == VelbinStack::eStackMerging ||
                        s.mState == VelbinStack::eStackSinking;
    // States not listed above, such as falling to death, are ignored. In a bonus level, contacts
    // count only while the tower is in eBonusPlaying.
    if (!inPlay || (mOwnerTower->isInBonusLevelState() && mOwnerTower->getState() != VelbinTower::eBonusPlaying)) {
        return;
    }
    const int pl = player();
    const float halfShape = 0.5f * GetShapeHeight(Velbin::EShape(s.mShape), Velbin::EShapeSet(mOwnerTower->mShapeSet));
    if (s.mSpeedMode == VelbinStack::eSpeedNormal || s.mSpeedMode == VelbinStack::eSpeedBoost) {
        // A falling stack belongs to the platform it is falling toward, so contact with another
        // one is not a landing.
        if (s.mPlatform != mPlatformIdx) {
            return;
        }
        const VelbinEvent land = stackEvent(eVelbinEventStackTriesToLand, pl, stack, mPlatformIdx, s.mRadialPos, 4);
        if (gVelbinEvents.eventAllowed(land)) {
            gVelbinEvents.triggerEvent(land, true);
            return;
        }
        const VelbinEvent pass = stackEvent(eVelbinEventStackPassesSlot, pl, stack, 0, 0, 2);
        if (gVelbinEvents.eventAllowed(pass)) {
            gVelbinEvents.triggerEvent(pass, true);
            return;
        }
        if (mType == eTwirlingStandard || mType == eTwirlingEnd) {
            // A stack facing down sends its count less one, so 4 shapes send 3; one facing up
            // sends the usual loss of 1.
            if (m->twirlingStackIsFacingDown(stack)) {
                gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackKeepsLowest, pl, stack, s.mCount - 1, 1, 4),
                                           false);
            } else {
                gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackLosesLowestShape, pl, stack, 1, 0, 3), false);
            }
            return;
        }
        // A stack that sank into a wrong slot is put back on top of it.
        if (s.mHeight < halfShape) {
            s.mHeight = halfShape;
        }
        gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackLosesLowestShape, pl, stack, 1, 0, 3), false);
        return;
    }
    if (!s.isRising() || mType == eTrampolineStart) {
        return;
    }
    // The stop catches a stack of its own column once it is high enough: with a reach of -5, a
    // height of -4 is caught and -6 is not. With the early revision's -3.5, a stack at -4 still
    // has to rise.
    if (mType == eTrampolineStop && s.mPlatform == mPlatformIdx &&
        s.mHeight > (isEarlyRevision() ? kEarlyTrampolineReach : kTrampolineReach)) {
        gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackAtTrampolineStop, pl, stack, 0, 0, 2), false);
        return;
    }
    // A climbing stack keeps the number of the platform whose column it is in, so the platform one
    // above deals with it: a stack of platform 4 is handled here by platform 3.
    if (mPlatformIdx != s.mPlatform - 1) {
        return;
    }
    const VelbinEvent pass = stackEvent(eVelbinEventStackPassesSlot, pl, stack, 0, 0, 2);
    if (gVelbinEvents.eventAllowed(pass)) {
        gVelbinEvents.triggerEvent(pass, true);
        return;
    }
    const int butterfly = mOwnerTower->whichButterflyHasThisStack(stack);
    if (butterfly != kNoButterfly) {
        gVelbinEvents.triggerEvent(stackEvent(eVelbinEventButterflyLetsGo, pl, mPlatformIdx, butterfly, 0, 3), false);
    }
    const VelbinPlatform* below = mOwnerTower->getPlatform(mPlatformIdx + 1);
    const float column = below ? below->getShapePathLength(RadialPos(5)) : 0.0f;
    const float height = m->stackHeight(stack);
    // Pushes the stack back down until its top is clear of this platform. In a 20-foot column, a
    // stack 3 feet high with a half shape of 0.5 may be at 15.4 at most (20 - 3 - 0.5 - 1.1), so
    // one at 17 is set to 15.4.
    if (s.mHeight + height + halfShape + kUnderPlatformGap > column) {
        s.mHeight = column - height - halfShape - kUnderPlatformGap;
    }
    gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackLosesLowestShape, pl, stack, 1, 0, 3), false);
}

// Moves a stack along one of four routes, chosen by its state and the arguments: from this air to
// another platform's, from this air onto a slot, from a slot back into this air, or from a slot
// down to a later platform. Other combinations, such as landing on another platform, change
// nothing but the event flag.
void VelbinPlatform::transferStack(int stack, int toPlatform, bool land) {
    VelbinStackMgr* m = stacks();
    if (!m || !VelbinStackMgr::isIndex(stack) || m->stack(stack).mState == VelbinStack::eStackDeathShape) {
        return;
    }
    VelbinStack& s = m->stack(stack);
    VelbinPlatform* target = mOwnerTower->getPlatform(toPlatform);
    s.mPlatformEventFlag = false;
    const bool same = toPlatform == mPlatformIdx;
    const bool landed = s.mState == VelbinStack::eStackLanded;
    const int pl = player();
    const float below = getDistToPlat(false); // the next column's length, 0 for the last
    const auto enter = [&](VelbinPlatform* platform, int r) {
        if (isRingSlot(r)) {
            platform->mAirspaces[r].addObj(VelbinAirspace::eAirspaceStack, stack);
        }
    };
    const auto leave = [&](int r) {
        if (isRingSlot(r)) {
            mAirspaces[r].leave(VelbinAirspace::eAirspaceStack, stack);
        }
    };
    // Claims the slot and resets height and twirl values. From here on mRadialPos holds a platform
    // slot, while for a stack in the air it holds a radial position, so code reading it must know
    // the stack's state.
    const auto settle = [&](int slot) {
        mLandedStacks[slot] = stack;
        s.mState = VelbinStack::eStackLanded;
        s.mStateTime = 0.0f;
        s.mSpeedMode = VelbinStack::eSpeedLanded;
        s.mPlatform = mPlatformIdx;
        s.mHeight = 0.0f;
        s.mRadialPos = slot;
        s.mTwirlCount = 0;
        s.mTwirling = false;
        s.mTwirlPivotCount = 0;
        s.mTwirlUnlocked = false;
    };

    if (!same && !land && !landed) {
        // A falling stack moves on to another platform's air; the callers name a neighbour.
        if (!target) {
            return;
        }
        const int r = s.mRadialPos;
        // The radial position stays the same on both platforms. The stack has to leave this column
        // before it enters the other, or both airspaces would go on listing it.
        leave(r);
        s.mPlatform = -1;
        s.mState = VelbinStack::eStackFalling;
        s.mStateTime = 0.0f;
        s.mPlatform = toPlatform;
        s.mTransferredThisFrame = true;
        if (toPlatform > mPlatformIdx) {
            // Heights are measured up from the platform a stack belongs to, so a stack moving down
            // starts at the full length of the next column.
            s.mHeight = below;
            enter(target, r);
            gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackMovedDown, pl, 0, 0, 0, 1), false);
        } else {
            s.mHeight = -m->stackHeight(stack); // its top just under the upper platform
            s.mSpeedMode = VelbinStack::eSpeedRising;
            enter(target, r);
            gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackMovedUp, pl, 0, 0, 0, 1), false);
        }
        return;
    }
    if (same && land && !landed) {
        const int r = s.mRadialPos;
        if (!isRingSlot(r) || numSlots() <= 0) {
            return;
        }
        // Airspaces are indexed by radial position and landed stacks by platform slot, so the
        // landing slot has to be converted from r.
        const int k = ConvertToPS(RadialPos(r), this).val();
        if (!isRingSlot(k)) {
            return;
        }
        const int parent = mLandedStacks[k];
        if (s.isRising()) {
            // A stack already waiting on the slot takes the rising one in, as a falling stack
            // would be: settling over it would leave it on no slot, in play for good. The waiting
            // stack keeps its flag: a trampoline's catch still holds its trapdoor.
            if (parent >= 0 && parent != stack && VelbinStackMgr::isIndex(parent)) {
                m->mergeStackIntoParent(stack, parent);
            } else {
                settle(k);
            }
            leave(r);
            gVelbinEvents.triggerEvent(stackEvent(eVelbinEventRisingStackLanded, pl, stack, 0, 0, 2), false);
            return;
        }
        if (parent >= 0 && parent != stack) {
            m->mergeStackIntoParent(stack, parent);
            if (VelbinStackMgr::isIndex(parent)) {
                m->stack(parent).mPlatformEventFlag = false;
            }
        } else {
            settle(k);
        }
        // r was read before settle put the slot number into mRadialPos; using mRadialPos here
        // could name the wrong column.
        leave(r);
        gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackLanded, pl, stack, mPlatformIdx, k, 4), false);
        return;
    }
    if (!landed || land) {
        return;
    }
    const int slot = s.mRadialPos;
    if (!isRingSlot(slot) || numSlots() <= 0) {
        return;
    }
    const int r = ConvertToRP(PlatformSlot(slot), this).val();
    if (same) {
        // Lifted back into this platform's air, held until released.
        if (mLandedStacks[slot] == stack) {
            mLandedStacks[slot] = -1;
        }
        const bool bonus = mOwnerTower->isInBonusLevelState();
        s.mState = VelbinStack::eStackFalling;
        s.mStateTime = 0.0f;
        s.mRadialPos = r;
        s.mPlatform = mPlatformIdx;
        // In a bonus level the top starts 0.1 feet under the platform: a stack 3 feet high is put
        // at -3.1. Otherwise it rises from its resting height of 0.
        s.mHeight = bonus ? -(0.1f + m->stackHeight(stack)) : 0.0f;
        s.mSpeedMode = VelbinStack::eSpeedRising;
        enter(this, r);
        s.mHeld = true;
        if (!bonus) {
            gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackLiftedBack, pl, stack, 0, 0, 2), false);
        }
        return;
    }
    if (toPlatform < mPlatformIdx || !target) {
        return;
    }
    // Through the trapdoor to the platform below.
    if (mLandedStacks[slot] == stack) {
        // The slot is emptied only if it still names this stack, so that another stack there keeps
        // its place.
        mLandedStacks[slot] = -1;
    }
    s.mPlatform = -1;
    if (mIsBooster) {
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::Booster);
    }
    s.mState = VelbinStack::eStackFalling;
    s.mStateTime = 0.0f;
    s.mRadialPos = r;
    s.mPlatform = toPlatform;
    s.mHeight = below;
    s.mSpeedMode = mIsBooster ? VelbinStack::eSpeedBoost : VelbinStack::eSpeedNormal;
    enter(target, r);
    gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackDroppedThrough, pl, stack, 0, 0, 2), false);
    s.mHeld = false;
}

// Starts a stack in this platform's column at the chute's height. eStackInChute with normal speed
// counts as in play, so handleStackCollision treats it like a falling stack.
void VelbinPlatform::spawnStack(RadialPos rp, Velbin::EShape shape, int size) {
    VelbinStackMgr* m = stacks();
    if (!m) {
        return;
    }
    const int i = m->getNewStack();
    VelbinStack& s = m->stack(i);
    s.mInUse = true;
    s.mState = VelbinStack::eStackInChute;
    s.mStateTime = 0.0f;
    s.mPlatform = mPlatformIdx;
    s.mRadialPos = rp.val();
    s.mShape = shape;
    s.mCount += size;
    s.mCountSyncDelay = 0.0f;
    s.mHeight = m->calcChuteStartingY();
    s.mSpeedMode = VelbinStack::eSpeedNormal;
    if (isRingSlot(rp.val())) {
        mAirspaces[rp.val()].addObj(VelbinAirspace::eAirspaceStack, i);
    }
}

// Gives a slot one shape back, but not while shapes are in the air over it. An occupied slot's
// stack grows by one. An empty slot gets a new one-shape stack just above it, which still has to
// land before mLandedStacks names it.
void VelbinPlatform::popShapebackOnToLandedStack(PlatformSlot slot, bool withEffect) {
    VelbinStackMgr* m = stacks();
    const int k = slot.val();
    if (!m || !isRingSlot(k) || numSlots() <= 0) {
        return;
    }
    const int r = ConvertToRP(slot, this).val();
    if (!isRingSlot(r) || mAirspaces[r].getNumShapes() > 0) {
        return;
    }
    int i = mLandedStacks[k];
    if (i < 0) {
        i = m->getNewStack();
        VelbinStack& s = m->stack(i);
        s.mInUse = true;
        s.mState = VelbinStack::eStackFalling;
        s.mStateTime = 0.0f;
        s.mPlatform = mPlatformIdx;
        s.mRadialPos = r;
        s.mShape = k; // the slot's own shape
        s.mCount = 1;
        s.mDisplayedCount = 1;
        s.mHeight = 0.5f;
        s.mSpeedMode = VelbinStack::eSpeedNormal;
        mAirspaces[r].addObj(VelbinAirspace::eAirspaceStack, i);
    } else if (VelbinStackMgr::isIndex(i)) {
        VelbinStack& s = m->stack(i);
        s.mCount += 1;
        s.mDisplayedCount += 1;
        s.mCountSyncDelay = 0.0f;
    } else {
        return;
    }
    if (withEffect && gFlarion) {
        CVector pos(0.0f, 0.0f, 0.0f);
        CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
        // The shape given back is the last of its stack: after growing from 3 to 4 its index is 3,
        // and the effect starts there.
        m->getShapePosandOrient(i, m->stack(i).mCount - 1, pos, rot);
        gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::ShapePoofIn), pos,
                              quat2euler_L2P(rot));
    }
}

// Works only for a stack listed in one of this platform's columns; one listed in none of them
// keeps its shapes.
void VelbinPlatform::disappearMidAirStack(int stack) {
    VelbinStackMgr* m = stacks();
    if (!m || !VelbinStackMgr::isIndex(stack)) {
        return;
    }
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        if (mAirspaces[k].containsStack(stack)) {
            mAirspaces[k].markForRemoval(VelbinAirspace::eAirspaceStack, stack);
            m->stack(stack).mCount = 0;
            m->stack(stack).mDisplayedCount = 0;
        }
    }
}

// Empties the falling and the landed stacks. Airspace entries are marked for removal, working from
// a copied list, while the landed slots are cleared at once. The stack records get a count of 0
// and are not released here.
void VelbinPlatform::disappearAllStacks() {
    VelbinStackMgr* m = stacks();
    if (!m) {
        return;
    }
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        int listed[VelbinAirspace::kMaxObjects];
        int n = 0;
        mAirspaces[k].getStacks(listed, n);
        for (int j = 0; j < n; ++j) {
            mAirspaces[k].markForRemoval(VelbinAirspace::eAirspaceStack, listed[j]);
            if (VelbinStackMgr::isIndex(listed[j])) {
                m->stack(listed[j]).mCount = 0;
                m->stack(listed[j]).mDisplayedCount = 0;
            }
        }
        const int landed = mLandedStacks[k];
        mLandedStacks[k] = -1;
        if (VelbinStackMgr::isIndex(landed)) {
            m->stack(landed).mCount = 0;
            m->stack(landed).mDisplayedCount = 0;
        }
    }
}

// handleStackCollision does not act on eStackFallingToDeath, so platforms further down let these
// stacks fall past.
void VelbinPlatform::dropAllLandedStacksToDeath() {
    VelbinStackMgr* m = stacks();
    for (int k = 0; m && k < numSlots() && k < kMaxSlots; ++k) {
        const int i = mLandedStacks[k];
        mLandedStacks[k] = -1;
        if (VelbinStackMgr::isIndex(i)) {
            m->stack(i).mState = VelbinStack::eStackFallingToDeath;
            m->stack(i).mStateTime = 0.0f;
            m->stack(i).mSpeedMode = VelbinStack::eSpeedNormal;
        }
    }
}

void VelbinPlatform::removeReferenceToLandedStack(int stack) {
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        if (mLandedStacks[k] == stack) {
            mLandedStacks[k] = -1;
        }
    }
}

// transferStack picks its route by state, so the stack is marked landed first to get the lift into
// this air. The height is set again afterwards because transferStack leaves it at 0 when the tower
// is not in a bonus level state.
void VelbinPlatform::levelBonusTransferLandedStacksToAirspace() {
    VelbinStackMgr* m = stacks();
    for (int k = 0; m && k < numSlots() && k < kMaxSlots; ++k) {
        const int i = mLandedStacks[k];
        if (!VelbinStackMgr::isIndex(i)) {
            continue;
        }
        m->stack(i).mState = VelbinStack::eStackLanded;
        transferStack(i, mPlatformIdx, false);
        m->stack(i).mHeight = -(0.1f + m->stackHeight(i));
    }
}

// Lets transferStack change the columns and then overrides its result: the move up leaves the
// stack rising from under the platform, but here it must be falling at height 0, ready to land.
void VelbinPlatform::levelBonusTransferToPrevAirspaceAndLand(int stack) {
    VelbinStackMgr* m = stacks();
    if (!m || !VelbinStackMgr::isIndex(stack)) {
        return;
    }
    VelbinStack& s = m->stack(stack);
    const int p = s.mPlatform - 1;
    transferStack(stack, p, false);
    s.mState = VelbinStack::eStackFalling;
    s.mStateTime = 0.0f;
    s.mPlatform = p;
    s.mHeight = 0.0f;
    s.mSpeedMode = VelbinStack::eSpeedNormal;
    gVelbinEvents.triggerEvent(stackEvent(eVelbinEventStackTriesToLand, player(), stack, p, s.mRadialPos, 4), true);
}

void VelbinPlatform::addBonusLevelStackToAirspace(RadialPos r, int stack) {
    if (isRingSlot(r.val())) {
        mAirspaces[r.val()].addObj(VelbinAirspace::eAirspaceStack, stack);
    }
}

int VelbinPlatform::getNumLandedShapesOnSlot(PlatformSlot slot) const {
    const VelbinStackMgr* m = stacks();
    const int k = slot.val();
    if (!m || !isRingSlot(k) || !VelbinStackMgr::isIndex(mLandedStacks[k])) {
        return 0;
    }
    return m->stack(mLandedStacks[k]).mCount;
}

int VelbinPlatform::getNumLandedShapes() const {
    int n = 0;
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        n += getNumLandedShapesOnSlot(PlatformSlot(k));
    }
    return n;
}

int VelbinPlatform::getNumMidAirShapes() const {
    int n = 0;
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        n += mAirspaces[k].getNumShapes();
    }
    return n;
}

// r indexes the airspace directly but has to be converted for the landed part. With 3 shapes
// landed and 2 falling over them the answer is 5.
int VelbinPlatform::getNumShapesOnSlot(RadialPos r) const {
    if (!isRingSlot(r.val()) || numSlots() <= 0) {
        return 0;
    }
    return getNumLandedShapesOnSlot(ConvertToPS(r, this)) + mAirspaces[r.val()].getNumShapes();
}

// out must have room for kMaxStacks entries, which are first set to -1. The columns are appended
// one after another: with 2, 0 and 1 stacks, entries 0 to 2 are filled and n is 3.
void VelbinPlatform::getMidAirShapes(int& n, int* out) const {
    for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
        out[i] = -1;
    }
    n = 0;
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        int m = 0;
        mAirspaces[k].getStacks(out + n, m);
        n += m;
    }
}

// A slot of kMaxSlots or above asks whether any slot holds a stack; a negative one gives false.
bool VelbinPlatform::hasLandedStack(PlatformSlot slot) const {
    if (slot.val() < kMaxSlots) {
        return slot.val() >= 0 && mLandedStacks[slot.val()] >= 0;
    }
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        if (mLandedStacks[k] >= 0) {
            return true;
        }
    }
    return false;
}

// Tallest means most shapes, not feet. On a tie the lower slot wins: counts of 2, 5 and 5 give the
// stack on slot 1. The result is a stack index, or -1 if there is none.
int VelbinPlatform::getTallestLandedStack() const {
    const VelbinStackMgr* m = stacks();
    int best = -1;
    for (int k = 0; m && k < numSlots() && k < kMaxSlots; ++k) {
        const int i = mLandedStacks[k];
        if (VelbinStackMgr::isIndex(i) && (best < 0 || m->stack(i).mCount > m->stack(best).mCount)) {
            best = i;
        }
    }
    return best;
}

float VelbinPlatform::getHeightOfLandedStack(PlatformSlot slot) const {
    const VelbinStackMgr* m = stacks();
    const int k = slot.val();
    if (!m || !isRingSlot(k) || !VelbinStackMgr::isIndex(mLandedStacks[k])) {
        return 0.0f;
    }
    return m->stack(mLandedStacks[k]).mHeight + m->stackHeight(mLandedStacks[k]);
}

float VelbinPlatform::getHeightOfLandedStack(RadialPos r) const {
    return numSlots() > 0 ? getHeightOfLandedStack(ConvertToPS(r, this)) : 0.0f;
}

// y is limited to the core path: on a path of 20 feet, 50 acts as 20. The closest stack of a
// column is tested by its top, so one at 4 that is 3 feet high does not count for a y of 6.
bool VelbinPlatform::isAnyStackCloserToPlatformThanHeightInCorePathSpace(float y) const {
    const VelbinStackMgr* m = stacks();
    if (!m) {
        return false;
    }
    const float core = mCorePath.getLength();
    y = y < 0.0f ? 0.0f : (y > core ? core : y);
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        const int i = mAirspaces[k].getClosestStack();
        if (VelbinStackMgr::isIndex(i) && m->stack(i).mHeight + m->stackHeight(i) < y) {
            return true;
        }
    }
    return false;
}

// Radial positions are shared between platforms, so r also indexes the next platform's airspaces.
// A stack pokes up when its top is above the length of that column: in 20 feet, a stack 3 feet
// high does so at 18 but not at 15.
bool VelbinPlatform::isMidAirStackPokingUpFromNextPlatform(PlatformSlot slot) const {
    const VelbinStackMgr* m = stacks();
    if (!m || !mOwnerTower || mPlatformIdx >= mOwnerTower->numPlatforms() - 1 || numSlots() <= 0) {
        return false;
    }
    const VelbinPlatform* next = mOwnerTower->getPlatform(mPlatformIdx + 1);
    const int r = ConvertToRP(slot, this).val();
    if (!next || !isRingSlot(r)) {
        return false;
    }
    const int i = next->mAirspaces[r].getClosestStack();
    return VelbinStackMgr::isIndex(i) &&
           m->stack(i).mHeight + m->stackHeight(i) > next->getShapePathLength(RadialPos(5));
}

// The sound steps up whenever the count passes a power of two: 3 or 4 shapes give ShapeLand3, 5 to
// 8 give ShapeLand4, and 17 or more give ShapeLand6.
void VelbinPlatform::playStackLandedSound(int n) const {
    if (n <= 0 || mType == eChute) {
        return;
    }
    using Sound = TowerGameTypeAsset::Sound::EName;
    const Sound sound = n == 1    ? TowerGameTypeAsset::Sound::ShapeLand1
                        : n == 2  ? TowerGameTypeAsset::Sound::ShapeLand2
                        : n <= 4  ? TowerGameTypeAsset::Sound::ShapeLand3
                        : n <= 8  ? TowerGameTypeAsset::Sound::ShapeLand4
                        : n <= 16 ? TowerGameTypeAsset::Sound::ShapeLand5
                                  : TowerGameTypeAsset::Sound::ShapeLand6;
    VelbinGameTypeAssets::playSound(sound);
}
