// Start-up registration of the sky bosses (see sky_boss_classes.h).
#include "game/skydiving/bosses/sky_boss_classes.h"

#include "game/core/core_classes.h"

ENTITY_STAND_IN_CLASS(VelbinSkyBossBase, VelbinActor);

ENTITY_STAND_IN_CLASS(VelbinSkyBossZeppelin, VelbinSkyBossBase);

ENTITY_STAND_IN_CLASS(VelbinSkyBossAirplane, VelbinSkyBossBase);

ENTITY_STAND_IN_CLASS(VelbinSkyBossPrince, VelbinSkyBossBase);
