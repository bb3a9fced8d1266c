// VelbinSquidBoss: the boss of one tower level. Two arms hold blocking volumes on platforms while
// their actors play the blocking animation (else the volumes are parked far away); a head on
// one platform turns it one notch every interval and carries four weak points, tower blockers
// that a falling stack damages while they show their open animation. When all four are dead
// every stack disappears and the level is won. The boss acts only through the tower, the event
// bus and its weak points.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "game/core/velbin_actor.h"
#include "game/tower/velbin_blocker.h"
#include "game/ui/interval_timer.h"

#include <cstdint>

class VelbinBlockingVolume;
class VelbinPlatform;
class VelbinTower;

class VelbinSquidBoss : public VelbinActor {
  public:
    static constexpr int kNumWeakPoints = 4;
    static constexpr int kNumArms = 2;
    static constexpr int kNumTurnSteps = 5;

    class SquidHead;

    struct BlockingArm {
        VelbinSquidBoss* mOwner = nullptr;
        CEntityHandle<CActor> mCinematicSkeletalActor;
        CEntityHandle<CActor> mBlockingPlatform;
        float mDistanceBlockingVolumeIsAboveBlockingPlatform = 0.0f;
        VelbinBlockingVolume* mBlockingVolume = nullptr;
    };

    class SquidHead {
      public:
        class WeakPoint : public VelbinBlocker {
          public:
            WeakPoint() { resetVars(); }
            void resetVars() override;
            int getType() const override { return eBlockerWeakPoint; }
            // Dead ones too: a stack that reaches one is stopped.
            bool isActive() const override { return true; }
            // Platform 5, whichever platform carries the head.
            int getOwnerPlatform() const override;
            // The ring position equal to its slot number, plain numbers compared: the head's
            // turn does not move it.
            bool isInAirspace(RadialPos rp) const override;
            void getSpanForAirspace(RadialPos rp, float& top, float& bottom) const override;
            // The weak point in the stack's column takes the hit.
            void handleStackCollision(int stack) override;
            VelbinBlocker* getBlocker() { return this; }

            // Open and alive: one health less, the stack removed from platform 5 (or, on the
            // last point, left falling with the dead animation); otherwise the stack is stopped
            // (event 14). Then the win check.
            void takeDamage(int stack);
            // "Left Eye", "Right Eye", "Mouth", "Jewel", else "Unknown".
            const char* getName() const;
            bool isOpen() const;

            VelbinSquidBoss* mOwner;
            SquidHead* mHead;
            int32_t mOpenAnim = -1;
            int32_t mClosedAnim = -1;
            int32_t mDeadAnim = -1;
            CDeformableModelInstance mModel;
            int32_t mSlot;
            int32_t mIndex = 0;
            int32_t mHealth;
        };

        // The weak points animated and bouncing hammers; the platform held, the rings lifted,
        // the turns on the timer; the tentacles turned with the platform.
        void update(float dt);
        // The head's platform, or null.
        VelbinPlatform* platform() const;

        VelbinSquidBoss* mOwner = nullptr;
        CEntityHandle<CActor> mPlatformToAttachTo;
        CEntityHandle<CActor> mStrictlyVisualTentaclesThatAttachToHead;
        int32_t mRotationStep = 0;
        IntervalTimer mRotationTimer;
        WeakPoint mWeakPoints[kNumWeakPoints];
    };

    VelbinSquidBoss();
    ~VelbinSquidBoss() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 8; }

    // The base set-up, flags, the weak points' models and the pain cue cached (failures only
    // reported).
    bool setup(String& error, CStrList& warnings) override;
    // Finalises until it can; then the arms' volumes and the head.
    void process(float dt) override;
    // The weak points in their platform's frame, once finalised.
    void addToDisplayList(CDisplayList& list) override;
    void doEvent(const VelbinEvent&) override {}
    bool allowEvent(const VelbinEvent&) override { return true; }

    // Weak point i (0..3) once the boss is finalised; null before, or outside the range.
    virtual VelbinBlocker* getWeakPoint(int i);

    // The tower found, the weak points' animations looked up, the volumes found, the weak
    // points placed and the timer set; false (tried again next frame) when something is missing.
    bool finalizeInit();
    // All four dead and the tower not won yet: every stack goes; then the win, in any case
    // while all four are dead.
    void checkForWin();

    VelbinTower* mTower = nullptr;
    bool mInitialized = false;
    BlockingArm mBlockingArms[kNumArms];
    int32_t mAnimationNumberToHaveBlockerOn = 2;
    SquidHead mSquidHead;
    float mSquidHeadRotationIntervalTime = 1.8f;
    int32_t mWeakPointMaxHealth = 5;
    HSound mPainSound;

    ENTITY_CLASS_MEMBERS();

  private:
    void updateArms();
};
