// CVolFog: a box filled with soft fog. Small textured quads (the pieces) scattered in the box
// face the camera, drift with a common velocity and wrap around inside the box, fading out
// near the faces they wrap through; they are drawn back to front in the transparent pass. The
// fog can fill in when first shown and be dissipated from script, after which it disables
// itself.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/render/texture_struct.h"

class CDisplayList;
class CMaterial;
struct SDisplayListCallbackInfo;

enum EVolFogType : int {
    eVolFogBillboard = 0,
    eVolFogPlanar = 1,
    eVolFogTypeMax = 2,
};

class CVolFog : public CActor {
  public:
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static CEntity* CreateFunc();

    CVolFog();
    ~CVolFog() override;
    CEntityClassType* getClassType() const override;
    int getMemorySizeInBytes() const override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    static void displayListCallback(SDisplayListCallbackInfo* info);

    // Script: empties the fog over the empty time, then disables it; nothing without one.
    void dissipateFog();
    // 0 invisible .. 1 full, from the fill or empty state.
    float fadeFactor() const;

    // Rotations of the pieces' textures: k × 2π/32.
    static float sinTable[32];
    static float cosTable[32];

    DynamicString materialName;
    CMaterial* material = nullptr; // nothing here loads it
    textureStruct fogTex;
    int type = eVolFogBillboard;
    CVector size{20.0f, 10.0f, 20.0f}; // x and z centred on the actor, y from 0 up
    int pieceCount = 50;
    float pieceSize = 10.0f; // half the side of a piece
    CVector pieceVelocity{0.0f, 0.0f, 0.0f};
    float maxOpacity = 0.05f;
    int rollingFog = 0;
    float fillTime = 0.0f;
    float emptyTime = 0.0f;
    unsigned rgb = 0x00FFFFFFu;
    bool useSubtractiveColor = false;
    float ambient = 0.0f;
    float fadeTimer = 0.0f;
    int fadeState = 1; // 0 filling, 1 full, 2 emptying
    Array<CVector> piecePositions;
    Array<int> pieceWords;
    CBoundingBox3D innerBox; // outside it pieces fade toward the faces
};

class VolFogGlobals {
  public:
    static void initClass();
};
