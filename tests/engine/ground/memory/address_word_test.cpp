// 32-bit address words: round trip of engine and static addresses, fatal stop above 4 GB.
#include "engine/ground/memory/address_word.h"

#include <gtest/gtest.h>

namespace {

int ourStatic = 7;

TEST(AddressWordTest, StaticsAndNullRoundTrip) {
    EXPECT_EQ(addressToWord(nullptr), 0u);
    EXPECT_EQ(wordToAddress(0), nullptr);
    uint32_t w = addressToWord(&ourStatic);
    EXPECT_EQ(wordToPointer<int>(w), &ourStatic);
    EXPECT_EQ(*wordToPointer<int>(w), 7);
}

TEST(AddressWordDeathTest, AddressAbove4GBStops) {
    int onStack = 0; // the host stack lies far above 4 GB
    EXPECT_EXIT(addressToWord(&onStack), ::testing::ExitedWithCode(1), "does not fit in 32 bits");
}

} // namespace
