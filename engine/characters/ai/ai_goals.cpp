// AI goals (see ai_goals.h).
#include "engine/characters/ai/ai_goals.h"

#include "engine/actors/level_actors.h"
#include "engine/characters/ai/flight_controller.h"
#include "engine/characters/character.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Holds the behaviours the controller switches between: standing idle, following an actor, going
// to a point and touring patrol points. A goal hands a destination to the controller through
// passNearPoint, asks atDest whether it is reached and sets control flag 0x2 to walk instead of
// run; the controller does the moving. enter and leave bracket a goal's time in hand and set up or
// clear what it keeps. When a path fails, the two notifyPathfindFailed functions put a
// reachable-looking or neutral destination in place of the old one.
constexpr float kMaxSearchDist = 20.0f;      // the character's own polygon
constexpr float kFollowTargetSearch = 50.0f; // the polygon near the follow target

// The component of the polygon under `p` within 20 ft, -1 when there is none.
int componentAt(const CVector& p, int terrainMask) {
    SNavPoly* poly = nullptr;
    CVector found;
    gNavMesh->findClosestPoly(p, kMaxSearchDist, -1, &poly, &found, terrainMask, false, nullptr, nullptr, 0.0f);
    return poly ? poly->mComponent : -1;
}

void addDebugLine(CDisplayList& list, CDisplayListPrim_Text3DPos& text, uint32_t colour, const char* line) {
    CDisplayListPrim_Text3DPos row = text;
    row.mColor = colour;
    row.mShadowColor = 0xff000000u;
    std::snprintf(row.mText, sizeof(row.mText), "%s", line);
    list.addPrim(row);
    text.mOffsetY += 10.0f; // one line below the previous
}

} // namespace

const char* CIdleGoal::name = "Idle";
const char* CFollowActorGoal::name = "Follow Actor";
const char* CGoToPointGoal::name = "Go To Point";
const char* CPatrolGoal::name = "Patrol";
// Idle must stay the lowest, because slamToIdleGoal takes the last entry of the sorted list for
// it. Even an equal priority of 1.0, inserted later, would end up behind idle.
float CIdleGoal::priority = 1.0f;
float CFollowActorGoal::priority = 3.0f;
float CGoToPointGoal::priority = 3.0f;
float CPatrolGoal::priority = 1.2f;

CAIGoal::CAIGoal(EGoalType type, CCharacter* character, CAiControllerBase* controller)
    : mType(type), mOwner(character), mCharacter(character), mController(controller) {}

void CAIGoal::addDebugToDisplayList(CDisplayList& list, CDisplayListPrim_Text3DPos& text) {
    addDebugLine(list, text, getPropertyColor(), getName());
}

void CAIGoal::notifyPathfindFailed(ESolveStatus status) {
    CAiControllerBase& c = *mController;
    const char* who = c.characterName();
    // Without a polygon at the start, the nearest one within 20 ft of the character becomes the
    // destination, to bring it back onto the mesh. Statuses other than the three tested here leave
    // the navigation as it is.
    if (status == eSolveNoStartPoly || status == eSolveNoStartAndGoalPoly) {
        SNavPoly* poly = nullptr;
        CVector found;
        gNavMesh->findClosestPoly(mOwner->pos, kMaxSearchDist, -1, &poly, &found, c.mTerrainMask, c.mFlying, nullptr,
                                  nullptr, 0.0f);
        if (poly) {
            c.passNearPoint(found, 1.0f, false, "CAIGoal::notifyPathfindFailed");
            if (c.mFlying && c.mFlightController) {
                c.mWaypoint = found; // the destination itself: whether it is reached is the flight's to tell
            }
            c.mNavStatus = ePathfindingInRoute;
        } else if (status == eSolveNoStartPoly) {
            debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAIGoal::notifyPathfindFailed",
                          "[%s] Failed: Goal callback failed to find a nearby poly for goal:%s\n", who, getName());
        }
    } else if (status == eSolveNoGoalPoly) {
        // The substitute is sought near the old destination but in the character's own component,
        // so that both lie in the same one. If the character has no polygon either, -1 is passed,
        // as componentAt does when it asks for no particular component.
        const int component = componentAt(mOwner->pos, c.mTerrainMask);
        SNavPoly* poly = nullptr;
        CVector found;
        gNavMesh->findClosestPoly(c.mDestination, kMaxSearchDist, component, &poly, &found, c.mTerrainMask, false,
                                  nullptr, nullptr, 0.0f);
        if (poly) {
            debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAIGoal::notifyPathfindFailed",
                          "[%s] Pathfinding Failed: Found a nearby poly for goal:%s\n", who, getName());
            c.passNearPoint(found, c.mArrivalTolerance, false, "CAIGoal::notifyPathfindFailed");
            c.mWaypoint = found;
            // This status is what makes the controller's process steer toward the waypoint just
            // set.
            c.mNavStatus = ePathfindingInRoute;
        } else {
            debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CAIGoal::notifyPathfindFailed",
                          "[%s] Pathfinding Failed: Failed to find a nearby poly for goal:%s\n", who, getName());
        }
    }
}

// ---- Idle --------------------------------------------------------------------------------------

CIdleGoal::CIdleGoal(CCharacter* character, CAiControllerBase* controller)
    : CAIGoal(eGoalIdle, character, controller), mTimer(0.0f) {}

// Movement mode 2 holds the position and lasts until leave sets it back to 0, so every enter needs
// its leave before another goal moves the character.
void CIdleGoal::enter() {
    mController->mMovementMode = 2;
    mController->stop("CIdleGoal::enter");
}

void CIdleGoal::leave() {
    mTimer = 0.0f;
    mController->mMovementMode = 0;
}

void CIdleGoal::updateTimers(float dt) {
    mTimer = std::fmax(mTimer - dt, 0.0f);
}

// ---- Follow an actor ---------------------------------------------------------------------------

CFollowActorGoal::CFollowActorGoal(CCharacter* character, CAiControllerBase* controller)
    : CAIGoal(eGoalFollowActor, character, controller), mActor(nullptr), mXOffset(0.0f), mZOffset(0.0f), mRun(false),
      mPosture(eCommandPostureStand) {}

void CFollowActorGoal::process(float) {
    CAiControllerBase& c = *mController;
    // Without an actor the target stays the character's own position, so it has nowhere to go.
    CVector target = mCharacter->pos;
    if (mActor) {
        // The offsets are along the followed actor's own axes and turn with it: an x offset of 0
        // and a z offset of -5 keep a place 5 behind its back. The place is worked out anew each
        // frame.
        const CVector desired = mActor->pos + mActor->bodyMatrix.getBodyXAxisInInertialSpace() * mXOffset +
                                mActor->bodyMatrix.getBodyZAxisInInertialSpace() * mZOffset;
        const int component = componentAt(mCharacter->pos, c.mTerrainMask);
        SNavPoly* poly = nullptr;
        gNavMesh->findClosestPoly(desired, kFollowTargetSearch, component, &poly, &target, c.mTerrainMask, false,
                                  nullptr, nullptr, 0.0f);
        if (poly) {
            target = gNavMesh->embedPointInPoly(target, poly, mCharacter->getCollisionRadius(), false);
            // In the air the height comes from the wanted place, not from the polygon.
            if (c.mTerrainMask == kTerrainAir) {
                target.y = desired.y;
            }
        } else {
            // The empty answer's point: the path request fails until the actor is in reach again.
            target = CVector(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        }
    }
    c.passNearPoint(target, 1.0f, false, "CFollowActorGoal::process");
    if (!mRun) {
        mCharacter->mControlFlags |= 0x2;
    }
}

// ---- Go to a point -----------------------------------------------------------------------------

CGoToPointGoal::CGoToPointGoal(CCharacter* character, CAiControllerBase* controller)
    : CAIGoal(eGoalGoToPoint, character, controller), mActor(nullptr), mDest(0.0f, 0.0f, 0.0f),
      mOrient(0.0f, 0.0f, 0.0f), mHasPoint(false), mAtDestTol(1.0f), mFacingTol(0.0f), mRunDistTol(0.0f),
      mPosture(eCommandPostureStand) {}

// mDest and mAtDestTol must already hold the command's data. mHasPoint marks a plain point; with a
// destination actor, mActor itself is the mark.
void CGoToPointGoal::enter() {
    mController->passNearPoint(mDest, mAtDestTol, false, "CGoToPointGoal::enter");
    if (!mActor) {
        mHasPoint = true;
    }
}

void CGoToPointGoal::leave() {
    mActor = nullptr;
    mHasPoint = false;
}

CGoToPointGoal::EFacing CGoToPointGoal::turnToFace() {
    if (mFacingTol >= 1e30f) {
        return eFacingDone; // no facing asked
    }
    CCharacter& ch = *mCharacter;
    // Wrapping picks the short way round: from heading 3.0 to -3.0 the difference of -6.0 becomes
    // about 0.283.
    const float error = wrapPi(mOrient.heading - ch.orient.heading);
    if (std::fabs(error) <= mFacingTol) {
        return eFacingDone;
    }
    const float allowance = ch.mHeadingAllowance;
    // Nothing left to turn with in this frame, so the caller tries again in the next one. The test
    // also guards the division below.
    if (allowance <= 0.0f) {
        return eFacingBlocked;
    }
    ch.mDeltaHeading = clampAngularDisplacement(error, allowance);
    const float x = ch.mDeltaHeading / allowance;
    ch.mMoveInput.x = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
    // Spends the whole allowance, so steering later in the same frame finds none and does not turn
    // the character away again.
    ch.mHeadingAllowance = 0.0f;
    return eFacingTurning;
}

void CGoToPointGoal::process(float) {
    CAiControllerBase& c = *mController;
    CCharacter& ch = *mCharacter;
    // Arrival alone does not finish the goal: the facing must be within tolerance too. While the
    // character is still turning, the walk test below runs as well.
    if (c.atDest()) {
        const EFacing facing = turnToFace();
        if (facing == eFacingBlocked) {
            return; // no turn left this frame
        }
        if (facing == eFacingDone) {
            complete();
            return;
        }
    }
    const CVector d = ch.pos - mDest;
    // Inside the run distance the character walks: with a tolerance of 10, a distance of 8 passes
    // as 64 < 100. A tolerance of 0 never passes, so the flag is not set here.
    if (d.lengthSq() < mRunDistTol * mRunDistTol) {
        ch.mControlFlags |= 0x2;
    }
}

void CGoToPointGoal::complete() {
    CAiControllerBase& c = *mController;
    CCharacter& ch = *mCharacter;
    // Reset before the event, because a command given by its handler sets a level of its own,
    // which a later reset would wipe out.
    c.mCommandLevel = CAiControllerBase::kLevelSelection;
    // The event takes the character and a name: called with the character alone its argument
    // block would not match and it would never fire. It runs before the goal lets its
    // destination go, so a go-to its handler gives this goal is cleared with it: the next walk
    // is given once another goal has taken over.
    ch.callEventCommandPassingThisAndDestName(ch.mReachedRallyPointNameEvent, mActor ? mActor->getName() : "");
    mActor = nullptr;
    mHasPoint = false;
    debugTextFunc(DEBUG_CHANNEL_AI, "CAiControllerBase::CGoToPointGoal", "[%s] Completed\n", c.characterName());
}

// Acts on the overall result, unlike the overload that takes the solver's status. The character's
// own position replaces the destination that cannot be reached, while mDest keeps the point asked
// for.
void CGoToPointGoal::notifyPathfindFailed(EPathfindingResult result) {
    if (result != ePathfindingFailure) {
        return;
    }
    debugTextFunc(DEBUG_CHANNEL_NAVIGATION, "CGoToPointGoal::notifyPathfindFailed",
                  "[%s] ERROR Failure pathfinding to point\n", mController->characterName());
    mController->passNearPoint(mCharacter->pos, 1.0f, false, "CGoToPointGoal::notifyPathfindFailed");
}

// ---- Patrol ------------------------------------------------------------------------------------

CPatrolGoal::CPatrolGoal(CCharacter* character, CAiControllerBase* controller)
    : CAIGoal(eGoalPatrol, character, controller), mTimer(0.0f), mPointTolerance(5.0f), mPointIndex(-1), mPointCount(0),
      mPatrolState(0) {
    mRoutePattern[0] = 0;
    for (CActor*& p : mPoints) {
        p = nullptr;
    }
}

// The point index and the patrol state are not reset here, so a patrol taken up again goes on
// through its list.
void CPatrolGoal::enter() {
    mController->stop("CPatrolGoal::setPointToStartFrom");
    if (CFlightController* flight = mController->mFlightController) {
        flight->mPatrolSetting1 = 10.0f;
        flight->mPatrolSetting2 = 20.0f;
    }
}

void CPatrolGoal::updateTimers(float dt) {
    mTimer = std::fmax(mTimer - dt, 0.0f);
}

void CPatrolGoal::process(float) {
    CAiControllerBase& c = *mController;
    if (c.atDest()) {
        // Arrival and departure take separate frames: the first frame at the point changes state 1
        // to 2 and clears the timer, and the next one sees the timer at 0, picks the following
        // point and returns to state 1.
        if (mPatrolState == 1) {
            mTimer = 0.0f;
            mPatrolState = 2;
        } else if (mTimer <= 0.0f) {
            const CVector p = getNextPointToWalkTo();
            c.passNearPoint(p, mPointTolerance, false, "CPatrolGoal::process");
            mPatrolState = 1;
        }
    }
    mCharacter->mControlFlags |= 0x2; // patrols walk
}

void CPatrolGoal::setRoutePattern(const char* route) {
    // The pattern holds 31 characters and its terminator; a longer route is cut.
    std::snprintf(mRoutePattern, sizeof(mRoutePattern), "%s", route ? route : "");
}

CVector CPatrolGoal::getNextPointToWalkTo() {
    debugTextFunc(DEBUG_CHANNEL_AI, "CPatrolGoal::getNextPointToWalkTo", "[%s]\n", mController->characterName());
    // The index starts at -1, so three points are visited as 0, 1, 2, 0. An index past the end of
    // a shorter, rebuilt list also wraps to 0. The list must not be empty, since the entry is used
    // at once.
    mPointIndex = mPointIndex + 1 >= mPointCount ? 0 : mPointIndex + 1;
    return mPoints[mPointIndex]->pos;
}

int patrolPointNameSortFunc(const void* a, const void* b) {
    // qsort passes pointers to the array's elements, which are pointers themselves, hence the
    // double step. Names compare character by character, so "p10" comes before "p2"; numbers need
    // leading zeros to be toured in order.
    const CActor* x = *static_cast<CActor* const*>(a);
    const CActor* y = *static_cast<CActor* const*>(b);
    return std::strcmp(x->name, y->name);
}

bool CPatrolGoal::buildPatrolList() {
    mPointCount = 0;
    // When more than kMaxPoints actors match, the first ones in the level's actor list are kept,
    // whatever their names; sorting comes after. The entries are plain pointers to actors the goal
    // does not own.
    for (CActor* a = getFirstActor(); a && mPointCount < kMaxPoints; a = a->nextInList) {
        if (simplePatternMatch(mRoutePattern, a->name, false)) {
            mPoints[mPointCount++] = a;
        }
    }
    if (mPointCount > 0) {
        std::qsort(mPoints, size_t(mPointCount), sizeof(mPoints[0]), patrolPointNameSortFunc);
    }
    return mPointCount > 0;
}

void CPatrolGoal::addDebugToDisplayList(CDisplayList& list, CDisplayListPrim_Text3DPos& text) {
    CAIGoal::addDebugToDisplayList(list, text);
    const char* status = mPatrolState == 1   ? "Status - EnRoute\n"
                         : mPatrolState == 2 ? "Status - At Point\n"
                                             : "Status - NO POINT\n";
    addDebugLine(list, text, getPropertyColor(), status);
    if (mPatrolState == 2) {
        char line[64];
        std::snprintf(line, sizeof(line), "Ambient Timer - %f\n", double(mTimer));
        addDebugLine(list, text, getPropertyColor(), line);
    }
}
