// The variables of an effect source (see effect_source.cpp): the values its modules and frames
// read, written as the effect's variable list. A field that takes a variable is given
//   a number (a constant float), a list of three numbers (a constant vector, or pitch, heading
//   and bank in degrees for an orientation), a colour "#AARRGGBB", the name of a variable of the
//   source's "variables" object, or a definition in place: an object of one key, its kind:
//     floats      {"range": [lo, hi]}  {"variance": [base, spread]}  {"gaussian": [mean, deviation]}
//                 {"choice": [[value, weight], ...]}  {"curve": CURVE}  {"rangeCurve": [CURVE, CURVE]}
//                 {"varianceCurve": [CURVE, spread]}  {"code": {"name": N, "default": v, "min": a, "max": b}}
//     vectors     {"vector": [x, y, z]}  {"between": [[x, y, z], [x, y, z]]}
//                 {"box": {"min": [..], "max": [..], "surface": false}}
//                 {"perturb": {"direction": [..], "degrees": a}}
//                 {"sphere": {"centre": [..], "radius": r, "surface": false}}
//                 {"lengthByTime": {"direction": [..], "length": CURVE}}  {"byTime": [CURVE, CURVE, CURVE]}
//                 {"vectorCode": {"name": N, "default": [..]}}
//     orientations {"angles": [p, h, b]}  {"randomAngles": ["pitch", "heading", "bank"]}
//                 {"anglesVariance": {"base": [..], "spread": [..]}}  {"anglesByTime": [CURVE, CURVE, CURVE]}
//                 {"anglesCode": {"name": N, "default": [..]}}   (angles in degrees)
//     colours     {"colour": "#AARRGGBB"}  {"colourCurve": [[t, "#AARRGGBB"], ...]}
//                 {"colourCode": {"name": N, "default": "#AARRGGBB"}}
// A CURVE is a number, {"keys": [[t, v], ...], "loop": false, "timeScaled": false} or
// {"wave": "sine", "bias": b, "amplitude": a, "frequency": f, "phase": p, "timeScaled": false}.
#pragma once

#include "tools/content/effect_writer.h"
#include "tools/mkdisc/json_source.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum class EEffectValueKind { eFloat, eVector, eOrient, eColour };

class CEffectVariables {
  public:
    // `variables` is the source's "variables" object, or null when it has none.
    explicit CEffectVariables(const CJsonValue* variables);

    // The variable reference a field of `kind` is given by `value` (see above); a named
    // variable is made once, however often it is named.
    int32_t reference(const CJsonValue& value, EEffectValueKind kind);
    // The effect's variables, in reference order; fails on a named variable no field uses.
    std::vector<SEffectVariableDesc> take();

  private:
    int32_t define(const CJsonValue& definition, EEffectValueKind kind);
    int32_t add(SEffectVariableDesc variable);

    const CJsonValue* mNamed;
    std::map<std::string, std::pair<int32_t, EEffectValueKind>> mNamedIndex; // made so far
    std::vector<std::string> mResolving;                                     // names being defined, to refuse a loop
    std::vector<SEffectVariableDesc> mVariables;
};

// Readers the effect source shares with its variables.
SDynamicFloatDesc effectCurveOf(const CJsonValue& value);
// "#AARRGGBB".
uint32_t effectColourOf(const CJsonValue& value);
// [[t, "#AARRGGBB"], ...], in time order: clamped at both ends.
SColorCurveDesc effectColourCurveOf(const CJsonValue& keys);
// A list of three numbers.
void effectTripleOf(const CJsonValue& value, float out[3]);
