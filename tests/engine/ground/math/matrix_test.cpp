// CMatrix: axis conventions of genMatrix, angle extraction, inversion (and its fatal stop),
// sanity tests, look-in-direction and the quaternion conversions.
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/scalar_helpers.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/report_capture.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Checks CMatrix against rotations built here from plain sines and cosines, and against round
// trips through Euler angles, quaternions and inverses. The matrices act on column vectors, so the
// body axes are the columns and the right factor of a product is applied first. product wraps
// matrixConcatonate for the tests that chain rotations. The singular-matrix test runs in a child
// process, because the call it makes ends the program.
CMatrix rotX(float a) {
    return CMatrix(1, 0, 0, 0, mathf::cos(a), -mathf::sin(a), 0, mathf::sin(a), mathf::cos(a));
}
// A positive angle turns +z towards +x, the direction in which heading grows.
CMatrix rotY(float a) {
    return CMatrix(mathf::cos(a), 0, mathf::sin(a), 0, 1, 0, -mathf::sin(a), 0, mathf::cos(a));
}
// A positive angle turns +x towards +y, the direction of positive bank.
CMatrix rotZ(float a) {
    return CMatrix(mathf::cos(a), -mathf::sin(a), 0, mathf::sin(a), mathf::cos(a), 0, 0, 0, 1);
}

CMatrix product(const CMatrix& a, const CMatrix& b) {
    CMatrix r;
    matrixConcatonate(&r, a, b);
    return r;
}

// Each case turns one angle by a quarter and follows one axis, so a flipped sign or swapped axis
// shows by itself. Positive pitch takes the forward axis +z to -y, which means it looks down.
TEST(MatrixTest, GenMatrixAxisConventions) {
    struct Case {
        const char* name;
        CEulerAngles angles;
        CVector in, out;
    } cases[] = {
        {"zero", CEulerAngles(0, 0, 0), CVector(1, 2, 3), CVector(1, 2, 3)},
        {"heading", CEulerAngles(0, kHalfPi, 0), CVector(0, 0, 1), CVector(1, 0, 0)},
        {"pitch", CEulerAngles(kHalfPi, 0, 0), CVector(0, 0, 1), CVector(0, -1, 0)},
        {"bank", CEulerAngles(0, 0, kHalfPi), CVector(1, 0, 0), CVector(0, 1, 0)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(vectorNear(GenMatrix(c.angles).xformB2I(c.in), c.out, 1e-7f)) << c.name;
    CMatrix m;
    m.genMatrix(kZeroEulerAngles);
    EXPECT_EQ(m, kMatrixIdentity);
}

TEST(MatrixTest, GenMatrixIsHeadingThenPitchThenBankProduct) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CEulerAngles e = in.angles(3.1f);
        // Read from the right for a vector: bank is applied first, then pitch, then heading.
        CMatrix expected = product(rotY(e.heading), product(rotX(e.pitch), rotZ(e.bank)));
        CMatrix m = GenMatrix(e);
        EXPECT_TRUE(matrixNear(m, expected, 1e-6f));
        EXPECT_FALSE(m.isBadRotMatrix());
        EXPECT_FALSE(m.isMirrored());
        // Local axes obey x × y = z.
        EXPECT_TRUE(vectorNear(m.getBodyXAxisInInertialSpace().crossProduct(m.getBodyYAxisInInertialSpace()),
                               m.getBodyZAxisInInertialSpace(), 1e-6f));
    }
}

TEST(MatrixTest, ExtractPBHInvertsGenMatrix) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        // Pitch stays within 1.4 here because the angles are compared directly. Beyond a quarter
        // turn the same rotation has a second set of angles, and extraction could rightly return
        // that one.
        CEulerAngles e = in.angles();
        EXPECT_TRUE(anglesNear(GenMatrix(e).extractPBH(), e, 2e-5f));
    }
}

TEST(MatrixTest, ExtractPBHAtThePolesPutsBankIntoHeading) {
    for (float pitch : {kHalfPi, -kHalfPi}) {
        CEulerAngles e = GenMatrix(CEulerAngles(pitch, 0.5f, 0.2f)).extractPBH();
        // Exact on purpose: at a pole the extracted pitch must be the constant itself, not a value
        // near it.
        EXPECT_EQ(e.pitch, pitch);
        EXPECT_EQ(e.bank, 0.0f);
        // The same rotation, expressed without bank.
        EXPECT_TRUE(matrixNear(GenMatrix(e), GenMatrix(CEulerAngles(pitch, 0.5f, 0.2f)), 1e-6f));
    }
    // Looking straight down, heading and bank turn about the same vertical axis in opposite
    // senses, so only their difference survives: 0.5 - 0.2 = 0.3.
    EXPECT_NEAR(GenMatrix(CEulerAngles(kHalfPi, 0.5f, 0.2f)).extractPBH().heading, 0.3f, 1e-6f);
}

TEST(MatrixTest, TransposeAndBodyInertialTransforms) {
    CMatrix m = GenMatrix(CEulerAngles(0.3f, -1.2f, 0.7f));
    CVector v(1, -2, 0.5f);
    CMatrix t = m;
    t.transpose();
    // Exact equality holds because xformI2B multiplies by the transpose; for a rotation that is
    // also the inverse, as the next check shows within rounding.
    EXPECT_EQ(t.xformB2I(v), m.xformI2B(v));
    EXPECT_TRUE(vectorNear(m.xformI2B(m.xformB2I(v)), v, 1e-6f));
    EXPECT_EQ(m.getBodyYAxisInInertialSpace(), CVector(m.m1, m.m4, m.m7));
}

TEST(MatrixTest, InvertIdentitiesOverRandomMatrices) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CMatrix a(in.uniform(-2, 2), in.uniform(-2, 2), in.uniform(-2, 2), in.uniform(-2, 2), in.uniform(-2, 2),
                  in.uniform(-2, 2), in.uniform(-2, 2), in.uniform(-2, 2), in.uniform(-2, 2));
        CMatrix b = GenMatrix(in.angles(3.1f));
        // Keep a well conditioned: add a multiple of the identity.
        a.m0 += 5;
        a.m4 += 5;
        a.m8 += 5;
        CMatrix ai = a;
        ai.invert();
        EXPECT_TRUE(matrixNear(product(a, ai), kMatrixIdentity, 1e-5f));
        EXPECT_TRUE(matrixNear(product(ai, a), kMatrixIdentity, 1e-5f));
        // (a·b)⁻¹ = b⁻¹·a⁻¹
        CMatrix ab = product(a, b);
        ab.invert();
        // The inverse is taken from b before b is transposed below, where b becomes the reference
        // value for it.
        CMatrix bi = b;
        bi.invert();
        EXPECT_TRUE(matrixNear(ab, product(bi, ai), 1e-5f));
        // A rotation's inverse is its transpose.
        b.transpose();
        EXPECT_TRUE(matrixNear(bi, b, 1e-6f));
    }
}

// A global because the report hook is a plain function without a context argument; it is set
// inside the death test before the hook can run.
CReportCapture* theCapture = nullptr;
// Copies the captured log to stderr, the only stream that a gtest death test matches its pattern
// against.
void printCapturedLog(const char*, bool) {
    std::fprintf(stderr, "LOG[%s]", theCapture->text().c_str());
}

TEST(MatrixDeathTest, InvertOfSingularMatrixStopsAfterPrintingTheRows) {
    // The second row is twice the first, so the determinant is zero: -4 - 2 + 6. These small
    // values are exact in float, so no rounding hides it. The capture and the hook are set up in
    // the child process and do not reach other tests.
    EXPECT_EXIT(
        {
            theCapture = new CReportCapture;
            setGTFOReportErrorHook(printCapturedLog);
            CMatrix m(1, 2, 3, 2, 4, 6, 0, 1, 0.5f);
            m.invert();
        },
        ::testing::ExitedWithCode(1),
        "LOG\\[1.000000,2.000000,3.000000\n2.000000,4.000000,6.000000\n0.000000,1.000000,0.500000\n(.|\n)*"
        "FATAL ERROR\nMsg: CMatrix::invert - Singular matrix\nFile: matrix.cpp");
}

// Rows such as (0.8, 0.6, 0) have unit length (0.64 + 0.36 = 1), so the length checks pass and
// only the dot product of the skewed pair, 2 · 0.8 · 0.6 = 0.96, gives them away. A stretch of
// 1.004 gives a squared length of about 1.008 and is still accepted.
TEST(MatrixTest, IsBadRotMatrixFindsEachKindOfFault) {
    struct Case {
        const char* name;
        CMatrix m;
        bool bad;
    } cases[] = {
        {"identity", kMatrixIdentity, false},
        {"rotation", GenMatrix(CEulerAngles(0.4f, 2.0f, -1.0f)), false},
        {"within tolerance", CMatrix(1.004f, 0, 0, 0, 1, 0, 0, 0, 1), false},
        {"scaled", CMatrix(2, 0, 0, 0, 2, 0, 0, 0, 2), true},
        {"long row", CMatrix(1, 0, 0, 0, 1, 0.2f, 0, 0, 1), true},
        // Unit rows and columns, but one pair of rows 0.96 apart from perpendicular: each pair.
        {"rows 0 and 1 skewed", CMatrix(0.8f, 0.6f, 0, 0.6f, 0.8f, 0, 0, 0, 1), true},
        {"rows 0 and 2 skewed", CMatrix(0.8f, 0, 0.6f, 0, 1, 0, 0.6f, 0, 0.8f), true},
        {"rows 1 and 2 skewed", CMatrix(1, 0, 0, 0, 0.8f, 0.6f, 0, 0.6f, 0.8f), true},
        {"mirror is still orthonormal", CMatrix(-1, 0, 0, 0, 1, 0, 0, 0, 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m.isBadRotMatrix(), c.bad) << c.name;
    // A mirror has unit, perpendicular rows and passes isBadRotMatrix, so handedness needs this
    // separate test.
    EXPECT_TRUE(CMatrix(-1, 0, 0, 0, 1, 0, 0, 0, 1).isMirrored());
    EXPECT_FALSE(kMatrixIdentity.isMirrored());
}

TEST(MatrixTest, EqualityIsExactAndToleranceComparesRowDotsOnly) {
    CMatrix a = GenMatrix(CEulerAngles(0.1f, 0.2f, 0.3f));
    CMatrix b = a;
    EXPECT_TRUE(a == b);
    // The smallest possible step of a float, enough to break exact equality.
    b.m4 = std::nextafter(b.m4, 2.0f);
    EXPECT_FALSE(a == b);
    CMatrix n = a;
    n.m8 = NAN;
    EXPECT_FALSE(n == n);

    EXPECT_TRUE(a.isEqualToWithinTolerance(b, 0.0001f));
    CMatrix doubled(2 * a.m0, 2 * a.m1, 2 * a.m2, 2 * a.m3, 2 * a.m4, 2 * a.m5, 2 * a.m6, 2 * a.m7, 2 * a.m8);
    // Passing with zero tolerance shows that a row dot is only held to a lower bound: 2 is as good
    // as 1, so scaling up goes unnoticed.
    EXPECT_TRUE(a.isEqualToWithinTolerance(doubled, 0.0f)); // each row dot is 2
    CMatrix turned = GenMatrix(CEulerAngles(0.1f, 0.3f, 0.3f));
    // Headings 0.1 apart give row dots of cos 0.1, about 0.995, for the first and last rows. The
    // shortfall of 0.005 lies between the two tolerances used here.
    EXPECT_TRUE(a.isEqualToWithinTolerance(turned, 0.01f));
    EXPECT_FALSE(a.isEqualToWithinTolerance(turned, 0.001f));
}

TEST(MatrixTest, SetupToLookInDirection) {
    CMatrix m;
    m.setupToLookInDirection(CVector(0, 2, 0)); // vertical: fixed right axis
    EXPECT_EQ(m.getBodyXAxisInInertialSpace(), CVector(1, 0, 0));
    // The length of the direction carries over: z is (0, 2, 0) and y is z × x = (0, 0, -2). Only a
    // unit direction yields a pure rotation, which is why the loop below draws unit vectors.
    EXPECT_EQ(m.getBodyYAxisInInertialSpace(), CVector(0, 0, -2));
    EXPECT_EQ(m.getBodyZAxisInInertialSpace(), CVector(0, 2, 0));

    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CVector d = in.unitVector();
        m.setupToLookInDirection(d);
        // Both routes must agree, so looking along a direction adds no bank beyond what
        // delta2Orient gives.
        EXPECT_TRUE(matrixNear(m, GenMatrix(delta2Orient(d)), 2e-6f));
    }
}

TEST(MatrixTest, QuaternionRoundTrips) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CQuat q = in.unitQuat();
        CMatrix m;
        m.fromQuatL2P(q);
        EXPECT_FALSE(m.isBadRotMatrix());
        // A matrix cannot record the sign of the quaternion it came from, so q and -q are both
        // accepted.
        EXPECT_TRUE(sameRotation(m.toQuatL2P(), q, 2e-6f));
        // A non-unit quaternion is normalised implicitly.
        CMatrix scaled;
        scaled.fromQuatL2P(q * 3.0f);
        EXPECT_TRUE(matrixNear(scaled, m, 1e-6f));
        // And every Euler rotation survives matrix -> quaternion -> matrix.
        CMatrix g = GenMatrix(in.angles(3.1f));
        CMatrix back;
        back.fromQuatL2P(g.toQuatL2P());
        EXPECT_TRUE(matrixNear(back, g, 2e-6f));
    }
}

// Identity has a positive trace. Each half turn has a trace of -1 and w = 0, so the conversion has
// to start from the largest diagonal element instead, a different one in each case.
TEST(MatrixTest, ToQuatTakesEachBranchOfTheDiagonal) {
    struct Case {
        const char* name;
        CMatrix m;
        CQuat q;
    } cases[] = {
        {"trace", kMatrixIdentity, CQuat(1, 0, 0, 0)},
        {"x half turn", CMatrix(1, 0, 0, 0, -1, 0, 0, 0, -1), CQuat(0, 1, 0, 0)},
        {"y half turn", CMatrix(-1, 0, 0, 0, 1, 0, 0, 0, -1), CQuat(0, 0, 1, 0)},
        {"z half turn", CMatrix(-1, 0, 0, 0, -1, 0, 0, 0, 1), CQuat(0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        CQuat q = c.m.toQuatL2P();
        // Zero tolerance works because these inputs need only exact square roots and divisions.
        EXPECT_TRUE(quatNear(q, c.q, 0.0f)) << c.name;
    }
}

TEST(MatrixTest, ConcatenationAppliesTheRightFactorFirstAndMayAlias) {
    CMatrix a = GenMatrix(CEulerAngles(0.3f, 1.0f, 0));
    CMatrix b = GenMatrix(CEulerAngles(-0.5f, 0, 2.0f));
    CVector v(0.2f, -0.7f, 1.5f);
    CMatrix ab = product(a, b);
    EXPECT_TRUE(vectorNear(ab.xformB2I(v), a.xformB2I(b.xformB2I(v)), 1e-6f));
    CMatrix left = a, right = b;
    // The output is also an input, so the product must be complete before any element of it is
    // overwritten. The exact comparison with ab would expose a partly updated factor.
    matrixConcatonate(&left, left, b);
    matrixConcatonate(&right, a, right);
    EXPECT_EQ(left, ab);
    EXPECT_EQ(right, ab);
}

} // namespace
