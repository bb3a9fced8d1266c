// Burrows-Wheeler transform and its inverse.
#include "engine/files/codec/codec_bwt.h"

#include "engine/ground/diagnostics/debug_print.h"

#include <algorithm>
#include <cstring>

namespace {
// Record words are stored high byte first, whatever the machine's byte order; getWord reads them
// back the same way.
inline void putWord(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline int32_t getWord(const unsigned char* p) {
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}
} // namespace

void CBurrowsWheeler::start() {
    CCodec::start();
    mBytes = 0;
    // -1 means no record is being written; from 0 up it is the next byte of the record to give
    // out.
    mOutPos = -1;
}

// Sorts all n + 1 suffixes, the empty one included, by their start positions. For the block "aba"
// the order is 0, 2, 1, 3, so mRowOfOne is 2 and mRowOfZero is 0.
void CBurrowsWheeler::sortBlock() {
    const int n = mBytes;
    const unsigned char* s = mBlock;
    for (int i = 0; i <= n; i++)
        mIndex[i] = i;
    // bounded_compare: bytes over the shorter length; when one suffix is a prefix of the other
    // the shorter sorts after (the end of the block is above every byte). No two suffixes
    // compare equal, so any sort gives the one order.
    std::sort(mIndex, mIndex + n + 1, [s, n](int32_t a, int32_t b) {
        int la = n - a;
        int lb = n - b;
        int c = std::memcmp(s + a, s + b, static_cast<size_t>(la < lb ? la : lb));
        if (c != 0)
            return c < 0;
        return la > lb;
    });
    for (int i = 0; i <= n; i++) {
        if (mIndex[i] == 1)
            mRowOfOne = i;
        if (mIndex[i] == 0)
            mRowOfZero = i;
    }
}

// Writes as much of the record as fits and can stop at any byte, since mOutPos alone says where to
// resume. The layout is the length word m, m column bytes, then the rows of suffixes 1 and 0.
void CBurrowsWheeler::writeRecord(SCodecSpan& io) {
    const int m = mBytes + 1;
    const int total = recordLength();
    unsigned char words[4];
    while (mOutPos < total && io.out != io.outEnd) {
        if (mOutPos < 4) {
            putWord(words, static_cast<uint32_t>(m));
            *io.out++ = words[mOutPos++];
        } else if (mOutPos < 4 + m) {
            int row = mOutPos - 4;
            int room = static_cast<int>(io.outEnd - io.out);
            // The column is the bulk of the record, so it is written in one run, limited by the
            // room or the rows left.
            int end = row + room < m ? row + room : m;
            for (; row < end; row++) {
                // The column holds the byte before each suffix. Suffix 0 has none, so a
                // placeholder fills its row; "aba" gives placeholder, b, a, a.
                int p = mIndex[row];
                *io.out++ = p ? mBlock[p - 1] : kPlaceholder;
            }
            mOutPos = 4 + row;
        } else if (mOutPos < 8 + m) {
            putWord(words, static_cast<uint32_t>(mRowOfOne));
            *io.out++ = words[mOutPos++ - 4 - m];
        } else {
            putWord(words, static_cast<uint32_t>(mRowOfZero));
            *io.out++ = words[mOutPos++ - 8 - m];
        }
    }
}

int CBurrowsWheeler::convertSpan(SCodecSpan& io) {
    for (;;) {
        // A pending record must go out completely before new input is taken, because it is
        // produced from mBlock and mIndex, which the next block overwrites.
        if (mOutPos >= 0) {
            writeRecord(io);
            if (mOutPos < recordLength())
                return kCodecOutputFull;
            mOutPos = -1;
            mBytes = 0;
        }
        if (io.in == io.inEnd)
            return kCodecDone;
        // A block is what is available now, up to the block size.
        int n = static_cast<int>(io.inEnd - io.in);
        if (n > mBlockSize)
            n = mBlockSize;
        std::memcpy(mBlock, io.in, static_cast<size_t>(n));
        io.in += n;
        mBytes = n;
        sortBlock();
        mOutPos = 0;
    }
}

// No input waits for a fuller block, so ending only has to finish the pending record.
int CBurrowsWheeler::endSpan(SCodecSpan& io) {
    return convertSpan(io);
}

// ---------------------------------------------------------------------------------------------

void CUnBurrowsWheeler::start() {
    CCodec::start();
    mGathered = 0;
    mLength = 0;
    // -1 means a record is being gathered; from 0 up it counts the decoded bytes still to be
    // written.
    mLeft = -1;
    mRow = 0;
}

// Builds the links that lead from each suffix's row to the row of the suffix starting one byte
// later. False means the stored rows do not fit the block.
bool CUnBurrowsWheeler::buildVector() {
    const int m = mLength;
    int32_t rowOfOne = getWord(mRows);
    int32_t rowOfZero = getWord(mRows + 4);
    // Both rows are used as indexes later, so they must lie within the block.
    if (rowOfOne < 0 || rowOfOne >= m || rowOfZero < 0 || rowOfZero >= m) {
        debugPrintf("Burrows-Wheeler rows %d and %d outside a block of %d\n", rowOfOne, rowOfZero, m);
        return false;
    }
    // The end symbol's row counts as symbol 256, after every byte.
    std::memset(mCounts, 0, sizeof(mCounts));
    for (int i = 0; i < m; i++)
        mCounts[i == rowOfZero ? 256 : mColumn[i]]++;
    int sum = 0;
    // Turns the counts into the first sorted row of each symbol. For "aba", a starts at row 0, b
    // at 2 and the end symbol at 3.
    for (int c = 0; c < 257; c++) {
        int n = mCounts[c];
        mCounts[c] = sum;
        sum += n;
    }
    // Equal symbols keep their order from column to sorted rows, so handing out rows in sequence
    // matches them up. The example gives the vector 2, 3, 1, 0.
    for (int i = 0; i < m; i++)
        mVector[mCounts[i == rowOfZero ? 256 : mColumn[i]]++] = i;
    // The row of suffix 1 holds the block's first byte. From row 2 the example visits rows 2, 1
    // and 3 and reads a, b, a.
    mRow = rowOfOne;
    // One row belongs to the end symbol, which is not output.
    mLeft = m - 1;
    return true;
}

int CUnBurrowsWheeler::convertSpan(SCodecSpan& io) {
    for (;;) {
        if (mLeft >= 0) {
            int room = static_cast<int>(io.outEnd - io.out);
            int n = mLeft < room ? mLeft : room;
            int row = mRow;
            const unsigned char* column = mColumn;
            const int32_t* vector = mVector;
            for (int i = 0; i < n; i++) {
                io.out[i] = column[row];
                row = vector[row];
            }
            io.out += n;
            // The row and the count left are all that is needed to resume after a full output.
            mRow = row;
            mLeft -= n;
            if (mLeft)
                return kCodecOutputFull;
            // The block is finished; clearing mGathered as well lets the next record start at its
            // length word.
            mLeft = -1;
            mGathered = 0;
        }
        // Gather the record: length word, column, two row words.
        while (mGathered < 4) {
            if (io.in == io.inEnd)
                return kCodecDone;
            mHeader[mGathered++] = *io.in++;
            if (mGathered == 4) {
                mLength = getWord(mHeader);
                if (mLength <= 0) {
                    debugPrintf("Burrows-Wheeler block length of %d\n", mLength);
                    return kCodecFailed;
                }
                // The column has one entry more than the block has bytes, hence the + 1. The check
                // comes before any column byte is stored.
                if (mLength > mBlockSize + 1) {
                    debugPrintf("%d (%d bytes) > %d (%d bytes)\n", mLength, mLength, mBlockSize + 1, mBlockSize + 1);
                    return kCodecFailed;
                }
            }
        }
        int columnEnd = 4 + mLength;
        if (mGathered < columnEnd) {
            int n = static_cast<int>(io.inEnd - io.in);
            if (n > columnEnd - mGathered)
                n = columnEnd - mGathered;
            // An empty span may hold null pointers, so nothing is copied then.
            if (n > 0)
                std::memcpy(mColumn + (mGathered - 4), io.in, static_cast<size_t>(n));
            io.in += n;
            mGathered += n;
            // The input ran out inside the column; mGathered keeps the place for the next call.
            if (mGathered < columnEnd)
                return kCodecDone;
        }
        while (mGathered < columnEnd + 8) {
            if (io.in == io.inEnd)
                return kCodecDone;
            mRows[mGathered++ - columnEnd] = *io.in++;
        }
        if (!buildVector())
            return kCodecFailed;
    }
}

int CUnBurrowsWheeler::endSpan(SCodecSpan& io) {
    // Decoded bytes still waiting must go out before an incomplete record is given up.
    int r = convertSpan(io);
    if (r != kCodecDone)
        return r;
    // A record cut short by the end of the data is dropped.
    mGathered = 0;
    return kCodecDone;
}
