// VelbinEnvironmentProp: draws the backdrop model of the level's environment (its model 12, such
// as the grass or cavern background) at its own placement, behind everything else.
#pragma once

#include "game/core/velbin_actor.h"

class VelbinEnvironmentProp : public VelbinActor {
  public:
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 23; }

    // Only in a tower level: the actor's set-up and the backdrop's box.
    bool setup(String& error, CStrList& warnings) override;
    void addToDisplayList(CDisplayList& list) override;
    void setMipDemand(EMipDemand) override {}

    ENTITY_CLASS_MEMBERS();
};
