// The host wireless library: start-up takes its memory through the caller's allocator and
// gives it back at clean-up; a step receives nothing unless a test delivers it.
#include "platform/mp/mp.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The configuration takes plain function pointers, which carry no state, so the counts are globals
// and the test zeroes them before use.
int theAllocations = 0;
int theFrees = 0;
void* countingAlloc(unsigned long size) {
    ++theAllocations;
    return std::malloc(size);
}
void countingFree(void* block) {
    ++theFrees;
    std::free(block);
}

TEST(MPHost, StartupTakesMemoryThroughTheCallersAllocatorAndCleanupReturnsIt) {
    MPConfig config = {};
    config.alloc = countingAlloc;
    config.free = countingFree;
    theAllocations = theFrees = 0;
    ASSERT_EQ(MPStartup(&config), 0);
    EXPECT_TRUE(MPIsStarted());
    EXPECT_NE(MPStartup(&config), 0); // already started
    // Still one after the refused second start, which must not allocate.
    EXPECT_EQ(theAllocations, 1);
    EXPECT_EQ(MPCleanup(), 0);
    EXPECT_FALSE(MPIsStarted());
    EXPECT_EQ(theFrees, 1);
    // A clean-up with nothing started succeeds too, but must not free the block again.
    EXPECT_EQ(MPCleanup(), 0);
    EXPECT_EQ(theFrees, 1);
}

TEST(MPHost, AStepReceivesNothingUnlessDelivered) {
    MPDSContext context;
    MPDSConfig config = {};
    ASSERT_EQ(MPDSInit(&context, &config), 0);
    MPDSDataSet received;
    uint32_t length = 0;
    // The step result and the deliveries are set outside any context, so the test sets both at its
    // start and takes its delivery back at the end.
    MPTestSetStepResult(0);
    MPTestSetDelivered(1, nullptr, 0);
    // An empty step still succeeds; only the null data shows that the peer sent nothing.
    EXPECT_EQ(MPDSTryStep(&context, nullptr, &received), 0);
    EXPECT_EQ(MPDSGetData(&context, &received, 1, &length), nullptr);
    const char peer[4] = {'a', 'b', 'c', 'd'};
    MPTestSetDelivered(1, peer, 4);
    EXPECT_EQ(MPDSTryStep(&context, nullptr, &received), 0);
    const void* data = MPDSGetData(&context, &received, 1, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 4u);
    // The delivery was for peer 1 alone.
    EXPECT_EQ(MPDSGetData(&context, &received, 2, &length), nullptr);
    MPTestSetDelivered(1, nullptr, 0);
}

} // namespace
