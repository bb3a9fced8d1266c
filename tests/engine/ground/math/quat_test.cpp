// CQuat: the product order, conversions with angles and matrices, interpolation and the
// axis-angle helpers.
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/scalar_helpers.h"
#include "tests/engine/ground/math/math_test_util.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Checks rotations mostly by reaching the same result along two routes: the quaternion call on one
// side, and on the other a matrix built through matrixOf, a Hamilton product written out by hand,
// or a local reference slerp. Random inputs come from a CTestInputs local to the test that uses
// it, so the tests share no state. A tolerance of 0 marks results that must come out exactly,
// while the larger tolerances leave room for float rounding.
CMatrix matrixOf(const CQuat& q) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m;
}

// The textbook Hamilton product p ⊗ q.
CQuat hamilton(const CQuat& p, const CQuat& q) {
    return CQuat(p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                 p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w);
}

TEST(QuatTest, ProductIsAFollowedByB) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CQuat a = in.unitQuat(), b = in.unitQuat();
        CQuat ab = a * b;
        // The operands are swapped on purpose: the engine's a * b turns by a first and then by b,
        // which is the Hamilton product b ⊗ a. With a = (0,1,0,0) and b = (0,0,1,0) the result is
        // (0,0,0,-1); the opposite order would give +1.
        EXPECT_TRUE(quatNear(ab, hamilton(b, a), 1e-6f));
        CMatrix expected;
        // The matrix call takes the later rotation first, so its arguments stand in the reverse
        // order of the quaternion operator.
        matrixConcatonate(&expected, matrixOf(b), matrixOf(a));
        EXPECT_TRUE(matrixNear(matrixOf(ab), expected, 2e-6f));
        CQuat c = a;
        c *= b;
        EXPECT_TRUE(quatNear(c, ab, 0));
    }
}

TEST(QuatTest, SmallOperations) {
    CQuat q(1, 2, 3, 4);
    CQuat s = q * 2.0f;
    EXPECT_TRUE(quatNear(s, CQuat(2, 4, 6, 8), 0));
    s += q;
    EXPECT_TRUE(quatNear(s, CQuat(3, 6, 9, 12), 0));
    EXPECT_TRUE(quatNear(conjugate(q), CQuat(1, -2, -3, -4), 0));
    // The length is 5, so the components become 3/5 and 4/5.
    CQuat n(0, 3, 0, 4);
    n.normalize();
    EXPECT_TRUE(quatNear(n, CQuat(0, 0.6f, 0, 0.8f), 1e-7f));
    // A zero quaternion has no direction, so it must stay zero instead of turning into NaN through
    // 0/0.
    CQuat z(0, 0, 0, 0);
    z.normalize();
    EXPECT_TRUE(quatNear(z, CQuat(0, 0, 0, 0), 0));
    q.identity();
    EXPECT_TRUE(quatNear(q, quatIdentity, 0));
    EXPECT_TRUE(quatNear(quatIdentity, CQuat(1, 0, 0, 0), 0));
}

TEST(QuatTest, AxisRotationsFollowTheMatrixConventions) {
    // Fixes the sign of a positive turn: a quarter turn about y carries z onto x, not onto -x.
    EXPECT_TRUE(vectorNear(matrixOf(quatRotAxis(kHalfPi, kUnitVectorY)).xformB2I(kUnitVectorZ), kUnitVectorX, 1e-6f));
    EXPECT_TRUE(quatNear(quatRotZ(0.8f), quatRotAxis(0.8f, kUnitVectorZ), 0));
    EXPECT_TRUE(matrixNear(matrixOf(quatRotZ(0.8f)), GenMatrix(CEulerAngles(0, 0, 0.8f)), 1e-6f));
    // The axis is not normalised.
    CQuat q = quatRotAxis(1.0f, CVector(0, 2, 0));
    // An axis of length 2 doubles the vector part, giving y ≈ 0.959 instead of 0.479. A caller who
    // needs a unit quaternion must pass a unit axis.
    EXPECT_FLOAT_EQ(q.y, 2 * mathf::sin(0.5f));
}

TEST(QuatTest, EulerRoundTrips) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CEulerAngles e = in.angles();
        CQuat q = euler2quat_L2P(e);
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-6f);
        EXPECT_TRUE(matrixNear(matrixOf(q), GenMatrix(e), 2e-6f));
        EXPECT_TRUE(anglesNear(quat2euler_L2P(q), e, 3e-5f));
        EXPECT_TRUE(anglesNear(quat2euler_L2P(q), matrixOf(q).extractPBH(), 3e-5f));
        CQuat p2l = euler2quat_P2L(e);
        // The P2L quaternion undoes the L2P one. The comparison is by rotation because q and -q
        // describe the same turn.
        EXPECT_TRUE(sameRotation(q * p2l, quatIdentity, 1e-6f));
        EXPECT_TRUE(anglesNear(quat2euler_P2L(p2l), e, 3e-5f));
    }
}

TEST(QuatTest, EulerAtThePolesHasNoBank) {
    for (float pitch : {kHalfPi, -kHalfPi}) {
        // At a pitch of ±π/2 heading and bank turn about the same line, so the two cannot be told
        // apart. The conversion sets bank to 0 and lets heading carry both, which is why the
        // matrices are compared and not the angles.
        CEulerAngles e = quat2euler_L2P(euler2quat_L2P(CEulerAngles(pitch, 0.5f, 0.2f)));
        EXPECT_EQ(e.pitch, pitch);
        EXPECT_EQ(e.bank, 0.0f);
        EXPECT_TRUE(matrixNear(GenMatrix(e), GenMatrix(CEulerAngles(pitch, 0.5f, 0.2f)), 1e-5f));
    }
}

TEST(QuatTest, SlerpEndsShortestPathAndLinearBlend) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CQuat a = in.unitQuat(), b = in.unitQuat();
        for (float t : {-1.0f, 0.0f})
            EXPECT_TRUE(quatNear(slerp(a, b, t), a, 0));
        // The end is returned with b's own sign, even where the interior points head for -b.
        for (float t : {1.0f, 2.0f})
            EXPECT_TRUE(quatNear(slerp(a, b, t), b, 0));
        // Interior points stay unit and lie on the shorter arc toward ±b.
        CQuat m = slerp(a, b, 0.3f);
        EXPECT_NEAR(m.w * m.w + m.x * m.x + m.y * m.y + m.z * m.z, 1.0f, 1e-5f);
        float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
        // Of b and -b, the one with a non-negative dot product is nearer to a. A dot of -0.5
        // becomes 0.5 after the flip.
        CQuat target = dot < 0 ? CQuat(-b.w, -b.x, -b.y, -b.z) : b;
        float angle;
        (conjugate(a) * m).extractAngleAndAxis(&angle, nullptr);
        float whole;
        (conjugate(a) * target).extractAngleAndAxis(&whole, nullptr);
        // conjugate(a) * m is the turn that leads from a to m, so its angle must be 0.3 of the
        // turn from a to the target. Magnitudes are compared, which leaves the sign of the
        // extracted angle open.
        EXPECT_NEAR(std::fabs(angle), 0.3f * std::fabs(whole), 2e-4f);
        EXPECT_GE(m.w * target.w + m.x * target.x + m.y * target.y + m.z * target.z, 0.0f);
    }
    CQuat a = euler2quat_L2P(CEulerAngles(0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(quatNear(slerp(a, a, 0.3f), a, 1e-7f)); // linear weights summing to 1
}

TEST(QuatTest, SlerpInterpolatesTheAngle) {
    CQuat a = quatRotAxis(0.2f, kUnitVectorY), b = quatRotAxis(1.8f, kUnitVectorY);
    // 0.2 + 0.25 · (1.8 - 0.2) = 0.6.
    EXPECT_TRUE(quatNear(slerp(a, b, 0.25f), quatRotAxis(0.6f, kUnitVectorY), 1e-6f));
    // Through the negated end the same rotation comes out.
    CQuat nb(-b.w, -b.x, -b.y, -b.z);
    EXPECT_TRUE(quatNear(slerp(a, nb, 0.25f), quatRotAxis(0.6f, kUnitVectorY), 1e-6f));
}

// slerp as it was written before its arc could be kept: the reference its results must equal.
CQuat slerpAsWritten(const CQuat& a, const CQuat& bIn, float t) {
    // The ends return before b is negated, so they keep the exact input bits.
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return bIn;
    CQuat b = bIn;
    float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0.0f) {
        b = CQuat(-b.w, -b.x, -b.y, -b.z);
        d = -d;
    }
    float ka, kb;
    // As d nears 1, s nears 0 and the sine weights approach 0/0. This branch also catches d above
    // 1, from rounding or unnormalised input, where 1 - d * d would be negative under the root.
    if (d > 0.99999f) {
        ka = 1.0f - t;
        kb = t;
    } else {
        float s = mathf::sqrt(1.0f - d * d);
        float theta = mathf::atan2(s, d);
        ka = mathf::sin((1.0f - t) * theta) / s;
        kb = mathf::sin(t * theta) / s;
    }
    // The sum is not renormalised, and its order of operations matters because the results are
    // compared bit for bit.
    return CQuat(ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z);
}

bool sameBits(const CQuat& p, const CQuat& q) {
    // Stricter than ==, since 0 and -0 count as different.
    return std::memcmp(&p, &q, sizeof(CQuat)) == 0;
}

// slerp and slerpAlong with a kept arc give the bits slerp gave before, over random unit and
// unnormalised pairs, opposite and nearly equal ones, and t at, inside and beyond the ends.
TEST(QuatTest, KeptArcsGiveSlerpsResultsBitForBit) {
    CTestInputs in;
    // 1e-7 and 0.9999999 lie just inside the ends, so they run the interpolation and not the early
    // returns.
    const float ts[] = {-0.5f, 0.0f, 1e-7f, 0.25f, 0.5f, 0.73f, 0.9999999f, 1.0f, 1.5f};
    for (int i = 0; i < 2000; ++i) {
        const CQuat a = in.unitQuat();
        CQuat b = in.unitQuat();
        switch (i % 5) {
        case 1: // opposite hemisphere
            b = CQuat(-a.w + 0.01f * b.w, -a.x, -a.y + 0.01f * b.y, -a.z);
            break;
        case 2: // nearly equal: the linear blend and its edge
            // The dot product lands within about 0.001 of 1, on either side of the 0.99999 switch
            // to linear weights.
            b = CQuat(a.w + 0.001f * b.w, a.x, a.y + 0.001f * b.x, a.z);
            break;
        case 3: // not of unit length
            b = b * 1.7f;
            break;
        default:
            break;
        }
        // The arc depends on the two ends and not on t, so one arc serves the whole list of t
        // values.
        const SSlerpArc arc = slerpArc(a, b);
        for (float t : ts) {
            const CQuat expected = slerpAsWritten(a, b, t);
            ASSERT_TRUE(sameBits(slerp(a, b, t), expected)) << i << " " << t;
            ASSERT_TRUE(sameBits(slerpAlong(a, b, arc, t), expected)) << i << " " << t;
        }
    }
}

TEST(QuatTest, SquadEndsAndIntermediatePoint) {
    CTestInputs in;
    for (int i = 0; i < 50; ++i) {
        CQuat p = in.unitQuat(), q = in.unitQuat(), a = in.unitQuat(), b = in.unitQuat();
        EXPECT_TRUE(quatNear(squad(p, q, a, b, 0), p, 0));
        EXPECT_TRUE(quatNear(squad(p, q, a, b, 1), q, 0));
        // Squad's outer blend weight is 2t(1 - t): 0.5 at the middle and 0 at both ends, where a
        // and b therefore have no influence.
        EXPECT_TRUE(quatNear(squad(p, q, a, b, 0.5f), slerp(slerp(p, q, 0.5f), slerp(a, b, 0.5f), 0.5f), 0));
        EXPECT_TRUE(quatNear(squad_computeIntermediatePoint(q, q, q), q, 1e-7f));
    }
    // A run of equal turns about one axis keeps the intermediate point on that axis.
    CQuat prev = quatRotAxis(0.1f, kUnitVectorY), cur = quatRotAxis(0.3f, kUnitVectorY),
          next = quatRotAxis(0.5f, kUnitVectorY);
    CQuat s = squad_computeIntermediatePoint(prev, cur, next);
    EXPECT_NEAR(s.x, 0.0f, 1e-7f);
    EXPECT_NEAR(s.z, 0.0f, 1e-7f);
    EXPECT_NEAR(s.w * s.w + s.y * s.y, 1.0f, 1e-5f);
}

TEST(QuatTest, AngleAndAxisExtraction) {
    // The starting values are wrong on purpose, to show that both outputs are written even for the
    // identity, which has no axis and reports the zero vector.
    float angle = 99;
    CVector axis(9, 9, 9);
    quatIdentity.extractAngleAndAxis(&angle, &axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, vzero);
    quatRotAxis(kPi, kUnitVectorX).extractAngleAndAxis(&angle, &axis);
    EXPECT_FLOAT_EQ(std::fabs(angle), kPi);
    EXPECT_TRUE(vectorNear(axis, kUnitVectorX, 1e-7f));
    quatRotAxis(0.7f, CVector(0.6f, 0, 0.8f)).extractAngleAndAxis(&angle, &axis);
    EXPECT_FLOAT_EQ(angle, 0.7f);
    EXPECT_TRUE(vectorNear(axis, CVector(0.6f, 0, 0.8f), 1e-6f));
    quatRotAxis(0.7f, kUnitVectorZ).extractAngleAndAxis(nullptr, nullptr); // both optional
    // quatPow scales the angle about the same axis.
    EXPECT_TRUE(quatNear(quatPow(quatRotAxis(0.8f, kUnitVectorZ), 0.5f), quatRotAxis(0.4f, kUnitVectorZ), 1e-6f));
}

TEST(QuatTest, RotateVectorIntoVector) {
    EXPECT_TRUE(quatNear(quatRotVectorIntoVector(kUnitVectorX, kUnitVectorX), quatIdentity, 0));
    // Opposite vectors try both fallback axes: a half turn about -z.
    EXPECT_TRUE(quatNear(quatRotVectorIntoVector(CVector(0, 1, 0), CVector(0, -1, 0)), CQuat(0, 0, 0, -1), 0));
    CQuat nan = quatRotVectorIntoVector(CVector(NAN, 0, 0), kUnitVectorY);
    // A cosine of 0 means a quarter turn, so w is cos(π/4) = √0.5.
    EXPECT_FLOAT_EQ(nan.w, std::sqrt(0.5f)); // a NaN cosine counts as 0
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CVector a = in.unitVector(), b = in.unitVector();
        // The comma keeps the normalisation inside the if. Near-opposite vectors have a tiny cross
        // product and so a poorly determined axis, hence the wide tolerance below.
        if (i % 10 == 0)
            b = -a + in.vector(0.001f), b.normalize(); // nearly opposite
        CQuat q = quatRotVectorIntoVector(a, b);
        EXPECT_TRUE(vectorNear(matrixOf(q).xformB2I(a), b, 2e-3f)) << i;
    }
}

} // namespace
