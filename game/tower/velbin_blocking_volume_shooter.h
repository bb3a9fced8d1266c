// VelbinBlockingVolumeShooter: an animated level prop (a cannon, a plant) that holds a blocking
// volume at its barrel and, on a script's command, turns towards a target at a fixed rate and then
// fires the volume in a straight line through the tower, where it cuts what it meets. Players can
// destroy it with a set number of hammer hits.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinBlockingVolume;
class VelbinPlatform;
class VelbinTower;

class VelbinBlockingVolumeShooter : public VelbinActor {
  public:
    VelbinBlockingVolumeShooter();
    ~VelbinBlockingVolumeShooter() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 16; }

    // The volume resolved from its handle and the model cached (the result of the cache). The
    // actor base's set-up is not run.
    bool setup(String& error, CStrList& warnings) override;
    // Holds or flies the volume (even while disabled); then, while enabled: finds the tower on the
    // first call, animates, turns, fires on the update after the turn ends, and takes hammer hits.
    void process(float dt) override;
    void prepareRender(bool prepare) override;
    void addToDisplayList(CDisplayList& list) override;
    void aboutToRemoveActor(CActor* actor) override;

    // Each hammer of the tower that meets the shooter's sphere breaks and takes one life; at 0 the
    // shooter and its volume are switched off for good. Nothing while the count is -1.
    void handleHammerCollision();

    // The natives' aims: at the middle of the platform's tallest landed stack (nothing without
    // one), anywhere, along a direction, or 6.65 feet beside the platform.
    void fireAtPlatform(VelbinPlatform* platform);
    void fireAtRandom();
    void fireInDirection(const CVector& direction);
    void misFireAtPlatform(VelbinPlatform* platform);

    // Where the volume sits: the model's "FireOrient" tag, else a foot along the shooter's facing.
    CVector barrelPoint() const;

    static void initProperties();
    static void initClass_IMPL();

    VelbinTower* mTower;
    bool mTowerFound;
    bool mEnabled;
    CDeformableModelInstance mDFModel;
    CEntityHandle<CActor> mBlockerHandle;
    VelbinBlockingVolume* mVolume;
    float mRotationRate;
    float mAmmoSpeed;
    bool mAiming;
    CVector mFireDir;
    CQuat mStepQuat;
    CVector mTurnAxis;
    float mTurnLeft;
    bool mFired;
    int32_t mHammerableLifeCounter;

    ENTITY_CLASS_MEMBERS();

  private:
    void aimAt(const CVector& direction);
    void holdVolumeAtBarrel();
};

// The shooters' script natives.
void VelbinBlockingVolumeShooter_FireAtPlatform_proxy(void* block);
void VelbinBlockingVolumeShooter_FireAtRandom_proxy(void* block);
void VelbinBlockingVolumeShooter_FireInDirection_proxy(void* block);
void VelbinBlockingVolumeShooter_MisFireAtPlatform_proxy(void* block);
