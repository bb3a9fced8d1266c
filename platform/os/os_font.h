// The console ROM font's description, as far as drawing with its sheets needs it: the sheet
// images are textures of this format and size. The rest of the font (glyph widths, cells,
// character ranges) arrives with the ROM font itself.
#pragma once

#include <cstdint>

struct OSFontHeader {
    uint16_t sheetFormat; // GX texture format of every sheet
    uint16_t sheetWidth;  // texels
    uint16_t sheetHeight;
};
