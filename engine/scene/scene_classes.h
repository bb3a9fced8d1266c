// The script groups and entity classes of the scene views and HUD overlay as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"

class VolFogGlobals {
  public:
    static void initClass();
};

class OverlayGlobals {
  public:
    static void initClass();
};

class CSkyBox {
  public:
    static void initClass();
};

class GamesysGlobals {
  public:
    static void initClass();
};

class SDamageInfo {
  public:
    static void initClass();
};

class SDOFPlanes {
  public:
    static void initClass();
};

class CMirror {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CMirrorGizmo {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CRTTGizmo {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CVolFog {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CVolLite {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};
