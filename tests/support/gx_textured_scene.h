// For texture tests: texture headers, and a small offscreen scene: the back end brought up, then
// GX programmed directly to draw screen-aligned quads that show texture map 0 unchanged, and EFB
// reads.
#pragma once

#include "engine/render/texture_format.h"

#include <cstdint>

// A texture header of that type and size (the other words zero).
SAPITextureFormat textureFormatOf(int type, int width, int height, int mipLevels = 0);

struct SRGBPixel {
    int r, g, b;
};

// Brings the back end up once (virtual time) and programs the textured-quad state: a 64 x 64
// viewport at the EFB's corner, pixel coordinates, no depth, no blending, map 0 replacing the
// colour. Clears the viewport to black.
void setUpTexturedScene();
// Clears the scene's 64 x 64 corner to black and its depth to the farthest.
void clearTexturedScene();
// A quad over pixels (x0, y0) to (x1, y1) with texture coordinates 0..1 across it.
void drawTexturedQuad(float x0, float y0, float x1, float y1);
SRGBPixel readEFBPixel(int x, int y);
// Clears the whole EFB to black and its depth to the farthest, leaving the scene state alone.
void clearWholeEFB();
