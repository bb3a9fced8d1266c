// Path building from a chain of polygons: portals, the funnel and its limits, the 3D funnel with
// its altitude bands, the refinement that pushes the path away from walls, and on generated
// meshes, paths that stay inside their chains.
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"
#include "tests/engine/characters/ai/nav_mesh_fixture.h"
#include "tests/support/report_capture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class NavMeshPaths : public NavMeshTest {
  protected:
    // A query over a chain of the given polygons, between two points on the mesh.
    static SNavMeshPathQuery chain(const std::vector<int>& polys, const CVector& start, const CVector& goal,
                                   float radius) {
        SNavMeshPathQuery query = request(start, goal, radius, 0.0f);
        query.mStartOnMesh = start;
        query.mGoalOnMesh = goal;
        query.mPathPolyCount = int(polys.size());
        for (size_t i = 0; i < polys.size(); ++i) {
            query.mPathPolys[i] = poly(polys[i]);
        }
        query.mPolyInfo.mResultPoly = poly(polys.back());
        return query;
    }
    // The builder refuses the chain with status 1 and the line in the log.
    static void expectRefused(bool (CNavMesh::*build)(SNavMeshPathQuery*), SNavMeshPathQuery query, const char* line) {
        CReportCapture log;
        query.mStatus = eSolveOk;
        EXPECT_FALSE((gNavMesh->*build)(&query));
        EXPECT_EQ(query.mStatus, eSolveNoPath);
        EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
    }
};

void expectNear(const CVector& a, const CVector& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(NavMeshPaths, AOnePolygonChainGoesFromStartToGoal) {
    mustLoad(gridNavMesh(1, 1, 10.0f));
    SNavMeshPathQuery query = chain({0}, CVector(1, 0, 2), CVector(8, 0, 9), 4.0f);
    ASSERT_TRUE(gNavMesh->buildShortestPath(&query));
    ASSERT_EQ(query.mPathCount, 2);
    EXPECT_EQ(query.mPath[0], CVector(1, 0, 2));
    EXPECT_EQ(query.mPath[1], CVector(8, 0, 9));
}

TEST_F(NavMeshPaths, AStraightCorridorIsOneSegmentAndABendHasItsInnerCorner) {
    // Cells of 10 ft: three along x, then two up z from the last.
    SNavMeshDesc d = gridNavMesh(3, 3, 10.0f, {3, 4, 6, 7});
    mustLoad(d);
    // Polygons in the order kept: (0,0) (1,0) (2,0) (2,1) (2,2).
    SNavMeshPathQuery query = chain({0, 1, 2}, CVector(2, 0, 5), CVector(28, 0, 5), 2.0f);
    ASSERT_TRUE(gNavMesh->buildShortestPath(&query));
    ASSERT_EQ(query.mPathCount, 2);

    // Both portals at the inner corner (20, 10) end there: the path turns round it at each,
    // pulled 2 ft in along the portal.
    query = chain({0, 1, 2, 3, 4}, CVector(2, 0, 5), CVector(25, 0, 28), 2.0f);
    ASSERT_TRUE(gNavMesh->buildShortestPath(&query));
    ASSERT_EQ(query.mPathCount, 4);
    expectNear(query.mPath[1], CVector(20, 0, 8));
    expectNear(query.mPath[2], CVector(22, 0, 10));
    EXPECT_EQ(query.mPath[3], CVector(25, 0, 28));
}

TEST_F(NavMeshPaths, APortalNarrowerThanTheAgentIsPassedAtItsMiddle) {
    // Two rooms joined through a door 2 ft wide, from z = 4 to z = 6 at x = 10.
    SNavMeshDesc d;
    d.vertices = {CVector(0, 0, 0),  CVector(0, 0, 10), CVector(10, 0, 10), CVector(10, 0, 6),
                  CVector(10, 0, 4), CVector(10, 0, 0), CVector(20, 0, 6),  CVector(20, 0, 4)};
    d.polygons.resize(2);
    d.polygons[0].vertices = {0, 1, 2, 3, 4, 5};
    d.polygons[1].vertices = {4, 3, 6, 7};
    mustLoad(d);
    SNavMeshPathQuery query = chain({0, 1}, CVector(2, 0, 9), CVector(18, 0, 5), 1.5f);
    ASSERT_TRUE(gNavMesh->buildShortestPath(&query));
    ASSERT_EQ(query.mPathCount, 3);
    EXPECT_EQ(query.mPath[1], CVector(10, 0, 5));
}

TEST_F(NavMeshPaths, TheLengthLimitStopsAtTheFirstCornerBeyondIt) {
    // An L of 4-ft cells: along x to the fourth, then up z.
    mustLoad(gridNavMesh(4, 3, 4.0f, {4, 5, 6, 8, 9, 10}));
    const std::vector<int> polys = {0, 1, 2, 3, 4, 5};
    SNavMeshPathQuery query = chain(polys, CVector(0.5f, 0, 0.5f), CVector(14, 0, 11), 0.5f);
    ASSERT_TRUE(gNavMesh->buildShortestPath(&query));
    ASSERT_EQ(query.mPathCount, 4);
    expectNear(query.mPath[1], CVector(12, 0, 3.5f));
    EXPECT_GT(distance(query.mPath[0], query.mPath[1]), 11.5f) << "the first corner is about 12 ft away";

    query = chain(polys, CVector(0.5f, 0, 0.5f), CVector(14, 0, 11), 0.5f);
    query.mMaxPathLength = 10.0f;
    ASSERT_TRUE(gNavMesh->buildShortestPath(&query));
    ASSERT_EQ(query.mPathCount, 2) << "the start and that corner";
    expectNear(query.mPath[1], CVector(12, 0, 3.5f));
}

// A sawtooth corridor: polygon i joins the 1-ft portal at x = i to the one at x = i + 1, the
// portals alternately low (z 0 to 1) and high (z 2 to 3), so that every portal turns the path.
SNavMeshDesc sawtooth(int polygons) {
    SNavMeshDesc d;
    for (int x = 0; x <= polygons; ++x) {
        const float low = x % 2 == 0 ? 0.0f : 2.0f;
        d.vertices.push_back(CVector(float(x), 0, low));
        d.vertices.push_back(CVector(float(x), 0, low + 1.0f));
    }
    for (int i = 0; i < polygons; ++i) {
        SNavMeshPolyDesc poly;
        poly.vertices = {2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2};
        d.polygons.push_back(poly);
    }
    return d;
}

TEST_F(NavMeshPaths, MoreThan64PointsStopAt64WithoutTheGoal) {
    mustLoad(sawtooth(kNavMaxPathPoints));
    std::vector<int> order;
    for (int i = 0; i < kNavMaxPathPoints; ++i) {
        order.push_back(i);
    }
    const CVector goal = poly(kNavMaxPathPoints - 1)->mCentre;
    SNavMeshPathQuery query = chain(order, poly(0)->mCentre, goal, 0.1f);
    ASSERT_TRUE(gNavMesh->buildShortestPath(&query));
    ASSERT_EQ(query.mPathCount, kNavMaxPathPoints);
    for (int i = 0; i < query.mPathCount; ++i) {
        EXPECT_FALSE(query.mPath[i] == goal) << i;
    }
    // One polygon fewer: the start, a corner at each of the 62 portals and the goal.
    query = chain(std::vector<int>(order.begin(), order.end() - 1), poly(0)->mCentre,
                  poly(kNavMaxPathPoints - 2)->mCentre, 0.1f);
    ASSERT_TRUE(gNavMesh->buildShortestPath(&query));
    ASSERT_EQ(query.mPathCount, kNavMaxPathPoints);
    EXPECT_EQ(query.mPath[kNavMaxPathPoints - 1], poly(kNavMaxPathPoints - 2)->mCentre);
}

TEST_F(NavMeshPaths, PolygonsThatAreNotNeighboursGiveTheAdjacencyMessage) {
    // Three polygons share the edge x = 10: the block links the first two only.
    SNavMeshDesc d;
    d.vertices = {CVector(0, 0, 0),  CVector(0, 0, 10), CVector(10, 0, 10),
                  CVector(10, 0, 0), CVector(20, 0, 5), CVector(20, 1, 5)};
    d.polygons.resize(3);
    d.polygons[0].vertices = {0, 1, 2, 3};
    d.polygons[1].vertices = {3, 2, 4};
    d.polygons[2].vertices = {3, 2, 5};
    mustLoad(d);
    ASSERT_EQ(poly(2)->mNeighbours[0], nullptr);
    const char* line =
        "Adjacency list mismatch.  Probably due to more than 2 polys sharing the same edge.CNavMesh::extractEdges "
        "failed\n";
    expectRefused(&CNavMesh::buildShortestPath, chain({0, 2}, CVector(5, 0, 5), CVector(15, 0, 5), 1.0f), line);
    expectRefused(&CNavMesh::buildShortestPath3D, chain({0, 2}, CVector(5, 0, 5), CVector(15, 0, 5), 1.0f), line);
}

TEST_F(NavMeshPaths, WithoutARadiusAVertexSharedByPortalsIsOneCorner) {
    // An L of three cells whose inner corner (10, 10) ends both portals.
    mustLoad(gridNavMesh(2, 2, 10.0f, {2}));
    SNavMeshPathQuery query = chain({0, 1, 2}, CVector(2, 0, 5), CVector(12, 0, 18), 0.0f);
    ASSERT_TRUE(gNavMesh->buildShortestPath(&query));
    ASSERT_EQ(query.mPathCount, 3);
    EXPECT_EQ(query.mPath[1], CVector(10, 0, 10));
    EXPECT_EQ(query.mPath[2], CVector(12, 0, 18));

    query = chain({0, 1, 2}, CVector(2, 0, 5), CVector(12, 0, 18), 0.0f);
    ASSERT_TRUE(gNavMesh->buildShortestPath3D(&query));
    ASSERT_EQ(query.mPathCount, 3);
    EXPECT_EQ(query.mPath[1], CVector(10, 0, 10));
}

// ---- The 3D funnel -----------------------------------------------------------------------------

TEST_F(NavMeshPaths, TheVerticalFunnelRisesOverARaisedBand) {
    SNavMeshDesc d = gridNavMesh(3, 1, 10.0f);
    for (SNavMeshPolyDesc& p : d.polygons) {
        p.lowAltitude = -100.0f;
        p.highAltitude = 100.0f;
    }
    d.polygons[1].lowAltitude = 5.0f;
    mustLoad(d);
    SNavMeshPathQuery query = chain({0, 1, 2}, CVector(5, 0, 5), CVector(25, 0, 5), 0.0f);
    ASSERT_TRUE(gNavMesh->buildShortestPath3D(&query));
    ASSERT_EQ(query.mPathCount, 4);
    EXPECT_EQ(query.mPath[0], CVector(5, 0, 5));
    expectNear(query.mPath[1], CVector(10, 5, 5));
    expectNear(query.mPath[2], CVector(20, 5, 5));
    EXPECT_EQ(query.mPath[3], CVector(25, 0, 5));
}

TEST_F(NavMeshPaths, BandsThatDoNotMeetGiveTheAltitudeLine) {
    SNavMeshDesc d = gridNavMesh(2, 1, 10.0f);
    d.polygons[0].lowAltitude = 0.0f;
    d.polygons[0].highAltitude = 5.0f;
    d.polygons[1].lowAltitude = 10.0f;
    d.polygons[1].highAltitude = 20.0f;
    mustLoad(d);
    expectRefused(&CNavMesh::buildShortestPath3D, chain({0, 1}, CVector(5, 0, 5), CVector(15, 0, 5), 0.0f),
                  "Invalid altitude bounds at position x = 10.000000, z = 5.000000.  (low y = 10.000000, high y = "
                  "5.000000)\n");
}

TEST_F(NavMeshPaths, A3DChainOf64PolygonsHasASlotForEach) {
    mustLoad(gridNavMesh(64, 1, 2.0f));
    std::vector<int> polys;
    for (int i = 0; i < kNavMaxPathPoints; ++i) {
        polys.push_back(i);
    }
    SNavMeshPathQuery query = chain(polys, CVector(1, 0, 1), CVector(127, 0, 1), 0.5f);
    ASSERT_TRUE(gNavMesh->buildShortestPath3D(&query));
    ASSERT_EQ(query.mPathCount, 2);
    EXPECT_EQ(query.mPath[1], CVector(127, 0, 1));
}

// ---- Refinement --------------------------------------------------------------------------------

TEST_F(NavMeshPaths, RefinementPushesThePathAwayFromAWall) {
    SNavMeshDesc d;
    d.vertices = {CVector(0, 0, 0), CVector(0, 0, 10), CVector(40, 0, 10), CVector(40, 0, 0)};
    d.polygons.resize(1);
    d.polygons[0].vertices = {0, 1, 2, 3};
    mustLoad(d);
    SNavMeshPathQuery query = request(CVector(1, 0, 0.5f), CVector(39, 0, 0.5f), 4.0f, 2.0f);
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    ASSERT_GT(query.mPathCount, 10);
    EXPECT_EQ(query.mPath[0], CVector(1, 0, 0.5f));
    EXPECT_EQ(query.mPath[query.mPathCount - 1], CVector(39, 0, 0.5f));
    // Away from the ends only the wall z = 0 is within reach: ten pushes of 0.2 at most, less
    // near the ends that the smoothing holds back.
    float farthest = 0.0f;
    for (int i = 1; i < query.mPathCount - 1; ++i) {
        EXPECT_GT(query.mPath[i].z, 0.6f) << i;
        EXPECT_LE(query.mPath[i].z, 2.5f + 1e-4f) << i;
        EXPECT_NEAR(query.mPath[i].x - query.mPath[i - 1].x, 2.0f, 0.05f) << "a sample every 2 ft";
        farthest = std::max(farthest, query.mPath[i].z);
    }
    EXPECT_GT(farthest, 2.49f);
}

TEST_F(NavMeshPaths, WithoutARadiusPointsOffTheMeshAreAddedAroundThePath) {
    mustLoad(gridNavMesh(2, 1, 10.0f));
    SNavMeshPathQuery query = request(CVector(-1, 0, 5), CVector(19, 0, 11.5f), 0.0f, 2.0f);
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    ASSERT_EQ(query.mPathCount, 4);
    EXPECT_EQ(query.mPath[0], CVector(-1, 0, 5));
    EXPECT_EQ(query.mPath[1], CVector(0, 0, 5));
    EXPECT_EQ(query.mPath[2], CVector(19, 0, 10));
    EXPECT_EQ(query.mPath[3], CVector(19, 0, 11.5f));
}

// ---- Generated meshes --------------------------------------------------------------------------

// Inside or on the border of the polygon in x-z, with a tolerance in feet.
bool insideXZ(const SNavPoly& poly, const CVector& p, float tolerance) {
    for (int i = 0; i < poly.mVertexCount; ++i) {
        const CVector& a = gNavMesh->vertex(poly, i);
        const CVector& b = gNavMesh->vertex(poly, i + 1);
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float length = std::sqrt(ex * ex + ez * ez);
        if (length > 0.0f && (ex * (p.z - a.z) - ez * (p.x - a.x)) / length > tolerance) {
            return false;
        }
    }
    return true;
}

bool insideChain(const SNavMeshPathQuery& query, const CVector& p) {
    for (int i = 0; i < query.mPathPolyCount; ++i) {
        if (insideXZ(*query.mPathPolys[i], p, 1e-3f)) {
            return true;
        }
    }
    return false;
}

// Inside some polygon of the mesh, or within the tolerance of one.
bool onMesh(const CVector& p, float tolerance) {
    for (int i = 0; i < gNavMesh->mPolyCount; ++i) {
        if (insideXZ(gNavMesh->mPolys[i], p, tolerance)) {
            return true;
        }
    }
    return false;
}

// Every point of every segment of the path passes the test.
template <class Test>::testing::AssertionResult everyPoint(const SNavMeshPathQuery& query, Test test) {
    for (int i = 0; i + 1 < query.mPathCount; ++i) {
        for (int s = 0; s <= 20; ++s) {
            const CVector p = query.mPath[i] + (query.mPath[i + 1] - query.mPath[i]) * (float(s) / 20.0f);
            if (!test(p)) {
                return ::testing::AssertionFailure() << "segment " << i << " at (" << p.x << ", " << p.z << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Random requests between polygon centres of generated meshes: each step of the chain crosses
// an edge whose clearance admits the radius; the funnel paths (plain and 3D) over the chain stay
// inside it; the refined path, whose smoothing may cut the corner of a hole, keeps within the
// desired radius of the mesh.
TEST_F(NavMeshPaths, PathsOnGeneratedMeshesStayInsideTheirChains) {
    const float kMinimum = 1.2f;
    int solved = 0, refused = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
        // Clearances as the mesh measures them (the writer's own measure is slow at this size):
        // switching the part off and on again has every edge recomputed.
        // Cells of 2 ft, so that a sixth of the edges are narrower than the minimum radius.
        SNavMeshDesc d = generatedNavMesh(16, 16, 2.0f, 0.25f, seed);
        completeNavMesh(d, 10.0f);
        mustLoad(d);
        gNavMesh->enablePartByName("part", false);
        gNavMesh->enablePartByName("part", true);
        gNavMesh->recalculateClearances();
        unsigned draw = seed * 977u;
        auto next = [&draw](int n) {
            draw = draw * 1103515245u + 12345u;
            return int((draw >> 8) % unsigned(n));
        };
        for (int trial = 0; trial < 40; ++trial) {
            const SNavPoly& from = *poly(next(gNavMesh->mPolyCount));
            const SNavPoly& to = *poly(next(gNavMesh->mPolyCount));
            SNavMeshPathQuery query = request(from.mCentre, to.mCentre, 0.5f, kMinimum);
            gNavMesh->solve(&query);
            if (query.mStatus != eSolveOk) {
                refused += query.mStatus == eSolveNoPath ? 1 : 0;
                continue;
            }
            ++solved;
            SCOPED_TRACE(testing::Message() << "seed " << seed << " trial " << trial);
            for (int i = 0; i + 1 < query.mPathPolyCount; ++i) {
                const SNavPoly& a = *query.mPathPolys[i];
                bool admitted = false;
                for (int e = 0; e < a.mVertexCount; ++e) {
                    admitted = admitted || (a.mNeighbours[e] == query.mPathPolys[i + 1] &&
                                            gNavMesh->edgeClearance(a.mEdgeIds[e], kTerrainLand) >= kMinimum);
                }
                ASSERT_TRUE(admitted) << "chain step " << i;
            }
            ASSERT_GE(query.mPathCount, 2);
            EXPECT_TRUE(everyPoint(query, [&query](const CVector& p) { return onMesh(p, query.mDesiredRadius); }));

            for (bool use3D : {false, true}) {
                SNavMeshPathQuery funnel = query;
                ASSERT_TRUE(use3D ? gNavMesh->buildShortestPath3D(&funnel) : gNavMesh->buildShortestPath(&funnel));
                ASSERT_GE(funnel.mPathCount, 2);
                EXPECT_TRUE(everyPoint(funnel, [&funnel](const CVector& p) { return insideChain(funnel, p); }))
                    << (use3D ? "3D" : "plain");
            }
        }
    }
    EXPECT_GT(solved, 50);
    EXPECT_GT(refused, 0) << "narrow edges closed some ways";
}

} // namespace
