// Spline arithmetic: angle blending across ±π, Bezier lengths and the parameter for a length,
// the cubic segment's forms and the closest-parameter search.
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/spline.h"
#include "tests/engine/ground/math/math_test_util.h"

#include <gtest/gtest.h>

namespace {

CSpline weights(float c0, float c1, float c2, float c3) {
    CSpline s;
    s.mWeight[0] = c0, s.mWeight[1] = c1, s.mWeight[2] = c2, s.mWeight[3] = c3;
    return s;
}

TEST(SplineTest, AngleBlendAvoidsTheJumpAcrossPi) {
    EXPECT_EQ(weights(0, 1, 0, 0).angleRadians(5, 1.25f, -7, 9), 1.25f);
    EXPECT_NEAR(weights(0.5f, 0.5f, 0, 0).angleRadians(3.1f, -3.1f, 0, 0), -kPi, 1e-4f);
    // a2 is brought near a1, then a3 near the adjusted a2.
    EXPECT_NEAR(weights(0, 0, 1, 0).angleRadians(0, 3.0f, -3.0f, 0), kTwoPi - 3.0f, 1e-6f);
    EXPECT_NEAR(weights(0, 0, 0, 1).angleRadians(0, 3.0f, -3.0f, -2.9f), kTwoPi - 2.9f, 1e-6f);
    EXPECT_NEAR(weights(0.25f, 0.25f, 0.25f, 0.25f).angleRadians(0.1f, 0.2f, 0.3f, 0.4f), 0.25f, 1e-6f);
}

TEST(SplineTest, StraightBezierLength) {
    const CVector p0(0, 0, 0), p1(2, 0, 0), p2(7, 0, 0), p3(10, 0, 0);
    EXPECT_FLOAT_EQ(approxBezierLength(p0, p1, p2, p3, 0.001f), 10.0f);
    float u = -1;
    EXPECT_TRUE(approxBezierParamForLength(p0, CVector(10 / 3.0f, 0, 0), CVector(20 / 3.0f, 0, 0), p3, 5, &u, 0.001f));
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FALSE(approxBezierParamForLength(p0, p1, p2, p3, 20, &u, 0.001f));
    EXPECT_FLOAT_EQ(u, 10.0f);
    EXPECT_TRUE(approxBezierParamForLength(p0, p0, p0, p0, 0, &u, 0.001f)); // a point: parameter 0
    EXPECT_EQ(u, 0.0f);
}

TEST(SplineTest, CurvedBezierLengthConvergesAndTheParameterSearchAgrees) {
    // A quarter circle of radius 10 (Bezier constant 0.5523).
    const float k = 10 * 0.5522847f;
    const CVector p0(10, 0, 0), p1(10, 0, k), p2(k, 0, 10), p3(0, 0, 10);
    float len = approxBezierLength(p0, p1, p2, p3, 0.0001f);
    EXPECT_NEAR(len, 10 * kHalfPi, 0.01f);
    float u = -1;
    EXPECT_TRUE(approxBezierParamForLength(p0, p1, p2, p3, len / 2, &u, 0.0001f));
    EXPECT_NEAR(u, 0.5f, 0.002f); // symmetric curve
    EXPECT_FALSE(approxBezierParamForLength(p0, p1, p2, p3, len + 1, &u, 0.0001f));
    EXPECT_NEAR(u, len, 0.01f);
}

TEST(SplineTest, DegenerateTolerancesStillFinish) {
    // A tolerance of 0 or a NaN control point would otherwise halve without end.
    const CVector p0(0, 0, 0), p1(0, 5, 0), p2(5, 5, 0), p3(5, 0, 0);
    float len = approxBezierLength(p0, p1, p2, p3, 0.0f);
    EXPECT_NEAR(len, approxBezierLength(p0, p1, p2, p3, 0.0001f), 0.01f);
    EXPECT_TRUE(std::isnan(approxBezierLength(p0, CVector(NAN, 0, 0), p2, p3, 0.01f)));
    float u;
    EXPECT_TRUE(approxBezierParamForLength(p0, p1, p2, p3, len / 3, &u, -1.0f));
}

TEST(SplineTest, CubicSegmentForms) {
    CTestInputs in;
    for (int i = 0; i < 100; ++i) {
        CVector b[4] = {in.vector(10), in.vector(10), in.vector(10), in.vector(10)};
        C3DCubicSpline s;
        s.setupBezier(b[0], b[1], b[2], b[3]);
        EXPECT_TRUE(vectorNear(s.value(0), b[0], 1e-5f));
        EXPECT_TRUE(vectorNear(s.value(1), b[3], 1e-4f));
        // De Casteljau at one half.
        CVector mid = (b[0] + b[1] * 3 + b[2] * 3 + b[3]) * 0.125f;
        EXPECT_TRUE(vectorNear(s.value(0.5f), mid, 1e-4f));
        CVector e[4];
        s.extractBezier(&e[0], &e[1], &e[2], &e[3]);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(vectorNear(e[k], b[k], 1e-4f));
        EXPECT_NEAR(s.approxLength(0.001f), approxBezierLength(b[0], b[1], b[2], b[3], 0.001f), 1e-3f);

        // Hermite: end points and tangents.
        CVector p0 = in.vector(10), m0 = in.vector(10), m1 = in.vector(10), p1 = in.vector(10);
        s.setupHermite(p0, m0, m1, p1);
        EXPECT_TRUE(vectorNear(s.value(0), p0, 1e-5f));
        EXPECT_TRUE(vectorNear(s.value(1), p1, 1e-4f));
        EXPECT_TRUE(vectorNear(CVector(s.mCoef[2], s.mCoef[6], s.mCoef[10]), m0, 0));
    }
}

TEST(SplineTest, ClosestTimeOnSegment) {
    C3DCubicSpline s;
    const CVector b0(0, 0, 0), b1(0, 0, 10), b2(10, 0, 10), b3(10, 0, 0);
    s.setupBezier(b0, b1, b2, b3);

    float best = 0;
    EXPECT_EQ(s.findClosestTimeOnSegment(CVector(5, 0, 7.5f), best, b0, b1, b2, b3, 0, 1), -1.0f);

    CTestInputs in;
    for (int i = 0; i < 100; ++i) {
        float t = in.uniform(0, 1);
        CVector onCurve = s.value(t);
        best = 1e37f;
        float found = s.findClosestTimeOnSegment(onCurve + CVector(0, 0.5f, 0), best, b0, b1, b2, b3, 0, 1);
        ASSERT_GE(found, 0.0f);
        EXPECT_NEAR(found, t, 0.002f);
        EXPECT_NEAR(best, 0.25f, 0.001f);
        // A search that cannot beat the best so far reports nothing and leaves best alone.
        float before = best;
        EXPECT_EQ(s.findClosestTimeOnSegment(onCurve + CVector(0, 5, 0), best, b0, b1, b2, b3, 0, 1), -1.0f);
        EXPECT_EQ(best, before);
    }
    // A narrow interval is evaluated once, at its middle.
    best = 1e37f;
    EXPECT_EQ(s.findClosestTimeOnSegment(CVector(100, 0, 0), best, b0, b1, b2, b3, 0.3f, 0.30005f),
              (0.3f + 0.30005f) / 2);
}

} // namespace
