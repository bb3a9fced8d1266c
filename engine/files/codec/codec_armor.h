// ASCII armour (codec 5): 6 bits per printable character from an alphabet without the easily
// confused letters I, O and l, so armoured data survives being typed or wrapped.
#pragma once

#include "engine/files/codec/bitstream.h"
#include "engine/files/codec/codec.h"

extern const char armorTable[65];

class CAsciiArmor : public CCodec {
  public:
    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    CBitStream mBits;
};

class CAsciiUnarmor : public CCodec {
  public:
    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    CBitStream mBits;
};
