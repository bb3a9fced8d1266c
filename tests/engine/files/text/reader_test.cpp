// The structured text reader: tag lines, the value syntax with its escapes, quoting and
// multi-line rules, blocks, skipping, the typed reads and every error text.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A reader over a copy of the text.
struct SSource {
    // Members are initialised in the order they are declared: the text, the stream over it, then
    // the reader over the stream. The stream is built on the member and not on the parameter,
    // which is often a temporary that ends with the constructor call.
    explicit SSource(const std::string& t) : text(t), stream(text.data(), int(text.size())), reader(stream) {}
    std::string text;
    CInStreamMemory stream;
    CReader reader;
};

// Any negative code ends the loop, so what comes back is the value after decoding, with escapes
// and line joins already resolved.
std::string readAll(CInStream& in) {
    std::string s;
    for (int c = in.getChar(); c >= 0; c = in.getChar()) {
        s += char(c);
    }
    return s;
}

// The decoded value of the property "p = <value>", or "error: <message>".
std::string valueOf(const std::string& value) {
    // The value is put on a property line, so "5\n" is parsed as "p = 5\n" and the errors name the
    // tag "p".
    SSource s("p = " + value);
    String err;
    CInStream* in = s.reader.beginProperty(err);
    if (!in) {
        return std::string("error: ") + static_cast<const char*>(err);
    }
    // The value is read out before endProperty(), because the stream returned by beginProperty()
    // is part of the reader's open property.
    std::string v = readAll(*in);
    EXPECT_TRUE(s.reader.endProperty(err));
    return v;
}

TEST(ReaderTest, ValueSyntax) {
    // Bare text loses the spaces at its end, and quotes keep them. A value may begin on the line
    // after "=". In a multi-line value indents and blank lines are dropped, and "\"\"" on a line
    // of its own stands for an empty line. Where ">" closes matters: on its own line the text is
    // "a\nb", but right after "b" the result is "ab". A raw tab is refused where the escape "\t"
    // is accepted.
    struct {
        const char* value;
        std::string expected;
    } cases[] = {
        {"5\n", "5"},
        {"hello world  \r\n", "hello world"},
        {"\"\"\n", ""},
        {"<>\n", ""},
        {"< >\n", ""},
        {"\"  a  \"\n", "  a  "},
        {"\n   5\n", "5"},
        {"\n<next>\n", "next"},
        {"<\n\ta\n\tb>\n", "ab"},
        {"<\n\ta\n\tb\n>\n", "a\nb"},
        {"<\n\ta\n\t\"\"\n\tb\n>\n", "a\n\nb"},
        {"<\n\ta\n\n   \n\tb\n>\n", "a\nb"},
        {"<\n\t\"\"\n\tb\n>\n", "\nb"},
        {"<\n\ta\n\t\"\"\n>\n", "a\n"},
        {"a\\tb\n", "a\tb"},
        {"\\\"\\\\\\/\\<\\>\\=\n", "\"\\/<>="},
        {"ab\\\n", "ab"},
        {"\"a\\\"\"\n", "a\""},
        {"last line without end", "last line without end"},
        {"a<b\n", "error: Failed to read value for tag \"p\". Unexpected character in value"},
        {"a=b\n", "error: Failed to read value for tag \"p\". Unexpected character in value"},
        {"a\"b\n", "error: Failed to read value for tag \"p\". Unexpected character in value"},
        {"a\tb\n", "error: Failed to read value for tag \"p\". Unexpected character in value"},
        {"a>\n", "error: Failed to read value for tag \"p\". Unexpected character in value"},
        {"a\\qb\n", "error: Failed to read value for tag \"p\". Invalid escape character (q)."},
        {"<\n\ta\n\tb>  \n>\n", "error: Failed to read value for tag \"p\". Unexpected character in value"},
        {"", "error: Failed to read value for tag \"p\". End of file."},
        {"   \n  ", "error: Failed to read value for tag \"p\". End of file."},
    };
    for (auto& c : cases) {
        EXPECT_EQ(valueOf(c.value), c.expected) << "value: " << c.value;
    }
}

// Once "<" is open, the end of the file has its own message, different from that of a property
// whose value never began. A lone "<" counts as open.
TEST(ReaderTest, MultiLineValueWithoutClosingLineFailsAtTheEnd) {
    EXPECT_EQ(valueOf("<\n\ta\n\tb\n"),
              "error: Failed to read value for tag \"p\". End of file before the end of the multi-line value.");
    EXPECT_EQ(valueOf("<"),
              "error: Failed to read value for tag \"p\". End of file before the end of the multi-line value.");
}

TEST(ReaderTest, ValueLinesHoldAtMost2047Characters) {
    // The message speaks of 2048 characters, but the longest line that passes has 2047; the 2048th
    // already fails.
    std::string longest(2047, 'x');
    EXPECT_EQ(valueOf(longest + "\n"), longest);
    EXPECT_EQ(valueOf(longest + "y\n"),
              "error: Failed to read value for tag \"p\". Too may chars on a single line. 2048 chars allowed.");
}

TEST(ReaderTest, TagLines) {
    // peek() sorts a line by its start without checking that it makes sense: an end line is
    // reported with no block open. Spaces before a name are skipped, but one before ">" is an
    // error that quotes the name with its space. A name ends at "/" in "<a/b>", and in "speed
    // extra = 3" the first word is the tag.
    struct {
        const char* text;
        int kind;
        const char* tag;
        const char* err;
    } cases[] = {
        {"  \n\t<level>\n", eReaderBlockStart, "level", ""},
        {"< level >", eReaderError, "", "Invalid character in tag (level )."},
        {"<a/b>", eReaderBlockStart, "a", ""},
        {"</whatever>", eReaderBlockEnd, "whatever", ""},
        {"</ x >", eReaderError, "", "Invalid character in tag (x )."},
        {"speed extra = 3", eReaderProperty, "speed", ""},
        {"Name.x[2]-_ = 1", eReaderProperty, "Name.x[2]-_", ""},
        {"=5", eReaderError, "", "No valid tag information found on the line (=)."},
        {"<>", eReaderError, "", "No valid tag information found on the line (<>)."},
        {"a$b = 1", eReaderError, "", "Invalid character in tag (a$b)."},
        {"", eReaderEndOfFile, "", "End of file"},
        {" \n\t ", eReaderEndOfFile, "", "End of file"},
    };
    for (auto& c : cases) {
        SSource s(c.text);
        // Both strings are new in each case, so an empty tag in the table means that peek() gave
        // none and not that an old one was cleared.
        String tag, err;
        EXPECT_EQ(s.reader.peek(tag, err), c.kind) << c.text;
        EXPECT_STREQ(tag, c.tag) << c.text;
        EXPECT_STREQ(err, c.err) << c.text;
    }
}

TEST(ReaderTest, NameLengthAndLineLengthLimits) {
    // Names may have 64 characters; the 65th makes the tag invalid.
    std::string name64(64, 'n');
    std::string name65(65, 'n');
    String tag, err;
    SSource ok(name64 + " = 1");
    EXPECT_EQ(ok.reader.peek(tag, err), eReaderProperty);
    SSource bad("<" + name65 + ">");
    EXPECT_EQ(bad.reader.peek(tag, err), eReaderError);
    EXPECT_EQ(std::string(err), "Invalid character in tag (" + name65 + ").");
    // An overlong line has a result kind of its own, so a caller can tell it from a malformed tag.
    SSource longLine(std::string(3000, 'a'));
    EXPECT_EQ(longLine.reader.peek(tag, err), eReaderLineTooLong);
    EXPECT_STREQ(err, "Line too long. 2048 characters allowed.");
}

TEST(ReaderTest, PeekConsumesNothing) {
    SSource s("<block>\n\tp = 1\n</block>\n");
    String tag, err;
    EXPECT_EQ(s.reader.peek(tag, err), eReaderBlockStart);
    EXPECT_EQ(s.reader.peek(tag, err), eReaderBlockStart);
    EXPECT_STREQ(tag, "block");
    // A null name accepts whatever block comes next; a name given here would have to match.
    ASSERT_TRUE(s.reader.beginBlock(nullptr, err));
    EXPECT_EQ(s.reader.getDepth(), 1);
    EXPECT_STREQ(s.reader.getBlockName(0), "block");
    int v = 0;
    // The tag asked for is "P" and the file has "p": tags are compared without case.
    ASSERT_TRUE(s.reader.read_int("P", &v, err));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(s.reader.endBlock(err));
    EXPECT_EQ(s.reader.getDepth(), 0);
    EXPECT_EQ(s.reader.peek(tag, err), eReaderEndOfFile);
    EXPECT_STREQ(err, "End of file");
}

TEST(ReaderTest, EndBlockSkipsTheRestAndTakesAnyEndName) {
    // Nothing inside "outer" is read, so endBlock() has to pass over a property, a multi-line
    // value and two nested blocks before it meets the end line that belongs to it. That line says
    // "other" and still closes "outer", as end names aren't compared.
    SSource s("<outer>\n a = 1\n <inner>\n  b = <\n  x\n  y\n  >\n  <deep>\n  </deep>\n </inner>\n c = "
              "2\n</other>\nnext = 3\n");
    String err;
    ASSERT_TRUE(s.reader.beginBlock(nullptr, err));
    ASSERT_TRUE(s.reader.endBlock(err)) << static_cast<const char*>(err);
    EXPECT_EQ(s.reader.getDepth(), 0);
    int v = 0;
    ASSERT_TRUE(s.reader.read_int("next", &v, err));
    // Reading "next" proves that the reader stopped right after the end line and took nothing
    // beyond it.
    EXPECT_EQ(v, 3);
}

TEST(ReaderTest, SkipConsumesWholeItems) {
    SSource s("p = 1\n<b>\n q = 2\n <c>\n  r = 3\n </c>\n</b>\nlast = 4\n");
    String tag, err;
    // One skip takes one whole item: first the property, then "b" together with its nested "c".
    // The depth is back at 0 after it, since the blocks entered on the way are closed again.
    ASSERT_TRUE(s.reader.skip(err));
    EXPECT_EQ(s.reader.peek(tag, err), eReaderBlockStart);
    ASSERT_TRUE(s.reader.skip(err));
    EXPECT_EQ(s.reader.getDepth(), 0);
    EXPECT_EQ(s.reader.peek(tag, err), eReaderProperty);
    EXPECT_STREQ(tag, "last");

    // An end line is not an item, so a loop of skips stops at the end of the enclosing block and
    // can't run out of it.
    SSource end("</b>");
    EXPECT_FALSE(end.reader.skip(err));
    EXPECT_STREQ(err, "Next item is neither a block start nor a property");
}

TEST(ReaderTest, NestingIsLimitedAndEndBlockNeedsAnOpenBlock) {
    std::string text;
    // Seventeen starts are one more than the reader can nest. The refused one leaves the depth at
    // 16, so the blocks already open still stand.
    for (int i = 0; i < 17; i++) {
        text += "<b" + std::to_string(i) + ">\n";
    }
    SSource s(text);
    String err;
    for (int i = 0; i < 16; i++) {
        ASSERT_TRUE(s.reader.beginBlock(nullptr, err)) << i;
    }
    EXPECT_FALSE(s.reader.beginBlock(nullptr, err));
    EXPECT_STREQ(err, "Hierarchy is too deep. Please reconsider organization.");
    EXPECT_EQ(s.reader.getDepth(), 16);

    SSource t("</b>\n");
    EXPECT_FALSE(t.reader.endBlock(err));
    EXPECT_STREQ(err, "No block to close");
}

TEST(ReaderTest, OperationErrors) {
    // One err serves all the cases below; each failing call replaces the text left by the one
    // before.
    String tag, err;
    {
        SSource s("p = 1\n");
        EXPECT_FALSE(s.reader.beginBlock(nullptr, err));
        EXPECT_STREQ(err, "Expected block start but instead found 'p'");
    }
    {
        SSource s("<b>\n");
        EXPECT_FALSE(s.reader.beginProperty(err));
        EXPECT_STREQ(err, "Next thing is not a property");
    }
    {
        SSource s("<b>\n");
        EXPECT_FALSE(s.reader.beginBlock("c", err));
        EXPECT_STREQ(err, "Expected block 'c' but found block 'b'");
    }
    {
        // Block names match without case, like property tags.
        SSource s("<B>\n");
        EXPECT_TRUE(s.reader.beginBlock("b", err));
    }
    {
        SSource s("<b>\n");
        EXPECT_FALSE(s.reader.expectPropertyTag(nullptr, err));
        EXPECT_STREQ(err, "Parse error. Next item is not a property. ");
    }
    {
        SSource s("a = 1\n");
        EXPECT_FALSE(s.reader.expectPropertyTag("b", err));
        EXPECT_STREQ(err, "Tag mis-match, found (\"a\"), expecting (\"b\")");
    }
    {
        // "A" matches "a", so the call gets past the tag and fails on the value. The message is
        // the general one, without the tag that beginProperty() puts in its own.
        SSource s("a = x<\n");
        EXPECT_FALSE(s.reader.expectPropertyTag("A", err));
        EXPECT_STREQ(err, "Failed to parse the value. Unexpected character in value");
    }
    {
        // "x" is a valid value as text, so the failure comes from turning it into an int and not
        // from the reader's syntax.
        SSource s("a = x\n");
        int v;
        EXPECT_FALSE(s.reader.read_int("a", &v, err));
        EXPECT_STREQ(err, "Failed to parse input string");
    }
    {
        SSource s("a = 1\nb = 2\n");
        EXPECT_FALSE(s.reader.endProperty(err));
        EXPECT_STREQ(err, "Wasn't reading a property");
        // While a property is open the calls that look for the next item are refused, as its value
        // hasn't been passed yet. Only after endProperty() can skip() go on to "b".
        ASSERT_TRUE(s.reader.beginProperty(err));
        EXPECT_EQ(s.reader.peek(tag, err), eReaderPropertyInUse);
        EXPECT_STREQ(err, "Property stream already in use");
        // err already holds the very text expected next, so it is emptied to show that the call
        // itself writes it.
        err = "";
        EXPECT_FALSE(s.reader.beginProperty(err));
        EXPECT_STREQ(err, "Property stream already in use");
        err = "";
        EXPECT_FALSE(s.reader.endBlock(err));
        EXPECT_STREQ(err, "Property stream already in use");
        // skip() reports its general message here, not that the property is in use.
        EXPECT_FALSE(s.reader.skip(err));
        EXPECT_STREQ(err, "Next item is neither a block start nor a property");
        EXPECT_TRUE(s.reader.endProperty(err));
        EXPECT_TRUE(s.reader.skip(err));
    }
    {
        // A stream that was never opened gives the same kind as one that has run out, but another
        // message.
        CInStreamMemory closed;
        CReader reader(closed);
        EXPECT_EQ(reader.peek(tag, err), eReaderEndOfFile);
        EXPECT_STREQ(err, "Stream is empty");
    }
}

TEST(ReaderTest, TypedReads) {
    // The reads below follow the order of the text: each expects its tag to be the next item and
    // doesn't search ahead.
    SSource s("i = -7\nf = 2.5\nb = 3\ns = hello there\nv = 1,2,3\ne = 90, 0, 0\nc = abc\n");
    String err;
    int i = 0;
    float f = 0;
    bool b = false;
    String str;
    CVector v(0, 0, 0);
    CEulerAngles e(0, 0, 0);
    // Four bytes hold "abc" and its terminator exactly.
    char c[4];
    ASSERT_TRUE(s.reader.read_int("i", &i, err));
    ASSERT_TRUE(s.reader.read_float("f", &f, err));
    ASSERT_TRUE(s.reader.read_bool("b", &b, err));
    ASSERT_TRUE(s.reader.read_String("s", &str, err));
    ASSERT_TRUE(s.reader.read_CVector("v", &v, err));
    // The final true marks the angles in the file as degrees, stored as radians: 90 becomes
    // 1.5707964.
    ASSERT_TRUE(s.reader.read_CEulerAngles("e", &e, err, true));
    ASSERT_TRUE(s.reader.read_cstring("c", c, sizeof(c), err));
    EXPECT_EQ(i, -7);
    EXPECT_EQ(f, 2.5f);
    // A bool is read from a number, and 3 counts as true.
    EXPECT_TRUE(b);
    EXPECT_STREQ(str, "hello there");
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_FLOAT_EQ(e.heading, 1.57079637f);
    EXPECT_STREQ(c, "abc");
}

} // namespace
