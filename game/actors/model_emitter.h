// VelbinModelEmitter: throws out whole models as particles (fish, birds, asteroids, bats,
// shapes, mines), each from a random point of a box with its own velocity, spin and lifetime,
// under gravity and an optional attractor's pull. In tower levels thrown hammers smash them and
// the net catches them, which scores, raises a statistic and plays an effect. Script switches
// the spawning on and off.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/model_instance.h"
#include "game/core/velbin_actor.h"
#include "game/core/velbin_stats.h"

#include <cstdint>

class VelbinModelEmitter : public VelbinActor {
  public:
    // One particle, owned by the emitter; positions and turns are in the emitter's frame.
    struct ParticleInfo {
        CVector mAttractorPoint; // taken at spawn; zero without attractor
        CVector mPosition;
        CVector mVelocity;
        CVector mAcceleration;
        CQuat mSpin; // per second
        CQuat mOrientation;
        float mLifetimeLeft = 0.0f;
        int32_t mNettableId = -1;                // this frame's id in the nettable pool
        bool mIsDestroyed = false;               // netted, smashed, expired or replaced: hidden and untested
        CDeformableModelInstance mParticleModel; // with the skinned model only
    };

    VelbinModelEmitter();
    ~VelbinModelEmitter() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The property defaults.
    virtual void resetVars();
    // The actor's set-up; the velocity and lifetime ranges checked; the model cached; the
    // particles dropped; the three effects cached (a failed one does not fail set-up); the hit
    // statistic; the spawn box and the first spawn gap.
    bool setup(String& error, CStrList& warnings) override;
    // Expired particles removed, the rest moved, smashed or registered with the net, skinned
    // models animated, and new particles spawned while active.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    // Event 75: the first particle with the caught id is netted.
    void doEvent(const VelbinEvent& ev) override;

    void activate() { mIsActive = true; }
    void deactivate() { mIsActive = false; }
    // Marks the particle destroyed and starts the effect at its world position; the particle
    // stays in the list until its lifetime runs out.
    void destroyParticle(int index, const String& effectName);
    // Where a particle is in the world.
    CVector worldPosition(const ParticleInfo& p) const;

    DynamicString mCachedDeathEffectName;
    DynamicString mCachedHammeredEffectName;
    DynamicString mCachedNettedEffectName;
    bool mIsActive;
    int32_t mMaxNumberOfModels;
    bool mIsContinuousStream;
    int32_t mMaxSpawnedPerFrame;
    float mMinSpawnTimeInSeconds;
    float mMaxSpawnTimeInSeconds;
    CVector mSize;
    CVector mMinInitialVelocity;
    CVector mMaxInitialVelocity;
    CVector mGravity;
    bool mIsGravityRelative;
    float mMinLifetimeInSeconds;
    float mMaxLifetimeInSeconds;
    bool mIsNettable;
    bool mIsHammerable;
    bool mIsAirMine;
    uint32_t mControllersWhoCanNetMe;
    float mMaxNettableDistance;
    float mParticleEffectsBias;
    String mDeathEffectName;
    String mHammeredEffectName;
    String mNettedEffectName;
    CModelInstance mStaticModelInstance;
    CDeformableModelInstance mAnimatedModelInstance;
    bool mUseAnimatedModel;
    CEntityHandle<CActor> mAttractor;
    float mAttractorStrength;
    int32_t mShapeType = 5;
    EVelbinStat mHitStat = EVelbinStat(kVelbinStatCount);
    Array<ParticleInfo*> mParticles; // oldest first
    float mSpawnTimer = 0.0f;

    ENTITY_CLASS_MEMBERS();

  private:
    void deleteParticles();
    // The effect, when named, at the particle's world position, sorted with the emitter's bias.
    void startParticleEffect(const ParticleInfo& p, const String& effectName);
    void recacheEffect(DynamicString& cached, const String& wanted, String& error, CStrList& warnings);
    void spawnParticle();
    void updateParticle(int index, float dt);
    bool hammerParticle(int index, const CVector& world);
    // The model's box in the particle's frame: the skinned model's or the shared rigid one's.
    const CBoundingBox3D& particleBox(const ParticleInfo& p) const;
    // The scoring of a smashed or netted particle: 50 points to the tower's local player and
    // the model's statistic for everybody.
    void scoreHit();
    float spawnGap() const;
};

// The VelbinModelEmitter natives (argument blocks as the script machine passes them).
void VelbinModelEmitter_activate_proxy(void* block);
void VelbinModelEmitter_deactivate_proxy(void* block);
