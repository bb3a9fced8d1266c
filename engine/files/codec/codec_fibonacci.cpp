// Fibonacci coder and decoder.
#include "engine/files/codec/codec_fibonacci.h"

const int fibonacciNums[12] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233};

namespace {
struct SFiboCode {
    uint16_t bits;
    uint8_t length;
};

// Codes of all 256 byte values, built once.
struct SFiboTable {
    SFiboCode codes[256];
    SFiboTable() {
        for (int v = 0; v < 256; v++) {
            int n = v + 1;
            uint32_t bits = 0;
            int top = -1;
            for (int i = 11; i >= 0; i--) {
                if (fibonacciNums[i] <= n) {
                    n -= fibonacciNums[i];
                    bits |= 1u << i;
                    if (top < 0)
                        top = i;
                }
            }
            bits |= 1u << (top + 1);
            codes[v] = SFiboCode{static_cast<uint16_t>(bits), static_cast<uint8_t>(top + 2)};
        }
    }
};

const SFiboTable& fiboTable() {
    static const SFiboTable table;
    return table;
}

// Sums of the numbers marked by 8 bits starting at number 0 and at number 8, for decoding a
// whole code at once.
struct SFiboSums {
    uint16_t low[256];
    uint16_t high[16];
    SFiboSums() {
        for (int b = 0; b < 256; b++) {
            int sum = 0;
            for (int i = 0; i < 8; i++)
                sum += (b >> i) & 1 ? fibonacciNums[i] : 0;
            low[b] = static_cast<uint16_t>(sum);
        }
        for (int b = 0; b < 16; b++) {
            int sum = 0;
            for (int i = 0; i < 4; i++)
                sum += (b >> i) & 1 ? fibonacciNums[8 + i] : 0;
            high[b] = static_cast<uint16_t>(sum);
        }
    }
};

const SFiboSums& fiboSums() {
    static const SFiboSums sums;
    return sums;
}
} // namespace

void CFiboCompress::start() {
    CCodec::start();
    mBits.reset();
}

int CFiboCompress::convertSpan(SCodecSpan& io) {
    const SFiboCode* codes = fiboTable().codes;
    for (;;) {
        if (!mBits.flushBytes(io.out, io.outEnd))
            return kCodecOutputFull;
        if (io.in == io.inEnd)
            return kCodecDone;
        // Several codes fit the bit buffer before it has to be drained.
        while (io.in != io.inEnd && mBits.bitCount() <= 64 - 14) {
            const SFiboCode& c = codes[*io.in++];
            mBits.add(c.length, c.bits);
        }
    }
}

int CFiboCompress::endSpan(SCodecSpan& io) {
    return mBits.flushAll(io.out, io.outEnd) ? kCodecDone : kCodecOutputFull;
}

// ---------------------------------------------------------------------------------------------

void CFiboDecompress::start() {
    CCodec::start();
    mBits.reset();
    mCode = 0;
    mCodeBits = 0;
    mPending = -1;
}

int CFiboDecompress::convertSpan(SCodecSpan& io) {
    for (;;) {
        if (mPending >= 0) {
            if (io.out == io.outEnd)
                return kCodecOutputFull;
            *io.out++ = static_cast<unsigned char>(mPending);
            mPending = -1;
        }
        // Fast path: with a whole longest code held, find the terminator at once.
        if (mCodeBits == 0) {
            mBits.fill(32, io.in, io.inEnd);
            if (mBits.bitCount() >= 13) {
                const SFiboSums& sums = fiboSums();
                while (mBits.bitCount() >= 13 && io.out != io.outEnd) {
                    uint32_t window = mBits.peekBits(13);
                    uint32_t pairs = window & (window >> 1);
                    if (!pairs)
                        return kCodecFailed;         // thirteen bits without "11": past the twelve numbers
                    int last = __builtin_ctz(pairs); // the last number's bit; the terminator follows
                    uint32_t numbers = window & ((2u << last) - 1);
                    int sum = sums.low[numbers & 255] + sums.high[numbers >> 8];
                    if (sum - 1 > 255)
                        return kCodecFailed;
                    mBits.dropBits(last + 2);
                    *io.out++ = static_cast<unsigned char>(sum - 1);
                    if (mBits.bitCount() < 13)
                        mBits.fill(32, io.in, io.inEnd);
                }
                // With the output full the bit-wise path below decodes one code into the
                // pending byte and reports it.
            }
        }
        // Gather bits until the last two are both 1.
        for (;;) {
            if (mBits.bitCount() == 0 && !mBits.fill(1, io.in, io.inEnd))
                return kCodecDone;
            uint32_t bit = mBits.peekBits(1);
            mBits.dropBits(1);
            mCode |= bit << mCodeBits;
            mCodeBits++;
            if (bit && mCodeBits >= 2 && ((mCode >> (mCodeBits - 2)) & 1))
                break;
            // Twelve numbers and the terminator at most: a longer run is a corrupt stream,
            // not an index past the table.
            if (mCodeBits >= 13)
                return kCodecFailed;
        }
        int sum = 0;
        for (int i = 0; i < mCodeBits - 1; i++) {
            if ((mCode >> i) & 1)
                sum += fibonacciNums[i];
        }
        mCode = 0;
        mCodeBits = 0;
        if (sum - 1 > 255)
            return kCodecFailed;
        if (io.out == io.outEnd) {
            mPending = sum - 1;
            return kCodecOutputFull;
        }
        *io.out++ = static_cast<unsigned char>(sum - 1);
    }
}

int CFiboDecompress::endSpan(SCodecSpan& io) {
    int r = convertSpan(io);
    if (r != kCodecDone)
        return r;
    // The zero padding of the last byte never completes a code.
    mBits.reset();
    mCode = 0;
    mCodeBits = 0;
    return kCodecDone;
}

bool CFiboDecompress::convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) {
    return convertBufferToBufferBounded(src, srcLength, dst, dstRoom, end,
                                        "CFiboDecompress::convertBufferToBuffer decompressed %d too many bytes");
}
