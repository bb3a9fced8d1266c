// Waveform controls, small periodic functions of time, and the texture transform built from six
// of them that scrolls, rotates, scales and flip-book-animates a material's texture coordinates.
// SWaveformControl is the script's view of a waveform control: the same five 32-bit fields.
#pragma once

#include <cstdint>

class CInStream;

enum EWaveType : int32_t {
    eWaveType_Constant = 0, // the bias alone; so is any unknown type
    eWaveType_Saw = 1,
    eWaveType_Square = 2,
    eWaveType_Sine = 3,
    eWaveType_Triangle = 4,
    eWaveType_OnOnOff = 5,
    eWaveType_OffOffOn = 6,
};

enum E2DTransformControllerSlot : int32_t {
    e2DTransformController_Animation = 0,
    e2DTransformController_Rotation = 1,
    e2DTransformController_UScale = 2,
    e2DTransformController_VScale = 3,
    e2DTransformController_UTrans = 4,
    e2DTransformController_VTrans = 5,
};

class CWaveformControl {
  public:
    EWaveType type = eWaveType_Constant;
    float bias = 0.0f;
    float amplitude = 0.0f;
    float frequency = 0.0f;  // cycles per second
    float phaseShift = 0.0f; // cycles

    void reset();
    // bias + amplitude * shape(fraction of phaseShift + t * frequency).
    float compute(float t) const;
    // False on a short read; a version other than 1 is a fatal stop.
    bool loadBinary(CInStream& stream);
    // Constant over time: no wave, no amplitude or no frequency.
    bool isConstant() const;
};

struct SWaveformControl {
    EWaveType type;
    float bias;
    float amplitude;
    float frequency;
    float phaseShift;

    SWaveformControl& operator=(const CWaveformControl& other);
    void copyTo(CWaveformControl& out) const;
    // Exports the script class, its enumerations, members and its empty constructor and
    // destructor.
    static void initClass();
};
static_assert(sizeof(SWaveformControl) == 20, "the compiled scripts lay the class out in 20 bytes");

class WaveformControlGlobals {
  public:
    // Exports the values of EWaveType and E2DTransformControllerSlot.
    static void initClass();
};

struct S2DTransformKey {
    int32_t frame;
    float time; // when the key ends, ascending
};

class C2DTransform {
  public:
    enum : int32_t {
        kFlagRotation = 0x1,
        kFlagTranslation = 0x2,
        kFlagAnimation = 0x4,
        kFlagScale = 0x8,
        kFlagTimeVarying = 0x10,
    };
    static constexpr int kMaxKeys = 16;
    static constexpr int kControllers = 6;

    int32_t flags;
    CWaveformControl controllers[kControllers]; // by E2DTransformControllerSlot
    int32_t uFrames, vFrames;                   // flip-book columns and rows
    int32_t keyCount;
    S2DTransformKey keys[kMaxKeys];

    C2DTransform();
    void reset();
    // Reads the binary form (version 1). False on a short read; a wrong version or more keys
    // than the array holds is a fatal stop. The flags are taken as stored.
    bool loadBinary(CInStream& stream);
    // Repairs frame counts below 1 and derives the flags and the animation controller.
    void slam();
    // The 2 x 4 texture matrix at time t: (u, v) -> (m0 u + m1 v + m3, m4 u + m5 v + m7).
    void computeTransform(float t, float* matrix) const;
    bool operator==(const C2DTransform& other) const;
    bool operator!=(const C2DTransform& other) const { return !(*this == other); }
};
