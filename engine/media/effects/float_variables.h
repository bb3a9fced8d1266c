// The ten float kinds of effect variables. Random kinds draw afresh on every get, in the order
// given here, one generator step per draw; getMax and getMin never draw.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "engine/media/effects/dynamic_float.h"
#include "engine/media/effects/effect_variable.h"

class CFloatConstant : public CFloatBase {
  public:
    explicit CFloatConstant(float value = 0.0f) : CFloatBase(eFlarionVariable_FloatConstant), mValue(value) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // f32 value
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override { return mValue; }
    float getMin() const override { return mValue; }

    float mValue;
};

// mMin + (mMax − mMin) × one unit draw; mMin above mMax is allowed.
class CFloatRange : public CFloatBase {
  public:
    CFloatRange() : CFloatBase(eFlarionVariable_FloatRange) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // f32 min, f32 max
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override { return mMax; }
    float getMin() const override { return mMin; }

    float mMin = 0.0f;
    float mMax = 1.0f;
};

// Evenly in mBase ± mVariance: one unit draw.
class CFloatVariance : public CFloatBase {
  public:
    CFloatVariance() : CFloatBase(eFlarionVariable_FloatVariance) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // f32 base, f32 variance
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override { return mBase + mVariance; }
    float getMin() const override { return mBase - mVariance; }

    float mBase = 0.5f;
    float mVariance = 0.5f;
};

// A normal draw clamped to three deviations (fRandGaussian, sharing its spare).
class CFloatGaussian : public CFloatBase {
  public:
    CFloatGaussian() : CFloatBase(eFlarionVariable_FloatGaussian) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // f32 mean, f32 deviation
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override { return mMean + 3.0f * mDeviation; }
    float getMin() const override { return mMean - 3.0f * mDeviation; }

    float mMean = 0.0f;
    float mDeviation = 1.0f;
};

// One of the values, chosen by weight (randChoice: one draw per positive weight after the
// first). Without values it yields 0.0.
class CFloatDistribution : public CFloatBase {
  public:
    CFloatDistribution() : CFloatBase(eFlarionVariable_FloatDistribution) {}
    int getMemorySizeInBytes() const override;
    // i32 count, then {f32 value, f32 weight} per entry, kept in file order.
    bool loadBinary(CInStream& stream) override;
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override; // largest value; 0.0 without values
    float getMin() const override; // smallest value; 0.0 without values

    Array<float> mValues;
    Array<float> mWeights; // as many as mValues
};

// A position drawn from a piecewise-linear density: a segment chosen by area (one draw per
// segment of positive area), then one draw for the place inside it. Without a segment of
// positive area it reports "CFloatDistribution: Bad distribution\n" and yields 0.0.
class CFloatDistributionCurve : public CFloatBase {
  public:
    struct SDistPoint {
        float mPosition;
        float mDensity;
    };

    CFloatDistributionCurve() : CFloatBase(eFlarionVariable_FloatDistributionCurve) {}
    int getMemorySizeInBytes() const override;
    // i32 count, then {f32 position, f32 density} per point; each point is inserted before the
    // first stored point of greater position, so equal positions keep their file order.
    bool loadBinary(CInStream& stream) override;
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override; // largest position; 0.0 without points
    float getMin() const override; // smallest position; 0.0 without points

    Array<SDistPoint> mPoints; // ascending position
};

// The instance's value for this input; 0.0 when the instance has no slot for it. The bounds
// only answer getMax and getMin: they do not clamp.
class CFloatCodeInput : public CFloatBase {
  public:
    CFloatCodeInput() : CFloatBase(eFlarionVariable_FloatCodeInput) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // name, f32 default, f32 min, f32 max
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override { return mMax; }
    float getMin() const override { return mMin; }

    float mDefault = 0.0f;
    float mMin = -1.0f;
    float mMax = 1.0f;
};

class CFloatConstantCurve : public CFloatBase {
  public:
    CFloatConstantCurve() : CFloatBase(eFlarionVariable_FloatConstantCurve) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // one curve
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override { return mCurve.getMaxValue(); }
    float getMin() const override { return mCurve.getMinValue(); }

    CDynamicFloat mCurve;
};

// Evenly between the two curves' values at t: one unit draw after both.
class CFloatRangeCurve : public CFloatBase {
  public:
    CFloatRangeCurve() : CFloatBase(eFlarionVariable_FloatRangeCurve) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // curve of the minimum, curve of the maximum
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override { return mMaxCurve.getMaxValue(); }
    float getMin() const override { return mMinCurve.getMinValue(); }

    CDynamicFloat mMinCurve;
    CDynamicFloat mMaxCurve;
};

// Evenly in the curve's value ± mVariance: one unit draw, even when the variance is 0.
class CFloatVarianceCurve : public CFloatBase {
  public:
    CFloatVarianceCurve() : CFloatBase(eFlarionVariable_FloatVarianceCurve) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // curve, f32 variance
    float get(float t, CEffectInstance* instance) const override;
    float getMax() const override { return mCurve.getMaxValue() + mVariance; }
    float getMin() const override { return mCurve.getMinValue() - mVariance; }

    CDynamicFloat mCurve;
    float mVariance = 0.0f;
};
