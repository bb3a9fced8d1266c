// CGarbageHeap: a heap whose blocks can be moved. A table of blocks sorted by address covers
// the whole range; allocation is best fit (stopping at an exact fit), freeing merges with free
// neighbours, and garbageCollect slides every used block down so that all free space ends as
// one block at the top. Owners learn of each move through a callback with the new and old
// address and patch what they hold. Addresses are host addresses (uintptr_t): the range may lie
// anywhere in memory. The bookkeeping lives apart from the range; only a compaction touches
// the range's bytes. No lock: main thread only.
#pragma once

#include <cstdint>

struct SGarbageHeapBlock {
    uintptr_t address; // start of the block
    int32_t size;      // bytes; bit 31 set while the block is free
};

class CGarbageHeap {
  public:
    CGarbageHeap();
    ~CGarbageHeap();
    CGarbageHeap(const CGarbageHeap&) = delete;
    CGarbageHeap& operator=(const CGarbageHeap&) = delete;

    // Manages [base, base + size) in blocks whose sizes are multiples of `alignment`, with a
    // table of `maxBlocks` entries. A second init frees the old table and forgets all blocks.
    void init(uintptr_t base, int size, int alignment, int maxBlocks);
    // Frees the table; every field back to its constructed value.
    void kill();

    // Best fit; the address of a block of at least `size` bytes, or 0 (nothing changed).
    uintptr_t allocMemory(int size);
    // Frees the block that starts at `address`; 0, unknown addresses and free blocks are ignored.
    void freeMemory(uintptr_t address);
    int totalFreeBytes() const;
    // Bytes of the largest free block, 0 when none.
    int largestFreeBlock() const;
    // Slides every used block down over the free space, calling `moved(new, old)` after each
    // move (the callback must not call back into this heap). Needing a trailing free entry in a
    // full table is a fatal stop.
    void garbageCollect(void (*moved)(uintptr_t newAddress, uintptr_t oldAddress));

    // Checks the table: entries sorted, covering the range from mBase without gaps, sizes
    // positive multiples of the alignment, no two free neighbours, count within capacity.
    // False with a short description of the first fault found.
    bool validate(const char** problem = nullptr) const;

    // State, in the engine's field order; changed only by the calls above.
    int mAlignment;
    int mMaxBlocks;
    int mBlockCount;
    uintptr_t mBase;
    int mSize;
    SGarbageHeapBlock* mBlocks;

  private:
    void insertEntry(int index);
    void removeEntry(int index);
};
