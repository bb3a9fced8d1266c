// CFlightController: steering for a flying AI character. While its state asks for it, it keeps
// a meander point, a wandering intermediate point chosen at random in a box ahead of the
// character toward its target, and picks a new one when the character leaves that box. It
// keeps the character's body awake every frame. Nothing in the game switches it on yet: no
// character is given one, and turning the meander point into motion is left to its user.
#pragma once

#include "engine/math/vector.h"

class CActor;
class CCharacter;

class CFlightController {
  public:
    // mFlightState values; 2 and 4 to 7 hold the point still, 3 and every value from 8 meander.
    static constexpr int kStateStoppedAtRest = 0;
    static constexpr int kStateStopped = 1;
    static constexpr int kStateMeander = 3;
    // mFacingMode values.
    static constexpr int kFacingActor = 2;
    static constexpr int kFacingNothing = 3;

    // Stopped at rest, facing nothing, meandering once started, the target where the owner is.
    explicit CFlightController(CCharacter* owner);

    // Wakes the owner's body, then meanders when the state asks for it.
    void process(float dt);
    void processMeander(float dt);
    // A new meander point in the box ahead of the owner (two draws of the engine generator).
    void computeMeanderPoint();
    void stop(bool atRest) { mFlightState = atRest ? kStateStoppedAtRest : kStateStopped; }
    // Null stops facing.
    void faceActor(CActor* actor);

    float mPatrolSetting1;
    float mPatrolSetting2;
    CCharacter* mOwner; // not owned
    int mFlightState;
    int mFacingMode;
    bool mMeander; // false: the meander point is the target itself
    CVector mTarget;
    CVector mMeanderPoint;
    CActor* mFaceActor; // not owned
    bool mArrived;
};
