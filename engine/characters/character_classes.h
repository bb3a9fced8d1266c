// The script groups and entity classes of the characters and cinematics subsystem as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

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

// ---- Least forms until characters are built: the character and the spline path are actors,
// a character takes walk orders (and does nothing with them yet), a path has its debug colour.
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

class CSplinePath : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    ENTITY_CLASS_MEMBERS();
    unsigned getRenderLineColor() const { return mRenderLineColor; } // ARGB
    // The path has no keys yet: every time lies at the path actor itself.
    CVector getWPosForTime(float) const { return pos; }
    unsigned mRenderLineColor = 0xFFFFFFFFu;
    // The key path, until paths are built: it has no keys, so nothing follows it yet.
    int getKeyCount() const { return 0; }
    float getKeyStartTime(int) const { return 0.0f; }
    float getTotalTime() const { return 0.0f; } // the last key's start plus its duration
    float getKeyForTime(float) const { return 0.0f; }
    CVector getVelocity(float, bool) const { return CVector(0.0f, 0.0f, 0.0f); }
};
// ---- End of least forms ------------------------------------------------------------------

// A pose on a camera path.
struct CameraPathSKey {
    CVector pos;
    CEulerAngles angles;
};

class CCameraPathActor : public CSplinePath {
  public:
    // The path's pose at a time; without keys the path actor's own pose.
    void wEval(float, CameraPathSKey* out) const {
        out->pos = pos;
        out->angles = orient;
    }
    CEntityClassType* getClassType() const override { return &registryEntry; }
    ENTITY_CLASS_MEMBERS();
};

// The cinematic event classes are entity classes of a registry of their own; the level
// reader's "cinemat-version-list" block resets and sets their file versions as it does for
// actors.
extern CEntityClassTypeRegistry gCinematEventRegistry;

// A level actor with a skinned model that cinematics drive.
class CCinematicSkeletonModel {
  public:
    ENTITY_CLASS_MEMBERS();
};
