// Debug flags, the debug menu over them and the performance meters: CGame's start-up of its
// debug values and the menu's frame step. Both do nothing until the debug menu is built.
#include "engine/runtime/game.h"

void CGame::initDebugInfo() {}
void CGame::updateDebugMenu(float) {}
