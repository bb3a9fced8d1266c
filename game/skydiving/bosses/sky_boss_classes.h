// The sky bosses as the start-up registers them: the base every sky boss shares and the
// zeppelin, airplane and prince. Each is a game actor a level can place and the sky-diving game
// type finds by name and sets up; their flight, parts and weapons are not built yet, so a boss
// does nothing beyond the game actor's set-up.
#pragma once

#include "game/core/velbin_actor.h"

class VelbinSkyBossBase : public VelbinActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }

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
