// The orientation kinds of effect variables (see orient_variables.h).
#include "engine/media/effects/orient_variables.h"

#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/effect_random.h"

// Supplies orientations to effects as Euler angles in radians, from a fixed value, random draws, a
// base with a random spread, curves over time, or a value held by the effect instance. loadBinary
// fills a variable's settings from the stream, and getAsEulerAngles works out the answer from them
// on each call. The random kinds store nothing between calls, so two calls with the same arguments
// can differ. The constant kind also keeps a ready-made matrix beside its angles, and the two have
// to change together.
COrientConstant::COrientConstant()
    : COrientBase(eFlarionVariable_OrientConstant), mMatrix(kMatrixIdentity), mAngles(0.0f, 0.0f, 0.0f) {}

COrientConstant::COrientConstant(const CEulerAngles& angles)
    : COrientBase(eFlarionVariable_OrientConstant), mMatrix(GenMatrix(angles)), mAngles(angles) {}

int COrientConstant::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool COrientConstant::loadBinary(CInStream& stream) {
    const bool complete = readEffectAngles(stream, &mAngles);
    // Rebuilt even after a failed read, so that mMatrix still matches whatever mAngles now holds;
    // getAsMatrix returns it without looking at the angles.
    mMatrix.genMatrix(mAngles);
    return complete;
}
CEulerAngles COrientConstant::getAsEulerAngles(float, CEffectInstance*) const {
    return mAngles;
}
CMatrix COrientConstant::getAsMatrix(float, CEffectInstance*) const {
    return mMatrix;
}

int COrientRandom::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool COrientRandom::loadBinary(CInStream& stream) {
    return readEffectFlag(stream, &mRandomPitch) && readEffectFlag(stream, &mRandomHeading) &&
           readEffectFlag(stream, &mRandomBank);
}
CEulerAngles COrientRandom::getAsEulerAngles(float, CEffectInstance*) const {
    CEulerAngles a(0.0f, 0.0f, 0.0f);
    if (mRandomPitch) {
        // A unit draw of 0.75 gives −π + 1.5π = π/2. The flags also decide how many draws a call
        // uses.
        a.pitch = -kPi + kTwoPi * qfxUnitDraw();
    }
    if (mRandomBank) {
        a.bank = -kPi + kTwoPi * qfxUnitDraw();
    }
    if (mRandomHeading) {
        a.heading = -kPi + kTwoPi * qfxUnitDraw();
    }
    return a;
}

int COrientVariance::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool COrientVariance::loadBinary(CInStream& stream) {
    return readEffectAngles(stream, &mBase) && readEffectAngles(stream, &mVariance);
}
CEulerAngles COrientVariance::getAsEulerAngles(float, CEffectInstance*) const {
    CEulerAngles a = mBase;
    if (mVariance.pitch != 0.0f) {
        // The spread goes both ways: base 1.0 and variance 0.5 with a signed draw of −0.4 give
        // 0.8.
        a.pitch += mVariance.pitch * qfxSignedDraw();
    }
    if (mVariance.bank != 0.0f) {
        a.bank += mVariance.bank * qfxSignedDraw();
    }
    if (mVariance.heading != 0.0f) {
        a.heading += mVariance.heading * qfxSignedDraw();
    }
    return a;
}

int COrientByTime::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + mPitchCurve.getMemorySizeInBytes() + mHeadingCurve.getMemorySizeInBytes() +
           mBankCurve.getMemorySizeInBytes();
}
bool COrientByTime::loadBinary(CInStream& stream) {
    return mPitchCurve.loadBinary(stream) && mHeadingCurve.loadBinary(stream) && mBankCurve.loadBinary(stream);
}
CEulerAngles COrientByTime::getAsEulerAngles(float t, CEffectInstance*) const {
    // A curve value of 90 comes out as about 1.5708.
    return CEulerAngles(mPitchCurve.computeConst(t) * kFlarionDegreesToRadians,
                        mHeadingCurve.computeConst(t) * kFlarionDegreesToRadians,
                        mBankCurve.computeConst(t) * kFlarionDegreesToRadians);
}

int COrientCodeInput::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool COrientCodeInput::loadBinary(CInStream& stream) {
    return readEffectName(stream, &mName) && readEffectAngles(stream, &mDefault);
}
CEulerAngles COrientCodeInput::getAsEulerAngles(float, CEffectInstance* instance) const {
    return instance ? instance->getCodeInputValue(this) : kZeroEulerAngles;
}
