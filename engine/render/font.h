// Bitmap fonts: glyph rectangles on up to eight texture pages, described by a ".fnt" text file
// under "data". A font measures, fits and wraps text and draws it as screen-space quads that it
// queues per page and submits in one list per flush; every loaded font is listed so that all
// queued text can be flushed at once. The font cache keeps reference-counted fonts by name;
// nothing in the engine or the game adds to it, so it only reports itself empty.
#pragma once

#include "engine/render/texture_struct.h"

#include <cstdint>

class CInStream;
class COutStream;
class CStrList;
class String;
struct SD3DTLVertex;

// One glyph, the same 32 bytes for every file version. The list is sorted by code bytes.
struct SCharInfo {
    uint8_t code[4]; // UTF-8 bytes, the rest 0
    uint16_t x, y;
    uint16_t width, height; // the width is also the advance
    uint16_t page;          // 0 to 7
    int16_t yOffset;        // of the glyph's top below the pen, unscaled
    float uMin, vMin, uMax, vMax;
};
static_assert(sizeof(SCharInfo) == 32, "glyph records are 32 bytes");

constexpr int kFontPageCount = 8;
constexpr int kFontListSize = 20;
constexpr int kFontVertexBlockSize = 32032;  // 1000 vertices and room to align to 32
constexpr int kFontMaxQueuedVertices = 1000; // a glyph that would reach this flushes first
constexpr int kMaxFontMetric = 1024;         // pixels: a metric beyond a whole page is damage
constexpr int kMinGlyphLine = 20;            // characters of the shortest version-3 glyph line

class CBitFont {
  public:
    CBitFont();
    virtual ~CBitFont();
    // Width of the widest line, scaled, truncated.
    virtual int getTextWidth(const char* text) const;
    // Height of the text block, scaled.
    virtual int getTextHeight(const char* text) const;

    void reset();
    void kill();
    // Any failure is a fatal stop (warnings printed first).
    bool loadFnt(const char* path);
    // Opens `path` under "data"; false with the reason in `error`.
    bool loadFnt(const char* path, String& error, CStrList& warnings);
    bool loadFnt(CInStream& in, const char* path, String& error, CStrList& warnings);
    // Makes the page textures resident and fills missing texture coordinates.
    void cache();
    void selectTexture(int page) const;

    // Queues the text with (x, y) the top-left of its first line; a non-zero shadow colour
    // queues a shadow copy first. Returns the pen advance of the last line.
    int drawText(const char* text, int x, int y, unsigned colour, unsigned shadowColour) const;
    int drawText(int x, int y, unsigned colour, unsigned shadowColour, const char* text) const;
    void flush() const;

    float getCharWidth(const char* p) const;
    int getCharHeight(const char* p) const;
    int getSpaceWidth() const;
    void setSpaceWidth(int w);
    int getCharBytes(const char* p) const;
    int getTextChars(const char* text) const;
    const SCharInfo* getCharInfo(const char* p) const;
    // Copies as much of src as fits maxWidth and dstSize - 1 bytes (flags below); 0 text ended,
    // 1 buffer full, 2 too wide, 3 line feed.
    int fitText(const char* src, char* dst, int dstSize, int maxWidth, int flags, int* consumed) const;
    // Lines of at most maxWidth into lineCount rows of lineSize bytes; the number of lines.
    int wrapText(const char* src, char* dst, int lineCount, int lineSize, int maxWidth) const;
    void setFontSize(float size);
    void setScale(float s);

    // fitText flags.
    static constexpr int kFitSkipLeadingSpace = 0x01;
    static constexpr int kFitTrimTrailingSpace = 0x02;
    static constexpr int kFitSkipFollowingSpace = 0x04;
    static constexpr int kFitStopAtLineFeed = 0x08;
    static constexpr int kFitCutAtOverflow = 0x10;
    static constexpr int kFitCutLongWord = 0x20;
    static constexpr int kFitAppend = 0x40;

    SCharInfo* glyphs;
    uint32_t glyphCount;
    textureStruct pages[kFontPageCount];
    void* vertexBufferRaw;
    SD3DTLVertex* vertexBuffer;
    mutable int32_t queuedVertices;
    mutable int32_t queuedPage;
    int32_t maxGlyphWidth, maxGlyphHeight;
    int32_t lineHeight;
    int32_t charSpacing;
    int32_t lineGap;
    int32_t shadowOffsetX, shadowOffsetY;
    int32_t reservedMetric;
    int32_t spaceWidth;
    int32_t useAlternateFont;
    class COSFont* alternateFont;
    float vertexZ, vertexRhw;
    float scale;
    float baseSize;
    int32_t rightToLeft;

  private:
    bool readVersion1(CInStream& in);
    bool readVersion2(CInStream& in, const char* path);
    bool readVersion3(CInStream& in, const char* path, String& error);
    void checkMetrics(const char* path, String& error) const;
    float advanceOf(const char* p, const SCharInfo* info) const; // scaled, without spacing
    int queueText(const char* text, float x, float y, unsigned colour) const;
    int softwareText(const char* text, int x, int y) const;
};

// A font of the cache: reference-counted and named.
class CBitFontCacheEntry : public CBitFont {
  public:
    ~CBitFontCacheEntry() override;

    int32_t cacheIndex = 0;
    int32_t refCount = 0;
    char name[64] = {};
};

class CFontCache {
  public:
    static constexpr int kCacheSize = 16;

    static void init();
    static void kill();
    static void removeUnused(bool verbose);
    static void memoryUsageReport(COutStream& out, bool verbose);

    static CBitFontCacheEntry* cacheList[kCacheSize];
    static int32_t cacheUsedCount;
    static bool initted;
};

// Case-insensitive name order, null entries last (qsort form over entry pointers).
int sortBitFontByName(const void* a, const void* b);

extern CBitFont* gFontList[kFontListSize];
extern int gFontCount;

// Draws the text queued in every loaded font now, before later drawing covers it.
void flushAllFonts();
