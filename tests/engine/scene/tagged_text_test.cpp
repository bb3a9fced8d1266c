// Tagged text: markup, line breaks, wrapping at break points, glyph elements, positioning,
// opacity when drawn, and errors cut to the caller's buffer.
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/tagged_text.h"
#include "tests/support/report_capture.h"
#include "tools/content/font_writer.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Letters and space 10 pixels wide and 12 high, no spacing; line height 12.
class TaggedTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        STestFont f;
        f.charSpacing = 0;
        f.lineHeight = 12;
        f.glyphs.push_back({" ", 0, 0, 0, 10, 12, 0});
        f.glyphs.push_back({"?", 0, 0, 0, 10, 12, 0});
        for (char c = 'a'; c <= 'z'; ++c) {
            f.glyphs.push_back({std::string(1, c), 0, 0, 0, 10, 12, 0});
        }
        std::string bytes = makeFntFile(3, f);
        // The stream is given a pointer into bytes, so bytes has to stay alive and unchanged until
        // loadFnt returns.
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        String error;
        CStrList warnings;
        ASSERT_TRUE(mFont.loadFnt(in, "t.fnt", error, warnings));
        mParser.setFont(&mFont);
        mSavedGame = gGameBase;
        gGameBase = nullptr; // no control is mapped
    }
    // The game pointer is global, so it is put back for whatever test runs next in this process.
    void TearDown() override { gGameBase = mSavedGame; }
    bool parse(const char* text, int width) { return mParser.parse(text, width, mError); }
    // Does no range check of its own; tests assert the element count first.
    std::string textOf(int i) { return mParser.elements[i].text; }

    // Declared before mParser, which is given its address: members are destroyed in reverse order,
    // so the font outlives the parser.
    CBitFont mFont;
    CTaggedTextParser mParser;
    // Starts zeroed, so a failed assertion can stream it even when no message was written.
    char mError[kTaggedTextErrorSize] = {};
    CGameBase* mSavedGame = nullptr;
};

// The second text shows that tag names ignore case and surrounding spaces, and that two breaks in
// a row give no empty line. "ab " keeps its trailing space because the tag ended the line, while
// the space before "cd" is dropped.
TEST_F(TaggedTextTest, LineBreakTagsMakeLinesButNoEmptyOnes) {
    for (const char* text : {"ab @@nl@@ cd", "ab @@nl@@@@ NewLine @@ cd"}) {
        CTaggedTextParser parser;
        parser.setFont(&mFont);
        ASSERT_TRUE(parser.parse(text, 500, mError)) << mError;
        ASSERT_EQ(parser.elements.mCount, 2) << text;
        EXPECT_EQ(std::string(parser.elements[0].text), "ab ");
        EXPECT_EQ(std::string(parser.elements[1].text), "cd");
        EXPECT_EQ(parser.elements[0].line, 0);
        // Just greater than 0, as the second text has two break tags and its line number need not
        // be 1.
        EXPECT_GT(parser.elements[1].line, 0);
        parser.position(100, 50, 400, eTextAlignX_Left, eTextAlignY_Top);
        EXPECT_EQ(parser.elements[0].x, 100);
        EXPECT_EQ(parser.elements[1].x, 100);
        EXPECT_EQ(parser.elements[0].y, 50);
        EXPECT_EQ(parser.elements[1].y, 62) << "one line height lower, no empty line between";
    }
}

TEST_F(TaggedTextTest, DoubleNewLineDoublesTheLineAbove) {
    ASSERT_TRUE(parse("ab@@doubleNewLine@@cd", 500)) << mError;
    ASSERT_EQ(mParser.elements.mCount, 2);
    mParser.position(0, 0, 500, eTextAlignX_Left, eTextAlignY_Top);
    EXPECT_EQ(mParser.elements[0].y, 0) << "the first word at the top of its line";
    // With a text height of 12, the doubled step is 2 * 12 = 24, against 12 for a plain break.
    EXPECT_EQ(mParser.elements[1].y, 24) << "two text heights below";

    CTaggedTextParser leading;
    leading.setFont(&mFont);
    // Must exist before the parse, since the warning is reported during it.
    CReportCapture report;
    ASSERT_TRUE(leading.parse("@@doubleNewLine@@ab", 500, mError));
    EXPECT_NE(report.text().find("**** PARSE WARNING **** @@doubleNewLine@@ tag has no effect at start of line\n"),
              std::string::npos);
    ASSERT_EQ(leading.elements.mCount, 1);
    EXPECT_EQ(leading.elements[0].line, 1);
}

TEST_F(TaggedTextTest, WrapsAtTheLastSpaceThatFits) {
    // "aa bb " takes 60 of the 65 pixels and the next letter would make 70, so the line goes back
    // to the space after "bb".
    ASSERT_TRUE(parse("aa bb cc", 65)) << mError;
    ASSERT_EQ(mParser.elements.mCount, 2);
    EXPECT_EQ(textOf(0), "aa bb") << "the first line loses its trailing space";
    EXPECT_EQ(textOf(1), "cc");
    EXPECT_EQ(mParser.elements[1].line, 1);
    // For right alignment x is the right edge: 300 - 50 = 250 and 300 - 20 = 280. The widths leave
    // out the dropped space. For bottom alignment y is the lower edge, so two lines of 12 start at
    // -24.
    mParser.position(300, 0, 100, eTextAlignX_Right, eTextAlignY_Bottom);
    EXPECT_EQ(mParser.elements[0].x, 250);
    EXPECT_EQ(mParser.elements[1].x, 280);
    EXPECT_EQ(mParser.elements[0].y, -24);
    // Here x and y are the middle: 300 - 50 / 2 = 275, and 0 - 24 / 2 = -12.
    mParser.position(300, 0, 100, eTextAlignX_Center, eTextAlignY_Center);
    EXPECT_EQ(mParser.elements[0].x, 275);
    EXPECT_EQ(mParser.elements[0].y, -12);
}

// A glyph that does not fit after text with no break point since the line began starts the
// next line (going back to the line's start would lay the same line out again, for ever).
TEST_F(TaggedTextTest, AGlyphThatDoesNotFitAfterAWordStartsTheNextLine) {
    ASSERT_TRUE(parse("ab@@startButtonName@@cd", 40)) << mError;
    ASSERT_EQ(mParser.elements.mCount, 3);
    EXPECT_EQ(textOf(0), "ab");
    EXPECT_EQ(mParser.elements[0].line, 0);
    EXPECT_EQ(textOf(1), "???");
    EXPECT_EQ(mParser.elements[1].line, 1);
    EXPECT_EQ(textOf(2), "cd");
    EXPECT_EQ(mParser.elements[2].line, 2);
}

TEST_F(TaggedTextTest, GlyphTags) {
    ASSERT_TRUE(parse("press @@startButtonName@@", 500)) << mError;
    ASSERT_EQ(mParser.elements.mCount, 2);
    EXPECT_EQ(textOf(1), "???") << "no glyph record for button 4";
    EXPECT_EQ(mParser.elements[1].type, 0);

    CTaggedTextElement e;
    // Axis 11 has a picture: the element is of type 1 and its texture rectangle covers a quarter
    // of the sheet each way, 0.5 to 0.75 across and 0.25 to 0.5 down.
    mParser.fillInPhysicalAxisElement(11, &e);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.width, 30);
    EXPECT_EQ(e.height, 30);
    EXPECT_FLOAT_EQ(e.u0, 0.5f);
    EXPECT_FLOAT_EQ(e.u1, 0.75f);
    EXPECT_FLOAT_EQ(e.v0, 0.25f);
    EXPECT_FLOAT_EQ(e.v1, 0.5f);
    // The parser works with this same font object, so the new scale shows in the next element it
    // fills in.
    mFont.setScale(2.0f);
    mParser.fillInPhysicalAxisElement(8, &e);
    EXPECT_EQ(e.height, 60) << "30 pixels at font scale 1";
    CTaggedTextElement unknown;
    mParser.fillInPhysicalAxisElement(3, &unknown);
    EXPECT_STREQ(unknown.text, "???");
}

TEST_F(TaggedTextTest, ErrorsNameTheirCause) {
    char syntax[kTaggedTextErrorSize];
    // The %20s pads on the left, so the expected message has 16 spaces before "@@nl".
    std::snprintf(syntax, sizeof syntax, "Syntax error starting at '%20s'", "@@nl");
    // A named variable, because the table below keeps a pointer to its characters.
    const std::string longTag = "@@" + std::string(70, 'a') + "@@";
    struct {
        const char* text;
        int width;
        std::string error;
    } cases[] = {
        {"ab @@nl", 500, syntax},
        {"ab @@fooBar@@", 500, "Unknown tag 'fooBar'"},
        {"ab abcdefgh", 50, "Width of 50 could not fit text 'ab abcdefgh'"},
        {longTag.c_str(), 500, ""},
    };
    for (const auto& c : cases) {
        CTaggedTextParser parser;
        parser.setFont(&mFont);
        char error[kTaggedTextErrorSize] = {};
        EXPECT_FALSE(parser.parse(c.text, c.width, error)) << c.text;
        // An empty expected error marks the case where just the start of the message is compared.
        if (!c.error.empty()) {
            EXPECT_EQ(std::string(error), c.error);
        } else {
            EXPECT_EQ(std::string(error).rfind("Syntax error", 0), 0u) << "an over-long tag name is refused";
        }
    }
}

TEST_F(TaggedTextTest, ErrorTextIsCutToTheBuffer) {
    // One word of 600 letters has no break point and cannot fit in 50 pixels. The message's fixed
    // words up to the opening quote are already 32 characters, so it must be cut.
    std::string text(600, 'x');
    char buffer[48];
    // The buffer is larger than the size passed to parse, and the filler in bytes 32 to 47 reveals
    // a write past that size. Within it, 31 characters and the terminator fit.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(mParser.parse(text.c_str(), 50, buffer, 32));
    EXPECT_EQ(std::strlen(buffer), 31u);
    EXPECT_EQ(std::string(buffer).rfind("Width of 50 could not fit", 0), 0u);
    for (size_t i = 32; i < sizeof buffer; ++i) {
        EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;
    }
}

TEST_F(TaggedTextTest, OpacityScalesTheAlphaWhenDrawn) {
    ASSERT_TRUE(parse("ab", 500));
    mParser.elements[0].opacity = 0.5f;
    // Without a shadow the queue holds the letters alone: 2 letters of 4 vertices make the 8
    // expected below.
    mParser.elements[0].shadowColour = 0;
    // Restored right after render, before the assertions, so a failing one cannot leave the mode
    // changed for other tests.
    int savedMode = APImode;
    APImode = 1; // queue only: nothing is flushed here
    // Full global opacity leaves the element's own 0.5 as the one factor: 255 * 0.5 = 127.5, cut
    // to 127 (0x7F).
    gOpacity = 255;
    mParser.render();
    APImode = savedMode;
    ASSERT_EQ(mFont.queuedVertices, 8);
    EXPECT_EQ(mFont.vertexBuffer[0].color, 0x7FFFFFFFu) << "alpha 127";
    mFont.queuedVertices = 0;
}

} // namespace
