// The script groups and entity classes of AI and navigation as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"

class AIGlobals {
  public:
    static void initClass();
};

class STerrainTypeInfo {
  public:
    static void initClass();
};

class CNavMesh {
  public:
    static void initClass();
};

class CAINode {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CMediumPeople {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CAiSplinePath {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};
