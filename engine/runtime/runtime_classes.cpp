// The engine runtime's script groups (see runtime_classes.h).
#include "engine/runtime/runtime_classes.h"

void GameGlobals::initClass() {}
void GameBaseGlobals::initClass() {}
