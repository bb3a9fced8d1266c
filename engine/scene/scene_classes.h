// The script groups and entity classes of the scene views and HUD overlay as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/collision/collide_main.h"
#include "engine/entity/entity_class_registry.h"
#include "engine/math/vector.h"

class CActor;
class CInStream;
class CStrList;
class String;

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
    // Least form until the sky box is built: a level set's sky record is not read yet, so the
    // set writer emits none.
    bool LoadBinary(CInStream& in, String& error, CStrList& messages);
};

class GamesysGlobals {
  public:
    static void initClass();
};

// ---- Least forms until the damage record and the sky box are built -------------------------
// The damage record as breakers and physics objects read it: a fresh attack id per reset, the
// kind and strength, the point and velocity of its collision, where it came from, who made it,
// the contact it carries and whether a receiver handled it.
class SDamageInfo {
  public:
    static void initClass();
    void reset(); // a new attack id, strength 0, zero point and velocity
    static int getNextAttackId();

    int attackId = 0;
    float strength = 0.0f;
    CVector collisionPoint{0.0f, 0.0f, 0.0f};
    CVector impactVelocity{0.0f, 0.0f, 0.0f};
    int damageType = 0;
    float continuousStrength = 0.0f;
    CVector wSourceOfDamage{0.0f, 0.0f, 0.0f};
    CActor* attacker = nullptr;
    SCollisionNotify collision;
    bool handled = false;
};

extern CSkyBox gSkyBox;
// ---- End of least forms ------------------------------------------------------------------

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
