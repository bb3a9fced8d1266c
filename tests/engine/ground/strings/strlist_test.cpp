// String list: indices and capacity growth, formatted adds, sorting, swapping, fatal stops.
#include "engine/ground/strings/strlist.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Drives a CStrList through its adds, growth, sorting and swapping, and reads the results back by
// index. An add returns the index of the new entry, so a test can go straight on to get, sortRange
// or swap with it. The last test hands in bad indices, which end the process, so those calls run
// as death tests.
TEST(StrListTest, AddReturnsIndicesAndCapacityGrowsToCountPlusTwenty) {
    CStrList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 0);
    std::string text = "copy me";
    EXPECT_EQ(list.add(text.c_str()), 0);
    text[0] = 'X';
    EXPECT_STREQ(list.get(0), "copy me") << "the list keeps its own copy";
    EXPECT_EQ(list.capacity(), 21);
    for (int i = 1; i < 21; ++i) {
        EXPECT_EQ(list.add("x"), i);
    }
    EXPECT_EQ(list.capacity(), 21);
    EXPECT_EQ(list.add("22nd"), 21);
    // Growth follows the count that the add needs: the first entry gave 1 + 20 = 21 slots, the
    // 22nd gives 22 + 20 = 42.
    EXPECT_EQ(list.capacity(), 42);
    list.removeAll();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 0);
    EXPECT_EQ(list.add("again"), 0);
}

TEST(StrListTest, AddfFormatsAndCutsAt1023Characters) {
    CStrList list;
    EXPECT_EQ(list.addf("%d-%s", 5, "x"), 0);
    EXPECT_STREQ(list.get(0), "5-x");
    std::string longText(2000, 'q');
    EXPECT_EQ(list.addf("%s", longText.c_str()), 1);
    EXPECT_EQ(std::string(list.get(1)), longText.substr(0, 1023));
}

TEST(StrListTest, SortRangeIgnoresCaseAndAcceptsEmptyRanges) {
    CStrList list;
    list.add("b");
    list.add("A");
    list.add("c");
    list.sortRange(0, list.count() - 1);
    EXPECT_STREQ(list.get(0), "A");
    EXPECT_STREQ(list.get(1), "b");
    EXPECT_STREQ(list.get(2), "c");
    list.sortRange(3, 3);
    // A range whose first index is not below its last does nothing, even though 5 and -2 both lie
    // outside the three entries.
    list.sortRange(5, -2);
    list.swap(0, 2);
    EXPECT_STREQ(list.get(0), "c");
    EXPECT_STREQ(list.get(2), "A");
    list.swap(1, 1);
    EXPECT_STREQ(list.get(1), "b");
}

TEST(StrListDeathTest, BadRangesAndIndicesStop) {
    CStrList list;
    list.add("a");
    list.add("b");
    // The last index is inclusive, so with two entries the highest valid one is 1.
    EXPECT_EXIT(list.sortRange(0, 2), ::testing::ExitedWithCode(1), "CStrList::sort - invalid range!\nFile: strlist\n");
    EXPECT_EXIT(list.sortRange(-1, 1), ::testing::ExitedWithCode(1), "CStrList::sort - invalid range!");
    EXPECT_EXIT(list.swap(0, 2), ::testing::ExitedWithCode(1), "CStrList::swap - invalid indices");
    EXPECT_EXIT(list.swap(-1, 0), ::testing::ExitedWithCode(1), "CStrList::swap - invalid indices");
}

} // namespace
