// Written sky levels played through the game on the virtual clock: a two-ring stage falls from
// play start to the end of its course, collecting its shape chain under a steering stick and
// missing it with the stick at rest; a level that follows one left part-way still sends out its
// first ring's creatures.
#include "engine/console/logical_controls.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/screens/screen_mgr.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/one_room_level.h"
#include "tests/support/sky_level_writer.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_table_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using GameType = VelbinSkydivingGameType;
constexpr float kFrame = 1.0f / 30.0f;

class SkyStageTest : public SkyLevelTest {
  protected:
    // The level loaded and its actors listed for processing.
    void loadForPlay(const std::vector<SSkyActorSpec>& actors) {
        load(actors);
        mGame->buildActiveSetActorList();
        mGame->buildActorProcessList();
    }
    // Frames until the course is over (at most `limit`); the frames it took.
    int play(GameType* type, int limit) {
        int frames = 0;
        while (type->getState() < GameType::eCourseCompleted && frames < limit) {
            mGame->processActors(kFrame);
            ++frames;
        }
        return frames;
    }
    // Two rings 30 ft apart; the second carries a chain of three shapes, all at -180 degrees
    // (the ring's own place, then 10 and 20 ft back up the path).
    static std::vector<SSkyActorSpec> twoRingStage() {
        return skyCourse({{"mVelbinFallSpeed", "12"}}, {"0, 60, 0", "0, 30, 0"},
                         {{"mShapeChainInitialNumShapes", "3"}, {"mShapeChainInitialAngleOffset", "0"}});
    }
};

// The stick steers the player past the bottom of the ring (a wish of 200 degrees), where it
// settles at -160, within reach of the chain; at rest the player stays at the top, 180 away.
TEST_F(SkyStageTest, TheTwoRingStagePlaysToItsEndCollectingOrMissingTheChain) {
    for (bool steering : {true, false}) {
        loadForPlay(twoRingStage());
        GameType* type = gameType();
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(type->getSkyRing(1)->mShapeChains[0].mObjects.mCount, 3);
        gController[0].mType = 6;
        gController[0].mAxis[11] = steering ? std::cos(70.0f * 0.0174532925f) : 0.0f;
        gController[0].mAxis[12] = steering ? std::sin(70.0f * 0.0174532925f) : 0.0f;
        const int frames = play(type, 600);
        EXPECT_LT(frames, 600) << steering;
        EXPECT_EQ(type->getState(), GameType::eCourseCompleted) << steering;
        VelbinSkydiver& player = type->mSkydivers[0];
        // The shape at the last ring itself is passed only in the frame that ends the course,
        // whose fall is taken back up the ring: it is neither collected nor missed.
        EXPECT_EQ(player.mStatistics.mNumberOfShapesCollected, steering ? 2 : 0) << steering;
        EXPECT_EQ(player.mScoring.mScore, steering ? 20 : 0);
        EXPECT_EQ(VelbinSkydiver::Statistics::mNumberOfShapesMissed, steering ? 0 : 2) << steering;
        if (steering) {
            EXPECT_NEAR(player.getSkydivingAspect().mAngle, -160.0f, 1.0f);
        } else {
            EXPECT_EQ(player.getSkydivingAspect().mAngle, 0.0f);
        }
        mGame->processActors(kFrame);
        ASSERT_NE(requestedOverlay(), nullptr);
        EXPECT_EQ(requestedOverlay()->mType, eScrSkydivingResults);
    }
}

TEST_F(SkyStageTest, ALevelAfterOneLeftMidRingSendsOutItsFirstRingsCreatures) {
    std::vector<SSkyActorSpec> stage = skyCourse({}, {"0, 60, 0", "0, 30, 0"}, {{"mRocketPibbetPositions", "3"}});
    loadForPlay(stage);
    play(gameType(), 3);
    ASSERT_EQ(gameType()->mPibbetRocketeers.mCount, 1);
    loadForPlay(stage);
    GameType* second = gameType();
    ASSERT_NE(second, nullptr);
    play(second, 2);
    EXPECT_EQ(second->mPibbetRocketeers.mCount, 1);
}

} // namespace
