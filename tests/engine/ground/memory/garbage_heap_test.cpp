// Compacting heap: best fit with the exact-fit stop, splitting and the table limit, merging
// frees, compaction with its move reports and its fatal stop, and long random sequences whose
// blocks keep their bytes across moves.
#include "engine/ground/memory/garbage_heap.h"
#include "engine/ground/memory/heap.h"
#include "tests/support/report_capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

// Just a number with no memory behind it. That works for tests that only allocate and free, since
// those steps change the table and not the bytes. A test that compacts needs an SRange, because
// compaction copies block contents.
constexpr uintptr_t kBase = 0x10000;

// One table entry with the packed size word taken apart, so that expected tables can be written as
// plain lists. The defaulted comparison is what lets whole vectors be compared.
struct SEntry {
    uintptr_t address;
    int size;
    bool free;
    bool operator==(const SEntry&) const = default;
};

std::vector<SEntry> table(const CGarbageHeap& heap) {
    std::vector<SEntry> out;
    for (int i = 0; i < heap.mBlockCount; ++i) {
        const SGarbageHeapBlock& b = heap.mBlocks[i];
        // The sign bit of the size word marks a free entry and the lower 31 bits hold the bytes:
        // 0x80000040 is a free entry of 64 bytes, 0x00000040 a used one.
        out.push_back({b.address, b.size & 0x7FFFFFFF, b.size < 0});
    }
    return out;
}

void expectValid(const CGarbageHeap& heap) {
    const char* problem = "";
    EXPECT_TRUE(heap.validate(&problem)) << problem;
}

// recordMove gets nothing but the two addresses, so it leaves its results here. Tests clear the
// list before a compaction.
std::vector<std::pair<uintptr_t, uintptr_t>> theMoves;
void recordMove(uintptr_t newAddress, uintptr_t oldAddress) {
    // The new address comes first in the pair, as in the callback's arguments.
    theMoves.push_back({newAddress, oldAddress});
}

// Engine memory for heaps whose compaction moves real bytes; the range's address fits a word.
struct SRange {
    // Members are initialized in the order of their declaration, so memory must stay declared
    // before base, which is computed from it.
    explicit SRange(int size) : memory(ourMalloc(size)), base(reinterpret_cast<uintptr_t>(memory)) {}
    ~SRange() { ourFree(memory); }
    void* memory;
    uintptr_t base;
};

TEST(GarbageHeapTest, AllocationRoundsToTheAlignmentAndSplitsTheRest) {
    CGarbageHeap heap;
    heap.init(kBase, 1000, 64, 8);
    EXPECT_EQ(table(heap), (std::vector<SEntry>{{kBase, 1000, true}}));
    // With an alignment of 64, the request for 100 bytes takes 128, and 1000 - 128 = 872 bytes
    // stay free behind it.
    EXPECT_EQ(heap.allocMemory(100), kBase);
    EXPECT_EQ(table(heap), (std::vector<SEntry>{{kBase, 128, false}, {kBase + 128, 872, true}}));
    EXPECT_EQ(heap.totalFreeBytes(), 872);
    expectValid(heap);

    // Requests the heap cannot serve return 0 and change nothing.
    const std::vector<SEntry> before = table(heap);
    // 873 is one byte more than the free entry holds, and 1001 is more than the whole heap.
    for (int size : {0, -1, 1001, 873}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(heap.allocMemory(size), 0u);
        EXPECT_EQ(table(heap), before);
    }
}

// Builds free entries of the given sizes in address order, each behind a used 64-byte block.
void buildFreeEntries(CGarbageHeap& heap, const std::vector<int>& sizes) {
    // The sizes must be multiples of 64, or rounding would make the blocks larger than this sum
    // allows. For {320, 256} the sum is 384 + 320 = 704, and the last used block brings the heap
    // to 768 bytes.
    int total = 0;
    for (int size : sizes) {
        total += 64 + size;
    }
    heap.init(kBase, total + 64, 64, 32);
    // Nothing is freed until every block is in place. An earlier free would open a hole that a
    // later request could take, and the layout would no longer follow the list.
    std::vector<uintptr_t> toFree;
    for (int size : sizes) {
        ASSERT_NE(heap.allocMemory(64), 0u);
        toFree.push_back(heap.allocMemory(size));
    }
    ASSERT_NE(heap.allocMemory(64), 0u); // the tail stays used
    for (uintptr_t address : toFree) {
        heap.freeMemory(address);
    }
}

// The largest free block is the largest hole; compaction makes all free space one block.
TEST(GarbageHeapTest, TheLargestFreeBlockIsTheLargestHoleUntilCompactionJoinsThem) {
    CGarbageHeap unset;
    // A heap that was never set up reports 0.
    EXPECT_EQ(unset.largestFreeBlock(), 0);
    SRange range(1024);
    CGarbageHeap heap;
    heap.init(range.base, 1024, 16, 16);
    std::vector<uintptr_t> blocks;
    // The sizes add up to exactly 1024, so no free entry is left. Freeing the first, third and
    // fifth then opens holes of 128, 256 and 192 bytes, 576 together, kept apart by the used
    // 64-byte blocks.
    for (int size : {128, 64, 256, 64, 192, 64, 256}) {
        blocks.push_back(heap.allocMemory(size));
    }
    EXPECT_EQ(heap.largestFreeBlock(), 0);
    heap.freeMemory(blocks[0]);
    heap.freeMemory(blocks[2]);
    heap.freeMemory(blocks[4]);
    EXPECT_EQ(heap.largestFreeBlock(), 256);
    EXPECT_EQ(heap.totalFreeBytes(), 576);
    theMoves.clear();
    heap.garbageCollect(recordMove);
    EXPECT_EQ(heap.largestFreeBlock(), 576);
    expectValid(heap);
}

TEST(GarbageHeapTest, BestFitTakesTheFirstSmallestAndStopsAtAnExactFit) {
    CGarbageHeap heap;
    buildFreeEntries(heap, {256, 192, 192});
    // Skips the first used block, the 256-byte hole and the second used block. The hole of 256
    // comes first but is not the best fit, and of the two equal holes the lower one is taken.
    const uintptr_t firstOf192 = kBase + 64 + 256 + 64;
    EXPECT_EQ(heap.allocMemory(192), firstOf192);
    EXPECT_EQ(heap.totalFreeBytes(), 256 + 192);
    expectValid(heap);

    // 320 and 256 free, a request of 100: the 256 entry is split into 128 used and 128 free.
    buildFreeEntries(heap, {320, 256});
    const uintptr_t of256 = kBase + 64 + 320 + 64;
    EXPECT_EQ(heap.allocMemory(100), of256);
    std::vector<SEntry> entries = table(heap);
    // Two holes and three used blocks make five entries, and the split adds a sixth. The chosen
    // hole was entry 3, so its free rest is entry 4.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[3], (SEntry{of256, 128, false}));
    EXPECT_EQ(entries[4], (SEntry{of256 + 128, 128, true}));
    expectValid(heap);
}

TEST(GarbageHeapTest, FullTableRefusesASplitButServesAnExactFit) {
    CGarbageHeap heap;
    // The table may hold two entries. The first allocation uses both, 64 bytes used and 192 free,
    // so another split has no entry for its rest. A request for all 192 bytes needs no split and
    // succeeds.
    heap.init(kBase, 256, 64, 2);
    ASSERT_EQ(heap.allocMemory(64), kBase);
    CReportCapture capture;
    const std::vector<SEntry> before = table(heap);
    EXPECT_EQ(heap.allocMemory(64), 0u);
    EXPECT_EQ(table(heap), before);
    EXPECT_NE(capture.text().find("CGarbageHeap::allocMemory - out of blocks\n"), std::string::npos);
    EXPECT_EQ(heap.allocMemory(192), kBase + 64);
    expectValid(heap);
}

TEST(GarbageHeapTest, FreeMergesWithBothNeighboursAndIgnoresWhatItDoesNotKnow) {
    CGarbageHeap heap;
    heap.init(kBase, 64 * 5, 64, 8);
    uintptr_t a = heap.allocMemory(64);
    uintptr_t b = heap.allocMemory(64);
    uintptr_t c = heap.allocMemory(64);
    uintptr_t d = heap.allocMemory(64);
    heap.freeMemory(a);
    heap.freeMemory(c);
    // The five entries are a free, b used, c free, d used and the free tail. Freeing b joins three
    // of them into one, which leaves three.
    ASSERT_EQ(heap.mBlockCount, 5);
    heap.freeMemory(b); // between two free ones
    EXPECT_EQ(heap.mBlockCount, 3);
    EXPECT_EQ(table(heap), (std::vector<SEntry>{{kBase, 192, true}, {d, 64, false}, {d + 64, 64, true}}));

    const std::vector<SEntry> before = table(heap);
    for (uintptr_t address : {uintptr_t(0), a, b, d + 1, kBase + 100000}) { // 0, free, gone, inside, unknown
        heap.freeMemory(address);
        EXPECT_EQ(table(heap), before);
    }
    // d now has a free neighbour on each side, so the whole heap becomes a single entry again.
    heap.freeMemory(d);
    EXPECT_EQ(table(heap), (std::vector<SEntry>{{kBase, 320, true}}));
    expectValid(heap);
}

TEST(GarbageHeapTest, CompactionMovesUsedBlocksDownAndReportsEachMove) {
    SRange range(64 * 4);
    CGarbageHeap heap;
    heap.init(range.base, 64 * 4, 64, 8);
    uintptr_t a = heap.allocMemory(64);
    uintptr_t gap = heap.allocMemory(64);
    uintptr_t b = heap.allocMemory(64);
    std::memset(reinterpret_cast<void*>(b), 0x5B, 64);
    heap.freeMemory(gap);
    theMoves.clear();
    heap.garbageCollect(recordMove);
    ASSERT_EQ(theMoves.size(), 1u);
    // b slides into the gap, so the move is reported as gap (new), then b (old). The gap's 64
    // bytes join the 64 at the tail.
    EXPECT_EQ(theMoves[0], std::make_pair(gap, b));
    EXPECT_EQ(table(heap), (std::vector<SEntry>{{a, 64, false}, {gap, 64, false}, {gap + 64, 128, true}}));
    EXPECT_EQ(heap.totalFreeBytes(), 128);
    const unsigned char* moved = static_cast<const unsigned char*>(reinterpret_cast<const void*>(gap));
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(moved[i], 0x5B) << i;
    }
    expectValid(heap);
}

TEST(GarbageHeapTest, CompactionAppendsATrailingFreeEntryOrStopsWhenTheTableIsFull) {
    SRange range(64 * 3);
    CGarbageHeap heap;
    // Three blocks fill the range, and the limit of four entries leaves one to spare for the free
    // entry that compaction adds at the end.
    heap.init(range.base, 64 * 3, 64, 4);
    uintptr_t gap = heap.allocMemory(64);
    heap.allocMemory(64);
    heap.allocMemory(64);
    heap.freeMemory(gap); // used blocks to the end behind the gap: a new last entry is needed
    theMoves.clear();
    heap.garbageCollect(recordMove);
    EXPECT_EQ(theMoves.size(), 2u);
    EXPECT_EQ(table(heap).back(), (SEntry{range.base + 128, 64, true}));
    expectValid(heap);

    // Now the gap and the 128-byte block already take up both entries, so compaction finds no
    // place for the trailing one. The stop happens in a child process, and the heap in this
    // process stays as it was.
    heap.init(range.base, 64 * 3, 64, 2);
    gap = heap.allocMemory(64);
    heap.allocMemory(128);
    heap.freeMemory(gap);
    EXPECT_EXIT(heap.garbageCollect(recordMove), ::testing::ExitedWithCode(1),
                "CGarbageHeap::garbageCollect - can't add any more blocks");
}

TEST(GarbageHeapTest, LongRandomSequencesKeepTheTableValidAndTheBytesIntact) {
    constexpr int kSize = 64 * 1024;
    SRange range(kSize);
    CGarbageHeap heap;
    heap.init(range.base, kSize, 64, 256);
    // The fixed seed makes a run repeatable, so a step that fails will fail again in the next run.
    std::mt19937 random(41);
    std::map<uintptr_t, std::pair<int, unsigned char>> live; // address -> size, fill byte
    // The compaction callback below captures nothing. It may name a static variable but not the
    // local map, so it reaches the map through this pointer.
    static std::map<uintptr_t, std::pair<int, unsigned char>>* theLive;
    theLive = &live;
    // Every seventh byte of a block is compared, which keeps 4000 rounds over all live blocks
    // affordable.
    auto check = [&](const char* step) {
        const char* problem = "";
        ASSERT_TRUE(heap.validate(&problem)) << step << ": " << problem;
        for (const auto& [address, block] : live) {
            const unsigned char* p = static_cast<const unsigned char*>(reinterpret_cast<const void*>(address));
            for (int i = 0; i < block.first; i += 7) {
                ASSERT_EQ(p[i], block.second) << step << " at " << address;
            }
        }
    };
    for (int step = 0; step < 4000; ++step) {
        // Of 16 values, 0 to 8 allocate, 9 to 14 free a random block, and 15 compacts. A free with
        // nothing live also falls through to compaction.
        unsigned action = unsigned(random() % 16);
        if (action < 9) {
            int size = 1 + int(random() % 1500);
            uintptr_t address = heap.allocMemory(size);
            if (address) {
                ASSERT_EQ(live.count(address), 0u);
                unsigned char fill = static_cast<unsigned char>(random());
                std::memset(reinterpret_cast<void*>(address), fill, size_t(size));
                // Records the size that was asked for and not the rounded one, since only those
                // bytes were filled.
                live[address] = {size, fill};
            }
        } else if (action < 15 && !live.empty()) {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            heap.freeMemory(it->first);
            live.erase(it);
        } else {
            int freeBefore = heap.totalFreeBytes();
            heap.garbageCollect([](uintptr_t newAddress, uintptr_t oldAddress) {
                auto it = theLive->find(oldAddress);
                ASSERT_NE(it, theLive->end());
                // The entry is copied out before it is erased, because erasing ends the iterator's
                // validity. Storing under the new address relies on moves being reported from low
                // to high: with A at 64 and B at 128 sliding to 0 and 64, reporting B first would
                // overwrite A's entry.
                auto block = it->second;
                theLive->erase(it);
                (*theLive)[newAddress] = block;
            });
            EXPECT_EQ(heap.totalFreeBytes(), freeBefore);
            const SGarbageHeapBlock& last = heap.mBlocks[heap.mBlockCount - 1];
            // The loop leaves out the last entry, the only one that may be free once the used
            // blocks have been packed together.
            for (int i = 0; i + 1 < heap.mBlockCount; ++i) {
                ASSERT_GE(heap.mBlocks[i].size, 0) << "free entry before the last after compaction";
            }
            if (last.size < 0) {
                EXPECT_EQ(heap.totalFreeBytes(), last.size & 0x7FFFFFFF);
            }
        }
        check("step");
        // A failed ASSERT inside the lambda returns only from the lambda, so the test has to look
        // for it here and stop by itself.
        if (HasFatalFailure()) {
            return;
        }
    }
}

} // namespace
