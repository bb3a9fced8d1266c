// Frame drawing and screen overlays (brightness, messages and their boxes, the fade), the
// game object's fonts (language choice, scaling, loading failures, freeing) and the debug
// labels of actor names.
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game.h"
#include "engine/game/game_hooks.h"
#include "engine/game/tools/debug_actor_names.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/services/fonts/engine_fonts.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"
#include "tests/support/texture_cache_setup.h"
#include "tests/support/title/test_title_hooks.h"
#include "tools/content/font_writer.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the game object's drawing code with recorders in the back end's polygon and quad slots,
// then checks what was drawn. Each recorded call keeps its vertices and the destination blend in
// force, and a test clears the list, calls a render step and reads back counts, colours and
// corners. The fixture also swaps the title hooks, screen size, brightness and font files, which
// are global state, and undoes this after each test. The label test installs a quad recorder of
// its own, because labels use another vertex type.
struct SDrawn {
    std::string what;
    std::vector<SD3DTLVertex> vertices;
    // Sampled during the draw call, because the drawing code sets the blend back before it
    // returns.
    int destBlend;
};
// At namespace scope because the recorders are lambdas without captures, which can reach only
// objects with static storage.
std::vector<SDrawn> drawn;

// The test title's hooks, answering a language.
class CQuietHooks : public CTestTitleHooks {
  public:
    int setTheLanguageAndLoadTheLanguageFiles() override { return language; }
    // Decides which fonts initFonts loads, so a test sets it before that call.
    int language = 1;
};

class GameRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mTextures = std::make_unique<CTextureCacheSetup>();
        // initFonts ends the process when a font it needs is missing, as the Japanese case below
        // shows, so every test gets the roman font's files.
        for (const auto& file : sampleRomanFontFiles()) {
            mTextures->add(file.first, file.second);
        }
        // The texture cache stays; the back end's slots become recorders.
        unloadDLL();
        APImode = 1;
        pAPIDLLpolyListD3DTL = [](const SD3DTLVertex* v, int n, const uint16_t*, int, int) {
            // The vertices are copied, since the caller's array need not outlive the call.
            drawn.push_back({"poly", std::vector<SD3DTLVertex>(v, v + n), CMini3D::destBlendFlag});
            return 1;
        };
        pAPIDLLquadList = [](const CVertexDesc*, const void* v, int n, int) {
            // The slot passes untyped vertices, so this cast holds only for draws that use
            // screen-space SD3DTLVertex data.
            const SD3DTLVertex* tl = static_cast<const SD3DTLVertex*>(v);
            drawn.push_back({"quad", std::vector<SD3DTLVertex>(tl, tl + n), CMini3D::destBlendFlag});
            return 1;
        };
        // The list outlives each fixture object, so the previous test's draws have to go.
        drawn.clear();
        mSavedHooks = gGameHooks;
        gGameHooks = &mHooks;
        mSavedPIXX = PIXX;
        mSavedPIXY = PIXY;
        PIXX = 640;
        PIXY = 480;
        CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
        // Neutral brightness draws no overlay, so the other tests see only their own draws.
        gameBrightness = 0.5f;
    }
    void TearDown() override {
        // Fonts a test loaded go with it: their pages leave with the texture cache.
        gGame->killFonts();
        gGameBase = gGame; // a local game object took the global and cleared it when it went
        gameBrightness = 0.5f;
        // mHooks dies with the fixture, so the global must stop pointing at it here.
        gGameHooks = mSavedHooks;
        PIXX = mSavedPIXX;
        PIXY = mSavedPIXY;
        mTextures.reset();
    }
    int count(const char* what) {
        int n = 0;
        for (const SDrawn& d : drawn) {
            // The comparison is between string contents, and its result adds 0 or 1.
            n += d.what == what;
        }
        return n;
    }

    std::unique_ptr<CTextureCacheSetup> mTextures;
    CQuietHooks mHooks;
    CGameHooks* mSavedHooks = nullptr;
    int mSavedPIXX = 0, mSavedPIXY = 0;
};

TEST_F(GameRenderTest, BrightnessIsDrawnTwiceAFrameOutsideTheNeutralBand) {
    CGame game;
    // The last two levels lie 0.04 either side of neutral, still inside the band; 0.6 and 0.3
    // further down lie outside it.
    for (float level : {0.5f, 0.54f, 0.46f}) {
        gameBrightness = level;
        drawn.clear();
        game.render();
        EXPECT_EQ(count("poly"), 0) << level;
    }
    gameBrightness = 0.6f;
    drawn.clear();
    game.render();
    ASSERT_EQ(count("poly"), 2) << "once in the frame, once more after the fade";
    for (const SDrawn& d : drawn) {
        ASSERT_EQ(d.vertices.size(), 4u);
        EXPECT_EQ(d.vertices[0].color, 0xFF060606u) << "0.1 x 63, truncated";
        // Vertex 2 is the corner opposite the origin, so these two checks show that the overlay
        // reaches the far edge of the screen.
        EXPECT_FLOAT_EQ(d.vertices[2].sx, 640.0f);
        EXPECT_FLOAT_EQ(d.vertices[2].sy, 480.0f);
        EXPECT_EQ(d.destBlend, 1) << "brightening adds";
    }
    // The blend flags are global: left set, they would make whatever is drawn next add to the
    // screen too.
    EXPECT_EQ(CMini3D::destBlendFlag, 0);
    EXPECT_EQ(CMini3D::blendFlag, 0);
    gameBrightness = 0.3f;
    drawn.clear();
    game.renderBrightness();
    ASSERT_EQ(count("poly"), 1);
    EXPECT_EQ(drawn[0].destBlend, 5) << "darkening subtracts";
    // 0.5 - 0.3 = 0.2, and 0.2 x 63 = 12.6, truncated to 12 or 0x0C in each channel; rounding
    // would give 0x0D.
    EXPECT_EQ(drawn[0].vertices[0].color, 0xFF0C0C0Cu);
}

// A loading frame is a frame like any other: the player's brightness covers it too.
TEST_F(GameRenderTest, TheLoadingTickDrawsTheBrightnessOnItsFrame) {
    const bool wasVirtual = OSIsVirtualTime();
    // Under virtual time the test moves the clock by an exact number of ticks without waiting.
    OSSetVirtualTime(true);
    CGame game; // its loading tick has never run: the first call only starts the clock
    gameBrightness = 0.3f;
    game.loadingTickCallback();
    // At 1179648 engine ticks a second, a tenth of a second is 117964.8, truncated to 117964. This
    // is the smallest step that makes the loading tick draw; one tick less draws nothing.
    OSAdvanceVirtualTime(OSTime(117964) * kTimeBasePerEngineTick);
    drawn.clear();
    game.loadingTickCallback();
    // Restored ahead of the checks, because a failing ASSERT leaves the test at once and would
    // leave the clock virtual for later tests.
    OSSetVirtualTime(wasVirtual);
    ASSERT_EQ(count("poly"), 1);
    EXPECT_EQ(drawn[0].destBlend, 5) << "darkening subtracts";
    EXPECT_EQ(drawn[0].vertices[0].color, 0xFF0C0C0Cu);
}

TEST_F(GameRenderTest, MessagesGoToTheirSlotOrSlotZero) {
    CGame game;
    game.resetMessages();
    CReportCapture report;
    // These are the nearest values outside the valid slots 0 to 5; both send the message to slot
    // 0.
    for (int slot : {6, -1}) {
        report.clear();
        game.displayMessage("hello", 2.0f, slot, 10, 20, eTextAlignX_Left, false, 0xFF00FF00u, nullptr, 1.0f);
        EXPECT_NE(report.text().find("***WARNING*** trying to display a message to an invalid slot!\n"),
                  std::string::npos)
            << slot;
        EXPECT_STREQ(game.getMessage(0).mText, "hello");
        // Emptying slot 0 also keeps the first pass's "hello" from satisfying the second pass.
        game.displayMessage("", 1.0f, 0, 0, 0, eTextAlignX_Left, false, 0, nullptr, 1.0f);
        EXPECT_EQ(game.getMessage(0).mRemaining, 0.0f) << "an empty text clears the slot";
    }
    std::string forty(40, 'x');
    game.displayMessage(forty.c_str(), -1.0f, 3, -1, -1, eTextAlignX_Center, false, 0xFFFFFFFFu, nullptr, 1.0f);
    // The -1 passed as duration is not stored as it stands: this 40-character text gets 3 seconds.
    EXPECT_FLOAT_EQ(game.getMessage(3).mRemaining, 3.0f);
    std::string longText(400, 'y');
    game.displayMessage(longText.c_str(), 1.0f, 5, 0, 0, eTextAlignX_Left, false, 0, nullptr, 1.0f);
    // Of the 400 characters 255 are kept, followed by the terminating zero.
    EXPECT_EQ(std::strlen(game.getMessage(5).mText), 255u);
}

TEST_F(GameRenderTest, BoxedMessagesGetADarkBoxCappedAt0x88) {
    CGame game;
    game.initFonts();
    game.cacheFonts();
    // The box is black with the smaller of the text's alpha and 0x88: opaque text (0xFF) gets
    // 0x88, while fainter text at 0x40 keeps 0x40, so a box is never more solid than its text.
    struct {
        unsigned colour, box;
    } cases[] = {{0xFFFFFFFFu, 0x88000000u}, {0x40FF0000u, 0x40000000u}};
    for (const auto& c : cases) {
        game.resetMessages();
        game.displayMessage("hi there", 5.0f, 1, -1, -1, eTextAlignX_Left, true, c.colour, nullptr, 1.0f);
        drawn.clear();
        game.renderMessages();
        ASSERT_GE(count("quad"), 1);
        // The box has to be the first quad, since the text is drawn over it.
        EXPECT_EQ(drawn[0].vertices[0].color, c.box);
        // The box reaches 8 pixels beyond the text on every side.
        float width = float(gRomanFont->getTextWidth("hi there"));
        // Vertices 0 and 1 span the box's width: the text plus 8 pixels on the left and 8 on the
        // right.
        EXPECT_NEAR(drawn[0].vertices[1].sx - drawn[0].vertices[0].sx, width + 16.0f, 1.0f);
        flushAllFonts();
    }
    game.killFonts();
}

TEST_F(GameRenderTest, FadeDrawsOnlyWhileItsColourShows) {
    CGame game;
    game.resetScreenFade();
    game.renderScreenFade();
    EXPECT_EQ(count("quad"), 0);
    // No time passes before the next draw, so the fade still shows its starting colour, opaque
    // black.
    game.fadeFromTo(0xFF000000u, 0, 2.0f);
    game.renderScreenFade();
    // The list was not cleared in between, so a total of 1 also confirms that the first call drew
    // nothing.
    ASSERT_EQ(count("quad"), 1);
    EXPECT_EQ(drawn[0].vertices[0].color, 0xFF000000u);
    EXPECT_FLOAT_EQ(drawn[0].vertices[2].sx, 640.0f);
}

TEST_F(GameRenderTest, FontsFollowTheLanguageAndTheScreen) {
    CGame game;
    STestFont korean;
    korean.glyphs.push_back({"a", 0, 0, 0, 4, 4, 0});
    mTextures->add("data/ui/FontKorean1.fnt", makeFntFile(3, korean));
    mHooks.language = kUILanguageKorean;
    const int listedBefore = gFontCount; // games started by other tests may keep theirs
    game.initFonts();
    // The two new entries are the roman and the Korean font. The aliases checked below are further
    // pointers to the roman font and add none.
    EXPECT_EQ(gFontCount, listedBefore + 2);
    ASSERT_NE(gRomanFont, nullptr);
    ASSERT_NE(gKoreanFonts, nullptr);
    EXPECT_EQ(gTraditionalChineseFonts, nullptr);
    EXPECT_EQ(gJapaneseFonts, nullptr);
    for (CBitFont* alias : {gDebugFont, gTitleFont, gHudFont, gMediumFont, gSmallFont, gMatrixFont, gEdFont}) {
        EXPECT_EQ(alias, gRomanFont);
    }
    EXPECT_EQ(gRomanFont->getSpaceWidth(), 15);
    EXPECT_STREQ(gKoreanFonts->pages[0].name, "ui\\FontKorean1.tga");

    // The expected scales match width / 640: 320 / 640 = 0.5. The 448-line screen stays at 1.0,
    // where going by height would give 448 / 480, about 0.93.
    struct {
        int pixx, pixy;
        float scale;
    } screens[] = {{640, 480, 1.0f}, {640, 448, 1.0f}, {320, 240, 0.5f}};
    for (const auto& s : screens) {
        PIXX = s.pixx;
        PIXY = s.pixy;
        game.scaleFontsToScreenResolution();
        EXPECT_FLOAT_EQ(gFontScale, s.scale) << s.pixx << "x" << s.pixy;
        EXPECT_FLOAT_EQ(gRomanFont->scale, s.scale);
        EXPECT_FLOAT_EQ(gKoreanFonts->scale, 1.0f) << "the Asian fonts keep their own scale";
    }
    game.killFonts();
    // No alias is left pointing at a freed font.
    for (CBitFont* f : {gRomanFont, gTraditionalChineseFonts, gKoreanFonts, gJapaneseFonts, gMediumFont, gEdFont,
                        gDebugFont, gTitleFont, gHudFont, gSmallFont, gMatrixFont}) {
        EXPECT_EQ(f, nullptr);
    }
    EXPECT_EQ(gFontCount, listedBefore) << "freed fonts leave the font list";

    mHooks.language = kUILanguageJapanese; // its font is not on the disc
    // In this style the child process runs the test again from its start up to the death
    // statement, so the set-up above must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Four backslashes in the source make two in the pattern, which match the single one in the
    // message.
    EXPECT_DEATH(game.initFonts(), "Could not load font ui\\\\FontJapanese1\\.fnt\\.");
}

} // namespace

namespace {

// One entry for each call of the quad slot, in drawing order, which the label test relies on to
// tell backings from glyphs.
std::vector<std::vector<SD3DLVertex>> litLists;

// Each label: a translucent black backing quad centred across the label's point, then its
// glyphs in the label's colour inside it, scaled so that a line is 0.75 high; the blend and
// polygon settings are put back.
TEST_F(GameRenderTest, ActorNameLabelsDrawABackingQuadThenTheirGlyphs) {
    CGame game;
    game.initFonts();
    game.cacheFonts();
    auto savedQuads = pAPIDLLquadList;
    // Labels are drawn with SD3DLVertex positions in the world, which the fixture's recorder would
    // read as the wrong type.
    pAPIDLLquadList = [](const CVertexDesc*, const void* v, int n, int) {
        const auto* lit = static_cast<const SD3DLVertex*>(v);
        litLists.emplace_back(lit, lit + n);
        return 1;
    };
    litLists.clear();
    // With an identity view the labels lie flat across x and y, so the checks can compare z
    // exactly and measure width and height directly.
    CMatrix view;
    view.identity();
    CMini3D::setViewOrientation(view);
    const int savedBlend = CMini3D::blendFlag;
    const int savedPoly = CMini3D::polyFlag;

    static SActorNameDisplayListData labels;
    labels.count = 2;
    labels.entries[0] = {"Tower", CVector(2.0f, 5.0f, -1.0f), 0xFF00FF00u};
    labels.entries[1] = {"Hi", CVector(-3.0f, 1.0f, 0.0f), 0xFFFF0000u};
    renderActorNameDebug3d(&labels);

    // A cursor through the recorded lists: each label takes one backing list, then its glyph
    // lists, and the next label starts where it stopped.
    int list = 0;
    for (int e = 0; e < labels.count; ++e) {
        const SActorNameDisplayListEntry& label = labels.entries[e];
        ASSERT_LT(list, int(litLists.size()));
        const std::vector<SD3DLVertex>& backing = litLists[list++];
        ASSERT_EQ(backing.size(), 4u);
        // The bounds start inside out, so the first vertex sets all four.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const SD3DLVertex& v : backing) {
            EXPECT_EQ(v.color, 0x88000000u);
            EXPECT_EQ(v.z, label.position.z);
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
        EXPECT_GE(maxY - minY, 0.75f - 1e-4f);
        EXPECT_NEAR((minX + maxX) * 0.5f, label.position.x, 1e-4f);
        EXPECT_LT(minY, label.position.y);
        EXPECT_GT(maxY, label.position.y);
        EXPECT_GT(maxX - minX, 0.0f);
        // World units per font pixel: with a line height of 30, say, one pixel would be 0.75 / 30
        // = 0.025.
        const float unit = 0.75f / float(gDebugFont->lineHeight);
        int glyphs = 0;
        // The next label's backing ends the run because its colour differs, so a test label must
        // not use 0x88000000 itself.
        while (list < int(litLists.size()) && litLists[list][0].color == label.colour) {
            for (const SD3DLVertex& v : litLists[list]) {
                EXPECT_EQ(v.color, label.colour);
                EXPECT_GE(v.x, minX - 1e-4f);
                EXPECT_LE(v.x, maxX + 1e-4f);
                EXPECT_GE(v.y, minY - 1e-4f);
                EXPECT_LE(v.y, maxY + 1e-4f);
            }
            // The first glyph's quad is as high as the glyph, at the label's scale.
            const SCharInfo* first = gDebugFont->getCharInfo(label.name);
            ASSERT_NE(first, nullptr);
            if (glyphs == 0) {
                // Vertices 0 and 3 are the top and bottom of one side; y grows upwards here, so
                // the difference is positive.
                EXPECT_NEAR(litLists[list][0].y - litLists[list][3].y, float(first->height) * unit, 1e-4f);
            }
            // One list may hold several glyphs at four vertices each: "Tower" makes 20 vertices,
            // however they are split into lists.
            glyphs += int(litLists[list].size()) / 4;
            ++list;
        }
        EXPECT_EQ(glyphs, int(std::strlen(label.name))) << label.name;
    }
    // Nothing may be drawn after the last label's glyphs.
    EXPECT_EQ(list, int(litLists.size()));
    EXPECT_EQ(CMini3D::blendFlag, savedBlend);
    EXPECT_EQ(CMini3D::polyFlag, savedPoly);
    pAPIDLLquadList = savedQuads;
    flushAllFonts();
    game.killFonts();
}

} // namespace
