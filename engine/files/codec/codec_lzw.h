// LZW with variable-width, phased-in codes (codec 1, compression type 1). Codes grow from 8 to
// 13 bits with the dictionary; a full dictionary (8,192 entries) starts again from the single
// bytes on both sides. No length or end marker is written: the decoder stops with its input.
#pragma once

#include "engine/files/codec/bitstream.h"
#include "engine/files/codec/codec.h"
#include "engine/files/codec/codec_heap.h"

#include <cstddef>

// The compressor's entry.
struct SLZWEntry {
    int32_t value;   // last byte of the entry's string
    int32_t prefix;  // entry of the string without its last byte, -1 for a single byte
    int32_t child;   // first child, -1 when none
    int32_t sibling; // next sibling, -1 when none
};

constexpr int kLZWMaxEntries = 8192;

// The decompressor's entries, in the same table as two arrays of kLZWMaxEntries words: a
// string is kept in chunks of eight bytes, so that writing it takes one step per chunk instead
// of one per byte. Its last chunk (one to eight bytes) is the entry's tail word, right-aligned:
// the string's last byte in the top byte, zeros below the chunk. The chunks before it are the
// string of the prefix entry, whose length is a multiple of eight. The info word holds the
// rest: bits 0-15 the string's length - 1, 16-23 its first byte, 32-47 the prefix (0 when the
// string has one chunk).
struct SLZWStrings {
    uint64_t* words; // the tails, then the infos: one base for both

    uint64_t& tail(uint32_t entry) const { return words[entry]; }
    uint64_t& info(uint32_t entry) const { return words[kLZWMaxEntries + entry]; }
    static uint64_t makeInfo(uint32_t last, uint32_t first, uint32_t prefix) {
        return uint64_t(last) | (uint64_t(first) << 16) | (uint64_t(prefix) << 32);
    }
    static uint32_t last(uint64_t info) { return static_cast<uint32_t>(info & 0xFFFF); }
    static uint32_t first(uint64_t info) { return static_cast<uint32_t>((info >> 16) & 0xFF); }
    static uint32_t prefix(uint64_t info) { return static_cast<uint32_t>(info >> 32); }
    // Makes entry added the string of entry prev followed by byte: the byte joins prev's last
    // chunk, or starts a chunk of its own after a full one.
    void append(uint32_t added, uint32_t prev, uint32_t byte) const;
};

// What the code width and the phased-in codes depend on: the entry count and, so that a code
// can be read in one step, the set bits of the limit (count - 1).
struct SLZWCodeSpace {
    uint32_t count = 256;   // the single bytes
    uint32_t limitOnes = 8; // set bits of the limit
    // For each set bit of the limit, highest first, its position + 1: the code bits from there
    // down, which a 0 read in its place leaves to follow in full.
    uint8_t limitTail[16] = {8, 7, 6, 5, 4, 3, 2, 1};

    void restart() { *this = SLZWCodeSpace(); }
    // One more entry (count below the maximum).
    void grow();
    // The code width: it grows by one when an entry is added at a power-of-two count, so it is
    // always the width of the limit (8 at 256 entries, 9 from 257 to 512, ...).
    int bits() const;
    // Reads a code from held, the next avail bits of the stream (bit 0 first, below 64 bits,
    // the bits past them 0); false when not all of its bits are held.
    bool read(uint64_t held, int avail, uint32_t& code, int& used) const;
};

class CLZWDictionary {
  public:
    static constexpr int kMaxEntries = kLZWMaxEntries;
    static constexpr int kInitialBits = 8;

    CLZWDictionary();
    ~CLZWDictionary();
    CLZWDictionary(const CLZWDictionary&) = delete;
    CLZWDictionary& operator=(const CLZWDictionary&) = delete;

    // Takes the entry table from the code heap (a fatal stop when it is full) and starts it as
    // the compressor's: the single bytes, without children.
    void init();
    // The same table started as the decompressor's strings: the single bytes.
    void initStrings();
    // Back to the single bytes: count 256, width 8 (the compressor's child lists start empty).
    void reset();
    // Adds the compressor's entry (prefix, value); false when the dictionary was full and has
    // been reset instead.
    bool add(int prefix, int value);
    // Adds the decompressor's entry: the string of prefix followed by byte; false when full and
    // reset instead.
    bool addString(int prefix, int byte);
    // Writes a code with the current width against the limit count - 1.
    void writeCode(int code, CBitStream& bits) const;
    // Reads a code; false (nothing consumed from the held bits) when not enough bits are held.
    bool readCode(int& code, const CBitStream& bits, int& bitsUsed) const;
    // The same, one bit at a time: the plain reader that readCode is held to in the tests.
    bool readCodeBitByBit(int& code, const CBitStream& bits, int& bitsUsed) const;

    int count() const { return static_cast<int>(mSpace.count); }
    int bits() const { return mSpace.bits(); }
    SLZWEntry* entries() const { return static_cast<SLZWEntry*>(mTable); }
    SLZWStrings strings() const;
    // The decompressor's fast loop works on a copy and gives it back.
    const SLZWCodeSpace& codeSpace() const { return mSpace; }
    void setCodeSpace(const SLZWCodeSpace& space) { mSpace = space; }

  private:
    void allocate();

    int mMaxEntries = kMaxEntries;
    SLZWCodeSpace mSpace;
    bool mStrings = false;  // the table holds the decompressor's strings
    void* mTable = nullptr; // kMaxEntries entries of 16 bytes, of one kind or the other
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
    // Tests: every code is read with the plain reader and its string written byte by byte,
    // without the fast loop, so that both paths' output can be compared.
    void setPlainPath(bool plain) { mPlainPath = plain; }

  private:
    // Decodes codes while whole codes are in the input and whole strings fit the output.
    void decodeFast(SCodecSpan& io, const unsigned char* outStart);

    CLZWDictionary mDict;
    CBitStream mBits;
    bool mPlainPath = false;
    int mPrevious = -1; // previous code
    int mCode = -1;     // code whose string is being written
    int mWritten = 0;   // bytes of that string already written
};
