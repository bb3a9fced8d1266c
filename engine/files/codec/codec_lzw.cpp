// LZW codec: dictionary, phased-in code writing and reading, compressor and decompressor.
#include "engine/files/codec/codec_lzw.h"

#include "engine/ground/diagnostics/fatal.h"

#include <array>
#include <bit>
#include <cstddef>

CLZWDictionary::CLZWDictionary() = default;

CLZWDictionary::~CLZWDictionary() {
    codecHeapFree(mEntries);
}

void CLZWDictionary::init() {
    if (!mEntries) {
        mEntries = static_cast<SLZWEntry*>(codecHeapAlloc(mMaxEntries * static_cast<int>(sizeof(SLZWEntry))));
        if (!mEntries)
            GTFO("CLZWDictionary::init - out of memory");
    }
    for (int i = 0; i < 256; i++)
        mEntries[i] = SLZWEntry{i, -1, -1, -1};
    reset();
}

void CLZWDictionary::reset() {
    // Only the single bytes survive; their child lists start empty again.
    for (int i = 0; i < 256; i++)
        mEntries[i].child = -1;
    mCount = 256;
    mBits = mInitialBits;
}

bool CLZWDictionary::add(int prefix, int value) {
    if (mCount >= mMaxEntries) {
        reset();
        return false;
    }
    if ((mCount & (mCount - 1)) == 0)
        mBits++;
    mEntries[mCount] = SLZWEntry{value, prefix, -1, -1};
    mCount++;
    return true;
}

void CLZWDictionary::writeCode(int code, CBitStream& bits) const {
    // Most significant bit first. While the code still agrees with the limit on the higher
    // bits, a 0 bit of the limit is implied and not written.
    const int limit = mCount - 1;
    uint32_t out = 0;
    int n = 0;
    bool tight = true;
    for (int i = mBits - 1; i >= 0; i--) {
        int bit = (code >> i) & 1;
        if (tight) {
            if (((limit >> i) & 1) == 0)
                continue;
            if (!bit)
                tight = false;
        }
        out |= uint32_t(bit) << n++;
    }
    bits.add(n, out);
}

namespace {
// Bit reversal of the low n bits (n at most 16): codes arrive most significant bit first.
constexpr std::array<unsigned char, 256> makeReversedBytes() {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; i++) {
        int r = 0;
        for (int b = 0; b < 8; b++)
            r |= ((i >> b) & 1) << (7 - b);
        table[static_cast<size_t>(i)] = static_cast<unsigned char>(r);
    }
    return table;
}
constexpr std::array<unsigned char, 256> kReversedByte = makeReversedBytes();

inline uint32_t reverseBits(uint32_t value, int n) {
    uint32_t r = (uint32_t(kReversedByte[value & 255]) << 8) | kReversedByte[(value >> 8) & 255];
    return r >> (16 - n);
}

// Reads a code against a limit; false (nothing consumed) when not enough bits are held.
inline bool readPhasedCode(uint32_t limit, const CBitStream& bits, int& code, int& bitsUsed) {
    // The whole code from one look at the held bits. The leading 1s of the stream follow the 1s
    // of the limit from the top; the first 0 stands in for the next 1 of the limit, at position
    // p, and the p lower bits follow in full. All 1s read means the code is the limit itself.
    const int avail = bits.bitCount();
    const uint32_t held = bits.peekBits(avail < 32 ? avail : 32);
    const int lead = std::countr_one(held); // the unheld bits are 0: never more than avail
    uint32_t rest = limit;
    int k = 0;
    for (; k < lead && rest; k++)
        rest ^= uint32_t(1) << (std::bit_width(rest) - 1);
    if (!rest) {
        code = static_cast<int>(limit);
        bitsUsed = k;
        return true;
    }
    const int p = std::bit_width(rest) - 1;
    const int used = lead + 1 + p;
    if (used > avail)
        return false;
    // A tight read never exceeds the limit, so every code names an existing entry.
    const uint32_t high = limit & ~((uint32_t(2) << p) - 1);
    code = static_cast<int>(high | reverseBits((held >> (lead + 1)) & ((uint32_t(1) << p) - 1), p));
    bitsUsed = used;
    return true;
}
} // namespace

bool CLZWDictionary::readCode(int& code, const CBitStream& bits, int& bitsUsed) const {
    return readPhasedCode(static_cast<uint32_t>(mCount - 1), bits, code, bitsUsed);
}

bool CLZWDictionary::readCodeBitByBit(int& code, const CBitStream& bits, int& bitsUsed) const {
    const int limit = mCount - 1;
    const int avail = bits.bitCount();
    const uint32_t held = bits.peekBits(avail < 32 ? avail : 32);
    int value = 0;
    int pos = 0;
    bool tight = true;
    for (int i = mBits - 1; i >= 0; i--) {
        if (tight && ((limit >> i) & 1) == 0)
            continue;
        if (pos >= avail)
            return false;
        int bit = (held >> pos++) & 1;
        value |= bit << i;
        if (!bit)
            tight = false;
    }
    code = value;
    bitsUsed = pos;
    return true;
}

// ---------------------------------------------------------------------------------------------

CLZWCompress::CLZWCompress() {
    mDict.init();
}

void CLZWCompress::start() {
    CCodec::start();
    mDict.init();
    mBits.reset();
    mPrefix = -1;
    mPrevious = -1;
    mFirstByte = -1;
    mEnded = false;
}

int CLZWCompress::findChild(int prefix, int value) const {
    const SLZWEntry* e = mDict.entries();
    for (int c = e[prefix].child; c >= 0; c = e[c].sibling) {
        if (e[c].value == value)
            return c;
    }
    return -1;
}

void CLZWCompress::emit(int code) {
    mDict.writeCode(code, mBits);
    if (mPrevious >= 0) {
        int added = mDict.count();
        if (!mDict.add(mPrevious, mFirstByte)) {
            mPrevious = -1; // dictionary restarted: both sides forget the previous code
            return;
        }
        SLZWEntry* e = mDict.entries();
        e[added].sibling = e[mPrevious].child;
        e[mPrevious].child = added;
    }
    mPrevious = code;
}

int CLZWCompress::convertSpan(SCodecSpan& io) {
    for (;;) {
        if (!mBits.flushBytes(io.out, io.outEnd))
            return kCodecOutputFull;
        if (io.in == io.inEnd)
            return kCodecDone;
        int c = *io.in & mInputMask;
        if (mPrefix < 0) {
            mPrefix = c;
            mFirstByte = c;
            io.in++;
            continue;
        }
        int child = findChild(mPrefix, c);
        if (child >= 0) {
            mPrefix = child;
            io.in++;
            continue;
        }
        emit(mPrefix);
        mPrefix = c;
        mFirstByte = c;
        io.in++;
    }
}

int CLZWCompress::endSpan(SCodecSpan& io) {
    if (!mEnded) {
        if (!mBits.flushBytes(io.out, io.outEnd))
            return kCodecOutputFull;
        if (mPrefix >= 0)
            emit(mPrefix);
        mPrefix = -1;
        mEnded = true;
    }
    return mBits.flushAll(io.out, io.outEnd) ? kCodecDone : kCodecOutputFull;
}

// ---------------------------------------------------------------------------------------------

namespace {
// The decompressor keeps each entry's string length and first byte in the fields the
// compressor uses for its child lists.
void initDecoderEntries(SLZWEntry* e) {
    for (int i = 0; i < 256; i++) {
        e[i].child = 1;
        e[i].sibling = i;
    }
}

// Writes bytes [from, to) of the string of code (its length is len) to out.
inline void writeString(const SLZWEntry* e, int code, int len, int from, int to, unsigned char* out) {
    int k = len - 1;
    int i = code;
    while (k >= to) {
        i = e[i].prefix;
        k--;
    }
    while (k >= from) {
        out[k - from] = static_cast<unsigned char>(e[i].value);
        i = e[i].prefix;
        k--;
    }
}
} // namespace

CLZWDecompress::CLZWDecompress() {
    mDict.init();
    initDecoderEntries(mDict.entries());
}

void CLZWDecompress::start() {
    CCodec::start();
    mDict.init();
    initDecoderEntries(mDict.entries());
    mBits.reset();
    mPrevious = -1;
    mCode = -1;
    mWritten = 0;
}

int CLZWDecompress::convertSpan(SCodecSpan& io) {
    SLZWEntry* e = mDict.entries();
    for (;;) {
        if (mCode >= 0) {
            int len = e[mCode].child;
            int room = static_cast<int>(io.outEnd - io.out);
            int want = len - mWritten;
            if (room < want) {
                writeString(e, mCode, len, mWritten, mWritten + room, io.out);
                io.out += room;
                mWritten += room;
                return kCodecOutputFull;
            }
            writeString(e, mCode, len, mWritten, len, io.out);
            io.out += want;
            mCode = -1;
        }
        mBits.fill(32, io.in, io.inEnd);
        int code, used;
        const bool read = mPlainReader ? mDict.readCodeBitByBit(code, mBits, used)
                                       : readPhasedCode(static_cast<uint32_t>(mDict.count() - 1), mBits, code, used);
        if (!read)
            return kCodecDone; // the partial code waits for more input
        mBits.dropBits(used);
        if (mPrevious >= 0) {
            int added = mDict.count();
            if (mDict.add(mPrevious, e[code].sibling)) {
                e[added].child = e[mPrevious].child + 1;
                e[added].sibling = e[mPrevious].sibling;
                mPrevious = code;
            } else {
                // Restarted; the string of code stays intact until the next code is read.
                initDecoderEntries(e);
                mPrevious = -1;
            }
        } else {
            mPrevious = code;
        }
        mCode = code;
        mWritten = 0;
    }
}

int CLZWDecompress::endSpan(SCodecSpan& io) {
    // Bits of an incomplete last code are padding.
    int r = convertSpan(io);
    if (r != kCodecDone)
        return r;
    mBits.reset();
    return kCodecDone;
}

bool CLZWDecompress::convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) {
    return convertBufferToBufferBounded(src, srcLength, dst, dstRoom, end,
                                        "CLZWDecompress::convertBufferToBuffer decompressed %d too many bytes");
}
