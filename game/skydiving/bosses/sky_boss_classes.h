// The entity classes of the three sky bosses and their base as the start-up registers them. Each
// name stands for its class until the class itself is built: an entity class only enters its name
// in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"

class VelbinSkyBossBase {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinSkyBossZeppelin {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinSkyBossAirplane {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinSkyBossPrince {
  public:
    ENTITY_CLASS_MEMBERS();
};
