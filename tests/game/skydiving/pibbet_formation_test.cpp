// The Pibbet formations: how many fly and where, the built-in pattern's timing, bombs by fire
// delay and target, damage and smoke, the effects that end with the game type, and the tags
// model's own layout and end.
#include "engine/actors/actor_base.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/render/model_instance.h"
#include "game/core/asset_sets.h"
#include "game/skydiving/pibbet_formation.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/tags_model_writer.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using GameType = VelbinSkydivingGameType;
using Formation = PibbetFormation;
using Pibbet = PibbetFormation::Pibbet;

constexpr float kFormationFrame = 1.0f / 64.0f; // exact in binary: timers add up without rounding

class PibbetFormationTest : public SkydivingTest {
  protected:
    // Two players on a straight course of three rings; the first ring sends the formation.
    GameType* course() {
        setPlayers({0, 1});
        GameType* type = straightCourse(3);
        mRing = type->getSkyRing(0);
        mRing->mPibbetFormationFireDelay = 0.2f;
        mRing->mPibbetFormationHealth = 3;
        mRing->mPibbetFormationHealthDamagedThreshold = 1;
        mRing->mPibbetFormationHasTargetingReticule = false;
        VelbinSkydiver::mMovementAlongCorePathAspect.mOrientation.identity();
        return type;
    }
    // A built-in formation of 6 Pibbets (player 0.6 ft wide, Pibbets 0.5 ft).
    Formation& builtIn(GameType* type) {
        Formation& f = type->mPibbetFormations.add();
        f.init(type, mRing, 0.6f, 0.5f);
        return f;
    }
    // A tags model "Formation" of `tags` tags "Pibbet1" .. at (i, 2, 0), its behaviours the
    // suffixes (1 s each), cached as the ring's formation tags.
    void tagsModel(int tags, const std::vector<std::string>& behaviours) {
        CTempDisc& disc = mountSkyAssets();
        STagsModelDesc desc;
        desc.name = "Formation";
        desc.animations = numberedTagsAnimations("Formation", behaviours);
        for (int i = 0; i < tags; ++i) {
            STagsModelTag t;
            t.name = "Pibbet" + std::to_string(i + 1);
            t.from[0] = t.to[0] = float(i);
            t.from[1] = t.to[1] = 2.0f;
            desc.tags.push_back(t);
        }
        addTagsModel(disc, desc);
        disc.mount();
        mRing->mPibbetFormationAnimatedTags.setModelName("Formation.dfm");
        String error;
        CStrList messages;
        ASSERT_TRUE(mRing->mPibbetFormationAnimatedTags.cache(error, messages, true))
            << static_cast<const char*>(error);
    }
    static void run(Formation& f, float seconds) {
        for (float t = 0.0f; t < seconds; t += kFormationFrame) {
            f.update(kFormationFrame);
        }
    }

    VelbinSkyRing* mRing = nullptr;
};

TEST_F(PibbetFormationTest, TheBuiltInFormationFillsTheRingLeavingAGapForThreePlayers) {
    GameType* type = course();
    Formation& f = builtIn(type);
    ASSERT_EQ(f.mPibbets.mCount, 6) << "trunc((6.2832 - 1.8) / 0.7)";
    EXPECT_EQ(f.getState(), Formation::eInactive);
    EXPECT_EQ(f.mPibbets[0].mHealth, 3);
    EXPECT_EQ(f.mPibbets[5].mDamagedThreshold, 1);
    EXPECT_EQ(f.mPibbets[2].mFormation, &f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(Formation::CalculatePibbetOffsetAngle(i, 6, 10.0f), 10.0f + 360.0f * float(i + 2) / 9.0f);
    }
    // Straight down the path (forward -y as the mode reads it): the first Pibbet 80 degrees
    // around from the down side of the core's up axis, at the ring radius.
    const CMatrix core = GenMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
    const CVector d = Formation::CalculateDirectionToPibbetFromCorePath(core, 0.0f);
    const CVector up = GetUp(core);
    EXPECT_NEAR(d.x, -up.x, 1e-5f);
    EXPECT_NEAR(d.y, -up.y, 1e-5f);
    EXPECT_NEAR(d.z, -up.z, 1e-5f);
    // Tightened to half the radius the even Pibbets run 1.0 ft ahead, the odd 0.75 ft.
    const CVector fwd(0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(Formation::CalculatePibbetPositionOffsetFromCorePath(0, d, fwd, 0.5f, 0.0f).z, 1.0f);
    EXPECT_FLOAT_EQ(Formation::CalculatePibbetPositionOffsetFromCorePath(1, d, fwd, 0.5f, 0.0f).z, 0.75f);
    EXPECT_FLOAT_EQ(Formation::CalculatePibbetPositionOffsetFromCorePath(1, d, fwd, 1.0f, 2.0f).z, 2.0f);
}

TEST_F(PibbetFormationTest, TheBuiltInPatternFliesInCirclesAttacksCirclesAndFliesOut) {
    GameType* type = course();
    Formation& f = builtIn(type);
    f.startFlyIn();
    struct Entry {
        Formation::EState state;
        float at;
    };
    std::vector<Entry> entries = {{f.getState(), 0.0f}};
    float t = 0.0f;
    while (f.getState() != Formation::eInactive && t < 60.0f) {
        f.update(kFormationFrame);
        t += kFormationFrame;
        if (f.getState() != entries.back().state) {
            entries.push_back({f.getState(), t});
        }
    }
    const Formation::EState expected[] = {Formation::eFlyingIn,  Formation::eApproaching, Formation::eCircling,
                                          Formation::eAttacking, Formation::eCircling,    Formation::eFlyingOut,
                                          Formation::eInactive};
    ASSERT_EQ(entries.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].state, expected[i]) << "entry " << i;
    }
    const float tolerance = 2.0f * kFormationFrame;
    EXPECT_NEAR(entries[1].at, 3.0f, tolerance) << "3 s flying in";
    EXPECT_NEAR(entries[3].at - entries[2].at, 4.0f, tolerance) << "4 s circling";
    EXPECT_NEAR(entries[4].at - entries[3].at, 10.0f, tolerance) << "10 s attacking";
    EXPECT_NEAR(entries[5].at - entries[4].at, 4.0f, tolerance) << "4 s circling again";
    EXPECT_EQ(f.mStateEntries[Formation::eTightening], 0) << "circling never lasted 6 s";
    EXPECT_EQ(f.mStateEntries[Formation::eCircling], 2);
    for (int i = 0; i < f.mPibbets.mCount; ++i) {
        EXPECT_EQ(f.mPibbets[i].getState(), Pibbet::eGone) << i;
    }
    EXPECT_GT(type->mBombs.mCount, 0) << "they bombed while attacking";
}

TEST_F(PibbetFormationTest, EachPibbetBombsEveryFireDelayTimesItsNumberAtAPickedSkydivingPlayer) {
    GameType* type = course();
    Formation& f = builtIn(type);
    f.startFlyIn();
    f.mAhead.mCurrent = f.mAhead.mTarget = 5.0f; // pushing ahead: attacking
    struct Case {
        int index;
        int bombs; // over 520 frames of 1/64 s: a bomb once the timer passes delay × (index + 1)
    };
    const Case cases[] = {{0, 40}, {3, 10}};
    for (const Case& c : cases) {
        type->mBombs.n(0);
        for (int k = 0; k < 520; ++k) {
            f.mPibbets[c.index].update(kFormationFrame, c.index);
        }
        EXPECT_EQ(type->mBombs.mCount, c.bombs) << "Pibbet " << c.index;
    }
    // With the second player out only frames that pick the first drop bombs: the pick is the
    // draw after the four that make the Pibbet tremble.
    type->mSkydivers[1].setState(VelbinSkydiver::eOut);
    type->mBombs.n(0);
    Pibbet& p = f.mPibbets[0];
    p.mFireTimer = 0.0f;
    int expected = 0;
    float timer = 0.0f;
    for (int k = 0; k < 520; ++k) {
        const unsigned saved = gRandomNumber;
        for (int draw = 0; draw < 4; ++draw) {
            inlineRand();
        }
        const bool picksSkydiver = inlineRand() % 2 == 0;
        gRandomNumber = saved;
        if (picksSkydiver) {
            timer += kFormationFrame;
            if (timer > 0.2f) {
                timer = 0.0f;
                ++expected;
            }
        }
        p.update(kFormationFrame, 0);
    }
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, 40);
    EXPECT_EQ(type->mBombs.mCount, expected);
    type->mSkydivers[0].setState(VelbinSkydiver::eOut);
    type->mBombs.n(0);
    for (int k = 0; k < 100; ++k) {
        p.update(kFormationFrame, 0);
    }
    EXPECT_EQ(type->mBombs.mCount, 0) << "no player skydiving: no bombs";
}

TEST_F(PibbetFormationTest, DamageSmokesOnceEnoughHitsAreTakenAndTheLastHitShootsDown) {
    GameType* type = course();
    CTempDisc& disc = mountSkyAssets();
    disc.add(effectFilePath("Smoke"), writeEffectFile(SEffectFileDesc{}));
    disc.mount();
    CFlarionRun effects;
    mRing->mPibbetFormationDamagedEffectFileName = "Smoke";
    struct Case {
        int threshold;
        bool smokesAtFirstHit;
    };
    for (const Case c : {Case{1, true}, Case{0, true}, Case{2, false}}) {
        mRing->mPibbetFormationHealthDamagedThreshold = c.threshold;
        Formation& f = builtIn(type);
        f.startFlyIn();
        Pibbet& p = f.mPibbets[0];
        p.takeDamage();
        EXPECT_EQ(p.mHealth, 2);
        EXPECT_EQ(p.mSmokingEffect != Formation::kNoEffect, c.smokesAtFirstHit) << "threshold " << c.threshold;
        p.takeDamage();
        EXPECT_NE(p.mSmokingEffect, Formation::kNoEffect) << "threshold " << c.threshold;
        EXPECT_EQ(p.getState(), Pibbet::eInFormation);
        p.takeDamage();
        EXPECT_EQ(p.getState(), Pibbet::eShotDown) << "the third hit";
        p.takeDamage();
        EXPECT_EQ(p.mHealth, -1);
        EXPECT_EQ(p.getState(), Pibbet::eShotDown) << "below 0 changes nothing";
        f.setState(Formation::eInactive);
        EXPECT_EQ(p.mSmokingEffect, Formation::kNoEffect) << "gone: its effects end";
        type->mPibbetFormations.n(0);
    }
}

// A formation Pibbet's smoke follows it by pointer and a bomb's effects follow it by handle:
// when the game type goes, they go too, before their owners' memory does.
TEST_F(PibbetFormationTest, FormationAndBombEffectsEndWithTheGameType) {
    GameType* type = course();
    CTempDisc& disc = mountSkyAssets();
    disc.add(effectFilePath("Smoke"), writeEffectFile(SEffectFileDesc{}));
    disc.mount();
    CFlarionRun effects;
    String error;
    CStrList messages;
    ASSERT_TRUE(gFlarion->cacheEffect("Smoke", error, messages)) << static_cast<const char*>(error);
    mRing->mPibbetFormationDamagedEffectFileName = "Smoke";
    Formation& f = builtIn(type);
    f.startFlyIn();
    f.mPibbets[0].takeDamage();
    const int smoke = f.mPibbets[0].mSmokingEffect;
    ASSERT_TRUE(gFlarion->isEffectActive(smoke));
    Bomb& bomb = type->mBombs.add();
    bomb.init(*type);
    bomb.mTrailEffect = gFlarion->startEffect("Smoke", CVector(0, 0, 0));
    bomb.mFlakEffect = gFlarion->startEffect("Smoke", CVector(0, 0, 0));
    const int trail = bomb.mTrailEffect;
    const int flak = bomb.mFlakEffect;
    ASSERT_TRUE(gFlarion->isEffectActive(trail));
    ASSERT_TRUE(gFlarion->isEffectActive(flak));
    ASSERT_EQ(CFlarionRun::liveInstances(), 3);

    deleteActor(type);
    EXPECT_FALSE(gFlarion->isEffectActive(smoke));
    EXPECT_FALSE(gFlarion->isEffectActive(trail));
    EXPECT_FALSE(gFlarion->isEffectActive(flak));
    EXPECT_EQ(CFlarionRun::liveInstances(), 0);
    // An effect left behind would read its owner's freed position here.
    CParticleFx::process(1.0f / 30.0f, 0);
}

TEST_F(PibbetFormationTest, AllShotDownWhileAttackingTheFormationEndsInTheUpdateTheLastGoes) {
    GameType* type = course();
    Formation& f = builtIn(type);
    f.startFlyIn();
    f.setState(Formation::eAttacking);
    for (int i = 0; i < f.mPibbets.mCount; ++i) {
        f.mPibbets[i].setState(Pibbet::eShotDown);
    }
    run(f, 10.0f);
    EXPECT_EQ(f.getState(), Formation::eAttacking) << "still tumbling";
    f.update(0.1f); // past 10 s: every Pibbet gone, and attacking is also over
    EXPECT_EQ(f.getState(), Formation::eInactive);
    EXPECT_EQ(f.mStateEntries[Formation::eCircling], 0) << "not circling first";
}

TEST_F(PibbetFormationTest, ATagsModelGivesOnePibbetPerTagPlacedOnItsTagAndEndsWithTheModel) {
    GameType* type = course();
    tagsModel(8, {"JustMoving", "Attacking"});
    Formation& f = builtIn(type);
    EXPECT_TRUE(f.hasCustomBehavior());
    ASSERT_EQ(f.mPibbets.mCount, 8);
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    fall.mPosition = CVector(5.0f, 0.0f, 0.0f);
    f.startFlyIn();
    f.update(0.1f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(f.mPibbets[i].mPosition.x, 5.0f + float(i), 1e-3f) << "Pibbet" << i + 1;
        EXPECT_NEAR(f.mPibbets[i].mPosition.y, 2.0f, 1e-3f) << "Pibbet" << i + 1;
    }
    EXPECT_EQ(type->mBombs.mCount, 0) << "just moving";
    f.mAhead.mCurrent = 5.0f; // the built-in rule alone would attack now: a custom one does not
    type->mSkydivers[0].setState(VelbinSkydiver::eOut);
    type->mSkydivers[1].setState(VelbinSkydiver::eOut);
    run(f, 0.8f);
    EXPECT_EQ(type->mBombs.mCount, 0);
    run(f, 0.5f); // the attacking behaviour plays: bombs whoever is targeted
    EXPECT_GT(type->mBombs.mCount, 0);
    EXPECT_NE(f.getState(), Formation::eInactive);
    run(f, 1.0f); // the model's run is over: animation 0 again
    EXPECT_EQ(f.getState(), Formation::eInactive);
}

TEST_F(PibbetFormationTest, AShotOnAFormationPibbetIsUsedUpAndOnlyAKillIsCredited) {
    GameType* type = course();
    mountSkyAssets();
    CSkyModelSlot bullets(SkydivingGameTypeAsset::Model::SkyBulletShape);
    String error;
    CStrList messages;
    type->mPibbetFormationModel.setModelName("CharacterPibbetSkydiver.dfm");
    ASSERT_TRUE(type->mPibbetFormationModel.cache(error, messages, true)) << static_cast<const char*>(error);
    Formation& f = builtIn(type);
    f.startFlyIn();
    f.update(kFormationFrame);
    Pibbet& target = f.mPibbets[2];
    const CVector at = target.mPosition;
    for (int i = 0; i < f.mPibbets.mCount; ++i) {
        if (i != 2) {
            f.mPibbets[i].setState(Pibbet::eGone); // out of the way of the shots
        }
    }
    const auto fire = [&](const CVector& where) {
        type->mBulletShapes.add() = GameType::BulletShape{0, where, CVector(0, 0, 0), kMatrixIdentity, 0};
    };
    const int slot = 0;
    const int killsBefore = type->mSkydivers[slot].mStatistics.getNumberOfPibbetsKilled();
    fire(at + CVector(0.0f, 0.0f, 50.0f)); // far off: flies on
    fire(at);
    fire(at); // the next shot is taken in the used one's place
    target.mHealth = 2;
    type->hitFormationPibbetsWithBullets();
    EXPECT_EQ(type->mBulletShapes.mCount, 1) << "both hits used up, the miss flies on";
    EXPECT_EQ(target.getState(), Pibbet::eShotDown);
    EXPECT_EQ(type->mSkydivers[slot].mStatistics.getNumberOfPibbetsKilled(), killsBefore + 1)
        << "the first hit only damaged it";
    fire(target.mPosition);
    type->hitFormationPibbetsWithBullets();
    EXPECT_EQ(type->mBulletShapes.mCount, 2) << "a shot-down Pibbet is not hit again";
    f.startFlyIn();
    f.update(kFormationFrame);
    f.setState(Formation::eInactive);
    f.mPibbets[0].mState = Pibbet::eInFormation; // only the formation's state keeps it from the shot
    type->mBulletShapes.n(0);
    fire(f.mPibbets[0].mPosition);
    type->hitFormationPibbetsWithBullets();
    EXPECT_EQ(type->mBulletShapes.mCount, 1) << "an inactive formation is not tested";
}

} // namespace
