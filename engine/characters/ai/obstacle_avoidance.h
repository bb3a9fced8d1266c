// Local obstacle avoidance: steers an AI agent around the actors (and the walls beside them)
// that stand between it and the next point of its path. A request names the agent, its start,
// its path's goal and the next waypoint; the service finds the actors that block the straight
// way, lays the voxel grid on the ground ahead, marks them, searches the grid, straightens the
// voxel path into hops with swept-sphere tests against the level (marking every wall they hit
// and searching again) and returns the point to walk to. Answers are cached per agent for a
// short time. One service, gTheOnlyObstacleAvoidance, reached through gObstacleAvoidance; one
// grid and one cache, so one solve runs at a time.
#pragma once

#include "engine/characters/ai/voxel_grid.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kvarray.h"

#include <cstdint>

class CActor;

extern const CVector vmax;                  // 2^31 on every axis: an unset point
extern const CVector kAIDefCharacterCenter; // (0, 3, 0): feet to body centre; sweeps run there

// The flags word: request bits low, result bits high (a failure makes it negative).
constexpr int32_t kOARequestGoal = 0x20;
constexpr int32_t kOAStartMoved = 0x4000;
constexpr int32_t kOAResultFailed = int32_t(0x80000000u);
constexpr int32_t kOAResultNotAtGoal = 0x40000000;
constexpr int32_t kOAResultBlockedByActor = 0x20000000;
constexpr int32_t kOAResultBlockedByBox = 0x10000;

class CObsAvoidQuery {
  public:
    CObsAvoidQuery() { reset(); }
    void reset();
    // The start moves only when x or z changes. True (and kOAStartMoved set) when the position
    // lies beyond the tolerances from the start anchor.
    bool setStart(const CVector& pos, float horizontalTolerance, float verticalTolerance);
    // True, with the flags word cleared, when the goal lies beyond the tolerances from the goal
    // anchor.
    bool setGoal(const CVector& pos, float horizontalTolerance, float verticalTolerance);
    // Within half a foot across and 1.5 ft up or down, and not ahead of the agent's last move.
    bool haveReached(const CVector& p) const;

    CActor* getOwner() const { return mOwner; }
    float getCollisionRadius() const { return mCollisionRadius; }
    const CVector& getStart() const { return mStart; }
    const CVector& getGoal() const { return mGoal; }
    const CVector& getPlannedGoal() const { return mPlannedGoal; }
    // The request part of the flags word.
    int32_t getPFResult() const { return mFlags & 0xFFFF & ~kOAStartMoved; }

    CActor* mOwner;
    float mCollisionRadius;
    CVector mStart;
    CVector mGoal;        // the final goal of the agent's path
    CVector mPlannedGoal; // the next waypoint
    CVector mPrevStart;   // the start before its last change
    CVector mStartAnchor; // written by reset only
    CVector mGoalAnchor;  // written by reset only
    int32_t mFlags;
    CActor* mBlocker;
};

class CObstacleAvoidance {
  public:
    struct SCachedQueryResult {
        CActor* mOwner;
        int32_t mResult; // the solve's result bits, 0 on success
        CVector mGoal;   // the request's goal
        CVector mPoint;  // the point returned
        CActor* mBlocker;
        float mLifetime; // seconds left
    };

    ~CObstacleAvoidance();

    // The point the agent should walk to; a negative flags word afterwards means failure.
    CVector solve(CObsAvoidQuery& query);
    // Ages the cache: once a frame.
    void process(float dt);
    void reset();
    CVoxelGrid* getVoxelGridInstance(const CVector& start, const CVector& dir);
    // The actor search's filter: not the agent, not far above or below it, and an obstacle to it.
    static bool findActorsInVicinity_callback(CActor* actor);

    static CVoxelGrid collInstances;
    static StaticHeap<SCachedQueryResult, 32> collCache; // at most one entry per agent
};

extern CObstacleAvoidance gTheOnlyObstacleAvoidance;
extern CObstacleAvoidance* gObstacleAvoidance;
