// A test program that fails in some orders on purpose: the seed check among the tests runs it
// whole to show that a failing whole run names its seed and that the seed repeats the failure.
// It is never one of the test programs the whole runs go through.

#include <gtest/gtest.h>

namespace {
bool theFlagIsLeft = false;
}

TEST(OrderDependent, LeavesAFlagBehind) {
    theFlagIsLeft = true;
}

TEST(OrderDependent, FailsAfterTheFlagIsLeft) {
    EXPECT_FALSE(theFlagIsLeft);
}

// Puts the flag back, so that the orders where it runs between the two pass.
TEST(OrderDependent, PutsTheFlagBack) {
    theFlagIsLeft = false;
}
