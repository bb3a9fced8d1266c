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
    // The pin is larger than any small free block earlier tests may have left, so best fit
    // must take it from the big block beside the first half.
    void* low = ourMalloc(largest / 2);
    ASSERT_NE(low, nullptr);
    void* pin = ourMalloc(largest / 4);
    ASSERT_NE(pin, nullptr);
    ourFree(low);
    int split = getLargestAvailableMemoryBlock(32768);
    EXPECT_LT(split, largest);
    EXPECT_GE(split, largest / 2 - 2048);
    ourFree(pin);

    // Nothing of at least the minimum would fit.
    EXPECT_EQ(getLargestAvailableMemoryBlock(0x1FFFF000), 0);
}

} // namespace
