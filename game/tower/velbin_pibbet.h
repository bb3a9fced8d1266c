// VelbinPibbet: a creature that stands in piles on platform slots. Least form until creatures
// come: the class enters only its name (it cannot be created yet), and the tower's calls on it do
// nothing.
#pragma once

#include "engine/entity/entity_class_registry.h"
#include "game/core/notch_rotation.h"
#include "game/tower/velbin_phys_object.h"

class VelbinTower;

class VelbinPibbet : public VelbinPhysObject {
  public:
    // Binds the creature to its tower.
    void finalizeInit(VelbinTower*) {}
    // Puts it on top of the pile on that slot.
    void setAsOnPlatform(int, PlatformSlot) {}
    void setAsKnockedOffPlatform() {}

    ENTITY_CLASS_MEMBERS();
};
