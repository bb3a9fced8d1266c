// The scene's script groups as the start-up registers them (the HUD overlay's, the damage kinds)
// and the damage record every actor's getHurt receives.
#pragma once

#include "engine/collision/collide_main.h"
#include "engine/ground/math/vector.h"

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

enum EDamageType : int {
    eDeathGeneric = 0,
    eDeathCrushed = 1,
    eDeathFallApart = 2,
    eDeathElectrocute = 3,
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

// The damage record every actor's getHurt receives: a fresh attack id per reset (one attack
// that reaches an actor several times carries one id), the kind, the strengths, where it came
// from, the weapon and who is responsible, the point and velocity of its collision, the contact
// it carries and whether the receiver took the hit. Copies carry the attack id too.
class SDamageInfo {
  public:
    static void initClass();
    void reset();                 // a new attack id, generic kind, strengths 0, no weapon, nobody fired
    static int getNextAttackId(); // never 0

    int attackId = 0;
    int damageType = eDamageGeneric;
    float strength = 0.0f;
    float continuousStrength = 0.0f; // receivers that total damage add it to strength
    CActor* whoFired = nullptr;
    CVector collisionPoint{0.0f, 0.0f, 0.0f};
    CVector impactVelocity{0.0f, 0.0f, 0.0f};
    CVector wSourceOfDamage{0.0f, 0.0f, 0.0f};
    SCollisionNotify collision;
    bool hitTaken = false; // set by the receiver's getHurt when it took the hit
    CActor* weapon = nullptr;
};

// The record's script constructor and destructor, which the game object's natives define
// (engine/game/game_base_natives.cpp): a script-created record starts as a reset one; its
// destruction frees nothing.
void SDamageInfo_constructor_proxy(void* block);
void SDamageInfo_destructor_proxy(void* block);
