// CFlightController: steering for a flying AI character. While its state asks for it, it keeps
// a meander point, a wandering intermediate point chosen at random in a box ahead of the
// character toward its target, and picks a new one when the character leaves that box; and it
// flies the character there: a world displacement of the frame toward the meander point at the
// flight speed, the heading turned toward it (or toward the actor it faces), until the target
// is reached. It keeps the character's body awake every frame. An AI controller in flight mode
// hands it its destination (see CAiControllerBase::process).
#pragma once

#include "engine/ground/math/vector.h"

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

    static constexpr float kFlightSpeed = 8.0f;     // feet per second
    static constexpr float kTurnRate = 3.14159265f; // radians per second

    // Wakes the owner's body, then meanders and flies when the state asks for it.
    void process(float dt);
    // Heads for a new target (reached within `tolerance` feet): the flight meanders there. The
    // same target again changes nothing.
    void setTarget(const CVector& target, float tolerance);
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
    float mTolerance; // feet from the target that count as there

  private:
    // The frame's displacement and turn toward the meander point; arrival at the target.
    void fly(float dt);
};
