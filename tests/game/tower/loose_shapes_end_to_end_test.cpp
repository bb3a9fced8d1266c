// Loose shapes end to end on a written level, driven the way the game drives a frame (the actor
// process list, then the rigid-body step): a stack that meets a slot of another kind loses its
// lowest shape, which flies off as a body under the stage's gravity, offers itself to the nets
// every frame and is retired three seconds later; with its definition missing the hit is logged
// and play goes on.
#include "engine/actors/entity_handle.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_shape_phys.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/loose_shapes_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr float kLooseE2eFrame = 1.0f / 30.0f;
constexpr float kLooseE2eGravity = -0.5f;
constexpr unsigned kLooseE2eSeed = 4242u;
// Stacks fall 3 ft a second at every difficulty.
const CLevelFileWriter::Pairs kLooseE2eRows = {{"mStage.mGravMag", "-0.5"},
                                               {"mNormalFallSpeed", "-3.0"},
                                               {"mCasualFallSpeed", "-3.0"},
                                               {"mBinVelFallSpeed", "-3.0"}};

// The tower inside the level's one room (100 x 12 x 100 ft from the origin): actors outside
// every room are not processed.
const std::vector<std::pair<int, CLevelFileWriter::Pairs>> kLooseE2ePlatforms = {
    {0, {{"pos", "50, 11.5, 50"}, {"mCamPos", "50, 11.5, 30"}}},
    {1, {{"pos", "50, 8, 50"}, {"mCamPos", "50, 8, 20"}}},
    {2, {{"pos", "50, 1, 50"}, {"mCamPos", "50, 1, 10"}}},
};

class LooseShapesEndToEndTest : public CLooseShapesFixture {
  protected:
    // One frame as the game runs it: the actors in their process order, then the world's step.
    void looseFrame() {
        mGame->buildActiveSetActorList();
        mGame->buildActorProcessList();
        mGame->processActors(kLooseE2eFrame);
        gPhysics->process(1.0f / 30.0f, 2);
    }
};

TEST_F(LooseShapesEndToEndTest, AWrongSlotHitSpawnsABodyShapeThatFallsOffersItselfAndRetiresAfterThreeSeconds) {
    const struct {
        const char* missing;
        bool spawns;
    } cases[] = {{"", true}, {"ShapeStarStatic.phys2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        ASSERT_NE(loosePlay({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, c.missing, kLooseE2eRows,
                            kLooseE2ePlatforms),
                  nullptr);
        ASSERT_EQ(gPhysics->getGravityVector().y, kLooseE2eGravity) << "the stage's gravity";
        gRandomNumber = kLooseE2eSeed; // the launch's scatter and spin (the fixture puts it back)
        mTower->mState = VelbinTower::eDropping;
        // A star over the triangle slot, just above the platform.
        const int column = ConvertToRP(PlatformSlot(Velbin::eShapeTriangle), platform(1)).val();
        const int s = fallingStack(1, column, Velbin::eShapeStar, 3, 0.5f);
        CTowerEventLog log;
        CReportCapture report;
        int frames = 0;
        for (; frames < 30 && stack(s).mCount == 3; ++frames) {
            looseFrame();
        }
        ASSERT_EQ(stack(s).mCount, 2) << "the lowest shape was knocked off";
        EXPECT_EQ(log.count(eVelbinEventStackLosesLowestShape), 1);
        if (!c.spawns) {
            EXPECT_NE(report.text().find("can't spawn 'ShapeStarStatic.phys2'"), std::string::npos);
            EXPECT_TRUE(pooled().empty());
            EXPECT_TRUE(listedShapePhys().empty());
            // Play goes on: the placeholder is released and the stack keeps falling.
            const float height = stack(s).mHeight;
            for (int i = 0; i < 10; ++i) {
                looseFrame();
            }
            EXPECT_EQ(stacks().getFirstBouncingStack(), -1);
            EXPECT_TRUE(stacks().isLive(s));
            EXPECT_NE(stack(s).mHeight, height);
            continue;
        }
        ASSERT_EQ(pooled().size(), 1u);
        auto* shape = static_cast<VelbinShapePhys*>(pooled()[0]);
        EXPECT_EQ(listedShapePhys().size(), 1u);
        EXPECT_EQ(shape->mShape, Velbin::eShapeStar);
        const CEntityHandleBase handle(shape);

        // Offered to the nets every frame and aged by its own process; clear of the platform it
        // falls freely under the stage's gravity; deleted once three seconds have passed.
        int after = 0; // frames since the one that spawned it
        float lastSpawnTime = shape->mSpawnTime;
        float vy = 0.0f;
        while (handle.ptr() && after < 120) {
            shape->mNetId = -1; // what this frame's offer answers shows
            looseFrame();
            ++after;
            if (!handle.ptr()) {
                break;
            }
            EXPECT_GT(shape->mSpawnTime, lastSpawnTime) << after << ": processed every frame";
            lastSpawnTime = shape->mSpawnTime;
            EXPECT_GE(shape->mNetId, 0) << after << ": offered to the nets";
            if (after == 40) {
                vy = BodyGetLinearVel(shape->body)[1];
            } else if (after == 50) {
                EXPECT_NEAR(BodyGetLinearVel(shape->body)[1] - vy, 10.0f * kLooseE2eGravity / 30.0f, 0.01f);
            }
        }
        EXPECT_EQ(handle.ptr(), nullptr) << "deleted";
        EXPECT_GE(after, 90) << "not before three seconds";
        EXPECT_LE(after, 92) << "within a frame or two of three seconds";
    }
}

} // namespace
