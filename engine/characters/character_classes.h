// The script groups and entity classes of the characters and cinematics subsystem as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/characters/camera_path_actor.h"
#include "engine/characters/character.h"
#include "engine/entity/actor.h"
#include "engine/entity/entity_class_registry.h"
#include "engine/math/vector.h"

class CinematGlobals {
  public:
    static void initClass();
};

// The syncing globals (defined with the natives, character_natives.cpp).
class CharacterGlobals {
  public:
    static void initClass();
};

// The "EInventoryItem" enumeration.
class CharacterTypesGlobals {
  public:
    static void initClass();
};

class CHuman {
  public:
    ENTITY_CLASS_MEMBERS();
};

class CMainCharacter {
  public:
    ENTITY_CLASS_MEMBERS();
};

// ---- End of least forms ------------------------------------------------------------------
