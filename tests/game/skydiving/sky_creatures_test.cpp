// The creatures of the sky-diving mode: where rocketeers and falling Pibbets are placed on the
// core path, how they fly, fall past the camera and are shot down, and how bombs go off; with
// the ring Pibbets' knock-off, boosters spinning and a chain's distances along its segment.
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/skydiving/sky_creatures.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/skydiving_fixture.h"

#include <gtest/gtest.h>

namespace {

using GameType = VelbinSkydivingGameType;
using Sound = SkydivingGameTypeAsset::Sound::EName;

// Tests put creatures on a straight course and update them by hand. The players' fall along the
// core path is a static shared by all, so a test that depends on it sets its distance and speed
// before calling init().
class SkyCreaturesTest : public SkydivingTest {
  protected:
    static GameType* course(int rings) { return straightCourse(rings); }
};

TEST_F(SkyCreaturesTest, ARocketeerBeyondTheCourseIsPutOnTheLastRing) {
    GameType* type = course(2);
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    // The players are put at the very start of the course, so the rocketeer's place follows from
    // fixed offsets alone.
    fall.mCurrentSkyRingIndex = 0;
    fall.mDistance = 0.0f;
    PibbetRocketeer rocketeer;
    EXPECT_EQ(rocketeer.getState(), PibbetRocketeer::eDead);
    rocketeer.init(type);
    EXPECT_EQ(rocketeer.getState(), PibbetRocketeer::eFlying);
    EXPECT_TRUE(rocketeer.isFlying());
    EXPECT_EQ(rocketeer.mPath.getCurrentSkyRingIndex(), 1);
    // The sum is 110.8 along the path. Taking off the 10 ft of ring 0 leaves 100.8 on ring 1,
    // which has no ring after it, so the distance stays there although it runs beyond the course.
    EXPECT_FLOAT_EQ(rocketeer.mPath.mDistance, 100.8f) << "100 + 0 + 0.8 + 10 less ring 0's 10 ft";
    EXPECT_EQ(rocketeer.mPath.mSpeed, -0.5f);

    rocketeer.update(type, 0.5f);
    EXPECT_FLOAT_EQ(rocketeer.getFlyingAspect().mAngle, 25.0f) << "50 degrees a second";
    // At -0.5 a second, half a second takes 0.25 off the distance: 100.8 becomes 100.55.
    EXPECT_FLOAT_EQ(rocketeer.mPath.mDistance, 100.55f) << "climbing back up the path";
}

TEST_F(SkyCreaturesTest, AShotDownRocketeerTumblesUpAndIsDeadAfterFiveSeconds) {
    GameType* type = course(2);
    // Set up before the shot, so that the sound has a slot to start in and can be counted.
    CSkySoundSlots sounds({Sound::SkydivePibbetKilled});
    PibbetRocketeer rocketeer;
    rocketeer.init(type);
    rocketeer.update(type, 0.1f);
    rocketeer.setState(type, PibbetRocketeer::eShotDown);
    EXPECT_FALSE(rocketeer.isFlying());
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydivePibbetKilled), 1);
    EXPECT_GT(rocketeer.mFreeFlight.mVelocity.y, 0.0f) << "kicked upward";
    for (int i = 0; i < 50; ++i) {
        rocketeer.update(type, 0.1f);
    }
    EXPECT_EQ(rocketeer.getState(), PibbetRocketeer::eShotDown) << "5.0 s is not more than 5.0 s";
    // The 51st step takes the time past the limit, which must be exceeded and not merely reached.
    rocketeer.update(type, 0.1f);
    EXPECT_EQ(rocketeer.getState(), PibbetRocketeer::eDead);
}

TEST_F(SkyCreaturesTest, AFallingPibbetBehindTheFirstRingIsMirroredOntoIt) {
    GameType* type = course(2);
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    fall.mDistance = 2.0f;
    fall.mSpeed = 10.0f;
    PibbetSkydiver faller;
    faller.init(type, 90.0f);
    EXPECT_EQ(faller.getState(), PibbetSkydiver::eFalling);
    EXPECT_EQ(faller.mPath.getCurrentSkyRingIndex(), 0);
    // A place before the first ring has no ring to belong to, so the distance changes its sign and
    // ring 0 is kept.
    EXPECT_FLOAT_EQ(faller.mPath.mDistance, 1.8f) << "2 - 0.8 - 3 gives -1.8";
    EXPECT_FLOAT_EQ(faller.mPath.mSpeed, 12.0f);
    EXPECT_EQ(faller.getSkydivingAspect().mAngle, 90.0f);
}

TEST_F(SkyCreaturesTest, AFallingPibbetSoundsOnceAsItPassesTheCamera) {
    GameType* type = course(2);
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    fall.mDistance = 5.0f;
    fall.mSpeed = 2.0f;
    CSkySoundSlots sounds({Sound::SkydivePibbetFallsPast});
    PibbetSkydiver faller;
    faller.init(type, 0.0f);
    // 5 - 0.8 - 3 = 1.2, still on the camera's side of the players, so the sound is yet to come.
    EXPECT_FLOAT_EQ(faller.mPath.mDistance, 1.2f);
    faller.update(type, 0.1f);
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydivePibbetFallsPast), 0);
    EXPECT_GT(VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet, 3.5f) << "above the players it pushes";
    // Two more seconds carry the Pibbet past the camera and well beyond, so a sound repeated on
    // later updates would show in the count.
    for (int i = 0; i < 20; ++i) {
        faller.update(type, 0.1f);
    }
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydivePibbetFallsPast), 1);
    EXPECT_EQ(VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet, 0.0f) << "below them it does not";

    faller.setState(type, PibbetSkydiver::eShotDown);
    EXPECT_FALSE(faller.isSkydiving());
    EXPECT_LT(faller.mFreeFlight.mVelocity.y, 0.0f) << "kicked downward";
    // 71 steps of 0.1 s come to 7.1 s, longer than the rocketeer's tumble. Only the end state is
    // checked.
    for (int i = 0; i < 71; ++i) {
        faller.update(type, 0.1f);
    }
    EXPECT_EQ(faller.getState(), PibbetSkydiver::eDead);
}

TEST_F(SkyCreaturesTest, ABombGoesOffAtItsFuseOnceAndOnlyWithAFlakEffect) {
    GameType* type = course(2);
    CSkySoundSlots sounds({Sound::SkyBombDetonation});
    Bomb bomb;
    bomb.init(*type);
    EXPECT_EQ(bomb.mFuseTime, 0.7f);
    // The negative distance turns the nearness trigger off, so by default a bomb goes by its fuse
    // alone.
    EXPECT_EQ(bomb.mDetonationDistance, -1.0f);
    EXPECT_EQ(bomb.getModel(), &type->mBombModel) << "without a model of its own";
    bomb.mFlakEffectName = "SkyFlak";
    bomb.mCameraShake = 2.0f;
    Bomb quiet; // the same bomb without a flak effect (a bomb owns its effects and is not copied)
    quiet.init(*type);
    quiet.mCameraShake = 2.0f;
    // Two steps make 0.5 s, short of the 0.7 s fuse; the third brings it to 0.75 s and sets the
    // bomb off.
    for (int i = 0; i < 2; ++i) {
        bomb.update(0.25f);
        quiet.update(0.25f);
    }
    EXPECT_EQ(bomb.getState(), 0);
    bomb.update(0.25f);
    EXPECT_EQ(bomb.getState(), 1) << "the first update after 0.7 s";
    EXPECT_EQ(bomb.mSeconds, 0.0f);
    EXPECT_EQ(type->mSkydivers[0].mCamShaker.mAmount, 2.0f) << "the first player's camera";
    // Ten further steps carry the first bomb well past another 0.7 s, so a second detonation would
    // be heard. The quiet bomb reaches 3 s in all, far beyond its fuse.
    for (int i = 0; i < 10; ++i) {
        bomb.update(0.25f);
        quiet.update(0.25f);
    }
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkyBombDetonation), 1);
    EXPECT_EQ(quiet.getState(), 0) << "no flak, no detonation";
}

TEST_F(SkyCreaturesTest, ABombGoesOffEarlyNearTheFall) {
    GameType* type = course(2);
    Bomb bomb;
    bomb.init(*type);
    bomb.mFlakEffectName = "SkyFlak";
    bomb.mDetonationDistance = 2.0f;
    // The bomb is 1.5 ft from the players' place on the core path, inside its distance of 2. The
    // single step of 0.01 s is far short of the fuse, so nearness alone can set it off.
    bomb.mFlight.mPosition = VelbinSkydiver::mMovementAlongCorePathAspect.getWorldSpacePosition() + CVector(0, 0, 1.5f);
    bomb.update(0.01f);
    EXPECT_EQ(bomb.getState(), 1);
}

TEST_F(SkyCreaturesTest, RingPibbetsAreKnockedOffAndBoostersSpin) {
    GameType* type = course(2);
    VelbinSkyRing& ring = *type->getSkyRing(0);
    CSkySoundSlots sounds({Sound::SkydivePibbetKilled});
    VelbinSkyRing::SkyRingPibbet pibbet;
    EXPECT_EQ(pibbet.getState(), VelbinSkyRing::SkyRingPibbet::eInactive);
    pibbet.init(30.0f, &ring);
    EXPECT_TRUE(pibbet.isAlive());
    // Copied before the knock-off, when the place still comes from the ring; afterwards the Pibbet
    // moves by its own mPosition, which must start from the same point.
    const CVector onRing = pibbet.getPosition();
    pibbet.setState(VelbinSkyRing::SkyRingPibbet::eKnockedOff);
    EXPECT_FALSE(pibbet.isAlive());
    EXPECT_EQ(pibbet.mPosition, onRing) << "it tumbles from its place";
    EXPECT_LT(pibbet.mVelocity.y, 0.0f);
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydivePibbetKilled), 1);

    VelbinSkyRing::SkyBooster booster;
    booster.init(&ring, 0.0f);
    const float heading = booster.mOrientation.heading;
    booster.update(0.5f);
    // Half a second adds 45, so the booster turns by 90 a second, added to the heading without
    // conversion.
    EXPECT_FLOAT_EQ(booster.mOrientation.heading, heading + 45.0f) << "radians, as it is";
}

TEST_F(SkyCreaturesTest, ChainObjectsStandEvenlyBackAlongTheSegment) {
    GameType* type = course(2);
    VelbinSkyRing& ring = *type->getSkyRing(1);
    VelbinSkyRing::Chain<VelbinSkyRing::Shape> chain;
    // Four objects share the segment, so they stand a quarter of it apart.
    chain.finalizeInit(4, 0, Velbin::eShapeStar, type, &ring);
    const VelbinSplineSegment& segment = ring.getCorePathSegment();
    // The distances follow 10 - i * 10 / 4: object 0 is at the far end with 10, object 1 at 7.5
    // and object 3 at 2.5, so none stands at the segment's start.
    EXPECT_FLOAT_EQ(chain.calculateShapeDistanceAlongCorePathRelativeToCurrentRing(0, segment), 10.0f);
    EXPECT_FLOAT_EQ(chain.calculateShapeDistanceAlongCorePathRelativeToCurrentRing(1, segment), 7.5f);
    EXPECT_FLOAT_EQ(chain.calculateShapeDistanceAlongCorePathRelativeToCurrentRing(3, segment), 2.5f);
}

} // namespace
