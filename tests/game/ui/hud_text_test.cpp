// HUD text blocks: both splitters over a measured font (breaks, white space, words wider than
// the box, tokens), pages from the box height, and the drawing of a page as the renderer
// receives it (size, opacity, which lines, token lines queued on the overlay), with the font
// left as it was found.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/render/font.h"
#include "engine/render/vertex_types.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/hud_text.h"
#include "tests/support/quad_catcher.h"
#include "tests/support/report_capture.h"
#include "tests/support/ui_test_font.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const Array<Str8>& lines) {
    std::vector<std::string> out;
    for (int i = 0; i < lines.mCount; ++i) {
        out.push_back(lines[i].c_str());
    }
    return out;
}

class SplitTextTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(loadUiTestFont(mFont)); }
    std::vector<std::string> split(const char* text, int width, float size = 12.0f) {
        Array<Str8> lines;
        SplitText(&mFont, 0, text, width, lines, size);
        return linesOf(lines);
    }
    std::vector<std::string> splitWithTokens(const char* text, int width, const std::vector<STextToken*>& tokens) {
        std::vector<STextToken> copies(tokens.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            copies[i].tag.set(tokens[i]->tag.c_str());
            copies[i].width = tokens[i]->width;
        }
        Array<Str8> lines;
        SplitText(&mFont, 0, text, width, copies.data(), int(copies.size()), lines, 0.0f);
        return linesOf(lines);
    }
    CBitFont mFont;
};

using Lines = std::vector<std::string>;

TEST_F(SplitTextTest, BreaksAtLineFeedsAndAfterWhiteSpaceThatFits) {
    struct Case {
        const char* text;
        int width;
        Lines lines;
    } cases[] = {
        {"", 100, {}},
        {"ab\ncd", 100, {"ab", "cd"}},
        {"ab\n\ncd", 100, {"ab", "", "cd"}},
        {"ab\r\ncd", 100, {"ab", "cd"}}, // one break
        {"ab\rcd", 100, {"ab", "cd"}},
        {"aaa bbb", 40, {"aaa", "bbb"}},
        {"aaa  bbb", 40, {"aaa", "bbb"}},       // both spaces at the wrap dropped
        {"aa bbbb", 50, {"aa", "bbbb"}},        // back to the space inside the scanned run
        {"  ab  ", 100, {"ab"}},                // trimmed
        {"abcdefgh", 35, {"abc", "def", "gh"}}, // a word wider than the box: cut where it fits
        {"ab", 5, {"a", "b"}},                  // one byte a line at least
        {"ab cd\nef", 30, {"ab", "cd", "ef"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split(c.text, c.width), c.lines) << "[" << c.text << "] in " << c.width;
    }
    EXPECT_EQ(split("aaaa", 15, 0.0f), (Lines{"aaa", "a"})) << "size 0 measures at 6.0: 5 pixels a glyph";
    EXPECT_EQ(split("aaaa", 15, 6.0f), (Lines{"aaa", "a"}));

    // A text without a break is cut every 1,024 bytes however wide the box.
    const std::string longText(1500, 'a');
    Lines cut = split(longText.c_str(), 1 << 30);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].size(), 1024u);
    EXPECT_EQ(cut[1].size(), 476u);
}

TEST_F(SplitTextTest, TheSplitterLeavesTheFontAsItFoundIt) {
    mFont.setScale(1.5f);
    const float scale = mFont.scale;
    const int lineHeight = mFont.lineHeight;
    split("some text to wrap", 30, 4.0f);
    EXPECT_EQ(mFont.scale, scale);
    EXPECT_EQ(mFont.lineHeight, lineHeight);
}

TEST_F(SplitTextTest, TheTokenSplitterKeepsBreaksAndCountsTokenWidths) {
    STextToken token;
    token.tag.set("@X");
    token.width = 20;
    struct Case {
        const char* text;
        int width;
        Lines lines;
    } cases[] = {
        {"", 100, {""}}, // always one line
        {"ab\r\ncd", 100, {"ab\n", "\n", "cd"}},
        {"aa bb", 25, {"aa", "bb"}}, // back to the last space; the line keeps what lies before it
        {"a@Xb", 100, {"a@Xb"}},
        {"a@Xb", 25, {"a", "@Xb"}}, // the token's width pushes b over: the line keeps its first half
        {"ab cd", 15, {"ab", "cd"}},
        {"abcd", 5, {"a", "b", "c", "d"}}, // never an endless loop on one wide byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitWithTokens(c.text, c.width, {&token}), c.lines) << "[" << c.text << "] in " << c.width;
    }
}

TEST_F(SplitTextTest, PagesComeFromTheBoxHeightAndTheFontsLineHeight) {
    struct Case {
        const char* text;
        int height;
        float scaleX, scaleY;
        int lines, perPage, pages;
    } cases[] = {
        {"a\nb\nc\nd\ne", 24, 0, 0, 5, 2, 3},
        {"a\nb\nc\nd\ne", 5, 0, 0, 5, 1, 5},  // lower than one line: one line a page
        {"a\nb\nc\nd\ne", 50, 2, 0, 5, 4, 2}, // one scale alone is not used
        {"a\nb\nc\nd\ne", 50, 2, 1, 5, 2, 3}, // scale 2: lines of 25
        {"", 100, 0, 0, 0, 8, 0},             // no lines: no pages
    };
    for (const Case& c : cases) {
        TextParams params;
        params.font = &mFont;
        params.fontSize = 12.0f;
        params.left = 0;
        params.right = 200;
        params.top = 10;
        params.bottom = 10 + c.height;
        params.scaleX = c.scaleX;
        params.scaleY = c.scaleY;
        const float scale = mFont.scale;
        const int lineHeight = mFont.lineHeight;
        HUDText block;
        EXPECT_TRUE(block.init(c.text, params, nullptr, 0, 1.0f));
        EXPECT_EQ(block.mLines.mCount, c.lines) << c.text << " " << c.height;
        EXPECT_EQ(block.mLinesPerPage, c.perPage) << c.text << " " << c.height;
        EXPECT_EQ(block.mPageCount, c.pages) << c.text << " " << c.height;
        EXPECT_EQ(mFont.scale, scale);
        EXPECT_EQ(mFont.lineHeight, lineHeight);
    }
    HUDText block;
    TextParams params;
    params.font = &mFont;
    ASSERT_TRUE(block.init("one\ntwo", params, nullptr, 0, 1.0f));
    block.mCurrentPage = 1;
    block.clear();
    EXPECT_EQ(block.mLines.mCount, 0);
    EXPECT_EQ(block.mCurrentPage, 0);
    EXPECT_EQ(block.mPageCount, 0);
    EXPECT_STREQ(block.mText.c_str(), "");
    // Without a font nothing can be measured: no lines, and nothing to draw.
    params.font = nullptr;
    EXPECT_TRUE(block.init("text", params, nullptr, 0, 1.0f));
    EXPECT_EQ(block.mLines.mCount, 0);
    block.render();
}

// Drawing, as the renderer receives it: each plain line is drawn at once and flushed, so each
// line arrives as one list of screen-space quads (nine copies with an outline).
class HudTextDrawTest : public ::testing::Test {
  protected:
    HudTextDrawTest() : mScene(256, 256) {}
    void TearDown() override { gVelbinOverlay->init(); }
    TextParams params(uint32_t shadow = 0) {
        TextParams p;
        p.font = &mScene.font;
        p.fontSize = 12.0f;
        p.left = 20;
        p.top = 30;
        p.right = 220;
        p.bottom = 230;
        p.colour = 0xFF00FF00u;
        p.shadowColour = shadow;
        return p;
    }
    static float quadWidth(const std::vector<SD3DTLVertex>& list) {
        float lo = list[0].sx, hi = list[0].sx;
        for (int i = 0; i < 4; ++i) {
            lo = std::min(lo, list[i].sx);
            hi = std::max(hi, list[i].sx);
        }
        return hi - lo;
    }
    CUiTestScene mScene;
};

TEST_F(HudTextDrawTest, SizeZeroDrawsAtSixAndOpacityReplacesBothAlphas) {
    HUDText block;
    TextParams p = params(0x80123456u);
    p.fontSize = 0.0f;
    ASSERT_TRUE(block.init("ab", p, nullptr, 0, 1.0f));
    block.mOpacity = 0.5f;
    CQuadListCatcher catcher;
    block.render();
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    const auto& list = catcher.screenLists[0];
    ASSERT_EQ(list.size(), 9u * 2 * 4) << "eight outline copies and the text, two glyphs each";
    const float atSix = quadWidth(list);
    // Alpha 255 x 0.5 + 0.5, truncated: 128 on both colours whatever their own alpha.
    for (size_t q = 0; q < 16; ++q) {
        EXPECT_EQ(list[q * 4].color, 0x80123456u) << q;
    }
    EXPECT_EQ(list[64].color, 0x8000FF00u);

    catcher.screenLists.clear();
    p.fontSize = 12.0f;
    ASSERT_TRUE(block.init("ab", p, nullptr, 0, 1.0f));
    block.mOpacity = 0.0f;
    block.render();
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    EXPECT_NEAR(quadWidth(catcher.screenLists[0]), 2.0f * atSix, 0.01f) << "12 is twice 6";
    EXPECT_EQ(catcher.screenLists[0][64].color >> 24, 0u);
}

TEST_F(HudTextDrawTest, APageDrawsItsOwnLinesOneBelowTheOther) {
    HUDText block;
    TextParams p = params();
    p.bottom = p.top + 24; // two lines a page
    ASSERT_TRUE(block.init("a\nbb\nccc\ndddd\neeeee", p, nullptr, 0, 1.0f));
    ASSERT_EQ(block.mLinesPerPage, 2);
    block.mCurrentPage = 1;
    CQuadListCatcher catcher;
    block.render();
    ASSERT_EQ(catcher.screenLists.size(), 2u);
    // A shadow colour of 0 still outlines: its alpha byte is replaced like the colour's.
    EXPECT_EQ(catcher.screenLists[0].size(), 9u * 3 * 4) << "line 3";
    EXPECT_EQ(catcher.screenLists[1].size(), 9u * 4 * 4) << "line 4";
    EXPECT_EQ(catcher.screenLists[0][0].color, 0xFF000000u);
    const float y3 = catcher.screenLists[0][8 * 12].sy, y4 = catcher.screenLists[1][8 * 16].sy; // the texts
    mScene.font.setFontSize(12.0f);
    EXPECT_NEAR(y4 - y3, float(mScene.font.getTextHeight("Ty")), 0.01f);

    catcher.screenLists.clear();
    block.mCurrentPage = 3; // past the last page
    block.render();
    block.mCurrentPage = -1;
    block.render();
    EXPECT_TRUE(catcher.screenLists.empty());
}

TEST_F(HudTextDrawTest, LinesBelowTheBoxAreLeftOutWithOneLogLine) {
    HUDText block;
    TextParams p = params();
    p.bottom = p.top + 15;
    ASSERT_TRUE(block.init("a\nb\nc\nd", p, nullptr, 0, 1.0f));
    block.mLinesPerPage = 4; // the owner asks for more than the box holds
    CReportCapture report;
    CQuadListCatcher catcher;
    block.render();
    EXPECT_EQ(catcher.screenLists.size(), 2u) << "lines at y 30 and 40; 50 is below 45";
    debugPrintf("\n"); // the line has no break of its own
    EXPECT_EQ(report.text(), "Could not fit all lines in current page of HUDText\n");
}

TEST_F(HudTextDrawTest, NothingToDrawLeavesTheFontUnchanged) {
    HUDText block;
    ASSERT_TRUE(block.init("", params(), nullptr, 0, 1.0f));
    mScene.font.setScale(0.75f);
    const float scale = mScene.font.scale;
    const int lineHeight = mScene.font.lineHeight;
    CQuadListCatcher catcher;
    block.render();
    EXPECT_TRUE(catcher.screenLists.empty());
    EXPECT_EQ(mScene.font.scale, scale);
    EXPECT_EQ(mScene.font.lineHeight, lineHeight);
    ASSERT_TRUE(block.init("word", params(), nullptr, 0, 1.0f));
    block.render();
    EXPECT_EQ(catcher.screenLists.size(), 1u);
    EXPECT_EQ(mScene.font.scale, scale) << "drawing puts the size back";
    EXPECT_EQ(mScene.font.lineHeight, lineHeight);
}

TEST_F(HudTextDrawTest, TokenLinesAreQueuedOnTheOverlayByteByByte) {
    gVelbinOverlay->init();
    STextToken token;
    token.tag.set("@X");
    token.width = 30;
    HUDText block;
    TextParams p = params();
    p.anchor = eAnchorTopLeft;
    ASSERT_TRUE(block.init("a@Xb", p, &token, 1, 1.0f));
    ASSERT_EQ(block.mTokenCount, 1);
    CQuadListCatcher catcher;
    block.render();
    EXPECT_TRUE(catcher.screenLists.empty()) << "nothing drawn at once";
    // Nine records a byte (the outline in black: a shadow colour of 0 gets the alpha too).
    ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 18) << "a and b; the token is skipped";
    const SOverlayText& a = gVelbinOverlay->mTexts[8];
    const SOverlayText& b = gVelbinOverlay->mTexts[17];
    EXPECT_EQ(gVelbinOverlay->mTexts[0].colour, 0xFF000000u);
    EXPECT_STREQ(a.text, "a");
    EXPECT_STREQ(b.text, "b");
    EXPECT_EQ(a.x, float(p.left)) << "left anchored: from the box's left";
    EXPECT_EQ(a.y, float(p.top));
    EXPECT_EQ(b.x, a.x + 10.0f + 30.0f);
    EXPECT_EQ(a.colour, 0xFF00FF00u);
    EXPECT_EQ(a.size, 12.0f);

    // Centred: the line's width (its tags measured as text) about the box's centre.
    gVelbinOverlay->init();
    p.anchor = eAnchorCentre;
    ASSERT_TRUE(block.init("a@Xb", p, &token, 1, 1.0f));
    block.render();
    ASSERT_GT(gVelbinOverlay->mTexts.mCount, 0);
    const int centre = p.left + (p.right - p.left) / 2;
    mScene.font.setFontSize(12.0f);
    const int width = mScene.font.getTextWidth("a@Xb");
    const SOverlayText& first = gVelbinOverlay->mTexts[8];
    EXPECT_EQ(first.font, &mScene.font);
    // The record is moved by the overlay's own anchoring too (half of "a"); its x before that:
    EXPECT_FLOAT_EQ(first.x + 5.0f, float(centre - width / 2));
}

} // namespace
