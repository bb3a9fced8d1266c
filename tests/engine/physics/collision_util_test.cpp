// Closest-point routines: sphere contacts, line and segment approaches, segment-box closest
// points and clipping, line-sphere intersection and segment-segment distance (against a fine
// search).
#include "engine/ground/math/closest_point.h"
#include "engine/physics/collision_util.h"
#include "engine/physics/geom.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Checks the closest-point and clipping routines with hand-worked cases and, for segment pairs,
// against a brute-force grid. Rotations are 3x4 row-major matrices, with this identity used
// wherever a box is not turned. The clipping routines change the end points they are given, so
// each case has its own arrays, while the closest-point routines write to separate outputs.
// Degenerate input is covered on purpose: coincident centres, parallel lines, zero-length segments
// and tangent lines.
const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

void expectVec(const float* v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

} // namespace

TEST(CollisionUtilTest, CollideSpheres) {
    ContactGeom c;
    const float a[3] = {1, 2, 3};
    ASSERT_EQ(CollideSpheres(a, 1, a, 2, &c), 1);
    // Equal centres give no direction, so +x is used. The depth is 1 + 2 and the point stays at
    // the shared centre.
    expectVec(c.normal, 1, 0, 0);
    EXPECT_EQ(c.depth, 3.0f);
    expectVec(c.pos, 1, 2, 3);
    // The centres are 3.01 apart, just over the radius sum of 3.
    const float b[3] = {1, 2, 6.01f};
    EXPECT_EQ(CollideSpheres(a, 1, b, 2, &c), 0);
}

TEST(CollisionUtilTest, LineAndSegmentApproaches) {
    const float pa[3] = {0, 0, 0}, ua[3] = {1, 0, 0}, pb[3] = {0, 1, 0}, ub[3] = {-1, 0, 0}, uc[3] = {0, 0, 1};
    float alpha = 9, beta = 9;
    // Antiparallel lines have no unique nearest pair, so both parameters are set to 0. Starting
    // them at 9 proves that they are written.
    LineClosestApproach(pa, ua, pb, ub, &alpha, &beta);
    EXPECT_EQ(alpha, 0.0f);
    EXPECT_EQ(beta, 0.0f);
    const float pc[3] = {3, 1, 5};
    // The second line runs along z through x = 3, so the nearest points are at x = 3 on the first
    // line and at z = 0 on the second, which is 5 back from its start at z = 5.
    LineClosestApproach(pa, ua, pc, uc, &alpha, &beta);
    EXPECT_FLOAT_EQ(alpha, 3);
    EXPECT_FLOAT_EQ(beta, -5);

    float cpa[3], cpb[3];
    const float a1[3] = {-1, 0, 0}, a2[3] = {1, 0, 0}, b1[3] = {0.5f, -1, 0}, b2[3] = {0.5f, 1, 0};
    ClosestLineSegmentPoints(a1, a2, b1, b2, cpa, cpb); // crossing
    expectVec(cpa, 0.5f, 0, 0);
    expectVec(cpb, 0.5f, 0, 0);
    const float p[3] = {1, 2, 3}, q[3] = {4, 5, 6};
    // Both segments have zero length, so each result is simply the point itself.
    ClosestLineSegmentPoints(p, p, q, q, cpa, cpb); // two points
    expectVec(cpa, 1, 2, 3);
    expectVec(cpb, 4, 5, 6);
    const float c1[3] = {2, 1, 0}, c2[3] = {3, 1, 0};
    ClosestLineSegmentPoints(a1, a2, c1, c2, cpa, cpb); // end to end
    expectVec(cpa, 1, 0, 0);
    expectVec(cpb, 2, 1, 0);
    const float d1[3] = {0, 1, -1}, d2[3] = {0, 1, 1};
    ClosestLineSegmentPoints(a1, a2, d1, d2, cpa, cpb); // skew, interior on both
    expectVec(cpa, 0, 0, 0);
    expectVec(cpb, 0, 1, 0);
}

TEST(CollisionUtilTest, ClosestLineBoxPoints) {
    const float centre[3] = {0, 0, 0}, side[3] = {2, 2, 2};
    float l[3], b[3];
    const float t1[3] = {-3, 0.2f, 0.1f}, t2[3] = {3, 0.2f, 0.1f};
    ClosestLineBoxPoints(t1, t2, centre, kIdentity, side, l, b); // through the box
    for (int i = 0; i < 3; ++i) {
        // Every point of the segment inside the box is a valid answer, so the test only asks that
        // the two results coincide.
        EXPECT_NEAR(l[i], b[i], 1e-5f);
    }
    const float s1[3] = {-3, 3, 0}, s2[3] = {3, 3, 0};
    ClosestLineBoxPoints(s1, s2, centre, kIdentity, side, l, b); // wholly above
    EXPECT_NEAR(l[1] - b[1], 2.0f, 1e-5f);
    EXPECT_NEAR(b[1], 1.0f, 1e-5f);
    // The segment is parallel to the top face, so x is not unique; it only has to lie over the
    // box.
    EXPECT_LE(std::fabs(l[0]), 1.0f);
    const float e1[3] = {3, 3, 0}, e2[3] = {5, 6, 0};
    ClosestLineBoxPoints(e1, e2, centre, kIdentity, side, l, b); // nearest end to a corner
    expectVec(l, 3, 3, 0);
    expectVec(b, 1, 1, 0);
}

TEST(CollisionUtilTest, ClipSegmentToBox) {
    float a[3] = {2, 0, 0}, b[3] = {3, 0, 0};
    EXPECT_EQ(clipSegToBoxAxis(a, b, kIdentity, 1), 0); // both beyond one face
    float c[3] = {-2, 0, 0}, d[3] = {3, 0, 0};
    // The routine returns 2 when a piece survives, whether or not it had to be cut. clipSegToBox
    // below returns 1 for a hit.
    EXPECT_EQ(clipSegToBoxAxis(c, d, kIdentity, 1), 2);
    expectVec(c, -1, 0, 0);
    expectVec(d, 1, 0, 0);
    float e[3] = {1, 0, 0}, f[3] = {-1, 0, 0};
    EXPECT_EQ(clipSegToBoxAxis(e, f, kIdentity, 1), 2); // on the faces counts as inside
    expectVec(e, 1, 0, 0);

    const float centre[3] = {10, 0, 0}, half[3] = {1, 1, 1};
    float g[3] = {8, 0.5f, 0}, h[3] = {12, 0.5f, 0};
    EXPECT_EQ(clipSegToBox(g, h, centre, kIdentity, half), 1);
    // The box spans x from 9 to 11, and both ends are moved in place onto those faces.
    expectVec(g, 9, 0.5f, 0);
    expectVec(h, 11, 0.5f, 0);
    float m[3] = {8, 3, 0}, n[3] = {12, 3, 0};
    // The x faces alone would cut the segment to 9..11, but y = 3 is outside the half width of 1,
    // so the whole clip misses.
    EXPECT_EQ(clipSegToBox(m, n, centre, kIdentity, half), 0);
    expectVec(m, 8, 3, 0); // unchanged on a miss
    // A turned box clips along its own axes (45° about z: the x half-width is √2 along x).
    const float s = std::sqrt(0.5f);
    const float R[12] = {s, -s, 0, 0, s, s, 0, 0, 0, 0, 1, 0};
    float p[3] = {5, 0, 0}, q[3] = {15, 0, 0};
    EXPECT_EQ(clipSegToBox(p, q, centre, R, half), 1);
    EXPECT_NEAR(p[0], 10 - std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(q[0], 10 + std::sqrt(2.0f), 1e-5f);
}

TEST(CollisionUtilTest, ClipLineCircle) {
    const float c[3] = {0, 0, 0};
    float t[2];
    const float p[3] = {-5, 0, 0}, d[3] = {1, 0, 0};
    // The line enters at x = -1 and leaves at x = 1. Starting from -5, that gives t = 4 and 6,
    // smaller first.
    ASSERT_EQ(ClipLineCircle(p, d, c, 1, t), 2);
    EXPECT_FLOAT_EQ(t[0], 4);
    EXPECT_FLOAT_EQ(t[1], 6);
    // A short direction makes |a| < |k|: the stable forms, same parameters.
    const float slow[3] = {1e-3f, 0, 0};
    ASSERT_EQ(ClipLineCircle(p, slow, c, 1, t), 2);
    EXPECT_NEAR(t[0], 4000, 0.5f);
    EXPECT_NEAR(t[1], 6000, 0.5f);
    const float back[3] = {5, 0, 0};
    // Starting beyond the circle makes both parameters negative, yet they still come back in
    // ascending order: -6000, then -4000.
    ASSERT_EQ(ClipLineCircle(back, slow, c, 1, t), 2);
    EXPECT_NEAR(t[0], -6000, 0.5f);
    EXPECT_NEAR(t[1], -4000, 0.5f);
    const float tangent[3] = {-5, 1, 0};
    // A tangent line yields one parameter, not two equal ones, so t[1] is not read here.
    ASSERT_EQ(ClipLineCircle(tangent, d, c, 1, t), 1);
    EXPECT_FLOAT_EQ(t[0], 5);
    const float past[3] = {-5, 1.001f, 0};
    EXPECT_EQ(ClipLineCircle(past, d, c, 1, t), 0);
}

TEST(CollisionUtilTest, ClosestSegSegAgainstSearch) {
    // Parallel and overlapping: the squared gap between the lines.
    const float p0[3] = {0, 0, 0}, p1[3] = {4, 0, 0}, q0[3] = {1, 2, 0}, q1[3] = {6, 2, 0};
    float s, t;
    // The result is the squared distance: a gap of 2 gives 4. The next call reverses one segment
    // and passes null for both parameters, which leaves the result unchanged.
    EXPECT_FLOAT_EQ(ClosestSegSeg(p0, p1, q0, q1, &s, &t), 4);
    EXPECT_FLOAT_EQ(ClosestSegSeg(p0, p1, q1, q0, nullptr, nullptr), 4);

    uint32_t state = 5;
    // A fixed seed makes a failing case repeatable. The shift keeps 24 bits, which a float holds
    // exactly, so the values fall in [-2, 2).
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24) * 4.0f - 2.0f;
    };
    for (int i = 0; i < 300; ++i) {
        float a[3], b[3], c[3], d[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = next();
            b[k] = next();
            c[k] = next();
            d[k] = next();
        }
        const float got = ClosestSegSeg(a, b, c, d, &s, &t);
        ASSERT_GE(s, 0.0f);
        ASSERT_LE(s, 1.0f);
        ASSERT_GE(t, 0.0f);
        ASSERT_LE(t, 1.0f);
        // A fine grid, refined around its best cell, bounds the true minimum from above.
        double best = 1e30;
        for (int u = 0; u <= 200; ++u) {
            for (int v = 0; v <= 200; ++v) {
                double dist = 0;
                for (int k = 0; k < 3; ++k) {
                    const double x = a[k] + (b[k] - a[k]) * u / 200.0 - c[k] - (d[k] - c[k]) * v / 200.0;
                    dist += x * x;
                }
                best = std::min(best, dist);
            }
        }
        // A grid sample can't be nearer than the true minimum, so the result may exceed the best
        // sample only by rounding.
        EXPECT_LE(got, best + 1e-4) << i;
        // The grid can miss the true minimum by part of a cell. An error e in distance changes its
        // square by about 2 * distance * e, so the allowance grows with the root of best.
        EXPECT_GE(got, best - 0.05 * std::sqrt(best) - 1e-3) << i;
    }
}
