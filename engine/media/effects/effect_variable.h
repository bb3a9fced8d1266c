// Effect variables: the value sources that an effect's modules and reference frames ask for a
// number, a vector, an orientation or a colour, passing a time and the running instance. A
// variable answers with a constant, a fresh random draw, a curve's value at that time, or a
// code input (a value that belongs to the instance). Variables are created from their type id
// by the effect, read their body from the effect file once, and never change afterwards.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"

#include <cstdint>

class CEffect;
class CEffectInstance;
class CInStream;

// Type ids as effect files store them. The family bases (1, 12, 22, 27) and 0 create nothing.
enum EFlarionVariableType : int32_t {
    eFlarionVariable_None = 0,
    eFlarionVariable_FloatBase = 1,
    eFlarionVariable_FloatConstant = 2,
    eFlarionVariable_FloatRange = 3,
    eFlarionVariable_FloatVariance = 4,
    eFlarionVariable_FloatGaussian = 5,
    eFlarionVariable_FloatDistribution = 6,
    eFlarionVariable_FloatDistributionCurve = 7,
    eFlarionVariable_FloatCodeInput = 8,
    eFlarionVariable_FloatConstantCurve = 9,
    eFlarionVariable_FloatRangeCurve = 10,
    eFlarionVariable_FloatVarianceCurve = 11,
    eFlarionVariable_VectorBase = 12,
    eFlarionVariable_VectorConstant = 13,
    eFlarionVariable_VectorRange = 14,
    eFlarionVariable_VectorBox = 15,
    eFlarionVariable_VectorPerturb = 16,
    eFlarionVariable_VectorSphere = 17,
    eFlarionVariable_VectorCodeInput = 18,
    eFlarionVariable_VectorOrientAndLength = 19,
    eFlarionVariable_VectorLengthByTime = 20,
    eFlarionVariable_VectorByTime = 21,
    eFlarionVariable_OrientBase = 22,
    eFlarionVariable_OrientConstant = 23,
    eFlarionVariable_OrientRandom = 24,
    eFlarionVariable_OrientVariance = 25,
    eFlarionVariable_OrientByTime = 26,
    eFlarionVariable_ColorBase = 27,
    eFlarionVariable_ColorConstant = 28,
    eFlarionVariable_ColorConstantCurve = 29,
    eFlarionVariable_OrientCodeInput = 30, // an orientation kind, although it follows the colours
    eFlarionVariable_ColorCodeInput = 31,
};

// The family base id of a creatable kind (eFlarionVariable_FloatBase, _VectorBase, _OrientBase
// or _ColorBase); eFlarionVariable_None for ids that create nothing.
EFlarionVariableType getFlarionVariableFamily(int32_t type);
// Types 8, 18, 30 and 31.
bool isFlarionCodeInputType(int32_t type);

// Degrees to radians, as the curve-driven orientation and the perturbation angle convert them.
constexpr float kFlarionDegreesToRadians = 0.017453292f;

class CFlarionVariable {
  public:
    explicit CFlarionVariable(EFlarionVariableType type) : mType(type), mEffect(nullptr) {}
    virtual ~CFlarionVariable();
    CFlarionVariable(const CFlarionVariable&) = delete;
    CFlarionVariable& operator=(const CFlarionVariable&) = delete;

    // The object and the heap bytes of its arrays, for the effect memory report.
    virtual int getMemorySizeInBytes() const = 0;
    // Reads the kind's body. False when the data ended early: the fields not read keep their
    // constructed values.
    virtual bool loadBinary(CInStream& stream);
    // Replaces every reference this variable holds to `variable` by a built-in constant of
    // the same family.
    virtual void removeVariablePointer(CFlarionVariable* variable);

    DynamicString mName; // code inputs and the built-in constants only
    int32_t mType;       // EFlarionVariableType
    CEffect* mEffect;    // the owning effect, not owned; null for the built-in constants
};

class CFloatBase : public CFlarionVariable {
  public:
    using CFlarionVariable::CFlarionVariable;
    virtual float get(float t, CEffectInstance* instance) const = 0;
    // Bounds of what get can yield, from the parameters alone: no draws.
    virtual float getMax() const = 0;
    virtual float getMin() const = 0;
};

class CVectorBase : public CFlarionVariable {
  public:
    using CFlarionVariable::CFlarionVariable;
    virtual CVector get(float t, CEffectInstance* instance) const = 0;
};

class COrientBase : public CFlarionVariable {
  public:
    using CFlarionVariable::CFlarionVariable;
    virtual CEulerAngles getAsEulerAngles(float t, CEffectInstance* instance) const = 0;
    // genMatrix of getAsEulerAngles for the same arguments; a random kind draws afresh, so a
    // caller wanting angles and matrix of one draw builds the matrix itself.
    virtual CMatrix getAsMatrix(float t, CEffectInstance* instance) const;
};

class CColorBase : public CFlarionVariable {
  public:
    using CFlarionVariable::CFlarionVariable;
    // ARGB: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
    virtual uint32_t get(float t, CEffectInstance* instance) const = 0;
};

// For removeVariablePointer: a slot naming `variable` goes back to the built-in constant of its
// kind.
template <class T> void dropFlarionVariable(T*& slot, const CFlarionVariable* variable, T* constant) {
    if (slot == variable) {
        slot = constant;
    }
}
