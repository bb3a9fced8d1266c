// The texture cache's free functions: the package path, reference counts for the package
// reader, the frame counter and the memory report. The slot table is in texture.h; the cache
// operations on handles are members of CMini3D.
#pragma once

class CInStream;
class COutStream;
class CStrList;
class String;
struct STextureEntry;
struct textureStruct;

// Loads an optimized texture from the rest of the stream into the cache slot of that name.
void cacheOptimizedTexture(const char* name, bool managed, CInStream& stream);
// The package chunk "1tex": the texture loaded into the cache without being referenced (the
// entry's reference count is what it was before).
bool packageHandler_1tex(int tag, const char* name, CInStream& stream, String& error);
// The reference count of the cache entry of that name; 0 when there is none.
int textureCacheReferenceCount(const char* name);
// Sets the reference count of the cache entry of that name, when there is one.
void setTextureCacheReferenceCount(const char* name, int count);
// The slot the handle names: its bound slot when that still holds the name, else the first
// slot of that name, which binds the handle and counts a reference. Null when none.
STextureEntry* findTextureSlot(textureStruct* handle);

// The cache's frame counter: the renderer adds one every frame; slots remember when they were
// last selected.
extern int gTextureFrame;
// Texture memory is managed elsewhere on other platforms; here there is nothing to set up.
void initTextureHeap();
// Every cached texture with its size; brief writes only the totals.
void textureMemoryUsageReport(COutStream& out, bool brief);
int sortTextureEntryPtrByName(const void* a, const void* b);
// The game's load-failure hook: reports only whether memory ran out; never a replacement.
int textureFailVelbinWii(textureStruct* handle, String& error, CStrList& messages);
