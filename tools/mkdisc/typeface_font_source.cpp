// A font rasterised with FreeType from one of the typefaces of fonts-dejavu-core, from JSON:
//   {"face": "DejaVuSans", "size": 20, "pageSize": 256, "charSpacing": 1, "lineGap": 2,
//    "characters": [[32, 126], [160, 255]]}
// "size" is the line's pixel size; each glyph is drawn into a cell as wide as its advance and as
// high as the face's line, so the font's text sits on one baseline. Characters are ISO 8859-1
// codes (the game's Roman text), each of which the face must draw. The typefaces are named, not
// given by path: the tool reads only the package's own files.
#include "tools/content/font_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <cstdio>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr const char* kTypefaceFolder = "/usr/share/fonts/truetype/dejavu/";

// FreeType's library and face, let go of on every way out.
struct SFreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~SFreeType() {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

} // namespace

std::vector<SDiscFile> convertTypefaceFont(const std::string& source, const std::string& discPath,
                                           const std::string& text) {
    if (discPath.rfind("data/", 0) != 0) {
        throw CSourceError(source, "", "a font under data/ (its page goes to the same place under art/)");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"face", "size", "pageSize", "charSpacing", "lineGap", "characters"});
    static const char* const kFaces[] = {"DejaVuSans",          "DejaVuSans-Bold", "DejaVuSansMono",
                                         "DejaVuSansMono-Bold", "DejaVuSerif",     "DejaVuSerif-Bold"};
    const int faceIndex =
        root.at("face", "").choice({kFaces[0], kFaces[1], kFaces[2], kFaces[3], kFaces[4], kFaces[5]});
    const std::string faceName = kFaces[faceIndex];
    const int size = root.at("size", "the line's size in pixels").integer(6, 64);
    SFontPictureLayout layout;
    layout.pageSize = root.has("pageSize") ? root.at("pageSize", "").integer(8, 1024) : 256;
    if ((layout.pageSize & (layout.pageSize - 1)) != 0) {
        root.at("pageSize", "").fail("a page size that is a power of two from 8 to 1024");
    }
    layout.charSpacing = root.has("charSpacing") ? root.at("charSpacing", "").integer(0, 64) : 1;
    layout.lineGap = root.has("lineGap") ? root.at("lineGap", "").integer(0, 64) : 2;
    std::vector<std::pair<int, int>> ranges = {{0x20, 0x7E}, {0xA0, 0xFF}};
    if (root.has("characters")) {
        ranges.clear();
        int previous = 0x1F;
        for (const CJsonValue& range : root.at("characters", "").items(224)) {
            const std::vector<CJsonValue> ends = range.items(2);
            if (ends.size() != 2) {
                range.fail("a range [first, last] of character codes");
            }
            const int first = ends[0].integer(32, 255), last = ends[1].integer(32, 255);
            if (first <= previous || last < first) {
                range.fail("ascending ranges of character codes apart from each other, from 32 to 255");
            }
            ranges.emplace_back(first, last);
            previous = last;
        }
    }

    SFreeType ft;
    const std::string path = kTypefaceFolder + faceName + ".ttf";
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, path.c_str(), 0, &ft.face) != 0) {
        root.at("face", "").fail("a typeface that can be read, " + path + " (from fonts-dejavu-core)");
    }
    FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(size));
    const int ascender = int(ft.face->size->metrics.ascender >> 6);
    layout.lineHeight = ascender - int(ft.face->size->metrics.descender >> 6);
    std::vector<SFontGlyphPicture> glyphs;
    for (const auto& [first, last] : ranges) {
        for (int code = first; code <= last; ++code) {
            if (FT_Get_Char_Index(ft.face, FT_ULong(code)) == 0 ||
                FT_Load_Char(ft.face, FT_ULong(code), FT_LOAD_RENDER) != 0) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04X", unsigned(code));
                root.at("characters", "").fail("characters " + faceName + " draws, but it has no U+" + hex);
            }
            const FT_GlyphSlot slot = ft.face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            SFontGlyphPicture picture;
            picture.code = code;
            picture.width = std::max(1, int(slot->advance.x >> 6));
            picture.coverage.assign(size_t(picture.width) * size_t(layout.lineHeight), 0);
            // The glyph's ink where the pen puts it, clipped to its cell.
            for (int row = 0; row < int(bitmap.rows); ++row) {
                const int y = ascender - slot->bitmap_top + row;
                for (int col = 0; col < int(bitmap.width); ++col) {
                    const int x = slot->bitmap_left + col;
                    if (y >= 0 && y < layout.lineHeight && x >= 0 && x < picture.width) {
                        picture.coverage[size_t(y) * size_t(picture.width) + size_t(x)] =
                            bitmap.buffer[row * bitmap.pitch + col];
                    }
                }
            }
            glyphs.push_back(std::move(picture));
        }
    }
    std::string fnt, tex;
    if (!makePictureFont(layout, glyphs, fnt, tex)) {
        root.fail("a page large enough for " + std::to_string(glyphs.size()) + " glyphs at this size");
    }
    const std::string stem = discPath.substr(5, discPath.size() - 5 - 4); // "data/" ... ".fnt"
    return {{discPath, fnt}, {"art/" + stem + ".tex", tex}};
}
