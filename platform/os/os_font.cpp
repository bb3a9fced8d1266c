// The ROM font (see os_font.h): the sheet is drawn once from the glyph table into the
// caller's buffer; queries read the loaded font through the header the caller keeps.
#include "platform/os/os_font.h"

#include "platform/gx/gx.h"
#include "platform/os/os_font_glyphs.h"

#include <cstring>

namespace {

// Expands a small bitmap table into a texture sheet and tells callers where a character lies on it
// and how far it advances. OSInitFont writes header, width table and image into one caller-owned
// buffer and keeps its address, and OSGetFontTexture and OSGetFontWidth then answer from that
// buffer, so it must stay in place while they are used. The two character conversions at the end
// work without a loaded font.
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 24;
constexpr int kColumns = 16;
constexpr int kRows = kROMFontGlyphCount / kColumns; // 14
constexpr int kSheetWidth = kColumns * kCellWidth;
constexpr int kSheetHeight = kRows * kCellHeight;
constexpr int kAdvance = 12;
constexpr int kHeaderBytes = 64;

OSFontHeader* ourFont = nullptr; // the last font loaded

bool hasGlyph(unsigned c) {
    // The glyph table has rows for 0x7F to 0x9F too, so a character's index stays a plain
    // subtraction of 0x20; this test is what keeps those rows from being shown.
    return c >= 0x20 && c <= 0xff && !(c >= 0x7f && c < 0xa0);
}

// Draws glyph pixel (column, row) as a 2 x 2 texel square at (1 + 2 column, 1 + 2 row).
void drawGlyph(unsigned char* sheet, int index) {
    // Character 0x41 has index 33, which is column 1 of row 2, so its cell starts at texel (12,
    // 48).
    int cellX = (index % kColumns) * kCellWidth;
    int cellY = (index / kColumns) * kCellHeight;
    for (int row = 0; row < kROMFontGlyphRows; ++row) {
        unsigned bits = kROMFontGlyphs[index][row];
        for (int column = 0; column < kROMFontGlyphColumns; ++column) {
            // Bit 4 is the leftmost of the five columns.
            if (!(bits & (0x10u >> column))) {
                continue;
            }
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // The doubled glyph covers texels 1 to 10 across and 1 to 22 down, leaving a
                    // blank border in the 12 x 24 cell that separates it from its neighbours.
                    sheet[(cellY + 1 + 2 * row + dy) * kSheetWidth + cellX + 1 + 2 * column + dx] = 0xff;
                }
            }
        }
    }
}

} // namespace

uint16_t OSGetFontEncode() {
    return OS_FONT_ENCODE_ANSI;
}

bool OSInitFont(OSFontHeader* font) {
    static_assert(kHeaderBytes >= int(sizeof(OSFontHeader)), "header room");
    // The layout needs 64 + 256 + 192 * 336 = 64832 bytes.
    static_assert(kHeaderBytes + 256 + kSheetWidth * kSheetHeight <= int(OS_FONT_SIZE_ANSI), "font room");
    if (!font) {
        return false;
    }
    std::memset(font, 0, sizeof(OSFontHeader));
    font->sheetFormat = GX_TF_I8;
    font->sheetWidth = kSheetWidth;
    font->sheetHeight = kSheetHeight;
    font->fontType = OS_FONT_ENCODE_ANSI;
    font->firstChar = kROMFontFirstChar;
    font->lastChar = 0xff;
    font->invalChar = '?';
    // Ascent and descent together make the 24 texels of a cell.
    font->ascent = 19;
    font->descent = 5;
    font->width = kAdvance;
    font->leading = kCellHeight;
    font->cellWidth = kCellWidth;
    font->cellHeight = kCellHeight;
    font->sheetColumn = kColumns;
    font->sheetRow = kRows;
    font->sheetCount = 1;
    font->sheetSize = kSheetWidth * kSheetHeight;
    font->widthTable = kHeaderBytes;
    font->sheetImage = kHeaderBytes + 256;
    unsigned char* base = reinterpret_cast<unsigned char*>(font);
    unsigned char* widths = base + font->widthTable;
    for (int c = 0; c < 256; ++c) {
        widths[c] = hasGlyph(unsigned(c)) ? kAdvance : 0;
    }
    unsigned char* sheet = base + font->sheetImage;
    std::memset(sheet, 0, font->sheetSize);
    for (int i = 0; i < kROMFontGlyphCount; ++i) {
        drawGlyph(sheet, i);
    }
    ourFont = font;
    return true;
}

const char* OSGetFontTexture(const char* string, void** image, int32_t* x, int32_t* y, int32_t* width) {
    unsigned c = static_cast<unsigned char>(*string);
    // At the terminator the pointer does not advance, so a caller's loop stays on the end of the
    // text.
    const char* next = c ? string + 1 : string;
    if (!ourFont) {
        return next;
    }
    // Control characters take no room and show nothing; other characters without a glyph
    // show the invalid character.
    bool control = c < 0x20;
    if (control) {
        // The space stands in because a code below 0x20 would give a negative index.
        c = ' ';
    } else if (!hasGlyph(c)) {
        c = ourFont->invalChar;
    }
    int index = int(c) - ourFont->firstChar;
    unsigned char* base = reinterpret_cast<unsigned char*>(ourFont);
    if (image) {
        *image = base + ourFont->sheetImage;
    }
    if (x) {
        *x = (index % ourFont->sheetColumn) * ourFont->cellWidth;
    }
    if (y) {
        *y = (index / ourFont->sheetColumn) * ourFont->cellHeight;
    }
    // The width table is indexed by character code, not by glyph index like the cells.
    if (width) {
        *width = control ? 0 : base[ourFont->widthTable + c];
    }
    return next;
}

const char* OSGetFontWidth(const char* string, int32_t* width) {
    return OSGetFontTexture(string, nullptr, nullptr, nullptr, width);
}

const char* OSUTF8to32(const char* utf8, uint32_t* utf32) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    // The terminator decodes as U+0000 and the result then points past it, so a loop over text
    // must test for the end before it calls.
    uint32_t c = *p++;
    int more = 0;
    uint32_t minimum = 0;
    if (c < 0x80) {
        more = 0;
    } else if ((c & 0xe0) == 0xc0) {
        more = 1, c &= 0x1f, minimum = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
        more = 2, c &= 0x0f, minimum = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
        more = 3, c &= 0x07, minimum = 0x10000;
    } else {
        return nullptr;
    }
    for (; more > 0; --more, ++p) {
        if ((*p & 0xc0) != 0x80) {
            return nullptr; // includes the terminator: a cut sequence
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = c << 6 | (*p & 0x3f);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence
    // must reach.
    if (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        return nullptr;
    }
    if (utf32) {
        *utf32 = c;
    }
    return reinterpret_cast<const char*>(p);
}

char OSUTF32toANSI(uint32_t utf32) {
    // U+0000 also gives 0, so that result cannot be told from a character that has no equivalent.
    return utf32 <= 0xff ? char(utf32) : 0;
}
