// CVolLite: a placeable shaft of light. A beam along the actor's +z axis drawn as additive
// camera-facing slices, a flare where it starts, optional dust drifting inside it and an
// optional dynamic spot light. Sizes and colours come from small numbered presets; script
// fades the shaft and stirs its dust; it can strobe and dim while the sky flashes lightning.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/environment/beam_effect.h"
#include "engine/render/texture_struct.h"

class CDisplayList;
class CDisplayListNode;
struct SDisplayListCallbackInfo;

class CVolLite : public CActor {
  public:
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static CEntity* CreateFunc();

    CVolLite();
    ~CVolLite() override;
    CEntityClassType* getClassType() const override;
    // Blocks written before version 5 say "addDust" (a bool) for what is now the dust type.
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    static void displayListCallback(SDisplayListCallbackInfo* info);

    // Script operations.
    void stirDust(float rampUpTime, float sustainTime, float rampDownTime);
    void fadeIn(float duration);
    void fadeOut(float duration);

    // Builds the shaft (and dust) beams from the presets.
    void init();
    void processFade(float dt);
    void processDust(float dt);
    // True while a strobe, lightning dimming, dynamic light, dust or fade needs processing.
    bool needsProcessing() const;
    bool dustActive() const;
    void addDynamicLight();
    // The light colour of the colour preset.
    unsigned lightColor() const;

    CBeamEffect shaftBeam;
    CBeamEffect dustBeam;
    float dustAngle[2] = {0.0f, 0.0f};
    float dustScroll[2] = {0.0f, 0.0f};
    int color = 8;
    int diameter = 0;
    int length = 0;
    int addDynamicLightFlag = 0;
    int type = 0; // 0 shaft and flare, 1 flare only, 2 shaft only
    int shaftThickness = 0;
    int shaftShape = 0;
    textureStruct squareTex;
    int dustType = 0; // 0 none, 1 always, 2 only while stirred
    float stirRampUp = 0.0f;
    float stirSustain = 0.0f;
    float stirRampDown = 0.0f;
    float stirTimer = 0.0f;
    textureStruct dustTex;
    int intensity = 0;
    bool fadeDuringLightning = false;
    int strobeState = 1; // on
    int strobeFlash = 0;
    float strobeTimer = 0.0f;
    float minOffTime = 0.05f;
    float maxOffTime = 0.15f;
    float minOnTime = 0.05f;
    float maxOnTime = 0.15f;
    int useCustomFlareColor = 0;
    int flareR = 0;
    int flareG = 0;
    int flareB = 0;
    unsigned baseAlpha = 0;
    float fadeDuration = 0.0f;
    float fadeTimer = 0.0f;
    int fadeMode = 0; // 0 none, 1 fading in, 2 fading out
};
