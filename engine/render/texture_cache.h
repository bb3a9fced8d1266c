// The texture cache's side of package loading. The texture system is not built yet: these
// entry points exist so that the package reader can hand texture chunks on, and do nothing.
#pragma once

class CInStream;

// Loads an optimized texture from the rest of the stream into the cache slot of that name.
void cacheOptimizedTexture(const char* name, bool managed, CInStream& stream);
// The reference count of the cache entry of that name; 0 when there is none.
int textureCacheReferenceCount(const char* name);
// Sets the reference count of the cache entry of that name, when there is one.
void setTextureCacheReferenceCount(const char* name, int count);

// The cache's frame counter: the renderer adds one every frame; slots remember when they were
// last selected.
extern int gTextureFrame;
// Texture memory is managed elsewhere on other platforms; here there is nothing to set up.
void initTextureHeap();
