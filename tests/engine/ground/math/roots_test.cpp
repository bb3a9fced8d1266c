// Polynomial roots: each degree's cases and the drop to a lower degree.
#include "engine/ground/math/roots.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<float> sorted(const float* roots, int n) {
    std::vector<float> v(roots, roots + n);
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(RootsTest, Quadratic) {
    float r[2];
    int n = -1;
    EXPECT_FALSE(CalcRootA(r, n, 1, 0, 0, 1e-6f));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(CalcRootA(r, n, 1, -2, 1, 1e-6f));
    ASSERT_EQ(n, 1);
    EXPECT_FLOAT_EQ(r[0], 1);
    EXPECT_FALSE(CalcRootA(r, n, 1, 0, 1, 1e-6f));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(CalcRootA(r, n, -6, 1, 1, 1e-6f));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(sorted(r, 2), (std::vector<float>{-3, 2}));
    EXPECT_TRUE(CalcRootA(r, n, 4, 2, 0, 1e-6f)); // linear
    ASSERT_EQ(n, 1);
    EXPECT_FLOAT_EQ(r[0], -2);
}

TEST(RootsTest, CubicAndQuartic) {
    float r[4];
    int n;
    // (x - 1)(x - 2)(x - 3)
    ASSERT_TRUE(CalcRootA(r, n, -6, 11, -6, 1, 1e-6f));
    ASSERT_EQ(n, 3);
    std::vector<float> c = sorted(r, 3);
    EXPECT_NEAR(c[0], 1, 1e-4f);
    EXPECT_NEAR(c[1], 2, 1e-4f);
    EXPECT_NEAR(c[2], 3, 1e-4f);
    // x³ - 8: one real root.
    ASSERT_TRUE(CalcRootA(r, n, -8, 0, 0, 1, 1e-6f));
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(r[0], 2, 1e-5f);
    // (x² - 1)(x² - 4)
    ASSERT_TRUE(CalcRootA(r, n, 4, 0, -5, 0, 1, 1e-6f));
    ASSERT_EQ(n, 4);
    std::vector<float> q = sorted(r, 4);
    const float expect[4] = {-2, -1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q[i], expect[i], 1e-4f);
    }
    // x⁴ + 1: none.
    EXPECT_FALSE(CalcRootA(r, n, 1, 0, 0, 0, 1, 1e-6f));
    EXPECT_EQ(n, 0);
    // A leading coefficient within the tolerance drops to the cubic.
    ASSERT_TRUE(CalcRootA(r, n, -6, 11, -6, 1, 1e-7f, 1e-5f));
    EXPECT_EQ(n, 3);
}

TEST(RootsTest, QuarticRootsSolveThePolynomial) {
    // Random products of four linear factors.
    unsigned seed = 7;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) % 2000) / 500.0f - 2.0f;
    };
    for (int i = 0; i < 200; ++i) {
        float a = next(), b = next(), c = next(), d = next();
        // (x-a)(x-b)(x-c)(x-d)
        float e1 = a + b + c + d;
        float e2 = a * b + a * c + a * d + b * c + b * d + c * d;
        float e3 = a * b * c + a * b * d + a * c * d + b * c * d;
        float e4 = a * b * c * d;
        float r[4];
        int n;
        if (!CalcRootA(r, n, e4, -e3, e2, -e1, 1, 1e-6f)) {
            continue; // close roots may be lost to rounding
        }
        // Near-double roots are ill-conditioned in single precision, so the check is the
        // residual against the size of the terms rather than the distance to a factor.
        for (int k = 0; k < n; ++k) {
            double x = r[k];
            double p = (((x - a) * (x - b)) * (x - c)) * (x - d);
            double scale = 1.0 + std::fabs(e4) + std::fabs(e3 * x) + std::fabs(e2 * x * x) + std::fabs(e1 * x * x * x) +
                           x * x * x * x;
            EXPECT_LT(std::fabs(p), 1e-2 * scale) << i << " root " << x;
        }
    }
}

namespace {

// Real roots of a monic polynomial with the given real roots, as computed in double.
void expectRootsNear(const float* got, int n, const double* want, int m, double tol) {
    ASSERT_EQ(n, m);
    std::vector<double> g(got, got + n), w(want, want + m);
    std::sort(g.begin(), g.end());
    std::sort(w.begin(), w.end());
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(g[i], w[i], tol) << i;
    }
}

} // namespace

TEST(RootsTest, RandomCubicsAndQuarticsAgainstDoubleRoots) {
    unsigned seed = 31;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % 4000) / 1000.0 - 2.0;
    };
    int checked = 0;
    for (int i = 0; i < 400; ++i) {
        double r[4] = {next(), next(), next(), next()};
        std::sort(r, r + 4);
        // Well separated roots only: closer ones are ill-conditioned in single precision.
        if (r[1] - r[0] < 0.3 || r[2] - r[1] < 0.3 || r[3] - r[2] < 0.3) {
            continue;
        }
        ++checked;
        const double k = 0.5 + (i % 5); // a leading coefficient other than 1
        const double e1 = r[0] + r[1] + r[2];
        const double e2 = r[0] * r[1] + r[0] * r[2] + r[1] * r[2];
        const double e3 = r[0] * r[1] * r[2];
        float got[4];
        int n = 0;
        ASSERT_TRUE(CalcRootA(got, n, float(-k * e3), float(k * e2), float(-k * e1), float(k), 1e-6f));
        expectRootsNear(got, n, r, 3, 2e-3);

        // (x - r0)(x - r1)(x - r2)(x - r3)
        const double f1 = e1 + r[3];
        const double f2 = e2 + e1 * r[3];
        const double f3 = e3 + e2 * r[3];
        const double f4 = e3 * r[3];
        ASSERT_TRUE(CalcRootA(got, n, float(f4), float(-f3), float(f2), float(-f1), 1.0f, 1e-6f));
        expectRootsNear(got, n, r, 4, 1e-2);

        // A quartic with two real roots and a complex pair: (x - r0)(x - r3)(x² + 1).
        const double p = r[0] + r[3], q = r[0] * r[3];
        ASSERT_TRUE(CalcRootA(got, n, float(q), float(-p), float(q + 1), float(-p), 1.0f, 1e-6f));
        const double two[2] = {r[0], r[3]};
        expectRootsNear(got, n, two, 2, 1e-2);
    }
    EXPECT_GT(checked, 50);
}
