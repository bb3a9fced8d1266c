// Materials and the material cache. A material says how a surface is drawn: up to nine textures
// on fixed texture stages (and a tenth), a transparency kind, clamping, lighting and culling
// flags, specular and emboss parameters and an animated texture transform. Materials come from
// ".mtb" files in "materials", from model streams and from package chunks "_mat"; all live in
// one cache of 1,024 reference-counted entries keyed by name, beside five stock materials that
// are never released.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/render/texture_struct.h"
#include "engine/render/waveform.h"

#include <cstdint>

class CInStream;
class CStrList;
class CMaterialGen2;
class CMaterialGen3;

constexpr int kMaterialNameSize = 40; // 39 characters and the terminator
constexpr int kMaterialVersion = 25;
constexpr int kMaterialTextureSlots = 9;
constexpr int kMaterialCacheSize = 1024;
constexpr int kStockMaterials = 5;
constexpr int kStockMaterialCount = -999; // the reference count of a stock material: never counted
constexpr int kAllGeometryTypes = 63;

class CMaterialBase {
  public:
    virtual ~CMaterialBase() = default;
    virtual CMaterialGen2* getAsMaterialGen2() { return nullptr; }
    virtual CMaterialGen3* getAsMaterialGen3() { return nullptr; }
    virtual FastString getDisplayName() const = 0;
};

class CMaterialGen2 : public CMaterialBase {
  public:
    enum : int32_t {
        kFlagLightingOff = 0x1,
        kFlagKeepTransparency = 0x80,
        kFlagFoliageLighting = 0x10000,
        kFlagVertexAlpha = 0x80000,
        kFlagVertexColor = 0x100000,
        kFlagTwoSided = 0x200000,
    };

    int32_t ready = 0;                         // 0: the material cannot be selected
    int32_t geometryTypes = kAllGeometryTypes; // geometry types the material supports
    int32_t flags = 0;
    int32_t fifthWord = 0;
    char name[kMaterialNameSize] = {}; // empty for materials embedded in models
    int32_t transparency = 0;          // 0 opaque, 1 alpha-tested, 8 blended by vertex alpha
    textureStruct diffuseMap[3];
    textureStruct specularMap[3];
    textureStruct bumpMap[3]; // layer 2 is kept but never cached or selected
    textureStruct tenthMap;
    float maxSpecularPower = 128.0f;
    float embossTexelOffset = 4.0f;
    int32_t uvChannels = 0x29500; // texture-coordinate set of each texture layer
    int32_t clampMode = 0;        // clamp bits for every selected stage
    C2DTransform transform;

    CMaterialGen2* getAsMaterialGen2() override { return this; }
    FastString getDisplayName() const override;

    void setDefaults();
    // Reads the ".mtb" layout from the version word on. A wrong version is a fatal stop; false
    // when the stream ends before the material does.
    bool loadBinary(CInStream& stream);
    // Caches the used texture slots and settles the transparency; false with the error of the
    // first texture that fails.
    bool cache(String& error, CStrList& messages);
    void cacheUngracefully(); // failure is a fatal stop
    void select();
    // select() for a material with transparency, else the stock black material.
    void selectTransparent();
    // False when the material switches lighting off.
    bool reflectsLight() const { return (flags & kFlagLightingOff) == 0; }
    // Named materials compare by name (ignoring case), unnamed ones by every parameter.
    bool operator==(const CMaterialGen2& other) const;

    // The texture of slot 0..8 in the order caching and selection visit them, with the stage it
    // goes to and whether its switch lets it be used now.
    textureStruct* slotTexture(int slot);
    static int slotStage(int slot);
    bool isSlotUsed(int slot) const;
};

class CMaterial : public CMaterialGen2 {
  public:
    // Opens name + ".mtb" in "materials"; false with "Can't open '%s\\%s'" when it is missing,
    // or "Can't read '%s\\%s'" when it ends early.
    bool load(const char* name, String& error);

    static float currentTime; // the material animation clock, seconds of game time
};

class CMaterialCacheEntry : public CMaterial {
  public:
    int32_t cacheIndex = 0;     // position in the cache list
    int32_t referenceCount = 0; // kStockMaterialCount for stock materials
};

class CMaterialCache {
  public:
    static void init();
    static void kill();
    static void removeUnused(bool verbose);
    static void cacheStockMaterials();

    // Finds or loads a material supporting the geometry types and adds a reference; null with
    // the error on failure. The char form cuts the text to the buffer's size.
    static CMaterial* loadByName(const char* name, int geometryTypes, String& error);
    static CMaterial* loadByName(const char* name, int geometryTypes, char* error, int errorSize);
    template <int N> static CMaterial* loadByName(const char* name, int geometryTypes, char (&error)[N]) {
        return loadByName(name, geometryTypes, error, N);
    }
    // A material reference in a model stream: a padded name, or a zero word and a ".mtb" body.
    // One reference is added. Null when an embedded body ends early; a named material that
    // cannot be loaded is a fatal stop.
    static CMaterial* loadBinary(CInStream& stream, int geometryTypes);
    static void addReference(CMaterial* material);
    static void removeReference(CMaterial* material);
    // The handler of package chunks "_mat": loads the material unreferenced unless one of its
    // name is cached.
    static bool packageHandler__mat(int tag, const char* path, CInStream& stream, String& error);

    static CMaterial* getStockMaterial(int index); // 0 white diffuse ... 4 texture diffuse
    static int getUsedCount();
    static CMaterialCacheEntry* getEntry(int index); // 0 .. used count - 1
    // Checks that the first used-count entries exist and know their positions; the rest are
    // empty.
    static bool validate();

    static bool materialCacheInitted;
};

// The material maps the developer can switch off as tweak variables ("Rendering"): 0 or 1.
extern int gDiffuseMapFlag;
extern int gSpecMapFlag;
extern int gBumpMapFlag;

enum EPlatform : int;
// 25 on every platform.
int getCurrentCMaterialVersionBinary(EPlatform platform);

// The game's release of a material's textures before the material is deleted (defined by the
// game, beside its texture policy).
// True always.
bool ReleaseMaterialTexturesProperly(CMaterial& material);
