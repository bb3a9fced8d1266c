// Container templates: exact first growth and growth margins, limits, removal, element
// lifetimes, the fixed array and the pooled heap's lists.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/ground/strings/string_heap.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Exercises the growable array, the fixed array and the pooled heap with short runs of operations,
// reading their fields directly. S12, S8 and S140 are plain elements of known size, because the
// expected growth depends on the bytes per element. SCounted tallies lifetimes in static members,
// which outlive a test and must be reset before use: ArrayTest does so in SetUp, while the heap
// test that uses SCounted resets the counter itself. The death tests run a failing call in a child
// process and match its exit code and message.
struct S12 {
    int a = 0, b = 0, c = 0;
};
// Padding would change the expected margins: 256 / 12 + 1 gives the 22 used below.
static_assert(sizeof(S12) == 12);
struct S8 {
    int a = 0, b = 0;
};
struct S140 {
    char bytes[140] = {};
};

// Records constructions and destructions by value, so the order can be checked.
struct SCounted {
    static int live;
    static std::vector<int> destroyed;
    int value;
    SCounted() : value(-1) { ++live; }
    explicit SCounted(int v) : value(v) { ++live; }
    // Copies count too, so that live balances the destructor. A move of the raw bytes runs neither
    // and leaves both records unchanged.
    SCounted(const SCounted& o) : value(o.value) { ++live; }
    ~SCounted() {
        --live;
        destroyed.push_back(value);
    }
};
int SCounted::live = 0;
std::vector<int> SCounted::destroyed;

class ArrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SCounted::live = 0;
        SCounted::destroyed.clear();
    }
};

TEST_F(ArrayTest, FirstGrowthByCountIsExactThenGrowsByTheMargin) {
    Array<S12> a;
    EXPECT_EQ(a.mMaxAllocation, 2147483647);
    a.n(0);
    EXPECT_EQ(a.mAllocated, 0);
    EXPECT_EQ(a.mData, nullptr);
    a.n(5);
    EXPECT_EQ(a.mAllocated, 5);
    EXPECT_EQ(a.mCount, 5);
    // The storage is full at 5, so this takes the requested 6 plus the margin of 22, giving 28
    // slots.
    a.n(6);
    EXPECT_EQ(a.mAllocated, 6 + 22);
    a.n(2);
    EXPECT_EQ(a.mAllocated, 28) << "shrinking the count keeps the storage";
}

TEST_F(ArrayTest, AddOnAnEmptyArrayAllocatesOnePlusTheMargin) {
    Array<S12> a12;
    a12.add();
    EXPECT_EQ(a12.mAllocated, 1 + 22);
    Array<S8> a8;
    a8.add(S8());
    EXPECT_EQ(a8.mAllocated, 1 + 33);
    Array<S140> a140;
    a140.add();
    EXPECT_EQ(a140.mAllocated, 1 + 2);
}

// The expected margins fit one more than a third of k, held between 256 and 4194304 bytes' worth
// of elements, with remainders dropped. For 12-byte elements, 300 gives 300 / 3 + 1 = 101, 6 falls
// to the lower bound with 256 / 12 + 1 = 22, and 3000000 hits the upper one with 4194304 / 12 + 1
// = 349526.
TEST_F(ArrayTest, GrowthMarginBounds) {
    struct {
        int k, size, margin;
    } const cases[] = {{6, 12, 22},          {300, 12, 101}, {3000000, 12, 349526}, {1, 8, 33},
                       {3000000, 8, 524289}, {10, 140, 4},   {1000000, 140, 29960}};
    for (const auto& c : cases) {
        EXPECT_EQ(kvarray::growthMargin(c.k, c.size), c.margin) << c.k << " x " << c.size;
    }
}

TEST_F(ArrayTest, AllocateKeepsWithinMinimumAndMaximum) {
    Array<int> a(0, 10, 50);
    EXPECT_EQ(a.mAllocated, 10);
    a.allocate(3);
    EXPECT_EQ(a.mAllocated, 10);
    a.allocate(0);
    EXPECT_EQ(a.mAllocated, 10);
    // A request to allocate above the maximum is cut to 50, whereas n past the maximum ends the
    // process.
    a.allocate(80);
    EXPECT_EQ(a.mAllocated, 50);
    // Freeing goes down to zero slots; the minimum of 10 does not hold here.
    a.freeMemory();
    EXPECT_EQ(a.mAllocated, 0);
    EXPECT_EQ(a.mData, nullptr);
}

TEST_F(ArrayTest, RemoveKeepsOrderAndDestroysTheRun) {
    Array<SCounted> a;
    for (int i = 0; i < 4; ++i) {
        a.add(SCounted(i));
    }
    // Every add above also destroyed its temporary, so the log is cleared to leave just what
    // remove destroys.
    SCounted::destroyed.clear();
    a.remove(2, 1);
    ASSERT_EQ(a.mCount, 3);
    EXPECT_EQ(a[0].value, 0);
    EXPECT_EQ(a[1].value, 1);
    EXPECT_EQ(a[2].value, 3);
    EXPECT_EQ(SCounted::destroyed, std::vector<int>{2});
    EXPECT_EQ(SCounted::live, 3);
    a.remove(0, 0);
    EXPECT_EQ(a.mCount, 3);
}

TEST_F(ArrayTest, RemovingTheWholeCountEmptiesWhateverTheIndex) {
    Array<SCounted> a(0, 4, 2147483647);
    for (int i = 0; i < 10; ++i) {
        a.add(SCounted(i));
    }
    // The run of 10 equals the count, so the index does not matter, although 5 + 10 passes the
    // end. The storage falls back to the minimum of 4.
    a.remove(5, 10);
    EXPECT_EQ(a.mCount, 0);
    EXPECT_EQ(a.mAllocated, 4);
    EXPECT_EQ(SCounted::live, 0);
}

TEST_F(ArrayTest, ElementsAreDestroyedLastFirst) {
    {
        Array<SCounted> a;
        a.n(3);
        for (int i = 0; i < 3; ++i) {
            a[i].value = i;
        }
        EXPECT_EQ(SCounted::live, 3);
        a.n(1);
        EXPECT_EQ(SCounted::destroyed, (std::vector<int>{2, 1}));
        a.add(SCounted(7));
        // Drops the entries 2 and 1 and the temporary 7. Elements 0 and 7 remain and are destroyed
        // from the back.
        SCounted::destroyed.clear();
    }
    EXPECT_EQ(SCounted::destroyed, (std::vector<int>{7, 0}));
    EXPECT_EQ(SCounted::live, 0);
}

TEST_F(ArrayTest, AddingACopyOfOwnElementSurvivesTheMove) {
    Array<SCounted> a;
    a.add(SCounted(41));
    // Fills the last free slot, so the next add must reallocate while its argument still refers to
    // an element in the old storage.
    for (int i = 0; a.mCount < a.mAllocated; ++i) {
        a.add(SCounted(i));
    }
    int before = a.mAllocated;
    a.add(a[0]);
    EXPECT_GT(a.mAllocated, before);
    EXPECT_EQ(a[a.mCount - 1].value, 41);
}

TEST_F(ArrayTest, StringsSurviveBitwiseMovesWithTheirCounts) {
    FastString name;
    name = "shared";
    {
        Array<FastString> a;
        for (int i = 0; i < 100; ++i) {
            a.add(name); // grows several times, moving the strings by reallocation
        }
        EXPECT_EQ(getFastRefCount(name), 101);
        // Releases 50 of the 101 references, leaving 51: the name itself and 50 elements, the last
        // at index 49.
        a.remove(10, 50);
        EXPECT_EQ(getFastRefCount(name), 51);
        EXPECT_STREQ(a[49], "shared");
    }
    EXPECT_EQ(getFastRefCount(name), 1);
}

TEST_F(ArrayTest, StaticArrayCountsUpToItsSize) {
    StaticArray<int, 2> s;
    int* first = s.add();
    int* second = s.add();
    EXPECT_EQ(second, first + 1);
    // A full fixed array answers with null instead of ending the process, and its count stays at
    // 2.
    EXPECT_EQ(s.add(), nullptr);
    EXPECT_EQ(s.mCount, 2);
}

using ArrayDeathTest = ArrayTest;

// Ten slots exist in the first case, but n(6) is held against the lowered maximum of 5, not
// against the free room.
TEST_F(ArrayDeathTest, GrowingPastTheMaximumStopsEvenWithRoom) {
    EXPECT_EXIT(
        {
            Array<int> a;
            a.allocate(10);
            a.mMaxAllocation = 5;
            a.n(6);
        },
        ::testing::ExitedWithCode(1), "Attempt to grow array beyond max allowed allocation size of 5\nFile: kvarray");
    EXPECT_EXIT(
        {
            Array<int> a(0, 0, 2);
            a.add(1);
            a.add(2);
            a.add(3);
        },
        ::testing::ExitedWithCode(1), "Attempt to grow array beyond max allowed allocation size of 2");
}

TEST_F(ArrayDeathTest, RemovingARunOutsideTheArrayStops) {
    // A run of 2 is not the whole count of 4, so the index matters: -1 starts before the array,
    // and 3 + 2 = 5 ends past it.
    for (int index : {-1, 3}) {
        EXPECT_EXIT(
            {
                Array<int> a;
                a.n(4);
                a.remove(index, 2);
            },
            ::testing::ExitedWithCode(1), "Array::remove - run of 2 at -?[0-9]+ lies outside the array of 4");
    }
}

TEST_F(ArrayDeathTest, ANegativeCountStops) {
    EXPECT_EXIT(
        {
            Array<int> a;
            a.n(-1);
        },
        ::testing::ExitedWithCode(1), "Array::n - negative count -1");
}

TEST(PooledHeapTest, ListRunsNewestFirstAndReusesTheLastFreedNode) {
    SCounted::live = 0;
    {
        StaticHeap<SCounted, 2> h;
        EXPECT_EQ(h.maxSize(), 2);
        EXPECT_EQ(h.mFreeList, &h.mNodes[0]);
        SCounted* first = h.add();
        first->value = 1;
        SCounted* second = h.add();
        second->value = 2;
        EXPECT_TRUE(h.isFull());
        EXPECT_EQ(h.getFirst(), second);
        EXPECT_EQ(h.getNext(second), first);
        EXPECT_EQ(h.getNext(first), nullptr);

        // The list runs second, first, so nothing follows the removed element. Its node then
        // carries the free marker in mPrev in place of a link.
        EXPECT_EQ(h.remove(first), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(h.mNodes[0].mPrev), kHeapNodeFreeMarker);
        EXPECT_EQ(h.mTail->item(), second);
        SCounted* third = h.add();
        EXPECT_EQ(third, first) << "the node just freed is reused";
        third->value = 3;
        EXPECT_EQ(h.getFirst(), third);
        EXPECT_EQ(h.mTail->item(), second);
        EXPECT_EQ(SCounted::live, 2);

        // Removing while walking: remove returns the element that followed.
        EXPECT_EQ(h.remove(third), second);
        EXPECT_EQ(h.mHead->mPrev, nullptr);
        third = h.add();
        EXPECT_EQ(SCounted::live, 2);
    }
    EXPECT_EQ(SCounted::live, 0) << "the pool destroys what is still in use";
}

TEST(PooledHeapTest, RemovingTheMiddleAndTheTailRelinks) {
    StaticHeap<int, 3> h;
    int* a = h.add();
    int* b = h.add();
    int* c = h.add();
    // The list is c, b, a, so taking out b must join c and a in both directions.
    h.remove(b);
    EXPECT_EQ(h.getNext(c), a);
    EXPECT_EQ(h.mHead->mNext->mPrev, h.mHead);
    h.remove(a);
    EXPECT_EQ(h.mTail->item(), c);
    h.remove(c);
    EXPECT_EQ(h.mHead, nullptr);
    EXPECT_EQ(h.mTail, nullptr);
    // The node freed last heads the free list, which is why the next add would reuse it.
    EXPECT_EQ(h.mFreeList->item(), c);
}

} // namespace
