// Particle collision modules: particles that reach a surface bounce (the velocity's normal part
// reflected and scaled, the tangential part scaled) or are removed, and either module can start
// a contact effect at every contact. CCollisionPlaneModule tests particles against one plane:
// its frame's x-y plane, or the ground found by a ray straight down from the effect instance
// (searched again only when the instance moves). CCollisionModule sweeps each particle as a
// small sphere from its previous to its current position through the level set.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/effects/particle_system.h"

class CCollisionInfo;
class CFloatBase;

// The bounce factors both modules share, with the reflection they define.
struct SParticleBounce {
    SParticleBounce();
    // The factors at the instance's age: a normal part n and tangential part t become
    // t × tangent − n × max(0, normal) with separate factors, else (t − n) × max(0, bounce).
    CVector reflect(const CVector& normalPart, const CVector& tangentPart, CEffectInstance* instance) const;
    bool loadBinary(CEffect* effect, CInStream& stream); // i32 separate, bounce, normal, tangent
    void removeVariablePointer(CFlarionVariable* variable);

    bool mSeparateBounce;
    CFloatBase* mBounce;
    CFloatBase* mNormalBounce;
    CFloatBase* mTangentBounce;
};

// The plane module's state for one instance.
struct SCollisionPlaneInstance {
    bool mValid;           // the ground plane is known
    CXForm mParentToLocal; // world into plane space (+z the plane's normal)
    CXForm mLocalToParent; // plane space into the world
    CVector mLastPosition; // where the instance was at the last ground search
};

class CCollisionPlaneModule : public CParticleSystemModule {
  public:
    static constexpr float kGroundProbeRise = 2.0f;    // feet above the instance the ray starts
    static constexpr float kGroundProbeDepth = 100.0f; // feet it reaches down
    static constexpr int kGroundProbePurpose = 8;

    CCollisionPlaneModule();
    EFlarionModuleType getType() const override { return eFlarionModule_CollisionPlane; }
    int getMemorySizeInBytes() const override;
    // The contact effect, through the manager (a missing one is only warned about).
    void cache() override;
    bool setupInstance(CEffectInstance* instance) override;
    int getInstanceMemoryUsed(CEffectInstance* instance) override;
    // i32 ground plane, f32 ground offset, i32 kill, the bounce, contact effect name.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;

    // After movement: the ground search, then contacts (effects, bounces).
    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;
    // With kill on contact: removes the particles on or behind the plane.
    void processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records) override;

    bool mUseGroundPlane;
    float mGroundOffset; // feet above the ground hit
    bool mKillOnContact;
    SParticleBounce mBounce;
    DynamicString mContactEffectName; // empty: none

  private:
    // Looks for the ground below the instance when it has moved since the last search.
    void findGround(CEffectInstance* instance, SCollisionPlaneInstance* record);
    // The plane's transforms in the instance; false while the ground is not known.
    bool getPlane(CEffectInstance* instance, const CXForm** worldToPlane, const CXForm** planeToWorld);
};

// Hooks around the collision module's queries: the query hook runs just before each query, the
// hit hook just after each hit. Nothing in the engine sets them; they are null unless a caller
// fills the instance record.
typedef void (*ParticleCollisionHook)(CCollisionInfo& query, void* user);

struct SCollisionModuleInstance {
    ParticleCollisionHook mHitHook;
    ParticleCollisionHook mQueryHook;
    void* mUser;
};

class CCollisionModule : public CParticleSystemModule {
  public:
    CCollisionModule();
    EFlarionModuleType getType() const override { return eFlarionModule_Collision; }
    int getMemorySizeInBytes() const override;
    void cache() override;
    bool setupInstance(CEffectInstance* instance) override; // the hooks, zeroed
    int getInstanceMemoryUsed(CEffectInstance* instance) override;
    // The module name, i32 kill, the bounce, contact effect name.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;

    void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                          char* records) override;
    void processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records) override;

    bool mKillOnContact;
    SParticleBounce mBounce;
    DynamicString mContactEffectName;

  private:
    // The particle's sweep from its previous to its current position (world), through the
    // level set; true on a hit. p0 and p1 receive the sweep's ends.
    bool sweep(CEffectInstance* instance, char* particle, const CXForm& systemToWorld, CCollisionInfo& query,
               CVector* p0, CVector* p1);
};
