// The computer tower player (see velbin_ai_tower_controller.h).
#include "game/tower/velbin_ai_tower_controller.h"

#include "engine/ground/math/random.h"
#include "game/core/level_helpers.h"
#include "game/core/notch_rotation.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack.h"
#include "game/tower/velbin_tower.h"

#include <cmath>

namespace {

// One column of the skill table.
struct SAISkillColumn {
    // Percent chance that a new stack is played correctly; rollForNewStack draws against it.
    int rotationAccuracy;
    // Seconds that must pass after a new stack or the last turn before the next turn.
    float rotationDelay;
    bool useFixedWrongDir;
    bool catchPickups;
    // Has an effect through mShapeCountLimit: such a player passes up pickups for tall stacks and
    // keeps overgrown ones from matching.
    bool cautious;
    bool sideSwipe;
    int boostAccuracy;
    float boostDelay;
    bool ignoreWhenPickup;
};

// Indexed by ESkill, weakest first. The values are matched to the fields by position, so a change
// to the order of SAISkillColumn must be made in every column here.
constexpr SAISkillColumn kAISkills[VelbinAITowerController::kNumSkills] = {
    {60, 0.8f, true, false, false, false, 30, 0.8f, true},   {70, 0.7f, false, false, false, false, 50, 0.7f, true},
    {80, 0.5f, false, true, false, false, 80, 0.5f, true},   {90, 0.3f, false, true, false, false, 90, 0.3f, false},
    {95, 0.15f, false, true, true, false, 95, 0.15f, false}, {100, 0.05f, false, true, true, true, 100, 0.05f, false},
};

constexpr float kAISideSwipeReach = 7.3f;              // the stack must be this close to its platform
constexpr int kAISideSwipeCrowd = 2;                   // fewer creatures than this on a slot count as none
constexpr float kAIPickupReachStars = 2.0f;            // a stack closer than this many star heights is too late
constexpr float kAIHalfRange = 4.656612873077393e-10f; // 2^-31

bool aiIsChute(const VelbinPlatform* platform) {
    return platform->getType() == VelbinPlatform::eChute;
}

// The slot of the turned platform under the stack's column.
int aiSlotUnder(const VelbinPlatform* turned, const VelbinStack& stack, int numSlots) {
    return WrapNotch(turned->mNotchAspect.mCurNotch + stack.mRadialPos, numSlots);
}

// How far up the stack's top reaches along its path.
float aiStackTop(const VelbinStack& stack) {
    // A stack at height 3 with two shapes of height 0.5 reaches up to 4.
    return stack.mHeight +
           float(stack.mCount) * GetShapeHeight(Velbin::EShape(stack.mShape), Velbin::EShapeSet(stack.mShapeSet));
}

void aiRaise(int type, int player, int p0, int p1, int p2, int fieldCount) {
    // The cast is needed because braces do not allow an int variable to narrow to uint8_t.
    const VelbinEvent ev = {type, player, p0, p1, p2, uint8_t(fieldCount)};
    gVelbinEvents.triggerEvent(ev, false);
}

} // namespace

// The two ends are settled without a draw. Otherwise the remainder runs from 0 to 99 for a draw of
// zero or more, so 60 succeeds on 0 to 59.
bool VelbinAITowerController::rollPercent(int percent) {
    if (percent >= 100) {
        return true;
    }
    if (percent <= 0) {
        return false;
    }
    return inlineRand() % 100 < percent;
}

// An actor that is null or not a VelbinTower leaves mTower null, and update then does nothing. The
// owner pointers set here are what let the two sub-controllers reach the platforms and stacks.
void VelbinAITowerController::finalizeInit(CActor* tower) {
    mTower = tower ? static_cast<VelbinTower*>(CEntity::cast(tower, VelbinTower::registryEntry.nameHash)) : nullptr;
    mInitialised = true;
    const float x = float(inlineRand()) * kAIHalfRange;
    // Drawn once and kept, so a player's wrong turns all go the same way.
    mRotation.mFixedDir = x < 0.5f ? -1 : 1;
    mRotation.mDecision = 0;
    mBoost.mBoostNow = false;
    mRotation.mOwner = this;
    mBoost.mOwner = this;
}

void VelbinAITowerController::setSkill(ESkill skill) {
    // An unknown skill leaves the current settings in force.
    if (skill < 0 || skill >= kNumSkills) {
        return;
    }
    const SAISkillColumn& c = kAISkills[skill];
    mRotation.mAccuracyPercent = c.rotationAccuracy;
    mRotation.mReactionDelay = c.rotationDelay;
    mRotation.mUseFixedWrongDir = c.useFixedWrongDir;
    mRotation.mCatchPickups = c.catchPickups;
    mRotation.mCautious = c.cautious;
    mRotation.mSideSwipe = c.sideSwipe;
    mBoost.mAccuracyPercent = c.boostAccuracy;
    mBoost.mReactionDelay = c.boostDelay;
    mBoost.mIgnoreWhenPickup = c.ignoreWhenPickup;
}

VelbinPlatform* VelbinAITowerController::platformInPlay() const {
    return mTower ? mTower->curPlatform() : nullptr;
}

// While the tower is rising, the stack to watch belongs to the platform after the selected one, so
// this can differ from platformInPlay. The solver reads the stack from here and the slot from the
// platform being turned.
VelbinPlatform* VelbinAITowerController::stackPlatform() const {
    if (!mTower) {
        return nullptr;
    }
    const int i = mTower->curSelectedPlatform();
    return mTower->getPlatform(mTower->getState() == VelbinTower::eRising ? i + 1 : i);
}

const VelbinStack* VelbinAITowerController::closestStackOf(const VelbinPlatform* platform) const {
    // A platform may still hold the index of a stack that is gone, so the index is checked before
    // use. Callers must accept null, and they ask again each time instead of keeping the pointer.
    if (!mTower || !platform || !mTower->mStackMgr.isLive(platform->mClosestStack.mStack)) {
        return nullptr;
    }
    return &mTower->mStackMgr.stack(platform->mClosestStack.mStack);
}

float VelbinAITowerController::starHeight() const {
    return GetShapeHeight(Velbin::eShapeStar, Velbin::EShapeSet(mTower ? mTower->mShapeSet : 0));
}

// Accuracy is decided once per stack. Rolling each frame would let a 60 percent player hit on the
// right move within a few frames. Clearing the timers makes the reaction delay start again for the
// new stack.
void VelbinAITowerController::rollForNewStack() {
    mRotation.mPlayCorrectly = rollPercent(mRotation.mAccuracyPercent);
    mRotation.mTimer = 0.0f;
    mBoost.mPlayCorrectly = rollPercent(mBoost.mAccuracyPercent);
    mBoost.mTimer = 0.0f;
}

void VelbinAITowerController::update(float dt) {
    if (!mInitialised || !mTower) {
        return;
    }
    // The tower's player, not a fixed 0: the tower ignores requests of another player.
    mPlayerIdx = mTower->getLocalPlayerIndex();
    const int platformIdx = mTower->curSelectedPlatform();
    const VelbinPlatform* inPlay = platformInPlay();
    const int stackIdx = inPlay ? inPlay->mClosestStack.mStack : -1;
    // A change of platform or of closest stack calls for a new roll. When both change in one frame
    // the second roll stands. Losing the stack counts as well, since the index then becomes
    // another value.
    if (platformIdx != mLastPlatformIdx) {
        rollForNewStack();
        mLastPlatformIdx = platformIdx;
    }
    if (stackIdx != mLastStackIdx) {
        rollForNewStack();
        mLastStackIdx = stackIdx;
    }
    mRotation.evaluateState(dt);
    mBoost.evaluateState(dt);
    // Zero means hold still and kNoOpinion means there is nothing to judge; neither raises a turn.
    if (mRotation.mDecision != 0 && mRotation.mDecision != kNoOpinion) {
        aiRaise(eVelbinEventTurnPlatformByNotches, mPlayerIdx, platformIdx, mRotation.mDecision, 1, 4);
    }
    if (mBoost.mBoostNow) {
        aiRaise(eVelbinEventDropRequest, mPlayerIdx, 0, 0, 0, 1);
    }
}

// ---- Turns ----

void VelbinAITowerController::RotationController::evaluateState(float dt) {
    mTimer += dt;
    mDecision = getSolveRotDir();
    // Later answers override earlier ones, so trimming an overgrown stack beats catching a pickup,
    // which beats the side swipe, which beats the plain solution. An answer of 0 also overrides,
    // and holds the platform where it is.
    for (const int answer : {getSideSwipePibbetDir(), getCatchPickupRotDir(), getAlterShapeCountDir()}) {
        if (answer != kNoOpinion) {
            mDecision = answer;
        }
    }
    if (mDecision == kNoOpinion) {
        return;
    }
    // Replaces the right turns as well as the wrong ones: a wanted turn of 3 notches becomes a
    // single notch in the fixed direction.
    if (mUseFixedWrongDir && mDecision != 0) {
        mDecision = mFixedDir;
    }
    if (mDecision != 0) {
        // The timer restarts only when a turn is let through. Time spent holding still counts
        // toward the delay, so a turn wanted after a long hold goes out at once.
        if (mTimer > mReactionDelay) {
            mTimer = 0.0f;
        } else {
            mDecision = 0;
        }
    }
}

int VelbinAITowerController::RotationController::getSolveRotDir() const {
    const VelbinPlatform* turned = mOwner ? mOwner->platformInPlay() : nullptr;
    const VelbinStack* stack = turned ? mOwner->closestStackOf(mOwner->stackPlatform()) : nullptr;
    const int n = mOwner && mOwner->tower() ? mOwner->tower()->numSlots() : 0;
    if (!turned || aiIsChute(turned) || !stack || n < 1) {
        return kNoOpinion;
    }
    const int slot = aiSlotUnder(turned, *stack, n);
    if (mPlayCorrectly) {
        // Shape numbers and slot numbers correspond, so the difference is the number of notches to
        // turn: shape 2 over slot 5 gives -3. It is not shortened to the nearer way round, so
        // shape 5 over slot 0 gives 5.
        return stack->mShape - slot;
    }
    // Playing wrongly means breaking a match that is already there and leaving a mismatch as it
    // is.
    return slot == stack->mShape ? mFixedDir : 0;
}

// Looks at the creatures on the two slots beside the one under the stack, once the stack is near,
// and picks the side with more of them. Counts of 1 and 3 become 0 and 3 and give 1; a tie of 2
// and 2 also gives 1.
int VelbinAITowerController::RotationController::getSideSwipePibbetDir() const {
    const VelbinPlatform* p = mSideSwipe && mOwner ? mOwner->platformInPlay() : nullptr;
    const VelbinStack* stack = p ? mOwner->closestStackOf(p) : nullptr;
    const int n = p ? mOwner->tower()->numSlots() : 0;
    if (!stack || aiIsChute(p) || !(stack->mHeight < kAISideSwipeReach) || n < 1) {
        return kNoOpinion;
    }
    const int slot = aiSlotUnder(p, *stack, n);
    const int idx = p->getPlatformIdx();
    int before = mOwner->tower()->getNumPibbetOnPos(idx, PlatformSlot(WrapNotch(slot - 1, n)));
    int after = mOwner->tower()->getNumPibbetOnPos(idx, PlatformSlot(WrapNotch(slot + 1, n)));
    before = before < kAISideSwipeCrowd ? 0 : before;
    after = after < kAISideSwipeCrowd ? 0 : after;
    if (before == 0 && after == 0) {
        return kNoOpinion;
    }
    return before > after ? -1 : 1;
}

int VelbinAITowerController::RotationController::getCatchPickupRotDir() const {
    const VelbinPlatform* p = mCatchPickups && mOwner ? mOwner->platformInPlay() : nullptr;
    const VelbinStack* stack = p ? mOwner->closestStackOf(p) : nullptr;
    if (!p || !p->pickupIsActive() || aiIsChute(p) || !stack) {
        return kNoOpinion;
    }
    if (mCautious && stack->mCount >= mShapeCountLimit) {
        return kNoOpinion;
    }
    // Too late when the stack is within two star heights, and out of reach while the pickup sits
    // above the stack's top.
    if (stack->mHeight < kAIPickupReachStars * mOwner->starHeight() || p->getPickupAirspaceY() > aiStackTop(*stack)) {
        return kNoOpinion;
    }
    // Notches that bring the pickup's column under the stack: column 3 with the stack in column 5
    // gives -2. Zero means it is lined up, and that answer keeps the solver from turning it away.
    return ConvertToRP(p->mPickupSlot, p).val() - stack->mRadialPos;
}

// Spoils a match at the last moment, when a stack over the limit is within one star height. With a
// limit of 5 a stack of 6 is turned off its own slot, or held where it already mismatches; a stack
// of 5 is left to the other rules.
int VelbinAITowerController::RotationController::getAlterShapeCountDir() const {
    const VelbinPlatform* p = mShapeCountLimit > 0 && mCautious && mOwner ? mOwner->platformInPlay() : nullptr;
    const VelbinStack* stack = p ? mOwner->closestStackOf(p) : nullptr;
    if (!p || aiIsChute(p) || !stack || stack->mCount <= mShapeCountLimit || stack->mHeight > mOwner->starHeight()) {
        return kNoOpinion;
    }
    return ConvertToPS(RadialPos(stack->mRadialPos), p).val() == stack->mShape ? mFixedDir : 0;
}

// ---- Boosts ----

void VelbinAITowerController::BoostController::evaluateState(float dt) {
    mTimer += dt;
    int base = eDoNotBoost;
    if (mPlayCorrectly) {
        // An ordinary platform with a live stack is boosted; the lid and flipper answers below can
        // overrule this.
        base = mOwner && mOwner->closestStackOf(mOwner->stackPlatform()) ? eBoost : eNoBoostOpinion;
    }
    const int clamshell = getClamshellBoost();
    const int flipper = getFlipperBoost();
    mBoostNow = base == eBoost;
    if (clamshell != eNoBoostOpinion) {
        mBoostNow = clamshell == eBoost;
    }
    if (flipper != eNoBoostOpinion) {
        mBoostNow = flipper == eBoost;
    }
    // Comes after the other answers so that it can cancel any of them.
    if (mIgnoreWhenPickup && pickupAvailable()) {
        mBoostNow = false;
    }
    // Granted for one frame per delay, since mBoostNow is worked out afresh each time and the
    // timer restarts with each grant.
    if (mBoostNow) {
        if (mTimer > mReactionDelay) {
            mTimer = 0.0f;
        } else {
            mBoostNow = false;
        }
    }
}

// Uses the same height tests as getCatchPickupRotDir but asks neither mCatchPickups nor the shape
// limit, so a player who does not chase pickups still holds back the boost for one.
bool VelbinAITowerController::BoostController::pickupAvailable() const {
    const VelbinPlatform* p = mOwner ? mOwner->platformInPlay() : nullptr;
    const VelbinStack* stack = p ? mOwner->closestStackOf(p) : nullptr;
    if (!p || !p->pickupIsActive() || aiIsChute(p) || !stack ||
        stack->mHeight < kAIPickupReachStars * mOwner->starHeight()) {
        return false;
    }
    return !(p->getPickupAirspaceY() > aiStackTop(*stack));
}

namespace {

// Boost when the lid stays open longer than the stack takes to reach the platform at boost speed.
int aiBoostIfInTime(const VelbinTower& tower, const VelbinStack& stack, float remainingOpen) {
    const float speed = std::fabs(tower.getBaseSpeed(VelbinStack::eSpeedBoost));
    // No boost speed means no arrival time, and this keeps the division below from a zero divisor.
    if (!(speed > 0.0f)) {
        return VelbinAITowerController::eDoNotBoost;
    }
    // At height 6 and speed 12 the stack needs 0.5 seconds: 0.7 seconds left open gives a boost,
    // exactly 0.5 does not.
    return remainingOpen > stack.mHeight / speed ? VelbinAITowerController::eBoost
                                                 : VelbinAITowerController::eDoNotBoost;
}

} // namespace

int VelbinAITowerController::BoostController::getClamshellBoost() const {
    // An incorrect roll answers before the platform type is looked at, so it rules out the boost
    // on every kind of platform.
    if (!mPlayCorrectly) {
        return eDoNotBoost;
    }
    const VelbinPlatform* p = mOwner ? mOwner->platformInPlay() : nullptr;
    const VelbinStack* stack = p ? mOwner->closestStackOf(p) : nullptr;
    // A stack is found only through a platform, so p is valid once stack is.
    if (!stack || p->getType() != VelbinPlatform::eClamshell) {
        return eNoBoostOpinion;
    }
    // A lid that is not fully open holds the boost back, leaving the stack at its normal speed.
    if (p->mClamState != VelbinPlatform::eClamOpen) {
        return eDoNotBoost;
    }
    return aiBoostIfInTime(*mOwner->tower(), *stack, p->getClamshellRemainingTimeOpen());
}

int VelbinAITowerController::BoostController::getFlipperBoost() const {
    if (!mPlayCorrectly) {
        return eDoNotBoost;
    }
    const VelbinPlatform* p = mOwner ? mOwner->platformInPlay() : nullptr;
    const VelbinStack* stack = p ? mOwner->closestStackOf(p) : nullptr;
    if (!stack || p->getType() != VelbinPlatform::eFlipping) {
        return eNoBoostOpinion;
    }
    // No boost during the flip itself; once it is over, the time left is weighed against the
    // stack's arrival, as for the clamshell.
    if (p->isFlipping()) {
        return eDoNotBoost;
    }
    return aiBoostIfInTime(*mOwner->tower(), *stack, p->getFlipperRemainingTimeOpen());
}
