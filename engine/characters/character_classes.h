// The script groups and entity classes of the characters and cinematics subsystem as the start-up
// registers them: the script groups here, the entity classes through their own headers.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/character.h"
#include "engine/characters/human.h"
#include "engine/characters/main_character.h"
#include "engine/ground/math/vector.h"
#include "engine/objects/paths/camera_path_actor.h"

struct SKelvoNativeEntry;

// The "CCharacter" natives in the order the class binds them (character_natives.cpp).
extern const SKelvoNativeEntry kCCharacterNativeTable[];
extern const int kCCharacterNativeCount;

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
