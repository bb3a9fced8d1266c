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
