// CRemoteHeap: hands out pieces of an address range whose bookkeeping lives apart from the
// range, in a fixed table of block descriptors. The range itself is never read or written, so
// it may be hardware memory, memory that must stay free of headers, or a plain number space.
// Addresses are unsigned 32-bit values and 0 means failure, so a number-space heap starts
// its range above 0. Free blocks are found best-fit through a red-black tree by size, used
// blocks through a red-black tree by address; all blocks are chained in address order so a
// freed block merges with its free neighbours in constant time. No lock: users that share a
// heap between threads wrap their calls in their own.
#pragma once

#include <cstddef>
#include <cstdint>

// One descriptor. Indices are 16-bit, so a table has at most 32,767 entries. Descriptor 0 is
// the sentinel of both trees: index 0 in a tree link means "none" and reads as black.
struct SRemoteHeapBlock {
    uint32_t address; // start of the block; all ones in a spare descriptor
    int32_t size;     // bytes; bit 31 set while the block is free; 0 in a spare descriptor
    int16_t next;     // next block in address order, -1 at the end (spare: the next spare)
    int16_t prev;     // previous block in address order, -1 at the start
    int16_t parent;   // parent in whichever tree holds the block, 0 at the root
    int16_t left;     // left child, 0 when none
    int16_t right;    // right child, 0 when none
    int16_t color;    // 1 red, 0 black
};
static_assert(sizeof(SRemoteHeapBlock) == 20, "descriptors are 20 bytes");

class CRemoteHeap {
  public:
    CRemoteHeap();
    ~CRemoteHeap();
    CRemoteHeap(const CRemoteHeap&) = delete;
    CRemoteHeap& operator=(const CRemoteHeap&) = delete;

    // Manages [base, base + size) with every block size a multiple of `alignment`, at most
    // `maxBlocks` blocks (1 .. 32,766). Frees any old table first.
    void init(unsigned int base, int size, int alignment, int maxBlocks);
    // The whole range one free block again; every allocation is forgotten. Nothing while
    // the range is empty.
    void reset();
    // Frees the table; every field back to its constructed value.
    void kill();

    // Best fit; the address of a block of at least `size` bytes, or 0 (nothing changed).
    unsigned int allocMemory(int size);
    // Frees the block that starts at `address`; 0, unknown addresses and addresses inside a
    // block are ignored.
    void freeMemory(unsigned int address);

    // Finds used blocks through `table` (one entry per alignment unit of the range: the
    // descriptor of the used block starting there, 0 for none) instead of the address tree,
    // which then stays empty: a free finds its block in one step, and an allocation and a free
    // each save a tree insertion and removal. Which blocks are handed out does not change.
    // Only for a power-of-two alignment, right after init, before any allocation; the table
    // must hold (size + alignment - 1) / alignment entries and outlive the heap's use of it.
    void indexUsedBlocks(int16_t* table);

    // Walks the chain, the spare list and both trees and checks every invariant (coverage of
    // the range, counters, no adjacent free blocks, red-black rules, key order, parent links).
    // On failure returns false and, when `problem` is given, a short description.
    bool validate(const char** problem = nullptr) const;
    // Bytes of the largest free block, 0 when none (the size tree's last node).
    int largestFreeBlock() const;

    // State, in the engine's field order. Read by users for statistics; changed only by the
    // calls above.
    int mAlignment;       // block sizes are multiples of it
    int mDescriptorCount; // table entries: the block limit plus 1 (the sentinel)
    unsigned int mBase;   // start of the managed range
    int mSize;            // bytes in the managed range
    SRemoteHeapBlock* mDescriptors;
    int mFirstBlock; // lowest block in address order, -1 when none
    int mFirstSpare; // first descriptor not in use, -1 when none
    int mUsedBytes;
    int mUsedBlocks;
    int mFreeBytes;
    int mFreeBlocks;
    int mSpareCount;
    int mUsedTreeRoot; // address tree of used blocks, 0 when empty
    int mFreeTreeRoot; // size tree of free blocks, 0 when empty

  private:
    int16_t* mUsedIndex; // see indexUsedBlocks; null while the address tree holds used blocks
    int mAlignShift;     // log2 of the alignment when it is a power of two, else -1

    size_t indexEntries() const;
    void findSmallestFreeBlock(int node, int size, int& best, int& bestSize);
    void insertBlockIntoBinaryTree(int block, bool byAddress);
    void deleteBlockFromBinaryTree(int block, int& root);
    void rotateLeft(int node, int& root);
    void rotateRight(int node, int& root);
    void deleteFreeBlock(int block);
    void repairAfterDelete(int x, int& root);
    void clearFields();
};
