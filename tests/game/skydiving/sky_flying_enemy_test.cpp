// The flying enemy: set up with or without a path, linked by the game type, waiting from the
// frame the players reach its ring, riding its camera path to the end; and the spline
// placeholder that does nothing.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/scene/display_list.h"
#include "game/skydiving/sky_flying_enemy.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/spline_path_fixture.h"

#include <gtest/gtest.h>

namespace {

using SkyFlyingEnemyTest = SkydivingTest;

// Three conditions are told apart here: set up, listed by the game type, and linked. The enemy
// passes the first two with no path at all; finalizeInit alone asks for one.
TEST_F(SkyFlyingEnemyTest, AnEnemyWithoutAPathSetsUpButDoesNotLink) {
    // The assets are mounted first because the set-up caches the enemy's model, and the check on
    // getModelPtr needs a loaded one.
    mountSkyAssets();
    VelbinSkydivingGameType* type = placeGameType();
    auto* enemy = static_cast<VelbinSkyFlyingEnemy*>(placeActor("VelbinSkyFlyingEnemy"));
    setUpActor(enemy);
    EXPECT_EQ(enemy->actorFlags, 9u);
    EXPECT_FALSE(enemy->restOnActorValid);
    EXPECT_STREQ(enemy->mModel.getModelName(), "placeholder.smf");
    EXPECT_NE(enemy->mModel.getModelPtr(), nullptr);
    EXPECT_EQ(enemy->getVelbinActorType(), 3);
    // The game type was placed before the enemy was set up, so the relink has a list to put the
    // enemy in. Being listed and bound to the type does not yet mean finalizeInit succeeds.
    ASSERT_EQ(type->mFlyingEnemies.mCount, 1) << "its set-up asked the game type to relink";
    EXPECT_EQ(enemy->mGameType, type);
    EXPECT_FALSE(enemy->finalizeInit(type)) << "no path";
    CCameraPathActor* path = placeCameraPath(straightKeys(2, 10.0f, 1.0f), 0);
    enemy->mPath = CEntityHandle<CActor>(path);
    EXPECT_TRUE(enemy->finalizeInit(type));
    // The path is still in place, so this refusal comes from the null game type: linking needs
    // both.
    EXPECT_FALSE(enemy->finalizeInit(nullptr));
    const VelbinEvent ev = {eVelbinEventSkyFireShape, 0, 0, 0, 0, 1};
    EXPECT_TRUE(enemy->allowEvent(ev));

    // A model the disc lacks fails the set-up.
    auto* broken = static_cast<VelbinSkyFlyingEnemy*>(placeActor("VelbinSkyFlyingEnemy"));
    // The name is replaced before the set-up, which is where the model gets loaded.
    // setupGracefully is called directly so that its result can be read.
    broken->mModel.setModelName("nothing.smf");
    String error;
    CStrList warnings;
    EXPECT_FALSE(broken->setupGracefully(error, warnings));
}

TEST_F(SkyFlyingEnemyTest, TheWaitCountsFromTheFrameThePlayersReachTheRingThenThePathCarriesItToItsEnd) {
    VelbinSkydivingGameType* type = placeGameType();
    CCameraPathActor* path = placeCameraPath(straightKeys(3, 10.0f, 1.0f), 0);
    ASSERT_NE(path, nullptr);
    auto* enemy = static_cast<VelbinSkyFlyingEnemy*>(placeActor("VelbinSkyFlyingEnemy"));
    enemy->mPath = CEntityHandle<CActor>(path);
    enemy->mWaitTime = 0.5f;
    enemy->mNearestSkyRingIndex = 2;
    // An eighth of a second is exact in binary, so four frames add up to exactly the 0.5 s wait
    // and the frame counts below do not hang on rounding.
    const float dt = 0.125f;
    // Twenty frames are 2.5 s, five times the wait, so an enemy that counted while unlinked would
    // have left eWaiting by now.
    for (int i = 0; i < 20; ++i) {
        enemy->process(dt);
    }
    EXPECT_EQ(enemy->mPathState, VelbinSkyFlyingEnemy::eWaiting) << "not linked to a course: no counting";
    ASSERT_TRUE(enemy->finalizeInit(type));
    // The ring index is static state shared by the skydivers, so the test can move the players
    // along the course without placing any. Ring 1 is one short of the enemy's ring 2.
    VelbinSkydiver::mMovementAlongCorePathAspect.mCurrentSkyRingIndex = 1;
    for (int i = 0; i < 20; ++i) {
        enemy->process(dt);
    }
    EXPECT_EQ(enemy->mPathState, VelbinSkyFlyingEnemy::eWaiting) << "the players have not reached ring 2";
    VelbinSkydiver::mMovementAlongCorePathAspect.mCurrentSkyRingIndex = 2;
    // Three frames make 0.375 s, still under 0.5 s. Had the forty frames before been counted, the
    // first of these would already have ended the wait.
    for (int i = 0; i < 3; ++i) {
        enemy->process(dt);
        EXPECT_EQ(enemy->mPathState, VelbinSkyFlyingEnemy::eWaiting) << i;
    }
    enemy->process(dt); // 0.5 s counted from the first frame at the ring
    EXPECT_EQ(enemy->mPathState, VelbinSkyFlyingEnemy::eFollowing);
    EXPECT_TRUE(path->hasFollower(enemy));
    int frames = 0;
    // The limit of 100 frames turns an enemy that does not arrive into a failed check instead of
    // an endless loop.
    while (enemy->mPathState == VelbinSkyFlyingEnemy::eFollowing && frames < 100) {
        // The path steps before the enemy, so the enemy's step sees the path as it stands in the
        // same frame. The exact count of 16 depends on this order: 16 frames of 0.125 s are the
        // path's 2 s.
        path->process(dt);
        enemy->process(dt);
        ++frames;
    }
    EXPECT_EQ(enemy->mPathState, VelbinSkyFlyingEnemy::eAtEnd);
    EXPECT_EQ(frames, 16) << "two keys of one second each: the path lets it go at its end";
    EXPECT_FALSE(path->hasFollower(enemy));
    EXPECT_GT(enemy->pos.x, 18.0f);
    // The players are still at ring 2 and the wait is long over, so the conditions that started
    // the ride hold again; eAtEnd must not react to them.
    enemy->process(dt);
    EXPECT_EQ(enemy->mPathState, VelbinSkyFlyingEnemy::eAtEnd) << "no way back";
}

// On a looping path the enemy stays a follower: its end is the path's last key.
TEST_F(SkyFlyingEnemyTest, OnALoopingPathTheLastKeyIsTheEnd) {
    VelbinSkydivingGameType* type = placeGameType();
    CCameraPathActor* path = placeCameraPath(straightKeys(3, 10.0f, 1.0f), 1);
    ASSERT_NE(path, nullptr);
    auto* enemy = static_cast<VelbinSkyFlyingEnemy*>(placeActor("VelbinSkyFlyingEnemy"));
    enemy->mPath = CEntityHandle<CActor>(path);
    ASSERT_TRUE(enemy->finalizeInit(type));
    // Neither the wait nor the ring index is set here, so the defaults let the enemy go in its
    // first linked frame.
    enemy->process(0.125f);
    ASSERT_EQ(enemy->mPathState, VelbinSkyFlyingEnemy::eFollowing) << "no wait, ring 0 reached";
    int frames = 0;
    while (enemy->mPathState == VelbinSkyFlyingEnemy::eFollowing && frames < 100) {
        path->process(0.125f);
        enemy->process(0.125f);
        ++frames;
    }
    EXPECT_EQ(enemy->mPathState, VelbinSkyFlyingEnemy::eAtEnd);
    // A looping path does not release its follower, so the release cannot mark the end as it does
    // on the open path. The enemy has to go by its key: three keys are numbered 0 to 2, and
    // reaching 2 ends the ride after the same 16 frames.
    EXPECT_TRUE(path->hasFollower(enemy));
    EXPECT_GE(path->getFollowerKey(enemy), 2.0f);
    EXPECT_EQ(frames, 16);
}

TEST_F(SkyFlyingEnemyTest, TheSplinePlaceholderDrawsAndDoesNothing) {
    CActor* spline = placeActor("VelbinSpline");
    setUpActor(spline);
    // The position is copied before the step, so the later comparison is with the old value and
    // not with the actor itself.
    const CVector at = spline->pos;
    spline->process(1.0f);
    CDisplayList list;
    spline->addToDisplayList(list);
    EXPECT_EQ(list.numNodes, 0);
    EXPECT_EQ(spline->pos, at);
    // The base is CActor itself, with no class of the game's own in between.
    EXPECT_EQ(spline->getClassType()->baseType, &CActor::registryEntry);
}

} // namespace
