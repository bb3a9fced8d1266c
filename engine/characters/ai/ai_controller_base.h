// The brain of an AI-driven character. The character's control step calls updateTimers and then
// process each frame. The controller keeps one goal of each type (ai_goals.h), sorted by
// priority, and one current goal, chosen by desirability or imposed by a command (from script,
// which outranks AI code). Goals only hand it destinations; its navigation (ai_navigation.cpp)
// asks the navigation mesh for a path every frame and bends the next point around obstacles,
// and its steering turns that point into the character's inputs and world displacement.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"

#include <cstdint>

class CActor;
class CAIGoal;
class CCharacter;
class CCollisionInfo;
class CDisplayList;
struct CDisplayListPrim_Text3DPos;
class CFlightController;

enum EPathfindingResult : int32_t {
    ePathfindingNotTried = 0,
    ePathfindingComplete = 1, // at the destination, or navigation given up
    ePathfindingInRoute = 2,  // steering toward mWaypoint
    ePathfindingFailure = 3,  // the last path request failed
};

enum EGoalType : int32_t {
    eGoalIdle = 0,
    eGoalFollowActor = 1,
    eGoalGoToPoint = 2,
    eGoalPatrol = 3,
};

// The script enumeration of a command's posture; stored, read by nothing.
enum ECommandPosture : int32_t {
    eCommandPostureStand = 0,
    eCommandPostureCrouch = 1,
    eCommandPostureProne = 2,
};

class CAiControllerBase {
  public:
    // Command levels: who chose the current goal.
    static constexpr int kLevelSelection = 0;
    static constexpr int kLevelAi = 1;
    static constexpr int kLevelScript = 2;

    struct SCommand {
        EGoalType mType = eGoalIdle; // only 0, 1 and 2 are commands
        bool mCanAttack = false;     // carried, not read
        int32_t mSquad = -1;         // carried, not read
        bool mFromScript = false;
        CActor* mActor = nullptr; // the actor to follow, or the destination actor
        // Follow Actor.
        float mXOffset = 0.0f;
        float mZOffset = 0.0f;
        bool mRun = false;
        // Both.
        ECommandPosture mPosture = eCommandPostureStand;
        // Go To Point.
        float mAtDestTol = 0.0f;
        float mRunDistTol = 0.0f;
        float mFacingTol = 0.0f; // degrees
        CVector mDest{0.0f, 0.0f, 0.0f};
        CEulerAngles mOrient{0.0f, 0.0f, 0.0f};
    };

    explicit CAiControllerBase(CCharacter* character);
    virtual ~CAiControllerBase();
    CAiControllerBase(const CAiControllerBase&) = delete;
    CAiControllerBase& operator=(const CAiControllerBase&) = delete;

    // ---- Virtual operations, in slot order ------------------------------------------------
    virtual void setup();
    virtual void process(float dt);
    virtual void updateTimers(float dt);
    virtual void addDebugToDisplayList(CDisplayList& list);
    virtual void addDebugNavigationToDisplayList(CDisplayList& list, CDisplayListPrim_Text3DPos& text);
    virtual void setCommand(SCommand& command);
    virtual CAIGoal* createNewGoal(EGoalType type);
    virtual void processNavigation(float dt);
    virtual bool canStrafe() { return true; }
    virtual void setDesiredDestination(const CVector& point);
    virtual bool atDest();
    virtual bool determinePathFindValidity(const CVector& point, bool use3D);
    // In flight mode the flight controller faces the actor too.
    virtual void setActorToFace(CActor* actor);
    virtual void computeMovementFromPathFind(float dt, bool strafe);
    virtual void addIgnoreActorsForSightTest(CCollisionInfo*) {}
    virtual float getSightRange() { return mSightRange; }
    virtual float getHorConstraint() { return mHorConstraint; }
    virtual bool setupPatrolRoute(const char* route);

    // ---- Commands -------------------------------------------------------------------------
    // `caller` names who asks, for the debug line; null is allowed.
    void clearCommand(bool force, const char* caller);
    void slamToIdleGoal(const char* caller);
    // Leaves only a fresh idle goal, current without being entered.
    void removeAllGoals();
    // The follow goal's actor; false without a follow goal.
    bool setFollowActor(CActor* actor);
    CAIGoal* findGoal(EGoalType type) const;
    CAIGoal* getCurrentGoal() const { return mCurrentGoal >= 0 ? mGoals[mCurrentGoal] : nullptr; }

    // ---- Navigation (ai_navigation.cpp) ---------------------------------------------------
    void passNearPoint(const CVector& point, float tolerance, bool, const char* caller);
    void stop(const char* caller);
    // The path length between two points, or -1 without a path.
    float getPathLength(const CVector& from, const CVector& to);
    static void smoothPathStart(SNavMeshPathQuery* query);

    // ---- Aim and look-at ------------------------------------------------------------------
    CVector getWDesiredAimPoint();
    bool getWLookAtPos(CVector& out) const;

    // Enters the debug switches below in the tweak variables (at start-up).
    static void registerDebugSwitches();

    // The character's name for the debug lines.
    const char* characterName() const;

    CCharacter* mCharacter; // not owned
    int32_t mCurrentGoal;
    int32_t mCommandLevel;
    Array<CAIGoal*> mGoals; // owned, in descending order of priority
    bool mScriptAiControl;  // script drives: goal processing is skipped
    CVector mDestination;
    CVector mWaypoint;
    float mArrivalTolerance;
    CActor* mActorToFace;
    EPathfindingResult mNavStatus;
    int32_t mMovementMode; // 0 navigate, 2 hold position (while idle)
    bool mNavigating;
    float mStuckTimer;
    CVector mStuckCheckPos;
    int32_t mAvoidanceMode; // 1 voxel grid, 2 separation push, 3 simple mesh probes, else none
    SNavMeshPathQuery mPathQuery;
    int32_t mTerrainMask;
    int32_t mNavigationMode;              // 0 ground; 1 flight (setFlight)
    CFlightController* mFlightController; // not owned
    bool mFlying;
    float mSightRange;
    float mHorConstraint;
    CActor* mLookAtActor;
    CVector mLookAtPoint;
    int32_t mLookAtPriority; // 0 none, 1 ambient, 2 combat, 3 interaction, 4 script

    // Flight mode with the flight controller (its owner keeps it), moving through the air (terrain
    // mask air), stopped where it is; null returns to ground navigation on land.
    void setFlight(CFlightController* flight);

  protected:
    void processGoals(float dt);
    void changeGoal(int index, const char* label);
    void insertGoal(CAIGoal* goal);

    // Navigation steps (ai_navigation.cpp).
    struct SNavInfo {
        CCharacter* mCharacter;
        CVector mDestination;
        CVector mWaypoint;
        float mTolerance;
        bool mUnused;
        bool mStrafe;
        bool m3D;
    };
    void processNavMeshNavigation(float dt);
    EPathfindingResult processNavMesh(SNavInfo& info);
    void calcObstacleAvoidanceOffset(CVector& waypoint);
    CVector processSeparation();
    bool processSimpleNavMeshObstacleAvoidance(CVector& waypoint);
    void dropToGround(CVector& point);
    int ownComponent();
};

// Debug display switches of the AI (all off), in the tweak group "AI"; any one of them shows
// the debug display: the text, the path and the avoidance probes.
extern bool sGVarRenderDebugAiNameFlag;
extern bool sGVarRenderDebugAiPhysicalFlag;
extern bool sGVarRenderDebugAiGoalsFlag;
extern bool sGVarRenderDebugAiCombatDataFlag;
extern bool sGVarRenderDebugAiCombatVolumeFlag;
extern bool sGVarRenderDebugAiNavigationDataFlag;
extern bool sGVarRenderDebugAiNavigationPathFlag;
extern bool sGVarRenderDebugAiGraphicsFlag;
extern float sGVarObstacleAvoidanceDist; // 2.0
bool aiDebugDisplayOn();
