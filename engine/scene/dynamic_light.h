// Light records: CBasicLightInfo is the engine's one light (the level set's static lights, the
// display list's active lights and the moon, and the dynamic lights actors queue for one frame
// all build on it), with its derived light-space matrices, volume and bounds, its visibility
// tests, the render state it applies and the shared light texture slots. CDynamicLightQueue
// holds the lights actors add during a simulation step for the next picture.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"

class CActor;
class CClipVolume;
class CDisplayList;
class CStrList;
struct textureStruct;

enum ELightType : int {
    eLightSpot = 0,
    eLightOmni = 1,
    eLightDirectional = 2,
    eLightProjectedOmni = 3,
    eLightFakeSpot = 4,
};

class CBasicLightInfo {
  public:
    static constexpr int kNameSize = 32;
    static constexpr int kTextureSlots = 128;

    // Clears the three texture pointers only: callers call setDefaults themselves.
    CBasicLightInfo() : ownTexture(nullptr), falloffTexture(nullptr), goboTexture(nullptr) {}
    CBasicLightInfo(const CBasicLightInfo& other);
    CBasicLightInfo& operator=(const CBasicLightInfo& other);
    ~CBasicLightInfo() = default; // owners call freeMemory

    void setDefaults();
    void freeMemory();
    // fallOff, focalLength and aspect from size, then the derived matrices and bounds.
    void precomputeStuff();
    // size from fallOff, focalLength and aspect.
    void deriveSize();
    // Orientation from the matrix given, or from the angles when null; then matrices, half size
    // and world bounds.
    void computeWorldToLightMatrix(const CMatrix* orientation);
    void setRenderState();
    CVector getLightPos() const;
    void setMini3dCamera(CDisplayList& displayList);
    bool useCubeShadow() const;
    bool isVisible() const;
    bool isBoxVisible(const CBoundingBox3D& worldBox) const;
    float getScreenArea() const;
    // Up to 6 planes, q inside when q·normal <= distance; the number written.
    int getWorldSpaceClipPlanes(CVector* normals, float* distances) const;
    void getWorldSpaceClipVolume(CClipVolume* volume) const;

    void setFalloffTexture(const char* name);
    void setGoboTexture(const char* name);
    void setFalloffTexturePtr(const textureStruct* texture) { falloffTexture = texture; }
    void setGoboTexturePtr(const textureStruct* texture) { goboTexture = texture; }
    void setDefaultFalloffTexture();
    void setDefaultGoboTexture();

    static void getDefaultLightTextures(ELightType type, textureStruct** gobo, textureStruct** falloff);
    static bool cacheDefaultLightTextures(CStrList& errors, CStrList& warnings);
    static void resetTextureList();
    static textureStruct textureList[kTextureSlots];

    char name[kNameSize] = {};
    int lightType;
    CVector position;
    float innerFalloff; // full strength up to here (feet)
    float fallOff;      // faded to nothing here (feet)
    CVector size;       // width, height, depth of the volume
    unsigned int color; // 0x00RRGGBB
    float intensity;
    int lightSetFlag;
    int storedFlag; // kept with the level set's lights; nothing here reads it
    int lightActorFlag;
    int castActorShadows;
    int castSetShadows;
    int precomputed; // already in the level set's baked lighting
    CEulerAngles angles;
    float focalLength; // millimetres of a 36 mm wide frame
    float aspect;      // width over height
    float nearClip;
    int cheapShadow;
    CMatrix orientation; // columns right, up, forward
    CXForm worldToLight;
    float projection[16];
    CVector halfSize;
    CBoundingBox3D worldBounds;
    const void* ownerKey = nullptr;
    textureStruct* ownTexture;
    const textureStruct* falloffTexture;
    const textureStruct* goboTexture;
};

class CDynamicLightInfo : public CBasicLightInfo {
  public:
    CDynamicLightInfo() { setDefaults(); }
    CDynamicLightInfo(const CDynamicLightInfo& other) = default;
    CDynamicLightInfo& operator=(const CDynamicLightInfo& other) = default;
    ~CDynamicLightInfo() { freeMemory(); }

    void setDefaults();

    int blendMode = 2; // how the level set blends the light's pass: 0, 1 or 2
};

class CDynamicLightQueue {
  public:
    static constexpr int kCapacity = 256;

    void addDynamicLightNextFrame(const CDynamicLightInfo& light);
    // lights: 1 the set only, 2 actors only, anything else both.
    void addGlowNextFrame(const CVector* position, float radius, unsigned int colour, int lights, int castShadows,
                          int blend);
    void addSpotNextFrame(const CVector* position, const CEulerAngles* angles, float focalLength, float range,
                          unsigned int colour, textureStruct* gobo, int blend, bool flag);
    void addSpotNextFrame(const CVector* position, const CEulerAngles* angles, float focalLength, textureStruct* gobo,
                          int blend, CActor* actor);

    int mCount = 0;
    CDynamicLightInfo mLights[kCapacity];
};

extern CDynamicLightQueue* gDynamicLightQueue;

// A probe of the main character: a texture registered with the back end and two blocks of
// render-packet memory; only its release lives here.
class CDynamicLightProbe {
  public:
    ~CDynamicLightProbe();

    textureStruct* texture = nullptr;
    unsigned char* packetMemory[2] = {nullptr, nullptr};
};
