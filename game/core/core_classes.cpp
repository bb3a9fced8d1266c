// Start-up registration of the game core (see core_classes.h).
#include "game/core/core_classes.h"

void VelbinInputGlobals::initClass() {}
