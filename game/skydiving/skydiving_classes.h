// The script groups and entity classes of the sky-diving mode as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"

class VelbinSkydivingGameType {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinSkyFlyingEnemy {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinSkyRing {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinSpline {
  public:
    ENTITY_CLASS_MEMBERS();
};
