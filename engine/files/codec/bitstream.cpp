// The bit packer's stream operations.
#include "engine/files/codec/bitstream.h"

#include "engine/files/stream/stream.h"

int64_t CBitStream::get(int n, CInStream& in) {
    while (mBitCount < n) {
        int c = in.getChar();
        if (c < 0)
            return c; // the bits gathered so far stay held for the repeated call
        mBitBuf |= uint64_t(c) << mBitCount;
        mBitCount += 8;
    }
    int64_t value = peekBits(n);
    dropBits(n);
    return value;
}

int CBitStream::put(int n, unsigned int value, COutStream& out) {
    // Whole bytes still held from a refused call go first.
    while (mBitCount >= 8) {
        int r = out.putChar(static_cast<unsigned char>(mBitBuf));
        if (r == -1) {
            if (mBitCount + n > 31)
                return -1;
            add(n, value);
            return -2;
        }
        if (r < 0)
            return -3;
        dropBits(8);
    }
    add(n, value);
    while (mBitCount >= 8) {
        int r = out.putChar(static_cast<unsigned char>(mBitBuf));
        if (r == -1)
            return -2;
        if (r < 0)
            return -3;
        dropBits(8);
    }
    return 0;
}
