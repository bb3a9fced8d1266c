// The game overlay batch (see velbin_overlay.h).
#include "game/screens/velbin_overlay.h"

#include "engine/ground/os/revision.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "game/ui/hud_text.h"
#include "game/ui/language_str_map.h"
#include "game/ui/saved_font_state.h"

#include <cstring>

namespace {
// Gathers texts and images during a frame and draws them together in render(), all texts first and
// the images over them. Every text request ends in addUnlocalizedText(), which copies the
// characters and settles the top left corner at once, so render() needs no anchors. The batch is
// emptied after drawing, so whatever should stay on screen must be queued again for each render().
// The rest of the game reaches the one instance through gVelbinOverlay.
CVelbinOverlay theVelbinOverlay;
constexpr int kArrayMax = 2147483647;
} // namespace

CVelbinOverlay* gVelbinOverlay = &theVelbinOverlay;

CVelbinOverlay::CVelbinOverlay() : mImages(kReservedImages, 0, kArrayMax), mTexts(kReservedTexts, 0, kArrayMax) {}

void CVelbinOverlay::init() {
    mImages.n(0);
    mTexts.n(0);
    mImages.allocate(kReservedImages);
    mTexts.allocate(kReservedTexts);
}

void CVelbinOverlay::kill() {
    mImages.freeMemory();
    mTexts.freeMemory();
}

int CVelbinOverlay::addImage(CHUDPoly& quad) {
    // A negative side means the texture's own size, and each side is settled separately: width -1
    // and height 20 with a 64 by 32 texture give 64 by 20. Without a texture the negative side
    // becomes 0. The caller's quad is changed too.
    if (quad.width < 0.0f || quad.height < 0.0f) {
        int w = 0, h = 0;
        if (quad.texture) {
            CMini3D::getTextureWH(quad.texture, w, h);
        }
        quad.width = quad.width < 0.0f ? float(w) : quad.width;
        quad.height = quad.height < 0.0f ? float(h) : quad.height;
    }
    return mImages.add(quad);
}

void CVelbinOverlay::addUnlocalizedText(CBitFont* font, const char* text, float x, float y, unsigned colour,
                                        unsigned colour2, float size, EAnchorPoint anchor) {
    // Texts without a font are dropped here, because render() uses the record's font without a
    // test.
    if (!font) {
        return;
    }
    SOverlayText& record = mTexts.add();
    if (!text) {
        text = "";
    }
    if (isEarlyRevision() && strnlen(text, kOverlayTextSize + 1) > size_t(kOverlayTextSize)) {
        text = "! ERROR: String larger than buffer !";
    }
    // Outside the early revision a long text is cut to leave room for the terminator; in the early
    // one it has already been replaced by the message above.
    const size_t n = strnlen(text, isEarlyRevision() ? kOverlayTextSize : kOverlayTextSize - 1);
    std::memcpy(record.text, text, n);
    record.text[n] = 0;
    if (anchor != eAnchorTopLeft) {
        SavedFontState saved(font);
        // Size 0 means the font's current size, here and in render(), so the text is measured as
        // it will be drawn.
        if (size != 0.0f) {
            font->setFontSize(size);
        }
        const float w = float(font->getTextWidth(record.text));
        const float h = float(font->maxGlyphHeight) * font->scale;
        // Left is tested first, then right, then centre, and x stays put if none is set. A text
        // 100 by 20 centred on (320, 240) starts at (270, 230).
        if (!(anchor & eAnchorLeft)) {
            x -= (anchor & eAnchorRight) ? w : (anchor & eAnchorHCenter) ? w / 2.0f : 0.0f;
        }
        if (!(anchor & eAnchorTop)) {
            y -= (anchor & eAnchorBottom) ? h : (anchor & eAnchorVCenter) ? h / 2.0f : 0.0f;
        }
    }
    record.font = font;
    record.x = x;
    record.y = y;
    record.size = size;
    record.colour = colour;
    record.colour2 = colour2;
}

void CVelbinOverlay::addUnlocalizedTextWithShadow(CBitFont* font, const char* text, float x, float y, unsigned colour,
                                                  unsigned shadowColour, float size, EAnchorPoint anchor,
                                                  int distance) {
    // A shadow colour of 0 means no shadow. Otherwise eight copies are queued before the text
    // itself, so that it is drawn on top of them; one call then takes nine records.
    if (shadowColour != 0) {
        const float d = float(distance);
        // Right, lower right, below, lower left, left, upper left, above, upper right.
        const float offsets[8][2] = {{d, 0}, {d, d}, {0, d}, {-d, d}, {-d, 0}, {-d, -d}, {0, -d}, {d, -d}};
        for (const auto& o : offsets) {
            addUnlocalizedText(font, text, x + o[0], y + o[1], shadowColour, 0, size, anchor);
        }
    }
    addUnlocalizedText(font, text, x, y, colour, 0, size, anchor);
}

void CVelbinOverlay::addText(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                             EAnchorPoint anchor, int distance) {
    // The translated text has to live only until the call below returns, since the records hold
    // their own copies.
    FastString text = Velbin::Text.translateSIDToLocalizedKAVString(stringId);
    addUnlocalizedTextWithShadow(Velbin::Text.getFont(stringId), text, x, y, colour, shadowColour, size, anchor,
                                 distance);
}

void CVelbinOverlay::render() {
    for (int i = 0; i < mTexts.mCount; ++i) {
        const SOverlayText& t = mTexts[i];
        if (t.size == 0.0f) {
            // The casts cut the fraction: x 10.9 is drawn at 10.
            t.font->drawText(t.text, int(t.x), int(t.y), t.colour, t.colour2);
            continue;
        }
        SavedFontState saved(t.font);
        t.font->setFontSize(t.size);
        t.font->drawText(t.text, int(t.x), int(t.y), t.colour, t.colour2);
    }
    for (int i = 0; i < mImages.mCount; ++i) {
        CHUDPoly& quad = mImages[i];
        if (quad.texture) {
            CMini3D::cacheTextureUngracefully(quad.texture);
            if (!CMini3D::isTextureLoaded(quad.texture)) {
                continue; // the warning is printed; selecting it would be a fatal stop
            }
        }
        quad.draw(ePolyBlendAlpha, EClampMode(3));
    }
    // Emptied only once both loops are done; a second render() with nothing queued in between
    // draws nothing.
    mTexts.n(0);
    mImages.n(0);
}

void queueOverlayTextWithShadow(CBitFont* font, const char* text, float x, float y, unsigned colour,
                                unsigned shadowColour, float size, EAnchorPoint anchor, int distance) {
    gVelbinOverlay->addUnlocalizedTextWithShadow(font, text, x, y, colour, shadowColour, size, anchor, distance);
}
