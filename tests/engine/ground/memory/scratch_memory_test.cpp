// Scratch stack (pushes, pops, guards, capacity, imbalance), the cleanup helper, the MEM1
// largest-block probe that start-up and the memory reports read, and the fragmentation report.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/scratch_memory.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

class ScratchMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override { initScratchMemory(); }
    void TearDown() override { killScratchMemory(); }
    static int used() { return int(gScratchMemoryStackPtr - gScratchMemory); }
};

TEST_F(ScratchMemoryTest, PushesAreAlignedAndTakeTheRoundedSizePlusTheGuard) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gScratchMemory) % 16, 0u);
    struct SCase {
        int size;
        int moves;
    };
    for (SCase c : {SCase{0, 16}, SCase{1, 32}, SCase{16, 32}, SCase{17, 48}, SCase{688, 704}}) {
        SCOPED_TRACE(c.size);
        char* top = gScratchMemoryStackPtr;
        void* block = pushScratchMemoryFunction(c.size, __FILE__, __LINE__);
        EXPECT_EQ(block, top);
        EXPECT_EQ(gScratchMemoryStackPtr - top, c.moves);
        const uint32_t* guard = reinterpret_cast<const uint32_t*>(gScratchMemoryStackPtr - 16);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(guard[i], kScratchGuardWord);
        }
    }
    for (int size : {688, 17, 16, 1, 0}) {
        popScratchMemoryFunction(size, __FILE__, __LINE__);
    }
    EXPECT_EQ(used(), 0);
}

TEST_F(ScratchMemoryTest, APushEndingAtTheCapacityFitsAndOneByteMoreStops) {
    pushScratchMemoryFunction(kScratchMemorySize - 16, __FILE__, __LINE__);
    EXPECT_EQ(used(), kScratchMemorySize);
    popScratchMemoryFunction(kScratchMemorySize - 16, __FILE__, __LINE__);
    EXPECT_EXIT(pushScratchMemoryFunction(kScratchMemorySize - 15, __FILE__, __LINE__), ::testing::ExitedWithCode(1),
                "pushScratchMemory - stack overflow");
    // A full stack refuses even the smallest push.
    pushScratchMemoryFunction(kScratchMemorySize - 16, __FILE__, __LINE__);
    EXPECT_EXIT(pushScratchMemoryFunction(0, __FILE__, __LINE__), ::testing::ExitedWithCode(1),
                "pushScratchMemory - stack overflow");
    popScratchMemoryFunction(kScratchMemorySize - 16, __FILE__, __LINE__);
}

TEST_F(ScratchMemoryTest, TheGuardCatchesAWriteIntoItButNotIntoTheRoundingPad) {
    char* block = static_cast<char*>(pushScratchMemoryFunction(20, __FILE__, __LINE__));
    block[20] = 0x55; // inside the 32 rounded bytes
    popScratchMemoryFunction(20, __FILE__, __LINE__);
    EXPECT_EQ(used(), 0);

    block = static_cast<char*>(pushScratchMemoryFunction(20, __FILE__, __LINE__));
    block[32] ^= 0x01; // the first guard byte
    EXPECT_EXIT(popScratchMemoryFunction(20, __FILE__, __LINE__), ::testing::ExitedWithCode(1),
                "popScratchMemory - Overrun detected");
    block[32] ^= 0x01;
    popScratchMemoryFunction(20, __FILE__, __LINE__);
}

TEST_F(ScratchMemoryTest, PopsInTheWrongOrderEndInAnOverrunStop) {
    pushScratchMemoryFunction(100, __FILE__, __LINE__);
    pushScratchMemoryFunction(20, __FILE__, __LINE__);
    // The larger size leaves the top inside the first block; the next pop reads no guard there.
    popScratchMemoryFunction(100, __FILE__, __LINE__);
    EXPECT_EXIT(popScratchMemoryFunction(20, __FILE__, __LINE__), ::testing::ExitedWithCode(1),
                "popScratchMemory - Overrun detected");
}

TEST_F(ScratchMemoryTest, APopBelowTheBaseIsAnImbalanceNotAnOverrun) {
    // Empty stack: the guard would lie below the base, so it must not be read first.
    EXPECT_EXIT(popScratchMemoryFunction(1, __FILE__, __LINE__), ::testing::ExitedWithCode(1),
                "popScratchMemory - stack imbalance");
    pushScratchMemoryFunction(16, __FILE__, __LINE__);
    EXPECT_EXIT(popScratchMemoryFunction(17, __FILE__, __LINE__), ::testing::ExitedWithCode(1),
                "popScratchMemory - stack imbalance");
    popScratchMemoryFunction(16, __FILE__, __LINE__);
}

TEST(ScratchMemoryLifeTest, StartAndStopTakeAndReturnTheStack) {
    killScratchMemory(); // a game start-up of another test may have left it running
    EXPECT_EQ(gScratchMemory, nullptr);
    EXPECT_EXIT(pushScratchMemoryFunction(16, __FILE__, __LINE__), ::testing::ExitedWithCode(1),
                "pushScratchMemory - stack overflow");
    initScratchMemory();
    ASSERT_NE(gScratchMemoryAlloc, nullptr);
    EXPECT_GE(gScratchMemory, static_cast<char*>(gScratchMemoryAlloc));
    EXPECT_LT(gScratchMemory - static_cast<char*>(gScratchMemoryAlloc), 16);
    EXPECT_EQ(gScratchMemoryStackPtr, gScratchMemory);
    killScratchMemory();
    EXPECT_EQ(gScratchMemoryAlloc, nullptr);
    EXPECT_EQ(gScratchMemory, nullptr);
    EXPECT_EQ(gScratchMemoryStackPtr, nullptr);
}

struct SProbe {
    static int constructed;
    static int destroyed;
    explicit SProbe(int v) : value(v) { ++constructed; }
    ~SProbe() { ++destroyed; }
    int value;
    char payload[100];
};
int SProbe::constructed = 0;
int SProbe::destroyed = 0;

TEST_F(ScratchMemoryTest, CleanupHelpersPushOnConstructionAndPopInReverseOrder) {
    SProbe::constructed = SProbe::destroyed = 0;
    {
        CScratchLocalCleanupHelper<SProbe> outer(7);
        EXPECT_EQ(static_cast<void*>(outer.get()), gScratchMemory);
        EXPECT_EQ(outer->value, 7);
        EXPECT_EQ(used(), 112 + 16);
        {
            CScratchLocalCleanupHelper<SProbe> inner(8);
            EXPECT_EQ(used(), 2 * (112 + 16));
            inner->payload[99] = 1;
        }
        EXPECT_EQ(used(), 112 + 16);
        EXPECT_EQ(SProbe::destroyed, 1);
    }
    EXPECT_EQ(used(), 0);
    EXPECT_EQ(SProbe::constructed, 2);
    EXPECT_EQ(SProbe::destroyed, 2);
}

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

std::string written(COutStreamMemory& out) {
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}

TEST(FragmentationReport, ListsTheFreeRunsLargestFirstAndGivesThemBack) {
    // A fixed buffer outside the heap: a growing one would take heap memory while measuring.
    static char buffer[16384];
    COutStreamMemory out(buffer, sizeof(buffer));
    int largest = getLargestAvailableMemoryBlock(32768);
    dumpMemoryFragmentationReport(out, 32768);
    int after = getLargestAvailableMemoryBlock(32768); // before the checks allocate
    std::string text = written(out);
    EXPECT_EQ(text.rfind("Largest available memory blocks:\n\n-- Size --   Address\n", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("----------   --------\n")) << text;
    std::regex line(R"( *(\d+)K   (0x[0-9a-f]+)\n)");
    std::vector<int> sizes;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        EXPECT_EQ(it->length(), 9 + 4 + int((*it)[2].length()) + 1) << it->str();
        sizes.push_back(std::stoi((*it)[1]));
    }
    ASSERT_FALSE(sizes.empty()) << text;
    EXPECT_EQ(sizes[0], largest / 1024);
    for (size_t i = 1; i < sizes.size(); ++i) {
        EXPECT_GE(sizes[i - 1], sizes[i]);
        EXPECT_GE(sizes[i], 32);
    }
    EXPECT_EQ(after, largest); // every held block freed

    COutStreamMemory none(buffer, sizeof(buffer));
    dumpMemoryFragmentationReport(none, 0x1FFFF000);
    EXPECT_EQ(written(none), "Largest available memory blocks:\n\n-- Size --   Address\n----------   --------\n");
}

TEST(RevisionInfo, WritesTheBuildLine) {
    COutStreamMemory out;
    printRevisionInfo(out);
    EXPECT_TRUE(std::regex_match(written(out), std::regex("This is an unofficial build\\.  \\S+ compiled "
                                                          "[A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d\n")))
        << written(out);
}

} // namespace
