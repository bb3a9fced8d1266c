// The script groups and entity classes of the tower game as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"

class VelbinTower {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinPlatform {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinInputModels {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinShape {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinBlockingVolumeShooter {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinPibbetSpawn {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinHammerBlocker {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinPhysicsModel {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinShapePhys {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinPibbet {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};
