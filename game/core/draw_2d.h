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
    eAnchorCentre = 34,
};

// Alignment of a quad to its position: 1 left/top edge, 2 right/bottom edge, 3 centre.
enum EHAlignment : int { eHAlignLeft = 1, eHAlignRight = 2, eHAlignCenter = 3 };
enum EVAlignment : int { eVAlignTop = 1, eVAlignBottom = 2, eVAlignCenter = 3 };

// A textured quad drawn at once: a negative width or height takes the texture's own; the
// rotation is in degrees; blend mode 1 with `blend`, else 0; clamp mode 3.
void DrawQuad(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
              EHAlignment hAlign, EVAlignment vAlign, float rotationDegrees, bool blend);

// An untextured rectangle from its left top corner, in one colour, clamp mode 3.
void DrawRect(float x, float y, float width, float height, unsigned colour, EPolyBlend blend);

// Tiles the texture along a strip from the left screen edge: whole tiles of its own width only
// (x does not move the strip); nothing without a texture.
void DrawWallpaper(textureStruct* texture, float x, float y, float width, float height);

// The colour with its alpha byte 255 x alpha, held to 0..255.
unsigned AlphaColor(float alpha, unsigned colour);

// The even-odd crossing test; a polygon without points contains nothing.
bool PointInPoly(float px, float py, const CVector2D* points, int count);

// Left <= px <= right and top <= py <= bottom.
bool PointInQuad(float px, float py, float left, float top, float right, float bottom);

// Draws the text at once at the font size: moved by the anchor (17 as given), eight copies in
// the shadow colour around it at the distance unless the shadow colour is 0, then the text;
// the font's size is put back and the font flushed.
void DrawUnlocalizedTextWithShadow(CBitFont* font, const char* text, float x, float y, unsigned colour,
                                   unsigned shadowColour, float size, EAnchorPoint anchor, int shadowDist);
// The same with the translated text and the font of a string id.
void DrawTextWithShadow(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                        EAnchorPoint anchor, int shadowDist);
// DrawTextWithShadow at the largest size that fits the width.
void DrawTextWithShadowToFit(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                             EAnchorPoint anchor, float maxWidth, int shadowDist);
// The largest of size, size - 1, size - 2, size - 3 (and half a step above the one found) at
// which the string's translated text is at most maxWidth wide; size - 4 when none; at least 2.5.
float getFontSizeToFitStringIntoWidth(int stringId, float size, float maxWidth);
