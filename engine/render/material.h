// Materials and the material cache. Only the cache's start, stop and chunk handler exist yet,
// doing nothing until materials are built, the material clock that animates them, and the part
// of a material that the graphics back end reads when it is selected.
#pragma once

#include "engine/render/texture_struct.h"

#include <cstdint>

class CInStream;
class CMaterial;
class CStrList;
class String;
enum EPlatform : int;

class CMaterialCache {
  public:
    static void init();
    static void kill();
    static void packageHandler__mat(int size, const char* name, CInStream& stream);
    // Caches the textures of the stock materials (none exist yet).
    static void cacheStockMaterials();

    // ---- Reached by models (stand-in until the cache proper lands) ----------------------------
    // A material reference inside a model stream: a NUL-terminated name padded to a multiple of
    // 4, or a zero word followed by a whole material body. The material comes back with one
    // reference added; named materials are not found yet (null).
    static CMaterial* loadBinary(CInStream& stream, int geometryTypes);
    static CMaterial* loadByName(const char* name, int geometryTypes);
    static void removeReference(CMaterial* material); // null is ignored
};

// A material's options that the back end's render-state set-up reads when it is selected.
class CMaterialGen2 {
  public:
    static constexpr int kFlagLightingOff = 0x1;
    static constexpr int kFlagFoliageLighting = 0x10000;
    static constexpr int kFlagVertexAlpha = 0x80000;
    static constexpr int kFlagVertexColor = 0x100000;
    static constexpr int kFlagTwoSided = 0x200000;

    virtual ~CMaterialGen2() = default;

    int flags = 0;
    float embossTexelOffset = 4.0f;
    int uvChannels = 0x29500; // texture-coordinate set of each texture layer

    // ---- Reached by models (stand-in until materials proper land) -----------------------------
    // Reads a material body (version 25) from the stream.
    void loadBinary(CInStream& stream);
    // Caches the first diffuse texture; false with its error when that fails.
    bool cache(String& error, CStrList& messages);
    // Makes the material current: its first diffuse texture on stage 0 and, when render contexts
    // allow it, its lighting and culling switches.
    void select();
    // select() for a material that is not opaque, else the black texture.
    void selectTransparent();

    char name[40] = {};
    int32_t transparency = 0; // 0 opaque, 1 alpha-tested, 8 blended by vertex alpha
    textureStruct diffuseMaps[3];
};

class CMaterial : public CMaterialGen2 {
  public:
    static float currentTime; // the material animation clock, seconds
};

class CMaterialCacheEntry : public CMaterial {
  public:
    int32_t cacheIndex = -1;
    int32_t referenceCount = 0;
};

// The material binary version models are built against.
int getCurrentCMaterialVersionBinary(EPlatform platform);
