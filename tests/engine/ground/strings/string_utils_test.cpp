// String utilities: character tables, comparisons, search, hash, wildcards, clean-ups,
// escapes, strict integers and bounded formatting.
#include "engine/ground/strings/string_utils.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Checks the character tables and the string functions built around case folding, matching,
// parsing and formatting. Most tests run a table of inputs with their exact results, including
// null pointers, empty strings and bytes above 127, where char being signed matters. The in-place
// edits work on local arrays, because string literals must not be written to. Case changes affect
// ASCII letters alone, so the remaining bytes map to themselves.
TEST(CharTableTest, ClassesAndCaseMapsOfTheAsciiRange) {
    struct {
        int c;
        int type;
    } const cases[] = {{'A', 0x2A},  {'F', 0x2A}, {'G', 0x0A}, {'Z', 0x0A}, {'a', 0x2C}, {'f', 0x2C},
                       {'g', 0x0C},  {'z', 0x0C}, {'0', 0x30}, {'9', 0x30}, {' ', 0x01}, {'\t', 0x81},
                       {'\r', 0x81}, {'!', 0x40}, {'~', 0x40}, {0, 0x80},   {127, 0x80}, {200, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(gCharTypeTable[c.c], c.type) << c.c;
    }
    int punct = 0;
    for (int c = 0; c < 256; ++c) {
        punct += (gCharTypeTable[c] & kCharPunct) ? 1 : 0;
        int lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        int upper = (c >= 'a' && c <= 'z') ? c - 32 : c;
        ASSERT_EQ(gCharToLowerTable[c], lower) << c;
        ASSERT_EQ(gCharToUpperTable[c], upper) << c;
    }
    // The 94 visible ASCII characters less 52 letters and 10 digits leave 32.
    EXPECT_EQ(punct, 32);
}

// The result is -1, 0 or 1 and not a byte difference. Two null pointers compare as -1, not as
// equal, so a null is never a match here. The byte E9 is -23 as a signed char and therefore sorts
// before a.
TEST(StricmpTest, ComparesMappedBytesAsSignedAndHandlesNulls) {
    struct {
        const char* a;
        const char* b;
        int result;
    } const cases[] = {
        {"abc", "ABD", -1},     {"ABD", "abc", 1},  {"Hello", "hELLO", 0}, {"ab", "abc", -1},
        {nullptr, nullptr, -1}, {nullptr, "a", -1}, {"a", nullptr, 1},     {"\xE9", "a", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(__kav_stricmp(c.a, c.b), c.result) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    }
}

TEST(StricmpTest, BoundedAndMemoryForms) {
    EXPECT_EQ(__kav_strnicmp("abcX", "ABCY", 3), 0);
    EXPECT_EQ(__kav_strnicmp("abcX", "ABCY", 4), -1);
    EXPECT_EQ(__kav_strnicmp("ab", "AB", 10), 0) << "stops after a common NUL";
    // A length of zero compares nothing, so even a null pointer gives 0; with a length of 1 two
    // nulls give -1 again.
    EXPECT_EQ(__kav_strnicmp(nullptr, "a", 0), 0);
    EXPECT_EQ(__kav_strnicmp(nullptr, nullptr, 1), -1);
    EXPECT_EQ(__kav_memicmp("a\0B", "A\0b", 3), 0);
    EXPECT_NE(__kav_memicmp("a\0B", "A\0c", 3), 0) << "NULs do not stop the comparison";
    EXPECT_EQ(__kav_memicmp(nullptr, "a", 1), -1);
    EXPECT_EQ(__kav_memicmp("a", nullptr, 1), 1);
}

TEST(StristrTest, FindsTheFirstCaseInsensitiveOccurrence) {
    const char* hello = "Hello World";
    EXPECT_EQ(stristr(hello, "WORLD"), hello + 6);
    EXPECT_EQ(stristr(hello, "o"), hello + 4);
    const char* abc = "abc";
    // An empty search text is found at the start, while a null one is not found.
    EXPECT_EQ(stristr(abc, ""), abc);
    EXPECT_EQ(stristr(abc, "abcd"), nullptr);
    EXPECT_EQ(stristr(abc, "x"), nullptr);
    EXPECT_EQ(stristr(nullptr, "a"), nullptr);
    EXPECT_EQ(stristr(abc, nullptr), nullptr);
}

// Known answers worked out by hand (64-bit products, then the remainder by 4294967291).
TEST(StringHashTest, IgnoresCaseAndGivesTheKnownValues) {
    EXPECT_EQ(computeStringHashIgnoreCase("abc", 0), computeStringHashIgnoreCase("ABC", 0));
    EXPECT_NE(computeStringHashIgnoreCase("abc", 0), computeStringHashIgnoreCase("abc", 1));
    EXPECT_EQ(computeStringHashIgnoreCase(nullptr, 1234), 1234u);
    // As unsigned, -5 is 4294967291, the modulus itself. Taking a remainder would change it, so
    // empty text must return the seed without one.
    EXPECT_EQ(computeStringHashIgnoreCase("", -5), unsigned(-5)) << "the seed is sign-extended and kept";
    struct Case {
        const char* text;
        int seed;
        unsigned hash;
    } cases[] = {
        {"ab", 0, 0x991FDD89u},           // 65 * 314159821 mod p = 3240519201; (that + 66) * ...
        {"AB", 0, 0x991FDD89u},           // upper-cased before adding
        {"World\\B.txt", 0, 0x7F08E7D9u}, // a staged file's name, as archives key it
        {"aBc", 7, 3152169326u},          // the seed starts the sum
        {"ABC", -5, 2939616379u},         // a negative seed wraps modulo 2^64 first
        {"\xE9", 0, 0x5150EFA4u},         // a byte above 127 adds as -23, modulo 2^64
    };
    // For the byte E9 the product is -23 * 314159821 = -7225675883, taken modulo 2^64. By the
    // modulus 4294967291, 2^64 leaves 25 and 7225675883 leaves 2930708592, so the hash is 25 -
    // 2930708592 + 4294967291 = 1364258724, or 0x5150EFA4.
    for (const Case& c : cases) {
        EXPECT_EQ(computeStringHashIgnoreCase(c.text, c.seed), c.hash) << c.text << " seed " << c.seed;
    }
}

TEST(PatternMatchTest, StarsQuestionMarksAndCase) {
    struct {
        const char* pattern;
        const char* text;
        bool caseSensitive;
        bool result;
    } const cases[] = {
        {"*.TXT", "readme.txt", false, true},
        {"*.TXT", "readme.txt", true, false},
        {"a?c", "abc", true, true},
        {"a?c", "ac", true, false},
        {"*", "", true, true},
        {"", "", true, true},
        {"", "a", true, false},
        {"a*", "", true, false},
        {"*a*b*c", "xxaxxbxxc", true, true},
        {"*a*b*c", "xxaxxbxxcx", true, false},
        {"a**b", "ab", true, true},
        {"*?", "", true, false},
        {"lev*_??.lvl", "level_01.lvl", true, true},
        {"lev*_??.lvl", "level_1.lvl", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(simplePatternMatch(c.pattern, c.text, c.caseSensitive), c.result) << c.pattern << " ~ " << c.text;
        // Both matchers have to agree on every case in the table.
        EXPECT_EQ(simplePatternMatchRecursive(c.pattern, c.text, c.caseSensitive), c.result);
    }
}

// The text has no b, so the match must fail. A matcher that retried each earlier star would go
// through an enormous number of ways to place 40 of them in 5000 characters; going back to the
// latest star is enough for a correct answer.
TEST(PatternMatchTest, ManyStarsStayFast) {
    std::string text(5000, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i) {
        pattern += "*a";
    }
    pattern += "*b";
    EXPECT_FALSE(simplePatternMatch(pattern.c_str(), text.c_str(), true));
}

TEST(InPlaceEditTest, TrimCommentsSlashesUpperCase) {
    char trimmed[] = "\t x \n";
    trimSpace(trimmed);
    EXPECT_STREQ(trimmed, "x");
    char allSpace[] = " \t ";
    trimSpace(allSpace);
    EXPECT_STREQ(allSpace, "");
    char comment[] = "value = 3 // the \"//\" is not quoted";
    // The cut is made at the first pair of slashes, whatever follows, and the space before it
    // stays.
    removeCPlusPlusComments(comment);
    EXPECT_STREQ(comment, "value = 3 ");
    char path[] = "a\\b\\c.txt";
    swapSlashesDosToUnix(path);
    EXPECT_STREQ(path, "a/b/c.txt");
    char mixed[] = "abc-Xyz\xE9";
    EXPECT_EQ(__kav_strupr(mixed), mixed);
    EXPECT_STREQ(mixed, "ABC-XYZ\xE9");
    EXPECT_EQ(__kav_strupr(nullptr), nullptr);
}

// An unknown escape such as \q keeps its backslash, and so does a backslash at the very end with
// nothing after it. A doubled backslash becomes one and does not start a new escape with the c
// behind it.
TEST(EscapeTest, DecodesKnownEscapesAndKeepsOtherBackslashes) {
    char text[] = "a\\tb\\\\c\\q";
    decodeEscapeSequences(text);
    EXPECT_EQ(std::string(text), std::string("a\tb\\c\\q"));
    char quotes[] = "\\\"x\\'\\n\\";
    decodeEscapeSequences(quotes);
    EXPECT_STREQ(quotes, "\"x'\n\\");
}

// Leading spaces are accepted but trailing ones are not, and an empty text or a lone sign counts
// as a valid 0. Values outside the int range fail instead of wrapping: 2147483648 is one too many,
// while -2147483648 still fits.
TEST(StrtoiTest, StrictDecimalParse) {
    struct {
        const char* text;
        bool ok;
        int value;
    } const cases[] = {
        {"  -42", true, -42},
        {"42 ", false, 0},
        {"4x2", false, 0},
        {"+", true, 0},
        {"", true, 0},
        {"007", true, 7},
        {"0x10", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
    };
    for (const auto& c : cases) {
        // The preset 12345 shows that a failed parse leaves the output untouched.
        int out = 12345;
        EXPECT_EQ(kav_strtoi(c.text, &out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.ok ? c.value : 12345) << '"' << c.text << '"';
    }
}

TEST(BoundedFormatTest, CutsToTheBufferAndReportsTheFullLength) {
    char guard[24];
    std::memset(guard, '#', sizeof(guard));
    // Starting 4 bytes in leaves filler on both sides. With a size of 8 the output may use
    // guard[4] to guard[11], so guard[12] is the first byte that must survive.
    char* buf = guard + 4;
    // The full text 12345-abcdef has 5 + 1 + 6 = 12 characters, but 8 bytes hold just 7 of them
    // and the terminator. A return value not below the size therefore means the text was cut.
    EXPECT_EQ(std::__kav_sprintf(buf, 8, "%d-%s", 12345, "abcdef"), 12);
    EXPECT_STREQ(buf, "12345-a");
    EXPECT_EQ(guard[12], '#') << "nothing written past the given size";
    EXPECT_EQ(std::__kav_sprintf(buf, 16, "%s", "ok"), 2);
    EXPECT_STREQ(buf, "ok");
}

} // namespace
