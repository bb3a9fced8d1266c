// Entry points of the query: the kernel each kind reaches through a triangle, a list, a box, a
// sphere, a cylinder or a capsule, the rejection tests and the particle's time intervals.
#include "engine/collision/collide_main.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

const CBoundingBox3D kUnitBox(CVector(0, 0, 0), CVector(1, 1, 1));

} // namespace

// The list is clipped in place and the new count is returned. An interval that meets the range at
// a single point is dropped: clipping [0, 1] to [1, 2.5] would leave [1, 1], which has no length.
// Clipping to one range can't add pieces, so two slots are enough.
TEST(IntervalTest, IntersectIntervalKeepsOnlyTheOverlap) {
    struct Case {
        const char* name;
        float lo, hi;
        int count;
        SInterval expect[2];
    } cases[] = {
        {"inside both", 0.5f, 2.5f, 2, {{0.5f, 1.0f}, {2.0f, 2.5f}}},
        {"touches the first's end", 1.0f, 2.5f, 1, {{2.0f, 2.5f}, {}}},
        {"touches the second's start", 0.0f, 2.0f, 1, {{0.0f, 1.0f}, {}}},
        {"between them", 1.2f, 1.8f, 0, {}},
        {"covers all", -1.0f, 9.0f, 2, {{0.0f, 1.0f}, {2.0f, 3.0f}}},
    };
    for (const Case& c : cases) {
        SInterval list[2] = {{0.0f, 1.0f}, {2.0f, 3.0f}};
        int n = intersectInverval(2, list, c.lo, c.hi);
        ASSERT_EQ(n, c.count) << c.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(list[i].start, c.expect[i].start) << c.name;
            EXPECT_EQ(list[i].end, c.expect[i].end) << c.name;
        }
    }
}

// The function is c0 + c1·t + c2·t²/2, with the quadratic term halved as for an acceleration, so
// c2 = 2 stands for t². Only the parts where it is above zero are kept, which is why a constant
// zero leaves nothing.
TEST(IntervalTest, InsidePlaneLinearAndQuadratic) {
    struct Case {
        const char* name;
        float c0, c1, c2;
        int count;
        SInterval expect[2];
    } cases[] = {
        {"constant positive", 1.0f, 0.0f, 0.0f, 1, {{0.0f, 4.0f}, {}}},
        {"constant zero", 0.0f, 0.0f, 0.0f, 0, {}},
        {"constant negative", -1.0f, 0.0f, 0.0f, 0, {}},
        {"leaving at t = 2", 2.0f, -1.0f, 0.0f, 1, {{0.0f, 2.0f}, {}}},
        {"entering at t = 1", -1.0f, 1.0f, 0.0f, 1, {{1.0f, 4.0f}, {}}},
        // f = 3 - 4t + t²: positive outside [1, 3], so the interval splits.
        {"hole in the middle", 3.0f, -4.0f, 2.0f, 2, {{0.0f, 1.0f}, {3.0f, 4.0f}}},
        // f = -3 + 4t - t²: positive only inside (1, 3).
        {"arc in the middle", -3.0f, 4.0f, -2.0f, 1, {{1.0f, 3.0f}, {}}},
        {"arc never above zero", -1.0f, 0.0f, -2.0f, 0, {}},
        {"bowl always above zero", 1.0f, 0.0f, 2.0f, 1, {{0.0f, 4.0f}, {}}},
    };
    for (const Case& c : cases) {
        // One interval goes in, and the spare slots are there because a quadratic can cut it in
        // two. With 3 - 4t + t² the roots are 1 and 3, so [0, 4] becomes [0, 1] and [3, 4].
        SInterval list[4] = {{0.0f, 4.0f}};
        int n = updateIntervalsInsidePlane(1, list, c.c0, c.c1, c.c2);
        ASSERT_EQ(n, c.count) << c.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(list[i].start, c.expect[i].start, 1e-6f) << c.name;
            EXPECT_NEAR(list[i].end, c.expect[i].end, 1e-6f) << c.name;
        }
    }
}

TEST(EntryPointTest, TriangleBoundsOnlyTouchingTheBoxAreSkipped) {
    SCollisionTri touching = makeTri(CVector(1, 0, 0), CVector(1, 0, 1), CVector(2, 0, 0));
    SCollisionTri crossing = makeTri(CVector(0.9f, 0, 0), CVector(0.9f, 0, 1), CVector(2, 0, 0));
    CBoundingBox3D box(CVector(0, -1, 0), CVector(1, 1, 1));
    // The first triangle spans x from 1 to 2 and the box ends at x = 1, so they share one plane
    // and no volume. Starting at 0.9 is enough to count as an overlap.
    EXPECT_FALSE(triIntersectBox(box, touching));
    EXPECT_TRUE(triIntersectBox(box, crossing));

    // A rigid sphere reaching the touching triangle's face is still skipped by its box test.
    CCollisionInfo q;
    SCollisionResult list[12];
    q.setResultList(list, 0, 12);
    CVector c(1.0f, 0.3f, 0.5f);
    q.setupSphereODE(&c.x, 0.5f);
    // The box is assigned after the set-up so that this one is in force during the query. The
    // sphere's centre is 0.3 above the triangle's edge with a radius of 0.5, so the geometry alone
    // would give a contact; the box is what refuses it.
    q.queryBox = box;
    EXPECT_FALSE(q.intersectTriangle(touching));
    EXPECT_FALSE(q.intersectTriList(&touching, 1));
    EXPECT_EQ(q.resultCount, 0);
    EXPECT_TRUE(q.intersectTriangle(crossing));
}

TEST(EntryPointTest, TriListStopsAtTheFirstHitAndClearsTheTriangleIndex) {
    std::vector<SCollisionTri> floor = gridFloor(0, 0, 0, 2, 1, kTriAllFlags);
    for (bool stop : {false, true}) {
        CCollisionInfo q;
        // Down through every triangle's plane; only the first triangle holding (0.2, 0.2) hits,
        // then lower floors further along the list would hit at the same time and are refused.
        std::vector<SCollisionTri> tris = floor;
        // The ray's height is 1 - 2t, so it meets the upper floor at t = 0.5 and this one at 0.75.
        // With the upper floor earlier in the list, both settings of stopAtFirstHit end with 0.5.
        tris.push_back(makeTri(CVector(0, -0.5f, 0), CVector(0, -0.5f, 2), CVector(2, -0.5f, 0)));
        q.setupRay(CVector(0.2f, 1, 0.2f), CVector(0.2f, -1, 0.2f));
        q.stopAtFirstHit = stop;
        // A stale value is planted to show that the index is put back to -1 after the list,
        // whether or not something was hit.
        q.context.triIndex = 7;
        EXPECT_TRUE(q.intersectTriList(tris.data(), int(tris.size())));
        EXPECT_EQ(q.context.triIndex, -1);
        ASSERT_NE(q.getResult(), nullptr);
        EXPECT_FLOAT_EQ(q.nearestT, 0.5f);
    }
    // With the lower floor first, stop-at-first-hit keeps its later time; without it the upper
    // floor's earlier hit replaces it.
    for (bool stop : {false, true}) {
        std::vector<SCollisionTri> tris = {
            makeTri(CVector(0, -0.5f, 0), CVector(0, -0.5f, 2), CVector(2, -0.5f, 0)),
            makeTri(CVector(0, 0, 0), CVector(0, 0, 2), CVector(2, 0, 0)),
        };
        CCollisionInfo q;
        q.setupRay(CVector(0.2f, 1, 0.2f), CVector(0.2f, -1, 0.2f));
        q.stopAtFirstHit = stop;
        EXPECT_TRUE(q.intersectTriList(tris.data(), 2));
        // Here the order matters. Stopping early keeps the lower floor's 0.75, while the full pass
        // goes on and replaces it with 0.5.
        EXPECT_FLOAT_EQ(q.nearestT, stop ? 0.75f : 0.5f) << stop;
        EXPECT_EQ(q.context.triIndex, -1);
    }
    CCollisionInfo q;
    q.setupRay(CVector(0.2f, 1, 0.2f), CVector(0.2f, -1, 0.2f));
    // An empty list is no hit, and the index still ends as -1.
    EXPECT_FALSE(q.intersectTriList(floor.data(), 0));
    EXPECT_EQ(q.context.triIndex, -1);
}

TEST(EntryPointTest, TriListODETriesEveryTriangleAndKeepsTheLastIndex) {
    // Three floor pieces under a rigid sphere, the last out of reach of the query box.
    std::vector<SCollisionTri> tris = {
        makeTri(CVector(-1, 0, -1), CVector(-1, 0, 1), CVector(1, 0, -1)),
        makeTri(CVector(1, 0, -1), CVector(-1, 0, 1), CVector(1, 0, 1)),
        makeTri(CVector(5, 0, 5), CVector(5, 0, 6), CVector(6, 0, 5)),
    };
    CCollisionInfo q;
    SCollisionResult list[12];
    q.setResultList(list, 0, 12);
    // The centre is 0.4 above the floor with a radius of 0.5, so it sinks in by 0.1. The two floor
    // pieces meet along x + z = 0, and with x + z = 0.3 the centre is above the second of them.
    CVector c(0.1f, 0.4f, 0.2f);
    q.setupSphereODE(&c.x, 0.5f);
    q.stopAtFirstHit = true; // not read by the contact form
    q.context.triIndex = 9;
    EXPECT_TRUE(q.intersectTriListODE(tris.data(), 3));
    // Unlike intersectTriList, this form doesn't put the index back to -1. The third triangle, out
    // of reach, leaves it at 1.
    EXPECT_EQ(q.context.triIndex, 1);
    EXPECT_GE(q.resultCount, 1);
    // A count of zero or less gives no contact.
    EXPECT_FALSE(q.intersectTriListODE(tris.data(), 0));
    EXPECT_FALSE(q.intersectTriListODE(tris.data(), -1));
    // A kind without a contact form gives nothing.
    CCollisionInfo r;
    r.setupRay(CVector(0, 1, 0), CVector(0, -1, 0));
    EXPECT_FALSE(r.intersectTriListODE(tris.data(), 3));
}

// The hit from the left is at x = 0 on a path from -1 to 1, so t = 0.5. A start inside the box is
// a hit at time 0 whose normal is the reverse of the ray's direction, as no face has been crossed.
// An end exactly on a face still counts, at t = 1.
TEST(EntryPointTest, RayAgainstBox) {
    struct Case {
        const char* name;
        CVector start, end;
        bool hit;
        float t;
        CVector normal;
    } cases[] = {
        {"from the left", CVector(-1, 0.5f, 0.5f), CVector(1, 0.5f, 0.5f), true, 0.5f, CVector(-1, 0, 0)},
        {"from inside", CVector(0.5f, 0.5f, 0.5f), CVector(0.5f, 3, 0.5f), true, 0.0f, CVector(0, -1, 0)},
        {"ending on the top face", CVector(0.5f, 3, 0.5f), CVector(0.5f, 1, 0.5f), true, 1.0f, CVector(0, 1, 0)},
        {"stopping short", CVector(0.5f, 3, 0.5f), CVector(0.5f, 1.1f, 0.5f), false, 0, CVector()},
        {"passing by", CVector(-1, 2, 0.5f), CVector(2, 2, 0.5f), false, 0, CVector()},
    };
    for (const Case& c : cases) {
        CCollisionInfo q;
        q.setupRay(c.start, c.end);
        // A failed assertion leaves the test here, so getResult is only followed after a hit has
        // been confirmed.
        ASSERT_EQ(q.intersectBox(kUnitBox), c.hit) << c.name;
        if (c.hit) {
            EXPECT_FLOAT_EQ(q.nearestT, c.t) << c.name;
            EXPECT_TRUE(vectorNear(q.getResult()->normal, c.normal, 1e-6f)) << c.name;
            EXPECT_TRUE(vectorNear(q.getResult()->point, c.start + (c.end - c.start) * c.t, 1e-5f)) << c.name;
        }
    }
}

// For a still sphere nearestT holds no time but the squared distance from the centre to the box.
// Beside max x this is 0.25² = 0.0625, and at the corner 3 · 0.2² = 0.12, which is below the
// squared radius 0.25. The point is the centre clamped to the box, so a centre inside gives itself
// and a distance of 0.
TEST(EntryPointTest, StaticSphereAgainstBox) {
    struct Case {
        const char* name;
        CVector centre;
        bool hit;
        float dist2;
        CVector point, normal;
    } cases[] = {
        {"inside", CVector(0.5f, 0.5f, 0.5f), true, 0, CVector(0.5f, 0.5f, 0.5f), CVector(0, 1, 0)},
        {"beside max x", CVector(1.25f, 0.5f, 0.5f), true, 0.0625f, CVector(1, 0.5f, 0.5f), CVector(1, 0, 0)},
        {"below", CVector(0.5f, -0.25f, 0.5f), true, 0.0625f, CVector(0.5f, 0, 0.5f), CVector(0, -1, 0)},
        {"corner: x wins", CVector(-0.2f, -0.2f, -0.2f), true, 0.12f, CVector(0, 0, 0), CVector(-1, 0, 0)},
        {"out of reach", CVector(0.5f, 2, 0.5f), false, 0, CVector(), CVector()},
    };
    for (const Case& c : cases) {
        CCollisionInfo q;
        q.setupSphere(c.centre, 0.5f);
        ASSERT_EQ(q.intersectBox(kUnitBox), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(q.nearestT, c.dist2, 1e-6f) << c.name;
            EXPECT_TRUE(vectorNear(q.getResult()->point, c.point, 1e-6f)) << c.name;
            // The normal is one of the axes and not the direction from the box to the centre. At
            // the corner all three axes are equally far out and x is taken; a centre inside gets
            // +y.
            EXPECT_EQ(q.getResult()->normal, c.normal) << c.name;
            EXPECT_EQ(q.getResult()->sourceTri, nullptr);
        }
    }
}

// With the centre outside, the depth is the radius less the distance: 0.5 - 0.3 = 0.2 above the
// top. Off the edge the offset is (0.3, 0.4) with length 0.5, so the depth is 0 and touching still
// counts; the normal is that offset scaled to (0.6, 0.8, 0). With the centre inside, the depth is
// the radius plus the distance to the nearest face, such as 0.5 + 0.1 = 0.6.
TEST(EntryPointTest, RigidSphereAgainstBoxMakesAContact) {
    struct Case {
        const char* name;
        CVector centre;
        bool hit;
        CVector point, normal;
        float depth;
    } cases[] = {
        {"above the top", CVector(0.5f, 1.3f, 0.5f), true, CVector(0.5f, 1, 0.5f), CVector(0, 1, 0), 0.2f},
        {"off an edge", CVector(1.3f, 1.4f, 0.5f), true, CVector(1, 1, 0.5f), CVector(0.6f, 0.8f, 0), 0.0f},
        // A centre inside is pushed out through the nearest of the six faces.
        {"centre inside, near min z", CVector(0.5f, 0.5f, 0.1f), true, CVector(0.5f, 0.5f, 0), CVector(0, 0, -1), 0.6f},
        {"centre inside, near max z", CVector(0.5f, 0.5f, 0.9f), true, CVector(0.5f, 0.5f, 1), CVector(0, 0, 1), 0.6f},
        {"centre inside, near min x", CVector(0.2f, 0.5f, 0.5f), true, CVector(0, 0.5f, 0.5f), CVector(-1, 0, 0), 0.7f},
        {"centre inside, near max x", CVector(0.85f, 0.5f, 0.5f), true, CVector(1, 0.5f, 0.5f), CVector(1, 0, 0),
         0.65f},
        {"centre inside, near min y", CVector(0.5f, 0.05f, 0.5f), true, CVector(0.5f, 0, 0.5f), CVector(0, -1, 0),
         0.55f},
        {"centre inside, near max y", CVector(0.5f, 0.7f, 0.45f), true, CVector(0.5f, 1, 0.45f), CVector(0, 1, 0),
         0.8f},
        {"out of reach", CVector(0.5f, 1.6f, 0.5f), false, CVector(), CVector(), 0},
    };
    for (const Case& c : cases) {
        CCollisionInfo q;
        SCollisionResult list[12];
        // The contact form writes into a list given by the caller, so the list has to be attached
        // before the query runs.
        q.setResultList(list, 0, 12);
        q.setupSphereODE(&c.centre.x, 0.5f);
        ASSERT_EQ(q.intersectBox(kUnitBox), c.hit) << c.name;
        if (!c.hit) {
            EXPECT_EQ(q.resultCount, 0);
            continue;
        }
        ASSERT_EQ(q.resultCount, 1) << c.name;
        EXPECT_TRUE(vectorNear(list[0].point, c.point, 1e-5f)) << c.name;
        EXPECT_TRUE(vectorNear(list[0].normal, c.normal, 1e-5f)) << c.name;
        EXPECT_NEAR(list[0].depth, c.depth, 1e-5f) << c.name;
    }
}

TEST(EntryPointTest, MovingSphereAgainstBoxUsesItsTriangles) {
    CCollisionInfo q;
    // The sphere's lowest point starts at 2.5 and meets the top at 1 after falling 1.5 of its 3
    // units, so the time is 0.5.
    q.setupMovingSphere(CVector(0.5f, 3, 0.5f), 0.5f, CVector(0, -3, 0));
    EXPECT_TRUE(q.intersectBox(kUnitBox));
    EXPECT_NEAR(q.nearestT, 0.5f, 1e-5f);
    EXPECT_TRUE(vectorNear(q.getResult()->normal, CVector(0, 1, 0), 1e-5f));
    // Out of reach of the query box: rejected before any triangle.
    CCollisionInfo far;
    far.setupMovingSphere(CVector(5, 3, 5), 0.5f, CVector(0, -3, 0));
    EXPECT_FALSE(far.intersectBox(kUnitBox));
}

// The head-on ray goes from -3 to 1 and meets the surface at -1, so t = 2/4. The grazing ray
// touches at x = 0 and t = 3/4, and a tangent counts as a hit. A start inside is a hit at time 0,
// at the start point itself, with the normal turned against the ray.
TEST(EntryPointTest, RayAgainstSphere) {
    const CVector c(0, 0, 0);
    struct Case {
        const char* name;
        CVector start, end;
        bool hit;
        float t;
        CVector point, normal;
    } cases[] = {
        {"head on", CVector(-3, 0, 0), CVector(1, 0, 0), true, 0.5f, CVector(-1, 0, 0), CVector(-1, 0, 0)},
        {"grazing", CVector(-3, 1, 0), CVector(1, 1, 0), true, 0.75f, CVector(0, 1, 0), CVector(0, 1, 0)},
        {"from inside, pointing away", CVector(0.5f, 0, 0), CVector(3, 0, 0), true, 0.0f, CVector(0.5f, 0, 0),
         CVector(-1, 0, 0)},
        {"pointing away", CVector(-3, 0, 0), CVector(-5, 0, 0), false, 0, CVector(), CVector()},
        {"too short", CVector(-3, 0, 0), CVector(-2.5f, 0, 0), false, 0, CVector(), CVector()},
        {"missing", CVector(-3, 1.1f, 0), CVector(1, 1.1f, 0), false, 0, CVector(), CVector()},
    };
    for (const Case& k : cases) {
        CCollisionInfo q;
        q.setupRay(k.start, k.end);
        ASSERT_EQ(q.intersectSphere(c, 1.0f), k.hit) << k.name;
        // The reject test is asked after the hit has already shortened the ray to nearestT. It
        // must still say no when the remaining part only just reaches the sphere, or when nothing
        // but the start point is left, as in the row that begins inside.
        EXPECT_EQ(q.trivialRejectSphere(c, 1.0f), !k.hit) << k.name;
        if (k.hit) {
            EXPECT_NEAR(q.nearestT, k.t, 1e-5f) << k.name;
            EXPECT_TRUE(vectorNear(q.getResult()->point, k.point, 1e-4f)) << k.name;
            // The grazing case solves a quadratic whose discriminant is close to zero, where a
            // square root enlarges rounding errors, so the normal gets a wider tolerance than the
            // time.
            EXPECT_TRUE(vectorNear(q.getResult()->normal, k.normal, 1e-3f)) << k.name;
        }
    }
}

TEST(EntryPointTest, RandomRaysAgainstSpheresMatchTheReference) {
    // The fixed seed makes each run draw the same rays, so an index printed by a failure can be
    // reproduced.
    std::mt19937 rng(26);
    for (int i = 0; i < 500; ++i) {
        CVector start = randomPoint(rng, 4), end = randomPoint(rng, 4), c = randomPoint(rng, 2);
        float r = 0.3f + float(rng() % 100) / 50.0f;
        CCollisionInfo q;
        q.setupRay(start, end);
        bool hit = q.intersectSphere(c, r);
        // Reference in double: the first parameter in [0, 1] on the sphere, or 0 from inside.
        DVec s = toD(start), d = toD(end - start), cc = toD(c);
        // With w = start - centre, a point on the ray is on the sphere when A·t² + B·t + C = 0. C
        // is the squared distance of the start from the centre less r², so a negative C means that
        // the ray starts inside.
        double wx = s.x - cc.x, wy = s.y - cc.y, wz = s.z - cc.z;
        double A = d.x * d.x + d.y * d.y + d.z * d.z;
        double B = 2 * (wx * d.x + wy * d.y + wz * d.z);
        double C = wx * wx + wy * wy + wz * wz - double(r) * r;
        // An empty value stands for a miss, which keeps it distinct from a hit at time 0.
        std::optional<double> ref;
        if (C < 0) {
            ref = 0.0;
        } else if (B * B - 4 * A * C >= 0) {
            // Only the smaller root is needed. The start is not inside here, so the two roots
            // can't have opposite signs, and the smaller one is where the ray enters.
            double t = (-B - std::sqrt(B * B - 4 * A * C)) / (2 * A);
            if (t >= 0 && t <= 1) {
                ref = t;
            }
        }
        // Skip near-tangent and near-end cases where float and double may differ.
        if (std::fabs(C) < 1e-3 || std::fabs(B * B - 4 * A * C) < 1e-2 || (ref && std::fabs(*ref - 1.0) < 1e-4)) {
            continue;
        }
        // The hit flags are compared with an assertion, so the reference time is only read below
        // when it exists.
        ASSERT_EQ(hit, ref.has_value()) << i;
        if (hit) {
            EXPECT_NEAR(q.nearestT, *ref, 1e-4) << i;
        }
    }
}

TEST(EntryPointTest, SpheresAndTubesByKind) {
    // A moving sphere against a still sphere and a still cylinder.
    CCollisionInfo q;
    // Two radii of 1 touch when the centres are 2 apart. The sphere travels from -4 to -2, which
    // is 2 of 8 units, so t = 0.25.
    q.setupMovingSphere(CVector(-4, 0, 0), 1.0f, CVector(8, 0, 0));
    EXPECT_TRUE(q.intersectSphere(CVector(0, 0, 0), 1.0f));
    EXPECT_NEAR(q.nearestT, 0.25f, 1e-5f);
    // The set-up is repeated so that this query starts afresh instead of from the 0.25 left by the
    // one before. The cylinder stands upright through the origin with the same radius, so the time
    // is the same.
    q.setupMovingSphere(CVector(-4, 0, 0), 1.0f, CVector(8, 0, 0));
    EXPECT_TRUE(q.intersectCylinder(CVector(0, -2, 0), CVector(0, 2, 0), 1.0f));
    EXPECT_NEAR(q.nearestT, 0.25f, 1e-5f);

    // A moving capsule reaches a sphere with its far end first.
    CCollisionInfo c;
    c.setupCapsule(CVector(-3, 0, 0), CVector(-5, 0, 0), 0.5f, CVector(4, 0, 0));
    // The end that starts at x = -3 has to come within 0.5 + 0.5 = 1 of the centre. It covers 2 of
    // its 4 units to get there, so t = 0.5.
    EXPECT_TRUE(c.intersectSphere(CVector(0, 0, 0), 0.5f));
    EXPECT_NEAR(c.nearestT, 0.5f, 1e-4f);
    // ... and a capsule target with its side.
    c.setupCapsule(CVector(-3, 0, -1), CVector(-3, 0, 1), 0.5f, CVector(4, 0, 0));
    // The two axes are at right angles, one along z and one along y, and meet side to side. The
    // gap closes from 3 to the sum of the radii, 1, again after half the motion.
    EXPECT_TRUE(c.intersectCapsule(CVector(0, -1, 0), CVector(0, 1, 0), 0.5f));
    EXPECT_NEAR(c.nearestT, 0.5f, 1e-4f);
    // A capsule far off is rejected before any part is tried.
    c.setupCapsule(CVector(-3, 9, -1), CVector(-3, 9, 1), 0.5f, CVector(4, 0, 0));
    EXPECT_FALSE(c.intersectCapsule(CVector(0, -1, 0), CVector(0, 1, 0), 0.5f));

    // A static sphere against a capsule and a sphere.
    CCollisionInfo s;
    s.setupSphere(CVector(0.8f, 0, 0), 0.5f);
    EXPECT_TRUE(s.intersectCapsule(CVector(0, -1, 0), CVector(0, 1, 0), 0.5f));
    // The sphere's centre is 0.8 from the capsule's axis and the radii add up to 1, leaving an
    // overlap of 0.2.
    EXPECT_NEAR(s.getResult()->depth, 0.2f, 1e-5f);
    s.setupSphere(CVector(0.8f, 0, 0), 0.5f);
    EXPECT_FALSE(s.intersectSphere(CVector(3, 0, 0), 0.5f));

    // A ray against a cylinder's wall.
    CCollisionInfo r;
    r.setupRay(CVector(-4, 0, 0), CVector(4, 0, 0));
    EXPECT_TRUE(r.intersectCylinder(CVector(0, -2, 0), CVector(0, 2, 0), 1.0f));
    // The wall is met at x = -1, after 3 of the ray's 8 units.
    EXPECT_NEAR(r.nearestT, 0.375f, 1e-5f);

    // Kinds without a branch answer false.
    CCollisionInfo p;
    // The path runs straight through both targets, so the two false answers below come from the
    // kind of the query and not from the geometry.
    p.setupParticle(CVector(-4, 0, 0), CVector(8, 0, 0), CVector(0, 0, 0), 1.0f);
    EXPECT_FALSE(p.intersectSphere(CVector(0, 0, 0), 1.0f));
    EXPECT_FALSE(p.intersectCylinder(CVector(0, -2, 0), CVector(0, 2, 0), 1.0f));
}

// The moving sphere and the target have radii that add up to 2, so the reach is 2 around the path
// from 0 to 10. A centre at 11.5 is within it; 12.5, -2.5 and a sideways offset of 2.5 are not.
TEST(EntryPointTest, TrivialRejectSphereByKind) {
    CCollisionInfo q;
    // A moving sphere uses its whole displacement.
    q.setupMovingSphere(CVector(0, 0, 0), 1.0f, CVector(10, 0, 0));
    EXPECT_FALSE(q.trivialRejectSphere(CVector(11.5f, 0, 0), 1.0f));
    EXPECT_TRUE(q.trivialRejectSphere(CVector(12.5f, 0, 0), 1.0f));
    EXPECT_TRUE(q.trivialRejectSphere(CVector(-2.5f, 0, 0), 1.0f));
    EXPECT_TRUE(q.trivialRejectSphere(CVector(5, 2.5f, 0), 1.0f));
    // A ray's open part shrinks with the nearest time.
    q.setupRay(CVector(0, 0, 0), CVector(10, 0, 0));
    EXPECT_FALSE(q.trivialRejectSphere(CVector(8, 0, 0), 1.0f));
    // A nearest time of 0.5 cuts the ray off at x = 5. The sphere at 8 begins at x = 7 and drops
    // out, while the one at 5.5 begins at 4.5 and stays.
    q.updateIntersectT(0.5f);
    EXPECT_TRUE(q.trivialRejectSphere(CVector(8, 0, 0), 1.0f));
    EXPECT_FALSE(q.trivialRejectSphere(CVector(5.5f, 0, 0), 1.0f));
    // A box query by the squared distance to its query box.
    CVector c(0, 0, 0);
    float R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float sides[3] = {2, 2, 2};
    q.setupBoxODE(&c.x, R, sides);
    // The offset from the box's corner is (0.7, 0.7), whose squared length is 0.98. That lies
    // between 0.9² = 0.81 and 1, so the radius of 0.9 is refused even though it is larger than the
    // offset on either axis alone.
    CVector far = q.queryBox.max + CVector(0.7f, 0.7f, 0);
    EXPECT_TRUE(q.trivialRejectSphere(far, 0.9f));
    EXPECT_FALSE(q.trivialRejectSphere(far, 1.0f));
    // A hull query is always rejected.
    q.setPrimitiveType(eCollisionPrimitiveConvexHull);
    EXPECT_TRUE(q.trivialRejectSphere(CVector(0, 0, 0), 100.0f));
    // The kind was switched by hand with no hull set up behind it, so it is changed back before
    // the query goes out of scope.
    q.setPrimitiveType(eCollisionPrimitiveNone);
}

// The two flat paths put the margin above the box between 0.005 and 0.02. The arc has height 0.5 +
// 4t - 4t² and is over the box from t = 1/3 to 2/3, where it stays at about 1.39 or higher, so it
// is rejected although it starts and ends level with the box. The falling particle, at 3 - 4t²,
// reaches the top at about t = 0.71.
TEST(EntryPointTest, ParticleRejectsBoxesItsPathMisses) {
    struct Case {
        const char* name;
        CVector position, velocity, acceleration;
        float time;
        bool reject;
    } cases[] = {
        {"straight through", CVector(-1, 0.5f, 0.5f), CVector(3, 0, 0), CVector(0, 0, 0), 1.0f, false},
        {"grazing within the margin", CVector(-1, 1.005f, 0.5f), CVector(3, 0, 0), CVector(0, 0, 0), 1.0f, false},
        {"passing above the margin", CVector(-1, 1.02f, 0.5f), CVector(3, 0, 0), CVector(0, 0, 0), 1.0f, true},
        {"arcing over", CVector(-1, 0.5f, 0.5f), CVector(3, 4, 0), CVector(0, -8, 0), 1.0f, true},
        {"falling onto it", CVector(0.5f, 3, 0.5f), CVector(0, 0, 0), CVector(0, -8, 0), 1.0f, false},
    };
    for (const Case& c : cases) {
        CCollisionInfo q;
        q.setupParticle(c.position, c.velocity, c.acceleration, c.time);
        // The query box is the path's bounds; widen it so only the interval test decides.
        q.queryBox.expand(1.0f);
        EXPECT_EQ(q.trivialRejectBox(kUnitBox), c.reject) << c.name;
    }
    // The box would be entered only after the nearest time.
    CCollisionInfo q;
    q.setupParticle(CVector(-1, 0.5f, 0.5f), CVector(3, 0, 0), CVector(0, 0, 0), 1.0f);
    // The particle's x is -1 + 3t, so it enters the box at t = 1/3. With a nearest time of 0.2 the
    // search ends before that.
    q.updateIntersectT(0.2f);
    q.queryBox.expand(5.0f);
    EXPECT_TRUE(q.trivialRejectBox(kUnitBox));
}
