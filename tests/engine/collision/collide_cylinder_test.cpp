// Cylinder kernels: contacts of a cap or a side on a face, triangle edges inside the cylinder,
// the line clip, and the sweep of a moving cylinder onto edges, faces and caps.
#include "engine/collision/collide_cylinder.h"
#include "engine/collision/collide_main.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const CVector kUpAxis(0, 1, 0);

// A large up-facing floor at y = 0 around the origin.
SCollisionTri bigUpFloor(uint32_t flags = kTriAllFlags) {
    return makeTri(CVector(-20, 0, -20), CVector(-20, 0, 40), CVector(40, 0, -20), flags);
}

SCollisionCylinder cylinder(const CVector& a, const CVector& b, float r) {
    SCollisionCylinder c;
    c.setup(&a.x, &b.x, r);
    return c;
}

// A cylinder around the y axis from y = -h to y = h with exact right (x) and up (z).
SCollisionCylinder uprightAtOrigin(float h, float r) {
    SCollisionCylinder c;
    c.start = CVector(0, -h, 0);
    c.axis = CVector(0, 2 * h, 0);
    c.unitAxis = kUpAxis;
    c.halfLength = h;
    c.radius = r;
    c.radiusSq = r * r;
    c.right = CVector(1, 0, 0);
    c.up = CVector(0, 0, 1);
    return c;
}

} // namespace

TEST(CylinderKernelTest, UprightCapSunkIntoAFaceGivesCentreAndThreeRimPoints) {
    const float r = 0.5f;
    // Under the cap centre only: the centre's contact alone.
    SCollisionTri underCentre = makeTri(CVector(0.9f, 0, 1.9f), CVector(0.9f, 0, 2.2f), CVector(1.2f, 0, 1.9f));
    for (float sunk : {0.05f, 0.2f, r - 0.02f}) {
        SCollisionCylinder c = cylinder(CVector(1, -sunk, 2), CVector(1, 2 - sunk, 2), r);
        const CVector K(1, 0, 2);
        const CVector rim[3] = {K + c.right * r, K - c.right * (0.5f * r) + c.up * (0.8660254f * r),
                                K - c.right * (0.5f * r) - c.up * (0.8660254f * r)};
        // On a large face the result list keeps the rim points, whose spread covers the centre.
        ContactListQuery k;
        ASSERT_TRUE(k.q.cylinderPenetrateTriangle(c, bigUpFloor())) << sunk;
        ASSERT_EQ(k.q.resultCount, 3) << sunk;
        for (int i = 0; i < 3; ++i) {
            bool found = false;
            for (int j = 0; j < 3; ++j) {
                found = found || vectorNear(k.list[j].point, rim[i], 1e-5f);
            }
            EXPECT_TRUE(found) << sunk << " rim point " << i;
            EXPECT_TRUE(vectorNear(k.list[i].normal, kUpAxis, 1e-6f)) << sunk;
            EXPECT_NEAR(k.list[i].depth, sunk, 1e-5f) << sunk;
        }
        ContactListQuery m;
        ASSERT_TRUE(m.q.cylinderPenetrateTriangle(c, underCentre)) << sunk;
        ASSERT_EQ(m.q.resultCount, 1) << sunk;
        EXPECT_TRUE(vectorNear(m.list[0].point, K, 1e-5f)) << sunk;
        EXPECT_TRUE(vectorNear(m.list[0].normal, kUpAxis, 1e-6f)) << sunk;
        EXPECT_NEAR(m.list[0].depth, sunk, 1e-5f) << sunk;
    }
}

TEST(CylinderKernelTest, LyingSideOnAFaceGivesTheEndsOfItsLowestLine) {
    ContactListQuery k;
    SCollisionCylinder c = cylinder(CVector(-1, 0.4f, 0), CVector(2, 0.4f, 0), 0.5f);
    ASSERT_TRUE(k.q.cylinderPenetrateTriangle(c, bigUpFloor()));
    ASSERT_EQ(k.q.resultCount, 2);
    float xs[2] = {k.list[0].point.x, k.list[1].point.x};
    EXPECT_NEAR(std::fmin(xs[0], xs[1]), -1.0f, 1e-5f);
    EXPECT_NEAR(std::fmax(xs[0], xs[1]), 2.0f, 1e-5f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(vectorNear(k.list[i].normal, kUpAxis, 1e-6f));
        EXPECT_NEAR(k.list[i].depth, 0.1f, 1e-5f);
        EXPECT_NEAR(k.list[i].point.y, 0.0f, 1e-6f);
    }

    // Off the triangle's edge at x = 1 the line's contact moves to where it crosses the edge.
    SCollisionTri half = makeTri(CVector(-5, 0, 5), CVector(1, 0, 5), CVector(1, 0, -5));
    ContactListQuery e;
    ASSERT_TRUE(e.q.cylinderPenetrateTriangle(c, half));
    ASSERT_EQ(e.q.resultCount, 2);
    float ex[2] = {e.list[0].point.x, e.list[1].point.x};
    EXPECT_NEAR(std::fmin(ex[0], ex[1]), -1.0f, 1e-5f);
    EXPECT_NEAR(std::fmax(ex[0], ex[1]), 1.0f, 1e-4f);
}

TEST(CylinderKernelTest, NothingBehindOrAboveTheFace) {
    struct Case {
        const char* name;
        CVector a, b;
    } cases[] = {
        // Its side reaches up through the face, but both axis ends are behind it.
        {"axis behind the plane", CVector(-1, -0.3f, 0), CVector(1, -0.3f, 0)},
        {"axis ends on the plane", CVector(-1, 0, 0), CVector(1, 0, 0)},
        {"clear above", CVector(-1, 0.6f, 0), CVector(1, 0.6f, 0)},
    };
    for (const Case& c : cases) {
        ContactListQuery k;
        EXPECT_FALSE(k.q.cylinderPenetrateTriangle(cylinder(c.a, c.b, 0.5f), bigUpFloor())) << c.name;
        EXPECT_EQ(k.q.resultCount, 0) << c.name;
    }
}

TEST(CylinderKernelTest, TiltedCapTakesTheRimPointsOnThePlane) {
    // Tilted 30° about z with its cap centre 0.15 above the face: the rim's low point is 0.1
    // under it and the points at ±120° above it, so the two where the rim meets the plane
    // stand in for them.
    const CVector axis(0.5f, 0.8660254f, 0);
    const CVector start(0, 0.15f, 0);
    SCollisionCylinder c = cylinder(start, start + axis * 2.0f, 0.5f);
    ContactListQuery k;
    ASSERT_TRUE(k.q.cylinderPenetrateTriangle(c, bigUpFloor()));
    ASSERT_EQ(k.q.resultCount, 3);
    int onPlane = 0, deep = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(vectorNear(k.list[i].normal, kUpAxis, 1e-5f));
        EXPECT_NEAR(k.list[i].point.y, 0.0f, 1e-5f);
        if (k.list[i].depth == 0.0f) {
            ++onPlane;
            EXPECT_NEAR((k.list[i].point - start).length(), 0.5f, 1e-4f);
        } else if (std::fabs(k.list[i].depth - 0.1f) < 1e-5f) {
            ++deep;
        }
    }
    EXPECT_EQ(onPlane, 2);
    EXPECT_EQ(deep, 1);
}

TEST(CylinderKernelTest, EdgesInsideTheCylinderNeedTheirFlags) {
    // A small triangle wholly inside a fat cylinder; every edge is cut at its vertices.
    SCollisionCylinder c = uprightAtOrigin(1.0f, 2.0f);
    SCollisionTri tri = makeTri(CVector(-0.5f, 0, -0.5f), CVector(-0.5f, 0, 0.5f), CVector(0.5f, 0, -0.5f));
    SSpaceTri st;
    setupSpaceTri(st, tri);
    SAxisResult axis;
    axis.kind = 7;
    axis.normal = kUpAxis;
    axis.depth = 0.7f; // the cylinder's lowest point is 1 below the vertices: depths clamp here
    struct Case {
        const char* name;
        uint32_t flags;
        int contacts;
    } cases[] = {
        // Each vertex comes once from each of its edges; the list merges the pair.
        {"every vertex owned", kTriVertexFlags, 3},
        {"no flags", 0, 0},
        {"edges only: the ends are vertices", kTriEdgeFlags, 0},
        {"vertex 0 only", 1u << 3, 1},
    };
    for (const Case& k : cases) {
        st.flags = k.flags;
        ContactListQuery q;
        EXPECT_EQ(q.q.resultClipTriToCyl(axis, c, st, tri), k.contacts > 0) << k.name;
        ASSERT_EQ(q.q.resultCount, k.contacts) << k.name;
        for (int i = 0; i < k.contacts; ++i) {
            EXPECT_FLOAT_EQ(q.list[i].depth, 0.7f) << k.name;
        }
    }
    // An edge crossing the cylinder with its edge bit reports where it enters and leaves.
    // Edge 2 runs along x through the axis; edge 1 also crosses, but its bit is clear.
    SCollisionTri wide = makeTri(CVector(-5, 0.5f, 0), CVector(-5, 0.5f, 3), CVector(5, 0.5f, 0), 1u << 2);
    setupSpaceTri(st, wide);
    axis.depth = 5.0f;
    ContactListQuery q;
    EXPECT_TRUE(q.q.resultClipTriToCyl(axis, c, st, wide));
    ASSERT_EQ(q.q.resultCount, 2);
    EXPECT_NEAR(std::fabs(q.list[0].point.x), 2.0f, 1e-5f);
    EXPECT_NEAR(q.list[0].point.x, -q.list[1].point.x, 1e-5f);
    EXPECT_NEAR(q.list[0].depth, 1.5f, 1e-5f);
}

TEST(CylinderKernelTest, ClipLineAgainstTheSolidCylinder) {
    SCollisionCylinder c = uprightAtOrigin(2.0f, 1.0f);
    struct Case {
        const char* name;
        CVector origin, dir;
        int count;
        float t0, t1;
    } cases[] = {
        {"along the axis inside: +h first", CVector(0.5f, -4, 0), CVector(0, 1, 0), 2, 6.0f, 2.0f},
        {"along the axis outside", CVector(1.5f, -4, 0), CVector(0, 1, 0), 0, 0, 0},
        {"across, beyond a cap plane", CVector(-5, 2.5f, 0), CVector(1, 0, 0), 0, 0, 0},
        {"across, tangent to the side", CVector(1, 0, -5), CVector(0, 0, 1), 1, 5.0f, 0},
        {"across, through the side", CVector(-5, 0, 0), CVector(1, 0, 0), 2, 4.0f, 6.0f},
        {"through both caps", CVector(-0.5f, -4, 0), CVector(0.25f, 2, 0), 2, 3.0f, 1.0f},
        {"in by a cap, out by the side", CVector(0, -4, 0), CVector(0.5f, 2, 0), 2, 1.0f, 2.0f},
        {"too short", CVector(0, 0, 0), CVector(1e-4f, 0, 0), 0, 0, 0},
    };
    for (const Case& k : cases) {
        float t[2] = {-99, -99};
        int n = clipLnCyl(SBaseSeg{k.origin, k.dir}, c, t);
        ASSERT_EQ(n, k.count) << k.name;
        if (n >= 1) {
            EXPECT_NEAR(t[0], k.t0, 1e-5f) << k.name;
        }
        if (n == 2) {
            EXPECT_NEAR(t[1], k.t1, 1e-5f) << k.name;
        } else {
            EXPECT_EQ(t[1], -99.0f) << k.name << ": elements past the count stay";
        }
    }
}

TEST(CylinderKernelTest, AxisSearchFindsSeparationAndTheLeastOverlap) {
    SCollisionTri floor = bigUpFloor();
    SSpaceTri st;
    setupSpaceTri(st, floor);
    SAxisResult res;
    // Clear above, and beside a small triangle.
    EXPECT_FALSE(findAxisTriCyl(res, st, cylinder(CVector(0, 0.6f, -1), CVector(0, 0.6f, 1), 0.5f)));
    SCollisionTri small = makeTri(CVector(3, 0, 0), CVector(3, 0, 1), CVector(4, 0, 0));
    SSpaceTri ss;
    setupSpaceTri(ss, small);
    EXPECT_FALSE(findAxisTriCyl(res, ss, cylinder(CVector(0, 0.3f, -1), CVector(0, 0.3f, 1), 0.5f)));
    // Lying on the big face: the face wins.
    ASSERT_TRUE(findAxisTriCyl(res, st, cylinder(CVector(0, 0.4f, -1), CVector(0, 0.4f, 1), 0.5f)));
    EXPECT_EQ(res.kind, 1);
    EXPECT_TRUE(vectorNear(res.normal, kUpAxis, 1e-6f));
    EXPECT_NEAR(res.depth, 0.1f, 1e-5f);
}

// ---- Sweep ------------------------------------------------------------------------------------

TEST(CylinderSweepTest, SideWallMeetsAnEdge) {
    // Lying along x, moving down onto the edge x = 0 of a floor piece running off to +x.
    SCollisionTri tri = makeTri(CVector(0, 0, -4), CVector(0, 0, 4), CVector(4, 0, 0));
    CCollisionInfo q;
    q.setupCylinder(CVector(-1, 2, 0), CVector(1, 2, 0), 0.5f, CVector(0, -3, 0));
    ASSERT_TRUE(q.cylinderSweepTriangle(q.cylinder, tri));
    EXPECT_NEAR(q.nearestT, 0.5f, 1e-5f);
    EXPECT_TRUE(vectorNear(q.getResult()->normal, kUpAxis, 1e-5f));
    EXPECT_TRUE(vectorNear(q.getResult()->point, CVector(0, 0, 0), 1e-5f));
    EXPECT_EQ(q.currentTri, nullptr);
    EXPECT_EQ(q.getResult()->sourceTri, &tri);
}

TEST(CylinderSweepTest, LandingOnTheFaceOrACapCannotPassThrough) {
    struct Case {
        const char* name;
        CVector a, b, d;
        float t;
    } cases[] = {
        {"lying, onto the face", CVector(-1, 2, 0), CVector(1, 2, 0), CVector(0.5f, -4, 0.25f), 0.375f},
        {"upright, onto its cap", CVector(1, 1, 1), CVector(1, 3, 1), CVector(0, -2, 0), 0.5f},
        {"tilted, landing on its rim", CVector(0, 1, 0), CVector(1, 2.7320508f, 0), CVector(0, -1, 0), 0.75f},
    };
    for (const Case& c : cases) {
        CCollisionInfo q;
        q.setupCylinder(c.a, c.b, 0.5f, c.d);
        SCollisionTri floor = bigUpFloor();
        ASSERT_TRUE(q.cylinderSweepTriangle(q.cylinder, floor)) << c.name;
        EXPECT_NEAR(q.nearestT, c.t, 2e-3f) << c.name;
        EXPECT_LE(q.nearestT, c.t + 1e-5f) << c.name << ": stops short, never inside";
        ASSERT_EQ(q.resultCount, 1) << c.name;
        EXPECT_NEAR(q.getResult()->normal * kUpAxis, 1.0f, 1e-3f) << c.name;
        EXPECT_NEAR(q.getResult()->point.y, -c.d.y * (c.t - q.nearestT), 2e-3f) << c.name;
        EXPECT_EQ(q.getResult()->sourceTri, &floor) << c.name;
        EXPECT_EQ(q.currentTri, nullptr) << c.name;
    }
}

TEST(CylinderSweepTest, NoHitMovingAwayAlongBesideOrFromInside) {
    SCollisionTri floor = bigUpFloor();
    // Within the query box but 0.02 clear of the cylinder's side all the way down.
    SCollisionTri small = makeTri(CVector(0.52f, 0, 0), CVector(0.52f, 0, 1), CVector(2, 0, 0));
    struct Case {
        const char* name;
        const SCollisionTri* tri;
        CVector a, b, d;
    } cases[] = {
        {"along the face", &floor, CVector(-1, 0.6f, 0), CVector(1, 0.6f, 0), CVector(3, 0, 0)},
        {"away from the face", &floor, CVector(-1, 0.6f, 0), CVector(1, 0.6f, 0), CVector(0, 2, 0)},
        {"short of the face", &floor, CVector(-1, 2, 0), CVector(1, 2, 0), CVector(0, -1, 0)},
        {"down beside a small triangle", &small, CVector(0, 2, 0), CVector(0, 3, 0), CVector(0, -4, 0)},
        {"already sunk deep", &floor, CVector(-1, 0.1f, 0), CVector(1, 0.1f, 0), CVector(0, -0.2f, 0)},
    };
    for (const Case& c : cases) {
        CCollisionInfo q;
        q.setupCylinder(c.a, c.b, 0.5f, c.d);
        EXPECT_FALSE(q.cylinderSweepTriangle(q.cylinder, *c.tri)) << c.name;
        EXPECT_EQ(q.resultCount, 0) << c.name;
        EXPECT_EQ(q.currentTri, nullptr) << c.name;
    }
}

TEST(CylinderSweepTest, SingleTrianglesAndBoxesSweepAMovingCylinder) {
    SCollisionTri floor = bigUpFloor();
    CCollisionInfo q;
    q.setupCylinder(CVector(-1, 2, 0), CVector(1, 2, 0), 0.5f, CVector(0, -4, 0));
    EXPECT_TRUE(q.intersectTriangle(floor));
    EXPECT_NEAR(q.nearestT, 0.375f, 2e-3f);

    // Falling onto the top of a box, upright.
    const CBoundingBox3D box(CVector(-2, -1, -2), CVector(2, 0, 2));
    CCollisionInfo b;
    b.setupCylinder(CVector(0.3f, 1, 0.2f), CVector(0.3f, 2, 0.2f), 0.5f, CVector(0, -2, 0));
    EXPECT_TRUE(b.intersectBox(box));
    EXPECT_NEAR(b.nearestT, 0.5f, 2e-3f);
    EXPECT_TRUE(vectorNear(b.getResult()->normal, kUpAxis, 1e-3f));

    // The list and the single triangle agree.
    CCollisionInfo l;
    l.setupCylinder(CVector(-1, 2, 0), CVector(1, 2, 0), 0.5f, CVector(0, -4, 0));
    EXPECT_TRUE(l.intersectTriList(&floor, 1));
    EXPECT_EQ(l.nearestT, q.nearestT);
}

TEST(CylinderKernelTest, ContactQueriesReachTheCylinderKernel) {
    // A rigid cylinder geom standing on the floor (axis along rotation column 1).
    const float R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    CVector centre(0.5f, 0.9f, 0.5f);
    SCollisionTri floor[2] = {makeTri(CVector(-5, 0, -5), CVector(-5, 0, 5), CVector(5, 0, -5)),
                              makeTri(CVector(5, 0, -5), CVector(-5, 0, 5), CVector(5, 0, 5))};
    ContactListQuery k;
    k.q.setupCylinderODE(&centre.x, R, 2.0f, 0.5f);
    EXPECT_TRUE(k.q.intersectTriListODE(floor, 2));
    EXPECT_EQ(k.q.resultCount, 3);
    for (int i = 0; i < k.q.resultCount; ++i) {
        EXPECT_TRUE(vectorNear(k.list[i].normal, kUpAxis, 1e-6f));
        EXPECT_NEAR(k.list[i].depth, 0.1f, 1e-5f);
    }
    ContactListQuery s;
    CVector a(0.5f, -0.1f, 0.5f), b(0.5f, 1.9f, 0.5f);
    s.q.setupCylinder(a, b, 0.5f);
    EXPECT_TRUE(s.q.intersectTriList(floor, 2));
    EXPECT_EQ(s.q.context.triIndex, -1);
    EXPECT_EQ(s.q.resultCount, 3);
}
