// The UI library's byte string and interval timer: the string's exact storage rules (exact
// growth, buffers reused but never shrunk, white space as the library counts it) and the
// timer's rounding to the nearest trigger.
#include "game/ui/interval_timer.h"
#include "game/ui/str8.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Str8Test, SetAllocatesExactlyAndReusesABufferThatIsLargeEnough) {
    Str8 s;
    EXPECT_EQ(s.buffer(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    s.set("hello");
    EXPECT_EQ(s.length(), 5u);
    // Capacity counts the terminator: five characters plus one byte. A text therefore fits only
    // while its length is below the capacity.
    EXPECT_EQ(s.capacity(), 6u);
    const char* buffer = s.buffer();
    s.set("hi");
    EXPECT_EQ(s.buffer(), buffer) << "a shorter text reuses the buffer";
    EXPECT_EQ(s.capacity(), 6u) << "the buffer never shrinks";
    EXPECT_STREQ(s.c_str(), "hi");
    s.set("hello"); // length 5 < capacity 6: still fits
    EXPECT_EQ(s.buffer(), buffer);
    s.set("hello!"); // length 6 = capacity: reallocated, exactly
    EXPECT_EQ(s.capacity(), 7u);
    EXPECT_STREQ(s.c_str(), "hello!");
    s.set(nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.length(), 0u);
    // The count limits the copy to three of the six characters. The text still needs its own
    // terminator, because the source has none after "abc".
    s.set("abcdef", 3);
    EXPECT_STREQ(s.c_str(), "abc");
    // Source and destination overlap, one byte apart, so the text has to survive being copied down
    // within the buffer it is read from.
    s.set(s.c_str() + 1); // from its own buffer
    EXPECT_STREQ(s.c_str(), "bc");
}

TEST(Str8Test, AppendCopiesInPlaceOnlyWhileTheAddedTextLeavesRoomForTheTerminator) {
    Str8 s;
    s.append("abc"); // no buffer: like set
    EXPECT_EQ(s.capacity(), 4u);
    s.set("a");
    // capacity 4, length 1: room 3.
    const char* buffer = s.buffer();
    s.append("bc"); // 2 < 3: in place
    EXPECT_EQ(s.buffer(), buffer);
    EXPECT_STREQ(s.c_str(), "abc");
    s.set("a");
    // Room is 4 - 1 = 3 and three characters are added, so 3 < 3 fails: the terminator would have
    // no byte. The capacity going from 4 to 5 shows the reallocation; an address would not, since
    // an allocator may hand a freed block out again.
    s.append("bcd"); // room exactly the added length: reallocated
    EXPECT_NE(s.buffer(), nullptr);
    EXPECT_EQ(s.capacity(), 5u) << "exactly length + added + 1";
    EXPECT_STREQ(s.c_str(), "abcd");
    s.append(nullptr);
    EXPECT_STREQ(s.c_str(), "abcd");
}

TEST(Str8Test, InsertAlwaysAllocatesExactlyAndRemoveMovesTheTailDown) {
    Str8 s;
    s.insert(0, "xyz", 2); // no buffer: like set(text, n)
    EXPECT_STREQ(s.c_str(), "xy");
    // Leaves a capacity of 11, in which "abcd" would easily fit. The 5 checked below can then only
    // come from a new allocation.
    s.set("big buffer");
    s.set("ad");
    s.insert(1, "bc", 2);
    EXPECT_STREQ(s.c_str(), "abcd");
    EXPECT_EQ(s.capacity(), 5u) << "a new buffer of exactly what is needed";
    // Position 4 equals the length, so this inserts at the end. The two inserts take the capacity
    // to 6 and then 7, the value checked after the clear.
    s.insert(4, "!", 1);
    s.insert(0, ">", 1);
    EXPECT_STREQ(s.c_str(), ">abcd!");
    s.remove(1, 2);
    EXPECT_STREQ(s.c_str(), ">cd!");
    EXPECT_EQ(s.length(), 4u);
    s.clear();
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.capacity(), 7u) << "clear keeps the buffer";
    s.flush();
    EXPECT_EQ(s.buffer(), nullptr);
    EXPECT_EQ(s.capacity(), 0u);
}

TEST(Str8Test, TrimRemovesTabsLineBreaksAndSpacesOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\t hello world \r\n", "hello world"},
        {" \t\r\n ", ""},
        {"\vkept\f", "\vkept\f"}, // vertical tab and form feed are not white space
        {"\v x ", "\v x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Str8 s;
        s.set(c.in);
        s.trim();
        EXPECT_STREQ(s.c_str(), c.out) << "[" << c.in << "]";
        // The text comparison stops at the terminator and would miss a stale stored length, so the
        // length is checked separately.
        EXPECT_EQ(s.length(), std::string(c.out).size());
    }
    // Trimming a string with no buffer must neither read through the null pointer nor allocate.
    Str8 never;
    never.trim();
    EXPECT_EQ(never.buffer(), nullptr);
}

TEST(Str8Test, ConcatenationMakesANewStringAndMovesHandTheBufferOver) {
    Str8 a, b, none;
    a.set("left");
    b.set("right");
    Str8 sum = a + b;
    EXPECT_STREQ(sum.c_str(), "leftright");
    EXPECT_STREQ(a.c_str(), "left");
    EXPECT_STREQ((a + none).c_str(), "left") << "a string never set adds nothing";
    EXPECT_STREQ((none + b).c_str(), "right");
    // Taken before the move, because the source gives up its pointer.
    const char* buffer = sum.buffer();
    Str8 moved(static_cast<Str8&&>(sum));
    EXPECT_EQ(moved.buffer(), buffer);
    EXPECT_EQ(sum.buffer(), nullptr);
}

TEST(IntervalTimerTest, TriggersRoundToTheNearestPeriodAndRestart) {
    IntervalTimer timer;
    EXPECT_EQ(timer.mTriggers, 0u);
    EXPECT_EQ(timer.mElapsed, 0.0f);
    timer.setNumSecondsPerTrigger(2.0f);
    EXPECT_FLOAT_EQ(timer.mTriggersPerSecond, 0.5f);
    EXPECT_EQ(timer.update(0.9f), 0u) << "0.45 periods";
    // Elapsed time adds up over calls: 0.9 + 0.2 = 1.1 seconds, times 0.5 triggers per second, is
    // 0.55.
    EXPECT_EQ(timer.update(0.2f), 1u) << "0.55 periods rounds up";
    EXPECT_EQ(timer.mElapsed, 0.0f) << "restarted";
    // Had the 1.1 seconds been kept, this call would reach 2.0 seconds and fire; from zero it
    // reaches only 0.45 periods.
    EXPECT_EQ(timer.update(0.9f), 0u);

    struct Case {
        float period, dt;
        uint32_t triggers;
        float elapsedAfter;
    } cases[] = {
        {1.0f, 0.5f, 1, 0.0f},  {1.0f, 0.49f, 0, 0.49f}, {1.0f, 2.6f, 3, 0.0f}, // the remainder is dropped
        {0.0f, 5.0f, 0, 5.0f},                                                  // never fires; elapsed keeps growing
        {-1.0f, 5.0f, 0, 5.0f},
    };
    for (const Case& c : cases) {
        IntervalTimer t;
        t.setNumSecondsPerTrigger(c.period);
        EXPECT_EQ(t.update(c.dt), c.triggers) << c.period << " " << c.dt;
        EXPECT_FLOAT_EQ(t.mElapsed, c.elapsedAfter);
    }
    // With no period set the rate stays zero, so time accumulates without a trigger.
    IntervalTimer never;
    never.update(3.0f);
    EXPECT_EQ(never.update(4.0f), 0u);
    EXPECT_FLOAT_EQ(never.mElapsed, 7.0f);
    EXPECT_EQ(never.mTriggersPerSecond, 0.0f);
    never.setNumSecondsPerTrigger(4.0f);
    EXPECT_FLOAT_EQ(never.mElapsed, 7.0f) << "a new period keeps the elapsed time";
    // No time is added here: the 7 seconds already held make 7 / 4 = 1.75 periods, which round to
    // 2.
    EXPECT_EQ(never.update(0.0f), 2u);
}

} // namespace
