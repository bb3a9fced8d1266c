// The script groups and entity classes of the scene views and HUD overlay as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/collision/collide_main.h"
#include "engine/entity/entity_class_registry.h"
#include "engine/math/vector.h"
#include "engine/scene/mirror.h"
#include "engine/scene/mirror_gizmo.h"
#include "engine/scene/rtt_gizmo.h"

class CActor;
class CInStream;
class CStrList;
class String;

class OverlayGlobals {
  public:
    static void initClass();
};

class GamesysGlobals {
  public:
    static void initClass();
};

// ---- Least forms until the damage record is built ---------------------------------------------
enum EDamageType : int {
    eDamageGeneric = 100,
    eDamageBullet = 101,
    eDamageFire = 102,
    eDamageExplosion = 103,
    eDamageBlunt = 104,
    eDamageWater = 105,
    eDamageCrush = 106,
    eDamageSilent = 107,
    eDamageNone = 108,
};

// The damage record as breakers, actors, triggers and physics objects read it: a fresh attack id
// per reset, the kind, the strengths, where it came from, who made it, the point and velocity of
// its collision, the contact it carries and whether a receiver handled it.
class SDamageInfo {
  public:
    static void initClass();
    void reset();                 // a new attack id, generic kind, strengths 0, nobody fired, zero point and velocity
    static int getNextAttackId(); // never 0

    int attackId = 0;
    int damageType = eDamageGeneric;
    float strength = 0.0f;
    float continuousStrength = 0.0f;
    CActor* whoFired = nullptr;
    CVector collisionPoint{0.0f, 0.0f, 0.0f};
    CVector impactVelocity{0.0f, 0.0f, 0.0f};
    CVector wSourceOfDamage{0.0f, 0.0f, 0.0f};
    SCollisionNotify collision;
    bool handled = false;
};

// ---- End of least forms ------------------------------------------------------------------

class SDOFPlanes {
  public:
    static void initClass();
};
