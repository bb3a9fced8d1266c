// The particle-effects facade (see particle_fx.h).
#include "engine/effects/particle_fx.h"

void CParticleFx::setViewForProcess(const CVector&, const CEulerAngles&) {}
void CParticleFx::process(float, int) {}
// The effect files' chunk handler comes with the effect loader.
void CParticleFx::addPackageLoadHandlers() {}

void CParticleFx::resetEffectInstances() {}
void CParticleFx::resetEffectCache() {}
bool isFirstPass(ERenderMode mode) {
    return int(mode) == 0 || int(mode) == 3;
}
