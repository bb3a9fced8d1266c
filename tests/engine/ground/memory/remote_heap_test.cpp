// Remote heap: splitting, best fit through the size tree, merging, the descriptor limit and
// the red-black trees under long random sequences.
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/remote_heap.h"
#include "tests/support/report_capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr unsigned kRemoteBase = 0x1000;

struct SChainEntry {
    unsigned address;
    int size;
    bool free;
    bool operator==(const SChainEntry&) const = default;
};

std::vector<SChainEntry> chain(const CRemoteHeap& heap) {
    std::vector<SChainEntry> out;
    for (int i = heap.mFirstBlock; i != -1; i = heap.mDescriptors[i].next) {
        const SRemoteHeapBlock& b = heap.mDescriptors[i];
        out.push_back({b.address, b.size & 0x7FFFFFFF, (b.size & 0x80000000) != 0});
    }
    return out;
}

void expectRemoteValid(const CRemoteHeap& heap) {
    const char* problem = "";
    EXPECT_TRUE(heap.validate(&problem)) << problem;
}

TEST(RemoteHeapTest, SmallAllocationSplitsAtTheAlignedSize) {
    CRemoteHeap heap;
    heap.init(kRemoteBase, 100, 4, 8);
    EXPECT_EQ(heap.allocMemory(10), kRemoteBase);
    EXPECT_EQ(chain(heap), (std::vector<SChainEntry>{{kRemoteBase, 12, false}, {kRemoteBase + 12, 88, true}}));
    EXPECT_EQ(heap.mUsedBytes, 12);
    EXPECT_EQ(heap.mFreeBytes, 88);
    EXPECT_EQ(heap.mSpareCount, 8 - 2);
    expectRemoteValid(heap);
}

TEST(RemoteHeapTest, RequestsTheHeapCannotServeReturnZeroAndChangeNothing) {
    CRemoteHeap heap;
    heap.init(kRemoteBase, 100, 4, 8);
    ASSERT_EQ(heap.allocMemory(60), kRemoteBase);
    const std::vector<SChainEntry> before = chain(heap);
    for (int size : {0, -5, 101, 41, 0x7FFFFFFF}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(heap.allocMemory(size), 0u);
        EXPECT_EQ(chain(heap), before);
    }
    // 38 rounds to 40, exactly what is left.
    EXPECT_EQ(heap.allocMemory(38), kRemoteBase + 60);
    EXPECT_EQ(heap.mFreeBlocks, 0);
    EXPECT_EQ(heap.allocMemory(1), 0u); // empty size tree
    expectRemoteValid(heap);
}

TEST(RemoteHeapTest, WithoutSpareDescriptorsOnlyTheWholeRangeCanBeTaken) {
    CReportCapture capture;
    CRemoteHeap heap;
    heap.init(kRemoteBase, 256, 32, 1);
    EXPECT_EQ(heap.allocMemory(100), 0u);
    EXPECT_EQ(capture.text(), "CRemoteHeap::allocMemory - out of blocks\n");
    EXPECT_EQ(chain(heap), (std::vector<SChainEntry>{{kRemoteBase, 256, true}}));
    expectRemoteValid(heap);
    EXPECT_EQ(heap.allocMemory(256), kRemoteBase);
    expectRemoteValid(heap);
    heap.freeMemory(kRemoteBase);
    EXPECT_EQ(heap.mFreeBytes, 256);
}

TEST(RemoteHeapTest, FreeingTheMiddleBlockMergesBothNeighbours) {
    CRemoteHeap heap;
    heap.init(kRemoteBase, 400, 4, 8);
    unsigned a = heap.allocMemory(100);
    unsigned b = heap.allocMemory(100);
    unsigned c = heap.allocMemory(100);
    unsigned d = heap.allocMemory(100); // the last piece: keeps c from touching the free tail
    ASSERT_NE(d, 0u);
    heap.freeMemory(a);
    heap.freeMemory(c);
    EXPECT_EQ(heap.mFreeBlocks, 2);
    int sparesBefore = heap.mSpareCount;
    heap.freeMemory(b);
    EXPECT_EQ(chain(heap), (std::vector<SChainEntry>{{kRemoteBase, 300, true}, {d, 100, false}}));
    EXPECT_EQ(heap.mSpareCount, sparesBefore + 2);
    EXPECT_EQ(heap.mFreeBlocks, 1);
    expectRemoteValid(heap);
}

// The largest free block is the size tree's last node, whatever order the free blocks came in;
// a heap with nothing free, or never set up, has none.
TEST(RemoteHeapTest, TheLargestFreeBlockIsTheLargestOfTheHoles) {
    CRemoteHeap unset;
    EXPECT_EQ(unset.largestFreeBlock(), 0);
    CRemoteHeap heap;
    heap.init(kRemoteBase, 1000, 4, 16);
    EXPECT_EQ(heap.largestFreeBlock(), 1000);
    std::vector<unsigned> blocks;
    for (int size : {100, 40, 300, 40, 200, 40, 280}) {
        blocks.push_back(heap.allocMemory(size));
    }
    EXPECT_EQ(heap.largestFreeBlock(), 0) << "every byte is taken";
    for (int i : {4, 0, 2}) { // holes of 200, 100 and 300 bytes
        heap.freeMemory(blocks[size_t(i)]);
    }
    EXPECT_EQ(heap.largestFreeBlock(), 300);
    heap.freeMemory(blocks[3]); // 300, 40 and 200 merge
    EXPECT_EQ(heap.largestFreeBlock(), 540);
    expectRemoteValid(heap);
}

int depth(const CRemoteHeap& heap, int node) {
    int n = 0;
    for (; heap.mDescriptors[node].parent != 0; node = heap.mDescriptors[node].parent) {
        ++n;
    }
    return n;
}

int descriptorAt(const CRemoteHeap& heap, unsigned address) {
    for (int i = heap.mFirstBlock; i != -1; i = heap.mDescriptors[i].next) {
        if (heap.mDescriptors[i].address == address) {
            return i;
        }
    }
    return -1;
}

TEST(RemoteHeapTest, BestFitTakesTheSmallestSufficientBlockNearestTheRoot) {
    CRemoteHeap heap;
    heap.init(kRemoteBase, 1000, 4, 16);
    unsigned a = heap.allocMemory(40);
    heap.allocMemory(8);
    unsigned c = heap.allocMemory(64);
    heap.allocMemory(8);
    unsigned e = heap.allocMemory(64);
    heap.allocMemory(1000 - 184); // the rest, so only the three freed blocks are free
    heap.freeMemory(a);
    heap.freeMemory(c);
    heap.freeMemory(e);
    ASSERT_EQ(heap.mFreeBlocks, 3);
    int dc = depth(heap, descriptorAt(heap, c));
    int de = depth(heap, descriptorAt(heap, e));
    ASSERT_NE(dc, de);
    EXPECT_EQ(heap.allocMemory(48), dc < de ? c : e);
    expectRemoteValid(heap);
}

TEST(RemoteHeapTest, FreeOfUnknownAddressesChangesNothing) {
    CRemoteHeap heap;
    heap.init(kRemoteBase, 100, 4, 8);
    unsigned a = heap.allocMemory(40);
    const std::vector<SChainEntry> before = chain(heap);
    for (unsigned address : {0u, a + 4, a + 40, kRemoteBase + 1000}) {
        heap.freeMemory(address);
        EXPECT_EQ(chain(heap), before) << address;
    }
    heap.freeMemory(a);
    heap.freeMemory(a); // already free
    EXPECT_EQ(chain(heap), (std::vector<SChainEntry>{{kRemoteBase, 100, true}}));
    expectRemoteValid(heap);
}

TEST(RemoteHeapTest, ResetKillAndReinit) {
    CRemoteHeap heap;
    EXPECT_EQ(heap.allocMemory(4), 0u); // no table yet
    heap.freeMemory(kRemoteBase);
    heap.init(kRemoteBase, 100, 4, 4);
    heap.allocMemory(10);
    heap.allocMemory(10);
    heap.reset();
    EXPECT_EQ(chain(heap), (std::vector<SChainEntry>{{kRemoteBase, 100, true}}));
    EXPECT_EQ(heap.mSpareCount, 3);
    expectRemoteValid(heap);
    heap.init(1, 50, 1, 2); // a number space starting above 0
    EXPECT_EQ(heap.allocMemory(50), 1u);
    heap.kill();
    EXPECT_EQ(heap.mDescriptors, nullptr);
    EXPECT_EQ(heap.mSize, 0);
    EXPECT_EQ(heap.mFirstBlock, -1);
    EXPECT_EQ(heap.allocMemory(4), 0u);
}

// Allocation and freeing are timed under tags of their own names, so a trace names them.
TEST(RemoteHeapTest, AllocAndFreeHaveProfileTags) {
    for (const char* name : {"CRemoteHeap_allocMemory", "CRemoteHeap_freeMemory"}) {
        int found = 0;
        int position = 0;
        for (const ProfileTag* tag = profileTagListFirst; tag; tag = tag->mNext, ++position) {
            if (std::strcmp(tag->mName, name) == 0) {
                ++found;
                EXPECT_EQ(tag->mId, position) << name;
            }
        }
        EXPECT_EQ(found, 1) << name;
    }
}

TEST(RemoteHeapDeathTest, DescriptorLimitBeyondSixteenBitLinksStops) {
    CRemoteHeap heap;
    EXPECT_EXIT(heap.init(kRemoteBase, 100, 4, 40000), ::testing::ExitedWithCode(1),
                "CRemoteHeap::init - 40000 blocks");
}

// Random allocations and frees against a model of the live blocks; every step must leave both
// trees valid red-black trees and the blocks inside the range, aligned and disjoint.
TEST(RemoteHeapTest, RandomSequencesKeepBothTreesValid) {
    struct SCase {
        int size;
        int alignment;
        int maxBlocks;
        int maxRequest;
    };
    const SCase cases[] = {{65532, 4, 2048, 600}, {1 << 20, 32, 64, 90000}, {4096, 1, 200, 100}};
    std::mt19937 random(1234);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.size);
        CRemoteHeap heap;
        heap.init(kRemoteBase, c.size, c.alignment, c.maxBlocks);
        std::map<unsigned, int> live; // address -> size asked
        for (int step = 0; step < 6000; ++step) {
            if (live.empty() || random() % 100 < 55) {
                int size = 1 + int(random() % unsigned(c.maxRequest));
                unsigned a = heap.allocMemory(size);
                if (a != 0) {
                    ASSERT_EQ((a - kRemoteBase) % unsigned(c.alignment), 0u);
                    ASSERT_LE(a + unsigned(size), kRemoteBase + unsigned(c.size));
                    auto next = live.lower_bound(a);
                    ASSERT_TRUE(next == live.end() || next->first >= a + unsigned(size));
                    if (next != live.begin()) {
                        auto before = std::prev(next);
                        ASSERT_LE(before->first + unsigned(before->second), a);
                    }
                    live[a] = size;
                }
            } else {
                auto it = live.begin();
                std::advance(it, random() % live.size());
                heap.freeMemory(it->first);
                live.erase(it);
            }
            const char* problem = "";
            ASSERT_TRUE(heap.validate(&problem)) << "step " << step << ": " << problem;
            ASSERT_EQ(heap.mUsedBlocks, int(live.size()));
        }
        for (auto& [address, size] : live) {
            heap.freeMemory(address);
        }
        EXPECT_EQ(chain(heap), (std::vector<SChainEntry>{{kRemoteBase, c.size, true}}));
    }
}

// The block the engine's recursive best-fit walk over the size tree chooses (ties: nearest the
// root), computed from the public descriptors: what allocMemory must return.
void recursiveBestFit(const CRemoteHeap& heap, int node, int size, int& best, int& bestSize) {
    const SRemoteHeapBlock& b = heap.mDescriptors[node];
    const int s = b.size & 0x7FFFFFFF;
    if (s >= size && s < bestSize) {
        best = node;
        bestSize = s;
    }
    if (size < s && b.left != 0) {
        recursiveBestFit(heap, b.left, size, best, bestSize);
    }
    if (s < bestSize && b.right != 0) {
        recursiveBestFit(heap, b.right, size, best, bestSize);
    }
}

// A heap whose used blocks are found through an index, beside one that keeps them in the
// address tree, on the same random requests (frees of unknown, inner and out-of-range
// addresses among them): both hand out the block the recursive walk chooses, keep the same
// chain and stay valid.
TEST(RemoteHeapTest, IndexedHeapHandsOutTheBlocksTheTreeWalkChooses) {
    struct SCase {
        int size;
        int alignment;
        int maxBlocks;
        int maxRequest;
    };
    const SCase cases[] = {{65532, 4, 2048, 300}, {4096, 1, 200, 100}, {1 << 16, 32, 64, 4000}};
    std::mt19937 random(99);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.size);
        CRemoteHeap tree, indexed;
        tree.init(kRemoteBase, c.size, c.alignment, c.maxBlocks);
        indexed.init(kRemoteBase, c.size, c.alignment, c.maxBlocks);
        std::vector<int16_t> table(size_t(c.size + c.alignment - 1) / size_t(c.alignment), 7);
        indexed.indexUsedBlocks(table.data());
        std::vector<unsigned> live;
        for (int step = 0; step < 3000; ++step) {
            const unsigned r = random() % 100;
            if (live.empty() || r < 50) {
                // Requests of a few sizes only, so that equal free sizes meet in the size tree.
                const int size = 1 + int(random() % 8) * (c.maxRequest / 8) + int(random() % 3);
                int best = -1, bestSize = 0x7FFFFFFF;
                if (tree.mFreeTreeRoot != 0) {
                    recursiveBestFit(tree, tree.mFreeTreeRoot, (size + c.alignment - 1) / c.alignment * c.alignment,
                                     best, bestSize);
                }
                const unsigned a = tree.allocMemory(size);
                ASSERT_EQ(indexed.allocMemory(size), a) << "step " << step;
                if (a != 0) {
                    ASSERT_EQ(a, tree.mDescriptors[best].address) << "step " << step;
                    live.push_back(a);
                }
            } else if (r < 92) {
                const size_t k = random() % live.size();
                tree.freeMemory(live[k]);
                indexed.freeMemory(live[k]);
                live.erase(live.begin() + long(k));
            } else {
                // Addresses that start no used block change nothing.
                const unsigned bogus[] = {0, kRemoteBase - 4, kRemoteBase + unsigned(c.size),
                                          live.empty() ? 0 : live[0] + 1, 0xFFFFFFFFu};
                const unsigned b = bogus[random() % 5];
                tree.freeMemory(b);
                indexed.freeMemory(b);
            }
            ASSERT_EQ(chain(indexed), chain(tree)) << "step " << step;
            const char* problem = "";
            ASSERT_TRUE(indexed.validate(&problem)) << "step " << step << ": " << problem;
            ASSERT_TRUE(tree.validate(&problem)) << "step " << step << ": " << problem;
        }
        // reset forgets the index as well as the blocks.
        indexed.reset();
        EXPECT_TRUE(indexed.validate());
        EXPECT_EQ(indexed.allocMemory(8), kRemoteBase);
    }
}

} // namespace
