// The back end's render targets, special textures, glow and colour-write entries.
#pragma once

extern bool forceZBufferOff; // depth test and write off while set (drawing into a render texture)
extern int glowStrength;     // 0..255

void APIDLLsetColorWriteEnable(int mask);
void APIDLLcreateSpecialTextures();
int APIDLLfreeSpecialTextures();
int APIDLLsetGlow(float strength);
int APIDLLbeginRenderToTexture(int renderTexture, int flags);
int APIDLLendRenderToTexture();
int APIDLLselectRenderTexture(int renderTexture, int stage);
// The blend mode is passed along by the front end but not read.
int APIDLLcopyBackBufferToRenderTexture(int renderTexture, int blend, float x0, float y0, float x1, float y1);
