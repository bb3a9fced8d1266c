// The engine heaps (see heap.h): the boundary-tag allocator, its statistics, the two bank
// heaps built on first use, the shared lock and global new/delete.
//
// Global new is used by static constructors before main and by everything after, so nothing
// on the allocation path may allocate: no iostreams, no std::string, only the fixed-buffer
// debug log. Under AddressSanitizer, headers, free space and the slack behind each request are
// poisoned; the core functions that walk headers are built without instrumentation.
#include "engine/ground/memory/heap.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef VELBIN_ASAN
#include <sanitizer/asan_interface.h>
#define HEAP_CORE __attribute__((no_sanitize_address))
// Not forced inline here: inlined into an instrumented caller, the core's header reads would be
// checked against the poisoning.
#define HEAP_HOT HEAP_CORE inline
#define HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define HEAP_CORE
// The core's steps inlined into allocation and free, which call them once each.
#define HEAP_HOT inline __attribute__((always_inline))
#define HEAP_POISON(p, n) ((void)(p), (void)(n))
#define HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

SHeap gOurHeap;
SHeap gOurMem2Heap;

namespace {

HeapFreeObserver ourFreeObserver = nullptr;

constexpr uint32_t kInUse = 0x80000000u;
constexpr uint32_t kHeader = 8;
constexpr uintptr_t kMinAlign = 32;
constexpr uintptr_t kFirstDataAlign = 128;
constexpr int kMinNeed = 32;
constexpr uintptr_t kMem2Bit = 0x10000000u; // the bank test: bit 28 set lies in MEM2
constexpr int kOSReserve = 0x40000;         // left in the OS heap for the platform libraries

// A free block keeps its list links, then its index entry, in the first bytes of its data.
struct SFreeLinks {
    SHeapBlock* prev;
    SHeapBlock* next;
    SHeapBlock* binPrev;
    SHeapBlock* binNext;
    uint64_t stamp; // larger nearer the head of the free list
};
static_assert(sizeof(SFreeLinks) <= 56, "the smallest block must hold a free block's links");

constexpr uint32_t kLargestExact = (kHeapExactBins - 1) * 32 + 24;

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
HEAP_CORE inline SHeapBlock* preceding(const SHeapBlock* b) {
    return (SHeapBlock*)((char*)b - b->prevSize - kHeader);
}
HEAP_CORE inline SFreeLinks* linksOf(const SHeapBlock* b) {
    return (SFreeLinks*)dataOf(b);
}
HEAP_CORE inline uintptr_t roundUp(uintptr_t v, uintptr_t a) {
    return (v + a - 1) & ~(a - 1);
}

// ---- The index: bins of free blocks, each in free-list order ---------------------------------

HEAP_CORE inline uint64_t bit(int n) {
    return uint64_t(1) << n;
}
// Exact bins serve data sizes up to kLargestExact, range bins all larger ones.
HEAP_CORE inline int exactBinOf(uint32_t size) {
    return int((size - 24) / 32);
}
HEAP_CORE inline int rangeBinOf(uint32_t size) {
    int log = 31 - __builtin_clz(size);
    return (log - 16) * 8 + int((size >> (log - 3)) & 7);
}
HEAP_CORE inline SHeapBlock** binOf(SHeapIndex& x, uint32_t size) {
    return size <= kLargestExact ? &x.exact[exactBinOf(size)] : &x.range[rangeBinOf(size)];
}

HEAP_HOT void markBin(SHeapIndex& x, uint32_t size, bool filled) {
    if (size <= kLargestExact) {
        int k = exactBinOf(size);
        if (filled) {
            x.exactMap[k >> 6] |= bit(k & 63);
            x.exactSummary |= bit(k >> 6);
        } else if ((x.exactMap[k >> 6] &= ~bit(k & 63)) == 0) {
            x.exactSummary &= ~bit(k >> 6);
        }
        return;
    }
    int k = rangeBinOf(size);
    if (filled) {
        x.rangeMap[k >> 6] |= bit(k & 63);
    } else {
        x.rangeMap[k >> 6] &= ~bit(k & 63);
    }
}

// Links `b` into the bin of its size behind `prev`, or at the head when `prev` is null.
HEAP_HOT void binLink(SHeapIndex& x, SHeapBlock* b, SHeapBlock* prev) {
    SHeapBlock** head = binOf(x, sizeOf(b));
    SHeapBlock* next = prev ? linksOf(prev)->binNext : *head;
    if (!*head) {
        markBin(x, sizeOf(b), true);
    }
    linksOf(b)->binPrev = prev;
    linksOf(b)->binNext = next;
    if (prev) {
        linksOf(prev)->binNext = b;
    } else {
        *head = b;
    }
    if (next) {
        linksOf(next)->binPrev = b;
    }
}

HEAP_HOT void binUnlink(SHeapIndex& x, SHeapBlock* b) {
    SFreeLinks* l = linksOf(b);
    if (l->binPrev) {
        linksOf(l->binPrev)->binNext = l->binNext;
    } else {
        SHeapBlock** head = binOf(x, sizeOf(b));
        *head = l->binNext;
        if (!*head) {
            markBin(x, sizeOf(b), false);
        }
    }
    if (l->binNext) {
        linksOf(l->binNext)->binPrev = l->binPrev;
    }
}

// A block that grew where it stands in the free list enters its new bin behind every block
// nearer the list head.
HEAP_CORE void binRelink(SHeapIndex& x, SHeapBlock* b) {
    uint64_t stamp = linksOf(b)->stamp;
    SHeapBlock* prev = nullptr;
    for (SHeapBlock* n = *binOf(x, sizeOf(b)); n && linksOf(n)->stamp > stamp; n = linksOf(n)->binNext) {
        prev = n;
    }
    binLink(x, b, prev);
}

// The first set exact bin at or after `k` (below kHeapExactBins), or -1: the bin's own word and
// the summary's next word both read, the answer chosen without a branch.
HEAP_CORE inline int firstExactBinFrom(const SHeapIndex& x, int k) {
    const int w = k >> 6;
    const uint64_t here = x.exactMap[w] & (~uint64_t(0) << (k & 63));
    const uint64_t words = x.exactSummary & (~uint64_t(0) << w << 1);
    // The summary has one bit a word: bit 32 stands in for none, and the word read then unused.
    const int later = __builtin_ctzll(words | (uint64_t(1) << (kHeapExactBins / 64)));
    const uint64_t there = x.exactMap[later & (kHeapExactBins / 64 - 1)];
    const int inLater = later < kHeapExactBins / 64 ? later * 64 + __builtin_ctzll(there | (uint64_t(1) << 63)) : -1;
    const int inHere = w * 64 + __builtin_ctzll(here | (uint64_t(1) << 63));
    return here ? inHere : inLater;
}

// The first set bin at or after `k`, or -1.
HEAP_CORE int nextExactBin(const SHeapIndex& x, int k) {
    if (k >= kHeapExactBins) {
        return -1;
    }
    int w = k >> 6;
    uint64_t bits = x.exactMap[w] & (~uint64_t(0) << (k & 63));
    if (!bits) {
        uint64_t words = x.exactSummary & (~uint64_t(0) << w << 1);
        if (!words) {
            return -1;
        }
        w = __builtin_ctzll(words);
        bits = x.exactMap[w];
    }
    return w * 64 + __builtin_ctzll(bits);
}
HEAP_CORE int nextRangeBin(const SHeapIndex& x, int k) {
    for (int w = k >> 6; w < kHeapRangeBins / 64; ++w) {
        uint64_t bits = x.rangeMap[w] & (w == k >> 6 ? ~uint64_t(0) << (k & 63) : ~uint64_t(0));
        if (bits) {
            return w * 64 + __builtin_ctzll(bits);
        }
    }
    return -1;
}

// ---- The start map: which pages hold headers, and each page's first ------------------------
// Every header lies a multiple of 32 bytes past the first block's, so a header's place in its
// page fits in 32-byte steps; the first block's page always holds one. A page without headers
// has kNoStart for its first, which lies past every step of a page (2,048 at most): the common
// tests read only the page's first.

constexpr int kStartPageShift = 14;
constexpr uint16_t kNoStart = 0xFFFF;

HEAP_CORE inline uintptr_t offsetOf(const SHeap* heap, const void* p) {
    return uintptr_t(p) - uintptr_t(heap->firstBlock);
}
HEAP_CORE inline uint16_t stepInPage(const SHeapStarts& s, uintptr_t offset) {
    return uint16_t((offset & ((uintptr_t(1) << s.pageShift) - 1)) >> 5);
}

// Both run on every split and merge. Pages hold many headers each, so a header is seldom its
// page's first and the tests below seldom pass: one read of the page's first is the usual cost.
HEAP_HOT void startAdded(SHeap* heap, const SHeapBlock* h) {
    SHeapStarts& s = heap->starts;
    const uintptr_t offset = offsetOf(heap, h);
    const uint32_t page = uint32_t(offset >> s.pageShift);
    const uint16_t step = stepInPage(s, offset);
    if (step < s.first[page]) {
        s.first[page] = step;
        s.pages[page >> 6] |= bit(int(page & 63)); // harmless when it is marked already
    }
}

// Header `h` is gone; `next` is the header that now follows the place where it was.
HEAP_HOT void startRemoved(SHeap* heap, const SHeapBlock* h, const SHeapBlock* next) {
    SHeapStarts& s = heap->starts;
    const uintptr_t offset = offsetOf(heap, h);
    const uint32_t page = uint32_t(offset >> s.pageShift);
    if (s.first[page] != stepInPage(s, offset)) {
        return; // an earlier header of the page stays its first
    }
    const uintptr_t nextOffset = offsetOf(heap, next);
    if (uint32_t(nextOffset >> s.pageShift) == page) {
        s.first[page] = stepInPage(s, nextOffset);
        return;
    }
    s.first[page] = kNoStart;
    s.pages[page >> 6] &= ~bit(int(page & 63));
}

// The last page at or before `page` that holds a header (page 0 always does). The words before
// are read one by one: a lookup reads at most the map's 4 KB, and the splits and merges that
// keep it need no second level.
HEAP_CORE uint32_t lastPageWithStart(const SHeapStarts& s, uint32_t page) {
    uint32_t w = page >> 6;
    uint64_t bits = s.pages[w] & (~uint64_t(0) >> (63 - (page & 63)));
    while (!bits && w > 0) {
        bits = s.pages[--w];
    }
    return bits ? w * 64 + uint32_t(63 - __builtin_clzll(bits)) : 0;
}

// The last header at or before `offset` (inside the span) from the first block: from the first
// header of the offset's page when that lies at or before it, else from the first of the last
// page before that holds one, forward over that page's headers.
HEAP_CORE const SHeapBlock* headerAtOrBefore(const SHeap* heap, uintptr_t offset) {
    const SHeapStarts& s = heap->starts;
    uint32_t page = uint32_t(offset >> s.pageShift);
    if (uintptr_t(s.first[page]) << 5 > (offset & ((uintptr_t(1) << s.pageShift) - 1))) {
        page = page > 0 ? lastPageWithStart(s, page - 1) : 0;
    }
    const SHeapBlock* h = (const SHeapBlock*)((const char*)heap->firstBlock + (uintptr_t(page) << s.pageShift) +
                                              (uintptr_t(s.first[page]) << 5));
    while (h->sizeWord != 0) {
        const SHeapBlock* next = following(h);
        if (offsetOf(heap, next) > offset) {
            break;
        }
        h = next;
    }
    return h;
}

// ---- The free list ---------------------------------------------------------------------

HEAP_HOT void unlinkFree(SHeap* heap, SHeapBlock* b) {
    SFreeLinks* l = linksOf(b);
    if (l->prev) {
        linksOf(l->prev)->next = l->next;
    } else {
        heap->freeList = l->next;
    }
    if (l->next) {
        linksOf(l->next)->prev = l->prev;
    }
    binUnlink(heap->index, b);
}

// The newest block heads both the list and its bin.
HEAP_HOT void pushFree(SHeap* heap, SHeapBlock* b) {
    SFreeLinks* l = linksOf(b);
    l->prev = nullptr;
    l->next = heap->freeList;
    if (heap->freeList) {
        linksOf(heap->freeList)->prev = b;
    }
    heap->freeList = b;
    l->stamp = heap->index.nextStamp++;
    binLink(heap->index, b, nullptr);
}

// Whether free block `b` of `s` bytes serves the request, and with what padding. Padding goes
// to the preceding block, so the first block can only be taken unpadded.
HEAP_CORE inline bool serves(const SHeapBlock* b, uint32_t s, uint32_t need, uintptr_t alignment, uintptr_t& pad) {
    uintptr_t data = uintptr_t(dataOf(b));
    pad = roundUp(data, alignment) - data;
    return pad == 0 || (b->prevSize != 0 && uintptr_t(s) >= need + pad);
}

// Best fit in list order; ties keep the block met first. `list` is the free list (followed by
// `next`) or a bin (by `binNext`).
HEAP_CORE SHeapBlock* findBest(SHeapBlock* list, SHeapBlock* SFreeLinks::*next, uint32_t need, uintptr_t alignment,
                               uintptr_t& bestPad) {
    SHeapBlock* best = nullptr;
    uint32_t bestSize = 0x7FFFFFFF;
    for (SHeapBlock* b = list; b; b = linksOf(b)->*next) {
        uint32_t s = sizeOf(b);
        uintptr_t pad;
        if (need > s || s >= bestSize || !serves(b, s, need, alignment, pad)) {
            continue;
        }
        best = b;
        bestSize = s;
        bestPad = pad;
    }
    return best;
}

// The block findBest would find on the whole list. Bins rise in size and each keeps list
// order, so the first block that serves in the first exact bin that has one is it; a range bin
// holds several sizes and is searched like the list.
HEAP_CORE SHeapBlock* findIndexed(SHeap* heap, uint32_t need, uintptr_t alignment, uintptr_t& bestPad) {
    const SHeapIndex& x = heap->index;
    if (need <= kLargestExact && alignment == kMinAlign) {
        // Every block serves a request without alignment (data starts on 32 bytes): the first
        // block of the first exact bin that has one.
        const int k = firstExactBinFrom(x, int((need + 7) / 32));
        if (k >= 0) {
            bestPad = 0;
            return x.exact[k];
        }
    } else if (need <= kLargestExact) {
        for (int k = nextExactBin(x, int((need + 7) / 32)); k >= 0; k = nextExactBin(x, k + 1)) {
            uint32_t s = uint32_t(k) * 32 + 24;
            for (SHeapBlock* b = x.exact[k]; b; b = linksOf(b)->binNext) {
                if (serves(b, s, need, alignment, bestPad)) {
                    return b;
                }
            }
        }
    }
    for (int k = nextRangeBin(x, need <= kLargestExact ? 0 : rangeBinOf(need)); k >= 0; k = nextRangeBin(x, k + 1)) {
        if (SHeapBlock* b = findBest(x.range[k], &SFreeLinks::binNext, need, alignment, bestPad)) {
            return b;
        }
    }
    return nullptr;
}

// Moves the block's start up by `pad` bytes, which the (used) preceding block absorbs.
HEAP_CORE SHeapBlock* givePaddingToPreceding(SHeap* heap, SHeapBlock* b, uint32_t pad) {
    SHeapBlock* before = preceding(b);
    uint32_t size = sizeOf(b);
    uint32_t newPrevSize = b->prevSize + pad;
    before->sizeWord += pad;
    SHeapBlock* moved = (SHeapBlock*)((char*)b + pad);
    moved->prevSize = newPrevSize;
    moved->sizeWord = size - pad;
    following(moved)->prevSize = size - pad;
    startRemoved(heap, b, moved);
    startAdded(heap, moved);
    heap->usedBytes += int32_t(pad);
    heap->freeBytes -= int32_t(pad);
    return moved;
}

// Cuts a free remainder off the end when it would hold 32 data bytes or more.
HEAP_HOT void splitOff(SHeap* heap, SHeapBlock* b, uint32_t need) {
    uintptr_t data = uintptr_t(dataOf(b));
    SHeapBlock* next = following(b);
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
    startAdded(heap, rest);
    pushFree(heap, rest);
    heap->overheadBytes += kHeader;
    heap->freeBytes -= kHeader;
}

HEAP_HOT void* allocCore(SHeap* heap, int size, int alignment) {
    uintptr_t align = uintptr_t(alignment < int(kMinAlign) ? int(kMinAlign) : alignment);
    if ((align & (align - 1)) != 0) {
        align = uintptr_t(1) << (64 - __builtin_clzll(align)); // callers pass powers of two
    }
    uint32_t need = uint32_t(roundUp(uint32_t(size), 8));
    if (need < uint32_t(kMinNeed)) {
        need = kMinNeed;
    }
    uintptr_t pad = 0;
    SHeapBlock* b = heap->searchByWalk ? findBest(heap->freeList, &SFreeLinks::next, need, align, pad)
                                       : findIndexed(heap, need, align, pad);
    if (!b) {
        return nullptr;
    }
    unlinkFree(heap, b);
    if (pad > 0) {
        b = givePaddingToPreceding(heap, b, uint32_t(pad));
    }
    splitOff(heap, b, need);

    int32_t taken = int32_t(sizeOf(b));
    heap->usedBytes += taken;
    heap->freeBytes -= taken;
    heap->usedBlocks += 1;
    heap->peakUsedBytes = heap->usedBytes > heap->peakUsedBytes ? heap->usedBytes : heap->peakUsedBytes;
    heap->peakUsedBlocks = heap->usedBlocks > heap->peakUsedBlocks ? heap->usedBlocks : heap->peakUsedBlocks;
    b->sizeWord |= kInUse;
    return dataOf(b);
}

// Returns the data size of the freed block, for the poisoning that follows.
HEAP_HOT uint32_t freeCore(SHeap* heap, void* p) {
    SHeapBlock* b = headerOf(p);
    uint32_t size = sizeOf(b);
    b->sizeWord = size;
    heap->usedBytes -= int32_t(size);
    heap->freeBytes += int32_t(size);
    heap->usedBlocks -= 1;

    // Both neighbours' headers are read before either is acted on, so that the two loads (each
    // usually a cache miss) overlap instead of waiting on the first merge's branch. The first
    // block reads its own header in place of a preceding one.
    SHeapBlock* next = following(b);
    SHeapBlock* before = b->prevSize != 0 ? preceding(b) : b;
    const uint32_t nextWord = next->sizeWord;
    const bool mergeBefore = before->sizeWord == b->prevSize;
    if (int32_t(nextWord) > 0) { // neither in use (bit 31) nor the end marker (0)
        unlinkFree(heap, next);
        size += sizeOf(next) + kHeader;
        b->sizeWord = size;
        following(b)->prevSize = size;
        startRemoved(heap, next, following(b));
        heap->overheadBytes -= kHeader;
        heap->freeBytes += kHeader;
    }

    // A free preceding block has no in-use bit, so its size word equals our preceding-size word.
    // It absorbs this block and keeps its place in the free list; this block, pushed and taken
    // off again at once, would leave the list as it was, so it is not pushed at all.
    if (mergeBefore) {
        binUnlink(heap->index, before);
        before->sizeWord += size + kHeader;
        following(before)->prevSize = before->sizeWord;
        startRemoved(heap, b, following(before));
        binRelink(heap->index, before);
        heap->overheadBytes -= kHeader;
        heap->freeBytes += kHeader;
    } else {
        pushFree(heap, b);
    }
    return size;
}

HEAP_CORE uint32_t blockDataSize(const void* p) {
    return sizeOf(headerOf(p));
}

// What is wrong with the blocks of bin `k` (exact or range), or null. They are counted into
// `binned`. (No lambdas here: they would not share the exemption from the sanitizer's checks.)
HEAP_CORE const char* checkBin(const SHeap* heap, bool exact, int k, uintptr_t first, uintptr_t end, int freeBlocks,
                               int& binned) {
    SHeapBlock* prev = nullptr;
    for (SHeapBlock* b = exact ? heap->index.exact[k] : heap->index.range[k]; b; b = linksOf(b)->binNext) {
        if (++binned > freeBlocks || uintptr_t(b) < first || uintptr_t(b) >= end ||
            (uintptr_t(b) + kHeader) % kMinAlign != 0) {
            return "index runs outside the free blocks";
        }
        const SFreeLinks* l = linksOf(b);
        uint32_t s = sizeOf(b);
        bool belongs = exact ? s <= kLargestExact && exactBinOf(s) == k : s > kLargestExact && rangeBinOf(s) == k;
        if (inUse(b) || b->sizeWord == 0 || !belongs) {
            return "index holds a block in the wrong bin or one that is not free";
        }
        if (l->binPrev != prev || (prev && l->stamp >= linksOf(prev)->stamp)) {
            return "index bin out of list order or its back link does not match";
        }
        if (l->prev ? linksOf(l->prev)->next != b : heap->freeList != b) {
            return "index holds a block that is not on the free list";
        }
        prev = b;
    }
    return nullptr;
}

// Every bin holds free blocks of its sizes that are on the free list, in list order, and its
// bitmap bit says whether it has any; together the bins hold every free block.
HEAP_CORE const char* checkIndex(const SHeap* heap, uintptr_t first, uintptr_t end, int freeBlocks) {
    const SHeapIndex& x = heap->index;
    int binned = 0;
    uint64_t summary = 0;
    for (int k = 0; k < kHeapExactBins + kHeapRangeBins; k += 64) {
        bool exact = k < kHeapExactBins;
        int first64 = exact ? k : k - kHeapExactBins;
        SHeapBlock* const* heads = exact ? &x.exact[first64] : &x.range[first64];
        uint64_t filled = 0;
        for (int i = 0; i < 64; ++i) {
            filled |= uint64_t(heads[i] != nullptr) << i;
        }
        if (filled != (exact ? x.exactMap[first64 >> 6] : x.rangeMap[first64 >> 6])) {
            return "index bitmap does not match its bins";
        }
        if (exact) {
            summary |= uint64_t(filled != 0) << (first64 >> 6);
        }
        for (uint64_t bits = filled; bits; bits &= bits - 1) {
            int bin = first64 + __builtin_ctzll(bits);
            if (const char* why = checkBin(heap, exact, bin, first, end, freeBlocks, binned)) {
                return why;
            }
        }
    }
    if (summary != x.exactSummary) {
        return "index summary does not match its bitmap";
    }
    if (binned != freeBlocks) {
        return "index does not hold every free block";
    }
    return nullptr;
}

// The start map holds each page's first header, kNoStart for the pages without one, and its
// bits mark exactly the pages with one; its pages cover the span. Run after the chain is
// checked.
HEAP_CORE const char* checkStarts(const SHeap* heap, uintptr_t end) {
    const SHeapStarts& s = heap->starts;
    const uintptr_t lastHeader = end - kHeader - uintptr_t(heap->firstBlock);
    if (s.pageShift < kStartPageShift || s.pageShift > 31 ||
        (lastHeader >> s.pageShift) >= uintptr_t(kHeapStartPages)) {
        return "start map pages do not cover the span";
    }
    uint32_t page = 0; // the pages before it are checked
    for (const SHeapBlock* h = heap->firstBlock;; h = following(h)) {
        const uintptr_t offset = offsetOf(heap, h);
        const uint32_t at = uint32_t(offset >> s.pageShift);
        if (at >= page) {
            for (; page < at; ++page) {
                if (s.first[page] != kNoStart) {
                    return "start map does not hold a page's first header";
                }
            }
            if (s.first[page++] != stepInPage(s, offset)) {
                return "start map does not hold a page's first header";
            }
        }
        if (h->sizeWord == 0) {
            break;
        }
    }
    const uint32_t spanPages = page;
    // The pages past the span, sixteen at a time: their words are all ones only if every one is none.
    for (; page % 16 != 0 && page < uint32_t(kHeapStartPages); ++page) {
        if (s.first[page] != kNoStart) {
            return "start map does not hold a page's first header";
        }
    }
    for (; page + 16 <= uint32_t(kHeapStartPages); page += 16) {
        uint64_t words[4];
        std::memcpy(words, &s.first[page], sizeof(words));
        if ((words[0] & words[1] & words[2] & words[3]) != ~uint64_t(0)) {
            return "start map does not hold a page's first header";
        }
    }
    for (; page < uint32_t(kHeapStartPages); ++page) {
        if (s.first[page] != kNoStart) {
            return "start map does not hold a page's first header";
        }
    }
    // Past the span's pages every first is none (checked above), so their words must be empty:
    // the bits are rebuilt only where headers can be, which keeps a check after every step cheap.
    const uint32_t spanWords = (spanPages + 63) / 64;
    for (uint32_t w = 0; w < uint32_t(kHeapStartPages / 64); ++w) {
        uint64_t want = 0;
        for (int i = 0; w < spanWords && i < 64; ++i) {
            want |= uint64_t(s.first[w * 64 + uint32_t(i)] != kNoStart) << i;
        }
        if (s.pages[w] != want) {
            return "start map marks pages without headers or misses one";
        }
    }
    return nullptr;
}

} // namespace

// ---- Allocator core ---------------------------------------------------------------------

HEAP_CORE int initHeap(SHeap* heap, int size, void* memory) {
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
    uintptr_t firstData = roundUp(start + kHeader, kFirstDataAlign);
    uintptr_t limit = end & ~(kFirstDataAlign - 1);
    if (limit < firstData + kFirstDataAlign) {
        return 0; // not room for one block and the end marker
    }
    SHeapBlock* first = (SHeapBlock*)(firstData - kHeader);
    SHeapBlock* endMarker = (SHeapBlock*)(limit - kHeader);
    first->sizeWord = uint32_t(limit - firstData - kHeader);
    first->prevSize = 0;
    endMarker->sizeWord = 0;
    endMarker->prevSize = first->sizeWord;
    heap->firstBlock = first;
    int shift = kStartPageShift;
    while (((limit - kHeader - uintptr_t(first)) >> shift) >= uintptr_t(kHeapStartPages)) {
        ++shift;
    }
    heap->starts.pageShift = shift;
    std::memset(heap->starts.first, 0xFF, sizeof(heap->starts.first)); // kNoStart
    startAdded(heap, first);
    startAdded(heap, endMarker);
    pushFree(heap, first);
    heap->freeBytes = int32_t(first->sizeWord);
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
        ourFreeObserver(p, int(blockDataSize(p)));
    }
    // Only the block's own bytes: a free neighbour it merges with is poisoned already, and
    // poisoning the merged block would clear the shadow of the whole free heap on every free.
    uint32_t size = blockDataSize(p);
    freeCore(heap, p);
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
    void* q = heapAllocAligned(heap, size, 8);
    if (!q) {
        return nullptr;
    }
    uint32_t oldSize = blockDataSize(p);
    // The old block's slack is poisoned but is copied whole; it is freed right after.
    HEAP_UNPOISON(p, oldSize);
    std::memcpy(q, p, oldSize < uint32_t(size) ? oldSize : uint32_t(size));
    heapFree(heap, p);
    return q;
}

namespace {

// Statistics lines go to the report stream when one is given, else to the SYSTEM channel.
void statsLine(COutStream* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void statsLine(COutStream* out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (out) {
        writeHeapStatsLine(*out, line);
    } else {
        debugText(DEBUG_CHANNEL_SYSTEM, "%s", line);
    }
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

HEAP_CORE int heapLargestFreeBlock(const SHeap* heap) {
    return countFreeList(heap).largestFree;
}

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
    int usedBlocks = 0, freeBlocks = 0, headers = 1;
    uint32_t prevSize = 0;
    bool prevFree = false;
    SHeapBlock* b = first;
    for (;;) {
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
        if (++listed > freeBlocks || uintptr_t(f) < uintptr_t(first) || uintptr_t(f) >= end ||
            (uintptr_t(f) + kHeader) % kMinAlign != 0) {
            return fail("free list runs outside the free blocks");
        }
        if (inUse(f) || f->sizeWord == 0 || following(f)->prevSize != sizeOf(f)) {
            return fail("free list holds a block that is not free");
        }
        if (linksOf(f)->prev != prev) {
            return fail("free list back link does not match");
        }
        if (prev && linksOf(f)->stamp >= linksOf(prev)->stamp) {
            return fail("free list stamps do not fall from the head");
        }
        listedBytes += sizeOf(f);
        prev = f;
    }
    if (listed != freeBlocks || listedBytes != free) {
        return fail("free list does not hold every free block");
    }
    if (prev && linksOf(heap->freeList)->stamp >= heap->index.nextStamp) {
        return fail("free list stamp at or past the next stamp");
    }
    if (const char* why = checkIndex(heap, uintptr_t(first), end, freeBlocks)) {
        return fail(why);
    }
    if (const char* why = checkStarts(heap, end)) {
        return fail(why);
    }
    return true;
}

HEAP_CORE bool heapFindUsedBlock(const SHeap* heap, const void* p, const void** start, int* size) {
    const SHeapBlock* first = heap->firstBlock;
    if (!first || uintptr_t(p) < uintptr_t(first)) {
        return false;
    }
    const uintptr_t offset = offsetOf(heap, p);
    if (offset >= uintptr_t(heap->usedBytes) + uintptr_t(heap->freeBytes) + uintptr_t(heap->overheadBytes)) {
        return false;
    }
    const SHeapBlock* b = headerAtOrBefore(heap, offset);
    if (!inUse(b) || (const char*)p < dataOf(b)) {
        return false; // a free block, the end marker or inside a header
    }
    *start = dataOf(b);
    *size = int(sizeOf(b));
    return true;
}

void setHeapFreeObserver(HeapFreeObserver observer) {
    ourFreeObserver = observer;
}

// ---- Platform heaps and the global entry points -------------------------------------------
namespace {

int ourHeapInitted = 0;
OSMutex* ourHeapLock = nullptr;
int mem2Size = 0;

void buildMem1Heap() {
    void* lo = OSGetMEM1ArenaLo();
    void* hi = OSGetMEM1ArenaHi();
    lo = OSInitAlloc(lo, hi, 1);
    OSSetMEM1ArenaLo(lo);
    void* heapLo = (void*)roundUp(uintptr_t(lo), 32);
    void* heapHi = (void*)(uintptr_t(hi) & ~uintptr_t(31));
    OSHeapHandle osHeap = OSCreateHeap(heapLo, heapHi);
    OSSetCurrentHeap(osHeap);
    long available = OSCheckHeap(osHeap);
    OSSetMEM1ArenaLo(heapHi); // the arena is used up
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
    mem2Size = hi > lo ? int(hi - lo) : 0;
    OSSetMEM2ArenaLo((void*)hi);
    initHeap(&gOurMem2Heap, mem2Size, (void*)lo);
}

void ensureHeaps() {
    if (ourHeapInitted) {
        return;
    }
    initPlatformHeap();
    ourHeapLock = (OSMutex*)heapAllocAligned(&gOurHeap, int(sizeof(OSMutex)), 8);
    if (!ourHeapLock) {
        GTFO("Couldn't allocate heap for mem1!");
    }
    OSInitMutex(ourHeapLock);
    ourHeapInitted = 1;
}

SHeap* heapOfAddress(const void* p) {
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
    if (OSHostAllocationActive()) {
        void* p = nullptr;
        return posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, size == 0 ? 1 : size) == 0
                   ? p
                   : nullptr;
    }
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
    if (!OSIsBankAddress(p)) {
        std::free(p); // a host block, made inside a host library or on one of its threads
        return;
    }
    lockedFree(p);
}

} // namespace

void initPlatformHeap() {
    static bool initted = false;
    if (initted) {
        return;
    }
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
    return first && (const char*)p >= first && (const char*)p < end;
}

void ourHeapFreeFigures(int bank, int* freeBytes, int* largestFreeBlock) {
    ensureHeaps();
    const SHeap* heap = bank == 2 ? &gOurMem2Heap : &gOurHeap;
    OSLockMutex(ourHeapLock);
    *freeBytes = heap->freeBytes;
    *largestFreeBlock = heapLargestFreeBlock(heap);
    OSUnlockMutex(ourHeapLock);
}

bool ourFindUsedBlock(const void* p, const void** start, int* size) {
    if (!ourHeapInitted) {
        return false;
    }
    OSLockMutex(ourHeapLock);
    const bool found = heapFindUsedBlock(heapOfAddress(p), p, start, size);
#ifdef VELBIN_ASAN
    // The slack behind the request stays poisoned: the owner may use only what comes before.
    if (found) {
        if (const void* poisoned = __asan_region_is_poisoned(const_cast<void*>(*start), size_t(*size))) {
            *size = int((const char*)poisoned - (const char*)*start);
        }
    }
#endif
    OSUnlockMutex(ourHeapLock);
    return found;
}

int getLargestAvailableMemoryBlockOnMem2(int minimum) {
    ensureHeaps();
    return probeLargestBlock(ourMalloc2, minimum, mem2Size);
}

int probeLargestBlock(void* (*allocate)(int size), int minimum, int upperBound) {
    int lo = minimum < 1024 ? 1024 : minimum;
    int hi = upperBound;
    int best = 0;
    while (lo + 1024 < hi) {
        int mid = (int(((long long)lo + hi) / 2) + 512) & ~1023;
        if (void* p = allocate(mid)) {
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
    deleteBlock(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    deleteBlock(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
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
