// VelbinRavoDevi: the giant ape of one tower level and the swarm of biplanes circling it. The
// planes are boids of an embedded flock; a hammer downs one, which scores by its distance from
// the boss camera and becomes a crashing plane that spins, falls, explodes and may down others
// on its way. The ape deflects hammers with its capsule set. 35 planes down win the level.
#pragma once

#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"
#include "game/bosses/flock.h"
#include "game/bosses/velbin_flock_actor.h"
#include "game/bosses/velbin_yeti_bvh.h"

#include <cstdint>

class VelbinTower;

class VelbinRavoDevi : public VelbinFlockActor {
  public:
    static constexpr int kNumPlanes = 35;
    static constexpr int kNumCrashingPlanes = 17;
    static constexpr int kNumIdleSounds = 5;

    struct CrashingPlane {
        CVector mPos{0.0f, 0.0f, 0.0f}; // in the ape's frame
        CVector mVel{0.0f, 0.0f, 0.0f};
        CVector mAngVel{0.0f, 0.0f, 0.0f}; // radians per second: pitch, heading, bank
        CEulerAngles mOrient{0.0f, 0.0f, 0.0f};
        bool mActive = false;
        float mTimer = 0.0f;
        bool mExploded = false;
        int32_t mSmokeFX = 0;
        HSoundInstance mDiveSoundInstance;
        int32_t mPlayer = -1;

        void reset();
        // Age, end at 2.9 s, explosion at 2.5 s, fall and spin, the ape's capsules and the
        // planes it passes.
        void update(VelbinRavoDevi* ape, float dt);
    };

    VelbinRavoDevi();
    ~VelbinRavoDevi() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    void resetVars();
    // The ape and plane models of the environment, the effects, the sounds, the tower and the
    // flock; a model or effect that cannot be cached fails it.
    bool setup(String& error, CStrList& warnings) override;
    void setupFlock();
    void process(float dt) override;
    void updateFlock(float dt);
    void updateIdleSounds(float dt);
    // Scores the downed plane by its distance band and starts its crash.
    void boidKilledCallBack(int boid, int player) override;
    void spawnCrashingPlane(int boid, int player);
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;
    void doEvent(const VelbinEvent&) override {}
    bool allowEvent(const VelbinEvent&) override { return true; }

    // The ape's placement as a rotation (the flock and the planes live in its frame).
    CMatrix rotation() const { return GenMatrix(orient); }

    VelbinTower* mTower = nullptr;
    float mTime = 0.0f;
    CDeformableModelInstance mModel;
    Flock mFlock;
    CModelInstance mPlaneModel;
    CVector mFlockOffset{0.0f, 0.0f, 0.0f};
    CVector mFlockColSphereOffset{0.0f, 0.0f, 0.0f};
    float mFlockColSphereRadius = 4.0f;
    float mCamTimer = -1.0f;
    CrashingPlane mPlanes[kNumCrashingPlanes];
    HSound mExplosionSound;
    HSound mIdleSound;
    HSound mDiveSound;
    int32_t mIdleSoundBoids[kNumIdleSounds] = {-1, -1, -1, -1, -1};
    HSoundInstance mIdleSoundInstances[kNumIdleSounds];
    float mTowerAnimTime = 0.0f;
    int32_t mTowerAnim = 1;
    VelbinYetiBVH mBVH;
    int32_t mNextBVHBoid = 0;

    ENTITY_CLASS_MEMBERS();

  private:
    // Half the plane model's diagonal: the sphere a plane is tested with.
    float planeRadius() const;
    bool mEffectsCached = false;
    bool mNoCameraLogged = false;
};
