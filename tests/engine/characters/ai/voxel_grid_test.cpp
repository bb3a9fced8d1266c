// The voxel grid: cells of points and the clamp onto the grid, placement tilted to the ground,
// wall triangles and actor outlines drawn in, the search with its heap and costs, and the stamps
// that stand in for clearing.
#include "engine/characters/ai/voxel_grid.h"
#include "engine/collision/collide_primitive.h"
#include "engine/ground/math/scalar_helpers.h"
#include "tests/engine/characters/ai/avoidance_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

class VoxelGridTest : public AvoidanceTest {
  protected:
    void SetUp() override {
        AvoidanceTest::SetUp();
        grid = std::make_unique<CVoxelGrid>();
        grid->reset();
    }
    // The grid at the origin looking along +z, over no level.
    void placeGrid(const CVector& centre = CVector(0, 0, 0), float heading = 0.0f) {
        ASSERT_TRUE(grid->setup(centre, CEulerAngles(0.0f, heading, 0.0f)));
    }
    static int16_t cell(int column, int row) { return int16_t(column | (row << 5)); }
    void block(int column, int row, float cost = 1.0f) {
        grid->mVoxels[cell(column, row)].mZCost = cost;
        grid->mVoxels[cell(column, row)].mStamp = grid->mSetupStamp;
    }
    std::vector<float> allCosts() const {
        std::vector<float> costs;
        for (int16_t v = 0; v < kVoxelCount; ++v) {
            costs.push_back(grid->getZCostOfVoxel(v));
        }
        return costs;
    }
    int marked() const {
        int n = 0;
        for (int16_t v = 0; v < kVoxelCount; ++v) {
            n += grid->getZCostOfVoxel(v) > 0.0f ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<CVoxelGrid> grid;
};

TEST_F(VoxelGridTest, PointsMapToCellsAndProjectOntoTheGrid) {
    placeGrid();
    struct SCase {
        float x, z;
        int16_t voxel;
    } cases[] = {
        {-16.0f, -16.0f, cell(0, 0)}, {15.99f, 0.0f, cell(31, 16)},      {16.0f, 0.0f, -1},
        {0.0f, -16.01f, -1},          {-0.5f, 15.999999f, cell(15, 31)}, {0.0f, 0.0f, cell(16, 16)},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(grid->getVoxelForPoint(CVector(c.x, 50, c.z)), c.voxel) << c.x << " " << c.z;
    }
    placeGrid(CVector(100, 5, -40));
    const CVector projected = grid->projectPointOnGrid(CVector(300, 7, -400));
    EXPECT_FLOAT_EQ(projected.x, 115.95f);
    EXPECT_FLOAT_EQ(projected.y, 7.0f);
    EXPECT_FLOAT_EQ(projected.z, -55.95f);
    EXPECT_EQ(grid->getVoxelPosInWorldFrame(cell(0, 31)), CVector(84.5f, 5, -24.5f));
    EXPECT_FALSE(CVoxelGrid::isValidIndexInGrid(-1));
    EXPECT_TRUE(CVoxelGrid::isValidIndexInGrid(1023));
    EXPECT_FALSE(CVoxelGrid::isValidIndexInGrid(1024));
    EXPECT_EQ(CVoxelGrid::getNeighbouringRelation(cell(4, 4), cell(5, 3)), COABase::eVoxelMinusZPlusX);
    EXPECT_EQ(CVoxelGrid::getNeighbouringRelation(cell(4, 4), cell(6, 4)), COABase::eVoxelNotNeighbour);
    EXPECT_EQ(CVoxelGrid::getNeighbouringRelation(cell(31, 4), cell(0, 5)), COABase::eVoxelNotNeighbour);
}

TEST_F(VoxelGridTest, TheGridTurnsWithItsHeadingAndTiltsToTheGround) {
    // A ramp rising 1 ft in 4 along x under the grid's probes.
    std::vector<SSetTriangle> ramp(2);
    auto y = [](float x) { return 1.0f + 0.25f * (x - 20.0f); };
    ramp[0] = {CVector(10, y(10), 10), CVector(10, y(10), 30), CVector(30, y(30), 30)};
    ramp[1] = {CVector(10, y(10), 10), CVector(30, y(30), 30), CVector(30, y(30), 10)};
    loadRoom(ramp);
    placeGrid(CVector(20, 2, 20 + 7.5f));
    EXPECT_NEAR(grid->mOrient.bank, std::atan(0.25f), 1e-5f) << "tilted across to follow the ramp";
    EXPECT_EQ(grid->mOrient.heading, 0.0f);

    // Turned a quarter: grid +z is world +x; no ground difference across.
    placeGrid(CVector(20, 2, 20), kPi / 2.0f);
    const CVector ahead = grid->b2w(CVector(0, 0, 10));
    EXPECT_NEAR(ahead.x, 30.0f, 1e-4f);
    EXPECT_NEAR(ahead.z, 20.0f, 1e-4f);
    EXPECT_NEAR(grid->mOrient.bank, 0.0f, 1e-6f);
    // The pitch is limited to a quarter turn up or down.
    ASSERT_TRUE(grid->setup(CVector(0, 0, 0), CEulerAngles(1.2f, 0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(grid->mOrient.pitch, kPi / 4.0f);
}

SCollisionTri wall(const CVector& a, const CVector& b, float normalY) {
    SCollisionTri t{};
    t.V0 = a;
    t.V1 = b;
    t.V2 = CVector(a.x, a.y + 3.0f, a.z);
    t.nx = 0.0f;
    t.ny = normalY;
    t.nz = 1.0f;
    return t;
}

TEST_F(VoxelGridTest, SteepTrianglesMarkALineOfVoxels) {
    placeGrid();
    EXPECT_FALSE(grid->insert(wall(CVector(-5, 0, 0.5f), CVector(5, 0, 0.5f), 0.1001f)));
    EXPECT_FALSE(grid->insert(wall(CVector(-5, 0, 0.5f), CVector(5, 0, 0.5f), -0.1001f)));
    EXPECT_EQ(marked(), 0);
    EXPECT_TRUE(grid->insert(wall(CVector(-5, 0, 0.5f), CVector(5, 0, 0.5f), 0.1f)));
    // From one foot before the edge to about its end, every cell and its eight neighbours:
    // columns 9 (around x = -6) to 22 (around x = 5), rows 15 to 17.
    EXPECT_EQ(marked(), 14 * 3);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(9, 15)), 1.0f);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(22, 17)), 1.0f);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(8, 16)), 0.0f);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(16, 18)), 0.0f);
    EXPECT_TRUE(grid->insert(wall(CVector(-5, 0, 10), CVector(-5, 0, 10), -0.1f))) << "a point marks nothing";
    EXPECT_EQ(marked(), 14 * 3);

    placeGrid();
    EXPECT_EQ(marked(), 0) << "a new placement makes every cost stale";
}

// A wall two billion feet long is walked only where it crosses the grid: it marks what a wall
// just wider than the grid marks, stepped on the same whole feet, in a turned grid too.
TEST_F(VoxelGridTest, AWallFarLongerThanTheGridMarksOnlyItsCrossing) {
    for (float heading : {0.0f, 0.7f}) {
        std::vector<float> costs[2];
        for (int wide = 0; wide < 2; ++wide) {
            const float reach = wide ? 1073741824.0f : 100.0f;
            placeGrid(CVector(0, 0, 0), heading);
            EXPECT_TRUE(grid->insert(wall(CVector(-reach, 0, 0.5f), CVector(reach, 0, 0.5f), 0.0f)));
            for (int16_t v = 0; v < kVoxelCount; ++v) {
                costs[wide].push_back(grid->getZCostOfVoxel(v));
            }
        }
        EXPECT_EQ(costs[1], costs[0]) << heading;
        EXPECT_GE(std::count(costs[1].begin(), costs[1].end(), 1.0f), heading == 0.0f ? 96 : 80) << heading;
    }
    // A wall standing over the grid far higher than any level marks the cells under it, walked
    // only over the heights a level holds.
    placeGrid();
    SCollisionTri tower = wall(CVector(0, 0, 0.5f), CVector(1, -5.6e15f, 0.5f), 0.0f);
    tower.V2 = CVector(0, 3, 0.5f);
    EXPECT_TRUE(grid->insert(tower));
    EXPECT_EQ(marked(), 9);
    // Running beside the grid, or from far off toward it and ending short, marks nothing.
    placeGrid();
    EXPECT_TRUE(grid->insert(wall(CVector(-2e9f, 0, 18), CVector(2e9f, 0, 18), 0.0f)));
    EXPECT_TRUE(grid->insert(wall(CVector(-1073741824.0f, 0, 0), CVector(-100, 0, 0), 0.0f)));
    EXPECT_TRUE(grid->insert(wall(CVector(-3e38f, 0, 0), CVector(3e38f, 0, 0), 0.0f))) << "past any float";
    EXPECT_EQ(marked(), 0);
}

// The cells a wall from a to b marks, walked the plain way: from one step before a, every point
// of the float running sum looked up.
std::vector<float> plainWalkCosts(const CVoxelGrid& grid, const CVector& a, const CVector& b) {
    std::vector<float> costs(kVoxelCount, 0.0f);
    const float length = distance(a, b);
    const CVector u = (b - a) * (1.0f / length);
    const int count = mathf::truncToInt32(length + 2.5f);
    CVector point = a - u;
    for (int i = 0; i < count; ++i, point += u) {
        const int16_t v = grid.getVoxelForPoint(point);
        for (int dc = -1; v >= 0 && dc <= 1; ++dc) {
            for (int dr = -1; dr <= 1; ++dr) {
                const int c = (v & 31) + dc, r = (v >> 5) + dr;
                if (c >= 0 && c < 32 && r >= 0 && r < 32) {
                    costs[size_t(c | (r << 5))] = 1.0f;
                }
            }
        }
    }
    return costs;
}

// Walls that start 30 to 80 ft off a turned grid and cross it mark the cells of the plain running
// sum, point for point: the steps short of the grid are summed, not jumped over.
TEST_F(VoxelGridTest, AWallFromOffTheGridMarksTheCellsOfThePlainRunningSum) {
    const CVector centre(123.4f, 0.0f, -56.7f);
    std::mt19937 random(20515);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int differing = 0, crossing = 0;
    for (int w = 0; w < 4000; ++w) {
        placeGrid(centre, 0.7f + 0.37f * float(w % 7));
        const float away = 30.0f + 50.0f * unit(random), bearing = 6.2831853f * unit(random);
        const CVector a = centre + CVector(away * std::cos(bearing), 0.0f, away * std::sin(bearing));
        // Aimed at a point of the grid, and ending somewhere past it.
        const CVector aim = grid->b2w(CVector(28.0f * unit(random) - 14.0f, 0.0f, 28.0f * unit(random) - 14.0f));
        const CVector b = a + (aim - a) * (1.0f + unit(random));
        ASSERT_TRUE(grid->insert(wall(a, b, 0.0f)));
        const std::vector<float> expected = plainWalkCosts(*grid, a, b);
        const std::vector<float> costs = allCosts();
        crossing += std::count(expected.begin(), expected.end(), 1.0f) > 0 ? 1 : 0;
        if (costs != expected && differing++ == 0) {
            ADD_FAILURE() << "first at wall " << w << " from " << a.x << ", " << a.z << " to " << b.x << ", " << b.z;
        }
    }
    EXPECT_EQ(differing, 0) << "walls marking other cells";
    EXPECT_EQ(crossing, 4000) << "every wall crosses the grid";

    // From the world's far side the sum strays most; it is still what is walked. Past 16384 ft a
    // float step of 0.999 ft adds 511/512 ft: ten thousand steps on, the sum lags the line by
    // nine feet, still inside the grid where the line has left it.
    const CVector lagging(0.999f, 0.0f, std::sqrt(1.0f - 0.999f * 0.999f));
    const struct {
        CVector centre;
        CVector a, b;
    } far[] = {
        {centre, CVector(-32000, 0, 0.3f), CVector(140, 0, -50)},
        {centre, CVector(30000.7f, 0, 29000.2f), CVector(110, 0, -60)},
        {centre, CVector(123.4f, 0, 32700), CVector(124, 0, -32700)},
        {CVector(16400, 0, 0) + lagging * 9700.0f, CVector(16400, 0, 0), CVector(16400, 0, 0) + lagging * 10000.0f},
    };
    for (const auto& f : far) {
        placeGrid(f.centre, 0.7f);
        ASSERT_TRUE(grid->insert(wall(f.a, f.b, 0.0f)));
        const std::vector<float> expected = plainWalkCosts(*grid, f.a, f.b);
        const std::vector<float> costs = allCosts();
        EXPECT_EQ(costs, expected) << f.a.x << ", " << f.a.z;
        EXPECT_GT(std::count(expected.begin(), expected.end(), 1.0f), 0) << f.a.x << ", " << f.a.z;
    }
}

TEST_F(VoxelGridTest, ActorOutlinesAreGrownAndStretchedByMotion) {
    CObstacleActor* actor = obstacleAt(CVector(0, 0, 0));
    placeGrid();
    CVector still[9];
    const int n = grid->computeConvexHull(actor, still, 9);
    ASSERT_EQ(n, 5) << "four corners and the first again";
    EXPECT_EQ(still[4], still[0]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::fabs(still[i].x), 2.25f) << i;
        EXPECT_EQ(std::fabs(still[i].z), 2.25f) << i;
        EXPECT_EQ(still[i].y, 0.0f) << "on the grid plane";
    }
    struct SCase {
        float speed;
        float maxX;
    } cases[] = {{0.99f, 2.25f}, {1.0f, 2.25f + 0.6f}, {5.0f, 2.25f + 3.0f}, {10.0f, 2.25f + 3.0f}};
    for (const SCase& c : cases) {
        actor->velocity = CVector(c.speed, 7.0f, 0.0f); // up and down does not count
        CVector outline[9];
        ASSERT_EQ(grid->computeConvexHull(actor, outline, 9), 5);
        float maxX = -100.0f, minX = 100.0f;
        for (int i = 0; i < 4; ++i) {
            maxX = std::max(maxX, outline[i].x);
            minX = std::min(minX, outline[i].x);
        }
        EXPECT_NEAR(maxX, c.maxX, 0.25f) << c.speed; // corners are cut to quarters
        EXPECT_NEAR(minX, -2.25f + (c.maxX - 2.25f) * 0.4f / 0.6f, 0.25f) << c.speed;
    }
}

TEST_F(VoxelGridTest, InsertingAnActorMarksTheVoxelsUnderIt) {
    placeGrid();
    CObstacleActor* middle = obstacleAt(CVector(0, 0, 0));
    ASSERT_TRUE(grid->insert(middle));
    EXPECT_EQ(grid->getZCostOfVoxel(cell(16, 16)), 1.0f);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(14, 14)), 1.0f);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(12, 16)), 0.0f);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(16, 19)), 0.0f);
    const int underMiddle = marked();
    EXPECT_GE(underMiddle, 16);
    EXPECT_LE(underMiddle, 25);

    // Half over the edge: only the voxels inside, and true.
    CObstacleActor* edge = obstacleAt(CVector(16, 0, 0));
    ASSERT_TRUE(grid->insert(edge));
    EXPECT_EQ(grid->getZCostOfVoxel(cell(31, 16)), 1.0f);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(0, 16)), 0.0f) << "nothing wraps to the other side";
    const int withEdge = marked();
    EXPECT_GT(withEdge, underMiddle);
    // Wholly outside: false, nothing marked.
    CObstacleActor* away = obstacleAt(CVector(0, 0, 30));
    EXPECT_FALSE(grid->insert(away));
    EXPECT_EQ(marked(), withEdge);
}

// ---- The search --------------------------------------------------------------------------------

TEST_F(VoxelGridTest, TheHeapHoldsEveryVoxelInOrderOfCostThenIndex) {
    placeGrid();
    // Every voxel on the heap at once, costs in a scrambled order with many ties.
    std::vector<int16_t> order(kVoxelCount);
    for (int i = 0; i < kVoxelCount; ++i) {
        order[size_t(i)] = int16_t((i * 389) % kVoxelCount);
    }
    COABase::numVoxelsOnHeap = 0;
    for (int16_t v : order) {
        grid->mVoxels[v].mTotalCost = float(v % 37);
        grid->pushHeap(v);
    }
    ASSERT_EQ(COABase::numVoxelsOnHeap, kVoxelCount);
    float lastCost = -1.0f;
    int16_t lastIndex = -1;
    for (int i = 0; i < kVoxelCount; ++i) {
        const int16_t v = COABase::heapVoxels[0];
        const float f = grid->mVoxels[v].mTotalCost;
        ASSERT_TRUE(f > lastCost || (f == lastCost && v > lastIndex)) << i;
        lastCost = f;
        lastIndex = v;
        grid->popHeap();
    }
    EXPECT_EQ(COABase::numVoxelsOnHeap, 0);

    // A voxel whose cost drops moves up.
    for (int16_t v : {int16_t(5), int16_t(6), int16_t(7)}) {
        grid->mVoxels[v].mTotalCost = 10.0f;
        grid->pushHeap(v);
    }
    grid->mVoxels[7].mTotalCost = 1.0f;
    grid->adjustHeap(7);
    EXPECT_EQ(COABase::heapVoxels[0], 7);
    grid->popHeap();
    EXPECT_EQ(COABase::heapVoxels[0], 5) << "equal costs: the lower index first";
}

TEST_F(VoxelGridTest, AVoxelCosting095IsPassedAndItsCostAdded) {
    placeGrid();
    for (int column = 0; column < kVoxelGridSide; ++column) {
        block(column, 15, 0.95f);
    }
    ASSERT_TRUE(grid->solve(cell(16, 10), cell(16, 20)));
    EXPECT_FLOAT_EQ(grid->mVoxels[cell(16, 20)].mCostSoFar, 10.95f);
    ASSERT_EQ(COABase::numVoxelsInPath, 11);
    for (int i = 0; i < COABase::numVoxelsInPath; ++i) {
        EXPECT_EQ(COABase::collPathVoxels[i], cell(16, 10 + i)) << i;
    }
    block(16, 15, 0.96f);
    ASSERT_TRUE(grid->solve(cell(16, 10), cell(16, 20)));
    EXPECT_NE(COABase::collPathVoxels[5], cell(16, 15)) << "above 0.95 blocks";

    for (int column = 0; column < kVoxelGridSide; ++column) {
        block(column, 15);
    }
    EXPECT_FALSE(grid->solve(cell(16, 10), cell(16, 20)));
    EXPECT_EQ(COABase::numVoxelsInPath, 0);
    EXPECT_FALSE(grid->solve(-1, cell(16, 20)));
}

TEST_F(VoxelGridTest, APathOfMoreThan32VoxelsKeepsTheFirst32) {
    placeGrid();
    // A wall down the middle with a gap at the far end.
    for (int row = 0; row < 31; ++row) {
        block(16, row);
    }
    ASSERT_TRUE(grid->solve(cell(2, 2), cell(30, 2)));
    ASSERT_EQ(COABase::numVoxelsInPath, kOAMaxPathVoxels);
    EXPECT_EQ(COABase::collPathVoxels[0], cell(2, 2));
    for (int i = 1; i < COABase::numVoxelsInPath; ++i) {
        EXPECT_TRUE(CVoxelGrid::isValidVoxelRelation(
            CVoxelGrid::getNeighbouringRelation(COABase::collPathVoxels[i - 1], COABase::collPathVoxels[i])))
            << i;
        EXPECT_NE(COABase::collPathVoxels[i], cell(30, 2));
    }
}

// When a stamp comes round again, marks from a whole cycle ago must not read as current.
TEST_F(VoxelGridTest, StampsThatComeRoundClearTheOldMarks) {
    placeGrid();
    block(10, 10);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(10, 10)), 1.0f);
    grid->mSetupStamp = 0xFFFF;
    placeGrid(); // the stamp wraps
    placeGrid(); // and reaches the value the mark was written with
    EXPECT_EQ(grid->mVoxels[cell(10, 10)].mZCost, 1.0f);
    EXPECT_EQ(grid->getZCostOfVoxel(cell(10, 10)), 0.0f);

    // A voxel left open a whole search cycle ago, with a heap position long gone.
    SVoxel& stale = grid->mVoxels[cell(20, 20)];
    stale.mSearchStamp = 1;
    stale.mHeapIndex = 700;
    stale.mTotalCost = 0.5f;
    grid->mOpenStamp = 0x7FFF;
    ASSERT_TRUE(grid->solve(cell(18, 18), cell(22, 22)));
    EXPECT_EQ(COABase::numVoxelsInPath, 5);
    EXPECT_EQ(COABase::collPathVoxels[2], cell(20, 20));
    // And one left closed.
    grid->mVoxels[cell(20, 20)].mSearchStamp = 0x8000;
    grid->mClosedStamp = 0xFFFF;
    ASSERT_TRUE(grid->solve(cell(18, 18), cell(22, 22)));
    EXPECT_EQ(COABase::collPathVoxels[2], cell(20, 20)) << "not skipped as closed";
}

} // namespace
