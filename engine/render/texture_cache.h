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
