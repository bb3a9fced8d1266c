// The sky-diving movement aspects (see sky_movement.h).
#include "game/skydiving/sky_movement.h"

float FreeformMovementAspect::TerminalVelocity = 32.0f;
float FreeformMovementAspect::TerminalRotationalVelocity = 180.0f;

namespace {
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

void FreeformMovementAspect::resetVars() {
    mPosition = mVelocity = mAcceleration = CVector(0.0f, 0.0f, 0.0f);
    mAngles = mAngularVelocity = mAngularAcceleration = CEulerAngles(0.0f, 0.0f, 0.0f);
    mOrientation = kMatrixIdentity;
}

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
