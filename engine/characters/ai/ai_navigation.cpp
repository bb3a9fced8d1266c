// The AI controller's navigation: destinations dropped onto the ground, a path request every
// frame, the start of the path smoothed, the next point bent by local avoidance, arrival, and a
// stuck character that waits until nobody sees it and then warps along its path.
#include "engine/actors/level_actors.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/ai/ai_goals.h"
#include "engine/characters/ai/flight_controller.h"
#include "engine/characters/ai/obstacle_avoidance.h"
#include "engine/characters/character.h"
#include "engine/collision/collide_main.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/portal_set.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/physics/body.h"
#include "engine/render/frame_number.h"

#include <cmath>
#include <cstdint>

// Turns a requested destination into the waypoint a character heads for next. A request resets the
// status; processNavigation then asks the nav mesh for a path until arrival, stop or a blocked
// warp marks it complete. mPathQuery is shared state: processNavMesh fills it, and the avoidance
// code and the warp read their start, goal and path points from it, so they must run after it. The
// waypoint is worked on in a local SNavInfo and stored in mWaypoint at the end. Goals hear of
// arrival or failure through callbacks made during that pass.
float sGVarObstacleAvoidanceDist = 2.0f;

namespace {

constexpr float kGroundRise = 1.0f;
constexpr float kGroundDrop = 10.0f;
constexpr float kStuckTime = 3.0f;
// Squared, like kSeparationRadiusSq, because it is compared with lengthSq: progress means more
// than 1 unit from the last checkpoint.
constexpr float kProgressDistSq = 1.0f;
// Counted in frames: at frame 1000 a character last drawn at frame 985 still counts as seen, one
// last drawn at 984 does not.
constexpr uint32_t kVisibleWindow = 15;
constexpr float kWarpProbeRadius = 1.8f;
constexpr float kWarpProbeRise = 2.0f;
constexpr float kSeparationRadiusSq = 9.0f;
constexpr float kSeparationWeight = 10.0f;
constexpr float kNavMaxSearchDist = 20.0f;
constexpr float kPathSearchSpan = 16.0f;
constexpr float kProbeRadius = 1.9f;
constexpr float kMinProbe = 3.0f;
constexpr float kSideTurn = 1.309f; // 75 degrees

// Compares without a tolerance. That suits its use here, which is to ask whether a stored point is
// still the very same value, not whether two places are close.
bool sameExactly(const CVector& a, const CVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Probe colours of the debug display.
constexpr unsigned kProbeBlocked = 0xffff0000u; // red: the forward probe hit
constexpr unsigned kProbeRight = 0xff00ff00u;   // green: the right attempt was taken
constexpr unsigned kProbeLeft = 0xff0000ffu;    // blue: the left attempt was taken
constexpr unsigned kProbeSideHit = 0xffffffffu; // white: an attempt hit something

// With the AI debug display on, a probe as a sphere where it ends and a line along its sweep.
void drawProbe(const CVector& start, const CVector& delta, float radius, unsigned colour) {
    if (!gEd || !aiDebugDisplayOn()) {
        return;
    }
    gEd->queueSphere(start + delta, radius, 1, colour, 1, nullptr);
    gEd->queueLine(start, start + delta, colour, 1, nullptr);
}

} // namespace

// ---- Destinations ------------------------------------------------------------------------------

void CAiControllerBase::dropToGround(CVector& point) {
    // Casts a ray from 1 unit above the point to 10 below it: for y = 5 it runs from 6 down to -5.
    // Only y is changed, and with no hit the point stays as it was. Actors are ignored, so a
    // destination does not land on top of somebody.
    CCollisionInfo query;
    query.setupRay(point + CVector(0.0f, kGroundRise, 0.0f), point - CVector(0.0f, kGroundDrop, 0.0f));
    query.ignoreAllActors();
    if (gPortalSet->collisionDetection(query) && query.resultCount > 0) {
        point.y = query.resultList[query.resultCount - 1].point.y;
    }
}

// The mesh component under the character, or -1 when no polygon is found within the search
// distance. Side steps in the simple avoidance are looked up with this component, to keep them on
// the part of the mesh the character stands on.
int CAiControllerBase::ownComponent() {
    SNavPoly* poly = nullptr;
    CVector found;
    gNavMesh->findClosestPoly(mCharacter->pos, kNavMaxSearchDist, -1, &poly, &found, mTerrainMask, false, nullptr,
                              nullptr, 0.0f);
    return poly ? poly->mComponent : -1;
}

void CAiControllerBase::setDesiredDestination(const CVector& point) {
    // A new destination starts a new progress measurement from where the character stands now;
    // repeating the same one keeps the old checkpoint.
    if (!sameExactly(point, mDestination)) {
        mStuckCheckPos = mCharacter->pos;
    }
    mNavigating = true;
    mStuckTimer = kStuckTime;
    mDestination = point;
    // Leaves the complete state, in which processNavigation returns at once. Without this a
    // character that has arrived or stopped would not set off again.
    mNavStatus = ePathfindingNotTried;
}

void CAiControllerBase::passNearPoint(const CVector& point, float tolerance, bool, const char* caller) {
    if (!sameExactly(point, mDestination)) {
        debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::passNearPoint",
                      "[%s] [%0.2f,%0.2f,%0.2f] with tol %0.2f called by %s\n", characterName(), double(point.x),
                      double(point.y), double(point.z), double(tolerance), caller ? caller : "UNKNOWN");
    }
    // Must come before the ground drop: it stores the raw point in mDestination, and the drop then
    // corrects that stored copy. Navigation mode 1 keeps the height it was given.
    setDesiredDestination(point);
    mArrivalTolerance = tolerance;
    if (mNavigationMode != 1) {
        dropToGround(mDestination);
    }
}

void CAiControllerBase::stop(const char* caller) {
    if (!sameExactly(mDestination, mCharacter->pos)) {
        debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::stop", "[%s] Stopped called by %s\n",
                      characterName(), caller ? caller : "UNKNOWN");
    }
    // Stopping makes the present position the destination and marks the path complete, so path
    // requests end and a walking character counts as arrived.
    mDestination = mCharacter->pos;
    mArrivalTolerance = 1.0f;
    mNavStatus = ePathfindingComplete;
    mNavigating = false;
    if (mNavigationMode != 1) {
        dropToGround(mDestination);
    } else if (mFlightController) {
        mFlightController->stop(true);
    }
}

// In mode 1 with a flight controller the flight state decides; otherwise the path status does.
bool CAiControllerBase::atDest() {
    if (mNavigationMode == 1 && mFlightController) {
        const CFlightController& f = *mFlightController;
        if (f.mFlightState == CFlightController::kStateStoppedAtRest) {
            return true;
        }
        // In movement mode 0 the flight controller may be done with an intermediate waypoint only,
        // so its arrival counts just when that waypoint is the destination itself.
        if (mMovementMode == 0 && !sameExactly(mWaypoint, mDestination)) {
            return false;
        }
        return f.mArrived || (f.mFlightState == CFlightController::kStateMeander &&
                              (mDestination - mCharacter->pos).length() < mArrivalTolerance);
    }
    // The second case covers a request for the exact spot the character already stands on, which
    // counts as arrived before any path has been tried.
    return mNavStatus == ePathfindingComplete ||
           (mNavStatus == ePathfindingNotTried && sameExactly(mDestination, mCharacter->pos));
}

// ---- Path requests -----------------------------------------------------------------------------

bool CAiControllerBase::determinePathFindValidity(const CVector& point, bool use3D) {
    // Asks only whether a path exists. It overwrites the shared mPathQuery, including its path
    // count, so path points needed from an earlier solve must be used before this call. A
    // coordinate beyond 32767 either way is refused without a solve.
    constexpr float kLimit = 32767.0f;
    if (std::fabs(point.x) > kLimit || std::fabs(point.y) > kLimit || std::fabs(point.z) > kLimit) {
        return false;
    }
    mPathQuery.setDefaults();
    mPathQuery.mPathCount = 0;
    mPathQuery.mMode = 0;
    mPathQuery.mPolyInfo.mTerrainMask = mTerrainMask;
    mPathQuery.mStart = mCharacter->pos;
    mPathQuery.mGoal = point;
    mPathQuery.mPolyInfo.mUse3D = use3D;
    mPathQuery.mPolyInfo.mMaxHorizontalDistance = 0.0f;
    mPathQuery.mTestOnly = true;
    gNavMesh->solve(&mPathQuery);
    if (mPathQuery.mStatus == eSolveOk) {
        debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::determinePathFindValidity",
                      "[%s] Success for [%0.2f,%0.2f,%0.2f]\n", characterName(), double(point.x), double(point.y),
                      double(point.z));
        return true;
    }
    debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::determinePathFindValidity", "[%s] Failure\n",
                  characterName());
    return false;
}

// Measures along the mesh with a query of its own, so mPathQuery keeps its path. Both radii are
// zero, while processNavMesh asks with the character's size. A failed solve gives -1, which
// callers must test before comparing lengths.
float CAiControllerBase::getPathLength(const CVector& from, const CVector& to) {
    SNavMeshPathQuery query;
    query.setDefaults();
    query.mPathCount = 0;
    query.mMode = 0;
    query.mStart = from;
    query.mGoal = to;
    query.mPolyInfo.mTerrainMask = mTerrainMask;
    query.mPolyInfo.mUse3D = mTerrainMask == kTerrainAir;
    query.mDesiredRadius = 0.0f;
    query.mMinimumRadius = 0.0f;
    gNavMesh->solve(&query);
    return query.mStatus == eSolveOk ? query.computePathLength() : -1.0f;
}

// Drops the points crowded around the start so that the first waypoint lies more than 1 unit away.
// With six points, of which 1 and 2 are near and 3 is not, k is 3 and two points go: old 3, 4 and
// 5 become 1, 2 and 3, and the count is 4.
void CAiControllerBase::smoothPathStart(SNavMeshPathQuery* query) {
    int k = -1;
    // The last point is not examined, so the path's end survives. If all the points between are
    // near, k stays -1 and the path is left alone.
    for (int i = 1; i <= query->mPathCount - 2; ++i) {
        if ((query->mPath[i] - query->mPath[0]).lengthSq() > 1.0f) {
            k = i;
            break;
        }
    }
    if (k < 2) {
        return;
    }
    const int removed = k - 1;
    for (int i = 1; i + removed < query->mPathCount; ++i) {
        query->mPath[i] = query->mPath[i + removed];
    }
    query->mPathCount -= removed;
}

void CAiControllerBase::processNavigation(float dt) {
    // A failed path is not among these exits, so it is requested again on the next call.
    if (mNavStatus == ePathfindingComplete || mMovementMode == 2 || mFlying) {
        return;
    }
    processNavMeshNavigation(dt);
}

EPathfindingResult CAiControllerBase::processNavMesh(SNavInfo& info) {
    mPathQuery.setDefaults();
    // The first two path points are compared after the solve whatever the path count is, so stale
    // points from an earlier path must not remain here.
    for (CVector& p : mPathQuery.mPath) {
        p = CVector(0.0f, 0.0f, 0.0f);
    }
    mPathQuery.mPathCount = 0;
    mPathQuery.mMode = 0;
    mPathQuery.mPolyInfo.mTerrainMask = mTerrainMask;
    mPathQuery.mStart = mCharacter->pos;
    const float r = mCharacter->getCollisionRadius();
    // The minimum is the character's own radius; the desired one asks for half as much again. A
    // radius of 0.8 gives 0.8 and 1.2.
    mPathQuery.mMinimumRadius = r;
    mPathQuery.mDesiredRadius = 1.5f * r;
    mPathQuery.mPolyInfo.mMaxHorizontalDistance = kPathSearchSpan;
    if (mNavigationMode == 0) {
        dropToGround(mPathQuery.mStart);
    }
    mPathQuery.mGoal = info.mDestination;
    mPathQuery.mPolyInfo.mUse3D = info.m3D;
    gNavMesh->solve(&mPathQuery);
    if (mPathQuery.mStatus != eSolveOk) {
        return ePathfindingFailure;
    }
    // A path whose first two points coincide leads nowhere, so it is reported as complete with the
    // destination itself as waypoint.
    if (sameExactly(mPathQuery.mPath[0], mPathQuery.mPath[1])) {
        info.mWaypoint = info.mDestination;
        mNavigating = false;
        return ePathfindingComplete;
    }
    // The code below reads mPath[1], so a shorter path is replaced by a straight segment from the
    // character to the destination.
    if (mPathQuery.mPathCount < 2) {
        mPathQuery.mPathCount = 2;
        mPathQuery.mPath[0] = mCharacter->pos;
        mPathQuery.mPath[1] = mDestination;
    }
    smoothPathStart(&mPathQuery);
    info.mWaypoint = mPathQuery.mPath[1];
    // Avoidance is left out for a waypoint within 1 unit of the start, and the waypoint is then
    // used unbent.
    if ((info.mWaypoint - mPathQuery.mStart).lengthSq() > 1.0f) {
        calcObstacleAvoidanceOffset(info.mWaypoint);
    } else {
        debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::processNavMesh",
                      "[%s] Too close to use calcObstacleAvoidanceOffset\n", characterName());
    }
    return ePathfindingInRoute;
}

void CAiControllerBase::processNavMeshNavigation(float) {
    CCharacter& ch = *mCharacter;
    const char* who = characterName();
    SNavInfo info{&ch,
                  mDestination,
                  CVector(0.0f, 0.0f, 0.0f),
                  mArrivalTolerance,
                  false,
                  (ch.mControlFlags & 0x8) != 0,
                  mNavigationMode == 1};
    const float len = getPathLength(ch.pos, mDestination);
    // Arrival is judged by path length, not straight distance: with tolerance 1, a target 0.8 away
    // through a wall but 6 away on foot is not reached. The -1 of a failed solve must be excluded
    // first, since it would pass as a short path.
    if (len != -1.0f && len <= mArrivalTolerance) {
        mWaypoint = mDestination;
        if (mNavStatus != ePathfindingComplete) {
            if (CAIGoal* goal = getCurrentGoal()) {
                // The goal is called before the fields below are set, so these assignments have
                // the last word over any status the callback may set.
                goal->notifyDestinationReached();
            }
        }
        mNavStatus = ePathfindingComplete;
        mNavigating = false;
        return;
    }
    mNavStatus = processNavMesh(info);
    // On failure mWaypoint and mDestination are not written below; the goal gets the solver's own
    // status and decides what follows.
    if (mNavStatus == ePathfindingFailure) {
        debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::processNavMeshNavigation",
                      "[%s] ERROR Pathfinding complete failure\n", who);
        if (CAIGoal* goal = getCurrentGoal()) {
            goal->notifyPathfindFailed(ESolveStatus(mPathQuery.mStatus));
        }
        return;
    }
    const CVector toWaypoint = info.mWaypoint - ch.pos;
    // The waypoint is almost straight above or below the character, within 0.1 sideways and 6 in
    // height, so walking cannot bring it closer.
    const bool groundCase =
        std::fabs(toWaypoint.x) <= 0.1f && std::fabs(toWaypoint.z) <= 0.1f && std::fabs(toWaypoint.y) <= 6.0f;
    bool moved = false;
    // Getting more than 1 unit from the checkpoint moves the checkpoint and refills the timer. The
    // character counts as stuck only if the timer runs out before that happens, or at once in the
    // ground case.
    if (!groundCase && (mStuckCheckPos - ch.pos).lengthSq() > kProgressDistSq) {
        mStuckCheckPos = ch.pos;
        mStuckTimer = kStuckTime;
        moved = true;
    }
    const bool stuck = !moved && ((mNavigating && mStuckTimer <= 0.0f) || groundCase);
    if (stuck) {
        const uint32_t drawn = uint32_t(ch.lastVisibleFrame);
        const uint32_t now = uint32_t(gFrameNumber);
        if (groundCase) {
            debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::processNavMeshNavigation",
                          "[%s] ERROR Pathfinding just told us to go down in to the ground was visible %d current "
                          "frame %d\n",
                          who, int(drawn), int(now));
        } else {
            debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::updateTimers",
                          "[%s] ERROR I'm stuck, waiting for player to stop looking at me to proceed was visible %d "
                          "current frame %d\n",
                          who, int(drawn), int(now));
        }
        if (drawn >= now - kVisibleWindow) {
            info.mWaypoint = ch.pos; // seen: stand and wait
        } else {
            const float distSq = (mStuckCheckPos - ch.pos).lengthSq();
            if (distSq <= kProgressDistSq || groundCase) {
                debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::updateTimers",
                              "[%s] ERROR I'm stuck and am warping was visible %d current frame %d \n", who, int(drawn),
                              int(now));
                bool warped = false;
                // Tries the points between start and end in path order and takes the first with
                // room for the probe, which keeps the jump short. A two-point path has none, so
                // the warp fails.
                for (int i = 1; i <= mPathQuery.mPathCount - 2 && !warped; ++i) {
                    CCollisionInfo probe;
                    probe.setupSphere(mPathQuery.mPath[i] + CVector(0.0f, kWarpProbeRise, 0.0f), kWarpProbeRadius);
                    probe.ignoreActor(&ch);
                    probe.stopAtFirstHit = true;
                    if (!gPortalSet->collisionDetection(probe)) {
                        ch.warpTo(mPathQuery.mPath[i], ch.bodyMatrix);
                        warped = true;
                    }
                }
                if (!warped) {
                    debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::processNavMeshNavigation",
                                  "[%s] ERROR Could not warp to destination, something blocking it\n", who);
                    // Gives up: the complete status ends path requests until a new destination is
                    // set. The goal is not notified here.
                    mNavStatus = ePathfindingComplete;
                    mNavigating = false;
                }
            } else {
                debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAiControllerBase::processNavMeshNavigation",
                              "[%s] ERROR Not trying to warp because distSq is %g\n", who, double(distSq));
            }
        }
    }
    mWaypoint = info.mWaypoint;
    mDestination = info.mDestination;
}

// ---- Local avoidance ---------------------------------------------------------------------------

void CAiControllerBase::calcObstacleAvoidanceOffset(CVector& waypoint) {
    // Modes 1 and 3 may replace the waypoint; mode 2 leaves it alone and pushes the physics body
    // instead. Any other mode does nothing.
    switch (mAvoidanceMode) {
    case 1: {
        CObsAvoidQuery query;
        query.reset();
        query.setStart(mPathQuery.mStart, 4.0f, 1.5f);
        query.setGoal(mPathQuery.mGoal, 0.5f, 0.5f);
        query.mPlannedGoal = waypoint;
        query.mOwner = mCharacter;
        query.mCollisionRadius = sGVarObstacleAvoidanceDist;
        query.mFlags = kOARequestGoal;
        const CVector point = gObstacleAvoidance->solve(query);
        // The flags are read again after the solve: a negative value means the returned point is
        // not used. The control bit is raised only when the waypoint really changes and the
        // character can strafe.
        if (query.mFlags >= 0 && !sameExactly(point, waypoint)) {
            if (canStrafe()) {
                mCharacter->mControlFlags |= 0x8;
            }
            waypoint = point;
        }
        break;
    }
    case 2: {
        const CVector force = processSeparation();
        if (mCharacter->mBody) {
            BodyAddExternalForce(mCharacter->mBody, force.x, force.y, force.z);
        }
        break;
    }
    case 3:
        processSimpleNavMeshObstacleAvoidance(waypoint);
        break;
    default:
        break;
    }
}

CVector CAiControllerBase::processSeparation() {
    CVector force(0.0f, 0.0f, 0.0f);
    const int count = getCharacterCount();
    for (int i = 0; i < count; ++i) {
        CActor* a = getCharacter(i);
        if (!a) {
            break;
        }
        if (a == mCharacter || a->getDeadState() == 2) {
            continue;
        }
        const CVector d = mCharacter->pos - a->pos;
        // The range test is horizontal, yet the push uses the full offset, height included. An
        // offset of (1.5, 2, 0) has length 2.5 and adds (6, 8, 0): each neighbour in range adds a
        // force of size 10, however near it is.
        if (d.x * d.x + d.z * d.z <= kSeparationRadiusSq) {
            const float l = d.length();
            // Two characters at the same spot give no direction, and dividing by this length would
            // fail.
            if (l > 0.0f) {
                force = force + d * (kSeparationWeight / l);
            }
        }
    }
    return force;
}

// True means the waypoint can be used, either because the way is free or because a side step
// replaced it. On false the waypoint is unchanged. The start comes from mPathQuery, so
// processNavMesh must have set it.
bool CAiControllerBase::processSimpleNavMeshObstacleAvoidance(CVector& waypoint) {
    static const char* const kLabel = "CAiControllerBase::processSimpleNavMeshObstacleAvoidance";
    CScratchLocalCleanupHelper<CCollisionInfo> scratch;
    CCollisionInfo* query = scratch.get();
    const char* who = characterName();
    CVector start = mPathQuery.mStart;
    CVector delta = waypoint - start;
    float r = kProbeRadius;
    const float len = delta.length();
    if (len > sGVarObstacleAvoidanceDist) {
        delta = delta * (sGVarObstacleAvoidanceDist / len);
    } else if (len < kMinProbe) {
        debugTextFunc(DEBUG_CHANNEL_NAVIGATION, kLabel, "[%s] Delta: %g is below tol: 3.0f setting to 3.0f \n", who,
                      double(len));
        // A zero delta has no direction to stretch, so it stays zero instead of dividing by zero.
        if (len > 0.0f) {
            delta = delta * (kMinProbe / len);
        }
    }
    // Raises the sphere so that its underside is 0.5 above the start: with radius 1.9 the centre
    // is 2.4 up. This keeps the sweep off level ground.
    start.y += 0.5f + r;
    query->setupMovingSphere(start, r, delta);
    query->ignoreActor(mCharacter);
    query->ignoreActorType("!CCharacter&!CPhysicsObject");
    if (!gPortalSet->collisionDetection(*query) || query->resultCount <= 0) {
        return true;
    }
    drawProbe(start, delta, r, kProbeBlocked);
    const SCollisionResult& hit = query->resultList[query->resultCount - 1];
    CActor* obstacle = hit.context.actor;
    // A physics object in the way gets no side step; the caller keeps its waypoint.
    if (obstacle && obstacle->isOfTypeHash(CPhysicsObject::registryEntry.nameHash)) {
        return false;
    }
    const char* obstacleName = obstacle ? obstacle->getName() : "";
    // With the full radius, a hit closer than 2.9 units halves it to 0.95, so the side probes can
    // fit past something near. The start keeps the height worked out for the full radius.
    if ((mCharacter->pos - hit.point).length() < 1.0f + r) {
        r *= 0.5f;
        debugTextFunc(DEBUG_CHANNEL_NAVIGATION, kLabel, "[%s] Squeezing detectionRadius down to %g\n", who, double(r));
    }
    const int component = ownComponent();
    struct SSide {
        float turn;
        unsigned colour;
        const char* avoided;
        const char* offMesh;
        const char* collided;
    };
    // The order is the preference: the left is tried only after the right has failed.
    static const SSide kSides[] = {
        {kSideTurn, kProbeRight, "[%s] Avoiding Obstacle: %s by going to my right\n",
         "[%s] Right Attempt failed not on poly\n", "[%s] Right Attempt failed collided with: %s\n"},
        {-kSideTurn, kProbeLeft, "[%s] Avoiding Obstacle: %s by going to my left\n",
         "[%s] Left Attempt failed not on poly\n", "[%s] Left Attempt failed collided with: %s\n"},
    };
    for (const SSide& side : kSides) {
        CEulerAngles heading = delta2Orient(delta);
        // Both turns start from the forward heading, not from each other: 0.5 gives 1.809 for the
        // right and -0.809 for the left. The sweep keeps its length.
        heading.heading = wrapPi(heading.heading + side.turn);
        const CVector turned = orient2Delta(heading) * delta.length();
        // The same query object served the forward probe, so its hits and settings are cleared
        // first. The side probes set no type filter; only the character itself is ignored.
        query->setDefaults();
        query->resetIntersectionResults();
        query->setupMovingSphere(start, r, turned);
        query->ignoreActor(mCharacter);
        if (gPortalSet->collisionDetection(*query) && query->resultCount > 0) {
            drawProbe(start, turned, r, kProbeSideHit);
            CActor* blocker = query->resultList[query->resultCount - 1].context.actor;
            debugTextFunc(DEBUG_CHANNEL_NAVIGATION, kLabel, side.collided, who, blocker ? blocker->getName() : "");
            continue;
        }
        SFindClosestPolyInfo info;
        info.setDefaults();
        // Uses the path's start, not the raised sphere centre, since the end of the step is looked
        // up on the mesh at ground level. Zero horizontal distance demands a polygon at that spot,
        // not merely one nearby.
        info.mPoint = mPathQuery.mStart + turned;
        info.mMaxHorizontalDistance = 0.0f;
        info.mMaxDistanceBelow = 5.0f;
        info.mMaxDistanceAbove = 10.0f;
        info.mComponent = component;
        info.mTerrainMask = mTerrainMask;
        info.mUse3D = false;
        if (gNavMesh->findClosestPoly(info)) {
            drawProbe(start, turned, r, side.colour);
            // Takes the point found on the mesh rather than the end of the sweep, so the new
            // waypoint lies on the walkable surface.
            waypoint = info.mResultPoint;
            debugTextFunc(DEBUG_CHANNEL_NAVIGATION, kLabel, side.avoided, who, obstacleName);
            return true;
        }
        debugTextFunc(DEBUG_CHANNEL_NAVIGATION, kLabel, side.offMesh, who);
    }
    debugTextFunc(DEBUG_CHANNEL_NAVIGATION, kLabel, "[%s] Failed to avoid Obstacle: %s\n", who, obstacleName);
    return false;
}
