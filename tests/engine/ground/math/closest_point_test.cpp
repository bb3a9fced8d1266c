// Closest-point helpers: segment clipping to oriented boxes and point-to-ellipse distances,
// checked against worked cases and a double-precision reference.
#include "engine/ground/math/closest_point.h"
#include "engine/ground/math/vector.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Distance from (x, y) to the axis-aligned ellipse with semi-axes a, b, by dense sampling of
// the boundary and refinement, in double.
double refEllipseDist(double x, double y, double a, double b) {
    const double kPi = 3.14159265358979323846;
    double best = 1e300, bestT = 0;
    for (int i = 0; i < 4096; ++i) {
        double t = 2 * kPi * i / 4096;
        double d = std::hypot(x - a * std::cos(t), y - b * std::sin(t));
        if (d < best) {
            best = d;
            bestT = t;
        }
    }
    double step = 2 * kPi / 4096;
    for (int k = 0; k < 60; ++k) {
        for (double t : {bestT - step, bestT + step}) {
            double d = std::hypot(x - a * std::cos(t), y - b * std::sin(t));
            if (d < best) {
                best = d;
                bestT = t;
            }
        }
        step *= 0.5;
    }
    return best;
}

} // namespace

TEST(ClipSegToBoxTest, WorkedCases) {
    const CVector c(1, 2, 3);
    const CVector h(1, 2, 3);
    struct Case {
        const char* name;
        CVector p0, p1;
        bool kept;
        CVector q0, q1;
    } cases[] = {
        {"inside", CVector(1, 2, 3), CVector(1.5f, 3, 4), true, CVector(1, 2, 3), CVector(1.5f, 3, 4)},
        {"through along x", CVector(-3, 2, 3), CVector(5, 2, 3), true, CVector(0, 2, 3), CVector(2, 2, 3)},
        {"reversed", CVector(5, 2, 3), CVector(-3, 2, 3), true, CVector(2, 2, 3), CVector(0, 2, 3)},
        {"diagonal, cut by x then y", CVector(-1, 0, 3), CVector(3, 8, 3), true, CVector(0, 2, 3),
         CVector(0.5f, 3, 3) + CVector(0.5f, 1, 0)},
        {"beyond the z slab", CVector(1, 2, 7), CVector(1.5f, 3, 9), false, CVector(), CVector()},
        {"outside y on one side", CVector(-5, 5, 3), CVector(5, 4.5f, 3), false, CVector(), CVector()},
    };
    for (const Case& k : cases) {
        CVector p0 = k.p0, p1 = k.p1;
        ASSERT_EQ(clipSegToBox(p0, p1, c, kIdentity, h), k.kept) << k.name;
        if (k.kept) {
            EXPECT_NEAR((p0 - k.q0).length(), 0, 1e-5f) << k.name;
            EXPECT_NEAR((p1 - k.q1).length(), 0, 1e-5f) << k.name;
        } else {
            EXPECT_EQ(p0, k.p0) << k.name;
            EXPECT_EQ(p1, k.p1) << k.name;
        }
    }
}

TEST(ClipSegToBoxTest, RotatedBoxKeepsClippedEndsOnItsFaces) {
    // The box turned 90° about y: its axis 0 is world -z, axis 2 world +x.
    const float R[12] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0};
    const CVector c(0, 0, 0), h(1, 2, 3);
    CVector p0(-10, 0, 0), p1(10, 0, 0);
    ASSERT_TRUE(clipSegToBox(p0, p1, c, R, h));
    EXPECT_NEAR(p0.x, -3, 1e-6f);
    EXPECT_NEAR(p1.x, 3, 1e-6f);
    p0 = CVector(0, 0, -10);
    p1 = CVector(0, 0, 10);
    ASSERT_TRUE(clipSegToBox(p0, p1, c, R, h));
    EXPECT_NEAR(p0.z, -1, 1e-6f);
    EXPECT_NEAR(p1.z, 1, 1e-6f);
}

TEST(DistPtEllTest, CircleAndAxisCases) {
    SEllipse e = {{0, 0}, {1, 0}, {0, 1}, 2, 1};
    struct Case {
        const char* name;
        float x, y;
        float dist;
        float qx, qy, nx, ny;
    } cases[] = {
        {"outside on u", 3, 0, 1, 2, 0, 1, 0},
        {"outside on v", 0, 3, 2, 0, 1, 0, 1},
        {"inside on v", 0, 0.5f, -0.5f, 0, 1, 0, 1},
        {"on the boundary", 2, 0, 0, 2, 0, 1, 0},
    };
    // Points on an axis sit on the quartic's double root; only the inside/outside start is sure
    // to leave it.
    for (int mode : {0}) {
        for (const Case& k : cases) {
            float p[2] = {k.x, k.y}, q[2], n[2];
            float d = distPtEll(p, e, q, n, mode);
            EXPECT_NEAR(d, k.dist, 1e-4f) << k.name << " mode " << mode;
            EXPECT_NEAR(q[0], k.qx, 1e-4f) << k.name;
            EXPECT_NEAR(q[1], k.qy, 1e-4f) << k.name;
            EXPECT_NEAR(n[0], k.nx, 1e-4f) << k.name;
            EXPECT_NEAR(n[1], k.ny, 1e-4f) << k.name;
        }
    }
}

TEST(DistPtEllTest, RandomPointsOutsideMatchTheReference) {
    std::mt19937 rng(142);
    std::uniform_real_distribution<float> U(-1, 1), S(0.3f, 3);
    for (int i = 0; i < 300; ++i) {
        float a = S(rng), b = S(rng);
        float ang = U(rng) * 3.14159265f;
        SEllipse e = {{9, 9}, {std::cos(ang), std::sin(ang)}, {-std::sin(ang), std::cos(ang)}, a, b};
        // Local point well outside, then into the ellipse's frame of the plane.
        float lx = U(rng) * 3 * a, ly = U(rng) * 3 * b;
        if ((lx * lx) / (a * a) + (ly * ly) / (b * b) < 1.5f) {
            continue;
        }
        float p[2] = {lx * e.u[0] + ly * e.v[0], lx * e.u[1] + ly * e.v[1]};
        float q[2], n[2];
        float d = distPtEll(p, e, q, n, 0);
        double ref = refEllipseDist(lx, ly, a, b);
        EXPECT_NEAR(d, ref, 1e-3 * (1 + ref)) << i;
        // The normal is unit and points from the nearest point toward p.
        EXPECT_NEAR(std::hypot(n[0], n[1]), 1.0, 1e-5) << i;
        EXPECT_GT(n[0] * (p[0] - q[0]) + n[1] * (p[1] - q[1]), 0.0f) << i;
    }
}

// The second start may settle on another stationary point than the nearest: what holds is a
// boundary point whose normal runs through p, at the distance returned.
TEST(DistPtEllTest, InflectionStartFindsAStationaryPointForInsidePoints) {
    std::mt19937 rng(143);
    std::uniform_real_distribution<float> U(-1, 1), S(0.3f, 3);
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
        float a = S(rng), b = S(rng);
        SEllipse e = {{0, 0}, {1, 0}, {0, 1}, a, b};
        float lx = U(rng) * a, ly = U(rng) * b;
        float inside = (lx * lx) / (a * a) + (ly * ly) / (b * b);
        // Clear of the boundary and of the axes, where the nearest point is not unique.
        if (inside > 0.8f || std::fabs(lx) < 0.05f * a || std::fabs(ly) < 0.05f * b) {
            continue;
        }
        float p[2] = {lx, ly}, q[2], n[2];
        float d = distPtEll(p, e, q, n, 1);
        if (d == 0.0f) {
            continue; // no convergence: the contract then answers with p itself
        }
        ++checked;
        EXPECT_NEAR(-d, std::hypot(p[0] - q[0], p[1] - q[1]), 1e-4) << i;
        EXPECT_NEAR((q[0] * q[0]) / (a * a) + (q[1] * q[1]) / (b * b), 1.0, 1e-3) << i;
        double gx = q[0] / (a * a), gy = q[1] / (b * b), g = std::hypot(gx, gy);
        EXPECT_NEAR(n[0], gx / g, 1e-3) << i;
        EXPECT_NEAR(n[1], gy / g, 1e-3) << i;
        // p lies on the normal line through q, inside.
        EXPECT_NEAR(n[0] * (p[1] - q[1]) - n[1] * (p[0] - q[0]), 0.0, 1e-3) << i;
    }
    EXPECT_GT(checked, 50);
}
