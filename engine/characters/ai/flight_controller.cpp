// The flight controller's meander (see flight_controller.h).
#include "engine/characters/ai/flight_controller.h"

#include "engine/characters/character.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/physics/body.h"

#include <algorithm>
#include <cmath>

namespace {

// Steers a flying character to a target by way of random points between the two. setTarget starts
// the flight; in each frame process lets processMeander keep or replace the current point, then
// fly moves and turns the owner toward it. The result is left in the owner's mWorldDisplacement
// and mDeltaHeading, not written to its position.
constexpr float kNearTargetSq = 25.0f; // within 5 ft the target itself is the point
constexpr float kBoxMargin = 1.0f;     // the box starts 1 ft ahead and ends 1 ft short
constexpr float kBoxHalfWidth = 10.0f; // sideways and up and down
constexpr float kMaxReach = 10.0f;
constexpr float kSpread = 0.25f; // of the reach, either way

// A draw as a number in [-1, 1).
float signedDraw() {
    // A draw of 0 gives -1 and a draw of 1073741824 gives 0.
    return 2.0f * float(inlineRand()) / 2147483648.0f - 1.0f;
}

} // namespace

// A null owner is accepted here only; setTarget and the steering methods use mOwner unchecked.
CFlightController::CFlightController(CCharacter* owner)
    : mPatrolSetting1(0.0f), mPatrolSetting2(0.0f), mOwner(owner), mFlightState(kStateStoppedAtRest),
      mFacingMode(kFacingNothing), mMeander(true), mTarget(owner ? owner->pos : CVector(0.0f, 0.0f, 0.0f)),
      mMeanderPoint(mTarget), mFaceActor(nullptr), mArrived(false), mTolerance(1.0f) {}

void CFlightController::setTarget(const CVector& target, float tolerance) {
    mTolerance = tolerance;
    // Repeating the same target during a flight changes the tolerance only, so it can be set every
    // frame without losing the meander point or the arrival.
    if (mTarget.x == target.x && mTarget.y == target.y && mTarget.z == target.z &&
        mFlightState != kStateStoppedAtRest) {
        return;
    }
    mTarget = target;
    mArrived = false;
    mFlightState = kStateMeander;
    // The old point may lie anywhere: the first frame chooses one toward the new target.
    mMeanderPoint = mOwner->pos;
}

void CFlightController::faceActor(CActor* actor) {
    mFacingMode = actor ? kFacingActor : kFacingNothing;
    mFaceActor = actor;
}

void CFlightController::process(float dt) {
    // Wakes a disabled body before the state is looked at, so this happens even while the
    // controller is at rest.
    if (dxBody* body = mOwner->getODEBody(nullptr)) {
        if (!BodyIsEnabled(body)) {
            BodyEnable(body);
            BodyInputNextFrame(body);
        }
    }
    if (mFlightState == kStateMeander || mFlightState >= 8) {
        processMeander(dt);
        fly(dt);
    }
}

void CFlightController::fly(float dt) {
    const CVector at = mOwner->pos;
    // Arrival is measured to the target, not the meander point. mArrived then stays set until
    // setTarget accepts a new target.
    if ((mTarget - at).length() < mTolerance) {
        mArrived = true;
        return;
    }
    const CVector d = mMeanderPoint - at;
    const float length = d.length();
    if (length <= 0.0f || dt <= 0.0f) {
        return;
    }
    // The step never goes past the point: with 0.2 ft left and 0.5 ft allowed, the factor is 1 and
    // the character moves 0.2 ft.
    mOwner->mWorldDisplacement += d * (std::min(length, kFlightSpeed * dt) / length);
    const CVector look = mFacingMode == kFacingActor && mFaceActor ? mFaceActor->pos - at : d;
    // A direction straight up or down has no heading, so the turn is left alone.
    if (look.x != 0.0f || look.z != 0.0f) {
        const float heading = std::atan2(look.x, look.z);
        // Wrapping picks the shorter way round: from -3.0 to 3.0 the difference of 6.0 becomes
        // about -0.28.
        const float turn = wrapPi(heading - mOwner->orient.heading);
        mOwner->mDeltaHeading = std::clamp(turn, -kTurnRate * dt, kTurnRate * dt);
    }
}

void CFlightController::processMeander(float) {
    const CVector at = mOwner->pos;
    const CVector t = mTarget - at;
    if (!mMeander || t.lengthSq() < kNearTargetSq) {
        mMeanderPoint = mTarget;
        return;
    }
    const float length = t.length();
    CMatrix m;
    m.setupToLookInDirection(length > 0.0f ? t * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f));
    const CVector right = m.getBodyXAxisInInertialSpace();
    const CVector up = m.getBodyYAxisInInertialSpace();
    const CVector forward = m.getBodyZAxisInInertialSpace();
    const CVector rel = mMeanderPoint - at;
    const float ahead = rel.dotProduct(forward);
    // The point is kept while it lies in a box between character and target. For a target 20 ft
    // away that is 1 to 19 ft ahead and up to 10 ft to each side, so coming within 1 ft of the
    // point brings a new one.
    if (ahead < kBoxMargin || ahead > t.dotProduct(forward) - kBoxMargin ||
        std::fabs(rel.dotProduct(right)) > kBoxHalfWidth || std::fabs(rel.dotProduct(up)) > kBoxHalfWidth) {
        computeMeanderPoint();
    }
}

void CFlightController::computeMeanderPoint() {
    const CVector at = mOwner->pos;
    const CVector d = mTarget - at;
    const float length = d.length();
    if (length < 1.0f) {
        mMeanderPoint = mTarget;
        return;
    }
    CMatrix m;
    m.setupToLookInDirection(d * (1.0f / length));
    const CVector right = m.getBodyXAxisInInertialSpace();
    const CVector up = m.getBodyYAxisInInertialSpace();
    const CVector forward = m.getBodyZAxisInInertialSpace();
    const float u1 = signedDraw();
    const float u2 = signedDraw();
    // Half the way, at most 10 ft. A target 12 ft away gives 6 ft ahead and up to 1.5 ft sideways
    // and vertically; one 100 ft away gives 10 and 2.5, so the new point falls inside the box
    // processMeander checks.
    const float f = std::min(0.5f * d.dotProduct(forward), kMaxReach);
    mMeanderPoint = at + forward * f + right * (kSpread * f * u1) + up * (kSpread * f * u2);
}
