// Particle behaviour modules: the sub-modules that give new particles their start values and
// change live ones every frame. Only the lifetime module's declaration stands here yet, for the
// particle system's reserve size, which reads its lifetime variable; its passes do nothing
// until the behaviour modules are built, and effect files do not create it yet.
#pragma once

#include "engine/effects/particle_system.h"

class CFloatBase;

class CLifetimeModule : public CParticleSystemModule {
  public:
    CLifetimeModule();
    EFlarionModuleType getType() const override { return eFlarionModule_Lifetime; }
    int getMemorySizeInBytes() const override;

    CFloatBase* mLifetime; // seconds a particle lives
};
