// Sphere kernels: the moving-sphere triangle sweep with its edge ownership, sphere and tube
// sweeps, and the penetration kernels; random sweeps checked against double references.
#include "engine/collision/collide_main.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// Sets up small hand-placed scenes, runs one sphere kernel on each and checks the answer, time,
// point, normal and depth that the query object then holds. The helper loads the moving sphere
// into the query first and then runs the triangle kernel on that loaded sphere, so setup has to
// come before the kernel; the sphere, tube and penetration tests follow the same order directly.
// Results are read back from the query or from a list attached to it before setup. The last two
// tests compare seeded random sweeps with reference solvers, allowing for rounding near grazing
// contacts.
bool sweep(CCollisionInfo& q, const CVector& c, float r, const CVector& d, const SCollisionTri& tri) {
    q.setupMovingSphere(c, r, d);
    return q.sphereSweepTriangle(q.sphere, tri);
}

} // namespace

// The underside of the sphere starts at y = 2.5 and travels 5 down, so it meets the floor at 2.5 /
// 5 = 0.5. The winding (0,0,8) x (8,0,0) gives a normal along +y, which the drop needs because the
// sweep answers only for the front face.
TEST(SphereKernelTest, SphereDroppingOntoAFloorTriangle) {
    SCollisionTri floor = makeTri(CVector(0, 0, 0), CVector(0, 0, 8), CVector(8, 0, 0));
    CCollisionInfo q;
    ASSERT_TRUE(sweep(q, CVector(2, 3, 2), 0.5f, CVector(0, -5, 0), floor));
    EXPECT_FLOAT_EQ(q.nearestT, 0.5f);
    EXPECT_TRUE(vectorNear(q.getResult()->point, CVector(2, 0, 2), 1e-5f));
    EXPECT_EQ(q.getResult()->normal, CVector(0, 1, 0));
    EXPECT_EQ(q.getResult()->triCopy.V2, floor.V2);

    // At (7, 7) the sum x + z is 14 against 8 on the hypotenuse, so the sphere passes about 4.2
    // units outside the edge, far more than its radius, although it does cross the floor's plane.
    CCollisionInfo beside;
    EXPECT_FALSE(sweep(beside, CVector(7, 3, 7), 0.5f, CVector(0, -5, 0), floor));
}

TEST(SphereKernelTest, SlopeLimitSkipsSteepTrianglesForCharacterMovement) {
    // Slopes facing up and toward +x a little steeper and a little flatter than 45 degrees
    // (at exactly 45 degrees the squared cross component rounds to 0.49999997 in single
    // precision), and a level floor.
    SCollisionTri steep = makeTri(CVector(0, 0, 0), CVector(0, 0, 8), CVector(8, -8.3f, 0));
    SCollisionTri gentle = makeTri(CVector(0, 0, 0), CVector(0, 0, 8), CVector(8, -7.7f, 0));
    SCollisionTri level = makeTri(CVector(0, -4, 0), CVector(0, -4, 8), CVector(8, -4, 0));
    // The expected answers fit a limit on nx² + nz² of the unit normal: about 0.518 for the steep
    // slope, 0.481 for the gentle one and 0 for the level floor. A limit of 0.5 therefore drops
    // only the steep one, 1.01 is out of reach for a unit normal, and purpose 0 ignores the limit.
    struct Case {
        int purpose;
        float limit;
        bool steepHit, gentleHit, levelHit;
    } cases[] = {{8, 0.5f, false, true, true}, {8, 1.01f, true, true, true}, {0, 0.5f, true, true, true}};
    for (const Case& c : cases) {
        // Each triangle gets its own query, so a hit on one cannot carry a nearest time or a
        // result into the next check. The purpose and the limit are set before the sweep that
        // reads them.
        CCollisionInfo q;
        q.purpose = c.purpose;
        q.slopeLimit = c.limit;
        EXPECT_EQ(sweep(q, CVector(2, 3, 2), 0.5f, CVector(0, -10, 0), steep), c.steepHit) << c.purpose << c.limit;
        CCollisionInfo g;
        g.purpose = c.purpose;
        g.slopeLimit = c.limit;
        EXPECT_EQ(sweep(g, CVector(2, 3, 2), 0.5f, CVector(0, -10, 0), gentle), c.gentleHit);
        CCollisionInfo f;
        f.purpose = c.purpose;
        f.slopeLimit = c.limit;
        EXPECT_EQ(sweep(f, CVector(2, 3, 2), 0.5f, CVector(0, -10, 0), level), c.levelHit);
    }
}

// A seam between floor triangles has to give one contact: none would let a sphere through, two
// would report the same touch twice. With the bits clear, ownership comes down to the direction in
// which each triangle runs along the edge, and a runs it from (4,0,4) back to the origin.
TEST(SphereKernelTest, SharedEdgeIsReportedByExactlyOneTriangle) {
    // Two coplanar floor triangles sharing the diagonal (0,0,0)-(4,0,4), all bits clear.
    SCollisionTri a = makeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 4), 0);
    SCollisionTri b = makeTri(CVector(0, 0, 0), CVector(4, 0, 4), CVector(4, 0, 0), 0);
    // Guards the winding. A triangle facing down would miss a falling sphere because the sweep is
    // one-sided, and the ownership check could then pass for the wrong reason.
    ASSERT_GT(a.ny, 0.0f);
    ASSERT_GT(b.ny, 0.0f);
    for (float along : {1.0f, 2.0f, 3.0f}) {
        CVector c(along, 2, along);
        CCollisionInfo qa, qb;
        bool ha = sweep(qa, c, 0.5f, CVector(0, -4, 0), a);
        bool hb = sweep(qb, c, 0.5f, CVector(0, -4, 0), b);
        EXPECT_NE(ha, hb) << along;
        // b holds the diagonal from the smaller vertex to the larger.
        EXPECT_TRUE(hb) << along;
    }
}

TEST(SphereKernelTest, SlidingOffAcrossAnUnownedEdgeIsNotReported) {
    // Edge 1 of this triangle (V1 -> V2) is the hypotenuse x + z = 4.
    SCollisionTri tri = makeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0), 0);
    CCollisionInfo q;
    // Lands beyond the hypotenuse while moving away from the triangle.
    EXPECT_FALSE(sweep(q, CVector(2.5f, 1, 2.5f), 0.5f, CVector(0.5f, -2, 0.5f), tri));
    // The same with the edge's bit set reaches the edge test and touches the edge.
    SCollisionTri owned = tri;
    // Edge bits are 1 << edge, so 0x2 is edge 1. From (1.9, 1, 1.9) the sphere reaches the plane
    // at t = 0.25 over (2.025, 0, 2.025), where x + z = 4.05 is just past the hypotenuse. The face
    // cannot answer there, so the contact has to come from the edge.
    owned.flags = 0x2;
    CCollisionInfo q2;
    EXPECT_TRUE(sweep(q2, CVector(1.9f, 1, 1.9f), 0.5f, CVector(0.5f, -2, 0.5f), owned));
    const CVector& onEdge = q2.getResult()->point;
    EXPECT_NEAR(onEdge.x + onEdge.z, 4.0f, 1e-4f);
    EXPECT_NEAR(onEdge.y, 0.0f, 1e-4f);
}

// The centre passes about 0.42 from V0 measured along the floor, within the radius of 0.5, and V0
// is also the nearest point of both edges that meet there. Only the corner can be touched, and its
// bit 0x8, the first after the three edge bits, decides whether it is reported.
TEST(SphereKernelTest, VertexBitsDecideCornerContacts) {
    // Dropping straight onto the corner V0 from outside the face.
    CVector c(-0.3f, 2, -0.3f);
    for (uint32_t flags : {0u, 0x8u}) {
        SCollisionTri tri = makeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0), flags);
        CCollisionInfo q;
        bool hit = sweep(q, c, 0.5f, CVector(0, -4, 0), tri);
        EXPECT_EQ(hit, flags != 0) << flags;
        if (hit) {
            EXPECT_TRUE(vectorNear(q.getResult()->point, CVector(0, 0, 0), 1e-5f));
            // The result points at the caller's own triangle, so that triangle has to stay alive
            // for as long as sourceTri is used.
            EXPECT_EQ(q.getResult()->sourceTri, &tri);
        }
    }
}

TEST(SphereKernelTest, SphereAlreadyCuttingThePlaneUsesEdgesOnly) {
    SCollisionTri tri = makeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0));
    CCollisionInfo q;
    // Centre 0.25 above the plane, radius 0.5: tp is negative, no face contact.
    EXPECT_FALSE(sweep(q, CVector(1, 0.25f, 1), 0.5f, CVector(0, -1, 0), tri));
    // Overlapping the plane beside the triangle and moving onto its edge along -x.
    CCollisionInfo e;
    // The small downward part of the motion matters: a purely sideways sweep does not approach the
    // front face and would not be tested. The edge x = 0 is touched when the centre is sqrt(0.25 -
    // 0.0625), about 0.43, away from it sideways.
    EXPECT_TRUE(sweep(e, CVector(-1, 0.25f, 1), 0.5f, CVector(2, -0.01f, 0), tri));
    EXPECT_NEAR(e.getResult()->point.x, 0.0f, 1e-5f);
}

// The centres are 6 apart and the radii add up to 2, so contact comes after 4 of the 10 units, at
// 0.4. The normal points from the target back to the mover, the point lies on the target's
// surface, and the depth of 6 is the travel left after contact.
TEST(SphereKernelTest, SphereSweepSphere) {
    CCollisionInfo q;
    q.setupMovingSphere(CVector(0, 0, 0), 1, CVector(10, 0, 0));
    ASSERT_TRUE(q.sphereSweepSphere(q.sphere, CVector(6, 0, 0), 1));
    EXPECT_FLOAT_EQ(q.nearestT, 0.4f);
    EXPECT_EQ(q.getResult()->normal, CVector(-1, 0, 0));
    EXPECT_TRUE(vectorNear(q.getResult()->point, CVector(5, 0, 0), 1e-5f));
    EXPECT_FLOAT_EQ(q.getResult()->depth, 6.0f);

    CCollisionInfo overlap;
    overlap.setupMovingSphere(CVector(0, 0, 0), 1, CVector(10, 0, 0));
    ASSERT_TRUE(overlap.sphereSweepSphere(overlap.sphere, CVector(1, 0, 0), 1));
    EXPECT_EQ(overlap.nearestT, 0.0f);

    // With equal centres there is no direction between them to use as a normal. Without motion the
    // answer is the fixed +z, and the depth is the target's radius, 3. With motion, as in the next
    // case, the normal opposes it, and the depth of 7 equals that radius plus the 4 units of
    // travel.
    CCollisionInfo still;
    still.setupMovingSphere(CVector(2, 2, 2), 1, CVector(0, 0, 0));
    ASSERT_TRUE(still.sphereSweepSphere(still.sphere, CVector(2, 2, 2), 3));
    EXPECT_EQ(still.getResult()->normal, CVector(0, 0, 1));
    EXPECT_EQ(still.getResult()->depth, 3.0f);
    EXPECT_EQ(still.getResult()->point, CVector(2, 2, -1));

    CCollisionInfo coincident;
    coincident.setupMovingSphere(CVector(2, 2, 2), 1, CVector(0, 4, 0));
    ASSERT_TRUE(coincident.sphereSweepSphere(coincident.sphere, CVector(2, 2, 2), 3));
    EXPECT_EQ(coincident.getResult()->normal, CVector(0, -1, 0));
    EXPECT_EQ(coincident.getResult()->depth, 7.0f);
}

TEST(SphereKernelTest, SphereSweepTubeWall) {
    SCollisionTube tube;
    CVector a(0, 0, 0), b(0, 0, 6);
    tube.setup(&a.x, &b.x, 0.5f);
    CCollisionInfo q;
    // The radii add up to 1.5, so the centre stops at x = -1.5 after 2.5 of its 8 units. The
    // second sphere crosses at z = 7, one unit past the tube's end at z = 6, where it can do no
    // more than graze the end, and that must not count as a hit.
    q.setupMovingSphere(CVector(-4, 0, 3), 1, CVector(8, 0, 0));
    ASSERT_TRUE(q.sphereSweepTube(q.sphere, tube));
    EXPECT_FLOAT_EQ(q.nearestT, 2.5f / 8.0f);
    EXPECT_TRUE(vectorNear(q.getResult()->normal, CVector(-1, 0, 0), 1e-5f));
    EXPECT_TRUE(vectorNear(q.getResult()->point, CVector(-0.5f, 0, 3), 1e-5f));
    CCollisionInfo past;
    past.setupMovingSphere(CVector(-4, 0, 7), 1, CVector(8, 0, 0));
    EXPECT_FALSE(past.sphereSweepTube(past.sphere, tube));
}

TEST(SphereKernelTest, PenetrationKernels) {
    SCollisionTri big = makeTri(CVector(-50, 0, -50), CVector(-50, 0, 50), CVector(50, 0, -50));
    CCollisionInfo q;
    SCollisionResult list[12];
    // The list is attached with a count of 0 and room for 12 before the sphere is set up, and the
    // contact is then read from list[0] instead of the query's own result.
    q.setResultList(list, 0, 12);
    const float centre[3] = {-10, 0.5f, -10};
    q.setupSphereODE(centre, 1);
    ASSERT_TRUE(q.spherePenetrateTriangleODE(q.sphere, big));
    ASSERT_EQ(q.resultCount, 1);
    EXPECT_FLOAT_EQ(list[0].depth, 0.5f);
    EXPECT_EQ(list[0].normal, CVector(0, 1, 0));
    EXPECT_TRUE(vectorNear(list[0].point, CVector(-10, 0, -10), 1e-5f));
    EXPECT_EQ(list[0].firstTime, 0.0f);
    EXPECT_EQ(list[0].secondTime, 1.0f);

    CCollisionInfo s;
    s.setupSphere(CVector(0, 0, 0), 1);
    ASSERT_TRUE(s.spherePenetrateSphere(s.sphere, CVector(1.5f, 0, 0), 1));
    EXPECT_EQ(s.getResult()->normal, CVector(-1, 0, 0));
    EXPECT_FLOAT_EQ(s.getResult()->depth, 0.5f);
    EXPECT_TRUE(vectorNear(s.getResult()->point, CVector(0.5f, 0, 0), 1e-5f));
    CCollisionInfo far;
    far.setupSphere(CVector(0, 0, 0), 1);
    EXPECT_FALSE(far.spherePenetrateSphere(far.sphere, CVector(2.5f, 0, 0), 1));

    // The capsule kernel uses the opposite convention to the sphere kernel above: its normal
    // points from the sphere toward the capsule's axis, and its point lies on the sphere's surface
    // at x = 1, not on the target's at 0.5. Code that handles both has to allow for this.
    CCollisionInfo c;
    c.setupSphere(CVector(0, 0, 0), 1);
    ASSERT_TRUE(c.spherePenetrateCapsule(c.sphere, CVector(1.5f, -3, 0), CVector(1.5f, 3, 0), 1));
    EXPECT_FLOAT_EQ(c.getResult()->depth, 0.5f);
    EXPECT_EQ(c.getResult()->normal, CVector(1, 0, 0)); // toward the axis
    EXPECT_TRUE(vectorNear(c.getResult()->point, CVector(1, 0, 0), 1e-5f));
}

TEST(SphereKernelTest, PenetrationNormalFollowsTheFeatureFlags) {
    // A sphere beside edge 0 (V0 -> V1, along +z at x = 0), centre just above the plane.
    CVector centre(-0.5f, 0.1f, 2);
    // Both passes report a contact and the bit only picks its shape. With edge 0 flagged, the
    // normal runs from the edge to the centre, about -0.98 in x. With it clear, the face normal is
    // used and the point is the centre dropped onto the plane, even though it lies outside the
    // triangle.
    for (uint32_t flags : {0u, 1u}) {
        SCollisionTri tri = makeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0), flags);
        CCollisionInfo q;
        SCollisionResult list[12];
        q.setResultList(list, 0, 12);
        q.setupSphereODE(&centre.x, 1);
        ASSERT_TRUE(q.spherePenetrateTriangleODE(q.sphere, tri));
        if (flags) {
            EXPECT_TRUE(vectorNear(list[0].point, CVector(0, 0, 2), 1e-5f));
            EXPECT_LT(list[0].normal.x, -0.9f);
        } else {
            EXPECT_EQ(list[0].normal, CVector(0, 1, 0));
            EXPECT_TRUE(vectorNear(list[0].point, CVector(-0.5f, 0, 2), 1e-5f));
        }
    }
}

TEST(SphereKernelTest, PenetrationAnswersTrueWhenTheContactIsDeclined) {
    SCollisionTri floor = makeTri(CVector(-5, 0, -5), CVector(-5, 0, 5), CVector(5, 0, -5));
    SCollisionTri wall = makeTri(CVector(0, -5, -5), CVector(0, 5, -5), CVector(0, -5, 5)); // faces +x
    ASSERT_EQ(wall.normal(), CVector(1, 0, 0));
    CCollisionInfo q; // capacity 1
    const float start[3] = {-1, 0.2f, -1};
    q.setupSphereODE(start, 1);
    ASSERT_TRUE(q.spherePenetrateTriangleODE(q.sphere, floor));
    ASSERT_EQ(q.resultCount, 1);
    // A shallower contact with another normal: declined, still true; the list tells.
    q.sphere.centre = CVector(0.9f, 0, 0);
    // The centre is 0.9 in front of the wall, so this contact is only 0.1 deep against the 0.8
    // already stored in the single slot. The return value says that the shapes touch, not that
    // something was stored, so a caller has to look at resultCount.
    EXPECT_TRUE(q.spherePenetrateTriangleODE(q.sphere, wall));
    EXPECT_EQ(q.resultCount, 1);
    EXPECT_FLOAT_EQ(q.embeddedResult.depth, 0.8f);
    EXPECT_EQ(q.embeddedResult.normal, CVector(0, 1, 0));
}

TEST(SphereKernelTest, RandomSweepsAgainstSpheresMatchTheReference) {
    std::mt19937 rng(2503);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        CVector c = randomPoint(rng, 6), d = randomPoint(rng, 10), p = randomPoint(rng, 6);
        float r = 0.5f, R = 0.75f;
        if ((c - p).length() < r + R + 0.01f) {
            continue;
        }
        CCollisionInfo q;
        q.setupMovingSphere(c, r, d);
        bool hit = q.sphereSweepSphere(q.sphere, p, R);
        // The radius is shrunk and grown by 1e-3 to bracket the single-precision answer. A hit
        // must also exist for the larger radius and a miss must also be a miss for the smaller
        // one; between the two, a grazing sweep may go either way.
        auto tighter = refMovingSphereSphere(c, r - 1e-3, d, p, R);
        auto looser = refMovingSphereSphere(c, r + 1e-3, d, p, R);
        if (hit) {
            ASSERT_TRUE(looser) << i;
            EXPECT_NEAR(q.nearestT, *refMovingSphereSphere(c, r, d, p, R), 1e-3) << i;
            ++hits;
        } else {
            EXPECT_FALSE(tighter) << i;
        }
    }
    // Keeps the test from passing on misses alone, should the random ranges ever change so that
    // few sweeps connect.
    EXPECT_GT(hits, 20);
}

TEST(SphereKernelTest, RandomSweepsAgainstTrianglesMatchTheReference) {
    std::mt19937 rng(2504);
    std::vector<SCollisionTri> soup = triangleSoup(2505, 300, 4.0f);
    int hits = 0;
    for (const SCollisionTri& tri : soup) {
        for (int k = 0; k < 20; ++k) {
            float r = 0.4f;
            CVector c = randomPoint(rng, 7), d = randomPoint(rng, 12);
            // Start clear of the triangle, in front of it.
            if (refPointTriDist2(tri, c) < double(r + 0.02f) * (r + 0.02f) || tri.normal() * (c - tri.V0) < 0.0f) {
                continue;
            }
            CCollisionInfo q;
            bool hit = sweep(q, c, r, d, tri);
            if (hit && q.nearestT <= 0.0f) {
                continue; // touching within the inch the sweep may start behind
            }
            // The sweep is one-sided: only motion toward the front face is tested.
            bool approaches = tri.normal() * d < 0.0f;
            auto tighter = refMovingSphereTriangle(c, r - 2e-3, d, tri);
            auto looser = refMovingSphereTriangle(c, r + 2e-3, d, tri);
            if (hit) {
                ASSERT_TRUE(looser) << "case " << hits;
                EXPECT_NEAR(q.nearestT, *refMovingSphereTriangle(c, r, d, tri), 2e-3);
                ++hits;
            } else if (approaches && tighter && *tighter < 0.999) {
                // A miss counts as a failure only if the sphere moves toward the front face and
                // even the smaller radius touches before 0.999 of the motion. Contacts in the last
                // thousandth may fall on either side of the end through rounding.
                ADD_FAILURE() << "missed a contact at " << *tighter;
            }
        }
    }
    EXPECT_GT(hits, 60);
}
