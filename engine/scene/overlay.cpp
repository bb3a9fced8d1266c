// Engine HUD overlay entry points (see overlay.h).
#include "engine/scene/overlay.h"

namespace {
COverlay ourOverlay;
}

COverlay* gOverlay = &ourOverlay;

void COverlay::init() {}
void COverlay::kill() {}
void COverlay::process(float) {}
void COverlay::render() {}
void COverlay::onGameLoopStart() {}
void COverlay::onGameLoopStop() {}

bool COverlay::cache(String&, CStrList&) {
    return true;
}

void COverlay::releaseAssets() {}
