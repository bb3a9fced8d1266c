// Effects entry points (see effects.h).
#include "engine/effects/effects.h"

namespace {
CFlarion ourFlarion;
}

CFlarion* gFlarion = &ourFlarion;

void CFlarion::init() {}
void CFlarion::kill() {}
void CParticleFx::setViewForProcess(const CVector&, const CEulerAngles&) {}
void CParticleFx::process(float, int) {}
// The effect files' chunk handler comes with the effect loader.
void CParticleFx::addPackageLoadHandlers() {}
