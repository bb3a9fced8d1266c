// The sky boss base: its fly-in to the station point, the ring placement that presents each part
// in turn, when it fires, the defeated crash with its explosions and the reticles on its parts.
#include "engine/game/game_base.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/hud_poly.h"
#include "engine/scene/display_list.h"
#include "game/screens/velbin_overlay.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "tests/game/skydiving/sky_boss_fixture.h"
#include "tests/support/sky_boss_writer.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using GameType = VelbinSkydivingGameType;
using Boss = VelbinSkyBossBase;

// Drives one boss by hand: each test builds a level with start(), puts the boss into a state with
// setState and then steps it with process, so no frame passes that the test did not ask for. The
// station point is class-wide, shared through Boss::StationPoint(), and is worked out during a
// fly-in frame, so it has to be refreshed before it is read.
class SkyBossBaseTest : public SkyBossTest {
  protected:
    // The boss where it keeps station, fighting.
    void fightAtStation() {
        // The order matters: the fly-in frame has to run before StationPoint() is read, or the
        // boss would be put at a point left by an earlier state. Setting eFighting last overrides
        // whatever state that frame ended in.
        boss()->setState(Boss::eFlyingIn);
        boss()->process(kBossFrame); // the station point found
        const CVector station = Boss::StationPoint();
        boss()->setPos(&station, nullptr);
        boss()->setState(Boss::eFighting);
    }
    // Rounds to the nearest number of frames, because seconds / dt may land just under a whole
    // number and plain truncation would then drop a frame. Six seconds at 1/60 gives 360 steps,
    // ten seconds at 0.125 gives 80.
    void run(float seconds, float dt = kBossFrame) {
        for (int i = 0; i < int(seconds / dt + 0.5f); ++i) {
            boss()->process(dt);
        }
    }
};

TEST_F(SkyBossBaseTest, FlyingInFromAThousandFeetReachesTheStationOnTheThirdFrame) {
    GameType* type = start(2, "VelbinSkyBossAirplane");
    ASSERT_NE(type, nullptr);
    boss()->setState(Boss::eFlyingIn);
    // The expected point is worked out here from the shared fall and the first skydiver's forward
    // axis, not read from the boss, so it checks StationPoint() independently.
    const CVector station =
        VelbinSkydiver::mMovementAlongCorePathAspect.getWorldSpacePosition() +
        GetForward(type->mSkydivers[0].getCurrentMovementAspect().getWorldSpaceOrientation()) * 15.0f;
    const CVector far = station + CVector(1000.0f, 0.0f, 0.0f);
    boss()->setPos(&far, nullptr);
    // Each frame leaves one sixtieth of the remaining distance: 1000 / 60 = 16.67, then 16.67 / 60
    // = 0.278. The third frame would leave about 0.005, the first value inside the 0.1 ft limit
    // that ends the fly-in.
    const float offsets[] = {16.67f, 0.278f};
    for (float offset : offsets) {
        boss()->process(kBossFrame);
        EXPECT_NEAR(boss()->pos.x - station.x, offset, 0.01f);
        EXPECT_EQ(boss()->getState(), Boss::eFlyingIn);
    }
    boss()->process(kBossFrame);
    EXPECT_EQ(boss()->getState(), Boss::eFighting) << "within 0.1 ft on each axis";
    EXPECT_NEAR((Boss::StationPoint() - station).length(), 0.0f, 1e-4f) << "15 ft ahead of the airplane's players";
}

TEST_F(SkyBossBaseTest, FourPartsArePresentedRoundTheRingInOrderAndADeadOneIsSkipped) {
    GameType* type = start(2, "VelbinSkyBossAirplane");
    // The 90 degree steps below hold only for four parts, so any other count stops the test here.
    ASSERT_EQ(boss()->mDetachableParts.getNumParts(), 4);
    fightAtStation();
    const VelbinSkyRing* ring = type->getSkyRing(0);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Six seconds, 360 frames, give the boss time to bring the current part to rest on its
        // ring position; the 0.01 tolerance below would fail while it is still moving.
        run(6.0f);
        ASSERT_EQ(boss()->mCurrentPartIndex, k);
        const CVector onRing =
            Boss::StationPoint() + VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(ring->bodyMatrix, 90.0f * k);
        EXPECT_NEAR((boss()->mDetachableParts.getPart(k).getPosition() - onRing).length(), 0.0f, 0.01f)
            << "the presented part sits at " << 90 * k << " degrees";
        // The index moves on inside process, not when the health drops, so one frame is needed
        // before the next part is current. After the last part (k = 3) the index becomes 4, one
        // past the end, and must not be passed to getPart.
        boss()->mDetachableParts.getPart(k).mHealth = 0;
        EXPECT_EQ(boss()->mCurrentPartIndex, k) << "until the next frame";
        boss()->process(kBossFrame);
        EXPECT_EQ(boss()->mCurrentPartIndex, k + 1);
    }
    // Defeat comes one frame after the index has passed the last part: the frame that advanced it
    // to 4 still ends in eFighting, and the next one finds no part left.
    EXPECT_EQ(boss()->getState(), Boss::eFighting);
    boss()->process(kBossFrame);
    EXPECT_EQ(boss()->getState(), Boss::eDefeated) << "past the last part";
}

TEST_F(SkyBossBaseTest, ItFiresOnlyWhileFighting) {
    const struct {
        const char* boss;
        int bombsIn10s;
    } kCases[] = {{"VelbinSkyBossPrince", 10}, {"VelbinSkyBossAirplane", 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.boss);
        GameType* type = start(2, c.boss);
        // The shot count belongs to the class, not to one boss, so it would carry over from
        // earlier tests. Zeroing it gives the airplane a known starting point.
        VelbinSkyBossAirplane::NumberOfTimesFired() = 0;
        const CVector far(0.0f, 500.0f, 0.0f);
        boss()->setState(Boss::eFlyingIn);
        boss()->setPos(&far, nullptr);
        boss()->mTimeInState = 0.0f;
        // Up to 600 frames, ten seconds of flying in, the same length as the fighting run below.
        // The loop also stops if the boss leaves eFlyingIn.
        for (int i = 0; i < 10 * 60 && boss()->getState() == Boss::eFlyingIn; ++i) {
            // Moved back 500 ft from the current station before each frame: one step would leave
            // about 500 / 60 = 8.3 ft, well outside the arrival limit, so the boss stays in
            // eFlyingIn for the whole loop.
            const CVector stillFar = Boss::StationPoint() + CVector(0.0f, 500.0f, 0.0f);
            boss()->setPos(&stillFar, nullptr);
            boss()->process(kBossFrame);
        }
        EXPECT_EQ(type->mBombs.mCount, 0) << "flying in";
        fightAtStation();
        run(10.0f, 0.125f); // exact in binary: the timer's whole seconds are not lost to rounding
        EXPECT_EQ(type->mBombs.mCount, c.bombsIn10s) << "ten seconds of fighting";
        // The count is compared with the same number as before, so a single extra bomb in the five
        // seconds after defeat fails the case.
        boss()->setState(Boss::eDefeated);
        run(5.0f);
        EXPECT_EQ(type->mBombs.mCount, c.bombsIn10s) << "defeated";
        // The next case calls start again in the same world, so the old rings, boss and game type
        // have to go first. The first actor is fetched anew each time, since deleting one changes
        // the list. Until start runs, boss() must not be used.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
    }
}

TEST_F(SkyBossBaseTest, TheDefeatedBossExplodesOncePerThirdOfASecond) {
    start(2, "VelbinSkyBossAirplane");
    fightAtStation();
    boss()->setState(Boss::eDefeated);
    std::vector<int> explodingFrames;
    const float dt = 0.125f; // exact in binary
    for (int frame = 1; frame <= 8; ++frame) {
        // An explosion is noticed only as a rise in the number of live effects over the boss's
        // step, so the count is taken immediately before each process call.
        const int before = liveEffects();
        boss()->process(dt);
        if (liveEffects() > before) {
            explodingFrames.push_back(frame);
        }
    }
    // A third of a second is 2.67 steps of 0.125, so the gaps alternate between whole numbers of
    // steps: two from frame 3 to 5, three from frame 5 to 8.
    EXPECT_EQ(explodingFrames, (std::vector<int>{3, 5, 8})) << "at 0.375, 0.625 and 1.0 s, none at 0.125";
}

TEST_F(SkyBossBaseTest, LivingPartsGetReticlesExceptThePrinces) {
    const struct {
        const char* boss;
        bool reticles;
    } kCases[] = {{"VelbinSkyBossZeppelin", true}, {"VelbinSkyBossAirplane", true}, {"VelbinSkyBossPrince", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.boss);
        start(2, c.boss);
        // Has to come before fightAtStation, because the station is derived from the pose of the
        // fall: the boss then stands ahead of the origin along +z, in the camera's view.
        faceTheCamera();
        fightAtStation();
        const int parts = boss()->mDetachableParts.getNumParts();
        // With a single part, killing the last one would leave no living part to show a reticle.
        ASSERT_GT(parts, 1);
        boss()->mDetachableParts.getPart(parts - 1).mHealth = 0;
        boss()->setState(Boss::eFlyingIn); // stays at the station this frame
        std::vector<float> angles;
        for (int i = 0; i < parts; ++i) {
            // Drawing is seen through its side effect: the outer layer's angle is recorded before
            // the frame and compared after it, so an unchanged angle means that the reticle was
            // not drawn.
            angles.push_back(boss()->mDetachableParts.getPart(i).mReticle.mOuter.mAngle);
        }
        boss()->process(kBossFrame);
        for (int i = 0; i < parts; ++i) {
            const VelbinTargetingReticle& reticle = boss()->mDetachableParts.getPart(i).mReticle;
            const bool drawn = reticle.mOuter.mAngle != angles[size_t(i)]; // a drawn layer turns
            // For the zeppelin and the airplane this expects every part but the killed last one to
            // be drawn; for the prince it expects none, living or dead.
            EXPECT_EQ(drawn, c.reticles && i < parts - 1) << "part " << i;
        }
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
    }
}

// The tags model's animations: 0 is no behaviour, then 1 just moving, 2 not attacking, 3 attacking.
TEST_F(SkyBossBaseTest, WithATagsModelTheBossNeverFliesInAndFollowsThePathTag) {
    start(2, "VelbinSkyBossAirplane", kSkyBossTagsModel);
    ASSERT_TRUE(boss()->hasAnimatedTags());
    // Three patterns for four animations: number 0 stands for no behaviour and is not counted.
    EXPECT_EQ(boss()->mAnimatedTags.mBehaviorPatterns.mCount, 3);
    const CVector far(500.0f, 0.0f, 0.0f);
    // From 500 ft away an ordinary fly-in frame would still leave about 8.3 ft, so the 1e-3
    // tolerance at the end tells a jump onto the tag from a step towards it.
    boss()->setPos(&far, nullptr);
    boss()->setState(Boss::eFlyingIn);
    EXPECT_EQ(boss()->getState(), Boss::eFlyingIn);
    boss()->process(kBossFrame);
    EXPECT_EQ(boss()->getState(), Boss::eFighting) << "before moving";
    const MovementAlongCorePathAspect& core = VelbinSkydiver::mMovementAlongCorePathAspect;
    // The tag is an offset in the path's own space: it is turned by the core orientation first and
    // then added to the core position.
    const CVector onPath = core.getWorldSpacePosition() + Multiply(kSkyBossPathTag, core.getWorldSpaceOrientation());
    EXPECT_NEAR((boss()->pos - onPath).length(), 0.0f, 1e-3f) << "on the path tag, not part of the way in";
}

TEST_F(SkyBossBaseTest, OnATagsPathItHoldsFireWhileNotAttackingAndIsBeatenWhenTheRunEnds) {
    GameType* type = start(2, "VelbinSkyBossPrince", kSkyBossTagsModel);
    boss()->setState(Boss::eFlyingIn);
    // One frame is enough to leave eFlyingIn, since with a tags model there is no approach to wait
    // for.
    boss()->process(kBossFrame);
    // The animation is chosen by hand so that the behaviour the boss reads is known; 24 steps of
    // 0.125 cover three seconds, in which an attacking prince would have fired three times.
    boss()->mAnimatedTagsModel.setAnimation(2, 0.0f, 0.0f, 0);
    run(3.0f, 0.125f);
    EXPECT_EQ(type->mBombs.mCount, 0) << "not attacking";
    boss()->mAnimatedTagsModel.setAnimation(3, 0.0f, 0.0f, 0);
    run(3.0f, 0.125f);
    EXPECT_EQ(type->mBombs.mCount, 3) << "attacking: one a second";
    EXPECT_EQ(boss()->getState(), Boss::eFighting);
    // Returning to animation 0 defeats the boss within one frame, although none of its parts has
    // been destroyed.
    boss()->mAnimatedTagsModel.setAnimation(0, 0.0f, 0.0f, 0);
    boss()->process(kBossFrame);
    EXPECT_EQ(boss()->getState(), Boss::eDefeated) << "no behaviour plays: the authored run is over";
}

TEST_F(SkyBossBaseTest, AWaitingBossDrawsNothingAndAFlyingOneQueuesItsPictureAtNoSize) {
    start(2, "VelbinSkyBossZeppelin");
    const int imagesBefore = gVelbinOverlay->mImages.mCount;
    CDisplayList waiting;
    boss()->addToDisplayList(waiting);
    EXPECT_EQ(waiting.numNodes, 0);
    EXPECT_EQ(gVelbinOverlay->mImages.mCount, imagesBefore);
    fightAtStation();
    boss()->fireProjectile();
    boss()->process(kBossFrame);
    CDisplayList flying;
    boss()->addToDisplayList(flying);
    EXPECT_GT(flying.numNodes, 0);
    // An ASSERT, because the next line indexes the new entry, which exists only if exactly one
    // image was queued.
    ASSERT_EQ(gVelbinOverlay->mImages.mCount, imagesBefore + 1);
    const CHUDPoly& picture = gVelbinOverlay->mImages[imagesBefore];
    EXPECT_EQ(picture.width, 0.0f) << "nothing is seen";
    EXPECT_EQ(picture.height, 0.0f);
    EXPECT_EQ(picture.alignX, 3);
    EXPECT_EQ(picture.alignY, 2);
    EXPECT_EQ(picture.y, float(gGameBase->getSafeAreaSizeY()));
    gVelbinOverlay->mImages.n(imagesBefore);
}

TEST_F(SkyBossBaseTest, RemovingTheBossClearsTheGameTypesPointer) {
    GameType* type = start(2, "VelbinSkyBossPrince");
    ASSERT_EQ(type->mBoss, boss());
    deleteActor(boss());
    // The fixture's own pointer is cleared by hand; boss() would otherwise return the deleted
    // actor.
    mBoss = nullptr;
    EXPECT_EQ(type->mBoss, nullptr);
    type->process(kBossFrame); // the frame's boss rule finds no boss
}

TEST_F(SkyBossBaseTest, TheGameTypeLeavingFirstLeavesTheBossNothingToRead) {
    GameType* type = start(2, "VelbinSkyBossAirplane");
    fightAtStation();
    deleteActor(type);
    EXPECT_EQ(boss()->mGameType, nullptr);
    // There is no expectation after this call: the test is that a frame runs to its end with a
    // null game type.
    boss()->process(kBossFrame);
}

// A level's unload deletes its actors in list order without telling the others: the game type
// going first still leaves its boss, its parts and its balloon Pibbets nothing of it to read.
TEST_F(SkyBossBaseTest, TheGameTypeDeletedUnannouncedLeavesTheBossNothingToRead) {
    GameType* type = start(2, "VelbinSkyBossZeppelin");
    fightAtStation();
    ASSERT_EQ(boss()->mGameType, type);
    gGameBase->disableCurrentGameType(type); // as the unload forgets it
    type->deleteThis();
    EXPECT_EQ(boss()->mGameType, nullptr);
    // The boss, its parts aspect and each balloon Pibbet hold a game type pointer of their own, so
    // clearing the boss's alone would leave the others dangling.
    EXPECT_EQ(boss()->mDetachableParts.mGameType, nullptr);
    for (const PibbetHoldingBalloons& pibbet : boss()->mPibbetsHoldingBalloons) {
        EXPECT_EQ(pibbet.mGameType, nullptr);
    }
}

} // namespace
