// LZW with variable-width, phased-in codes (codec 1, compression type 1). Codes grow from 8 to
// 13 bits with the dictionary; a full dictionary (8,192 entries) starts again from the single
// bytes on both sides. No length or end marker is written: the decoder stops with its input.
#pragma once

#include "engine/files/codec/bitstream.h"
#include "engine/files/codec/codec.h"
#include "engine/files/codec/codec_heap.h"

struct SLZWEntry {
    int32_t value;   // last byte of the entry's string
    int32_t prefix;  // entry of the string without its last byte, -1 for a single byte
    int32_t child;   // compressor: first child; decompressor: string length
    int32_t sibling; // compressor: next sibling; decompressor: first byte of the string
};

class CLZWDictionary {
  public:
    static constexpr int kMaxEntries = 8192;
    static constexpr int kInitialBits = 8;

    CLZWDictionary();
    ~CLZWDictionary();
    CLZWDictionary(const CLZWDictionary&) = delete;
    CLZWDictionary& operator=(const CLZWDictionary&) = delete;

    // Takes the entry array from the code heap (a fatal stop when it is full).
    void init();
    void reset();
    // Adds (prefix, value); false when the dictionary was full and has been reset instead.
    bool add(int prefix, int value);
    // Writes a code with the current width against the limit count - 1.
    void writeCode(int code, CBitStream& bits) const;
    // Reads a code; false (nothing consumed from the held bits) when not enough bits are held.
    bool readCode(int& code, const CBitStream& bits, int& bitsUsed) const;
    // The same, one bit at a time: the plain reader that readCode is held to in the tests.
    bool readCodeBitByBit(int& code, const CBitStream& bits, int& bitsUsed) const;

    int count() const { return mCount; }
    int bits() const { return mBits; }
    SLZWEntry* entries() const { return mEntries; }

  private:
    int mMaxEntries = kMaxEntries;
    int mInitialBits = kInitialBits;
    int mBits = kInitialBits;
    int mCount = 256;
    SLZWEntry* mEntries = nullptr;
};

class CLZWCompress : public CCodec {
  public:
    CLZWCompress();
    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    int findChild(int prefix, int value) const;
    void emit(int code);

    CLZWDictionary mDict;
    CBitStream mBits;
    int mInputMask = 255;
    int mPrefix = -1;    // current prefix code
    int mPrevious = -1;  // previously emitted code
    int mFirstByte = -1; // first byte of the string being emitted
    bool mEnded = false;
};

class CLZWDecompress : public CCodec {
  public:
    CLZWDecompress();
    void start() override;
    bool convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;
    // Tests: codes are read with the plain reader, so that both readers' output can be compared.
    void setPlainReader(bool plain) { mPlainReader = plain; }

  private:
    CLZWDictionary mDict;
    CBitStream mBits;
    bool mPlainReader = false;
    int mPrevious = -1; // previous code
    int mCode = -1;     // code whose string is being written
    int mWritten = 0;   // bytes of that string already written
};
