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

class CSetReader;

// Least of the navigation mesh and obstacle avoidance for the game object's level bring-up and
// unloading and the level set's load: they do nothing until the AI's navigation is built.
class CNavMesh {
  public:
    static void initClass();
    // Reads past the stored mesh, its records checked only for their sizes, and keeps nothing;
    // false (the reader failed) for a block that ends early or a record of an impossible size.
    bool loadBinary(CSetReader& in);
    void reset();
    void empty();
};

class CObstacleAvoidance {
  public:
    void reset();
    void process(float dt);
};

extern CNavMesh* gNavMesh;
extern CObstacleAvoidance* gObstacleAvoidance;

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
