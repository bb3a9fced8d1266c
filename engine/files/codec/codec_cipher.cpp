// The byte scrambler.
#include "engine/files/codec/codec_cipher.h"

#include "engine/ground/diagnostics/fatal.h"

namespace {
// A fixed permutation of the byte values and its inverse, shuffled once by a fixed sequence.
struct SCipherTables {
    unsigned char forward[256];
    unsigned char inverse[256];
    SCipherTables() {
        for (int i = 0; i < 256; i++)
            forward[i] = static_cast<unsigned char>(i);
        uint32_t s = 0x13579B;
        // Each step swaps slot i with a slot from 0 to i, so forward stays a permutation and the
        // loop below fills each entry of inverse exactly once. The constants and the order of
        // steps decide the table: changing them makes data scrambled earlier unreadable.
        for (int i = 255; i > 0; i--) {
            s = (s * 1103515245u + 12345u) & 0x7FFFFFFF;
            int j = static_cast<int>((s >> 8) % static_cast<uint32_t>(i + 1));
            unsigned char t = forward[i];
            forward[i] = forward[j];
            forward[j] = t;
        }
        for (int i = 0; i < 256; i++)
            inverse[forward[i]] = static_cast<unsigned char>(i);
    }
};

const SCipherTables& cipherTables() {
    static const SCipherTables tables;
    return tables;
}
} // namespace

CCheesyCipher::CCheesyCipher(int mode) : mMode(mode) {
    if (mode != 0 && mode != 1)
        GTFO("Invalid mode.");
}

int CCheesyCipher::convertSpan(SCodecSpan& io) {
    const SCipherTables& t = cipherTables();
    uint32_t state = mState;
    while (io.in != io.inEnd) {
        if (io.out == io.outEnd) {
            mState = state;
            return kCodecOutputFull;
        }
        // The step comes after the output check, so a full output uses up neither a byte nor a
        // state, and the next call resumes in step.
        state = (state * kMultiplier + 1) & 0xFFFFFF;
        unsigned char c = *io.in++;
        // Only the low byte of state matters. With low byte 200 and c = 100, forward is looked up
        // at 300 & 255 = 44; unscrambling gets 44 back from inverse, and 44 - 200 = -156 becomes
        // 100 in the cast.
        if (mMode == 0)
            *io.out++ = t.forward[(state + c) & 255];
        else
            *io.out++ = static_cast<unsigned char>(t.inverse[c] - state);
    }
    mState = state;
    return kCodecDone;
}
