// Bitmap fonts and the font cache (see font.h).
#include "engine/render/font.h"

void CFontCache::init() {}
void CFontCache::kill() {}

// No font queues text yet, so there is nothing to draw.
void flushAllFonts() {}

void CFontCache::removeUnused(bool) {}
