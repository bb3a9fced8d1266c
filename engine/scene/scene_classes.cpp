// Start-up registration of the scene views and HUD overlay (see scene_classes.h).
#include "engine/scene/scene_classes.h"

#include "engine/entity/actor.h"
#include "engine/entity/script/kelvo.h"
#include "engine/runtime/runtime_classes.h"

void OverlayGlobals::initClass() {}

void GamesysGlobals::initClass() {}

void SDamageInfo::initClass() {
    KelvoVirtualMachine::exportClass("SDamageInfo", nullptr, int(sizeof(SDamageInfo)));
    KelvoVirtualMachine::exportNativeFunction("SDamageInfo", "void constructor()", SDamageInfo_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("SDamageInfo", "void destructor()", SDamageInfo_destructor_proxy);
}

// ---- Least forms until the damage record is built ---------------------------------------------
namespace {
int ourNextAttackId = 0;
}

int SDamageInfo::getNextAttackId() {
    if (++ourNextAttackId == 0) {
        ourNextAttackId = 1;
    }
    return ourNextAttackId;
}

void SDamageInfo::reset() {
    attackId = getNextAttackId();
    damageType = eDamageGeneric;
    strength = 0.0f;
    continuousStrength = 0.0f;
    whoFired = nullptr;
    wSourceOfDamage = CVector(0.0f, 0.0f, 0.0f);
    collision.reset();
    collisionPoint = CVector(0.0f, 0.0f, 0.0f);
    impactVelocity = CVector(0.0f, 0.0f, 0.0f);
    handled = false;
}

// ---- End of least forms ------------------------------------------------------------------

void SDOFPlanes::initClass() {}
