// The main character's controls: the player's stick, look and aim, the body's heading and turn
// animation, jumps (animation-driven on the main model, by velocity elsewhere), and the AI's
// controls (with the flail of a fall) and aim (see main_character.h).
#include "engine/actors/level_actors.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/character_settings.h"
#include "engine/characters/main_character.h"
#include "engine/console/logical_controls.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "engine/scene/game_view.h"

#include <cmath>

namespace {

// Logical controls, by their script values.
constexpr int kControlFireWeapon = 0;
constexpr int kControlCharacterX = 20;
constexpr int kControlCharacterZ = 21;
constexpr int kControlCameraH = 22;
constexpr int kControlCameraP = 23;

constexpr float kMaxPlayerAimPitchUp = -1.0472f;  // 60° up
constexpr float kMaxPlayerAimPitchDown = 1.0472f; // 60° down
constexpr float kLookDeadZone = 0.005f;
// interpretAxes halves the yaw or cuts it to a quarter before this rate applies, so a yaw control
// state of 1 asks for about 1.5π or 0.75π radians per second, not 3π.
constexpr float kLookYawRate = 3.0f * kPi; // radians per second at full deflection
constexpr float kLookPitchRate = kPi;
// Share of the gap to the target rate closed per second. In a frame of 1/60 s, 5 closes about 8%
// of the gap and 20 closes a third.
constexpr float kAimAccel = 5.0f;
constexpr float kAimBrake = 20.0f;
constexpr float kNodeAimTurnRate = kHalfPi;
constexpr float kNodeAimPitchRate = 1.0472f;
constexpr float kAiAimFraction = 0.25f;
constexpr float kTurnLookThreshold = 0.05f;
constexpr float kFallHeight = 10.0f;
constexpr float kFlailSpeedFactor = 10.0f;
constexpr float kFlailAnimateTime = 3.0f;
constexpr float kStraightUpFactor = 1.5f;
constexpr float kDegToRad = 0.0174532925f;

// An exact test with no tolerance: the smallest remainder of lagged input still counts as moving.
bool isZero(const CVector& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Moves a rate toward its target; a rate that would cross zero stops there.
float approachRate(float rate, float target, float factor, float dt) {
    // When dt * factor exceeds 1 the step passes the target: rate 2, target 0, factor 20 and dt
    // 0.06 give -0.4, which the sign test turns into 0. A reversal therefore rests at 0 for one
    // call; from exactly 0 the rate may leave in either direction.
    const float next = rate + dt * factor * (target - rate);
    return (rate > 0.0f && next < 0.0f) || (rate < 0.0f && next > 0.0f) ? 0.0f : next;
}

// Takes the forward (Z) axis of a rotation with the given pitch and heading and no bank. Negative
// pitch looks up.
CVector aimDirection(float pitch, float heading) {
    CMatrix m;
    m.genMatrix(CEulerAngles(pitch, heading, 0.0f));
    return m.getBodyZAxisInInertialSpace();
}

// A body-space vector turned about the vertical by a heading.
CVector turnedBy(const CVector& v, float heading) {
    // A heading of π/2 turns forward (0, 0, 1) into (1, 0, 0), which is right in body space.
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    return CVector(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

} // namespace

// ---- The player's frame ------------------------------------------------------------------------------

void CMainCharacter::processPlayerControls(float dt, bool allowAction) {
    if (getLocalPlayerIndex() < 0) {
        return;
    }
    const bool weapon = isPlayingWeaponHandlingAni();
    const bool node = inNodeInteractionMode();
    const bool equipped = isAnythingEquipped();
    // A disallowed action blocks the aim unless a hurt animation is playing. When blocked, the gun
    // poise drops to stage 0, except during weapon handling, where the stage is left alone. When
    // not blocked, stage 2 is kept as it is and any other stage becomes 1.
    const bool blocked = weapon || node || equipped || (!allowAction && !isPlayingHurtAni()) || isPlayingBigHurtAni() ||
                         !areHeroControlsAllowed();
    if (blocked) {
        setAimMode(false);
        if (!weapon) {
            setGunPoiseStage(0, 1.0f);
        }
    } else if (mGunPoiseStage != 2) {
        setAimMode(false);
        setGunPoiseStage(1, 1.0f);
    }
    mControlFlags |= 0x8;
    const SControlInstance* controls = getControlInstance(getLocalPlayerIndex());
    if (controls && controls->isPressed(kControlFireWeapon) && !node && !isJumping() && !isPlayingLockedTransAni() &&
        !isPlayingBigHurtAni() && !isPlayingGetUpAni() && !equipped) {
        // Bit 0x10 is the jump request that both jump methods below test, so on this path the fire
        // control starts a jump.
        mControlFlags |= 0x10;
    }
    // Must come before the aim and the jump: processPlayerAim reads mLookInput and
    // applyJumpAnimation picks its direction from mMoveInput, and both are refreshed here.
    interpretAxes(dt);
    if (!node) {
        filterWalkRunPct(dt);
    }
    if (mView) {
        mView->setViewMode(EViewMode(2));
    }
    // Runs before the jump test so that the player can still look around in mid-air, and before
    // processPlayerHeading, which turns the body toward this frame's mAimHeading.
    processPlayerAim(dt);
    // A jump or a locked transition owns the body for this frame, so neither the heading nor the
    // navigation animation may change it.
    if (processJumping(dt) || isPlayingLockedTransAni()) {
        return;
    }
    processPlayerHeading(dt);
    if (allowAction) {
        applyNavAnimation();
    }
}

void CMainCharacter::interpretAxes(float) {
    const SControlInstance* controls = getLocalPlayerIndex() >= 0 ? getControlInstance(getLocalPlayerIndex()) : nullptr;
    if (isJumping()) {
        static const CVector kJumpInput[5] = {CVector(0, 0, 0), CVector(0, 0, 1), CVector(0, 0, -1), CVector(1, 0, 0),
                                              CVector(-1, 0, 0)};
        // While jumping, the stick is replaced by the direction chosen at take-off. The table
        // follows the order of mJumpDirection (up, forward, back, right, left), and an
        // out-of-range value falls back to no movement.
        mMoveInput = kJumpInput[mJumpDirection >= 0 && mJumpDirection < 5 ? mJumpDirection : 0];
    } else if (controls) {
        // The Z control is negated because forward is +Z in body space.
        mMoveInput = CVector(controls->getControlState(kControlCharacterX), 0.0f,
                             -controls->getControlState(kControlCharacterZ));
    }
    if (!controls) {
        return;
    }
    const SController* pad = controls->getPhysicalController();
    const int type = pad ? pad->mType : 0;
    const float pitch = controls->getControlState(kControlCameraP);
    const float yaw = controls->getControlState(kControlCameraH);
    // The x component carries pitch and y carries yaw, matching the rotation axes rather than the
    // stick axes. Without controls the method has already returned, and the previous look input
    // stays.
    mLookInput =
        (type == 5 || type == 6) ? CVector(1.25f * pitch, 0.25f * yaw, 0.0f) : CVector(pitch, 0.5f * yaw, 0.0f);
}

void CMainCharacter::processPlayerAim(float dt) {
    if (!isHero(this)) {
        return;
    }
    if (inNodeInteractionMode()) {
        // During a node interaction the stick is ignored: the aim drifts back to the body's
        // heading at up to 90° per second and to level pitch at up to 60° per second.
        mAimHeading = aRateLimit(orient.heading, kNodeAimTurnRate, mAimHeading, dt, 2);
        mAimPitch =
            limit(kMaxPlayerAimPitchUp, rateLimit(0.0f, kNodeAimPitchRate, mAimPitch, dt), kMaxPlayerAimPitchDown);
        return;
    }
    if (!mView) {
        setAimDir(mViewDir, nullptr);
        mAimPitch = 0.0f;
        return;
    }
    float yaw = mLookInput.y;
    float pitch = mLookInput.x;
    projectSquareToCircle(yaw, pitch);
    // The dead zone is tested on each axis separately, after the scaling and the projection, so a
    // slight sideways drift is dropped even while the other axis is pushed hard.
    yaw = std::fabs(yaw) < kLookDeadZone ? 0.0f : yaw;
    pitch = std::fabs(pitch) < kLookDeadZone ? 0.0f : pitch;
    const float targetYaw = yaw * kLookYawRate;
    const float targetPitch = pitch * kLookPitchRate;
    // Letting go stops the aim four times faster than pushing starts it.
    const bool slowing =
        targetYaw * targetYaw + targetPitch * targetPitch < mAimYawRate * mAimYawRate + mAimPitchRate * mAimPitchRate;
    // Both axes share one factor, chosen by comparing the squared lengths of the target and
    // current rates. A reversal to a higher speed, such as yaw 2 to -3 with no pitch, counts as
    // pushing and uses kAimAccel.
    const float factor = slowing ? kAimBrake : kAimAccel;
    mAimYawRate = approachRate(mAimYawRate, targetYaw, factor, dt);
    mAimPitchRate = approachRate(mAimPitchRate, targetPitch, factor, dt);
    // The heading wraps around, while the pitch stops at 60° up or down.
    mAimHeading = wrap2Pi(mAimHeading + mAimYawRate * dt);
    mAimPitch = limit(kMaxPlayerAimPitchUp, mAimPitch + mAimPitchRate * dt, kMaxPlayerAimPitchDown);
    const CVector dir = aimDirection(mAimPitch, mAimHeading);
    // A direction with a NaN or infinite component is not passed on, so the last aim direction
    // stays in force.
    if (std::isfinite(dir.x) && std::isfinite(dir.y) && std::isfinite(dir.z)) {
        setAimDir(dir, nullptr);
    }
}

float CMainCharacter::aimFreedom() const {
    return sGVarMaxPlayerAimFreedomHeading * kDegToRad;
}

// The second case keeps the aim's freedom in force while a turn animation plays, as long as the
// player is not moving and still pushes the look sideways.
bool CMainCharacter::isStandingForHeading() const {
    return (isPlayingStandAni() && !isPlayingWeaponHandlingAni()) ||
           (isPlayingTurnAni() && isZero(mLaggedMoveInput) && mLookInput.y != 0.0f);
}

void CMainCharacter::processPlayerHeading(float dt) {
    if (inNodeInteractionMode() || isPlayingBigHurtAni() || isPlayingGetUpAni()) {
        return;
    }
    const bool standing = isStandingForHeading();
    // Wrapping gives the shorter way round: aim 350° and body 10° give -20°, not 340°.
    const float d = wrapPi(mAimHeading - orient.heading);
    const float freedom = aimFreedom();
    if (standing) {
        // The body turns only by the aim's excess beyond its freedom.
        if (d > freedom) {
            // With a freedom of 60°, aim 90° and body 10°, the difference is 80° and the body
            // turns 20°, leaving the aim exactly at the edge. Within the freedom, mDeltaHeading is
            // not touched here.
            mDeltaHeading = wrapPi(mAimHeading - freedom - orient.heading);
        } else if (d < -freedom) {
            mDeltaHeading = wrapPi(mAimHeading + freedom - orient.heading);
        }
        return;
    }
    // The hero's body turns at no less than half a turn per second, and at twice the aim's speed
    // when that is faster, so that it can catch up with a fast look.
    const float rate = isHero(this) ? std::fmax(kPi, 2.0f * std::fabs(mAimYawRate)) : 2.0f * kPi;
    // The step is bounded by the remaining difference as well as the rate, so it cannot overshoot.
    // With the aim still and dt 1/60 s, the hero turns at most 3° per frame.
    mDeltaHeading = limit(-rate * dt, d, rate * dt);
}

int CMainCharacter::shouldFireTurnAni() {
    if (!isHero(this)) {
        return CHuman::shouldFireTurnAni();
    }
    // Returns -1 for no turn animation. The negated comparison also rejects a NaN look input.
    if (!mIsMainCharacterModel || !isZero(mLaggedMoveInput) || !(std::fabs(mLookInput.y) >= kTurnLookThreshold)) {
        return -1;
    }
    const float freedom = aimFreedom();
    if (isStandingForHeading() && std::fabs(wrapPi(mAimHeading - orient.heading)) < freedom) {
        return -1; // the aim covers the turn
    }
    if (mTurnTimer <= 0.0f && mAimHeadingVar && modelInstance.isModelLoaded()) {
        CAnimationVarContext& vars = modelInstance.mChannels[0].mVars;
        const float now = vars.getValue(mAimHeadingVar);
        // Snaps the aim variable to the edge of the freedom on the side it is already on; a value
        // of 0 goes to the negative side. The variable is in degrees, so the raw setting is used
        // here and not aimFreedom(), which returns radians.
        vars.set(mAimHeadingVar, now > 0.0f ? sGVarMaxPlayerAimFreedomHeading : -sGVarMaxPlayerAimFreedomHeading);
    }
    return mLookInput.y < 0.0f ? eNavTurnLeft : eNavTurnRight;
}

// ---- Jumps -------------------------------------------------------------------------------------------

bool CMainCharacter::processJumping(float dt) {
    // The main model jumps by its animation's root motion; other models, or the override setting,
    // use a simulated velocity.
    if (!mIsMainCharacterModel || sGVarJumpUseVelOverride) {
        return processJumpingTestUsingVel(dt);
    }
    if (isJumping()) {
        // The root motion is moved into world space, and the body displacement and rotation are
        // cleared further down so that the same motion does not remain in both.
        mWorldDisplacement = mWorldDisplacement + bodyMatrix.xformB2I(mBodyDisplacement);
        const bool landing = mJumpLandingRange >= 0 && modelInstance.isInRange(mJumpLandingRange, 0);
        const CBlendChannel& c = modelInstance.mChannels[0];
        const float w = c.mTweenWeight;
        // While the jump tweens in, the root's rise is only partly shown: make up the rest.
        if (!landing && w > 0.0f && c.mPrevAnimation > 0 && 1.0f - w > 0.0f) {
            mWorldDisplacement.y += mWorldDisplacement.y / (1.0f - w);
        }
        mBodyDisplacement = CVector(0.0f, 0.0f, 0.0f);
        mBodyRotation.identity();
        // True tells processPlayerControls to skip the heading and the navigation animation for
        // this frame.
        return true;
    }
    if (mControlFlags & 0x10) {
        applyJumpAnimation();
        return true;
    }
    return false;
}

bool CMainCharacter::processJumpingTestUsingVel(float dt) {
    if (!isJumping()) {
        if (mControlFlags & 0x10) {
            applyJumpAnimation();
            return true;
        }
        return false;
    }
    // Gravity changes the velocity before the position step uses it. The velocity is kept in body
    // space and turned into world space on each call.
    mJumpVelocity.y -= getCharacterGravity() * dt;
    mWorldDisplacement = mWorldDisplacement + bodyMatrix.xformB2I(mJumpVelocity * dt);
    if (mJumpLandingRange >= 0 && modelInstance.isInRange(mJumpLandingRange, 0)) {
        // Landing: the animation's own root motion carries the character.
        mWorldDisplacement = CVector(0.0f, 0.0f, 0.0f);
        static const float kTurns[5] = {0.0f, 0.0f, kPi, kHalfPi, -kHalfPi};
        if (mJumpDirection == 1) {
            mWorldDisplacement = bodyMatrix.xformB2I(mBodyDisplacement);
        } else if (mJumpDirection >= 2 && mJumpDirection <= 4 && !mIsMainCharacterModel) {
            // These clips' root motion is treated as forward motion and turned to the jump's
            // direction: for direction 3, (0, 0, 1) becomes (1, 0, 0).
            mWorldDisplacement = bodyMatrix.xformB2I(turnedBy(mBodyDisplacement, kTurns[mJumpDirection]));
        }
    }
    // Must follow the landing branch, which still reads the body displacement.
    mBodyDisplacement = CVector(0.0f, 0.0f, 0.0f);
    mBodyRotation.identity();
    if (mJumpHangTimeRange >= 0 && modelInstance.isInRange(mJumpHangTimeRange, 0) &&
        (isTouchingFloor() || isOnTopOfAnotherGeom())) {
        const int direction = mJumpDirection >= 0 && mJumpDirection < 5 ? mJumpDirection : 0;
        // The end entries must stay in the order of mJumpDirection, starting at eJumpEndUp,
        // because the direction is used as an offset. The start entries in applyJumpAnimation
        // follow the same rule.
        const int end = mAnimSet.get(CAnimSet::EEntry(CAnimSet::eJumpEndUp + direction));
        if (end != -1) {
            selectAnimation(end, 0);
        }
        // The velocity is cleared on contact even when the set has no end animation.
        mJumpVelocity = CVector(0.0f, 0.0f, 0.0f);
    }
    return true;
}

void CMainCharacter::applyJumpAnimation() {
    const int n = animationForControls(ENavigationAnimationSet(2), mMoveInput);
    switch (n) {
    case eNavStand:
        mJumpDirection = 0;
        break;
    case eNavForward:
        mJumpDirection = 1;
        break;
    case eNavBack:
        mJumpDirection = 2;
        break;
    case eNavRight:
        mJumpDirection = 3;
        break;
    case eNavLeft:
        mJumpDirection = 4;
        break;
    default:
        break; // keeps the previous direction
    }
    // Receives the navigation result and not mJumpDirection: a result outside the five cases keeps
    // the previous direction's animation but gets a purely vertical velocity.
    setJumpVelocity(ENavigationAnimation(n));
    const int direction = mJumpDirection >= 0 && mJumpDirection < 5 ? mJumpDirection : 0;
    const int start = mAnimSet.get(CAnimSet::EEntry(CAnimSet::eJumpStartUp + direction));
    if (start != -1) {
        selectAnimation(start, 0);
    }
}

void CMainCharacter::setJumpVelocity(ENavigationAnimation n) {
    mJumpVelocity = CVector(0.0f, sGVarJumpVertical, 0.0f);
    switch (n) {
    case eNavStand:
        // A standing jump leaves the ground 1.5 times as fast. Height grows with the square of the
        // speed, so it rises about 2.25 times as high under the same gravity.
        mJumpVelocity.y = kStraightUpFactor * sGVarJumpVertical;
        break;
    case eNavForward:
        mJumpVelocity.z = sGVarJumpHorizontal;
        break;
    case eNavRight:
        mJumpVelocity.x = sGVarJumpHorizontal;
        break;
    case eNavBack:
        mJumpVelocity.z = -sGVarJumpHorizontal;
        break;
    case eNavLeft:
        mJumpVelocity.x = -sGVarJumpHorizontal;
        break;
    default:
        break;
    }
}

// ---- The AI's frame ------------------------------------------------------------------------------------

void CMainCharacter::processAIControls(float) {
    // All three conditions are needed: an attached or flying character may be far above the floor
    // without falling.
    if (pos.y - getFloorHeight() > kFallHeight && !attachParent && !isFlying()) {
        // Falling: limp, with a few seconds of animated flail.
        selectAnimation(mAnimSet.get(CAnimSet::eFlail), 0);
        mSoftBodyAnimateTime = kFlailAnimateTime;
        // The push is horizontal and proportional to the move input: an input of 0.5 gives a speed
        // of 5.
        CVector velocity(kFlailSpeedFactor * mMoveInput.x, 0.0f, kFlailSpeedFactor * mMoveInput.z);
        startSoftBodySim(&velocity, nullptr, -1);
        // Leaves before applyNavAnimation, which could otherwise replace the flail.
        return;
    }
    if (isPlayingLockedTransAni() || isPlayingWeaponHandlingAni()) {
        return;
    }
    setAimMode(false);
    setGunPoiseStage(1, 1.0f);
    applyNavAnimation();
}

void CMainCharacter::processAIAim(float) {
    // The hero's aim belongs to processPlayerAim, so it is left alone here even when an AI
    // controller exists.
    if (!mOwnedAiController || isHero(this)) {
        return;
    }
    // The equipped item names an entry only when it is inside the one-entry table.
    const int item = getEquippedItem();
    // An index outside the table falls back to entry 0, so there is an aim origin to work from
    // even with nothing equipped.
    const SInventoryEntry& entry = mInventory[item >= 0 && item < kMaxInventoryItems ? item : 0];
    const CVector origin = pos + bodyMatrix.xformB2I(entry.mAimOrigin);
    const CEulerAngles toTarget = delta2Orient(mOwnedAiController->getWDesiredAimPoint() - origin);
    // Closes a quarter of the remaining angle per call, whatever the frame time, taking the
    // shorter way round: 40° off becomes 30°, then 22.5°.
    mAimHeading = wrap2Pi(mAimHeading + kAiAimFraction * wrapPi(toTarget.heading - mAimHeading));
    // The inner wrap brings the target pitch into ±π before the difference is taken; the limit
    // then holds the result to the same range as the player's.
    mAimPitch = limit(kMaxPlayerAimPitchUp, mAimPitch + kAiAimFraction * wrapPi(wrapPi(toTarget.pitch) - mAimPitch),
                      kMaxPlayerAimPitchDown);
    CMatrix rotation;
    rotation.genMatrix(CEulerAngles(mAimPitch, mAimHeading, 0.0f));
    const CVector dir = rotation.xformB2I(CVector(0.0f, 0.0f, 1.0f));
    // Accepts only a direction of nearly unit length. A NaN fails the comparison too, and the
    // previous aim direction then stays.
    if (std::fabs(dir.lengthSq() - 1.0f) <= 0.001f) {
        setAimDir(dir, nullptr);
    }
    // Debug checks: the rotation and two other readings of the same direction must agree.
    if (rotation.isBadRotMatrix()) {
        debugPrintf("+++++ processAIAim - isBadRotMatrix");
    }
    const CVector column = rotation.getBodyZAxisInInertialSpace();
    CXForm xform;
    xform.setupLocalToParent(CVector(0.0f, 0.0f, 0.0f), rotation);
    const CVector row = CVector(0.0f, 0.0f, 1.0f) * xform;
    // Compares by component with a tolerance of 0.01, so ordinary rounding does not trigger the
    // message.
    auto differs = [&dir](const CVector& v) {
        return std::fabs(v.x - dir.x) > 0.01f || std::fabs(v.y - dir.y) > 0.01f || std::fabs(v.z - dir.z) > 0.01f;
    };
    // A mismatch is only printed; the aim direction set above stays as it is.
    if (differs(column) || differs(row)) {
        debugPrintf("+++++ aimDir's are dumb 0:(%f, %f, %f) 1:(%f, %f, %f) 2:(%f, %f, %f)\n", dir.x, dir.y, dir.z,
                    column.x, column.y, column.z, row.x, row.y, row.z);
    }
}
