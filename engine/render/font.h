// Bitmap fonts and the font cache. Only the cache's start and stop exist yet; they do nothing
// until fonts are built.
#pragma once

class CFontCache {
  public:
    static void init();
    static void kill();
    static void removeUnused(bool list); // frees the fonts nothing uses
};

// Draws the text queued in every loaded font now, before later drawing covers it.
void flushAllFonts();

// ---- Placeholder: the least of CBitFont that its first users call; the bitmap font itself
// replaces this block. Nothing is drawn or measured yet.
class CBitFont {
  public:
    CBitFont() = default;
    virtual ~CBitFont();
    // Width of the widest line in pixels.
    virtual int getTextWidth(const char* text) const;
    void setScale(float s) { scale = s; }
    // Queues the text at (x, y); a non-zero shadow colour draws a drop shadow first.
    int drawText(int x, int y, unsigned colour, unsigned shadowColour, const char* text) const;
    // Breaks the text into at most lineCount lines of lineSize bytes; the number of lines.
    int wrapText(const char* src, char* dst, int lineCount, int lineSize, int maxWidth) const;

    int lineHeight = 0;
    float scale = 1.0f;
};
// ---- End of placeholder ----
