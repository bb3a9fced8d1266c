// The script groups and entity classes of the characters and cinematics subsystem as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"

class CinematGlobals {
  public:
    static void initClass();
};

class CharacterGlobals {
  public:
    static void initClass();
};

class CharacterTypesGlobals {
  public:
    static void initClass();
};

class SScriptWalkInfo {
  public:
    static void initClass();
};

class CCharacterBase {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CCharacter {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CHuman {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CMainCharacter {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CSplinePath {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CCameraPathActor {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

// The cinematic event classes are entity classes of a registry of their own; the level
// reader's "cinemat-version-list" block resets and sets their file versions as it does for
// actors.
extern CEntityClassTypeRegistry gCinematEventRegistry;
