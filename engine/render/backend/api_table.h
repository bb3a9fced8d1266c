// The renderer's back-end function table. The front end never calls a back-end operation by
// name: it calls through these slots, one per operation, and skips a slot that is null (and,
// for most calls, any slot while APImode is 0). loadDLL fills the slots this console has; the
// others stay null for good. killAccelerator empties the table again.
#pragma once

#include <cstdint>

class String;
class CVertexDesc;
struct SAPITextureFormat;
struct SAPITexture;
struct SVertex;
struct SVertexBasis;
struct SBoneVertex;
struct SD3DLVertex;
struct SD3DTLVertex;
struct SInstanceFrame;

extern int APImode;           // non-zero while the back end is up and may be called
extern void* lastHwnd;        // the window last given to initAccelerator (none on the console)
extern int rendererVideoCard; // the card number handed to initCard
extern int bitsPerPixel;
extern int gWindowedMode;

// The slots, in table order; every fifth carries its index.
extern int (*pAPIDLLinit)(char* errorText); // 0
extern int (*pAPIDLLkill)();
extern int (*pAPIDLLinitCard)(int card, const int32_t description[5], char* errorText);
extern int (*pAPIDLLtoggle)();
extern int (*pAPIDLLfinishDMA)();
extern int (*pAPIDLLsetMotionBlur)(); // 5
extern int (*pAPIDLLbeginScene)();
extern int (*pAPIDLLendScene)();
extern int (*pAPIDLLlockFrame)();
extern int (*pAPIDLLunlockFrame)();
extern int (*pAPIDLLallocateTexture)(const SAPITextureFormat* format, bool noMemory); // 10
extern int (*pAPIDLLregisterTexture)(int textureSlot, void* texels);
extern int (*pAPIDLLunregisterTexture)(int textureSlot);
extern int (*pAPIDLLuploadTexture)(int textureSlot, const SAPITexture* source);
extern int (*pAPIDLLselectTexture)(int textureSlot, int stage);
extern int (*pAPIDLLfreeTexture)(int textureSlot); // 15
extern int (*pAPIDLLclear)(int flags, uint32_t argb);
extern void (*pAPIDLLsetViewport)(int x, int y, int width, int height);
extern void (*pAPIDLLsetProjection)(int mode, float xScale, float yScale, float zNear, float zFar);
extern int (*pAPIDLLsetOpacity)(float opacity);
extern void (*pAPIDLLsetColorWriteEnable)(int mask); // 20
extern int (*pAPIDLLsetConstantColor)(float a, float r, float g, float b);
extern int (*pAPIDLLsetAmbientLightColor)(float r, float g, float b);
extern int (*pAPIDLLsetLightColor)(int light, float r, float g, float b);
extern void (*pAPIDLLsetTransform)(const SInstanceFrame* frame);
extern int (*pAPIDLLsetTextureTransform)(const float* matrix, int index); // 25
extern int (*pAPIDLLpolyListV)(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                               int renderFlags);
extern int (*pAPIDLLpolyListBasis)(const SVertexBasis* vertices, int vertexCount, const uint16_t* indices,
                                   int triangleCount, int renderFlags);
extern int (*pAPIDLLpolyListBone)(const SBoneVertex* vertices, int vertexCount, const uint16_t* indices,
                                  int triangleCount, int renderFlags);
extern int (*pAPIDLLcreateDynamicMeshBasis)();
extern int (*pAPIDLLrenderDynamicMeshBasis)(); // 30
extern int (*pAPIDLLpolyListStencil)();
extern void (*pAPIDLLsetMatrixPalette)();
extern int (*pAPIDLLpolyListD3DL)(const SD3DLVertex* vertices, int vertexCount, const uint16_t* indices,
                                  int triangleCount, int renderFlags);
extern int (*pAPIDLLpolyListD3DTL)(const SD3DTLVertex* vertices, int vertexCount, const uint16_t* indices,
                                   int triangleCount, int renderFlags);
extern int (*pAPIDLLpolyList)(const CVertexDesc* desc, const void* vertices, int vertexCount, const uint16_t* indices,
                              int triangleCount, int renderFlags); // 35
extern int (*pAPIDLLquadList)(const CVertexDesc* desc, const void* vertices, int vertexCount, int renderFlags);
extern int (*pAPIDLLtriList)(const CVertexDesc* desc, const void* vertices, int vertexCount, int renderFlags);
extern int (*pAPIDLLdotListD3DL)();
extern int (*pAPIDLLdotListD3DTL)();
extern int (*pAPIDLLlineListD3DL)(const SD3DLVertex* vertices, int vertexCount, int renderFlags, bool strip); // 40
extern int (*pAPIDLLlineListD3DTL)();
extern int (*pAPIDLLresetTextureCache)();
extern void (*pAPIDLLcreateSpecialTextures)();
extern int (*pAPIDLLfreeSpecialTextures)();
extern int (*pAPIDLLenableCulling)(int mode); // 45
extern int (*pAPIDLLenableClipping)(int clipBits);
extern void (*pAPIDLLdisableTextureStage)(int stage);
extern void (*pAPIDLLinvalidateTextureStage)(int stage);
extern int (*pAPIDLLsetTextureClamp)(int clampBits, int stage);
extern int (*pAPIDLLsetFog)(float r, float g, float b, float start, float end, float amount); // 50
extern int (*pAPIDLLsetFillMode)(int mode);
extern int (*pAPIDLLenableLighting)(int on);
extern int (*pAPIDLLsetOmniLight)(float radius, float r, float g, float b);
extern int (*pAPIDLLsetGlow)(float strength);
extern int (*pAPIDLLdrawPixels)(); // 55
extern int (*pAPIDLLsetMultiTextureBlend)(int mode);
extern int (*pAPIDLLbeginCubeMapRender)();
extern int (*pAPIDLLendCubeMapRender)();
extern int (*pAPIDLLselectCubeTexture)();
extern int (*pAPIDLLbeginShadowMapRender)(); // 60
extern int (*pAPIDLLendShadowMapRender)();
extern int (*pAPIDLLselectShadowMapTexture)();
extern int (*pAPIDLLcopyDepthToTexture)();
extern int (*pAPIDLLselectDepthTexture)();
extern int (*pAPIDLLbeginShadowCubeRender)(); // 65
extern int (*pAPIDLLendShadowCubeRender)();
extern int (*pAPIDLLselectShadowCubeTexture)();
extern int (*pAPIDLLtransferDataToVolume)();
extern int (*pAPIDLLselectVolumeTexture)();
extern int (*pAPIDLLbeginRenderToTexture)(int renderTexture, int flags); // 70
extern int (*pAPIDLLendRenderToTexture)();
extern int (*pAPIDLLselectRenderTexture)(int renderTexture, int stage);
extern int (*pAPIDLLcopyBackBufferToRenderTexture)(int renderTexture, int blend, float x0, float y0, float x1,
                                                   float y1);
extern int (*pAPIDLLselectDynamicTexture)();
extern int (*pAPIDLLbeginUpdateDynamicTexture)(); // 75
extern int (*pAPIDLLendUpdateDynamicTexture)();
extern int (*pAPIDLLallocVertexBuffer)();
extern int (*pAPIDLLfreeVertexBuffer)();
extern void* (*pAPIDLLgetVertexBuffer)();
extern int (*pAPIDLLunregisterVertexBuffer)(); // 80
extern int (*pAPIDLLallocIndexBuffer)();
extern int (*pAPIDLLfreeIndexBuffer)();
extern void* (*pAPIDLLgetIndexBuffer)();
extern int (*pAPIDLLunregisterIndexBuffer)();
extern int (*pAPIDLLsetAlphaRef)(int reference); // 85
extern int (*pAPIDLLsetStencilEnable)();
extern int (*pAPIDLLsetStencilPass)();
extern int (*pAPIDLLsetStencilFunc)();
extern int (*pAPIDLLsetSrcBlend)(int factor);
extern int (*pAPIDLLsetDestBlend)(int factor); // 90
extern int (*pAPIDLLsetZCmpFunc)(int function);
extern int (*pAPIDLLsetMaxSpecularPower)(float power);
extern int (*pAPIDLLsetWaterConstants)();
extern int (*pAPIDLLsetDepthBias)();
extern int (*pAPIDLLsetShaderGPRAllocation)(int registers); // 95
extern int (*pAPIDLLsetShaderConstant)();
extern int (*pAPIDLLsetTextureFilterMode)();
extern void (*pAPIDLLdrawSprite)(const int source[4], const int screen[4], int flags);
extern void (*pAPIDLLdrawSpriteFloat)(const float source[4], const float screen[4], int flags);
extern void (*pAPIDLLsetClut)(int entryCount, int unused, const uint32_t* colours); // 100
extern void (*pAPIDLLsetMemoryTextureInPlace)(int unused, void* texels, int width, int height);
extern int (*pAPIDLLsetCustomClipPlaneEnable)();
extern int (*pAPIDLLsetCustomClipPlane)();

constexpr int kAPISlotCount = 104;

// Empties the texture cache and stores this console's operations in their slots; never fails.
bool loadDLL(String& error);
// Clears APImode and every slot.
void unloadDLL();
// Loads the table and brings the back end up; false with error set when the back end refuses.
bool initAccelerator(void* window, String& error);
// Shuts the back end down through its slot, then unloads the table.
void killAccelerator();

// A slot's name and whether it holds an operation, by table index.
const char* apiSlotName(int slot);
bool apiSlotIsSet(int slot);
