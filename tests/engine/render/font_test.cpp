// Bitmap fonts: the three file versions and their failures, page names, measuring, UTF-8
// lengths, fitting and wrapping, queued drawing with shadows and page switches, the font list,
// and the bounded copy of drawn text.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/render/vertex_types.h"
#include "tests/engine/render/recording_back_end.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/font_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every quad list that reached the back end, as vertices.
std::vector<std::vector<SD3DTLVertex>> quadLists;

// Describes one glyph for the font writer. The code is the character's full byte sequence, and y
// stays 0, so glyphs lie side by side along the top of their page.
STestGlyph glyph(const std::string& code, int x, int w, int h, int yOffset = 0, int page = 0) {
    STestGlyph g;
    g.code = code;
    g.x = x;
    g.y = 0;
    g.width = w;
    g.height = h;
    g.yOffset = yOffset;
    g.page = page;
    return g;
}

// 'a' 10 x 8 dropped by 2, 'b' 10 x 14, and a two-byte 'é' 6 x 6; spacing 1, line 12, gap 4.
STestFont testFont() {
    STestFont f;
    f.lineHeight = 12;
    f.lineGap = 4;
    // Other tests reach these by position, with 'b' at 1 and the accented letter at 2, so the
    // order matters. Together they cover 26 texels, which leaves room on a 32-texel page for the
    // space glyph one test adds.
    f.glyphs = {glyph("a", 0, 10, 8, 2), glyph("b", 10, 10, 14), glyph("\xC3\xA9", 20, 6, 6)};
    return f;
}

// Brings up the API table, the texture system and a temporary disc for each test, and owns the
// fonts the tests load. Recorded quads live outside the class, because the hook that stores them
// is a plain function pointer and cannot capture the fixture.
class FontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        String error;
        loadDLL(error);
        APImode = 1;
        initTexture(8);
        mDisc = std::make_unique<CTempDisc>();
        quadLists.clear();
    }
    void TearDown() override {
        // Fonts go first, while the texture system and the API table they were loaded under are
        // still up. The rest comes down in roughly the reverse order of SetUp.
        for (CBitFont* f : mFonts) {
            delete f;
        }
        killTexture();
        mDisc.reset();
        unloadDLL();
        APIDLLresetTextureCache();
        APImode = 0;
        resetDebugChannels();
    }
    void add(const std::string& name, const std::string& bytes) {
        mDisc->add(name, bytes);
        // Mounted again after each addition, so a test can add a file and load it straight away.
        mDisc->mount();
    }
    CBitFont* load(const char* name, bool expectOk = true) {
        CBitFont* f = new CBitFont;
        // Listed before the load is tried, so a font whose load fails is deleted in TearDown as
        // well.
        mFonts.push_back(f);
        String error;
        CStrList warnings;
        bool ok = f->loadFnt(name, error, warnings);
        EXPECT_EQ(ok, expectOk) << static_cast<const char*>(error);
        mError = static_cast<const char*>(error);
        return f;
    }
    // A version-3 font with its page, cached, then the recording back end in place.
    CBitFont* loadDrawable(const STestFont& font = testFont(), const char* name = "t.fnt") {
        add(std::string("data/") + name, makeFntFile(3, font));
        std::string page = std::string("art/") + name;
        // Swaps the last four characters, ".fnt", for ".tex": t.fnt has its page at art/t.tex. A
        // font with a single page has no page number in the name.
        page.replace(page.size() - 4, 4, ".tex");
        add(page, makeFontPageTex(font, 0, 32, 16));
        CBitFont* f = load(name);
        // The order matters: the page is cached through the real back end, then the recording one
        // takes over, and the quad hook goes in last so that it is the one left in the table.
        f->cache();
        installRecordingBackEnd();
        pAPIDLLquadList = [](const CVertexDesc*, const void* v, int n, int) {
            const SD3DTLVertex* tl = static_cast<const SD3DTLVertex*>(v);
            // Copies the vertices, since the font empties its queue after a flush and fills it
            // again.
            quadLists.emplace_back(tl, tl + n);
            return 1;
        };
        // Full opacity leaves the alpha of a text colour as given. It is set for each drawable
        // font because the shadow test lowers this global to 128.
        gOpacity = 255;
        return f;
    }
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    std::vector<CBitFont*> mFonts;
    std::string mError;
};

// Width counts spacing between glyphs but not after the last: "aa" is 10 + 1 + 10 = 21. Height is
// taken from the glyphs on a single line, and from line height and gap once there is a line feed.
TEST_F(FontTest, MeasuresWidthsAndHeights) {
    add("data/t.fnt", makeFntFile(3, testFont()));
    CBitFont* f = load("t.fnt");
    EXPECT_EQ(f->getTextWidth(""), 0);
    EXPECT_EQ(f->getTextWidth("a"), 10) << "no trailing spacing";
    EXPECT_EQ(f->getTextWidth("aa"), 21);
    EXPECT_EQ(f->getTextWidth("aa\naaa\na"), 32) << "widest line";
    // Traced: 10 + 1 + 0 + 1 + 10 = 22.
    EXPECT_EQ(f->getTextWidth("aza"), 22) << "a missing glyph counts the spacing only";
    EXPECT_EQ(f->getTextHeight("ab"), 14) << "the taller glyph with its offset";
    EXPECT_EQ(f->getTextHeight("a"), 10);
    EXPECT_EQ(f->getTextHeight("a\n"), 28) << "12 + (12 + 4)";
    // Each further line adds height plus gap, even an empty last one: 12 + 16 + 16 = 44.
    EXPECT_EQ(f->getTextHeight("a\nb\n"), 44);
    EXPECT_EQ(f->getCharHeight("z"), 0);
    f->setScale(2.0f);
    EXPECT_EQ(f->getTextWidth("aa"), 42);
    EXPECT_EQ(f->lineHeight, 25) << "ceil(0.5 + 2 x 12)";
    EXPECT_EQ(f->lineGap, 9) << "ceil(0.5 + 8)";
    // The size is divided by the unscaled line height, 18 / 12 = 1.5, although the scale was 2
    // before. The results are exactly 18 and 6, where the rounding seen after setScale would give
    // 19 and 7.
    f->setFontSize(18.0f);
    EXPECT_FLOAT_EQ(f->scale, 1.5f);
    EXPECT_EQ(f->lineHeight, 18);
    EXPECT_EQ(f->lineGap, 6);
}

// A font with a glyph for the space measures by that glyph; one without falls back on a separate
// width. setSpaceWidth has to reach whichever of the two is in use.
TEST_F(FontTest, SpacesUseTheSpaceGlyphOrTheSpaceWidth) {
    STestFont withSpace = testFont();
    withSpace.glyphs.insert(withSpace.glyphs.begin(), glyph(" ", 26, 4, 1));
    add("data/s.fnt", makeFntFile(3, withSpace));
    add("data/t.fnt", makeFntFile(3, testFont()));
    CBitFont* spaced = load("s.fnt");
    CBitFont* plain = load("t.fnt");
    plain->setSpaceWidth(7);
    EXPECT_EQ(plain->getTextWidth("a a"), 10 + 1 + 7 + 1 + 10);
    EXPECT_EQ(plain->getSpaceWidth(), 7);
    EXPECT_EQ(spaced->getTextWidth("a a"), 10 + 1 + 4 + 1 + 10);
    spaced->setSpaceWidth(15);
    EXPECT_EQ(spaced->getSpaceWidth(), 15) << "the space glyph takes the new width";
    EXPECT_EQ(spaced->getTextWidth("a a"), 10 + 1 + 15 + 1 + 10);
}

// Byte counts come from the lead byte, and lookups compare the whole sequence.
TEST_F(FontTest, CountsUtf8CharactersAndLooksThemUpByAllTheirBytes) {
    add("data/t.fnt", makeFntFile(3, testFont()));
    CBitFont* f = load("t.fnt");
    struct {
        const char* text;
        // 0xF5 and 0xC1 cannot begin a valid UTF-8 sequence. They count as one byte, so a walk
        // over the text still moves forward.
        int bytes;
    } cases[] = {{"a", 1}, {"\xC3\xA9", 2}, {"\xE2\x82\xAC", 3}, {"\xF0\x9F\x98\x80", 4}, {"\xF5", 1}, {"\xC1", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(f->getCharBytes(c.text), c.bytes) << c.text;
    }
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
    // one.
    EXPECT_EQ(f->getTextChars("a\xC3\xA9"
                              "b"),
              3);
    EXPECT_EQ(f->getTextChars(nullptr), 0);
    EXPECT_EQ(f->getTextChars("\xE2"), 1) << "a sequence cut by the end stops there";
    ASSERT_NE(f->getCharInfo("\xC3\xA9"), nullptr);
    EXPECT_EQ(f->getCharInfo("\xC3\xA9")->width, 6);
    EXPECT_EQ(f->getCharInfo("\xC3\xA8"), nullptr) << "the second byte counts";
    EXPECT_EQ(f->getCharInfo(nullptr), nullptr);
    EXPECT_EQ(f->getTextWidth("a\xC3\xA9"), 17);

    // 0x80 is a continuation byte and cannot start a character. It is reported with its decimal
    // value and still counts as one byte.
    CReportCapture report;
    EXPECT_EQ(f->getCharBytes("\x80"), 1);
    EXPECT_NE(report.text().find("Invalid UTF-8 codepoint first byte 128\n"), std::string::npos) << report.text();
}

// fitText fills one line and returns why it stopped: 0 at the end of the text, 1 when the buffer
// is full, 2 when the width runs out, 3 at a line feed. The last argument receives the bytes
// consumed, which is where the next line would start.
TEST_F(FontTest, FitsAndWrapsText) {
    STestFont mono;
    // No spacing and 10 pixels for each glyph, the space included, so a line's width is ten times
    // its character count.
    mono.charSpacing = 0;
    for (char c = 'a'; c <= 'z'; ++c) {
        mono.glyphs.push_back(glyph(std::string(1, c), 0, 10, 10));
    }
    mono.glyphs.insert(mono.glyphs.begin(), glyph(" ", 0, 10, 1));
    add("data/m.fnt", makeFntFile(3, mono));
    CBitFont* f = load("m.fnt");
    char dst[64];
    int used = -1;
    // "hello wo" is 80 pixels, "hello wor" 90.
    EXPECT_EQ(f->fitText("hello world", dst, sizeof dst, 85, 0x2F, &used), 2);
    EXPECT_STREQ(dst, "hello");
    // Five letters plus the space at the break, which is consumed but not copied.
    EXPECT_EQ(used, 6);
    EXPECT_EQ(f->fitText("abcdefghij", dst, sizeof dst, 35, 0x2F, &used), 2);
    EXPECT_STREQ(dst, "abc") << "a word that alone does not fit is cut with 0x20";
    // 35 pixels hold three letters, and with no space to go back to the word is split there.
    EXPECT_EQ(used, 3);
    EXPECT_EQ(f->fitText("abcdefghij", dst, sizeof dst, 35, 0x0F, &used), 2);
    EXPECT_STREQ(dst, "") << "without 0x20 it goes back to the start";
    // The size includes the terminator, so a buffer of 4 holds three letters.
    EXPECT_EQ(f->fitText("abcdef", dst, 4, 1000, 0x10, &used), 1) << "buffer full";
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(f->fitText("ab\ncd", dst, sizeof dst, 1000, 0x08, &used), 3);
    EXPECT_STREQ(dst, "ab");
    // The line feed is consumed with the two letters before it, though it is not copied.
    EXPECT_EQ(used, 3);
    EXPECT_EQ(f->fitText("ab\ncd", dst, sizeof dst, 1000, 0, &used), 0) << "without 0x08 a line feed is dropped";
    EXPECT_STREQ(dst, "abcd");
    // Flag 0x40 adds to what the buffer already holds, so it needs a terminated string beforehand.
    std::strcpy(dst, "xy");
    EXPECT_EQ(f->fitText("z", dst, sizeof dst, 1000, 0x40, &used), 0);
    EXPECT_STREQ(dst, "xyz");
    EXPECT_EQ(f->fitText(nullptr, dst, sizeof dst, 1000, 0, &used), 0);
    EXPECT_EQ(used, 0);

    // wrapText gets the rows as one flat block, here 4 rows of 16 bytes, and returns the number of
    // rows it filled.
    char lines[4][16];
    EXPECT_EQ(f->wrapText("a\n\nb", &lines[0][0], 4, 16, 100), 3);
    EXPECT_STREQ(lines[0], "a");
    EXPECT_STREQ(lines[1], "");
    EXPECT_STREQ(lines[2], "b");
    EXPECT_EQ(f->wrapText("hello world again", &lines[0][0], 4, 16, 85), 3);
    EXPECT_STREQ(lines[0], "hello");
    EXPECT_STREQ(lines[1], "world");
    EXPECT_STREQ(lines[2], "again");
    // 30 pixels hold "a b", so this text would need four rows. With two allowed, the rest is left
    // out and the result gives no other sign of it.
    EXPECT_EQ(f->wrapText("a b c d e f g h", &lines[0][0], 2, 16, 30), 2) << "stops at the line count";
    EXPECT_EQ(f->wrapText(nullptr, &lines[0][0], 4, 16, 30), 0);
}

// Loads a font through each version and checks what the reader derives itself: largest sizes,
// sorting, page names and how a short file is handled.
TEST_F(FontTest, ReadsEveryFileVersion) {
    STestFont v1;
    v1.charSpacing = 3;
    v1.lineHeight = 20;
    for (int c = 'A'; c <= 'C'; ++c) {
        // Heights run 9, 10, 11, so the expected maximum of 11 comes from the last glyph.
        STestGlyph g = glyph(std::string(1, char(c)), (c - 'A') * 8, 8, 9 + c - 'A', -1);
        g.uMin = 0.25f;
        g.vMax = 0.5f;
        v1.glyphs.push_back(g);
    }
    add("data/v1.fnt", makeFntFile(1, v1));
    CBitFont* f1 = load("v1.fnt");
    ASSERT_EQ(f1->glyphCount, 3u);
    EXPECT_EQ(f1->charSpacing, 3);
    EXPECT_EQ(f1->lineHeight, 20);
    EXPECT_EQ(f1->maxGlyphHeight, 11);
    EXPECT_EQ(f1->getCharInfo("B")->x, 8);
    EXPECT_EQ(f1->getCharInfo("C")->yOffset, -1);
    // Version 1 files bring their own texture coordinates, so these are right without the page
    // being cached.
    EXPECT_FLOAT_EQ(f1->getCharInfo("C")->uMin, 0.25f);
    EXPECT_FLOAT_EQ(f1->vertexZ, 1.1f);
    EXPECT_STREQ(f1->pages[0].name, "v1.tga");

    STestFont v2;
    // 'z' comes twice with different widths. The second replaces the first, which is why the x is
    // 11 and the largest width 9.
    v2.glyphs = {glyph("z", 0, 5, 5), glyph("a", 5, 6, 7), glyph("z", 11, 9, 5)};
    add("data/v2.fnt", makeFntFile(2, v2));
    CBitFont* f2 = load("v2.fnt");
    ASSERT_EQ(f2->glyphCount, 2u) << "a character given twice keeps one record";
    EXPECT_EQ(f2->glyphs[0].code[0], 'a') << "sorted by code";
    EXPECT_EQ(f2->getCharInfo("z")->x, 11) << "the last line wins";
    EXPECT_EQ(f2->maxGlyphWidth, 9);

    STestFont v3 = testFont();
    // The highest page in use decides how many names are made: with page 2 in use, names end at
    // menu02 and the entry after it stays empty.
    v3.glyphs[2].page = 2;
    v3.maxGlyphHeight = 14;
    add("data/ui/menu.fnt", makeFntFile(3, v3));
    CBitFont* f3 = load("ui/menu.fnt");
    EXPECT_EQ(f3->maxGlyphHeight, 14);
    EXPECT_STREQ(f3->pages[0].name, "ui/menu00.tga");
    EXPECT_STREQ(f3->pages[2].name, "ui/menu02.tga");
    EXPECT_STREQ(f3->pages[3].name, "");

    STestFont empty;
    empty.countOverride = 0;
    add("data/e.fnt", makeFntFile(3, empty));
    CBitFont* fe = load("e.fnt");
    EXPECT_EQ(fe->glyphCount, 0u) << "a count of 0 loads a font without glyphs";
    // Three missing glyphs still leave the two spacings between them.
    EXPECT_EQ(fe->getTextWidth("abc"), 2);

    STestFont shortFile = testFont();
    // The count promises one glyph more than the font has, so "oops" is read as the fourth.
    // Numbering starts at 0, hence number 3 in the report. The load still succeeds and keeps the
    // promised count of 4.
    shortFile.countOverride = 4;
    add("data/short.fnt", makeFntFile(3, shortFile) + "oops\n");
    CReportCapture report;
    CBitFont* fs = load("short.fnt");
    EXPECT_EQ(fs->glyphCount, 4u);
    EXPECT_NE(report.text().find("Failed to load character number 3 from short.fnt\n"), std::string::npos);
}

// After each of these failures the font has no glyphs and is not in the global list, and the
// reason comes back as a string instead of stopping the program.
TEST_F(FontTest, RecoverableLoadFailuresKillTheFont) {
    STestFont farPage = testFont();
    // Pages count from 0, so page 8 would be the ninth.
    farPage.glyphs[1].page = 8;
    std::string corrupt = makeFntFile(3, testFont());
    // Changes the first line that reads just 3, turning the version into one the loader does not
    // accept.
    corrupt.replace(corrupt.find("\n3\n"), 3, "\n4\n");
    add("data/far.fnt", makeFntFile(3, farPage));
    add("data/bad.fnt", corrupt);
    add("data/words.fnt", "x\nthree\n");
    struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"none.fnt", "Can't open none.fnt"},
        {"bad.fnt", "bad.fnt is corrupt"},
        {"words.fnt", "words.fnt is corrupt"},
        {"far.fnt", "Too many textures for font far.fnt - had 9, max is 8"},
    };
    for (const auto& c : cases) {
        CBitFont* f = load(c.name, false);
        EXPECT_EQ(mError, c.error);
        EXPECT_EQ(f->glyphs, nullptr) << c.name;
        EXPECT_EQ(gFontCount, 0) << c.name;
    }
}

// Metrics no page could have and glyph counts the file cannot hold fail the load before they
// reach the measuring arithmetic or the allocator.
TEST_F(FontTest, DamagedMetricsAndGlyphCountsFailTheLoad) {
    // Each row spoils one field of an otherwise good font. The limit of 1024 applies to the size
    // of a value whatever its sign, as the gap of -2000 shows.
    struct SCase {
        const char* name;
        int version;
        void (*damage)(STestFont&);
        const char* error;
    } const cases[] = {
        {"spacing.fnt", 1, [](STestFont& f) { f.charSpacing = 777777777; },
         "Bad character spacing 777777777 (limit 1024) in spacing.fnt"},
        {"line.fnt", 1, [](STestFont& f) { f.lineHeight = 555555555; },
         "Bad line height 555555555 (limit 1024) in line.fnt"},
        {"gap.fnt", 2, [](STestFont& f) { f.lineGap = -2000; }, "Bad line gap -2000 (limit 1024) in gap.fnt"},
        {"wide.fnt", 3, [](STestFont& f) { f.maxGlyphWidth = 70000; },
         "Bad glyph width 70000 (limit 1024) in wide.fnt"},
        {"many.fnt", 3,
         [](STestFont& f) {
             // With no glyph lines left after the count, the file has room for none, so the
             // reported limit is 0.
             f.glyphs.clear();
             f.countOverride = 3222222;
         },
         "Bad glyph count 3222222 (limit 0) in many.fnt"},
    };
    for (const SCase& c : cases) {
        STestFont font = testFont();
        if (c.version < 3) {
            font.glyphs = {glyph("a", 0, 10, 8)}; // one-byte codes only
        }
        // Applied last, so the replacement of the glyphs above cannot undo the damage.
        c.damage(font);
        add(std::string("data/") + c.name, makeFntFile(c.version, font));
        CBitFont* f = load(c.name, false);
        EXPECT_EQ(mError, c.error);
        EXPECT_EQ(f->glyphs, nullptr) << c.name;
        EXPECT_EQ(gFontCount, 0) << c.name;
    }
}

// Every loaded font object takes one list entry, even when several read the same file.
TEST_F(FontTest, TheFontListHoldsTwentyFonts) {
    add("data/t.fnt", makeFntFile(3, testFont()));
    for (int i = 0; i < kFontListSize; ++i) {
        load("t.fnt");
    }
    EXPECT_EQ(gFontCount, 20);
    CBitFont* extra = load("t.fnt", false);
    EXPECT_EQ(mError, "Too many fonts");
    EXPECT_EQ(extra->glyphs, nullptr);
    // Succeeds although the list is full, because this font already has its entry.
    mFonts[3]->loadFnt("t.fnt");
    EXPECT_EQ(gFontCount, 20) << "a font loaded again is listed once";
    CBitFont* third = mFonts[3];
    CBitFont* fourth = mFonts[4];
    delete third;
    // The pointer must leave the vector too, or TearDown would delete the font a second time.
    mFonts.erase(mFonts.begin() + 3);
    EXPECT_EQ(gFontCount, 19);
    EXPECT_EQ(gFontList[3], fourth) << "later entries move down";
    EXPECT_EQ(gFontList[19], nullptr);
}

// Unlike the failures that return an error string, a character code outside the allowed range ends
// the program.
TEST_F(FontTest, DeathOnBadCharacterRanges) {
    STestFont range;
    range.glyphs = {glyph(std::string(1, char(200)), 0, 1, 1)};
    std::string v1 = makeFntFile(1, range);
    // 300 does not fit in a one-byte character code. The search text relies on the single glyph
    // being both first and last.
    v1.replace(v1.find("200,200"), 7, "200,300");
    STestFont high;
    high.glyphs = {glyph(std::string(1, char(0xE9)), 0, 1, 1)};
    std::string v2 = makeFntFile(2, high);
    // From memory: a forked death test has no disc thread to read files with.
    auto loadFrom = [](const std::string& bytes) {
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        CBitFont f;
        String error;
        CStrList warnings;
        f.loadFnt(in, "x.fnt", error, warnings);
    };
    EXPECT_DEATH(loadFrom(v1), "Invalid font firstChar/lastChar 200/300\n");
    EXPECT_DEATH(loadFrom(v2), "Invalid ASCII character 0xE9 in font file");
}

// Version 3 glyphs are given in texels, so their coordinates need the page size. 'b' spans 10 to
// 20 of 32 across and 0 to 14 of 16 down.
TEST_F(FontTest, CachingFillsTextureCoordinatesFromThePageSize) {
    CBitFont* f = loadDrawable();
    const SCharInfo* b = f->getCharInfo("b");
    EXPECT_FLOAT_EQ(b->uMin, 10.0f / 32.0f);
    EXPECT_FLOAT_EQ(b->uMax, 20.0f / 32.0f);
    EXPECT_FLOAT_EQ(b->vMin, 0.0f);
    EXPECT_FLOAT_EQ(b->vMax, 14.0f / 16.0f);
}

// Drawing only adds to the font's queue; a flush sends the queue to the back end as one list. The
// shadow quads of the whole string come before the text quads, so no shadow covers a neighbouring
// letter.
TEST_F(FontTest, QueuesQuadsAndDrawsTheShadowFirst) {
    CBitFont* f = loadDrawable();
    // Two glyphs with their spacing, 2 * (10 + 1), where getTextWidth would give 21.
    int advance = f->drawText("ab", 100, 50, 0xFF112233u, 0x80000000u);
    EXPECT_EQ(advance, 22) << "the pen has moved past the last spacing";
    EXPECT_TRUE(quadLists.empty()) << "queued, not drawn";
    // Two glyphs, each with a shadow quad and a text quad of four vertices.
    EXPECT_EQ(f->queuedVertices, 16);
    flushAllFonts();
    ASSERT_EQ(quadLists.size(), 1u);
    // This reference holds only until the next flush, which adds a list and may move the stored
    // ones.
    const std::vector<SD3DTLVertex>& v = quadLists[0];
    ASSERT_EQ(v.size(), 16u);
    // Shadow: (102, 51) in the shadow colour; then 'a' at (100, 50 + 2) to (110, 60).
    EXPECT_FLOAT_EQ(v[0].sx, 102.0f);
    EXPECT_FLOAT_EQ(v[0].sy, 53.0f);
    EXPECT_EQ(v[0].color, 0x80000000u);
    // Skips the two shadow quads. The corners run clockwise from the top left.
    const SD3DTLVertex* a = &v[8];
    const float xs[4] = {100, 110, 110, 100}, ys[4] = {52, 52, 60, 60};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(a[i].sx, xs[i]) << i;
        EXPECT_FLOAT_EQ(a[i].sy, ys[i]) << i;
        EXPECT_EQ(a[i].color, 0xFF112233u);
        EXPECT_FLOAT_EQ(a[i].sz, 1.1f);
    }
    EXPECT_FLOAT_EQ(a[1].u, 10.0f / 32.0f);
    EXPECT_FLOAT_EQ(v[12].sx, 111.0f) << "'b' after the spacing";
    EXPECT_EQ(f->queuedVertices, 0);

    // Half opacity turns an alpha of 255 into 128, the 0x80 in the expected colour.
    gOpacity = 128;
    // This overload takes the position first and the text last. A shadow colour of 0 queues no
    // shadow, so the first quad is already the letter itself and the second, at index 4, is 'b'.
    EXPECT_EQ(f->drawText(0, 0, 0xFFFFFFFFu, 0, "a\nb"), 11) << "advance of the last line";
    f->flush();
    ASSERT_EQ(quadLists.size(), 2u);
    EXPECT_EQ(quadLists[1][0].color, 0x80FFFFFFu) << "alpha times the global opacity";
    EXPECT_FLOAT_EQ(quadLists[1][4].sy, 16.0f) << "the next line is lineHeight + lineGap lower";
}

// A quad list can use one page only, so a glyph from another page forces the queued ones out
// first. A full queue does the same.
TEST_F(FontTest, FlushesAtPageSwitchesAndWhenTheQueueIsFull) {
    STestFont twoPages = testFont();
    twoPages.glyphs[1].page = 1;
    add("data/p.fnt", makeFntFile(3, twoPages));
    // With two pages in use the names carry a two-digit page number, so loadDrawable, which writes
    // one unnumbered page, does not serve here.
    add("art/p00.tex", makeFontPageTex(twoPages, 0, 32, 16));
    add("art/p01.tex", makeFontPageTex(twoPages, 1, 32, 16));
    CBitFont* f = load("p.fnt");
    f->cache();
    installRecordingBackEnd();
    pAPIDLLquadList = [](const CVertexDesc*, const void* v, int n, int) {
        const SD3DTLVertex* tl = static_cast<const SD3DTLVertex*>(v);
        quadLists.emplace_back(tl, tl + n);
        return 1;
    };
    f->drawText("aab", 0, 0, 0xFFFFFFFFu, 0);
    ASSERT_EQ(quadLists.size(), 1u) << "the switch to page 1 flushed page 0";
    EXPECT_EQ(quadLists[0].size(), 8u);
    EXPECT_EQ(f->queuedPage, 1);
    f->flush();
    quadLists.clear();

    // The first 249 quads go out as 996 vertices, and the last one waits in the emptied queue as
    // 4.
    std::string many(250, 'a');
    f->drawText(many.c_str(), 0, 0, 0xFFFFFFFFu, 0);
    ASSERT_EQ(quadLists.size(), 1u) << "one flush before the 250th quad";
    EXPECT_EQ(quadLists[0].size(), 996u);
    EXPECT_EQ(f->queuedVertices, 4);
}

// The text is copied into a bounded buffer before drawing. The advance for 1,023 letters is
// 11,253, as the pen also moves past the last spacing.
TEST_F(FontTest, OverlongTextIsCutToTheCopyBuffer) {
    CBitFont* f = loadDrawable();
    std::string huge(5000, 'a');
    // 1,023 characters are drawn: 1,023 x 10 + 1,022 spacings.
    EXPECT_EQ(f->drawText(huge.c_str(), 0, 0, 0xFFFFFFFFu, 0), 1023 * 10 + 1023);
    // 1,022 letters and the first byte of the accented one fill the 1,023 bytes, so the cut falls
    // inside a character. Drawing has to stop at the end of the copy and not read on for the
    // second byte.
    std::string cutInCharacter(1022, 'a');
    cutInCharacter += "\xC3\xA9\xC3\xA9";
    f->drawText(cutInCharacter.c_str(), 0, 0, 0xFFFFFFFFu, 0);
    f->flush();
}

TEST_F(FontTest, TheEmptyFontCacheReportsItself) {
    CReportCapture report;
    // Forced off, so the first call meets an uninitialised cache whatever ran before. It must
    // report that and return.
    CFontCache::initted = false;
    CFontCache::removeUnused(true);
    EXPECT_NE(report.text().find("CFontCache::removeUnused called, but we're not initialized.\n"), std::string::npos);
    CFontCache::init();
    // The second message goes through the font debug channel, which has to be set to print.
    // TearDown resets the channels.
    setChannelStatus(DEBUG_CHANNEL_FONT, CHANNEL_STATUS_PRINT);
    CFontCache::removeUnused(false);
    EXPECT_NE(report.text().find("FONT: no fonts in use, cache is empty\n"), std::string::npos) << report.text();
    CFontCache::kill();
    EXPECT_FALSE(CFontCache::initted);
}

// The sample disc's Roman font loads and caches with every Latin-1 letter.
TEST_F(FontTest, TheSampleRomanFontLoads) {
    for (const auto& file : sampleRomanFontFiles()) {
        add(file.first, file.second);
    }
    CBitFont* f = load("ui\\FontRoman.fnt");
    // The page name keeps the directory and the backslash of the name the font was loaded by.
    EXPECT_STREQ(f->pages[0].name, "ui\\FontRoman.tga");
    f->cache();
    EXPECT_EQ(f->getTextChars("caf\xC3\xA9"), 4);
    // Four glyphs of 10 with three spacings of 2 make 46. Without a glyph for the accented letter
    // it would be 36.
    EXPECT_EQ(f->getTextWidth("caf\xC3\xA9"), 4 * 10 + 3 * 2) << "the accented letter has its glyph";
    EXPECT_EQ(f->getTextHeight("Ag"), 22);
}

} // namespace
