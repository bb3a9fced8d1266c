// Mass records: each builder against its closed form, the moves and sums, the validity stop,
// and the Cholesky solvers against double precision.
#include "engine/physics/mass.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

void expectDiagonal(const Mass& m, double a, double b, double c) {
    // The tolerance is absolute near zero and relative for large values: 1e-4 for an expected 0,
    // about 1.4e-3 for 13.
    EXPECT_NEAR(m.I[0], a, 1e-4 * (1 + std::fabs(a)));
    EXPECT_NEAR(m.I[5], b, 1e-4 * (1 + std::fabs(b)));
    EXPECT_NEAR(m.I[10], c, 1e-4 * (1 + std::fabs(c)));
    // The matrix is stored as three rows of four, so the diagonal is 0, 5, 10 and the fourth
    // column, 3, 7, 11, is padding that is not looked at.
    for (int i : {1, 2, 4, 6, 8, 9}) {
        EXPECT_EQ(m.I[i], 0.0f) << i;
    }
}

} // namespace

TEST(MassTest, BuildersMatchTheirClosedForms) {
    const double pi = 3.14159265358979;
    // The inertias are worked out by hand about the centre. For the box of 1 × 2 × 3 with mass 6
    // they are 6/12 × (4 + 9) = 6.5, 6/12 × (1 + 9) = 5 and 6/12 × (1 + 4) = 2.5.
    struct Case {
        const char* name;
        void (*build)(Mass*);
        double mass, i11, i22, i33;
    } cases[] = {
        {"sphere", [](Mass* m) { MassSetSphere(m, 1, 1); }, 4.18879, 1.675516, 1.675516, 1.675516},
        {"sphere total", [](Mass* m) { MassSetSphereTotal(m, 3, 2); }, 3, 4.8, 4.8, 4.8},
        {"box", [](Mass* m) { MassSetBox(m, 1, 1, 2, 3); }, 6, 6.5, 5.0, 2.5},
        {"box total", [](Mass* m) { MassSetBoxTotal(m, 12, 1, 2, 3); }, 12, 13, 10, 5},
        {"cylinder y", [](Mass* m) { MassSetCylinder(m, 1, 2, 1, 2); }, 2 * pi, 2 * pi * (0.25 + 1.0 / 3), pi,
         2 * pi * (0.25 + 1.0 / 3)},
        {"cylinder z", [](Mass* m) { MassSetCylinder(m, 2, 3, 0.5, 1); }, pi * 0.5, pi * 0.5 * (0.0625 + 1.0 / 12),
         pi * 0.5 * (0.0625 + 1.0 / 12), 0.5 * pi * 0.5 * 0.25},
        // capsule r = 1, L = 2, density 1 along x: M1 = 2π, M2 = 4π/3.
        {"capsule x", [](Mass* m) { MassSetCapsule(m, 1, 1, 1, 2); }, 2 * pi + 4 * pi / 3,
         0.5 * 2 * pi + 0.4 * 4 * pi / 3, 2 * pi * (0.25 + 4.0 / 12) + 4 * pi / 3 * (0.4 + 0.75 + 1.0),
         2 * pi * (0.25 + 4.0 / 12) + 4 * pi / 3 * (0.4 + 0.75 + 1.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mass m;
        MassSetParameters(&m, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0);
        m.c[0] = 9; // every builder clears what was there
        c.build(&m);
        EXPECT_NEAR(m.mass, c.mass, 1e-4 * c.mass);
        EXPECT_EQ(m.c[0], 0.0f);
        expectDiagonal(m, c.i11, c.i22, c.i33);
    }
}

TEST(MassTest, AdjustTranslateRotateAdd) {
    Mass m;
    MassSetBoxTotal(&m, 2, 1, 2, 3);
    Mass before = m;
    // Adjusting sets the new total mass. Going from 2 to 4 doubles the inertia, which is
    // proportional to mass.
    MassAdjust(&m, 4);
    for (int i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(m.I[i], 2 * before.I[i]);
    }

    Mass p;
    MassSetZero(&p);
    p.mass = 1;
    MassTranslate(&p, 1, 0, 0);
    EXPECT_EQ(p.c[0], 1.0f);
    // A point mass of 1 at x = 1 has no inertia about x and m·x² = 1 about y and z.
    expectDiagonal(p, 0, 1, 1);
    // Moving back restores the original and keeps the matrix symmetric off-axis.
    MassTranslate(&p, -1, 2, 3);
    EXPECT_EQ(p.I[1], p.I[4]);
    EXPECT_EQ(p.I[6], p.I[9]);
    EXPECT_FLOAT_EQ(p.I[6], -6); // -m·y·z about the old point, relative to the centre
    EXPECT_FLOAT_EQ(p.c[1], 2);

    // A quarter turn about z swaps the x and y inertia and turns the centre.
    Mass r;
    MassSetBoxTotal(&r, 12, 1, 2, 3);
    r.c[0] = 1;
    const float R[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    MassRotate(&r, R);
    // The box starts with 13, 10, 5. The turn takes x to y, so the first two change places and the
    // centre (1, 0, 0) becomes (0, 1, 0).
    expectDiagonal(r, 10, 13, 5);
    EXPECT_NEAR(r.c[1], 1, 1e-6);
    EXPECT_NEAR(r.c[0], 0, 1e-6);

    Mass a, b;
    MassSetSphereTotal(&a, 1, 1);
    MassSetSphereTotal(&b, 3, 1);
    b.c[0] = 4;
    Mass none = b;
    // The record keeps its inertia and its centre at 4, so the checks show that a zero mass adds
    // neither.
    none.mass = 0;
    Mass unchanged = a;
    MassAdd(&unchanged, &none);
    EXPECT_EQ(unchanged.mass, 1.0f);
    EXPECT_EQ(unchanged.I[0], a.I[0]);
    MassAdd(&a, &b);
    EXPECT_EQ(a.mass, 4.0f);
    // The centre is weighted by mass: (1 × 0 + 3 × 4) / 4 = 3. The inertias are simply summed, 0.4
    // × 1 + 0.4 × 3, with no shift for the centres.
    EXPECT_FLOAT_EQ(a.c[0], 3);
    EXPECT_FLOAT_EQ(a.I[0], 0.4f + 1.2f);
}

TEST(MassDeathTest, InvalidParametersStop) {
    Mass m;
    // A mass of zero stops too, with the same message as a negative one.
    EXPECT_DEATH(MassSetParameters(&m, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0), "Mass is negative");
    EXPECT_DEATH(MassSetParameters(&m, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0), "I is not positive definite");
}

TEST(MassTest, CheckMassRejectsInertiaTooSmallForItsCentre) {
    Mass m;
    MassSetSphereTotal(&m, 1, 0.1f);
    EXPECT_EQ(checkMass(&m), 1);
    // The sphere's inertia is 0.4 × 0.1² = 0.004, while a mass of 1 at distance 5 needs at least
    // 25 about y and z. What is left about the centre would be negative.
    m.c[0] = 5; // about the reference point the inertia would have to be far larger
    EXPECT_EQ(checkMass(&m), 0);
}

TEST(MassTest, CholeskyAgainstDoublePrecision) {
    uint32_t state = 12345;
    auto next = [&state]() {
        // The state wraps at 32 bits. Its low 8 bits, the weakest of such a generator, are
        // dropped, which leaves values from -0.5 up to but not including 0.5.
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24) - 0.5;
    };
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + trial % 7;
        // The solvers expect rows padded to a multiple of four: n = 3 gives 4 and n = 5 gives 8.
        // With n at most 7, the arrays of 7 × 8 always suffice.
        const int s = (n + 3) & ~3;
        double M[7][7], A[7][7];
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                M[i][j] = next();
            }
        }
        // A = M·Mᵀ + n·I is well conditioned and positive definite.
        float Af[7 * 8] = {}, Ainv[7 * 8] = {}, L[7 * 8];
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double v = i == j ? n : 0.0;
                for (int k = 0; k < n; ++k) {
                    v += M[i][k] * M[j][k];
                }
                A[i][j] = v;
                // The double matrix stays as the reference for the residuals, and the solvers get
                // the rounded copy.
                Af[i * s + j] = float(v);
            }
        }
        ASSERT_EQ(InvertPDMatrix(Af, Ainv, n), 1);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double v = 0;
                for (int k = 0; k < n; ++k) {
                    v += A[i][k] * Ainv[k * s + j];
                }
                EXPECT_NEAR(v, i == j ? 1.0 : 0.0, 1e-4) << n;
            }
        }
        float b[7], x[7];
        for (int i = 0; i < n; ++i) {
            // The solver overwrites its right side with the solution, so b keeps the original for
            // the check.
            b[i] = x[i] = float(next());
        }
        // Factoring works in place, so it gets a copy of the matrix.
        std::copy(Af, Af + 7 * 8, L);
        ASSERT_EQ(dFactorCholesky(L, n), 1);
        dSolveCholesky(L, x, n);
        for (int i = 0; i < n; ++i) {
            double v = 0;
            for (int k = 0; k < n; ++k) {
                v += A[i][k] * x[k];
            }
            EXPECT_NEAR(v, b[i], 1e-4);
        }
    }
    // The diagonal is 1, 0, 1: the second pivot is zero, so the matrix is not positive definite
    // and both functions must return 0.
    float Z[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    float inv[12] = {7};
    EXPECT_EQ(dFactorCholesky(Z, 3), 0);
    float Z2[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(InvertPDMatrix(Z2, inv, 3), 0);
    EXPECT_EQ(inv[0], 7.0f); // untouched
}
