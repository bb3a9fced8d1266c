// The line-by-line text reader: flags, line numbers, ends and its unsupported operations.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/stream/stream_text.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Stops at the first negative code, so an ended stream (-1) and a closed one (-2) look alike here;
// tests that care which it was ask getChar() again.
std::string drain(CInStream& in) {
    std::string s;
    for (int c = in.getChar(); c >= 0; c = in.getChar()) {
        s += char(c);
    }
    return s;
}

TEST(InStreamText, FlagsShapeEachLine) {
    struct SCase {
        int flags;
        const char* expect;
    };
    // The text is trimmed after the comment is cut: with both flags "  a = 1 // one  " first loses
    // "// one  ", then the space left before it, giving "  a = 1". Without eTextStripComments the
    // "c//" line stays whole.
    const char* source = "  a = 1 // one  \n\n\t b\t\nc//\n";
    const SCase cases[] = {
        {0, "  a = 1 // one  \n\n\t b\t\nc//\n"},
        {eTextTrimLeading | eTextTrimTrailing, "a = 1 // one\n\nb\nc//\n"},
        {eTextStripComments | eTextTrimTrailing, "  a = 1\n\n\t b\nc\n"},
        {eTextStripComments | eTextTrimLeading | eTextTrimTrailing | eTextSkipBlankLines, "a = 1\nb\nc\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        CInStreamMemory memory(source, int(std::strlen(source)));
        CInStreamText text(memory, c.flags, 64);
        EXPECT_EQ(drain(text), c.expect);
        EXPECT_EQ(text.getChar(), -1);
        EXPECT_NE(text.eof(), 0);
    }
}

TEST(InStreamText, LineNumbersCountSkippedBlankLines) {
    const char* source = "ab\n\ncd\n";
    CInStreamMemory memory(source, int(std::strlen(source)));
    CInStreamText text(memory, eTextSkipBlankLines, 64);
    EXPECT_EQ(text.getLineNumber(), 1);
    EXPECT_EQ(text.getChar(), 'a');
    EXPECT_EQ(text.getChar(), 'b');
    EXPECT_EQ(text.getChar(), '\n');
    EXPECT_EQ(text.getLineNumber(), 3);
    EXPECT_EQ(text.getChar(), 'c');
    EXPECT_EQ(text.ungetChar('c'), 1);
    EXPECT_EQ(text.peek(), 'c');
    char buf[8];
    // A read that meets the end returns the short count, 3 of 8; the next one returns -1.
    EXPECT_EQ(text.read(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "cd\n");
    EXPECT_EQ(text.getLineNumber(), 4);
    EXPECT_EQ(text.read(buf, 8), -1);
}

TEST(InStreamText, LongLinesAreCutAndClosedStreamsFail) {
    const char* source = "abcdefgh\nij";
    CInStreamMemory memory(source, int(std::strlen(source)));
    // A line size of 5 leaves room for three characters and the '\n'. The rest, "defgh", is
    // dropped and not carried into the next line, and "ij" gains the '\n' it lacked.
    CInStreamText text(memory, 0, 5);
    EXPECT_EQ(drain(text), "abc\nij\n");
    EXPECT_TRUE(text.ok());
    EXPECT_EQ(text.close(), 1);
    EXPECT_FALSE(text.ok());
    EXPECT_EQ(text.getChar(), -2);
    EXPECT_EQ(text.eof(), -1);
}

TEST(InStreamText, UnsupportedOperationsStop) {
    const char* source = "ab\n";
    CInStreamMemory memory(source, 3);
    CInStreamText text(memory, 0, 16);
    // Each EXPECT_DEATH runs its call in a child process, so the reader here is still at its first
    // character for the last check, where nothing has been read that could be put back.
    EXPECT_DEATH(text.getCharAt(0), "CInStreamText::getCharAt not supported");
    EXPECT_DEATH(text.seek(0, 0), "seek/tell not supported for CInStreamText");
    EXPECT_DEATH(text.tell(), "seek/tell not supported for CInStreamText");
    EXPECT_DEATH(text.ungetChar('a'), "CInStreamText::ungetChar- not supported at end of line");
}

} // namespace
