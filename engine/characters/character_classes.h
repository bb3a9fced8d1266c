// The script groups and entity classes of the characters and cinematics subsystem as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/characters/camera_path_actor.h"
#include "engine/entity/actor.h"
#include "engine/entity/entity_class_registry.h"
#include "engine/math/vector.h"

class CGameView;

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

// A scripted walk order; the default one (walk kind 0, target at the origin) stops a walk.
class SScriptWalkInfo {
  public:
    static void initClass();

    int mWalkKind = 0;
    CVector mTarget{0.0f, 0.0f, 0.0f};
};

// ---- Least forms until characters are built: the character is an actor that takes walk
// orders (and does nothing with them yet).
class CCharacterBase : public CActor {
  public:
    ENTITY_CLASS_MEMBERS();
    // The collision capsule's height and radius; the base has none (0).
    virtual float getCapsuleHeight() { return 0.0f; }
    virtual float getCapsuleRadius() { return 0.0f; }
};

class CCharacter : public CCharacterBase {
  public:
    ENTITY_CLASS_MEMBERS();
    // `replace`: the order replaces any walk in progress instead of queueing behind it.
    void queueScriptWalkInfo(SScriptWalkInfo& walk, bool replace);

    CGameView* mView = nullptr; // the game view that follows this character, when one does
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
