// What a rendering pass carries down to the drawing of meshes: the view's lighting switches
// (SRenderOptions), the pass with its lights and blend modes and the routines that draw mesh and
// bone-packet lists with their materials (SRenderContext), and the per-node choice of up to eight
// lights loaded into the renderer's light slots (SGen2SimpleLightContext).
#pragma once

#include "engine/render/render_enums.h"

#include <cstdint>

class CBasicLightInfo;
class CBonePacket;
class CDisplayList;
class CMaterial;
class CMesh;
class CVector;
class CXForm;
struct SDisplayListCallbackInfo;
struct SMorph;

enum ERenderMode : int32_t {};
enum ELightingMode : int32_t {};

// The render modes of a view's first pass: 0 and 3.
bool isFirstPass(ERenderMode mode);

// Bone-packet lists draw only while this is set.
extern bool gRenderBoneMeshes;

// The title's pool lights, after the lights a pass chose: they fill the renderer's light slots
// from slot on, and slot ends past the last one placed. The game object defines it, through the
// title's hooks (engine/game/game_render.cpp).
void addPoolLights(char& slot);

struct SRenderOptions {
    ELightingMode lightingMode;
    bool fullBright;
    bool lightingModeZero;
    bool dynamicLights;
    bool probeAmbient;
    int32_t lightingPath;
    bool buildLightList;
    bool usePortalVisibility;
    bool reservedSwitch;
    bool halfOpacity;
    int32_t setDrawVariant;
    int32_t reservedCount;
    float reservedScale;
    int32_t reservedLevel;
    bool setDrawFlag;
    bool reservedFlagA;
    bool reservedFlagB;

    void setDefaults();
    // Modes 0, 1, 2 and 5 are kept; 4 and 3 and every other value become 0.
    void setLightingMode(ELightingMode mode);
    // 0: no shadow for the light. (Defined with the light choice, in
    // engine/level/light_selection.cpp.)
    int getLightShadowMethod(const CBasicLightInfo* light) const;
};

struct SRenderContext {
    ERenderMode mode;
    CBasicLightInfo* light;
    int32_t sceneValue;
    CBasicLightInfo* sunLight;
    EMultiTextureBlend setBlend[6]; // three pairs: without sun, with sun
    EMultiTextureBlend extraBlend[2];
    EMultiTextureBlend defaultBlend;
    SRenderOptions options;

    void reset();
    void setRenderOptions(const SRenderOptions& o);
    void determineMultiTextureBlendModes();
    void applyBasicLightingState() const;
    // Mesh i with material i; transforms null or one per mesh.
    void renderMesh(CMesh** meshes, CMaterial** materials, int count, const CXForm* transforms) const;
    void renderBoneMesh(CBonePacket** packets, CMaterial** materials, int count) const;
    void renderBoneMeshMorph(CBonePacket* packet, CMaterial* material, const SMorph* morph) const;

  private:
    void renderBoneMeshCommon(CBonePacket** packets, CMaterial** materials, int count) const;
};

struct SGen2SimpleLightContext {
    static constexpr int kMaxLights = 8;

    int8_t count; // -2 leave the lights, -1 lighting off, else the listed lights
    uint8_t priority[kMaxLights];
    float ambient[3];
    CBasicLightInfo* lights[kMaxLights];

    // The index the light went to, or -1 when it was not taken.
    int insert(CBasicLightInfo* light, uint8_t priority, bool atFront);
    // The choice of lights reads the level's rooms, probes and lights and the dynamic lights, so
    // it is defined with the level (engine/level/light_selection.cpp).
    void setup(const CVector& pos, float radius, int room, CDisplayList& list, bool forSetGeometry, bool forShadow);
    void setupForNode(SDisplayListCallbackInfo& info);
    void setupForShadowNode(SDisplayListCallbackInfo& info);
    // Loads the list into the renderer's lights; extraLight adds the fixed fill light. The list
    // stays as it is (the pool's lights follow it in the slots only), so a kept context may be
    // applied again and again.
    void setRenderState(const CVector& pos, bool extraLight);

    // The strength, 0 to 1, of a light at a sphere; false when the light does not reach it.
    static bool attenuation(const CBasicLightInfo& light, const CVector& pos, float radius, float* out);
};
