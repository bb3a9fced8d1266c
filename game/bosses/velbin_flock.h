// VelbinFlock: a level-placed crowd of boids (fish, birds, bats, shapes) drawn with one static
// or animated model and configured by its level properties; VelbinFlockManipulator: a placed
// attractor that pulls the boids of up to two such flocks toward itself.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/model_instance.h"
#include "game/bosses/flock.h"
#include "game/bosses/velbin_flock_actor.h"
#include "game/core/velbin_stats.h"

#include <cstdint>

class VelbinFlock : public VelbinFlockActor {
  public:
    static constexpr int kNumAnimCopies = 5;

    VelbinFlock();
    ~VelbinFlock() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 6; }

    // Flags, box, the models (the animated one with five phase-shifted copies), the shape kind
    // from the model's name, the death effect, the hit statistic and the flock's spawn. A model
    // or effect that cannot be cached fails it.
    bool setup(String& error, CStrList& warnings) override;
    // After set-up: the models animated, the spheres cleared, the flock placed and stepped.
    void process(float dt) override;
    // Each live boid with its model (copy by variant when animated), then the centre's model.
    void addToDisplayList(CDisplayList& list) override;
    // The death effect where the boid is.
    void boidKilledCallBack(int boid, int player) override;

    bool mSetupDone = false;
    float mTime = 0.0f;
    Flock mFlock;
    int32_t mInitFlockSize = 10;
    CModelInstance mModel;
    CDeformableModelInstance mAnimModel;
    bool mUseAnimModel = false;
    EVelbinStat mStatToInc = EVelbinStat(kVelbinStatCount);
    String mBoidDeathFXName;
    CModelInstance mCOFModel;
    bool mDrawVel = false;
    CDeformableModelInstance mAnimCopies[kNumAnimCopies];

    ENTITY_CLASS_MEMBERS();

  private:
    bool mDeathFXCached = false;
};

class VelbinFlockManipulator : public VelbinActor {
  public:
    static constexpr int kMaxFlocks = 2;

    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 7; }

    // The flocks its handles name, in order; a handle naming anything but a flock is skipped
    // with a debug line.
    bool setup(String& error, CStrList& warnings) override;
    // The attractor set on every pulled flock at this actor's position, on or off.
    void process(float dt) override;
    void addToDisplayList(CDisplayList&) override {}
    // A pulled flock leaving the level is pulled no more.
    void aboutToRemoveActor(CActor* actor) override;

    bool mSetupDone = false;
    float mTime = 0.0f;
    CEntityHandle<CActor> hParentFlock1;
    CEntityHandle<CActor> hParentFlock2;
    int32_t mNumFlocks = 0;
    VelbinFlock* mFlocks[kMaxFlocks] = {nullptr, nullptr};
    float mInfluenceRadius = 10.0f;
    float mIgnoreRadius = 1.0f;
    float mInfluenceStrength = 0.0f;
    bool mAttractorActive = false;

    ENTITY_CLASS_MEMBERS();
};
