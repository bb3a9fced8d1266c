// The meta-effect module: every particle of its system carries a whole child effect. Once a
// particle has lived a given share of its life the module starts the named effect through the
// effects manager; while the particle lives it can keep the child at the particle's position
// and orientation, and when the particle dies the child is released to finish on its own.
// The child's handle lives in the particle record.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/media/effects/particle_system.h"

class CFloatBase;

class CMetaEffectModule : public CParticleSystemModule {
  public:
    CMetaEffectModule();
    // Uncaches the child effect, which kills every running instance of it.
    ~CMetaEffectModule() override;

    EFlarionModuleType getType() const override { return eFlarionModule_MetaEffect; }
    int getMemorySizeInBytes() const override;
    // The child is cached with its parent; a missing one is only warned about.
    void cache() override;
    // Effect name, start share (a float variable), i32 follow particle.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;

    // Before movement: processOneParticle on every live particle.
    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;
    // processOneParticle once more with the final age, then the followed child is released.
    void processPostDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* particle) override;
    // Starts the child once the particle's life share reaches the start share (a failed start
    // is tried again next time), and places it at the particle: once when it starts, every
    // time when it follows the particle.
    void processOneParticle(CEffectInstance* instance, char* particle);

    DynamicString mEffectName;
    CFloatBase* mStartAt; // percent of the particle's life; above 100 never
    bool mFollowParticle;

  private:
    void placeChild(CEffectInstance* instance, char* particle, int handle);
};
