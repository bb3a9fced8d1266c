// ASCII armour and its inverse.
#include "engine/files/codec/codec_armor.h"

// Turns bytes into printable characters of 6 bits each and back, through a bit stream that keeps
// leftover bits between calls. The table position of a character is its value, and the table must
// stay in ascending character order because armorValue searches it by halves. Byte 65 shows the
// path: its low six bits give 1, written as '(', and endSpan writes the two left over, again 1, as
// a second '('. Decoding joins both into 12 bits, emits 65 and drops the other four.
const char armorTable[65] = "!()*+0123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

namespace {
// The value of an armour character, or -1 for characters that are skipped. The look-alikes
// I, l and O read as 1, 1 and 0.
int armorValue(unsigned char c) {
    if (c == 'I' || c == 'l')
        c = '1';
    else if (c == 'O')
        c = '0';
    int lo = 0;
    int hi = 63;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        unsigned char m = static_cast<unsigned char>(armorTable[mid]);
        if (m == c)
            return mid;
        if (m < c)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}
} // namespace

void CAsciiArmor::start() {
    CCodec::start();
    mBits.reset();
}

int CAsciiArmor::convertSpan(SCodecSpan& io) {
    for (;;) {
        // Draining before each read keeps at most 13 bits held: 5 left over plus a new byte.
        while (mBits.bitCount() >= 6) {
            if (io.out == io.outEnd)
                return kCodecOutputFull;
            *io.out++ = static_cast<unsigned char>(armorTable[mBits.peekBits(6)]);
            mBits.dropBits(6);
        }
        if (io.in == io.inEnd)
            return kCodecDone;
        mBits.add(8, *io.in++);
    }
}

int CAsciiArmor::endSpan(SCodecSpan& io) {
    int r = convertSpan(io);
    if (r != kCodecDone)
        return r;
    // Fewer than six bits remain here; the missing high bits read as zero. If there is no room
    // they stay held, so the call can be repeated.
    if (mBits.bitCount() > 0) {
        if (io.out == io.outEnd)
            return kCodecOutputFull;
        *io.out++ = static_cast<unsigned char>(armorTable[mBits.peekBits(mBits.bitCount())]);
        mBits.reset();
    }
    return kCodecDone;
}

void CAsciiUnarmor::start() {
    CCodec::start();
    mBits.reset();
}

int CAsciiUnarmor::convertSpan(SCodecSpan& io) {
    for (;;) {
        if (!mBits.flushBytes(io.out, io.outEnd))
            return kCodecOutputFull;
        if (io.in == io.inEnd)
            return kCodecDone;
        int v = armorValue(*io.in++);
        // Characters outside the alphabet, such as line breaks, add no bits.
        if (v >= 0)
            mBits.add(6, static_cast<uint32_t>(v));
    }
}

int CAsciiUnarmor::endSpan(SCodecSpan& io) {
    int r = convertSpan(io);
    if (r != kCodecDone)
        return r;
    mBits.reset(); // the bits of an incomplete last byte are padding
    return kCodecDone;
}
