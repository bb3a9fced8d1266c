// The sky-diving players and their building blocks: the value templates, the health aspect and
// its callbacks, the shared fall along the core path, the ring place, free flight and its kick,
// and the player's health, invincibility, knock-off, timers and the shared speed.
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/core/velbin_game.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_health.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/sky_values.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/skydiving_fixture.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using GameType = VelbinSkydivingGameType;
using Sound = SkydivingGameTypeAsset::Sound::EName;

// Sets the fields of the sky-diving value types, health, fall, flight and players by hand, runs
// them for a fixed time step and compares the result with hand-worked numbers. The fall along the
// core path, the camera distance and part of the statistics are static members shared by the
// players, so tests write the shared values they depend on before stepping. Course tests mostly
// take a ready straight course from the fixture, while the knock-off tests build one with
// setUpCourse from the mounted sky assets. Player tests that need known hit points go through
// fallingOnGuru, which fixes the difficulty before the fall starts.
class SkydiverTest : public SkydivingTest {
  protected:
    static GameType* course(int rings) { return straightCourse(rings); }
    // The game type set up from the sky assets on a course of `rings` rings.
    GameType* setUpCourse(int rings) {
        mountSkyAssets();
        // Counting down places the highest ring first, so two rings stand at 20 and then 10 ft and
        // the course runs downward in the order of placing. The rings are in the level before the
        // game type is set up.
        for (int i = rings; i >= 1; --i) {
            placeRing(CVector(0.0f, 10.0f * float(i), 0.0f));
        }
        GameType* type = placeGameType();
        setUpActor(type);
        return type;
    }
    // The type's first player, falling anew on Guru (start health taken as it stands) with
    // `hearts` hit points.
    static VelbinSkydiver& fallingOnGuru(GameType* type, int hearts) {
        // Difficulty and start health must be written before setState, because entering eSkydiving
        // is what turns them into hit points. Difficulty 2 passes the start health through
        // unchanged, so hearts is exactly what the player gets.
        gGame->setDifficulty(2);
        type->mVelbinStartHealth = hearts;
        VelbinSkydiver& player = type->mSkydivers[0];
        player.setState(VelbinSkydiver::eSkydiving);
        return player;
    }
};

// The constructor takes the min, the max and then the value: 9 is stored into the range 0 to 4 and
// comes out as 4, so even the first value is clamped.
TEST(SkyValuesTest, RangedValuesClampEveryStore) {
    RangedValue<int> v(0, 4, 9);
    EXPECT_EQ(int(v), 4);
    v = -3;
    EXPECT_EQ(int(v), 0);
    ++v;
    EXPECT_EQ(int(v), 1);
    v = 4;
    ++v;
    EXPECT_EQ(int(v), 4) << "operator++ goes through the clamp";
    v.setMax(2);
    EXPECT_EQ(int(v), 2) << "a new max re-clamps";
    // The new min of 3 lies above the max of 2 set just before, and the min wins: the value goes
    // from 2 to 3 although that is past the max.
    v.setMin(3);
    EXPECT_EQ(int(v), 3) << "at or below min becomes min";
}

TEST(SkyValuesTest, AnimatedValuesEaseWithoutPassingTheTarget) {
    // The arguments are the target, the starting value and the rate. A step blends value * (1 - t)
    // + target * t with t = rate * seconds, so 0.1 s at rate 4 gives t = 0.4 and moves 0 to 0.4.
    AnimatedVariable<float> up(1.0f, 0.0f, 4.0f);
    up.update(0.1f);
    EXPECT_FLOAT_EQ(float(up), 0.4f);
    up.update(1.0f); // t = 4: would overshoot to 2.8
    EXPECT_FLOAT_EQ(float(up), 1.0f);
    AnimatedVariable<float> down(0.0f, 1.0f, 4.0f);
    // Here t is 4 again and the blend would give 1 * (1 - 4) + 0 = -3, so the stop at the target
    // has to work for falling values as well as rising ones.
    down.update(1.0f);
    EXPECT_FLOAT_EQ(float(down), 0.0f);

    // The range comes first, then target 2, value 0.5 and rate 1. With t = 0.5 the blend is 0.25 +
    // 1 = 1.25, which is still short of the target, so it is the range and not the target that
    // stops it at 1.
    RangedAnimatedVariable<float> flash(0.0f, 1.0f, 2.0f, 0.5f, 1.0f);
    flash.update(0.5f);
    EXPECT_FLOAT_EQ(float(flash), 1.0f) << "1.25 clamped to the max";
}

// The calls a health aspect makes, by kind.
struct HealthCalls {
    // The counters are static because died is a plain function that gets no HealthCalls object.
    // They outlive a test, so each health test that counts calls zeroes deaths and damages first;
    // healthSeen is read only after a damage call has written it.
    static int deaths;
    static int damages;
    static int healthSeen;
    static void died(LatchedValue<int>*) { ++deaths; }
    // The argument carries the hit points from before the hit, which lets a test tell the old
    // health from the new one.
    void damaged(HealthAspect& before) {
        ++damages;
        healthSeen = int(before);
    }
};
int HealthCalls::deaths = 0;
int HealthCalls::damages = 0;
int HealthCalls::healthSeen = -1;

TEST(SkyHealthTest, DeathCallsOnceAndTheDeadStayDead) {
    HealthCalls calls;
    HealthCalls::deaths = HealthCalls::damages = 0;
    HealthAspect health(2, CallbackFunc(&HealthCalls::died),
                        HealthAspect::DamageCallback::method<HealthCalls, &HealthCalls::damaged>(&calls));
    // The value of the assignment expression is what the aspect holds afterwards, not what was
    // assigned. That is why assigning 5 to the dead aspect below yields 0.
    EXPECT_EQ(health = 0, 0);
    EXPECT_EQ(HealthCalls::deaths, 1) << "0 assigned to a live aspect";
    EXPECT_EQ(health = 5, 0) << "a dead aspect is not revived";
    EXPECT_EQ(HealthCalls::deaths, 1);
    health.takeDamage();
    EXPECT_EQ(int(health), 0);
    EXPECT_EQ(HealthCalls::deaths, 1) << "damage to a dead aspect calls only the damage callback";
    // A count of one also shows that assigning 0 earlier made no damage call: only takeDamage
    // reports damage, while death is reported whichever way the health reaches 0.
    EXPECT_EQ(HealthCalls::damages, 1);
    EXPECT_EQ(health.mStartingHealth, 2);
}

// Two points take two hits. The first reports 2 and leaves 1 without a death; the second reports
// 1, leaves 0 and makes both the damage call and the death call.
TEST(SkyHealthTest, DamageReportsTheAspectAsItWasAndDiesAtTheLastPoint) {
    HealthCalls calls;
    HealthCalls::deaths = HealthCalls::damages = 0;
    HealthAspect health(2, CallbackFunc(&HealthCalls::died),
                        HealthAspect::DamageCallback::method<HealthCalls, &HealthCalls::damaged>(&calls));
    health.takeDamage();
    EXPECT_EQ(int(health), 1);
    EXPECT_EQ(HealthCalls::healthSeen, 2);
    EXPECT_EQ(HealthCalls::deaths, 0);
    health.takeDamage();
    EXPECT_EQ(int(health), 0);
    EXPECT_EQ(HealthCalls::healthSeen, 1);
    EXPECT_EQ(HealthCalls::deaths, 1);
    HealthAspect plain(1);
    plain.takeDamage(); // the null callbacks do nothing
    EXPECT_EQ(int(plain), 0);
}

// The segments are 10 ft long and update answers whether the step crossed a segment's end. From 9
// ft at 4 ft/s, half a second reaches 11 ft, so ring 1 is entered with 1 ft carried over. The
// world position is taken before the step, 9 ft below the first ring at 30 ft, hence 21.
TEST_F(SkydiverTest, TheFallCrossesIntoTheNextRingAndStaysOnTheLast) {
    GameType* type = course(2);
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    fall.mSpeed = 4.0f;
    fall.mDistance = 9.0f;
    EXPECT_TRUE(fall.update(type, 0.5f));
    EXPECT_EQ(fall.getCurrentSkyRingIndex(), 1);
    EXPECT_FLOAT_EQ(fall.mDistance, 1.0f);
    EXPECT_NEAR(fall.getWorldSpacePosition().y, 21.0f, 1e-3f) << "the point where the step started";
    EXPECT_NEAR(GetForward(fall.getWorldSpaceOrientation()).y, -1.0f, 1e-4f) << "facing down the path";
    EXPECT_FLOAT_EQ(fall.calculateDistanceAlongCorePath(type), 11.0f);

    fall.mDistance = 9.5f;
    // The step reaches 9.5 + 2 = 11.5 ft. A crossing is reported even though there is no next ring
    // to enter, so a true answer alone does not mean that the index changed. The next step ends at
    // 3.5 ft, inside the segment, and reports none.
    EXPECT_TRUE(fall.update(type, 0.5f)) << "past the end of the last segment";
    EXPECT_EQ(fall.getCurrentSkyRingIndex(), 1) << "the index stays";
    EXPECT_FLOAT_EQ(fall.mDistance, 1.5f) << "the length is taken off";
    EXPECT_FALSE(fall.update(type, 0.5f));
}

// Going backwards, a crossing needs a distance strictly below 0. The first step stays at -1 and
// crosses, then is held at 0; the second stays at 0 and does not. With speed -1 a step reaches
// -0.1, so it crosses and is held again each time.
TEST_F(SkydiverTest, FallingBackStopsAtTheFirstRing) {
    GameType* type = course(2);
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    fall.mSpeed = 0.0f;
    fall.mDistance = -1.0f;
    EXPECT_TRUE(fall.update(type, 0.1f)) << "zero speed counts as backwards";
    EXPECT_EQ(fall.mDistance, 0.0f);
    EXPECT_FALSE(fall.update(type, 0.1f)) << "standing still at 0 crosses nothing";
    fall.mSpeed = -1.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(fall.update(type, 0.1f)) << "backwards at ring 0 every step crosses";
        EXPECT_EQ(fall.mDistance, 0.0f);
        EXPECT_EQ(fall.getCurrentSkyRingIndex(), 0);
    }

    fall.mCurrentSkyRingIndex = 1;
    fall.mSpeed = -2.0f;
    fall.mDistance = 0.5f;
    // The step reaches 0.5 - 1 = -0.5 ft. Falling back into the previous ring adds that ring's
    // length of 10, which gives 9.5 ft along ring 0.
    EXPECT_TRUE(fall.update(type, 0.5f));
    EXPECT_EQ(fall.getCurrentSkyRingIndex(), 0);
    EXPECT_FLOAT_EQ(fall.mDistance, 9.5f);
}

TEST_F(SkydiverTest, JumpingToARingStartsItOrEndsItByTheSpeed) {
    GameType* type = course(3);
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    fall.mSpeed = 0.0f;
    // With a speed of 0, which counts as backwards, the jump lands at the far end of the ring,
    // 0.01 ft short of its 10 ft length and so still inside it. A forward speed lands at the
    // ring's start instead, so the speed has to be set before the jump.
    fall.jumpToSkyRing(type, 2);
    EXPECT_EQ(fall.getCurrentSkyRingIndex(), 2);
    EXPECT_FLOAT_EQ(fall.mDistance, 9.99f);
    fall.mSpeed = 3.0f;
    fall.jumpToSkyRing(type, 1);
    EXPECT_EQ(fall.mDistance, 0.0f);
}

TEST_F(SkydiverTest, TheRingPlaceStandsAtWholeDegrees) {
    GameType* type = course(2);
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    fall.mSpeed = 1.0f;
    // A step of no time fills in the path's position and orientation, which the ring places are
    // built on, without moving along the path.
    fall.update(type, 0.0f);
    MovementAroundRingAspect at(&fall);
    MovementAroundRingAspect whole(&fall);
    // The fraction is cut off and not rounded: rounding would put 179.6 at 180 degrees, a visibly
    // different place from 179.
    at.mAngle = 179.6f;
    whole.mAngle = 179.0f;
    at.update(0.1f, 5.0f, 0.0f);
    whole.update(0.1f, 5.0f, 0.0f);
    EXPECT_LT((at.mPosition - whole.mPosition).length(), 1e-5f) << "179.6 degrees stands at 179";
    EXPECT_NEAR(at.calculateOffsetFromCorePath().length(), VelbinSkyRing::kRadius, 1e-4f)
        << "at the ring's radius, whatever radius is passed";
    MovementAroundRingAspect turning(&fall);
    // The last argument is the turning rate in degrees per second, so half a second at 50 turns
    // the angle by 25.
    turning.update(0.5f, 1.0f, 50.0f);
    EXPECT_FLOAT_EQ(turning.mAngle, 25.0f);
}

// Rates and speed are limited after the acceleration is added: pitch would reach 179 + 10 = 189
// and is held at 180, and the fall would reach -34.2 and is held at -32. The position then moves
// by the new, limited velocity, -32 * 0.1 = -3.2, where the old velocity would have given -3.1.
TEST(SkyFreeFlightTest, RatesAndSpeedKeepToTheirTerminalLimits) {
    FreeformMovementAspect flight;
    flight.mAngularVelocity.pitch = 179.0f;
    flight.mAngularAcceleration.pitch = 100.0f;
    flight.mAngularVelocity.bank = -200.0f;
    flight.mAcceleration = CVector(0.0f, -32.0f, 0.0f);
    flight.mVelocity = CVector(0.0f, -31.0f, 0.0f);
    flight.update(0.1f);
    EXPECT_EQ(flight.mAngularVelocity.pitch, 180.0f);
    EXPECT_EQ(flight.mAngularVelocity.bank, -180.0f);
    EXPECT_FLOAT_EQ(flight.mVelocity.y, -32.0f);
    EXPECT_FLOAT_EQ(flight.mPosition.y, -3.2f);
}

// The kick is random, so fixed seeds make the runs repeatable and the checks are on ranges.
// Inverting turns the vertical kick of 5 to 10 downward, but the acceleration stays at -32 either
// way.
TEST_F(SkydiverTest, BounceAwayKicksWithinItsRanges) {
    for (bool invert : {false, true}) {
        for (unsigned seed : {1u, 77u, 123456u}) {
            gRandomNumber = seed;
            FreeformMovementAspect flight;
            BounceAway(flight, invert);
            const float up = invert ? -flight.mVelocity.y : flight.mVelocity.y;
            EXPECT_GE(up, 5.0f);
            EXPECT_LE(up, 10.0f);
            EXPECT_LE(std::fabs(flight.mVelocity.x), 10.0f);
            EXPECT_EQ(flight.mAcceleration.y, -32.0f);
            for (float rate :
                 {flight.mAngularVelocity.pitch, flight.mAngularVelocity.heading, flight.mAngularVelocity.bank}) {
                EXPECT_LE(std::fabs(rate), 20.0f / 3.5f);
            }
        }
    }
}

TEST_F(SkydiverTest, StartingHealthFollowsTheDifficulty) {
    GameType* type = course(2);
    VelbinGame* game = static_cast<VelbinGame*>(gGame);
    const struct {
        int difficulty;
        int start;
        int health;
        int max;
    } cases[] = {{0, 3, 6, 6}, {1, 3, 4, 4}, {2, 3, 3, 3}, {7, 3, 3, 3}, {0, 6, 10, 10}, {2, 0, 0, 0}, {2, -2, 0, -2}};
    // The columns are difficulty, start health, hit points and max. Difficulty 0 turns 3 into 6
    // but 6 into 10 and not 12, difficulty 1 turns 3 into 4, and 2 or 7 leave the start as it is.
    // The same player goes through the whole table, so entering eSkydiving while already in it
    // must take the health afresh.
    for (const auto& c : cases) {
        game->setDifficulty(c.difficulty);
        type->mVelbinStartHealth = c.start;
        type->mSkydivers[0].setState(VelbinSkydiver::eSkydiving);
        EXPECT_EQ(type->mSkydivers[0].getHealth(), c.health) << c.difficulty << " " << c.start;
        EXPECT_EQ(type->mSkydivers[0].getMaxHealth(), c.max) << "a starting health below 0 leaves 0 hit points";
    }
}

TEST_F(SkydiverTest, AHitWithinTheInvincibilityIsIgnored) {
    GameType* type = course(2);
    VelbinSkydiver& player = fallingOnGuru(type, 3);
    CSkySoundSlots sounds({Sound::SkydiveVelbinHurt});
    player.takeDamage();
    EXPECT_EQ(player.getHealth(), 2);
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydiveVelbinHurt), 1);
    EXPECT_EQ(float(player.mDamageFlash), 1.0f);
    EXPECT_GE(player.mCamShaker.mAmount, 0.5f);
    EXPECT_LT(player.mCamShaker.mAmount, 1.0f);
    EXPECT_EQ(gGame->getFadeColor(), 0x46FF0000u);
    // The timer is written directly rather than run up through update, so that nothing else about
    // the player moves on. The limit itself counts as past: 1.69 s still protects, 1.7 s does not.
    player.mSecondsSinceDamaged = 1.69f;
    player.takeDamage();
    EXPECT_EQ(player.getHealth(), 2) << "1.69 s after the last hit";
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydiveVelbinHurt), 1);
    player.mSecondsSinceDamaged = 1.7f;
    player.takeDamage();
    EXPECT_EQ(player.getHealth(), 1) << "1.7 s after it";
}

TEST_F(SkydiverTest, TheLastHitKnocksThePlayerOffAndOutAfterFourSeconds) {
    GameType* type = setUpCourse(2);
    VelbinSkydiver& player = fallingOnGuru(type, 1);
    // The ring place is given a recognisable position before the hit, since the knock-off copies
    // it into the free flight as the tumble's starting point.
    player.getSkydivingAspect().mPosition = CVector(3.0f, 4.0f, 5.0f);
    CSkySoundSlots sounds({Sound::SkydiveVelbinDies, Sound::SkydiveVelbinHurt});
    player.takeDamage();
    EXPECT_EQ(player.getState(), VelbinSkydiver::eKnockedOff);
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydiveVelbinDies), 1);
    EXPECT_TRUE(player.isPlaying(VelbinSkydiver::eAnimHit));
    EXPECT_FALSE(player.isSkydiving());
    EXPECT_EQ(player.mFreeFlight.mPosition, CVector(3.0f, 4.0f, 5.0f)) << "it tumbles from where it was";
    EXPECT_LT(player.mFreeFlight.mVelocity.y, 0.0f) << "kicked downward";
    for (int i = 0; i < 40; ++i) {
        player.update(0.1f);
    }
    EXPECT_EQ(player.getState(), VelbinSkydiver::eKnockedOff) << "4.0 s is not more than 4.0 s";
    player.update(0.1f);
    EXPECT_EQ(player.getState(), VelbinSkydiver::eOut);
}

// Hits go on landing after the last heart (the flak of a bomb gone off catches every player):
// one knocked off keeps tumbling from where it is, and one out stays out.
TEST_F(SkydiverTest, AHitAfterTheKnockOffLeavesThePlayerTumblingOrOut) {
    GameType* type = setUpCourse(2);
    VelbinSkydiver& player = fallingOnGuru(type, 1);
    CSkySoundSlots sounds({Sound::SkydiveVelbinDies});
    player.takeDamage();
    ASSERT_EQ(player.getState(), VelbinSkydiver::eKnockedOff);
    for (int i = 0; i < 20; ++i) {
        player.update(0.1f);
    }
    const CVector tumbling = player.mFreeFlight.mPosition;
    // The later check that the tumble was not put back on the ring proves something only if the
    // two places already differ, so this is required first.
    ASSERT_NE(tumbling, player.getSkydivingAspect().getWorldSpacePosition());
    // Ten seconds is well past the 1.7 s of invincibility, so the hit is not ignored on that
    // ground and the player's state has to deal with it.
    player.mSecondsSinceDamaged = 10.0f;
    player.takeDamage();
    EXPECT_EQ(player.getState(), VelbinSkydiver::eKnockedOff);
    EXPECT_EQ(player.mFreeFlight.mPosition, tumbling) << "not put back on the ring";
    EXPECT_NEAR(player.mSecondsInState, 2.0f, 1e-4f) << "nor knocked off anew";
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydiveVelbinDies), 1);
    // With 2 s already spent, 21 more steps make 4.1 s and pass the limit of 4. Had the second hit
    // restarted the knock-off, the timer would stand at 2.1 s and the player would still be
    // tumbling.
    for (int i = 0; i < 21; ++i) {
        player.update(0.1f);
    }
    ASSERT_EQ(player.getState(), VelbinSkydiver::eOut);
    player.mSecondsSinceDamaged = 10.0f;
    player.takeDamage();
    EXPECT_EQ(player.getState(), VelbinSkydiver::eOut);
    EXPECT_EQ(player.getHealth(), 0);
}

// Speed and miss timer are shared, yet each player's update advances them, so two players move
// them twice in one frame. With t = 4 * 0.05 = 0.2 the speed goes from 10 to 12 after one player
// and to 13.6 after two, and the timer reaches 0.05 and 0.1 s.
TEST_F(SkydiverTest, EachPlayersUpdateEasesTheSharedSpeedAndTheMissTimer) {
    setPlayers({0, 1});
    GameType* type = course(2);
    type->mVelbinFallSpeed = 20.0f;
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    for (int players : {1, 2}) {
        fall.mSpeed = 10.0f;
        VelbinSkydiver::Statistics::mTimeSinceMissedLastShape = 0.0f;
        float expected = 10.0f;
        for (int p = 0; p < players; ++p) {
            type->mSkydivers[p].update(0.05f);
            expected = expected * (1.0f - 4.0f * 0.05f) + 20.0f * 4.0f * 0.05f;
        }
        EXPECT_FLOAT_EQ(fall.mSpeed, expected) << players;
        EXPECT_FLOAT_EQ(VelbinSkydiver::Statistics::mTimeSinceMissedLastShape, 0.05f * float(players));
    }
}

// The reset is called on the second player only, yet the shared streak, misses, camera distance
// and fall all go back. Anything that resets one player in mid-play therefore resets these for the
// others too.
TEST_F(SkydiverTest, ResettingAnyPlayerResetsWhatAllShare) {
    GameType* type = course(2);
    VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow = 7;
    VelbinSkydiver::Statistics::mNumberOfShapesMissed = 2;
    VelbinSkydiver::CamerasDistanceFromVelbin = 3.0f;
    VelbinSkydiver::mMovementAlongCorePathAspect.mDistance = 4.0f;
    VelbinSkydiver& player = type->mSkydivers[1];
    player.mScoring.mScore = 40;
    player.resetVars();
    EXPECT_EQ(VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow, 0u);
    EXPECT_EQ(VelbinSkydiver::Statistics::mNumberOfShapesMissed, 0);
    EXPECT_EQ(VelbinSkydiver::CamerasDistanceFromVelbin.mTarget, 0.8f);
    EXPECT_EQ(VelbinSkydiver::mMovementAlongCorePathAspect.mDistance, 0.0f);
    EXPECT_EQ(player.mScoring.mScore, 0);
    EXPECT_EQ(player.getHealth(), 4);
    // A reset player starts at 60 s since the last hit, far beyond the 1.7 s of invincibility, so
    // its first hit lands at once.
    EXPECT_EQ(player.getSecondsSinceDamaged(), 60.0f);
    EXPECT_EQ(player.mSecondsSinceDamaged.getMax(), FLT_MAX);
    EXPECT_EQ(player.mGameType, nullptr);
}

TEST_F(SkydiverTest, TheCameraEasesTowardTheLargestPush) {
    GameType* type = course(2);
    type->mCameraDistanceFromVelbin = 0.5f;
    type->getSkyRing(0)->mCameraDistanceFromVelbinOffset = 1.0f;
    VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet = 2.0f;
    VelbinSkydiver::CamerasDistanceOffsetDueToPibbetFormation = 0.5f;
    VelbinSkydiver::UpdateCamerasDistanceFromVelbin(*type, 0.1f);
    // Only the largest of the ring's offset and the two pibbet offsets is added to the type's own
    // distance: 0.5 + 2 = 2.5, where adding all three would give 4.
    EXPECT_FLOAT_EQ(VelbinSkydiver::CamerasDistanceFromVelbin.mTarget, 2.5f);
    // The step has t = 4 * 0.1 = 0.4, giving 0.48 + 1 = 1.48. The 0.8 is the distance's reset
    // value, which the test counts on still being in place.
    EXPECT_FLOAT_EQ(VelbinSkydiver::GetCamerasDistanceFromVelbin(), 0.8f * 0.6f + 2.5f * 0.4f);
}

} // namespace
