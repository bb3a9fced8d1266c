// VelbinSwitch: a two-position switch placed in tower levels, a fixed base and a blade that swings
// between an off and an on angle. A player flips it by pointing at it and releasing the action
// control; another actor (the robot) may ask it to switch on. Each flip calls the level's script
// function for that direction; while the switch is on and on screen a shrinking reticle marks it,
// and while a pointer rests on it the tower refuses hammer throws for that frame.
#pragma once

#include "engine/actors/eventobj.h"
#include "engine/ground/math/quat.h"
#include "engine/render/model_instance.h"
#include "game/core/velbin_actor.h"
#include "game/screens/targeting_reticle.h"

#include <cstdint>

class VelbinSwitch : public VelbinActor {
  public:
    static constexpr float kBladeDegreesPerSecond = 65.0f;
    static constexpr float kPointerRadiusScale = 1.4f;
    // The level whose name has this string id never shows the reticle.
    static constexpr int kNoReticleLevelNameId = 113;

    VelbinSwitch();
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 1; }

    // Both script events bound (a missing function fails it), the actor's set-up, the models
    // cached (failures ignored) and the base's box taken, the reticle restarted big.
    bool setup(String& error, CStrList& warnings) override;
    // Reticle, blade, pointers and clicks; at most one flip a frame.
    void process(float dt) override;
    void prepareRender(bool reset) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    void aboutToRemoveActor(CActor*) override {}
    void doEvent(const VelbinEvent&) override {}
    bool allowEvent(const VelbinEvent&) override { return true; }

    // Flips the logical state; the script function runs before mIsOff changes.
    void toggleSwitch();

    CModelInstance mModelInstanceBase;
    CModelInstance mModelInstanceSwitch;
    int32_t mBladeTarget = 1; // 1: toward mOffAngle, 0: toward mOnAngle
    float mOffAngle = 180.0f; // degrees
    float mOnAngle = 0.0f;    // degrees
    bool mRequestSwitchOn = false;
    float mBladeAngle = 180.0f; // degrees
    int32_t mIsOff = 1;
    CEventCommand mSwitchOnEvent;
    CEventCommand mSwitchOffEvent;
    CQuat mBladeRotation;
    VelbinTargetingReticle mReticle;

    ENTITY_CLASS_MEMBERS();

  private:
    void updateReticle(float dt);
    void updateBlade(float dt);
    // Marks the pointers over the switch; whether any player clicked it.
    bool updatePointers();
};
