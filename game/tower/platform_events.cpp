// The platform on the event bus: what it does with the events about it and the events it vetoes
// (see velbin_platform.h). Events name platforms, stacks and slots by number, and scripts and
// bosses raise them too: numbers outside the tables are ignored.
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/core/game_modes.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

namespace {

// Decides which events a platform lets happen and carries out those that concern it. allowEvent
// answers with the rules, and doEvent makes the change, mostly without testing the rules again, so
// it counts on the veto having been asked first. Both work on the stacks held by the tower's
// mStackMgr, which the platform knows by number: mLandedStacks is indexed by platform slot, while
// mClosestStacks and mAirspaces go by radial position. Turning the platform changes which slot
// lies at which position, so the code converts between the two before it compares or indexes.
constexpr float kFrozenShatterShare = 0.35f;   // of the core path: a frozen stack this tall breaks
constexpr float kEarlyFrozenDropShare = 0.75f; // the early build's frozen stack must reach this to drop
// The greatest height of the closest stack at which a chute may still turn itself to match it; a
// stack higher up gets the turn refused.
constexpr float kChuteMatchHeight = 3.725f;

// Tests against both limits: n is the ring the platform has now, kMaxSlots the bound for the
// per-slot tables. An index that passes is non-negative and below both.
bool isInRing(int k, int n) {
    return k >= 0 && k < n && k < VelbinPlatform::kMaxSlots;
}

// The fields value counts the leading values that carry meaning, with player as the first. An
// event that uses player and p0 passes 2, one that also uses p1 passes 3, and 4 takes in p2.
VelbinEvent event(int type, int player, int p0, int p1, int p2, int fields) {
    return {type, player, p0, p1, p2, uint8_t(fields)};
}

} // namespace

// Outside the race mode this is always false, so there an event's player number does not keep a
// platform from reacting.
bool VelbinPlatform::isOtherRacePlayer(const VelbinEvent& ev) const {
    return gGame->getGameMode() == kRaceGameMode && ev.player != player();
}

void VelbinPlatform::turnBy(int notches) {
    mNotchAspect.rotate(notches);
}

// Events about a platform carry its index in p0, events about a stack carry the stack's number
// there. Each case picks the matching test, mine or isOwnStack, and does nothing when the event is
// about something else.
void VelbinPlatform::doEvent(const VelbinEvent& ev) {
    if (!mIsInitialised || !mOwnerTower) {
        return;
    }
    // No race gate for these two.
    if (ev.type == eVelbinEventPostGameTick) {
        return;
    }
    if (ev.type == eVelbinEventShake) {
        // The early build drills to every gesture, paused or not, whoever made it.
        const bool early = isEarlyRevision();
        // The effect here is a sound alone. The test for the current platform keeps the tower's
        // other drillable platforms silent for the same gesture.
        if ((early || !mOwnerTower->isGameScreenPaused()) && mType == eDrillable &&
            mOwnerTower->curPlatform() == this && (early || ev.player == player())) {
            VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::Drill02);
        }
        return;
    }
    if (isOtherRacePlayer(ev)) {
        return;
    }
    VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const int n = numSlots();
    // Means something only for events whose p0 is a platform index. For the stack events p0 is a
    // stack number that may happen to equal this index, so those cases must not use it.
    const bool mine = ev.p0 == mPlatformIdx;
    switch (ev.type) {
    case eVelbinEventOpenTrapdoor:
    case eVelbinEventDropChuteStack: {
        if (!mine || !isInRing(ev.p1, n)) {
            return;
        }
        // Kept in a local before the transfer, so that the twirl step further down means the same
        // stack whatever the transfer does to the slot.
        const int stack = mLandedStacks[ev.p1];
        // The last argument is true where a stack comes to rest, as in landStack and the
        // trampoline catch, and false where it goes on through the air, as here towards the next
        // platform down.
        transferStack(stack, mPlatformIdx + 1, false);
        if (ev.type == eVelbinEventDropChuteStack) {
            return;
        }
        // The shooter is this platform, but the state is set on the one below, which is also the
        // one that fires: its shootOrBoost looks up at the platform above to see whether that is a
        // shooter.
        if (mIsShooter) {
            if (VelbinPlatform* below = getNextPlat()) {
                below->mShooterState = 1;
            }
        }
        if (mType == eTwirlingStart && VelbinStackMgr::isIndex(stack)) {
            VelbinStack& s = m.stack(stack);
            // The twirl is set up from the count at the drop. The halving is in whole numbers, so
            // a stack of 7 gets a base of 7 and a pivot of 3.
            s.mTwirlBaseCount = s.mCount;
            s.mTwirlPivotCount = s.mCount / 2;
        }
        return;
    }
    case eVelbinEventPlatformDropRequest:
        if (mine) {
            shootOrBoost();
        }
        return;
    case eVelbinEventStackTriesToLand:
        if (isOwnStack(ev.p0)) {
            landStack(ev);
        }
        return;
    case eVelbinEventStackLosesLowestShape:
    case eVelbinEventStackKeepsLowest:
        if (isOwnStack(ev.p0)) {
            smashStack(ev);
        }
        return;
    case eVelbinEventRandomPlatformTurn: {
        if (!mine || mPlatformIdx == 0 || n < 2) {
            return;
        }
        // Moves gRandomNumber on, so it has to come before the number is read. The remainder
        // splits evenly: 0 to 49 turns by -1, 50 to 99 by +1.
        inlineRand();
        const int d = gRandomNumber % 100 < 50 ? -1 : 1;
        const VelbinPlatform* above = getPrevPlat();
        // Turns at least once, then goes on in the same direction while the notch equals that of
        // the platform above. From notch 2 with the one above at 3 and d = 1, it passes 3 and
        // stops at 4. The earlier n < 2 test matters here: with a single notch the two could never
        // differ and the loop would not end.
        do {
            turnBy(d);
        } while (above && mNotchAspect.mCurNotch == above->mNotchAspect.mCurNotch);
        gVelbinStats.incStat(eStatRandomTurnsThisFrame, 1, -1);
        return;
    }
    case eVelbinEventTurnPlatformByNotches:
        if (mine) {
            // A spin still under way is stopped before the notch changes.
            mSpinner.stop();
            turnBy(ev.p1);
            // A p2 of 0 marks a silent turn, as raised for scripts. allowEvent reads the same
            // value to let such turns through on a platform that solves itself.
            if (ev.p2 != 0) {
                VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PlatformRotate);
            }
        }
        return;
    case eVelbinEventSelfTurnToMatch:
    case eVelbinEventSelfTurnAway: {
        const int stack = mClosestStack.mStack;
        if (!mine || n < 1 || !isOwnStack(stack)) {
            return;
        }
        const VelbinStack& s = m.stack(stack);
        // The slot now under the closest stack. It is a lambda because each turnBy changes the
        // notch and the slot must be worked out afresh. With 5 slots, notch 4 and radial position
        // 3 make 7, which wraps to slot 2.
        const auto k = [&] { return WrapNotch(mNotchAspect.mCurNotch + s.mRadialPos, n); };
        // At most a full turn: a shape outside the ring can never match.
        for (int guard = 0; guard < n; ++guard) {
            if (ev.type == eVelbinEventSelfTurnAway) {
                if (k() != s.mShape) {
                    break;
                }
                turnBy(-1);
            } else if (k() > s.mShape) {
                // Goes up or down by comparing the numbers, not by the shorter way round. From
                // slot 0 to shape 4 it takes four turns of +1, which still fits within the guard
                // of n turns.
                turnBy(-1);
            } else if (k() < s.mShape) {
                turnBy(1);
            } else {
                break;
            }
        }
        return;
    }
    case eVelbinEventTurnToNeighbour: {
        const VelbinPlatform* other = mOwnerTower->getPlatform(ev.p1);
        if (!mine || !other) {
            return;
        }
        // Turns one way only, so it may go nearly all the way round. The guard ends it after n
        // turns if the other platform stands on a notch this one cannot reach.
        for (int guard = 0; guard < n && mNotchAspect.mCurNotch != other->mNotchAspect.mCurNotch; ++guard) {
            turnBy(1);
        }
        return;
    }
    case eVelbinEventTerminalStackSinks: {
        if (!mine || !isInRing(ev.p1, n) || !VelbinStackMgr::isIndex(mLandedStacks[ev.p1])) {
            return;
        }
        VelbinStack& s = m.stack(mLandedStacks[ev.p1]);
        // Once in this state the stack is refused by allowEvent for the same event, so the
        // completion below is not announced again for it. The state's clock starts from zero
        // together with the state.
        s.mState = VelbinStack::eStackSinking;
        s.mStateTime = 0.0f;
        gVelbinEvents.triggerEvent(event(eVelbinEventShapeKindComplete, player(), s.mShape, s.mShapeSet, 0, 3), false);
        return;
    }
    case eVelbinEventStartRising:
        if (mine) {
            for (int k = 0; k < n && k < kMaxSlots; ++k) {
                // The target is the platform's own index with false: the landed stacks go back
                // into the air over this same platform before they move up.
                transferStack(mLandedStacks[k], mPlatformIdx, false);
            }
        }
        return;
    case eVelbinEventStackPassesSlot:
        // The frame flag keeps a stack from being handed on twice in one frame. On platform 4 a
        // rising stack goes to 3 and a falling one to 5.
        if (isOwnStack(ev.p0) && !m.stack(ev.p0).mTransferredThisFrame) {
            transferStack(ev.p0, m.stack(ev.p0).isRising() ? mPlatformIdx - 1 : mPlatformIdx + 1, false);
        }
        return;
    case eVelbinEventStackAtTrampolineStop: {
        if (!isOwnStack(ev.p0)) {
            return;
        }
        const int stack = ev.p0;
        // Raised before the transfer, while the stack still has the radial position at which it
        // was caught.
        gVelbinEvents.triggerEvent(
            event(eVelbinEventButterflyLetsGo, player(), mPlatformIdx, m.stack(stack).mRadialPos, 0, 3), false);
        transferStack(stack, mPlatformIdx, true);
        // The early build's caught stack lands without a sound.
        if (!isEarlyRevision()) {
            playStackLandedSound(m.stack(stack).mCount);
        }
        // The catch marks the stack that holds the slot now too: the one it merged into, if any.
        VelbinStack& caught = m.stack(stack);
        // allowTrapdoor refuses to open under a flagged stack on an eTrampolineStop platform, so a
        // caught stack stays where it is while the flag is set.
        caught.mPlatformEventFlag = true;
        if (caught.mState == VelbinStack::eStackMerging && VelbinStackMgr::isIndex(caught.mParent)) {
            m.stack(caught.mParent).mPlatformEventFlag = true;
        }
        gVelbinEvents.triggerEvent(
            event(eVelbinEventReturnToChute, player(), mOwnerTower->curSelectedPlatform(), 0, 0, 2), false);
        return;
    }
    case eVelbinEventReleaseRisingStacks:
        if (mine) {
            releaseRisingStacks();
        }
        return;
    case eVelbinEventScriptTurnNotches:
        if (mine) {
            // One event for each notch, so every single turn passes allowEvent by itself and some
            // may be refused. The p2 of 0 makes them silent.
            for (int i = 0; i < ev.p2; ++i) {
                gVelbinEvents.triggerEvent(event(eVelbinEventTurnPlatformByNotches, ev.player, ev.p0, ev.p1, 0, 4),
                                           false);
            }
        }
        return;
    default:
        return;
    }
}

// Answers a drop request in one of two ways: under a shooter it fires shapes, otherwise it speeds
// up stacks already on their way to this platform.
void VelbinPlatform::shootOrBoost() {
    VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const int n = numSlots();
    VelbinPlatform* above = getPrevPlat();
    if (above && above->mIsShooter) {
        if (above->mShooterFiresInSeq) {
            // Walks the slots of the platform above in their own order and fires from the first
            // that has a stack, so one request gives one shot. The slot is converted to a radial
            // position because mClosestStacks is indexed that way.
            for (int k = 0; k < n && k < kMaxSlots; ++k) {
                const int r = ConvertToRP(PlatformSlot(k), above).val();
                if (isInRing(r, n) && mClosestStacks[r].mStack >= 0) {
                    shootShape(RadialPos(r));
                    return;
                }
            }
            return;
        }
        for (int r = 0; r < n && r < kMaxSlots; ++r) {
            shootShape(RadialPos(r));
        }
        return;
    }
    const auto boost = [&](int stack) {
        if (!VelbinStackMgr::isIndex(stack)) {
            return;
        }
        int32_t& mode = m.stack(stack).mSpeedMode;
        // Only the two plain speeds have a boosted partner. A stack in another mode, including one
        // already boosted, keeps its mode, so repeated requests do not add up.
        if (mode == VelbinStack::eSpeedNormal) {
            mode = VelbinStack::eSpeedBoost;
        } else if (mode == VelbinStack::eSpeedRising) {
            mode = VelbinStack::eSpeedRisingBoost;
        }
    };
    if (mOwnerTower->goingUp()) {
        for (int r = 0; r < n && r < kMaxSlots; ++r) {
            boost(mClosestStacks[r].mStack);
        }
        return;
    }
    if (mClosestStack.mStack < 0) {
        return;
    }
    for (int r = 0; r < n && r < kMaxSlots; ++r) {
        const int stack = mClosestStacks[r].mStack;
        if (!VelbinStackMgr::isIndex(stack)) {
            continue;
        }
        // Going down, only stacks level with the closest one are boosted, to within half a shape's
        // height. For a shape 1.0 high and the closest stack at 10.0, one at 10.3 is boosted and
        // one at 10.6 is not.
        const float half =
            0.5f * GetShapeHeight(Velbin::EShape(m.stack(stack).mShape), Velbin::EShapeSet(mOwnerTower->mShapeSet));
        const float gap = mClosestStacks[r].mHeight - mClosestStack.mHeight;
        if ((gap < 0.0f ? -gap : gap) < half) {
            boost(stack);
        }
    }
}

void VelbinPlatform::landStack(const VelbinEvent& ev) {
    VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const int stack = ev.p0;
    const int n = numSlots();
    if (!isInRing(ev.p2, n)) {
        return;
    }
    const VelbinStack& incoming = m.stack(stack);
    // These values are copied before the transfer because incoming is a reference into the stack
    // table, and the landing may merge or change that stack.
    const bool boosted = incoming.isBoosted();
    const bool incomingFrozen = incoming.mDeathType == Velbin::eShapeDeathFrozen;
    const int incomingCount = incoming.mCount;
    const float incomingHeight = m.stackHeight(stack);
    const int slot = ConvertToPS(RadialPos(ev.p2), this).val();
    // The stack already on the slot is noted before the landing, so that its frozen state can be
    // compared with the newcomer's.
    const int old = isInRing(slot, n) ? mLandedStacks[slot] : -1;
    const bool oldFrozen = VelbinStackMgr::isIndex(old) && m.stack(old).mDeathType == Velbin::eShapeDeathFrozen;
    transferStack(stack, mPlatformIdx, true);
    // The script command runs after the transfer, so its handler finds the landing already made.
    // The slot is read again afterwards, as both the transfer and the handler may have changed
    // what lies on it.
    callEventCommandPassingThis(mLandedEvent);
    const int landed = isInRing(slot, n) ? mLandedStacks[slot] : -1;
    if (VelbinStackMgr::isIndex(landed)) {
        VelbinStack& l = m.stack(landed);
        const auto freeze = [&l] {
            l.mDeathType = Velbin::eShapeDeathFrozen;
            l.mDeathTypeChanged = true;
            l.mDeathTypeTime = 0.0f;
        };
        // A boosted landing breaks a frozen stack below it into shards, and freezes the result
        // when only the newcomer was frozen. Without a boost, one frozen partner freezes the whole
        // stack; two frozen ones need no change.
        if (incomingFrozen || oldFrozen) {
            if (boosted) {
                if (oldFrozen) {
                    m.spawnIceShardsFromStack(landed);
                } else {
                    freeze();
                }
            } else if (incomingFrozen != oldFrozen) {
                freeze();
            }
        }
        // The early build has no height at which a landing breaks a frozen stack.
        if (!isEarlyRevision() && l.mDeathType == Velbin::eShapeDeathFrozen &&
            incomingHeight > kFrozenShatterShare * getShapePathLength(RadialPos(5))) {
            m.spawnIceShardsFromStack(landed);
        }
    }
    // The sound goes by the shapes that arrived, not by the merged total.
    playStackLandedSound(incomingCount);
}

void VelbinPlatform::smashStack(const VelbinEvent& ev) {
    VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const int stack = ev.p0;
    VelbinStack& s = m.stack(stack);
    // The two smash events place the cause differently: losing the lowest shape has it in p1,
    // keeping the lowest has the number to keep in p1 and the cause in p2.
    int hitBy = ev.p1;
    if (ev.type == eVelbinEventStackLosesLowestShape) {
        // Spawned while the stack still has its old count and height, before the shape is taken
        // off.
        m.spawnDeathShape(stack, 0);
        if (s.mState != VelbinStack::eStackMerging) {
            s.mCount -= 1;
            s.mDisplayedCount -= 1;
            if (!s.mTwirling) {
                // The height is that of the stack's lower end, so losing the lowest shape raises
                // it by one shape and the rest stay in place. Five shapes of height 1 standing
                // from 10 to 15 become four from 11 to 15.
                s.mHeight += m.shapeHeight(stack);
            } else {
                // A twirling stack keeps its height; the pivot, counted from the bottom, moves
                // down by one so that it stays on the same shape.
                s.mTwirlPivotCount -= 1;
            }
        }
    } else {
        const int keep = ev.p1;
        // The falling shapes are those above the kept ones: with 6 shapes and keep = 2, the
        // numbers 2, 3, 4 and 5.
        for (int i = 0; i < s.mCount - keep; ++i) {
            m.spawnDeathShape(stack, keep + i);
        }
        if (ev.p2 == 1) {
            s.mCount -= 1;
            s.mDisplayedCount -= 1;
        } else {
            s.mCount = keep;
            s.mDisplayedCount = keep;
        }
        hitBy = ev.p2;
    }
    const int r = s.mRadialPos;
    // An emptied stack is only marked in its airspace, not taken out on the spot.
    if (s.mCount <= 0 && isInRing(r, kMaxSlots)) {
        mAirspaces[r].markForRemoval(VelbinAirspace::eAirspaceStack, stack);
    }
    // The shape's number is added to the first counter, so it has to lie within the known shapes.
    // Others are lost without being counted.
    if (s.mShape >= 0 && s.mShape <= Velbin::eShapeHeart) {
        gVelbinStats.incStat(EVelbinStat(eStatStarsSmashed + s.mShape), 1, -1);
    }
    const int slot = numSlots() > 0 ? ConvertToPS(RadialPos(r), this).val() : 0;
    gVelbinEvents.triggerEvent(event(eVelbinEventShapeLost, player(), mPlatformIdx, slot, hitBy, 4), false);
}

// Works in stages. While all the closest stacks are held, a request frees only the shortest; once
// one is free, a later request frees the held ones that can be brought level with the shortest.
void VelbinPlatform::releaseRisingStacks() {
    VelbinStackMgr& m = mOwnerTower->mStackMgr;
    int closest[kMaxSlots];
    int count = 0;
    for (int r = 0; r < numSlots() && r < kMaxSlots; ++r) {
        if (VelbinStackMgr::isIndex(mClosestStacks[r].mStack)) {
            closest[count++] = mClosestStacks[r].mStack;
        }
    }
    if (count == 0) {
        return;
    }
    int b = closest[0];
    bool anyFree = false;
    for (int j = 0; j < count; ++j) {
        // The comparison is strict, so among equally short stacks the one at the lowest radial
        // position is kept.
        if (m.stack(closest[j]).mCount < m.stack(b).mCount) {
            b = closest[j];
        }
        anyFree = anyFree || !m.stack(closest[j]).mHeld;
    }
    if (!anyFree) {
        m.stack(b).mHeld = false;
        return;
    }
    // The others' tops come level with the shortest stack's top.
    const float top = m.stack(b).mHeight + m.stackHeight(b);
    for (int j = 0; j < count; ++j) {
        VelbinStack& s = m.stack(closest[j]);
        // A stack as tall as the target top, or taller, would need a height of zero or less and so
        // stays held. If the shortest stands at 4 and is 2 high, the top is 6: a stack 5 high is
        // set to 1, one 6 high waits.
        if (closest[j] == b || !s.mHeld || m.stackHeight(closest[j]) >= top) {
            continue;
        }
        s.mHeight = top - m.stackHeight(closest[j]);
        s.mHeld = false;
    }
}

// Shared by landing and passing. A standard twirling platform asks only whether the stack is fit
// to land; the end platform also needs the stack's twirl to be unlocked.
bool VelbinPlatform::twirlVetoes(int stack) const {
    const VelbinStackMgr& m = mOwnerTower->mStackMgr;
    if ((mType == eTwirlingStandard || mType == eTwirlingEnd) && !m.twirlingStackCanLandOK(stack)) {
        return true;
    }
    return mType == eTwirlingEnd && !m.stack(stack).mTwirlUnlocked;
}

bool VelbinPlatform::allowLanding(int stack) {
    const VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const VelbinStack& s = m.stack(stack);
    const int n = numSlots();
    // The n < 1 test has to come before the conversion to a slot below, which needs a ring.
    if (mIsInvisibleToShapes || mOwnerTower->getState() == VelbinTower::ePostGameLostWaitForCollapse || n < 1) {
        return false;
    }
    const int slot = ConvertToPS(RadialPos(s.mRadialPos), this).val();
    if (mOwnerTower->getNumPibbetOnPos(mPlatformIdx, PlatformSlot(slot)) > 0) {
        return false;
    }
    bool listed = false;
    for (int k = 0; k < n && k < kMaxSlots; ++k) {
        listed = listed || mAirspaces[k].containsStack(stack);
    }
    // A slot's number is also the shape it takes, so the two are compared directly. An invisible
    // platform skips that match, but the stack must still be listed in one of its airspaces.
    if (!listed || (s.mShape != slot && !mIsInvisible)) {
        return false;
    }
    return !twirlVetoes(stack);
}

bool VelbinPlatform::allowStackPasses(int stack) {
    const VelbinStack& s = mOwnerTower->mStackMgr.stack(stack);
    const bool rising = s.isRising();
    const VelbinPlatform* above = mOwnerTower->getPlatform(mPlatformIdx - 1);
    // A rising stack with no platform above has nowhere to be handed to; doEvent would pass it to
    // mPlatformIdx - 1.
    if (rising && !above) {
        return false;
    }
    if (mIsInvisibleToShapes) {
        return true;
    }
    if (numSlots() < 1) {
        return false;
    }
    // A rising stack is matched against the platform above, since that is the one it goes through,
    // and a falling one against this platform. Each has its own turn, so the slot at the same
    // radial position can differ.
    const int slot = ConvertToPS(RadialPos(s.mRadialPos), rising ? above : this).val();
    if (mOwnerTower->getNumPibbetOnPos(mPlatformIdx, PlatformSlot(slot)) > 0) {
        return false;
    }
    if ((rising && mType == eTrampolineStop) || s.mShape != slot) {
        return false;
    }
    return !twirlVetoes(stack);
}

bool VelbinPlatform::allowTrapdoor(const VelbinEvent& ev) {
    // Comes first, so a chute opens without a range, count or landed-stack test.
    if (mType == eChute) {
        return true;
    }
    const VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const int n = numSlots();
    if (!isInRing(ev.p1, n)) {
        return false;
    }
    const int r = ConvertToRP(PlatformSlot(ev.p1), this).val();
    const int stack = mLandedStacks[ev.p1];
    // The trapdoor stays shut while shapes are still in the air at that position. The slot is
    // converted first because mAirspaces is indexed by radial position.
    if ((isInRing(r, n) && mAirspaces[r].getNumShapes() > 0) || !VelbinStackMgr::isIndex(stack)) {
        return false;
    }
    const int tds = TDS();
    if (m.stack(stack).mCount < tds) {
        return false;
    }
    // With this lock one full slot is not enough. At a strength of 3, counts of 3, 3, 2, 3 and 3
    // keep all the trapdoors shut, the full ones included.
    if (mUseTotalTDSLock) {
        for (int k = 0; k < n && k < kMaxSlots; ++k) {
            if (getNumLandedShapesOnSlot(PlatformSlot(k)) < tds) {
                return false;
            }
        }
    }
    if (mType == eTerminal || (mType == eTrampolineStop && m.stack(stack).mPlatformEventFlag)) {
        return false;
    }
    // A frozen stack drops only once it is tall enough. For a path length of 20 that means a
    // height of at least 7, or 15 in the early build.
    return !(m.stack(stack).mDeathType == Velbin::eShapeDeathFrozen &&
             getHeightOfLandedStack(PlatformSlot(ev.p1)) <
                 (isEarlyRevision() ? kEarlyFrozenDropShare : kFrozenShatterShare) * getShapePathLength(RadialPos(5)));
}

// True means no objection, which is also the answer for events about other platforms or stacks;
// false stops the event. Asking is not free of effects, since the random turn case clears a flag.
bool VelbinPlatform::allowEvent(const VelbinEvent& ev) {
    if (!mOwnerTower) {
        return true;
    }
    // No race gate for these three.
    if (ev.type == eVelbinEventPostGameTick) {
        return false;
    }
    if (ev.type == eVelbinEventShake) {
        // The early build's platforms never refuse a gesture.
        const VelbinPlatform* current = mOwnerTower->curPlatform();
        // The answer depends on the tower's current platform, not on this one, so all platforms of
        // a tower agree.
        return isEarlyRevision() || (current && current->mType == eDrillable);
    }
    if (ev.type == eVelbinEventScriptTurnNotches) {
        return true;
    }
    // Another racer's event gets true, not false: this platform has no say in it and must not
    // block it for its own tower.
    if (isOtherRacePlayer(ev)) {
        return true;
    }
    const VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const int n = numSlots();
    const bool mine = ev.p0 == mPlatformIdx;
    switch (ev.type) {
    case eVelbinEventOpenTrapdoor:
        return !mine || allowTrapdoor(ev);
    case eVelbinEventStartRising: {
        if (!mine) {
            return true;
        }
        if (getNumLandedShapes() == 0 || getNumMidAirShapes() > 0) {
            return false;
        }
        bool anyBelowTDS = false;
        for (int k = 0; k < n && k < kMaxSlots; ++k) {
            // Rising needs a slot that has shapes but too few to open. At a strength of 3, counts
            // of 0, 2 and 4 allow it, while 0, 3 and 4 do not, as an empty slot does not count.
            const int count = getNumLandedShapesOnSlot(PlatformSlot(k));
            anyBelowTDS = anyBelowTDS || (count > 0 && count < TDS());
        }
        const VelbinPlatform* above = mOwnerTower->getPlatform(mPlatformIdx - 1);
        return anyBelowTDS && !(above && above->isFlipping());
    }
    case eVelbinEventStackTriesToLand:
        return !isOwnStack(ev.p0) || allowLanding(ev.p0);
    case eVelbinEventStackPassesSlot:
        return !isOwnStack(ev.p0) || allowStackPasses(ev.p0);
    case eVelbinEventStackAtTrampolineStop: {
        if (!isOwnStack(ev.p0)) {
            return true;
        }
        bool listed = false;
        for (int k = 0; k < n && k < kMaxSlots; ++k) {
            listed = listed || mAirspaces[k].containsStack(ev.p0);
        }
        const VelbinStack& s = m.stack(ev.p0);
        return listed && n > 0 && s.mShape == ConvertToPS(RadialPos(s.mRadialPos), this).val();
    }
    case eVelbinEventRandomPlatformTurn:
        if (!mine) {
            return true;
        }
        if (mType == eChute) {
            return false;
        }
        // Works once: the question itself uses the flag up, so the next random turn is judged by
        // the normal rule.
        if (mSkipNextScramble) {
            mSkipNextScramble = false;
            return false;
        }
        return !(mAutoSolve && mAutoSolveCorrectly);
    case eVelbinEventTurnPlatformByNotches: {
        if (!mine) {
            return true;
        }
        if (mIsInvisible || mOwnerTower->getState() == VelbinTower::eBonusRising) {
            return false;
        }
        // Silent turns pass here, before the self-solving test. They have still had to pass the
        // invisible and bonus-rising tests above.
        if (ev.p2 == 0) {
            return true;
        }
        const VelbinPlatform* current = mOwnerTower->curPlatform();
        return !mAutoSolve && !(mOwnerTower->goingUp() && current && current->getNumMidAirShapes() > 0);
    }
    case eVelbinEventSelfTurnToMatch:
    case eVelbinEventSelfTurnAway: {
        if (!mine) {
            return true;
        }
        if (!mAutoSolve || mIsInvisibleToShapes || mClosestStack.mStack < 0) {
            return false;
        }
        if (!isOwnStack(mClosestStack.mStack)) {
            return true;
        }
        if (mType != eChute) {
            return true;
        }
        // A chute never turns away from a stack, and turns to match one only when the stack has
        // come down to the limit height.
        return ev.type == eVelbinEventSelfTurnToMatch && m.stack(mClosestStack.mStack).mHeight <= kChuteMatchHeight;
    }
    case eVelbinEventTurnToNeighbour: {
        if (!mine) {
            return true;
        }
        if (mRotToMatch == 0) {
            return false;
        }
        for (int k = 0; k < n && k < kMaxSlots; ++k) {
            // One slot at full strength is enough. With a strength of 0 even an empty slot meets
            // it.
            if (getNumLandedShapesOnSlot(PlatformSlot(k)) >= TDS()) {
                return true;
            }
        }
        return false;
    }
    case eVelbinEventTerminalStackSinks: {
        if (!mine) {
            return true;
        }
        if (!isInRing(ev.p1, n)) {
            return false;
        }
        const int r = ConvertToRP(PlatformSlot(ev.p1), this).val();
        const int stack = mLandedStacks[ev.p1];
        if ((isInRing(r, n) && mAirspaces[r].getNumShapes() > 0) || !VelbinStackMgr::isIndex(stack)) {
            return false;
        }
        // The state test keeps a stack that is already sinking from starting over, which would
        // reset its clock and announce the shape again.
        return m.stack(stack).mCount >= TDS() && mType == eTerminal &&
               m.stack(stack).mState != VelbinStack::eStackSinking;
    }
    default:
        return true;
    }
}
