// The built-in constant variables (see constant_variables.h).
#include "engine/media/effects/constant_variables.h"

// Defines six shared variable objects and a table of pointers to them, through which an effect's
// negative references are resolved.
CFloatConstant kFlarionConstantZeroFloat(0.0f);
CFloatConstant kFlarionConstantOneFloat(1.0f);
CVectorConstant kFlarionConstantZeroVector(CVector(0.0f, 0.0f, 0.0f));
COrientConstant kFlarionConstantZeroOrient(CEulerAngles(0.0f, 0.0f, 0.0f));
CColorConstant kFlarionConstantWhiteColor(0xFFFFFFFFu);
CColorConstant kFlarionConstantBlackColor(0xFF000000u);

// Entry order is file format: CEffect::readVariableReference takes entry -2 - index, so -4 gives
// entry 2.
CFlarionVariable* const kFlarionConstantVar[kFlarionConstantCount] = {
    &kFlarionConstantZeroFloat,  &kFlarionConstantOneFloat,   &kFlarionConstantZeroVector,
    &kFlarionConstantZeroOrient, &kFlarionConstantWhiteColor, &kFlarionConstantBlackColor,
};
