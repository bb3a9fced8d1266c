// The stack manager on written tower levels: how each state moves a stack, merges, sinking and
// releasing, the twirl landing window, the pool when every record is in play, and the pool and
// columns staying consistent over long random play.
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_native.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class StackMgrTest : public CTowerPlayFixture {};

constexpr int kChutePlat = eTowerPlatChute;
constexpr int kStdPlat = eTowerPlatStandard;
constexpr int kTermPlat = eTowerPlatTerminal;
constexpr float kFrame = 1.0f / 30.0f;

TEST_F(StackMgrTest, ChuteStacksSlowBelowTheSlotRingAndHeldStacksStay) {
    playTypes({kChutePlat, kStdPlat, kTermPlat});
    const float speed = mTower->getBaseSpeed(VelbinStack::eSpeedNormal);
    // Falling speeds are negative, so adding factor * speed * time lowers the height.
    ASSERT_LT(speed, 0.0f);
    const struct {
        const char* what;
        int state;
        float height;
        bool held;
        float factor;
    } cases[] = {
        {"chute, above the ring", VelbinStack::eStackInChute, 5.0f, false, 1.0f},
        {"chute, at the ring", VelbinStack::eStackInChute, 3.725f, false, 0.6f},
        {"chute, below the ring", VelbinStack::eStackInChute, 2.0f, false, 0.6f},
        {"chute, held", VelbinStack::eStackInChute, 2.0f, true, 0.0f},
        {"falling, held", VelbinStack::eStackFalling, 6.0f, true, 0.0f},
        {"falling", VelbinStack::eStackFalling, 6.0f, false, 1.0f},
    };
    for (const auto& c : cases) {
        const int i = fallingStack(0, 1, 1, 2, c.height);
        // The helper makes a falling stack, and the state under test is written over it before the
        // single update.
        stack(i).mState = c.state;
        stack(i).mHeld = c.held;
        stacks().update(kFrame);
        EXPECT_NEAR(stack(i).mHeight, c.height + c.factor * speed * kFrame, 1e-6f) << c.what;
        // A zero count makes the next update release the record. The column is cleared by hand as
        // well, so the next case starts with no stack in it.
        stack(i).mCount = 0;
        platform(0)->mAirspaces[1].removeAllOfType(VelbinAirspace::eAirspaceStack);
        stacks().update(kFrame);
        EXPECT_FALSE(stack(i).mInUse) << c.what;
    }
}

// A global counter, because the native entry takes a plain function and the test has no object to
// pass to it.
int gTriggerCalls = 0;
void countTriggerCall(void*) {
    ++gTriggerCalls;
}

TEST_F(StackMgrTest, StacksCrossingTheTriggerPositionInOneFrameCallTheCommandOnce) {
    // The order matters: the machine and its globals come up first, then the native is exported,
    // and only then can setup() resolve the command that names it.
    KelvoVirtualMachine::init();
    KelvoGlobals::initClass();
    const SKelvoNativeEntry natives[] = {{"void shapePathHit(@VelbinPlatform p)", countTriggerCall}};
    kelvoExportNatives(nullptr, natives);
    playTypes({kChutePlat, kStdPlat, kTermPlat}, {{"mNormalFallSpeed", "-3"}});
    VelbinPlatform* p = platform(1);
    p->mShapePathTriggerPosition = 5.0f;
    p->mShapePathTriggerEvent.setData("void shapePathHit(@VelbinPlatform)");
    String error;
    ASSERT_TRUE(p->mShapePathTriggerEvent.setup(error)) << static_cast<const char*>(error);
    gTriggerCalls = 0;
    // 0.1 ft a frame: both cross 5.0 in the same frame, a third only later.
    fallingStack(1, 0, 0, 1, 5.05f);
    fallingStack(1, 1, 1, 1, 5.02f);
    // At 0.1 ft a frame this one goes from 5.3 to 5.2 and then 5.1, so it is still above the
    // trigger after the two updates checked next.
    const int late = fallingStack(1, 2, 2, 1, 5.3f);
    stacks().update(1.0f / 30.0f);
    // The heights go from 5.05 to 4.95 and from 5.02 to 4.92. Two crossings in one update make one
    // call, not one per stack.
    EXPECT_EQ(gTriggerCalls, 1);
    stacks().update(1.0f / 30.0f);
    // Both stacks are already below the line here, and being below it isn't a crossing.
    EXPECT_EQ(gTriggerCalls, 1);
    // Loops on the height instead of a frame count, since repeated steps of 0.1 may land just
    // above or just below 5.0.
    while (stack(late).mHeight >= 5.0f) {
        stacks().update(1.0f / 30.0f);
    }
    EXPECT_EQ(gTriggerCalls, 2);
    // Done while the script machine still runs, because the platform lives on after kill().
    p->mShapePathTriggerEvent.setData("");
    KelvoVirtualMachine::kill();
}

TEST_F(StackMgrTest, ASinkingStackReachesItsDepthAfterTwoPointEightSeconds) {
    playTypes({kChutePlat, kTermPlat});
    const int i = landedStack(1, 2, 2, 3);
    stack(i).mState = VelbinStack::eStackSinking;
    // Each shape adds 1.04 to a base of 0.1, so three shapes sink to -3.22.
    const float depth = -(0.1f + 1.04f * 3.0f);
    stacks().update(1.4f);
    // 1.4 s is half of the 2.8 s, and the stack is half way down at -1.61.
    EXPECT_NEAR(stack(i).mHeight, 0.5f * depth, 1e-5f);
    EXPECT_FALSE(stacks().stackHasSunken(i));
    EXPECT_TRUE(stacks().areAnyStacksSinking());
    stacks().update(1.4f);
    EXPECT_FLOAT_EQ(stack(i).mHeight, depth);
    EXPECT_TRUE(stacks().stackHasSunken(i));
    // The state isn't cleared by hand here: a stack that has reached its depth simply stops
    // counting as sinking.
    EXPECT_FALSE(stacks().areAnyStacksSinking());
    stacks().update(1.0f);
    EXPECT_FLOAT_EQ(stack(i).mHeight, depth) << "and stays there";
}

TEST_F(StackMgrTest, AMergeLastsAHundredthOfASecondAndTheParentsCountShowsAtItsEnd) {
    playTypes({kChutePlat, kTermPlat});
    const int parent = landedStack(1, 0, 0, 2);
    const int child = fallingStack(1, 0, 0, 3, 0.2f);
    // A large time makes the restart at the end of the merge easy to see.
    stack(parent).mStateTime = 5.0f;

    stacks().mergeStackIntoParent(child, stack(child).mPlatform == 1 ? parent : -1);
    EXPECT_EQ(stack(child).mState, VelbinStack::eStackMerging);
    EXPECT_EQ(stack(child).mParent, parent);
    // The parent owns all 2 + 3 shapes from the start of the merge, while the displayed count
    // stays at 2 until the child record is released. Code that needs the true size must read
    // mCount.
    EXPECT_EQ(stack(parent).mCount, 5);
    EXPECT_EQ(stack(parent).mDisplayedCount, 2);
    EXPECT_TRUE(stacks().areAnyStacksMerging());

    stacks().update(0.005f);
    EXPECT_TRUE(stack(child).mInUse);
    EXPECT_EQ(stack(parent).mDisplayedCount, 2);
    // The second half step brings the merge to 0.01 s, which ends it.
    stacks().update(0.005f);
    EXPECT_FALSE(stack(child).mInUse) << "released when the merge ends";
    EXPECT_EQ(stack(parent).mDisplayedCount, 5);
    // Holds just one 0.005 s update. Had the time run on from 5.0, it would read 5.01.
    EXPECT_FLOAT_EQ(stack(parent).mStateTime, 0.005f) << "the landing squash starts again";
    EXPECT_FALSE(stacks().areAnyStacksMerging());

    // Only a landed stack takes a merge.
    const int falling = fallingStack(1, 1, 1, 1, 4.0f);
    const int other = fallingStack(1, 1, 1, 2, 6.0f);
    // A refused merge must leave both sides alone: the child keeps falling and the would-be parent
    // keeps its count of 1.
    stacks().mergeStackIntoParent(other, falling);
    EXPECT_EQ(stack(other).mState, VelbinStack::eStackFalling);
    EXPECT_EQ(stack(falling).mCount, 1);
}

// Three ways out of play lead to the same release: a count of zero, a count below zero, and the
// dead state even with shapes left.
TEST_F(StackMgrTest, AnEmptiedStackLeavesOnTheNextUpdateAndItsSlotIsForgotten) {
    playTypes({kChutePlat, kStdPlat, kTermPlat});
    const struct {
        const char* what;
        int count;
        int state;
    } cases[] = {
        {"count 0", 0, VelbinStack::eStackLanded},
        {"count -1", -1, VelbinStack::eStackLanded},
        {"dead state", 2, VelbinStack::eStackDead},
    };
    for (const auto& c : cases) {
        const int i = landedStack(1, 3, 3, 2);
        stack(i).mCount = c.count;
        stack(i).mState = c.state;
        // Set to something other than the default so that the release can be seen to wipe it, and
        // no later stack inherits it from the record.
        stack(i).mDeathType = Velbin::eShapeDeathFrozen;
        stacks().update(kFrame);
        EXPECT_FALSE(stack(i).mInUse) << c.what;
        EXPECT_EQ(stack(i).mDeathType, 0) << c.what;
        // A slot still naming the freed record would break validate() and hand the slot to
        // whichever stack took the record next.
        EXPECT_EQ(platform(1)->mLandedStacks[3], -1) << c.what;
        EXPECT_TRUE(stacks().validate()) << c.what;
    }
}

// The counter goes down by one per update. From 2 it reads 1 with the rider still there, then 0,
// and the rider goes in that same update.
TEST_F(StackMgrTest, ARiderPuffsAwayWhenItsFramesRunOut) {
    playTypes({kChutePlat, kTermPlat});
    const int i = fallingStack(1, 0, 0, 2, 5.0f);
    stack(i).mRider = VelbinStack::eRiderAnvil;
    stack(i).mRiderPoofFrames = 2;
    stacks().update(kFrame);
    EXPECT_EQ(stack(i).mRider, VelbinStack::eRiderAnvil);
    EXPECT_EQ(stack(i).mRiderPoofFrames, 1);
    stacks().update(kFrame);
    EXPECT_EQ(stack(i).mRider, VelbinStack::eRiderNone);
    EXPECT_EQ(stack(i).mRiderPoofFrames, 0);
}

TEST_F(StackMgrTest, ATwirlingStackLandsOnlyNearlyUprightOrUpsideDown) {
    // Twirling platforms of the kind that turns stacks in play: the stack low in its column.
    playTypes({kChutePlat, eTowerPlatTwirlingStart, eTowerPlatTwirlingEnd, kTermPlat}, {},
              {{1, {{"mTDS", "6"}, {"mTwirlDir", "1"}, {"pos", "0, -40, 0"}, {"mCamPos", "0, -40, -20"}}},
               {2, {{"mNumTwirlsRequired", "1"}, {"pos", "0, -50, 0"}, {"mCamPos", "0, -50, -20"}}},
               {3, {{"pos", "0, -60, 0"}, {"mCamPos", "0, -60, -20"}}}});
    mTower->mCurPlatformIdx = 2;
    const int i = fallingStack(2, 0, 0, 2, 0.0f);
    ASSERT_TRUE(stacks().stackIsReadyForTwirling(i));
    // Standing ready at a good angle isn't enough, as the stack must also be marked as twirling.
    EXPECT_FALSE(stacks().twirlingStackCanLandOK(i)) << "not twirling yet";
    stack(i).mTwirling = true;
    // Landing needs less than 20 degrees from upright or from upside down: 19 and 341 pass, 20 and
    // 340 don't. Facing down is the wider test, since 160 and 200 count as down although the stack
    // can't land there.
    const struct {
        float angle;
        bool ok;
        bool down;
    } cases[] = {{0.0f, true, false},  {19.0f, true, false},  {20.0f, false, false},  {160.0f, false, true},
                 {180.0f, true, true}, {200.0f, false, true}, {340.0f, false, false}, {341.0f, true, false}};
    for (const auto& c : cases) {
        stack(i).mTwirlAngle = c.angle;
        EXPECT_EQ(stacks().twirlingStackCanLandOK(i), c.ok) << c.angle;
        EXPECT_EQ(stacks().twirlingStackIsFacingDown(i), c.down) << c.angle;
    }
    // High in its column the stack is not ready, whatever its angle.
    stack(i).mTwirlAngle = 0.0f;
    stack(i).mHeight = platform(2)->getShapePathLength(RadialPos(5)) - 2.0f;
    EXPECT_FALSE(stacks().stackIsReadyForTwirling(i));
    EXPECT_FALSE(stacks().twirlingStackCanLandOK(i));
    // The wanted angle is stored negated, within a turn.
    stacks().setDesiredAngleForTwirlingStack(i, 30.0f);
    // 30 is negated to -30 and a full turn added, giving 330. Below, -400 becomes 400 and loses a
    // turn, giving 40.
    EXPECT_FLOAT_EQ(stack(i).mDesiredTwirlAngle, 330.0f);
    stacks().setDesiredAngleForTwirlingStack(i, -400.0f);
    EXPECT_FLOAT_EQ(stack(i).mDesiredTwirlAngle, 40.0f);
}

// When every record is in play, getNewStack() gives up record 0. It must first take that stack out
// of its column or slot, or the old place would point at the new stack.
TEST_F(StackMgrTest, AFullPoolReleasesStackZeroEverywhereBeforeReusingIt) {
    playTypes({kChutePlat, kStdPlat, kTermPlat});
    const struct {
        const char* what;
        bool landed;
    } cases[] = {{"stack 0 in a column", false}, {"stack 0 on a slot", true}};
    for (const auto& c : cases) {
        // Frees every record and empties platform 1, so the stack placed next is sure to get
        // record 0. The assertion after it guards that, since everything below depends on it.
        for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
            stack(i).reset(0);
        }
        for (VelbinAirspace& a : platform(1)->mAirspaces) {
            a.removeAllOfType(VelbinAirspace::eAirspaceStack);
        }
        for (int32_t& s : platform(1)->mLandedStacks) {
            s = -1;
        }
        const int zero = c.landed ? landedStack(1, 2, 2, 4) : fallingStack(1, 2, 2, 4, 5.0f);
        ASSERT_EQ(zero, 0);
        // The five states that count as in play. Spreading them over records 1 and up leaves no
        // record that could be taken without loss.
        const int states[] = {VelbinStack::eStackInChute, VelbinStack::eStackFalling, VelbinStack::eStackLanded,
                              VelbinStack::eStackMerging, VelbinStack::eStackSinking};
        for (int i = 1; i < VelbinStackMgr::kMaxStacks; ++i) {
            stack(i).mInUse = true;
            stack(i).mState = states[i % 5];
            stack(i).mCount = 1;
        }
        // The index comes back with the record already released: not in use and with a count of 0.
        // Marking it as used is left to the caller.
        EXPECT_EQ(stacks().getNewStack(), 0) << c.what;
        EXPECT_FALSE(stack(0).mInUse) << c.what;
        EXPECT_EQ(stack(0).mCount, 0) << c.what;
        EXPECT_EQ(platform(1)->mAirspaces[2].find(VelbinAirspace::eAirspaceStack, 0), -1) << c.what;
        EXPECT_EQ(platform(1)->mLandedStacks[2], -1) << c.what;

        // A record that is no longer in play goes first.
        stack(0).mInUse = true;
        stack(0).mState = VelbinStack::eStackLanded;
        stack(77).mState = VelbinStack::eStackFallingToDeath;
        EXPECT_EQ(stacks().getNewStack(), 77) << c.what;
    }
}

TEST_F(StackMgrTest, PoolColumnsAndSlotsStayConsistentOverLongRandomPlay) {
    playTypes({kChutePlat, kStdPlat, kStdPlat, kTermPlat}, {{"mNormalFallSpeed", "-4"}});
    // A fixed seed repeats the same play on every run, so a failing frame number can be
    // reproduced.
    gRandomNumber = 12345;
    CTowerEventLog log;
    const int n = mTower->numSlots();
    for (int f = 0; f < 4000; ++f) {
        // Out of 100 rolls, 8 spawn a stack, 6 turn a platform, 4 drop a stack, 1 empties a
        // platform, and the remaining 81 just let the frame run.
        const int roll = iRand(0, 99);
        if (roll < 8) {
            platform(0)->spawnStack(RadialPos(iRand(0, n - 1)), Velbin::EShape(iRand(0, n - 1)), iRand(1, 3));
        } else if (roll < 14) {
            const VelbinEvent turn = {eVelbinEventTurnPlatformByNotches,
                                      mTower->getLocalPlayerIndex(),
                                      iRand(1, 3),
                                      iRand(0, 1) ? 1 : -1,
                                      0,
                                      4};
            gVelbinEvents.triggerEvent(turn, false);
        } else if (roll < 18) {
            const int p = iRand(0, 2);
            // Platform 0 is the chute and has its own drop event, while platforms 1 and 2 open a
            // trapdoor instead.
            const VelbinEvent drop = {p == 0 ? eVelbinEventDropChuteStack : eVelbinEventOpenTrapdoor,
                                      mTower->getLocalPlayerIndex(),
                                      p,
                                      iRand(0, n - 1),
                                      0,
                                      4};
            gVelbinEvents.triggerEvent(drop, p == 0);
        } else if (roll == 18) {
            platform(iRand(1, 3))->disappearAllStacks();
        }
        frame();
        // Checked after every frame, so a failure names the first frame that broke the tables and
        // not some later effect.
        ASSERT_TRUE(stacks().validate()) << "frame " << f;
    }
    int live = 0;
    for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
        live += stack(i).mInUse ? 1 : 0;
    }
    // These last checks make sure the play really did something. An idle run would keep the tables
    // consistent and prove nothing.
    EXPECT_GT(live, 0);
    EXPECT_GT(log.count(eVelbinEventStackLanded), 0);
    EXPECT_GT(log.count(eVelbinEventStackDroppedThrough), 0);
    EXPECT_GT(log.count(eVelbinEventShapeLost), 0);
}

// Each case starts from one landed and one falling stack on platform 1, spoils one link, and
// compares the verdict of validate().
TEST_F(StackMgrTest, ValidateFindsStacksNamedTwiceOrNotInUse) {
    playTypes({kChutePlat, kStdPlat, kTermPlat});
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; all they need
        // comes in as arguments.
        void (*spoil)(VelbinTower& t, int landed, int falling);
        bool valid;
    } cases[] = {
        {"as left by play", [](VelbinTower&, int, int) {}, true},
        {"landed on two slots", [](VelbinTower& t, int landed, int) { t.getPlatform(2)->mLandedStacks[1] = landed; },
         false},
        {"in two columns",
         [](VelbinTower& t, int, int falling) {
             t.getPlatform(2)->mAirspaces[3].addObj(VelbinAirspace::eAirspaceStack, falling);
         },
         false},
        {"in a column and marked in another",
         [](VelbinTower& t, int, int falling) {
             t.getPlatform(2)->mAirspaces[3].addObj(VelbinAirspace::eAirspaceStack, falling);
             // An entry marked for removal no longer counts as a listing, so a stack may pass from
             // one column to another without being invalid in between.
             t.getPlatform(2)->mAirspaces[3].markForRemoval(VelbinAirspace::eAirspaceStack, falling);
         },
         true},
        {"landed and listed",
         [](VelbinTower& t, int landed, int) {
             t.getPlatform(1)->mAirspaces[0].addObj(VelbinAirspace::eAirspaceStack, landed);
         },
         false},
        {"listed but free", [](VelbinTower& t, int, int falling) { t.mStackMgr.stack(falling).mInUse = false; }, false},
        {"a slot naming a free record", [](VelbinTower& t, int landed, int) { t.mStackMgr.stack(landed).reset(0); },
         false},
    };
    for (const auto& c : cases) {
        const int landed = landedStack(1, 2, 2, 2);
        const int falling = fallingStack(1, 1, 1, 1, 4.0f);
        c.spoil(*mTower, landed, falling);
        EXPECT_EQ(stacks().validate(), c.valid) << c.what;
        // The cases touch platforms 1 and 2, so both are emptied. Clearing links and records alike
        // keeps one case's damage out of the next.
        for (int p = 1; p <= 2; ++p) {
            for (int k = 0; k < VelbinPlatform::kMaxSlots; ++k) {
                platform(p)->mAirspaces[k].removeAllOfType(VelbinAirspace::eAirspaceStack);
                platform(p)->mLandedStacks[k] = -1;
            }
        }
        stack(landed).reset(0);
        stack(falling).reset(0);
    }
}

} // namespace
