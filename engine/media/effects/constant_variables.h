// The six built-in constant variables, outside every effect for the whole run. Effect files
// refer to them by the reference numbers −2 − k for entry k of kFlarionConstantVar; the
// effects manager names them when it starts.
#pragma once

#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/float_variables.h"
#include "engine/media/effects/orient_variables.h"
#include "engine/media/effects/vector_variables.h"

extern CFloatConstant kFlarionConstantZeroFloat;   // 0.0, reference −2
extern CFloatConstant kFlarionConstantOneFloat;    // 1.0, reference −3
extern CVectorConstant kFlarionConstantZeroVector; // (0, 0, 0), reference −4
extern COrientConstant kFlarionConstantZeroOrient; // zero angles, identity, reference −5
extern CColorConstant kFlarionConstantWhiteColor;  // 0xFFFFFFFF, reference −6
extern CColorConstant kFlarionConstantBlackColor;  // 0xFF000000, reference −7

constexpr int kFlarionConstantCount = 6;
extern CFlarionVariable* const kFlarionConstantVar[kFlarionConstantCount];
