// Distance kernels: worked cases, degenerate inputs and random inputs against the
// double-precision references.
#include "engine/collision/collide_dist.h"
#include "tests/support/collision_shapes.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

const float kIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; // circle axis (0, 1, 0)

// Slack for squared distances: 2e-4 absolute when the reference is 0, growing in proportion beyond
// that, so ref = 99 allows 0.02. A purely relative bound would demand exact zeros from
// single-precision code.
double relTol(double ref) {
    return 2e-4 * (1.0 + ref);
}

} // namespace

// The segment is an origin plus a full-length direction, not two end points, and s is a fraction
// of that direction clamped to 0..1. For (2, 3, 0), s = 2 / 4 = 0.5 and the squared distance is 9;
// for (6, 0, 0), s stops at 1, leaving 2 squared = 4.
TEST(DistanceTest, SegmentPoint) {
    const float o[3] = {0, 0, 0}, d[3] = {4, 0, 0};
    struct Case {
        CVector p;
        float dist2, s;
    } cases[] = {{CVector(-1, 1, 0), 2, 0}, {CVector(2, 3, 0), 9, 0.5f}, {CVector(6, 0, 0), 4, 1}};
    for (const Case& c : cases) {
        float s = -1;
        EXPECT_FLOAT_EQ(dt2SGPT(o, d, &c.p.x, &s), c.dist2);
        EXPECT_FLOAT_EQ(s, c.s);
    }
}

TEST(DistanceTest, SegmentSegmentCrossingAndParallel) {
    const float p0[3] = {-1, 0, 0}, d0[3] = {2, 0, 0}, p1[3] = {0, 3, -1}, d1[3] = {0, 0, 2};
    float s, t;
    // Both midpoints are nearest, (0, 0, 0) and (0, 3, 0), hence 3 squared = 9.
    EXPECT_FLOAT_EQ(dt2SGSG(p0, d0, p1, d1, &s, &t), 9.0f);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    const float q1[3] = {0, 0, -1};
    EXPECT_EQ(dt2SGSG(p0, d0, q1, d1, &s, &t), 0.0f);

    // Collinear overlapping segments: the first candidate in order reaching 0 is kept.
    const float a0[3] = {0, 0, 0}, ad[3] = {4, 0, 0}, b0[3] = {1, 0, 0}, bd[3] = {2, 0, 0};
    // Every point from x = 1 to x = 3 is shared, so many s, t pairs are valid. The checks below
    // pin the one kept, and reordering the candidates in the kernel would change it.
    EXPECT_EQ(dt2SGSG(a0, ad, b0, bd, &s, &t), 0.0f);
    EXPECT_FLOAT_EQ(s, 0.25f); // P1 against the first line
    EXPECT_EQ(t, 0.0f);
    // Parallel and apart.
    const float c0[3] = {6, 2, 0};
    // The nearest pair is the end (4, 0, 0) and the start (6, 2, 0): 4 + 4 = 8.
    EXPECT_FLOAT_EQ(dt2SGSG(a0, ad, c0, bd, &s, &t), 8.0f);
    // Both parameter outputs are optional; null must leave the distance unchanged.
    EXPECT_EQ(dt2SGSG(a0, ad, c0, bd, nullptr, nullptr), 8.0f);
}

TEST(DistanceTest, PointTriangleDegenerateAndNearTheFirstVertex) {
    SCollisionTri tri = makeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0));
    // 7 is outside the 0..1 range of a real answer, so a parameter left unwritten shows up.
    float s = 7, t = 7;
    const float nearV0[3] = {0, 0.0001f, 0};
    EXPECT_FLOAT_EQ(dt2TRPT(tri, nearV0, &s, &t), 1e-8f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);
    const float above[3] = {1, 2, 1};
    // The foot of the point is (1, 0, 1), a quarter of the way along each edge leaving V0, and its
    // height of 2 gives 4.
    EXPECT_FLOAT_EQ(dt2TRPT(tri, above, &s, &t), 4.0f);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FLOAT_EQ(t, 0.25f);
    SCollisionTri sliver = makeTri(CVector(0, 0, 0), CVector(1, 0, 0), CVector(2, 0, 0));
    s = t = 7;
    // Collinear vertices give no plane, which is reported as -FLT_MAX with s and t untouched. A
    // caller looking for the smallest distance has to test for this value first, because it
    // compares below every real one.
    EXPECT_EQ(dt2TRPT(sliver, above, &s, &t), -FLT_MAX);
    EXPECT_EQ(s, 7.0f);
    EXPECT_EQ(t, 7.0f);
    const float o[3] = {0, 1, 0}, d[3] = {1, 0, 0};
    EXPECT_EQ(dt2TRSG(sliver, o, d, &s, &t, nullptr), -FLT_MAX);
}

TEST(DistanceTest, SegmentTrianglePiercingAndZeroLength) {
    SCollisionTri tri = makeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0));
    const float o[3] = {1, 2, 1}, d[3] = {0, -4, 0};
    float s, t, u;
    // The height falls from 2 to -2, so the segment meets the plane at u = 0.5, in the point (1,
    // 0, 1).
    EXPECT_EQ(dt2TRSG(tri, o, d, &s, &t, &u), 0.0f);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FLOAT_EQ(t, 0.25f);
    const float none[3] = {0, 0, 0};
    float s2, t2;
    // With a zero direction the segment kernel must agree exactly with the point kernel and report
    // u = 0.
    EXPECT_EQ(dt2TRSG(tri, o, none, &s, &t, &u), dt2TRPT(tri, o, &s2, &t2));
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(s, s2);
}

TEST(DistanceTest, CirclePointAndSegment) {
    const float c[3] = {0, 0, 0};
    float q[3] = {0, 0, 0};
    // From the centre every circle point is equally near, at radius squared = 4. No single nearest
    // point exists, so q is filled with FLT_MAX.
    EXPECT_FLOAT_EQ(dt2CIPT(c, kIdentityRows, 2, 0, 0, 0, q), 4.0f);
    EXPECT_EQ(q[0], FLT_MAX);
    EXPECT_EQ(q[1], FLT_MAX);
    EXPECT_EQ(q[2], FLT_MAX);
    // On the axis the distance is still defined, 2 squared + 3 squared = 13, and q may be null.
    EXPECT_FLOAT_EQ(dt2CIPT(c, kIdentityRows, 2, 0, 3, 0, nullptr), 13.0f);
    // The nearest circle point is (2, 0, 0): 3 squared + 1 squared = 10.
    EXPECT_FLOAT_EQ(dt2CIPT(c, kIdentityRows, 2, 5, 1, 0, q), 10.0f);
    EXPECT_FLOAT_EQ(q[0], 2.0f);

    // A segment through the ring's plane crossing the circle itself.
    const float o[3] = {2, -1, 0}, d[3] = {0, 2, 0};
    float u = -1;
    EXPECT_NEAR(dt2CISG(c, kIdentityRows, 2, o, d, q, &u), 0.0f, 1e-5f);
    EXPECT_NEAR(u, 0.5f, 1e-3f);
    // Lying on the axis the stationarity polynomial vanishes: no root, nothing written.
    const float onAxis[3] = {0, -1, 0};
    // Sentinels that reveal a write on the path without a root.
    q[0] = q[1] = q[2] = -3;
    u = -3;
    EXPECT_EQ(dt2CISG(c, kIdentityRows, 2, onAxis, d, q, &u), FLT_MAX);
    EXPECT_EQ(u, -3.0f);
    EXPECT_EQ(q[0], -3.0f);
    // Parallel to the axis, off it: the closest pass is where the segment crosses the plane.
    const float offAxis[3] = {3, -1, 0};
    // The crossing point is (3, 0, 0), 1 away from (2, 0, 0) on the circle.
    EXPECT_NEAR(dt2CISG(c, kIdentityRows, 2, offAxis, d, q, &u), 1.0f, 1e-4f);
    EXPECT_NEAR(u, 0.5f, 1e-3f);
    EXPECT_NEAR(q[0], 2.0f, 1e-5f);
}

// The fixed seed repeats the same generator sequence each run, so the index in a failure message
// identifies a reproducible case.
TEST(DistanceTest, RandomSegmentsAgainstTheReference) {
    std::mt19937 rng(2511);
    for (int i = 0; i < 2000; ++i) {
        CVector p0 = randomPoint(rng, 5), d0 = randomPoint(rng, 5), p1 = randomPoint(rng, 5), d1 = randomPoint(rng, 5);
        if (i % 10 == 0) {
            d1 = d0 * 0.5f; // parallel
        }
        float s, t;
        double ref = refSegSegDist2(p0, d0, p1, d1);
        float got = dt2SGSG(&p0.x, &d0.x, &p1.x, &d1.x, &s, &t);
        ASSERT_NEAR(got, ref, relTol(ref)) << i;
        ASSERT_GE(s, 0.0f);
        ASSERT_LE(s, 1.0f);
        ASSERT_GE(t, 0.0f);
        ASSERT_LE(t, 1.0f);
        // Parallel segments can have many nearest pairs, so s and t are not compared with
        // reference values. Instead the two points they name must lie at the returned distance.
        ASSERT_NEAR((p0 + d0 * s - p1 - d1 * t).lengthSq(), got, relTol(ref)) << i;
    }
}

TEST(DistanceTest, RandomPointsAndSegmentsAgainstTrianglesMatchTheReference) {
    std::mt19937 rng(2512);
    std::vector<SCollisionTri> soup = triangleSoup(2513, 200, 4.0f);
    for (const SCollisionTri& tri : soup) {
        for (int k = 0; k < 5; ++k) {
            CVector p = randomPoint(rng, 6), d = randomPoint(rng, 6);
            float s, t, u;
            double ref = refPointTriDist2(tri, p);
            float got = dt2TRPT(tri, &p.x, &s, &t);
            // A degenerate triangle in the soup would fail here, since -FLT_MAX is far from any
            // reference.
            ASSERT_NEAR(got, ref, relTol(ref));
            // s and t weight the edges from V0, so the point is on the triangle when both are at
            // least 0 and their sum is at most 1, give or take rounding.
            ASSERT_GE(s, -1e-6f);
            ASSERT_GE(t, -1e-6f);
            ASSERT_LE(s + t, 1.0f + 1e-5f);
            double refSeg = refSegTriDist2(tri, p, d);
            float gotSeg = dt2TRSG(tri, &p.x, &d.x, &s, &t, &u);
            ASSERT_NEAR(gotSeg, refSeg, relTol(refSeg)) << "segment";
            // Here s and t are those of the segment query, which has overwritten the point query's
            // values.
            CVector onTri = tri.V0 + (tri.V1 - tri.V0) * s + (tri.V2 - tri.V0) * t;
            ASSERT_NEAR((onTri - (p + d * u)).lengthSq(), gotSeg, relTol(refSeg));
        }
    }
}

TEST(DistanceTest, RandomSegmentsAgainstACircleMatchTheReference) {
    std::mt19937 rng(2514);
    int checked = 0, interior = 0, close = 0;
    for (int i = 0; i < 300; ++i) {
        CVector centre = randomPoint(rng, 3), p = randomPoint(rng, 5), d = randomPoint(rng, 5);
        float radius = 1.5f;
        float q[3], u;
        float got = dt2CISG(&centre.x, kIdentityRows, radius, &p.x, &d.x, q, &u);
        double ref = refSegCircleDist2(centre, CVector(0, 1, 0), radius, p, d);
        // This has to come before any use of u or q, which stay uninitialised when no root is
        // found.
        if (got == FLT_MAX) {
            continue; // no stationary point found
        }
        ++checked;
        // The answer is never below the true minimum, and it is the distance at u.
        EXPECT_GE(got, ref - relTol(ref)) << i;
        CVector x = p + d * u;
        EXPECT_NEAR(got, refPointCircleDist2(centre, CVector(0, 1, 0), radius, x), relTol(ref)) << i;
        // Where the minimum lies inside the segment it is a stationary point, and found.
        double ends = std::min(refPointCircleDist2(centre, CVector(0, 1, 0), radius, p),
                               refPointCircleDist2(centre, CVector(0, 1, 0), radius, p + d));
        // The single-precision quartic solver may place such a root roughly; most are close.
        if (ends > ref + 1e-3) {
            ++interior;
            close += std::fabs(got - ref) <= 5e-3 * (1.0 + ref);
        }
    }
    // Keeps the skip above from hollowing out the test: more than 250 of the 300 segments must
    // give an answer.
    EXPECT_GT(checked, 250);
    // At least 95 percent of interior minima must be close, rounded down by the integer division:
    // 30 interior cases need 28.
    EXPECT_GE(close, interior * 95 / 100) << close << " of " << interior;
}
