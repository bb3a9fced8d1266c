// The orientation kinds of effect variables. Angles are radians, except the curve kind's,
// which are degrees turned into radians by 0.017453292.
#pragma once

#include "engine/media/effects/dynamic_float.h"
#include "engine/media/effects/effect_variable.h"

// Also answers getAsMatrix with the matrix built once from its angles.
class COrientConstant : public COrientBase {
  public:
    COrientConstant();
    explicit COrientConstant(const CEulerAngles& angles);
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // angles; then the matrix from them
    CEulerAngles getAsEulerAngles(float t, CEffectInstance* instance) const override;
    CMatrix getAsMatrix(float t, CEffectInstance* instance) const override;

    CMatrix mMatrix;
    CEulerAngles mAngles;
};

// Each enabled angle is −π + 2π × one unit draw, drawn in the order pitch, bank, heading; the
// others are 0.
class COrientRandom : public COrientBase {
  public:
    COrientRandom() : COrientBase(eFlarionVariable_OrientRandom) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // flags pitch, heading, bank
    CEulerAngles getAsEulerAngles(float t, CEffectInstance* instance) const override;

    bool mRandomPitch = false;
    bool mRandomHeading = false;
    bool mRandomBank = true;
};

// mBase, each angle moved by its variance × one signed draw, in the order pitch, bank,
// heading; a variance of 0 costs no draw.
class COrientVariance : public COrientBase {
  public:
    COrientVariance() : COrientBase(eFlarionVariable_OrientVariance) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // angles base, angles variance
    CEulerAngles getAsEulerAngles(float t, CEffectInstance* instance) const override;

    CEulerAngles mBase = CEulerAngles(0.0f, 0.0f, 0.0f);
    CEulerAngles mVariance = CEulerAngles(0.0f, 0.0f, 0.0f);
};

class COrientByTime : public COrientBase {
  public:
    COrientByTime() : COrientBase(eFlarionVariable_OrientByTime) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // curves pitch, heading, bank
    CEulerAngles getAsEulerAngles(float t, CEffectInstance* instance) const override;

    CDynamicFloat mPitchCurve; // degrees
    CDynamicFloat mHeadingCurve;
    CDynamicFloat mBankCurve;
};

// The instance's value; zero angles when the instance has no slot for it.
class COrientCodeInput : public COrientBase {
  public:
    COrientCodeInput() : COrientBase(eFlarionVariable_OrientCodeInput) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // name, angles default
    CEulerAngles getAsEulerAngles(float t, CEffectInstance* instance) const override;

    CEulerAngles mDefault = CEulerAngles(0.0f, 0.0f, 0.0f);
};
