// LZW codec: dictionary, phased-in code writing and reading, compressor and decompressor.
#include "engine/files/codec/codec_lzw.h"

#include "engine/ground/diagnostics/fatal.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace {
// Bit reversal of the low n bits (n at most 12, the most a code's tail can have): codes arrive
// most significant bit first.
constexpr int kReversedBits = 12;
constexpr std::array<uint16_t, 1 << kReversedBits> makeReversed() {
    std::array<uint16_t, 1 << kReversedBits> table{};
    for (int i = 0; i < (1 << kReversedBits); i++) {
        int r = 0;
        for (int b = 0; b < kReversedBits; b++)
            r |= ((i >> b) & 1) << (kReversedBits - 1 - b);
        table[static_cast<size_t>(i)] = static_cast<uint16_t>(r);
    }
    return table;
}
constexpr std::array<uint16_t, 1 << kReversedBits> kReversed = makeReversed();

inline uint32_t reverseBits(uint64_t value, int n) {
    return uint32_t(kReversed[value & ((1 << kReversedBits) - 1)]) >> (kReversedBits - n);
}
} // namespace

inline void SLZWCodeSpace::grow() {
    // The limit goes up by one: its trailing 1s (its lowest set bits, the end of the list) turn
    // to 0 and the 0 above them to 1.
    const uint32_t trailing = static_cast<uint32_t>(__builtin_ctz(~(count - 1))); // count is below 2^31
    limitOnes -= trailing;
    limitTail[limitOnes++] = static_cast<uint8_t>(trailing + 1);
    count++;
}

int SLZWCodeSpace::bits() const {
    return std::bit_width(count - 1);
}

inline bool SLZWCodeSpace::read(uint64_t held, int avail, uint32_t& code, int& used) const {
    // The leading 1s of the stream follow the 1s of the limit from the top; the first 0 stands
    // in for the next 1 of the limit, and the code's bits below that one follow in full. All
    // 1s read means the code is the limit itself. A tight read never exceeds the limit, so
    // every code names an existing entry.
    const uint32_t limit = count - 1;
    // The bits past avail are 0, so there is a 0 to find, and the 1s end within avail.
    const uint32_t lead = static_cast<uint32_t>(__builtin_ctzll(~held));
    if (lead >= limitOnes) {
        code = limit;
        used = static_cast<int>(limitOnes);
        return true;
    }
    const uint32_t tail = limitTail[lead]; // the 0 and the bits below it
    used = static_cast<int>(lead + tail);
    code = (limit >> tail << tail) | reverseBits(held >> (lead + 1), static_cast<int>(tail) - 1);
    return used <= avail;
}

inline void SLZWStrings::append(uint32_t added, uint32_t prev, uint32_t byte) const {
    const uint64_t prevInfo = info(prev);
    const uint64_t top = uint64_t(byte) << 56;
    if ((prevInfo & 7) != 7) {
        tail(added) = (tail(prev) >> 8) | top;
        info(added) = prevInfo + 1;
    } else {
        tail(added) = top;
        info(added) = ((prevInfo & 0xFFFFFFFF) | (uint64_t(prev) << 32)) + 1;
    }
}

CLZWDictionary::CLZWDictionary() = default;

CLZWDictionary::~CLZWDictionary() {
    codecHeapFree(mTable);
}

void CLZWDictionary::allocate() {
    if (!mTable) {
        mTable = codecHeapAlloc(mMaxEntries * static_cast<int>(sizeof(SLZWEntry)));
        if (!mTable)
            GTFO("CLZWDictionary::init - out of memory");
    }
}

void CLZWDictionary::init() {
    allocate();
    mStrings = false;
    SLZWEntry* e = entries();
    for (int i = 0; i < 256; i++)
        e[i] = SLZWEntry{i, -1, -1, -1};
    reset();
}

SLZWStrings CLZWDictionary::strings() const {
    // The two arrays of eight-byte words fill the table of 16-byte entries.
    static_assert(sizeof(SLZWEntry) == 2 * sizeof(uint64_t));
    return SLZWStrings{static_cast<uint64_t*>(mTable)};
}

void CLZWDictionary::initStrings() {
    allocate();
    mStrings = true;
    const SLZWStrings s = strings();
    for (uint32_t i = 0; i < 256; i++) {
        s.tail(i) = uint64_t(i) << 56;
        s.info(i) = SLZWStrings::makeInfo(0, i, 0);
    }
    reset();
}

void CLZWDictionary::reset() {
    // Only the single bytes survive; the compressor's child lists start empty again.
    if (!mStrings) {
        SLZWEntry* e = entries();
        for (int i = 0; i < 256; i++)
            e[i].child = -1;
    }
    mSpace.restart();
}

bool CLZWDictionary::add(int prefix, int value) {
    if (count() >= mMaxEntries) {
        reset();
        return false;
    }
    entries()[mSpace.count] = SLZWEntry{value, prefix, -1, -1};
    mSpace.grow();
    return true;
}

bool CLZWDictionary::addString(int prefix, int byte) {
    if (count() >= mMaxEntries) {
        reset();
        return false;
    }
    strings().append(mSpace.count, static_cast<uint32_t>(prefix), static_cast<uint32_t>(byte));
    mSpace.grow();
    return true;
}

void CLZWDictionary::writeCode(int code, CBitStream& bits) const {
    // Most significant bit first. While the code still agrees with the limit on the higher
    // bits, a 0 bit of the limit is implied and not written.
    const int limit = count() - 1;
    uint32_t out = 0;
    int n = 0;
    bool tight = true;
    for (int i = mSpace.bits() - 1; i >= 0; i--) {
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
    uint32_t read = 0;
    const bool ok = mSpace.read(bits.heldBits(), bits.bitCount(), read, bitsUsed);
    code = static_cast<int>(read);
    return ok;
}

bool CLZWDictionary::readCodeBitByBit(int& code, const CBitStream& bits, int& bitsUsed) const {
    const int limit = count() - 1;
    const int avail = bits.bitCount();
    const uint32_t held = bits.peekBits(avail < 32 ? avail : 32);
    int value = 0;
    int pos = 0;
    bool tight = true;
    for (int i = mSpace.bits() - 1; i >= 0; i--) {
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
// Writes bytes [from, to) of the string of code to out, one by one: the chunks from the last
// back to the first, each the tail of the next entry of the prefix chain.
void writeStringBytes(const SLZWStrings& s, uint32_t code, int from, int to, unsigned char* out) {
    uint32_t c = code;
    const int last = static_cast<int>(SLZWStrings::last(s.info(code)));
    int end = last + 1;
    int start = last & ~7;
    for (;;) {
        if (start < to) {
            // Right-aligned: byte k of the string is byte 8 - (end - k) of the word.
            const uint64_t chunk = s.tail(c);
            for (int k = start > from ? start : from; k < end && k < to; k++)
                out[k - from] = static_cast<unsigned char>(chunk >> (8 * (8 - end + k)));
        }
        if (start <= from)
            return;
        c = SLZWStrings::prefix(s.info(c));
        end = start;
        start -= 8;
    }
}

inline uint64_t load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v; // the host is little-endian: the first byte in the low bits
}

inline void store64(unsigned char* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}
} // namespace

CLZWDecompress::CLZWDecompress() {
    mDict.initStrings();
}

void CLZWDecompress::start() {
    CCodec::start();
    mDict.initStrings();
    mBits.reset();
    mPrevious = -1;
    mCode = -1;
    mWritten = 0;
}

void CLZWDecompress::decodeFast(SCodecSpan& io, const unsigned char* outStart) {
    // A string ends in one eight-byte store of its last eight bytes, which for a string shorter
    // than that begins with the output before it (kept in recent): no byte past the string is
    // touched, so at least eight bytes must have been written in this span. Its other chunks are full ones,
    // stored from the end back. The bit buffer is refilled eight bytes at a time, for four codes
    // of at most 13 bits. Few values live across codes, so that all stay in registers.
    const unsigned char* in = io.in;
    const unsigned char* const inEnd = io.inEnd;
    unsigned char* out = io.out;
    unsigned char* const outEnd = io.outEnd;
    if (mPrevious < 0 || out - outStart < 8 || inEnd - in < 8)
        return;
    const SLZWStrings s = mDict.strings();
    SLZWCodeSpace space = mDict.codeSpace();
    uint64_t held = mBits.heldBits();
    int avail = mBits.bitCount();
    uint32_t prev = static_cast<uint32_t>(mPrevious);
    uint64_t recent = load64(out - 8); // the last eight bytes written
    // One code: false when its string does not fit (it is left to the general path).
    auto step = [&]() {
        uint32_t code;
        int used;
        space.read(held, avail, code, used);
        held >>= used;
        avail -= used;
        const uint64_t info = s.info(code);
        s.append(space.count, prev, SLZWStrings::first(info));
        space.grow();
        prev = code;
        const uint32_t last = SLZWStrings::last(info);
        if (outEnd - out <= last) {
            mCode = static_cast<int>(code); // written by the general path as far as it fits
            mWritten = 0;
            return false;
        }
        if (last < 8) {
            recent = s.tail(code) | (recent >> 8 >> (8 * last));
        } else {
            uint32_t c = SLZWStrings::prefix(info);
            recent = s.tail(code) | (s.tail(c) >> 8 >> (8 * (last & 7)));
            for (uint32_t at = (last & ~7u) - 8;; at -= 8) {
                store64(out + at, s.tail(c));
                if (at == 0)
                    break;
                c = SLZWStrings::prefix(s.info(c));
            }
        }
        store64(out + last - 7, recent);
        out += last + 1;
        return true;
    };
    // A full dictionary restarts on the general path.
    bool fits = true;
    while (fits && inEnd - in >= 8 && space.count <= CLZWDictionary::kMaxEntries - 4) {
        held |= load64(in) << avail;
        in += (63 - avail) >> 3;
        avail |= 56;
        held &= (uint64_t(1) << avail) - 1; // the bits past the count are 0 (the next bytes')
        for (int k = 0; k < 4 && fits; k++)
            fits = step();
    }
    mDict.setCodeSpace(space);
    mBits.setHeldBits(held, avail);
    mPrevious = static_cast<int>(prev);
    io.in = in;
    io.out = out;
}

int CLZWDecompress::convertSpan(SCodecSpan& io) {
    const SLZWStrings s = mDict.strings();
    unsigned char* const outStart = io.out;
    for (;;) {
        if (mCode >= 0) {
            const uint32_t code = static_cast<uint32_t>(mCode);
            const int length = static_cast<int>(SLZWStrings::last(s.info(code))) + 1;
            const int room = static_cast<int>(io.outEnd - io.out);
            const int want = length - mWritten;
            if (room < want) {
                writeStringBytes(s, code, mWritten, mWritten + room, io.out);
                io.out += room;
                mWritten += room;
                return kCodecOutputFull;
            }
            writeStringBytes(s, code, mWritten, length, io.out);
            io.out += want;
            mCode = -1;
        }
        if (!mPlainPath) {
            decodeFast(io, outStart);
            if (mCode >= 0)
                continue;
        }
        mBits.fill(32, io.in, io.inEnd);
        int code, used;
        const bool read = mPlainPath ? mDict.readCodeBitByBit(code, mBits, used) : mDict.readCode(code, mBits, used);
        if (!read)
            return kCodecDone; // the partial code waits for more input
        mBits.dropBits(used);
        if (mPrevious >= 0) {
            // A restart clears the previous code; the string of code stays intact until the
            // next code is read.
            const int first = static_cast<int>(SLZWStrings::first(s.info(code)));
            mPrevious = mDict.addString(mPrevious, first) ? code : -1;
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
