// The back end's fixed table of texture records handed out by slot number, the texture stages
// that record which texture each engine stage wants (the render-state set-up loads them into the
// GPU's texture maps), the texture matrices, the material options, the ROM font sheet and a
// 16-colour palette with the texture that uses it in place.
#pragma once

#include "engine/render/backend/texture.h"
#include "platform/gx/gx.h"

#include <cstdint>

class CInStream;
class CMaterialGen2;
struct OSFontHeader;
struct SAPITexture;
struct SAPITextureFormat;

constexpr int kTextureSlots = 768;
constexpr int kTextureStages = 36;
constexpr int kTextureMaps = 8;
constexpr uint8_t kNoTextureMap = 255;

extern CTexture textureList[kTextureSlots];
extern uint8_t textureStageMapID[kTextureStages]; // texture map serving each stage, or 255
extern uint8_t clampModeS[kTextureStages];        // wrap modes per stage
extern uint8_t clampModeT[kTextureStages];
extern CTexture* desiredTexture[kTextureStages]; // selected per stage
extern CTexture* lastTexture[kTextureMaps];      // loaded last per texture map
extern float texMat2x4[3][2][4];
extern uint16_t temporaryTLUT[16][16];
extern GXTlutObj tlutObj[16];
extern int lastTLUT;
extern CTexture systemFontTexture;
extern CTexture memoryTexture;
// The software renderer's current texel, opacity and palette pointers: the cache reset clears
// them; this console draws only through the GPU, so nothing else sets them.
extern void* texture_base;
extern void* opacity_base;
extern void* texturePal;

// Whether the material uses its vertex colours (the other material options are the render-state
// set-up's, beside it).
extern bool materialUseVertexColor;

// The stage tables as the GPU set-up leaves them: the stage-to-map assignments, clamped
// wrapping, nothing selected or loaded.
void resetTextureStages();
// Clears every stage selection and map record that points at the texture.
void forgetTexture(const CTexture* texture);
// Releases all records (shut-down).
void releaseAllTextures();

int APIDLLallocateTexture(const SAPITextureFormat* format, bool noMemory);
int APIDLLregisterTexture(int slot, void* data);
int APIDLLunregisterTexture(int slot);
int APIDLLuploadTexture(int slot, const SAPITexture* source);
int APIDLLselectTexture(int slot, int stage);
int APIDLLfreeTexture(int slot);
int APIDLLresetTextureCache();
void APIDLLdisableTextureStage(int stage);
void APIDLLinvalidateTextureStage(int stage);
int APIDLLsetTextureTransform(const float* matrix, int index);
void APIDLLselectMaterial(const CMaterialGen2* material);
void selectSystemFont(void* sheetImage, OSFontHeader* font, GXTexMapID map);
void APIDLLsetClut(int entryCount, int reserved, const uint32_t* colours);
void APIDLLsetMemoryTextureInPlace(int reserved, void* texels, int width, int height);

// The data block of a texture of one of the six types stored in the GPU's own layout (11, 17,
// 18, 19, 42, 56): bytes in the file, palette first; its palette share in paletteBytes when
// asked. -1 for every other type.
int optimizedBlockBytes(const SAPITextureFormat& format, int* paletteBytes = nullptr);
// Reads the block of such a texture in one read and copies it into the slot unchanged. Other
// types return without reading; a short read is a fatal stop. skipBytes (a dropped first level)
// are passed over between the palette and the texels.
void loadOptimizedTextureGC(int slot, const SAPITexture* texture, CInStream& stream, int type, int skipBytes = 0);
