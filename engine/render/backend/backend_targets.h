// The back end's render targets, special textures, glow and colour-write entries.
#pragma once

#include "engine/render/backend/texture.h"

// Render-target records: the requested render textures (at most 4), then the frame-buffer save
// texture, then the frame-buffer copy texture. renderTextureCount is the number in use, 0
// without requests.
constexpr int kRenderTargetRecords = 6;
constexpr int kMaxRenderTextureRequests = 4;
extern CTexture renderTargetList[kRenderTargetRecords]; // the front end names its handles renderTextureList
extern int renderTextureCount;
extern void* renderTexturePoolPtr; // texels of every record; the copy texture lies over its start
extern int curRenderTextureSlot;   // the render texture being drawn into, -1 when none
extern int frameBufferSaveTextureSlot, frameBufferCopyTextureSlot; // -1 when none
extern bool forceZBufferOff;
extern int glowStrength; // 0 to 255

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
