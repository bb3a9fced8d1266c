// The AI controller: goals, commands, steering and debug text (see ai_controller_base.h).
#include "engine/characters/ai/ai_controller_base.h"

#include "engine/characters/ai/ai_cheats.h"
#include "engine/characters/ai/ai_goals.h"
#include "engine/characters/ai/flight_controller.h"
#include "engine/characters/character.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Runs an AI character each frame: a goal is chosen or kept, navigation turns its destination into
// a waypoint, and steering turns the waypoint into movement inputs and world displacement, unless
// a flight controller takes the destination instead. Selection, commands and the return to idle
// share the goal list, the current index and the command level, and all of them switch goals
// through changeGoal. setup has to fill the list before commands or selection can find anything.
// The debug display reads the same state.
bool sGVarRenderDebugAiNameFlag = false;
bool sGVarRenderDebugAiPhysicalFlag = false;
bool sGVarRenderDebugAiGoalsFlag = false;
bool sGVarRenderDebugAiCombatDataFlag = false;
bool sGVarRenderDebugAiCombatVolumeFlag = false;
bool sGVarRenderDebugAiNavigationDataFlag = false;
bool sGVarRenderDebugAiNavigationPathFlag = false;
bool sGVarRenderDebugAiGraphicsFlag = false;

bool aiDebugDisplayOn() {
    return sGVarRenderDebugAiNameFlag || sGVarRenderDebugAiPhysicalFlag || sGVarRenderDebugAiGoalsFlag ||
           sGVarRenderDebugAiCombatDataFlag || sGVarRenderDebugAiCombatVolumeFlag ||
           sGVarRenderDebugAiNavigationDataFlag || sGVarRenderDebugAiNavigationPathFlag ||
           sGVarRenderDebugAiGraphicsFlag;
}

// The tweak table receives the address of each bool, so a value changed through it is what
// aiDebugDisplayOn reads on its next call. A new switch needs a row here and a term in that
// function.
void CAiControllerBase::registerDebugSwitches() {
    static const struct {
        const char* label;
        bool* value;
    } kSwitches[] = {
        {"Render Debug Name", &sGVarRenderDebugAiNameFlag},
        {"Render Debug Physical", &sGVarRenderDebugAiPhysicalFlag},
        {"Render Debug Goals", &sGVarRenderDebugAiGoalsFlag},
        {"Render Debug Combat Data", &sGVarRenderDebugAiCombatDataFlag},
        {"Render Debug Combat Volume", &sGVarRenderDebugAiCombatVolumeFlag},
        {"Render Debug Navigation Data", &sGVarRenderDebugAiNavigationDataFlag},
        {"Render Debug Navigation Path", &sGVarRenderDebugAiNavigationPathFlag},
        {"Render Debug Graphics", &sGVarRenderDebugAiGraphicsFlag},
    };
    for (const auto& entry : kSwitches) {
        gGVars->insertBool("AI", entry.label, entry.value);
    }
}

namespace {

constexpr float kQuarterPi = 0.785398f;
constexpr float kRightAngle = 1.5708f; // the heading error past which the character only turns
constexpr float kNoHeadingError = 9999.9f;
constexpr float kDegreesToRadians = 0.0174533f;
constexpr float kAimDistance = 100.0f;
constexpr float kPathPointRadius = 0.5f;
constexpr unsigned kPathColour = 0xffffff00u;     // yellow
constexpr unsigned kWaypointColour = 0xff00ffffu; // cyan

} // namespace

// mCurrentGoal starts at -1, which getCurrentGoal answers with null, so until setup has run there
// is no goal to process or leave. Making the goals here would bypass a derived class's
// createNewGoal, since a virtual call in a constructor does not reach the override.
CAiControllerBase::CAiControllerBase(CCharacter* character)
    : mCharacter(character), mCurrentGoal(-1), mCommandLevel(kLevelSelection), mScriptAiControl(false),
      mDestination(0.0f, 0.0f, 0.0f), mWaypoint(0.0f, 0.0f, 0.0f), mArrivalTolerance(1.0f), mActorToFace(nullptr),
      mNavStatus(ePathfindingNotTried), mMovementMode(0), mNavigating(false), mStuckTimer(0.0f),
      mStuckCheckPos(0.0f, 0.0f, 0.0f), mAvoidanceMode(1), mTerrainMask(kTerrainLand), mNavigationMode(0),
      mFlightController(nullptr), mFlying(false), mSightRange(50.0f), mHorConstraint(45.0f), mLookAtActor(nullptr),
      mLookAtPoint(0.0f, 0.0f, 0.0f), mLookAtPriority(0) {
    mPathQuery.setDefaults();
    setChannelStatus(DEBUG_CHANNEL_AI, CHANNEL_STATUS_SEND);
    setChannelStatus(DEBUG_CHANNEL_NAVIGATION, CHANNEL_STATUS_SEND);
}

CAiControllerBase::~CAiControllerBase() {
    for (int i = 0; i < mGoals.mCount; ++i) {
        delete mGoals[i];
    }
    mGoals.freeMemory();
}

const char* CAiControllerBase::characterName() const {
    return mCharacter->getName();
}

// ---- Goals -------------------------------------------------------------------------------------

void CAiControllerBase::insertGoal(CAIGoal* goal) {
    // The end is the place when no goal has a lower priority. The test is strict, so equal
    // priorities keep their order of insertion: idle 1.0, follow 3.0, go-to 3.0 and patrol 1.2,
    // inserted in that order, end up as follow, go-to, patrol, idle.
    int at = mGoals.mCount;
    for (int i = 0; i < mGoals.mCount; ++i) {
        if (mGoals[i]->getPriority() < goal->getPriority()) {
            at = i;
            break;
        }
    }
    mGoals.add(goal); // grows the list (a fatal stop past its maximum)
    // The append only made room. The entries from the insertion place on move up by one, back to
    // front, so that none is overwritten before it is copied.
    for (int i = mGoals.mCount - 1; i > at; --i) {
        mGoals[i] = mGoals[i - 1];
    }
    mGoals[at] = goal;
    // Makes the last goal current without calling its enter; after setup that is idle. An index
    // kept from before could point at another goal, because the shift moves entries.
    mCurrentGoal = mGoals.mCount - 1;
}

// Each type has to produce the class that setCommand and the follow and patrol helpers cast to,
// since they rely on mType alone. The caller owns the result and must expect null for an unknown
// type.
CAIGoal* CAiControllerBase::createNewGoal(EGoalType type) {
    switch (type) {
    case eGoalIdle:
        return new CIdleGoal(mCharacter, this);
    case eGoalFollowActor:
        return new CFollowActorGoal(mCharacter, this);
    case eGoalGoToPoint:
        return new CGoToPointGoal(mCharacter, this);
    case eGoalPatrol:
        return new CPatrolGoal(mCharacter, this);
    }
    char text[64]; // shown nowhere
    std::snprintf(text, sizeof(text), "CAiControllerBase::createNewGoal - invalid goal type %d.", int(type));
    return nullptr;
}

CAIGoal* CAiControllerBase::findGoal(EGoalType type) const {
    for (int i = 0; i < mGoals.mCount; ++i) {
        if (mGoals[i]->mType == type) {
            return mGoals[i];
        }
    }
    return nullptr;
}

// Goals already present are kept, so a second call adds no duplicates. The loop relies on the
// EGoalType values running without a gap from idle to patrol.
void CAiControllerBase::setup() {
    mCommandLevel = kLevelSelection;
    for (int type = eGoalIdle; type <= eGoalPatrol; ++type) {
        if (!findGoal(EGoalType(type))) {
            if (CAIGoal* goal = createNewGoal(EGoalType(type))) {
                insertGoal(goal);
            }
        }
    }
    mLookAtActor = nullptr;
    mLookAtPoint = CVector(0.0f, 0.0f, 0.0f);
    mLookAtPriority = 0;
}

// The old goal leaves while it is still current, and the index moves before enter runs, so code
// called from enter already sees the new goal. The index must be valid. Passing the current goal's
// own index makes it leave and enter again.
void CAiControllerBase::changeGoal(int index, const char* label) {
    if (CAIGoal* current = getCurrentGoal()) {
        current->leave();
        debugTextFunc(DEBUG_CHANNEL_AI, label, "[%s] Leaving Goal: %s\n", characterName(), current->getName());
    }
    mCurrentGoal = index;
    CAIGoal* next = mGoals[index];
    debugTextFunc(DEBUG_CHANNEL_AI, label, "[%s] Entering Goal: %s\n", characterName(), next->getName());
    next->enter();
}

void CAiControllerBase::processGoals(float dt) {
    // A commanded goal runs without competition until something puts the level back to selection,
    // as CGoToPointGoal::complete and slamToIdleGoal do.
    if (mCommandLevel != kLevelSelection) {
        if (CAIGoal* current = getCurrentGoal()) {
            current->process(dt);
        }
        return;
    }
    int best = -1;
    float bestDesire = 0.0f;
    for (int i = 0; i < mGoals.mCount; ++i) {
        const float d = mGoals[i]->getDesirability();
        // Starting from 0 with a strict test, a goal of zero desirability is never picked and a
        // tie goes to the earlier entry: with 0, 2, 2, 1 the second goal wins.
        if (d > bestDesire) {
            bestDesire = d;
            best = i;
        }
    }
    if (best < 0) {
        CAIGoal* current = getCurrentGoal();
        debugTextFunc(DEBUG_CHANNEL_AI, "CAiControllerBase::processGoals",
                      "[%s] Didn't find a goal!!! Current goal is %s\n", characterName(),
                      current ? current->getName() : "");
        return;
    }
    if (best == mCurrentGoal) {
        mGoals[best]->process(dt);
        return;
    }
    // The new goal is only entered in this frame; its process runs from the next frame on, if it
    // is still the best.
    changeGoal(best, "CAiControllerBase::selectGoal");
    mCommandLevel = kLevelSelection;
}

void CAiControllerBase::updateTimers(float dt) {
    for (int i = 0; i < mGoals.mCount; ++i) {
        mGoals[i]->updateTimers(dt);
    }
    mStuckTimer = std::fmax(mStuckTimer - dt, 0.0f);
}

void CAiControllerBase::process(float dt) {
    if (isAiFrozen()) {
        return;
    }
    // Goals come before navigation, so a destination given in this frame is also navigated in it.
    // Under script control only the goal step drops out; navigation goes on with the destination
    // it has.
    if (!mScriptAiControl) {
        processGoals(dt);
    }
    processNavigation(dt);
    if (mNavigationMode == 1) {
        if (mFlightController) {
            // A flight goes straight for the destination: it is the waypoint and the flight's
            // target, and the flight's arrival completes the navigation.
            if (mNavigating) {
                mWaypoint = mDestination;
                mFlightController->setTarget(mDestination, mArrivalTolerance);
            }
            mFlightController->process(dt);
            if (mNavigating && mFlightController->mArrived) {
                mNavStatus = ePathfindingComplete;
                mNavigating = false;
            }
        }
        return;
    }
    if (mNavStatus == ePathfindingInRoute) {
        computeMovementFromPathFind(dt, (mCharacter->mControlFlags & 0x8) != 0);
        return;
    }
    // In any other state the character stands: displacement and lagged input are cleared so that
    // earlier movement does not carry it on. The filter still runs, as it does inside the
    // steering.
    mCharacter->mBodyDisplacement = CVector(0.0f, 0.0f, 0.0f);
    mCharacter->mLaggedMoveInput = CVector(0.0f, 0.0f, 0.0f);
    mCharacter->filterWalkRunPct(dt);
}

void CAiControllerBase::setFlight(CFlightController* flight) {
    const bool flying = flight != nullptr;
    mFlightController = flight;
    // Mode, flag and terrain mask change together because they are read apart: process tests the
    // mode, while the goals' polygon searches take the mask and the flag.
    mNavigationMode = flying ? 1 : 0;
    mFlying = flying;
    mTerrainMask = flying ? kTerrainAir : kTerrainLand;
    stop("CAiControllerBase::setFlight");
}

// ---- Commands ----------------------------------------------------------------------------------

void CAiControllerBase::setCommand(SCommand& command) {
    const char* who = characterName();
    const char* channel = command.mFromScript ? DEBUG_CHANNEL_SCRIPT : DEBUG_CHANNEL_AI;
    // The data must be in the goal before the switch below, because enter uses it:
    // CGoToPointGoal::enter hands mDest and mAtDestTol to the navigation.
    switch (command.mType) {
    case eGoalFollowActor:
        if (auto* follow = static_cast<CFollowActorGoal*>(findGoal(eGoalFollowActor))) {
            follow->mActor = command.mActor;
            follow->mXOffset = command.mXOffset;
            follow->mZOffset = command.mZOffset;
            follow->mPosture = command.mPosture;
            follow->mRun = command.mRun;
        } else {
            debugTextFunc(DEBUG_CHANNEL_AI, "CAiControllerBase::setActorToFollowInfo",
                          "[%s] ERROR Doesn't have the Follow Actor goal\n", who);
        }
        debugTextFunc(channel, "CAiControllerBase::setCommand", "[%s] Follow Actor calledn\n", who);
        break;
    case eGoalGoToPoint:
        if (auto* go = static_cast<CGoToPointGoal*>(findGoal(eGoalGoToPoint))) {
            go->mActor = command.mActor;
            // Position and orientation are copied once, so a destination actor that moves
            // afterwards is not chased. The actor itself is kept for the name reported on
            // completion.
            if (command.mActor) {
                go->mDest = command.mActor->pos;
                go->mOrient = command.mActor->orient;
            } else {
                go->mDest = command.mDest;
                go->mOrient = command.mOrient;
            }
            go->mAtDestTol = command.mAtDestTol;
            // 90 degrees become 1.5708. turnToFace reads 1e30 or more as no facing asked, after
            // this factor, so the command has to carry at least about 5.73e31 for that; FLT_MAX is
            // large enough.
            go->mFacingTol = command.mFacingTol * kDegreesToRadians;
            go->mRunDistTol = command.mRunDistTol;
            go->mPosture = command.mPosture;
        } else {
            debugTextFunc(DEBUG_CHANNEL_AI, "CAiControllerBase::setGoToPointData",
                          "[%s] ERROR:: Doesn't have Go To Point goal\n", who);
        }
        debugTextFunc(channel, "CAiControllerBase::setCommand", "[%s] Go To Point called\n", who);
        break;
    case eGoalIdle:
        debugTextFunc(channel, "CAiControllerBase::setCommand", "[%s] Idle called\n", who);
        break;
    default:
        break;
    }
    int index = -1;
    for (int i = 0; i < mGoals.mCount; ++i) {
        if (mGoals[i]->mType == command.mType) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        debugTextFunc(DEBUG_CHANNEL_AI, "CAiControllerBase::setCommand",
                      "[%s] Didn't find a goal to satisfy command!!!\n", who);
        return;
    }
    if (index == mCurrentGoal) {
        return; // the goal in hand keeps the new data, and the command level its value
    }
    const int level = command.mFromScript ? kLevelScript : kLevelAi;
    // A lower level cannot displace a higher one: an AI command (1) is dropped while a script
    // command (2) holds. Equal levels replace each other.
    if (level < mCommandLevel) {
        return;
    }
    changeGoal(index, "CAiControllerBase::selectGoal");
    mCommandLevel = level;
}

void CAiControllerBase::slamToIdleGoal(const char* caller) {
    debugTextFunc(DEBUG_CHANNEL_AI, "CAiControllerBase::slamToIdleGoal", "[%s] Called by %s\n", characterName(),
                  caller ? caller : "UNKNOWN");
    // The last entry is taken for idle, which holds only while idle has the lowest priority. If
    // idle is already current it leaves and enters again, which stops the navigation anew.
    mCommandLevel = kLevelSelection;
    if (mGoals.mCount > 0) {
        changeGoal(mGoals.mCount - 1, "CAiControllerBase::slamToIdleGoal");
    }
}

void CAiControllerBase::clearCommand(bool force, const char* caller) {
    debugTextFunc(DEBUG_CHANNEL_AI, "CAiControllerBase::clearCommand", "[%s] Called by %s\n", characterName(),
                  caller ? caller : "UNKNOWN");
    if (mCommandLevel == kLevelScript && !force) {
        return;
    }
    slamToIdleGoal("CAiControllerBase::clearCommand");
}

void CAiControllerBase::removeAllGoals() {
    for (int i = 0; i < mGoals.mCount; ++i) {
        delete mGoals[i];
    }
    // The list has to be emptied before the new goal goes in, because insertGoal asks the priority
    // of the entries it still counts, and these are deleted. They get no leave call.
    mGoals.n(0);
    mCurrentGoal = -1;
    if (CAIGoal* idle = createNewGoal(eGoalIdle)) {
        insertGoal(idle);
    }
}

bool CAiControllerBase::setFollowActor(CActor* actor) {
    auto* follow = static_cast<CFollowActorGoal*>(findGoal(eGoalFollowActor));
    if (!follow) {
        return false;
    }
    follow->mActor = actor;
    return true;
}

bool CAiControllerBase::setupPatrolRoute(const char* route) {
    auto* patrol = static_cast<CPatrolGoal*>(findGoal(eGoalPatrol));
    if (!patrol) {
        return false;
    }
    // The pattern is stored and the old list dropped even when nothing matches, so after a false
    // answer from a patrol goal its list is empty.
    patrol->setRoutePattern(route);
    debugTextFunc(DEBUG_CHANNEL_AI, "CAiControllerBase::setupPatrolRoute", "[%s] Setting Patrol Route %s\n",
                  characterName(), patrol->mRoutePattern);
    if (patrol->buildPatrolList()) {
        return true;
    }
    debugTextFunc(DEBUG_CHANNEL_AI, "CAiControllerBase::setupPatrolRoute",
                  "[%s] ERROR Didn't find any patrol points matching %s\n", characterName(), patrol->mRoutePattern);
    return false;
}

// ---- Steering ----------------------------------------------------------------------------------

void CAiControllerBase::computeMovementFromPathFind(float dt, bool strafe) {
    CCharacter& ch = *mCharacter;
    const CVector right = ch.bodyMatrix.getBodyXAxisInInertialSpace();
    const CVector up = ch.bodyMatrix.getBodyYAxisInInertialSpace();
    const CVector forward = ch.bodyMatrix.getBodyZAxisInInertialSpace();
    const CVector d = mWaypoint - ch.pos;
    // The way to the waypoint in body axes, x to the right and z ahead, with the part along the up
    // axis dropped. A waypoint 3 to the right and 4 ahead gives (3, 0, 4) and a length of 5.
    CVector local(d.dotProduct(right), 0.0f, d.dotProduct(forward));
    const float len = local.length();
    float speed = 1.0f;
    if (strafe) {
        // Strafing feeds the plain direction, (0.6, 0.8) for that waypoint, and leaves the heading
        // alone. At zero length the inputs stay as they were, which avoids a division by zero.
        if (len > 0.0f) {
            ch.mMoveInput.x = local.x / len;
            ch.mMoveInput.z = local.z / len;
        }
    } else {
        const float allowance = ch.mHeadingAllowance;
        // The turn allowance is used up at once, so that nothing later in the frame turns on it
        // again. If turnToFace has already spent it, zero arrives here and the speed becomes 0.
        ch.mHeadingAllowance = 0.0f;
        float error = kNoHeadingError;
        if (allowance > 0.0f) {
            error = wrapPi(delta2Orient(local).heading);
            // With an allowance of 0.2 an error of 1.0 is cut to 0.2 and gives a turn input of 1;
            // an error of -0.1 passes and gives -0.5.
            error = error < -allowance ? -allowance : error > allowance ? allowance : error;
            ch.mDeltaHeading = error;
            ch.mMoveInput.x = error / allowance;
            const float e = std::fabs(error);
            if (e < kQuarterPi) {
                speed = 1.0f;
            } else if (e > kRightAngle) {
                speed = 0.0f;
            } else {
                // Falls in a straight line from 1 at 45 degrees to 0 at 90, measured on the
                // clamped error: 1.178 radians, or 67.5 degrees, gives 1 - 0.393 / 0.785, about
                // 0.5.
                speed = 1.0f - (e - kQuarterPi) / kQuarterPi;
                speed = speed < 0.0f ? 0.0f : speed > 1.0f ? 1.0f : speed;
            }
        } else {
            speed = 0.0f;
        }
        ch.mMoveInput.z = speed;
    }
    ch.filterWalkRunPct(dt);
    // Only the length of the body displacement is used, as the distance to cover in this frame;
    // the waypoint supplies the direction. Clearing it keeps the same motion from standing in both
    // displacements.
    const CVector m = ch.mBodyDisplacement;
    ch.mBodyDisplacement = CVector(0.0f, 0.0f, 0.0f);
    const float motion = m.length();
    if (motion > 0.0f && len > 0.0f) {
        // Caps the step without stretching it: with a motion of 2, a waypoint 10 away gives a step
        // of 2, and one 0.5 away gives 0.5, so the character does not overshoot.
        if (len > motion) {
            local = local * (motion / len);
        }
        local = local * speed;
        ch.mWorldDisplacement = ch.mWorldDisplacement + right * local.x + up * local.y + forward * local.z;
    }
}

// ---- Aim and look-at ---------------------------------------------------------------------------

CVector CAiControllerBase::getWDesiredAimPoint() {
    // From the character's position raised along its up axis by the eye's world height (not
    // its height above the feet), 100 ft along the forward axis.
    CCharacter& ch = *mCharacter;
    const float eyeHeight = ch.getEyeWPos().y;
    return ch.pos + ch.bodyMatrix.getBodyYAxisInInertialSpace() * eyeHeight +
           ch.bodyMatrix.getBodyZAxisInInertialSpace() * kAimDistance;
}

bool CAiControllerBase::getWLookAtPos(CVector& out) const {
    // Priority 0 alone marks that there is no look-at. Callers must test the result, since the
    // origin written on false is not a target.
    if (mLookAtPriority != 0) {
        out = mLookAtPoint;
        return true;
    }
    out = CVector(0.0f, 0.0f, 0.0f);
    return false;
}

// ---- Debug display -----------------------------------------------------------------------------

namespace {

void debugLine(CDisplayList& list, CDisplayListPrim_Text3DPos& text, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void debugLine(CDisplayList& list, CDisplayListPrim_Text3DPos& text, const char* format, ...) {
    // The caller's text serves as template and cursor: the row is a copy, and the offset moves on
    // by 10 so that the next line lands below. Text longer than the row's buffer is cut.
    CDisplayListPrim_Text3DPos row = text;
    va_list args;
    va_start(args, format);
    std::vsnprintf(row.mText, sizeof(row.mText), format, args);
    va_end(args);
    list.addPrim(row);
    text.mOffsetY += 10.0f;
}

} // namespace

void CAiControllerBase::addDebugToDisplayList(CDisplayList& list) {
    if (!aiDebugDisplayOn()) {
        return;
    }
    CCharacter& ch = *mCharacter;
    CDisplayListPrim_Text3DPos text{};
    text.mKind = CDisplayListPrim_Text3DPos::kKind;
    text.setDefaults();
    text.mPosition = ch.pos + CVector(0.0f, 7.0f, 0.0f);
    text.mColor = 0xffffffffu;
    text.mShadowColor = 0xff000000u;
    debugLine(list, text, "Pos: %.0f, %.0f, %.0f\n", double(ch.pos.x), double(ch.pos.y), double(ch.pos.z));
    debugLine(list, text, "OrientPHB: %.0f, %.0f, %.0f\n", double(ch.orient.pitch), double(ch.orient.heading),
              double(ch.orient.bank));
    // Null, from a model that is not loaded or has no animation name, is turned into empty text
    // before it reaches %s, which must not be given a null pointer.
    const char* anim = ch.modelInstance.isModelLoaded() ? ch.modelInstance.getCurrentAnimationName(0) : nullptr;
    debugLine(list, text, "Animation: %s\n", anim ? anim : "");
    debugLine(list, text, "Look at: %s\n", mLookAtActor ? mLookAtActor->getName() : "");
    debugLine(list, text, "WLookAtPoint: %.0f, %.0f, %.0f\n", double(mLookAtPoint.x), double(mLookAtPoint.y),
              double(mLookAtPoint.z));
    static const char* const kPriorities[] = {"Priority: Computed Ambient\n", "Priority: Combat\n",
                                              "Priority: Interaction\n", "Priority: Script Overide\n"};
    // Priorities 1 to 4 are table entries 0 to 3, so 2 shows the combat text; the range test keeps
    // other values from reading outside the table.
    debugLine(list, text, "%s",
              mLookAtPriority >= 1 && mLookAtPriority <= 4 ? kPriorities[mLookAtPriority - 1]
                                                           : "Priority: !!!ERROR!!!\n");
    if (CAIGoal* goal = getCurrentGoal()) {
        goal->addDebugToDisplayList(list, text);
    }
    addDebugNavigationToDisplayList(list, text);
}

void CAiControllerBase::addDebugNavigationToDisplayList(CDisplayList& list, CDisplayListPrim_Text3DPos& text) {
    debugLine(list, text, "Dest: %.0f, %.0f, %.0f\n", double(mDestination.x), double(mDestination.y),
              double(mDestination.z));
    debugLine(list, text, "WIPoint: %.0f, %.0f, %.0f\n", double(mWaypoint.x), double(mWaypoint.y), double(mWaypoint.z));
    debugLine(list, text, "Distance to Destination: %.0f\n", double((mDestination - mCharacter->pos).length()));
    static const char* const kFailures[] = {"Pathfinding Status: Failure No Solution\n",
                                            "Pathfinding Status: Failure Start\n", "Pathfinding Status: Failure Goal\n",
                                            "Pathfinding Status: Failure Both\n",
                                            "Pathfinding Status: Failure Component\n"};
    switch (mNavStatus) {
    case ePathfindingNotTried:
        debugLine(list, text, "Pathfinding Status: Not Tried\n");
        break;
    case ePathfindingComplete:
        debugLine(list, text, "Pathfinding Status: Complete\n");
        break;
    case ePathfindingInRoute:
        debugLine(list, text, "Pathfinding Status: In Route\n");
        break;
    case ePathfindingFailure:
        // The solver's status picks the text, with 1 at entry 0. A failure with a status outside 1
        // to 5 prints no line.
        if (mPathQuery.mStatus >= 1 && mPathQuery.mStatus <= 5) {
            debugLine(list, text, "%s", kFailures[mPathQuery.mStatus - 1]);
        }
        break;
    }
    if (!gEd) {
        return;
    }
    // The last path asked for: a sphere at each point, a line along each leg, and a line to the
    // point being steered toward; queued for the next frame.
    const int count = mPathQuery.mPathCount < kNavMaxPathPoints ? mPathQuery.mPathCount : kNavMaxPathPoints;
    // Each leg is drawn back to the previous point, so three points give three spheres and two
    // lines.
    for (int i = 0; i < count; ++i) {
        gEd->queueSphere(mPathQuery.mPath[i], kPathPointRadius, 1, kPathColour, 1, nullptr);
        if (i > 0) {
            gEd->queueLine(mPathQuery.mPath[i - 1], mPathQuery.mPath[i], kPathColour, 1, nullptr);
        }
    }
    if (mNavStatus == ePathfindingInRoute) {
        gEd->queueLine(mCharacter->pos, mWaypoint, kWaypointColour, 1, nullptr);
    }
}

void CAiControllerBase::setActorToFace(CActor* actor) {
    mActorToFace = actor;
    if (mNavigationMode == 1 && mFlightController) {
        mFlightController->faceActor(actor);
    }
}
