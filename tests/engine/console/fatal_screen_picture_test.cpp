// The fatal stop's screen as the player sees it: its report, shown by the message screen through
// the stop's display hook, drawn into the frame in a font of the disc's Roman font's height at
// whatever scale the screens below left it. The lines stand one below the other and inside the
// frame, and the font is left as it was found.
#include "engine/console/controller_reading.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/console/logical_controls.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/font.h"
#include "engine/services/fonts/engine_fonts.h"
#include "platform/gx/gx.h"
#include "platform/vi/vi.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/ink_layout.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/font_writer.h"
#include "tools/content/input_script_writer.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;
// The disc's Roman font: cells 52 high. Here every printable character is a solid block 24 wide
// whose ink starts 4 below the cell's top, so that lines a cell apart leave rows of black between
// their ink.
constexpr int kCellHeight = 52, kInkTop = 4, kGlyphWidth = 24;

STestFont discSizedFont() {
    STestFont font;
    font.lineHeight = kCellHeight;
    font.maxGlyphHeight = kCellHeight;
    font.maxGlyphWidth = kGlyphWidth;
    constexpr int kPerRow = 1024 / kGlyphWidth;
    for (int c = 0x21; c < 0x7F; ++c) {
        const int i = c - 0x21;
        font.glyphs.push_back({std::string(1, char(c)), 0, (i % kPerRow) * kGlyphWidth, (i / kPerRow) * kCellHeight,
                               kGlyphWidth, kCellHeight - kInkTop, kInkTop});
    }
    return font;
}

// The report the fatal stop hands the screen (a stop in a package's chunk handler).
const char* const kReport =
    "FATAL ERROR\nMsg: Could not load cinemat intro.cinemat. Invalid version 49. Corrupt file?\nFile: package.cpp\n"
    "Line: 122\nTime: Tue Dec 29 20:30:48 2026\nThis is an unofficial build.  main.cpp compiled Dec 29 2026 "
    "19:52:00\n\nFile: package.cpp line: 122";
constexpr int kReportLines = 7; // before any wrapping, the blank one left out

std::vector<uint8_t> ourFrame;
int ourFrames = 0;

// The frame as presented, read from the EFB before the next one is drawn.
int captureFrame() {
    ourFrame.assign(size_t(GXHostEFBWidth() * GXHostEFBHeight() * 3), 0);
    GXHostReadEFB(ourFrame.data(), 0, 0, GXHostEFBWidth(), GXHostEFBHeight());
    ++ourFrames;
    VIWaitForRetrace();
    return 1;
}

class FatalScreenPictureTest : public CControlsTest {
  protected:
    void SetUp() override {
        CControlsTest::SetUp();
        const STestFont font = discSizedFont();
        mDisc.add("data/roman.fnt", makeFntFile(3, font));
        mDisc.add("art/roman.tex", makeFontPageTex(font, 0, 1024, 256));
        mDisc.mount();
        setUpScreenPicture(kScreenWidth, kScreenHeight);
        pAPIDLLtoggle = captureFrame;
        ASSERT_TRUE(mFont.loadFnt("roman.fnt"));
        mFont.setSpaceWidth(15); // as the game loads its fonts
        mFont.cache();
        mSavedFont = gEdFont;
        gEdFont = &mFont;
    }
    void TearDown() override {
        gEdFont = mSavedFont;
        mFont.kill();
        tearDownScreenPicture();
        setMenuControlMode(0);
        CControlsTest::TearDown();
    }

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    CBitFont mFont;
    CBitFont* mSavedFont = nullptr;
};

TEST_F(FatalScreenPictureTest, TheReportsLinesStandApartInsideTheFrameWhateverScaleTheFontWasLeftAt) {
    const int frameHeight = std::min(kScreenHeight, GXHostEFBHeight());
    const struct {
        const char* what;
        void (*leave)(CBitFont&);
    } cases[] = {
        {"the start-up's screen scale", [](CBitFont& f) { f.setScale(1.0f); }},
        {"a small HUD size", [](CBitFont& f) { f.setFontSize(4.5f); }},
        {"a big title's scale", [](CBitFont& f) { f.setScale(2.5f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CInputScriptWriter script;
        script.at(0).remote(0, "connect").at(6).remote(0, "press a").at(8).remote(0, "release a");
        start(script);
        frame();
        c.leave(mFont);
        const float scale = mFont.scale;
        const int lineHeight = mFont.lineHeight, lineGap = mFont.lineGap;
        ourFrames = 0;
        gEd->messageUI("Error", kReport, 0xFFFFFFFFu);
        ASSERT_GT(ourFrames, 0);

        const SInkLayout ink = inkLayout(ourFrame, GXHostEFBWidth(), GXHostEFBHeight());
        // The title, then every line of the report, each its own band of ink of the glyphs'
        // height: lines drawn over each other would merge into taller bands and fewer of them.
        ASSERT_GE(ink.bands.size(), size_t(1 + kReportLines));
        const int glyphRows = ink.bands[0].bottom - ink.bands[0].top + 1;
        EXPECT_GE(glyphRows, 16) << "too small to read";
        for (const SInkBand& band : ink.bands) {
            EXPECT_NEAR(band.bottom - band.top + 1, glyphRows, 1) << "a band from row " << band.top;
        }
        EXPECT_LT(ink.bottom(), frameHeight) << "below the frame";
        EXPECT_GE(ink.left, kScreenWidth / 10);
        EXPECT_LT(ink.right, kScreenWidth - kScreenWidth / 10) << "past the right margin";

        EXPECT_EQ(mFont.scale, scale) << "the screens below find their font as they left it";
        EXPECT_EQ(mFont.lineHeight, lineHeight);
        EXPECT_EQ(mFont.lineGap, lineGap);
        killControls();
        mStarted = false;
    }
}

} // namespace
