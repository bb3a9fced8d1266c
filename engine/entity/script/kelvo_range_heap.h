// An allocator of offsets inside a range it does not own: the script machine's code and data
// heaps. Best fit among the gaps between at most `maxBlocks` allocated blocks.
#pragma once

class KelvoRangeHeap {
public:
    void init(unsigned int base, int size, int alignment, int maxBlocks);
    // The address of a block of `size` units (rounded up to the alignment), 0 when none fits.
    unsigned int allocMemory(int size);
    void freeMemory(unsigned int address);
    void kill();
    int blockCount() const { return mCount; }

private:
    struct SBlock {
        unsigned int start;
        unsigned int size;
    };
    static constexpr int kMaxBlocks = 16;
    unsigned int mBase = 0;
    unsigned int mSize = 0;
    unsigned int mAlignment = 1;
    int mMaxBlocks = 0;
    int mCount = 0;
    SBlock mBlocks[kMaxBlocks]; // sorted by start
};
