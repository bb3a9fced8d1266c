// Start-up registration of the scene views and HUD overlay (see scene_classes.h).
#include "engine/scene/scene_classes.h"

#include "engine/entity/actor.h"

void VolFogGlobals::initClass() {}

void OverlayGlobals::initClass() {}

void CSkyBox::initClass() {}

void GamesysGlobals::initClass() {}

void SDamageInfo::initClass() {}

// ---- Least forms until the damage record and the sky box are built -------------------------
namespace {
int ourNextAttackId = 0;
}

int SDamageInfo::getNextAttackId() {
    return ++ourNextAttackId;
}

void SDamageInfo::reset() {
    attackId = getNextAttackId();
    strength = 0.0f;
    collisionPoint = CVector(0.0f, 0.0f, 0.0f);
    impactVelocity = CVector(0.0f, 0.0f, 0.0f);
    damageType = 0;
    continuousStrength = 0.0f;
    wSourceOfDamage = CVector(0.0f, 0.0f, 0.0f);
    attacker = nullptr;
    collision.reset();
    handled = false;
}

CSkyBox gSkyBox;

bool CSkyBox::LoadBinary(CInStream&, String&, CStrList&) {
    return true;
}
// ---- End of least forms ------------------------------------------------------------------

void SDOFPlanes::initClass() {}

CEntityClassType CMirror::registryEntry("CMirror", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CMirror::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CMirrorGizmo::registryEntry("CMirrorGizmo", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CMirrorGizmo::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CRTTGizmo::registryEntry("CRTTGizmo", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CRTTGizmo::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CVolFog::registryEntry("CVolFog", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CVolFog::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CVolLite::registryEntry("CVolLite", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CVolLite::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
