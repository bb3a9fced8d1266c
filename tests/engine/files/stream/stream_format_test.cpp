// The stream bases' line helpers and formatted input and output, run over memory streams.
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_memory.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// An input stream over a string literal.
struct SText {
    // The length comes from strlen, so the terminator is not part of the stream and "" gives a
    // stream that is at its end from the start.
    explicit SText(const char* text) : in(text, int(std::strlen(text))) {}
    CInStreamMemory in;
};

// An input stream that fails after its data, to see errors pass through.
class CFailingInStream : public CInStreamMemory {
  public:
    CFailingInStream(const char* text) : CInStreamMemory(text, int(std::strlen(text))) {}
    // Overrides getChar alone, which is enough for the getLine and scanf tests below. Data bytes
    // pass through, and the end (-1) becomes an error (-2).
    int getChar() override {
        int c = CInStreamMemory::getChar();
        return c == -1 ? -2 : c;
    }
};

// The result is the stored length without CR or LF, so "ab\r\n" gives 2. A last line with no line
// feed still counts as a line, and -1 comes on the call after it.
TEST(StreamLines, GetLineDropsCarriageReturnAndStopsAtLineFeed) {
    SText t("ab\r\ncd");
    char buf[16];
    EXPECT_EQ(t.in.getLine(buf, sizeof(buf)), 2);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(t.in.getLine(buf, sizeof(buf)), 2);
    EXPECT_STREQ(buf, "cd");
    EXPECT_EQ(t.in.getLine(buf, sizeof(buf)), -1);
    EXPECT_STREQ(buf, "");
}

// A buffer of 4 holds three characters and the terminator. The unread "defgh" and its line feed
// are dropped, so the next call starts on a new line.
TEST(StreamLines, GetLineCutsLongLinesAndConsumesTheirRest) {
    SText t("abcdefgh\nxy\n");
    char buf[4];
    EXPECT_EQ(t.in.getLine(buf, sizeof(buf)), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(t.in.getChar(), 'x');
}

// An error wins over the characters already read: the result is -2, not 2, though the buffer still
// holds them, terminated. At a plain end the same text would return its length.
TEST(StreamLines, GetLineReportsErrors) {
    CFailingInStream in("ab");
    char buf[8];
    EXPECT_EQ(in.getLine(buf, sizeof(buf)), -2);
    EXPECT_STREQ(buf, "ab");
}

TEST(StreamLines, SkipLineCountsAndReportsTheEnd) {
    SText t("a\nb\nc");
    EXPECT_EQ(t.in.skipLine(2), 2);
    EXPECT_EQ(t.in.getChar(), 'c');
    // Only one line feed is there to pass, so asking for three gives -1 and not the number of
    // lines skipped.
    SText u("a\nb");
    EXPECT_EQ(u.in.skipLine(3), -1);
}

// ---- scanf -------------------------------------------------------------------------------

struct SIntCase {
    const char* input;
    const char* format;
    int result;
    // Stays 0 where the conversion fails, as the test sets the variable to 0 first.
    int value;
    int next; // the byte left unread, -1 for none
};

TEST(StreamScanf, IntegerConversions) {
    // %i picks its base from the prefix: 0x1F is 16 + 15 = 31 and 017 is 8 + 7 = 15. %x takes an
    // optional sign and 0x. A conversion stops before the first byte that isn't a digit in its
    // base, so "78" as octal gives 7 and leaves the '8'. In "0xZ" the prefix is consumed and the
    // value is 0. %u refuses a minus sign and leaves it unread.
    const SIntCase cases[] = {
        {"0x1F", "%i", 1, 31, -1},     {"017", "%i", 1, 15, -1}, {"17", "%i", 1, 17, -1},
        {"-0x10", "%x", 1, -16, -1},   {"1A", "%d", 1, 1, 'A'},  {"78", "%o", 1, 7, '8'},
        {"  -42 ", "%d", 1, -42, ' '}, {"+7", "%d", 1, 7, -1},   {"ff", "%x", 1, 255, -1},
        {"12345", "%3d", 1, 123, '4'}, {"-5", "%u", 0, 0, '-'},  {"0", "%x", 1, 0, -1},
        {"0xZ", "%x", 1, 0, 'Z'},      {"19", "%o", 1, 1, '9'},  {"abc", "%D", 0, 0, 'a'},
    };
    for (const SIntCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on '" + c.input + "'");
        SText t(c.input);
        int value = 0;
        EXPECT_EQ(t.in.scanf(c.format, &value), c.result);
        EXPECT_EQ(value, c.value);
        // Read after the scan, this shows how far it got: a byte it looked at but did not use must
        // be back in the stream.
        EXPECT_EQ(t.in.getChar(), c.next);
    }
}

TEST(StreamScanf, ShortSizeStoresSixteenBits) {
    SText t("70000 -2");
    // The third element is a marker. A store of four bytes through the second pointer would spill
    // into it.
    short values[3] = {0, 0, 0x5555};
    EXPECT_EQ(t.in.scanf("%hd %hd", &values[0], &values[1]), 2);
    // 70000 - 65536 = 4464, the low 16 bits.
    EXPECT_EQ(values[0], short(70000 & 0xffff));
    EXPECT_EQ(values[1], -2);
    EXPECT_EQ(values[2], 0x5555);
}

// Tells the two kinds of nothing apart: 0 when a byte is there but does not match, and it stays
// unread, and -1 when the input ends before the first conversion.
TEST(StreamScanf, MixedConversionsAndEnds) {
    {
        SText t("12 3.5");
        int i = 0;
        float f = 0;
        EXPECT_EQ(t.in.scanf("%d %f", &i, &f), 2);
        EXPECT_EQ(i, 12);
        EXPECT_EQ(f, 3.5f);
    }
    {
        SText t("x12");
        int i = 0;
        float f = 0;
        EXPECT_EQ(t.in.scanf("%d %f", &i, &f), 0);
        EXPECT_EQ(t.in.getChar(), 'x');
    }
    {
        SText t("");
        int i = 0;
        float f = 0;
        EXPECT_EQ(t.in.scanf("%d %f", &i, &f), -1);
    }
}

// A conversion with * takes its digits but neither stores nor counts, and %n isn't counted either,
// so the result is 0. %n reports the three bytes consumed.
TEST(StreamScanf, SuppressedConversionThenCount) {
    SText t("123");
    int n = -1;
    EXPECT_EQ(t.in.scanf("%*d%n", &n), 0);
    EXPECT_EQ(n, 3);
}

TEST(StreamScanf, FloatForms) {
    struct SCase {
        const char* input;
        double value;
        int next;
    };
    // Digits may be missing on one side of the point, and the exponent may have either letter and
    // a sign. "3e+2x" gives 3 * 100 = 300 and leaves the 'x'.
    const SCase cases[] = {
        {"1.25", 1.25, -1},   {"-0.5", -0.5, -1},    {"+2", 2.0, -1}, {"1e3", 1000.0, -1},
        {"2.5E-1", 0.25, -1}, {"3e+2x", 300.0, 'x'}, {".5", 0.5, -1}, {"7.", 7.0, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.input);
        SText t(c.input);
        double d = 0;
        EXPECT_EQ(t.in.scanf("%lf", &d), 1);
        EXPECT_DOUBLE_EQ(d, c.value);
        EXPECT_EQ(t.in.getChar(), c.next);
    }
    // A sign with no digit after it is no number, so nothing is stored and f keeps its 9.
    SText none("-x");
    float f = 9;
    EXPECT_EQ(none.in.scanf("%f", &f), 0);
    EXPECT_EQ(f, 9.0f);
}

TEST(StreamScanf, StringsCharactersAndSets) {
    {
        SText t("abcdef");
        char s[8];
        // Filled with a non-zero byte, so the terminator found later must have come from scanf.
        std::memset(s, 'z', sizeof(s));
        EXPECT_EQ(t.in.scanf("%3s", s), 1);
        EXPECT_STREQ(s, "abc");
        char c[4] = {'z', 'z', 'z', 'z'};
        EXPECT_EQ(t.in.scanf("%2c", c), 1);
        EXPECT_EQ(std::string(c, 4), "dezz"); // no NUL after %c
    }
    {
        SText t("a b,c");
        char s[8];
        // A set does not stop at blanks as %s would. It ends before the comma, which stays unread.
        EXPECT_EQ(t.in.scanf("%[^,]", s), 1);
        EXPECT_STREQ(s, "a b");
        EXPECT_EQ(t.in.getChar(), ',');
    }
    {
        SText t("]z-a9");
        char s[8];
        // A ']' placed first belongs to the set, and so does a '-' placed last. With the range a-z
        // the set takes "]z-a" and stops at the '9'.
        EXPECT_EQ(t.in.scanf("%[]a-z-]", s), 1);
        EXPECT_STREQ(s, "]z-a");
        EXPECT_EQ(t.in.getChar(), '9');
    }
}

TEST(StreamScanf, LiteralsLineFeedsAndUnknownLetters) {
    {
        SText t("x=5%");
        int v = 0;
        // %% has to match a percent sign in the input but adds nothing to the result.
        EXPECT_EQ(t.in.scanf("x=%d%%", &v), 1);
        EXPECT_EQ(v, 5);
        EXPECT_EQ(t.in.getChar(), -1);
    }
    {
        SText t("y=5");
        int v = 0;
        EXPECT_EQ(t.in.scanf("x=%d", &v), 0);
        EXPECT_EQ(t.in.getChar(), 'y');
    }
    {
        // A line feed in the format drops the rest of the line.
        SText t("1 junk here\n2");
        int a = 0, b = 0;
        // In standard C the line feed would match blanks only, and the second %d would fail on
        // "junk".
        EXPECT_EQ(t.in.scanf("%d\n%d", &a, &b), 2);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
    }
    {
        SText t("q7");
        int v = 0;
        // The unknown letter matches itself in the input, takes no argument and isn't counted.
        EXPECT_EQ(t.in.scanf("%q%d", &v), 1);
        EXPECT_EQ(v, 7);
    }
}

// The failure comes while the second number is being sought. The result is -1, not 1 for the
// number already read, and the same as for empty input, so a caller can't tell an error from an
// early end.
TEST(StreamScanf, ErrorsBecomeMinusOne) {
    CFailingInStream in("12 ");
    int a = 0, b = 0;
    EXPECT_EQ(in.scanf("%d %d", &a, &b), -1);
}

// ---- printf ------------------------------------------------------------------------------

// Formats the compiler's checker does not know.
int printUnchecked(COutStream& out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int result = out.vprintf(fmt, args);
    va_end(args);
    return result;
}

TEST(StreamPrintf, ConversionsAndCounts) {
    COutStreamMemory out;
    EXPECT_EQ(out.printf("%5.2f", 1.5), 5);
    EXPECT_EQ(out.printf("%i", 5), 1);
    long long big = 1234567890123LL;
    int n = -1;
    // %n stores what this call has written so far, not the stream's length: the bars, "ab", 'Q'
    // and 13 digits make 20. Then "ff|%|" adds 5 and "  7", padded to the width taken from the 3,
    // adds 3 more, giving 28.
    EXPECT_EQ(out.printf("|%s|%c|%lld|%n%x|%%|%*d", "ab", 'Q', big, &n, 255, 3, 7), 28);
    EXPECT_EQ(n, 20);
    // 12 in decimal, the dash and 8 in octal, which is 10: five characters.
    EXPECT_EQ(printUnchecked(out, "%D-%O", 12, 8), 5); // the engine library's upper-case letters
    std::string text(reinterpret_cast<char*>(out.getBuffer()), size_t(out.getLength()));
    EXPECT_EQ(text, " 1.505|ab|Q|1234567890123|ff|%|  712-10");
}

TEST(StreamPrintf, LongConversionIsCutNotOverrun) {
    COutStreamMemory out;
    std::string longText(5000, 'x');
    int written = out.printf("<%s>", longText.c_str());
    // One conversion yields at most the piece buffer less its terminator. The two angle brackets
    // are outside that limit, and the closing one is still written after the cut. The 5000
    // characters must stay longer than the buffer for this to test anything.
    EXPECT_EQ(written, 2 + COutStream::kPrintfPieceBuffer - 1);
    EXPECT_EQ(out.getLength(), written);
}

// Literal text goes out byte by byte, so the fifth byte fails and printf returns -1 although four
// were stored. A conversion goes out as one write, which may be short: 4 is returned as a normal
// count, and the next call reports the full buffer.
TEST(StreamPrintf, FirstFailureComesBack) {
    char buffer[4];
    COutStreamMemory fixed(buffer, sizeof(buffer));
    EXPECT_EQ(fixed.printf("abcdef"), -1); // putChar's "no room"
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    COutStreamMemory fixed2(buffer, sizeof(buffer));
    EXPECT_EQ(fixed2.printf("%s", "abcdef"), 4); // write takes the room left
    EXPECT_EQ(fixed2.printf("%d", 1), -1);
}

} // namespace
