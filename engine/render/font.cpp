// Bitmap fonts and the font cache (see font.h).
#include "engine/render/font.h"

void CFontCache::init() {}
void CFontCache::kill() {}

// No font queues text yet, so there is nothing to draw.
void flushAllFonts() {}

void CFontCache::removeUnused(bool) {}
// ---- Placeholder bodies (see font.h) ----
CBitFont::~CBitFont() = default;
int CBitFont::getTextWidth(const char*) const {
    return 0;
}
int CBitFont::drawText(int, int, unsigned, unsigned, const char*) const {
    return 0;
}
int CBitFont::wrapText(const char*, char*, int, int, int) const {
    return 0;
}
// ---- End of placeholder ----
