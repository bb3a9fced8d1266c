// The engine heaps. Every allocation of the program, global new and delete included, is served
// by two instances of one boundary-tag allocator: gOurHeap over the MEM1 bank and gOurMem2Heap
// over MEM2. Blocks are an 8-byte header (size word with bit 31 set while in use, then the
// preceding block's size) followed by data that starts on a 32-byte boundary; one unordered,
// doubly linked free list is searched best-fit; free neighbours merge on both sides.
//
// The heap layer never stops for lack of memory: allocators return null and callers decide.
// Global new is the exception C++ demands: it stops with "out of memory" instead of returning
// null (the nothrow forms return null).
#pragma once

#include <cstdint>

class COutStream;

// One block header. The user pointer is the header's address plus 8.
struct SHeapBlock {
    uint32_t sizeWord; // data bytes (a multiple of 8), bit 31 while in use; 0 marks the end
    uint32_t prevSize; // data bytes of the physically preceding block; 0 for the first block
};

struct SHeap {
    int32_t usedBytes;     // data bytes of used blocks, alignment padding they received included
    int32_t freeBytes;     // data bytes of free blocks
    int32_t overheadBytes; // 8 per header, end marker included
    int32_t usedBlocks;
    int32_t peakUsedBytes;
    int32_t peakUsedBlocks;
    SHeapBlock* firstBlock; // start of the walk over all blocks
    SHeapBlock* freeList;   // first free block, or null
};

extern SHeap gOurHeap;     // MEM1
extern SHeap gOurMem2Heap; // MEM2

// ---- Allocator core (no lock; callers hold the heap lock or own the heap) --------------------

// Manages `size` bytes at `memory` (taken from the operating system's current heap when null).
// Returns 1, or 0 when that memory cannot be had or is too small for one block.
int initHeap(SHeap* heap, int size, void* memory);
// A block of at least `size` bytes at a multiple of `alignment` (a power of two, 32 at least);
// null when nothing fits. A size of 0 or less prints a warning and gives null.
void* heapAllocAligned(SHeap* heap, int size, int alignment);
// Null is ignored.
void heapFree(SHeap* heap, void* p);
// Always moves: a new block, the smaller of the two sizes copied, the old one freed. On failure
// null and `p` untouched; a size of 0 frees `p`.
void* heapRealloc(SHeap* heap, void* p, int size);
// Flags: 1 summary, 2 list used blocks, 4 list free blocks. `out` may be null (debug log).
void dumpHeapStats(SHeap* heap, int flags, COutStream* out);

// Walks every block and the free list and checks every invariant: sizes and statistics add up
// to the span, no two free blocks are neighbours, the free list holds exactly the free blocks
// with consistent links, alignment and the preceding-size words. False with a short description
// of the first fault found.
bool heapValidate(const SHeap* heap, const char** problem = nullptr);

// ---- Global entry points (lock, build the heaps on first use) -----------------------------

void* ourMalloc(int size);                   // MEM1
void* ourMemAlign(int alignment, int size);  // MEM1
void* ourRealloc(void* p, int size);         // MEM1 blocks only (never those of ourMalloc2)
void* ourMalloc2(int size);                  // MEM2
void* ourMemAlign2(int alignment, int size); // MEM2
void ourFree(void* p);                       // either bank, told apart by address bit 28

// Told of every block a heap frees, before the block can be reused: its data and data bytes.
// Runs under the heap lock on whichever thread frees, so it must not allocate. Null: none.
typedef void (*HeapFreeObserver)(const void* p, int size);
void setHeapFreeObserver(HeapFreeObserver observer);

// The used block of the two bank heaps whose data holds `p`: its data start and the bytes its
// owner may use (under AddressSanitizer, up to the slack behind the request). False when `p`
// lies in no used block. Walks the heap: for rare checks, not for hot paths.
bool ourFindUsedBlock(const void* p, const void** start, int* size);
// Whether `p` lies in the span of one of the two bank heaps, used or free.
bool ourHeapHolds(const void* p);

// Builds both heaps once (MEM1 first; failure there is a fatal stop). Later calls do nothing.
void initPlatformHeap();
// The largest block ourMalloc2 could serve now, to 1 KB, searching upwards from `minimum`.
int getLargestAvailableMemoryBlockOnMem2(int minimum);
