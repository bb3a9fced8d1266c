// The script groups and entity classes of the entity and actor base classes and the actor script group as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"
#include "engine/entity/script/kelvo_globals.h"

class ActorBaseGlobals {
public:
    static void initClass();
};

class CActorGroup {
public:
    static void initClass();
};

class CEntity {
public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CGlobalEntity {
public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CActorBase {
public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CActor {
public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CTrigger {
public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};
