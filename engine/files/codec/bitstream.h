// The bit packer shared by the bit-level codecs. Bits are packed least significant bit first:
// the first bit put goes to bit 0 of the first byte.
#pragma once

#include <cstdint>

class CInStream;
class COutStream;

class CBitStream {
  public:
    void reset() {
        mBitCount = 0;
        mBitBuf = 0;
    }
    int bitCount() const { return mBitCount; }

    // Memory-span operations, used by the codecs' inner loops (no virtual call per byte).
    // Appends the low n bits of value (n at most 32; at most 63 bits may be held).
    void add(int n, uint32_t value);
    // Writes whole bytes while there is room; true when fewer than 8 bits remain.
    bool flushBytes(unsigned char*& out, unsigned char* outEnd);
    // Writes whole bytes, then the remaining bits as one last byte with zero high bits;
    // true when nothing remains.
    bool flushAll(unsigned char*& out, unsigned char* outEnd);
    // Loads bytes until at least n bits are held (n at most 32); false when the input ran out
    // first (what was loaded stays held).
    bool fill(int n, const unsigned char*& in, const unsigned char* inEnd);
    // The next n bits held (n at most the bit count), bit 0 first.
    uint32_t peekBits(int n) const { return static_cast<uint32_t>(mBitBuf & ((uint64_t(1) << n) - 1)); }
    void dropBits(int n) {
        mBitBuf >>= n;
        mBitCount -= n;
    }
    // All held bits at once and their replacement, for a decoder's own refill loop (bits past
    // the count are 0 both ways).
    uint64_t heldBits() const { return mBitBuf; }
    void setHeldBits(uint64_t bits, int count) {
        mBitBuf = bits;
        mBitCount = count;
    }

    // Stream operations. get returns the next n bits (n at most 32), or the input's negative
    // result when it has no byte (the bits gathered so far are kept: repeat the call later).
    // put results: 0 done; -2 the output was full but the bits are held; -1 the bits could not
    // be held (more than 31 would be pending); -3 another output error.
    int64_t get(int n, CInStream& in);
    int put(int n, unsigned int value, COutStream& out);

  private:
    // Wider than the bits ever pending between calls, so a codec can always finish the code it
    // has started before it drains the bytes.
    uint64_t mBitBuf = 0;
    int mBitCount = 0;
};

inline void CBitStream::add(int n, uint32_t value) {
    uint64_t bits = n >= 32 ? value : (value & ((uint32_t(1) << n) - 1));
    mBitBuf |= bits << mBitCount;
    mBitCount += n;
}

inline bool CBitStream::flushBytes(unsigned char*& out, unsigned char* outEnd) {
    while (mBitCount >= 8) {
        if (out == outEnd)
            return false;
        *out++ = static_cast<unsigned char>(mBitBuf);
        mBitBuf >>= 8;
        mBitCount -= 8;
    }
    return true;
}

inline bool CBitStream::flushAll(unsigned char*& out, unsigned char* outEnd) {
    if (!flushBytes(out, outEnd))
        return false;
    if (mBitCount > 0) {
        if (out == outEnd)
            return false;
        *out++ = static_cast<unsigned char>(mBitBuf);
        mBitBuf = 0;
        mBitCount = 0;
    }
    return true;
}

inline bool CBitStream::fill(int n, const unsigned char*& in, const unsigned char* inEnd) {
    if (mBitCount >= n)
        return true;
    if (inEnd - in >= 4) {
        // The same whole bytes the byte loop would take, in one load.
        const int bytes = (n - mBitCount + 7) >> 3;
        const uint32_t word =
            uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
        mBitBuf |= (uint64_t(word) & ((uint64_t(1) << (8 * bytes)) - 1)) << mBitCount;
        mBitCount += 8 * bytes;
        in += bytes;
        return true;
    }
    while (mBitCount < n) {
        if (in == inEnd)
            return false;
        mBitBuf |= uint64_t(*in++) << mBitCount;
        mBitCount += 8;
    }
    return true;
}
