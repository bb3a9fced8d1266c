// The vector kinds of effect variables (see vector_variables.h).
#include "engine/media/effects/vector_variables.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/math/random.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/effect_random.h"

namespace {

// Blends linearly from lo at r = 0 to hi at r = 1, so between(2, 6, 0.25) is 3. It also works when
// lo is above hi, so a minimum and maximum stored in reverse order still give values between them.
float between(float lo, float hi, float r) {
    return lo + (hi - lo) * r;
}

} // namespace

int CVectorConstant::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CVectorConstant::loadBinary(CInStream& stream) {
    return readEffectVector(stream, &mValue);
}
CVector CVectorConstant::get(float, CEffectInstance*) const {
    return mValue;
}

int CVectorRange::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CVectorRange::loadBinary(CInStream& stream) {
    // The reads are chained, so the first failure stops the rest; mMin may then already hold the
    // new value while mMax keeps its old one.
    return readEffectVector(stream, &mMin) && readEffectVector(stream, &mMax);
}
CVector CVectorRange::get(float, CEffectInstance*) const {
    // The draw is made once and shared. A draw per axis would scatter points through the whole box
    // between the corners instead of along the segment: with corners (0, 0, 0) and (4, 2, 0), r =
    // 0.5 gives (2, 1, 0).
    const float r = qfxUnitDraw();
    return CVector(between(mMin.x, mMax.x, r), between(mMin.y, mMax.y, r), between(mMin.z, mMax.z, r));
}

int CVectorBox::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CVectorBox::loadBinary(CInStream& stream) {
    return readEffectVector(stream, &mMin) && readEffectVector(stream, &mMax) && readEffectFlag(stream, &mSurfaceOnly);
}
CVector CVectorBox::get(float, CEffectInstance*) const {
    // A face fixes its axis first; the other axes are drawn in x, y, z order.
    int face = -1;
    if (mSurfaceOnly) {
        face = inlineRand() % 6;
    }
    // Separate statements fix the order of the draws, which constructor arguments would leave to
    // the compiler. Face 3, for example, sets y to mMin.y and draws only x, then z.
    CVector p;
    p.x = face == 0 ? mMax.x : face == 1 ? mMin.x : between(mMin.x, mMax.x, qfxUnitDraw());
    p.y = face == 2 ? mMax.y : face == 3 ? mMin.y : between(mMin.y, mMax.y, qfxUnitDraw());
    p.z = face == 4 ? mMax.z : face == 5 ? mMin.z : between(mMin.z, mMax.z, qfxUnitDraw());
    return p;
}

int CVectorPerturb::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CVectorPerturb::loadBinary(CInStream& stream) {
    return readEffectVector(stream, &mDirection) && readLittleEndianFloat(stream, &mAngle);
}
CVector CVectorPerturb::get(float, CEffectInstance*) const {
    // mAngle stays in degrees, as loaded, and is converted on each call.
    return perturbVector(mDirection, mAngle * kFlarionDegreesToRadians);
}

int CVectorSphere::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CVectorSphere::loadBinary(CInStream& stream) {
    return readEffectVector(stream, &mCentre) && readLittleEndianFloat(stream, &mRadius) &&
           readEffectFlag(stream, &mSurfaceOnly);
}
CVector CVectorSphere::get(float, CEffectInstance*) const {
    const CVector p = mSurfaceOnly ? qfxRandomDirectionVector() : qfxRandomPointInUnitSphere();
    return mCentre + p * mRadius;
}

int CVectorCodeInput::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CVectorCodeInput::loadBinary(CInStream& stream) {
    float unused = 0.0f;
    // The last float is read only to move the stream past it, so that whatever follows is read
    // from the right place.
    return readEffectName(stream, &mName) && readEffectVector(stream, &mDefault) &&
           readLittleEndianFloat(stream, &unused);
}
CVector CVectorCodeInput::get(float, CEffectInstance* instance) const {
    // The variable passes itself as the key to its value in the instance. Without an instance the
    // result is the zero vector.
    return instance ? instance->getCodeInputValue(this) : kZeroVector;
}

// Both pointers start at shared constants rather than null, so get can follow them without a check
// even if nothing has been loaded.
CVectorOrientAndLength::CVectorOrientAndLength()
    : CVectorBase(eFlarionVariable_VectorOrientAndLength), mOrientation(&kFlarionConstantZeroOrient),
      mLength(&kFlarionConstantZeroFloat) {}
int CVectorOrientAndLength::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CVectorOrientAndLength::loadBinary(CInStream& stream) {
    // The references are resolved through the owning effect, so mEffect must be set before
    // loading.
    if (!mEffect) {
        return false;
    }
    return mEffect->readAndAssignVariableBinary(&mOrientation, stream) &&
           mEffect->readAndAssignVariableBinary(&mLength, stream);
}
// Puts the constant back in place of a variable that is going away, which keeps both pointers
// non-null for get. Each pointer is tested on its own.
void CVectorOrientAndLength::removeVariablePointer(CFlarionVariable* variable) {
    if (mOrientation == variable) {
        mOrientation = &kFlarionConstantZeroOrient;
    }
    if (mLength == variable) {
        mLength = &kFlarionConstantZeroFloat;
    }
}
CVector CVectorOrientAndLength::get(float t, CEffectInstance* instance) const {
    // Evaluated in its own statement before the length, so if both variables draw random numbers
    // the order of the draws is fixed.
    const CMatrix m = mOrientation->getAsMatrix(t, instance);
    const float len = mLength->get(t, instance);
    return m.getBodyZAxisInInertialSpace() * len;
}

int CVectorLengthByTime::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + mLengthCurve.getMemorySizeInBytes();
}
bool CVectorLengthByTime::loadBinary(CInStream& stream) {
    return readEffectVector(stream, &mDirection) && mLengthCurve.loadBinary(stream);
}
CVector CVectorLengthByTime::get(float t, CEffectInstance*) const {
    const float len = mLengthCurve.computeConst(t);
    const float dirLength = mDirection.length();
    // Guards the division below; written as a negation, it also catches a length that is NaN.
    if (!(dirLength > 0.0f)) {
        return CVector(0.0f, 0.0f, 0.0f);
    }
    // Dividing by the length means the direction need not be a unit vector: (0, 3, 4) has length
    // 5, so a curve value of 10 gives (0, 6, 8).
    return mDirection * (len / dirLength);
}

int CVectorByTime::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + mCurveX.getMemorySizeInBytes() + mCurveY.getMemorySizeInBytes() +
           mCurveZ.getMemorySizeInBytes();
}
bool CVectorByTime::loadBinary(CInStream& stream) {
    // The three curves lie one after another in the stream, so this order is part of the format.
    return mCurveX.loadBinary(stream) && mCurveY.loadBinary(stream) && mCurveZ.loadBinary(stream);
}
CVector CVectorByTime::get(float t, CEffectInstance*) const {
    return CVector(mCurveX.computeConst(t), mCurveY.computeConst(t), mCurveZ.computeConst(t));
}
