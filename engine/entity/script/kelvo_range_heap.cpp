// Offsets inside a range (see kelvo_range_heap.h).
#include "engine/entity/script/kelvo_range_heap.h"

// Keeps a table of allocated blocks sorted by start and works out the free gaps from it on each
// request, so neighbouring free space joins up without a merge step. init sets the limits and
// empties the table; it must run before the first allocation, because a default heap allows no
// blocks.
void KelvoRangeHeap::init(unsigned int base, int size, int alignment, int maxBlocks) {
    mBase = base;
    mSize = size > 0 ? unsigned(size) : 0;
    mAlignment = alignment > 0 ? unsigned(alignment) : 1;
    mMaxBlocks = maxBlocks < kMaxBlocks ? maxBlocks : kMaxBlocks;
    mCount = 0;
}

unsigned int KelvoRangeHeap::allocMemory(int size) {
    if (size <= 0 || mCount >= mMaxBlocks) {
        return 0;
    }
    // Rounds up to whole alignment steps: 20 units at alignment 16 become 32.
    unsigned int want = (unsigned(size) + mAlignment - 1) / mAlignment * mAlignment;
    if (want < unsigned(size)) {
        return 0;
    }
    int bestIndex = -1;
    unsigned int bestStart = 0;
    unsigned int bestGap = 0;
    unsigned int gapStart = mBase;
    for (int i = 0; i <= mCount; ++i) {
        unsigned int gapEnd = i < mCount ? mBlocks[i].start : mBase + mSize;
        unsigned int gap = gapEnd - gapStart;
        // The strict comparison keeps the lowest gap on a tie: with gaps of 64, 32 and 32, a want
        // of 32 takes the first 32.
        if (gap >= want && (bestIndex < 0 || gap < bestGap)) {
            bestIndex = i;
            bestStart = gapStart;
            bestGap = gap;
        }
        if (i < mCount) {
            gapStart = mBlocks[i].start + mBlocks[i].size;
        }
    }
    if (bestIndex < 0) {
        return 0;
    }
    for (int i = mCount; i > bestIndex; --i) {
        mBlocks[i] = mBlocks[i - 1];
    }
    mBlocks[bestIndex] = {bestStart, want};
    ++mCount;
    return bestStart;
}

// An address that starts no block is ignored.
void KelvoRangeHeap::freeMemory(unsigned int address) {
    for (int i = 0; i < mCount; ++i) {
        if (mBlocks[i].start == address) {
            for (int j = i; j + 1 < mCount; ++j) {
                mBlocks[j] = mBlocks[j + 1];
            }
            --mCount;
            return;
        }
    }
}

void KelvoRangeHeap::kill() { mCount = 0; }
