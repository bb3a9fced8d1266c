// The UI library's 2D layer (see cobrisk_2d.h).
#include "game/ui/cobrisk_2d.h"

void init2d() {}
void kill2d() {}
