// CActor: the actor base plus the four operations of actors that can die, spawn and be
// carried. Concrete actors and the game's actor base derive from it.
#pragma once

#include "engine/entity/actor_base.h"

class CActor : public CActorBase {
  public:
    CEntityClassType* getClassType() const override;
    ~CActor() override;

    // ---- Virtual operations------------------------
    virtual int getDeadState(); // non-zero when dead
    virtual bool canSpawn();
    virtual void spawn(const CVector& pos, const CEulerAngles& orient);
    virtual bool canCarryMe();

    static void initClass(CEntityClassTypeRegistry* registry);
    static CEntityClassType registryEntry;
    static int fileVersion;
};
