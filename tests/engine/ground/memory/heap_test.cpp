// Engine heaps: block sizes and splitting, best fit, alignment padding, merging, statistics
// and their dump, resizing, long random sequences under the validator, and the global entry
// points (banks, lock, new and delete, the MEM2 probe).
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/memory/heap.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"
#include "tests/support/report_capture.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

uintptr_t addressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

OSHeapHandle currentOSHeap() {
    OSHeapHandle h = OSSetCurrentHeap(-1);
    OSSetCurrentHeap(h);
    return h;
}

// A heap of its own over engine memory, so tests see exact block sizes. The buffer starts on
// a 256-byte boundary plus `offset`.
class HeapTest : public ::testing::Test {
  protected:
    void build(int bytes, int offset = 0) {
        mBuffer = static_cast<char*>(ourMemAlign(256, bytes + offset));
        ASSERT_NE(mBuffer, nullptr);
        ASSERT_EQ(initHeap(&mHeap, bytes, mBuffer + offset), 1);
        resetDebugChannels();
    }
    void TearDown() override { ourFree(mBuffer); }

    void* alloc(int size, int alignment = 8) { return heapAllocAligned(&mHeap, size, alignment); }
    void expectValid() {
        const char* problem = "";
        EXPECT_TRUE(heapValidate(&mHeap, &problem)) << problem;
    }
    int span() const { return mHeap.usedBytes + mHeap.freeBytes + mHeap.overheadBytes; }
    std::string dump(int flags) {
        CReportCapture capture;
        dumpHeapStats(&mHeap, flags, nullptr);
        return capture.text();
    }
    // Leaves one free block of exactly `dataSize` bytes at the start of a fresh heap, the rest
    // used. Returns its data address.
    void* onlyFreeBlock(int dataSize) {
        void* p = alloc(dataSize);
        EXPECT_NE(alloc(mHeap.freeBytes), nullptr);
        heapFree(&mHeap, p);
        return p;
    }

    SHeap mHeap{};
    char* mBuffer = nullptr;
};

TEST_F(HeapTest, SetUpPlacesOneFreeBlockOnA128ByteBoundary) {
    for (int offset : {0, 8, 40, 120}) {
        SCOPED_TRACE(offset);
        build(4096, offset);
        EXPECT_EQ(addressOf(mHeap.firstBlock) % 128, 120u);
        EXPECT_EQ(mHeap.freeList, mHeap.firstBlock);
        EXPECT_EQ(mHeap.overheadBytes, 16);
        EXPECT_EQ(mHeap.usedBytes, 0);
        // The span runs from the first header to the last 128-byte boundary inside the memory.
        uintptr_t end = (addressOf(mBuffer) + offset + 4096) & ~uintptr_t(127);
        EXPECT_EQ(addressOf(mHeap.firstBlock) + uintptr_t(span()), end);
        expectValid();
        ourFree(mBuffer);
        mBuffer = nullptr;
    }
}

TEST_F(HeapTest, MemoryTooSmallForOneBlockIsRefused) {
    build(4096);
    SHeap tiny;
    EXPECT_EQ(initHeap(&tiny, 200, mBuffer + 8), 0); // 136 .. 128: no room for a block
    EXPECT_EQ(initHeap(&tiny, 0, mBuffer), 0);
}

TEST_F(HeapTest, OneByteTakesA56ByteBlockAndLeavesTheRestFree) {
    build(64 * 1024);
    int freeBefore = mHeap.freeBytes;
    void* p = alloc(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(addressOf(p) % 32, 0u);
    EXPECT_EQ(mHeap.usedBytes, 56);
    EXPECT_EQ(mHeap.usedBlocks, 1);
    EXPECT_EQ(mHeap.overheadBytes, 24);
    EXPECT_EQ(mHeap.freeBytes, freeBefore - 56 - 8);
    EXPECT_NE(dump(1).find("FREE: 1 blocks"), std::string::npos);
    expectValid();
}

TEST_F(HeapTest, RemainderUnder32BytesStaysInTheTakenBlock) {
    struct SCase {
        int freeBlock;
        int taken;
        int freeLeft;
    };
    const SCase cases[] = {{88, 88, 0}, {120, 120, 0}, {152, 88, 56}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.freeBlock);
        build(8192);
        void* block = onlyFreeBlock(c.freeBlock);
        int usedBefore = mHeap.usedBytes;
        EXPECT_EQ(alloc(64), block);
        EXPECT_EQ(mHeap.usedBytes - usedBefore, c.taken);
        EXPECT_EQ(mHeap.freeBytes, c.freeLeft);
        expectValid();
        ourFree(mBuffer);
        mBuffer = nullptr;
    }
}

TEST_F(HeapTest, BestFitTakesTheSmallestBlockThatServes) {
    build(8192);
    void* a = alloc(152);
    alloc(32);
    void* b = alloc(88);
    alloc(32);
    void* c = alloc(120);
    alloc(32);
    alloc(mHeap.freeBytes);
    heapFree(&mHeap, a);
    heapFree(&mHeap, b);
    heapFree(&mHeap, c);
    int usedBefore = mHeap.usedBytes;
    EXPECT_EQ(alloc(64), b);
    EXPECT_EQ(mHeap.usedBytes - usedBefore, 88);
    expectValid();
}

// The largest free block walks the free list without changing it: the same block serves the next
// request as before the walk.
TEST_F(HeapTest, TheLargestFreeBlockIsReadWithoutMovingAnything) {
    build(16384);
    void* a = alloc(1016);
    alloc(32);
    void* b = alloc(4056);
    alloc(32);
    void* c = alloc(2040);
    alloc(32);
    alloc(mHeap.freeBytes);
    EXPECT_EQ(heapLargestFreeBlock(&mHeap), 0);
    // The largest freed between the others, so that it stands at neither end of the free list.
    heapFree(&mHeap, a);
    heapFree(&mHeap, b);
    heapFree(&mHeap, c);
    EXPECT_EQ(heapLargestFreeBlock(&mHeap), 4056);
    EXPECT_EQ(alloc(1000), a) << "the free list as it was";
    expectValid();
}

// Requests without alignment, against free blocks spread over the size bitmaps: the smallest
// that serves may lie in the request's own size, further along the same bitmap word, in a
// later word, in the last word, among the large blocks when no exact size serves, or nowhere.
TEST_F(HeapTest, UnalignedRequestsFindTheSmallestFreeBlockAcrossTheSizeBitmaps) {
    const int freeSizes[] = {88, 1016, 2072, 40024, 65496, 100024};
    struct SCase {
        int request;
        int taken; // the free block's size, or 0 for none
    };
    const SCase cases[] = {
        {1, 88},         // the smallest need
        {60, 88},        // its own size
        {100, 1016},     // later in the same word
        {1017, 2072},    // the next word
        {2073, 40024},   // a word further on
        {40025, 65496},  // the last word
        {65489, 65496},  // that size exactly
        {65521, 100024}, // the largest exact size, which no block has
        {65529, 100024}, // past the exact sizes
        {100025, 0},     // none
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.request);
        build(512 * 1024);
        std::map<int, void*> blocks;
        for (int size : freeSizes) {
            blocks[size] = alloc(size);
            alloc(32); // keeps the free blocks apart
        }
        alloc(mHeap.freeBytes);
        for (auto& [size, p] : blocks) {
            ASSERT_NE(p, nullptr);
            heapFree(&mHeap, p);
        }
        EXPECT_EQ(alloc(c.request), c.taken ? blocks[c.taken] : nullptr);
        expectValid();
        ourFree(mBuffer);
        mBuffer = nullptr;
    }
}

// Both kinds of bin: one block size each.
TEST_F(HeapTest, EqualBestSizesTakeTheOneNearestTheListHead) {
    for (int size : {88, 100024}) {
        SCOPED_TRACE(size);
        build(512 * 1024);
        void* a = alloc(size);
        alloc(32);
        void* b = alloc(size);
        alloc(32);
        alloc(mHeap.freeBytes);
        heapFree(&mHeap, a);
        heapFree(&mHeap, b); // freed last: at the head
        EXPECT_EQ(alloc(size - 8), b);
        EXPECT_EQ(alloc(size - 8), a);
        ourFree(mBuffer);
        mBuffer = nullptr;
    }
}

// A free block that grows where it stands in the free list (its following block is freed)
// keeps its list place among the blocks of its new size: a tie goes to the one nearer the head.
TEST_F(HeapTest, ABlockThatGrowsInPlaceKeepsItsListPlaceForTies) {
    for (int size : {152, 100024}) {
        SCOPED_TRACE(size);
        build(512 * 1024);
        void* older = alloc(size);
        alloc(32);
        void* grower = alloc(88);
        void* follower = alloc(size - 88 - 8); // grower + follower + header = size
        alloc(32);
        void* newer = alloc(size);
        alloc(32);
        alloc(mHeap.freeBytes);
        heapFree(&mHeap, older);
        heapFree(&mHeap, grower);
        heapFree(&mHeap, newer);
        heapFree(&mHeap, follower); // the list: newer, grower (now `size` bytes), older
        expectValid();
        EXPECT_EQ(alloc(size - 8), newer);
        EXPECT_EQ(alloc(size - 8), grower);
        EXPECT_EQ(alloc(size - 8), older);
        expectValid();
        ourFree(mBuffer);
        mBuffer = nullptr;
    }
}

TEST_F(HeapTest, SmallAlignmentsActAs32AndLargeOnesPadThePrecedingBlock) {
    build(8192);
    // The first block's data is 128 past a 256 boundary; after one 56-byte block the free
    // block's data is 192 past it, so 256-alignment needs 64 bytes of padding.
    void* first = alloc(32);
    void* p = alloc(100, 4);
    EXPECT_EQ(addressOf(p) % 32, 0u);
    EXPECT_EQ(addressOf(p), addressOf(first) + 64);
    heapFree(&mHeap, p);

    int overheadBefore = mHeap.overheadBytes;
    void* q = alloc(100, 256);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(addressOf(q) % 256, 0u);
    EXPECT_EQ(addressOf(q), addressOf(first) + 128);
    EXPECT_EQ(mHeap.usedBytes, 56 + 64 + 120); // the padding counts as used
    EXPECT_EQ(mHeap.overheadBytes, overheadBefore + 8);
    char line[64];
    std::snprintf(line, sizeof(line), "%p: USED%9d bytes\n", first, 120);
    EXPECT_NE(dump(2).find(line), std::string::npos);
    expectValid();
    // Freeing both gives the padding back: one free block again.
    heapFree(&mHeap, q);
    heapFree(&mHeap, first);
    EXPECT_EQ(mHeap.usedBytes, 0);
    EXPECT_EQ(mHeap.overheadBytes, 16);
    expectValid();
}

TEST_F(HeapTest, FirstBlockIsNeverPaddedForAnAlignedRequest) {
    build(8192); // first data is 128 past a 256 boundary
    EXPECT_EQ(alloc(100, 256), nullptr);
    void* p = alloc(100, 128);
    EXPECT_EQ(addressOf(p), addressOf(mHeap.firstBlock) + 8);
}

TEST_F(HeapTest, FreeMergesWithBothNeighbours) {
    build(8192);
    void* a = alloc(100);
    void* b = alloc(100);
    void* c = alloc(100);
    alloc(mHeap.freeBytes);
    heapFree(&mHeap, a);
    heapFree(&mHeap, c);
    EXPECT_NE(dump(1).find("FREE: 2 blocks"), std::string::npos);
    int overhead = mHeap.overheadBytes;
    heapFree(&mHeap, b);
    EXPECT_EQ(mHeap.overheadBytes, overhead - 16);
    EXPECT_NE(dump(1).find("FREE: 1 blocks, 376 bytes, largest block is 376 bytes"), std::string::npos);
    EXPECT_EQ(mHeap.freeList, mHeap.firstBlock);
    expectValid();
}

// The first block has no preceding block: whatever lies before the heap (here a zero word, which
// would pass for a free block's size) is never merged into, with or without a free follower.
TEST_F(HeapTest, TheFirstBlockFreedMergesOnlyForward) {
    for (bool followerFree : {false, true}) {
        SCOPED_TRACE(followerFree);
        build(8192);
        const uintptr_t before = addressOf(mHeap.firstBlock) - addressOf(mBuffer);
        ASSERT_GE(before, 8u);
        std::memset(mBuffer, 0, before);
        void* first = alloc(100);
        void* second = alloc(100);
        alloc(mHeap.freeBytes);
        if (followerFree) {
            heapFree(&mHeap, second);
        }
        heapFree(&mHeap, first);
        expectValid();
        EXPECT_EQ(mHeap.freeList, mHeap.firstBlock);
        EXPECT_EQ(mHeap.freeBytes, followerFree ? 248 : 120); // the one free block
        EXPECT_EQ(alloc(followerFree ? 248 : 120), first);
        ourFree(mBuffer);
        mBuffer = nullptr;
    }
}

TEST_F(HeapTest, StatisticsDumpLinesAndPeaks) {
    build(4096);
    EXPECT_EQ(dump(1), "USED: 0 blocks, 0 bytes\n"
                       "FREE: 1 blocks, 3960 bytes, largest block is 3960 bytes\n"
                       "OVER: 16 bytes overhead\n"
                       "MAX: 0 blocks allocated, 0 bytes allocated\n");
    void* a = alloc(200);
    void* b = alloc(10);
    heapFree(&mHeap, a);
    heapFree(&mHeap, b);
    char walk[128];
    std::snprintf(walk, sizeof(walk), "SLOW HEAP WALK FOLLOWS\n%p: FREE%9d bytes\n",
                  static_cast<void*>(mHeap.firstBlock + 1), 3960);
    EXPECT_EQ(dump(5), std::string(walk) + "USED: 0 blocks, 0 bytes\n"
                                           "FREE: 1 blocks, 3960 bytes, largest block is 3960 bytes\n"
                                           "OVER: 16 bytes overhead\n"
                                           "MAX: 2 blocks allocated, 272 bytes allocated\n");
    EXPECT_EQ(dump(0), "");
}

// Given a report stream, the dump writes its lines there; only the walk's banner still goes to
// the debug log.
TEST_F(HeapTest, StatisticsDumpWritesToTheStreamItIsGiven) {
    build(4096);
    void* a = alloc(200);
    char usedLine[64];
    std::snprintf(usedLine, sizeof(usedLine), "%p: USED%9d bytes\n", a, 216);
    const std::string summary = "USED: 1 blocks, 216 bytes\n"
                                "FREE: 1 blocks, 3736 bytes, largest block is 3736 bytes\n"
                                "OVER: 24 bytes overhead\n"
                                "MAX: 1 blocks allocated, 216 bytes allocated\n";
    struct {
        int flags;
        std::string report;
        const char* log;
    } cases[] = {
        {1, summary, ""},
        {3, usedLine + summary, "SLOW HEAP WALK FOLLOWS\n"},
        {0, "", ""},
    };
    for (const auto& c : cases) {
        COutStreamMemory report;
        CReportCapture capture;
        dumpHeapStats(&mHeap, c.flags, &report);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(report.getBuffer()), size_t(report.getLength())), c.report)
            << c.flags;
        EXPECT_EQ(capture.text(), c.log) << c.flags;
    }
    heapFree(&mHeap, a);
}

TEST_F(HeapTest, RequestsOfNoBytesWarnAndRequestsThatDoNotFitFailSilently) {
    build(4096);
    {
        CReportCapture capture;
        EXPECT_EQ(alloc(0), nullptr);
        EXPECT_EQ(alloc(-3), nullptr);
        EXPECT_EQ(capture.text(), "**WARNING** heapAllocAligned - ignoring allocation of 0 bytes\n"
                                  "**WARNING** heapAllocAligned - ignoring allocation of -3 bytes\n");
    }
    CReportCapture capture;
    SHeap before = mHeap;
    EXPECT_EQ(alloc(3961), nullptr);
    EXPECT_EQ(alloc(0x7FFFFFFF), nullptr);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(std::memcmp(&before, &mHeap, sizeof(SHeap)), 0);
    heapFree(&mHeap, nullptr);
    EXPECT_EQ(std::memcmp(&before, &mHeap, sizeof(SHeap)), 0);
}

TEST_F(HeapTest, ReallocMovesAndKeepsTheContents) {
    build(8192);
    EXPECT_EQ(heapRealloc(&mHeap, nullptr, 0), nullptr);
    char* p = static_cast<char*>(heapRealloc(&mHeap, nullptr, 40));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789012345678901234567890123456789", 40);
    char* bigger = static_cast<char*>(heapRealloc(&mHeap, p, 500));
    ASSERT_NE(bigger, nullptr);
    EXPECT_NE(bigger, p);
    EXPECT_EQ(std::memcmp(bigger, "0123456789012345678901234567890123456789", 40), 0);
    char* smaller = static_cast<char*>(heapRealloc(&mHeap, bigger, 10));
    EXPECT_EQ(std::memcmp(smaller, "0123456789", 10), 0);
    // Failure: null, the old block still valid and unchanged.
    EXPECT_EQ(heapRealloc(&mHeap, smaller, 100000), nullptr);
    EXPECT_EQ(std::memcmp(smaller, "0123456789", 10), 0);
    EXPECT_EQ(mHeap.usedBlocks, 1);
    EXPECT_EQ(heapRealloc(&mHeap, smaller, 0), nullptr);
    EXPECT_EQ(mHeap.usedBlocks, 0);
    expectValid();
}

TEST_F(HeapTest, SetUpWithoutMemoryTakesItFromTheOperatingSystemHeap) {
    build(4096);
    long before = OSCheckHeap(currentOSHeap());
    SHeap own;
    ASSERT_EQ(initHeap(&own, 8192, nullptr), 1);
    EXPECT_GE(addressOf(own.firstBlock), kMem1Base);
    EXPECT_LT(addressOf(own.firstBlock), kMem2Base);
    EXPECT_LT(OSCheckHeap(currentOSHeap()), before - 8192);
    const char* problem = "";
    EXPECT_TRUE(heapValidate(&own, &problem)) << problem;
}

// Long random sequences of allocations, aligned allocations, reallocations and frees; the
// validator runs after every step, and each live block keeps its own fill pattern.
TEST_F(HeapTest, RandomSequencesKeepEveryInvariant) {
    for (int offset : {0, 72}) {
        SCOPED_TRACE(offset);
        build(256 * 1024, offset);
        const int spanAtStart = span();
        std::mt19937 random(777 + offset);
        struct SLive {
            int size;
            unsigned char fill;
        };
        std::map<char*, SLive> live;
        auto check = [&](char* p) {
            const SLive& l = live[p];
            for (int i = 0; i < l.size; ++i) {
                if (static_cast<unsigned char>(p[i]) != l.fill) {
                    return false;
                }
            }
            return true;
        };
        auto fill = [&](char* p, int size) {
            unsigned char f = static_cast<unsigned char>(random());
            std::memset(p, f, size_t(size));
            live[p] = SLive{size, f};
        };
        for (int step = 0; step < 4000; ++step) {
            int op = int(random() % 10);
            int size = 1 + int(random() % 3000);
            if (op < 4 || live.empty()) {
                if (char* p = static_cast<char*>(alloc(size))) {
                    ASSERT_EQ(addressOf(p) % 32, 0u);
                    fill(p, size);
                }
            } else if (op < 6) {
                int alignment = 1 << (random() % 11); // 1 .. 1024
                if (char* p = static_cast<char*>(alloc(size, alignment))) {
                    ASSERT_EQ(addressOf(p) % uintptr_t(alignment < 32 ? 32 : alignment), 0u);
                    fill(p, size);
                }
            } else {
                auto it = live.begin();
                std::advance(it, random() % live.size());
                char* p = it->first;
                ASSERT_TRUE(check(p)) << "step " << step;
                if (op < 8) {
                    SLive old = it->second;
                    char* q = static_cast<char*>(heapRealloc(&mHeap, p, size));
                    if (q) {
                        live.erase(p);
                        int kept = old.size < size ? old.size : size;
                        for (int i = 0; i < kept; ++i) {
                            ASSERT_EQ(static_cast<unsigned char>(q[i]), old.fill);
                        }
                        fill(q, size);
                    }
                } else {
                    heapFree(&mHeap, p);
                    live.erase(p);
                }
            }
            const char* problem = "";
            ASSERT_TRUE(heapValidate(&mHeap, &problem)) << "step " << step << ": " << problem;
            ASSERT_EQ(span(), spanAtStart);
            ASSERT_EQ(mHeap.usedBlocks, int(live.size()));
        }
        for (auto& [p, l] : live) {
            ASSERT_TRUE(check(p));
            heapFree(&mHeap, p);
        }
        EXPECT_EQ(mHeap.usedBytes, 0);
        EXPECT_EQ(mHeap.overheadBytes, 16);
        EXPECT_GT(mHeap.peakUsedBlocks, 20);
        ourFree(mBuffer);
        mBuffer = nullptr;
    }
}

// ---- The search index against the walk of the free list ------------------------------------

// The free list in list order, as offsets from the first block and sizes. The links lie in the
// free blocks' data, which the sanitizer keeps poisoned, so this reader is not instrumented.
__attribute__((no_sanitize_address)) std::vector<std::pair<uintptr_t, uint32_t>> freeListOf(const SHeap& heap) {
    std::vector<std::pair<uintptr_t, uint32_t>> list;
    for (const SHeapBlock* b = heap.freeList; b; b = reinterpret_cast<SHeapBlock* const*>(b + 1)[1]) {
        uint32_t sizeWord = b->sizeWord; // read here: the pair's constructor is instrumented
        list.emplace_back(addressOf(b) - addressOf(heap.firstBlock), sizeWord);
        if (list.size() > 100000) {
            break; // a cycle: the comparison fails on it
        }
    }
    return list;
}

std::string summaryOf(SHeap& heap) {
    CReportCapture capture;
    dumpHeapStats(&heap, 1, nullptr);
    return capture.text();
}

// A heap over its own buffer at a 16 KB boundary plus `offset`, so that two of them pad alike
// for every alignment up to 8 KB.
struct SOwnHeap {
    SOwnHeap(int bytes, int offset, bool byWalk) {
        buffer = static_cast<char*>(ourMemAlign(16384, bytes + offset));
        EXPECT_NE(buffer, nullptr);
        EXPECT_EQ(initHeap(&heap, bytes, buffer + offset), 1);
        heap.searchByWalk = byWalk;
    }
    ~SOwnHeap() { ourFree(buffer); }
    uintptr_t offsetOf(const void* p) const { return p ? addressOf(p) - addressOf(heap.firstBlock) : ~uintptr_t(0); }

    char* buffer = nullptr;
    SHeap heap{};
};

// Long random workloads replayed on two heaps, one searching through the index and one walking
// the free list: every address returned, the statistics, the free list's order and the summary
// are the same at every step, and both heaps stay valid. Sizes run to 300 KB (past the exact
// bins), alignments to 8 KB, a few sizes recur so that ties are common, and the heap fills up so
// that requests fail.
TEST(HeapIndexTest, ReplaysFindTheBlocksTheWalkFinds) {
    struct SCase {
        unsigned seed;
        int offset;
        int bytes;
    };
    const SCase cases[] = {{1, 0, 3 << 20}, {2, 72, 3 << 20}, {3, 8, 1 << 20}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.seed);
        auto indexed = std::make_unique<SOwnHeap>(c.bytes, c.offset, false);
        auto walked = std::make_unique<SOwnHeap>(c.bytes, c.offset, true);
        ASSERT_EQ(addressOf(indexed->heap.firstBlock) % 16384, addressOf(walked->heap.firstBlock) % 16384);
        std::mt19937 random(c.seed);
        const int recurring[] = {1, 40, 56, 64, 100, 152, 500, 1000, 4000, 65500, 65536, 70000, 100000, 200000};
        std::vector<std::pair<void*, void*>> live; // the same block in each heap
        int failed = 0, aligned = 0, large = 0;
        for (int step = 0; step < 20000; ++step) {
            int op = int(random() % 20);
            int pick = int(random() % 20);
            int size = pick < 8    ? recurring[random() % std::size(recurring)]
                       : pick < 14 ? 1 + int(random() % 4096)
                       : pick < 18 ? 1 + int(random() % 80000)
                                   : 1 + int(random() % 300000);
            int alignment = random() % 3 == 0 ? 1 << (random() % 14) : 8; // 1 .. 8 KB
            void* a = nullptr;
            void* b = nullptr;
            if (op < 11 || live.empty()) {
                a = heapAllocAligned(&indexed->heap, size, alignment);
                b = heapAllocAligned(&walked->heap, size, alignment);
                if (a && b) {
                    live.emplace_back(a, b);
                }
                failed += a == nullptr;
                aligned += alignment > 32;
                large += size > 65528;
            } else {
                size_t k = random() % live.size();
                if (op < 14) {
                    a = heapRealloc(&indexed->heap, live[k].first, size);
                    b = heapRealloc(&walked->heap, live[k].second, size);
                    if (a && b) {
                        live[k] = {a, b};
                    }
                    failed += a == nullptr;
                } else {
                    heapFree(&indexed->heap, live[k].first);
                    heapFree(&walked->heap, live[k].second);
                    live[k] = live.back();
                    live.pop_back();
                }
            }
            ASSERT_EQ(indexed->offsetOf(a), walked->offsetOf(b)) << "step " << step;
            ASSERT_EQ(std::memcmp(&indexed->heap, &walked->heap, offsetof(SHeap, firstBlock)), 0) << "step " << step;
            ASSERT_EQ(freeListOf(indexed->heap), freeListOf(walked->heap)) << "step " << step;
            const char* problem = "";
            ASSERT_TRUE(heapValidate(&indexed->heap, &problem)) << "step " << step << ": " << problem;
            ASSERT_TRUE(heapValidate(&walked->heap, &problem)) << "step " << step << ": " << problem;
            if (step % 500 == 0) {
                ASSERT_EQ(summaryOf(indexed->heap), summaryOf(walked->heap));
            }
        }
        // The workload reached what it is for.
        EXPECT_GT(failed, 100);
        EXPECT_GT(aligned, 1000);
        EXPECT_GT(large, 500);
        EXPECT_GT(indexed->heap.peakUsedBlocks, 100);
    }
}

// The validator reads the index as closely as the blocks: each damage to it is reported, and
// undoing it makes the heap valid again.
TEST_F(HeapTest, ValidatorReportsADamagedIndex) {
    build(8192);
    void* a = alloc(88);
    alloc(32);
    void* b = alloc(88);
    alloc(32);
    heapFree(&mHeap, a);
    heapFree(&mHeap, b); // bin of 88 bytes: b, a; the rest in a larger bin
    expectValid();
    SHeapIndex& x = mHeap.index;
    constexpr int bin88 = (88 - 24) / 32;
    constexpr int bin120 = (120 - 24) / 32;
    struct SDamage {
        const char* name;
        void (*apply)(SHeapIndex&);
        const char* problem;
    };
    const SDamage damages[] = {
        {"bit of a full bin cleared", [](SHeapIndex& i) { i.exactMap[0] &= ~(uint64_t(1) << bin88); },
         "index bitmap does not match its bins"},
        {"bit of an empty bin set", [](SHeapIndex& i) { i.exactMap[0] |= uint64_t(1) << bin120; },
         "index bitmap does not match its bins"},
        {"summary bit cleared", [](SHeapIndex& i) { i.exactSummary = 0; }, "index summary does not match its bitmap"},
        {"block moved to the wrong bin",
         [](SHeapIndex& i) {
             std::swap(i.exact[bin88], i.exact[bin120]);
             i.exactMap[0] ^= (uint64_t(1) << bin88) | (uint64_t(1) << bin120);
         },
         "index holds a block in the wrong bin or one that is not free"},
        {"bin emptied", [](SHeapIndex& i) { i.exact[bin88] = nullptr; }, "index bitmap does not match its bins"},
        {"stamps no longer in list order", [](SHeapIndex& i) { i.nextStamp = 0; },
         "free list stamp at or past the next stamp"},
    };
    for (const SDamage& d : damages) {
        SCOPED_TRACE(d.name);
        SHeapIndex kept = x;
        d.apply(x);
        const char* problem = "";
        EXPECT_FALSE(heapValidate(&mHeap, &problem));
        EXPECT_STREQ(problem, d.problem);
        x = kept;
        expectValid();
    }
}

// ---- Finding the block that holds an address, against the walk of the chain ---------------

// The used block whose data holds `p` by walking the chain from the first block, as the lookup
// once did: its data and data bytes, or null. Headers are poisoned under the sanitizer.
__attribute__((no_sanitize_address)) const void* usedBlockByWalk(const SHeap& heap, const void* p, int* size) {
    const SHeapBlock* b = heap.firstBlock;
    if (addressOf(p) < addressOf(b)) {
        return nullptr;
    }
    for (; b->sizeWord != 0;
         b = reinterpret_cast<const SHeapBlock*>(reinterpret_cast<const char*>(b + 1) + (b->sizeWord & 0x7FFFFFFFu))) {
        const char* data = reinterpret_cast<const char*>(b + 1);
        if (static_cast<const char*>(p) < data) {
            return nullptr;
        }
        if (static_cast<const char*>(p) < data + (b->sizeWord & 0x7FFFFFFFu)) {
            *size = int(b->sizeWord & 0x7FFFFFFFu);
            return (b->sizeWord & 0x80000000u) ? data : nullptr;
        }
    }
    return nullptr;
}

// Every header of the chain, the end marker's last.
__attribute__((no_sanitize_address)) std::vector<const SHeapBlock*> headersOf(const SHeap& heap) {
    std::vector<const SHeapBlock*> headers;
    for (const SHeapBlock* b = heap.firstBlock;;
         b = reinterpret_cast<const SHeapBlock*>(reinterpret_cast<const char*>(b + 1) + (b->sizeWord & 0x7FFFFFFFu))) {
        headers.push_back(b);
        if (b->sizeWord == 0) {
            return headers;
        }
    }
}

// Memory for a heap: engine memory, or a host mapping (for a span the banks cannot hold) whose
// pages are only touched where headers are written.
struct SHeapMemory {
    SHeapMemory(int bytes, int offset, bool host) : bytes(bytes + offset), host(host) {
        base = host ? static_cast<char*>(mmap(nullptr, size_t(this->bytes), PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
                    : static_cast<char*>(ourMemAlign(256, this->bytes));
        if (base == MAP_FAILED) {
            base = nullptr;
        }
    }
    ~SHeapMemory() {
        if (host && base) {
            munmap(base, size_t(bytes));
        } else {
            ourFree(base);
        }
    }
    int bytes;
    bool host;
    char* base = nullptr;
};

// Long random sequences of allocations (aligned ones among them, which move a block's header),
// reallocations and frees, so that blocks split and merge on both sides; after each step the
// heap is valid and the lookup gives the chain walk's answer for addresses at the edges of,
// inside and between random blocks, in headers, and before and past the span. The spans run from
// a few pages to one whose pages are larger than 16 KB, with blocks that cover many pages.
TEST(HeapStartMapTest, LookupGivesTheChainWalksAnswerThroughRandomSequences) {
    struct SCase {
        const char* name;
        int bytes;
        int offset;
        bool host;
        int largest; // the largest request
        int steps;
    };
    const SCase cases[] = {
        {"a few pages of small blocks", 64 * 1024, 0, false, 600, 3000},
        {"pages of small and large blocks", 4 << 20, 72, false, 40000, 3000},
        {"blocks across many words of the map", 40 << 20, 8, false, 12 << 20, 1500},
        {"a span of pages larger than 16 KB", 600 << 20, 40, true, 120 << 20, 1500},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SHeapMemory memory(c.bytes, c.offset, c.host);
        ASSERT_NE(memory.base, nullptr);
        auto heap = std::make_unique<SHeap>();
        ASSERT_EQ(initHeap(heap.get(), c.bytes, memory.base + c.offset), 1);
        EXPECT_EQ(heap->starts.pageShift, c.bytes > 512 << 20 ? 15 : 14);
        std::mt19937 random(unsigned(c.bytes) + unsigned(c.offset));
        std::vector<char*> live;
        auto request = [&] {
            switch (random() % 4) {
            case 0:
                return 1 + int(random() % 64);
            case 1:
                return 1 + int(random() % 600);
            default:
                return 1 + int(random() % unsigned(c.largest));
            }
        };
        int found = 0, inFree = 0, inHeaders = 0;
        for (int step = 0; step < c.steps; ++step) {
            const int op = int(random() % 10);
            if (op < 4 || live.empty()) {
                if (char* p = static_cast<char*>(heapAllocAligned(heap.get(), request(), 8))) {
                    live.push_back(p);
                }
            } else if (op < 6) {
                if (char* p = static_cast<char*>(heapAllocAligned(heap.get(), request(), 64 << (random() % 7)))) {
                    live.push_back(p);
                }
            } else {
                const size_t at = random() % live.size();
                if (op < 7) {
                    // Small: the move copies what it keeps.
                    if (char* q = static_cast<char*>(heapRealloc(heap.get(), live[at], 1 + int(random() % 65536)))) {
                        live[at] = q;
                    }
                } else {
                    heapFree(heap.get(), live[at]);
                    live[at] = live.back();
                    live.pop_back();
                }
            }
            const char* problem = "";
            ASSERT_TRUE(heapValidate(heap.get(), &problem)) << "step " << step << ": " << problem;

            const std::vector<const SHeapBlock*> headers = headersOf(*heap);
            const char* first = reinterpret_cast<const char*>(heap->firstBlock);
            const char* end = reinterpret_cast<const char*>(headers.back() + 1);
            std::vector<const char*> probes = {memory.base, first - 1,      first,        first + 7,
                                               first + 8,   end - 8,        end - 1,      end,
                                               end + 4096,  first - 100000, end + 100000, nullptr};
            for (int i = 0; i < 6; ++i) {
                const size_t k = random() % (headers.size() - 1);
                const char* h = reinterpret_cast<const char*>(headers[k]);
                const char* next = reinterpret_cast<const char*>(headers[k + 1]);
                const size_t data = size_t(next - h - 8);
                probes.insert(probes.end(), {h, h + 7, h + 8, h + 9, h + 8 + random() % data, next - 1, next,
                                             next + 8 + random() % 64});
            }
            for (const char* p : probes) {
                int walkedSize = 0;
                const void* walked = usedBlockByWalk(*heap, p, &walkedSize);
                const void* start = nullptr;
                int size = -1;
                const bool answered = heapFindUsedBlock(heap.get(), p, &start, &size);
                ASSERT_EQ(answered, walked != nullptr) << "step " << step << ", offset " << (p - first);
                if (answered) {
                    ASSERT_EQ(start, walked) << "step " << step << ", offset " << (p - first);
                    ASSERT_EQ(size, walkedSize) << "step " << step << ", offset " << (p - first);
                    ++found;
                } else if (p >= first && p < end) {
                    ++(walkedSize > 0 ? inFree : inHeaders);
                }
            }
        }
        // The probes met every kind of answer.
        EXPECT_GT(found, 100);
        EXPECT_GT(inFree, 100);
        EXPECT_GT(inHeaders, 100);
        for (char* p : live) {
            heapFree(heap.get(), p);
        }
        const char* problem = "";
        EXPECT_TRUE(heapValidate(heap.get(), &problem)) << problem;
    }
}

TEST_F(HeapTest, ValidatorReportsADamagedStartMap) {
    build(64 * 1024);
    std::vector<void*> blocks;
    for (int size : {100, 5000, 20, 9000, 3000}) {
        blocks.push_back(alloc(size));
    }
    heapFree(&mHeap, blocks[1]);
    expectValid();
    SHeapStarts& s = mHeap.starts;
    ASSERT_EQ(s.pages[0] & 6, 2u) << "headers in page 1, none in page 2";
    struct SDamage {
        const char* name;
        void (*apply)(SHeapStarts&);
        const char* problem;
    };
    const SDamage damages[] = {
        {"page with headers unmarked", [](SHeapStarts& m) { m.pages[0] &= ~uint64_t(2); },
         "start map marks pages without headers or misses one"},
        {"page without headers marked", [](SHeapStarts& m) { m.pages[0] |= uint64_t(4); },
         "start map marks pages without headers or misses one"},
        {"page past the span marked", [](SHeapStarts& m) { m.pages[kHeapStartPages / 64 - 1] |= uint64_t(1) << 63; },
         "start map marks pages without headers or misses one"},
        {"first header of a page moved", [](SHeapStarts& m) { m.first[0] += 1; },
         "start map does not hold a page's first header"},
        {"page without headers given a first", [](SHeapStarts& m) { m.first[2] = 0; },
         "start map does not hold a page's first header"},
        {"page with headers given none", [](SHeapStarts& m) { m.first[1] = 0xFFFF; },
         "start map does not hold a page's first header"},
        {"pages too small for the span", [](SHeapStarts& m) { m.pageShift = 5; },
         "start map pages do not cover the span"},
    };
    for (const SDamage& d : damages) {
        SCOPED_TRACE(d.name);
        auto kept = std::make_unique<SHeapStarts>(s);
        d.apply(s);
        const char* problem = "";
        EXPECT_FALSE(heapValidate(&mHeap, &problem));
        EXPECT_STREQ(problem, d.problem);
        s = *kept;
        expectValid();
    }
}

// ---- The global heaps --------------------------------------------------------------------

void expectGlobalHeapsValid() {
    const char* problem = "";
    EXPECT_TRUE(heapValidate(&gOurHeap, &problem)) << "MEM1: " << problem;
    EXPECT_TRUE(heapValidate(&gOurMem2Heap, &problem)) << "MEM2: " << problem;
}

TEST(GlobalHeapTest, BanksAreToldApartByAddressBit28) {
    void* one = ourMalloc(1);
    void* two = ourMalloc2(1);
    EXPECT_EQ(addressOf(one) % 32, 0u);
    EXPECT_EQ(addressOf(one) & 0x10000000u, 0u);
    EXPECT_NE(addressOf(two) & 0x10000000u, 0u);
    EXPECT_LT(addressOf(two), uintptr_t(1) << 32);
    void* aligned = ourMemAlign2(4096, 10);
    EXPECT_EQ(addressOf(aligned) % 4096, 0u);

    int mem2Used = gOurMem2Heap.usedBlocks;
    int mem1Used = gOurHeap.usedBlocks;
    ::operator delete(two); // goes to the MEM2 heap by its address
    ourFree(aligned);
    EXPECT_EQ(gOurMem2Heap.usedBlocks, mem2Used - 2);
    EXPECT_EQ(gOurHeap.usedBlocks, mem1Used);
    ourFree(one);
    EXPECT_EQ(gOurHeap.usedBlocks, mem1Used - 1);
    ourFree(nullptr);
    expectGlobalHeapsValid();
}

TEST(GlobalHeapTest, NewAndDeleteAreServedByTheMem1Heap) {
    int used = gOurHeap.usedBlocks;
    auto value = std::make_unique<int>(7);
    std::vector<double> values(100, 1.0);
    EXPECT_GE(addressOf(value.get()), kMem1Base);
    EXPECT_LT(addressOf(values.data()), kMem2Base);
    EXPECT_EQ(gOurHeap.usedBlocks, used + 2);

    struct alignas(256) SWide {
        char bytes[300];
    };
    auto wide = std::make_unique<SWide[]>(3);
    EXPECT_EQ(addressOf(wide.get()) % 256, 0u);

    // Zero bytes still give distinct blocks, without the warning.
    CReportCapture capture;
    char* a = new char[0];
    void* b = ::operator new(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(static_cast<void*>(a), b);
    delete[] a;
    ::operator delete(b, std::size_t(0));
    EXPECT_EQ(capture.text(), "");

    // Nothrow forms may fail with null; sizes beyond the heap's range cannot be served.
    EXPECT_EQ(::operator new(std::size_t(1) << 40, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](std::size_t(0x7FFFFF00), std::align_val_t(64), std::nothrow), nullptr);
    ::operator delete(nullptr);
    ::operator delete[](nullptr, std::align_val_t(64));
    expectGlobalHeapsValid();
}

TEST(GlobalHeapTest, ZeroByteMallocWarnsAndReallocEdges) {
    CReportCapture capture;
    EXPECT_EQ(ourMalloc(0), nullptr);
    EXPECT_EQ(ourMalloc2(-1), nullptr);
    EXPECT_EQ(capture.text(), "**WARNING** heapAllocAligned - ignoring allocation of 0 bytes\n"
                              "**WARNING** heapAllocAligned - ignoring allocation of -1 bytes\n");
    int used = gOurHeap.usedBlocks;
    char* p = static_cast<char*>(ourRealloc(nullptr, 20));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "kept", 5);
    p = static_cast<char*>(ourRealloc(p, 2000));
    EXPECT_STREQ(p, "kept");
    EXPECT_EQ(ourRealloc(p, 0), nullptr);
    EXPECT_EQ(gOurHeap.usedBlocks, used);
    void* q = ourMemAlign(512, 1);
    EXPECT_EQ(addressOf(q) % 512, 0u);
    ourFree(q);
}

TEST(GlobalHeapTest, LargestMem2BlockProbeIsExactToOneKilobyte) {
    int largest = getLargestAvailableMemoryBlockOnMem2(32768);
    EXPECT_GT(largest, 32768);
    EXPECT_EQ(largest % 1024, 0);
    void* fits = ourMalloc2(largest);
    EXPECT_NE(fits, nullptr);
    ourFree(fits);
    EXPECT_EQ(ourMalloc2(largest + 1024), nullptr);
    // Nothing above the minimum would fit: no block at all of the asked precision.
    EXPECT_EQ(getLargestAvailableMemoryBlockOnMem2(0x7FFF0000), 0);
    expectGlobalHeapsValid();
}

TEST(GlobalHeapTest, ThreadsShareTheHeapsUnderTheLock) {
    int used1 = gOurHeap.usedBlocks;
    int used2 = gOurMem2Heap.usedBlocks;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::mt19937 random(t);
            std::vector<void*> held;
            for (int i = 0; i < 3000; ++i) {
                if (held.size() > 50 || (!held.empty() && random() % 3 == 0)) {
                    size_t k = random() % held.size();
                    ourFree(held[k]);
                    held[k] = held.back();
                    held.pop_back();
                } else {
                    int size = 16 + int(random() % 4000);
                    void* p = (random() & 1) ? ourMalloc(size) : ourMemAlign2(64, size);
                    if (p) {
                        std::memset(p, t, size_t(size));
                        held.push_back(p);
                    }
                }
            }
            for (void* p : held) {
                ourFree(p);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    threads = std::vector<std::thread>(); // its own buffer is a block too
    EXPECT_EQ(gOurHeap.usedBlocks, used1);
    EXPECT_EQ(gOurMem2Heap.usedBlocks, used2);
    expectGlobalHeapsValid();
}

TEST(GlobalHeapDeathTest, NewThatCannotBeServedIsAFatalStop) {
    EXPECT_EXIT({ (void)::operator new[](std::size_t(0x7FFFFFF0)); }, ::testing::ExitedWithCode(1),
                "Msg: out of memory\nFile: heap.cpp");
    EXPECT_EXIT({ (void)::operator new(std::size_t(1) << 33); }, ::testing::ExitedWithCode(1), "Msg: out of memory");
}

#ifdef VELBIN_ASAN
TEST(GlobalHeapDeathTest, WritingPastAnEngineBlockIsCaughtByTheSanitizer) {
    EXPECT_DEATH(
        {
            volatile char* p = static_cast<char*>(ourMalloc(40));
            p[40] = 1;
        },
        "AddressSanitizer: use-after-poison");
}

TEST(GlobalHeapDeathTest, ReadingAFreedEngineBlockIsCaughtByTheSanitizer) {
    EXPECT_DEATH(
        {
            volatile char* p = static_cast<char*>(ourMalloc(40));
            ourFree(const_cast<char*>(p));
            (void)p[0];
        },
        "AddressSanitizer: use-after-poison");
}
#endif

} // namespace
