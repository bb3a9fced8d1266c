// VelbinRobotBoss ("Velbot"): a giant walking robot beside the tower of one level. It waits until
// the first stack lands on platform 3, walks in under a cinematic camera, then swings three limbs
// (right arm, left arm, right leg) whose blocking volumes follow a tag of each limb and stop
// falling stacks. Turning a limb's switch off powers the limb down at the end of its swing; 31.5 s
// later its switch is turned back on. The robot acts only through the tower, the event bus, the
// statistics and these level actors.
#pragma once

#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinBlockingVolume;
class VelbinSwitch;
class VelbinTower;

class VelbinRobotBoss : public VelbinActor {
  public:
    enum ELimbType : int32_t { eRightArm = 0, eLeftArm = 1, eRightLeg = 2, kNumLimbs = 3 };
    enum ETimedEvent : int32_t {
        eRobotIntroCam = 0,
        eRobotStartWalk = 1,
        eRobotStartFight = 2,
        eRobotBackToGameplay = 3,
        eRobotSoundRand = 4,
        eRobotSoundBlocked = 5,
        kNumTimedEvents = 6,
    };
    enum ESound : int32_t {
        eSoundWhirrA,
        eSoundWhirrB,
        eSoundStepA,
        eSoundStepB,
        eSoundPowerDown,
        eSoundPowerUp,
        eSoundBlocked,
        eSoundRand,
        eSoundRunning,
        kNumSounds,
    };
    static constexpr float kIntroWalkTime = 4.26f;
    static constexpr float kStepInterval = 0.5325f;
    static constexpr float kPowerUpTime = 3.0f;
    static constexpr float kPowerDownTime = 1.5f;
    static constexpr float kDownTime = 31.5f;
    // A limb whose switch turns off stops at the end of its swing: within this of the end.
    static constexpr float kPowerDownWindow = 0.7875f;

    class VelbotLimb {
      public:
        enum EState : int32_t { ePoweringUp = 0, eRunning = 1, ePoweringDown = 2, eDown = 3 };

        // The limb's model from the environment, animation 1 started (the left arm half a swing
        // ahead), its volume and switch found; false when the model does not cache.
        bool setup(VelbinRobotBoss* boss, ELimbType type, String& error, CStrList& warnings);
        // The swing, the switch and the power state, while active.
        void update(float dt);
        // Seconds of one swing of the animation on channel 0; 0 without one.
        float swingLength() const;
        // Sets the power state; a change is logged with the state's name ("Velbot limb 0:
        // eRunning"), so a played fight reads in the log.
        void setState(int32_t state);
        static const char* getStateName(int32_t state);

        int32_t mState = eDown;
        float mStateTime = 0.0f;
        bool mActive = false;
        VelbinRobotBoss* mBoss = nullptr;
        float mPowerDownLevel = 0.0f;
        VelbinBlockingVolume* mBlockingVolume = nullptr;
        VelbinSwitch* mSwitch = nullptr;
        CDeformableModelInstance mModel;
        float mAnimPos = 0.0f; // seconds into the swing
        float mAnimSpeed = 0.0f;
        ELimbType mType = eRightArm;
        bool mMissingLogged = false;
    };

    VelbinRobotBoss();
    ~VelbinRobotBoss() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 12; }

    // The base set-up, the three limbs, the intro and body models (each failure fails it), the
    // cues, the tower and the hammer blockers (disabled until the fight).
    bool setup(String& error, CStrList& warnings) override;
    // Timed events, statistics, cinematic flags, the intro walk or the fight.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    // 17 powers every limb down; the first stack on platform 3 starts the set piece.
    void doEvent(const VelbinEvent& ev) override;
    bool allowEvent(const VelbinEvent&) override { return true; }

    // The intro's footsteps: a shake and a sound every step while the walk lasts.
    void updateWalkCamShaker(float dt);
    // Each limb's volume moved to its tag, in the world.
    void updateBVsToTags();
    // Runs a timed event, first logging its name ("Velbot: eRobotStartFight").
    void handleTimedEvent(ETimedEvent e);
    static const char* getTimedEventName(ETimedEvent e);
    // Sets the countdown only when it is idle.
    void schedule(ETimedEvent e, float seconds);
    void shake(float strength, float duration);
    void play(ESound sound);
    bool anyLimbPoweredOrRunning() const;

    VelbinTower* mTower = nullptr;
    VelbotLimb mLimbs[kNumLimbs];
    CModelInstance mBodyModel;
    CDeformableModelInstance mIntroModel;
    int32_t mMode = 0; // 0 waiting, 1 intro walk, 2 fight
    float mModeTime = 0.0f;
    bool mSetPieceStarted = false;
    bool mCineBarsOn = false;
    int32_t mStepCount = 0;
    float mStepTimer = 0.0f;
    float mStartOffset = -250.0f;
    float mDebugFrameTime = 0.0f;
    float mLimbAnimMul = 1.0f;
    float mTimedEventTimers[kNumTimedEvents];
    HSound mSounds[kNumSounds];
    HSoundInstance mRunningInstance;

    ENTITY_CLASS_MEMBERS();

  private:
    void setHammerBlockersEnabled(bool enabled);
};
