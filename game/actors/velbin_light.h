// VelbinLight: a light placed in a level. While on, it enters its light record in the light pool
// every processed frame; it may flicker by a pattern of 16 letters ("a" dark, "z" twice as
// bright), be switched by script, and show the "light_on" or "light_off" part of its fitting.
#pragma once

#include "engine/render/model_instance.h"
#include "engine/scene/dynamic_light.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinLight : public VelbinActor {
  public:
    static constexpr int kRefSize = 40;
    static constexpr int kFlickerLetters = 16;
    static constexpr float kScaleRate = 4.0f; // approach of the scale toward a letter's, per second

    VelbinLight();
    // Leaves the pool when it is in it.
    ~VelbinLight() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 22; }

    // The actor's set-up, the record filled from the actor (its two flags kept), the fitting
    // cached with its on and off parts, the letters lower-cased and the scale at the intensity.
    bool setup(String& error, CStrList& warnings) override;
    // While on and lighting anything: the scale follows the flicker, the record is refilled and
    // entered in the pool.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    // The placement, then the record's pose and derived values.
    void setPos(const CVector* position, const CMatrix* orientation) override;
    bool collideWithMe(CCollisionInfo&) override { return false; }
    void* getModelInstancePtr() override;
    void aboutToRemoveActor(CActor* actor) override;

    // On or off; the fitting shows the matching part.
    void activate(bool on);
    // The scale a flicker letter asks for: 2 × (its distance from "a", held to 0..25) / 25.
    static float letterScale(char letter);

    CBasicLightInfo lightInfo;
    uint32_t onRGB = 0x808080;
    float onIntensity = 1.0f;
    bool mFlickers = false;
    char mRefStr[kRefSize]; // shown to the level designer; nothing reads it
    char mFlicker[kFlickerLetters + 1];
    float mFlickerDur = 0.0f;
    bool isOn = true;
    CModelInstance modelInstance;
    int32_t mOnPart = -1;
    int32_t mOffPart = -1;
    bool mHasOnOffParts = false;
    float mFlickerTime = 0.0f;
    float mTargetScale = 0.0f;
    float mCurrentScale = 0.0f;
    float mScaleRate = kScaleRate;

    ENTITY_CLASS_MEMBERS();

  private:
    bool hasModel() const { return modelInstance.getModelName()[0] != '\0'; }
    void fillRecord();
    void showParts();
};

// The VelbinLight natives (argument blocks as the script machine passes them).
void VelbinLight_activate_proxy(void* block);
