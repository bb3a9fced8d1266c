// The tower's side of the stacks on written levels: fall speeds by mode, attack and platform,
// the riders of the anvil and feather attacks, the butterflies' flights, and the chute choosing
// kinds from the landed counts.
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/tower/velbin_chute.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Sets up stacks and tower fields by hand on small written towers, calls one tower or chute method
// directly and checks the fields it leaves. No whole frames are run, so a stack stays where it was
// put while speeds, riders or butterflies are worked out. The cases of a test share one tower, so
// attack, current platform and stacks are put back by hand between them. Where the early build
// differs, the expected value is picked by isEarlyRevision().
class TowerStacksTest : public CTowerPlayFixture {};

constexpr int kChuteS = eTowerPlatChute;
constexpr int kStdS = eTowerPlatStandard;
constexpr int kTermS = eTowerPlatTerminal;

TEST_F(TowerStacksTest, SpeedsFollowModeAttackAndTheCurrentPlatform) {
    playTypes({kChuteS, kStdS, kTermS});
    // The four factors are chosen so that a wrong one shows in the product: normal gives -0.5 * 2
    // = -1, boost gives -0.5 * 4 * 3 = -6. A boosted anvil is then -6.6 at release and -3.6 in the
    // early build.
    mTower->mStage.mFallSpeed = -0.5f;
    mTower->mStage.mBoostMultiplier = 3.0f;
    platform(1)->mFallMult = 2.0f;
    platform(1)->mFallBoostMult = 4.0f;
    const float f = -0.5f;
    const struct {
        const char* what;
        int attack;
        int mode;
        // Platforms are 0 to 2, so 7 and -1 name none on either side of the range. The platform's
        // factors then drop out: boost gives -0.5 * 3 = -1.5.
        int current;
        float speed; // at release and in the early build, whose anvil is 0.6 of the boosted speed
        float earlySpeed;
    } cases[] = {
        {"normal", VelbinTower::eAttackNone, VelbinStack::eSpeedNormal, 1, f * 2.0f, f * 2.0f},
        {"boost", VelbinTower::eAttackNone, VelbinStack::eSpeedBoost, 1, f * 4.0f * 3.0f, f * 4.0f * 3.0f},
        {"anvil, normal", VelbinTower::eAttackAnvil, VelbinStack::eSpeedNormal, 1, 1.4f * f * 2.0f,
         0.6f * f * 2.0f * 3.0f},
        {"anvil, boost", VelbinTower::eAttackAnvil, VelbinStack::eSpeedBoost, 1, 1.1f * f * 4.0f * 3.0f,
         0.6f * f * 4.0f * 3.0f},
        {"feather, normal", VelbinTower::eAttackFeather, VelbinStack::eSpeedNormal, 1, 0.6f * f * 2.0f,
         0.6f * f * 2.0f},
        {"feather, boost: no boost", VelbinTower::eAttackFeather, VelbinStack::eSpeedBoost, 1, 0.6f * f * 4.0f,
         0.6f * f * 4.0f},
        {"rising", VelbinTower::eAttackAnvil, VelbinStack::eSpeedRising, 1, -f, -f},
        {"rising, boost", VelbinTower::eAttackFeather, VelbinStack::eSpeedRisingBoost, 1, -f * 3.0f, -f * 3.0f},
        {"landed", VelbinTower::eAttackNone, VelbinStack::eSpeedLanded, 1, 0.0f, 0.0f},
        {"no current platform", VelbinTower::eAttackNone, VelbinStack::eSpeedBoost, 7, f * 3.0f, f * 3.0f},
        {"no current platform, anvil", VelbinTower::eAttackAnvil, VelbinStack::eSpeedNormal, -1, 1.4f * f,
         0.6f * f * 3.0f},
    };
    const bool early = isEarlyRevision();
    for (const auto& c : cases) {
        const float speed = early ? c.earlySpeed : c.speed;
        mTower->mCurAttack = c.attack;
        mTower->mCurPlatformIdx = c.current;
        EXPECT_FLOAT_EQ(mTower->getBaseSpeed(c.mode), speed) << c.what;
        const int s = fallingStack(1, 0, 0, 1, 5.0f, c.mode);
        // The stack is put on platform 1 in each case, yet its speed must equal the base speed
        // even when the current index is 7 or -1. Its speed follows the platform in play, not the
        // one it falls towards.
        EXPECT_FLOAT_EQ(mTower->getStackSpeed(s), speed) << c.what;
        stack(s).reset(0);
        // The airspace keeps its own entries, so the stack's has to go along with the stack before
        // the next case adds another.
        platform(1)->mAirspaces[0].removeAllOfType(VelbinAirspace::eAirspaceStack);
    }
    // With a boost below 1/0.6 the early build's anvil slows a stack down.
    mTower->mStage.mBoostMultiplier = 1.5f;
    mTower->mCurPlatformIdx = 1;
    mTower->mCurAttack = VelbinTower::eAttackNone;
    const float plain = mTower->getBaseSpeed(VelbinStack::eSpeedNormal);
    mTower->mCurAttack = VelbinTower::eAttackAnvil;
    // Normal speed is 0.5 * 2 = 1.0 in size. The early anvil makes it 0.6 * 1.0 * 1.5 = 0.9, the
    // release's 1.4, so "slower" is true just for the early build.
    EXPECT_EQ(std::fabs(mTower->getBaseSpeed(VelbinStack::eSpeedNormal)) < std::fabs(plain), early);
    mTower->mCurAttack = VelbinTower::eAttackNone;
}

TEST_F(TowerStacksTest, AttacksGiveRidersToTheLowestStacksOfTheChuteAndThePlatformInPlay) {
    playTypes({kChuteS, kStdS, kStdS, kTermS});
    const int chuteLow = fallingStack(0, 1, 1, 1, 4.0f);
    // Same slot and kind as the lower stack, so height alone decides which of the two gets the
    // rider.
    const int chuteHigh = fallingStack(0, 1, 1, 1, 6.0f);
    const int current = fallingStack(1, 2, 2, 1, 5.0f);
    const int other = fallingStack(2, 2, 2, 1, 5.0f);
    for (int i = 0; i < 3; ++i) {
        platform(i)->scanForClosestStacks();
    }
    mTower->setStacksThatNeedRidersToHaveRiders();
    EXPECT_EQ(stack(chuteLow).mRider, VelbinStack::eRiderNone) << "no attack, no rider";
    const struct {
        int attack;
        int rider;
    } cases[] = {{VelbinTower::eAttackAnvil, VelbinStack::eRiderAnvil},
                 {VelbinTower::eAttackFeather, VelbinStack::eRiderFeather}};
    // The riders aren't cleared between the cases: the second pass also shows that a feather
    // replaces the anvil already there.
    for (const auto& c : cases) {
        mTower->mCurAttack = c.attack;
        mTower->setStacksThatNeedRidersToHaveRiders();
        for (int s : {chuteLow, current}) {
            EXPECT_EQ(stack(s).mRider, c.rider) << s;
            EXPECT_EQ(stack(s).mRiderPoofFrames, 4) << s;
        }
        EXPECT_EQ(stack(chuteHigh).mRider, VelbinStack::eRiderNone);
        EXPECT_EQ(stack(other).mRider, VelbinStack::eRiderNone);
    }
    mTower->mCurAttack = VelbinTower::eAttackNone;
}

TEST_F(TowerStacksTest, ButterfliesFlyToTheirStackCarryItAndParkAfterTheFlightBack) {
    playTypes({kChuteS, eTowerPlatTrampolineStop, kStdS, eTowerPlatTrampolineStart, kTermS});
    const float flight = mTower->mStage.mButterflyFlightTime;
    ASSERT_GT(flight, 0.0f);
    const int s = fallingStack(2, 1, 1, 2, 3.0f, VelbinStack::eSpeedRising);
    EXPECT_EQ(mTower->whichButterflyHasThisStack(s), 5) << "held by none";
    VelbinTower::Butterfly& b = mTower->mButterflies[1];
    b.mStack = s;
    // The stack index is set but the state is still parked, so the answer stays 5, the value for
    // no holder. A holder needs both.
    EXPECT_EQ(mTower->whichButterflyHasThisStack(s), 5) << "a parked butterfly holds nothing";
    b.mState = VelbinTower::Butterfly::eFlyingToStack;
    b.mPlatform = 2;
    b.mTimer = 0.0f;
    EXPECT_EQ(mTower->whichButterflyHasThisStack(s), 1);

    const CVector spawn = platform(2)->getButterflySpawnPos(RadialPos(1));
    // The stack is not moved in this test, so its top can be taken once and serve as the goal
    // throughout.
    const CVector top = stacks().getTopOfStack(s);
    mTower->updateButterflies(0.5f * flight);
    const CVector half = spawn + (top - spawn) * 0.5f;
    EXPECT_NEAR((b.mPosition - half).length(), 0.0f, 1e-3f);
    // Half a flight has passed already, so these updates run to 1.5 and on to 5.5 flight times.
    // The butterfly must stop at the top and not be carried past it.
    for (int i = 0; i < 5; ++i) {
        mTower->updateButterflies(flight);
        EXPECT_EQ(b.mState, VelbinTower::Butterfly::eFlyingToStack) << "it waits at the stack";
        EXPECT_NEAR((b.mPosition - top).length(), 0.0f, 1e-3f);
    }

    // Back from where it let go: parked after one flight time.
    b.mState = VelbinTower::Butterfly::eFlyingBack;
    b.mTimer = 0.0f;
    b.mStack = -1;
    b.mStart = CVector(5.0f, 0.0f, 0.0f);
    mTower->updateButterflies(0.5f * flight);
    EXPECT_EQ(b.mState, VelbinTower::Butterfly::eFlyingBack);
    // 0.5 + 0.6 makes 1.1 flight times, just past the end of the flight back.
    mTower->updateButterflies(0.6f * flight);
    EXPECT_EQ(b.mState, VelbinTower::Butterfly::eParked);
    EXPECT_EQ(b.mPlatform, -1);
    EXPECT_EQ(b.mStack, -1);
    mTower->updateButterflies(0.1f);
    // The timer stands still while parked, so the 0.1 s just passed must not show in it.
    EXPECT_FLOAT_EQ(b.mTimer, 0.0f);
    // Taking 50 times the view direction away from the camera's position gives a point behind it.
    const CVector hidden = mTower->getViewPos() - orient2Delta(mTower->getViewOrient()) * 50.0f;
    EXPECT_NEAR((b.mPosition - hidden).length(), 0.0f, 1e-3f) << "out of sight behind the camera";
}

TEST_F(TowerStacksTest, TheChuteAvoidsTheKindWithTheMostLandedShapes) {
    playTypes({kChuteS, kStdS, kTermS});
    mTower->mBias = true; // balance mode
    const struct {
        // Landed shapes by kind, the index being the kind. Kind 1 leads with 9 in the first case
        // and must never be drawn; in the second no kind leads, so all four must turn up.
        int counts[4];
        bool kindOneDrawn;
    } cases[] = {{{5, 9, 5, 5}, false}, {{5, 5, 5, 5}, true}};
    for (const auto& c : cases) {
        for (int k = 0; k < 4; ++k) {
            landedStack(1, k, k, c.counts[k]);
        }
        // A fixed seed makes the 200 draws the same on every run.
        gRandomNumber = 4242;
        bool drawn[4] = {};
        for (int i = 0; i < 200; ++i) {
            drawn[mTower->mChute.getRandChuteShape()] = true;
        }
        EXPECT_EQ(drawn[1], c.kindOneDrawn);
        EXPECT_TRUE(drawn[0] && drawn[2] && drawn[3]);
        for (int k = 0; k < 4; ++k) {
            stack(platform(1)->mLandedStacks[k]).reset(0);
            // The platform's slot holds a stack index of its own, so it is emptied too before the
            // next case lands new stacks there.
            platform(1)->mLandedStacks[k] = -1;
        }
    }
}

} // namespace
