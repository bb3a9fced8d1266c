// Bitmap fonts and the font cache (see font.h).
#include "engine/render/font.h"

#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/mini3d.h"
#include "engine/render/os_font.h"
#include "engine/render/texture_format.h"
#include "engine/render/vertex_types.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Loads bitmap fonts from a text description, measures and wraps UTF-8 text with them, and draws
// it as textured quads. A successful load fills the sorted glyph list, names the texture pages,
// sets up the vertex buffer and puts the font in gFontList. The cache step then turns glyph pixels
// into texture coordinates where the file gave none. Drawing only queues quads in the font's own
// buffer; flush hands them to CMini3D, and flushAllFonts does so for the listed fonts. Measuring,
// fitting and drawing share one glyph lookup and one way of stepping through characters. A
// separate reference-counted cache drops entries that nobody uses.
CBitFont* gFontList[kFontListSize];
int gFontCount = 0;

// After removeUnused the entries in use sit packed at the front of this table, and an entry's
// cacheIndex equals its slot.
CBitFontCacheEntry* CFontCache::cacheList[CFontCache::kCacheSize];
int32_t CFontCache::cacheUsedCount = 0;
bool CFontCache::initted = false;

namespace {

ProfileTag profileTag_drawText("CBitFont_drawText");
ProfileTag profileTag_drawChar("CBitFont_drawChar");
ProfileTag profileTag_drawCharPolygon("CBitFont_drawCharPolygon");
ProfileTag profileTag_drawTextPolygon("CBitFont_drawTextPolygon");
ProfileTag profileTag_flush("CBitFont_flush");
ProfileTag profileTag_flushAllFonts("flushAllFonts");

// Text is copied here before drawing; longer text is cut at a character boundary.
constexpr int kDrawTextBufferSize = 1024;

// A fixed list of characters rather than isspace, so the answer doesn't depend on the locale and a
// negative char (a UTF-8 byte where char is signed) is a valid argument.
bool isFitSpace(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// Bytes of the character at p that are really there: a sequence cut short by the terminator
// counts only up to it (at least 1).
int presentBytes(const CBitFont& font, const char* p) {
    // The lead byte alone gives the expected length, so the bytes after it are checked for the
    // terminator. For C3 A9 the result is 2; for C3 followed by the terminator it is 1. Loops that
    // step by this amount therefore land on the terminator and can't jump over it.
    int n = font.getCharBytes(p);
    for (int i = 1; i < n; ++i) {
        if (p[i] == 0) {
            return i;
        }
    }
    return n;
}

} // namespace

// ---- Life cycle ------------------------------------------------------------------------------

CBitFont::CBitFont() : spaceWidth(0) {
    reset();
    baseSize = 12.0f;
}

// The alternate font goes first because kill deliberately keeps that pointer; with it already
// null, kill puts back null and nothing dangles.
CBitFont::~CBitFont() {
    delete alternateFont;
    alternateFont = nullptr;
    kill();
}

// Only overwrites the fields and frees nothing, because the constructor runs it on members that
// hold no valid pointers yet. On a loaded font, go through kill, or the glyph list and vertex
// block leak. spaceWidth and baseSize are left as they are.
void CBitFont::reset() {
    glyphs = nullptr;
    glyphCount = 0;
    for (textureStruct& p : pages) {
        p = textureStruct();
    }
    vertexBufferRaw = nullptr;
    vertexBuffer = nullptr;
    queuedVertices = 0;
    queuedPage = 0;
    maxGlyphWidth = maxGlyphHeight = 0;
    lineHeight = 0;
    charSpacing = 1;
    lineGap = 2;
    shadowOffsetX = 2;
    shadowOffsetY = 1;
    reservedMetric = 0;
    useAlternateFont = 0;
    alternateFont = nullptr;
    vertexZ = vertexRhw = 0.0f;
    scale = 1.0f;
    rightToLeft = 0;
}

// Unlists the font, frees its buffers and returns it to the empty state, dropping any quads still
// queued. It can be called on a font that never finished loading, and the load's failure paths
// rely on that.
void CBitFont::kill() {
    int kept = 0;
    // Closes the gap while keeping the order: with fonts A, B, C, killing B leaves A, C, null and
    // a count of 2. Without this, flushAllFonts would call into a dead font.
    for (int i = 0; i < gFontCount; ++i) {
        if (gFontList[i] != this) {
            gFontList[kept++] = gFontList[i];
        }
    }
    for (int i = kept; i < gFontCount; ++i) {
        gFontList[i] = nullptr;
    }
    gFontCount = kept;
    ourFree(vertexBufferRaw);
    ourFree(glyphs);
    // reset clears alternateFont, so the pointer is held here and put back afterwards; a failed
    // reload doesn't lose the alternate font.
    COSFont* alternate = alternateFont; // owned apart from the font's data
    reset();
    alternateFont = alternate;
}

// ---- Loading ---------------------------------------------------------------------------------

bool CBitFont::loadFnt(const char* path) {
    String error;
    CStrList warnings;
    if (loadFnt(path, error, warnings)) {
        return true;
    }
    for (int i = 0; i < warnings.count(); ++i) {
        debugPrintf("%s\n", warnings.get(i));
    }
    if (!error.isEmpty()) {
        GTFO("%s", static_cast<const char*>(error));
    }
    GTFO("Failed to load font '%s'", path);
}

// Opens the file and passes it to the stream overload. On failure the error text is set and the
// font is left empty. The single exit at the end keeps the debug indent balanced whether or not
// the file opens.
bool CBitFont::loadFnt(const char* path, String& error, CStrList& warnings) {
    debugPrintf("CBitFont::loadFnt(%s)\n", path);
    debugPrintIndent(1);
    ourFree(glyphs);
    glyphs = nullptr;
    glyphCount = 0;
    CInStreamFile in;
    bool ok;
    if (!in.open("data", path, eFileModeText)) {
        error.printf("Can't open %s", path);
        kill();
        ok = false;
    } else {
        ok = loadFnt(in, path, error, warnings);
    }
    debugPrintIndent(-1);
    return ok;
}

// Reads the description, checks it, names the texture pages, allocates the vertex block and lists
// the font last, so a font that fails a check is not newly listed. The list is cleared here as
// well because this overload can be called directly with an open stream.
bool CBitFont::loadFnt(CInStream& in, const char* path, String& error, CStrList&) {
    ourFree(glyphs);
    glyphs = nullptr;
    glyphCount = 0;
    int version = 0;
    in.skipLine(1);
    // The first line is skipped and the second holds the version, which picks the reader. Anything
    // but 1, 2 or 3 fails the load before the glyph list is allocated.
    if (in.scanf("%d\n", &version) != 1 || version < 1 || version > 3) {
        error.printf("%s is corrupt", path);
        in.close();
        kill();
        return false;
    }
    // A reader that stops early keeps what it read; loading goes on with that. Damage that
    // would break measuring or memory (a metric beyond any page, more glyphs than the file
    // holds) fails the load.
    String damage;
    if (version == 1) {
        readVersion1(in);
    } else if (version == 2) {
        readVersion2(in, path);
    } else {
        readVersion3(in, path, damage);
    }
    in.close();
    // Runs only when the reader reported nothing, so its more specific message isn't replaced.
    if (damage.isEmpty()) {
        checkMetrics(path, damage);
    }
    if (!damage.isEmpty()) {
        error = damage;
        kill();
        return false;
    }
    // The second value is the reciprocal of the first (1 / 1.1 = 0.9090909). Both go unchanged
    // into each queued vertex, and reset zeroes them, so every load has to set them again.
    vertexZ = 1.1f;
    vertexRhw = 0.9090909f;

    // The highest page used by a glyph decides how many textures the font needs. It is checked
    // before pages is indexed: page numbers run from 0 to kFontPageCount - 1.
    int highest = 0;
    for (uint32_t i = 0; i < glyphCount; ++i) {
        highest = glyphs[i].page > highest ? glyphs[i].page : highest;
    }
    if (highest >= kFontPageCount) {
        error.printf("Too many textures for font %s - had %d, max is %d", path, highest + 1, kFontPageCount);
        kill();
        return false;
    }
    for (int k = 0; k < kFontPageCount; ++k) {
        pages[k] = textureStruct();
    }
    char name[kTextureNameSize + 8];
    // A font with one page uses its own name: "a.fnt" gives "a.tga". With more pages a two-digit
    // number is added, so a highest page of 2 gives "a00.tga", "a01.tga" and "a02.tga", including
    // pages between that no glyph uses.
    for (int k = 0; k <= highest; ++k) {
        std::snprintf(name, sizeof name, "%s", path);
        if (highest == 0) {
            changeExtension(name, ".tga");
        } else {
            removeExtension(name);
            size_t len = std::strlen(name);
            std::snprintf(name + len, sizeof name - len, "%02d.tga", k);
        }
        pages[k].setName(name);
    }

    // Quads queued before a reload are dropped here, since they live in the block that is about to
    // be freed.
    queuedVertices = 0;
    ourFree(vertexBufferRaw);
    vertexBufferRaw = ourMalloc(kFontVertexBlockSize);
    if (!vertexBufferRaw) {
        GTFO("Out of memory");
    }
    // Rounds the address up to a multiple of 32: 0x1004 becomes 0x1020. Up to 31 bytes at the
    // start may go unused, so the usable room can be less than the block size. The raw pointer
    // must be kept, because that is the one to free.
    vertexBuffer =
        reinterpret_cast<SD3DTLVertex*>((reinterpret_cast<uintptr_t>(vertexBufferRaw) + 31) & ~uintptr_t(31));

    for (int i = 0; i < gFontCount; ++i) {
        if (gFontList[i] == this) {
            return true; // loaded again: listed once
        }
    }
    // A full list fails the load even though the data was read, because flushAllFonts would never
    // reach an unlisted font; kill releases what was loaded.
    if (gFontCount >= kFontListSize) {
        error = "Too many fonts";
        kill();
        return false;
    }
    gFontList[gFontCount++] = this;
    return true;
}

// The oldest layout: a contiguous range of single-byte codes, with texture coordinates stored in
// the file, so cache has none to work out. The records stay on page 0 from the memset.
bool CBitFont::readVersion1(CInStream& in) {
    in.skipLine(1);
    if (in.scanf("%d,%d,%d,%d,%d\n", &charSpacing, &lineHeight, &lineGap, &shadowOffsetX, &shadowOffsetY) < 5) {
        return false;
    }
    in.skipLine(1);
    int first = 0, last = 0;
    if (in.scanf("%d,%d\n", &first, &last) < 2) {
        return false;
    }
    if (first < 0 || last > 255 || last < first) {
        GTFO("Invalid font firstChar/lastChar %d/%d\n", first, last);
    }
    // Both ends are included: 32 to 126 gives 95 glyphs.
    glyphCount = uint32_t(last - first + 1);
    glyphs = static_cast<SCharInfo*>(ourMalloc(int(glyphCount * sizeof(SCharInfo))));
    if (!glyphs) {
        GTFO("Unable to allocate memory for font character list");
    }
    std::memset(glyphs, 0, glyphCount * sizeof(SCharInfo));
    // The codes are filled in before any record is read. If the file stops early, the remaining
    // glyphs have zero size but the list is still in order for getCharInfo's binary search.
    for (uint32_t i = 0; i < glyphCount; ++i) {
        glyphs[i].code[0] = uint8_t(first + int(i)); // set for all so the list stays sorted
    }
    maxGlyphWidth = maxGlyphHeight = 0;
    for (uint32_t i = 0; i < glyphCount; ++i) {
        int x, y, w, h, yOff;
        SCharInfo& g = glyphs[i];
        if (in.scanf("%d,%d, %d,%d, %d, %f,%f, %f,%f\n", &x, &y, &w, &h, &yOff, &g.uMin, &g.vMin, &g.uMax, &g.vMax) <
            9) {
            return false;
        }
        g.x = uint16_t(x);
        g.y = uint16_t(y);
        g.width = uint16_t(w);
        g.height = uint16_t(h);
        g.yOffset = int16_t(yOff);
        maxGlyphWidth = w > maxGlyphWidth ? w : maxGlyphWidth;
        maxGlyphHeight = h > maxGlyphHeight ? h : maxGlyphHeight;
    }
    return true;
}

// ASCII glyphs in any order, one per line, named by the first byte of the line's first word. They
// are gathered in a table indexed by code and then copied out in code order, which gives
// getCharInfo the sorted list it needs without a sort. No coordinates are read, so cache computes
// them.
bool CBitFont::readVersion2(CInStream& in, const char* path) {
    in.skipLine(1); // line 3, free text in every version
    if (in.scanf("%d,%d,%d,%d,%d\n", &charSpacing, &lineHeight, &lineGap, &shadowOffsetX, &shadowOffsetY) < 5) {
        return false;
    }
    SCharInfo table[128];
    bool filled[128] = {};
    std::memset(table, 0, sizeof table);
    maxGlyphWidth = maxGlyphHeight = 0;
    int counted = 0;
    for (;;) {
        char word[64] = {};
        int x, y, w, h, yOff;
        // The loop ends at the first line that doesn't give six fields, which covers the end of
        // the file too; what was read so far is kept.
        if (in.scanf("%63s %d, %d, %d, %d, %d\n", word, &x, &y, &w, &h, &yOff) != 6) {
            break;
        }
        unsigned c = uint8_t(word[0]);
        if (c > 0x7F) {
            GTFO("Invalid ASCII character 0x%X in font file\n", c);
        }
        SCharInfo& g = table[c];
        g.code[0] = uint8_t(c);
        g.x = uint16_t(x);
        g.y = uint16_t(y);
        g.width = uint16_t(w);
        g.height = uint16_t(h);
        g.yOffset = int16_t(yOff);
        filled[c] = true;
        ++counted;
        maxGlyphWidth = w > maxGlyphWidth ? w : maxGlyphWidth;
        maxGlyphHeight = h > maxGlyphHeight ? h : maxGlyphHeight;
    }
    // counted includes repeated characters, so it is an upper bound on the records needed. With
    // 'A' given twice and 'B' once, three records are allocated and two are used; the later 'A'
    // wins.
    glyphs = static_cast<SCharInfo*>(ourMalloc(counted * int(sizeof(SCharInfo))));
    if (!glyphs && counted > 0) {
        GTFO("Unable to allocate charList for font %s with %d characters", path, counted);
    }
    int used = 0;
    for (int c = 0; c < 128; ++c) {
        if (filled[c]) {
            if (used >= counted) {
                GTFO("Somehow we didn't allocate enough characters for font %s?", path);
            }
            glyphs[used++] = table[c];
        }
    }
    // A character given twice fills one record: the list ends at the last one filled, so
    // no zero record breaks its order.
    glyphCount = uint32_t(used);
    return true;
}

// Metrics are pixels on a page of at most 1024: anything beyond cannot be a font's, and would
// overflow the measuring arithmetic.
void CBitFont::checkMetrics(const char* path, String& error) const {
    const struct {
        const char* name;
        int32_t value;
    } metrics[] = {
        {"character spacing", charSpacing}, {"line height", lineHeight},        {"line gap", lineGap},
        {"shadow offset x", shadowOffsetX}, {"shadow offset y", shadowOffsetY}, {"glyph width", maxGlyphWidth},
        {"glyph height", maxGlyphHeight}};
    // Stops at the first bad value, so one message names one metric. The limits themselves are
    // accepted, and negative values within them are too.
    for (const auto& m : metrics) {
        if (m.value < -kMaxFontMetric || m.value > kMaxFontMetric) {
            error.printf("Bad %s %d (limit %d) in %s", m.name, int(m.value), kMaxFontMetric, path);
            return;
        }
    }
}

// Handles codes of up to four UTF-8 bytes and several texture pages. Records are stored in file
// order and nothing here sorts them, so the file must list them in ascending byte order for
// getCharInfo to find them.
bool CBitFont::readVersion3(CInStream& in, const char* path, String& error) {
    in.skipLine(1); // line 3, free text in every version
    if (in.scanf("%d,%d,%d,%d,%d,%d,%d\n", &charSpacing, &lineHeight, &lineGap, &shadowOffsetX, &shadowOffsetY,
                 &maxGlyphHeight, &maxGlyphWidth) < 7) {
        return false;
    }
    in.skipLine(1);
    int count = 0;
    if (in.scanf("%d\n", &count) != 1 || count <= 0) {
        glyphCount = 0;
        return false;
    }
    // Each glyph line takes at least 20 characters ("0,0,0,0,0,0,0,0,0,0" and its line end):
    // a count the rest of the file cannot hold is refused before the list is allocated.
    const int end = in.length(), at = in.tell();
    // With 100 bytes left and 20 per line, at most 5 glyphs are accepted. When the stream can't
    // tell its length or position, the test is skipped.
    if (end >= 0 && at >= 0 && count > (end - at) / kMinGlyphLine) {
        error.printf("Bad glyph count %d (limit %d) in %s", count, (end - at) / kMinGlyphLine, path);
        return false;
    }
    // The division keeps the byte count within a signed 32-bit int; a count that would overflow
    // takes the same fatal path as a failed allocation.
    glyphs = count <= 0x7FFFFFFF / int(sizeof(SCharInfo))
                 ? static_cast<SCharInfo*>(ourMalloc(count * int(sizeof(SCharInfo))))
                 : nullptr;
    if (!glyphs) {
        GTFO("Unable to allocate charList for font %s with %d characters", path, count);
    }
    std::memset(glyphs, 0, size_t(count) * sizeof(SCharInfo));
    glyphCount = uint32_t(count);
    for (int i = 0; i < count; ++i) {
        unsigned b[4];
        int page, x, y, w, h, yOff;
        if (in.scanf("%x,%x,%x,%x, %d, %d,%d, %d,%d, %d\n", &b[0], &b[1], &b[2], &b[3], &page, &x, &y, &w, &h, &yOff) !=
            10) {
            debugPrintf("Failed to load character number %d from %s\n", i, path);
            // The next record starts on the next line; when there is none the list ends here.
            if (in.skipLine(1) < 0 || in.peek() < 0) {
                break;
            }
            continue;
        }
        SCharInfo& g = glyphs[i];
        for (int k = 0; k < 4; ++k) {
            g.code[k] = uint8_t(b[k]);
        }
        g.page = uint16_t(page);
        g.x = uint16_t(x);
        g.y = uint16_t(y);
        g.width = uint16_t(w);
        g.height = uint16_t(h);
        g.yOffset = int16_t(yOff);
    }
    return true;
}

// Caches the page textures and, for fonts without stored coordinates, derives them from the
// texture sizes. This has to follow loading, which names the pages. Calling it again is harmless
// to the coordinates: once they are filled in, only the textures are cached again.
void CBitFont::cache() {
    if (!glyphs) {
        return;
    }
    bool noCoords = true;
    int highest = 0;
    for (uint32_t i = 0; i < glyphCount; ++i) {
        const SCharInfo& g = glyphs[i];
        // One non-zero coordinate anywhere marks the whole font as having its own, and then none
        // are recomputed.
        if (g.uMin != 0.0f || g.uMax != 0.0f || g.vMin != 0.0f || g.vMax != 0.0f) {
            noCoords = false;
        }
        highest = g.page > highest ? g.page : highest;
    }
    SAPITextureFormat formats[kFontPageCount] = {};
    for (int k = 0; k <= highest && k < kFontPageCount; ++k) {
        CMini3D::cacheTextureUngracefully(&pages[k]);
        if (noCoords && !CMini3D::getTextureFormat(&pages[k], &formats[k])) {
            GTFO("Cannot get font texture format for %s", pages[k].name);
        }
    }
    if (!noCoords) {
        return;
    }
    for (uint32_t i = 0; i < glyphCount; ++i) {
        SCharInfo& g = glyphs[i];
        const SAPITextureFormat& f = formats[g.page < kFontPageCount ? g.page : 0];
        // Without a size there is nothing to divide by, so the glyph keeps its zero coordinates.
        if (f.width <= 0 || f.height <= 0) {
            continue;
        }
        // Pixels become fractions of the page: x 64 and width 16 on a page 256 wide give uMin 0.25
        // and uMax 0.3125.
        g.uMin = float(g.x) / float(f.width);
        g.vMin = float(g.y) / float(f.height);
        g.uMax = float(g.x + g.width) / float(f.width);
        g.vMax = float(g.y + g.height) / float(f.height);
    }
}

// A page without a name was never set up by a load, so asking for it is as fatal as an index out
// of range.
void CBitFont::selectTexture(int page) const {
    if (page < 0 || page >= kFontPageCount || pages[page].name[0] == 0) {
        GTFO("CBitFont::selectTexture called with invalid index %d", page);
    }
    CMini3D::texture(const_cast<textureStruct*>(&pages[page]), ETextureStage(0));
}

// ---- Measuring -------------------------------------------------------------------------------

int CBitFont::getCharBytes(const char* p) const {
    unsigned c = uint8_t(*p);
    if (c <= 0x7F) {
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        return 4;
    }
    debugPrintf("Invalid UTF-8 codepoint first byte %d\n", int(c));
    return 1;
}

// Counts characters, not bytes: an 'a' followed by a two-byte character gives 2, though it takes 3
// bytes.
int CBitFont::getTextChars(const char* text) const {
    int n = 0;
    if (!text) {
        return 0;
    }
    while (*text) {
        text += presentBytes(*this, text);
        ++n;
    }
    return n;
}

// Binary search over codes padded with zeros to four bytes, so the list must be in ascending byte
// order. Null means the font has no such glyph or isn't loaded; callers handle that themselves.
const SCharInfo* CBitFont::getCharInfo(const char* p) const {
    if (!p || !glyphs || glyphCount == 0) {
        return nullptr;
    }
    int n = presentBytes(*this, p);
    int low = 0, high = int(glyphCount) - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int cmp = std::memcmp(glyphs[mid].code, p, size_t(n));
        // memcmp saw only the n bytes of the wanted character. Looking for the single byte C3, a
        // record C3 A9 matches so far, but its next byte isn't zero, so it is treated as larger
        // and the search goes on below it.
        if (cmp == 0 && n < 4 && glyphs[mid].code[n] != 0) {
            cmp = 1; // a longer code sorts after the shorter one it starts with
        }
        if (cmp == 0) {
            return &glyphs[mid];
        }
        if (cmp < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return nullptr;
}

// In unscaled pixels, unlike getCharWidth. The glyph's own width wins over the fallback.
int CBitFont::getSpaceWidth() const {
    const SCharInfo* g = getCharInfo(" ");
    return g ? g->width : spaceWidth;
}

// Sets both the fallback and the glyph, since the lookups prefer the glyph when there is one. A
// later load brings in the file's glyph width again, so call this after loading.
void CBitFont::setSpaceWidth(int w) {
    spaceWidth = w;
    SCharInfo* g = const_cast<SCharInfo*>(getCharInfo(" "));
    if (g) {
        g->width = uint16_t(w);
    }
}

// A missing space still moves the pen by spaceWidth, while any other missing character has no
// width. getTextWidth and queueText add the character spacing on top.
float CBitFont::advanceOf(const char* p, const SCharInfo* info) const {
    if (*p == ' ') {
        return scale * float(info ? info->width : spaceWidth);
    }
    return info ? scale * float(info->width) : 0.0f;
}

float CBitFont::getCharWidth(const char* p) const {
    return advanceOf(p, getCharInfo(p));
}

// Measured from the top of the line, so the offset counts: height 10, offset 3 and scale 1.5 give
// 19.5, rounded up to 20.
int CBitFont::getCharHeight(const char* p) const {
    const SCharInfo* g = getCharInfo(p);
    return g ? int(std::ceil(scale * float(g->height + g->yOffset))) : 0;
}

// The width of the widest line, in scaled pixels with the fraction dropped.
int CBitFont::getTextWidth(const char* text) const {
    if (!text) {
        return 0;
    }
    float spacing = float(charSpacing) * scale;
    float widest = 0.0f, line = 0.0f;
    for (const char* p = text;; p += presentBytes(*this, p)) {
        if (*p == 0 || *p == '\n') {
            // Spacing was added for each character, but the last one has nothing after it. Widths
            // 10 and 8 with spacing 1 add up to 20, and the line measures 19.
            if (line > 0.0f) {
                line -= spacing;
            }
            widest = line > widest ? line : widest;
            line = 0.0f;
            if (*p == 0) {
                break;
            }
            continue;
        }
        line += spacing + getCharWidth(p);
    }
    return int(widest);
}

// Text on one line is as tall as its tallest glyph; once there is a line feed, the line metrics
// are used instead.
int CBitFont::getTextHeight(const char* text) const {
    if (!text) {
        return 0;
    }
    float height = 0.0f;
    for (const char* p = text; *p; p += presentBytes(*this, p)) {
        if (*p == '\n') {
            height = float(lineHeight);
            // One line height plus a full step per line feed: with height 12 and gap 2, "A\nB"
            // gives 12 + 14 = 26. Going byte by byte is fine here, as no byte inside a multi-byte
            // character equals a line feed.
            for (; *p; ++p) {
                if (*p == '\n') {
                    height += float(lineHeight + lineGap);
                }
            }
            break;
        }
        float h = float(getCharHeight(p));
        height = h > height ? h : height;
    }
    return int(height + 0.5f);
}

// Replaces the line metrics from the file with ones derived from baseSize: at scale 1 and base 12,
// the height is ceil(12.5) = 13 and the gap ceil(4.5) = 5. Loading overwrites both but keeps the
// scale, so set the scale after loading.
void CBitFont::setScale(float s) {
    scale = s;
    lineHeight = int(std::ceil(0.5f + s * baseSize));
    lineGap = int(std::ceil(0.5f + s * baseSize / 3.0f));
}

// Takes a size in pixels instead of a factor and adds no half pixel: size 24 on base 12 gives
// scale 2, line height 24 and gap 8. Negative sizes are treated as 0.
void CBitFont::setFontSize(float size) {
    if (size < 0.0f) {
        debugPrint("FONT: Negative size font.");
        size = 0.0f;
    }
    scale = size / baseSize;
    lineHeight = int(std::ceil(size));
    lineGap = int(std::ceil(size / 3.0f));
}

// ---- Fitting and wrapping --------------------------------------------------------------------

int CBitFont::fitText(const char* src, char* dst, int dstSize, int maxWidth, int flags, int* consumed) const {
    if (!src) {
        src = "";
    }
    const bool stopAtLineFeed = (flags & kFitStopAtLineFeed) != 0;
    auto skippable = [&](char c) { return isFitSpace(c) && !(stopAtLineFeed && c == '\n'); };
    int len = 0;
    if (dstSize > 0) {
        if (flags & kFitAppend) {
            len = int(strnlen(dst, size_t(dstSize - 1)));
        }
        dst[len] = 0;
    }
    const char* s = src;
    if (flags & kFitSkipLeadingSpace) {
        while (skippable(*s)) {
            ++s;
        }
    }
    // The last place the line may be broken, kept as a pair: where to resume in the source and how
    // long the output was there. Both must move together, or text is lost or repeated.
    const char* breakSrc = s;
    int breakLen = len;
    int result = 0;
    for (;;) {
        char c = *s;
        if (c == 0) {
            result = 0;
            break;
        }
        // These characters aren't copied, but the line may break after them.
        if (c == '\r' || (c == '\n' && !stopAtLineFeed)) {
            ++s;
            breakSrc = s;
            breakLen = len;
            continue;
        }
        if (c == '\n') {
            ++s; // the line feed ends this line and is used up with it
            result = 3;
            break;
        }
        result = 0;
        if (len >= dstSize - 1) {
            result = 1;
        } else {
            // The byte is written first and the whole line measured again, so text already there
            // in append mode counts towards the width, and the result agrees with getTextWidth. If
            // it doesn't fit, the terminator written below takes it out again.
            dst[len] = c;
            dst[len + 1] = 0;
            if (getTextWidth(dst) > maxWidth) {
                result = 2;
            }
        }
        if (result != 0) {
            // Overflowing on a space keeps the finished word before it. Otherwise the line goes
            // back to the last break, unless the flags allow cutting inside a word;
            // kFitCutLongWord allows it only while no break has left any output.
            if (isFitSpace(c) || (flags & kFitCutAtOverflow) || ((flags & kFitCutLongWord) && breakLen == 0)) {
                // The line ends before this character.
            } else {
                s = breakSrc;
                len = breakLen;
            }
            if (dstSize > 0) {
                dst[len] = 0;
            }
            break;
        }
        ++len;
        ++s;
        if (isFitSpace(c)) {
            breakSrc = s;
            breakLen = len;
        }
    }
    if (flags & kFitTrimTrailingSpace) {
        // In append mode this can also trim spaces that were in dst before the call.
        while (len > 0 && isFitSpace(dst[len - 1])) {
            --len;
        }
    }
    if (flags & kFitSkipFollowingSpace) {
        while (skippable(*s)) {
            ++s;
        }
    }
    if (dstSize > 0) {
        dst[len] = 0;
    }
    if (consumed) {
        *consumed = int(s - src);
    }
    return result;
}

// Lines lie lineSize bytes apart in dst, so with lineSize 64 the third starts at byte 128. The
// clearing up front makes unused lines empty strings. Text beyond lineCount lines is dropped.
int CBitFont::wrapText(const char* src, char* dst, int lineCount, int lineSize, int maxWidth) const {
    if (lineCount > 0 && lineSize > 0) {
        std::memset(dst, 0, size_t(lineCount) * size_t(lineSize));
    }
    if (!src) {
        return 0;
    }
    int lines = 0;
    for (int i = 0; i < lineCount; ++i) {
        int used = 0;
        char* line = dst + i * lineSize;
        int r = fitText(src, line, lineSize, maxWidth, 0x2F, &used);
        src += used;
        // The source ran out: the last line counts only if it holds text. A line that ended for
        // another reason counts even when empty.
        if (r == 0) {
            if (line[0] != 0) {
                ++lines;
            }
            break;
        }
        ++lines;
    }
    return lines;
}

// ---- Drawing ---------------------------------------------------------------------------------

int CBitFont::drawText(const char* text, int x, int y, unsigned colour, unsigned shadowColour) const {
    ProfileScope profile(profileTag_drawText);
    if (!text) {
        return 0;
    }
    // Bounded copy: over-long text is cut, never written past the buffer.
    char copy[kDrawTextBufferSize];
    int len = int(strnlen(text, kDrawTextBufferSize - 1));
    // The text was cut, so step back to the start of a character. If a three-byte one starts at
    // 1022, the byte at 1023 is a continuation byte and len drops to 1022, leaving that character
    // out whole.
    if (text[len] != 0) {
        while (len > 0 && (uint8_t(text[len]) & 0xC0) == 0x80) {
            --len; // do not split a character
        }
    }
    std::memcpy(copy, text, size_t(len));
    copy[len] = 0;
    if (!APImode) {
        return softwareText(copy, x, y);
    }
    // The shadow is queued first so that its quads come before the text's and end up beneath them.
    // A shadow colour of 0 means no shadow.
    if (shadowColour != 0) {
        queueText(copy, float(x + shadowOffsetX), float(y + shadowOffsetY), shadowColour);
    }
    return queueText(copy, float(x), float(y), colour);
}

int CBitFont::drawText(int x, int y, unsigned colour, unsigned shadowColour, const char* text) const {
    return drawText(text, x, y, colour, shadowColour);
}

// Returns the pen's advance on the last line, including the spacing after its final character, so
// it is not the same as getTextWidth.
int CBitFont::queueText(const char* text, float x, float y, unsigned colour) const {
    ProfileScope profile(profileTag_drawTextPolygon);
    // The global opacity scales only the alpha: 128 with an opacity of 128 gives 128 * 128 / 255 =
    // 64.
    unsigned alpha = ((colour >> 24) * unsigned(gOpacity)) / 255u;
    unsigned argb = (colour & 0x00FFFFFFu) | (alpha << 24);
    float spacing = float(charSpacing) * scale;
    float penX = x, penY = y;
    for (const char* p = text; *p; p += presentBytes(*this, p)) {
        if (*p == '\r') {
            continue;
        }
        if (*p == '\n') {
            penX = x;
            penY += float(lineHeight + lineGap);
            continue;
        }
        const SCharInfo* g = getCharInfo(p);
        if (*p == ' ') {
            penX += spacing + advanceOf(p, g);
            continue;
        }
        if (!g) {
            penX += spacing;
            continue;
        }
        // A batch is drawn with a single texture, so a glyph from another page first sends off
        // what is queued.
        if (queuedVertices > 0 && queuedPage != g->page) {
            flush();
        }
        // Makes room before writing: the flush comes as soon as four more vertices would reach the
        // limit, so the queue stays below it.
        if (queuedVertices + 4 >= kFontMaxQueuedVertices) {
            flush();
        }
        float left = penX, right = penX + scale * float(g->width);
        float top = penY + scale * float(g->yOffset), bottom = top + scale * float(g->height);
        SD3DTLVertex* v = vertexBuffer + queuedVertices;
        // Corners run clockwise from the top left, and the texture coordinates follow the same
        // order.
        v[0] = SD3DTLVertex{left, top, vertexZ, vertexRhw, argb, 0, g->uMin, g->vMin};
        v[1] = SD3DTLVertex{right, top, vertexZ, vertexRhw, argb, 0, g->uMax, g->vMin};
        v[2] = SD3DTLVertex{right, bottom, vertexZ, vertexRhw, argb, 0, g->uMax, g->vMax};
        v[3] = SD3DTLVertex{left, bottom, vertexZ, vertexRhw, argb, 0, g->uMin, g->vMax};
        queuedVertices += 4;
        queuedPage = g->page;
        penX += spacing + scale * float(g->width);
    }
    return int(penX - x);
}

// Without a back end there is no frame buffer to write into on this host: the text only
// advances the pen, in unscaled pixels.
int CBitFont::softwareText(const char* text, int x, int) const {
    int penX = x;
    for (const char* p = text; *p; p += presentBytes(*this, p)) {
        if (*p == '\r') {
            continue;
        }
        if (*p == '\n') {
            penX = x;
            continue;
        }
        const SCharInfo* g = getCharInfo(p);
        if (*p == ' ') {
            penX += charSpacing + (g ? g->width : spaceWidth);
        } else if (!g || g->width == 0 || g->height == 0) {
            penX += charSpacing;
        } else {
            penX += charSpacing + g->width;
        }
    }
    return penX - x;
}

// Draws the queued quads with blending on and fog off, then puts those states back so that later
// drawing doesn't inherit them. It is const because text is drawn through const fonts; an empty
// queue touches no render state.
void CBitFont::flush() const {
    ProfileScope profile(profileTag_flush);
    if (queuedVertices > 0) {
        CMini3D::setDefaultMaterialStates();
        selectTexture(queuedPage);
        int blend = CMini3D::blendFlag, poly = CMini3D::polyFlag, fog = CMini3D::fogFlag;
        EMultiTextureBlend mtb = CMini3D::mtb;
        CMini3D::blendFlag = 1;
        CMini3D::setPolyType(0);
        CMini3D::setFogEnable(0);
        CMini3D::setMultiTextureBlend(EMultiTextureBlend(0));
        CMini3D::disableClipping();
        CMini3D::quadList(kSD3DTLVertexDesc, vertexBuffer, queuedVertices);
        CMini3D::setMultiTextureBlend(mtb);
        CMini3D::blendFlag = blend;
        CMini3D::setPolyType(poly);
        CMini3D::setFogEnable(fog);
    }
    queuedVertices = 0;
}

// Fonts are drawn in list order, not in the order of the drawText calls, so where text in two
// fonts overlaps, the font listed later ends up on top.
void flushAllFonts() {
    ProfileScope profile(profileTag_flushAllFonts);
    for (int i = 0; i < gFontCount; ++i) {
        gFontList[i]->flush();
    }
}

// ---- Font cache ------------------------------------------------------------------------------

CBitFontCacheEntry::~CBitFontCacheEntry() = default;

// qsort passes pointers to the array's elements, which are pointers themselves, hence the double
// indirection. Nulls sort last, and names compare without regard to case.
int sortBitFontByName(const void* a, const void* b) {
    const CBitFontCacheEntry* x = *static_cast<const CBitFontCacheEntry* const*>(a);
    const CBitFontCacheEntry* y = *static_cast<const CBitFontCacheEntry* const*>(b);
    if (!x || !y) {
        return (x == nullptr) - (y == nullptr);
    }
    return strcasecmp(x->name, y->name);
}

void CFontCache::init() {
    initted = true;
}

// Entries still in use at shutdown are fatal. The flag is cleared last because removeUnused does
// nothing once it is false.
void CFontCache::kill() {
    if (!initted) {
        return;
    }
    removeUnused(true);
    if (cacheUsedCount > 0) {
        GTFO("%d font left in the fnt cache.  See debug output for more info.", cacheUsedCount);
    }
    initted = false;
}

// Deletes entries with no references and packs the rest to the front, so an entry's slot may
// change; take it from cacheIndex afterwards rather than keeping an old one.
void CFontCache::removeUnused(bool verbose) {
    if (!initted) {
        debugPrintf("CFontCache::removeUnused called, but we're not initialized.\n");
        return;
    }
    debugText(DEBUG_CHANNEL_FONT, "FONT: Removing unused fonts from the cache...\n");
    int kept = 0;
    for (int i = 0; i < kCacheSize; ++i) {
        CBitFontCacheEntry* e = cacheList[i];
        cacheList[i] = nullptr;
        if (!e) {
            continue;
        }
        if (e->refCount == 0) {
            delete e;
            continue;
        }
        // kept never passes i, so this writes only to slots already read and cleared.
        e->cacheIndex = kept;
        cacheList[kept++] = e;
    }
    cacheUsedCount = kept;
    if (kept == 0) {
        debugText(DEBUG_CHANNEL_FONT, "FONT: no fonts in use, cache is empty\n");
        return;
    }
    debugText(DEBUG_CHANNEL_FONT, "FONT: %d fonts still in use, left in cache\n", kept);
    if (verbose) {
        debugPrintIndent(1);
        for (int i = 0; i < kept; ++i) {
            debugPrintf("%s   (x %d)\n", cacheList[i]->name, cacheList[i]->refCount);
        }
        debugPrintIndent(-1);
    }
}

// Reports only entries that are in use; unreferenced ones waiting for removeUnused aren't in the
// count or the total.
void CFontCache::memoryUsageReport(COutStream& out, bool verbose) {
    CBitFontCacheEntry* used[kCacheSize];
    int count = 0;
    for (CBitFontCacheEntry* e : cacheList) {
        if (e && e->refCount > 0) {
            used[count++] = e;
        }
    }
    // Sorts a local copy, because reordering cacheList itself would make the stored cacheIndex
    // values wrong.
    std::qsort(used, size_t(count), sizeof used[0], sortBitFontByName);
    if (verbose) {
        out.printf("%-45s%10s%8s%8s\n", "font", "bytes", "parts", "frames");
        out.printf("%-45s%10s%8s%8s\n", "-----------", "-----", "-----", "------");
    }
    int total = 0;
    for (int i = 0; i < count; ++i) {
        int bytes = 668 + (used[i]->vertexBufferRaw ? kFontVertexBlockSize : 0) + 32 * int(used[i]->glyphCount);
        total += bytes;
        if (verbose) {
            out.printf("%-45s%10d\n", used[i]->name, bytes);
        }
    }
    if (verbose) {
        char label[64];
        std::snprintf(label, sizeof label, "TOTAL for %d fonts", count);
        out.printf("--------------\n");
        out.printf("%-45s%10d\n", label, total);
    } else {
        out.printf("%d fonts: %.1fK\n", count, double(total) / 1024.0);
    }
}
