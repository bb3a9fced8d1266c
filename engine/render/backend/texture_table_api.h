// The back end's texture table and texture stages as the function table reaches them.
#pragma once

#include <cstdint>

struct SAPITextureFormat;
struct SAPITexture;

int APIDLLallocateTexture(const SAPITextureFormat* format, bool noMemory);
int APIDLLregisterTexture(int textureSlot, void* texels);
int APIDLLunregisterTexture(int textureSlot);
int APIDLLuploadTexture(int textureSlot, const SAPITexture* source);
int APIDLLselectTexture(int textureSlot, int stage);
int APIDLLfreeTexture(int textureSlot);
int APIDLLsetTextureTransform(const float* matrix, int index);
int APIDLLresetTextureCache();
void APIDLLdisableTextureStage(int stage);
void APIDLLinvalidateTextureStage(int stage);
// A 16-colour palette; the second argument is not read.
void APIDLLsetClut(int entryCount, int unused, const uint32_t* colours);
// Texels used where they lie in memory; the first argument is not read.
void APIDLLsetMemoryTextureInPlace(int unused, void* texels, int width, int height);
