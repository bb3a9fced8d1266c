// The colour kinds of effect variables, unsigned 32-bit ARGB.
#pragma once

#include "engine/media/effects/effect_variable.h"
#include "engine/media/effects/keyframed_curves.h"

class CColorConstant : public CColorBase {
  public:
    explicit CColorConstant(uint32_t value = 0xFFFFFFFFu) : CColorBase(eFlarionVariable_ColorConstant), mValue(value) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // u32 colour
    uint32_t get(float t, CEffectInstance* instance) const override;

    uint32_t mValue;
};

// The curve's colour at t, each channel clamped to [0, 1] and packed as the integer part of
// 255 × channel. A curve that yields no colour (no keys, or type 0) gives opaque white.
class CColorConstantCurve : public CColorBase {
  public:
    CColorConstantCurve() : CColorBase(eFlarionVariable_ColorConstantCurve) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // colour curve
    uint32_t get(float t, CEffectInstance* instance) const override;

    CKeyFramedARGB mCurve;
};

// The instance's value; 0xFFFFFFFF when the instance has no slot for it.
class CColorCodeInput : public CColorBase {
  public:
    CColorCodeInput() : CColorBase(eFlarionVariable_ColorCodeInput) {}
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // name, u32 default colour
    uint32_t get(float t, CEffectInstance* instance) const override;
    // Stores the instance's value; nothing when the instance has no slot for this input.
    void setValue(unsigned argb, CEffectInstance* instance) const;

    uint32_t mDefault = 0xFFFFFFFFu;
};

// The four channels, each clamped to [0, 1], packed as ARGB.
uint32_t packFlarionColor(const CKeyFramedARGB::SColor& colour);
