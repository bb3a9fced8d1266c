// Start-up registration of the sky bosses (see sky_boss_classes.h).
#include "game/skydiving/bosses/sky_boss_classes.h"

#include "game/core/core_classes.h"

CEntityClassType VelbinSkyBossBase::registryEntry("VelbinSkyBossBase", nullptr, nullptr, 1, &VelbinActor::registryEntry,
                                                  0);

void VelbinSkyBossBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinSkyBossZeppelin::registryEntry("VelbinSkyBossZeppelin", nullptr, nullptr, 1,
                                                      &VelbinSkyBossBase::registryEntry, 0);

void VelbinSkyBossZeppelin::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinSkyBossAirplane::registryEntry("VelbinSkyBossAirplane", nullptr, nullptr, 1,
                                                      &VelbinSkyBossBase::registryEntry, 0);

void VelbinSkyBossAirplane::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinSkyBossPrince::registryEntry("VelbinSkyBossPrince", nullptr, nullptr, 1,
                                                    &VelbinSkyBossBase::registryEntry, 0);

void VelbinSkyBossPrince::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
