// Start-up registration of the tower's bosses and flocks (see boss_classes.h).
#include "game/bosses/boss_classes.h"

#include "game/core/core_classes.h"

ENTITY_STAND_IN_CLASS(VelbinVampireMonster, VelbinActor);

ENTITY_STAND_IN_CLASS(VelbinRavoDevi, VelbinActor);
