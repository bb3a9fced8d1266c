// The MEM1 largest-block probe that start-up and the memory reports read.
#include "engine/runtime/memory/heap.h"
#include "engine/runtime/memory/scratch_memory.h"

#include <gtest/gtest.h>

namespace {

TEST(LargestMemoryBlock, ExactToOneKilobyteAndFragmentationAware) {
    int largest = getLargestAvailableMemoryBlock(32768);
    ASSERT_GT(largest, 32768);
    EXPECT_EQ(largest % 1024, 0);
    void* fits = ourMalloc(largest);
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(ourMalloc(largest + 1024), nullptr);
    ourFree(fits);

    // A block held in the middle of the free space splits it: the probe sees the larger piece.
    // Earlier tests may have left other free blocks behind; they are filled first, so that the
    // heap's best fit has to carve both blocks below out of the largest free block.
    void* whole = ourMalloc(largest);
    ASSERT_NE(whole, nullptr);
    // The fillers are chained through their own first word: nothing else may be allocated
    // while the heap is full.
    void* fillers = nullptr;
    auto hold = [&fillers](void* p) {
        *static_cast<void**>(p) = fillers;
        fillers = p;
    };
    while (int size = getLargestAvailableMemoryBlock(1024)) {
        void* p = ourMalloc(size);
        if (!p) {
            break;
        }
        hold(p);
    }
    while (void* p = ourMalloc(1024)) { // the probe's steps pass over pieces of 1 to 2 KB
        hold(p);
    }
    ourFree(whole);
    void* low = ourMalloc(largest / 2);
    ASSERT_NE(low, nullptr);
    void* pin = ourMalloc(1024);
    ASSERT_NE(pin, nullptr);
    ourFree(low);
    int split = getLargestAvailableMemoryBlock(32768);
    EXPECT_LT(split, largest);
    EXPECT_GE(split, largest / 2 - 2048);
    ourFree(pin);
    while (void* p = fillers) {
        fillers = *static_cast<void**>(p);
        ourFree(p);
    }
    EXPECT_EQ(getLargestAvailableMemoryBlock(32768), largest);

    // Nothing of at least the minimum would fit.
    EXPECT_EQ(getLargestAvailableMemoryBlock(0x1FFFF000), 0);
}

} // namespace
