// CLiteBulb: a placed light. It owns one dynamic light description and hands a copy to the
// dynamic light queue every frame, so the light lives exactly one picture. Around that: an
// optional model whose "light_on" and "light_off" parts show the switch, a switch scripts
// reach, a random flicker between an on and an off colour (hard or cross-faded), a gobo played
// from up to 32 frames, a link to the sky's lightning, and a swing in which up to ten other
// actors move and tilt the bulb like a lamp hanging from a pivot.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/entity_handle.h"
#include "engine/ground/math/vector.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture_struct.h"
#include "engine/scene/dynamic_light.h"

#include <cstdint>

class CLiteBulb : public CActor {
  public:
    static constexpr int kMaxGobos = 32;
    static constexpr int kMaxInfluences = 10;

    CLiteBulb();
    ~CLiteBulb() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool writeText(CWriter& writer, String& error) override;
    // "goboCount", "goboList_%d" below the count read so far, and the light's fall-off, focal
    // length, near clip and type under their "lightInfo." names; the rest go to the base.
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override; // the bulb itself is never hit
    void* getModelInstancePtr() override;

    // Script operations.
    void activate(bool on);
    void activateFlicker(bool on) { useFlicker = on; }
    // The light's colour, intensity, gobo and fall-off textures from the switch, the flicker
    // phase and the gobo position.
    void updateLightInfo();
    bool hasModel() const { return modelInstance.getModelName()[0] != 0; }

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    CDynamicLightInfo lightInfo;
    textureStruct falloffTex;
    uint32_t onRGB; // ARGB
    float onIntensity;
    bool isOn;
    int goboCount; // frames in use, 0 to 32
    textureStruct goboList[kMaxGobos];
    float goboFPS;
    bool connectToLightning;
    bool turnOffDuringLightning;
    float goboTime; // 0 <= goboTime < goboCount
    CModelInstance modelInstance;
    int collisionFlag;
    int groundType; // carried and saved only
    int onPart, offPart;
    bool hasSwitchParts;
    bool useFlicker;
    uint32_t offRGB;
    float offIntensity;
    bool interpolateFlicker;
    float minFlickerOnTime, maxFlickerOnTime;
    float minFlickerOffTime, maxFlickerOffTime;
    bool flickerOn;
    float flickerPeriod; // seconds of the current phase
    float flickerTimer;  // seconds left in it
    float heightOffset;  // pivot above the influences' rest centre; 0 or less: no tilt
    float deltaMultiplier;
    CEntityHandle<CActor> hActor[kMaxInfluences];
    int influenceCount;
    CActor* influences[kMaxInfluences];
    CVector influenceCentre;
    CEulerAngles baseAngles;

  private:
    // "light_on" shown and "light_off" hidden for on, the reverse for off.
    void showSwitchParts(bool on);
    void copyPoseToLight();
};

void CLiteBulb_activate_proxy(void* block);
void CLiteBulb_activateFlicker_proxy(void* block);
