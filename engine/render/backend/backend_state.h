// The back end's blend, fog, depth, culling, clipping, lighting and alpha-test entries and its
// screen-space sprites.
#pragma once

#include "platform/gx/gx.h"

extern bool enableLighting;    // the lighting switch the next draw's channels follow
extern GXColor fogColor;       // R, G, B, A
extern GXBlendFactor srcBlend; // the source factor the next draw blends with
extern GXBlendFactor destBlend;
extern GXBlendMode blendMode; // the blend equation while blending is on
extern GXCompare zCompare;    // depth compare
extern int alphaCompare;      // alpha-test reference last set
extern bool enableFog;        // fog allowed
extern float fogMin, fogMax;  // linear fog range
extern bool fogModeChanged;   // fog must be sent again
extern bool clampModeChanged; // a stage's wrap mode changed
extern int multiTextureBlendMode;
extern float omniRadius;
extern float omniLightColorR, omniLightColorG, omniLightColorB; // 0..255
extern int omniLightScaleFactor; // 1: the omni colour was halved and the combiner doubles it

int APIDLLsetOpacity(float opacity);
int APIDLLenableCulling(int mode);
int APIDLLenableClipping(int clipBits);
int APIDLLsetTextureClamp(int clampBits, int stage);
int APIDLLsetFog(float r, float g, float b, float start, float end, float amount);
int APIDLLenableLighting(int on);
int APIDLLsetOmniLight(float radius, float r, float g, float b);
int APIDLLsetMultiTextureBlend(int mode);
int APIDLLsetAlphaRef(int reference);
int APIDLLsetSrcBlend(int factor);
int APIDLLsetDestBlend(int factor);
// Always -1: the compare is kept for the set-up but the caller is told nothing was done.
int APIDLLsetZCmpFunc(int function);
void APIDLLdrawSprite(const int source[4], const int screen[4], int flags);
// source and screen are (x, y, width, height): texels of the stage-0 texture (128 x 128 when
// there is none) to screen pixels. Flags: 1 mirror across, 2 mirror down, then one of 4 and 16
// (quarter turns) or 8 (half turn).
void APIDLLdrawSpriteFloat(const float source[4], const float screen[4], int flags);
