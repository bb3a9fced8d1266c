// The detachable parts of the sky bosses: their damage smokes by thresholds, which part a shot
// takes, how a dead part breaks away, and the smoke left on the stump; with the tag look-up the
// parts and balloon Pibbets place themselves by.
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "game/skydiving/bosses/sky_boss_parts.h"
#include "game/skydiving/sky_geometry.h"
#include "tests/game/skydiving/sky_boss_fixture.h"
#include "tests/support/sky_boss_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using GameType = VelbinSkydivingGameType;

// Tests parts without a working boss: a host model supplies the tags, a second model is the part,
// and the fixture owns the pose that the parts follow. Parts are added through addPart, then
// damaged by shots through the aspect or directly through mHealth, and moved with update.
class SkyBossPartsTest : public SkyBossTest {
  protected:
    void SetUp() override {
        SkyBossTest::SetUp();
        // A null class gives a game type in play with no boss; the stump smoke test adds one
        // itself.
        mType = start(2, nullptr);
        load(mHost, "CharacterBossZeppelin");
        load(mPartModel, "CharacterBossZeppelinEngineSmall");
        mHost.setAnimation(1, 0.0f, 0.0f, 0);
    }
    void TearDown() override {
        // Parts go first: they use the models released next and own effects, which must end while
        // the effects system, shut down by the base TearDown, is still running.
        mParts.reset();
        mHost.setModelName("");
        mPartModel.setModelName("");
        SkyBossTest::TearDown();
    }
    static void load(CDeformableModelInstance& model, const char* name) {
        model.setModelName(name);
        String error;
        CStrList warnings;
        // Returns void because a fatal gtest assertion needs it; a failure leaves only this
        // function, not the SetUp that called it.
        ASSERT_TRUE(model.cache(error, warnings, true)) << static_cast<const char*>(error);
    }
    // A part on the host's first engine tag with the effects given.
    DetachablePart& addPart(int health, const char* damaged, const char* badly, const char* explosion, const char* hit,
                            const char* tag = "EngineLtSmall") {
        // Created on first use, so a test that resets mParts gets an empty list with its next
        // addPart and no part left from the previous case.
        if (!mParts) {
            mParts = std::make_unique<DetachablePartsAspect>();
            mParts->init(*mType);
        }
        DetachablePart& part = mParts->addPart();
        // The part goes on reading mHostPos and mHostOrient after init: a test that moves the host
        // later expects the part to follow. The fixture's members must therefore outlive mParts.
        EXPECT_TRUE(part.init(*mParts, mPartModel, mHostPos, mHostOrient, tag, mHost, health, nullptr, damaged, badly,
                              explosion, hit));
        return part;
    }
    static bool live(int handle) { return gFlarion->isEffectActive(handle); }

    GameType* mType = nullptr;
    CDeformableModelInstance mHost;
    CDeformableModelInstance mPartModel;
    CVector mHostPos{0.0f, 0.0f, 20.0f};
    CMatrix mHostOrient = kMatrixIdentity;
    std::unique_ptr<DetachablePartsAspect> mParts;
};

TEST_F(SkyBossPartsTest, DamageSmokesStartAtFourFifthsAndTwoFifthsOfHealth) {
    // The hits are those that bring health down to the threshold. From 15, three hits leave 12
    // (four fifths) and nine leave 6 (two fifths); from 50, ten leave 40 and thirty leave 20. With
    // a health of 1 the first hit passes both at once.
    const struct {
        int health;
        int damagedHit;
        int badlyHit;
    } kCases[] = {{15, 3, 9}, {50, 10, 30}, {1, 1, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.health);
        mParts.reset();
        DetachablePart& part = addPart(c.health, "SkyPlaneSmoke", "SkyPlaneSmokeAndFire", nullptr, nullptr);
        const GameType::BulletShape shot = shotAt(mHostPos);
        for (int hit = 1; hit <= c.health; ++hit) {
            ASSERT_TRUE(mParts->didTheBulletDamageAPart(shot, true));
            // The two smokes exclude each other: the first has to end on the hit that starts the
            // second. For a health of 1 this is never true, so only the badly damaged smoke is
            // expected.
            const bool damaged = hit >= c.damagedHit && hit < c.badlyHit;
            EXPECT_EQ(live(part.mDamagedEffect), damaged) << "hit " << hit;
            EXPECT_EQ(live(part.mBadlyDamagedEffect), hit >= c.badlyHit) << "hit " << hit;
            EXPECT_EQ(part.isAlive(), hit < c.health) << "hit " << hit;
        }
        EXPECT_FALSE(mParts->didTheBulletDamageAPart(shot, true)) << "no living part is left to take it";
    }
}

TEST_F(SkyBossPartsTest, AShotPassesThroughADeadPartToTheLivingOneBehindAndScores) {
    // Both parts hang on the same tag and so share one position; the one added first takes the
    // shot while it lives. The update calls below put them on the tag before the shot is aimed.
    DetachablePart& front = addPart(1, nullptr, nullptr, nullptr, "SkyPibbetExplosion");
    DetachablePart& behind = addPart(3, nullptr, nullptr, nullptr, "SkyPibbetExplosion");
    front.update(kBossFrame);
    behind.update(kBossFrame);
    const GameType::BulletShape shot = shotAt(front.getPosition(), 1);
    const int effectsBefore = liveEffects();
    ASSERT_TRUE(mParts->didTheBulletDamageAPart(shot, false));
    EXPECT_FALSE(front.isAlive());
    EXPECT_EQ(int(behind.mHealth), 3);
    // The shot carries slot 1, so the 50 points must reach the second skydiver.
    EXPECT_EQ(mType->mSkydivers[1].mScoring.mScore, 50);
    EXPECT_EQ(liveEffects(), effectsBefore + 1) << "the hit effect at the shot";
    ASSERT_TRUE(mParts->didTheBulletDamageAPart(shot, false));
    EXPECT_EQ(int(behind.mHealth), 2) << "the dead part in front is not tested";
    EXPECT_FALSE(mParts->didTheBulletDamageAPart(shotAt(front.getPosition() + CVector(0, 0, 9)), false))
        << "a shot that touches nothing";
    EXPECT_EQ(int(behind.mHealth), 2);
}

TEST_F(SkyBossPartsTest, ALivingPartFollowsItsTagOnTheTurnedHost) {
    // A quarter turn of the host, so the turned and unturned tag offsets lie clearly apart and the
    // last check can reject a part that ignores the host's orientation.
    mHostOrient = GenMatrix(CEulerAngles(0.0f, 1.5707964f, 0.0f));
    DetachablePart& part = addPart(1, nullptr, nullptr, nullptr, nullptr);
    part.update(kBossFrame);
    const CVector expected = mHostPos + Multiply(kSkyBossEngineTags[0], mHostOrient);
    EXPECT_NEAR((part.getPosition() - expected).length(), 0.0f, 1e-4f);
    EXPECT_GT((part.getPosition() - (mHostPos + kSkyBossEngineTags[0])).length(), 0.5f) << "turned with the host";
}

TEST_F(SkyBossPartsTest, ABalloonDropsAlongItsOwnDownAxis) {
    mHostOrient = GenMatrix(CEulerAngles(0.0f, 0.0f, 0.6f));
    DetachablePart& balloon = addPart(1, nullptr, nullptr, nullptr, nullptr, "balloon");
    balloon.update(kBossFrame);
    // Read while the balloon is still alive and on its tag, since the drop direction is fixed by
    // its orientation at death.
    const CVector up = GetUp(balloon.getOrientation());
    // Taking the last health point starts the break-away at once: the acceleration is checked with
    // no update in between.
    balloon.mHealth.takeDamage();
    const CVector expected = up * -32.0f;
    EXPECT_NEAR((balloon.mMovement.mAcceleration - expected).length(), 0.0f, 1e-4f);
    EXPECT_GT(std::fabs(expected.x), 1.0f) << "not straight down the world's y";
}

// Seeds whose next draw is below one half of 2^31 (2 draws 59559187) or not (1 draws 1103527590).
constexpr unsigned kSeedDrawingBelowHalf = 2u;
constexpr unsigned kSeedDrawingAboveHalf = 1u;

TEST_F(SkyBossPartsTest, ABossPartSpinsOffOrTumblesOffAsTheGeneratorDecides) {
    for (bool spins : {true, false}) {
        SCOPED_TRACE(spins ? "spun off" : "tumbling off");
        mParts.reset();
        DetachablePart& part = addPart(1, nullptr, nullptr, "SkyBigExplosion", nullptr);
        part.update(kBossFrame);
        // Seeded after update and directly before the damage, so the first number drawn in the
        // break-away is the known one and nothing else can use it up.
        gRandomNumber = spins ? kSeedDrawingBelowHalf : kSeedDrawingAboveHalf;
        part.mHealth.takeDamage();
        const FreeformMovementAspect& m = part.mMovement;
        const float degree = 0.0174532924f;
        if (spins) {
            EXPECT_GE(m.mAngularVelocity.bank, 935.0f * degree);
            EXPECT_LT(m.mAngularVelocity.bank, 960.0f * degree);
            // A spun-off part starts at full speed and slows: 940 degrees a second would give a
            // deceleration of 282. A tumbling one starts from rest and gains speed instead.
            EXPECT_FLOAT_EQ(m.mAngularAcceleration.bank, -0.3f * m.mAngularVelocity.bank);
        } else {
            EXPECT_EQ(m.mAngularVelocity.bank, 0.0f);
            EXPECT_GE(m.mAngularAcceleration.bank, 605.0f * degree);
            EXPECT_LT(m.mAngularAcceleration.bank, 630.0f * degree);
        }
    }
}

TEST_F(SkyBossPartsTest, ADeadPartExplodesEveryThirdOfASecondForFiveSecondsThenItsSmokesEnd) {
    DetachablePart& part = addPart(5, "SkyPlaneSmoke", "SkyPlaneSmokeAndFire", "SkyBigExplosion", nullptr);
    const GameType::BulletShape shot = shotAt(mHostPos);
    // Three hits take the health from 5 to 2, exactly two fifths, which starts the badly damaged
    // smoke. Its handle is kept, and the next two hits kill the part.
    for (int i = 0; i < 3; ++i) {
        mParts->didTheBulletDamageAPart(shot, true);
    }
    const int smoke = part.mBadlyDamagedEffect;
    ASSERT_TRUE(live(smoke));
    mParts->didTheBulletDamageAPart(shot, true);
    mParts->didTheBulletDamageAPart(shot, true);
    ASSERT_FALSE(part.isAlive());
    int explosions = 0;
    const float dt = 0.125f; // exact in binary, so the thirds of a second fall on known frames
    // 48 steps of 0.125 make six seconds, one more than the explosions last, so an explosion after
    // the fifth second would raise the total above 16.
    for (int frame = 1; frame <= 48; ++frame) {
        const int before = liveEffects();
        part.update(dt);
        explosions += liveEffects() > before ? 1 : 0;
        // Frame 39 is the last step before five seconds (39 × 0.125 = 4.875), so the smoke has to
        // survive until then.
        if (frame == 39) {
            EXPECT_TRUE(live(smoke)) << "4.875 s after death";
        }
    }
    EXPECT_EQ(explosions, 16) << "in the first 5 s: at 0.375, 0.625, 1.0 ... 4.875 s";
    EXPECT_FALSE(live(smoke)) << "ended once 5 s had passed";
}

TEST_F(SkyBossPartsTest, TheStumpSmokeStartsWithABossAndEndsWithThePart) {
    // Placed but not set up: it only has to fill the game type's mBoss, without which no stump
    // smoke would start.
    VelbinSkyBossBase* boss = static_cast<VelbinSkyBossBase*>(placeActor("VelbinSkyBossAirplane", "Stand-in"));
    mType->mBoss = boss;
    DetachablePart& part = addPart(1, nullptr, nullptr, nullptr, nullptr, "balloon");
    // The host is moved after the part was initialised, away from the boss, so smoke placed by the
    // boss's pose would miss the expected point.
    mHostPos = CVector(3.0f, 4.0f, 5.0f);
    part.update(kBossFrame);
    part.mHealth.takeDamage();
    const int trail = part.mTrailEffect;
    ASSERT_TRUE(live(trail));
    // The effects system has to run a frame before the smoke's position is read, since that is
    // when the effect takes up its place.
    gFlarion->process(kBossFrame, 0);
    const CEffectInstance* smoke = gFlarion->getEffectInstanceFromHandle(trail);
    ASSERT_NE(smoke, nullptr);
    const CVector onHost = mHostPos + kSkyBossBalloonTag;
    EXPECT_NEAR((smoke->mPosition - onHost).length(), 0.0f, 1e-3f)
        << "on the tag of the part's own host, not of the boss at the origin";
    // Destroying the parts must end the smoke as well, because it follows a part that no longer
    // exists.
    mParts.reset();
    EXPECT_FALSE(live(trail));
    gFlarion->process(kBossFrame, 0); // nothing reads the freed part
    mType->mBoss = nullptr;
}

TEST_F(SkyBossPartsTest, TagLookUpFindsThePoseAndFallsBackToTheOrigin) {
    // Filled with values that are neither the tag's pose nor the fallback, so the checks prove
    // that both outputs were written. They are filled again before the failed look-up for the same
    // reason.
    CVector position(9, 9, 9);
    CMatrix orientation = GenMatrix(CEulerAngles(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(GetTagPositionAndOrientation(mHost, "fin", position, orientation));
    EXPECT_NEAR((position - kSkyBossFinTags[0]).length(), 0.0f, 1e-5f);
    EXPECT_TRUE(orientation.isEqualToWithinTolerance(kMatrixIdentity, 1e-5f));
    position = CVector(9, 9, 9);
    orientation = GenMatrix(CEulerAngles(1.0f, 1.0f, 1.0f));
    // A missing tag returns false but still writes the origin and the exact identity, so a caller
    // that ignores the result gets a defined pose.
    EXPECT_FALSE(GetTagPositionAndOrientation(mHost, "NoSuchTag", position, orientation));
    EXPECT_EQ(position.length(), 0.0f);
    EXPECT_TRUE(orientation.isEqualToWithinTolerance(kMatrixIdentity, 0.0f));
    CDeformableModelInstance unloaded;
    EXPECT_FALSE(GetTagPositionAndOrientation(unloaded, "fin", position, orientation)) << "no model, no tags";
}

} // namespace
