// Start-up registration of the sky-diving mode (see skydiving_classes.h).
#include "game/skydiving/skydiving_classes.h"

#include "engine/entity/actor.h"
#include "game/core/core_classes.h"

CEntityClassType VelbinSkydivingGameType::registryEntry("VelbinSkydivingGameType", nullptr, nullptr, 1,
                                                        &VelbinGameType::registryEntry, 0);

void VelbinSkydivingGameType::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinSkyFlyingEnemy::registryEntry("VelbinSkyFlyingEnemy", nullptr, nullptr, 1,
                                                     &VelbinActor::registryEntry, 0);

void VelbinSkyFlyingEnemy::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinSkyRing::registryEntry("VelbinSkyRing", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinSkyRing::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinSpline::registryEntry("VelbinSpline", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void VelbinSpline::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
