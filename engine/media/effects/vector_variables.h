// The vector kinds of effect variables: directions and positions, constant, random, curved,
// built from an orientation and a length, or fed by code.
#pragma once

#include "engine/media/effects/dynamic_float.h"
#include "engine/media/effects/effect_variable.h"

class CVectorConstant : public CVectorBase {
  public:
    explicit CVectorConstant(const CVector& value = CVector(0.0f, 0.0f, 0.0f))
        : CVectorBase(eFlarionVariable_VectorConstant), mValue(value) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // vector
    CVector get(float t, CEffectInstance* instance) const override;

    CVector mValue;
};

// A point on the segment from mMin to mMax: one unit draw for all three axes.
class CVectorRange : public CVectorBase {
  public:
    CVectorRange() : CVectorBase(eFlarionVariable_VectorRange) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // vector min, vector max
    CVector get(float t, CEffectInstance* instance) const override;

    CVector mMin = CVector(0.0f, 0.0f, 0.0f);
    CVector mMax = CVector(1.0f, 0.0f, 0.0f);
};

// A point in the box (unit draws for x, y, z), or on its surface: one step whose seed mod 6
// picks the face (every face equally likely whatever its area), then unit draws for the two
// other axes in x, y, z order.
class CVectorBox : public CVectorBase {
  public:
    CVectorBox() : CVectorBase(eFlarionVariable_VectorBox) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // vector min, vector max, flag surface only
    CVector get(float t, CEffectInstance* instance) const override;

    CVector mMin = CVector(-1.0f, -1.0f, -1.0f);
    CVector mMax = CVector(1.0f, 1.0f, 1.0f);
    bool mSurfaceOnly = false;
};

// The direction turned by a random angle below mAngle about a random perpendicular axis
// (perturbVector: four draws); an angle of 0 or less returns it without drawing.
class CVectorPerturb : public CVectorBase {
  public:
    CVectorPerturb() : CVectorBase(eFlarionVariable_VectorPerturb) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // vector direction, f32 angle in degrees
    CVector get(float t, CEffectInstance* instance) const override;

    CVector mDirection = CVector(0.0f, 1.0f, 0.0f);
    float mAngle = 45.0f; // degrees
};

// mCentre + p × mRadius, p a random direction (surface only) or a point in the unit ball.
class CVectorSphere : public CVectorBase {
  public:
    CVectorSphere() : CVectorBase(eFlarionVariable_VectorSphere) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // vector centre, f32 radius, flag surface only
    CVector get(float t, CEffectInstance* instance) const override;

    CVector mCentre = CVector(0.0f, 0.0f, 0.0f);
    float mRadius = 1.0f;
    bool mSurfaceOnly = false;
};

// The instance's value; the zero vector when the instance has no slot for it.
class CVectorCodeInput : public CVectorBase {
  public:
    CVectorCodeInput() : CVectorBase(eFlarionVariable_VectorCodeInput) {}
    int getMemorySizeInBytes() const override;
    // name, vector default, and one f32 that nothing reads.
    bool loadBinary(CInStream& stream) override;
    CVector get(float t, CEffectInstance* instance) const override;

    CVector mDefault = CVector(0.0f, 0.0f, 0.0f);
};

// The forward axis of an orientation variable times a float variable (orientation first).
// Neither variable is owned.
class CVectorOrientAndLength : public CVectorBase {
  public:
    CVectorOrientAndLength();
    int getMemorySizeInBytes() const override;
    // Two variable references through the effect: the orientation, then the length.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    CVector get(float t, CEffectInstance* instance) const override;

    COrientBase* mOrientation;
    CFloatBase* mLength;
};

// mDirection scaled to the curve's value at t; the zero vector when the direction is zero.
class CVectorLengthByTime : public CVectorBase {
  public:
    CVectorLengthByTime() : CVectorBase(eFlarionVariable_VectorLengthByTime) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // vector direction, curve of the length
    CVector get(float t, CEffectInstance* instance) const override;

    CVector mDirection = CVector(0.0f, 0.0f, 0.0f);
    CDynamicFloat mLengthCurve;
};

class CVectorByTime : public CVectorBase {
  public:
    CVectorByTime() : CVectorBase(eFlarionVariable_VectorByTime) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // curves x, y, z
    CVector get(float t, CEffectInstance* instance) const override;

    CDynamicFloat mCurveX;
    CDynamicFloat mCurveY;
    CDynamicFloat mCurveZ;
};
