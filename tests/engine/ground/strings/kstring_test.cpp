// Strings: modes and the assignment rules, sharing and reference counts, concatenation,
// substrings, comparison, formatting limits and the fast heap's failures.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_heap.h"
#include "tests/support/report_capture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>

namespace {

// Tests pass a String here directly: it converts to its text pointer, so this asks where the text
// lives, not which mode the object has.
bool inPool(const char* p) {
    return String::isFastPointer(p);
}

// The checks compare pointers, not text: each mode has one empty string of its own, and an empty
// result must point at it. A format that yields no characters ends there too.
TEST(StringTest, EmptyStringsOfBothModes) {
    String s;
    EXPECT_EQ((const char*)s, String::fastEmptyString);
    EXPECT_TRUE(s.isEmpty());
    DynamicString d;
    EXPECT_EQ((const char*)d, String::dynamicEmptyString);
    EXPECT_FALSE(inPool(d));
    FastStringf f("%s", "");
    EXPECT_EQ((const char*)f, String::fastEmptyString);
}

TEST(StringTest, NullOrEmptyTextLeavesTheEmptyStringOfTheOwnMode) {
    FastString f;
    f = "abc";
    f = "";
    EXPECT_EQ((const char*)f, String::fastEmptyString);
    f = "abc";
    f = (const char*)nullptr;
    EXPECT_EQ((const char*)f, String::fastEmptyString);
    DynamicString d;
    d = "abc";
    EXPECT_FALSE(inPool(d));
    d = "";
    EXPECT_EQ((const char*)d, String::dynamicEmptyString);
    d = "abc";
    d = (const char*)nullptr;
    EXPECT_EQ((const char*)d, String::dynamicEmptyString);
}

TEST(StringTest, CopiesShareFastBlocksAndCountsReturnOnRelease) {
    FastString a;
    a = "shared";
    // A raw pointer takes no reference, so the count stays at 1 while block is kept for the
    // comparisons below.
    const char* block = a;
    EXPECT_EQ(getFastRefCount(block), 1);
    {
        FastString b(a);
        String c;
        c = a;
        EXPECT_EQ((const char*)b, block);
        EXPECT_EQ((const char*)c, block);
        EXPECT_EQ(getFastRefCount(block), 3);
        const String& same = c;
        // Both assignments give c the block it already holds, first as a String and then as plain
        // text. Neither may add a reference or drop one, so the count stays at 3 for a, b and c.
        c = same; // self-assignment changes nothing
        c = (const char*)c;
        EXPECT_EQ(getFastRefCount(block), 3);
    }
    // Leaving the scope destroyed b and c, which gave back two of the three references. The block
    // survives because a still holds it.
    EXPECT_EQ(getFastRefCount(block), 1);
    EXPECT_STREQ(a, "shared");
}

TEST(StringTest, ModesConvertOnAssignment) {
    DynamicString d;
    d = "dynamic";
    FastString f(d);
    EXPECT_TRUE(inPool(f)) << "a fast string gets a private fast copy of dynamic text";
    EXPECT_STREQ(f, "dynamic");
    FastString g;
    g = "fast";
    DynamicString e;
    e = g;
    EXPECT_FALSE(inPool(e)) << "a dynamic string copies fast text onto the heap";
    EXPECT_STREQ(e, "fast");
    // The count of 1 shows that e took a copy of the text and no reference to g's block.
    EXPECT_EQ(getFastRefCount(g), 1);
    e += "er";
    EXPECT_FALSE(inPool(e));
    EXPECT_STREQ(e, "faster");
    String plain;
    // A default String starts in fast mode, and assigning a dynamic string does not change that:
    // the text is converted, the mode is not taken over.
    plain = d;
    EXPECT_TRUE(inPool(plain)) << "a plain String in fast mode stays fast";
}

TEST(StringTest, DynamicStringReusesItsBlockForEqualLength) {
    DynamicString d;
    d = "abcd";
    const char* block = d;
    d = "wxyz";
    EXPECT_EQ((const char*)d, block);
    EXPECT_STREQ(d, "wxyz");
    d.setWithKnownLength("1234", 4);
    EXPECT_EQ((const char*)d, block);
    // Only the text is checked from here on, since a different length gives no promise about the
    // block's address.
    d = "longer text";
    EXPECT_STREQ(d, "longer text");
    // The given length decides, not the text: length 0 leads to the shared empty string although
    // "xy" has characters.
    d.setWithKnownLength("xy", 0);
    EXPECT_EQ((const char*)d, String::dynamicEmptyString);
}

TEST(StringTest, AppendInBothModes) {
    FastString f;
    f += "ab";
    f += "";
    f += nullptr;
    f += "cd";
    EXPECT_STREQ(f, "abcd");
    EXPECT_TRUE(inPool(f));
    // The argument points into the block being replaced, so the old text must stay readable until
    // the joined text is complete: 4 + 4 characters.
    f += f; // appending its own text
    EXPECT_STREQ(f, "abcdabcd");
    DynamicString d;
    d += "x";
    d += "yz";
    EXPECT_STREQ(d, "xyz");
    EXPECT_FALSE(inPool(d));
}

TEST(StringTest, SetWithMaxLengthStopsAtTheFirstNul) {
    FastString f;
    // The literal holds seven characters with a NUL at index 3. The limit of 7 would reach "def",
    // but the NUL ends the text first; in the next call the limit cuts first.
    f.setWithMaxLength("abc\0def", 7);
    EXPECT_STREQ(f, "abc");
    f.setWithMaxLength("abcdef", 4);
    EXPECT_STREQ(f, "abcd");
    f.setWithMaxLength(nullptr, 4);
    EXPECT_TRUE(f.isEmpty());
    DynamicString d;
    d.setWithMaxLength("hello", 3);
    EXPECT_STREQ(d, "hel");
    EXPECT_FALSE(inPool(d));
}

TEST(StringTest, ConcatenationIsAlwaysFast) {
    FastString a;
    a = "left";
    DynamicString d;
    d = "right";
    FastString both = a + "+" + d;
    EXPECT_STREQ(both, "left+right");
    EXPECT_TRUE(inPool(both));
    FastString alone = a + "";
    EXPECT_EQ((const char*)alone, (const char*)a) << "an empty side shares the fast string";
    // Dynamic text has no fast block to share, so even beside an empty side it must be copied into
    // the pool.
    FastString fromDynamic = "" + d;
    EXPECT_TRUE(inPool(fromDynamic));
    EXPECT_STREQ(fromDynamic, "right");
    FastString front = "pre-" + a;
    EXPECT_STREQ(front, "pre-left");
    FastString empty = String() + "";
    EXPECT_EQ((const char*)empty, String::fastEmptyString);
}

TEST(StringTest, SubstringClampsItsRange) {
    FastString s;
    s = "abcde";
    // A negative start moves to 0 and the length is kept, so (-3, 2) gives "ab". In the last case
    // start + len would overflow an int, so the length has to be limited by the 4 characters left
    // after index 1.
    struct {
        int start, len;
        const char* result;
    } const cases[] = {{-3, 2, "ab"}, {4, 10, "e"},           {7, 1, ""}, {1, 3, "bcd"}, {0, 0, ""},
                       {2, -1, ""},   {1, 2147483647, "bcde"}};
    for (const auto& c : cases) {
        FastString sub = s.substring(c.start, c.len);
        EXPECT_STREQ(sub, c.result) << c.start << "," << c.len;
        // This holds for the empty results too, so the fast empty string must itself count as a
        // fast pointer.
        EXPECT_TRUE(inPool(sub));
    }
}

TEST(StringTest, EqualityIgnoresCase) {
    FastString s;
    s = "Hello";
    EXPECT_TRUE(s == "HELLO");
    EXPECT_TRUE(s == "hello");
    EXPECT_FALSE(s == "hell");
    EXPECT_FALSE(s == nullptr);
    EXPECT_TRUE(s == (const char*)s);
}

TEST(StringTest, PrintfAssignsInTheOwnModeAndReturnsTheLength) {
    FastString f;
    EXPECT_EQ(f.printf("%d-%s", 5, "x"), 3);
    EXPECT_STREQ(f, "5-x");
    DynamicString d;
    EXPECT_EQ(d.printf("%05d", 42), 5);
    EXPECT_STREQ(d, "00042");
    EXPECT_FALSE(inPool(d));
    FastStringf g("%s/%s", "a", "b");
    EXPECT_STREQ(g, "a/b");
    // 4095 characters plus the NUL make 4096 bytes, the longest text printf accepts; one character
    // more ends the program, as the death test below checks.
    std::string text(4095, 'z');
    EXPECT_EQ(f.printf("%s", text.c_str()), 4095);
    EXPECT_EQ(std::string(f), text);
}

TEST(StringTest, LongFastAllocationIsLoggedAndSucceeds) {
    CReportCapture capture;
    std::string text(2049, 'g');
    FastString f;
    f = text.c_str();
    EXPECT_EQ(std::string(f), text);
    EXPECT_NE(capture.text().find("**WARNING** Long fast string allocation (2049).  Suspect string is garbage"),
              std::string::npos);
}

TEST(StringTest, FreedBlocksReturnToTheHeap) {
    // Allocated before the baseline is read, so that anything a first allocation sets up is
    // already counted. It lives to the end and is therefore part of both readings.
    FastString warmUp;
    warmUp = "x";
    int usedBefore = getFastStringHeap().mUsedBytes;
    {
        FastString a;
        a = "twelve chars";
        // 12 + 4 + 1 = 17 bytes, rounded up to 20.
        EXPECT_EQ(getFastStringHeap().mUsedBytes, usedBefore + 20) << "12 characters + count + NUL, aligned to 4";
    }
    EXPECT_EQ(getFastStringHeap().mUsedBytes, usedBefore);
}

// The lock is biased to the thread that uses strings first; another thread allocating beside
// it must end the bias without losing a block: both threads build and drop strings at once,
// and afterwards the heap is sound and holds what it held before.
TEST(StringTest, AnotherThreadAllocatingBesideTheOwnerKeepsTheHeapSound) {
    // If no string was used before, this makes the main thread the one the lock is biased to,
    // before the second thread exists.
    FastString warmUp;
    warmUp = "x";
    const int usedBefore = getFastStringHeap().mUsedBytes;
    const int blocksBefore = getFastStringHeap().mUsedBlocks;
    std::atomic<int> ready{0};
    auto work = [&ready](int seed) {
        // Both start together, so that their allocations overlap.
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int i = 0; i < 200000; ++i) {
            FastString a, b;
            // Seeds 1 and 2 pick the short text at different steps (i % 3 == 2 and i % 3 == 1), so
            // the threads ask for different sizes at the same i. Both strings are dropped at the
            // end of each pass.
            a = (i + seed) % 3 == 0 ? "short" : "a somewhat longer text";
            b = a + "!";
            if (b.isEmpty()) {
                ADD_FAILURE() << "lost a string";
            }
        }
    };
    std::thread other(work, 1);
    work(2);
    // The heap is read directly below, so the other thread must have finished first.
    other.join();
    const char* problem = "";
    EXPECT_TRUE(getFastStringHeap().validate(&problem)) << problem;
    EXPECT_EQ(getFastStringHeap().mUsedBytes, usedBefore);
    EXPECT_EQ(getFastStringHeap().mUsedBlocks, blocksBefore);
}

TEST(StringDeathTest, FormattedTextOf4096CharactersStops) {
    std::string text(4096, 'z');
    EXPECT_EXIT(
        {
            FastString f;
            f.printf("%s", text.c_str());
        },
        ::testing::ExitedWithCode(1), "FastString::vsprintf - string buffer overrun\nFile: kvstring");
    // Two arguments of 100000 characters go far past the limit rather than one over it. The
    // message names FastString for a dynamic string as well.
    std::string huge(100000, 'z');
    EXPECT_EXIT(
        {
            DynamicString d;
            d.printf("%s%s", huge.c_str(), huge.c_str());
        },
        ::testing::ExitedWithCode(1), "FastString::vsprintf - string buffer overrun");
}

TEST(StringDeathTest, FullFastHeapStops) {
    // Each string copies text from outside the pool, so nothing is shared, and the array keeps all
    // blocks alive. One takes 2000 + 4 + 1 = 2005 bytes, 2008 when aligned; 40 of them would need
    // 80320, more than the heap holds.
    EXPECT_EXIT(
        {
            FastString keep[40];
            std::string text(2000, 'h');
            for (FastString& s : keep) {
                s = text.c_str();
            }
        },
        ::testing::ExitedWithCode(1), "Unable to allocate 2005 bytes.  String heap full");
}

} // namespace

namespace {

// A memory stream over bytes given as a std::string (NULs included).
struct SField {
    explicit SField(std::string bytes) : mBytes(std::move(bytes)), mStream(mBytes.data(), int(mBytes.size())) {}
    // Must stay declared before mStream: members are initialised in declaration order, and the
    // stream is built on this string's buffer.
    std::string mBytes;
    CInStreamMemory mStream;
};

TEST(StringBinaryTest, FieldSizesAndPadding) {
    // Size -4 pads text and NUL to a multiple of 4 ("hello" takes 6, then 8), 0 reads just to the
    // NUL, and 8 is a fixed field. The letters after the field show where reading stops; in the
    // last case XYZ is skipped as padding, so padding need not be zero. Explicit lengths keep the
    // NULs inside the std::string.
    struct {
        std::string bytes;
        int size;
        const char* text;
        int consumed;
    } const cases[] = {
        {std::string("hello\0\0\0XY", 10), -4, "hello", 8}, {std::string("abc\0XY", 6), -4, "abc", 4},
        {std::string("hello\0XY", 8), 0, "hello", 6},       {std::string("abc\0\0\0\0\0XY", 10), 8, "abc", 8},
        {std::string("abcdefg\0XY", 10), 8, "abcdefg", 8},  {std::string("\0XYZW", 5), -4, "", 4},
    };
    for (const auto& c : cases) {
        SField field(c.bytes);
        FastString f;
        EXPECT_TRUE(f.readBinary(field.mStream, c.size));
        EXPECT_STREQ(f, c.text);
        EXPECT_EQ(field.mStream.tell(), c.consumed) << c.text << " size " << c.size;
        // The first read moved its stream on, so the dynamic string needs a fresh one.
        SField again(c.bytes);
        DynamicString d;
        EXPECT_TRUE(d.readBinary(again.mStream, c.size));
        EXPECT_STREQ(d, c.text);
        // The pool check applies only to cases with text; an empty result is exempt.
        EXPECT_FALSE(c.text[0] && String::isFastPointer(d));
        EXPECT_EQ(again.mStream.tell(), c.consumed);
    }
}

TEST(StringBinaryTest, LongStringsCrossChunks) {
    std::string text(600, 'r');
    // Two distinct letters sit on either side of offset 512, so bytes lost, repeated or swapped
    // there would show in the comparison.
    text[511] = 'x';
    text[512] = 'y';
    SField field(text + std::string("\0", 1));
    FastString f;
    EXPECT_TRUE(f.readBinary(field.mStream, 0));
    EXPECT_EQ(std::string(f), text);
}

TEST(StringBinaryTest, DataEndingBeforeTheNulIsReported) {
    // No NUL at all: the read reports failure but keeps the characters it got.
    SField cut(std::string("abc"));
    FastString f;
    EXPECT_FALSE(f.readBinary(cut.mStream, -4));
    EXPECT_STREQ(f, "abc");
    // Here the NUL is present, but the 8-byte field lacks its last five bytes. That is also a
    // failure, with the text kept.
    SField shortPad(std::string("ab\0", 3));
    DynamicString d;
    EXPECT_FALSE(d.readBinary(shortPad.mStream, 8));
    EXPECT_STREQ(d, "ab");
}

// Eight letters leave no room for the NUL in a field of 8, where seven still fit. This ends the
// program, unlike data that is cut short, which only returns false.
TEST(StringBinaryDeathTest, StringLongerThanItsFieldStops) {
    EXPECT_EXIT(
        {
            SField field(std::string("abcdefgh\0", 9));
            FastString f;
            f.readBinary(field.mStream, 8);
        },
        ::testing::ExitedWithCode(1), "FastString - Alignment error\nFile: kvstring");
}

} // namespace
