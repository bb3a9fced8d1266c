// Engine HUD overlay entry points (see overlay.h).
#include "engine/scene/overlay.h"

#include "engine/runtime/game_base.h"

namespace {
COverlay ourOverlay;
}

COverlay* gOverlay = &ourOverlay;

void COverlay::init() {}
void COverlay::kill() {}
void COverlay::process(float) {}
bool COverlay::isShown() const {
    return gGameBase && gGameBase->isInGameLoop() && gGameBase->getHudHidden() == 0;
}

void COverlay::render() {
    if (!isShown()) {
        return;
    }
}
void COverlay::onGameLoopStart() {}
void COverlay::onGameLoopStop() {}

bool COverlay::cache(String&, CStrList&) {
    return true;
}

void COverlay::releaseAssets() {}
