// The three sky bosses and the balloon Pibbets: the zeppelin's launches and engine exhausts, the
// crash each boss makes and the spin limit it leaves, the airplane's shared engine model and its
// shot-off engines, the balloon Pibbets' flight, bomb and fall, and the boss rule of the game
// type that tests the players' shots against all of it.
#include "engine/ground/math/random.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "game/core/velbin_events.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "tests/game/skydiving/sky_boss_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/sky_boss_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using GameType = VelbinSkydivingGameType;
using Boss = VelbinSkyBossBase;
using BalloonPibbet = PibbetHoldingBalloons;

// Tests here take the boss that start() placed and drive it by hand: they call process() or
// update() themselves, so a state or a time changes just when the test says so.
class SkyBossesTest : public SkyBossTest {
  protected:
    // Skips the long approach. One frame runs in eFlyingIn, then the boss is moved to its station
    // and switched to eFighting. The move comes after that frame, so anything worked out from the
    // boss's place, such as where its parts are, needs another process() before it is compared.
    void fightAtStation() {
        boss()->setState(Boss::eFlyingIn);
        boss()->process(kBossFrame);
        const CVector station = Boss::StationPoint();
        boss()->setPos(&station, nullptr);
        boss()->setState(Boss::eFighting);
    }
    // Counts the Pibbets in the boss's pool that are not dead. A Pibbet that is falling away still
    // counts, as isDead() turns true only when it goes inactive.
    int flying() const {
        int n = 0;
        for (const BalloonPibbet& p : boss()->mPibbetsHoldingBalloons) {
            n += p.isDead() ? 0 : 1;
        }
        return n;
    }
};

// Fills the pool one launch at a time, then fires once more. The count alone could not show a
// Pibbet being launched afresh in place, so the first one's time in its state is compared as well.
TEST_F(SkyBossesTest, TheZeppelinLaunchesNothingWhileAllTwelveBalloonPibbetsFly) {
    start(2, "VelbinSkyBossZeppelin");
    fightAtStation();
    for (int i = 1; i <= Boss::kBalloonPibbets; ++i) {
        boss()->fireProjectile();
        // Stops at the first launch that fails, because the checks below need a full pool.
        ASSERT_EQ(flying(), i);
    }
    const BalloonPibbet& first = boss()->mPibbetsHoldingBalloons[0];
    EXPECT_EQ(first.mBalloons.getNumParts(), 2);
    EXPECT_EQ(first.mBalloons.getPart(1).mModel, &static_cast<VelbinSkyBossZeppelin*>(boss())->mBalloonModel3);
    // A frame passes before the time is read, so there is a running time for an unwanted relaunch
    // to disturb.
    boss()->process(kBossFrame);
    const float flown = first.mTimeInState;
    boss()->fireProjectile();
    EXPECT_EQ(flying(), Boss::kBalloonPibbets);
    EXPECT_EQ(first.mTimeInState, flown) << "no Pibbet in flight was launched again";
}

TEST_F(SkyBossesTest, TheZeppelinSetsUpWithEachBalloonModelPlayingTheIdleNamedAfterTheModel) {
    // The environment set names its slots by file ("CharacterPibbetSkyBalloon.dfm"); the idle
    // animations are named after the models.
    start(2, "VelbinSkyBossZeppelin");
    // The capture has to exist before the set-up runs, or the line looked for at the end would not
    // be in it.
    CReportCapture log;
    setUpActor(boss()); // as the level's set-up sets up each of its actors
    const VelbinSkyBossZeppelin& zeppelin = *static_cast<VelbinSkyBossZeppelin*>(boss());
    const struct {
        const CDeformableModelInstance* model;
        const char* idle;
    } cases[] = {{&zeppelin.mBalloonPibbetModel, "CharacterPibbetSkyBalloonidle1"},
                 {&zeppelin.mBalloonModel2, "CharacterPibbetSkyBalloon2idle1"},
                 {&zeppelin.mBalloonModel3, "CharacterPibbetSkyBalloon3idle1"}};
    for (const auto& c : cases) {
        const char* playing = c.model->getCurrentAnimationName(0);
        EXPECT_STREQ(playing ? playing : "(none)", c.idle);
    }
    // Its set-up line ends its own line in the log.
    EXPECT_NE(log.text().find("VelbinSkyBossZeppelin0 successfully init'd\n"), std::string::npos) << log.text();
}

// Follows one exhaust handle through the whole life of its engine: lit during the fight, still lit
// on the engine after it is shot off, and ended when the boss is deleted.
TEST_F(SkyBossesTest, AShotOffZeppelinEngineKeepsItsExhaustBurningWhereTheEngineIs) {
    start(2, "VelbinSkyBossZeppelin");
    auto* zeppelin = static_cast<VelbinSkyBossZeppelin*>(boss());
    fightAtStation();
    boss()->process(kBossFrame);
    const int exhaust = zeppelin->mExhaustEffects[0];
    ASSERT_TRUE(gFlarion->isEffectActive(exhaust));
    DetachablePart& engine = boss()->mDetachableParts.getPart(0);
    engine.mHealth = 0;
    // Half a minute is not needed: 30 frames give the loose engine time to leave its mount, so an
    // exhaust left behind at the boss would miss the expected point.
    for (int i = 0; i < 30; ++i) {
        boss()->process(kBossFrame);
    }
    ASSERT_TRUE(gFlarion->isEffectActive(exhaust)) << "still burning";
    // The tag is an offset in the engine's own space. It is turned by the engine's current
    // orientation before the position is added, so the check also holds while the engine tumbles.
    const CVector expected = engine.getPosition() + Multiply(kSkyBossExhaustTag, engine.getOrientation());
    EXPECT_NEAR((gFlarion->getEffectInstanceFromHandle(exhaust)->mPosition - expected).length(), 0.0f, 1e-3f);
    deleteActor(boss());
    // The boss is gone, so the fixture's pointer is cleared before anything can use it again.
    mBoss = nullptr;
    EXPECT_FALSE(gFlarion->isEffectActive(exhaust)) << "the exhausts end with the boss";
}

TEST_F(SkyBossesTest, EachBossLeavesItsSpinLimitAfterItsDefeat) {
    const struct {
        const char* boss;
        float limit;
    } kCases[] = {
        {"VelbinSkyBossZeppelin", 1.5f}, {"VelbinSkyBossAirplane", 0.2617994f}, {"VelbinSkyBossPrince", 0.2617994f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.boss);
        GameType* type = start(2, c.boss);
        // The limit is a static shared by all flights and outlives the boss that set it. Airplane
        // and prince expect the same value, so without this reset the prince would pass on what
        // the airplane left behind.
        FreeformMovementAspect::TerminalRotationalVelocity = 180.0f;
        fightAtStation();
        boss()->setState(Boss::eDefeated);
        EXPECT_FLOAT_EQ(FreeformMovementAspect::TerminalRotationalVelocity, c.limit);
        EXPECT_GT(boss()->mDefeatedMovement.mVelocity.length(), 0.0f) << "the crash flight was prepared";
        // A player knocked off afterwards tumbles no faster than the limit.
        VelbinSkydiver& player = type->mSkydivers[0];
        // The knock-off comes after the defeat, so the tumble starts with the boss's limit already
        // in force.
        player.setState(VelbinSkydiver::eKnockedOff);
        for (int i = 0; i < 60; ++i) {
            player.update(kBossFrame);
        }
        const CEulerAngles& spin = player.mFreeFlight.mAngularVelocity;
        EXPECT_LE(std::fabs(spin.pitch), c.limit + 1e-6f);
        EXPECT_LE(std::fabs(spin.heading), c.limit + 1e-6f);
        EXPECT_LE(std::fabs(spin.bank), c.limit + 1e-6f);
        // Clears the world for the next boss. The first actor is asked for anew after each
        // deletion, so no pointer to a deleted actor is followed; the loop ends when none is left.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
    }
}

// Measures how much of the crash velocity lies along the players' fall. Sideways drift does not
// enter into it, so a boss may also veer off and still pass.
TEST_F(SkyBossesTest, EachDefeatedBossFallsOnDownTheCourseAheadOfThePlayers) {
    const struct {
        const char* boss;
        float speedAlongTheFall; // times the level's fall speed
    } kCases[] = {{"VelbinSkyBossZeppelin", 1.25f}, {"VelbinSkyBossAirplane", 1.0f}, {"VelbinSkyBossPrince", 1.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.boss);
        GameType* type = start(2, c.boss);
        // The players falling down the course, faced down it.
        VelbinSkydiver::mMovementAlongCorePathAspect.mSpeed = type->mVelbinFallSpeed;
        // One frame lets the players take up their place and facing on the path before the
        // direction of the fall is read from the first of them.
        type->process(kBossFrame);
        const CVector fall = GetForward(type->mSkydivers[0].getCurrentMovementAspect().getWorldSpaceOrientation());
        // Y points up, so a forward vector with y below -0.9 is close to straight down. The speed
        // check would mean little if the players faced elsewhere.
        ASSERT_LT(fall.y, -0.9f) << "down the course";
        fightAtStation();
        boss()->setState(Boss::eDefeated);
        // The dot product with the forward vector gives the speed along the fall. With the
        // zeppelin's factor of 1.25, a level fall speed of 20 would call for 25.
        EXPECT_NEAR(boss()->mDefeatedMovement.mVelocity.dotProduct(fall), c.speedAlongTheFall * type->mVelbinFallSpeed,
                    1e-3f);
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
    }
}

// The counterpart of the two tests above: both results of the defeat must be absent, so the crash
// velocity stays zero and the spin limit stays at 180.
TEST_F(SkyBossesTest, WithTheFirstPlayerKnockedOffTheCrashIsNotPrepared) {
    GameType* type = start(2, "VelbinSkyBossPrince");
    fightAtStation();
    // The knock-off has to come before the defeat, since the crash is prepared at the moment the
    // boss enters eDefeated.
    type->mSkydivers[0].setState(VelbinSkydiver::eKnockedOff);
    boss()->setState(Boss::eDefeated);
    EXPECT_EQ(boss()->mDefeatedMovement.mVelocity.length(), 0.0f);
    EXPECT_FLOAT_EQ(FreeformMovementAspect::TerminalRotationalVelocity, 180.0f);
}

// Parts 0 and 1 point at the same model instance, so their places cannot be told from the model.
// Each part must report its own position, which is why both are compared with their own tags.
TEST_F(SkyBossesTest, TheAirplanesSmallEnginesShareOneModelAtTheirTwoTags) {
    start(2, "VelbinSkyBossAirplane");
    auto* airplane = static_cast<VelbinSkyBossAirplane*>(boss());
    fightAtStation();
    boss()->process(kBossFrame);
    const DetachablePart& left = boss()->mDetachableParts.getPart(0);
    const DetachablePart& right = boss()->mDetachableParts.getPart(1);
    EXPECT_EQ(left.mModel, &airplane->mSmallEngineModel);
    EXPECT_EQ(right.mModel, &airplane->mSmallEngineModel);
    EXPECT_EQ(boss()->mDetachableParts.getPart(2).mModel, &airplane->mLargeEngineModel);
    const CMatrix& h = boss()->bodyMatrix;
    // A tag is an offset in the boss's space: the body matrix turns it and the boss's position is
    // added to reach the world point.
    EXPECT_NEAR((left.getPosition() - (boss()->pos + Multiply(kSkyBossEngineTags[0], h))).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((right.getPosition() - (boss()->pos + Multiply(kSkyBossEngineTags[1], h))).length(), 0.0f, 1e-4f);
}

TEST_F(SkyBossesTest, ADeadAirplaneEngineDriftsAndExplodesForFiveSecondsWhileTheNextIsPresented) {
    start(2, "VelbinSkyBossAirplane");
    fightAtStation();
    boss()->process(kBossFrame);
    DetachablePart& engine = boss()->mDetachableParts.getPart(0);
    // Each shot is aimed at where the engine is now. The number of shots equals the engine's
    // health, so the last one must finish it.
    for (int i = 0; i < VelbinSkyBossAirplane::kEngineHealth; ++i) {
        boss()->mDetachableParts.didTheBulletDamageAPart(shotAt(engine.getPosition()), true);
    }
    ASSERT_FALSE(engine.isAlive());
    // The kill itself does not move the presented part on; the boss does that in its next
    // process().
    boss()->process(kBossFrame);
    EXPECT_EQ(boss()->mCurrentPartIndex, 1) << "the frame after";
    const CVector diedAt = engine.getPosition();
    int explosions = 0;
    // Runs well past the five seconds, so that explosions which failed to stop would be seen.
    for (int i = 0; i < 8 * 60; ++i) {
        const int before = liveEffects();
        // Read before the frame is processed. An explosion in the very frame that crosses 5 s is
        // therefore still accepted, and only later ones fail.
        const bool late = engine.mTimeSinceDeath >= 5.0f;
        boss()->process(kBossFrame);
        // A rise in the number of live effects is counted as one explosion. If an old effect ends
        // in the same frame the rise can be hidden, so the count may come out a little low.
        if (liveEffects() > before) {
            EXPECT_FALSE(late) << "exploding after 5 s";
            ++explosions;
        }
    }
    // 5 / 0.3 is about 16.7, so some 16 explosions are due; asking for 15 leaves room for one that
    // was not seen.
    EXPECT_GE(explosions, 15) << "one per 0.3 s for 5 s";
    EXPECT_GT((engine.getPosition() - diedAt).length(), 1.0f) << "drifted off";
}

TEST_F(SkyBossesTest, ABalloonPibbetLeavesFromTheLaunchTagTheGeneratorPicks) {
    start(2, "VelbinSkyBossZeppelin");
    fightAtStation();
    const unsigned seed = 12345u;
    gRandomNumber = seed;
    // Works out the generator's next number beforehand. Seed 12345 gives 1406932606, which leaves
    // 9 when divided by 17, so the tag is 10. Tags run from 1 to 17, hence the added 1.
    const int tag = int((seed * 1103515245u + 12345u) & 0x7fffffffu) % 17 + 1;
    // The seed is set right before the launch, so the launch's first draw is the number worked out
    // above. A draw made earlier in fireProjectile() would change the tag.
    gRandomNumber = seed;
    boss()->fireProjectile();
    const BalloonPibbet& pibbet = boss()->mPibbetsHoldingBalloons[0];
    EXPECT_EQ(pibbet.getState(), BalloonPibbet::eLaunching);
    const CVector expected = boss()->pos + Multiply(SkyBossLaunchTag(tag), boss()->bodyMatrix);
    EXPECT_NEAR((pibbet.getWorldSpacePosition() - expected).length(), 0.0f, 1e-4f) << "PibTop" << tag;
}

TEST_F(SkyBossesTest, ABalloonPibbetThrowsOneBombOnlyWhileHoveringNearTheFirstPlayer) {
    GameType* type = start(2, "VelbinSkyBossZeppelin");
    fightAtStation();
    boss()->fireProjectile();
    BalloonPibbet& pibbet = boss()->mPibbetsHoldingBalloons[0];
    const CVector player = type->mSkydivers[0].getCurrentMovementAspect().getWorldSpacePosition();
    const CVector core = VelbinSkydiver::mMovementAlongCorePathAspect.getWorldSpacePosition();
    const CVector up(0.0f, 1.0f, 0.0f);
    // The first case is near enough but in the wrong state, the second hovers but is too far away,
    // and the third meets both conditions. The distances 17.5 and 18.5 lie on either side of the
    // throwing range.
    const struct {
        BalloonPibbet::EState state;
        float away; // feet from the first player
        int bombs;
    } kCases[] = {{BalloonPibbet::eFlyingToRing, 1.0f, 0},
                  {BalloonPibbet::eHovering, 18.5f, 0},
                  {BalloonPibbet::eHovering, 17.5f, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.away);
        type->mBombs.n(0);
        pibbet.setState(c.state);
        // Allowed again for each case, so that a missing bomb can be put down to state or distance
        // and not to a throw already spent.
        pibbet.mCanThrowBomb = true;
        // The path holds points relative to the core path's position. When that position is added
        // back it cancels out, leaving the Pibbet exactly c.away above the first player.
        const CVector at = player - core + up * c.away;
        pibbet.mPath.init(at, at, up, up, 4.0f, 4.0f); // stays at one point
        pibbet.mPathSpeed = 0.0f;
        pibbet.update(kBossFrame); // a leg of no length: flying to the ring ends here
        EXPECT_EQ(type->mBombs.mCount, c.bombs);
        if (c.bombs) {
            EXPECT_FLOAT_EQ(type->mBombs[0].mFuseTime, 1.3f);
            EXPECT_EQ(type->mBombs[0].mModel, &boss()->mBombModel);
            // A negative distance can never be reached, so nearness does not set this bomb off.
            EXPECT_LT(type->mBombs[0].mDetonationDistance, 0.0f) << "goes off by its fuse";
            pibbet.update(kBossFrame);
            EXPECT_EQ(type->mBombs.mCount, 1) << "one bomb per launch";
        }
    }
}

// No shot is added here: the boss rule itself takes the health of a Pibbet the camera has passed.
TEST_F(SkyBossesTest, ABalloonPibbetBehindTheCameraFallsAwayAndIsFreeFiveSecondsLater) {
    GameType* type = start(2, "VelbinSkyBossZeppelin");
    fightAtStation();
    boss()->fireProjectile();
    BalloonPibbet& pibbet = boss()->mPibbetsHoldingBalloons[0];
    EXPECT_FALSE(pibbet.isDead());
    // The camera 5 ft past the Pibbet, looking on along +z.
    type->mViewPos = pibbet.getWorldSpacePosition() + CVector(0.0f, 0.0f, 5.0f);
    type->mViewOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    type->hitBossWithBullets();
    EXPECT_EQ(int(pibbet.mHealth), 0);
    EXPECT_EQ(pibbet.getState(), BalloonPibbet::eFallingAway);
    for (int i = 0; i < 299; ++i) {
        pibbet.update(kBossFrame);
    }
    EXPECT_EQ(pibbet.getState(), BalloonPibbet::eFallingAway);
    // 299 frames stay just short of five seconds and two more go just past it. Stepping over the
    // 300th frame keeps the result free of rounding in the summed time.
    pibbet.update(kBossFrame * 2.0f);
    EXPECT_EQ(pibbet.getState(), BalloonPibbet::eInactive);
    EXPECT_TRUE(pibbet.isDead());
}

TEST_F(SkyBossesTest, AShotAtAZeppelinsBalloonPibbetTakesABalloonNotThePibbet) {
    GameType* type = start(2, "VelbinSkyBossZeppelin");
    fightAtStation();
    boss()->fireProjectile();
    BalloonPibbet& pibbet = boss()->mPibbetsHoldingBalloons[0];
    pibbet.update(kBossFrame);
    // The camera stands 20 ft back along z and looks along +z, so the Pibbet is in front of it and
    // is not dropped for being behind the view.
    type->mViewPos = pibbet.getWorldSpacePosition() + CVector(0.0f, 0.0f, -20.0f);
    type->mViewOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    GameType::BulletShape& shot = type->mBulletShapes.add();
    shot = shotAt(pibbet.getWorldSpacePosition());
    type->hitBossWithBullets();
    EXPECT_EQ(type->mBulletShapes.mCount, 0) << "used up";
    // The Pibbet was launched with two balloons, and one shot takes just one of them.
    EXPECT_EQ(pibbet.mBalloons.getNumLivingParts(), 1);
    EXPECT_EQ(int(pibbet.mHealth), 1) << "the Pibbet itself unharmed";
}

TEST_F(SkyBossesTest, ABalloonlessPibbetIsShotDownForAKillAndOneTouchingAPlayerHurtsIt) {
    GameType* type = start(2, "VelbinSkyBossZeppelin");
    fightAtStation();
    boss()->fireProjectile();
    BalloonPibbet& pibbet = boss()->mPibbetsHoldingBalloons[0];
    pibbet.update(kBossFrame);
    // Both balloons are emptied directly, so the single shot below has nothing but the Pibbet to
    // hit.
    pibbet.mBalloons.getPart(0).mHealth = 0;
    pibbet.mBalloons.getPart(1).mHealth = 0;
    type->mViewPos = pibbet.getWorldSpacePosition() + CVector(0.0f, 0.0f, -20.0f);
    type->mViewOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    GameType::BulletShape& shot = type->mBulletShapes.add();
    shot = shotAt(pibbet.getWorldSpacePosition());
    type->hitBossWithBullets();
    EXPECT_EQ(type->mBulletShapes.mCount, 0);
    EXPECT_EQ(int(pibbet.mHealth), 0) << "no balloon left to take the shot";
    EXPECT_EQ(pibbet.getState(), BalloonPibbet::eFallingAway);
    EXPECT_EQ(type->mSkydivers[0].mStatistics.getNumberOfPibbetsKilled(), 1) << "the zeppelin's Pibbets count";

    boss()->fireProjectile();
    // The first Pibbet is still falling away and so keeps slot 0; the new launch takes slot 1.
    BalloonPibbet& second = boss()->mPibbetsHoldingBalloons[1];
    VelbinSkydiver& player = type->mSkydivers[0];
    second.mPosition = player.getCurrentMovementAspect().getWorldSpacePosition();
    const int health = player.getHealth();
    // The earlier shot is used up and none was added, so the health lost here can come only from
    // the touch.
    type->hitBossWithBullets();
    EXPECT_EQ(player.getHealth(), health - 1) << "touched by the Pibbet";
}

TEST_F(SkyBossesTest, DestroyingABossWhileADeadPartSmokesLeavesNothingReadingIt) {
    // The zeppelin keeps the smoke's effect cached when it goes, so only the part ends the smoke.
    start(2, "VelbinSkyBossZeppelin");
    fightAtStation();
    boss()->process(kBossFrame);
    DetachablePart& engine = boss()->mDetachableParts.getPart(0);
    engine.mHealth = 0;
    // The handle is copied because the part that holds it is destroyed with the boss, and it is
    // needed afterwards.
    const int trail = engine.mTrailEffect;
    ASSERT_TRUE(gFlarion->isEffectActive(trail));
    boss()->process(kBossFrame);
    gFlarion->process(kBossFrame, 0);
    deleteActor(boss());
    mBoss = nullptr;
    EXPECT_FALSE(gFlarion->isEffectActive(trail));
    gFlarion->process(kBossFrame, 0); // under the sanitizer, a freed boss read here is caught
}

} // namespace

namespace {

// The whole fight on the virtual clock: the airplane flies in as the players reach its ring,
// the first player turns to each presented engine and fires until all four are off, and the
// course ends four seconds after the boss is beaten.
class SkyBossStageTest : public SkyBossTest {
  protected:
    // The first player turned to the whole degree whose shot line passes nearest the point.
    static void aimAt(VelbinSkydiver& player, const CVector& target) {
        MovementAroundRingAspect& place = player.getSkydivingAspect();
        float best = 0.0f;
        float bestMiss = 1e30f;
        for (int degrees = -180; degrees < 180; ++degrees) {
            place.mAngle = float(degrees);
            // All three arguments are zero, so the player does not move on; the call only brings
            // the world place in line with the new angle.
            place.update(0.0f, 0.0f, 0.0f);
            const CVector forward = GetForward(place.getWorldSpaceOrientation());
            const CVector toTarget = target - place.getWorldSpacePosition();
            const float along = toTarget.x * forward.x + toTarget.y * forward.y + toTarget.z * forward.z;
            // Taking away the part of toTarget along the shot leaves the sideways miss. With
            // forward (0, -1, 0) and toTarget (3, -10, 0), along is 10, the rest is (3, 0, 0) and
            // the miss is 3.
            const float miss = (toTarget - forward * along).length();
            if (miss < bestMiss) {
                bestMiss = miss;
                best = float(degrees);
            }
        }
        // The search leaves the player at 179 degrees, so the best angle is put back and the place
        // worked out once more.
        place.mAngle = best;
        place.update(0.0f, 0.0f, 0.0f);
    }
};

TEST_F(SkyBossStageTest, ShootingOffTheAirplanesEnginesEndsTheCourseFourSecondsLater) {
    VelbinSkyRing* first = placeRing(CVector(0.0f, 3000.0f, 0.0f));
    placeRing(CVector(0.0f, 10.0f, 0.0f));
    first->mFlyInBosses = true;
    mEnvironment = std::make_unique<CSkyBossEnvironment>(Velbin::eEnvAboveWater);
    // The boss is placed before the game type is set up, since that set-up is what finds it, as
    // the assertion below confirms.
    mBoss = static_cast<Boss*>(placeActor("VelbinSkyBossAirplane", "VelbinSkyBossAirplane0"));
    GameType* type = placeGameType();
    setUpActor(type);
    ASSERT_EQ(type->mBoss, mBoss);
    setUpActor(mBoss);
    VelbinSkydiver& player = type->mSkydivers[0];
    float clock = 0.0f;
    float defeatedAt = -1.0f;
    // The frame limit makes a fight that never ends fail at the checks below instead of running
    // for ever.
    for (int frame = 0; frame < 120 * 60 && type->getState() != GameType::eCourseCompleted; ++frame) {
        type->process(kBossFrame);
        boss()->process(kBossFrame);
        clock += kBossFrame;
        type->mBombs.n(0); // the players come to no harm: only the fight is timed
        if (boss()->getState() == Boss::eFighting && frame % 6 == 0) {
            // The remainder keeps the index within the four engines even when the presented index
            // has moved past the last one.
            aimAt(player, boss()->mDetachableParts.getPart(boss()->mCurrentPartIndex % 4).getPosition());
            VelbinEvent fire = {eVelbinEventSkyFireShape, type->mPlayerControllers[0], 0, 0, 0, 1};
            gVelbinEvents.triggerEvent(fire, false);
        }
        // The negative start value means not yet beaten, so only the first frame in eDefeated sets
        // the time.
        if (defeatedAt < 0.0f && boss()->getState() == Boss::eDefeated) {
            defeatedAt = clock;
        }
    }
    ASSERT_GT(defeatedAt, 0.0f) << "the engines were shot off";
    EXPECT_EQ(boss()->mDetachableParts.getNumLivingParts(), 0);
    // Four engines at 15 hits of 50 points make 3000. Comparing with 2999 lets exactly 3000 pass.
    EXPECT_GT(player.mScoring.mScore, 4 * 15 * 50 - 1) << "50 a hit";
    ASSERT_EQ(type->getState(), GameType::eCourseCompleted);
    // Both times are read at the end of a frame and the states change on whole frames, so the
    // difference may be off by a frame or two.
    EXPECT_NEAR(clock - defeatedAt, 4.0f, 2.5f * kBossFrame);
}

} // namespace
