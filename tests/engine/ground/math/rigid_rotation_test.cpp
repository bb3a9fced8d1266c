// Rigid-body rotation helpers on float arrays.
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/rigid_rotation.h"
#include "tests/engine/ground/math/math_test_util.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Exercises rotation helpers that work on bare float arrays and compares them with CQuat and
// CMatrix results. Quaternions are stored w first, and a matrix is three rows of four floats whose
// fourth column is not part of the rotation. Output arrays are often filled with a marker value
// beforehand, which shows the entries a helper leaves alone.
TEST(RigidRotationTest, Normalize3) {
    struct Case {
        float in[3], out[3];
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}},
        {{0, -3, 0}, {0, -1, 0}},
        {{2, 2, 1}, {2.0f / 3, 2.0f / 3, 1.0f / 3}}, // ties keep x
        {{1, -2, 2}, {1.0f / 3, -2.0f / 3, 2.0f / 3}},
        {{0, 0, -1e-30f}, {0, 0, -1}},        // tiny but exact
        {{3e30f, 4e30f, 0}, {0.6f, 0.8f, 0}}, // huge without overflow
    };
    for (const Case& c : cases) {
        float a[3] = {c.in[0], c.in[1], c.in[2]};
        // Works in place. A plain sum of squares would overflow for 3e30 and vanish for 1e-30, so
        // these inputs need scaling before the squares are taken. The zero vector becomes the x
        // axis.
        Normalize3(a);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], c.out[i], 1e-6f) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

TEST(RigidRotationTest, Normalize4) {
    float z[4] = {0, 0, 0, 0};
    // Zero input becomes the identity here, whereas CQuat::normalize leaves a zero quaternion as
    // it is.
    Normalize4(z);
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[1], 0.0f);
    float q[4] = {1, 1, 1, 1};
    Normalize4(q);
    for (float v : q)
        EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(RigidRotationTest, RotationFromTwoAxes) {
    float R[12];
    for (float& v : R)
        v = 42;
    dRFrom2Axes(R, 0, 0, 0, 1, 0, 0); // zero a: untouched
    for (float v : R)
        EXPECT_EQ(v, 42.0f);
    // With b parallel to a, nothing is left of b once its part along a is removed, so no second
    // axis exists. Callers must fill R beforehand if such input can occur.
    dRFrom2Axes(R, 1, 0, 0, 2, 0, 0); // b along a: untouched
    for (float v : R)
        EXPECT_EQ(v, 42.0f);
    // Removing from (1,1,0) its part along x leaves (0,1,0), and the third axis follows as z, so
    // the result is the identity.
    dRFrom2Axes(R, 1, 0, 0, 1, 1, 0);
    const float expected[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(R[i], expected[i]) << i;

    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CVector a = in.vector(5), b = in.vector(5);
        dRFrom2Axes(R, a.x, a.y, a.z, b.x, b.y, b.z);
        CMatrix m(R[0], R[1], R[2], R[4], R[5], R[6], R[8], R[9], R[10]);
        EXPECT_FALSE(m.isBadRotMatrix());
        EXPECT_FALSE(m.isMirrored());
        a.normalize();
        EXPECT_TRUE(vectorNear(m.getBodyXAxisInInertialSpace(), a, 1e-6f));
        // Relies on a having been normalised above; only then is a * b the length of b's part
        // along a.
        CVector rest = b - a * (a * b);
        rest.normalize();
        EXPECT_TRUE(vectorNear(m.getBodyYAxisInInertialSpace(), rest, 1e-5f));
        EXPECT_EQ(R[3], 0.0f);
    }
}

TEST(RigidRotationTest, QuaternionProductsAndAliasing) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        // The engine's c * b is the Hamilton b ⊗ c.
        CQuat b = in.unitQuat(), c = in.unitQuat();
        CQuat bc = conjugate(b), cc = conjugate(c);
        float qb[4] = {b.w, b.x, b.y, b.z}, qc[4] = {c.w, c.x, c.y, c.z}, qa[4];
        // The digit in the name tells which factor is conjugated: 0 neither, 1 the first, 2 the
        // second, 3 both.
        struct Case {
            void (*fn)(float*, const float*, const float*);
            CQuat expected;
        } cases[] = {{dQMultiply0, c * b}, {dQMultiply1, c * bc}, {dQMultiply2, cc * b}, {dQMultiply3, cc * bc}};
        for (const Case& k : cases) {
            k.fn(qa, qb, qc);
            EXPECT_TRUE(quatNear(CQuat(qa[0], qa[1], qa[2], qa[3]), k.expected, 1e-6f));
            float alias[4];
            std::memcpy(alias, qb, sizeof(alias));
            // The output may share storage with either input. A helper that wrote qa[0] before
            // reading all of its inputs would fail here, and the bits must match the unaliased
            // result.
            k.fn(alias, alias, qc);
            EXPECT_EQ(std::memcmp(alias, qa, sizeof(alias)), 0);
            std::memcpy(alias, qc, sizeof(alias));
            k.fn(alias, qb, alias);
            EXPECT_EQ(std::memcmp(alias, qa, sizeof(alias)), 0);
        }
    }
}

TEST(RigidRotationTest, QuaternionMatrixConversions) {
    float R[12];
    for (float& v : R)
        v = 7;
    const float identityQ[4] = {1, 0, 0, 0};
    dQtoR(identityQ, R);
    const float expected[12] = {1, 0, 0, 7, 0, 1, 0, 7, 0, 0, 1, 7}; // column 3 untouched
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(R[i], expected[i]) << i;
    float q[4];
    // R still holds 7 in its fourth column, so this also shows that the column does not affect the
    // result.
    dRtoQ(R, q);
    EXPECT_EQ(q[0], 1.0f);
    EXPECT_EQ(q[1], 0.0f);

    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CQuat u = in.unitQuat();
        float uq[4] = {u.w, u.x, u.y, u.z};
        dQtoR(uq, R);
        CMatrix m;
        m.fromQuatL2P(u);
        EXPECT_TRUE(matrixNear(CMatrix(R[0], R[1], R[2], R[4], R[5], R[6], R[8], R[9], R[10]), m, 1e-6f));
        dRtoQ(R, q);
        // The matrix is the same for q and -q, so the sign of the original cannot be recovered.
        EXPECT_TRUE(sameRotation(CQuat(q[0], q[1], q[2], q[3]), u, 2e-6f));
    }
    // The negative-trace branches: half turns about each axis.
    const CQuat halfTurns[] = {CQuat(0, 1, 0, 0), CQuat(0, 0, 1, 0), CQuat(0, 0, 0, 1)};
    // The half turn about x has the diagonal 1, -1, -1 and trace -1. Its w is 0, so the other
    // components cannot be found by dividing by w.
    for (const CQuat& h : halfTurns) {
        float hq[4] = {h.w, h.x, h.y, h.z};
        dQtoR(hq, R);
        dRtoQ(R, q);
        EXPECT_TRUE(quatNear(CQuat(q[0], q[1], q[2], q[3]), h, 0));
    }
}

TEST(RigidRotationTest, AngularVelocityDerivative) {
    const float w0[3] = {0, 0, 0};
    float q[4] = {0.5f, 0.5f, 0.5f, 0.5f}, dq[4];
    dWtoDQ(w0, q, dq);
    for (float v : dq)
        EXPECT_EQ(v, 0.0f);
    // Integrating a small step matches the rotation by w·dt applied after q.
    CTestInputs in;
    for (int i = 0; i < 100; ++i) {
        CQuat u = in.unitQuat();
        CVector w = in.vector(2);
        float uq[4] = {u.w, u.x, u.y, u.z}, wa[3] = {w.x, w.y, w.z};
        dWtoDQ(wa, uq, dq);
        const float dt = 1e-3f;
        // A first-order step. At speed 2 the turn is 0.002 and the neglected term about 0.001² / 2
        // = 5e-7, well within the tolerance of 1e-5.
        CQuat stepped(u.w + dq[0] * dt, u.x + dq[1] * dt, u.y + dq[2] * dt, u.z + dq[3] * dt);
        float angle = w.length() * dt;
        CVector axis = w;
        // quatRotAxis does not normalise its axis, so it must be done here, after the speed has
        // been read from w.
        axis.normalize();
        CQuat expected = u * quatRotAxis(angle, axis); // u, then the world turn
        EXPECT_TRUE(quatNear(stepped, expected, 1e-5f));
    }
}

TEST(RigidRotationTest, SetIdentity) {
    float R[12];
    for (float& v : R)
        v = 3;
    // The fourth column is cleared as well, unlike in dQtoR, which leaves it alone.
    dRSetIdentity(R);
    const float expected[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(R[i], expected[i]);
}

} // namespace
