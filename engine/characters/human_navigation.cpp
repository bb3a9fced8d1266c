// Humans' navigation animation: the animation set from the tables, the stand/turn/move choice
// with forward/back hysteresis, phase-matched transitions between move directions, the lagged
// input with its strafe quadrant, the walk/run blend and the heading-to-blend mapping (see
// human.h).
#include "engine/actors/level_actors.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/human.h"
#include "engine/characters/main_character.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeleton.h"

#include <cmath>
#include <cstdio>

namespace {

// An axis needs 0.1 seconds to go from 0 to 1, and 0.2 seconds to swing from -1 to 1.
constexpr float kLagRate = 10.0f;   // input units per second, per axis
constexpr float kHeadingRate = kPi; // radians per second
constexpr float kWalkRunRate = 4.0f;
// Above 1, so part movement leans towards the walk: 0.5 becomes about 0.35, while 0 and 1 stay as
// they are.
constexpr float kMovementExponent = 1.5f;
constexpr float kTrotLimit = 0.5f;
constexpr float kTurnAniTime = 0.15f;
constexpr float kTurnThreshold = 0.0872665f; // 5°
constexpr float kHysteresis = 0.392699f;     // π/8
// The two limits are not symmetric: -65° to 135° is an arc of 200°, which leaves 160° for the
// backward arc.
constexpr float kMainUpper = 2.35619f;       // 135°
constexpr float kMainLower = -1.13446f;      // -65°
constexpr float kStandToMoveTween = 0.2f;
constexpr float kMainStandToMoveFrame = 34.0f;
constexpr float kMainMoveTween = 0.15f;
constexpr float kMoveTween = 0.3f;
constexpr float kCarryOverTween = 0.1f;
constexpr float kRadToDeg = 57.2957795f;

bool isBackQuadrant(int q) {
    return q == eNavBackRight || q == eNavBackLeft;
}

bool isForwardQuadrant(int q) {
    return q == eNavForwardRight || q == eNavForwardLeft;
}

float clampUnit(float v) {
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

float keepWithin(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The frame count of an animation of the model, 0 when it has none.
int frameCount(const CDeformableModelInstance& model, int anim) {
    const CSkeletalAnimation* a = anim >= 0 ? model.getAnimationPtr(anim) : nullptr;
    return a ? a->mNumFrames : 0;
}

} // namespace

float CHuman::headingOf(float x, float z) {
    // Answered by hand because atan2(-0, -1) is -π: here -0 equals 0, and straight back is +π for
    // both zeros. No input at all gives 0, the forward heading.
    if (x == 0.0f) {
        return z < 0.0f ? kPi : 0.0f;
    }
    if (z == 0.0f) {
        return x < 0.0f ? -kHalfPi : kHalfPi;
    }
    return std::atan2(x, z);
}

// ---- Tables, the set and the choice ------------------------------------------------------------------------

void CHuman::setupAnimationTables() {
    static const char* const kCarry = "empty"; // the one carry kind
    static const char* const kZones[kLightHurtAnimCount] = {"high", "mid", "low"};
    static const char* const kSides[kBigHurtAnimCount] = {"front", "back", "left", "right"};
    static const char* const kKinds[2] = {"move", "turn"};
    static const char* const kDirections[4] = {"forward", "back", "right", "left"};
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    char name[96];
    // Without a loaded skeleton each name answers -1, so the tables are overwritten with unset
    // entries and keep no old indexes.
    auto find = [skeleton](const char* n) { return int16_t(skeleton ? skeleton->findAnimationByName(n) : -1); };
    for (int i = 0; i < kLightHurtAnimCount; ++i) {
        std::snprintf(name, sizeof(name), "hurt_light_%s_%s_blend", kCarry, kZones[i]);
        mLightHurtAnims[i] = find(name);
    }
    for (int i = 0; i < kBigHurtAnimCount; ++i) {
        std::snprintf(name, sizeof(name), "hurt_big_%s_%s", kCarry, kSides[i]);
        mBigHurtAnims[i] = find(name);
    }
    for (int k = 0; k < 2; ++k) {
        for (int d = 0; d < 4; ++d) {
            // The order of the two word lists fixes the index: k = 1 and d = 2 build
            // "turn_empty_blend_right" at index 6, where assignMotions() reads the right turn.
            std::snprintf(name, sizeof(name), "%s_%s_blend_%s", kKinds[k], kCarry, kDirections[d]);
            mNavAnims[4 * k + d] = find(name);
        }
    }
    std::snprintf(name, sizeof(name), "stand_%s_blend", kCarry);
    mStandAnims[0] = find(name);
}

void CHuman::assignMotions() {
    // Has to come before the first set() below, because applyNavAnimation() compares the playing
    // animation with this older set to carry a move over.
    mPrevAnimSet = mAnimSet;
    // The tables hold carry kind 0 only (what getCarryItemType answers for every human): any
    // other kind would read past them, so it is never used as an index.
    const int k = 0;
    mAnimSet.set(CAnimSet::eStand, mStandAnims[k]);
    for (int i = 0; i < CAnimSet::kMoveCount; ++i) {
        mAnimSet.set(CAnimSet::EEntry(CAnimSet::eMoveForward + i), mNavAnims[4 * k + i]);
    }
    mAnimSet.set(CAnimSet::eTurnRight, mNavAnims[4 * k + 6]);
    mAnimSet.set(CAnimSet::eTurnLeft, mNavAnims[4 * k + 7]);
}

int CHuman::shouldFireTurnAni() {
    // The raw input is tested, not the lagged one, so the turn choice ends in the frame a move is
    // requested. The threshold ignores small corrections: a mDeltaHeading of -0.1 (5.7°) answers
    // left, 0.05 (2.9°) answers no turn.
    if (mMoveInput.x == 0.0f && mMoveInput.y == 0.0f && mMoveInput.z == 0.0f &&
        std::fabs(mDeltaHeading) > kTurnThreshold) {
        return mDeltaHeading < 0.0f ? eNavTurnLeft : eNavTurnRight;
    }
    return -1;
}

int CHuman::getNavAnimation() {
    int w = shouldFireTurnAni();
    if (w == -1) {
        // A body without an AI controller of its own counts as able to strafe.
        const int set = (!mOwnedAiController || mOwnedAiController->canStrafe()) ? 1 : 0;
        w = animationForControls(ENavigationAnimationSet(set), mLaggedMoveInput);
    }
    // Forward and back only swap once the strafe quadrant has swapped.
    if (w == eNavForward && isBackQuadrant(mStrafeHistory)) {
        w = eNavBack;
    } else if (w == eNavBack && isForwardQuadrant(mStrafeHistory)) {
        w = eNavForward;
    }
    int anim;
    switch (w) {
    case eNavStand:
        anim = mAnimSet.get(CAnimSet::eStand);
        break;
    case eNavTurnLeft:
    case eNavTurnRight:
        // The timer starts only when no turn plays yet, so a long turn does not renew it each
        // frame. Asking for the animation therefore changes state, and applyNavAnimation() relies
        // on that timer.
        if (!isPlayingTurnAni()) {
            mTurnTimer = kTurnAniTime;
        }
        anim = mAnimSet.get(w == eNavTurnRight ? CAnimSet::eTurnRight : CAnimSet::eTurnLeft);
        break;
    case eNavBack:
        anim = mAnimSet.get(CAnimSet::eMoveBack);
        break;
    case eNavRight:
        anim = mAnimSet.get(CAnimSet::eMoveRight);
        break;
    case eNavLeft:
        anim = mAnimSet.get(CAnimSet::eMoveLeft);
        break;
    default: // forward and the diagonals
        anim = mAnimSet.get(CAnimSet::eMoveForward);
        break;
    }
    // An entry the skeleton lacks falls back to animation 0, so the caller is never handed -1.
    return anim == -1 ? 0 : anim;
}

void CHuman::applyNavAnimation() {
    // Leaves before getNavAnimation(), so a scripted animation does not start the turn timer
    // either.
    if (mScriptAnimationControl) {
        return;
    }
    const int n = getNavAnimation();
    const int stand = mAnimSet.get(CAnimSet::eStand);
    // Only the stand is held back: a move or the opposite turn gets through while the timer still
    // runs.
    if (n == stand && mTurnTimer > 0.0f) {
        return; // a turn animation plays for its minimum time
    }
    const int current = modelInstance.isModelLoaded() ? modelInstance.mChannels[0].mAnimation : -1;
    const int v = mAnimSet.moveIndexOf(n);
    if (v < 0) {
        const bool turnN = n == mAnimSet.get(CAnimSet::eTurnLeft) || n == mAnimSet.get(CAnimSet::eTurnRight);
        const bool turnNow =
            current == mAnimSet.get(CAnimSet::eTurnLeft) || current == mAnimSet.get(CAnimSet::eTurnRight);
        // The hero's direct setAnimation() covers stand to turn and turn to stand. Going from one
        // turn to the other is not in the test and takes selectAnimation().
        if (isHero(this) && n != current && ((current == stand && turnN) || (turnNow && n == stand))) {
            setAnimation(n, 0.0f, 0.0f, 0);
        } else {
            selectAnimation(n, 0);
        }
        return;
    }
    bool applied = false;
    if (current == stand) {
        CAnimInfo info;
        info.mAnimation = n;
        // A stand has no step cycle to match, so the move starts at a fixed frame.
        info.mFrame = mIsMainCharacterModel ? kMainStandToMoveFrame : 0.0f;
        info.mTweenTime = kStandToMoveTween;
        selectAnimation(info);
        applied = true;
    } else if (current != n) {
        const int w = mAnimSet.moveIndexOf(current);
        // The playing animation is no move of the present set, but was the move in the same
        // direction in the set before. The test for 0 or more keeps a missing animation (-1) from
        // matching an unset old entry (-1).
        const bool carryOver =
            isPlayingWeaponHandlingAni() && w == -1 && current >= 0 && current == mPrevAnimSet.move(v);
        if ((w >= 0 && w != v) || carryOver) {
            CAnimInfo info;
            info.mAnimation = n;
            info.mChannel = 0;
            const float frame = modelInstance.mChannels[0].mFrame;
            if (carryOver) {
                // Both animations are treated as one and the same cycle here, so the frame is
                // taken over as it is.
                info.mFrame = frame;
                info.mTweenTime = kCarryOverTween;
            } else {
                // The new direction starts at the mirrored phase of the old one's cycle; a
                // single-frame animation has no cycle and counts as phase 0.
                const int from = frameCount(modelInstance, current);
                const int to = frameCount(modelInstance, n);
                const float phase = from > 1 ? frame / float(from - 1) : 0.0f;
                // From frame 6 of 31 the phase is 6 / 30 = 0.2, so a new move of 41 frames starts
                // at 0.8 * 40 = frame 32.
                info.mFrame = to > 1 ? (1.0f - phase) * float(to - 1) : 0.0f;
                info.mTweenTime = mIsMainCharacterModel ? kMainMoveTween : kMoveTween;
            }
            setAnimation(info);
            applied = true;
        } else {
            selectAnimation(n, 0);
        }
    }
    if (applied) {
        // A move that was started with its own frame and tween snaps the filters to the real
        // input, so it begins in the requested direction and not in one still lagging behind. The
        // plain selectAnimation() path leaves the filters running.
        mLaggedMoveInput = mMoveInput;
        mMovementHeading = headingOf(mMoveInput.x, mMoveInput.z);
    }
}

// ---- Filtered input --------------------------------------------------------------------------------

void CHuman::getStrafeBoundaries(ENavigationAnimation last, float& a, float& b, float& c, float& d) const {
    // The limits cut the circle into four: a to c is forward right, c to b back right, -b to d
    // back left, and the rest forward left.
    a = 0.0f;
    b = kPi;
    c = kHalfPi;
    d = -kHalfPi;
    // These must stay the limits that interpretHeadingForAniBlend() uses, so that the quadrant
    // changes where the blend changes its arc. No hysteresis is added for this model.
    if (mIsMainCharacterModel) {
        c = kMainUpper;
        d = kMainLower;
        return;
    }
    // The quadrant just left is harder to leave again.
    if (last == eNavForwardRight || last == eNavBackLeft) {
        // After forward right, back right begins at 112.5° and not at 90°; after back left, that
        // quadrant reaches to -67.5° and not just to -90°.
        c += kHysteresis;
        d += kHysteresis;
    } else if (last == eNavBackRight || last == eNavForwardLeft) {
        // The mirrored case: back right now holds down to 67.5°, and forward left holds to
        // -112.5°.
        c -= kHysteresis;
        d -= kHysteresis;
    }
}

void CHuman::filterStrafeHistory(float dt) {
    mLaggedMoveInput.x = rateLimit(mMoveInput.x, kLagRate, mLaggedMoveInput.x, dt);
    mLaggedMoveInput.y = 0.0f;
    mLaggedMoveInput.z = rateLimit(mMoveInput.z, kLagRate, mLaggedMoveInput.z, dt);
    const CVector zero(0.0f, 0.0f, 0.0f);
    const bool tweening = modelInstance.isModelLoaded() && modelInstance.mChannels[0].mTweenWeight > 0.0f;
    // The history is reset only at full rest. While the lagged input or a tween still runs, the
    // old move is still being shown and its quadrant has to stay.
    if (mMoveInput == zero && mLaggedMoveInput == zero && !tweening) {
        mStrafeHistory = eNavForwardRight;
        mPrevStrafeHistory = eNavForwardRight;
    } else {
        float a, b, c, d;
        getStrafeBoundaries(ENavigationAnimation(mStrafeHistory), a, b, c, d);
        // Each axis is clamped first, so an input of (2, 1) counts as 45° and not as 63° when the
        // quadrant is chosen.
        const float h = headingOf(clampUnit(mLaggedMoveInput.x), clampUnit(mLaggedMoveInput.z));
        int quadrant = eNavForwardLeft;
        if (isBetween(a, h, c)) {
            quadrant = eNavForwardRight;
        } else if (isBetween(c, h, b)) {
            quadrant = eNavBackRight;
        } else if (isBetween(-b, h, d)) {
            quadrant = eNavBackLeft;
        }
        // Both fields move only on a change, so mPrevStrafeHistory holds the last different
        // quadrant, not the one of the last frame.
        if (quadrant != mStrafeHistory) {
            mPrevStrafeHistory = mStrafeHistory;
            mStrafeHistory = quadrant;
        }
    }
    if (!sGVarDebugDisplacement || !gEd) {
        return;
    }
    char line[128];
    const float requested = headingOf(mMoveInput.x, mMoveInput.z);
    const float filtered = headingOf(mLaggedMoveInput.x, mLaggedMoveInput.z);
    std::snprintf(line, sizeof(line), "movementRequest    %.2f, %.2f, %.2f", mMoveInput.x, mMoveInput.y, mMoveInput.z);
    gEd->queueText2D(line, 40, 60, 0xFFFFFFFF, 1, nullptr);
    std::snprintf(line, sizeof(line), "laggedMovementRequest %.2f, %.2f, %.2f", mLaggedMoveInput.x, mLaggedMoveInput.y,
                  mLaggedMoveInput.z);
    gEd->queueText2D(line, 40, 72, 0xFFFFFFFF, 1, nullptr);
    std::snprintf(line, sizeof(line), "requested angle  %.2f", requested * kRadToDeg);
    gEd->queueText2D(line, 40, 84, 0xFFFFFFFF, 1, nullptr);
    std::snprintf(line, sizeof(line), "filtered angle  %.2f", filtered * kRadToDeg);
    gEd->queueText2D(line, 40, 96, 0xFFFFFFFF, 1, nullptr);
    const float side = (mStrafeHistory == eNavForwardRight || mStrafeHistory == eNavBackRight) ? 2.0f : -2.0f;
    const float end = (mStrafeHistory == eNavForwardRight || mStrafeHistory == eNavForwardLeft) ? 2.0f : -2.0f;
    gEd->queueSphere(pos + bodyMatrix.xformB2I(CVector(side, 2.5f, end)), 1.0f, 1, 0xFFFFFFFF, 1, nullptr);
    if (!(pos == mLastPos)) {
        const CVector up(0.0f, 1.0f, 0.0f);
        gEd->queueLine(pos + up, mLastPos + up, 0xFFFFFFFF, 1, nullptr);
    }
}

float CHuman::getMaxAllowedWalkRunBlendPct() const {
    // Tested before the walk flag, so a trotting body is capped at 0.5 even when the flag would
    // hold it at 0.
    if (mTrotMode && gCharacterAllowTrot) {
        return kTrotLimit;
    }
    if (mControlFlags & 0x2) {
        return 0.0f; // walking
    }
    if (mIsMainCharacterModel) {
        return 1.0f;
    }
    if (isBackQuadrant(mStrafeHistory)) {
        const float c = sGVarBackwardsWalkRunClamp;
        // The cap eases off as the input turns sideways. With a clamp of 0.4, straight back (z =
        // -1) allows 0.4 and z = -0.5 allows 0.4 + 0.5 * 0.6 = 0.7.
        return c + (1.0f - std::fabs(mLaggedMoveInput.z)) * (1.0f - c);
    }
    return 1.0f;
}

void CHuman::filterWalkRunPct(float dt) {
    // Has to run first: the heading and the cap below read the lagged input and the quadrant that
    // it updates.
    filterStrafeHistory(dt);
    const float h = headingOf(mLaggedMoveInput.x, mLaggedMoveInput.z);
    if (mWalkRunPct == 0.0f) {
        mMovementHeading = wrapPi(h); // from a standstill the heading is taken at once
    } else {
        mMovementHeading = aRateLimit(h, kHeadingRate, mMovementHeading, dt, 1);
    }
    const float m = std::pow(getMovementPct(), kMovementExponent);
    // The cap limits the target and not the blend itself, so a cap that drops from 1 to 0.5 in
    // mid-run is reached over an eighth of a second, without a jump.
    const float target = keepWithin(m, 0.0f, getMaxAllowedWalkRunBlendPct());
    mWalkRunPct = rateLimit(target, kWalkRunRate, mWalkRunPct, dt);
}

float CHuman::interpretHeadingForAniBlend(float h) const {
    if (!mIsMainCharacterModel) {
        // The backward half folds onto the forward half.
        if (h < -kHalfPi) {
            return -kPi - h;
        }
        if (h > kHalfPi) {
            return kPi - h;
        }
        return h;
    }
    const float D = kMainLower;
    const float U = kMainUpper;
    float p, w0, w1, w2;
    if (isBetween(D, h, U)) {
        const float span = U - D;
        // Here p runs from 0 at -65° to 1 at 135°. The weights are the shares of the arc up to 0°,
        // up to 90° and up to 135°: 0.325, 0.45 and 0.225.
        p = (h - D) / span;
        w0 = -D / span;
        w1 = kHalfPi / span;
        w2 = (U - kHalfPi) / span;
    } else {
        const float S = 2.0f * kPi - (U - D);
        // The backward arc is measured the other way round, so that both arcs give 0 at -65° and 1
        // at 135°. Its inner marks are -90° and 180°.
        p = 1.0f - (wrap2Pi(h) - U) / S;
        w0 = std::fabs(-kHalfPi - D) / S;
        w1 = kHalfPi / S;
        w2 = (kPi - U) / S;
    }
    const float s0 = keepWithin(p, 0.0f, w0);
    const float s1 = keepWithin(p - w0, 0.0f, w1);
    const float s2 = keepWithin(p - w0 - w1, 0.0f, w2);
    // Each piece fills one third, whatever its width in degrees. On the forward arc 0° gives 1/3,
    // 45° gives 0.5 and 90° gives 2/3; on the backward arc -90° gives 1/3 and 180° gives 2/3.
    return (s0 / w0 + s1 / w1 + s2 / w2) / 3.0f;
}
