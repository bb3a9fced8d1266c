// Move-to-front and its inverse.
#include "engine/files/codec/codec_mtf.h"

#include <cstring>

// Both directions keep a 256-byte permutation that start() sets to identity order. The compressor
// writes where a byte stands, the decompressor looks up the byte at that position, and both then
// move it to the front, so their tables stay equal.
CMoveToFront::CMoveToFront() {
    start();
}

void CMoveToFront::start() {
    CCodec::start();
    for (int i = 0; i < 256; i++)
        mTable[i] = static_cast<unsigned char>(i);
}

int CMoveToFront::convertSpan(SCodecSpan& io) {
    unsigned char* table = mTable;
    while (io.in != io.inEnd) {
        if (io.out == io.outEnd)
            return kCodecOutputFull;
        unsigned char c = *io.in++;
        int pos = 0;
        // Needs no bound: the table holds each byte value exactly once.
        while (table[pos] != c)
            pos++;
        std::memmove(table + 1, table, static_cast<size_t>(pos));
        table[0] = c;
        *io.out++ = static_cast<unsigned char>(pos);
    }
    return kCodecDone;
}

CUnMoveToFront::CUnMoveToFront() {
    start();
}

void CUnMoveToFront::start() {
    CCodec::start();
    for (int i = 0; i < 256; i++)
        mTable[i] = static_cast<unsigned char>(i);
}

int CUnMoveToFront::convertSpan(SCodecSpan& io) {
    unsigned char* table = mTable;
    while (io.in != io.inEnd) {
        if (io.out == io.outEnd)
            return kCodecOutputFull;
        int pos = *io.in++;
        unsigned char c = table[pos];
        // From a fresh table, position 3 gives byte 3 and leaves 3, 0, 1, 2, 4.
        std::memmove(table + 1, table, static_cast<size_t>(pos));
        table[0] = c;
        *io.out++ = c;
    }
    return kCodecDone;
}
