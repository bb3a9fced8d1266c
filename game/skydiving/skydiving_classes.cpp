// Start-up registration of the sky-diving mode (see skydiving_classes.h).
#include "game/skydiving/skydiving_classes.h"

#include "engine/entity/actor.h"
#include "game/core/core_classes.h"

ENTITY_STAND_IN_CLASS(VelbinSkydivingGameType, VelbinGameType);

ENTITY_STAND_IN_CLASS(VelbinSkyFlyingEnemy, VelbinActor);

ENTITY_STAND_IN_CLASS(VelbinSkyRing, VelbinActor);

ENTITY_STAND_IN_CLASS(VelbinSpline, CActor);
