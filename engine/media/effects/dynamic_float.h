// CDynamicFloat: a number of the effects that is a constant, a key-framed curve or a periodic
// waveform of time, optionally multiplied by the time itself. The curve kinds of the effect
// variables hold one to three of them.
#pragma once

#include "engine/media/effects/keyframed_curves.h"
#include "engine/render/waveform.h"

#include <cstdint>

class CInStream;

enum EDynamicFloatType : int32_t {
    eDynamicFloat_Constant = 0,
    eDynamicFloat_KeyFramed = 1,
    eDynamicFloat_Waveform = 2, // any other type yields 0.0
};

class CDynamicFloat {
  public:
    CDynamicFloat() = default;

    // The value at t: by type, then multiplied by t when mTimeScaled is 1.
    float computeConst(float t) const;
    // Bounds for the variables' getMax and getMin: the constant, the largest and smallest key,
    // or bias ± amplitude; 0.0 for other types. Time scaling is left out.
    float getMaxValue() const;
    float getMinValue() const;
    // Version 1: time scaled, type, then the constant, the key-framed curve or the waveform
    // (nothing for other types). False when the data ends early; another version of this or
    // of the curve inside is a fatal stop.
    bool loadBinary(CInStream& stream);
    int getMemorySizeInBytes() const; // heap bytes of the keys

    int32_t mType = eDynamicFloat_Constant;
    int32_t mTimeScaled = 0; // 1: the value is multiplied by t; any other value: not
    CWaveformControl mWaveform;
    CKeyFrameControl mKeyFrames;
    float mConstant = 0.0f;
};
