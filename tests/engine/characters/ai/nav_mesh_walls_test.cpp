// The mesh's walls and clearances: the x-z segment crossing, the closest wall and the walls in a
// box, the clearance of a shared edge per terrain mask (odd sample counts, the 10-ft cap, terrain
// that does not match), and recomputation near changed parts against the writer's brute force.
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"
#include "tests/engine/characters/ai/nav_mesh_fixture.h"

#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using NavMeshWalls = NavMeshTest;

TEST(NavMeshSegments, CrossingsCountOnlyStrictlyInsideBoth) {
    struct SCase {
        CVector p0, p1, q0, q1;
        bool crosses;
        float t;
    } cases[] = {
        {CVector(0, 0, 0), CVector(10, 4, 0), CVector(5, 0, -1), CVector(5, 0, 1), true, 0.5f},
        {CVector(0, 0, 0), CVector(10, 0, 0), CVector(5, 0, 1), CVector(5, 0, -1), true, 0.5f},    // either way
        {CVector(0, 0, 0), CVector(10, 0, 0), CVector(10, 0, -1), CVector(10, 0, 1), false, 0.0f}, // at an end
        {CVector(0, 0, 0), CVector(10, 0, 0), CVector(5, 0, 0), CVector(5, 0, 1), false, 0.0f},    // touching
        {CVector(0, 0, 0), CVector(10, 0, 0), CVector(0, 0, 1), CVector(10, 0, 1), false, 0.0f},   // parallel
        {CVector(0, 0, 0), CVector(10, 0, 0), CVector(2, 0, 0), CVector(8, 0, 0), false, 0.0f},    // in line
        {CVector(0, 0, 0), CVector(10, 0, 0), CVector(12, 0, -1), CVector(12, 0, 1), false, 0.0f}, // beyond
    };
    for (const SCase& c : cases) {
        CVector at(-1, -1, -1);
        float t = -1.0f;
        EXPECT_EQ(lineSegIntersectXZ(c.p0, c.p1, c.q0, c.q1, &at, &t), c.crosses) << c.q0.x << " " << c.q0.z;
        if (c.crosses) {
            EXPECT_FLOAT_EQ(t, c.t);
            EXPECT_FLOAT_EQ(at.x, 5.0f);
            EXPECT_FLOAT_EQ(at.y, c.p1.y * 0.5f) << "the height along the first segment";
        } else {
            EXPECT_EQ(t, -1.0f) << "nothing stored";
        }
    }
    EXPECT_TRUE(
        lineSegIntersectXZ(CVector(0, 0, 0), CVector(2, 0, 2), CVector(0, 0, 2), CVector(2, 0, 0), nullptr, nullptr));
}

TEST_F(NavMeshWalls, TheClosestWallIsTheNearestEdgeWithoutAnOpenNeighbour) {
    // Two squares; the right one in a sea part.
    mustLoad(squaresWithPart(2, 1, "sea", kTerrainSea));
    STerminalEdgeQuery query;
    query.mPoint = CVector(8, 0, 5);
    query.mRadius = 10.0f;
    query.mTerrainMask = kTerrainLand;
    ASSERT_TRUE(gNavMesh->findClosestTerminalEdge(&query));
    ASSERT_EQ(query.mEdges.mCount, 1);
    EXPECT_EQ(query.mEdges[0].mClosestPoint, CVector(10, 0, 5)) << "land agents: the edge to the sea is a wall";
    EXPECT_FLOAT_EQ(query.mEdges[0].mDistanceSq, 4.0f);
    query.mTerrainMask = kTerrainLand | kTerrainSea;
    ASSERT_TRUE(gNavMesh->findClosestTerminalEdge(&query));
    EXPECT_EQ(query.mEdges[0].mClosestPoint, CVector(8, 0, 10)) << "open to both: the first outer wall 5 ft away";
    query.mRadius = 4.9f;
    EXPECT_FALSE(gNavMesh->findClosestTerminalEdge(&query)) << "nothing within the radius";
    EXPECT_EQ(query.mEdges.mCount, 0);
    query.mRadius = 10.0f;
    query.mPoint.y = 4.5f;
    EXPECT_FALSE(gNavMesh->findClosestTerminalEdge(&query)) << "more than 4 ft above every polygon";
}

TEST_F(NavMeshWalls, WallsInABoxAreThoseThatEnterIt) {
    mustLoad(gridNavMesh(2, 2, 10.0f));
    STerminalEdgeQuery query;
    query.mTerrainMask = kTerrainLand;
    query.mBox = CBoundingBox3D(CVector(-1, -1, 4), CVector(3, 1, 6));
    ASSERT_TRUE(gNavMesh->findTerminalEdgesInBox(&query));
    ASSERT_EQ(query.mEdges.mCount, 1) << "the west wall of the first square";
    EXPECT_EQ(query.mEdges[0].mStart, CVector(0, 0, 0));
    EXPECT_EQ(query.mEdges[0].mEnd, CVector(0, 0, 10));

    // The box over the middle touches no wall; one over the corner touches both walls there.
    query.mBox = CBoundingBox3D(CVector(8, -1, 8), CVector(12, 1, 12));
    EXPECT_FALSE(gNavMesh->findTerminalEdgesInBox(&query));
    query.mBox = CBoundingBox3D(CVector(19, -1, 19), CVector(21, 1, 21));
    ASSERT_TRUE(gNavMesh->findTerminalEdgesInBox(&query));
    EXPECT_EQ(query.mEdges.mCount, 2);
    query.mBox = CBoundingBox3D(CVector(5, 2, 5), CVector(15, 3, 15));
    query.mBox.min.y = 4.5f;
    query.mBox.max.y = 6.0f;
    EXPECT_FALSE(gNavMesh->findTerminalEdgesInBox(&query)) << "above the polygons' reach";

    // The nearest point on the walls found; a later edge wins a tie.
    query.mBox = CBoundingBox3D(CVector(-1, -1, -1), CVector(21, 1, 21));
    ASSERT_TRUE(gNavMesh->findTerminalEdgesInBox(&query));
    EXPECT_EQ(query.mEdges.mCount, 8);
    CVector wall;
    float dSq = 0.0f;
    ASSERT_TRUE(gNavMesh->findClosestPointOnTerminalEdges(&query, CVector(2, 0, 2), 3.0f, &wall, &dSq));
    EXPECT_FLOAT_EQ(dSq, 4.0f);
    EXPECT_EQ(wall, CVector(2, 0, 0)) << "of the west (0, 2) and south (2, 0) walls, the later";
    EXPECT_FALSE(gNavMesh->findClosestPointOnTerminalEdges(&query, CVector(10, 0, 10), 3.0f, &wall, &dSq));
}

// The walls near each point, gathered eight at a time: a point that is not a number is near every
// wall, as each wall's own test finds it, and never near the padding past the last wall.
TEST(NavMeshWallLanes, APointThatIsNotANumberGathersOnlyTheWallsThereAre) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int walls : {3, 8, 11}) {
        SCOPED_TRACE(walls);
        STerminalEdgeQuery query;
        for (int i = 0; i < walls; ++i) {
            const float x = 10.0f * float(i);
            query.mEdges.add(STerminalEdge{CVector(x, 0, 0), CVector(x, 0, 10), CVector(0, 0, 0), 0.0f});
        }
        const CVector points[] = {CVector(nan, 0, 5), CVector(21, 0, 5), CVector(nan, 0, nan)};
        Array<int32_t> near(16, 0, 0x7FFFFFFF);
        int32_t starts[4] = {};
        CNavMesh::gatherNearWalls(query, points, 3, 2.0f, near, starts);
        ASSERT_EQ(starts[0], 0);
        std::vector<int32_t> gathered[3];
        for (int k = 0; k < 3; ++k) {
            gathered[k].assign(near.mData + starts[k], near.mData + starts[k + 1]);
        }
        std::vector<int32_t> every(size_t(walls), 0);
        std::iota(every.begin(), every.end(), 0);
        EXPECT_EQ(gathered[0], every);
        EXPECT_EQ(gathered[1], std::vector<int32_t>{2});
        EXPECT_EQ(gathered[2], every);
        CVector at;
        float dSq = 0.0f;
        EXPECT_FALSE(gNavMesh->findClosestPointOnTerminalEdges(&query, points[0], 2.0f, &at, &dSq))
            << "no nearest point to what is not a point";
    }
}

// The clearance of the edge across a corridor `width` feet wide (z from 0), between two cells
// of 10 ft along x, as the mesh computes it.
float corridorClearance(float width) {
    SNavMeshDesc d;
    d.vertices = {CVector(0, 0, 0),  CVector(0, 0, width),  CVector(10, 0, width),
                  CVector(10, 0, 0), CVector(20, 0, width), CVector(20, 0, 0)};
    d.polygons.resize(2);
    d.polygons[0].vertices = {0, 1, 2, 3};
    d.polygons[1].vertices = {3, 2, 4, 5};
    d.clearances = {{0, 0, 0, 0, 0, 0, 0}};
    std::string block = writeNavMeshBlock(d);
    CInStreamMemory stream(block.data() + 4, int(block.size()) - 4);
    CSetReader reader(stream);
    EXPECT_TRUE(gNavMesh->loadBinary(reader)) << reader.message();
    gNavMesh->calculateEdgeClearance(gNavMesh->mPolys[0], gNavMesh->mPolys[1], gNavMesh->mVertices[3],
                                     gNavMesh->mVertices[2], &gNavMesh->mEdges[0]);
    return gNavMesh->mEdges[0].mClearance[0];
}

TEST_F(NavMeshWalls, AnEdgeIsSampledAnOddNumberOfTimesSoItsMiddleCounts) {
    // 1.0 ft: n = 2, samples at 0, 0.5, 1.0. 1.2 ft: n = 3, raised to 5 samples (0.3 apart), so
    // that the middle, 0.6 from both walls, is one of them (four would reach only 0.4).
    EXPECT_FLOAT_EQ(corridorClearance(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(corridorClearance(1.2f), 0.6f);
    EXPECT_FLOAT_EQ(corridorClearance(30.0f), 10.0f) << "no wall within 10 ft of the middle";
}

TEST_F(NavMeshWalls, TerrainThatDoesNotMatchClosesAnEdge) {
    mustLoad(squaresWithPart(2, 1, "sea", kTerrainSea));
    gNavMesh->calculateEdgeClearance(*poly(0), *poly(1), gNavMesh->mVertices[4], gNavMesh->mVertices[1],
                                     &gNavMesh->mEdges[0]);
    const float* c = gNavMesh->mEdges[0].mClearance;
    EXPECT_EQ(c[kTerrainLand - 1], 0.0f);
    EXPECT_EQ(c[kTerrainSea - 1], 0.0f);
    EXPECT_EQ(c[kTerrainAir - 1], 0.0f);
    EXPECT_FLOAT_EQ(c[(kTerrainLand | kTerrainSea) - 1], 5.0f) << "sampled: the middle is 5 ft from the walls";
    EXPECT_FLOAT_EQ(c[7 - 1], 5.0f);
    EXPECT_EQ(gNavMesh->edgeClearance(0, 0), 0.0f) << "no mask, no clearance";
    EXPECT_FLOAT_EQ(gNavMesh->edgeClearance(0, 0x105), 5.0f) << "bits beyond the seven masks are not an index";
}

TEST_F(NavMeshWalls, MasksThatMeetTheSamePartsAreTwins) {
    // The parts' terrains; for each mask 1 to 7 the earlier mask that meets the same parts (0:
    // none, measured on its own).
    struct SCase {
        int first, second;
        int twins[7];
    } cases[] = {
        {kTerrainLand, kTerrainLand, {0, 0, 1, 2, 1, 2, 1}}, // one terrain: two sets, both parts or none
        {kTerrainLand, kTerrainSea, {0, 0, 1, 0, 0, 4, 5}},  // air meets neither
        {kTerrainLand, kTerrainLand | kTerrainSea, {0, 0, 1, 0, 1, 4, 1}},
        {kTerrainLand | kTerrainAir | kTerrainSea, kTerrainAir, {0, 0, 2, 1, 1, 2, 2}},
    };
    for (const SCase& c : cases) {
        SNavMeshDesc d = squaresWithPart(2, 1, "other", c.second);
        d.parts[0].terrain = c.first;
        mustLoad(d);
        int twins[kNavTerrainMasks];
        gNavMesh->terrainMaskTwins(twins);
        for (int m = 0; m < kNavTerrainMasks; ++m) {
            EXPECT_EQ(twins[m], c.twins[m]) << "terrains " << c.first << ", " << c.second << ": mask " << m + 1;
        }
        gNavMesh->empty();
    }
}

TEST_F(NavMeshWalls, RecomputedClearancesAgreeWithTheWritersBruteForce) {
    SNavMeshDesc d = generatedNavMesh(12, 12, 3.0f, 0.25f, 5);
    completeNavMesh(d);
    // A second part over a third of the polygons, so that switching it changes walls.
    d.parts.resize(2);
    d.parts[1].name = "gate";
    for (size_t p = 0; p < d.polygons.size(); p += 3) {
        d.polygons[p].part = 1;
    }
    d.clearances.clear();
    completeNavMesh(d);
    mustLoad(d);
    auto expectClearances = [&](const SNavMeshDesc& truth) {
        for (size_t p = 0; p < truth.polygons.size(); ++p) {
            const SNavMeshPolyDesc& poly = truth.polygons[p];
            for (size_t i = 0; i < poly.vertices.size(); ++i) {
                const int q = poly.neighbours[i];
                if (q <= int(p)) {
                    continue;
                }
                const auto expected =
                    navEdgeClearances(truth, int(p), q, truth.vertices[size_t(poly.vertices[i])],
                                      truth.vertices[size_t(poly.vertices[(i + 1) % poly.vertices.size()])]);
                for (int m = 0; m < 7; ++m) {
                    ASSERT_NEAR(gNavMesh->mEdges[poly.edges[i]].mClearance[m], expected[size_t(m)], 1e-4f)
                        << "polygon " << p << " edge " << i << " mask " << m + 1;
                }
            }
        }
    };
    expectClearances(d);
    STerrainTypeInfo sea{0, 0, 1};
    gNavMesh->setPartTerrainTypeByName("gate", &sea);
    gNavMesh->recalculateClearances();
    SNavMeshDesc changed = d;
    changed.parts[1].terrain = kTerrainSea;
    expectClearances(changed);
}

} // namespace
