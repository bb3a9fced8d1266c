// The engine heaps (see heap.h): the boundary-tag allocator, its statistics, the two bank
// heaps built on first use, the shared lock and global new/delete.
//
// Global new is used by static constructors before main and by everything after, so nothing
// on the allocation path may allocate: no iostreams, no std::string, only the fixed-buffer
// debug log. Under AddressSanitizer, headers, free space and the slack behind each request are
// poisoned; the core functions that walk headers are built without instrumentation.
#include "engine/runtime/memory/heap.h"

#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#ifdef VELBIN_ASAN
#include <sanitizer/asan_interface.h>
#define HEAP_CORE __attribute__((no_sanitize_address))
#define HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define HEAP_CORE
// Both arguments are still evaluated, so a variable that exists just for the poisoning counts as
// used in builds without AddressSanitizer.
#define HEAP_POISON(p, n) ((void)(p), (void)(n))
#define HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Both heaps are plain structs without constructors, so they are zero before any static
// constructor runs. The first allocation can therefore fill them in at that stage, and no later
// initializer wipes them.
SHeap gOurHeap;
SHeap gOurMem2Heap;

namespace {

HeapFreeObserver ourFreeObserver = nullptr;

// Bit 31 shares the size word with the size, so read sizes through sizeOf() unless the block is
// known to be free.
constexpr uint32_t kInUse = 0x80000000u;
constexpr uint32_t kHeader = 8;
constexpr uintptr_t kMinAlign = 32;
// The first block has no preceding block to take padding, so its data starts on a 128-byte
// boundary. Requests aligned up to 128 can then be cut from it without padding; a larger alignment
// fits there just when the address happens to be a multiple of it.
constexpr uintptr_t kFirstDataAlign = 128;
constexpr int kMinNeed = 32;
constexpr uintptr_t kMem2Bit = 0x10000000u; // the bank test: bit 28 set lies in MEM2
constexpr int kOSReserve = 0x40000;         // left in the OS heap for the platform libraries

// A free block keeps its list links in the first bytes of its data.
struct SFreeLinks {
    SHeapBlock* prev;
    SHeapBlock* next;
};

HEAP_CORE inline uint32_t sizeOf(const SHeapBlock* b) {
    return b->sizeWord & ~kInUse;
}
HEAP_CORE inline bool inUse(const SHeapBlock* b) {
    return (b->sizeWord & kInUse) != 0;
}
HEAP_CORE inline char* dataOf(const SHeapBlock* b) {
    return (char*)b + kHeader;
}
HEAP_CORE inline SHeapBlock* headerOf(const void* p) {
    return (SHeapBlock*)((char*)p - kHeader);
}
HEAP_CORE inline SHeapBlock* following(const SHeapBlock* b) {
    return (SHeapBlock*)(dataOf(b) + sizeOf(b));
}
// Valid just when prevSize is not 0; the first block has nothing before it.
HEAP_CORE inline SHeapBlock* preceding(const SHeapBlock* b) {
    return (SHeapBlock*)((char*)b - b->prevSize - kHeader);
}
HEAP_CORE inline SFreeLinks* linksOf(const SHeapBlock* b) {
    return (SFreeLinks*)dataOf(b);
}
HEAP_CORE inline uintptr_t roundUp(uintptr_t v, uintptr_t a) {
    return (v + a - 1) & ~(a - 1);
}

// Must run while the block's links are still intact, that is before its data is handed out or its
// header is moved. A null prev means the block is the list head.
HEAP_CORE void unlinkFree(SHeap* heap, SHeapBlock* b) {
    SFreeLinks* l = linksOf(b);
    if (l->prev) {
        linksOf(l->prev)->next = l->next;
    } else {
        heap->freeList = l->next;
    }
    if (l->next) {
        linksOf(l->next)->prev = l->prev;
    }
}

// New entries go to the front, so the list is in order of release and not of address.
HEAP_CORE void pushFree(SHeap* heap, SHeapBlock* b) {
    SFreeLinks* l = linksOf(b);
    l->prev = nullptr;
    l->next = heap->freeList;
    if (heap->freeList) {
        linksOf(heap->freeList)->prev = b;
    }
    heap->freeList = b;
}

// Best fit in list order; ties keep the block met first.
HEAP_CORE SHeapBlock* findBest(SHeap* heap, uint32_t need, uintptr_t alignment, uintptr_t& bestPad) {
    SHeapBlock* best = nullptr;
    uint32_t bestSize = 0x7FFFFFFF;
    for (SHeapBlock* b = heap->freeList; b; b = linksOf(b)->next) {
        uint32_t s = sizeOf(b);
        // The strict comparison makes an equally large later block lose. A block that is large
        // enough can still be rejected below because of its padding, and the search then goes on
        // with the next one.
        if (need > s || s >= bestSize) {
            continue;
        }
        uintptr_t data = uintptr_t(dataOf(b));
        uintptr_t pad = roundUp(data, alignment) - data;
        // Padding goes to the preceding block, so the first block can only be taken unpadded.
        if (pad == 0 || (b->prevSize != 0 && uintptr_t(s) >= need + pad)) {
            best = b;
            bestSize = s;
            bestPad = pad;
        }
    }
    return best;
}

// Moves the block's start up by `pad` bytes, which the (used) preceding block absorbs.
HEAP_CORE SHeapBlock* givePaddingToPreceding(SHeap* heap, SHeapBlock* b, uint32_t pad) {
    // The preceding block is in use, because free neighbours are merged. Example: data at an
    // address ending in A0 with alignment 128 gives a pad of 96; a 248-byte block shrinks to 152
    // and a preceding 56-byte block grows to 152.
    SHeapBlock* before = preceding(b);
    uint32_t size = sizeOf(b);
    uint32_t newPrevSize = b->prevSize + pad;
    // A plain addition keeps the in-use bit of the preceding block. The pad is a multiple of 32,
    // since data starts on 32-byte boundaries and the alignment is at least 32.
    before->sizeWord += pad;
    SHeapBlock* moved = (SHeapBlock*)((char*)b + pad);
    moved->prevSize = newPrevSize;
    moved->sizeWord = size - pad;
    following(moved)->prevSize = size - pad;
    // The pad counts as used until the preceding block is freed, when it comes back as part of
    // that block's size.
    heap->usedBytes += int32_t(pad);
    heap->freeBytes -= int32_t(pad);
    return moved;
}

// Cuts a free remainder off the end when it would hold 32 data bytes or more.
HEAP_CORE void splitOff(SHeap* heap, SHeapBlock* b, uint32_t need) {
    uintptr_t data = uintptr_t(dataOf(b));
    SHeapBlock* next = following(b);
    // The remainder's data must start on a 32-byte boundary with its header just before it.
    // Example: a 120-byte block with a need of 40 puts the new data at offset 64, leaving 56 bytes
    // in each part. With a need of 64 the new data would start at offset 96 with 24 bytes left, so
    // the block stays whole at 120.
    uintptr_t restData = roundUp(data + need + kHeader, kMinAlign);
    if (restData + kMinAlign > uintptr_t(next)) {
        return; // the remainder stays inside the taken block
    }
    uint32_t restSize = uint32_t(uintptr_t(next) - restData);
    b->sizeWord = uint32_t(restData - kHeader - data);
    SHeapBlock* rest = (SHeapBlock*)(restData - kHeader);
    rest->sizeWord = restSize;
    rest->prevSize = b->sizeWord;
    next->prevSize = restSize;
    pushFree(heap, rest);
    // The new header takes 8 bytes out of the free count, so used, free and overhead bytes
    // together still equal the span of the heap. heapValidate() and ourHeapHolds() rely on that
    // sum.
    heap->overheadBytes += kHeader;
    heap->freeBytes -= kHeader;
}

// Finds the best block, unlinks it, moves its start for alignment, cuts off the rest and then
// books what is left as used. The unlinking comes first because the links lie in the old data
// area, which the move would leave behind.
HEAP_CORE void* allocCore(SHeap* heap, int size, int alignment) {
    uintptr_t align = uintptr_t(alignment < int(kMinAlign) ? int(kMinAlign) : alignment);
    if ((align & (align - 1)) != 0) {
        // Rounds up to the next power of two: 48 has its top bit at position 5, so the shift is 6
        // and the result 64.
        align = uintptr_t(1) << (64 - __builtin_clzll(align)); // callers pass powers of two
    }
    // A request of 100 bytes needs 104. splitOff() later widens that to 120, so that the next
    // block's data falls on a 32-byte boundary.
    uint32_t need = uint32_t(roundUp(uint32_t(size), 8));
    if (need < uint32_t(kMinNeed)) {
        need = kMinNeed;
    }
    uintptr_t pad = 0;
    SHeapBlock* b = findBest(heap, need, align, pad);
    if (!b) {
        return nullptr;
    }
    unlinkFree(heap, b);
    if (pad > 0) {
        b = givePaddingToPreceding(heap, b, uint32_t(pad));
    }
    splitOff(heap, b, need);

    // Books the whole block, including a tail too small to split. Any padding was already booked
    // by givePaddingToPreceding(), so it is not counted again here.
    int32_t taken = int32_t(sizeOf(b));
    heap->usedBytes += taken;
    heap->freeBytes -= taken;
    heap->usedBlocks += 1;
    if (heap->usedBytes > heap->peakUsedBytes) {
        heap->peakUsedBytes = heap->usedBytes;
    }
    if (heap->usedBlocks > heap->peakUsedBlocks) {
        heap->peakUsedBlocks = heap->usedBlocks;
    }
    // The bit is set last: splitOff() copies the plain size word into the next header's prevSize,
    // which must never carry the bit, or the merge test in freeCore() would fail.
    b->sizeWord |= kInUse;
    return dataOf(b);
}

// Returns the data size of the freed block, for the poisoning that follows.
HEAP_CORE uint32_t freeCore(SHeap* heap, void* p) {
    // Merges first with the following block and then with the preceding one, so that no two free
    // blocks are left side by side. givePaddingToPreceding() depends on this.
    SHeapBlock* b = headerOf(p);
    uint32_t size = sizeOf(b);
    b->sizeWord = size;
    heap->usedBytes -= int32_t(size);
    heap->freeBytes += int32_t(size);
    heap->usedBlocks -= 1;

    SHeapBlock* next = following(b);
    // The end marker has no in-use bit either; its size of 0 keeps it from being merged as a free
    // block.
    if (!inUse(next) && next->sizeWord != 0) {
        unlinkFree(heap, next);
        size += sizeOf(next) + kHeader;
        b->sizeWord = size;
        following(b)->prevSize = size;
        heap->overheadBytes -= kHeader;
        heap->freeBytes += kHeader;
    }
    pushFree(heap, b);

    // A free preceding block has no in-use bit, so its size word equals our preceding-size word.
    if (b->prevSize != 0) {
        SHeapBlock* before = preceding(b);
        if (before->sizeWord == b->prevSize) {
            // The block was already pushed on the list, so it must leave again before the
            // preceding block swallows it. The preceding block keeps its own place in the list.
            unlinkFree(heap, b);
            before->sizeWord += size + kHeader;
            following(before)->prevSize = before->sizeWord;
            heap->overheadBytes -= kHeader;
            heap->freeBytes += kHeader;
        }
    }
    return size;
}

HEAP_CORE uint32_t blockDataSize(const void* p) {
    return sizeOf(headerOf(p));
}

} // namespace

// ---- Allocator core ---------------------------------------------------------------------

HEAP_CORE int initHeap(SHeap* heap, int size, void* memory) {
    // Clearing comes before the checks, so a heap that fails to set up has an empty free list, and
    // allocations from it return null.
    std::memset(heap, 0, sizeof(*heap));
    if (size <= 0) {
        return 0;
    }
    if (!memory) {
        memory = OSAlloc(uint32_t(size) + 31);
        if (!memory) {
            return 0;
        }
    }
    uintptr_t start = uintptr_t(memory);
    uintptr_t end = start + uintptr_t(size);
    // Example: 0x1000 bytes at 0x1000 give first data at 0x1080 and a limit of 0x2000. The end
    // marker sits at 0x1FF8 and the first block holds 3960 bytes, which is 24 more than a multiple
    // of 32.
    uintptr_t firstData = roundUp(start + kHeader, kFirstDataAlign);
    uintptr_t limit = end & ~(kFirstDataAlign - 1);
    if (limit < firstData + kFirstDataAlign) {
        return 0; // not room for one block and the end marker
    }
    SHeapBlock* first = (SHeapBlock*)(firstData - kHeader);
    SHeapBlock* endMarker = (SHeapBlock*)(limit - kHeader);
    first->sizeWord = uint32_t(limit - firstData - kHeader);
    first->prevSize = 0;
    linksOf(first)->prev = nullptr;
    linksOf(first)->next = nullptr;
    endMarker->sizeWord = 0;
    endMarker->prevSize = first->sizeWord;
    heap->firstBlock = first;
    heap->freeList = first;
    heap->freeBytes = int32_t(first->sizeWord);
    // One header for the first block and one for the end marker.
    heap->overheadBytes = 2 * kHeader;
    HEAP_POISON(first, limit - uintptr_t(first));
    return 1;
}

void* heapAllocAligned(SHeap* heap, int size, int alignment) {
    if (size <= 0) {
        debugPrintf("**WARNING** heapAllocAligned - ignoring allocation of %d bytes\n", size);
        return nullptr;
    }
    void* p = allocCore(heap, size, alignment);
    if (p) {
        HEAP_UNPOISON(p, size_t(size)); // the slack behind the request stays poisoned
    }
    return p;
}

void heapFree(SHeap* heap, void* p) {
    if (!p) {
        return;
    }
    if (ourFreeObserver) {
        // Called before freeCore(), while the data is still whole; the free-list links overwrite
        // its first bytes. The size passed is that of the block, which can be larger than the
        // request.
        ourFreeObserver(p, int(blockDataSize(p)));
    }
    uint32_t size = freeCore(heap, p);
    (void)size;
    HEAP_POISON(p, size);
}

void* heapRealloc(SHeap* heap, void* p, int size) {
    if (!p) {
        return size == 0 ? nullptr : heapAllocAligned(heap, size, 8);
    }
    if (size == 0) {
        heapFree(heap, p);
        return nullptr;
    }
    // Old and new block exist side by side, so even shrinking needs room for a second block. A
    // negative size also ends here with null and leaves the old block alone.
    void* q = heapAllocAligned(heap, size, 8);
    if (!q) {
        return nullptr;
    }
    uint32_t oldSize = blockDataSize(p);
    // The old block's slack is poisoned but is copied whole; it is freed right after.
    HEAP_UNPOISON(p, oldSize);
    // The header knows the block's size but not the requested one. A 100-byte request in a
    // 120-byte block that grows to 200 has all 120 bytes copied.
    std::memcpy(q, p, oldSize < uint32_t(size) ? oldSize : uint32_t(size));
    heapFree(heap, p);
    return q;
}

namespace {

// Statistics lines go to the report stream when one is given, else to the SYSTEM channel.
// The stream classes come with the stream library; until it is linked in here, stream output
// takes the debug log as well.
void statsLine(COutStream* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void statsLine(COutStream* out, const char* format, ...) {
    (void)out;
    // A fixed buffer keeps this off the heap; longer lines are cut to fit.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    debugText(DEBUG_CHANNEL_SYSTEM, "%s", line);
}

struct SWalkResult {
    int freeCount = 0;
    int largestFree = 0;
};

HEAP_CORE SWalkResult countFreeList(const SHeap* heap) {
    SWalkResult r;
    for (SHeapBlock* b = heap->freeList; b; b = linksOf(b)->next) {
        ++r.freeCount;
        if (int(sizeOf(b)) > r.largestFree) {
            r.largestFree = int(sizeOf(b));
        }
    }
    return r;
}

} // namespace

HEAP_CORE void dumpHeapStats(SHeap* heap, int flags, COutStream* out) {
    SWalkResult r;
    // The summary alone needs just the free list. Listing blocks takes the walk over every header,
    // which gathers the same two figures on its way.
    if ((flags & 6) == 0) {
        r = countFreeList(heap);
    } else {
        debugText(DEBUG_CHANNEL_SYSTEM, "SLOW HEAP WALK FOLLOWS\n");
        for (SHeapBlock* b = heap->firstBlock; b->sizeWord != 0; b = following(b)) {
            int size = int(sizeOf(b));
            if (inUse(b)) {
                if (flags & 2) {
                    statsLine(out, "%p: USED%9d bytes\n", (void*)dataOf(b), size);
                }
                continue;
            }
            ++r.freeCount;
            if (size > r.largestFree) {
                r.largestFree = size;
            }
            if (flags & 4) {
                statsLine(out, "%p: FREE%9d bytes\n", (void*)dataOf(b), size);
            }
        }
    }
    if (flags & 1) {
        statsLine(out, "USED: %d blocks, %d bytes\n", heap->usedBlocks, heap->usedBytes);
        statsLine(out, "FREE: %d blocks, %d bytes, largest block is %d bytes\n", r.freeCount, heap->freeBytes,
                  r.largestFree);
        statsLine(out, "OVER: %d bytes overhead\n", heap->overheadBytes);
        statsLine(out, "MAX: %d blocks allocated, %d bytes allocated\n", heap->peakUsedBlocks, heap->peakUsedBytes);
    }
}

// Walks the blocks in address order first and then the free list, comparing the second with the
// totals of the first. Takes no lock, so the heap must not change meanwhile.
HEAP_CORE bool heapValidate(const SHeap* heap, const char** problem) {
    auto fail = [&](const char* why) {
        if (problem) {
            *problem = why;
        }
        return false;
    };
    SHeapBlock* first = heap->firstBlock;
    if (!first) {
        return fail("heap not set up");
    }
    if (uintptr_t(dataOf(first)) % kFirstDataAlign != 0) {
        return fail("first block data not on a 128-byte boundary");
    }
    long long span = (long long)heap->usedBytes + heap->freeBytes + heap->overheadBytes;
    uintptr_t end = uintptr_t(first) + uintptr_t(span);

    long long used = 0, free = 0;
    // The header count starts at 1 for the end marker, which the loop leaves before counting.
    int usedBlocks = 0, freeBlocks = 0, headers = 1;
    uint32_t prevSize = 0;
    bool prevFree = false;
    SHeapBlock* b = first;
    for (;;) {
        // Tested before the header is read, so a damaged size that leads past the end is reported
        // and not followed.
        if (uintptr_t(b) + kHeader > end) {
            return fail("block chain runs past the span of the statistics");
        }
        if (b->prevSize != prevSize) {
            return fail("preceding-size word does not match the preceding block");
        }
        if (b->sizeWord == 0) {
            break;
        }
        uint32_t s = sizeOf(b);
        // Sizes of 56, 88, 120 and so on put the next data, one header further, on a 32-byte
        // boundary again. The minimum also guarantees that each step moves forward.
        if (uintptr_t(dataOf(b)) % kMinAlign != 0 || s % kMinAlign != kMinAlign - kHeader || s < 56) {
            return fail("block data misaligned or size not 24 more than a multiple of 32");
        }
        ++headers;
        if (inUse(b)) {
            ++usedBlocks;
            used += s;
            prevFree = false;
        } else {
            if (prevFree) {
                return fail("two free blocks are neighbours");
            }
            ++freeBlocks;
            free += s;
            prevFree = true;
        }
        prevSize = s;
        b = following(b);
    }
    if (uintptr_t(b) + kHeader != end) {
        return fail("used, free and overhead bytes do not add up to the span");
    }
    if (used != heap->usedBytes || free != heap->freeBytes || usedBlocks != heap->usedBlocks ||
        (long long)headers * kHeader != heap->overheadBytes) {
        return fail("statistics do not match the blocks");
    }
    if (heap->peakUsedBytes < heap->usedBytes || heap->peakUsedBlocks < heap->usedBlocks) {
        return fail("a peak is below the current value");
    }

    int listed = 0;
    long long listedBytes = 0;
    SHeapBlock* prev = nullptr;
    for (SHeapBlock* f = heap->freeList; f; f = linksOf(f)->next) {
        // The count stops a list that loops back on itself, and the range and alignment tests come
        // before the entry is read.
        if (++listed > freeBlocks || uintptr_t(f) < uintptr_t(first) || uintptr_t(f) >= end ||
            (uintptr_t(f) + kHeader) % kMinAlign != 0) {
            return fail("free list runs outside the free blocks");
        }
        // A true block header has its size repeated in the header that follows, which tells it
        // from a stray address inside some block.
        if (inUse(f) || f->sizeWord == 0 || following(f)->prevSize != sizeOf(f)) {
            return fail("free list holds a block that is not free");
        }
        if (linksOf(f)->prev != prev) {
            return fail("free list back link does not match");
        }
        listedBytes += sizeOf(f);
        prev = f;
    }
    if (listed != freeBlocks || listedBytes != free) {
        return fail("free list does not hold every free block");
    }
    return true;
}

namespace {

// The used block whose data holds `p`, or null.
HEAP_CORE const SHeapBlock* usedBlockHolding(const SHeap* heap, const void* p) {
    // Addresses in the slack of a used block count as held; those in a header, in free data or
    // outside the heap give null.
    const SHeapBlock* b = heap->firstBlock;
    if (!b || p < (const void*)b) {
        return nullptr;
    }
    for (; b->sizeWord != 0; b = following(b)) {
        const char* data = dataOf(b);
        if ((const char*)p < data) {
            return nullptr; // inside a header
        }
        if ((const char*)p < data + sizeOf(b)) {
            return inUse(b) ? b : nullptr;
        }
    }
    return nullptr;
}

} // namespace

void setHeapFreeObserver(HeapFreeObserver observer) {
    // One observer serves both heaps.
    ourFreeObserver = observer;
}

// ---- Platform heaps and the global entry points -------------------------------------------
namespace {

// Set once both heaps and the lock exist. Until then ourHeapHolds() and ourFindUsedBlock() answer
// false without touching either.
int ourHeapInitted = 0;
OSMutex* ourHeapLock = nullptr;
int mem2Size = 0;

void buildMem1Heap() {
    void* lo = OSGetMEM1ArenaLo();
    void* hi = OSGetMEM1ArenaHi();
    // OSInitAlloc takes its own tables from the arena and returns the new low end, so it must run
    // before the heap's bounds are computed.
    lo = OSInitAlloc(lo, hi, 1);
    OSSetMEM1ArenaLo(lo);
    void* heapLo = (void*)roundUp(uintptr_t(lo), 32);
    void* heapHi = (void*)(uintptr_t(hi) & ~uintptr_t(31));
    OSHeapHandle osHeap = OSCreateHeap(heapLo, heapHi);
    OSSetCurrentHeap(osHeap);
    long available = OSCheckHeap(osHeap);
    OSSetMEM1ArenaLo(heapHi); // the arena is used up
    // The operating system's heap first gets the whole arena, then gives all but 256 KB of its
    // free space to the engine as one block. What stays behind serves later OSAlloc calls.
    long size = available - kOSReserve;
    void* block = size > 0 && size <= 0x7FFFFFFF ? OSAllocFromHeap(osHeap, uint32_t(size)) : nullptr;
    if (!block) {
        gtfoSourceFile = "gcutil";
        gtfoSourceLine = 387;
        reallyGTFO("Couldn't allocate heap for mem1!");
    }
    initHeap(&gOurHeap, int(size), block);
}

void buildMem2Heap() {
    uintptr_t lo = roundUp(uintptr_t(OSGetMEM2ArenaLo()), 64);
    uintptr_t hi = uintptr_t(OSGetMEM2ArenaHi()) & ~uintptr_t(63);
    // An empty arena gives size 0. initHeap() then leaves the heap cleared, and MEM2 requests
    // return null without stopping the program.
    mem2Size = hi > lo ? int(hi - lo) : 0;
    OSSetMEM2ArenaLo((void*)hi);
    initHeap(&gOurMem2Heap, mem2Size, (void*)lo);
}

void ensureHeaps() {
    if (ourHeapInitted) {
        return;
    }
    initPlatformHeap();
    // The lock lives in the MEM1 heap it guards, so it is allocated through the unlocked core
    // call. The flag is set last, once the mutex can be used.
    ourHeapLock = (OSMutex*)heapAllocAligned(&gOurHeap, int(sizeof(OSMutex)), 8);
    if (!ourHeapLock) {
        GTFO("Couldn't allocate heap for mem1!");
    }
    OSInitMutex(ourHeapLock);
    ourHeapInitted = 1;
}

SHeap* heapOfAddress(const void* p) {
    // Example: 0x80001000 has bit 28 clear and belongs to MEM1, 0x90001000 has it set and belongs
    // to MEM2. Null counts as MEM1, where heapFree() ignores it.
    return (uintptr_t(p) & kMem2Bit) ? &gOurMem2Heap : &gOurHeap;
}

// One locked core call.
void* lockedAlloc(SHeap* heap, int size, int alignment) {
    ensureHeaps();
    OSLockMutex(ourHeapLock);
    void* p = heapAllocAligned(heap, size, alignment);
    OSUnlockMutex(ourHeapLock);
    return p;
}

void lockedFree(void* p) {
    ensureHeaps();
    OSLockMutex(ourHeapLock);
    heapFree(heapOfAddress(p), p);
    OSUnlockMutex(ourHeapLock);
}

// Global new: a zero-byte request still gets a unique block, and sizes beyond the heap's int
// range cannot be served.
void* newBlock(std::size_t size, std::size_t alignment) {
    // Larger values would not survive the conversion to int below.
    if (size > 0x7FFFFFFFu || alignment > 0x40000000u) {
        return nullptr;
    }
    return lockedAlloc(&gOurHeap, size == 0 ? 1 : int(size), int(alignment));
}

void* newOrStop(std::size_t size, std::size_t alignment) {
    void* p = newBlock(size, alignment);
    if (!p) {
        GTFO("out of memory");
    }
    return p;
}

void deleteBlock(void* p) {
    if (!p) {
        return; // before the heaps are built and without the lock
    }
    lockedFree(p);
}

} // namespace

void initPlatformHeap() {
    static bool initted = false;
    if (initted) {
        return;
    }
    // Covers just the two heaps; the lock is made by ensureHeaps(), which calls this first.
    initted = true;
    buildMem1Heap();
    buildMem2Heap();
}

void* ourMalloc(int size) {
    return lockedAlloc(&gOurHeap, size, 8);
}
void* ourMemAlign(int alignment, int size) {
    return lockedAlloc(&gOurHeap, size, alignment);
}
void* ourMalloc2(int size) {
    return lockedAlloc(&gOurMem2Heap, size, 8);
}
void* ourMemAlign2(int alignment, int size) {
    return lockedAlloc(&gOurMem2Heap, size, alignment);
}

void* ourRealloc(void* p, int size) {
    ensureHeaps();
    // One hold of the lock covers the allocation, the copy and the release.
    OSLockMutex(ourHeapLock);
    void* q = heapRealloc(&gOurHeap, p, size);
    OSUnlockMutex(ourHeapLock);
    return q;
}

void ourFree(void* p) {
    lockedFree(p);
}

bool ourHeapHolds(const void* p) {
    if (!ourHeapInitted) {
        return false;
    }
    // The end marker's header is the last thing a heap spans.
    const SHeap* heap = heapOfAddress(p);
    const char* first = (const char*)heap->firstBlock;
    const char* end = first + heap->usedBytes + heap->freeBytes + heap->overheadBytes;
    // A heap that was not set up has a null first block and holds nothing.
    return first && (const char*)p >= first && (const char*)p < end;
}

bool ourFindUsedBlock(const void* p, const void** start, int* size) {
    if (!ourHeapInitted) {
        return false;
    }
    OSLockMutex(ourHeapLock);
    // On a miss, start and size are left as the caller had them.
    const SHeapBlock* b = usedBlockHolding(heapOfAddress(p), p);
    if (b) {
        *start = dataOf(b);
        *size = int(sizeOf(b));
#ifdef VELBIN_ASAN
        // The slack behind the request stays poisoned: the owner may use only what comes before.
        if (const void* poisoned = __asan_region_is_poisoned(const_cast<char*>(dataOf(b)), sizeOf(b))) {
            *size = int((const char*)poisoned - dataOf(b));
        }
#endif
    }
    OSUnlockMutex(ourHeapLock);
    return b != nullptr;
}

// Halves the range by trial allocations, each freed at once. With 8192 bytes in all and 6000
// available it tries 5120, which fits, then 7168 and 6144, which do not, and returns 5120. The
// lower bound itself is not tried, so 0 means that no larger trial succeeded. Trials can raise the
// MEM2 peak figures and reach the free observer.
int getLargestAvailableMemoryBlockOnMem2(int minimum) {
    ensureHeaps();
    int lo = minimum < 1024 ? 1024 : minimum;
    int hi = mem2Size;
    int best = 0;
    while (lo + 1024 < hi) {
        int mid = (int(((long long)lo + hi) / 2) + 512) & ~1023;
        if (void* p = ourMalloc2(mid)) {
            ourFree(p);
            best = mid;
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return best;
}

// ---- Global new and delete: every form, in every build ------------------------------------

void* operator new(std::size_t size) {
    // The 8 is a lower bound; allocCore() raises it to 32.
    return newOrStop(size, 8);
}
void* operator new[](std::size_t size) {
    return newOrStop(size, 8);
}
void* operator new(std::size_t size, std::align_val_t al) {
    return newOrStop(size, std::size_t(al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return newOrStop(size, std::size_t(al));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The nothrow forms skip newOrStop(), so the caller sees the null.
    return newBlock(size, 8);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return newBlock(size, 8);
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return newBlock(size, std::size_t(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return newBlock(size, std::size_t(al));
}

void operator delete(void* p) noexcept {
    deleteBlock(p);
}
void operator delete[](void* p) noexcept {
    deleteBlock(p);
}
void operator delete(void* p, std::size_t) noexcept {
    // The size is not needed, as the block's header holds it.
    deleteBlock(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    deleteBlock(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    // Aligned blocks need no separate path: padding went to the preceding block, so the header
    // still lies 8 bytes before the pointer.
    deleteBlock(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    deleteBlock(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    deleteBlock(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    deleteBlock(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    deleteBlock(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    deleteBlock(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    deleteBlock(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    deleteBlock(p);
}
