// The texture system: the table of texture-cache slots keyed by name, each slot's loader of the
// ".tex" files, start-up and shut-down, the caching-phase marker, the request table of special
// render textures and the failure hook.
#pragma once

#include "engine/render/texture_format.h"
#include "engine/render/texture_struct.h"

#include <cstdint>

class CInStream;
class CStrList;
class String;

constexpr int kTextureStageCount = 36;

// One slot of the texture cache. It begins with the texture as the back end's upload reads it.
struct STextureEntry {
    SAPITexture texture;         // format as loaded (after a first-level drop) and the software copies
    char name[kTextureNameSize]; // empty: the slot is free
    int32_t lastUsedFrame;       // gTextureFrame when last selected
    int32_t backEndTexture;      // back-end texture; for the special types their target number
    void* streamedData;          // streaming slot: the texels registered now, not owned
    int32_t referenceCount;
    int32_t cacheControl; // 0 static, 1 streaming (header only, texels attached later)
    int32_t mipSkipped;   // 1 when the loader dropped the first level

    // Reads one ".tex" stream into this slot. headerOnly stops after the header and the
    // back-end allocation. False, with the slot emptied, for another version, a truncated file
    // or a type this console does not load.
    bool loadOptimized(const char* textureName, CInStream& stream, bool headerOnly, bool fromPackage);
    void allocateHardware();
    // Hands the software copies to the back end and, unless streaming, frees them.
    void upload();
    void freeSoftware();
    // For the names of render textures, render cube maps and direct back-end textures: makes
    // the slot describe that texture and returns true.
    bool checkSpecialType(const char* textureName);
    // Puts the slot's texture on a stage through the back end (uploading it first if needed).
    void selectHardware(int stage);
    // Frees what the slot owns and zeroes it.
    void empty();
    // Render textures, cube maps and direct back-end textures belong to someone else.
    bool ownsBackEndTexture() const;
};

// The built-in textures and the render-target handles, cached again at every cache reset.
constexpr int kRenderTextureHandles = 32;
constexpr int kRenderCubeMapHandles = 16;
extern textureStruct whiteTexture, blackTexture, whiteCubeTexture, blackCubeTexture, flatBumpTexture;
extern textureStruct renderTextureList[kRenderTextureHandles];
extern textureStruct cubeMapList[kRenderCubeMapHandles];
extern int renderToTextureNumber; // the render texture being drawn into

extern STextureEntry* slotList;
extern int slotCountTotal;
extern int slotCountUsed;
// The slot selected on each texture stage, 0 = unknown.
extern int currentSlot[kTextureStageCount];
void clearCurrentSlots();

void initTexture(int count);
void killTexture();
// Empties every slot and resets the table and the back end's texture cache.
void freeAllTextures();
// An emptied slot with reference count 1: the next never-used one, else the first free one,
// else the one selected longest ago.
int findFreeSlot();
void doneCachingTextures(int done); // 1 ends a caching phase, 0 starts one

// Render-target textures requested for the frame, created together by createSpecialTextures.
struct SSpecialTextureRequests {
    static constexpr int kMaxRequests = 32;
    int mCount;
    int mWidth[kMaxRequests];
    int mHeight[kMaxRequests];
    int mWord[kMaxRequests]; // parallel word per request
    int mFurther[5];         // counts of cube maps, shadow maps and cube shadow maps

    void clear();
    // Appends a request; false when the table is full.
    bool request(int width, int height, int word);
};
extern SSpecialTextureRequests gSpecialTextures;

typedef int (*TextureFailHook)(textureStruct* texture, String& error, CStrList& warnings);
extern TextureFailHook gTextureFailHook;
