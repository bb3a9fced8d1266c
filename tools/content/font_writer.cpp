// Font file and page writers (see font_writer.h).
#include "tools/content/font_writer.h"

#include "platform/os/os_font_glyphs.h"
#include "tools/content/texture_asset_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// The attribute lets the compiler check each call's arguments against its format string, as it
// does for printf.
std::string line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* fmt, ...) {
    // vsnprintf stops at 255 characters plus the terminator, so a longer line would be cut short
    // without notice. Keep each formatted line below that.
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// Reading past the end gives 0, which pads short codes to the four bytes a version 3 glyph line
// holds. The uint8_t cast stops high bytes from being sign-extended: 0xC3 prints as c3, not
// ffffffc3.
unsigned byteAt(const std::string& s, size_t i) {
    return i < s.size() ? uint8_t(s[i]) : 0u;
}

} // namespace

// Versions 1 and 2 have their own glyph lists, and any other number takes the last branch. The two
// maximum glyph sizes go into the metrics of version 3 alone.
std::string makeFntFile(int version, const STestFont& f) {
    std::string out = "font written by the content writer\n";
    out += line("%d\n", version);
    out += "metrics\n";
    if (version == 3) {
        out += line("%d,%d,%d,%d,%d,%d,%d\n", f.charSpacing, f.lineHeight, f.lineGap, f.shadowOffsetX, f.shadowOffsetY,
                    f.maxGlyphHeight, f.maxGlyphWidth);
    } else {
        out += line("%d,%d,%d,%d,%d\n", f.charSpacing, f.lineHeight, f.lineGap, f.shadowOffsetX, f.shadowOffsetY);
    }
    // The glyph lines of this version carry no character code, only the range ahead of them does.
    // The glyphs must therefore be in code order without gaps. An empty font writes the range 0,0.
    if (version == 1) {
        out += "characters\n";
        int first = f.glyphs.empty() ? 0 : int(byteAt(f.glyphs.front().code, 0));
        int last = f.glyphs.empty() ? 0 : int(byteAt(f.glyphs.back().code, 0));
        out += line("%d,%d\n", first, last);
        for (const STestGlyph& g : f.glyphs) {
            out += line("%d,%d, %d,%d, %d, %f,%f, %f,%f\n", g.x, g.y, g.width, g.height, g.yOffset, double(g.uMin),
                        double(g.vMin), double(g.uMax), double(g.vMax));
        }
    } else if (version == 2) {
        for (const STestGlyph& g : f.glyphs) {
            // Only the first byte of the code is written, so this version suits one-byte
            // characters.
            out += line("%c %d, %d, %d, %d, %d\n", g.code[0], g.x, g.y, g.width, g.height, g.yOffset);
        }
    } else {
        out += "glyphs\n";
        // An override of 0 or more replaces the count alone; the glyph lines below are still
        // written in full.
        out += line("%d\n", f.countOverride >= 0 ? f.countOverride : int(f.glyphs.size()));
        for (const STestGlyph& g : f.glyphs) {
            // The code goes out as four hexadecimal bytes: "A" gives 41,0,0,0 and the two-byte
            // 0xE9 gives c3,a9,0,0.
            out += line("%x,%x,%x,%x, %d, %d,%d, %d,%d, %d\n", byteAt(g.code, 0), byteAt(g.code, 1), byteAt(g.code, 2),
                        byteAt(g.code, 3), g.page, g.x, g.y, g.width, g.height, g.yOffset);
        }
    }
    return out;
}

// Fills the rectangle of each glyph on the given page with solid ink over a zeroed image. The
// highest byte of the ink goes first, so 0xFF000080 is stored as FF, 00, 00, 80. Rectangles are
// clipped at the right and bottom only, so x and y must not be negative.
std::string makeFontPageTex(const STestFont& font, int page, int width, int height, uint32_t ink) {
    STestImage img = makeTestImage(width, height, [](int, int) { return 0u; });
    for (const STestGlyph& g : font.glyphs) {
        if (g.page != page) {
            continue;
        }
        for (int y = g.y; y < std::min(height, g.y + g.height); ++y) {
            for (int x = g.x; x < std::min(width, g.x + g.width); ++x) {
                uint8_t* p = &img.rgba[(size_t(y) * width + x) * 4];
                p[0] = uint8_t(ink >> 24);
                p[1] = uint8_t(ink >> 16);
                p[2] = uint8_t(ink >> 8);
                p[3] = uint8_t(ink);
            }
        }
    }
    return makeTexFile(3, {img});
}

namespace {

// The two extra pixels stay blank on the right of each glyph, and below it in the height, which
// keeps neighbours apart.
int romCellWidth(const SRomFontLayout& layout) {
    return kROMFontGlyphColumns * layout.scale + 2;
}

int romCellHeight(const SRomFontLayout& layout) {
    return kROMFontGlyphRows * layout.scale + 2;
}

} // namespace

// Returns an empty string for a usable layout, otherwise a phrase naming what was expected. The
// scale and page size are checked first because the cell arithmetic at the end relies on them.
std::string romFontLayoutError(const SRomFontLayout& layout) {
    if (layout.scale < 1 || layout.scale > 8) {
        return "a scale from 1 to 8";
    }
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 96 & 95 is 64.
    if (layout.pageSize < 8 || layout.pageSize > 1024 || (layout.pageSize & (layout.pageSize - 1)) != 0) {
        return "a page size that is a power of two from 8 to 1024";
    }
    if (layout.ranges.empty()) {
        return "at least one range of characters";
    }
    // Starting one below the first character lets the same comparison enforce the lower limit and
    // the order. After a range ending at 126, the next may start at 127 but not at 126.
    int glyphs = 0, previous = kROMFontFirstChar - 1;
    for (const auto& range : layout.ranges) {
        if (range.first <= previous || range.second < range.first || range.second > 0xFF) {
            return "ascending ranges of character codes apart from each other, from 32 to 255";
        }
        glyphs += range.second - range.first + 1;
        previous = range.second;
    }
    const int perRow = layout.pageSize / romCellWidth(layout);
    const int rows = layout.pageSize / romCellHeight(layout);
    if (perRow * rows < glyphs) {
        return "a page large enough for " + std::to_string(glyphs) + " glyphs at this scale";
    }
    return "";
}

// The layout must already pass romFontLayoutError: a page narrower than a cell would make perRow 0
// and the modulo below divide by zero, and codes outside the range would index past the glyph
// table.
void makeRomFont(const SRomFontLayout& layout, std::string& fnt, std::string& tex) {
    const int cellW = romCellWidth(layout), cellH = romCellHeight(layout), page = layout.pageSize;
    const int perRow = page / cellW;
    STestFont font;
    font.charSpacing = layout.charSpacing;
    font.lineHeight = kROMFontGlyphRows * layout.scale;
    font.lineGap = layout.lineGap;
    font.maxGlyphWidth = kROMFontGlyphColumns * layout.scale;
    font.maxGlyphHeight = kROMFontGlyphRows * layout.scale;
    STestImage img = makeTestImage(page, page, [](int, int) { return 0u; });
    int cell = 0;
    for (const auto& range : layout.ranges) {
        for (int c = range.first; c <= range.second; ++c) {
            STestGlyph g;
            if (c < 0x80) {
                g.code = std::string(1, char(c));
            } else {
                // Two-byte UTF-8: 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
                g.code = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
            }
            g.x = (cell % perRow) * cellW;
            g.y = (cell / perRow) * cellH;
            g.width = kROMFontGlyphColumns * layout.scale;
            g.height = kROMFontGlyphRows * layout.scale;
            ++cell;
            const unsigned char* rows = kROMFontGlyphs[c - kROMFontFirstChar];
            for (int r = 0; r < g.height; ++r) {
                for (int col = 0; col < g.width; ++col) {
                    // The leftmost column is the highest of the row's bits. Integer division
                    // repeats each bit over a square of scale by scale pixels: at scale 2, pixel
                    // columns 0 and 1 both read font column 0.
                    bool on = (rows[r / layout.scale] >> (kROMFontGlyphColumns - 1 - col / layout.scale)) & 1;
                    uint8_t* p = &img.rgba[(size_t(g.y + r) * page + g.x + col) * 4];
                    p[0] = p[1] = p[2] = p[3] = on ? 0xFF : 0x00;
                }
            }
            font.glyphs.push_back(g);
        }
    }
    // Code order (the ranges ascend): one-byte characters first, then the two-byte ones.
    fnt = makeFntFile(3, font);
    // An intensity page: the ink is both the colour and the coverage.
    tex = makeTexFile(56, {img});
}

void makeSampleRomanFont(std::string& fnt, std::string& tex) {
    makeRomFont(SRomFontLayout(), fnt, tex);
}

std::vector<std::pair<std::string, std::string>> sampleRomanFontFiles() {
    std::string fnt, tex;
    makeSampleRomanFont(fnt, tex);
    return {{"data/ui/FontRoman.fnt", fnt}, {"art/ui/FontRoman.tex", tex}};
}

// Packs the pictures left to right in rows of one line height, keeping the order given. When one
// does not fit it returns false and leaves fnt and tex as they were.
bool makePictureFont(const SFontPictureLayout& layout, const std::vector<SFontGlyphPicture>& glyphs, std::string& fnt,
                     std::string& tex) {
    const int page = layout.pageSize;
    STestFont font;
    font.charSpacing = layout.charSpacing;
    font.lineHeight = layout.lineHeight;
    font.lineGap = layout.lineGap;
    font.maxGlyphHeight = layout.lineHeight;
    STestImage img = makeTestImage(page, page, [](int, int) { return 0u; });
    int x = 0, y = 0;
    for (const SFontGlyphPicture& picture : glyphs) {
        // The extra pixel is the gap to the next glyph. On a 64-pixel page with x at 50, a width
        // of 13 still fits and 14 starts a new row.
        if (x + picture.width + 1 > page) {
            x = 0;
            y += layout.lineHeight + 1;
        }
        // Tested after the wrap, since a picture wider than the page fails even on a fresh row.
        if (picture.width + 1 > page || y + layout.lineHeight + 1 > page) {
            return false;
        }
        STestGlyph g;
        const int c = picture.code;
        g.code = c < 0x80 ? std::string(1, char(c)) : std::string{char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        g.x = x;
        g.y = y;
        g.width = picture.width;
        g.height = layout.lineHeight;
        for (int row = 0; row < layout.lineHeight; ++row) {
            for (int col = 0; col < picture.width; ++col) {
                // Coverage is read row by row, one byte a pixel, so it must hold at least width
                // times lineHeight bytes.
                const uint8_t ink = picture.coverage[size_t(row) * size_t(picture.width) + size_t(col)];
                uint8_t* p = &img.rgba[(size_t(y + row) * size_t(page) + size_t(x + col)) * 4];
                p[0] = p[1] = p[2] = p[3] = ink;
            }
        }
        font.maxGlyphWidth = std::max(font.maxGlyphWidth, picture.width);
        font.glyphs.push_back(g);
        x += picture.width + 1;
    }
    fnt = makeFntFile(3, font);
    // An intensity page: the ink is both the colour and the coverage.
    tex = makeTexFile(56, {img});
    return true;
}
