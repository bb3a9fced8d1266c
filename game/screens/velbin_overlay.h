// The game overlay batch: the 2D images and texts game code wants on top of the frame, queued
// during the frame's update and render and drawn all at once by `CGame::render` after the scene
// and the engine's overlay (the loading screens draw it themselves). Drawing empties it, so
// what is queued shows for exactly one frame. Texts are drawn first and show over the images:
// the fonts hold their glyphs until the frame's font flush.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "engine/render/hud_poly.h"
#include "game/core/draw_2d.h"

#include <cstdint>

class CBitFont;

constexpr int kOverlayTextSize = 1024; // 1,023 bytes and the terminator

// One queued text.
struct SOverlayText {
    CBitFont* font; // not owned
    float x, y;     // top left after anchoring
    float size;     // 0 draws at the font's current size
    uint32_t colour;
    uint32_t colour2;                // handed to the font's draw call
    char text[kOverlayTextSize + 1]; // the 0.8 build keeps all of a 1,024-character text
};

class CVelbinOverlay {
  public:
    static constexpr int kReservedImages = 12;
    static constexpr int kReservedTexts = 6;

    CVelbinOverlay();

    // Empties both lists and reserves their slots (start-up).
    void init();
    // Destroys the queued images and frees both lists (shut-down); init makes them again.
    void kill();
    // Queues a copy of the quad; a width or height below 0 becomes the texture's own, in the
    // caller's quad as well. Returns its index in this frame's list.
    int addImage(CHUDPoly& quad);
    // Queues a raw text (cut to 1,023 bytes; in the 0.8 build one of more than 1,024 is replaced
    // by an error text), moved by the anchor (17 as given, unmeasured).
    void addUnlocalizedText(CBitFont* font, const char* text, float x, float y, unsigned colour, unsigned colour2,
                            float size, EAnchorPoint anchor);
    // Eight copies in the shadow colour around the text at the distance (unless the shadow
    // colour is 0), then the text.
    void addUnlocalizedTextWithShadow(CBitFont* font, const char* text, float x, float y, unsigned colour,
                                      unsigned shadowColour, float size, EAnchorPoint anchor, int distance);
    // The same with the translated text and font of a string id.
    void addText(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                 EAnchorPoint anchor, int distance);
    // Draws the texts, then the images, and empties both lists (their storage stays).
    void render();

    Array<CHUDPoly> mImages;
    Array<SOverlayText> mTexts;
};

extern CVelbinOverlay* gVelbinOverlay;
