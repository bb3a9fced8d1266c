// The byte scrambler (codec 7): a substitution keyed by a 24-bit linear congruential sequence.
// It hides text from a casual look, nothing more. One object continues its sequence across
// uses: start does not reset it.
#pragma once

#include "engine/files/codec/codec.h"

class CCheesyCipher : public CCodec {
  public:
    static constexpr uint32_t kMultiplier = 0x5DEECDu;
    static constexpr uint32_t kSeed = 0x2F6B1Du;

    // 0 scrambles, 1 unscrambles; any other mode stops the program.
    explicit CCheesyCipher(int mode);
    int convertSpan(SCodecSpan& io) override;

  private:
    int mMode;
    uint32_t mState = kSeed;
};
