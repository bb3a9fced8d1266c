// The computer tower player on a written tower in play: its skill table, rolls and reaction
// delays, the four turn rules with the last opinion winning, the boost rules, and the events it
// raises for the tower's own player. The controller is run by hand, one update at a time, on
// stacks and creatures placed where each case needs them.
#include "engine/ground/math/random.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_ai_tower_controller.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/creatures_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using AI = VelbinAITowerController;

unsigned aiNextSeed(unsigned seed) {
    return (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
}

class AITowerControllerTest : public CCreaturesFixture {
  protected:
    // A chute, a standard platform and the terminal; platform 1 is in play at notch 0.
    void playOn() {
        ASSERT_NE(creaturePlay(creatureLevel({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal})), nullptr);
        ASSERT_EQ(mTower->curSelectedPlatform(), 1);
        platform(1)->mNotchAspect.mCurNotch = 0;
        // In play: the tower refuses boosts during the count-in.
        mTower->setState(VelbinTower::eDropping);
        mAI = &mTower->mAIController;
    }
    // A stack falling in column r of platform 1, found as its closest stack, and the controller
    // told about it (its rolls made); the rotation's roll then set as asked.
    int stackOver(int r, int shape, float height, bool playCorrectly, int count = 1) {
        const int s = fallingStack(1, r, shape, count, height);
        platform(1)->scanForClosestStacks();
        EXPECT_EQ(platform(1)->mClosestStack.mStack, s);
        mAI->update(0.0f);
        mAI->mRotation.mPlayCorrectly = playCorrectly;
        mAI->mBoost.mPlayCorrectly = playCorrectly;
        return s;
    }
    // Every stack of platform 1 gone, as its columns clear, and the controller told (a new stack
    // may take a freed record's index).
    void clearStacks() {
        for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
            stack(i).mInUse = false;
        }
        for (VelbinAirspace& column : platform(1)->mAirspaces) {
            column.removeAllOfType(VelbinAirspace::eAirspaceStack);
        }
        platform(1)->scanForClosestStacks();
        mAI->update(0.0f);
    }
    // Events 24 and 23 the controller raises over that many updates of dt.
    std::vector<VelbinEvent> run(int updates, float dt, const std::vector<int>& types = {24, 23}) {
        CTowerEventLog log;
        for (int i = 0; i < updates; ++i) {
            mAI->update(dt);
        }
        std::vector<VelbinEvent> out;
        for (const VelbinEvent& ev : log.mEvents) {
            for (int t : types) {
                if (ev.type == t) {
                    out.push_back(ev);
                }
            }
        }
        return out;
    }

    AI* mAI = nullptr;
};

TEST_F(AITowerControllerTest, EachSkillCopiesItsColumnOfTheTable) {
    struct {
        int skill;
        int rotAccuracy;
        float rotDelay;
        bool fixedWrong, pickups, cautious, sideSwipe;
        int boostAccuracy;
        float boostDelay;
        bool ignoreWhenPickup;
    } const cases[] = {
        {0, 60, 0.8f, true, false, false, false, 30, 0.8f, true},
        {1, 70, 0.7f, false, false, false, false, 50, 0.7f, true},
        {2, 80, 0.5f, false, true, false, false, 80, 0.5f, true},
        {3, 90, 0.3f, false, true, false, false, 90, 0.3f, false},
        {4, 95, 0.15f, false, true, true, false, 95, 0.15f, false},
        {5, 100, 0.05f, false, true, true, true, 100, 0.05f, false},
    };
    for (const auto& c : cases) {
        AI ai;
        ai.setSkill(AI::ESkill(c.skill));
        EXPECT_EQ(ai.mRotation.mAccuracyPercent, c.rotAccuracy) << c.skill;
        EXPECT_FLOAT_EQ(ai.mRotation.mReactionDelay, c.rotDelay) << c.skill;
        EXPECT_EQ(ai.mRotation.mUseFixedWrongDir, c.fixedWrong) << c.skill;
        EXPECT_EQ(ai.mRotation.mCatchPickups, c.pickups) << c.skill;
        EXPECT_EQ(ai.mRotation.mCautious, c.cautious) << c.skill;
        EXPECT_EQ(ai.mRotation.mSideSwipe, c.sideSwipe) << c.skill;
        EXPECT_EQ(ai.mRotation.mShapeCountLimit, 0) << c.skill;
        EXPECT_EQ(ai.mBoost.mAccuracyPercent, c.boostAccuracy) << c.skill;
        EXPECT_FLOAT_EQ(ai.mBoost.mReactionDelay, c.boostDelay) << c.skill;
        EXPECT_EQ(ai.mBoost.mIgnoreWhenPickup, c.ignoreWhenPickup) << c.skill;
    }
    AI untouched;
    untouched.setSkill(AI::ESkill(6));
    EXPECT_EQ(untouched.mRotation.mAccuracyPercent, 100) << "a skill outside the table changes nothing";
    EXPECT_FALSE(untouched.mInitialised);
    EXPECT_EQ(untouched.mLastStackIdx, -1);
}

TEST_F(AITowerControllerTest, PercentRollsAndTheFixedWrongWayComeFromTheSharedGenerator) {
    const unsigned seed = 4242u;
    const int value = int(aiNextSeed(seed) % 100u);
    ASSERT_GT(value, 0);
    ASSERT_LT(value, 99);
    struct {
        int percent;
        bool success;
        bool draws;
    } const cases[] = {{100, true, false}, {150, true, false},      {0, false, false},
                       {-5, false, false}, {value + 1, true, true}, {value, false, true}};
    for (const auto& c : cases) {
        gRandomNumber = seed;
        EXPECT_EQ(AI::rollPercent(c.percent), c.success) << c.percent;
        EXPECT_EQ(gRandomNumber != seed, c.draws) << c.percent;
    }
    // The fixed wrong way: the draw as a fraction of 2^31, below a half turning -1.
    for (unsigned s = 1; s < 40; ++s) {
        AI ai;
        gRandomNumber = s;
        ai.finalizeInit(nullptr);
        EXPECT_EQ(ai.mRotation.mFixedDir, aiNextSeed(s) < 0x40000000u ? -1 : 1) << s;
        EXPECT_TRUE(ai.mInitialised);
        EXPECT_EQ(ai.mRotation.mOwner, &ai);
        EXPECT_EQ(ai.mBoost.mOwner, &ai);
    }
}

TEST_F(AITowerControllerTest, BothPartsRollAgainOnlyWhenThePlatformOrItsClosestStackChanges) {
    playOn();
    mAI->setSkill(AI::eSkill3); // 90 % each: every roll draws once
    mAI->update(0.0f);          // the platform in play seen
    fallingStack(1, 1, 2, 1, 10.0f);
    platform(1)->scanForClosestStacks();
    gRandomNumber = 777u;
    mAI->update(0.0f);
    const unsigned afterNewStack = aiNextSeed(aiNextSeed(777u));
    EXPECT_EQ(gRandomNumber, afterNewStack) << "a new closest stack: two rolls";
    EXPECT_EQ(mAI->mLastStackIdx, platform(1)->mClosestStack.mStack);
    mAI->mRotation.mTimer = 0.2f;
    mAI->mBoost.mTimer = 0.2f;
    mAI->update(0.1f);
    EXPECT_EQ(gRandomNumber, afterNewStack) << "the same stack: no roll";
    // Another platform in play, with the same closest stack index seen: two rolls, timers restart.
    mTower->mCurPlatformIdx = 2;
    mAI->update(0.0f);
    EXPECT_EQ(mAI->mLastPlatformIdx, 2);
    EXPECT_FLOAT_EQ(mAI->mRotation.mTimer, 0.0f);
    EXPECT_FLOAT_EQ(mAI->mBoost.mTimer, 0.0f);
    EXPECT_NE(gRandomNumber, afterNewStack);
}

TEST_F(AITowerControllerTest, ACorrectRollTurnsTheSlotUnderTheStackOntoItsShapeAfterTheReactionDelay) {
    playOn();
    mAI->setSkill(AI::eSkill4);
    // Column 1 over notch 0: slot 1 under a circle (3).
    stackOver(1, 3, 10.0f, true);
    EXPECT_EQ(mAI->mRotation.getSolveRotDir(), 2);
    EXPECT_TRUE(run(1, 0.1f, {24}).empty()) << "0.1 s is within the 0.15 s delay";
    EXPECT_EQ(mAI->mRotation.mDecision, 0);
    const std::vector<VelbinEvent> turns = run(1, 0.1f, {24});
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].p0, 1);
    EXPECT_EQ(turns[0].p1, 2);
    EXPECT_EQ(turns[0].p2, 1);
    EXPECT_EQ(turns[0].fieldCount, 4);
    EXPECT_FLOAT_EQ(mAI->mRotation.mTimer, 0.0f) << "the timer restarts with the turn";
    EXPECT_EQ(platform(1)->mNotchAspect.mCurNotch, 2) << "the platform turned as asked";
    // The other way, with no wrap-around: slot 3 over a triangle (1) asks -2, not +2.
    stack(platform(1)->mClosestStack.mStack).mShape = 1;
    EXPECT_EQ(mAI->mRotation.getSolveRotDir(), -2);
}

TEST_F(AITowerControllerTest, WhileTheTowerRisesTheStackBelowIsSolvedAndBoostedByThePlatformInPlay) {
    playOn();
    mAI->setSkill(AI::eSkill5);
    mAI->update(0.0f);
    // A square rising in column 2 of platform 2, under platform 1 in play at notch 1: slot 3
    // of platform 1 is over it.
    platform(1)->mNotchAspect.mCurNotch = 1;
    fallingStack(2, 2, Velbin::eShapeSquare, 1, 4.0f, VelbinStack::eSpeedRising);
    platform(2)->scanForClosestStacks();
    mAI->mRotation.mPlayCorrectly = true;
    mAI->mBoost.mPlayCorrectly = true;
    EXPECT_EQ(mAI->mRotation.getSolveRotDir(), 999) << "not rising: platform 1 has no stack";
    mTower->setState(VelbinTower::eRising);
    EXPECT_EQ(mAI->mRotation.getSolveRotDir(), 2 - 3);
    mAI->mBoost.mTimer = 1.0f;
    mAI->mBoost.evaluateState(0.0f);
    EXPECT_TRUE(mAI->mBoost.mBoostNow) << "the stack below counts for the boost too";
}

TEST_F(AITowerControllerTest, AFailedRollTurnsAwayFromTheStacksOwnSlotAndLeavesAWrongOneAlone) {
    playOn();
    mAI->setSkill(AI::eSkill4);
    mAI->mRotation.mFixedDir = -1;
    stackOver(1, 1, 10.0f, false); // slot 1 under a triangle: its own slot
    EXPECT_EQ(mAI->mRotation.getSolveRotDir(), -1);
    const std::vector<VelbinEvent> away = run(2, 0.1f, {24});
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away[0].p1, -1);

    platform(1)->mNotchAspect.mCurNotch = 1; // slot 2 under the triangle
    EXPECT_EQ(mAI->mRotation.getSolveRotDir(), 0);
    EXPECT_TRUE(run(10, 0.1f, {24}).empty()) << "a wrong slot is left wrong";
    EXPECT_EQ(mAI->mRotation.mDecision, 0);
}

TEST_F(AITowerControllerTest, SkillZeroTurnsEveryDecidedTurnTheFixedWrongWay) {
    playOn();
    mAI->setSkill(AI::eSkill0);
    for (const int fixed : {-1, 1}) {
        mAI->mRotation.mFixedDir = fixed;
        mAI->mRotation.mTimer = 0.0f;
        platform(1)->mNotchAspect.mCurNotch = 0;
        stackOver(1, 3, 10.0f, true); // the solve rule wants +2
        const std::vector<VelbinEvent> turns = run(9, 0.1f, {24});
        ASSERT_EQ(turns.size(), 1u) << fixed;
        EXPECT_EQ(turns[0].p1, fixed);
        clearStacks();
    }
    // A decision of no turn stays no turn.
    platform(1)->mNotchAspect.mCurNotch = 0;
    stackOver(2, 2, 10.0f, true);
    EXPECT_TRUE(run(12, 0.1f, {24}).empty());
}

TEST_F(AITowerControllerTest, TwoCreaturesBesideTheStacksSlotMakeTheSideSwipeRuleWin) {
    playOn();
    // Placed during the count-in, where every slot takes one. After slot 1 (slot 2): two
    // creatures; before it (slot 0): one.
    mTower->setState(VelbinTower::eTowerStartup);
    ASSERT_NE(putCreature(1, 2), nullptr);
    ASSERT_NE(putCreature(1, 2), nullptr);
    ASSERT_NE(putCreature(1, 0), nullptr);
    ASSERT_EQ(mTower->getNumPibbetOnPos(1, PlatformSlot(2)), 2);
    mTower->setState(VelbinTower::eDropping);
    struct {
        int skill;
        float height;
        int want;
    } const cases[] = {{5, 5.0f, 1}, {5, 7.3f, 999}, {4, 5.0f, 999}};
    for (const auto& c : cases) {
        mAI->setSkill(AI::ESkill(c.skill));
        stackOver(1, 3, c.height, true); // the solve rule: +2
        EXPECT_EQ(mAI->mRotation.getSideSwipePibbetDir(), c.want) << c.skill << " at " << c.height;
        mAI->mRotation.mTimer = 1.0f;
        mAI->mRotation.evaluateState(0.0f);
        EXPECT_EQ(mAI->mRotation.mDecision, c.want == 999 ? 2 : c.want) << c.skill << " at " << c.height;
        clearStacks();
    }
    // Two more before the slot: the swipe goes the other way.
    mTower->setState(VelbinTower::eTowerStartup);
    ASSERT_NE(putCreature(1, 0), nullptr);
    ASSERT_NE(putCreature(1, 0), nullptr);
    mTower->setState(VelbinTower::eDropping);
    mAI->setSkill(AI::eSkill5);
    stackOver(1, 3, 5.0f, true);
    EXPECT_EQ(mAI->mRotation.getSideSwipePibbetDir(), -1);
    platform(1)->mNotchAspect.mCurNotch = 2; // slot 3 under the stack: slots 2 and 0 beside it
    EXPECT_EQ(mAI->mRotation.getSideSwipePibbetDir(), 1) << "two after, three before: -1 needs more before";

    // A pickup in reach too, at a skill that steers for it with the swipe switched on: the
    // pickup's rule comes later and wins.
    clearStacks();
    platform(1)->mNotchAspect.mCurNotch = 0;
    platform(1)->mPickupActive = true;
    platform(1)->mPickupSlot = PlatformSlot(3);
    mAI->setSkill(AI::eSkill2);
    mAI->mRotation.mSideSwipe = true;
    stackOver(1, 3, platform(1)->getPickupAirspaceY(), true);
    ASSERT_EQ(mAI->mRotation.getSideSwipePibbetDir(), -1);
    ASSERT_EQ(mAI->mRotation.getCatchPickupRotDir(), 2);
    mAI->mRotation.mTimer = 1.0f;
    mAI->mRotation.evaluateState(0.0f);
    EXPECT_EQ(mAI->mRotation.mDecision, 2);
    platform(1)->mPickupActive = false;
}

TEST_F(AITowerControllerTest, OnlySkillsTwoAndThreeSteerForAPickup) {
    playOn();
    VelbinPlatform* p = platform(1);
    p->mPickupActive = true;
    p->mPickupSlot = PlatformSlot(3);
    const float pickupY = p->getPickupAirspaceY();
    const float star = GetShapeHeight(Velbin::eShapeStar, Velbin::EShapeSet(mTower->mShapeSet));
    ASSERT_GE(pickupY, 2.0f * star);
    struct {
        int skill;
        float height;
        int want;
    } const cases[] = {
        {2, pickupY, 2},
        {3, pickupY, 2},
        {4, pickupY, 999},
        {5, pickupY, 999},
        {1, pickupY, 999},
        {2, 2.0f * star - 0.01f, 999},
        {2, pickupY - star - 0.01f, 999},
        {2, pickupY - star + 0.01f, 2},
    };
    for (const auto& c : cases) {
        mAI->setSkill(AI::ESkill(c.skill));
        // Column 1 over slot 1 holding a triangle: the solve rule keeps it (0).
        stackOver(1, 1, c.height, true);
        EXPECT_EQ(mAI->mRotation.getCatchPickupRotDir(), c.want) << c.skill << " at " << c.height;
        mAI->mRotation.mTimer = 1.0f;
        mAI->mRotation.evaluateState(0.0f);
        EXPECT_EQ(mAI->mRotation.mDecision, c.want == 999 ? 0 : c.want) << c.skill << " at " << c.height;
        clearStacks();
    }
    p->mPickupActive = false;
}

TEST_F(AITowerControllerTest, TheShapeCountRuleAnswersOnlyWithALimitAboveZero) {
    playOn();
    mAI->setSkill(AI::eSkill5);
    const float star = GetShapeHeight(Velbin::eShapeStar, Velbin::EShapeSet(mTower->mShapeSet));
    mAI->mRotation.mFixedDir = 1;
    stackOver(1, 1, star, true, 3);
    EXPECT_EQ(mAI->mRotation.getAlterShapeCountDir(), 999) << "the limit stays 0";
    mAI->mRotation.mShapeCountLimit = 2;
    EXPECT_EQ(mAI->mRotation.getAlterShapeCountDir(), 1) << "over its own slot: away";
    platform(1)->mNotchAspect.mCurNotch = 1;
    EXPECT_EQ(mAI->mRotation.getAlterShapeCountDir(), 0);
    mAI->mRotation.mShapeCountLimit = 3;
    EXPECT_EQ(mAI->mRotation.getAlterShapeCountDir(), 999) << "no more shapes than the limit";
}

TEST_F(AITowerControllerTest, NoTurnIsRaisedForADecisionOfNoTurnOrNoOpinion) {
    playOn();
    mAI->setSkill(AI::eSkill5);
    mAI->update(0.0f);
    EXPECT_TRUE(run(20, 0.1f, {24}).empty()) << "no stack: no rule has an opinion";
    EXPECT_EQ(mAI->mRotation.mDecision, 999);
    stackOver(1, 1, 10.0f, true); // already over its own slot
    EXPECT_TRUE(run(20, 0.1f, {24}).empty());
    EXPECT_EQ(mAI->mRotation.mDecision, 0);
    EXPECT_GT(mAI->mRotation.mTimer, 1.0f) << "no turn issued, the timer runs on";
}

TEST_F(AITowerControllerTest, TheBoostFollowsTheRollThenTheLidsOpinions) {
    struct {
        int type;
        bool playCorrectly;
        int lidState; // clamshell state, or for a flipper 1 while flipping
        float openLeft;
        float secondsAway; // at boost speed
        bool boost;
    } const cases[] = {
        {VelbinPlatform::eStandard, true, 0, 0.0f, 10.0f, true},
        {VelbinPlatform::eStandard, false, 0, 0.0f, 10.0f, false},
        {VelbinPlatform::eClamshell, true, VelbinPlatform::eClamShut, 9.0f, 1.0f, false},
        {VelbinPlatform::eClamshell, true, VelbinPlatform::eClamOpen, 2.0f, 1.5f, true},
        {VelbinPlatform::eClamshell, true, VelbinPlatform::eClamOpen, 1.0f, 1.5f, false},
        {VelbinPlatform::eFlipping, true, 0, 2.0f, 1.5f, true},
        {VelbinPlatform::eFlipping, true, 0, 1.0f, 1.5f, false},
        {VelbinPlatform::eFlipping, true, 1, 9.0f, 1.0f, false},
    };
    playOn();
    mAI->setSkill(AI::eSkill5);
    VelbinPlatform* p = platform(1);
    p->mClamShellOpenDur = 10.0f;
    p->mFlipIdleDur = 10.0f;
    const float boostSpeed = std::fabs(mTower->getBaseSpeed(VelbinStack::eSpeedBoost));
    ASSERT_GT(boostSpeed, 0.1f);
    for (const auto& c : cases) {
        clearStacks();
        p->mType = c.type; // the lid's kind, read as the rules read it
        stackOver(0, 0, c.secondsAway * boostSpeed, c.playCorrectly);
        if (c.type == VelbinPlatform::eClamshell) {
            p->mClamState = c.lidState;
            p->mClamClosed = false;
            p->mClamTime = p->mClamShellOpenDur - c.openLeft;
            EXPECT_NEAR(p->getClamshellRemainingTimeOpen(), c.openLeft, 1e-4f);
        } else if (c.type == VelbinPlatform::eFlipping) {
            p->mFlipping = c.lidState == 1;
            p->mFlipTime = p->mFlipIdleDur - c.openLeft;
        }
        const std::vector<VelbinEvent> boosts = run(1, 0.1f, {23});
        EXPECT_EQ(boosts.size(), c.boost ? 1u : 0u) << c.type << " " << c.lidState << " " << c.openLeft;
        if (!boosts.empty()) {
            EXPECT_EQ(boosts[0].fieldCount, 1);
            EXPECT_FLOAT_EQ(mAI->mBoost.mTimer, 0.0f);
        }
    }
}

TEST_F(AITowerControllerTest, APickupStillWithinReachHoldsTheBoostBackForTheCarefulSkills) {
    playOn();
    VelbinPlatform* p = platform(1);
    p->mPickupActive = true;
    p->mPickupSlot = PlatformSlot(3);
    for (const int skill : {2, 3}) {
        mAI->setSkill(AI::ESkill(skill));
        stackOver(1, 1, p->getPickupAirspaceY(), true);
        EXPECT_TRUE(mAI->mBoost.pickupAvailable());
        EXPECT_EQ(run(1, 1.0f, {23}).size(), skill == 2 ? 0u : 1u) << skill;
        clearStacks();
    }
    p->mPickupActive = false;
}

TEST_F(AITowerControllerTest, TheEventsAreTheTowersLocalPlayersSoItsDropRequestsCount) {
    playOn();
    mAI->setSkill(AI::eSkill5);
    for (const int player : {0, 2}) {
        mTower->setLocalPlayerIndex(player);
        platform(1)->mNotchAspect.mCurNotch = 0;
        stackOver(1, 3, 10.0f, true);
        CTowerEventLog log;
        mAI->update(0.1f);
        int turns = 0;
        int boosts = 0;
        for (const VelbinEvent& ev : log.mEvents) {
            if (ev.type == eVelbinEventTurnPlatformByNotches && ev.p1 == 2) {
                ++turns;
                EXPECT_EQ(ev.player, player);
            }
            if (ev.type == eVelbinEventDropRequest) {
                ++boosts;
                EXPECT_EQ(ev.player, player);
            }
        }
        EXPECT_EQ(turns, 1) << player;
        EXPECT_EQ(boosts, 1) << player;
        EXPECT_EQ(log.count(eVelbinEventPlatformDropRequest), 1) << "the tower took player " << player << "'s boost";
        clearStacks();
    }
}

} // namespace
