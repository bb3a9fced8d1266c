// Start-up registration of the game core (see core_classes.h).
#include "game/core/core_classes.h"

void VelbinGameTypeGlobals::initClass() {}

void VelbinInputGlobals::initClass() {}

void VelbinStatGlobals::initClass() {}

ENTITY_STAND_IN_CLASS(VelbinActor, CActor);

ENTITY_STAND_IN_CLASS(VelbinGameType, VelbinActor);
