// The main character: the one character class that level files place. So far it only enters its
// name in the registry; the humans read its trot switch.
#pragma once

#include "engine/entity/entity_class_registry.h"

class CMainCharacter {
  public:
    ENTITY_CLASS_MEMBERS();
};

// Whether trot mode may slow a human's run (true by default).
extern bool gCharacterAllowTrot;
