// Local obstacle avoidance: the request record, the service's early answers (no way to go, no
// actor near, none in the probe box), the grid solve's hops and result bits, and the per-agent
// cache with its tolerances, failures and lifetimes.
#include "engine/characters/ai/obstacle_avoidance.h"
#include "engine/ground/math/random.h"
#include "tests/engine/characters/ai/avoidance_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Sends avoidance requests to the service in a loaded room, then checks the point it returns, the
// flags and blocker written back into the request, and the entry left in the cache. The fixture
// supplies an agent at (30, 0, 10) and a helper that fills in a request. The tests add actors or
// boxes, solve, and often take the actor out again to tell a cached answer from a fresh one.
// Cache, grid and hop count are static, so they can be read after a solve, and a test that solves
// the same request twice must reset or age the cache in between.
class ObstacleAvoidanceTest : public AvoidanceTest {
  protected:
    void SetUp() override {
        AvoidanceTest::SetUp();
        mSavedSeed = gRandomNumber;
        // The generator is global, so a fixed seed makes the runs repeatable and TearDown puts the
        // old value back for whatever runs next.
        gRandomNumber = 12345;
        loadRoom();
        mAgent = obstacleAt(CVector(30, 0, 10), 1.0f, 5.0f);
        // The agent stands where the requests start. Requests made for another owner would
        // otherwise find it in their way, as in the full-cache test.
        mAgent->obstacle = false;
    }
    void TearDown() override {
        gRandomNumber = mSavedSeed;
        AvoidanceTest::TearDown();
    }
    // The caller's sequence: a request from the agent toward a waypoint and a goal.
    CObsAvoidQuery request(const CVector& start, const CVector& waypoint, const CVector& goal) {
        CObsAvoidQuery query;
        query.reset();
        query.setStart(start, 4.0f, 1.5f);
        query.setGoal(goal, 0.5f, 0.5f);
        query.mPlannedGoal = waypoint;
        query.mOwner = mAgent;
        query.mCollisionRadius = 1.5f;
        // Set last on purpose: setStart raises the moved bit and setGoal clears the flags when the
        // goal moves, so an earlier assignment would be lost.
        query.mFlags = kOARequestGoal;
        return query;
    }
    static int cacheSize() {
        int n = 0;
        for (auto* e = CObstacleAvoidance::collCache.getFirst(); e; e = CObstacleAvoidance::collCache.getNext(e)) {
            ++n;
        }
        return n;
    }
    // Null when the cache is empty. It names a particular agent's entry only while the cache holds
    // just one.
    static CObstacleAvoidance::SCachedQueryResult* cached() { return CObstacleAvoidance::collCache.getFirst(); }

    CObstacleActor* mAgent = nullptr;
    unsigned mSavedSeed = 0;
};

// Arrival depends on the last move as well as on distance. After the step from x = 1 to x = 2, the
// point at 1.8 lies 0.2 behind and counts as reached, while 2.2 is equally near but ahead and does
// not.
TEST(ObsAvoidQuery, StartGoalAndArrival) {
    CObsAvoidQuery query;
    query.reset();
    EXPECT_EQ(query.mStart, vmax);
    EXPECT_EQ(query.mCollisionRadius, 1.5f);
    EXPECT_TRUE(query.setStart(CVector(1, 0, 1), 4.0f, 1.5f)) << "far from the unset anchor";
    EXPECT_EQ(query.mFlags, kOAStartMoved);
    EXPECT_EQ(query.getPFResult(), 0) << "the moved bit is not a request";
    EXPECT_EQ(query.mPrevStart, vmax);
    query.setStart(CVector(1, 5, 1), 4.0f, 1.5f);
    EXPECT_EQ(query.mStart, CVector(1, 0, 1)) << "a change in height alone moves nothing";
    EXPECT_TRUE(query.setGoal(CVector(9, 0, 9), 0.5f, 0.5f));
    EXPECT_EQ(query.mFlags, 0) << "a moved goal clears the flags";
    EXPECT_EQ(query.mGoal, CVector(9, 0, 9));

    // The start equals the previous start until it moves in x or z.
    query.mPrevStart = query.mStart;
    EXPECT_TRUE(query.haveReached(query.mStart));
    EXPECT_FALSE(query.haveReached(CVector(1.4f, 0, 1))) << "0.4 away, no last move to be behind";
    query.setStart(CVector(2, 0, 1), 4.0f, 1.5f); // moving +x
    EXPECT_TRUE(query.haveReached(CVector(1.8f, 0, 1))) << "behind the last move";
    EXPECT_FALSE(query.haveReached(CVector(2.2f, 0, 1))) << "ahead of it";
    EXPECT_FALSE(query.haveReached(CVector(2.6f, 0, 1))) << "beyond half a foot";
    EXPECT_FALSE(query.haveReached(CVector(1.8f, 1.6f, 1))) << "beyond 1.5 ft up";
}

TEST_F(ObstacleAvoidanceTest, NoWayToGoNoActorOrNoneAheadReturnsTheWaypoint) {
    CObsAvoidQuery query = request(CVector(30, 0, 10), CVector(30, 0, 10), CVector(30, 0, 40));
    query.mPlannedGoal.x += 1e-31f;
    CVector point = gObstacleAvoidance->solve(query);
    EXPECT_EQ(point, query.mPlannedGoal);
    EXPECT_EQ(query.mFlags, kOARequestGoal) << "the flags word as the caller set it";

    query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 40));
    point = gObstacleAvoidance->solve(query);
    EXPECT_EQ(point, CVector(30, 0, 20)) << "no actor near but the agent";

    // An obstacle near, but 3 ft to the side of the 4-ft probe box.
    obstacleAt(CVector(34, 0, 14), 0.5f);
    query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 40));
    point = gObstacleAvoidance->solve(query);
    EXPECT_EQ(point, CVector(30, 0, 20));
    EXPECT_EQ(query.mFlags, kOARequestGoal);
    EXPECT_EQ(query.mBlocker, nullptr);
    // One that is no obstacle, or far above, is not looked at either.
    CObstacleActor* friendly = obstacleAt(CVector(30, 0, 14));
    friendly->obstacle = false;
    obstacleAt(CVector(30, 6.5f, 14));
    // The request is reused as it stands, which works because the solve before it left the flags
    // and blocker untouched.
    point = gObstacleAvoidance->solve(query);
    EXPECT_EQ(point, CVector(30, 0, 20));
    EXPECT_EQ(cacheSize(), 0) << "early answers are not cached";
    EXPECT_EQ(COABase::sActiveOAQuery, nullptr);
}

TEST_F(ObstacleAvoidanceTest, AnActorAheadIsWalkedRound) {
    CObstacleActor* blocker = obstacleAt(CVector(30, 0, 15));
    CObsAvoidQuery query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 20));
    const CVector point = gObstacleAvoidance->solve(query);
    EXPECT_EQ(query.mFlags, kOARequestGoal) << "no failure bits";
    EXPECT_EQ(query.mBlocker, blocker);
    // Beside the actor's grown outline, on the way forward.
    EXPECT_GT(std::fabs(point.x - 30.0f), 2.0f);
    EXPECT_GT(point.z, 10.0f);
    EXPECT_LT(point.z, 20.5f);
    EXPECT_EQ(COABase::sActiveOAQuery, nullptr);
    EXPECT_EQ(COABase::sActiveInstance, nullptr);
    ASSERT_EQ(cacheSize(), 1);
    EXPECT_EQ(cached()->mOwner, mAgent);
    EXPECT_EQ(cached()->mPoint, point);
    EXPECT_EQ(cached()->mResult, 0);
    // A success is kept for its distance over 20, held between 0.1 and 1: a point 6 ft away lasts
    // 0.3, one nearer than 2 ft lasts 0.1.
    EXPECT_FLOAT_EQ(cached()->mLifetime, std::max(0.1f, std::min(1.0f, distance(query.mStart, point) / 20.0f)));
    EXPECT_EQ(gScratchMemoryStackPtr, gScratchMemory) << "the query went back to the scratch stack";
}

TEST_F(ObstacleAvoidanceTest, AWallHitOnTheWayIsLearnedAndTheGridSolvedAgain) {
    // Along the room's wall at x = 60, an actor ahead: the grid first goes round it on the wall's
    // side, which it does not know of until a sweep hits the wall.
    obstacleAt(CVector(57.5f, 0, 15));
    CObsAvoidQuery query = request(CVector(57.5f, 0, 10), CVector(57.5f, 0, 20), CVector(57.5f, 0, 20));
    const CVector point = gObstacleAvoidance->solve(query);
    EXPECT_EQ(query.mFlags, kOARequestGoal);
    EXPECT_LT(point.x, 56.0f) << "round the side away from the wall";
    const CVoxelGrid& grid = CObstacleAvoidance::collInstances;
    // The grid still has the placement of the last solve. This point is ten feet past the actor,
    // so a cost here comes from the wall and not from the actor's outline.
    const int16_t atWall = grid.getVoxelForPoint(CVector(60, 0, 25));
    // A point off the grid gives -1, which must not go on to the cost lookup.
    ASSERT_GE(atWall, 0);
    EXPECT_EQ(grid.getZCostOfVoxel(atWall), 1.0f) << "the wall's triangle was drawn into the grid";
    EXPECT_EQ(grid.getZCostOfVoxel(grid.getVoxelForPoint(CVector(50, 0, 25))), 0.0f);
}

TEST_F(ObstacleAvoidanceTest, ATargetBesideTheStartVoxelIsASingleHop) {
    // In the probe box, its outline well ahead of the goal's voxel (the one after the agent's).
    obstacleAt(CVector(30, 0, 15.5f), 0.5f);
    const CVector goal(30, 0, 11.2f);
    CObsAvoidQuery query = request(CVector(30, 0, 10.2f), goal, goal);
    const CVector point = gObstacleAvoidance->solve(query);
    EXPECT_EQ(point, goal);
    EXPECT_EQ(COABase::numHopsInPath, 1);
    EXPECT_EQ(query.mFlags, kOARequestGoal);
    // One foot over 20 is 0.05, raised to the minimum.
    EXPECT_FLOAT_EQ(cached()->mLifetime, 0.1f) << "a point a foot away is kept for the shortest time";
}

// The bits add up: 0x80000000 marks the failure and makes the word negative, a plain actor adds
// 0x20000000 and a box 0x00010000, so both together give 0xA0010000. The caller's own 0x21 stays
// in the word, and the point returned is the start, meaning stay put.
TEST_F(ObstacleAvoidanceTest, WithoutTheGoalRequestTheActorsBlockWithTheirBits) {
    struct SCase {
        bool plain, box;
        int32_t bits;
    } cases[] = {
        {true, false, int32_t(0xA0000000u)}, {false, true, int32_t(0x80010000u)}, {true, true, int32_t(0xA0010000u)}};
    for (const SCase& c : cases) {
        if (c.plain) {
            obstacleAt(CVector(29, 0, 15));
        }
        if (c.box) {
            boxAt(CVector(31.5f, 0, 16));
        }
        CObsAvoidQuery query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 20));
        query.mFlags = 0x21; // not exactly the goal request
        const CVector point = gObstacleAvoidance->solve(query);
        EXPECT_EQ(query.mFlags, 0x21 | c.bits) << c.plain << c.box;
        EXPECT_LT(query.mFlags, 0);
        EXPECT_EQ(point, query.mStart);
        ASSERT_EQ(cacheSize(), 1);
        // Only the range is checked. The point is the start itself, so a lifetime taken from
        // distance would be 0.1 each time.
        EXPECT_GE(cached()->mLifetime, 0.1f);
        EXPECT_LT(cached()->mLifetime, 1.0f);
        // The agent is the first actor and has to survive, since the next case uses it as owner.
        // The reset matters too: the same agent and goal would otherwise get this case's failure
        // from the cache.
        mActors.erase(mActors.begin() + 1, mActors.end());
        mBoxes.clear();
        gObstacleAvoidance->reset();
    }
}

// With the blocker gone, a cache hit still returns the detour while a fresh solve returns the
// waypoint, so the point alone shows which happened. The limits are exclusive: goals 0.4 off in x
// or 1.9 off in height match, those 0.5 off in x or z or 2.0 off in height do not.
TEST_F(ObstacleAvoidanceTest, TheCacheAnswersTheSameAgentWithinItsTolerances) {
    CObstacleActor* blocker = obstacleAt(CVector(30, 0, 15));
    CObsAvoidQuery query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 20));
    const CVector first = gObstacleAvoidance->solve(query);
    ASSERT_NE(first, CVector(30, 0, 20));
    // The actor goes: only a new solve would notice.
    blocker->removeFromBsp();

    query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30.4f, 0, 20));
    EXPECT_EQ(gObstacleAvoidance->solve(query), first) << "a goal 0.4 away is the same goal";
    EXPECT_EQ(query.mBlocker, blocker);
    query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 1.9f, 20));
    EXPECT_EQ(gObstacleAvoidance->solve(query), first);
    for (const CVector& moved : {CVector(30.5f, 0, 20), CVector(30, 2.0f, 20), CVector(30, 0, 19.5f)}) {
        query = request(CVector(30, 0, 10), CVector(30, 0, 20), moved);
        EXPECT_EQ(gObstacleAvoidance->solve(query), CVector(30, 0, 20)) << "solved again, nothing in the way";
    }
    EXPECT_EQ(cacheSize(), 1) << "one entry per agent";

    // A cached success the agent has reached is solved again.
    blocker->insertIntoBsp();
    query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 20));
    // Drops the earlier entry so that the detour is worked out anew with the actor back in place.
    gObstacleAvoidance->reset();
    const CVector again = gObstacleAvoidance->solve(query);
    blocker->removeFromBsp();
    // The agent now stands on its cached point. Returning that point again would leave it standing
    // there until the entry expired.
    query = request(again, CVector(30, 0, 20), CVector(30, 0, 20));
    EXPECT_EQ(gObstacleAvoidance->solve(query), CVector(30, 0, 20));
}

TEST_F(ObstacleAvoidanceTest, ACachedFailureAddsItsBitsAndBlockerToTheNextRequest) {
    CObstacleActor* blocker = obstacleAt(CVector(30, 0, 15));
    CObsAvoidQuery query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 20));
    query.mFlags = 0;
    EXPECT_EQ(gObstacleAvoidance->solve(query), CVector(30, 0, 10));
    ASSERT_LT(query.mFlags, 0);
    blocker->removeFromBsp();

    // This request does carry the goal flag, yet it gets the failure stored by one that did not:
    // the flags are no part of the match.
    query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 20));
    // Cleared so that the blocker found afterwards can only have come from the cache.
    query.mBlocker = nullptr;
    EXPECT_EQ(gObstacleAvoidance->solve(query), CVector(30, 0, 10));
    EXPECT_EQ(query.mFlags, kOARequestGoal | int32_t(0xA0000000u));
    EXPECT_EQ(query.mBlocker, blocker);

    // Aged out, the request is solved afresh.
    gObstacleAvoidance->process(1.0f);
    EXPECT_EQ(cacheSize(), 0);
    query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 20));
    EXPECT_EQ(gObstacleAvoidance->solve(query), CVector(30, 0, 20));
    EXPECT_EQ(query.mFlags, kOARequestGoal);
}

TEST_F(ObstacleAvoidanceTest, AFullCacheStillAnswers) {
    obstacleAt(CVector(30, 0, 15));
    // The owners stay alive through the whole loop. If one were freed, the next could be allocated
    // at the same address and match the old owner's entry.
    std::vector<std::unique_ptr<CObstacleActor>> agents;
    // Runs 33 times, one agent more than the cache holds. The last must still be sent round the
    // actor although the count stays at 32.
    for (int i = 0; i <= 32; ++i) {
        agents.emplace_back(new CObstacleActor);
        CObsAvoidQuery query = request(CVector(30, 0, 10), CVector(30, 0, 20), CVector(30, 0, 20));
        query.mOwner = agents.back().get();
        const CVector point = gObstacleAvoidance->solve(query);
        EXPECT_NE(point, CVector(30, 0, 20)) << i;
    }
    EXPECT_EQ(cacheSize(), 32);
}

} // namespace
