// The console ROM font: one 8-bit (ISO 8859-1) font of our own drawing, loaded into the
// caller's buffer by OSInitFont as a header, a width table and one sheet image. The sheet is
// an I8 texture (row by row, see platform/gx/README.md) of 16 x 14 cells of 12 x 24 texels:
// glyph white on transparent, its texel the glyph's coverage. Characters below 0x20 are blank
// and take no room; 0x7F to 0x9F have no glyph and show as the invalid character '?'.
#pragma once

#include <cstdint>

struct OSFontHeader {
    uint16_t sheetFormat; // GX texture format of every sheet
    uint16_t sheetWidth;  // texels
    uint16_t sheetHeight;
    uint16_t fontType;  // OS_FONT_ENCODE_ANSI
    uint16_t firstChar; // 0x20
    uint16_t lastChar;  // 0xFF
    uint16_t invalChar; // shown for characters without a glyph
    uint16_t ascent;    // texels above the baseline
    uint16_t descent;   // texels below it
    uint16_t width;     // widest advance
    uint16_t leading;   // line to line
    uint16_t cellWidth;
    uint16_t cellHeight;
    uint16_t sheetColumn; // cells per sheet row
    uint16_t sheetRow;    // cell rows per sheet
    uint16_t sheetCount;
    uint32_t sheetSize;  // bytes of one sheet image
    uint32_t widthTable; // offset of the advance table (one byte a character) from the header
    uint32_t sheetImage; // offset of the first sheet image from the header
};

enum { OS_FONT_ENCODE_ANSI = 0, OS_FONT_ENCODE_SJIS = 1 };

// Bytes the caller must give OSInitFont for each encoding.
constexpr uint32_t OS_FONT_SIZE_ANSI = 131360;
constexpr uint32_t OS_FONT_SIZE_SJIS = 1183488;

uint16_t OSGetFontEncode();
// Loads the font into `font` (OS_FONT_SIZE_ANSI bytes, 32-byte aligned); false when it cannot.
bool OSInitFont(OSFontHeader* font);
// The sheet image and cell position of the first character of `string` and its advance;
// returns the text after it. Needs OSInitFont first.
const char* OSGetFontTexture(const char* string, void** image, int32_t* x, int32_t* y, int32_t* width);
const char* OSGetFontWidth(const char* string, int32_t* width);

// One UTF-8 character into *utf32; returns the text after it, or null for a malformed
// sequence (overlong, surrogate, beyond U+10FFFF, cut short).
const char* OSUTF8to32(const char* utf8, uint32_t* utf32);
// The ISO 8859-1 character, or 0 when it has none.
char OSUTF32toANSI(uint32_t utf32);
