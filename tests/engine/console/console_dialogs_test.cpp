// The ROM font's measuring and drawing walk, button tokens, the conversion to 8 bits, word
// wrapping, the modal dialog's navigation and fade, the localized disc texts, and the
// disc-error flow with the dialog's drawing installed. The renderer's 2D path is not built
// yet, so drawing is checked by what the font hands to it (cells and buttons), not by pixels.
#include "engine/console/console_dialogs.h"
#include "engine/console/rom_font.h"
#include "engine/files/stream/async_disc.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/strlist.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os_font.h"
#include "tests/support/temp_disc.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// The unit for the widths expected below. This works only while the characters measured share one
// width: " Enter" is expected to take six of these, its space included.
float glyphWidth() {
    int32_t w = 0;
    OSGetFontWidth("a", &w);
    return float(w);
}

TEST(ROMFont, IsLoadedBeforeTheProgramStartsWithItsDefaults) {
    ASSERT_NE(gROMFont, nullptr);
    EXPECT_TRUE(gROMFont->mInitialised);
    EXPECT_EQ(gROMFont->mFont->sheetFormat, 1); // I8, as the system-font binding reads it
    EXPECT_EQ(gROMFont->mFont->firstChar, 0x20);
    EXPECT_GT(glyphWidth(), 0.0f);
    int32_t w = 7;
    OSGetFontWidth("\n", &w);
    EXPECT_EQ(w, 0) << "a line break takes no room";
}

TEST(ROMFont, ButtonTokensMeasureAsTheirPicturesAndOnlyWholeTokensCount) {
    CROMFont& font = *gROMFont;
    font.mScale = 1.0f;
    float l, t, r, b, s;
    ASSERT_TRUE(font.getButtonTex("{A} Enter", l, t, r, b, s));
    EXPECT_FLOAT_EQ(s, 0.74f);
    EXPECT_FLOAT_EQ(r, 37.5f / 255.0f);
    EXPECT_FLOAT_EQ(b, 93.5f / 127.0f);
    float a = font.drawButton(0, 0, l, t, r, b, s, true);
    EXPECT_NEAR(a, 0.74f * 37.5f, 1e-3f);
    // The three characters of the token count as one picture, 0.74 * 37.5 = 27.75 wide, and the
    // rest of the text is added to it.
    EXPECT_FLOAT_EQ(font.getTextWidth("{A} Enter"), a + font.getTextWidth(" Enter"));
    EXPECT_FLOAT_EQ(font.getTextWidth(" Enter"), 6 * glyphWidth());
    ASSERT_TRUE(font.getButtonTex("{+}", l, t, r, b, s));
    EXPECT_FLOAT_EQ(s, 0.74f * 1.65f);
    ASSERT_TRUE(font.getButtonTex("{v}", l, t, r, b, s));
    EXPECT_GT(t, b) << "the down picture is the up picture flipped";
    EXPECT_FALSE(font.getButtonTex("{Q}", l, t, r, b, s));
    EXPECT_FLOAT_EQ(s, 0.74f) << "scale is set even without a token";
    EXPECT_FALSE(font.getButtonTex("{A", l, t, r, b, s));
    font.mScale = 2.0f;
    EXPECT_FLOAT_EQ(font.getTextWidth("ab\nabc"), 2.0f * 3 * glyphWidth()) << "the widest line, scaled";
    // The font is one shared object, so a scale left at 2 would carry over into whatever uses it
    // next.
    font.mScale = 1.0f;
}

TEST(ROMFont, DrawingHandsCellsAndButtonsToTheRenderer) {
    CROMFont& font = *gROMFont;
    font.mScale = 1.0f;
    font.mShadowColor = 0;
    struct {
        std::string text;
        int cells;
        int buttons;
    } cases[] = {
        {"{Q}", 3, 0},                   // no button named Q: three characters
        {"x{A", 3, 0},                   // a token needs its closing brace
        {"{A} Enter", 6, 1},             // the picture and " Enter"
        {std::string(300, 'a'), 255, 0}, // the first 255 characters
        {"\xc3\xa9t\xc3\xa9", 3, 0},     // UTF-8: one cell per character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        // The counters are running totals that are not reset between strings, so each case
        // compares the difference. The shadow is off above because it would double the cells.
        int cells = font.mCellsDrawn;
        int buttons = font.mButtonsDrawn;
        font.drawString(10, 10, c.text.c_str());
        EXPECT_EQ(font.mCellsDrawn - cells, c.cells);
        EXPECT_EQ(font.mButtonsDrawn - buttons, c.buttons);
    }
    // A shadow draws the text twice, its buttons once.
    font.mShadowColor = 0xff000000u;
    int cells = font.mCellsDrawn;
    int buttons = font.mButtonsDrawn;
    font.drawString(10, 10, "{B}ab");
    EXPECT_EQ(font.mCellsDrawn - cells, 4);
    EXPECT_EQ(font.mButtonsDrawn - buttons, 1);
    font.mShadowColor = 0;
    // Centred drawing: a run of line breaks is one break.
    cells = font.mCellsDrawn;
    // Both drawing calls return the width of the widest line, wherever it stands: "cde" is the
    // last line here, "abcd" the first one below.
    EXPECT_FLOAT_EQ(font.drawStringC(320, 10, "ab\n\ncde"), 3 * glyphWidth());
    EXPECT_EQ(font.mCellsDrawn - cells, 5);
    EXPECT_FLOAT_EQ(font.drawString(0, 0, "abcd\nab"), 4 * glyphWidth());
}

TEST(ROMFont, ConversionGivesOneByteACharacterAndNeverCutsTheText) {
    char out[256];
    // The literal is split before B because a hex escape takes in every hex digit that follows,
    // and B is one. The input is A, a two-byte character, a three-byte one, a bad byte and B,
    // which gives five bytes out.
    ConvertUTF8ToISO8859_1("A\xc3\xa9\xe2\x82\xac\xff"
                           "B",
                           out);
    EXPECT_STREQ(out, "A\xe9??B") << "a character without a glyph and a bad byte are each one '?'";
    std::string longText(400, 'x');
    ConvertUTF8ToISO8859_1(longText.c_str(), out);
    // 255 characters and the terminator fill the 256 bytes of out exactly.
    EXPECT_EQ(std::strlen(out), 255u);
    uint32_t c = 0;
    EXPECT_EQ(OSUTF8to32("\xc0\x80", &c), nullptr) << "overlong";
    EXPECT_EQ(OSUTF8to32("\xed\xa0\x80", &c), nullptr) << "surrogate";
    EXPECT_EQ(OSUTF8to32("\xe2\x82", &c), nullptr) << "cut short";
    EXPECT_EQ(OSUTF32toANSI(0xfc), char(0xfc));
    // A code point that has no 8-bit form gives 0, not '?'. The '?' seen in the converted text
    // above is put in by the conversion.
    EXPECT_EQ(OSUTF32toANSI(0x20ac), 0);
}

TEST(ROMFont, MessagesMeasureThemselvesAtScaleOne) {
    // A scale other than 1 is set first so that the test can tell the difference: measured at 3,
    // "ab" would come out 6 glyphs wide instead of 2.
    gROMFont->mScale = 3.0f;
    CMessage m;
    m.setText("ab\nc");
    EXPECT_FLOAT_EQ(m.mWidth, 2 * glyphWidth());
    EXPECT_FLOAT_EQ(m.mHeight, 2 * gROMFont->leading());
    EXPECT_FLOAT_EQ(gROMFont->mScale, 3.0f) << "the scale is put back";
    gROMFont->mScale = 1.0f;
    m.setText("");
    EXPECT_EQ(m.mText, nullptr);
    EXPECT_EQ(m.mWidth, 0.0f);
}

std::string joined(const CStrList& lines) {
    std::string s;
    for (int i = 0; i < lines.count(); ++i) {
        // The mark follows every line, the last one included, so a wrong line count or an empty
        // line shows up in the comparison.
        s += std::string(lines.get(i)) + "|";
    }
    return s;
}

TEST(WrapText, BreaksAtSpacesAndBalancesAShortLastLine) {
    gROMFont->mScale = 1.0f;
    float g = glyphWidth();
    CStrList lines;
    // Eleven characters do not fit in 8, but each word of 5 does. The same list is passed to every
    // call, and each call replaces what the last one left there.
    wrapText("abcde fghij", lines, 8 * g);
    EXPECT_EQ(joined(lines), "abcde|fghij|") << "two words that fit only apart";
    wrapText("one\ntwo three", lines, 40 * g);
    EXPECT_EQ(joined(lines), "one|two three|");
    // Greedy leaves "a" alone; at 0.9 of the width the lines even out.
    wrapText("aaaaaa aaaaaa a", lines, 14 * g);
    // The first pass fits 6 + 1 + 6 = 13 into 14 and leaves "a" over. At 0.9 the width is 12.6, so
    // the second word moves down and joins it.
    EXPECT_EQ(joined(lines), "aaaaaa|aaaaaa a|");
    // A narrower pass that cannot hold the long word keeps the last good wrap.
    wrapText("aaaaaaaaaaaaa a", lines, 13.5f * g);
    // The long word is 13 wide and fits in 13.5, but not in the narrower 12.15. That pass must not
    // end in the fatal "too long" message, which is meant for words that do not fit the full
    // width.
    EXPECT_EQ(joined(lines), "aaaaaaaaaaaaa|a|");
    EXPECT_DEATH(wrapText("short enormousword", lines, 6 * g), "wrapText message string too long: \"enormousword\"");
}

// Scripted presses by dialog frame: {frame, button}.
struct SPress {
    int frame;
    // In the scripts below 28 accepts, 12 and 21 move to the next line, and 11 and 20 to the
    // previous one. Every script ends with 28, the press that closes the dialog.
    int button;
};
const SPress* theScript = nullptr;
int theScriptLength = 0;
int theModes[8];
bool scriptedPress(int, int button) {
    // Frames are counted from 0 and start again with each dialog, so a script written for frame 0
    // works on every run. The first argument is ignored: a press counts whichever value is asked
    // about.
    int frame = wiiDialogFrames();
    for (int i = 0; i < theScriptLength; ++i) {
        if (theScript[i].frame == frame && theScript[i].button == button) {
            return true;
        }
    }
    return false;
}
int getMode(int port) {
    return theModes[port];
}
void setMode(int port, int mode) {
    theModes[port] = mode;
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDialogControls controls;
        controls.pressed = scriptedPress;
        controls.getMode = getMode;
        controls.setMode = setMode;
        setDialogControls(controls);
        for (int& m : theModes) {
            // The same known value everywhere lets the navigation test see whether the dialog put
            // back the modes it found.
            m = 3;
        }
    }
    void TearDown() override { setDialogControls(SDialogControls()); }
    template <int N> int run(const SPress (&script)[N], const char* c0, const char* c1, const char* c2, int start) {
        // Only the pointer is kept, so the script array must live until wiiRunDialog returns, as
        // the callers' local arrays do.
        theScript = script;
        theScriptLength = N;
        return wiiRunDialog("Save failed.", c0, c1, c2, -1, start);
    }
};

TEST_F(DialogTest, NavigationMovesWrapsAndNeverOffersAnAbsentLine) {
    const SPress nextThenA[] = {{0, 12}, {1, 28}};
    EXPECT_EQ(run(nextThenA, "Yes", "No", nullptr, 0), 1);
    const SPress altNextThenA[] = {{0, 21}, {1, 28}};
    EXPECT_EQ(run(altNextThenA, "Yes", "No", nullptr, 0), 1);
    const SPress previousWraps[] = {{0, 11}, {1, 28}};
    EXPECT_EQ(run(previousWraps, "a", "b", "c", 0), 2);
    const SPress nextWraps[] = {{0, 12}, {1, 12}, {2, 12}, {3, 28}};
    EXPECT_EQ(run(nextWraps, "a", "b", "c", 0), 0);
    const SPress up[] = {{0, 20}, {1, 28}};
    EXPECT_EQ(run(up, "a", "b", "c", 2), 1);
    // One choice: nothing to move to.
    EXPECT_EQ(run(nextThenA, "OK", nullptr, nullptr, 0), 0);
    EXPECT_EQ(run(previousWraps, "OK", nullptr, nullptr, 0), 0);
    EXPECT_EQ(run(nextThenA, "OK", nullptr, nullptr, 1), 0) << "an absent start line is not kept";
    for (int m : theModes) {
        EXPECT_EQ(m, 3) << "control modes are put back";
    }
}

TEST_F(DialogTest, TheDialogFadesInAndShowsOnItsFourteenthFrame) {
    const SPress acceptOn13[] = {{12, 28}};
    run(acceptOn13, "a", "b", nullptr, 0);
    // The press at frame 12 falls in the thirteenth frame, which still counts, so the total is 13.
    // Alpha is still 0 then, and the dialog accepts input before it can be seen.
    EXPECT_EQ(wiiDialogFrames(), 13);
    EXPECT_EQ(wiiDialogLastAlpha(), 0);
    const SPress acceptOn14[] = {{13, 28}};
    run(acceptOn14, "a", "b", nullptr, 0);
    EXPECT_EQ(wiiDialogFrames(), 14);
    EXPECT_GT(wiiDialogLastAlpha(), 0);
    // 255 * 0.42 = 107.1, cut to 107.
    EXPECT_EQ(wiiDialogLastAlpha(), int(255.0f * 0.42f));
}

TEST(ConsoleTexts, DiscTextsFollowTheLanguageGroups) {
    const char* europe = getErrorMessagePreMessageListInitialization(0, 16);
    const char* america = getErrorMessagePreMessageListInitialization(0, 1);
    EXPECT_STREQ(europe, "The Disc could not be read. Please refer to the Wii Operations Manual for details.");
    EXPECT_STREQ(america, "The Game Disc could not be read. Refer to the Wii Operations Manual for details.");
    EXPECT_STREQ(getErrorMessagePreMessageListInitialization(0, 15), america);
    EXPECT_STREQ(getErrorMessagePreMessageListInitialization(0, 21), europe);
    EXPECT_STREQ(getErrorMessagePreMessageListInitialization(0, 0), europe);
    EXPECT_EQ(getErrorMessagePreMessageListInitialization(3, 1), nullptr);
    EXPECT_STRNE(getErrorMessagePreMessageListInitialization(2, 18),
                 getErrorMessagePreMessageListInitialization(2, 17));
    EXPECT_STREQ(getErrorMessagePreMessageListInitialization(1, 3), getErrorMessagePreMessageListInitialization(1, 20));
    for (int language = 0; language <= 22; ++language) {
        const char* insert = getErrorMessagePreMessageListInitialization(1, language);
        // The text is a format with one place for the product title. A second % would make the
        // formatting read an argument that is not passed.
        const char* first = std::strchr(insert, '%');
        ASSERT_NE(first, nullptr) << language;
        EXPECT_EQ(first[1], 's');
        EXPECT_EQ(std::strchr(first + 1, '%'), nullptr) << "exactly one %s";
        const char* title = getLocalizedProductTitle(language);
        bool translated = language == 3 || language == 4 || language == 5 || language == 19 || language == 20;
        EXPECT_EQ(std::strcmp(title, "Velbin: Spiral Spires") != 0, translated) << language;
        EXPECT_EQ(std::strncmp(title, "Velbin: ", 8), 0);
    }
}

class DiscFlowTest : public ::testing::Test {
  protected:
    void SetUp() override { installConsoleDialogHooks(); }
    void TearDown() override {
        // The drive is set back and the hooks are removed after each test, so a later disc check
        // does not open this dialog or meet a missing disc.
        DVDHostSetDriveStatus(DVD_STATE_END);
        setDiscErrorDialogHooks(SDiscErrorDialogHooks());
        setGTFOReportErrorHook(nullptr);
    }
    CTempDisc disc;
};

TEST_F(DiscFlowTest, AMissingDiscHoldsTheGameInTheDrawnDialogUntilItReturns) {
    DVDHostSetDriveStatus(DVD_STATE_NO_DISK);
    int cells = gROMFont->mCellsDrawn;
    // The disc comes back after this dialog (not an earlier test's) has shown three frames.
    int begun = wiiDialogsBegun();
    // checkDVDStatusCode does not return while the disc is missing, so another thread has to bring
    // it back. The thread starts before the call and is joined after it; joining first would hang,
    // since it waits for a dialog that only the call opens.
    std::thread drive([begun] {
        while (wiiDialogsBegun() == begun || wiiDialogFrames() < 3) {
            std::this_thread::yield();
        }
        DVDHostSetDriveStatus(DVD_STATE_END);
    });
    EXPECT_FALSE(checkDVDStatusCode(DVD_STATE_NO_DISK));
    drive.join();
    EXPECT_GE(wiiDialogFrames(), 3);
    // The text has 45 characters, 6 of them spaces, so 39 cells a frame and at least 117 in three.
    // Spaces are left out because wrapping may turn some into line breaks, which makes this a
    // lower bound.
    int perFrame = int(std::strlen("Please insert the Velbin: Spiral Spires disc.")) - 6; // without spaces
    EXPECT_GE(gROMFont->mCellsDrawn - cells, 3 * perFrame) << "the text is drawn every frame";
    // The dialog draws with the shared font, so its scale and colour must be back at their plain
    // values once it closes.
    EXPECT_FLOAT_EQ(gROMFont->mScale, 1.0f);
    EXPECT_EQ(gROMFont->mColor, 0xffffffffu);
}

TEST_F(DiscFlowTest, AFatalDriveStateEndsOnTheFatalScreenWithTheLocalizedText) {
    // The call runs in a child process, which must die, and the pattern is looked for in what the
    // child writes to stderr. The localized text therefore has to be printed there as well as
    // shown.
    EXPECT_DEATH(checkDVDStatusCode(DVD_STATE_FATAL_ERROR), "turn off the power to the console");
}

} // namespace
