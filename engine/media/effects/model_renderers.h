// The model renderers of particle systems: CModelRendererModule draws one shared static model at
// every particle; CDeformableModelRendererModule gives every particle its own animated model
// (in the system's pool of model objects), which starts a named animation at the particle's
// birth and advances on the particle's own time. Both turn the model as the quad renderer turns
// a quad, without billboarding; size and colour play no part.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/particle_system.h"
#include "engine/render/model_instance.h"

class CVectorBase;

class CModelRendererModule : public CParticleSystemModule {
  public:
    CModelRendererModule();

    EFlarionModuleType getType() const override { return eFlarionModule_ModelRenderer; }
    int getMemorySizeInBytes() const override;
    // The model, when named; a failure is the model cache's to report.
    void cache() override;
    void render(SDisplayListCallbackInfo* info, CEffectInstance* instance) override;
    void calculateBoundingBox(CBoundingBox3D& box, CEffectInstance* instance) override;
    uint32_t getDisplayListFlags() override; // 2 lit, else 66
    // Model name, pivot (a vector variable), i32 lit.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;

    CModelInstance mModelInstance; // shared by every particle of every instance
    CVectorBase* mPivot;           // the model origin's offset from the particle, feet, over the normalised age
    int32_t mLit;                  // non-zero: draws in later passes too
};

class CDeformableModelRendererModule : public CParticleSystemModule {
  public:
    CDeformableModelRendererModule();

    EFlarionModuleType getType() const override { return eFlarionModule_DeformableModelRenderer; }
    int getMemorySizeInBytes() const override;
    void cache() override; // the template, when named
    void render(SDisplayListCallbackInfo* info, CEffectInstance* instance) override;
    void calculateBoundingBox(CBoundingBox3D& box, CEffectInstance* instance) override;
    uint32_t getDisplayListFlags() override;
    // Model name, animation name, pivot (a vector variable), i32 lit.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;

    // The particle's own model takes the template's name and starts the animation, if the
    // skeleton has it, at frame 0.
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override;
    // After movement: each particle's model advances by its time slice and poses.
    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;

    CDeformableModelInstance mTemplateInstance; // carries the model name, cached with the effect
    DynamicString mAnimationName;               // "NULL": none
    CVectorBase* mPivot;
    int32_t mLit;
};
