// Sky rings: their property table, the whole-degree ring offsets, the door's swing, the Pibbets
// and obstacles turning in whole-degree steps, the set-up's caches and clock strings, linking,
// drawing with "Is Invisible", and a deleted ring relinking the course.
#include "engine/actors/actor.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/temp_disc.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using SkyRingTest = SkydivingTest;

// Degrees to radians, for the expected values worked out with std::sin and std::cos: 180 times
// this is pi.
constexpr float kDeg = 0.0174532924f;

// Compares by the distance between the two points rather than component by component. The
// rotations round, so exact equality would be too strict for most places on the ring.
bool near(const CVector& a, const CVector& b, float tolerance = 1e-5f) {
    return (a - b).length() <= tolerance;
}

TEST_F(SkyRingTest, ThePropertyRowsFollowTheActorsInTheLevelFilesOrder) {
    // The order of this list is part of the check: row i of the ring's own properties must carry
    // key i. A property added, dropped or moved in the class needs the same change here.
    const char* const keys[50] = {
        "mStaticPibbetPositions",
        "mStaticPibbetRotationRate",
        "mRocketPibbetPositions",
        "mPibbetSkydiverPositions",
        "mFlysInPibbetFormation",
        "mPibbetFormationAnimatedTags",
        "mPibbetFormationAnimatedModel",
        "mPibbetFormationFlyInSoundFileName",
        "mPibbetFormationPositionalSoundFileName",
        "mPibbetFormationProjectile",
        "mPibbetFormationProjectileEffectFileName",
        "mPibbetFormationDamagingFlakEffectFileName",
        "mPibbetFormationProjectileFuseTime",
        "mPibbetFormationProjectileDetonationDistanceFromCorePath",
        "mPibbetFormationBombCameraShakeAmount",
        "mPibbetFormationFireDelay",
        "mPibbetFormationShootingSoundFileName",
        "mPibbetFormationHurtSoundFileName",
        "mPibbetFormationHealth",
        "mPibbetFormationDestructionSoundFileName",
        "mPibbetFormationDeadEffectFileName",
        "mPibbetFormationDestructionEffectFileName",
        "mPibbetFormationHealthDamagedThreshold",
        "mPibbetFormationDamagedEffectFileName",
        "mPibbetFormationHasTargetingReticule",
        "mFlyInBosses",
        "mSkyRingObstacleExists",
        "mSkyRingObstacleModel",
        "mSkyRingObstaclesAreDestructable",
        "mSkyRingObstacleSpinRate",
        "mSkyRingObstaclePositions",
        "mSkyRingObstaclesOrientsOutward",
        "mLockedShapeDoor.mExists",
        "mLockedShapeDoor.mShapeType",
        "mLockedShapeDoorInitialNumLocks",
        "mSkyBoosterPositions",
        "mShapeChainInitialNumShapes",
        "mShapeChainInitiallySpiralsClockwise",
        "mShapeChainInitialAngleOffset",
        "mShapeChainInitialShapeType",
        "mNumObstacleChains",
        "mObstacleChainInitialNumObstacles",
        "mObstacleChainInitiallySpiralsClockwise",
        "mObstacleChainInitialAngleOffset",
        "mObstacleChainModel",
        "mSplineTolerance",
        "mCameraDistanceFromVelbinOffset",
        "mIsTeleporter",
        "mSkyRingIndexToTeleportTo",
        "mIsInvisible",
    };
    CEntityClassType& ring = VelbinSkyRing::registryEntry;
    // The ring's table begins with the rows it inherits, so its own first row has this index. The
    // count is taken from the base class, which keeps the test right when that class gains a
    // property.
    const int inherited = VelbinActor::registryEntry.numProperties;
    // This has to hold before the loop runs, as the loop indexes all fifty rows.
    ASSERT_EQ(ring.numProperties, inherited + 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_STREQ(ring.getPropertyByIndex(inherited + i)->key, keys[i]) << i;
    }
    // Registering again adds no second copy.
    VelbinSkyRing::initClass(&gActorClassRegistry);
    EXPECT_EQ(ring.numProperties, inherited + 50);

    // The rows reach the members: a door of shape 3 read from text lands in the door.
    VelbinSkyRing* r = placeRing(CVector(0, 0, 0));
    // The dotted key is looked up as one whole name, and its row leads to a member inside the
    // nested door.
    CEntityProperty* shape = ring.findProperty("mLockedShapeDoor.mShapeType");
    ASSERT_NE(shape, nullptr);
    *static_cast<int32_t*>(shape->getAs_void(r)) = 3;
    EXPECT_EQ(r->mLockedShapeDoor.mShapeType, Velbin::eShapeCircle);
    // Comparing addresses shows that the row leads to this very member, with no value written.
    EXPECT_EQ(static_cast<float*>(ring.findProperty("mSplineTolerance")->getAs_void(r)), &r->mSplineTolerance);
}

TEST_F(SkyRingTest, ANewRingHoldsTheDefaults) {
    // The ring is placed but not set up, so these values come from its construction and not from
    // the model caches or the clock strings.
    VelbinSkyRing* r = placeRing(CVector(0, 0, 0));
    EXPECT_EQ(r->mGameType, nullptr);
    EXPECT_EQ(r->mSplineTolerance, 3.8f);
    EXPECT_EQ(r->mStaticPibbetRotationRate, 20.0f);
    EXPECT_EQ(r->mPibbetFormationProjectileFuseTime, 0.75f);
    EXPECT_EQ(r->mPibbetFormationProjectileDetonationDistanceFromCorePath, -1.0f);
    EXPECT_EQ(r->mPibbetFormationFireDelay, 0.2f);
    EXPECT_EQ(r->mPibbetFormationHealth, 1);
    EXPECT_STREQ(r->mSkyRingObstacleModel.getModelName(), "SkyObstacleMine.smf");
    EXPECT_STREQ(r->mObstacleChainModel.getModelName(), "SkyObstacleMine.smf");
    EXPECT_EQ(r->mLockedShapeDoorInitialNumLocks, 1);
    EXPECT_EQ(r->mShapeChainInitiallySpiralsClockwise, 1);
    EXPECT_EQ(r->mShapeChainInitialAngleOffset, 25);
    EXPECT_EQ(r->mShapeChainInitialShapeType, 5);
    EXPECT_EQ(r->mObstacleChainInitialAngleOffset, 25);
    EXPECT_FALSE(r->mLockedShapeDoor.mExists);
    EXPECT_TRUE(r->mLockedShapeDoor.mIsLocked);
    EXPECT_EQ(r->mLockedShapeDoor.mAxis, CVector(0, 0, 1));
    EXPECT_EQ(r->mLockedShapeDoor.mAngle.mRate, 8.0f);
    EXPECT_EQ(r->getVelbinActorType(), 2);
    // The start angle is held to a range and not to a value: a degree from 0 up to but not
    // including 360.
    for (const auto& chain : r->mShapeChains) {
        EXPECT_GE(chain.mStartAngle, 0);
        EXPECT_LT(chain.mStartAngle, 360);
    }
}

TEST_F(SkyRingTest, ThingsOnTheRingStandAtTheOffsetOfTheirWholeDegree) {
    const CMatrix identity = GenMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
    // With an untilted ring, angle a gives (sin a, 0, -cos a): zero degrees points along -z and
    // the angle grows toward +x.
    EXPECT_TRUE(near(VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(identity, 0.0f), CVector(0, 0, -1)));
    EXPECT_TRUE(near(VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(identity, 90.0f), CVector(1, 0, 0)));
    EXPECT_TRUE(near(VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(identity, 180.0f), CVector(0, 0, 1)));
    // 450 is one whole turn plus 90, so the place is that of 90 degrees.
    EXPECT_TRUE(near(VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(identity, 450.0f), CVector(1, 0, 0)));
    // The fraction is dropped, not rounded: 10.999 still stands at 10 degrees.
    for (float a : {10.0f, 10.5f, 10.999f}) {
        EXPECT_TRUE(near(VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(identity, a),
                         CVector(std::sin(10.0f * kDeg), 0.0f, -std::cos(10.0f * kDeg))))
            << a;
    }
    // Dropping the fraction of -10.5 gives -10, where rounding down would give -11.
    EXPECT_TRUE(near(VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(identity, -10.5f),
                     CVector(-std::sin(10.0f * kDeg), 0.0f, -std::cos(10.0f * kDeg))))
        << "toward zero";
    // A ring lying on its side: the offsets turn in its own plane and keep their length.
    const CMatrix tilted = GenMatrix(CEulerAngles(0.5f, 1.0f, 0.25f));
    for (float a : {0.0f, 37.0f, 250.0f}) {
        const CVector d = VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(tilted, a);
        EXPECT_NEAR(d.length(), 1.0f, 1e-5f) << a;
        // The product of two vectors is their dot product. Zero against the ring's up axis means
        // that the offset lies in the ring's plane.
        EXPECT_NEAR(d * GetUp(tilted), 0.0f, 1e-5f) << a;
    }
}

// At 10 degrees a second a Pibbet or obstacle changes place once every 0.1 s.
TEST_F(SkyRingTest, RingPibbetsAndObstaclesTurnInWholeDegreeSteps) {
    // The ring stands away from the origin so that a world position and an offset differ. A Pibbet
    // reports the first, pos plus offset, while an obstacle stores the bare offset.
    VelbinSkyRing* r = placeRing(CVector(5, 0, 0));
    r->mStaticPibbetRotationRate = 10.0f;
    // A Pibbet is given just its start angle and turns at the ring's mStaticPibbetRotationRate; an
    // obstacle is given its own spin rate ahead of its angle.
    r->mSkyRingPibbets.add().init(0.0f, r);
    r->mSkyRingObstacles.add().init(10.0f, 0.0f, r);
    const float dt = 1.0f / 32.0f; // exact steps of 0.3125 degrees
    int pibbetMoves = 0;
    int obstacleMoves = 0;
    CVector pibbetWas = r->mSkyRingPibbets[0].getPosition();
    CVector obstacleWas = r->mSkyRingObstacles[0].mOffset;
    // Thirty-two frames are one second, or 10 degrees. After frame 3 the angle is 0.9375 and
    // nothing has moved; frame 4 brings 1.25 and the first change of place.
    for (int frame = 1; frame <= 32; ++frame) {
        r->process(dt);
        const float angle = 10.0f * dt * float(frame);
        // Exact equality is possible because each step of 0.3125 has an exact binary form. The
        // angle itself grows smoothly; the whole-degree steps appear only when it is turned into a
        // place.
        EXPECT_EQ(r->mSkyRingPibbets[0].mAngle, angle);
        const CVector offset = VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(r->bodyMatrix, angle);
        EXPECT_TRUE(near(r->mSkyRingPibbets[0].getPosition(), r->pos + offset)) << frame;
        EXPECT_TRUE(near(r->mSkyRingObstacles[0].mOffset, offset)) << frame;
        // A comparison adds 1 when the place differs from the last frame's. The tenth change falls
        // in frame 32, where the angle is exactly 10.
        pibbetMoves += !(r->mSkyRingPibbets[0].getPosition() == pibbetWas);
        obstacleMoves += !(r->mSkyRingObstacles[0].mOffset == obstacleWas);
        pibbetWas = r->mSkyRingPibbets[0].getPosition();
        obstacleWas = r->mSkyRingObstacles[0].mOffset;
    }
    EXPECT_EQ(pibbetMoves, 10) << "one place per whole degree in one second";
    EXPECT_EQ(obstacleMoves, 10);
    // A knocked-off Pibbet flies freely from where it was; an inactive one stays.
    const CVector from = r->mSkyRingPibbets[0].getPosition();
    r->mSkyRingPibbets[0].setState(VelbinSkyRing::SkyRingPibbet::eKnockedOff);
    EXPECT_EQ(r->mSkyRingPibbets[0].getPosition(), from);
    // Velocity and acceleration are written after the state change, so whatever the change may set
    // does not affect the sum: half a second at -2 moves the Pibbet by -1 in y.
    r->mSkyRingPibbets[0].mVelocity = CVector(0.0f, -2.0f, 0.0f);
    r->mSkyRingPibbets[0].mAcceleration = CVector(0.0f, 0.0f, 0.0f);
    r->process(0.5f);
    EXPECT_TRUE(near(r->mSkyRingPibbets[0].getPosition(), from + CVector(0.0f, -1.0f, 0.0f)));
    r->mSkyRingPibbets[0].setState(VelbinSkyRing::SkyRingPibbet::eInactive);
    r->process(0.5f);
    EXPECT_TRUE(near(r->mSkyRingPibbets[0].getPosition(), from + CVector(0.0f, -1.0f, 0.0f)));
}

// On the ring a Pibbet trembles: each time its orientation is asked, four draws of the engine's
// generator jitter its angle (the first) and its axis (z, y, x); knocked off, it draws none.
TEST_F(SkyRingTest, ARingPibbetTremblesOnTheRingWithFourDrawsEachTime) {
    // The ring is turned about three axes so that m3, m4 and m5 are all in play, and a mix-up
    // between the axis draws would show.
    VelbinSkyRing* r = placeRing(CVector(5, 0, 0), CEulerAngles(0.5f, 1.0f, 0.25f));
    VelbinSkyRing::SkyRingPibbet& p = r->mSkyRingPibbets.add();
    p.init(30.0f, r);
    const CMatrix& ring = r->bodyMatrix;
    // Spreads one draw over -0.03 to 0.03: a raw 0 gives -0.03, and half of 2147483648 gives 0.
    auto draw = [] { return -0.03f + 0.06f * float(inlineRand()) / 2147483648.0f; };
    std::vector<CMatrix> seen;
    gRandomNumber = 4242u;
    for (int call = 0; call < 2; ++call) {
        const unsigned seed = gRandomNumber;
        // Each draw has its own statement because C++ does not fix the order in which function
        // arguments are evaluated. Written inside the call below, the draws could reach the wrong
        // components.
        const float angle = draw();
        const float z = draw();
        const float y = draw();
        const float x = draw();
        const unsigned after = gRandomNumber;
        CMatrix expected;
        // The base angle is half a turn plus the Pibbet's own 30 degrees, 210 in all, about the
        // ring's up axis with a small shift on each component.
        expected.fromQuatL2P(
            quatRotAxis(kDeg * (180.0f + 30.0f) + angle, CVector(ring.m3 + x, ring.m4 + y, ring.m5 + z)));
        // The generator is put back to where the expected draws began, so getOrientation meets the
        // same four numbers. Afterwards it must stand where those draws left it, which proves the
        // count.
        gRandomNumber = seed;
        const CMatrix m = p.getOrientation();
        EXPECT_EQ(gRandomNumber, after) << "four draws, call " << call;
        EXPECT_TRUE(m.isEqualToWithinTolerance(expected, 1e-6f)) << call;
        seen.push_back(m);
    }
    EXPECT_FALSE(seen[0].isEqualToWithinTolerance(seen[1], 1e-7f)) << "a new tremble at every call";
    p.setState(VelbinSkyRing::SkyRingPibbet::eKnockedOff);
    const unsigned before = gRandomNumber;
    // The returned orientation is not used; the call is made for its effect on the generator,
    // which must be none.
    p.getOrientation();
    EXPECT_EQ(gRandomNumber, before) << "flying free it does not tremble";
}

TEST_F(SkyRingTest, ObstaclesFacingOutwardTurnWithTheirPlace) {
    VelbinSkyRing* r = placeRing(CVector(0, 0, 0));
    r->mSkyRingObstaclesOrientsOutward = true;
    // The arguments are spin rate, start angle and ring: this one turns 90 degrees a second from
    // 0, the next stands still at 90.
    r->mSkyRingObstacles.add().init(90.0f, 0.0f, r);
    r->mSkyRingObstacles.add().init(0.0f, 90.0f, r);
    // A reference, so the later checks see the orientation after the step. It is taken after the
    // second add and last read before the third, so it does not matter whether adding moves the
    // elements.
    const CMatrix& spinning = r->mSkyRingObstacles[0].mOrientation;
    EXPECT_TRUE(near(spinning.getBodyZAxisInInertialSpace(), CVector(0, 0, -1), 1e-5f));
    // One second at 90 degrees a second carries it from -z to +x, and its z axis must point the
    // same way as its offset.
    r->process(1.0f);
    EXPECT_TRUE(near(r->mSkyRingObstacles[0].mOffset, CVector(1, 0, 0)));
    EXPECT_TRUE(near(spinning.getBodyZAxisInInertialSpace(), CVector(1, 0, 0), 1e-5f));
    // Without a spin rate the orientation is left as made.
    EXPECT_TRUE(near(r->mSkyRingObstacles[1].mOrientation.getBodyZAxisInInertialSpace(), CVector(1, 0, 0), 1e-5f));
    // The setting is looked at when an obstacle is made: this third one, also at 90 degrees, keeps
    // the identity orientation.
    r->mSkyRingObstaclesOrientsOutward = false;
    r->mSkyRingObstacles.add().init(0.0f, 90.0f, r);
    EXPECT_TRUE(r->mSkyRingObstacles[2].mOrientation == kMatrixIdentity);
}

TEST_F(SkyRingTest, TheDoorSwingsToItsTargetWithoutOvershooting) {
    VelbinSkyRing* r = placeRing(CVector(0, 0, 0));
    r->mLockedShapeDoor.mExists = true;
    // Assigning to the angle sets the target; reading it gives the current value, which moves
    // toward the target in process.
    r->mLockedShapeDoor.mAngle = 90.0f;
    // Each step covers the share rate times dt of what is left: 8 x 0.05 = 0.4, and 0.4 of 90 is
    // 36.
    r->process(0.05f); // k = 0.4
    EXPECT_FLOAT_EQ(float(r->mLockedShapeDoor.mAngle), 36.0f);
    // 54 degrees are left, 0.4 of them is 21.6, and 36 + 21.6 = 57.6.
    r->process(0.05f);
    EXPECT_FLOAT_EQ(float(r->mLockedShapeDoor.mAngle), 57.6f);
    r->process(1.0f); // k = 8 would fly past: it stops at the target
    EXPECT_EQ(float(r->mLockedShapeDoor.mAngle), 90.0f);
    r->mLockedShapeDoor.mAngle = 0.0f;
    r->process(1.0f);
    EXPECT_EQ(float(r->mLockedShapeDoor.mAngle), 0.0f);
    // A ring without a door leaves the angle alone.
    r->mLockedShapeDoor.mExists = false;
    // The target is 90 again, but the angle still reads 0 after the step because process passes
    // over a door that does not exist.
    r->mLockedShapeDoor.mAngle = 90.0f;
    r->process(0.05f);
    EXPECT_EQ(float(r->mLockedShapeDoor.mAngle), 0.0f);
}

TEST_F(SkyRingTest, SetUpCachesItsModelsAndBuildsObstaclesAndBoostersFromTheirClockStrings) {
    mountSkyAssets();
    VelbinSkyRing* bare = placeRing(CVector(0, 0, 0));
    bare->mSkyRingObstacleExists = true; // but no positions
    setUpActor(bare);
    // The flag by itself builds nothing. The number of obstacles comes from the clock string,
    // which is empty here.
    EXPECT_EQ(bare->mSkyRingObstacles.mCount, 0);
    EXPECT_EQ(bare->mSkyBoosters.mCount, 0);
    // The mask asks for these bits and lets others be set as well.
    EXPECT_EQ(bare->actorFlags & 0x10Bu, 0x10Bu);
    EXPECT_FALSE(bare->restOnActorValid);
    ASSERT_NE(bare->mModel.getModelPtr(), nullptr);
    EXPECT_STREQ(bare->mModel.getModelName(), "SkyRing.smf");
    EXPECT_EQ(bare->getBoundingBox().max.x, bare->mModel.getBoundingBox().max.x);

    // The ring is raised and given a quarter turn, so both its position and its orientation matter
    // to the booster's place below.
    VelbinSkyRing* r = placeRing(CVector(0, 10, 0), CEulerAngles(0.0f, 1.5707964f, 0.0f));
    r->mSkyRingObstacleExists = true;
    // The outer spaces are trimmed by the set-up while the one between the hours stays, as it
    // separates the entries.
    std::strcpy(r->mSkyRingObstaclePositions, "  12 6 ");
    std::strcpy(r->mRocketPibbetPositions, " 3 ");
    std::strcpy(r->mSkyBoosterPositions, "3 9");
    r->mSkyRingObstacleSpinRate = 5.0f;
    r->mNumObstacleChains = 9; // clamped
    setUpActor(r);
    EXPECT_STREQ(r->mSkyRingObstaclePositions, "12 6");
    EXPECT_STREQ(r->mRocketPibbetPositions, "3");
    EXPECT_EQ(r->mNumObstacleChains, 5);
    ASSERT_EQ(r->mSkyRingObstacles.mCount, 2);
    // A clock hour becomes hour x 30 + 180 degrees: 12 gives 540 and 6 gives 360. The stored angle
    // is not reduced to one turn; the place on the ring comes out the same.
    EXPECT_EQ(r->mSkyRingObstacles[0].mAngle, 540.0f);
    EXPECT_EQ(r->mSkyRingObstacles[1].mAngle, 360.0f);
    EXPECT_EQ(r->mSkyRingObstacles[0].mSpinRate, 5.0f);
    ASSERT_EQ(r->mSkyBoosters.mCount, 2);
    // The booster at 3 o'clock is at 3 x 30 + 180 = 270 degrees.
    const CVector offset = VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(r->bodyMatrix, 270.0f);
    EXPECT_TRUE(near(r->mSkyBoosters[0].mWorldPosition, r->pos + r->bodyMatrix.xformB2I(offset)));
    EXPECT_EQ(r->mSkyBoosters[0].mOrientation.heading, r->orient.heading);
    EXPECT_NE(r->mSkyRingObstacleModel.getModelPtr(), nullptr);

    // A model the disc lacks fails the set-up after the other caches were tried.
    VelbinSkyRing* broken = placeRing(CVector(0, 20, 0));
    broken->mSkyRingObstacleExists = true;
    // The missing model is one that is needed only because this ring has obstacles, so the failure
    // comes from their cache and not from the ring's own model.
    broken->mSkyRingObstacleModel.setModelName("missing.smf");
    // One hour in the string stands for one booster, the count checked after the failure.
    std::strcpy(broken->mSkyBoosterPositions, "6");
    String error;
    CStrList warnings;
    EXPECT_FALSE(broken->setupGracefully(error, warnings));
    EXPECT_NE(std::string(static_cast<const char*>(error)), "");
    EXPECT_NE(broken->mModel.getModelPtr(), nullptr) << "the ring model still cached";
    EXPECT_EQ(broken->mSkyBoosters.mCount, 1) << "and the boosters still built";
}

TEST_F(SkyRingTest, LinkingNeedsAGameTypeAndKeepsTheSegmentWithoutOne) {
    VelbinSkyRing* r = placeRing(CVector(0, 0, 0));
    VelbinSkydivingGameType* type = placeGameType();
    const CVector down(0, -1, 0);
    EXPECT_FALSE(r->finalizeInit(nullptr, CVector(0, 10, 0), CVector(0, 0, 0), down, down));
    // A refused link leaves the segment as it was made, with no length.
    EXPECT_EQ(r->getCorePathSegment().getLength(), 0.0f);
    // The two points are 10 ft apart, and the segment's length is that distance although the
    // second tangent points the other way.
    ASSERT_TRUE(r->finalizeInit(type, CVector(0, 10, 0), CVector(0, 0, 0), down, CVector(0, 1, 0)));
    EXPECT_EQ(r->mGameType, type);
    EXPECT_FLOAT_EQ(r->getCorePathSegment().getLength(), 10.0f);
    // A start at y = 50 is passed along with the null game type. A length still at 10 shows that
    // these points were not taken, even though the ring has let go of its game type.
    EXPECT_FALSE(r->finalizeInit(nullptr, CVector(0, 50, 0), CVector(0, 0, 0), down, down));
    EXPECT_EQ(r->mGameType, nullptr);
    EXPECT_FLOAT_EQ(r->getCorePathSegment().getLength(), 10.0f) << "kept";
}

// Drawn from 20 ft ahead of the camera: the callback node, the ring model and two obstacles; an
// invisible ring leaves out only its model.
TEST_F(SkyRingTest, AnInvisibleRingHidesOnlyItsModel) {
    mountSkyAssets();
    CMini3DCameraGuard camera;
    // The ring is placed ahead of the camera because a ring out of view might add fewer nodes than
    // are counted here.
    VelbinSkyRing* r = placeRing(CVector(0, 0, 20));
    r->mSkyRingObstacleExists = true;
    std::strcpy(r->mSkyRingObstaclePositions, "3 9");
    setUpActor(r);
    ASSERT_EQ(r->mSkyRingObstacles.mCount, 2);
    CDisplayList visible;
    r->addToDisplayList(visible);
    // One callback node, one ring model and two obstacles make 4; the invisible ring below loses
    // one and gives 3.
    EXPECT_EQ(visible.numNodes, 4);
    // Depth 0 means that each frame opened on the list while drawing was closed again, with or
    // without the ring's model.
    EXPECT_EQ(visible.instanceDepth, 0);
    r->mIsInvisible = true;
    // A second list is used because the count includes whatever a list already holds.
    CDisplayList invisible;
    r->addToDisplayList(invisible);
    EXPECT_EQ(invisible.numNodes, 3);
    EXPECT_EQ(invisible.instanceDepth, 0);
}

// The ring's node callback draws nothing but leaves the renderer at the ring's own place and
// turn in place of the node's frame, one frame above the base as before.
TEST_F(SkyRingTest, TheRingsCallbackPutsTheRendererAtTheRingInPlaceOfTheNode) {
    CMini3DCameraGuard camera;
    // The ring is off the origin and turned about three axes, so a missing move or turn cannot go
    // unnoticed.
    VelbinSkyRing* r = placeRing(CVector(5, -3, 12), CEulerAngles(0.5f, 1.0f, 0.25f));
    CMini3D::setOrigin(CVector(0, 0, 0));
    const int base = CMini3D::iptr;
    // This frame lies 100 ft away so that stacking the ring's frame on top of it, instead of
    // replacing it, would put the result far off.
    CMini3D::instance(kMatrixIdentity, CVector(100, 0, 0)); // the node's own frame
    // Both arguments are null: all that the callback needs here it gets from the ring.
    r->basicDisplayListCallback(nullptr, nullptr);
    // The depth is still one above the base, so the single instanceRestore that belongs to the
    // node brings it back. A callback that left a frame more or less would upset whatever is drawn
    // afterwards.
    EXPECT_EQ(CMini3D::iptr, base + 1);
    // A point off all three axes with unlike components, so that swapped axes or a transposed
    // matrix give a different result.
    const CVector v(0.5f, -1.0f, 2.0f);
    float world[3];
    transformVectorBy4x4Matrix(world, &v.x, CMini3D::getObjectToWorldMatrix());
    const CVector expected = r->bodyMatrix.xformB2I(v) + r->pos;
    EXPECT_NEAR(world[0], expected.x, 1e-3f);
    EXPECT_NEAR(world[1], expected.y, 1e-3f);
    EXPECT_NEAR(world[2], expected.z, 1e-3f);
    CMini3D::instanceRestore();
    EXPECT_EQ(CMini3D::iptr, base);
}

TEST_F(SkyRingTest, ADeletedRingRelinksTheCourse) {
    VelbinSkydivingGameType* type = placeGameType();
    VelbinSkyRing* top = placeRing(CVector(0, 30, 0));
    VelbinSkyRing* middle = placeRing(CVector(0, 20, 0));
    VelbinSkyRing* bottom = placeRing(CVector(0, 10, 0));
    String error;
    CStrList warnings;
    // The list is built once by hand. The next relink, after the deletion, has to come from the
    // deleted ring, as the test does not ask for it.
    type->rebuildSkyRingList(error, warnings);
    ASSERT_EQ(type->getNumSkyRings(), 3);
    deleteActor(middle);
    ASSERT_EQ(type->getNumSkyRings(), 2);
    EXPECT_EQ(type->getSkyRing(0), top);
    EXPECT_EQ(type->getSkyRing(1), bottom);
    CVector start, tangent;
    // T = 0 is the start of the segment. Before the deletion the middle ring stood between these
    // two.
    bottom->getCorePathSegment().getPosAndTangentFromT(0.0f, start, tangent);
    EXPECT_EQ(start, top->pos) << "the bottom ring's segment now starts at the top ring";
    // The game type gone, the rings forget it and a deletion rebuilds nothing.
    deleteActor(type);
    EXPECT_EQ(top->mGameType, nullptr);
    EXPECT_EQ(bottom->mGameType, nullptr);
    // This ring no longer knows a game type, so its deletion must get by without one.
    deleteActor(bottom);
}

} // namespace
