// The particle-effects facade (see particle_fx.h).
#include "engine/effects/particle_fx.h"

// Lets the game call the effects facade while no effect runs: moves and resets do nothing, and the
// handle operations report false. The one state that changes is the count of start requests.
void CParticleFx::setViewForProcess(const CVector&, const CEulerAngles&) {}
void CParticleFx::process(float, int) {}
// The effect files' chunk handler comes with the effect loader.
void CParticleFx::addPackageLoadHandlers() {}

void CParticleFx::resetEffectInstances() {}
void CParticleFx::resetEffectCache() {}

int CParticleFx::startedEffectCount = 0;

namespace {
CParticleFx theParticleFx;
}
CParticleFx* gFx = &theParticleFx;

void CParticleFx::addToDisplayList(CDisplayList&) {}
void CParticleFx::addDebugToDisplayList(CDisplayList&) {}

bool CParticleFx::cacheEffect(const char*, String&, CStrList&) {
    // Success leaves the error text and the warnings list untouched.
    return true;
}

int CParticleFx::startEffect(const char*, int, bool) {
    // Counted even though no effect starts, so three calls give a count of 3 and three handles of
    // -1.
    ++startedEffectCount;
    return -1;
}

void CParticleFx::setEffectPosition(int, const CVector&) {}
void CParticleFx::setEffectOrientation(int, const CEulerAngles&) {}
void CParticleFx::setEffectOrientation(int, const CMatrix&) {}
bool isFirstPass(ERenderMode mode) {
    // The enum is only declared ahead without its names, hence the comparison by number.
    return int(mode) == 0 || int(mode) == 3;
}

bool CParticleFx::killEffect(int) {
    return false;
}

bool CParticleFx::releaseEffect(int) {
    return false;
}

bool CParticleFx::isEffectActive(int) {
    return false;
}

bool CParticleFx::setEffectPositionAndOrientation(int, const CVector&, const CEulerAngles&) {
    return false;
}

bool CParticleFx::setEffectDuration(int, float) {
    return false;
}
