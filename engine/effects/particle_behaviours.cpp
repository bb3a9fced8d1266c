// Particle behaviour modules (see particle_behaviours.h).
#include "engine/effects/particle_behaviours.h"

#include "engine/effects/constant_variables.h"

// A new module starts with the shared constant as its lifetime, and its masks declare the age and
// lifetime attributes and the new-particle and death passes.
CLifetimeModule::CLifetimeModule() : mLifetime(&kFlarionConstantOneFloat) {
    mAttribMask = (1u << eParticleAttribAge) | (1u << eParticleAttribLifetime);
    mProcessFlags = eParticleProcessNew | eParticleProcessDeath;
}

int CLifetimeModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}
