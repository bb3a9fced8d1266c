// VelbinSkydiver: one falling player of a sky-diving course, owned by the game type (up to four).
// All of them ride the one shared fall along the core path, each at its own place around the
// ring; a player whose last hit point goes tumbles in free flight until out. Here are the
// player's health with its invincibility after a hit, its damage flash and camera jolt, its
// statistics and score, the per-frame step, and the shared values: the fall, the camera's
// distance behind the players and the streak of shapes collected in a row.
#pragma once

#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "game/screens/skydiving_cam_shaker.h"
#include "game/skydiving/sky_movement.h"
#include "game/skydiving/sky_values.h"

#include <cstdint>

class VelbinSkydivingGameType;

class VelbinSkydiver : public IUseMovementAspect {
  public:
    enum EState : int32_t {
        eSkydiving = 0,  // on the ring, carried by the shared fall
        eKnockedOff = 1, // tumbling away after the last hit point
        eOut = 2,        // out of the stage
    };
    enum EAnimation : int32_t {
        eAnimIdle1 = 0,
        eAnimIdle2 = 1,
        eAnimHit = 2,
        eAnimHit2 = 3,
        eAnimSkyDive = 4,
        eAnimationCount = 5,
    };
    // The players' animations by name, in EAnimation order.
    static const char* const kAnimationNames[eAnimationCount];
    static constexpr float kInvincibilityTime = 1.7f; // seconds after a hit that take no damage
    static constexpr int kShapeKinds = 5;

    // Per player, with the streak and misses all players share.
    class Statistics {
      public:
        void markPibbetAsKilled() {
            ++mNumberOfPibbetsKilled;
            mTimeSincePibbetKilled = 0.0f;
        }
        int getNumberOfPibbetsKilled() const { return mNumberOfPibbetsKilled; }
        float getTimeSincePibbetKilled() const { return mTimeSincePibbetKilled; }

        int32_t mNumberOfShapesCollected = 0;
        float mTimeSinceShapeCollected = 0.0f;
        int32_t mNumberOfPibbetsKilled = 0;
        float mTimeSincePibbetKilled = 0.0f;

        static unsigned mNumberOfShapesCollectedInARow; // the streak, one for all players
        static unsigned mHighestNumberOfShapesCollectedInARow;
        static int mNumberOfShapesMissed;
        static float mTimeSinceMissedLastShape;
    };

    class Scoring {
      public:
        // The streak lengths that raise the combo level to 1 and 2.
        static const unsigned kComboMilestonesTriggeredAtXShapesCollectedInARow[2];

        int getComboMultiplier() const { return mComboLevel + 1; }

        int32_t mScore = 0;
        int32_t mComboLevel = 0; // 0, 1 or 2
        float mSecondsSinceComboMilestone = 0.0f;
    };

    // The one fall every player rides.
    static MovementAlongCorePathAspect mMovementAlongCorePathAspect;
    // The camera's distance behind the players along the core path; eased each frame.
    static AnimatedVariable<float> CamerasDistanceFromVelbin;
    // Pushes of the camera away from the players by the formations and the falling Pibbets.
    static float CamerasDistanceOffsetDueToPibbetFormation;
    static float CamerasDistanceOffsetDueToFallingPibbet;

    VelbinSkydiver();
    ~VelbinSkydiver() override = default;
    VelbinSkydiver(const VelbinSkydiver&) = delete;
    VelbinSkydiver& operator=(const VelbinSkydiver&) = delete;

    // The player and the shared values at their start: owner none, the fall, both movements,
    // the counters, health 4 of 4, 60 s since damaged, statistics, score and the streak zero,
    // the camera 0.8 behind, skydiving from time 0 (without the entry actions of setState).
    void resetVars();
    // Skydiving: the starting health by difficulty (2x Casual, 1.5x Normal, capped at 10).
    // Knocked off: the hit animation, "SkydiveVelbinDies", a downward kick from where the
    // player is. Out: the jet pack's exhausts and sound end. The time in the state restarts.
    void setState(EState state);
    EState getState() const { return mState; }
    // The ring place while skydiving, free flight otherwise.
    const IMovementAspect& getCurrentMovementAspect() const override;
    using IUseMovementAspect::getCurrentMovementAspect;
    bool isSkydiving() const { return &getCurrentMovementAspect() == &mRingPlace; }
    MovementAroundRingAspect& getSkydivingAspect() { return mRingPlace; }
    // One frame: timers, the model and the shaker, the jet pack's sound, the movement of the
    // state (out 4 s after being knocked off), and the shared fall's speed eased toward the
    // level's fall speed.
    void update(float dt);
    // One hit, unless within the invincibility time of the last: sounds, hit animation, damage
    // and screen flash, a camera jolt, one hit point less (knocked off at 0).
    void takeDamage();
    int getHealth() const { return mHealth; }
    int getMaxHealth() const { return mHealth.getMax(); }
    float getSecondsSinceDamaged() const { return mSecondsSinceDamaged; }
    // Whether the model's first channel plays the player's animation of that kind.
    bool isPlaying(EAnimation animation) const;
    // Switches to the player's animation of that kind at once (nothing for one not found).
    void playAnimation(EAnimation animation);

    // The camera eased toward the level's distance plus the largest push (formation, falling
    // Pibbet, the current ring's offset).
    static void UpdateCamerasDistanceFromVelbin(const VelbinSkydivingGameType& gameType, float dt);
    static float GetCamerasDistanceFromVelbin() { return CamerasDistanceFromVelbin; }

    VelbinSkydivingGameType* mGameType;
    RangedValue<int> mHealth;
    RangedValue<float> mSecondsSinceDamaged;
    int32_t mAnimations[eAnimationCount]; // indices in the player's skeleton
    VelbinSkydivingCamShaker mCamShaker;
    RangedAnimatedVariable<float> mDamageFlash;
    int mJetPackExhaustEffects[2]; // effect handles; 0 for none
    HSoundInstance mJetPackSound;
    CDeformableModelInstance mModel;
    RangedValue<int> mShapeCounts[kShapeKinds]; // per kind collected; nothing reads them
    FreeformMovementAspect mFreeFlight;
    MovementAroundRingAspect mRingPlace;
    float mSecondsInState;
    EState mState;
    Statistics mStatistics;
    Scoring mScoring;
};
