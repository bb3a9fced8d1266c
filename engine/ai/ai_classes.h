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

class CInStream;

class CNavMesh {
  public:
    static void initClass();
    // Least form until the navigation mesh is built: reads the five counts of the stored mesh
    // and accepts only an empty one (false for any records, which are not read yet).
    bool loadBinary(CInStream& in);
    void empty() {}
};

extern CNavMesh gNavMesh;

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
