// VelbinFlockActor: the base of every actor that owns a Flock (the level's flocks, and bosses
// whose creatures are boids). The flock asks it before every kill and tells it after one.
#pragma once

#include "game/core/velbin_actor.h"

class VelbinFlockActor : public VelbinActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    // The flock decided to kill the boid (player: the killer, -1 none); it dies after this.
    virtual void boidKilledCallBack(int boid, int player);
    // False keeps the boid alive.
    virtual bool allowedToKillBoid(int boid);

    ENTITY_CLASS_MEMBERS();
};
