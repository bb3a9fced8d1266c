// Fibonacci coding (codec 8, compression type 5): each byte v is coded as v + 1 in its
// Zeckendorf representation, smallest number first, closed by an extra 1 bit so that every
// code ends in two consecutive 1 bits.
#pragma once

#include "engine/files/codec/bitstream.h"
#include "engine/files/codec/codec.h"

extern const int fibonacciNums[12];

class CFiboCompress : public CCodec {
  public:
    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    CBitStream mBits;
};

class CFiboDecompress : public CCodec {
  public:
    void start() override;
    bool convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    CBitStream mBits;
    uint32_t mCode = 0; // bits gathered for the current code, first at bit 0
    int mCodeBits = 0;  // their count
    int mPending = -1;  // decoded byte the output refused
};
