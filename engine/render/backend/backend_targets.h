// The back end's render targets, special textures, glow and colour-write entries.
#pragma once

extern int curRenderTextureSlot; // the render texture being drawn into, -1 when none

void APIDLLsetColorWriteEnable(int mask);
void APIDLLcreateSpecialTextures();
int APIDLLfreeSpecialTextures();
int APIDLLsetGlow(float strength);
int APIDLLbeginRenderToTexture(int renderTexture, int flags);
int APIDLLendRenderToTexture();
int APIDLLselectRenderTexture(int renderTexture, int stage);
// The blend mode is passed along by the front end but not read.
int APIDLLcopyBackBufferToRenderTexture(int renderTexture, int blend, float x0, float y0, float x1, float y1);
