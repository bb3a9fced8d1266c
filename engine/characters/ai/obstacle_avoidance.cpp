// The obstacle avoidance service and the grid solve of its request (see obstacle_avoidance.h):
// the cache, the actor search and the probe box ahead of the agent, the grid's search rounds
// with hop straightening and wall learning, and the free voxel toward the goal.
#include "engine/characters/ai/obstacle_avoidance.h"

#include "engine/actors/actor.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/level/portal_set.h"
#include "engine/objects/physobj/box_actor.h"

#include <cmath>

const CVector vmax(2147483648.0f, 2147483648.0f, 2147483648.0f);
const CVector kAIDefCharacterCenter(0.0f, 3.0f, 0.0f);

// The grid and the cache first: the service resets them from its destructor at exit.
CVoxelGrid CObstacleAvoidance::collInstances;
StaticHeap<CObstacleAvoidance::SCachedQueryResult, 32> CObstacleAvoidance::collCache;
CObstacleAvoidance gTheOnlyObstacleAvoidance;
CObstacleAvoidance* gObstacleAvoidance = &gTheOnlyObstacleAvoidance;

namespace {

constexpr float kSweepRadius = 1.5f;
constexpr float kSweepLead = 0.25f; // sweeps start this far behind their first point
// Checked at the end of a round with a strict comparison, so a fifth round can still run and
// succeed before the loop gives up.
constexpr int kMaxRounds = 4;
// Also checked only between rounds: a round that starts with 15 tests spent finishes all its
// sweeps, however far past 16 that goes.
constexpr int kMaxLevelTests = 16;
constexpr int kMaxWalkPoints = 24;

// Beyond the tolerances in x or z, or in y.
bool movedBeyond(const CVector& pos, const CVector& anchor, float horizontal, float vertical) {
    return std::fabs(pos.x - anchor.x) > horizontal || std::fabs(pos.z - anchor.z) > horizontal ||
           std::fabs(pos.y - anchor.y) > vertical;
}

// A sphere of the avoidance's radius swept from a little behind `from` to `to`.
void setupSweep(CCollisionInfo& query, const CVector& from, const CVector& to) {
    // The lead lengthens the sweep as well: from x = 0 to x = 10 it starts at -0.25 and its delta
    // is 10.25 long. One query object serves every sweep of a solve, so setDefaults has to come
    // before the other settings. Actors are ignored here, so a caller that cares about them must
    // test them itself.
    CVector dir = to - from;
    dir.normalize();
    const CVector start = from - dir * kSweepLead;
    query.setDefaults();
    query.setupMovingSphere(start, kSweepRadius, to - start);
    query.purpose = 15;
    query.stopAtFirstHit = true;
    query.ignoreAllActors();
}

} // namespace

// ---- The request ------------------------------------------------------------------------------

void CObsAvoidQuery::reset() {
    mOwner = nullptr;
    mCollisionRadius = 1.5f;
    mStart = vmax;
    mGoal = vmax;
    mPlannedGoal = vmax;
    mPrevStart = vmax;
    mStartAnchor = vmax;
    mGoalAnchor = vmax;
    mFlags = 0;
    mBlocker = nullptr;
}

bool CObsAvoidQuery::setStart(const CVector& pos, float horizontalTolerance, float verticalTolerance) {
    // Standing still, or moving only in y, leaves both points alone, so mStart - mPrevStart stays
    // the last real horizontal move, which haveReached needs as a direction.
    if (pos.x != mStart.x || pos.z != mStart.z) {
        mPrevStart = mStart;
        mStart = pos;
    }
    if (movedBeyond(pos, mStartAnchor, horizontalTolerance, verticalTolerance)) {
        // getPFResult masks this bit out, so a word of 0x4020 still compares equal to
        // kOARequestGoal.
        mFlags |= kOAStartMoved;
        return true;
    }
    return false;
}

bool CObsAvoidQuery::setGoal(const CVector& pos, float horizontalTolerance, float verticalTolerance) {
    mGoal = pos;
    if (movedBeyond(pos, mGoalAnchor, horizontalTolerance, verticalTolerance)) {
        // This wipes the request bits and kOAStartMoved along with the old results, so set the
        // request bit after calling setGoal, not before.
        mFlags = 0;
        return true;
    }
    return false;
}

bool CObsAvoidQuery::haveReached(const CVector& p) const {
    const float dx = p.x - mStart.x;
    const float dy = p.y - mStart.y;
    const float dz = p.z - mStart.z;
    if (std::fabs(dx) > 0.5f || std::fabs(dy) > 1.5f || std::fabs(dz) > 0.5f) {
        return false;
    }
    // A point straight above or below counts as reached whatever the last move was; the dot
    // product would be zero and say no.
    if (dx == 0.0f && dz == 0.0f) {
        return true;
    }
    // The sign of the dot product tells front from back. After a move from x = 0 to x = 1, a point
    // at x = 0.8 gives -0.2 and is reached, while one at x = 1.3 gives 0.3 and is not, though both
    // are within half a foot. Exactly sideways gives 0 and is not reached.
    const float mx = mStart.x - mPrevStart.x;
    const float mz = mStart.z - mPrevStart.z;
    if (mx == 0.0f && mz == 0.0f) {
        return false;
    }
    // Behind the agent's last move.
    return dx * mx + dz * mz < 0.0f;
}

// ---- The service -------------------------------------------------------------------------------

CObstacleAvoidance::~CObstacleAvoidance() {
    // The pointer goes first, so code running later at exit finds null. The destructor of any
    // instance does this and empties the shared statics, so a second, temporary service would shut
    // down the global one.
    gObstacleAvoidance = nullptr;
    reset();
}

void CObstacleAvoidance::reset() {
    collInstances.reset();
    for (SCachedQueryResult* entry = collCache.getFirst(); entry;) {
        entry = collCache.remove(entry);
    }
}

void CObstacleAvoidance::process(float dt) {
    for (SCachedQueryResult* entry = collCache.getFirst(); entry;) {
        entry->mLifetime -= dt;
        // remove hands back the entry to continue with; getNext is for entries that stay in the
        // list.
        entry = entry->mLifetime <= 0.0f ? collCache.remove(entry) : collCache.getNext(entry);
    }
}

// Both arguments are ignored and the same grid comes back each time, so its contents last only
// until the next solve sets it up again.
CVoxelGrid* CObstacleAvoidance::getVoxelGridInstance(const CVector&, const CVector&) {
    return &collInstances;
}

// A plain static callback with no context argument, so it reads the request from sActiveOAQuery,
// which must be set before the search starts.
bool CObstacleAvoidance::findActorsInVicinity_callback(CActor* actor) {
    const CObsAvoidQuery* query = COABase::sActiveOAQuery;
    CActor* owner = query->mOwner;
    if (actor == owner) {
        return false;
    }
    // Without an agent the height is measured from the start.
    const float height = owner ? owner->pos.y : query->mStart.y;
    if (std::fabs(actor->pos.y - height) > 6.0f) {
        return false;
    }
    // The owner may be null here, when the request names no agent.
    return actor->isAIObstacle(owner);
}

CVector CObstacleAvoidance::solve(CObsAvoidQuery& query) {
    const float length = distance(query.mStart, query.mPlannedGoal);
    if (length <= 1e-30f) {
        return query.mPlannedGoal;
    }
    // Entries are matched by owner alone, so all requests without an owner share the null owner's
    // entry.
    SCachedQueryResult* entry = collCache.getFirst();
    while (entry && entry->mOwner != query.mOwner) {
        entry = collCache.getNext(entry);
    }
    // Only the final goal is compared. A new waypoint toward the same goal still gets the cached
    // point until the entry expires or the point is reached.
    if (entry && std::fabs(query.mGoal.x - entry->mGoal.x) < 0.5f && std::fabs(query.mGoal.y - entry->mGoal.y) < 2.0f &&
        std::fabs(query.mGoal.z - entry->mGoal.z) < 0.5f) {
        // The failure bit is the sign bit, so a negative result is a cached failure. Its bits are
        // added to the flags again so that the caller sees the same outcome as when it was solved.
        // Result bits are only ever added in this function; an old failure stays in the word until
        // something such as setGoal clears it.
        if (entry->mResult < 0) {
            query.mFlags |= entry->mResult;
            query.mBlocker = entry->mBlocker;
            return entry->mPoint;
        }
        // Once the point is reached the code falls through to a new solve, and the same entry is
        // overwritten below, which keeps one entry per owner.
        if (!query.haveReached(entry->mPoint)) {
            query.mBlocker = entry->mBlocker;
            return entry->mPoint;
        }
    }

    const CVector dir = (query.mPlannedGoal - query.mStart) * (1.0f / length);
    COABase::sActiveOAQuery = &query;
    // The way's length, but at least the collision radius plus 2.5 and at most 24. With the
    // default radius of 1.5, a waypoint 2 away gives 4, one 10 away gives 10 and one 40 away gives
    // 24.
    float radius = query.mCollisionRadius + 2.5f;
    radius = radius > length ? radius : length;
    radius = radius < 24.0f ? radius : 24.0f;
    COABase::numActors =
        int16_t(gPortalSet->findActorsInVicinity(query.mStart + kAIDefCharacterCenter, radius, COABase::collActors,
                                                 kOAMaxActors, kActorFlag_Collidable, findActorsInVicinity_callback));
    if (COABase::numActors == 0) {
        // The active request is a static pointer to the caller's object, so each way out after it
        // is set must clear it. The early exits also leave the cache untouched.
        COABase::sActiveOAQuery = nullptr;
        return query.mPlannedGoal;
    }

    // Only an actor inside the box ahead of the agent is in the way.
    const CBoundingBox3D probe(CVector(-2.0f, 0.0f, 0.0f), CVector(2.0f, 6.0f, radius + 1.5f));
    // The probe is 4 wide, 6 high from the feet and runs along +z, so this matrix has to turn +z
    // onto the walking direction.
    CMatrix look;
    look.setupToLookInDirection(dir);
    CActor* blocker = nullptr;
    // Stops at the first hit in search order, which need not be the nearest actor; that one is
    // reported as the blocker.
    for (int i = 0; i < COABase::numActors && !blocker; ++i) {
        CActor* actor = COABase::collActors[i];
        if (boxesIntersect(probe, query.mStart, look, actor->getBoundingBox(), actor->pos, actor->bodyMatrix)) {
            blocker = actor;
        }
    }
    if (!blocker) {
        COABase::sActiveOAQuery = nullptr;
        return query.mPlannedGoal;
    }
    query.mBlocker = blocker;

    CVoxelGrid* grid = getVoxelGridInstance(query.mStart, dir);
    COABase::sActiveInstance = grid;
    grid->setup(query.mStart + dir * 8.0f, delta2Orient(dir));
    int kept = 0;
    // Every actor found is offered to the grid, not just the blocker, so that the detour avoids
    // its neighbours too. Those the grid refuses are squeezed out in place: if the second of three
    // is refused, slots 0 and 1 hold the first and third. The grid's solve then loops over the
    // kept ones only.
    for (int i = 0; i < COABase::numActors; ++i) {
        if (grid->insert(COABase::collActors[i])) {
            COABase::collActors[kept++] = COABase::collActors[i];
        }
    }
    COABase::numActors = int16_t(kept);
    CVector point = query.mPlannedGoal;
    int32_t result = 0;
    // With no actor kept, the waypoint itself is returned and cached as a success. The check also
    // guarantees the grid solve at least one actor from which to build its failure bits.
    if (kept > 0) {
        result = grid->solve(point);
        query.mFlags |= result;
    }
    COABase::sActiveInstance = nullptr;
    COABase::sActiveOAQuery = nullptr;

    // With a full cache the answer is still returned, just not remembered.
    if (!entry && !collCache.isFull()) {
        entry = collCache.add();
    }
    if (entry) {
        entry->mOwner = query.mOwner;
        entry->mResult = result;
        entry->mGoal = query.mGoal;
        entry->mPoint = point;
        entry->mBlocker = query.mBlocker;
        if (result < 0) {
            // Failures are tried again soon, at staggered times.
            entry->mLifetime = fRand(0.1f, 1.0f);
        } else {
            // The time to cover the distance at 20 units a second, held between 0.1 and 1: a point
            // 10 away lasts 0.5 s, one 30 away lasts 1 s.
            const float lifetime = distance(query.mStart, point) / 20.0f;
            entry->mLifetime = lifetime < 0.1f ? 0.1f : (lifetime > 1.0f ? 1.0f : lifetime);
        }
    }
    return point;
}

// ---- The grid solve of the active request ------------------------------------------------------

int32_t CVoxelGrid::mapActorToPFQueryResult(const CActor* actor) {
    const bool box = CEntity::cast(actor, CBoxActor::registryEntry.nameHash) != nullptr;
    return kOAResultFailed | (box ? kOAResultBlockedByBox : kOAResultBlockedByActor);
}

// Returns v itself if it is free. Otherwise samples the line from start to goal and returns the
// cheapest voxel on it, which may still be an occupied one; v comes back if no sample lies on the
// grid, so callers compare the result with v.
int16_t CVoxelGrid::findSafeVoxelAlongPath(int16_t v, bool stopAtFirstRise) {
    if (v >= 0 && getZCostOfVoxel(v) < 1e-30f) {
        return v;
    }
    const CObsAvoidQuery& query = *sActiveOAQuery;
    if (query.getPFResult() != kOARequestGoal) {
        return -1;
    }
    const float length = distance(query.mStart, query.mGoal);
    const CVector step = length > 0.0f ? (query.mGoal - query.mStart) * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
    int points = mathf::truncToInt32(length + 0.5f);
    points = points < 1 ? 1 : (points > kMaxWalkPoints ? kMaxWalkPoints : points);
    int16_t result = v;
    float best = 3.4e38f;
    // Samples lie one unit apart from the start and stop short of the goal: a length of 10 gives
    // offsets 0 to 9, one of 40 gives 0 to 23. For costs 0, 0, 5, 0 the last voxel wins, or the
    // second with stopAtFirstRise.
    for (int i = 0; i < points; ++i) {
        const int16_t voxel = getVoxelForPoint(query.mStart + step * float(i));
        if (voxel < 0) {
            continue;
        }
        const float cost = getZCostOfVoxel(voxel);
        if (cost <= best) {
            // Among equal costs the later voxel, nearer the goal, wins.
            best = cost;
            result = voxel;
        } else if (stopAtFirstRise) {
            return result;
        }
    }
    return result;
}

// Reduces the voxel path to its turning points and returns a hop index, not a voxel. With seven
// voxels stepping right, right, up, up, up, right, the hops are voxels 0, 2 and 6: the turn at 5
// lies on the final step and is dropped.
int CVoxelGrid::buildHops() {
    const int n = numVoxelsInPath;
    collPathHops[0] = getVoxelPosInWorldFrame(collPathVoxels[0]);
    collHopIndexes[0] = 0;
    numHopsInPath = 1;
    auto code = [](int i) { return getNeighbouringRelation(collPathVoxels[i - 1], collPathVoxels[i]); };
    auto addHop = [](int16_t position, const CVector& point) {
        collPathHops[numHopsInPath] = point;
        collHopIndexes[numHopsInPath] = position;
        ++numHopsInPath;
    };
    for (int p = 1; p < n && numHopsInPath < kOAMaxHops;) {
        while (p < n - 1 && code(p + 1) == code(p)) {
            ++p;
        }
        // A turn on the final step is taken by the last voxel's hop.
        if (p >= n - 2) {
            addHop(int16_t(n - 1), getVoxelPosInWorldFrame(collPathVoxels[n - 1]));
            break;
        }
        addHop(int16_t(p), getVoxelPosInWorldFrame(collPathVoxels[p]));
        ++p;
    }
    // The widest hop: the one farthest across, on the side that reaches farther.
    int widest = 0, largest = 0, smallest = 0;
    float largestX = 0.0f, smallestX = 0.0f;
    // Hop 0 is the start, so index 0 can stand for "none yet". Sideways positions 1, 4, -6 give
    // hop 3; 1, 4, -3 give hop 2.
    for (int j = 1; j < numHopsInPath; ++j) {
        const float x = getVoxelPosInGridFrame(collPathVoxels[collHopIndexes[j]]).x;
        if (largest == 0 || x > largestX) {
            largest = j;
            largestX = x;
        }
        if (smallest == 0 || x < smallestX) {
            smallest = j;
            smallestX = x;
        }
        widest = std::fabs(largestX) >= std::fabs(smallestX) ? largest : smallest;
    }
    return widest;
}

int32_t CVoxelGrid::solve(CVector& out) {
    CObsAvoidQuery& query = *sActiveOAQuery;
    const int32_t request = query.getPFResult();
    const int16_t startVoxel = getVoxelForPoint(query.mStart);
    const int16_t goalVoxel = getVoxelForPoint(projectPointOnGrid(query.mGoal));
    int16_t target = -1;
    if (request == kOARequestGoal) {
        target = goalVoxel;
        // An occupied goal is swapped for the cheapest voxel on the way to it. If that is the goal
        // again there is no target, the loop below is skipped and the solve fails, as it does for
        // any request other than kOARequestGoal.
        if (getZCostOfVoxel(goalVoxel) > 0.0f) {
            target = findSafeVoxelAlongPath(goalVoxel, false);
            target = target == goalVoxel ? int16_t(-1) : target;
        }
    }

    CScratchLocalCleanupHelper<CCollisionInfo> sweep;
    const CVector lift = kAIDefCharacterCenter;
    bool blocked = true;
    int rounds = 0;
    int tests = 0;
    // Marks the triangle that was hit in the grid, so the next round's search sees the wall and
    // can route around it.
    auto learnWall = [&]() {
        const SCollisionResult* hit = sweep->getResult();
        if (hit && hit->sourceTri) {
            insert(hit->triCopy);
        }
    };
    while (blocked && isValidIndexInGrid(target)) {
        ++rounds;
        // A target in or next to the start voxel needs no search or sweep. Here hop 0 is the
        // destination itself, not the start as in a built path, which is why the result below
        // begins from hop 0.
        if (target == startVoxel || isValidVoxelRelation(getNeighbouringRelation(startVoxel, target))) {
            collPathHops[0] = target == goalVoxel ? query.mGoal : getVoxelPosInWorldFrame(target);
            collHopIndexes[0] = 0;
            numHopsInPath = 1;
            blocked = false;
            break;
        }
        if (!solve(startVoxel, target)) {
            collPathHops[0] = query.mStart;
            collHopIndexes[0] = 0;
            numHopsInPath = 1;
            // blocked is still true at this point, so a failed search ends as a failure.
            break;
        }
        const int widest = buildHops();

        // Shortcut: the widest hop (or one before it) reached straight from the agent.
        const CVector from = query.mStart + lift;
        // Tries the farthest useful hop first and steps back toward the start. The actor boxes are
        // tested before the level, so a candidate they rule out does not count against the level
        // tests.
        for (int j = widest; j >= 1; --j) {
            setupSweep(*sweep, from, collPathHops[j] + lift);
            bool hitActor = false;
            for (int i = 0; i < numActors && !hitActor; ++i) {
                hitActor = collActors[i]->collideWithMyBoundingBox(*sweep);
            }
            if (hitActor) {
                continue;
            }
            ++tests;
            if (gPortalSet->collisionDetection(*sweep)) {
                learnWall();
                continue;
            }
            // Hop 0 stays and the hops between it and j are dropped: with five hops and j = 3,
            // hops 0, 3 and 4 remain.
            int kept = 1;
            for (int k = j; k < numHopsInPath; ++k, ++kept) {
                collPathHops[kept] = collPathHops[k];
                collHopIndexes[kept] = collHopIndexes[k];
            }
            numHopsInPath = int16_t(kept);
            break;
        }

        // Check every leg against the level.
        blocked = false;
        for (int k = 1; k < numHopsInPath && !blocked; ++k) {
            const CVector a = collPathHops[k - 1] + lift;
            const CVector b = collPathHops[k] + lift;
            setupSweep(*sweep, a, b);
            // The delta includes the lead, so legs of up to 1.25 are passed over untested.
            if (sweep->getDelta().lengthSq() <= kSweepRadius * kSweepRadius) {
                continue;
            }
            ++tests;
            if (gPortalSet->collisionDetection(*sweep)) {
                learnWall();
                blocked = true;
            }
        }
        if (rounds > kMaxRounds || tests > kMaxLevelTests) {
            break;
        }
        // A newly marked wall may cover the target itself, so another may have to be chosen before
        // searching again.
        if (blocked && getZCostOfVoxel(target) > 0.0f) {
            target = findSafeVoxelAlongPath(target, false);
        }
    }
    sweep->setDefaults();

    // Every kept actor adds its bits, so both blocked-by bits can be set at once. The agent is
    // sent to its own start, that is, told to stay put.
    if (blocked) {
        int32_t result = 0;
        for (int i = 0; i < numActors; ++i) {
            result |= mapActorToPFQueryResult(collActors[i]);
        }
        out = query.mStart;
        return result;
    }
    out = collPathHops[0];
    // Skips turning points the agent has already passed, so it is not sent back to them.
    for (int k = 1; k < numHopsInPath; ++k) {
        if (!query.haveReached(collPathHops[k])) {
            out = collPathHops[k];
            break;
        }
    }
    // Ending at a substitute target sets the failure bit even though the point is usable, so the
    // cache keeps it only for the short random time given to failures.
    return request == kOARequestGoal && target != goalVoxel ? kOAResultFailed | kOAResultNotAtGoal : 0;
}
