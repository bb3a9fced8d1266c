// VelbinSkydiver: one falling player of a sky-diving course, owned by the game type (up to four).
// All of them ride the one shared fall along the core path, each at its own place around the
// ring; a player knocked off tumbles in free flight until out. What is here is the player's state
// as the game type sets it up and fires from it: owner, animations, jet-pack exhausts, model,
// the two movements, the state and its time. Health, damage, scoring and the per-frame step come
// with the players' rules.
#pragma once

#include "engine/anim/deformable_model_instance.h"
#include "game/skydiving/sky_movement.h"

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

    // The one fall every player rides.
    static MovementAlongCorePathAspect mMovementAlongCorePathAspect;
    // Pushes of the camera away from the players by the formations and the falling Pibbets.
    static float CamerasDistanceOffsetDueToPibbetFormation;
    static float CamerasDistanceOffsetDueToFallingPibbet;

    VelbinSkydiver();
    ~VelbinSkydiver() override = default;
    VelbinSkydiver(const VelbinSkydiver&) = delete;
    VelbinSkydiver& operator=(const VelbinSkydiver&) = delete;

    // Owner none, the shared fall and both movements reset, skydiving from time 0 (without the
    // entry actions of setState).
    void resetVars();
    void setState(EState state);
    EState getState() const { return mState; }
    // The ring place while skydiving, free flight otherwise.
    const IMovementAspect& getCurrentMovementAspect() const override;
    using IUseMovementAspect::getCurrentMovementAspect;
    bool isSkydiving() const { return &getCurrentMovementAspect() == &mRingPlace; }
    MovementAroundRingAspect& getSkydivingAspect() { return mRingPlace; }

    VelbinSkydivingGameType* mGameType;
    int32_t mAnimations[eAnimationCount]; // indices in the player's skeleton
    int mJetPackExhaustEffects[2];        // effect handles; 0 for none
    CDeformableModelInstance mModel;
    FreeformMovementAspect mFreeFlight;
    MovementAroundRingAspect mRingPlace;
    float mSecondsInState;
    EState mState;
};
