// VelbinLightSwitch: a lever on a base that the player flips with a thrown hammer. The first hit
// turns it down and darkens the whole screen, the next turns it up and brings the brightness
// back; while the lever turns, hammers pass it by.
#pragma once

#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinTower;

class VelbinLightSwitch : public VelbinActor {
  public:
    enum EState : int32_t { eUp = 0, eTurningDown = 1, eDown = 2, eTurningUp = 3 };
    static constexpr float kTurnTime = 0.2f;      // seconds the lever takes
    static constexpr float kLeverDegrees = 45.0f; // lever angle when down

    VelbinLightSwitch();
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 0; }

    // The actor's set-up, both models and the cue cached (failures ignored), the base's box, and
    // the level's tower found.
    bool setup(String& error, CStrList& warnings) override;
    // Up or down: the first thrown hammer within reach is destroyed and starts the turn; a turn
    // ends after 0.2 s with the screen darkened or brightened. Idle without a tower.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;

    VelbinTower* mTower = nullptr;
    int32_t mState = eUp;
    float mTimer = 0.0f;
    HSound mSound;
    CModelInstance mBase;
    CModelInstance mSwitch;
    float mLeverAngle = 0.0f; // degrees

    ENTITY_CLASS_MEMBERS();

  private:
    bool hitByHammer();
    void turn(float fromDegrees, float toDegrees, const char* line, float brightness, int32_t nextState);
};
