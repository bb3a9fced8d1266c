// Vectors, their constants, and the conversions between angles and directions.
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/vector.h"
#include "tests/engine/ground/math/math_test_util.h"

#include <gtest/gtest.h>

namespace {

TEST(VectorTest, ArithmeticAndProducts) {
    CVector a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, CVector(5, -3, 9));
    EXPECT_EQ(a - b, CVector(-3, 7, -3));
    EXPECT_EQ(-a, CVector(-1, -2, -3));
    EXPECT_EQ(a * 2.0f, CVector(2, 4, 6));
    EXPECT_EQ(a * b, 4 - 10 + 18);
    EXPECT_EQ(a.dotProduct(b), a * b);
    EXPECT_EQ(kUnitVectorX.crossProduct(kUnitVectorY), kUnitVectorZ); // x × y = z
    // The expected value spells out the component formula and comes to (27, 6, -13), so a swapped
    // sign or operand order shows at once.
    EXPECT_EQ(a.crossProduct(b), CVector(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
    // Adding b and taking a away again leaves b, and halving gives (2, -2.5, 3). These values are
    // exact in float, so plain equality is enough.
    CVector c = a;
    c += b;
    c -= a;
    c *= 0.5f;
    EXPECT_EQ(c, CVector(2, -2.5f, 3));
    EXPECT_EQ(CVector(3, 4, 12).length(), 13.0f);
    EXPECT_EQ(CVector(3, 4, 12).lengthSq(), 169.0f);
    EXPECT_EQ(distance(CVector(1, 1, 1), CVector(4, 5, 1)), 5.0f);
}

TEST(VectorTest, DivisionMultipliesByTheReciprocal) {
    // 10/3 and 10·(1/3) differ in the last bit: the engine's form is the latter.
    volatile float three = 3.0f;
    // Reading the volatile divisor keeps the compiler from folding either side at compile time, so
    // both are worked out at run time with the same rounding.
    CVector v = CVector(10, 10, 10) / three;
    EXPECT_EQ(v.x, 10.0f * (1.0f / three));
}

TEST(VectorTest, ExactEqualityHasNoEpsilon) {
    EXPECT_TRUE(CVector(1, 2, 3) == CVector(1, 2, 3));
    // std::nextafter gives the smallest float above 3, so even a difference in the last bit of one
    // component must count as unequal.
    EXPECT_FALSE(CVector(1, 2, 3) == CVector(1, 2, std::nextafter(3.0f, 4.0f)));
    EXPECT_TRUE(CVector(1, 2, 3) != CVector(1, 2, 4));
}

TEST(VectorTest, NormalizeAndSetLengthKeepZeroAtZero) {
    CVector v(3, 0, 4);
    v.normalize();
    EXPECT_TRUE(vectorNear(v, CVector(0.6f, 0, 0.8f), 1e-7f));
    v.setLength(10);
    EXPECT_TRUE(vectorNear(v, CVector(6, 0, 8), 1e-5f));

    CVector z = vzero;
    z.normalize();
    EXPECT_EQ(z, vzero);
    z.setLength(5);
    EXPECT_EQ(z, vzero);
    // A nonzero vector can therefore normalize to zero: 1e-30 squared is 1e-60, below the smallest
    // float, and the measured length is 0. Code that normalizes cannot assume a result of length
    // 1.
    CVector tiny(1e-30f, 0, 0); // its square underflows to 0
    tiny.normalize();
    EXPECT_EQ(tiny, vzero);
}

TEST(VectorTest, IsNormalizedAcceptsSquaredLengthsWithinAThousandth) {
    struct Case {
        float lengthSq;
        bool expected;
    } cases[] = {{1.0f, true}, {0.9995f, true}, {1.0005f, true}, {0.998f, false}, {1.002f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        // The root is squared again inside the check and may be off by a rounding step. The cases
        // stay clear of 0.999 and 1.001 so that this cannot flip an answer.
        CVector v(std::sqrt(c.lengthSq), 0, 0);
        EXPECT_EQ(v.isNormalized(), c.expected) << c.lengthSq;
    }
}

TEST(VectorTest, ConstantsHoldTheirValues) {
    EXPECT_EQ(vzero, CVector(0, 0, 0));
    EXPECT_EQ(kZeroVector, CVector(0, 0, 0));
    // The component value is 2 to the power 31, which a float holds exactly.
    EXPECT_EQ(kMaxVector, CVector(2147483648.0f, 2147483648.0f, 2147483648.0f));
    EXPECT_EQ(kUnitVectorX, CVector(1, 0, 0));
    EXPECT_EQ(kUnitVectorY, CVector(0, 1, 0));
    EXPECT_EQ(kUnitVectorZ, CVector(0, 0, 1));
    EXPECT_EQ(kZeroEulerAngles.pitch, 0.0f);
    EXPECT_EQ(kZeroEulerAngles.heading, 0.0f);
    EXPECT_EQ(kZeroEulerAngles.bank, 0.0f);
    CVector2D p;
    p.set(3, 4);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);
}

TEST(VectorTest, Delta2OrientOfAxesAndVerticals) {
    struct Case {
        CVector dir;
        CEulerAngles expected;
    } cases[] = {
        {CVector(0, 0, 1), CEulerAngles(0, 0, 0)},
        {CVector(1, 0, 0), CEulerAngles(0, kHalfPi, 0)}, // heading turns +z toward +x
        {CVector(0, 0, -2), CEulerAngles(0, kPi, 0)},
        {CVector(0, -1, 1), CEulerAngles(kPi / 4, 0, 0)}, // positive pitch looks down
        {CVector(0, 5, 0), CEulerAngles(-kHalfPi, 0, 0)}, // straight up
        {CVector(0, -5, 0), CEulerAngles(kHalfPi, 0, 0)}, // straight down
        {CVector(0, 0, 0), CEulerAngles(kHalfPi, 0, 0)},  // zero falls to the downward case
    };
    for (const Case& c : cases) {
        // The directions are not all of unit length (2 and 5 occur), so the result must not depend
        // on the length of the input.
        CEulerAngles e = delta2Orient(c.dir);
        EXPECT_TRUE(anglesNear(e, c.expected, 1e-6f)) << c.dir.x << "," << c.dir.y << "," << c.dir.z;
        // A direction says nothing about roll, so bank has to be exactly 0 and not merely within
        // the tolerance.
        EXPECT_EQ(e.bank, 0.0f);
    }
}

TEST(VectorTest, Orient2DeltaIsTheForwardColumnAndInvertsDelta2Orient) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CEulerAngles e = in.angles();
        CVector d = orient2Delta(e);
        // Exact equality: the shortcut must give the same bits as building the whole matrix and
        // reading its forward column.
        EXPECT_EQ(d, GenMatrix(e).getBodyZAxisInInertialSpace());
        EXPECT_NEAR(d.length(), 1.0f, 1e-6f);
        CEulerAngles back = delta2Orient(d);
        // Bank is expected as 0 here because rolling about the forward axis leaves that axis where
        // it is, so the direction no longer carries it.
        EXPECT_TRUE(anglesNear(back, CEulerAngles(e.pitch, e.heading, 0), 2e-5f));
    }
}

} // namespace
