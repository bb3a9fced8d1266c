// The float kinds of effect variables (see float_variables.h).
#include "engine/media/effects/float_variables.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/effect_random.h"

namespace {

// lo + (hi − lo) × one unit draw.
float drawBetween(float lo, float hi) {
    // The draw is made even when both bounds are equal, so the generator advances the same way
    // whatever the data. With lo 2, hi 6 and a draw of 0.25 the result is 2 + 4 × 0.25 = 3.
    return lo + (hi - lo) * qfxUnitDraw();
}

// Reads in stream order and stops at the first failure, so b is not attempted once a has failed.
bool readTwo(CInStream& stream, float* a, float* b) {
    return readLittleEndianFloat(stream, a) && readLittleEndianFloat(stream, b);
}

float largest(const float* values, int count) {
    if (count <= 0) {
        return 0.0f;
    }
    float m = values[0];
    for (int i = 1; i < count; ++i) {
        // A NaN compares false, so one in a later place is passed over, while one in the first
        // place stays the result.
        m = values[i] > m ? values[i] : m;
    }
    return m;
}

float smallest(const float* values, int count) {
    if (count <= 0) {
        return 0.0f;
    }
    float m = values[0];
    for (int i = 1; i < count; ++i) {
        m = values[i] < m ? values[i] : m;
    }
    return m;
}

} // namespace

// ---- Constant, range, variance, gaussian ----------------------------------------------------

int CFloatConstant::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CFloatConstant::loadBinary(CInStream& stream) {
    return readLittleEndianFloat(stream, &mValue);
}
float CFloatConstant::get(float, CEffectInstance*) const {
    return mValue;
}

int CFloatRange::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CFloatRange::loadBinary(CInStream& stream) {
    return readTwo(stream, &mMin, &mMax);
}
float CFloatRange::get(float, CEffectInstance*) const {
    return drawBetween(mMin, mMax);
}

int CFloatVariance::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CFloatVariance::loadBinary(CInStream& stream) {
    return readTwo(stream, &mBase, &mVariance);
}
float CFloatVariance::get(float, CEffectInstance*) const {
    // A negative mVariance merely swaps the two ends of the interval.
    return drawBetween(mBase - mVariance, mBase + mVariance);
}

int CFloatGaussian::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CFloatGaussian::loadBinary(CInStream& stream) {
    return readTwo(stream, &mMean, &mDeviation);
}
float CFloatGaussian::get(float, CEffectInstance*) const {
    // The 3.0 has to agree with the factor in getMax and getMin, which report the same clamp as
    // the bounds.
    return fRandGaussian(mMean, mDeviation, 3.0f);
}

// ---- Distribution ---------------------------------------------------------------------------

int CFloatDistribution::getMemorySizeInBytes() const {
    // Counts the room both arrays have reserved, not just the entries in use.
    return int(sizeof(*this)) + (mValues.mAllocated + mWeights.mAllocated) * int(sizeof(float));
}

// A count of zero or less reads no entries and still succeeds, leaving the distribution empty.
// After a failure the entries read so far remain.
bool CFloatDistribution::loadBinary(CInStream& stream) {
    int32_t count = 0;
    if (!readLittleEndianInt(stream, &count)) {
        return false;
    }
    // Entries are appended as they are read, both arrays together, so a damaged count runs
    // out of data instead of asking for the memory up front.
    mValues.n(0);
    mWeights.n(0);
    for (int32_t i = 0; i < count; ++i) {
        float value = 0.0f, weight = 0.0f;
        // Both halves of an entry are read before either array grows, so the arrays stay equally
        // long even when the data ends in the middle of an entry.
        if (!readTwo(stream, &value, &weight)) {
            return false;
        }
        mValues.add(value);
        mWeights.add(weight);
    }
    return true;
}

float CFloatDistribution::get(float, CEffectInstance*) const {
    // The choice reads the first weight and value, which an empty distribution does not have.
    if (mValues.mCount == 0) {
        return 0.0f;
    }
    // The weights are handed over as a bare pointer with the count of the values, so this relies
    // on mWeights being as long as mValues.
    return mValues[randChoice(mValues.mCount, mWeights.mData)];
}

// The weights are not consulted: a value of weight 0 still counts towards the bound, here and in
// getMin.
float CFloatDistribution::getMax() const {
    return largest(mValues.mData, mValues.mCount);
}

float CFloatDistribution::getMin() const {
    return smallest(mValues.mData, mValues.mCount);
}

// ---- Distribution curve ---------------------------------------------------------------------

int CFloatDistributionCurve::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + mPoints.mAllocated * int(sizeof(SDistPoint));
}

bool CFloatDistributionCurve::loadBinary(CInStream& stream) {
    int32_t count = 0;
    if (!readLittleEndianInt(stream, &count)) {
        return false;
    }
    mPoints.n(0);
    for (int32_t i = 0; i < count; ++i) {
        SDistPoint p;
        if (!readTwo(stream, &p.mPosition, &p.mDensity)) {
            return false;
        }
        int at = 0;
        // Written as a negated "greater" so that points of equal position are stepped over and the
        // new one lands after them.
        while (at < mPoints.mCount && !(mPoints[at].mPosition > p.mPosition)) {
            ++at;
        }
        // This add only makes room for one more point; the slot is overwritten below unless the
        // point belongs at the end.
        mPoints.add(p);
        // Runs from the end downwards so that no point is overwritten before it has been moved.
        // Inserting 0.5 into positions 0, 1 gives 0, 1, 0.5, then 0, 1, 1, and finally 0, 0.5, 1.
        for (int k = mPoints.mCount - 1; k > at; --k) {
            mPoints[k] = mPoints[k - 1];
        }
        mPoints[at] = p;
    }
    return true;
}

float CFloatDistributionCurve::get(float, CEffectInstance*) const {
    // 1. A segment by area, in one pass.
    int chosen = 0;
    float chosenArea = 0.0f;
    float total = 0.0f;
    // A segment is named by its right-hand point, which leaves 0 free to mean that none was
    // chosen.
    for (int i = 1; i < mPoints.mCount; ++i) {
        const float dx = mPoints[i].mPosition - mPoints[i - 1].mPosition;
        const float area = 0.5f * dx * (mPoints[i - 1].mDensity + mPoints[i].mDensity);
        // The negated test also skips a NaN area, which would otherwise spoil the running total
        // for all later segments. Skipped segments take no draw.
        if (!(area > 0.0f)) {
            continue;
        }
        total += area;
        // Each segment replaces the earlier choice with probability area / total so far, which
        // ends in a choice proportional to area without summing first. With areas 1 and 3, the
        // first is taken at 1 / 1, then the second replaces it with chance 3 / 4, leaving the
        // first 1 / 4.
        if (qfxUnitDraw() < area / total) {
            chosen = i;
            chosenArea = area;
        }
    }
    if (chosen == 0) {
        debugPrint("CFloatDistribution: Bad distribution\n");
        return 0.0f;
    }
    // 2. The place inside it that covers a random share of its area.
    const SDistPoint& p0 = mPoints[chosen - 1];
    const SDistPoint& p1 = mPoints[chosen];
    const float dx = p1.mPosition - p0.mPosition;
    const float d0 = p0.mDensity;
    const float d1 = p1.mDensity;
    const float a = chosenArea * qfxUnitDraw();
    float f = 0.0f;
    // The area up to fraction f is dx × (d0 × f + (d1 − d0) × f² / 2); setting it equal to a gives
    // a quadratic in f. For dx 2, densities 0 and 1 and a = 0.25: b = 0, disc = 4, f = 2 / 4 =
    // 0.5, so half the width holds a quarter of the area.
    if (d1 != d0) {
        const float b = 2.0f * dx * d0;
        const float disc = b * b + 8.0f * (dx * (d1 - d0)) * a;
        if (disc < 0.0f) {
            return 0.0f;
        }
        f = (mathf::sqrt(disc) - b) / (2.0f * dx * (d1 - d0));
    } else {
        // Equal densities would make the quadratic divide by zero, but the area then grows
        // linearly with f. The divisor is not zero, because a chosen segment has positive area.
        f = a / (dx * d0);
    }
    return p0.mPosition + dx * f;
}

float CFloatDistributionCurve::getMax() const {
    // The last point is the largest because loadBinary keeps the points sorted; code that fills
    // mPoints another way must do the same.
    return mPoints.mCount == 0 ? 0.0f : mPoints[mPoints.mCount - 1].mPosition;
}

float CFloatDistributionCurve::getMin() const {
    return mPoints.mCount == 0 ? 0.0f : mPoints[0].mPosition;
}

// ---- Code input -----------------------------------------------------------------------------

int CFloatCodeInput::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CFloatCodeInput::loadBinary(CInStream& stream) {
    return readEffectName(stream, &mName) && readLittleEndianFloat(stream, &mDefault) && readTwo(stream, &mMin, &mMax);
}
float CFloatCodeInput::get(float, CEffectInstance* instance) const {
    // The variable passes itself as the key to its value. Without an instance the result is 0.0,
    // not mDefault.
    return instance ? instance->getCodeInputValue(this) : 0.0f;
}

// ---- Curves ---------------------------------------------------------------------------------

int CFloatConstantCurve::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + mCurve.getMemorySizeInBytes();
}
bool CFloatConstantCurve::loadBinary(CInStream& stream) {
    return mCurve.loadBinary(stream);
}
float CFloatConstantCurve::get(float t, CEffectInstance*) const {
    return mCurve.computeConst(t);
}

int CFloatRangeCurve::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + mMinCurve.getMemorySizeInBytes() + mMaxCurve.getMemorySizeInBytes();
}
bool CFloatRangeCurve::loadBinary(CInStream& stream) {
    // The minimum's curve comes first in the stream, so the order of the two loads is part of the
    // format.
    return mMinCurve.loadBinary(stream) && mMaxCurve.loadBinary(stream);
}
float CFloatRangeCurve::get(float t, CEffectInstance*) const {
    const float hi = mMaxCurve.computeConst(t);
    const float lo = mMinCurve.computeConst(t);
    return drawBetween(lo, hi);
}

int CFloatVarianceCurve::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + mCurve.getMemorySizeInBytes();
}
bool CFloatVarianceCurve::loadBinary(CInStream& stream) {
    return mCurve.loadBinary(stream) && readLittleEndianFloat(stream, &mVariance);
}
float CFloatVarianceCurve::get(float t, CEffectInstance*) const {
    const float c = mCurve.computeConst(t);
    // t fixes only the centre; the offset is drawn anew, so two calls at the same t can differ.
    // With c 10, variance 2 and a draw of 0.75 the result is 8 + 4 × 0.75 = 11.
    return drawBetween(c - mVariance, c + mVariance);
}
