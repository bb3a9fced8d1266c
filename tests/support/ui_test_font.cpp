// The UI tests' font (see ui_test_font.h).
#include "tests/support/ui_test_font.h"

#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_disc.h"

#include <algorithm>

namespace {
// Lays out a small bitmap font and offers it as a description, as a font parsed straight from
// memory and as files on a scratch disc. The scene object uses the files, so its constructor
// writes them before mounting the disc and mounts before loading the font by name.
constexpr int kPageSize = 128;
// Glyphs sit in 12-pixel cells, which leaves 2 blank pixels after each 10-pixel glyph. 128 / 12
// gives 10 cells a row, so the 66 glyphs take 7 rows, 84 of the page's 128 pixels.
constexpr int kPerRow = kPageSize / 12;
} // namespace

STestFont uiTestFont() {
    STestFont font;
    font.charSpacing = 0;
    font.lineHeight = 12;
    font.lineGap = 2;
    font.maxGlyphHeight = 20;
    font.maxGlyphWidth = kUiTestGlyphWidth;
    std::string codes = " !.@";
    for (char c = '0'; c <= '9'; ++c) {
        codes += c;
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        codes += c;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        codes += c;
    }
    // Sorted by code, as the glyph list is.
    std::sort(codes.begin(), codes.end());
    int i = 0;
    for (char c : codes) {
        STestGlyph g;
        g.code = std::string(1, c);
        // Glyph 23, for example, lands in column 3 of row 2, at x 36 and y 24.
        g.x = (i % kPerRow) * 12;
        g.y = (i / kPerRow) * 12;
        g.width = kUiTestGlyphWidth;
        g.height = kUiTestGlyphHeight;
        font.glyphs.push_back(g);
        ++i;
    }
    return font;
}

bool loadUiTestFont(CBitFont& font) {
    std::string bytes = makeFntFile(3, uiTestFont());
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    String error;
    CStrList warnings;
    return font.loadFnt(in, "uitest.fnt", error, warnings);
}

void addUiTestFont(CTempDisc& disc, const std::string& name) {
    STestFont font = uiTestFont();
    std::string fnt = makeFntFile(3, font);
    // A one-page font's page is its file name with ".tga", cached from "art\<name>.tex".
    disc.add("data/" + name + ".fnt", fnt);
    disc.add("art/" + name + ".tex", makeFontPageTex(font, 0, kPageSize, kPageSize));
}

CUiTestScene::CUiTestScene(int width, int height) {
    addUiTestFont(disc, "uitest");
    disc.mount();
    setUpScreenPicture(width, height);
    font.loadFnt("uitest.fnt");
    font.cache();
    alignas(32) static float scratch[4096];
    // The pointer is global, so the old value is kept for the destructor to put back. The static
    // buffer is shared by all scenes.
    mSavedScratch = CMini3D::tempVertexBuffer;
    CMini3D::tempVertexBuffer = scratch;
}

CUiTestScene::~CUiTestScene() {
    CMini3D::tempVertexBuffer = mSavedScratch;
    font.kill();
    tearDownScreenPicture();
}
