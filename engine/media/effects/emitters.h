// Emitters: the particle sub-modules that create particles. CEmitterModule emits at a rate or in
// bursts, places each new particle at a random point of its shape (optionally with a speed along
// the shape's normal), and spreads one frame's particles along its motion during the frame so
// that moving effects leave an even trail. CSkeletalEmitterModule lines particles up along the
// bones of the model its instance is attached to, anew every frame.
#pragma once

#include "engine/ground/math/xform.h"
#include "engine/media/effects/particle_system.h"

class CDeformableModelInstance;
class CFloatBase;

// The emitter's state for one instance.
struct SEmitterInstance {
    static constexpr float kNotStarted = -10000.0f;

    float mTimeSinceEmission; // from the last emission (or burst) to the end of the last frame
    CXForm mPrevXForm;        // emitter-to-system transform at the end of the previous frame
    CXForm mCurXForm;         // the same at the end of this frame
    float mEmitTime;          // time into this frame of the particle being emitted
    float mInterval;          // the current burst interval
};

class CEmitterModule : public CParticleSystemModule {
  public:
    CEmitterModule();

    EFlarionModuleType getType() const override { return eFlarionModule_Emitter; }
    // An emitter without a shape has no place for its particles: it is disabled, with a warning
    // naming the effect.
    void cache() override;
    int getMemorySizeInBytes() const override; // the object and its shape
    bool setupInstance(CEffectInstance* instance) override;
    int getInstanceMemoryUsed(CEffectInstance* instance) override;
    // The module-base block, i32 use normal, normal speed, rate, i32 burst mode, burst count,
    // burst interval (the four values variable references).
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;

    // This frame's emissions: bursts or a rate, with the time left over carried to the next.
    void processEmission(CEffectInstance* instance, SParticleSystemInstance* block, float dt) override;
    // Places a new particle (of any emitter of the system) at a point of the shape, carried into
    // system space by the transform at its emission time; its age is minus the rest of the frame.
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override;

    bool mUseNormal;
    CFloatBase* mNormalSpeed; // feet per second along the shape's normal
    CFloatBase* mRate;        // particles per second
    bool mBurstMode;
    CFloatBase* mBurstCount;    // particles per burst, truncated
    CFloatBase* mBurstInterval; // seconds between bursts
};

class CSkeletalEmitterModule : public CParticleSystemModule {
  public:
    static constexpr int kMaxBones = 150;
    static constexpr int kUnnamedBytes = 80;

    CSkeletalEmitterModule();

    EFlarionModuleType getType() const override { return eFlarionModule_SkeletalEmitter; }
    void cache() override {}
    int getMemorySizeInBytes() const override; // the object and its shape, if any
    bool setupInstance(CEffectInstance* instance) override;
    int getInstanceMemoryUsed(CEffectInstance* instance) override;
    // The module-base block, 80 bytes kept as read, i32 bone count N (more than 150 is the fatal
    // stop "Invalid skeletal emitter bone count %d.  The most is %d."), then N entries of i32
    // enabled, f32 size, f32 density.
    bool loadBinary(CInStream& stream) override;
    void copyFrom(const CFlarionModule& other) override;

    // Particles every 1 / density feet along each enabled bone of the model the instance is
    // attached to (eAttachModel), the spacing running on across joints into child bones.
    void processEmission(CEffectInstance* instance, SParticleSystemInstance* block, float dt) override;
    // Removes every particle older than one frame: the skeleton is drawn from fresh ones.
    void processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records) override;

    uint8_t mUnnamed[kUnnamedBytes];
    int32_t mBoneCount;
    bool mBoneEnabled[kMaxBones];
    float mBoneSize[kMaxBones];    // the particles' initialSize on the bone
    float mBoneDensity[kMaxBones]; // particles per foot
};
