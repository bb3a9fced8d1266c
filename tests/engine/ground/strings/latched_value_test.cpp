// Latched values and callbacks: the all-succeeded flag, the latch callback firing once, and
// callbacks bound to free and member functions.
#include "engine/ground/strings/latched_value.h"

#include <gtest/gtest.h>

namespace {

// Checks that a latched value takes new values until it becomes false or zero and then ignores
// later assignments. SOwner and onLatchFree stand at the receiving end of the latch callback and
// record what they were given, so the tests can check how often and when it ran.
TEST(LatchedValueTest, AFlagOnceFalseStaysFalse) {
    LatchedValue<bool> allOk(true);
    allOk = true;
    EXPECT_TRUE(allOk);
    allOk = false;
    allOk = true;
    EXPECT_FALSE(allOk);
    EXPECT_TRUE(allOk.isLatched());
}

int ourFreeCalls = 0;
LatchedValue<int>* ourFreeArg = nullptr;
void onLatchFree(LatchedValue<int>* value) {
    ++ourFreeCalls;
    ourFreeArg = value;
}

struct SOwner {
    int deaths = 0;
    int healthSeenAtDeath = -1;
    void onDeath(LatchedValue<int>* value) {
        ++deaths;
        // Reads the value through the pointer during the call, which shows whether the zero was
        // already stored.
        healthSeenAtDeath = value->mValue;
    }
};

TEST(LatchedValueTest, CallbackFiresOnceBeforeZeroIsStored) {
    SOwner owner;
    LatchedValue<int> health(3, Callback<LatchedValue<int>*>::method<SOwner, &SOwner::onDeath>(&owner));
    EXPECT_EQ(health = 2, 2);
    EXPECT_EQ(owner.deaths, 0);
    EXPECT_EQ(health = 0, 0);
    EXPECT_EQ(owner.deaths, 1);
    EXPECT_EQ(owner.healthSeenAtDeath, 2) << "called before the zero is stored";
    // The assignment yields the value actually held, so a refused 5 reads back as 0.
    EXPECT_EQ(health = 5, 0) << "a latched value cannot be revived";
    health = 0;
    EXPECT_EQ(owner.deaths, 1);
}

TEST(LatchedValueTest, FreeFunctionCallbackGetsTheValueItself) {
    // The counter is a global and keeps earlier calls unless cleared.
    ourFreeCalls = 0;
    LatchedValue<int> value(1, CallbackFunc(&onLatchFree));
    value = 0;
    EXPECT_EQ(ourFreeCalls, 1);
    EXPECT_EQ(ourFreeArg, &value);
    LatchedValue<int> quiet(1); // bound to NullFunction
    EXPECT_TRUE(quiet.mOnLatch.isBound());
    quiet = 0;
    EXPECT_TRUE(quiet.isLatched());
}

TEST(CallbackTest, UnboundCallbacksDoNothing) {
    Callback<int> none;
    EXPECT_FALSE(none.isBound());
    // Calling an unbound callback must return quietly.
    none(3);
    Callback<int> fromNull = CallbackFunc<int>(nullptr);
    EXPECT_FALSE(fromNull.isBound());
}

} // namespace
