// The game's 2D drawing and text helpers that every screen, HUD panel and menu widget uses:
// quads through the engine's HUD polygon, outlined text through the bitmap fonts and the
// game's string table, and pointer hit tests. They hold no state. Screen coordinates are
// pixels of the 640 x 480 screen, origin top left.
#pragma once

#include "engine/render/hud_poly.h"

class CBitFont;
class CVector2D;
struct textureStruct;

// Where a text sits about its point: one horizontal and one vertical flag.
enum EAnchorPoint : unsigned {
    eAnchorLeft = 1,
    eAnchorHCenter = 2,
    eAnchorRight = 4,
    eAnchorTop = 16,
    eAnchorVCenter = 32,
    eAnchorBottom = 64,
    eAnchorTopLeft = 17,
    eAnchorTopCentre = 18,
    eAnchorTopRight = 20,
    eAnchorMiddleLeft = 33,
    eAnchorCentre = 34,
    eAnchorMiddleRight = 36,
    eAnchorBottomLeft = 65,
    eAnchorBottomCentre = 66,
    eAnchorBottomRight = 68,
};

// Alignment of a quad to its position: 1 left/top edge, 2 right/bottom edge, 3 centre.
enum EHAlignment : int { eHAlignLeft = 1, eHAlignRight = 2, eHAlignCenter = 3 };
enum EVAlignment : int { eVAlignTop = 1, eVAlignBottom = 2, eVAlignCenter = 3 };

// A textured quad drawn at once: a negative width or height takes the texture's own; the
// rotation is in degrees; blend mode 1 with `blend`, else 0; clamp mode 3.
void DrawQuad(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
              EHAlignment hAlign, EVAlignment vAlign, float rotationDegrees, bool blend);

// Many quads of one texture, each as DrawQuad would draw it, drawn as one list: each its own
// place, size, colour and turn.
struct SQuadOfMany {
    float x, y, width, height;
    unsigned colour;
    float rotationDegrees;
};
void DrawQuads(const textureStruct& texture, const SQuadOfMany* quads, int count, EHAlignment hAlign,
               EVAlignment vAlign, bool blend);
// DrawQuad with the blend mode given.
void DrawQuadWithOtherBlends(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
                             EHAlignment hAlign, EVAlignment vAlign, float rotationDegrees, EPolyBlend blend);
// Unrotated, with the texture coordinates given; blend mode 1.
void DrawQuadUV(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
                EHAlignment hAlign, EVAlignment vAlign, float uMin, float vMin, float uMax, float vMax);
// DrawQuad with the image mirrored left to right.
void DrawQuadMirror(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
                    EHAlignment hAlign, EVAlignment vAlign, float rotationDegrees, bool blend);
// A free four-corner shape: top-left, top-right, bottom-right, bottom-left.
void DrawPoly(const textureStruct& texture, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
              float y3, unsigned colour, EPolyBlend blend);
// Whole tiles of the texture along a strip from the left screen edge (`x` does not move it), as
// many as fit into `width`, each `height` high; the remainder narrower than a tile stays empty.
void DrawWallpaper(textureStruct* texture, float x, float y, float width, float height);
// The colour's red, green and blue with the alpha byte trunc(255 alpha), held to 0..255.
unsigned AlphaColor(float alpha, unsigned colour);

// An untextured rectangle from its left top corner, in one colour, clamp mode 3.
void DrawRect(float x, float y, float width, float height, unsigned colour, EPolyBlend blend);

// Left <= px <= right and top <= py <= bottom.
bool PointInQuad(float px, float py, float left, float top, float right, float bottom);
// Even-odd crossing test; an edge's upper y bound is open. No points contain nothing.
bool PointInPoly(float px, float py, const CVector2D* points, int count);
// The drawing window shrunk by the game's safe-area borders.
void getSafeFrameCoordinates(float& left, float& top, float& right, float& bottom);
// The number as text, grouped by threes with "," in English, plain otherwise; `out` holds it.
void addCommasToNumber(char* out, int value);

// Draws the text at once at the font size: moved by the anchor (17 as given), eight copies in
// the shadow colour around it at the distance unless the shadow colour is 0, then the text;
// the font's size is put back and the font flushed.
void DrawUnlocalizedTextWithShadow(CBitFont* font, const char* text, float x, float y, unsigned colour,
                                   unsigned shadowColour, float size, EAnchorPoint anchor, int shadowDist);
// The same with the translated text and the font of a string id.
void DrawTextWithShadow(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                        EAnchorPoint anchor, int shadowDist);
// The largest of size, size - 1, size - 2, size - 3 (and half a step above the one found) at
// which the string's translated text is at most maxWidth wide; size - 4 when none; at least 2.5.
float getFontSizeToFitStringIntoWidth(int stringId, float size, float maxWidth);
// DrawTextWithShadow at the size that fits the width.
void DrawTextWithShadowToFit(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                             EAnchorPoint anchor, float maxWidth, int shadowDist);
// The rectangle the string's text takes drawn at `pos` with `anchor`, measured at font size 6
// (the font keeps it), grown by `margin` on every side.
void getTextBoxCoordinates(float& left, float& top, float& right, float& bottom, unsigned stringId, EAnchorPoint anchor,
                           CVector2D pos, float margin);
