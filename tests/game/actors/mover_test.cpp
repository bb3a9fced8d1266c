// The level's movers: the speed ramps; the linear actuator's triggers, ends, wrap, ping-pong,
// non-positive lengths and linked actors; the pivot's cycles, swings, half swing, thresholds and
// the actors orbiting it.
#include "engine/actors/actor.h"
#include "engine/actors/eventobj.h"
#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/actors/linear_actuator.h"
#include "game/actors/mover_links.h"
#include "game/actors/velbin_pivot.h"
#include "tests/game/actors/level_actor_scope.h"
#include "tests/support/entity_text.h"
#include "tools/content/level_file_writer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Allowance for positions and headings that have been through sines, cosines and matrix products,
// where exact equality would fail. Travel and ramp speeds are simple sums and are compared more
// tightly.
constexpr float kMoverTolerance = 1e-3f;
constexpr float kQuarterTurn = 1.5707964f;

// Calls of the movers' script events, by event.
int theCycleCalls = 0;
int theThreshold1Calls = 0;
int theThreshold2Calls = 0;
// The events take a plain function address, which can carry no fixture pointer. The counts
// therefore live at namespace scope, and the `void*` argument is ignored.
void countCycle(void*) {
    ++theCycleCalls;
}
void countThreshold1(void*) {
    ++theThreshold1Calls;
}
void countThreshold2(void*) {
    ++theThreshold2Calls;
}
// Turns a callback into the word that `setFunctionAddress` takes, so that the test's own function
// can stand where a script function would.
unsigned wordOf(void (*f)(void*)) {
    return addressToWord(reinterpret_cast<const void*>(f));
}

void expectAt(const CActor* actor, const CVector& at, const char* what) {
    EXPECT_NEAR(actor->pos.x, at.x, kMoverTolerance) << what;
    EXPECT_NEAR(actor->pos.y, at.y, kMoverTolerance) << what;
    EXPECT_NEAR(actor->pos.z, at.z, kMoverTolerance) << what;
}

// A plain game actor for the movers to carry.
class CCarriedActor : public VelbinActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CCarriedActor; }
    static CEntityClassType registryEntry;
};
// The entry names `VelbinActor`'s entry as its parent and `create` as its factory. This is what
// lets `child` place the actor by its class name alone.
CEntityClassType CCarriedActor::registryEntry("CCarriedActor", CCarriedActor::create, nullptr, 1,
                                              &VelbinActor::registryEntry, sizeof(CCarriedActor));

class MoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the first `child` call, which asks for "CCarriedActor" by name.
        registerDerivedEntityClass(&gActorClassRegistry, &CCarriedActor::registryEntry);
        theCycleCalls = theThreshold1Calls = theThreshold2Calls = 0;
    }
    void TearDown() override { theCycleCalls = theThreshold1Calls = theThreshold2Calls = 0; }

    // A mover of the class with the level text's properties, placed at `at` and set up.
    template <class T>
    T* mover(const char* className, const CLevelFileWriter::Pairs& properties, const CVector& at = CVector(0, 0, 0)) {
        // The class name also serves as the actor's name, so two movers of one class share a name.
        // The cast is unchecked: `className` has to name `T` or a class derived from it.
        auto* m = static_cast<T*>(CLevelActorScope::placeWith(className, className, properties));
        const CEulerAngles level(0.0f, 0.0f, 0.0f);
        // The pose is given before set-up because set-up links the `hChild` actors, and their
        // offsets are measured from the mover. For the same reason a test places its children
        // before it asks for the mover.
        m->setPosEulerAngles(&at, &level);
        String error;
        // This has to be an EXPECT: gtest's ASSERT macros return without a value, which a function
        // returning a pointer can't do. The test goes on after a failed set-up, with the error
        // text printed.
        EXPECT_TRUE(CLevelActorScope::setUp(m, &error)) << static_cast<const char*>(error);
        return m;
    }
    VelbinLinearActuator* actuator(const CLevelFileWriter::Pairs& properties) {
        VelbinLinearActuator* a = mover<VelbinLinearActuator>("VelbinLinearActuator", properties);
        // Hooked once set-up is over, so the count holds only what happens in the frames the test
        // runs itself.
        a->mCycleCompleted.setFunctionAddress(wordOf(countCycle));
        return a;
    }
    VelbinPivot* pivot(const CLevelFileWriter::Pairs& properties) {
        VelbinPivot* p = mover<VelbinPivot>("VelbinPivot", properties);
        p->mRotationTrigger1.setFunctionAddress(wordOf(countThreshold1));
        p->mRotationTrigger2.setFunctionAddress(wordOf(countThreshold2));
        return p;
    }
    // A plain actor at the place, listed with the game.
    static CActor* child(const char* name, const CVector& at) {
        // Only placed and posed, not set up: the movers need no more of a linked actor than its
        // position and orientation.
        CActor* c = CLevelActorScope::place("CCarriedActor", name);
        const CEulerAngles level(0.0f, 0.0f, 0.0f);
        c->setPosEulerAngles(&at, &level);
        return c;
    }

    // As a fixture member it is built before `SetUp` and destroyed after `TearDown`, so it
    // outlives the actors a test leaves behind in its body.
    CLevelActorScope mScope;
};

TEST(MoverRampTest, RampsRunBetweenMinimumAndMaximumOverTheTravel) {
    struct Case {
        int ramp;
        float f, min, max, speed;
    };
    // Ramp 0 stays at the maximum, 1 rises and 2 falls in a straight line. Ramps 3 and 4 are
    // parabolas about the middle: ramp 3 at 0.25 gives 1 + 4 × (1 − 0.5²) = 4, where a straight
    // rise to the middle would give 3, and ramp 4 at 0.75 gives 1 + 4 × 0.5² = 2. Numbers outside
    // 0 to 4 give speed 0.
    const Case cases[] = {
        {0, 0.3f, 1.0f, 5.0f, 5.0f},  {1, 0.0f, 1.0f, 5.0f, 1.0f}, {1, 0.5f, 1.0f, 5.0f, 3.0f},
        {1, 1.0f, 1.0f, 5.0f, 5.0f},  {2, 0.0f, 1.0f, 5.0f, 5.0f}, {2, 1.0f, 1.0f, 5.0f, 1.0f},
        {3, 0.0f, 1.0f, 5.0f, 1.0f},  {3, 0.5f, 1.0f, 5.0f, 5.0f}, {3, 1.0f, 1.0f, 5.0f, 1.0f},
        {3, 0.25f, 1.0f, 5.0f, 4.0f}, {4, 0.0f, 1.0f, 5.0f, 5.0f}, {4, 0.5f, 1.0f, 5.0f, 1.0f},
        {4, 0.75f, 1.0f, 5.0f, 2.0f}, {5, 0.5f, 1.0f, 5.0f, 0.0f}, {-1, 0.5f, 1.0f, 5.0f, 0.0f},
        {1, -2.0f, 1.0f, 5.0f, 1.0f}, {1, 7.0f, 1.0f, 5.0f, 5.0f}, // f held to 0..1
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(moverRampSpeed(c.ramp, c.f, c.min, c.max), c.speed, 1e-5f) << c.ramp << " at " << c.f;
    }
    // Ramp 3 with equal speeds is constant.
    for (float f = 0.0f; f <= 1.0f; f += 0.125f) {
        // The step of 0.125 is exact in binary, so the loop does reach 1.0 and both ends of the
        // travel are tested.
        EXPECT_FLOAT_EQ(moverRampSpeed(3, f, 2.0f, 2.0f), 2.0f) << f;
    }
}

TEST_F(MoverTest, PropertiesReadUnderTheirKeysWithTheLevelSpelling) {
    VelbinLinearActuator* a =
        actuator({{"mStartActive", "0"}, {"mUPS", "3"}, {"mLength", "10"}, {"mStartPos", "14"}, {"mRampType", "3"}});
    EXPECT_FALSE(a->mStartActive);
    EXPECT_FLOAT_EQ(a->mPos, 10.0f); // the start position held to the length
    // No property above sets the minimum speed, so this is the default. It is above zero, which
    // keeps a ramped mover from standing still where its ramp is at its lowest.
    EXPECT_FLOAT_EQ(a->mMinSpeed, 0.01f);
    // The keys run from `hChild0`, so the fiftieth and last link is `hChild49`.
    EXPECT_NE(VelbinLinearActuator::registryEntry.findProperty("hChild49"), nullptr);
    EXPECT_EQ(a->getVelbinActorType(), 17);
    EXPECT_EQ(a->actorFlags, 0x10Au);
    VelbinPivot* p = pivot({{"mDPS", "45"}});
    // A pivot moves its linked actors without turning them unless the level says otherwise. The
    // linear actuator has the opposite default: without the key it turns them too.
    EXPECT_TRUE(p->mPosOnly);
    EXPECT_FLOAT_EQ(p->mDegreeRotationTriggerValue1, 0.0f); // unset thresholds are 0
    EXPECT_FLOAT_EQ(p->mDegreeRotationTriggerValue2, 0.0f);
    EXPECT_EQ(p->getVelbinActorType(), 13);
}

TEST_F(MoverTest, AnActuatorRunsForEverWrappingAndReportingEachCycle) {
    VelbinLinearActuator* a = actuator({{"mUPS", "4"}, {"mLength", "10"}});
    a->process(1.0f);
    EXPECT_FLOAT_EQ(a->mPos, 4.0f);
    // 4 + 2 × 4 = 12 passes the length of 10, and the wrap keeps the 2 left over instead of
    // restarting at 0. The actuator stays active, since no trigger type was given to stop it.
    a->process(2.0f);
    EXPECT_FLOAT_EQ(a->mPos, 2.0f);
    EXPECT_EQ(theCycleCalls, 1);
    EXPECT_TRUE(a->mActive);
}

TEST_F(MoverTest, TriggerAtTheEndRestartsAndInTheMiddleResumes) {
    VelbinLinearActuator* a = actuator({{"mUPS", "4"}, {"mLength", "10"}, {"mTriggerType", "1"}});
    // 3 × 4 = 12 would pass the end. With trigger type 1 the position is held at 10 and the
    // actuator switches off, where type 0 would wrap to 2.
    a->process(3.0f);
    EXPECT_FLOAT_EQ(a->mPos, 10.0f);
    EXPECT_FALSE(a->mActive);
    EXPECT_EQ(theCycleCalls, 1);
    // `trigger` looks at where the actuator rests: at the end it goes back to 0 at once, before a
    // frame has run. Further down, stopped at 4, it leaves the position alone and only switches
    // the movement on again.
    a->trigger();
    EXPECT_FLOAT_EQ(a->mPos, 0.0f);
    a->process(1.0f);
    a->stop();
    // This frame runs while stopped and must add nothing, so the position is still the 4 of the
    // frame before.
    a->process(1.0f);
    EXPECT_FLOAT_EQ(a->mPos, 4.0f);
    a->trigger();
    EXPECT_FLOAT_EQ(a->mPos, 4.0f);
    a->process(1.0f);
    EXPECT_FLOAT_EQ(a->mPos, 8.0f);
    a->reset();
    EXPECT_FLOAT_EQ(a->mPos, 0.0f);
}

TEST_F(MoverTest, GotoPositionAndDeactivateStopsAtTheLengthGiven) {
    VelbinLinearActuator* a =
        actuator({{"mStartActive", "0"}, {"mUPS", "4"}, {"mLength", "10"}, {"mTriggerType", "2"}});
    // Still inactive, so this second adds nothing. It is the goto that switches the actuator on,
    // without a call to `trigger`.
    a->process(1.0f);
    a->gotoPositionAndDeactivate(6.0f);
    a->process(1.0f);
    EXPECT_FLOAT_EQ(a->mPos, 4.0f);
    // 4 + 4 = 8 is held to the 6 given, not to the level's length of 10, and reaching it counts as
    // a completed cycle.
    a->process(1.0f);
    EXPECT_FLOAT_EQ(a->mPos, 6.0f);
    EXPECT_FALSE(a->mActive);
    EXPECT_EQ(theCycleCalls, 1);
}

TEST_F(MoverTest, ANonPositiveLengthNeitherMovesNorWraps) {
    // Both ways of handling the end are tried, the wrapping one (0) and the stopping one (1),
    // since each could go wrong with a length that has no travel in it.
    for (const char* trigger : {"0", "1"}) {
        VelbinLinearActuator* a = actuator({{"mUPS", "4"}, {"mLength", "10"}, {"mTriggerType", trigger}});
        a->process(0.5f);
        a->gotoPositionAndDeactivate(-5.0f); // would loop for ever wrapping by -5
        // The actuator stood at 2 after its half second. The call itself brings it to 0, before
        // another frame runs.
        EXPECT_FLOAT_EQ(a->mPos, 0.0f);
        a->process(1.0f);
        EXPECT_FLOAT_EQ(a->mPos, 0.0f) << trigger;
        a->gotoPositionAndDeactivate(0.0f);
        a->process(1.0f);
        EXPECT_FLOAT_EQ(a->mPos, 0.0f) << trigger;
        EXPECT_EQ(theCycleCalls, 0);
        // Deleted here because the next pass places another actuator under the same name.
        deleteActor(a);
    }
}

TEST_F(MoverTest, PingPongReflectsAtBothEndsAndStopsByTriggerType) {
    struct Case {
        const char* trigger;
        float stopsAt;    // where the run stops, or -1 for never
        int cyclesToStop; // cycle events up to the stop
    };
    // `stopsAt` names the end that switches the mover off, not where it comes to rest. The
    // reflection is still carried out in that frame, so type 2 turns at 10 and rests at 8, and
    // type 1 turns at 0 and rests at 1.
    const Case cases[] = {{"0", -1.0f, 0}, {"1", 0.0f, 2}, {"2", 10.0f, 1}};
    for (const Case& c : cases) {
        theCycleCalls = 0;
        VelbinLinearActuator* a =
            actuator({{"mUPS", "4"}, {"mLength", "10"}, {"mResetType", "1"}, {"mTriggerType", c.trigger}});
        a->process(2.0f); // 8
        // The 2 beyond the end is folded back: 10 − 2 = 8. Position and direction change in the
        // same frame, and turning at the end counts as one cycle event.
        a->process(1.0f); // 12, reflected to 8 going back
        EXPECT_FLOAT_EQ(a->mPos, 8.0f) << c.trigger;
        EXPECT_EQ(a->mDirection, -1) << c.trigger;
        // Type 2 is finished at the far end, so the way back below doesn't apply to it. The
        // comparison is exact because the value is a literal copied from the table.
        if (c.stopsAt == 10.0f) {
            EXPECT_FALSE(a->mActive);
            EXPECT_EQ(theCycleCalls, c.cyclesToStop);
            deleteActor(a);
            continue;
        }
        a->process(2.25f); // -1, reflected to 1 going forward
        EXPECT_FLOAT_EQ(a->mPos, 1.0f) << c.trigger;
        EXPECT_EQ(a->mDirection, 1);
        EXPECT_EQ(a->mActive, c.stopsAt < 0.0f) << c.trigger;
        // One event for each end, so a full run out and back counts two, whether or not the mover
        // stops there.
        EXPECT_EQ(theCycleCalls, 2) << c.trigger;
        deleteActor(a);
    }
}

TEST_F(MoverTest, LinkedActorsFollowThePointAndTheTurnedLine) {
    CActor* c0 = child("Child0", CVector(1, 0, 0));
    CActor* c1 = child("Child1", CVector(0, 2, 0));
    // The children sit under keys 3 and 7, with gaps before and between them. The list is packed
    // in key order, so they land in slots 0 and 1.
    VelbinLinearActuator* a =
        actuator({{"mUPS", "1"}, {"mLength", "10"}, {"hChild3", "Child0"}, {"hChild7", "Child1"}});
    // An ASSERT, because the next line reads slot 0 and would mean nothing if the links had not
    // been found.
    ASSERT_EQ(a->mLinks.mLinkedCount, 2);
    EXPECT_EQ(a->mLinks.mLinked[0], c0);
    a->process(2.0f);
    expectAt(c0, CVector(1, 0, 2), "along the forward axis");
    expectAt(c1, CVector(0, 2, 2), "along the forward axis");
    // Turned a quarter about y: forward becomes +x and the offsets turn with it.
    const CVector origin(0, 0, 0);
    const CEulerAngles turned(0.0f, kQuarterTurn, 0.0f);
    a->setPosEulerAngles(&origin, &turned);
    a->process(1.0f);
    // The expected place is built with the engine's own matrix, so the test doesn't fix which way
    // a positive heading turns. The actuator has now gone 3 units: the point is 3 along the new
    // forward axis, and the child keeps its offset of (1, 0, 0) in the actuator's turned frame.
    const CMatrix m = GenMatrix(turned);
    const CVector forward = m.getBodyZAxisInInertialSpace();
    expectAt(c0, forward * 3.0f + m.xformB2I(CVector(1, 0, 0)), "turned line");
    EXPECT_NEAR(c0->orient.heading, kQuarterTurn, kMoverTolerance); // orientations follow
    // Snapped actors sit on the point itself.
    a->mSnapToMe = true;
    a->process(1.0f);
    expectAt(c0, forward * 4.0f, "snapped");
}

TEST_F(MoverTest, PositionOnlyLeavesLinkedActorsUnturned) {
    CActor* c0 = child("Child0", CVector(1, 0, 0));
    VelbinLinearActuator* a = actuator({{"mUPS", "1"}, {"mLength", "10"}, {"mPosOnly", "1"}, {"hChild0", "Child0"}});
    // One frame at the level pose first, so that the turn comes as a change on an actor already
    // being carried.
    a->process(1.0f);
    const CVector origin(0, 0, 0);
    const CEulerAngles turned(0.0f, kQuarterTurn, 0.0f);
    a->setPosEulerAngles(&origin, &turned);
    a->process(1.0f);
    EXPECT_NEAR(c0->orient.heading, 0.0f, kMoverTolerance);
}

TEST_F(MoverTest, FiftyLinksAtMostAndUnlinkingPacksTheRest) {
    VelbinLinearActuator* a = actuator({{"mStartActive", "0"}});
    // One more than the fifty slots, so the last child has nowhere to go until another is
    // unlinked.
    CActor* children[51];
    for (int i = 0; i < 51; ++i) {
        // Child i stands at x = i and the actuator at the origin, so its offset is also i. That
        // makes it easy to see below whether an offset moved along with its actor.
        children[i] = child(("Child" + std::to_string(i)).c_str(), CVector(float(i), 0, 0));
    }
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(a->linkTo(children[i])) << i;
    }
    EXPECT_FALSE(a->linkTo(children[50]));
    // Unlinking an actor that isn't linked reports false and leaves the count alone.
    EXPECT_FALSE(a->unlinkFrom(children[50]));
    EXPECT_EQ(a->mLinks.mLinkedCount, 50);
    EXPECT_TRUE(a->unlinkFrom(children[3]));
    EXPECT_EQ(a->mLinks.mLinkedCount, 49);
    // Taking out slot 3 moves the later actors down by one, and the offsets must move with them:
    // slot 3 now holds child 4 and its offset of 4. Were only the actors moved, each would be
    // carried at its neighbour's place.
    EXPECT_EQ(a->mLinks.mLinked[3], children[4]);
    EXPECT_FLOAT_EQ(a->mLinks.mLinkedOffsets[3].x, 4.0f);
    EXPECT_EQ(a->mLinks.mLinked[49], nullptr);
    // The notice that an actor is going has to unlink it just as `unlinkFrom` does, or the list
    // would keep a pointer to a deleted actor. Child 0 is not deleted here; only the notice is
    // sent.
    a->aboutToRemoveActor(children[0]);
    EXPECT_EQ(a->mLinks.mLinked[0], children[1]);
    EXPECT_EQ(a->mLinks.mLinkedCount, 48);
    // The two removals left room, and the child refused earlier now goes in at the end of the
    // packed list, slot 48.
    EXPECT_TRUE(a->linkTo(children[50]));
    EXPECT_EQ(a->mLinks.mLinked[48], children[50]);
}

TEST_F(MoverTest, APivotTurnsItsCyclesAndATriggerWhileTurningChangesNothing) {
    VelbinPivot* p = pivot({{"mCyclesPerTrigger", "2"}, {"mDPS", "360"}});
    // A cycle count makes the pivot wait for a trigger. The threshold tests below that give no
    // count have it turning from the first frame.
    p->process(0.5f);
    EXPECT_FLOAT_EQ(p->mAngle, 0.0f); // idle until triggered
    p->trigger();
    EXPECT_EQ(p->mCyclesLeft, 2);
    p->process(0.75f);
    // Sent at 270 degrees. Had it counted, the cycles left would have gone up or begun again, so
    // the count has to stay at 2.
    p->trigger();
    EXPECT_EQ(p->mCyclesLeft, 2);
    p->process(0.5f); // past 360: one turn done
    EXPECT_EQ(p->mCyclesLeft, 1);
    // 270 + 180 = 450, which is carried round to 90 instead of being cut to 0.
    EXPECT_NEAR(p->mAngle, 90.0f, kMoverTolerance);
    p->process(1.0f);
    EXPECT_EQ(p->mCyclesLeft, 0);
    // The angle is read, not given as a number: the test asks only that a finished pivot stays
    // where it stopped.
    const float stopped = p->mAngle;
    p->process(1.0f);
    EXPECT_FLOAT_EQ(p->mAngle, stopped);
}

TEST_F(MoverTest, OneCycleSwingsToTheEndAndBackAndAHalfPivotStopsAtTheEnd) {
    const CLevelFileWriter::Pairs swing = {{"mCyclesPerTrigger", "1"},
                                           {"mDPS", "40"},
                                           {"mOscillate", "1"},
                                           {"mOscillateStartDeg", "0"},
                                           {"mOscillateEndDeg", "90"}};
    VelbinPivot* p = pivot(swing);
    p->trigger();
    float highest = 0.0f;
    int frames = 0;
    // The frame limit ends the loop should the cycle never complete; a swing at 10 degrees a frame
    // needs about twenty. One cycle is the way out and back together, so the loop passes the far
    // end before it finishes.
    while (p->mCyclesLeft > 0 && frames < 200) {
        p->process(0.25f);
        highest = std::max(highest, p->mAngle);
        ++frames;
    }
    EXPECT_GT(highest, 89.0f);
    // The far end may be passed by as much as one step, 40 × 0.25 = 10 degrees, before the pivot
    // turns.
    EXPECT_LE(highest, 100.0f);
    EXPECT_LE(p->mAngle, 10.0f); // the last step's overshoot below the start, reflected
    EXPECT_GE(p->mAngle, 0.0f);
    deleteActor(p);

    VelbinPivot* half = pivot(swing);
    // The same properties, but the half trigger ends at the far end instead of swinging back, so
    // the pivot rests within one step of 90.
    half->halfPivotTrigger();
    frames = 0;
    while (half->mCyclesLeft > 0 && frames < 200) {
        half->process(0.25f);
        ++frames;
    }
    EXPECT_NEAR(half->mAngle, 90.0f, 10.0f);
    EXPECT_GT(half->mAngle, 80.0f);
}

TEST_F(MoverTest, AThresholdFiresOnlyWhenAStepReachesItFromBelow) {
    VelbinPivot* p =
        pivot({{"mDPS", "10"}, {"mDegreeRotationTriggerValue1", "10"}, {"mDegreeRotationTriggerValue2", "25"}});
    // The threshold fires when the angle was below it before the step and is at or above it after.
    // Were the starting angle included as well, the next step would fire the same threshold again.
    p->process(1.0f); // 0 -> 10: reaches threshold 1 exactly
    EXPECT_EQ(theThreshold1Calls, 1);
    p->process(1.0f); // 10 -> 20: starts on it, does not fire again
    EXPECT_EQ(theThreshold1Calls, 1);
    EXPECT_EQ(theThreshold2Calls, 0);
    // No frame ends on 25. Passing over it between 20 and 30 is enough.
    p->process(1.0f); // 20 -> 30
    EXPECT_EQ(theThreshold2Calls, 1);
}

TEST_F(MoverTest, AThresholdPassedWhileIdleDoesNotFire) {
    VelbinPivot* p = pivot({{"mCyclesPerTrigger", "1"}, {"mDPS", "10"}, {"mDegreeRotationTriggerValue1", "5"}});
    // Five seconds at 10 degrees a second would take a turning pivot to 50, far past the threshold
    // at 5. Idle it stays at 0, so the threshold is still ahead when the trigger comes and the
    // first step crosses it.
    for (int i = 0; i < 5; ++i) {
        p->process(1.0f);
    }
    EXPECT_EQ(theThreshold1Calls, 0);
    p->trigger();
    p->process(1.0f);
    EXPECT_EQ(theThreshold1Calls, 1);
}

TEST_F(MoverTest, SwingingBackDownFiresThresholdsOnTheWayDown) {
    VelbinPivot* p = pivot({{"mDPS", "10"},
                            {"mOscillate", "1"},
                            {"mOscillateStartDeg", "0"},
                            {"mOscillateEndDeg", "20"},
                            {"mDegreeRotationTriggerValue1", "5"}});
    p->process(1.0f); // 0 -> 10: up through 5
    EXPECT_EQ(theThreshold1Calls, 1);
    p->process(1.0f); // 20
    p->process(1.0f); // 30, past the end
    EXPECT_EQ(theThreshold1Calls, 1);
    // Unlike the linear actuator, the pivot keeps its overshoot to the end of the frame and folds
    // it back at the start of the next: 30 becomes 20 − 10 = 10, and the 10-degree step then leads
    // down to 0.
    p->process(1.0f); // reflected to 10, then down to 0: through 5 again
    EXPECT_EQ(p->mDirection, -1);
    EXPECT_EQ(theThreshold1Calls, 2);
}

TEST_F(MoverTest, LinkedActorsOrbitThePivotTurningOnlyWhenAskedTo) {
    struct Case {
        const char* posOnly;
        float heading;
    };
    const Case cases[] = {{"1", 0.0f}, {"0", kQuarterTurn}};
    for (const Case& c : cases) {
        CActor* c0 = child("Child0", CVector(0, 0, 5));
        VelbinPivot* p = pivot({{"mDPS", "90"}, {"mPosOnly", c.posOnly}, {"hChild0", "Child0"}});
        p->process(1.0f);
        // The same place is expected for both rows: `mPosOnly` decides whether the child's heading
        // follows, never whether it orbits. One second at 90 degrees a second is the quarter turn.
        const CVector expected = GenMatrix(CEulerAngles(0.0f, kQuarterTurn, 0.0f)).xformB2I(CVector(0, 0, 5));
        expectAt(c0, expected, c.posOnly);
        EXPECT_NEAR(c0->orient.heading, c.heading, kMoverTolerance) << c.posOnly;
        // Both go before the next pass, which places a new "Child0" and links to it by that name.
        deleteActor(p);
        deleteActor(c0);
    }
}

} // namespace
