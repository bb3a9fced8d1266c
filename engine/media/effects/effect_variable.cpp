// The effect variable base and the type-id families (see effect_variable.h).
#include "engine/media/effects/effect_variable.h"

// Sorts type ids into value families and supplies the default behaviour of the variable base
// classes. The families decide which base class an id belongs to, so the ranges here must match
// the enum's numbering.
EFlarionVariableType getFlarionVariableFamily(int32_t type) {
    if (type >= eFlarionVariable_FloatConstant && type <= eFlarionVariable_FloatVarianceCurve) {
        return eFlarionVariable_FloatBase;
    }
    if (type >= eFlarionVariable_VectorConstant && type <= eFlarionVariable_VectorByTime) {
        return eFlarionVariable_VectorBase;
    }
    // The orientation code input has id 30, outside the run 23 to 26, and needs its own test.
    if ((type >= eFlarionVariable_OrientConstant && type <= eFlarionVariable_OrientByTime) ||
        type == eFlarionVariable_OrientCodeInput) {
        return eFlarionVariable_OrientBase;
    }
    if (type == eFlarionVariable_ColorConstant || type == eFlarionVariable_ColorConstantCurve ||
        type == eFlarionVariable_ColorCodeInput) {
        return eFlarionVariable_ColorBase;
    }
    return eFlarionVariable_None;
}

bool isFlarionCodeInputType(int32_t type) {
    return type == eFlarionVariable_FloatCodeInput || type == eFlarionVariable_VectorCodeInput ||
           type == eFlarionVariable_OrientCodeInput || type == eFlarionVariable_ColorCodeInput;
}

CFlarionVariable::~CFlarionVariable() {}

// The base has no body to read, so this consumes nothing and succeeds.
bool CFlarionVariable::loadBinary(CInStream&) {
    return true;
}

// The base refers to no other variable.
void CFlarionVariable::removeVariablePointer(CFlarionVariable*) {}

CMatrix COrientBase::getAsMatrix(float t, CEffectInstance* instance) const {
    return GenMatrix(getAsEulerAngles(t, instance));
}
