// The sky bosses as the start-up registers them: the base every sky boss shares and the
// zeppelin, airplane and prince. Each is a game actor a level can place and the sky-diving game
// type finds by name and sets up. Of the base only its state and the time in it are here (the
// game type starts the boss and ends the course after its defeat); the flight, parts and weapons
// that move it on are not built yet.
#pragma once

#include "game/core/velbin_actor.h"

class VelbinSkyBossBase : public VelbinActor {
  public:
    enum EState : int32_t {
        eWaiting = 0,
        eFlyingIn = 1,
        eFighting = 2,
        eDefeated = 3,
    };

    CEntityClassType* getClassType() const override { return &registryEntry; }
    // The state and the time in it restarted.
    virtual void setState(EState state) {
        mState = state;
        mTimeInState = 0.0f;
    }
    EState getState() const { return mState; }
    // The time in the state goes on with every frame.
    void process(float dt) override {
        VelbinActor::process(dt);
        mTimeInState += dt;
    }

    float mTimeInState = 0.0f; // seconds since the last setState
    EState mState = eWaiting;

    ENTITY_CLASS_MEMBERS();
};

class VelbinSkyBossZeppelin : public VelbinSkyBossBase {
  public:
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    ENTITY_CLASS_MEMBERS();
};

class VelbinSkyBossAirplane : public VelbinSkyBossBase {
  public:
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    ENTITY_CLASS_MEMBERS();
};

class VelbinSkyBossPrince : public VelbinSkyBossBase {
  public:
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    ENTITY_CLASS_MEMBERS();
};
