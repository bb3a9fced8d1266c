// The engine heaps. Every allocation of the program, global new and delete included, is served
// by two instances of one boundary-tag allocator: gOurHeap over the MEM1 bank and gOurMem2Heap
// over MEM2. Blocks are an 8-byte header (size word with bit 31 set while in use, then the
// preceding block's size) followed by data that starts on a 32-byte boundary; one unordered,
// doubly linked free list is searched best-fit (through an index kept beside it); free
// neighbours merge on both sides.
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

// The search index beside the free list. It finds the very block a best-fit walk of the list
// would (the smallest that serves; of equal sizes the one nearest the list head) without the
// walk: free blocks under 64 KB sit in bins of one exact size, each bin in free-list order;
// larger ones in bins of a size range, searched whole. Bitmaps mark the non-empty bins. The
// heads live here; each free block carries its bin links and its place in the list (a stamp
// that grows with every push on the list) in its own data behind the free-list links, so the
// index takes no memory from the heap and moves no block.
constexpr int kHeapExactBins = 2048; // data sizes 56 .. 65,528, one bin per 32 bytes
constexpr int kHeapRangeBins = 128;  // 8 ranges per power of two from 64 KB
struct SHeapIndex {
    uint64_t nextStamp;
    uint64_t exactSummary; // bit w: exactMap[w] is not zero
    uint64_t exactMap[kHeapExactBins / 64];
    uint64_t rangeMap[kHeapRangeBins / 64];
    SHeapBlock* exact[kHeapExactBins];
    SHeapBlock* range[kHeapRangeBins];
};

// Where block headers start, so that the block holding an address is found by reading the
// headers of one page of the span instead of walking the chain from its first block: a bit for
// each page that holds a header (the end marker's included) and the place of the page's first
// one. Pages are 16 KB, larger only for spans beyond 512 MB, so that the pages cover any span.
// Kept beside the heap like the index, it takes no memory from the heap.
constexpr int kHeapStartPages = 32768;
struct SHeapStarts {
    int32_t pageShift;                    // log2 of the page's bytes
    uint64_t pages[kHeapStartPages / 64]; // bit k: a header starts in page k
    uint16_t first[kHeapStartPages];      // page k's first header in 32-byte steps from its start; 0xFFFF: none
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
    // Non-zero: allocations find their block by walking the free list instead of asking the
    // index (the index is kept all the same). The reference the index is checked against.
    int32_t searchByWalk;
    SHeapIndex index;
    SHeapStarts starts;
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
// Flags: 1 summary, 2 list used blocks, 4 list free blocks. The lines go to `out`, or to the
// debug log when it is null; the walk's banner always goes to the debug log.
void dumpHeapStats(SHeap* heap, int flags, COutStream* out);
// Writes one line of the statistics to a report stream with the stream's formatted output.
// (Defined with the streams, in engine/files/stream/stream.cpp: the heaps sit below them.)
void writeHeapStatsLine(COutStream& out, const char* line);

// Walks every block, the free list and the index and checks every invariant: sizes and
// statistics add up to the span, no two free blocks are neighbours, the free list holds exactly
// the free blocks with consistent links, alignment and the preceding-size words, and the index
// holds every free block once, in its bin and in list order, with its bitmaps matching, and the
// start map marks exactly the pages that hold headers, each with its first. False with a short
// description of the first fault found.
bool heapValidate(const SHeap* heap, const char** problem = nullptr);
// Data bytes of the heap's largest free block (0 when none); walks the free list, moves nothing.
int heapLargestFreeBlock(const SHeap* heap);
// The used block of `heap` whose data holds `p`: its data start and data bytes. False when `p`
// lies in no used block (a free block, a header, outside the span). Reads the headers of one
// page through the start map, never the chain from its start. No lock: see the core above.
bool heapFindUsedBlock(const SHeap* heap, const void* p, const void** start, int* size);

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
// lies in no used block. Takes the heap lock and reads one page's headers.
bool ourFindUsedBlock(const void* p, const void** start, int* size);
// Whether `p` lies in the span of one of the two bank heaps, used or free.
bool ourHeapHolds(const void* p);
// The free data bytes and the largest free block of a bank heap (1: MEM1, 2: MEM2), read under
// the heap lock without allocating: unlike the probes below, the free list stays as it was.
void ourHeapFreeFigures(int bank, int* freeBytes, int* largestFreeBlock);

// Builds both heaps once (MEM1 first; failure there is a fatal stop). Later calls do nothing.
void initPlatformHeap();
// The largest block ourMalloc2 could serve now, to 1 KB, searching upwards from `minimum`.
int getLargestAvailableMemoryBlockOnMem2(int minimum);
// The largest block `allocate` serves now, to 1 KB, between `minimum` and `upperBound`, found
// by trial allocations (each freed again): the heap's own answer, fragmentation included; 0
// when not even the minimum fits.
int probeLargestBlock(void* (*allocate)(int size), int minimum, int upperBound);
