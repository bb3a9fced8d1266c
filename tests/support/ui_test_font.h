// A bitmap font for the UI library's tests, written by font_writer: the space, the letters,
// the digits and a few marks, every glyph 10 pixels wide and 10 high on one 128 x 128 page, no
// spacing, line height 12 and a tallest glyph of 20 (as the version-3 metrics state). At the
// fonts' base size 12 the scale is 1, so a text of n glyphs is 10 n pixels wide.
#pragma once

#include "engine/render/font.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/font_writer.h"

#include <string>

constexpr int kUiTestGlyphWidth = 10;
constexpr int kUiTestGlyphHeight = 10;

STestFont uiTestFont();
// Loads the font from memory, for measuring (its page is never cached).
bool loadUiTestFont(CBitFont& font);
// Writes "data/<name>.fnt" and its page "art/<name>.tex" (glyphs in white) onto the disc.
void addUiTestFont(CTempDisc& disc, const std::string& name);

// A screen picture (tests/support/screen_picture) of width x height over a scratch disc that
// holds the UI test font, loaded and cached as `font`, with a scratch buffer for the vertices
// the renderer builds (HUD polygons). Tests add their own files to `disc` and mount it again.
// Everything goes with the object.
class CUiTestScene {
  public:
    CUiTestScene(int width, int height);
    ~CUiTestScene();
    CUiTestScene(const CUiTestScene&) = delete;
    CUiTestScene& operator=(const CUiTestScene&) = delete;

    CFileSystemReset fileSystem;
    CTempDisc disc;
    CBitFont font;

  private:
    void* mSavedScratch;
};
