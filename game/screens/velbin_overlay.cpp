// Game HUD overlay entry points (see velbin_overlay.h).
#include "game/screens/velbin_overlay.h"

namespace {
CVelbinOverlay ourVelbinOverlay;
}

CVelbinOverlay* gVelbinOverlay = &ourVelbinOverlay;

void CVelbinOverlay::init() {}
void CVelbinOverlay::render() {}
