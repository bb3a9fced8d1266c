// The back end's render targets, special textures, glow and colour-write entries.
#pragma once

// Render-target records in use: the requested render textures, then the save and copy
// textures; 0 without requests.
extern int renderTextureCount;

// The requested render textures the back end made, and its render cube maps (it makes none).
int renderTextureRequestCount();
int renderCubeMapCount();

void APIDLLsetColorWriteEnable(int mask);
void APIDLLcreateSpecialTextures();
int APIDLLfreeSpecialTextures();
int APIDLLsetGlow(float strength);
int APIDLLbeginRenderToTexture(int renderTexture, int flags);
int APIDLLendRenderToTexture();
int APIDLLselectRenderTexture(int renderTexture, int stage);
// The blend mode is passed along by the front end but not read.
int APIDLLcopyBackBufferToRenderTexture(int renderTexture, int blend, float x0, float y0, float x1, float y1);

// The quick-clear switch: while on, the display copy clears the frame and `APIDLLclear` does
// nothing (the console's own screens draw that way). `getQuickClear` is true only for 1.
void setQuickClear(int on);
bool getQuickClear();
// Re-programs the graphics processor after the home-button menu or a movie used it; true.
bool wiiReInit(bool firstTime);
