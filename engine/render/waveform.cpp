// Waveform controls and texture transforms (see waveform.h).
#include "engine/render/waveform.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/script/kelvo.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Evaluates periodic controls and combines six of them into a texture matrix.
// CWaveformControl::compute wraps time into a fraction of a cycle, and shape turns that fraction
// into a wave value. C2DTransform::slam derives the flags from the controllers and frame counts,
// and computeTransform consults a controller only if its flag is set, so slam has to run after a
// change to those fields. loadBinary instead keeps the flags stored in the stream. The initClass
// methods describe the control and its enumerations to the script machine.
constexpr float kPi = 3.14159265358979323846f;

// Rounding down, not toward zero, makes negative phases wrap forward: -0.25 gives 0.75.
float fraction(float p) {
    return p - std::floor(p);
}

// Takes a position within one cycle. Sine swings between -1 and 1, while the other waves stay
// between 0 and 1, so amplitude means half the swing for sine and the whole swing for the rest.
float shape(EWaveType type, float f) {
    switch (type) {
    case eWaveType_Saw:
        return f;
    case eWaveType_Square:
        // 0 for the first half of the cycle, 1 for the second.
        return std::floor(2.0f * f);
    case eWaveType_Sine:
        return std::sin(2.0f * kPi * f);
    case eWaveType_Triangle: {
        const float x = 2.0f * f;
        // Rises to 1 at mid-cycle and falls back: 0.75 doubles to 1.5 and gives 0.5.
        return x > 1.0f ? 2.0f - x : x;
    }
    case eWaveType_OnOnOff:
        // The factor 1.5 puts the step at two thirds of the cycle: 0.5 gives 1 - floor(0.75) = 1,
        // and 0.8 gives 1 - floor(1.2) = 0.
        return 1.0f - std::floor(1.5f * f);
    case eWaveType_OffOffOn:
        return std::floor(1.5f * f);
    default:
        return 0.0f;
    }
}

// The script class needs no construction or destruction of its own.
void SWaveformControl_constructor_proxy(void*) {}
void SWaveformControl_destructor_proxy(void*) {}

} // namespace

void CWaveformControl::reset() {
    *this = CWaveformControl();
}

// A sine with bias 1, amplitude 0.5, frequency 2 and phaseShift 0.25 at t = 0.5 reaches phase
// 1.25, hence fraction 0.25, sine 1 and result 1.5.
float CWaveformControl::compute(float t) const {
    switch (type) {
    case eWaveType_Saw:
    case eWaveType_Square:
    case eWaveType_Sine:
    case eWaveType_Triangle:
    case eWaveType_OnOnOff:
    case eWaveType_OffOffOn:
        return bias + amplitude * shape(type, fraction(phaseShift + t * frequency));
    default:
        return bias;
    }
}

// The stream holds the version, the type, then bias, amplitude, frequency and phaseShift, 4 bytes
// each. After a short read the floats already read are overwritten, but type keeps its old value.
bool CWaveformControl::loadBinary(CInStream& stream) {
    int32_t version = 0, kind = 0;
    if (!readLittleEndianInt(stream, &version)) {
        return false;
    }
    if (version != 1) {
        GTFO("Wrong CWaveformControl binary version");
    }
    if (!readLittleEndianInt(stream, &kind) || !readLittleEndianFloat(stream, &bias) ||
        !readLittleEndianFloat(stream, &amplitude) || !readLittleEndianFloat(stream, &frequency) ||
        !readLittleEndianFloat(stream, &phaseShift)) {
        return false;
    }
    // The number is stored without a range check; compute gives the bias alone for an unknown
    // type.
    type = EWaveType(kind);
    return true;
}

// Each of the three conditions alone removes time from the result of compute. The zero tests are
// exact, so a tiny amplitude still counts as varying.
bool CWaveformControl::isConstant() const {
    return type == eWaveType_Constant || amplitude == 0.0f || frequency == 0.0f;
}

SWaveformControl& SWaveformControl::operator=(const CWaveformControl& other) {
    type = other.type;
    bias = other.bias;
    amplitude = other.amplitude;
    frequency = other.frequency;
    phaseShift = other.phaseShift;
    return *this;
}

void SWaveformControl::copyTo(CWaveformControl& out) const {
    out.type = type;
    out.bias = bias;
    out.amplitude = amplitude;
    out.frequency = frequency;
    out.phaseShift = phaseShift;
}

// Scripts reach the fields through these byte offsets, so a change to the struct's layout has to
// agree with the compiled scripts. The enumerations are only named here;
// WaveformControlGlobals::initClass supplies their values.
void SWaveformControl::initClass() {
    KelvoVirtualMachine::exportClass("SWaveformControl", nullptr, int(sizeof(SWaveformControl)));
    KelvoVirtualMachine::exportEnum("EWaveType");
    KelvoVirtualMachine::exportEnum("E2DTransformControllerSlot");
    KelvoVirtualMachine::exportNativeFunction("SWaveformControl", "void constructor()",
                                              SWaveformControl_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("SWaveformControl", "void destructor()",
                                              SWaveformControl_destructor_proxy);
    KelvoVirtualMachine::exportMemberVariable("SWaveformControl", "EWaveType type",
                                              int(offsetof(SWaveformControl, type)));
    KelvoVirtualMachine::exportMemberVariable("SWaveformControl", "float bias", int(offsetof(SWaveformControl, bias)));
    KelvoVirtualMachine::exportMemberVariable("SWaveformControl", "float amplitude",
                                              int(offsetof(SWaveformControl, amplitude)));
    KelvoVirtualMachine::exportMemberVariable("SWaveformControl", "float frequency",
                                              int(offsetof(SWaveformControl, frequency)));
    KelvoVirtualMachine::exportMemberVariable("SWaveformControl", "float phaseShift",
                                              int(offsetof(SWaveformControl, phaseShift)));
}

// The array index is exported as the value, so both lists must stay in the order of their
// enumerations: eWaveType_Sine sits at index 3 and is 3.
void WaveformControlGlobals::initClass() {
    static const char* const kWaveTypes[] = {"eWaveType_Constant", "eWaveType_Saw",      "eWaveType_Square",
                                             "eWaveType_Sine",     "eWaveType_Triangle", "eWaveType_OnOnOff",
                                             "eWaveType_OffOffOn"};
    static const char* const kSlots[] = {"e2DTransformController_Animation", "e2DTransformController_Rotation",
                                         "e2DTransformController_UScale",    "e2DTransformController_VScale",
                                         "e2DTransformController_UTrans",    "e2DTransformController_VTrans"};
    for (int i = 0; i < int(sizeof(kWaveTypes) / sizeof(kWaveTypes[0])); ++i) {
        KelvoVirtualMachine::exportEnumValue("EWaveType", kWaveTypes[i], i);
    }
    for (int i = 0; i < int(sizeof(kSlots) / sizeof(kSlots[0])); ++i) {
        KelvoVirtualMachine::exportEnumValue("E2DTransformControllerSlot", kSlots[i], i);
    }
}

C2DTransform::C2DTransform() {
    reset();
}

// Zeroing makes every controller Constant and clears flags and keys, so computeTransform returns
// the identity. The values set afterwards are neutral: scale rests at 1, and a frequency of 1 has
// no effect while the type is Constant.
void C2DTransform::reset() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    uFrames = vFrames = 1;
    controllers[e2DTransformController_Animation].amplitude = 1.0f;
    controllers[e2DTransformController_Rotation].frequency = 1.0f;
    controllers[e2DTransformController_UScale].bias = 1.0f;
    controllers[e2DTransformController_UScale].frequency = 1.0f;
    controllers[e2DTransformController_VScale].bias = 1.0f;
    controllers[e2DTransformController_VScale].frequency = 1.0f;
    controllers[e2DTransformController_UTrans].frequency = 1.0f;
    controllers[e2DTransformController_VTrans].frequency = 1.0f;
}

// Order in the stream: version, flags, the six controllers, both frame counts, the key count and
// the keys. A false return leaves the object partly overwritten. Frame counts are stored as read;
// slam raises them to at least 1, which computeTransform relies on when it divides by them.
bool C2DTransform::loadBinary(CInStream& stream) {
    int32_t version = 0;
    if (!readLittleEndianInt(stream, &version)) {
        return false;
    }
    if (version != 1) {
        GTFO("Invalid C2DTransform version %d", version);
    }
    if (!readLittleEndianInt(stream, &flags)) {
        return false;
    }
    for (CWaveformControl& c : controllers) {
        if (!c.loadBinary(stream)) {
            return false;
        }
    }
    int32_t count = 0;
    if (!readLittleEndianInt(stream, &uFrames) || !readLittleEndianInt(stream, &vFrames) ||
        !readLittleEndianInt(stream, &count)) {
        return false;
    }
    // The key array is fixed; a larger count would read past it.
    if (count < 0 || count > kMaxKeys) {
        GTFO("C2DTransform::loadBinary - Invalid key count %d (at most %d)", count, kMaxKeys);
    }
    keyCount = count;
    for (int i = 0; i < keyCount; ++i) {
        if (!readLittleEndianInt(stream, &keys[i].frame) || !readLittleEndianFloat(stream, &keys[i].time)) {
            return false;
        }
    }
    return true;
}

void C2DTransform::slam() {
    if (uFrames < 1) {
        debugPrintf("WARNING: Transform has invalid number of U frames\n");
        uFrames = 1;
    }
    if (vFrames < 1) {
        debugPrintf("WARNING: Transform has invalid number of V frames\n");
        vFrames = 1;
    }
    // The flags are rebuilt from nothing, so values loaded from a stream do not survive this call.
    flags = 0;
    CWaveformControl& animation = controllers[e2DTransformController_Animation];
    // With bias 0 and amplitude 1, a 0-to-1 wave sweeps the whole sheet of frames.
    animation.bias = 0.0f;
    animation.amplitude = 1.0f;

    if (uFrames > 1 || vFrames > 1) {
        flags |= kFlagAnimation;
        if (keyCount > 0) {
            // A single key shows the same frame at every time, so only two or more keys make the
            // transform vary.
            if (keyCount >= 2) {
                flags |= kFlagTimeVarying;
            }
            const float last = keys[keyCount - 1].time;
            // One cycle is made to last until the final key ends: a last time of 2 gives 0.5
            // cycles per second. A last time of zero or less gives frequency 0, avoiding the
            // division.
            animation.frequency = last > 0.0f ? 1.0f / last : 0.0f;
        } else if (!animation.isConstant()) {
            flags |= kFlagTimeVarying;
        }
    }
    const CWaveformControl& rotation = controllers[e2DTransformController_Rotation];
    if (!(rotation.bias == 0.0f && rotation.isConstant())) {
        flags |= kFlagRotation;
        if (!rotation.isConstant()) {
            flags |= kFlagTimeVarying;
        }
    }
    // Scale and translation act on both axes together.
    struct SPair {
        // The identity is the bias at which the pair changes nothing: 1 for scale, 0 for
        // translation.
        E2DTransformControllerSlot a, b;
        float identity;
        int32_t flag;
    };
    static const SPair kPairs[] = {
        {e2DTransformController_UScale, e2DTransformController_VScale, 1.0f, kFlagScale},
        {e2DTransformController_UTrans, e2DTransformController_VTrans, 0.0f, kFlagTranslation},
    };
    for (const SPair& p : kPairs) {
        const CWaveformControl &a = controllers[p.a], &b = controllers[p.b];
        const bool bothConstant = a.isConstant() && b.isConstant();
        // One axis away from its identity is enough to flag both: constant scales of 2 and 1 set
        // kFlagScale but not kFlagTimeVarying.
        if (!(a.bias == p.identity && b.bias == p.identity && bothConstant)) {
            flags |= p.flag;
            if (!bothConstant) {
                flags |= kFlagTimeVarying;
            }
        }
    }
}

// Writes eight floats; m[2] and m[6] stay 0. The coordinates are rotated first and then scaled,
// which is why each scale multiplies a whole row.
void C2DTransform::computeTransform(float t, float* m) const {
    m[0] = 1.0f, m[1] = 0.0f, m[2] = 0.0f, m[3] = 0.0f;
    m[4] = 0.0f, m[5] = 1.0f, m[6] = 0.0f, m[7] = 0.0f;
    if (flags & kFlagRotation) {
        // The rotation controller works in degrees.
        const float a = (kPi / 180.0f) * controllers[e2DTransformController_Rotation].compute(t);
        m[0] = std::cos(a);
        m[1] = -std::sin(a);
        m[4] = std::sin(a);
        m[5] = std::cos(a);
    }
    if (flags & kFlagScale) {
        const float su = controllers[e2DTransformController_UScale].compute(t);
        const float sv = controllers[e2DTransformController_VScale].compute(t);
        m[0] *= su;
        m[1] *= su;
        m[4] *= sv;
        m[5] *= sv;
    }
    // Rotation and scale act about the texture centre.
    m[3] = -0.5f * (m[0] + m[1]);
    m[7] = -0.5f * (m[4] + m[5]);
    const bool translate = (flags & kFlagTranslation) != 0;
    const float du = translate ? controllers[e2DTransformController_UTrans].compute(t) : 0.0f;
    const float dv = translate ? controllers[e2DTransformController_VTrans].compute(t) : 0.0f;
    // Adding 0.5 moves the centre back after the step above brought it to the origin. With both
    // scales 2 and no rotation, m[3] goes from -1 to -0.5, so u = 0.5 stays at 0.5.
    if (!(flags & kFlagAnimation)) {
        m[3] += 0.5f + du;
        m[7] += 0.5f + dv;
        return;
    }
    const float fu = 1.0f / float(uFrames), fv = 1.0f / float(vFrames);
    // Shrinks the result to one cell of the sheet; the offsets shrink too because they were worked
    // out for the full texture.
    m[0] *= fu, m[1] *= fu, m[3] *= fu;
    m[4] *= fv, m[5] *= fv, m[7] *= fv;
    const CWaveformControl& animation = controllers[e2DTransformController_Animation];
    int frame;
    if (keyCount > 0) {
        // Turns the cycle fraction back into key time. With the frequency from slam and no phase
        // shift, this is t wrapped at the last key's time.
        const float s = fraction(animation.phaseShift + t * animation.frequency) * keys[keyCount - 1].time;
        frame = keys[keyCount - 1].frame;
        for (int i = 0; i < keyCount; ++i) {
            // Times mark where keys end, so the first later one wins. With frame 3 ending at 0.5
            // and frame 5 ending at 2, s = 0.4 shows frame 3 and s = 0.5 shows frame 5. If no key
            // ends later than s, the last frame set above remains.
            if (keys[i].time > s) {
                frame = keys[i].frame;
                break;
            }
        }
    } else {
        frame = int(std::floor(animation.compute(t) * float(uFrames) * float(vFrames)));
    }
    // Frames run along the rows. On a sheet of 4 by 2, a wave value of 0.6 gives floor(4.8) =
    // frame 4, which is column 0 of row 1.
    const int column = frame % uFrames, row = frame / uFrames;
    // Aims at the centre of the cell: column 0 of 4 adds 0.25 * 0.5 = 0.125. Translation is scaled
    // as well, so a du of 1 moves by one cell, not the whole sheet.
    m[3] += fu * (0.5f + float(column)) + fu * du;
    m[7] += fv * (0.5f + float(row)) + fv * dv;
}

// Compares what affects the result: a Constant controller's amplitude, frequency and phase are
// ignored, as are keys beyond keyCount. Since flags count too, a transform changed but not yet put
// through slam can differ from one that was.
bool C2DTransform::operator==(const C2DTransform& other) const {
    for (int i = 0; i < kControllers; ++i) {
        const CWaveformControl &a = controllers[i], &b = other.controllers[i];
        if (a.type != b.type || a.bias != b.bias) {
            return false;
        }
        if (a.type != eWaveType_Constant &&
            (a.amplitude != b.amplitude || a.frequency != b.frequency || a.phaseShift != b.phaseShift)) {
            return false;
        }
    }
    if (keyCount != other.keyCount) {
        return false;
    }
    for (int i = 0; i < keyCount && i < kMaxKeys; ++i) {
        if (keys[i].frame != other.keys[i].frame || keys[i].time != other.keys[i].time) {
            return false;
        }
    }
    return flags == other.flags && uFrames == other.uFrames && vFrames == other.vFrames;
}
