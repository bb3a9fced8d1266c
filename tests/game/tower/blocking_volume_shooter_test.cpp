// Blocking-volume shooters: hammer lives (0, 3, immune) and two hammers in one frame, aiming at a
// platform with and without a landed stack, the turn at its rate with the fire on the update after
// it ends, a misfire beside the platform, and a destroyed shooter's volume hidden but still flying.
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/media/anim/skeletal_system.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/tower/velbin_blocking_volume_shooter.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/crowd_model_writer.h"
#include "tests/support/placed_actor_fixture.h"
#include "tests/support/temp_disc.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr float kBvsDt = 0.125f;

class BlockingVolumeShooterTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        VelbinBlockingVolume::initClass(&gActorClassRegistry);
        VelbinBlockingVolumeShooter::initClass(&gActorClassRegistry);
    }
    void TearDown() override {
        if (mGame->getFirstActor()) {
            mGame->unloadLevel();
        }
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
        CTowerPlayFixture::TearDown();
    }
    // A tower (chute, standard, terminal), the shooter's default model on the disc, and a shooter
    // at (0, 10, -30) holding a 2-foot volume, both set up and the tower found.
    VelbinBlockingVolumeShooter* shooterLevel(int lives = 0, float rate = 90.0f, float speed = 20.0f) {
        if (!playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal})) {
            return nullptr;
        }
        mTower->mThrownHammerRadius = 0.5f;
        SCrowdModelDesc plant;
        plant.bones = 3;
        plant.parts = 2;
        plant.animations = 1;
        plant.modelName = "props/plant_ficus";
        plant.prefix = "ficus";
        for (const auto& f : writeCrowdModelFiles(plant)) {
            mLevel->disc().add(f.first, f.second);
        }
        mLevel->disc().mount();
        mVolume = static_cast<VelbinBlockingVolume*>(placeActorByClassName("VelbinBlockingVolume", "ShotBox"));
        auto* s =
            static_cast<VelbinBlockingVolumeShooter*>(placeActorByClassName("VelbinBlockingVolumeShooter", "Shooter"));
        if (!mVolume || !s) {
            return nullptr;
        }
        mVolume->mSize = CVector(2.0f, 2.0f, 2.0f);
        s->pos = CVector(0.0f, 10.0f, -30.0f);
        s->mBlockerHandle = CEntityHandle<CActor>(mVolume);
        s->mHammerableLifeCounter = lives;
        s->mRotationRate = rate;
        s->mAmmoSpeed = speed;
        String error;
        CStrList warnings;
        EXPECT_TRUE(mVolume->setup(error, warnings)) << static_cast<const char*>(error);
        EXPECT_TRUE(s->setup(error, warnings)) << static_cast<const char*>(error);
        EXPECT_EQ(s->mVolume, mVolume);
        EXPECT_STREQ(s->mDFModel.getModelName(), "props\\plant_ficus.dfm");
        s->process(kBvsDt); // finds the tower
        EXPECT_EQ(s->mTower, mTower);
        return s;
    }
    void hammerAt(const CVector& at) {
        VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
        h = VelbinTower::ThrowingHammer();
        h.mPos = at;
    }
    VelbinBlockingVolume* mVolume = nullptr;
};

TEST_F(BlockingVolumeShooterTest, HammerLivesDecideWhenTheShooterIsDestroyed) {
    const struct {
        int lives;
        int hitsToDestroy; // 0: never
    } cases[] = {{0, 1}, {3, 3}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lives);
        VelbinBlockingVolumeShooter* s = shooterLevel(c.lives);
        ASSERT_NE(s, nullptr);
        for (int hit = 1; hit <= 4; ++hit) {
            hammerAt(s->pos);
            s->process(kBvsDt);
            const bool destroyedNow = c.hitsToDestroy != 0 && hit >= c.hitsToDestroy;
            // A destroyed shooter no longer tests hammers; an immune one never does.
            const bool tested = c.hitsToDestroy != 0 && hit <= c.hitsToDestroy;
            EXPECT_EQ(mTower->mThrownHammers[0].mDestroyed, tested) << "hit " << hit;
            EXPECT_EQ(s->mEnabled, !destroyedNow) << "hit " << hit;
            EXPECT_EQ(mVolume->mEnabled, !destroyedNow) << "hit " << hit;
            mTower->mThrownHammers.n(0);
        }
        EXPECT_EQ(s->mHammerableLifeCounter, -1);
    }
}

TEST_F(BlockingVolumeShooterTest, TwoHammersInOneFrameBothBreak) {
    VelbinBlockingVolumeShooter* s = shooterLevel(0);
    ASSERT_NE(s, nullptr);
    hammerAt(s->pos);
    hammerAt(s->pos + CVector(0.1f, 0.0f, 0.0f));
    hammerAt(s->pos + CVector(300.0f, 0.0f, 0.0f));
    s->process(kBvsDt);
    EXPECT_TRUE(mTower->mThrownHammers[0].mDestroyed);
    EXPECT_TRUE(mTower->mThrownHammers[1].mDestroyed);
    EXPECT_FALSE(mTower->mThrownHammers[2].mDestroyed);
    EXPECT_FALSE(s->mEnabled);
    EXPECT_EQ(s->mHammerableLifeCounter, -1);
    mTower->mThrownHammers.n(0);
}

TEST_F(BlockingVolumeShooterTest, FiringAtAPlatformNeedsALandedStack) {
    VelbinBlockingVolumeShooter* s = shooterLevel(-1);
    ASSERT_NE(s, nullptr);
    s->fireAtPlatform(platform(1));
    EXPECT_FALSE(s->mAiming);
    EXPECT_EQ(s->mTurnLeft, 0.0f);
    s->process(kBvsDt);
    s->process(kBvsDt);
    EXPECT_FALSE(s->mFired);

    landedStack(1, 0, 0, 2);
    const int tall = landedStack(1, 2, 2, 5);
    s->fireAtPlatform(platform(1));
    EXPECT_TRUE(s->mAiming);
    CVector want = mTower->mStackMgr.getMiddleOfStack(tall) - s->pos;
    want.normalize();
    EXPECT_NEAR(s->mFireDir.dotProduct(want), 1.0f, 1e-5f);
}

TEST_F(BlockingVolumeShooterTest, TurnsAtItsRateAndFiresOnTheUpdateAfterTheTurn) {
    VelbinBlockingVolumeShooter* s = shooterLevel(-1, 90.0f, 20.0f);
    ASSERT_NE(s, nullptr);
    // 45 degrees from the line from the barrel back to the shooter.
    CVector a = s->pos - s->barrelPoint();
    a.normalize();
    CVector side = a.crossProduct(CVector(0.0f, 1.0f, 0.0f));
    side.normalize();
    CVector target = a + side;
    target.normalize();
    s->fireInDirection(target);
    EXPECT_NEAR(s->mTurnLeft, 45.0f, 1e-3f);
    float turned = 0.0f;
    int updates = 0;
    while (s->mTurnLeft > 0.0f && updates < 20) {
        EXPECT_FALSE(s->mFired);
        s->process(kBvsDt);
        turned += kBvsDt;
        ++updates;
    }
    EXPECT_GE(turned, 0.5f - 1e-4f) << updates;
    EXPECT_LE(turned, 0.5f + kBvsDt);
    // Turned towards the target about the axis of the two (the step's axis keeps the length of
    // their cross product, so the turn falls short of the whole 45 degrees), the volume still
    // held at the barrel.
    CVector now = s->pos - s->barrelPoint();
    now.normalize();
    EXPECT_GT(now.dotProduct(target), 0.95f);
    EXPECT_LT(now.dotProduct(target), 0.999f);
    EXPECT_NEAR(now.y, a.y, 1e-4f);
    const CVector barrel = s->barrelPoint();
    EXPECT_NEAR((mVolume->pos - barrel).length(), 0.0f, 1e-4f);
    EXPECT_FALSE(s->mFired);
    EXPECT_TRUE(s->mAiming);
    s->process(kBvsDt);
    EXPECT_TRUE(s->mFired);
    EXPECT_FALSE(s->mAiming);
    const CVector held = mVolume->pos;
    s->process(kBvsDt);
    const CVector moved = mVolume->pos - held;
    EXPECT_NEAR(moved.x, target.x * 20.0f * kBvsDt, 1e-4f);
    EXPECT_NEAR(moved.y, target.y * 20.0f * kBvsDt, 1e-4f);
    EXPECT_NEAR(moved.z, target.z * 20.0f * kBvsDt, 1e-4f);
}

TEST_F(BlockingVolumeShooterTest, AMisfirePassesBesideThePlatform) {
    VelbinBlockingVolumeShooter* s = shooterLevel(-1);
    ASSERT_NE(s, nullptr);
    const VelbinPlatform* p = platform(1);
    const CVector c = p->pos - p->getCurUp() * 0.55f;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        gRandomNumber = seed;
        s->misFireAtPlatform(platform(1));
        const CVector barrel = s->barrelPoint();
        // The line from the barrel misses c by the foot of the right triangle with legs |c - B|
        // and 6.65.
        const float leg = (c - barrel).length();
        const float want = 6.65f * leg / std::sqrt(leg * leg + 6.65f * 6.65f);
        const CVector toC = c - barrel;
        const float along = toC.dotProduct(s->mFireDir);
        const float miss = (toC - s->mFireDir * along).length();
        EXPECT_NEAR(miss, want, 1e-3f) << seed;
    }
}

TEST_F(BlockingVolumeShooterTest, ADestroyedShootersVolumeHidesButKeepsFlying) {
    VelbinBlockingVolumeShooter* s = shooterLevel(0, 90.0f, 30.0f);
    ASSERT_NE(s, nullptr);
    CVector dir = s->pos - s->barrelPoint(); // straight ahead of the turn: fires at once
    s->fireInDirection(dir);
    s->process(kBvsDt);
    ASSERT_TRUE(s->mFired);
    hammerAt(s->pos);
    s->process(kBvsDt);
    ASSERT_FALSE(s->mEnabled);
    EXPECT_FALSE(mVolume->mEnabled);
    const CVector before = mVolume->pos;
    s->process(kBvsDt);
    EXPECT_NEAR((mVolume->pos - before).length(), 30.0f * kBvsDt, 1e-4f);
    // The hidden volume no longer updates its columns.
    mVolume->mOwnerPlatform = 7;
    mVolume->process(kBvsDt);
    EXPECT_EQ(mVolume->mOwnerPlatform, 7);
    mTower->mThrownHammers.n(0);
}

} // namespace
