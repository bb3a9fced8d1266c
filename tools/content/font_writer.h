// Writes ".fnt" font files of versions 1, 2 and 3 and their page textures (".tex", through the
// texture asset writer), and the sample disc's Roman font drawn from the ROM font's glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct STestGlyph {
    std::string code; // the character's UTF-8 bytes (one byte for versions 1 and 2)
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0, yOffset = 0;
    float uMin = 0, vMin = 0, uMax = 0, vMax = 0; // written by version 1 only
};

struct STestFont {
    int charSpacing = 1, lineHeight = 12, lineGap = 2, shadowOffsetX = 2, shadowOffsetY = 1;
    int maxGlyphHeight = 0, maxGlyphWidth = 0; // version 3 only
    // Version 1 writes one line per code from the first glyph's code to the last's; the glyphs
    // must be consecutive codes. Versions 2 and 3 write them in the order given.
    std::vector<STestGlyph> glyphs;
    // Version 3: the glyph count line when not -1 (to write counts that do not match).
    int countOverride = -1;
};

std::string makeFntFile(int version, const STestFont& font);
// A page of width x height: every glyph rectangle of `page` in `ink` (0xRRGGBBAA), the rest
// transparent black; a 32-bit ".tex" file.
std::string makeFontPageTex(const STestFont& font, int page, int width, int height, uint32_t ink = 0xFFFFFFFFu);

// A font drawn from the ROM font's glyphs, each scaled up and set in a cell one pixel wider and
// higher on every side, the cells in rows on one square intensity page.
struct SRomFontLayout {
    int scale = 2;
    int pageSize = 256;
    int charSpacing = 2, lineGap = 4;
    // Inclusive ranges of ISO 8859-1 codes the ROM font draws (0x20 to 0xFF), ascending and apart;
    // written as UTF-8.
    std::vector<std::pair<int, int>> ranges = {{0x20, 0x7E}, {0xA0, 0xFF}};
};
// Empty when the font can be drawn, else what is wrong with the layout.
std::string romFontLayoutError(const SRomFontLayout& layout);
// Fills the ".fnt" text (version 3) and the page's ".tex" bytes; the layout must be drawable.
void makeRomFont(const SRomFontLayout& layout, std::string& fnt, std::string& tex);
// The sample disc's Roman font: the ROM font's glyphs at twice their size, ISO 8859-1 as
// UTF-8, on one 256 x 256 intensity page (the default layout).
void makeSampleRomanFont(std::string& fnt, std::string& tex);
// The same font as disc files: (disc path, bytes) of "data/ui/FontRoman.fnt" and its page
// "art/ui/FontRoman.tex", for discs the game starts up on.
std::vector<std::pair<std::string, std::string>> sampleRomanFontFiles();

// A font from glyph pictures, such as a typeface's glyphs rasterised: each picture is its
// glyph's whole cell on the line (its width the advance, its height the line height), set with a
// pixel's gap to the right and below in rows on one square intensity page.
struct SFontGlyphPicture {
    int code = 0x20; // ISO 8859-1, written as UTF-8
    int width = 0;
    std::vector<uint8_t> coverage; // width x the line height, rows top down, 0 to 255
};
struct SFontPictureLayout {
    int pageSize = 256;
    int lineHeight = 16;
    int charSpacing = 1, lineGap = 2;
};
// Fills the ".fnt" text (version 3) and the page's ".tex" bytes, the glyphs in the order given;
// false when they do not fit the page.
bool makePictureFont(const SFontPictureLayout& layout, const std::vector<SFontGlyphPicture>& glyphs, std::string& fnt,
                     std::string& tex);
