// The colour kinds of effect variables (see color_variables.h).
#include "engine/media/effects/color_variables.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"

namespace {

// Clamped first: 1.5 would carry into the next channel and a negative channel has no
// unsigned value. NaN becomes 0.
uint32_t channelByte(float c) {
    if (!(c > 0.0f)) {
        return 0;
    }
    if (c >= 1.0f) {
        return 255;
    }
    // The cast truncates, so 0.5 gives 127, and values just under 1 give 254.
    return uint32_t(255.0f * c);
}

bool readColour(CInStream& stream, uint32_t* out) {
    int32_t word = 0;
    // Read as signed and converted bit for bit. On failure the target keeps its earlier value.
    if (!readLittleEndianInt(stream, &word)) {
        return false;
    }
    *out = uint32_t(word);
    return true;
}

} // namespace

uint32_t packFlarionColor(const CKeyFramedARGB::SColor& c) {
    // Alpha takes the top byte and blue the lowest: alpha 1, red 0.5, green 0, blue 1 pack to
    // 0xFF7F00FF.
    return channelByte(c.mA) << 24 | channelByte(c.mR) << 16 | channelByte(c.mG) << 8 | channelByte(c.mB);
}

int CColorConstant::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CColorConstant::loadBinary(CInStream& stream) {
    return readColour(stream, &mValue);
}
uint32_t CColorConstant::get(float, CEffectInstance*) const {
    return mValue;
}

int CColorConstantCurve::getMemorySizeInBytes() const {
    // Counts the key slots allocated, not just those in use, on top of the object itself.
    return int(sizeof(*this)) + mCurve.mKeys.mAllocated * int(sizeof(CKeyFramedARGB::SKeyFrame));
}
bool CColorConstantCurve::loadBinary(CInStream& stream) {
    return mCurve.loadBinary(stream);
}
uint32_t CColorConstantCurve::get(float t, CEffectInstance*) const {
    // A curve that writes no colour leaves opaque white.
    CKeyFramedARGB::SColor c = {1.0f, 1.0f, 1.0f, 1.0f};
    mCurve.compute(t, &c);
    return packFlarionColor(c);
}

int CColorCodeInput::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
bool CColorCodeInput::loadBinary(CInStream& stream) {
    // The name comes first in the stream; if it fails, the colour is not read and mDefault stays
    // as it was.
    return readEffectName(stream, &mName) && readColour(stream, &mDefault);
}
uint32_t CColorCodeInput::get(float, CEffectInstance* instance) const {
    // Without an instance the result is opaque white, not mDefault.
    return instance ? instance->getCodeInputValue(this) : 0xFFFFFFFFu;
}
// Can be const because the value is stored in the instance under this variable as key, so the
// variable itself does not change. A null instance is ignored.
void CColorCodeInput::setValue(unsigned argb, CEffectInstance* instance) const {
    if (instance) {
        instance->setCodeInputValue(this, argb);
    }
}
