// The host ROM font's glyph table (generated; see scripts/make_rom_font.py).
#pragma once

constexpr int kROMFontFirstChar = 0x20;
constexpr int kROMFontGlyphCount = 0x100 - kROMFontFirstChar;
constexpr int kROMFontGlyphRows = 11;
constexpr int kROMFontGlyphColumns = 5;

extern const unsigned char kROMFontGlyphs[kROMFontGlyphCount][kROMFontGlyphRows];
