// Ray, particle and tube kernels, with random rays and moving shapes checked against
// double-precision references.
#include "engine/collision/collide_main.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// An up-facing triangle over x, z in [0, 4] at height 0.
SCollisionTri floorTri() {
    // The order of the corners sets the facing: (0, 0, 4) x (4, 0, 0) = (0, 16, 0), so the normal
    // is +y. Swapping two corners would turn the face down, and the hits expected below would
    // become misses.
    return makeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0));
}

SCollisionTube tubeBetween(const CVector& a, const CVector& b, float radius) {
    SCollisionTube t;
    t.setup(&a.x, &b.x, radius);
    return t;
}

} // namespace

TEST(RayKernelTest, RayAgainstOneSidedTriangle) {
    SCollisionTri tri = floorTri();
    struct Case {
        const char* name;
        CVector start, end;
        bool hit;
        float t;
    } cases[] = {
        {"down onto it", CVector(1, 2, 1), CVector(1, -2, 1), true, 0.5f},
        {"from the plane", CVector(1, 0, 1), CVector(1, -2, 1), true, 0.0f},
        {"from behind", CVector(1, -1, 1), CVector(1, 1, 1), false, 0},
        {"parallel", CVector(1, 1, 1), CVector(3, 1, 1), false, 0},
        {"along the normal", CVector(1, 1, 1), CVector(1, 3, 1), false, 0},
        {"beside it", CVector(3, 2, 3), CVector(3, -2, 3), false, 0},
        {"too short", CVector(1, 2, 1), CVector(1, 0.5f, 1), false, 0},
    };
    for (const Case& c : cases) {
        // Each case needs a query of its own: an accepted hit stays in nearestT, and a later
        // triangle at the same time is refused, as the next test shows.
        CCollisionInfo q;
        q.setupRay(c.start, c.end);
        EXPECT_EQ(q.rayIntersectTriangle(q.ray, tri), c.hit) << c.name;
        if (c.hit) {
            // Times are fractions of the segment. Going from y = 2 to y = -2 meets the plane after
            // 2 of 4 units, and 0.5 and 0 are exact as floats, so no tolerance is needed.
            EXPECT_EQ(q.nearestT, c.t) << c.name;
            EXPECT_EQ(q.getResult()->normal, CVector(0, 1, 0));
            EXPECT_TRUE(vectorNear(q.getResult()->point, c.start + (c.end - c.start) * c.t, 1e-5f));
            EXPECT_EQ(q.getResult()->triCopy.V1, tri.V1);
        }
    }
}

TEST(RayKernelTest, SecondTriangleAtTheSameTimeIsRejected) {
    SCollisionTri a = floorTri(), b = floorTri();
    CCollisionInfo q;
    q.setupRay(CVector(1, 2, 1), CVector(1, -2, 1));
    EXPECT_TRUE(q.rayIntersectTriangle(q.ray, a));
    // The corners are the same, so the time is again 0.5. A tie does not replace the stored hit,
    // and the result stays with the triangle tested first.
    EXPECT_FALSE(q.rayIntersectTriangle(q.ray, b));
    EXPECT_EQ(q.getResult()->sourceTri, &a);
}

TEST(RayKernelTest, RandomRaysMatchTheReference) {
    std::mt19937 rng(2501);
    std::vector<SCollisionTri> soup = triangleSoup(77, 200, 5.0f);
    int hits = 0;
    for (const SCollisionTri& tri : soup) {
        for (int k = 0; k < 10; ++k) {
            CVector start = randomPoint(rng, 8), end = randomPoint(rng, 8);
            CCollisionInfo q;
            q.setupRay(start, end);
            bool hit = q.rayIntersectTriangle(q.ray, tri);
            std::optional<double> ref = refRayTriangle(start, end - start, tri);
            // Near the triangle's border single precision may decide either way.
            CVector P = ref ? start + (end - start) * float(*ref) : start;
            bool marginal = false;
            for (int e = 0; e < 3 && ref; ++e) {
                const CVector& a = tri.vertex(e);
                CVector along = tri.vertex((e + 1) % 3) - a;
                // The zero direction turns the first segment into the point P. The distance is
                // squared, so 1e-8 means within 1e-4 of an edge.
                marginal = marginal || refSegSegDist2(P, CVector(0, 0, 0), a, along) < 1e-8;
            }
            if (!ref) {
                // Inside by a hair that double rules out: accept only within rounding.
                if (hit) {
                    EXPECT_LT(refSegTriDist2(tri, start, end - start), 1e-7);
                }
                continue;
            }
            if (marginal) {
                continue;
            }
            if (*ref <= 1.0) {
                hits += hit;
                // A miss is accepted only when the reference time is within 1e-5 of 1, where float
                // rounding can push the hit past the end of the segment.
                ASSERT_TRUE(hit || std::fabs(*ref - 1.0) < 1e-5) << "ref t " << *ref;
                if (hit) {
                    EXPECT_NEAR(q.nearestT, *ref, 1e-4);
                }
            }
        }
    }
    EXPECT_GT(hits, 50);
}

TEST(ParticleKernelTest, DroppedParticleMeetsTheFloorUnderItsStart) {
    SCollisionTri floor = makeTri(CVector(-10, 0, -10), CVector(-10, 0, 10), CVector(10, 0, -10));
    CCollisionInfo q;
    // The height is 16 - 16 t^2, so the floor is met at t = 1. With a span of 2 the expected time
    // is still 1, not 0.5: particle times are in the units of the span, unlike the fractions a ray
    // gives.
    q.setupParticle(CVector(-1, 16, -1), CVector(0, 0, 0), CVector(0, -32, 0), 2.0f);
    EXPECT_TRUE(q.particleIntersectTriangle(q.particle, floor));
    EXPECT_FLOAT_EQ(q.nearestT, 1.0f);
    EXPECT_TRUE(vectorNear(q.getResult()->point, CVector(-1, 0, -1), 1e-5f));

    CCollisionInfo shortSpan;
    shortSpan.setupParticle(CVector(-1, 16, -1), CVector(0, 0, 0), CVector(0, -32, 0), 0.5f);
    EXPECT_FALSE(shortSpan.particleIntersectTriangle(shortSpan.particle, floor));

    CCollisionInfo level;
    level.setupParticle(CVector(1, 1, 1), CVector(5, 0, 0), CVector(0, 0, 0), 2.0f);
    EXPECT_FALSE(level.particleIntersectTriangle(level.particle, floor));

    // Thrown up first: it comes down through the floor at t = 2.
    CCollisionInfo arc;
    // The height 32 t - 16 t^2 is zero at t = 0 and t = 2. At 0 the particle leaves along the
    // normal, so the one-sided floor has to pass over that root and take the later one. The point
    // x = z = 0 lies on the slanted edge x + z = 0, so the border must count as inside.
    arc.setupParticle(CVector(0, 0.0f, 0), CVector(0, 32, 0), CVector(0, -32, 0), 3.0f);
    EXPECT_TRUE(arc.particleIntersectTriangle(arc.particle, floor));
    EXPECT_FLOAT_EQ(arc.nearestT, 2.0f);
}

TEST(TubeKernelTest, ContactTubeLnRootsAndGrazing) {
    SCollisionTube tube = tubeBetween(CVector(0, 0, 0), CVector(0, 4, 0), 1.0f);
    float tIn, tOut;
    CVector o(-3, 1, 0), d(1, 0, 0);
    ASSERT_TRUE(contactTubeLn(tube, 0.0f, &o.x, &d.x, tIn, tOut));
    EXPECT_FLOAT_EQ(tIn, 2.0f);
    EXPECT_FLOAT_EQ(tOut, 4.0f);
    CVector graze(-3, 1, 1);
    ASSERT_TRUE(contactTubeLn(tube, 0.0f, &graze.x, &d.x, tIn, tOut));
    EXPECT_FLOAT_EQ(tIn, 3.0f);
    // At z = 1 the line only touches the wall, so there is a single root. -FLT_MAX marks the
    // missing exit and must not be used as a time.
    EXPECT_EQ(tOut, -FLT_MAX);
    CVector along(0, 1, 0);
    EXPECT_FALSE(contactTubeLn(tube, 0.0f, &o.x, &along.x, tIn, tOut));
    // The second argument widens the radius. A negative one is refused, though a radius of 0.9
    // would still be crossed here. With 1.0 the radius becomes 2, and the entry moves from t = 2
    // to t = 1.
    EXPECT_FALSE(contactTubeLn(tube, -0.1f, &o.x, &d.x, tIn, tOut));
    ASSERT_TRUE(contactTubeLn(tube, 1.0f, &o.x, &d.x, tIn, tOut));
    EXPECT_FLOAT_EQ(tIn, 1.0f);
}

TEST(TubeKernelTest, RayAgainstTubeWall) {
    SCollisionTube tube = tubeBetween(CVector(0, 0, 0), CVector(0, 4, 0), 1.0f);
    struct Case {
        const char* name;
        CVector start, end;
        bool hit;
    } cases[] = {
        {"across", CVector(-3, 1, 0), CVector(3, 1, 0), true},
        {"from inside", CVector(0, 1, 0), CVector(3, 1, 0), false},
        {"beyond the end", CVector(-3, 5, 0), CVector(3, 5, 0), false},
        {"short of it", CVector(-3, 1, 0), CVector(-2, 1, 0), false},
    };
    for (const Case& c : cases) {
        CCollisionInfo q;
        q.setupRay(c.start, c.end);
        // Only an entry through the wall counts. From the axis the ray can only leave, and at y =
        // 5 it passes beyond the tube's end at y = 4.
        EXPECT_EQ(q.rayIntersectTube(q.ray, tube), c.hit) << c.name;
        if (c.hit) {
            EXPECT_FLOAT_EQ(q.nearestT, 1.0f / 3.0f);
            EXPECT_TRUE(vectorNear(q.getResult()->normal, CVector(-1, 0, 0), 1e-5f));
            // The depth is the length of ray left after the hit: 6 units, met at 1/3, leaves 4.
            EXPECT_FLOAT_EQ(q.getResult()->depth, 6.0f * (2.0f / 3.0f));
            EXPECT_EQ(q.getResult()->secondTime, FLT_MAX);
        }
    }
}

TEST(TubeKernelTest, CapsuleMovingAtASphereStopsAtTheSumOfRadii) {
    CCollisionInfo q;
    q.setupCapsule(CVector(0, 0, 0), CVector(0, 4, 0), 0.5f, CVector(10, 0, 0));
    SBaseSphere ball{CVector(6, 2, 0), 1.0f};
    ASSERT_TRUE(q.tubeSweepSphere(q.capsule, ball));
    // They touch when the axis is 0.5 + 1 = 1.5 from the ball's centre, at x = 4.5 of a motion of
    // 10. The point lies on the ball's near side, x = 5, and the normal points back at the
    // capsule.
    EXPECT_FLOAT_EQ(q.nearestT, 0.45f);
    EXPECT_TRUE(vectorNear(q.getResult()->normal, CVector(-1, 0, 0), 1e-5f));
    EXPECT_TRUE(vectorNear(q.getResult()->point, CVector(5, 2, 0), 1e-5f));
    EXPECT_NEAR(q.getResult()->depth, 10 * 0.55f, 1e-5f);
    // Moving away: nothing.
    CCollisionInfo away;
    away.setupCapsule(CVector(0, 0, 0), CVector(0, 4, 0), 0.5f, CVector(-10, 0, 0));
    EXPECT_FALSE(away.tubeSweepSphere(away.capsule, ball));
}

TEST(TubeKernelTest, MovingTubeAgainstStillSegment) {
    // A vertical capsule axis moving along +x against a segment along z.
    CCollisionInfo q;
    q.setupCapsule(CVector(0, -2, 0), CVector(0, 2, 0), 0.25f, CVector(4, 0, 0));
    ASSERT_TRUE(q.tubeSweepTube(q.capsule, CVector(2, 0, 3), CVector(2, 0, -3), 0.25f));
    // The radii add up to 0.5, so the axis stops at x = 1.5 of 4. The point is on the still tube's
    // surface, at 2 - 0.25.
    EXPECT_FLOAT_EQ(q.nearestT, 0.375f);
    EXPECT_TRUE(vectorNear(q.getResult()->normal, CVector(-1, 0, 0), 1e-5f));
    EXPECT_TRUE(vectorNear(q.getResult()->point, CVector(1.75f, 0, 0), 1e-5f));
    // They would meet beyond the end of the still segment.
    CCollisionInfo past;
    past.setupCapsule(CVector(0, -2, 0), CVector(0, 2, 0), 0.25f, CVector(4, 0, 0));
    // The two lines come closest at z = 0, while the still segment covers only z = 3 to z = 1.
    EXPECT_FALSE(past.tubeSweepTube(past.capsule, CVector(2, 0, 3), CVector(2, 0, 1), 0.25f));
    // Parallel axes never meet here.
    EXPECT_FALSE(past.tubeSweepTube(past.capsule, CVector(2, 3, 0), CVector(2, -3, 0), 0.25f));
}

TEST(TubeKernelTest, RandomMovingTubesAgainstSpheresMatchTheReference) {
    std::mt19937 rng(2502);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        CVector a = randomPoint(rng, 4), b = a + randomUnit(rng) * 3.0f;
        CVector d = randomPoint(rng, 8);
        CVector p = randomPoint(rng, 5);
        float ra = 0.3f, R = 0.6f;
        CCollisionInfo q;
        q.setupCapsule(a, b, ra, d);
        bool hit = q.tubeSweepSphere(q.capsule, SBaseSphere{p, R});
        // Seen from the tube the sphere moves by -d toward the wall.
        std::optional<double> ref = refMovingSphereTubeWall(p, R, -d, a, b - a, ra);
        // The two extra radii bracket the answer: a reported hit must exist for a sphere 1e-3
        // larger, and a miss is a failure only if a sphere 1e-3 smaller would touch too. In
        // between, rounding may decide either way.
        std::optional<double> looser = refMovingSphereTubeWall(p, R + 1e-3, -d, a, b - a, ra);
        std::optional<double> tighter = refMovingSphereTubeWall(p, R - 1e-3, -d, a, b - a, ra);
        if (hit && q.nearestT <= 0.0f) {
            continue; // touching within the inch the sweep may start behind
        }
        if (hit) {
            ASSERT_TRUE(looser.has_value()) << i;
            EXPECT_NEAR(q.nearestT, *looser, 2e-3) << i;
            ++hits;
        } else if (tighter && ref && *ref > 1e-3 && *ref < 0.999) {
            ADD_FAILURE() << "missed a wall contact at " << *ref << " in case " << i;
        }
    }
    EXPECT_GT(hits, 20);
}
