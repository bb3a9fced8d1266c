// LZW codec: dictionary, phased-in code writing and reading, compressor and decompressor.
#include "engine/files/codec/codec_lzw.h"

#include "engine/runtime/diagnostics/fatal.h"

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

bool CLZWDictionary::readCode(int& code, const CBitStream& bits, int& bitsUsed) const {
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
    // A tight read never exceeds the limit, so every code names an existing entry.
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
        if (!mDict.readCode(code, mBits, used))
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
