// The AI controller on a walker in a written room with a navigation mesh: its goals and their
// selection, commands and their levels, steering from root motion, arrival, the stuck warp,
// and the goals' own rules.
#include "engine/characters/ai/ai_classes.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/ai/ai_goals.h"
#include "engine/characters/ai/flight_controller.h"
#include "engine/characters/character.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/address_word.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/render/frame_number.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_string.h"
#include "tests/support/report_capture.h"
#include "tests/support/walker_fixture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Drives walkers through their AI controllers one frame at a time and checks the goals, commands,
// steering and navigation that result. The fixture builds the room's mesh, gives a walker a
// controller that it owns itself, and steps it by clearing the control flags, running the timers
// and then processing. A command picks a goal, the goal sets a destination, navigation reports the
// arrival, and the goal completes in a later frame, which is why many tests call the step twice.
// Arrival events, debug switches, debug channels and the frame number are global, so tests put
// them back.
void CCharacter_setCommandGoToPoint_proxy(void*);
void CCharacter_setCommandFollowActor_proxy(void*);
void CCharacter_setScriptAiControl_proxy(void*);
void CCharacter_clearCommand_proxy(void*);
void CCharacter_clearAITaskList_proxy(void*);
void CCharacter_setPatrolRoute_proxy(void*);

namespace {

// A go-to goal that counts the arrivals it is told of.
class CCountingGoToGoal : public CGoToPointGoal {
  public:
    using CGoToPointGoal::CGoToPointGoal;
    // The base version is not called, so the completion the tests see a frame after an arrival
    // cannot come from this notification.
    void notifyDestinationReached() override { ++arrivals; }
    int arrivals = 0;
};

// Swaps in the counting goal and lifts three single steps of the base controller into the public
// part, so tests can run navigation, separation or avoidance alone, without a whole frame around
// them.
class CTestController : public CAiControllerBase {
  public:
    using CAiControllerBase::CAiControllerBase;
    // The go-to type is the one replaced; other types go to the base, as does a value that names
    // no goal, which the base answers with null. Tests may therefore cast a controller's go-to
    // goal to the counting class.
    CAIGoal* createNewGoal(EGoalType type) override {
        if (type == eGoalGoToPoint) {
            return new CCountingGoToGoal(mCharacter, this);
        }
        return CAiControllerBase::createNewGoal(type);
    }
    using CAiControllerBase::processNavMeshNavigation;
    using CAiControllerBase::processSeparation;
    using CAiControllerBase::processSimpleNavMeshObstacleAvoidance;
};

// The reached-point event's calls: the character's word and the destination name.
std::vector<std::pair<uint32_t, std::string>> theArrivals;
// The block holds two words: the character's address, then the string handle. The characters are
// copied into a std::string, so the entry does not depend on the script string after the event.
void recordArrival(void* block) {
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    theArrivals.emplace_back(words[0], kelvoStringChars(words[1]));
}

// The reached event's handler giving the next go-to, as a script would, and what the go-to goal
// and the controller held when it ran.
struct SGoalAtArrival {
    // A snapshot taken inside the event handler. Looking at the goal after the frame would be too
    // late, since by then its actor and point have been let go.
    CActor* actor;
    bool hasPoint;
    int level;
};
std::vector<SGoalAtArrival> theGoalAtArrivals;
// Armed for one arrival: while it is null the handler below records the arrival and gives no new
// command.
CAiControllerBase* theNextGoToController = nullptr;
CAiControllerBase::SCommand theNextGoTo;
// The pointer is cleared before the command is given, so another arrival cannot issue it twice.
// The goal and level are noted before setCommand, which overwrites the goal's data.
void recordArrivalAndGoOn(void* block) {
    recordArrival(block);
    if (CAiControllerBase* c = theNextGoToController) {
        theNextGoToController = nullptr;
        const auto* goal = static_cast<const CGoToPointGoal*>(c->findGoal(eGoalGoToPoint));
        theGoalAtArrivals.push_back({goal->mActor, goal->mHasPoint, c->mCommandLevel});
        c->setCommand(theNextGoTo);
    }
}

class AiControllerTest : public WalkerTest {
  protected:
    // The frame number is saved before the base set-up runs, so tear-down puts back the value from
    // before this test touched anything.
    void SetUp() override {
        mSavedFrame = gFrameNumber;
        WalkerTest::SetUp();
        theArrivals.clear();
    }
    // The stuck test moves the frame number to 1000 and several tests switch debug channels on;
    // both are global and would otherwise leak into the next test.
    void TearDown() override {
        mControllers.clear();
        theArrivals.clear();
        resetDebugChannels();
        gFrameNumber = mSavedFrame;
        WalkerTest::TearDown();
    }
    // 10-ft cells over the room, none under the two blocks, and a gap in the mesh alone across
    // x 10..60 at z 50..60 (open floor, so the warp probes find room beside it).
    void describeLevel(SLevelSetDesc& level) override {
        // A cell's index is its row along z times 10 plus its column along x. So 22, 23, 32, 33
        // leave out x 20..40 at z 20..40, the cells 26, 27, 36, 37 leave out x 60..80 at z 20..40,
        // and 51 to 55 make the gap. Many positions in the tests below rely on these holes.
        level.navMesh = gridNavMesh(10, 10, 10.0f, {22, 23, 32, 33, 26, 27, 36, 37, 51, 52, 53, 54, 55});
        completeNavMesh(level.navMesh, 10.0f);
    }
    // A walker driven by a controller of its own, set up (idle).
    CWalker* aiWalker(const char* name, const CVector& at) {
        // The controller is attached in the callback, while the walker is still being made, so the
        // walker's own set-up finds it in place. The walker gets a plain pointer; the fixture owns
        // the controller and keeps it until tear-down. The result can be null, and callers check
        // it and print mError.
        CWalker* w = make(name, at, [this](CWalker& c) {
            mControllers.emplace_back(new CTestController(&c));
            c.mAiController = mControllers.back().get();
        });
        return w;
    }
    // The cast is unchecked: it holds for walkers whose controller was made as a CTestController,
    // not for those made by plain make, which are given none here.
    static CTestController& ai(CWalker* w) { return *static_cast<CTestController*>(w->mAiController); }
    // One frame of the character's control step as it will run it.
    static void frame(CWalker* w, float dt = 1.0f / 30.0f) {
        // The flags start at zero, so whatever is set afterwards was asked for in this frame. The
        // timers run before the processing that reads them.
        w->mControlFlags = 0;
        w->mAiController->updateTimers(dt);
        w->mAiController->process(dt);
    }
    static void printNavigationAndAi() {
        setChannelStatus(DEBUG_CHANNEL_AI, CHANNEL_STATUS_PRINT);
        setChannelStatus(DEBUG_CHANNEL_NAVIGATION, CHANNEL_STATUS_PRINT);
    }
    // By default the command asks for no particular facing: a tolerance of 1e30 degrees accepts
    // every heading. A run distance of 0 makes the character run all the way, as the run-distance
    // test shows.
    static CAiControllerBase::SCommand goTo(const CVector& dest, bool fromScript, float tolerance = 1.0f) {
        CAiControllerBase::SCommand c;
        c.mType = eGoalGoToPoint;
        c.mFromScript = fromScript;
        c.mDest = dest;
        c.mAtDestTol = tolerance;
        c.mRunDistTol = 0.0f;
        c.mFacingTol = 1e30f;
        return c;
    }

    // Grows with each walker made in a test. Held by pointer, so a controller's address stays
    // valid for its walker when the vector grows.
    std::vector<std::unique_ptr<CTestController>> mControllers;
    int mSavedFrame = 0;
};

// ---- Goals and commands ------------------------------------------------------------------------

TEST_F(AiControllerTest, SetUpListsTheGoalsByPriorityAndStartsIdle) {
    // Selection works on positions in this list, so idle, the fallback, is expected last, at index
    // 3, and is the current goal although nobody gave a command.
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CTestController& c = ai(w);
    ASSERT_EQ(c.mGoals.mCount, 4);
    const EGoalType order[] = {eGoalFollowActor, eGoalGoToPoint, eGoalPatrol, eGoalIdle};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.mGoals[i]->mType, order[i]) << i;
    }
    EXPECT_EQ(c.mCurrentGoal, 3);
    EXPECT_EQ(c.mCommandLevel, 0);
    EXPECT_EQ(c.mMovementMode, 2) << "idle holds its position";

    CReportCapture report;
    printNavigationAndAi();
    // 4 is outside the four types listed above. The result is null and, even with both channels
    // printing, no line is written.
    EXPECT_EQ(c.createNewGoal(EGoalType(4)), nullptr);
    EXPECT_EQ(report.text(), "");
}

// The follow goal's wish goes from 0 to 3 once it has an actor, which beats idle. The first frame
// makes the switch and no more; the second runs the goal, which sends the destination to the
// leader at (55, 0, 85).
TEST_F(AiControllerTest, AFollowActorWinsOverIdleTheNextFrameAndRunsAFrameLater) {
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    CWalker* leader = make("leader", CVector(55, 0, 85));
    ASSERT_TRUE(w && leader) << mError;
    CTestController& c = ai(w);
    auto* follow = static_cast<CFollowActorGoal*>(c.findGoal(eGoalFollowActor));
    EXPECT_EQ(follow->getDesirability(), 0.0f);
    EXPECT_TRUE(c.setFollowActor(leader));
    EXPECT_EQ(follow->getDesirability(), 3.0f);

    // Kept to show that the switching frame leaves the destination where idle had put it.
    const CVector before = c.mDestination;
    frame(w);
    EXPECT_EQ(c.getCurrentGoal(), follow);
    EXPECT_EQ(c.mCommandLevel, 0);
    EXPECT_EQ(c.mDestination.z, before.z) << "the new goal's process waits for the next frame";
    frame(w);
    EXPECT_NEAR(c.mDestination.z, 85.0f, 1.0f) << "now heading for the leader";
    EXPECT_NEAR(c.mDestination.x, 55.0f, 1.0f);
    EXPECT_NE(w->mControlFlags & 0x2, 0) << "followers walk unless told to run";

    // Forcing idle makes the follow goal leave, and leaving clears its actor. Without that its
    // wish would stay at 3 and it would win again in the next selection.
    c.slamToIdleGoal(nullptr);
    EXPECT_EQ(follow->getDesirability(), 0.0f) << "leaving drops the actor";
}

// The levels in play are 0 for plain selection, 1 for an AI command and 2 for a script command. A
// lower command cannot take the current goal away from a higher one, though its data still reaches
// the goal it names.
TEST_F(AiControllerTest, ScriptCommandsOutrankAiCommandsUntilCleared) {
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    CWalker* leader = make("leader", CVector(10, 0, 10));
    ASSERT_TRUE(w && leader) << mError;
    CTestController& c = ai(w);
    CAiControllerBase::SCommand go = goTo(CVector(50, 0, 70), true);
    c.setCommand(go);
    EXPECT_EQ(c.getCurrentGoal()->mType, eGoalGoToPoint);
    EXPECT_EQ(c.mCommandLevel, 2);

    CAiControllerBase::SCommand follow;
    follow.mType = eGoalFollowActor;
    follow.mActor = leader;
    c.setCommand(follow);
    EXPECT_EQ(c.getCurrentGoal()->mType, eGoalGoToPoint) << "an AI command does not replace a script one";
    EXPECT_EQ(static_cast<CFollowActorGoal*>(c.findGoal(eGoalFollowActor))->mActor, leader) << "but keeps its data";

    // False clears on behalf of the AI, which is not enough against level 2. True clears on behalf
    // of a script, and both the goal and the level drop at once, without a frame in between.
    c.clearCommand(false, "test");
    EXPECT_EQ(c.getCurrentGoal()->mType, eGoalGoToPoint);
    EXPECT_EQ(c.mCommandLevel, 2);
    c.clearCommand(true, nullptr);
    EXPECT_EQ(c.getCurrentGoal()->mType, eGoalIdle);
    EXPECT_EQ(c.mCommandLevel, 0);

    // The current goal's own type keeps the level it has.
    CAiControllerBase::SCommand aiGo = goTo(CVector(50, 0, 70), false);
    // From idle an AI command sets level 1. The script command that follows names the same goal
    // type, so it updates the data, 90 degrees becoming 1.5708 radians and z becoming 60, while
    // the level stays at 1 instead of rising to 2.
    c.setCommand(aiGo);
    EXPECT_EQ(c.mCommandLevel, 1);
    CAiControllerBase::SCommand scriptGo = goTo(CVector(50, 0, 60), true);
    scriptGo.mFacingTol = 90.0f;
    c.setCommand(scriptGo);
    EXPECT_EQ(c.mCommandLevel, 1);
    auto* goal = static_cast<CGoToPointGoal*>(c.findGoal(eGoalGoToPoint));
    EXPECT_NEAR(goal->mFacingTol, 1.5708f, 1e-4f) << "degrees are stored as radians";
    EXPECT_EQ(goal->mDest.z, 60.0f);

    // Without goals only idle commands find one.
    c.removeAllGoals();
    // Removing all goals still leaves idle in the list, so there is a current goal afterwards. The
    // go-to command then has nowhere to put its data and no goal to switch to, and each of the two
    // failures prints its own line.
    ASSERT_EQ(c.mGoals.mCount, 1);
    EXPECT_EQ(c.getCurrentGoal()->mType, eGoalIdle);
    CReportCapture report;
    printNavigationAndAi();
    c.setCommand(scriptGo);
    EXPECT_NE(report.text().find("[guard] ERROR:: Doesn't have Go To Point goal\n"), std::string::npos);
    EXPECT_NE(report.text().find("[guard] Didn't find a goal to satisfy command!!!\n"), std::string::npos);
}

// ---- Steering ----------------------------------------------------------------------------------

TEST_F(AiControllerTest, SteeringTurnsTowardTheWaypointAndMovesByTheRootMotion) {
    // The walker faces +z and each case offers one foot of root motion along it. The expected
    // displacement shows how much of that foot is used and where it points: with the waypoint half
    // a foot ahead 0.5 is used, so the character does not overshoot, and with no turn allowance
    // nothing is used.
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CTestController& c = ai(w);
    struct {
        const char* what;
        CVector waypoint;
        float allowance;
        CVector displacement;
    } cases[] = {
        {"straight ahead, nearer than the motion", CVector(50, 0, 50.5f), 0.2f, CVector(0, 0, 0.5f)},
        {"ahead, farther than the motion", CVector(50, 0, 60), 0.2f, CVector(0, 0, 1.0f)},
        {"no turn allowance", CVector(50, 0, 60), 0.0f, CVector(0, 0, 0)},
        {"a right angle to the side", CVector(60, 0, 50), 2.0f, CVector(0, 0, 0)},
        {"behind, turning at most half a circle", CVector(50, 0, 40), 4.0f, CVector(0, 0, 0)},
        {"behind, turning a little: the error is clamped", CVector(50, 0, 40), 0.5f, CVector(0, 0, -1.0f)},
    };
    for (const auto& k : cases) {
        // The step uses up the allowance and the root motion, so each case sets them again and
        // clears the displacement; otherwise a case would start from what the one before had left.
        c.mWaypoint = k.waypoint;
        w->mHeadingAllowance = k.allowance;
        w->mBodyDisplacement = CVector(0, 0, 1.0f);
        w->mWorldDisplacement = CVector(0, 0, 0);
        c.computeMovementFromPathFind(1.0f / 30.0f, false);
        EXPECT_NEAR(w->mWorldDisplacement.x, k.displacement.x, 1e-5f) << k.what;
        EXPECT_NEAR(w->mWorldDisplacement.z, k.displacement.z, 1e-5f) << k.what;
        EXPECT_EQ(w->mHeadingAllowance, 0.0f) << k.what << ": the allowance is consumed";
        EXPECT_EQ(w->mBodyDisplacement.z, 0.0f) << k.what << ": the root motion is consumed";
    }
}

// ---- Navigation --------------------------------------------------------------------------------

TEST_F(AiControllerTest, ADestinationWithinToleranceCompletesAtOnceAndTellsTheGoalOnce) {
    // The destination is one foot away with a tolerance of three, so the first frame finds the
    // character already there and tells the goal. The second frame lets the goal complete; the
    // count must stay at 1 and the level returns to 0.
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CTestController& c = ai(w);
    CAiControllerBase::SCommand go = goTo(CVector(50, 0, 51), true, 3.0f);
    c.setCommand(go);
    auto* goal = static_cast<CCountingGoToGoal*>(c.getCurrentGoal());
    frame(w);
    EXPECT_EQ(c.mNavStatus, ePathfindingComplete);
    EXPECT_EQ(goal->arrivals, 1);
    EXPECT_EQ(c.mWaypoint.z, c.mDestination.z);
    frame(w);
    EXPECT_EQ(goal->arrivals, 1);
    EXPECT_EQ(c.mCommandLevel, 0) << "the goal completed and released the command";
}

// The stuck timer starts at 3 seconds. Two seconds are run off and the status is set to in-route
// by hand, so a restart shows both in the timer being 3 again and in the status going back to not
// tried.
TEST_F(AiControllerTest, RepeatingTheDestinationPrintsNothingButRestartsTheStuckTimer) {
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CTestController& c = ai(w);
    c.passNearPoint(CVector(50, 0, 70), 1.0f, false, "test");
    c.updateTimers(2.0f);
    c.mNavStatus = ePathfindingInRoute;
    CReportCapture report;
    printNavigationAndAi();
    // Passes back the destination the controller itself holds, so the two compare as equal even if
    // the first call stored a point other than the one given.
    c.passNearPoint(c.mDestination, 1.0f, false, "test");
    EXPECT_EQ(report.text(), "");
    EXPECT_EQ(c.mStuckTimer, 3.0f);
    EXPECT_EQ(c.mNavStatus, ePathfindingNotTried);
    // A new point does print, and a null caller name is shown as UNKNOWN.
    c.passNearPoint(CVector(50, 0, 80), 2.0f, false, nullptr);
    EXPECT_NE(report.text().find("[guard] [50.00,0.00,80.00] with tol 2.00 called by UNKNOWN\n"), std::string::npos)
        << report.text();
}

// Fifteen frames since the last drawing still count as seen and sixteen do not. The first two
// cases cross the mesh gap from z 45 to z 65 at x 30, so the path must bend round it and has a
// point between its ends to warp to. The third stays within one cell, from z 12 to z 18, where the
// path is just its two ends.
TEST_F(AiControllerTest, AStuckCharacterWaitsWhileSeenAndThenWarpsAlongItsPath) {
    struct {
        const char* what;
        CVector start;
        CVector dest;
        int framesSinceDrawn;
        const char* line;
        bool warps;
        float radius; // 0 asks the mesh for a straight path within a cell
    } cases[] = {
        {"seen 15 frames ago", CVector(30, 0, 45), CVector(30, 0, 65), 15, "waiting for player to stop looking", false,
         1.0f},
        {"unseen for 16 frames", CVector(30, 0, 45), CVector(30, 0, 65), 16, "I'm stuck and am warping", true, 1.0f},
        {"a two-point path", CVector(45, 0, 12), CVector(45, 0, 18), 16,
         "ERROR Could not warp to destination, something blocking it\n", false, 0.0f},
    };
    for (const auto& k : cases) {
        CWalker* w = aiWalker("stuck", k.start);
        ASSERT_NE(w, nullptr) << mError;
        // Set before the path is asked for, since a radius of 0 is what yields the straight
        // two-point path in the last case.
        w->mCapsuleRadius = k.radius;
        CTestController& c = ai(w);
        c.slamToIdleGoal("test");
        // Idle holds its position in mode 2, which would keep the character from navigating to the
        // point passed below.
        c.mMovementMode = 0; // navigate without a goal running
        c.mScriptAiControl = true;
        c.passNearPoint(k.dest, 1.0f, false, "test");
        // 3.5 seconds is more than the 3-second stuck time, so the navigation step sees the timer
        // as run out at its first call.
        c.updateTimers(3.5f); // no progress for longer than the stuck time
        // Both numbers are fixed, so the difference the check works on is exactly 15 or 16,
        // however many frames earlier tests have counted.
        gFrameNumber = 1000;
        w->lastVisibleFrame = 1000 - k.framesSinceDrawn;
        CReportCapture report;
        printNavigationAndAi();
        c.processNavMeshNavigation(1.0f / 30.0f);
        EXPECT_NE(report.text().find(k.line), std::string::npos) << k.what << "\n" << report.text();
        if (k.radius == 0.0f) {
            EXPECT_EQ(c.mPathQuery.mPathCount, 2) << k.what;
        }
        if (k.warps) {
            // With three points or more, index 1 lies between start and goal, and that is where
            // the character must now stand.
            ASSERT_GE(c.mPathQuery.mPathCount, 3) << k.what;
            EXPECT_NEAR(w->pos.x, c.mPathQuery.mPath[1].x, 1e-3f) << k.what;
            EXPECT_NEAR(w->pos.z, c.mPathQuery.mPath[1].z, 1e-3f) << k.what;
        } else {
            EXPECT_EQ(w->pos.x, k.start.x) << k.what;
            EXPECT_EQ(w->pos.z, k.start.z) << k.what;
        }
        if (k.framesSinceDrawn <= 15) {
            EXPECT_EQ(c.mWaypoint.x, w->pos.x) << k.what << ": it stands";
            EXPECT_EQ(c.mWaypoint.z, w->pos.z) << k.what;
        }
        // The next case makes another walker of the same name in the same room, so this one must
        // not be left standing there.
        deleteActor(w);
        resetDebugChannels();
    }
}

// Whether a neighbour counts is decided by distance across the floor, but the push itself is
// three-dimensional. near is 2 ft off along x, above is 2 ft off along z and 9 ft up, and far at 4
// ft adds nothing.
TEST_F(AiControllerTest, TheSeparationPushComesFromCharactersWithinThreeFeet) {
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    CWalker* near = make("near", CVector(52, 0, 50));
    CWalker* above = make("above", CVector(50, 9, 48)); // 2 ft away across, whatever the height
    CWalker* far = make("far", CVector(54, 0, 50));
    ASSERT_TRUE(w && near && above && far) << mError;
    // Separation looks at the game's active list, not at the actors just made, so the list is
    // built after they are placed and again after one is disabled.
    gGameBase->buildActiveSetActorList();
    const CVector push = ai(w).processSeparation();
    // 10 away from each of the two within 3 ft across: (-10, 0, 0) and (0, -9, 2) x 10 / |(0, -9, 2)|.
    const float l = std::sqrt(81.0f + 4.0f);
    // The length l is about 9.22, so the push is about (-10, -9.76, 2.17): x comes from near
    // alone, y and z from above alone.
    EXPECT_NEAR(push.x, -10.0f, 1e-4f);
    EXPECT_NEAR(push.y, -90.0f / l, 1e-4f);
    EXPECT_NEAR(push.z, 20.0f / l, 1e-4f);
    gGameBase->enableActor(near, false); // a disabled character reports dead state 2
    gGameBase->buildActiveSetActorList();
    // With near disabled x falls to 0, because above stands at the same x as the character.
    EXPECT_NEAR(ai(w).processSeparation().x, 0.0f, 1e-4f);
}

// One query is reused for all the cases, so each sets its own count and points. Near points are
// dropped when they follow directly on the start: 0, 0.5, 0.7, 4, 9 becomes 0, 4, 9. The path
// stays whole when no point lies beyond a foot, when three near points leave a single far one, or
// when a near point comes after a far one.
TEST_F(AiControllerTest, PathStartsLoseTheirPointsWithinAFoot) {
    SNavMeshPathQuery q;
    q.setDefaults();
    struct {
        std::vector<float> xs;
        std::vector<float> expected;
    } cases[] = {
        {{0.0f, 0.5f, 5.0f, 9.0f}, {0.0f, 5.0f, 9.0f}},
        {{0.0f, 0.5f, 0.6f}, {0.0f, 0.5f, 0.6f}},
        {{0.0f, 0.5f, 0.7f, 4.0f, 9.0f}, {0.0f, 4.0f, 9.0f}},
        {{0.0f, 0.5f, 0.7f, 0.9f, 4.0f}, {0.0f, 0.5f, 0.7f, 0.9f, 4.0f}},
        {{0.0f, 3.0f, 0.5f, 9.0f}, {0.0f, 3.0f, 0.5f, 9.0f}},
    };
    for (const auto& k : cases) {
        q.mPathCount = int(k.xs.size());
        for (size_t i = 0; i < k.xs.size(); ++i) {
            q.mPath[i] = CVector(k.xs[i], 0, 0);
        }
        CAiControllerBase::smoothPathStart(&q);
        ASSERT_EQ(q.mPathCount, int(k.expected.size()));
        for (size_t i = 0; i < k.expected.size(); ++i) {
            EXPECT_EQ(q.mPath[i].x, k.expected[i]) << i;
        }
    }
}

// ---- The goals' own rules ----------------------------------------------------------------------

TEST_F(AiControllerTest, PatrolsVisitTheirPointsByNameInTurn) {
    // The question mark stands for one character, so route_a, route_b and route_c match and other
    // does not. The actors are made in the order c, a, b to show that the route is sorted by name
    // and not by age.
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    // Listed out of name order; "route_x" does not match the route.
    CWalker* p2 = make("route_c", CVector(10, 0, 90));
    CWalker* p0 = make("route_a", CVector(10, 0, 10));
    CWalker* other = make("other", CVector(90, 0, 90));
    CWalker* p1 = make("route_b", CVector(90, 0, 10));
    ASSERT_TRUE(w && p0 && p1 && p2 && other) << mError;
    CTestController& c = ai(w);
    EXPECT_TRUE(c.setupPatrolRoute("route_?"));
    auto* patrol = static_cast<CPatrolGoal*>(c.findGoal(eGoalPatrol));
    ASSERT_EQ(patrol->mPointCount, 3);
    EXPECT_EQ(patrol->getDesirability(), 1.2f);
    // The fourth entry is the first point again: after the last one the route wraps round.
    const CActor* expected[] = {p0, p1, p2, p0};
    for (const CActor* e : expected) {
        const CVector p = patrol->getNextPointToWalkTo();
        EXPECT_EQ(p.x, e->pos.x);
        EXPECT_EQ(p.z, e->pos.z);
    }
    // A pattern that matches nobody empties the earlier route as well, so the goal's wish drops
    // from 1.2 to 0 and the patrol can no longer win the selection.
    EXPECT_FALSE(c.setupPatrolRoute("nowhere*"));
    EXPECT_EQ(patrol->getDesirability(), 0.0f);

    // The pattern keeps 31 characters of a longer route.
    const std::string longRoute(40, 'r');
    // 40 characters go in and 31 are kept. The return value is left alone here, as no actor bears
    // such a name.
    c.setupPatrolRoute(longRoute.c_str());
    EXPECT_EQ(std::string(patrol->mRoutePattern), longRoute.substr(0, 31));
}

// The goal lies 20 ft away, and the character walks when that is within the run distance. So 10
// still runs and 30 walks, while 0 and 1e30 are the two extremes.
TEST_F(AiControllerTest, GoToPointWalksWithinItsRunDistance) {
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CTestController& c = ai(w);
    struct {
        float runDistTol;
        bool walks;
    } cases[] = {{0.0f, false}, {1e30f, true}, {10.0f, false}, {30.0f, true}};
    for (const auto& k : cases) {
        CAiControllerBase::SCommand go = goTo(CVector(50, 0, 70), true);
        go.mRunDistTol = k.runDistTol;
        // The first command enters the go-to goal; the later ones find it current and just change
        // its data. The goal is then processed directly, so the character does not move and the
        // distance stays 20 for each case.
        c.setCommand(go);
        w->mControlFlags = 0;
        c.getCurrentGoal()->process(1.0f / 30.0f);
        EXPECT_EQ((w->mControlFlags & 0x2) != 0, k.walks) << k.runDistTol;
    }
}

// The point in the command is (0, 0, 0) and must be ignored in favour of the actor's position. The
// event carries the character's address and the actor's name, and fires in the completing frame,
// after which the goal has dropped the actor.
TEST_F(AiControllerTest, AGoToWithAnActorFiresItsEventWithTheActorsName) {
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    CWalker* post = make("post", CVector(50, 0, 51));
    ASSERT_TRUE(w && post) << mError;
    CTestController& c = ai(w);
    // The event is bound to a C++ function through a native address, so no script program is
    // needed to receive it.
    w->mReachedRallyPointNameEvent.setFunctionAddress(kelvoNativeAddress(recordArrival));
    CAiControllerBase::SCommand go = goTo(CVector(0, 0, 0), true, 3.0f);
    go.mActor = post;
    c.setCommand(go);
    auto* goal = static_cast<CGoToPointGoal*>(c.getCurrentGoal());
    EXPECT_EQ(goal->mDest.z, 51.0f) << "the actor's position at command time";
    frame(w); // arrives
    frame(w); // completes
    ASSERT_EQ(theArrivals.size(), 1u);
    EXPECT_EQ(theArrivals[0].first, addressToWord(w));
    EXPECT_EQ(theArrivals[0].second, "post");
    EXPECT_EQ(goal->mActor, nullptr);
    EXPECT_EQ(c.mCommandLevel, 0);

    // A point without an actor fires the same event with an empty name.
    frame(w); // back to idle first: a command for the current goal would not enter it again
    EXPECT_EQ(c.getCurrentGoal()->mType, eGoalIdle);
    CAiControllerBase::SCommand point = goTo(CVector(50, 0, 52), true, 3.0f);
    c.setCommand(point);
    frame(w);
    frame(w);
    ASSERT_EQ(theArrivals.size(), 2u);
    EXPECT_EQ(theArrivals[1].second, "");
}

// A go-to for the go-to in hand changes its data and nothing more: the goal is not entered again,
// its route stays, and the command level keeps its value.
TEST_F(AiControllerTest, AGoToForTheGoToInHandKeepsTheNewDataAndTheCommandLevel) {
    // The first command comes from the AI and the second from a script, which from any other goal
    // would raise the level to 2. The capture starts after the first command, so an Entering Goal
    // line in it could only come from the second.
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CTestController& c = ai(w);
    CAiControllerBase::SCommand first = goTo(CVector(50, 0, 70), false);
    c.setCommand(first);
    ASSERT_EQ(c.getCurrentGoal()->mType, eGoalGoToPoint);
    ASSERT_EQ(c.mCommandLevel, CAiControllerBase::kLevelAi);
    auto* goal = static_cast<CGoToPointGoal*>(c.getCurrentGoal());
    CReportCapture report;
    printNavigationAndAi();
    CAiControllerBase::SCommand next = goTo(CVector(50, 0, 80), true);
    c.setCommand(next);
    EXPECT_EQ(goal->mDest.z, 80.0f) << "the data is the new command's";
    EXPECT_EQ(c.mDestination.z, 70.0f) << "the route is the old one";
    EXPECT_EQ(c.mCommandLevel, CAiControllerBase::kLevelAi) << "a script command does not raise it";
    EXPECT_EQ(report.text().find("Entering Goal"), std::string::npos) << report.text();
    EXPECT_EQ(report.text().find("Leaving Goal"), std::string::npos) << report.text();
}

// The reached event runs with the goal still holding its destination and the level already
// given up; a go-to the handler gives the goal in hand is cleared with that destination, so the
// goal has nothing left to do and gives way to idle in the next frame.
TEST_F(AiControllerTest, TheReachedEventRunsBeforeTheGoalLetsItsDestinationGo) {
    // The event may give the next command while the goal is still completing. Both ways of naming
    // a destination are run, since the goal clears its actor and its point separately.
    for (bool withActor : {true, false}) {
        SCOPED_TRACE(withActor ? "to an actor" : "to a point");
        theArrivals.clear();
        theGoalAtArrivals.clear();
        // Each pass uses its own names because the actors of the first are still in the room
        // during the second.
        CWalker* w = aiWalker(withActor ? "guard" : "sentry", CVector(50, 0, 50));
        CWalker* post = make(withActor ? "post" : "stake", CVector(50, 0, 51));
        CWalker* gate = make(withActor ? "gate" : "door", CVector(50, 0, 70));
        ASSERT_TRUE(w && post && gate) << mError;
        CTestController& c = ai(w);
        w->mReachedRallyPointNameEvent.setFunctionAddress(kelvoNativeAddress(recordArrivalAndGoOn));
        CAiControllerBase::SCommand go = goTo(CVector(50, 0, 51), true, 3.0f); // in reach at once
        go.mActor = withActor ? post : nullptr;
        c.setCommand(go);
        // The handler sends this on. It is armed after the first command is in place, and c is
        // named so that the handler knows which controller to look at.
        theNextGoTo = goTo(CVector(50, 0, 70), true);
        theNextGoTo.mActor = withActor ? gate : nullptr;
        theNextGoToController = &c;
        frame(w); // arrives
        frame(w); // completes
        ASSERT_EQ(theArrivals.size(), 1u);
        ASSERT_EQ(theGoalAtArrivals.size(), 1u);
        // A go-to an actor holds the actor and no point; a go-to a point holds the point and no
        // actor. The level reads as plain selection, so it was released before the event was
        // fired.
        EXPECT_EQ(theGoalAtArrivals[0].actor, withActor ? post : nullptr);
        EXPECT_EQ(theGoalAtArrivals[0].hasPoint, !withActor);
        EXPECT_EQ(theGoalAtArrivals[0].level, CAiControllerBase::kLevelSelection);
        auto* goal = static_cast<CGoToPointGoal*>(c.findGoal(eGoalGoToPoint));
        // Both markers are empty although the handler had just set one of them, because the goal
        // clears them after the event returns. The position stays written, as 70 shows, but
        // without a marker it does not count as a destination.
        EXPECT_EQ(goal->mActor, nullptr);
        EXPECT_FALSE(goal->mHasPoint);
        EXPECT_EQ(goal->mDest.z, 70.0f) << "the handler's data was written";
        EXPECT_EQ(c.mCommandLevel, CAiControllerBase::kLevelSelection);
        EXPECT_EQ(goal->getDesirability(), 0.0f);
        frame(w);
        EXPECT_EQ(c.getCurrentGoal()->mType, eGoalIdle);
        // Once another goal holds, the next go-to sets out as any command does.
        c.setCommand(theNextGoTo);
        EXPECT_EQ(c.getCurrentGoal()->mType, eGoalGoToPoint);
        EXPECT_EQ(c.mDestination.z, 70.0f);
        EXPECT_EQ(c.mCommandLevel, CAiControllerBase::kLevelScript);
    }
    // If a pass ends before the event fires, the pointer is still armed, and the controller it
    // names goes away at tear-down.
    theNextGoToController = nullptr;
}

// At the point the character still turns to the heading asked, one allowance a frame, and only
// then does the goal complete; a frame without allowance neither turns nor completes.
TEST_F(AiControllerTest, AGoToWithAFacingCompletesOnlyOnceTurned) {
    // The heading asked is -1.5707964 and the character starts at 0. At 0.5 radians a frame that
    // takes three full steps and a last one of 0.0707964; the tolerance of one degree is about
    // 0.0175 radians, so the remainder after three steps is still too much to finish on.
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CTestController& c = ai(w);
    w->mReachedRallyPointNameEvent.setFunctionAddress(kelvoNativeAddress(recordArrival));
    CAiControllerBase::SCommand go = goTo(CVector(50, 0, 51), true, 3.0f);
    go.mOrient = CEulerAngles(0.0f, -1.5707964f, 0.0f);
    go.mFacingTol = 1.0f; // degrees
    c.setCommand(go);
    // Arrival is judged by position, so the frame without any allowance still brings the character
    // to its destination, and what is left is the turn.
    w->mHeadingAllowance = 0.0f;
    frame(w); // arrives
    ASSERT_TRUE(c.atDest());
    frame(w);
    EXPECT_EQ(w->mDeltaHeading, 0.0f) << "no allowance: no turn";
    EXPECT_TRUE(theArrivals.empty()) << "nor completion";

    // Turn by what the controller asks, as the body step would; 0.5 rad a frame.
    const float expected[] = {-0.5f, -0.5f, -0.5f, -0.0707964f};
    for (float step : expected) {
        SCOPED_TRACE(step);
        // A frame uses the allowance up, so it is given again each time. The turn input is the
        // step as a share of the allowance: -1 for the full steps and about -0.14 for the last.
        w->mHeadingAllowance = 0.5f;
        w->mDeltaHeading = 0.0f;
        frame(w);
        EXPECT_TRUE(theArrivals.empty()) << "still turning";
        EXPECT_EQ(c.mCommandLevel, CAiControllerBase::kLevelScript);
        EXPECT_NEAR(w->mDeltaHeading, step, 1e-5f);
        EXPECT_NEAR(w->mMoveInput.x, step / 0.5f, 1e-4f);
        EXPECT_EQ(w->mHeadingAllowance, 0.0f) << "the turn used the frame's allowance";
        // The controller just asks for a turn; the body step that would carry it out does not run
        // here. Without these two lines the heading would stay at 0 and the controller would ask
        // for the same -0.5 for ever.
        w->orient.heading += w->mDeltaHeading;
        w->bodyMatrix.genMatrix(w->orient);
    }
    // The allowance is offered once more so that its survival shows something: the goal completes
    // without spending it on a turn.
    w->mHeadingAllowance = 0.5f;
    frame(w);
    ASSERT_EQ(theArrivals.size(), 1u) << "facing the heading asked, it completes";
    EXPECT_EQ(c.mCommandLevel, 0);
    EXPECT_EQ(w->mHeadingAllowance, 0.5f) << "no turn on the completing frame";
}

TEST_F(AiControllerTest, TheAimPointLiesAheadOfTheFeetRaisedByTheEyesWorldHeight) {
    CWalker* w = aiWalker("guard", CVector(50, 3, 50));
    ASSERT_NE(w, nullptr) << mError;
    // The heading and the matrix built from it are set together, as changing the angles alone does
    // not turn the body. The character then faces +x, and 100 ft ahead of x 50 is 150.
    w->orient = CEulerAngles(0.0f, 1.5707964f, 0.0f); // facing +x
    w->bodyMatrix.genMatrix(w->orient);
    const CVector eye = w->getEyeWPos();
    ASSERT_GT(eye.y, 3.0f);
    const CVector aim = ai(w).getWDesiredAimPoint();
    EXPECT_NEAR(aim.x, 50.0f + 100.0f, 1e-3f) << "ahead of the character, not of the eye";
    EXPECT_NEAR(aim.y, 3.0f + eye.y, 1e-3f) << "the eye's world height, counted from the feet";
    EXPECT_NEAR(aim.z, 50.0f, 1e-3f);
}

// In flight mode the flight controller steers, stops, faces and says whether the flight arrived.
TEST_F(AiControllerTest, InFlightModeTheFlightControllerAnswers) {
    // Navigation mode 1 together with the pointer hands the controller's work over to the flight
    // controller. The flight controller is a local of this test while the walker's controller
    // lives until tear-down, so the pointer is taken back at the end.
    CWalker* w = aiWalker("bird", CVector(50, 0, 50));
    CWalker* post = make("post", CVector(50, 0, 80));
    ASSERT_TRUE(w && post) << mError;
    CTestController& c = ai(w);
    CFlightController f(w);
    c.mFlightController = &f;
    c.mNavigationMode = 1;

    f.mFlightState = CFlightController::kStateMeander;
    c.setActorToFace(post);
    EXPECT_EQ(f.mFaceActor, post);
    EXPECT_EQ(f.mFacingMode, CFlightController::kFacingActor);
    c.stop("test");
    EXPECT_EQ(f.mFlightState, CFlightController::kStateStoppedAtRest);

    struct SCase {
        int state;
        bool waypointAtDest;
        bool arrived;
        float distance;
        bool atDest;
    };
    // State 0 counts as arrived wherever the character is. In state 3 the waypoint must be the
    // destination, and then either the arrived flag or a distance within the tolerance of 1 is
    // enough: 0.5 passes and 2 does not. State 1 does not count as arrived even at 0.5.
    const SCase cases[] = {
        {0, false, false, 20.0f, true}, {3, false, true, 0.5f, false}, {3, true, true, 20.0f, true},
        {3, true, false, 0.5f, true},   {3, true, false, 2.0f, false}, {1, true, false, 0.5f, false},
    };
    for (const SCase& k : cases) {
        f.mFlightState = k.state;
        f.mArrived = k.arrived;
        c.mMovementMode = 0;
        c.mArrivalTolerance = 1.0f;
        c.mDestination = w->pos + CVector(0, 0, k.distance);
        // Placing the waypoint on the character itself stands for a leg that does not end at the
        // destination.
        c.mWaypoint = k.waypointAtDest ? c.mDestination : w->pos;
        EXPECT_EQ(c.atDest(), k.atDest) << k.state << " " << k.waypointAtDest << " " << k.arrived << " " << k.distance;
    }

    // The controller's frame runs the flight controller's meander.
    f.mFlightState = CFlightController::kStateMeander;
    // The target is 40 ft ahead and the meander point starts on it. After one frame the point must
    // lie 10 ft ahead, which shows that the controller's own step ran the flight.
    f.mTarget = w->pos + CVector(0, 0, 40);
    f.mMeanderPoint = f.mTarget;
    // The flight may draw from the shared random sequence, so the seed is put back and whatever
    // runs later sees the sequence it would have seen.
    const unsigned seed = gRandomNumber;
    frame(w);
    gRandomNumber = seed;
    EXPECT_NEAR((f.mMeanderPoint - w->pos).z, 10.0f, 1e-3f);

    // Entering a patrol in flight mode sets up the flight controller, which the two settings show.
    // This goal is a local and does not join the controller's list.
    CPatrolGoal patrol(w, &c);
    patrol.enter();
    EXPECT_EQ(f.mPatrolSetting1, 10.0f);
    EXPECT_EQ(f.mPatrolSetting2, 20.0f);
    c.mFlightController = nullptr;
}

// A search that found no start polygon sends the character to the nearest polygon within 20 ft;
// a flight with its controller takes that point as its waypoint too. Nothing near: the line, for
// a start alone.
TEST_F(AiControllerTest, AFailedSearchSendsTheCharacterBackOntoTheMesh) {
    // At z 55 the edges at z 50 and z 60 are equally near, so either one is accepted below.
    CWalker* w = aiWalker("bird", CVector(30, 0, 55)); // in the gap, 5 ft from the mesh either side
    ASSERT_NE(w, nullptr) << mError;
    CTestController& c = ai(w);
    CFlightController f(w);
    // 50 ft beyond the mesh, which ends at z 100, and so well outside the 20 ft that are searched.
    const CVector farOff(50, 0, 150);
    // A point no case can produce, so a destination or waypoint still equal to it was not written.
    const CVector sentinel(-7, -7, -7);
    struct SCase {
        const char* what;
        ESolveStatus status;
        bool flying, flightController, far;
        bool waypointIsTheFoundPoint;
        const char* line;
    } cases[] = {
        {"walking", eSolveNoStartPoly, false, false, false, false, nullptr},
        {"flying", eSolveNoStartPoly, true, true, false, true, nullptr},
        {"flying, neither end", eSolveNoStartAndGoalPoly, true, true, false, true, nullptr},
        {"flying without a flight controller", eSolveNoStartPoly, true, false, false, false, nullptr},
        {"nothing near", eSolveNoStartPoly, false, false, true, false, "[bird] Failed: Goal callback failed"},
        {"nothing near either end", eSolveNoStartAndGoalPoly, false, false, true, false, nullptr},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.what);
        const CVector at = k.far ? farOff : CVector(30, 0, 55);
        w->setPos(&at, nullptr);
        // Flying alone is not enough to move the waypoint; the flight controller must be present
        // as well, which the case without one separates out.
        c.mFlying = k.flying;
        c.mFlightController = k.flightController ? &f : nullptr;
        c.mNavigationMode = k.flightController ? 1 : 0;
        c.mDestination = c.mWaypoint = sentinel;
        c.mNavStatus = ePathfindingFailure;
        CReportCapture report;
        printNavigationAndAi();
        // The failure is handed to the current goal directly instead of being provoked by a
        // search, so each status can be tried from the same place.
        c.getCurrentGoal()->notifyPathfindFailed(k.status);
        if (k.far) {
            EXPECT_EQ(c.mDestination, sentinel);
            EXPECT_EQ(c.mNavStatus, ePathfindingFailure);
        } else {
            EXPECT_NEAR(c.mDestination.x, 30.0f, 1e-3f);
            EXPECT_TRUE(std::fabs(c.mDestination.z - 50.0f) < 1e-3f || std::fabs(c.mDestination.z - 60.0f) < 1e-3f)
                << c.mDestination.z << ": on the mesh's edge beside the gap";
            EXPECT_EQ(c.mArrivalTolerance, 1.0f);
            EXPECT_EQ(c.mNavStatus, ePathfindingInRoute);
        }
        EXPECT_EQ(c.mWaypoint, k.waypointIsTheFoundPoint ? c.mDestination : sentinel);
        // Checked in both directions: the line must be there for a missing start with nothing
        // near, and absent from the other cases, including the one where neither end was found.
        EXPECT_EQ(report.text().find("Goal callback failed") != std::string::npos, k.line != nullptr) << report.text();
        if (k.line) {
            EXPECT_NE(report.text().find(k.line), std::string::npos) << report.text();
        }
    }
    c.mFlightController = nullptr;
}

// ---- The character's AI natives ---------------------------------------------------------------

TEST_F(AiControllerTest, TheCharactersNativesCommandItsController) {
    // plain has no controller and is there for the last part, where the same natives must do
    // nothing.
    CWalker* w = aiWalker("guard", CVector(50, 0, 50));
    CWalker* leader = make("leader", CVector(10, 0, 10));
    CWalker* plain = make("plain", CVector(90, 0, 90));
    ASSERT_TRUE(w && leader && plain) << mError;
    CTestController& c = ai(w);
    for (CActor* a : {static_cast<CActor*>(w), static_cast<CActor*>(leader), static_cast<CActor*>(plain)}) {
        kelvoHandRegion(a, 0, -1);
    }
    // Engine memory: scripts hold 32-bit addresses.
    std::unique_ptr<SScriptWalkInfo> info(new SScriptWalkInfo);
    kelvoHandRegion(info.get(), int(sizeof(SScriptWalkInfo)), -1);
    info->wDest = CVector(50, 0, 70);
    info->facingTolInRadians = 90.0f;
    info->eventFunction = kelvoNativeAddress(recordArrival);
    auto word = [](const void* p) { return addressToWord(p); };
    // The argument block is laid out as a script call would do it: the character, the address of
    // the walk record, then the posture, where 1 comes out as crouch.
    uint32_t block[8] = {word(w), word(info.get()), 1};
    CCharacter_setCommandGoToPoint_proxy(block);
    auto* go = static_cast<CGoToPointGoal*>(c.findGoal(eGoalGoToPoint));
    EXPECT_EQ(c.getCurrentGoal(), go);
    EXPECT_EQ(c.mCommandLevel, 2);
    EXPECT_EQ(go->mDest.z, 70.0f);
    EXPECT_EQ(go->mPosture, eCommandPostureCrouch);
    EXPECT_NEAR(go->mFacingTol, 1.5708f, 1e-4f) << "the record's tolerance is taken as degrees";
    EXPECT_TRUE(w->mReachedRallyPointNameEvent.isBound());

    // Follow: only run == 1 runs; the script level is kept by the current go-to.
    float x = 2.0f, z = -3.0f;
    uint32_t follow[8] = {word(w), word(leader), 2, 0, 0, 2, 1, 7};
    // The block is made of whole words, so the two float offsets are copied in bit by bit; a plain
    // assignment would convert 2.0 to the integer 2.
    std::memcpy(&follow[3], &x, 4);
    std::memcpy(&follow[4], &z, 4);
    CCharacter_setCommandFollowActor_proxy(follow);
    // The go-to given by the script is still the current goal, so the follow command leaves its
    // data in the follow goal without switching to it.
    auto* f = static_cast<CFollowActorGoal*>(c.findGoal(eGoalFollowActor));
    EXPECT_EQ(f->mActor, leader);
    EXPECT_EQ(f->mXOffset, 2.0f);
    EXPECT_EQ(f->mZOffset, -3.0f);
    EXPECT_FALSE(f->mRun);
    EXPECT_EQ(f->mPosture, eCommandPostureProne);

    uint32_t flag[2] = {word(w), 1};
    CCharacter_setScriptAiControl_proxy(flag);
    EXPECT_TRUE(c.mScriptAiControl);
    uint32_t self[1] = {word(w)};
    CCharacter_clearCommand_proxy(self);
    EXPECT_EQ(c.getCurrentGoal()->mType, eGoalIdle) << "the native clears even a script command";

    uint32_t route[2] = {word(w), 0};
    // The slot must hold a constructed string before text is put in it, and the handle has to be
    // released by the test, because no script frame does so here. That happens after the last
    // native that reads it.
    kelvoStringConstruct(&route[1]);
    kelvoStringSetText(&route[1], "nowhere*");
    CReportCapture report;
    CCharacter_setPatrolRoute_proxy(route);
    EXPECT_NE(report.text().find("ERROR::guard failed to build patrol route\n"), std::string::npos);
    CCharacter_clearAITaskList_proxy(self);
    // Clearing the task list leaves idle alone, as removing the goals directly does.
    EXPECT_EQ(c.mGoals.mCount, 1);

    // A character without a controller ignores them.
    report.clear();
    // The route block is reused with another character. The pattern still matches nobody, so a
    // failure line would show if the native went on without a controller.
    route[0] = word(plain);
    CCharacter_setPatrolRoute_proxy(route);
    kelvoStringRelease(&route[1]);
    block[0] = word(plain);
    CCharacter_setCommandGoToPoint_proxy(block);
    EXPECT_EQ(report.text(), "");
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
}

// ---- Debug display ----------------------------------------------------------------------------

struct SDebugSwitch {
    // The label under which the switch is registered in the tweak group, paired with the flag
    // itself. The registration test expects the tweak variable to point at this very flag.
    const char* label;
    bool* value;
};
const SDebugSwitch kDebugSwitches[] = {
    {"Render Debug Name", &sGVarRenderDebugAiNameFlag},
    {"Render Debug Physical", &sGVarRenderDebugAiPhysicalFlag},
    {"Render Debug Goals", &sGVarRenderDebugAiGoalsFlag},
    {"Render Debug Combat Data", &sGVarRenderDebugAiCombatDataFlag},
    {"Render Debug Combat Volume", &sGVarRenderDebugAiCombatVolumeFlag},
    {"Render Debug Navigation Data", &sGVarRenderDebugAiNavigationDataFlag},
    {"Render Debug Navigation Path", &sGVarRenderDebugAiNavigationPathFlag},
    {"Render Debug Graphics", &sGVarRenderDebugAiGraphicsFlag},
};

// Every switch off again, and the editor tools' queue empty, however the test ends.
struct SDebugSwitchesOff {
    // The queue is emptied on the way in as well, so calls left by earlier code do not count in
    // the tests' totals.
    SDebugSwitchesOff() { gEd->clearQueuedRenderCalls(); }
    ~SDebugSwitchesOff() {
        for (const SDebugSwitch& s : kDebugSwitches) {
            *s.value = false;
        }
        gEd->clearQueuedRenderCalls();
    }
};

// Keeps the order in which the calls were queued, which the tests use to pair spheres with path
// points. The pointers lead into the queue itself and must not be used after it has been cleared.
std::vector<const SQueuedRenderCall*> queuedOfKind(int kind) {
    std::vector<const SQueuedRenderCall*> out;
    for (int i = 0; i < CEditorTools::queuedRenderCalls.mCount; ++i) {
        if (CEditorTools::queuedRenderCalls[i].mPrim.mKind == kind) {
            out.push_back(&CEditorTools::queuedRenderCalls[i]);
        }
    }
    return out;
}

// The switches stand in the tweak group "AI" from start-up, and each one alone shows the text
// near the character and queues the last path: a sphere at each point, a line along each leg
// and one to the point steered toward.
TEST_F(AiControllerTest, EachDebugSwitchIsRegisteredAndShowsTheTextAndThePath) {
    SDebugSwitchesOff off;
    // Entries already there would make the lookup below succeed by themselves, so they go first
    // and initClass has to put them back.
    for (const SDebugSwitch& s : kDebugSwitches) {
        gGVars->remove("AI", s.label);
    }
    AIGlobals::initClass();
    for (const SDebugSwitch& s : kDebugSwitches) {
        CGlobalVariable* v = gGVars->findMember("AI", s.label);
        ASSERT_NE(v, nullptr) << s.label;
        EXPECT_EQ(v->mValue, s.value) << s.label;
        EXPECT_EQ(v->mType, eGlobalVarBool) << s.label;
    }

    CWalker* w = aiWalker("guard", CVector(85, 0, 30));
    ASSERT_NE(w, nullptr) << mError;
    CTestController& c = ai(w);
    CAiControllerBase::SCommand go = goTo(CVector(85, 0, 85), true);
    // A command and one frame give the controller a real path; the display draws the path kept
    // from the last query, so without this there would be nothing to compare with.
    c.setCommand(go);
    frame(w);
    ASSERT_EQ(c.mNavStatus, ePathfindingInRoute);
    const int points = c.mPathQuery.mPathCount;
    ASSERT_GE(points, 2);
    {
        // A display list of its own for each look, so the number of text nodes belongs to that
        // look alone.
        CDisplayList list;
        c.addDebugToDisplayList(list);
        EXPECT_EQ(list.numNodes2D, 0) << "all switches off: no text";
        EXPECT_EQ(CEditorTools::queuedRenderCalls.mCount, 0) << "and no path";
    }
    // Each switch is on by itself and off again right after the drawing, so a switch that had no
    // effect could not hide behind another.
    for (const SDebugSwitch& s : kDebugSwitches) {
        SCOPED_TRACE(s.label);
        *s.value = true;
        CDisplayList list;
        c.addDebugToDisplayList(list);
        *s.value = false;
        ASSERT_GT(list.numNodes2D, 0);
        bool inRoute = false;
        for (int n = 0; n < list.numNodes2D; ++n) {
            const auto* text = static_cast<const CDisplayListPrim_Text3DPos*>(list.nodes2D[n].userData);
            inRoute = inRoute || std::strcmp(text->mText, "Pathfinding Status: In Route\n") == 0;
        }
        EXPECT_TRUE(inRoute);
        const auto spheres = queuedOfKind(CDisplayListPrim_Sphere::kKind);
        const auto lines = queuedOfKind(CDisplayListPrim_Line3D::kKind);
        ASSERT_EQ(int(spheres.size()), points);
        // A path of n points has n - 1 legs, and one more line runs from the character to its
        // waypoint. With three points that is two legs and three lines.
        ASSERT_EQ(int(lines.size()), points - 1 + 1);
        for (int i = 0; i < points; ++i) {
            EXPECT_EQ(spheres[size_t(i)]->mPrim.mSphere.mPosition, c.mPathQuery.mPath[i]) << i;
            // Queued for a single frame, so the drawing has to be asked for again each frame and
            // vanishes with the switch.
            EXPECT_EQ(spheres[size_t(i)]->mFramesLeft, 1);
        }
        EXPECT_EQ(lines[0]->mPrim.mLine3D.mA, c.mPathQuery.mPath[0]);
        EXPECT_EQ(lines[0]->mPrim.mLine3D.mB, c.mPathQuery.mPath[1]);
        // The line to the waypoint is queued after the legs, which is why it is looked up as the
        // last one.
        EXPECT_EQ(lines.back()->mPrim.mLine3D.mA, w->pos);
        EXPECT_EQ(lines.back()->mPrim.mLine3D.mB, c.mWaypoint);
        gEd->clearQueuedRenderCalls();
    }
    for (const SDebugSwitch& s : kDebugSwitches) {
        gGVars->remove("AI", s.label);
    }
}

// In play the text comes with the character's drawing: a character the AI drives adds its
// controller's lines while a switch is on, and none while all are off or a player drives it.
TEST_F(AiControllerTest, DrawingAnAICharacterAddsItsDebugTextWhileASwitchIsOn) {
    // The walker is made by hand here and not through aiWalker, since its model name must be
    // emptied in the same callback, before set-up would use it.
    SDebugSwitchesOff off;
    // Without a model: the figure has nothing to draw, and the text is what is looked at.
    CWalker* w = make("guard", CVector(85, 0, 30), [this](CWalker& c) {
        c.modelInstance.setModelName("");
        mControllers.emplace_back(new CTestController(&c));
        c.mAiController = mControllers.back().get();
    });
    ASSERT_NE(w, nullptr) << mError;
    ASSERT_FALSE(w->modelInstance.isModelLoaded());
    // The cast takes each 2D node for a text, which fits as long as the figure itself adds none;
    // that is why the walker has no model.
    auto textsOf = [](const CDisplayList& list) {
        std::vector<std::string> texts;
        for (int n = 0; n < list.numNodes2D; ++n) {
            texts.push_back(static_cast<const CDisplayListPrim_Text3DPos*>(list.nodes2D[n].userData)->mText);
        }
        return texts;
    };
    // The text needs both conditions: the middle case has a switch on and the AI driving, and each
    // of the others lacks one of the two.
    struct SCase {
        bool switchOn, aiDrives, text;
    } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
    for (const SCase& k : cases) {
        SCOPED_TRACE(std::string(k.switchOn ? "switch on" : "switches off") + (k.aiDrives ? ", AI" : ", player"));
        sGVarRenderDebugAiGoalsFlag = k.switchOn;
        w->mAiControlled = k.aiDrives;
        CDisplayList list;
        w->addToDisplayList(list);
        const std::vector<std::string> texts = textsOf(list);
        EXPECT_EQ(!texts.empty() && texts[0] == "Pos: 85, 0, 30\n", k.text) << (texts.empty() ? "" : texts[0]);
        // Drawing must leave the list's instance nesting as it found it, whether or not text was
        // added.
        EXPECT_EQ(list.instanceDepth, 0);
        gEd->clearQueuedRenderCalls();
    }
    sGVarRenderDebugAiGoalsFlag = false;
    w->mAiControlled = true;
}

// The simple avoidance's probes, each a sphere where it ends and a line along it: red for the
// blocked forward probe, green for the right attempt taken, blue for the left one, white for an
// attempt that hit something; nothing while every switch is off.
TEST_F(AiControllerTest, TheAvoidanceProbesAreDrawnInTheirColoursWithADebugSwitchOn) {
    // The first case stands 3 ft from the block that begins at x 60, and the attempt to the right
    // succeeds. The second stands 3 ft from two walls, so forward and right are both blocked and
    // left is taken. On open floor the forward probe hits nothing and nothing is drawn.
    SDebugSwitchesOff off;
    struct SCase {
        const char* what;
        CVector at;
        std::vector<unsigned> colours;
    } cases[] = {
        {"the high block ahead", CVector(57, 0, 30), {0xffff0000u, 0xff00ff00u}},
        {"a corner of the room ahead and to the right", CVector(97, 0, 3), {0xffff0000u, 0xffffffffu, 0xff0000ffu}},
        {"open floor ahead", CVector(45, 0, 70), {}},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.what);
        CWalker* w = aiWalker("guard", k.at);
        ASSERT_NE(w, nullptr) << mError;
        CTestController& c = ai(w);
        // No search has run for this walker, so the start of the query is filled in by hand with
        // its position.
        c.mPathQuery.mStart = w->pos;
        for (bool on : {false, true}) {
            sGVarRenderDebugAiGraphicsFlag = on;
            // Made anew for each pass, so the pass with the switch on does not begin from whatever
            // the first one made of it. The point lies 5 ft along +x, which sets the direction of
            // the forward probe.
            CVector waypoint = w->pos + CVector(5, 0, 0);
            c.processSimpleNavMeshObstacleAvoidance(waypoint);
            const auto spheres = queuedOfKind(CDisplayListPrim_Sphere::kKind);
            const auto lines = queuedOfKind(CDisplayListPrim_Line3D::kKind);
            if (!on) {
                EXPECT_EQ(CEditorTools::queuedRenderCalls.mCount, 0);
                continue;
            }
            ASSERT_EQ(spheres.size(), k.colours.size());
            ASSERT_EQ(lines.size(), k.colours.size());
            // The colours are compared in the order of queuing, so this also fixes the order of
            // the attempts: forward, then right, then left.
            for (size_t i = 0; i < k.colours.size(); ++i) {
                EXPECT_EQ(spheres[i]->mPrim.mSphere.mColor, k.colours[i]) << i;
                EXPECT_EQ(lines[i]->mPrim.mLine3D.mColor, k.colours[i]) << i;
                EXPECT_EQ(lines[i]->mPrim.mLine3D.mB, spheres[i]->mPrim.mSphere.mPosition) << i;
            }
            gEd->clearQueuedRenderCalls();
        }
        deleteActor(w);
    }
}

} // namespace
