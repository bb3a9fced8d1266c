// The HUD's collectible counters (see stat_counters.h).
#include "game/screens/stat_counters.h"

VelbinStatCounterCollection gVelbinStatCounterCollection;

void VelbinStatCounterCollection::resetVars() {}
