// Burrows-Wheeler block sort (codec 3). Each block of up to 2,048 bytes becomes a record of
// big-endian words: n + 1, the n + 1 column bytes (63 in the end symbol's row), the sorted row
// of the suffix at 1 and the sorted row of the suffix at 0.
#pragma once

#include "engine/files/codec/codec.h"

class CBurrowsWheeler : public CCodec {
  public:
    static constexpr int kBlockSize = 2048;
    static constexpr unsigned char kPlaceholder = 63;

    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    void sortBlock();
    int recordLength() const { return 4 + (mBytes + 1) + 8; }
    void writeRecord(SCodecSpan& io);

    int mBlockSize = kBlockSize;
    int mBytes = 0; // bytes in the block
    unsigned char mBlock[kBlockSize];
    int32_t mIndex[kBlockSize + 1]; // suffix start positions in sorted order
    int mOutPos = -1;               // position in the record being written, -1 when none
    int32_t mRowOfOne = 0;
    int32_t mRowOfZero = 0;
};

class CUnBurrowsWheeler : public CCodec {
  public:
    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    bool buildVector();

    int mBlockSize = CBurrowsWheeler::kBlockSize;
    int mGathered = 0; // bytes of the current record gathered
    unsigned char mHeader[4];
    int32_t mLength = 0; // n + 1
    unsigned char mColumn[CBurrowsWheeler::kBlockSize + 1];
    unsigned char mRows[8];
    int32_t mCounts[257];
    int32_t mVector[CBurrowsWheeler::kBlockSize + 1];
    int mRow = 0;   // output: current row
    int mLeft = -1; // output: bytes still to write, -1 while gathering
};
