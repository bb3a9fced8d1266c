// VelbinSkyBossAirplane: the big bomber of the above-water environment. The players shoot off
// its two small and two large engines one by one while it keeps station 15 ft ahead of them and
// drops a bomb on every second trigger of its fire timer; beaten, it falls away in a slow tumble.
#pragma once

#include "game/skydiving/bosses/sky_boss_base.h"

class VelbinSkyBossAirplane : public VelbinSkyBossBase {
  public:
    static constexpr int kEngines = 4;
    static constexpr int kEngineHealth = 15;

    ~VelbinSkyBossAirplane() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // Flags 9, not for resting on; the five models named after the environment's and cached,
    // their idle animations, the smoke effects, the engines, the box and the 2-second fire
    // period. False when a model, animation or effect is missing.
    bool setup(String& error, CStrList& warnings) override;
    // The base's frame and the four models of its own posed.
    void process(float dt) override;
    void prepareRender(bool) override {}
    // The base's drawing and, once flying, the body.
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    // The base's, 15 ft ahead.
    void resetVars() override;
    int getType() override { return kAirplaneType; }
    // Beaten while the first player still skydives: the tumbling crash first.
    void setState(EState state) override;
    // Every second call over the run drops a bomb.
    void fireProjectile() override;

    // The calls of fireProjectile over the whole run, shared by every airplane.
    static int& NumberOfTimesFired();

    CDeformableModelInstance mSmallEngineModel; // one pose, drawn at both small engines' tags
    CDeformableModelInstance mLargeEngineModel;
    CDeformableModelInstance mBulletModel; // loaded and animated only
    CDeformableModelInstance mDropBombModel;

    ENTITY_CLASS_MEMBERS();
};
