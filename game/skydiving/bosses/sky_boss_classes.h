// The entity classes of the three sky bosses and their base as the start-up registers them. Each
// name stands for its class until the class itself is built: an entity class only enters its name
// in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"

class VelbinSkyBossBase {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinSkyBossZeppelin {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinSkyBossAirplane {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinSkyBossPrince {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};
