// The sky-diving movement aspects (see sky_movement.h).
#include "game/skydiving/sky_movement.h"

#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"

// Not const and shared by every aspect of this class: update reads it on each step, so a change
// takes effect at once, also for bodies already in flight. With kGravity at 32, a fall from rest
// reaches this limit after one second.
float FreeformMovementAspect::TerminalVelocity = 32.0f;
float FreeformMovementAspect::TerminalRotationalVelocity = 180.0f;

namespace {

constexpr float kSkyMovementDegToRad = 0.0174532924f;
constexpr float kGravity = 32.0f; // feet per second squared
constexpr float kKickSpin = 20.0f;
constexpr float kKickSpinDivisor = 3.5f;

// Multiplies by 2 to the power -31. A draw of 0 gives 0 and one of 1073741824 gives 0.5;
// 2147483647 rounds up when made a float and gives exactly 1, so the upper end can occur.
float movementDraw() {
    return float(inlineRand()) * (1.0f / 2147483648.0f);
}

// A ring that is not there counts as length 0, so callers need no null check of their own.
float segmentLength(const VelbinSkydivingGameType* gameType, int ring) {
    const VelbinSkyRing* r = gameType->getSkyRing(ring);
    return r ? r->getCorePathSegment().getLength() : 0.0f;
}

float limited(float rate, float limit) {
    return rate > limit ? limit : rate < -limit ? -limit : rate;
}
} // namespace

void MovementAlongCorePathAspect::resetVars() {
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mDistance = 0.0f;
    mSpeed = 0.0f;
    mOrientation = kMatrixIdentity;
    mCurrentSkyRingIndex = 0;
}

// Crosses at most one segment end per call; a remainder longer than the next segment is worked off
// by later calls.
bool MovementAlongCorePathAspect::update(const VelbinSkydivingGameType* gameType, float dt) {
    const int rings = gameType->getNumSkyRings();
    if (mCurrentSkyRingIndex < 0 || mCurrentSkyRingIndex >= rings || !gameType->getSkyRing(mCurrentSkyRingIndex)) {
        return false; // no ring to fall through
    }
    const VelbinSplineSegment& segment = gameType->getSkyRing(mCurrentSkyRingIndex)->getCorePathSegment();
    const float length = segment.getLength();
    CVector tangent;
    segment.getPosAndTangent(mDistance, mPosition, tangent);
    // A speed of 0 takes the same side as moving back, so the orientation then faces against the
    // tangent.
    const CVector direction = mSpeed > 0.0f ? tangent : -tangent;
    mOrientation = GenMatrix(quat2euler_L2P(quatRotVectorIntoVector(GetForward(kMatrixIdentity), direction)));
    mDistance += mSpeed * dt;
    const bool crossed = mSpeed > 0.0f ? mDistance > length : mDistance < 0.0f;
    if (!crossed) {
        return false;
    }
    if (mSpeed > 0.0f) {
        // The overshoot is carried over, so no travel is lost. With length 100, distance 98, speed
        // 40 and dt 0.1, the distance becomes 102 and then 2 on the next ring; on the last ring
        // the fall starts again at 2 of the same segment.
        mDistance -= length;
        if (mCurrentSkyRingIndex < rings - 1) {
            ++mCurrentSkyRingIndex;
        }
    } else if (mCurrentSkyRingIndex == 0) {
        mDistance = 0.0f;
    } else {
        // The distance is negative here, so adding the previous length counts back from that
        // segment's end: -3 with a length of 100 becomes 97. The length must be read before the
        // index goes down.
        mDistance += segmentLength(gameType, mCurrentSkyRingIndex - 1);
        if (mSpeed < 0.0f) {
            --mCurrentSkyRingIndex;
        }
    }
    return true;
}

// Position and orientation still describe the old place until the next update. The sign of mSpeed
// picks the end of the segment, so set the speed before the jump.
void MovementAlongCorePathAspect::jumpToSkyRing(const VelbinSkydivingGameType* gameType, int ringIndex) {
    mCurrentSkyRingIndex = ringIndex;
    mDistance = mSpeed > 0.0f ? 0.0f : segmentLength(gameType, ringIndex) - 0.01f;
}

float MovementAlongCorePathAspect::calculateDistanceAlongCorePath(const VelbinSkydivingGameType* gameType) const {
    return gameType->calculateDistanceAlongCorePath(mCurrentSkyRingIndex, mDistance);
}

MovementAroundRingAspect::MovementAroundRingAspect(const MovementAlongCorePathAspect* corePath) : mCorePath(corePath) {
    resetVars();
}

const CMatrix& MovementAroundRingAspect::getWorldSpaceOrientation() const {
    return mCorePath ? mCorePath->getWorldSpaceOrientation() : kMatrixIdentity;
}

void MovementAroundRingAspect::resetVars() {
    mAngle = 0.0f;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
}

// Reads the core path's point and orientation as they stand, so the path has to be updated first
// in a step or the place lags behind it.
void MovementAroundRingAspect::update(float dt, float, float angularRate) {
    mAngle += angularRate * dt;
    // Only the angle used here loses its fraction; mAngle keeps it, so slow turns still add up. At
    // 30 a second and dt 0.01 the angle gains 0.3 a step, and the place moves on at each whole
    // degree.
    const float a = float(int(mAngle)) * kSkyMovementDegToRad;
    const CMatrix& core = getWorldSpaceOrientation();
    const CVector corePosition = mCorePath ? mCorePath->getWorldSpacePosition() : CVector(0.0f, 0.0f, 0.0f);
    const CQuat q = quatRotAxis(a, GetForward(core));
    const CVector v = GetUp(core);
    const CVector w(q.x, q.y, q.z);
    const CVector t = w.crossProduct(v);
    // Rotates v by the unit quaternion q without building a matrix: v + 2w(q × v) + 2q × (q × v).
    const CVector rotated = v + t * (2.0f * q.w) + w.crossProduct(t) * 2.0f;
    mPosition = corePosition + rotated * VelbinSkyRing::kRadius;
}

CVector MovementAroundRingAspect::calculateOffsetFromCorePath() const {
    return mCorePath ? mPosition - mCorePath->getWorldSpacePosition() : mPosition;
}

void FreeformMovementAspect::resetVars() {
    mPosition = mVelocity = mAcceleration = CVector(0.0f, 0.0f, 0.0f);
    mAngles = mAngularVelocity = mAngularAcceleration = CEulerAngles(0.0f, 0.0f, 0.0f);
    mOrientation = kMatrixIdentity;
}

// Rates and velocity are brought up to date and limited before they move anything, so no step
// exceeds the terminal rates. Falling at 30 with an acceleration of 32 and dt 0.1 gives 33.2, cut
// to 32, and a move of 3.2.
void FreeformMovementAspect::update(float dt) {
    const float turnLimit = TerminalRotationalVelocity;
    mAngularVelocity.pitch = limited(mAngularVelocity.pitch + mAngularAcceleration.pitch * dt, turnLimit);
    mAngularVelocity.heading = limited(mAngularVelocity.heading + mAngularAcceleration.heading * dt, turnLimit);
    mAngularVelocity.bank = limited(mAngularVelocity.bank + mAngularAcceleration.bank * dt, turnLimit);
    mVelocity += mAcceleration * dt;
    mAngles.pitch += mAngularVelocity.pitch * dt;
    mAngles.heading += mAngularVelocity.heading * dt;
    mAngles.bank += mAngularVelocity.bank * dt;
    if (mVelocity.lengthSq() > TerminalVelocity * TerminalVelocity) {
        mVelocity.setLength(TerminalVelocity);
    }
    mPosition += mVelocity * dt;
    mOrientation = GenMatrix(mAngles);
}

void BounceAway(FreeformMovementAspect& aspect, bool invert) {
    // Each draw has its own statement because C++ leaves the order in which constructor arguments
    // are evaluated open; this way the sequence of draws is fixed.
    const float u1 = movementDraw();
    const float u2 = movementDraw();
    const float u3 = movementDraw();
    aspect.mVelocity = CVector(-10.0f + 20.0f * u3, 5.0f + 5.0f * u2, -10.0f + 20.0f * u1);
    if (invert) {
        aspect.mVelocity = -aspect.mVelocity;
    }
    // Set after the inversion and not affected by it, so gravity pulls down for both kinds of
    // kick. Position, angles and angular acceleration keep what the owner gave them.
    aspect.mAcceleration = CVector(0.0f, -kGravity, 0.0f);
    const float u4 = movementDraw();
    const float u5 = movementDraw();
    const float u6 = movementDraw();
    aspect.mAngularVelocity.pitch = (kKickSpin - 2.0f * kKickSpin * u4) / kKickSpinDivisor;
    aspect.mAngularVelocity.bank = (kKickSpin - 2.0f * kKickSpin * u5) / kKickSpinDivisor;
    aspect.mAngularVelocity.heading = (kKickSpin - 2.0f * kKickSpin * u6) / kKickSpinDivisor;
}
