// Particle behaviour modules: the particle sub-modules that give new particles their start
// values (velocity, size, orientation, rotation rate, colour, lifetime) and change live ones
// every frame (death by age, acceleration, drag, attraction, size and colour over the
// particle's life, texture animation frames). Every value comes from an effect variable or a
// curve, so one module type yields constant, random or time-varying behaviour. The modules keep
// nothing per instance: all they change lives in the particle records.
//
// Bodies in the effect file follow the module-base block, in the order of the members below
// (variables as variable references, flags and modes as words).
#pragma once

#include "engine/media/effects/keyframed_curves.h"
#include "engine/media/effects/particle_system.h"

class CColorBase;
class CFloatBase;
class COrientBase;
class CVectorBase;

// Adds the velocity variable, carried from the module's frame into the system's, to a new
// particle's velocity: several velocity sources add up.
class CInitialVelocityModule : public CParticleSystemModule {
  public:
    CInitialVelocityModule();
    EFlarionModuleType getType() const override { return eFlarionModule_InitialVelocity; }
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override;

    CVectorBase* mVelocity; // feet per second in the module's frame
};

// initialSize = (x, x × aspect or y, 0).
class CInitialSizeModule : public CParticleSystemModule {
  public:
    CInitialSizeModule();
    EFlarionModuleType getType() const override { return eFlarionModule_InitialSize; }
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // i32 use aspect, aspect, x, y
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override;

    bool mUseAspect;
    CFloatBase* mAspect;
    CFloatBase* mSizeX;
    CFloatBase* mSizeY;
};

// Sets a new particle's orientation once its velocity is final (the post-new pass).
class CInitialOrientationModule : public CParticleSystemModule {
  public:
    enum EOrientMode : int32_t {
        eOrientAsGiven = 0,      // the variable's angles
        eOrientIntoRenderer = 1, // the variable's orientation carried from the effect's frame into the renderer's
        eOrientAlongVelocity = 2 // the variable's orientation on top of a look along the velocity
    };

    CInitialOrientationModule();
    EFlarionModuleType getType() const override { return eFlarionModule_InitialOrientation; }
    int getMemorySizeInBytes() const override;
    // The first sibling renderer (quad, strip, model or animated-model), for mode 1.
    void cache() override;
    // The orientation variable and the mode; the module's frame is then cleared: it has none.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processPostNew(CEffectInstance* instance, SParticleSystemInstance* block, char* particle) override;

    COrientBase* mOrientation;
    int32_t mOrientMode;             // EOrientMode; other values write nothing
    CFlarionModule* mRendererModule; // found at cache time; null when the system has none
};

// rotationRate = the variable's angles, radians per second.
class CInitialRotationRateModule : public CParticleSystemModule {
  public:
    CInitialRotationRateModule();
    EFlarionModuleType getType() const override { return eFlarionModule_InitialRotationRate; }
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override;

    COrientBase* mRotationRate;
};

class CInitialColorModule : public CParticleSystemModule {
  public:
    CInitialColorModule();
    EFlarionModuleType getType() const override { return eFlarionModule_InitialColor; }
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override;

    CColorBase* mColor;
};

// Gives new particles their lifetime and removes, in the death pass, those whose age has
// reached it.
class CLifetimeModule : public CParticleSystemModule {
  public:
    CLifetimeModule();
    EFlarionModuleType getType() const override { return eFlarionModule_Lifetime; }
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override;
    void processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records) override;

    CFloatBase* mLifetime; // seconds a particle lives
};

// velocity += the acceleration (module frame into the system's, once per pass) × time slice;
// with a region only for particles inside it.
class CAccelerationModule : public CParticleSystemModule {
  public:
    CAccelerationModule();
    EFlarionModuleType getType() const override { return eFlarionModule_Acceleration; }
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;

    CVectorBase* mAcceleration; // feet per second squared in the module's frame
};

// velocity ×= 1 − k·dt (mode 0) or 1 − k·dt·speed (other modes); a factor of 0 or below stops
// the particle, a coefficient of 0 or below changes nothing. The coefficient is drawn per
// particle; with a region only particles inside it are slowed.
class CDragModule : public CParticleSystemModule {
  public:
    CDragModule();
    EFlarionModuleType getType() const override { return eFlarionModule_Drag; }
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // drag, i32 mode
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;

    CFloatBase* mDrag;
    int32_t mDragMode;
};

// Pulls particles toward the module frame's origin (a negative strength pushes them away); an
// attraction never adds more speed than reaches the point in one step.
class CAttractionModule : public CParticleSystemModule {
  public:
    CAttractionModule();
    EFlarionModuleType getType() const override { return eFlarionModule_Attraction; }
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // strength, i32 falloff
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;

    CFloatBase* mStrength;
    int32_t mFalloff; // 1 over distance, 2 over squared distance, other values constant
};

// currentSize = initialSize scaled per axis by the three variables at the normalised age.
class CSizeMultiplierModule : public CParticleSystemModule {
  public:
    CSizeMultiplierModule();
    EFlarionModuleType getType() const override { return eFlarionModule_SizeMultiplier; }
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override; // x, y, z
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;

    CFloatBase* mScaleX;
    CFloatBase* mScaleY;
    CFloatBase* mScaleZ;
};

// color = the curve at the normalised age, each channel clamped to [0, 1] as the colour
// variables pack it; a curve that yields no colour gives opaque white, as they do.
class CColorModule : public CParticleSystemModule {
  public:
    CColorModule();
    EFlarionModuleType getType() const override { return eFlarionModule_Color; }
    int getMemorySizeInBytes() const override;   // the object and its keys
    bool loadBinary(CInStream& stream) override; // one colour curve body
    void copyFrom(const CFlarionModule& other) override;
    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;

    CKeyFramedARGB mColorCurve;
};

// Texture animation frames: the start frame at birth, then the frame from the particle's age
// (which another module, normally the lifetime module, provides; without it the age is 0).
class CAnimatedTextureModule : public CParticleSystemModule {
  public:
    enum EPlayMode : int32_t {
        ePlayOnce = 0,     // up to the last frame, then held
        ePlayLoop = 1,     // 0 .. N − 1, 0 .. N − 1, ...
        ePlayPingPong = 2, // 0 .. N − 1 .. 1, 0 .. N − 1 .. 1, ...
    };

    CAnimatedTextureModule();
    EFlarionModuleType getType() const override { return eFlarionModule_AnimatedTexture; }
    int getMemorySizeInBytes() const override;
    // i32 play mode, f32 frame rate, i32 frame count, i32 blend frames, start frame.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override;
    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;

    // The frame of the play mode for the unwrapped frame f. A loop without frames or a
    // ping-pong of one frame has no period: frame 0. False for other modes (nothing written).
    bool frameAt(float f, float* frame) const;

    int32_t mPlayMode;   // EPlayMode
    float mFrameRate;    // frames per second
    int32_t mFrameCount; // frames in the texture's row
    bool mBlendFrames;   // the quad renderer cross-fades neighbouring frames
    CFloatBase* mStartFrame;
};

// A marker: orientation along the velocity comes from the renderer's reference frame. It reads
// nothing and takes part in no pass.
class COrientWithVelocityModule : public CParticleSystemModule {
  public:
    COrientWithVelocityModule() = default;
    EFlarionModuleType getType() const override { return eFlarionModule_OrientWithVelocity; }
    int getMemorySizeInBytes() const override;
};
