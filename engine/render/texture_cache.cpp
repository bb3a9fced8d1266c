// The texture cache's package entry points (see texture_cache.h): no cache exists yet, so no
// entry is ever found and nothing is loaded.
#include "engine/render/texture_cache.h"

void cacheOptimizedTexture(const char*, bool, CInStream&) {}

int textureCacheReferenceCount(const char*) {
    return 0;
}

void setTextureCacheReferenceCount(const char*, int) {}

int gTextureFrame = 0;

void initTextureHeap() {}
