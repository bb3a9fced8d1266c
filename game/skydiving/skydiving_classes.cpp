// Start-up registration of the sky-diving mode (see skydiving_classes.h).
#include "game/skydiving/skydiving_classes.h"

CEntityClassType VelbinSkydivingGameType::registryEntry("VelbinSkydivingGameType");

void VelbinSkydivingGameType::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinSkyFlyingEnemy::registryEntry("VelbinSkyFlyingEnemy");

void VelbinSkyFlyingEnemy::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinSkyRing::registryEntry("VelbinSkyRing");

void VelbinSkyRing::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinSpline::registryEntry("VelbinSpline");

void VelbinSpline::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinSkyBossBase::registryEntry("VelbinSkyBossBase");

void VelbinSkyBossBase::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinSkyBossZeppelin::registryEntry("VelbinSkyBossZeppelin");

void VelbinSkyBossZeppelin::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinSkyBossAirplane::registryEntry("VelbinSkyBossAirplane");

void VelbinSkyBossAirplane::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinSkyBossPrince::registryEntry("VelbinSkyBossPrince");

void VelbinSkyBossPrince::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
