// The things an AI character can be doing: standing idle, following an actor, walking to a
// point, patrolling named points. Each controller owns one of each; goals act only through the
// controller (destinations, arrival) and the character (walk bit, reached event).
#pragma once

#include "engine/characters/ai/ai_controller_base.h"
#include "engine/ground/math/vector.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"

#include <cstdint>

class CActor;
class CCharacter;
class CDisplayList;
struct CDisplayListPrim_Text3DPos;

class CAIGoal {
  public:
    CAIGoal(EGoalType type, CCharacter* character, CAiControllerBase* controller);
    virtual ~CAIGoal() = default;
    virtual float getDesirability() = 0;
    virtual void enter() = 0;
    virtual void leave() = 0;
    virtual void process(float dt) = 0;
    virtual void updateTimers(float) {}
    // The controller's answer to a failed path request.
    virtual void notifyPathfindFailed(ESolveStatus status);
    virtual void notifyDestinationReached() {}
    virtual void addDebugToDisplayList(CDisplayList& list, CDisplayListPrim_Text3DPos& text);
    virtual const char* getName() { return "BASECLASS"; }
    virtual uint32_t getPropertyColor() { return 0x00007000u; }
    virtual float getPriority() = 0;
    virtual bool allowedToConverse() { return false; }
    virtual bool allowedToAmbientLookAt() { return false; }

    EGoalType mType;
    CCharacter* mOwner;     // not owned
    CCharacter* mCharacter; // not owned
    CAiControllerBase* mController;
};

class CIdleGoal : public CAIGoal {
  public:
    CIdleGoal(CCharacter* character, CAiControllerBase* controller);
    float getDesirability() override { return 1.0f; }
    void enter() override;
    void leave() override;
    void process(float) override {}
    void updateTimers(float dt) override;
    const char* getName() override { return name; }
    uint32_t getPropertyColor() override { return 0xff007000u; }
    float getPriority() override { return priority; }
    bool allowedToConverse() override { return true; }
    bool allowedToAmbientLookAt() override { return true; }

    static const char* name;
    static float priority;
    float mTimer;
};

class CFollowActorGoal : public CAIGoal {
  public:
    CFollowActorGoal(CCharacter* character, CAiControllerBase* controller);
    float getDesirability() override { return mActor ? priority : 0.0f; }
    void enter() override {}
    void leave() override { mActor = nullptr; }
    void process(float dt) override;
    const char* getName() override { return name; }
    uint32_t getPropertyColor() override { return 0xff800080u; }
    float getPriority() override { return priority; }
    bool allowedToAmbientLookAt() override { return true; }

    static const char* name;
    static float priority;
    CActor* mActor;
    float mXOffset;
    float mZOffset;
    bool mRun;
    ECommandPosture mPosture;
};

class CGoToPointGoal : public CAIGoal {
  public:
    CGoToPointGoal(CCharacter* character, CAiControllerBase* controller);
    float getDesirability() override { return (mActor || mHasPoint) ? priority : 0.0f; }
    void enter() override;
    void leave() override;
    void process(float dt) override;
    using CAIGoal::notifyPathfindFailed;
    void notifyPathfindFailed(EPathfindingResult result);
    const char* getName() override { return name; }
    uint32_t getPropertyColor() override { return 0xff800080u; }
    float getPriority() override { return priority; }

    // At the destination: done once the character faces mOrient's heading within mFacingTol;
    // until then one turning step a frame, or none when the frame allows no turn.
    enum EFacing { eFacingDone, eFacingTurning, eFacingBlocked };
    EFacing turnToFace();
    // Releases the command and fires the reached event.
    void complete();

    static const char* name;
    static float priority;
    CActor* mActor; // destination actor
    CVector mDest;
    CEulerAngles mOrient;
    bool mHasPoint; // a destination point without actor is active
    float mAtDestTol;
    float mFacingTol; // radians
    float mRunDistTol;
    ECommandPosture mPosture;
};

class CPatrolGoal : public CAIGoal {
  public:
    static constexpr int kMaxPoints = 10;
    static constexpr int kPatternLength = 32;

    CPatrolGoal(CCharacter* character, CAiControllerBase* controller);
    float getDesirability() override { return mPointCount > 0 ? priority : 0.0f; }
    void enter() override;
    void leave() override {}
    void process(float dt) override;
    void updateTimers(float dt) override;
    void addDebugToDisplayList(CDisplayList& list, CDisplayListPrim_Text3DPos& text) override;
    const char* getName() override { return name; }
    uint32_t getPropertyColor() override { return 0x00008000u; }
    float getPriority() override { return priority; }
    bool allowedToAmbientLookAt() override { return true; }

    // Copies at most 31 characters of the route.
    void setRoutePattern(const char* route);
    // The level's actors whose names match the route, the first 10 in registry order, sorted by
    // name; whether any was found.
    bool buildPatrolList();
    // The position of the next point in turn; the goal runs only with points (its desirability).
    CVector getNextPointToWalkTo();

    static const char* name;
    static float priority;
    float mTimer;
    float mPointTolerance;
    char mRoutePattern[kPatternLength];
    CActor* mPoints[kMaxPoints];
    int32_t mPointIndex;
    int32_t mPointCount;
    int32_t mPatrolState; // 0 no point, 1 en route, 2 at point
};

int patrolPointNameSortFunc(const void* a, const void* b);
