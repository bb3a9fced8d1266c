// Navigation mesh queries: the closest polygon with its limits, score and cache, placing a point
// inside a polygon, and path requests with every status, in the A* and precomputed modes.
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"
#include "tests/engine/characters/ai/nav_mesh_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using NavMeshSearch = NavMeshTest;

// Builds a lookup for one point that accepts land polygons and keeps the default limits elsewhere.
// Tests that need other filters change the returned struct.
SFindClosestPolyInfo lookup(const CVector& point) {
    SFindClosestPolyInfo info;
    info.setDefaults();
    info.mPoint = point;
    info.mTerrainMask = kTerrainLand;
    return info;
}

TEST_F(NavMeshSearch, APointJustOutsideAnEdgeLandsOnItAtItsOwnHeight) {
    mustLoad(gridNavMesh(1, 1, 10.0f));
    // The square spans 0 to 10 in x and z at height 0, so this point is 1.9 outside the edge x = 0
    // and 1 above the plane. The result is moved sideways onto the edge but keeps y = 1; the
    // height difference is reported separately as the vertical offset.
    SFindClosestPolyInfo info = lookup(CVector(-1.9f, 1.0f, 4.0f));
    ASSERT_TRUE(gNavMesh->findClosestPoly(info));
    EXPECT_EQ(info.mResultPoly, poly(0));
    EXPECT_FLOAT_EQ(info.mResultPoint.x, 0.0f);
    EXPECT_FLOAT_EQ(info.mResultPoint.y, 1.0f);
    EXPECT_FLOAT_EQ(info.mResultPoint.z, 4.0f);
    EXPECT_NEAR(info.mBestHorizontalDistance, 1.9f, 1e-6f);
    EXPECT_FLOAT_EQ(info.mBestVerticalOffset, 1.0f);
    EXPECT_EQ(info.mEdgeStart, CVector(0, 0, 0));
    EXPECT_EQ(info.mEdgeEnd, CVector(0, 0, 10));

    // Together with 1.9 above, 2.1 brackets the default horizontal limit. A failed lookup leaves
    // the result polygon null.
    info = lookup(CVector(-2.1f, 1.0f, 4.0f));
    EXPECT_FALSE(gNavMesh->findClosestPoly(info));
    EXPECT_EQ(info.mResultPoly, nullptr);

    // Inside: the point itself, with no edge.
    info = lookup(CVector(3.0f, 0.5f, 3.0f));
    ASSERT_TRUE(gNavMesh->findClosestPoly(info));
    EXPECT_EQ(info.mResultPoint, CVector(3.0f, 0.5f, 3.0f));
    // The point is 0.5 above the plane and still scores 0, so a height within the limits costs
    // nothing here.
    EXPECT_EQ(info.mBestScore, 0.0f);
    EXPECT_EQ(info.mEdgeStart, kUnusedSlot);
    // info still holds the best score of 0 from the search, so a return of 2 shows that a tie
    // counts as acceptance, not just an improvement.
    EXPECT_EQ(gNavMesh->getClosestPointOnPoly(poly(0), info), 2) << "an equal score is accepted again";
}

TEST_F(NavMeshSearch, FiltersRejectPolygonsBeforeTheyAreMeasured) {
    mustLoad(squaresWithPart(2, 1, "water", kTerrainSea));
    // The point lies inside polygon 1, so distance can never be the reason for a rejection. The
    // filters are then made to fail one at a time, which gives each -1 below a single cause.
    SFindClosestPolyInfo info = lookup(CVector(15, 0, 5));
    EXPECT_EQ(gNavMesh->getClosestPointOnPoly(nullptr, info), -1);
    EXPECT_EQ(gNavMesh->getClosestPointOnPoly(poly(1), info), -1) << "terrain";
    info.mTerrainMask = kTerrainSea;
    info.mComponent = 1;
    EXPECT_EQ(gNavMesh->getClosestPointOnPoly(poly(1), info), -1) << "component";
    // A component of -1 turns that filter off, as the accepted call further down shows.
    info.mComponent = -1;
    gNavMesh->enablePartByName("water", false);
    EXPECT_EQ(gNavMesh->getClosestPointOnPoly(poly(1), info), -1) << "switched off";
    gNavMesh->enablePartByName("water", true);
    EXPECT_EQ(gNavMesh->getClosestPointOnPoly(poly(1), info), 2);
    // Height limits: 2 ft below the plane, 8 ft above it.
    struct SCase {
        // The square lies at height 0, so y is the offset itself. Both limits are inclusive: -2.0
        // and 8.0 still give 2, while a hundredth more gives -2, a different code from the
        // filters' -1.
        float y;
        int result;
    } heights[] = {{-2.0f, 2}, {-2.01f, -2}, {8.0f, 2}, {8.01f, -2}};
    for (const SCase& c : heights) {
        // Clears the previous case's result so that no case competes with an earlier best score.
        // The sea mask set above has to survive this, or the accepted cases would fail on terrain.
        info.resetResults();
        info.mPoint = CVector(15, c.y, 5);
        EXPECT_EQ(gNavMesh->getClosestPointOnPoly(poly(1), info), c.result) << c.y;
    }
}

TEST_F(NavMeshSearch, OfTwoStackedPolygonsTheCachedOneIsFoundFirst) {
    SNavMeshDesc d;
    d.vertices = {CVector(0, 0, 0), CVector(0, 0, 10), CVector(10, 0, 10), CVector(10, 0, 0),
                  CVector(5, 3, 0), CVector(5, 3, 10), CVector(15, 3, 10), CVector(15, 3, 0)};
    d.polygons.resize(2);
    d.polygons[0].vertices = {0, 1, 2, 3};
    d.polygons[1].vertices = {4, 5, 6, 7};
    mustLoad(d);
    // The squares overlap for x from 5 to 10. At height 1 the point is 1 above the lower one and
    // exactly 2 below the upper one, which is still within the height limit, so both score 0.
    SFindClosestPolyInfo info = lookup(CVector(7, 1, 5));
    ASSERT_TRUE(gNavMesh->findClosestPoly(info));
    // getClosestPointOnPoly accepts ties, so the lower square keeps the result only because the
    // lookup does not let a later polygon with an equal score replace it.
    EXPECT_EQ(info.mResultPoly, poly(0)) << "both contain it: the first tested wins";
    // x = 12 is outside the lower square, so this lookup has to find the upper one, and that puts
    // it at the front of the cache.
    info = lookup(CVector(12, 3, 5));
    ASSERT_TRUE(gNavMesh->findClosestPoly(info));
    EXPECT_EQ(info.mResultPoly, poly(1));
    EXPECT_EQ(*gNavMesh->polyCache.getFirst(), poly(1)) << "the most recent first";
    // The same point as in the first lookup. Nothing but the cache order has changed, so the
    // different answer shows that cached polygons are tested before the others.
    info = lookup(CVector(7, 1, 5));
    ASSERT_TRUE(gNavMesh->findClosestPoly(info));
    EXPECT_EQ(info.mResultPoly, poly(1)) << "now the cached one wins";
}

TEST_F(NavMeshSearch, TheCacheDropsItsOldestPolygonWhenFull) {
    SNavMeshDesc d = gridNavMesh(33, 32, 1.0f);
    completeNavMesh(d, 10.0f);
    mustLoad(d);
    // The loop below reads the polygon at index kNavPolyCacheSize, so the mesh needs at least one
    // polygon more than the cache holds. The grid has 33 x 32 = 1056 squares.
    ASSERT_GT(gNavMesh->mPolyCount, kNavPolyCacheSize);
    // The inclusive bound makes one lookup more than the cache has room for, so exactly one
    // polygon, the first, is pushed out.
    for (int i = 0; i <= kNavPolyCacheSize; ++i) {
        const SNavPoly& target = *poly(i);
        // A centre lies well inside its own square, so a neighbour already in the cache cannot
        // take the result.
        SFindClosestPolyInfo info = lookup(target.mCentre);
        ASSERT_TRUE(gNavMesh->findClosestPoly(info));
        ASSERT_EQ(info.mResultPoly, &target);
    }
    // mCacheNode is a polygon's link back to its cache entry. Eviction has to null it, otherwise
    // the polygon would still count as cached.
    EXPECT_EQ(poly(0)->mCacheNode, nullptr) << "the least recently found went";
    EXPECT_NE(poly(1)->mCacheNode, nullptr);
    EXPECT_EQ(*poly(kNavPolyCacheSize)->mCacheNode, poly(kNavPolyCacheSize));
}

TEST_F(NavMeshSearch, ADegenerateEdgeOffersItsMidpoint) {
    // A square whose corner at (10, 0) is cut by an edge 0.0014 ft long.
    SNavMeshDesc d;
    d.vertices = {CVector(0, 0, 0), CVector(0, 0, 10), CVector(10, 0, 10), CVector(10, 0, 0.001f),
                  CVector(9.999f, 0, 0)};
    d.polygons.resize(1);
    d.polygons[0].vertices = {0, 1, 2, 3, 4};
    mustLoad(d);
    // Outside that edge only.
    SFindClosestPolyInfo info = lookup(CVector(9.9999f, 0, 0));
    ASSERT_TRUE(gNavMesh->findClosestPoly(info));
    // Plain projection would land about 0.55 along this edge, near (9.99945, 0.00045), whereas the
    // midpoint is near (9.9995, 0.0005). The comparison is exact so that the two can be told
    // apart.
    const CVector mid = (d.vertices[3] + d.vertices[4]) * 0.5f;
    EXPECT_EQ(info.mResultPoint.x, mid.x);
    EXPECT_EQ(info.mResultPoint.z, mid.z);
    EXPECT_EQ(info.mEdgeStart, d.vertices[3]);
}

TEST_F(NavMeshSearch, EmbeddingMovesAPointInsideBeforeTheBoundary) {
    SNavMeshDesc d = gridNavMesh(1, 1, 10.0f);
    // The altitude band around the plane matters only to the 3D cases, which clamp the height to
    // it: 0.5 becomes 0.3 and -0.5 becomes -0.2. The other cases take the centre's height, 0.
    d.polygons[0].lowAltitude = -0.2f;
    d.polygons[0].highAltitude = 0.3f;
    mustLoad(d);
    struct SCase {
        // The cast runs from the centre (5, 0, 5) toward the point, and the inset is measured back
        // along it from where it leaves the polygon. For (11, 0, 11) it leaves at the corner (10,
        // 10), and 0.5 back along the diagonal is 0.5 / sqrt(2) = 0.3536 on each axis, giving
        // 9.6464.
        CVector point;
        float inset;
        bool use3D;
        CVector expected;
    } cases[] = {
        {CVector(0.2f, 0, 5), 0.5f, false, CVector(0.5f, 0, 5)},  // 0.2 inside: 0.5 from the edge
        {CVector(3, 0.5f, 6), 0.5f, false, CVector(3, 0, 6)},     // deep enough: the centre's height
        {CVector(3, 0.5f, 6), 0.5f, true, CVector(3, 0.3f, 6)},   // in 3D: within the band
        {CVector(3, -0.5f, 6), 0.5f, true, CVector(3, -0.2f, 6)}, // from below
        {CVector(20, 0, 5), 0.5f, false, CVector(9.5f, 0, 5)},    // outside: pulled in
        {CVector(20, 0, 5), 6.0f, false, CVector(5, 0, 5)},       // more inset than room: the centre
        // toward a corner, which the cast leaves through: the point, or pulled in along the diagonal
        {CVector(6, 0, 6), 0.5f, false, CVector(6, 0, 6)},
        {CVector(11, 0, 11), 0.5f, false, CVector(9.6464466f, 0, 9.6464466f)},
    };
    for (const SCase& c : cases) {
        const CVector p = gNavMesh->embedPointInPoly(c.point, poly(0), c.inset, c.use3D);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.point.x << " " << c.point.y;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.point.x << " " << c.point.y;
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f) << c.point.x << " " << c.point.y;
    }
    // Capturing starts after the table of cases, so the report found below belongs to the next
    // call.
    CReportCapture log;
    // A point equal to the centre gives the cast no direction. The call reports the failure and
    // still returns a usable point, the centre.
    EXPECT_EQ(gNavMesh->embedPointInPoly(poly(0)->mCentre, poly(0), 0.5f, false), poly(0)->mCentre);
    EXPECT_NE(log.text().find("CNavMesh::embedPointInPoly - failed\n"), std::string::npos);
}

// ---- Path requests -----------------------------------------------------------------------------

TEST_F(NavMeshSearch, StatusesWithoutASearch) {
    mustLoad(gridNavMesh(3, 1, 10.0f, {1})); // two squares in two components
    for (int i = 0; i < gNavMesh->mPolyCount; ++i) {
        // An arbitrary mark in the field a search writes to. If it is still there after the
        // requests, they were answered before any search began.
        poly(i)->mSearchState = 7;
    }
    struct SCase {
        // The squares cover x from 0 to 10 and from 20 to 30. x = 15 falls in the gap, 5 from
        // either square and so beyond the lookup's reach, as is x = -15.
        CVector start, goal;
        int status;
    } cases[] = {
        {CVector(5, 0, 5), CVector(25, 0, 5), eSolveDifferentComponents},
        {CVector(15, 0, 5), CVector(5, 0, 5), eSolveNoStartPoly},
        {CVector(5, 0, 5), CVector(15, 0, 5), eSolveNoGoalPoly},
        {CVector(15, 0, 5), CVector(-15, 0, 5), eSolveNoStartAndGoalPoly},
    };
    for (const SCase& c : cases) {
        SNavMeshPathQuery query = request(c.start, c.goal, 4.0f, 2.0f);
        gNavMesh->solve(&query);
        EXPECT_EQ(query.mStatus, c.status) << c.start.x << " to " << c.goal.x;
        EXPECT_EQ(query.mPathCount, 0);
    }
    for (int i = 0; i < gNavMesh->mPolyCount; ++i) {
        EXPECT_EQ(poly(i)->mSearchState, 7) << "no search ran";
    }

    // Both points lie in one square, so the refusal below can come only from the mode.
    SNavMeshPathQuery query = request(CVector(5, 0, 5), CVector(5, 0, 6), 4.0f, 2.0f);
    query.mMode = 2;
    // A count left over from earlier use survives an unknown mode, so callers must check mStatus
    // before they read the path.
    query.mPathCount = 5;
    gNavMesh->solve(&query);
    EXPECT_EQ(query.mStatus, eSolveNoPath);
    EXPECT_EQ(query.mPathCount, 5) << "the other results stay";
}

TEST_F(NavMeshSearch, OnePolygonWithoutRadiusGivesExactlyStartAndGoal) {
    mustLoad(gridNavMesh(2, 1, 10.0f));
    // Both points are in the first square. With a radius of 0 nothing shifts the ends, which is
    // why exact equality holds.
    SNavMeshPathQuery query = request(CVector(2, 0, 3), CVector(8, 0, 7), 0.0f, 2.0f);
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    ASSERT_EQ(query.mPathCount, 2);
    EXPECT_EQ(query.mPath[0], CVector(2, 0, 3));
    EXPECT_EQ(query.mPath[1], CVector(8, 0, 7));
}

TEST_F(NavMeshSearch, StartAndGoalOffTheMeshAndCloseTogetherGoStraight) {
    mustLoad(gridNavMesh(1, 1, 10.0f));
    // Both points are 1.5 off the edge x = 0, within the lookup's reach, so they count as on the
    // mesh for the status.
    SNavMeshPathQuery query = request(CVector(-1.5f, 0, 2), CVector(-1.5f, 0, 4.5f), 4.0f, 2.0f);
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    ASSERT_EQ(query.mPathCount, 2) << "2.5 apart, under twice the goal's 1.5";
    EXPECT_EQ(query.mPath[0], query.mStart);
    EXPECT_EQ(query.mPath[1], query.mGoal);

    query = request(CVector(-1.5f, 0, 2), CVector(-1.5f, 0, 5.5f), 4.0f, 2.0f);
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    EXPECT_GT(query.mPathCount, 2) << "3.5 apart: through the search";
    EXPECT_EQ(query.mPath[0], query.mStart);
    EXPECT_EQ(query.mPath[query.mPathCount - 1], query.mGoal);
    // The start is projected onto the edge for the search, while the path itself still begins at
    // the requested point.
    EXPECT_EQ(query.mStartOnMesh, CVector(0, 0, 2));
}

TEST_F(NavMeshSearch, AnEdgeIsCrossedOnlyWithTheMinimumClearance) {
    for (float clearance : {1.9f, 2.0f}) {
        SNavMeshDesc d = gridNavMesh(2, 1, 10.0f);
        // The two squares share one edge. Of its seven values only the first varies and the rest
        // are 10, so it alone decides the crossing. The comparison is inclusive: 2.0 passes a
        // minimum of 2.0.
        d.clearances = {{clearance, 10, 10, 10, 10, 10, 10}};
        mustLoad(d);
        SNavMeshPathQuery query = request(CVector(2, 0, 5), CVector(18, 0, 5), 1.0f, 2.0f);
        gNavMesh->solve(&query);
        EXPECT_EQ(query.mStatus, clearance < 2.0f ? eSolveNoPath : eSolveOk) << clearance;
        // Test-only requests answer the same without a path.
        query = request(CVector(2, 0, 5), CVector(18, 0, 5), 1.0f, 2.0f);
        query.mTestOnly = true;
        gNavMesh->solve(&query);
        EXPECT_EQ(query.mStatus, clearance < 2.0f ? eSolveNoPath : eSolveOk) << clearance;
        // The count stays 0 even when the status is eSolveOk, so a successful status alone does
        // not promise path points.
        EXPECT_EQ(query.mPathCount, 0);
    }
}

TEST_F(NavMeshSearch, ASearchFindsTheCheapestChainAroundAHole) {
    // A 5 x 5 grid with its middle 3 x 1 row missing: around either end.
    mustLoad(gridNavMesh(5, 5, 4.0f, {11, 12, 13}));
    // The start, at x = 10, is midway between the two ends of the hole. The goal's position to the
    // right is what makes the right end shorter.
    SNavMeshPathQuery query = request(CVector(10, 0, 6), CVector(14.5f, 0, 14), 1.0f, 1.0f);
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    ASSERT_GE(query.mPathPolyCount, 3);
    EXPECT_EQ(query.mPathPolys[0]->mCentre, CVector(10, 0, 6)) << "from the start's polygon";
    // Consecutive polygons must be direct neighbours, because the path crosses the edge they
    // share. A polygon has one neighbour slot per vertex, so mVertexCount bounds the inner loop.
    for (int i = 0; i + 1 < query.mPathPolyCount; ++i) {
        bool linked = false;
        for (int e = 0; e < query.mPathPolys[i]->mVertexCount; ++e) {
            linked = linked || query.mPathPolys[i]->mNeighbours[e] == query.mPathPolys[i + 1];
        }
        EXPECT_TRUE(linked) << i;
    }
    EXPECT_EQ(query.mPathPolys[query.mPathPolyCount - 1]->mCentre, CVector(14, 0, 14));
    // Through the right end (x 16..20), the shorter way round.
    bool right = false;
    // The row with the hole keeps two squares, centred at x = 2 and x = 18. Finding the second in
    // the chain therefore settles which way the path went.
    for (int i = 0; i < query.mPathPolyCount; ++i) {
        right = right || query.mPathPolys[i]->mCentre == CVector(18, 0, 10);
    }
    EXPECT_TRUE(right);
    EXPECT_EQ(query.mPath[0], query.mStart);
    EXPECT_EQ(query.mPath[query.mPathCount - 1], query.mGoal);
}

// A second search asked for while one runs (here from inside the first, through the open list's
// ordering) is refused with its own status; the first finds the same path as when alone.
SNavMeshPathQuery* theInnerQuery = nullptr;
bool reenteringCompare(SNavObject* a, SNavObject* b) {
    if (SNavMeshPathQuery* inner = theInnerQuery) {
        // Cleared before the nested call so that the request is made once. Otherwise comparisons
        // made by a nested search would come back here and start another.
        theInnerQuery = nullptr;
        gNavMesh->solve(inner);
    }
    // The real ordering still gives the answer, so the outer search expands its polygons in the
    // same order as without the interruption.
    return CNavMesh::compFuncAStar(a, b);
}

TEST_F(NavMeshSearch, ASearchAskedForWhileOneRunsIsRefusedAndTheFirstIsUntouched) {
    mustLoad(gridNavMesh(5, 5, 4.0f, {11, 12, 13}));
    // This undisturbed run on the same mesh is the reference for the interrupted one.
    SNavMeshPathQuery alone = request(CVector(10, 0, 6), CVector(14.5f, 0, 14), 1.0f, 1.0f);
    gNavMesh->solve(&alone);
    ASSERT_EQ(alone.mStatus, eSolveOk);

    SNavMeshPathQuery outer = request(CVector(10, 0, 6), CVector(14.5f, 0, 14), 1.0f, 1.0f);
    SNavMeshPathQuery inner = request(CVector(2, 0, 2), CVector(18, 0, 18), 1.0f, 1.0f);
    theInnerQuery = &inner;
    gNavMesh->mOpenCompare = reenteringCompare;
    CReportCapture report;
    gNavMesh->solve(&outer);
    // The normal ordering goes back in before the ASSERT lines, which can leave the test early,
    // and before the inner request is repeated.
    gNavMesh->mOpenCompare = CNavMesh::compFuncAStar;
    // A pointer that is still set would mean the nested request was never made, and the checks on
    // its status would prove nothing.
    EXPECT_EQ(theInnerQuery, nullptr) << "the ordering was asked during the search";
    EXPECT_EQ(inner.mStatus, eSolveBusy);
    EXPECT_EQ(inner.mPathCount, 0);
    EXPECT_NE(report.text().find("a search is already running"), std::string::npos) << report.text();
    ASSERT_EQ(outer.mStatus, eSolveOk);
    ASSERT_EQ(outer.mPathPolyCount, alone.mPathPolyCount);
    // Both runs used the same loaded mesh, so the polygons can be compared by address.
    for (int i = 0; i < alone.mPathPolyCount; ++i) {
        EXPECT_EQ(outer.mPathPolys[i], alone.mPathPolys[i]) << i;
    }
    ASSERT_EQ(outer.mPathCount, alone.mPathCount);
    for (int i = 0; i < alone.mPathCount; ++i) {
        EXPECT_EQ(outer.mPath[i], alone.mPath[i]) << i;
    }
    // Once the first is over, the second may search.
    gNavMesh->solve(&inner);
    EXPECT_EQ(inner.mStatus, eSolveOk);
}

TEST_F(NavMeshSearch, AChainCutAt64EndsInItsLastPolygon) {
    mustLoad(gridNavMesh(80, 1, 2.0f));
    // The strip is 160 long and the ends lie in its first and last squares, so the full chain
    // would need all 80 polygons.
    SNavMeshPathQuery query = request(CVector(1, 0, 1), CVector(159, 0, 1), 0.5f, 0.5f);
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    ASSERT_EQ(query.mPathPolyCount, kNavMaxPathPoints);
    const CVector last = query.mPathPolys[kNavMaxPathPoints - 1]->mCentre;
    // Square 63 is the last one kept, and its centre is at 63 * 2 + 1 = 127. The status is still
    // eSolveOk, so a caller learns of the cut only by comparing the last point with the goal.
    EXPECT_EQ(last, CVector(127, 0, 1));
    EXPECT_EQ(query.mPath[query.mPathCount - 1], last) << "toward the goal without reaching it";
}

// ---- The precomputed mode ----------------------------------------------------------------------

// Links along a strip of three squares toward a target in the third.
void fillTargets(const CVector& target) {
    gNavMesh->mComponents[0].mTargets[0] = target;
    // Distances between centres: the squares are centred at x = 5, 15 and 25, and the target is
    // the last centre.
    const float distances[3] = {20.0f, 10.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        gNavMesh->mPolys[i].mTargetDistance[0] = distances[i];
        // A null link marks the target's own polygon and ends the walk.
        gNavMesh->mPolys[i].mTargetNext[0] = i < 2 ? &gNavMesh->mPolys[i + 1] : nullptr;
    }
}

TEST_F(NavMeshSearch, PrecomputedRequestsFollowTheLinksOrAnswerNoPath) {
    mustLoad(gridNavMesh(3, 1, 10.0f));
    // The goal given here has no effect in this mode. The request takes its goal from the target
    // slot and writes it to mGoal, as checked further down.
    SNavMeshPathQuery query = request(CVector(2, 0, 5), CVector(0, 0, 0), 1.0f, 1.0f);
    query.mMode = 1;
    query.mTargetSlot = 0;
    gNavMesh->solve(&query);
    EXPECT_EQ(query.mStatus, eSolveNoPath) << "nothing fills the targets";

    fillTargets(CVector(25, 0, 5));
    // Slot 0 is filled by now, so these refusals depend on the slot number alone.
    for (int slot : {-1, 2}) {
        query.mTargetSlot = slot;
        gNavMesh->solve(&query);
        EXPECT_EQ(query.mStatus, eSolveNoPath) << slot;
    }
    query.mTargetSlot = 0;
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    EXPECT_EQ(query.mGoal, CVector(25, 0, 5));
    ASSERT_EQ(query.mPathPolyCount, 3);
    EXPECT_EQ(query.mPathPolys[2], poly(2));
    ASSERT_EQ(query.mPathCount, 2) << "a straight strip";
    EXPECT_EQ(query.mPath[0], CVector(2, 0, 5)) << "from the start lookup's point";
    EXPECT_EQ(query.mPath[1], CVector(25, 0, 5));

    // From the target's own polygon: start and target.
    query.mStart = CVector(22, 0, 3);
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    EXPECT_EQ(query.mPathPolyCount, 1);
    ASSERT_EQ(query.mPathCount, 2);
    EXPECT_EQ(query.mPath[0], CVector(22, 0, 3));

    // A walk cut by the length limit ends in the last polygon walked.
    query.mStart = CVector(2, 0, 5);
    // One step between centres is already 10, more than the limit, yet the second square is in the
    // path. The limit stops the walk after a step has been taken, not before.
    query.mMaxPathLength = 5.0f;
    gNavMesh->solve(&query);
    ASSERT_EQ(query.mStatus, eSolveOk);
    EXPECT_EQ(query.mPathPolyCount, 2);
    EXPECT_EQ(query.mPath[query.mPathCount - 1], CVector(15, 0, 5));

    gNavMesh->reset();
    // Lifts the length limit again so that the refusal can come only from the reset targets.
    query.mMaxPathLength = kNavUnreached;
    gNavMesh->solve(&query);
    EXPECT_EQ(query.mStatus, eSolveNoPath) << "reset marks every target unused";
}

TEST_F(NavMeshSearch, ADirtyMeshRecomputesItsClearancesAtTheNextRequest) {
    mustLoad(squaresWithPart(3, 1, "door", kTerrainLand));
    gNavMesh->enablePartByName("door", false);
    // The door is the middle of three squares in a row, so there is no way from x = 2 to x = 28
    // around it.
    SNavMeshPathQuery query = request(CVector(2, 0, 5), CVector(28, 0, 5), 1.0f, 1.0f);
    gNavMesh->solve(&query);
    EXPECT_EQ(query.mStatus, eSolveNoPath);
    EXPECT_FALSE(gNavMesh->mClearancesDirty);
    // Edge 0 borders the door. While the door is off its clearance is 0, which fails the minimum
    // of 1, so the search needs no separate test for it here.
    EXPECT_EQ(gNavMesh->mEdges[0].mClearance[0], 0.0f);
    gNavMesh->enablePartByName("door", true);
    gNavMesh->solve(&query);
    EXPECT_EQ(query.mStatus, eSolveOk);
    // The working value comes back from the stored one, so switching a part off must leave
    // mStoredClearance untouched.
    EXPECT_FLOAT_EQ(gNavMesh->mEdges[0].mClearance[0], gNavMesh->mEdges[0].mStoredClearance[0]);
}

} // namespace
