// VelbinSkyBossPrince: the prince's aircraft of the city environment, with two tail fins that the
// players shoot off. It keeps station 15 ft ahead, throws a bomb at the first player on every
// trigger of its fire timer, shows no reticles on its targets, and crashes like the airplane.
#pragma once

#include "game/skydiving/bosses/sky_boss_base.h"

class VelbinSkyBossPrince : public VelbinSkyBossBase {
  public:
    static constexpr int kFins = 2;
    static constexpr int kFinHealth = 50;

    ~VelbinSkyBossPrince() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // Flags 9, not for resting on; the five models named after the environment's and cached
    // with animation 1, the smoke effects, the fins, the box and the 2-second fire period.
    // False when a model or effect is missing.
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void prepareRender(bool) override {}
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    // The base's, 15 ft ahead.
    void resetVars() override;
    int getType() override { return kPrinceType; }
    void setState(EState state) override;
    // A bomb on every call.
    void fireProjectile() override;

    // The calls of fireProjectile over the whole run; nothing reads it.
    static int& NumberOfTimesFired();

    CDeformableModelInstance mFinModelA;
    CDeformableModelInstance mFinModelB;
    CDeformableModelInstance mSpareBombModel; // loaded and animated only
    CDeformableModelInstance mDropBombModel;

    ENTITY_CLASS_MEMBERS();
};
