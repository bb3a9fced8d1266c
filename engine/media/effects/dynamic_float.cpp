// The effects' dynamic floats (see dynamic_float.h).
#include "engine/media/effects/dynamic_float.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/fatal.h"

// Evaluates, bounds and loads a number whose source is chosen by mType. loadBinary stores the type
// and then fills just the member that type uses, and computeConst and the two bounds switch on the
// same field. Time scaling comes last, so a constant 3 with mTimeScaled 1 gives 6 at t = 2.
float CDynamicFloat::computeConst(float t) const {
    float value = 0.0f;
    switch (mType) {
    case eDynamicFloat_Constant:
        value = mConstant;
        break;
    case eDynamicFloat_KeyFramed:
        value = mKeyFrames.compute(t);
        break;
    case eDynamicFloat_Waveform:
        value = mWaveform.compute(t);
        break;
    default:
        return 0.0f;
    }
    return mTimeScaled == 1 ? value * t : value;
}

// A time-scaled value can leave these bounds: a constant 2 reaches 6 at t = 3, yet 2 is returned.
float CDynamicFloat::getMaxValue() const {
    switch (mType) {
    case eDynamicFloat_Constant:
        return mConstant;
    case eDynamicFloat_KeyFramed:
        return mKeyFrames.getMaxValue();
    case eDynamicFloat_Waveform:
        return mWaveform.bias + mWaveform.amplitude;
    default:
        return 0.0f;
    }
}

float CDynamicFloat::getMinValue() const {
    switch (mType) {
    case eDynamicFloat_Constant:
        return mConstant;
    case eDynamicFloat_KeyFramed:
        return mKeyFrames.getMinValue();
    case eDynamicFloat_Waveform:
        return mWaveform.bias - mWaveform.amplitude;
    default:
        return 0.0f;
    }
}

bool CDynamicFloat::loadBinary(CInStream& stream) {
    int32_t version = 0;
    if (!readLittleEndianInt(stream, &version)) {
        return false;
    }
    if (version != 1) {
        GTFO("Wrong CDynamicFloat binary version");
    }
    if (!readLittleEndianInt(stream, &mTimeScaled) || !readLittleEndianInt(stream, &mType)) {
        return false;
    }
    switch (mType) {
    case eDynamicFloat_Constant:
        return readLittleEndianFloat(stream, &mConstant);
    case eDynamicFloat_KeyFramed:
        return mKeyFrames.loadBinary(stream);
    case eDynamicFloat_Waveform:
        return mWaveform.loadBinary(stream);
    // Another type has no body, so nothing more is consumed and the next reader starts right after
    // the type word.
    default:
        return true;
    }
}

// The object's own bytes are not included.
int CDynamicFloat::getMemorySizeInBytes() const {
    return mKeyFrames.getMemorySizeInBytes();
}
