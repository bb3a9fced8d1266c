// Capsule kernels: contacts of a capsule on a face, beside edges, across shared edges and
// behind the plane, and the sweep of a moving capsule.
#include "engine/collision/collide_dist.h"
#include "engine/collision/collide_main.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"

#include <gtest/gtest.h>

namespace {

// Up-facing; edge 0 runs from the origin along +z on x = 0.
SCollisionTri sideA(uint32_t flags) {
    return makeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0), flags);
}
// The neighbour across that edge, running it the other way.
SCollisionTri sideB(uint32_t flags) {
    // Swapping the first two vertices against sideA keeps this face up as well: (0, 0, -4) × (-4,
    // 0, -4) = (0, 16, 0). In sideA's order, a third vertex on the -x side would turn it down.
    return makeTri(CVector(0, 0, 4), CVector(0, 0, 0), CVector(-4, 0, 0), flags);
}

SCollisionCapsule capsule(const CVector& a, const CVector& b, float r) {
    SCollisionCapsule c;
    c.setup(&a.x, &b.x, r);
    return c;
}

} // namespace

// Both axis ends are 0.3 above the plane and the radius is 0.5, so each end gives a contact 0.5 -
// 0.3 = 0.2 deep. The contact point lies on the face, not on the capsule's surface.
TEST(CapsuleKernelTest, LyingFlatOnAFace) {
    SCollisionTri floor = makeTri(CVector(-10, 0, -10), CVector(-10, 0, 20), CVector(20, 0, -10));
    ContactListQuery c;
    EXPECT_TRUE(c.q.capsulePenetrateTriangle(capsule(CVector(0, 0.3f, 0), CVector(2, 0.3f, 0), 0.5f), floor));
    ASSERT_EQ(c.q.resultCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(vectorNear(c.list[i].normal, CVector(0, 1, 0), 1e-6f));
        EXPECT_NEAR(c.list[i].depth, 0.2f, 1e-5f);
        EXPECT_NEAR(c.list[i].point.y, 0.0f, 1e-6f);
    }
    EXPECT_NEAR(std::fabs(c.list[0].point.x - c.list[1].point.x), 2.0f, 1e-5f);

    struct Case {
        const char* name;
        CVector a, b;
    } none[] = {
        {"middle exactly on the plane", CVector(0, -0.2f, 0), CVector(2, 0.2f, 0)},
        {"both ends above the radius", CVector(0, 0.6f, 0), CVector(2, 0.7f, 0)},
        {"behind the face", CVector(0, -0.3f, 0), CVector(2, -0.3f, 0)},
    };
    // The first and last cases reach the plane with their radius and are still refused, because
    // the middle of the axis must be strictly in front. End heights of -0.2 and 0.2 average to
    // exactly 0, which is not enough.
    for (const Case& k : none) {
        ContactListQuery n;
        EXPECT_FALSE(n.q.capsulePenetrateTriangle(capsule(k.a, k.b, 0.5f), floor)) << k.name;
        EXPECT_EQ(n.q.resultCount, 0) << k.name;
    }
}

TEST(CapsuleKernelTest, TiltedCapsuleTouchesWithItsLowerEnd) {
    SCollisionTri floor = makeTri(CVector(-10, 0, -10), CVector(-10, 0, 20), CVector(20, 0, -10));
    ContactListQuery c;
    EXPECT_TRUE(c.q.capsulePenetrateTriangle(capsule(CVector(1, 0.2f, 1), CVector(1.5f, 3, 1), 0.5f), floor));
    ASSERT_GE(c.q.resultCount, 1);
    for (int i = 0; i < c.q.resultCount; ++i) {
        EXPECT_TRUE(vectorNear(c.list[i].normal, CVector(0, 1, 0), 1e-5f));
        EXPECT_NEAR(c.list[i].depth, 0.3f, 1e-5f);
    }
}

// The axis passes edge 0 at sqrt(0.3² + 0.2²) = 0.3606, inside the radius. With the edge flag
// clear the kernel creates two contacts and returns 0; with it set it creates none and returns 1,
// so the return value is not a contact count.
TEST(CapsuleKernelTest, BesideAnEdgeOnlyAClearEdgeGivesEdgeContacts) {
    SCollisionCapsule cap = capsule(CVector(-0.3f, 0.2f, 1), CVector(-0.3f, 0.2f, 3), 0.5f);
    for (uint32_t flags : {kTriVertexFlags, kTriAllFlags}) {
        SCollisionTri tri = sideA(flags);
        SSpaceTri st;
        // This copies only the SCollisionTri part. Edges and side planes are filled in afterwards,
        // edges first because the planes are built from them.
        static_cast<SCollisionTri&>(st) = tri;
        st.computeEdges();
        for (int i = 0; i < 3; ++i) {
            // Normal × edge points into the triangle: for edge 0, (0, 1, 0) × (0, 0, 4) = (4, 0,
            // 0). The axis at x = -0.3 is therefore on the outer side of that plane.
            CVector m = tri.normal().crossProduct(st.edge(i));
            collide_Normalize(m);
            st.planes[i].normal = m;
            st.planes[i].d = m * tri.vertex(i);
        }
        ContactListQuery c;
        int made = c.q.tubePenetrateTriangleEdge_Parallel(cap, st, tri);
        if (flags == kTriAllFlags) {
            EXPECT_EQ(made, 1);
            EXPECT_EQ(c.q.resultCount, 0);
            continue;
        }
        EXPECT_EQ(made, 0);
        ASSERT_EQ(c.q.resultCount, 2);
        const CVector W(-0.3f / std::sqrt(0.13f), 0.2f / std::sqrt(0.13f), 0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(vectorNear(c.list[i].normal, W, 1e-5f));
            EXPECT_NEAR(c.list[i].depth, 0.5f - std::sqrt(0.13f), 1e-5f);
            EXPECT_NEAR(c.list[i].point.x, 0, 1e-6f);
        }
        // The part of the edge beside the axis: z from 1 to 3.
        EXPECT_NEAR(std::fmin(c.list[0].point.z, c.list[1].point.z), 1, 1e-5f);
        EXPECT_NEAR(std::fmax(c.list[0].point.z, c.list[1].point.z), 3, 1e-5f);
    }
}

TEST(CapsuleKernelTest, SharedClearEdgeIsOwnedByExactlyOneTriangle) {
    // An upright capsule whose lower end sphere sits over the shared edge.
    SCollisionCapsule cap = capsule(CVector(0, 0.3f, 2), CVector(0, 3, 2), 0.5f);
    ContactListQuery a, b;
    bool hitA = a.q.capsulePenetrateTriangle(cap, sideA(kTriVertexFlags));
    bool hitB = b.q.capsulePenetrateTriangle(cap, sideB(kTriVertexFlags));
    // Both triangles are 0.3 from the lower sphere's centre, so without an ownership rule the same
    // contact would be made twice. Which of the two reports it is left open.
    EXPECT_NE(hitA, hitB);
    EXPECT_EQ(a.q.resultCount + b.q.resultCount, 1);
    const SCollisionResult& r = hitA ? a.list[0] : b.list[0];
    EXPECT_TRUE(vectorNear(r.normal, CVector(0, 1, 0), 1e-6f));
    EXPECT_NEAR(r.depth, 0.2f, 1e-5f);
}

TEST(CapsuleKernelTest, SphereCentreBehindThePlane) {
    SCollisionTri tri = sideA(kTriAllFlags);
    struct Case {
        const char* name;
        CVector centre;
        int made;
        float depth;
    } cases[] = {
        {"inside the face", CVector(1, -0.1f, 1), 1, 0.6f},
        {"over an edge", CVector(-0.05f, -0.1f, 1), 0, 0},
    };
    for (const Case& k : cases) {
        ContactListQuery c;
        float s = 0, t = 0;
        // The kernel takes the squared distance and the closest-point parameters computed here.
        // Behind the face the depth is radius plus distance below, 0.5 + 0.1 = 0.6; at x = -0.05
        // the closest point is on edge 0 and nothing is made.
        float d2 = dt2TRPT(tri, &k.centre.x, &s, &t);
        EXPECT_EQ(c.q.capsulePenetrateTriangle_SphereInternal(&k.centre.x, 0.5f, tri, d2, s, t), k.made) << k.name;
        EXPECT_EQ(c.q.resultCount, k.made) << k.name;
        if (k.made) {
            EXPECT_TRUE(vectorNear(c.list[0].normal, CVector(0, 1, 0), 1e-6f));
            EXPECT_NEAR(c.list[0].depth, k.depth, 1e-5f);
            EXPECT_TRUE(vectorNear(c.list[0].point, CVector(k.centre.x, 0, k.centre.z), 1e-5f));
        }
    }
}

TEST(CapsuleKernelTest, SweepOntoAFloor) {
    std::vector<SCollisionTri> floor = gridFloor(-4, 0, -4, 4, 2, kTriAllFlags);
    CCollisionInfo q;
    q.setupCapsule(CVector(0.3f, 2, 0.1f), CVector(2.3f, 2, 0.1f), 0.5f, CVector(0, -3, 0));
    EXPECT_TRUE(q.intersectTriList(floor.data(), int(floor.size())));
    // nearestT is a fraction of the motion: the underside starts at 2 - 0.5 = 1.5 and falls 3, so
    // it lands at 1.5 / 3 = 0.5.
    EXPECT_NEAR(q.nearestT, 0.5f, 1e-5f);
    EXPECT_TRUE(vectorNear(q.getResult()->normal, CVector(0, 1, 0), 1e-5f));
    EXPECT_EQ(q.context.triIndex, -1);

    // A tilted capsule lands on its lower end.
    q.setupCapsule(CVector(0.3f, 1, 0.1f), CVector(1.3f, 4, 0.1f), 0.5f, CVector(0, -3, 0));
    EXPECT_TRUE(q.intersectTriList(floor.data(), int(floor.size())));
    EXPECT_NEAR(q.nearestT, 0.5f / 3.0f, 1e-5f);

    // Moving along the face is never reported.
    q.setupCapsule(CVector(0.3f, 0.4f, 0.1f), CVector(2.3f, 0.4f, 0.1f), 0.5f, CVector(3, 0, 0));
    // The capsule starts 0.1 deep, so overlap alone is no hit for a sweep.
    EXPECT_FALSE(q.intersectTriList(floor.data(), int(floor.size())));

    // A capsule swept sideways into an upright wall's edge meets it with its side.
    SCollisionTri wall = makeTri(CVector(2, -5, -5), CVector(2, -5, 5), CVector(2, 5, -5));
    ASSERT_LT(wall.nx, 0);
    q.setupCapsule(CVector(0, -1, 0), CVector(0, 1, 0), 0.5f, CVector(4, 0, 0));
    EXPECT_TRUE(q.intersectTriangle(wall));
    // The side has 2 - 0.5 = 1.5 to travel out of 4, giving 0.375. The same query held 0.1667
    // after the tilted sweep, so no earlier time limit may carry over into this one.
    EXPECT_NEAR(q.nearestT, 1.5f / 4.0f, 1e-5f);
}
