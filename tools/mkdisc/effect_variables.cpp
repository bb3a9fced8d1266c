// The variables of an effect source (see effect_variables.h).
#include "tools/mkdisc/effect_variables.h"

#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Turns the fields of an effect source that take a variable into indices into one growing list of
// descriptions. reference() sorts a value by its JSON form: a literal goes straight to bodyOf(),
// an object goes through define(), which finds its type id, and a name is resolved by calling
// reference() again on the value it stands for. Finished bodies go to add(), which gives the
// index. The index and kind of a name are remembered, so later uses share one entry. take() hands
// over the list and therefore comes after the last reference().
constexpr float kEffectRadiansPerDegree = 0.017453292f;
// The effect reader's names are fields of 256 bytes with their terminator.
constexpr size_t kEffectLongestVariableName = 255;
constexpr size_t kEffectMostKeys = 256;

const char* kindName(EEffectValueKind kind) {
    switch (kind) {
    case EEffectValueKind::eFloat:
        return "a float";
    case EEffectValueKind::eVector:
        return "a vector";
    case EEffectValueKind::eOrient:
        return "an orientation";
    default:
        return "a colour";
    }
}

// The kind and type id of each definition key.
struct SEffectVariableKind {
    const char* key;
    EEffectValueKind kind;
    int32_t type;
};
// Each type id here needs its own case in bodyOf(): an id without one would fall to the default
// there and give a description that holds nothing but its type.
constexpr SEffectVariableKind kEffectVariableKinds[] = {
    {"constant", EEffectValueKind::eFloat, 2},       {"range", EEffectValueKind::eFloat, 3},
    {"variance", EEffectValueKind::eFloat, 4},       {"gaussian", EEffectValueKind::eFloat, 5},
    {"choice", EEffectValueKind::eFloat, 6},         {"code", EEffectValueKind::eFloat, 8},
    {"curve", EEffectValueKind::eFloat, 9},          {"rangeCurve", EEffectValueKind::eFloat, 10},
    {"varianceCurve", EEffectValueKind::eFloat, 11}, {"vector", EEffectValueKind::eVector, 13},
    {"between", EEffectValueKind::eVector, 14},      {"box", EEffectValueKind::eVector, 15},
    {"perturb", EEffectValueKind::eVector, 16},      {"sphere", EEffectValueKind::eVector, 17},
    {"vectorCode", EEffectValueKind::eVector, 18},   {"lengthByTime", EEffectValueKind::eVector, 20},
    {"byTime", EEffectValueKind::eVector, 21},       {"angles", EEffectValueKind::eOrient, 23},
    {"randomAngles", EEffectValueKind::eOrient, 24}, {"anglesVariance", EEffectValueKind::eOrient, 25},
    {"anglesByTime", EEffectValueKind::eOrient, 26}, {"colour", EEffectValueKind::eColour, 28},
    {"colourCurve", EEffectValueKind::eColour, 29},  {"anglesCode", EEffectValueKind::eOrient, 30},
    {"colourCode", EEffectValueKind::eColour, 31},
};

// Exactly `count` items, each read by `read`; `what` says what the list holds.
template <typename T, typename Read>
std::vector<T> exactlyOf(const CJsonValue& value, size_t count, const char* what, Read read) {
    // items() refuses a longer list and the size test a shorter one. With a count of 2, [1, 2, 3]
    // fails inside items() as too many entries, and [1] fails below with the caller's wording.
    const std::vector<CJsonValue> items = value.items(count);
    if (items.size() != count) {
        value.fail(what);
    }
    std::vector<T> out;
    for (const CJsonValue& item : items) {
        out.push_back(read(item));
    }
    return out;
}

std::vector<float> numbersOf(const CJsonValue& value, size_t count, const char* what) {
    return exactlyOf<float>(value, count, what, [](const CJsonValue& item) { return item.number(); });
}

// Adds three numbers to the end of `out`, so a body of several triples is laid out in the order of
// the calls. `scale` turns degrees into radians for orientations: 90 becomes about 1.5708.
void appendTriple(std::vector<float>& out, const CJsonValue& value, float scale = 1.0f) {
    float v[3];
    effectTripleOf(value, v);
    for (float f : v) {
        out.push_back(f * scale);
    }
}

std::vector<SDynamicFloatDesc> curvesOf(const CJsonValue& value, size_t count, const char* what) {
    return exactlyOf<SDynamicFloatDesc>(value, count, what, effectCurveOf);
}

std::string codeNameOf(const CJsonValue& value) {
    const std::string name = value.at("name", "the name code gives the value by").text(kEffectLongestVariableName);
    if (name.empty()) {
        // Read again through at() so that the message names the key "name" and not the object
        // round it. The key is known to be there, so the empty description is not shown.
        value.at("name", "").fail("the name code gives the value by");
    }
    return name;
}

// The body of a definition of type `type`, read from its value.
SEffectVariableDesc bodyOf(int32_t type, const CJsonValue& v) {
    SEffectVariableDesc d;
    d.type = type;
    switch (type) {
    case 2:
        d.numbers = {v.number()};
        break;
    case 3:
    case 4:
    case 5:
        // The three kinds share one layout, so d.type alone tells what the second number means.
        d.numbers = numbersOf(v, 2, "two numbers");
        break;
    case 6:
        for (const CJsonValue& entry : v.items(kEffectMostKeys)) {
            const std::vector<float> pair = numbersOf(entry, 2, "a value and its weight");
            d.records.emplace_back(pair[0], pair[1]);
        }
        // items() sets only an upper limit, so an empty list gets this far and has to be refused
        // here.
        if (d.records.empty()) {
            v.fail("at least one [value, weight]");
        }
        break;
    case 8:
        v.allowOnly({"name", "default", "min", "max"});
        d.name = codeNameOf(v);
        // The order is default, least, most, and a key left out gives 0: a default of 5 alone is
        // stored as {5, 0, 0}.
        d.numbers = {v.numberOr("default", 0.0f), v.numberOr("min", 0.0f), v.numberOr("max", 0.0f)};
        break;
    case 9:
        d.curves = {effectCurveOf(v)};
        break;
    case 10:
        d.curves = curvesOf(v, 2, "two curves, of the least and the most");
        break;
    case 11: {
        // The two entries are of different forms, a curve and a plain number, so exactlyOf(),
        // which reads all entries with one reader, does not fit.
        const std::vector<CJsonValue> items = v.items(2);
        if (items.size() != 2) {
            v.fail("a curve and a spread");
        }
        d.curves = {effectCurveOf(items[0])};
        d.numbers = {items[1].number()};
        break;
    }
    case 13:
        appendTriple(d.numbers, v);
        break;
    case 14: {
        const std::vector<CJsonValue> ends = v.items(2);
        if (ends.size() != 2) {
            v.fail("two vectors, the ends of the segment");
        }
        appendTriple(d.numbers, ends[0]);
        appendTriple(d.numbers, ends[1]);
        break;
    }
    case 15:
        v.allowOnly({"min", "max", "surface"});
        appendTriple(d.numbers, v.at("min", "the box's least corner"));
        appendTriple(d.numbers, v.at("max", "the box's greatest corner"));
        // has() comes first because at() fails on a missing key. The test as a whole picks 1 or 0,
        // so a box without "surface" gets 0.
        d.flags = {v.has("surface") && v.at("surface", "").boolean() ? 1 : 0};
        break;
    case 16:
        v.allowOnly({"direction", "degrees"});
        appendTriple(d.numbers, v.at("direction", "the direction turned"));
        d.numbers.push_back(v.numberOr("degrees", 0.0f));
        break;
    case 17:
        v.allowOnly({"centre", "radius", "surface"});
        if (v.has("centre")) {
            appendTriple(d.numbers, v.at("centre", ""));
        } else {
            // Zeros stand in for a missing centre so that the radius is the fourth number either
            // way.
            d.numbers = {0.0f, 0.0f, 0.0f};
        }
        d.numbers.push_back(v.at("radius", "the sphere's radius").number());
        d.flags = {v.has("surface") && v.at("surface", "").boolean() ? 1 : 0};
        break;
    case 18:
        v.allowOnly({"name", "default"});
        d.name = codeNameOf(v);
        // Without a default the numbers stay empty, whereas the float kind read by code stores
        // zeros.
        if (v.has("default")) {
            appendTriple(d.numbers, v.at("default", ""));
        }
        break;
    case 20:
        v.allowOnly({"direction", "length"});
        appendTriple(d.numbers, v.at("direction", "the direction the length is along"));
        d.curves = {effectCurveOf(v.at("length", "the length's curve"))};
        break;
    case 21:
    case 26:
        d.curves = curvesOf(v, 3, "three curves");
        break;
    case 23:
        appendTriple(d.numbers, v, kEffectRadiansPerDegree);
        break;
    case 24: {
        // One flag each for pitch, heading and bank, in the order of the names given to choice(),
        // whose index picks the flag: ["bank"] gives {0, 0, 1}. Naming an angle twice sets the
        // same flag again, and an empty list leaves all three at 0.
        d.flags = {0, 0, 0};
        for (const CJsonValue& angle : v.items(3)) {
            d.flags[size_t(angle.choice({"pitch", "heading", "bank"}))] = 1;
        }
        break;
    }
    case 25:
        v.allowOnly({"base", "spread"});
        appendTriple(d.numbers, v.at("base", "the angles in degrees"), kEffectRadiansPerDegree);
        appendTriple(d.numbers, v.at("spread", "each angle's spread in degrees"), kEffectRadiansPerDegree);
        break;
    case 28:
        d.colour = effectColourOf(v);
        break;
    case 29:
        d.colourCurve = effectColourCurveOf(v);
        break;
    case 30:
        v.allowOnly({"name", "default"});
        d.name = codeNameOf(v);
        if (v.has("default")) {
            appendTriple(d.numbers, v.at("default", ""), kEffectRadiansPerDegree);
        }
        break;
    case 31:
        v.allowOnly({"name", "default"});
        d.name = codeNameOf(v);
        // A colour left to code starts as opaque white when the source gives no default.
        d.colour = v.has("default") ? effectColourOf(v.at("default", "")) : 0xFFFFFFFFu;
        break;
    default:
        break;
    }
    return d;
}

} // namespace

// `out` must have room for three floats. It is written only once the whole list has been read, so
// a failing value leaves it untouched.
void effectTripleOf(const CJsonValue& value, float out[3]) {
    const std::vector<float> v = numbersOf(value, 3, "three numbers [x, y, z]");
    std::copy(v.begin(), v.end(), out);
}

uint32_t effectColourOf(const CJsonValue& value) {
    const std::string text = value.text(9);
    // The full check comes before strtoul because that function would also take a sign, leading
    // spaces or a short number and stop quietly at the first bad character. The cast keeps
    // isxdigit away from negative values, for which it is undefined.
    const bool hex = text.size() == 9 && text[0] == '#' &&
                     std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(uint8_t(c)); });
    if (!hex) {
        value.fail("a colour \"#AARRGGBB\"");
    }
    return uint32_t(std::strtoul(text.c_str() + 1, nullptr, 16));
}

SColorCurveDesc effectColourCurveOf(const CJsonValue& keys) {
    SColorCurveDesc curve;
    curve.type = 1; // clamped at both ends
    // Lower than any time a source would sensibly give, so the first key passes the order test.
    float last = -1e30f;
    for (const CJsonValue& key : keys.items(kEffectMostKeys)) {
        const std::vector<CJsonValue> pair = key.items(2);
        if (pair.size() != 2) {
            key.fail("a time and a colour [t, \"#AARRGGBB\"]");
        }
        const float t = pair[0].number();
        // Equal times pass, so two keys may share a time; only a step backwards is refused. Times
        // 0, 0.5, 0.5 are accepted, while 0.5, 0.2 fails at the second key.
        if (t < last) {
            key.fail("keys in time order");
        }
        last = t;
        const uint32_t c = effectColourOf(pair[1]);
        // Stored as time, alpha, red, green, blue, each channel from 0 to 1. "#80FF0000" at time 2
        // becomes {2, 0.502, 1, 0, 0}.
        curve.keys.push_back({t, float(c >> 24) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
                              float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f});
    }
    if (curve.keys.empty()) {
        keys.fail("at least one [time, colour]");
    }
    return curve;
}

SDynamicFloatDesc effectCurveOf(const CJsonValue& value) {
    SDynamicFloatDesc curve;
    // A bare number sets only the constant and leaves the curve's type as the description starts
    // out.
    if (value.isNumber()) {
        curve.constant = value.number();
        return curve;
    }
    if (!value.isObject()) {
        value.fail("a number or a curve {\"keys\": ...} or {\"wave\": ...}");
    }
    // Read before the forms part, since both key frames and waves may carry it.
    curve.timeScaled = value.has("timeScaled") && value.at("timeScaled", "").boolean() ? 1 : 0;
    // The presence of "keys" decides the form. An object that has "wave" as well is then refused
    // by allowOnly(), not read as a mixture.
    if (value.has("keys")) {
        value.allowOnly({"keys", "loop", "timeScaled"});
        curve.type = 1; // key-framed: clamped at both ends, or repeating with the last key's time
        curve.keyFrames.type = value.has("loop") && value.at("loop", "").boolean() ? 2 : 1;
        float last = -1e30f;
        for (const CJsonValue& key : value.at("keys", "").items(kEffectMostKeys)) {
            const std::vector<float> pair = numbersOf(key, 2, "a time and a value");
            if (pair[0] < last) {
                key.fail("keys in time order");
            }
            last = pair[0];
            curve.keyFrames.keys.emplace_back(pair[0], pair[1]);
        }
        if (curve.keyFrames.keys.empty()) {
            value.at("keys", "").fail("at least one [time, value]");
        }
        return curve;
    }
    value.allowOnly({"wave", "bias", "amplitude", "frequency", "phase", "timeScaled"});
    curve.type = 2; // a waveform
    // The stored type is the position in this list, from "constant" as 0 to "offOffOn" as 6, so
    // the order of the names is part of the written data.
    curve.waveform.type = value.at("wave", "a curve's keys or its wave")
                              .choice({"constant", "saw", "square", "sine", "triangle", "onOnOff", "offOffOn"});
    curve.waveform.bias = value.numberOr("bias", 0.0f);
    curve.waveform.amplitude = value.numberOr("amplitude", 0.0f);
    curve.waveform.frequency = value.numberOr("frequency", 0.0f);
    curve.waveform.phaseShift = value.numberOr("phase", 0.0f);
    return curve;
}

// Only the pointer is kept, so the value behind it must outlive the calls to reference() and
// take().
CEffectVariables::CEffectVariables(const CJsonValue* variables) : mNamed(variables) {
    if (mNamed && !mNamed->isObject()) {
        mNamed->fail("an object of named variables");
    }
}

int32_t CEffectVariables::reference(const CJsonValue& value, EEffectValueKind kind) {
    // Literals and definitions in place are not shared: two fields that both say 5 make two
    // entries.
    if (value.isNumber() && kind == EEffectValueKind::eFloat) {
        return add(bodyOf(2, value));
    }
    if (value.isList() && kind == EEffectValueKind::eVector) {
        return add(bodyOf(13, value));
    }
    if (value.isList() && kind == EEffectValueKind::eOrient) {
        return add(bodyOf(23, value));
    }
    // In a colour field a text that begins with "#" is always read as a colour, so a variable with
    // such a name can't be reached from there.
    if (value.isText() && kind == EEffectValueKind::eColour && value.text(255).rfind('#', 0) == 0) {
        return add(bodyOf(28, value));
    }
    if (value.isObject()) {
        return define(value, kind);
    }
    if (!value.isText()) {
        value.fail(std::string(kindName(kind)) + ": a value, a definition or the name of a variable");
    }
    const std::string name = value.text(kEffectLongestVariableName);
    if (auto found = mNamedIndex.find(name); found != mNamedIndex.end()) {
        // The first use fixes a variable's kind. The list [0, 90, 0] would suit a vector or an
        // orientation, but it is stored in radians for the latter, so one entry can't serve both.
        if (found->second.second != kind) {
            value.fail(std::string(kindName(kind)) + ", but \"" + name + "\" is " + kindName(found->second.second));
        }
        return found->second.first;
    }
    if (!mNamed || !mNamed->has(name.c_str())) {
        value.fail(std::string(kindName(kind)) + ": a variable of the source's \"variables\", not \"" + name + "\"");
    }
    // A name still being resolved has come up again. With "a" given as "b" and "b" as "a", the
    // list holds both names when "a" returns, and without this test the recursion would not end.
    if (std::find(mResolving.begin(), mResolving.end(), name) != mResolving.end()) {
        value.fail("a variable that does not stand for itself");
    }
    mResolving.push_back(name);
    // The named value may itself be a name. Then no new entry is made for the outer name: both
    // names end up with the same index.
    const int32_t index = reference(mNamed->at(name.c_str(), ""), kind);
    mResolving.pop_back();
    // Recorded only after the value is resolved, so a lookup finds finished variables only.
    mNamedIndex[name] = {index, kind};
    return index;
}

std::vector<SEffectVariableDesc> CEffectVariables::take() {
    if (mNamed) {
        // A name has an index only if a field reached it, directly or through another name, so one
        // without an index is unused and most likely misspelt somewhere.
        for (const std::string& name : mNamed->keys()) {
            if (!mNamedIndex.count(name)) {
                mNamed->at(name.c_str(), "").fail("a variable some field uses");
            }
        }
    }
    return std::move(mVariables);
}

int32_t CEffectVariables::define(const CJsonValue& definition, EEffectValueKind kind) {
    const std::vector<std::string> keys = definition.keys();
    // The keys allowed for this kind, gathered for the message should the lookup fail.
    std::string known;
    for (const SEffectVariableKind& k : kEffectVariableKinds) {
        if (k.kind == kind) {
            known += known.empty() ? std::string("\"") + k.key + "\"" : std::string(", \"") + k.key + "\"";
        }
    }
    const SEffectVariableKind* found = nullptr;
    // An object with no key or with several is ambiguous and stays unfound. So does a key of
    // another kind, such as "vector" in a float field.
    if (keys.size() == 1) {
        for (const SEffectVariableKind& k : kEffectVariableKinds) {
            if (keys[0] == k.key && k.kind == kind) {
                found = &k;
            }
        }
    }
    if (!found) {
        definition.fail(std::string(kindName(kind)) + " defined by one key of " + known);
    }
    return add(bodyOf(found->type, definition.at(found->key, "")));
}

int32_t CEffectVariables::add(SEffectVariableDesc variable) {
    // The body was read before this call, so a definition that fails adds nothing. Indices count
    // from 0 in the order of adding and stay valid because entries are only appended.
    mVariables.push_back(std::move(variable));
    return int32_t(mVariables.size() - 1);
}
