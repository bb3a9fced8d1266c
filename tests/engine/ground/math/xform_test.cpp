// CXForm: row-vector application, product order, set-ups and their inverses, extraction,
// inversion (and its fatal stop) and tweening.
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/report_capture.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Makes a transform of rotation and translation without scale. Its 3x3 block is a pure rotation
// and so can be inverted; a test that wants scale multiplies it in itself.
CXForm randomXForm(CTestInputs& in) {
    CXForm x;
    x.setupLocalToParent(in.vector(50), in.angles(3.1f));
    return x;
}

TEST(XFormTest, PointsAndSimpleSetups) {
    struct Case {
        const char* name;
        CXForm x;
        CVector in, out;
    } cases[] = {
        {"translate",
         [] {
             // The setups fill an existing object, so each table row builds a local one in a
             // lambda that is called on the spot and returns it.
             CXForm x;
             x.setupTranslate(CVector(10, 0, 0));
             return x;
         }(),
         CVector(1, 2, 3), CVector(11, 2, 3)},
        {"scale",
         [] {
             CXForm x;
             x.setupScale(2);
             return x;
         }(),
         CVector(1, 2, 3), CVector(2, 4, 6)},
        {"rotY heading",
         [] {
             CXForm x;
             // A quarter turn about y takes +z to +x, the same sense as a positive heading.
             x.setupRotY(kHalfPi);
             return x;
         }(),
         CVector(0, 0, 1), CVector(1, 0, 0)},
        {"rotX pitch",
         [] {
             CXForm x;
             // A quarter turn about x takes +z to -y, so a positive pitch looks down here as well.
             x.setupRotX(kHalfPi);
             return x;
         }(),
         CVector(0, 0, 1), CVector(0, -1, 0)},
        {"rotZ bank",
         [] {
             CXForm x;
             x.setupRotZ(kHalfPi);
             return x;
         }(),
         CVector(1, 0, 0), CVector(0, 1, 0)},
        {"identity", kXFormIdentity, CVector(4, 5, 6), CVector(4, 5, 6)},
    };
    for (const Case& c : cases) {
        // The float nearest to a quarter turn has a cosine of about -4e-8 rather than 0, so the
        // rotated results are compared with a small tolerance.
        EXPECT_TRUE(vectorNear(c.in * c.x, c.out, 1e-7f)) << c.name;
        CVector p = c.in;
        p *= c.x;
        // The in-place form must match the binary operator bit for bit.
        EXPECT_EQ(p, c.in * c.x) << c.name;
    }
    CXForm t;
    t.setupTranslate(CVector(10, 20, 30));
    EXPECT_EQ(t.rotate(CVector(1, 2, 3)), CVector(1, 2, 3)); // directions ignore T
}

TEST(XFormTest, RotationSetupsMatchTheColumnVectorMatrices) {
    CTestInputs in;
    for (int i = 0; i < 50; ++i) {
        float a = in.uniform(-3.1f, 3.1f);
        CVector v = in.vector(5);
        // One object goes through all three setups, so each of them must overwrite whatever the
        // one before left in the elements.
        CXForm x;
        x.setupRotX(a);
        // The row vector goes on the left of a CXForm, while GenMatrix works on column vectors.
        // Equal results for the same angle mean that the CXForm block is the transpose of the
        // body-to-inertial matrix.
        EXPECT_TRUE(vectorNear(v * x, GenMatrix(CEulerAngles(a, 0, 0)).xformB2I(v), 1e-5f));
        x.setupRotY(a);
        EXPECT_TRUE(vectorNear(v * x, GenMatrix(CEulerAngles(0, a, 0)).xformB2I(v), 1e-5f));
        x.setupRotZ(a);
        EXPECT_TRUE(vectorNear(v * x, GenMatrix(CEulerAngles(0, 0, a)).xformB2I(v), 1e-5f));
    }
}

TEST(XFormTest, ProductAppliesTheLeftFactorFirst) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CXForm a = randomXForm(in), b = randomXForm(in);
        CVector p = in.vector(20);
        EXPECT_TRUE(vectorNear(p * (a * b), (p * a) * b, 1e-3f));
        CXForm c = a;
        c *= b;
        // Here the destination is also a source, once as the left factor and once as the right. A
        // product that wrote its result straight into the destination would read elements it had
        // already replaced.
        CXForm d = a, e = b;
        matrixConcatenate(&d, d, b);
        matrixConcatenate(&e, a, e);
        EXPECT_TRUE(c == a * b);
        EXPECT_TRUE(d == a * b);
        EXPECT_TRUE(e == a * b);
    }
}

TEST(XFormTest, ParentToLocalInvertsLocalToParentForEveryOrientationForm) {
    CTestInputs in;
    // The first two directions are vertical, where a heading cannot be read from the direction.
    // The other two have unit length, for example 0.48² + 0.6² + 0.64² = 0.2304 + 0.36 + 0.4096 =
    // 1.
    const CVector dirs[] = {CVector(0, 1, 0), CVector(0, -1, 0), CVector(0.6f, 0, 0.8f), CVector(0.48f, 0.6f, 0.64f)};
    for (int i = 0; i < kRandomCases; ++i) {
        CVector pos = in.vector(100);
        CVector p = in.vector(20);
        CEulerAngles e = in.angles(3.1f);
        CXForm l2p, p2l;
        l2p.setupLocalToParent(pos, e);
        p2l.setupParentToLocal(pos, e);
        // The point goes into local space first and then back out, so the result must be the
        // starting point again. The same round trip is repeated below for the matrix and direction
        // forms.
        EXPECT_TRUE(vectorNear((p * p2l) * l2p, p, 1e-4f));
        CMatrix m = GenMatrix(in.angles(3.1f));
        l2p.setupLocalToParent(pos, m);
        p2l.setupParentToLocal(pos, m);
        EXPECT_TRUE(vectorNear((p * p2l) * l2p, p, 1e-4f));
        // The loop index cycles through the four directions, so the vertical ones meet many
        // different positions.
        const CVector& d = dirs[i % 4];
        l2p.setupLocalToParent(pos, d);
        p2l.setupParentToLocal(pos, d);
        EXPECT_TRUE(vectorNear((p * p2l) * l2p, p, 1e-4f));
    }
}

TEST(XFormTest, LocalToParentRowsAreTheLocalAxes) {
    CXForm x;
    x.setupLocalToParent(CVector(1, 2, 3), CVector(0, -1, 0));
    CXForm expected = kXFormIdentity;
    // Elements 4 to 6 are the local y axis and 8 to 10 the local z axis. Looking straight down,
    // local z becomes parent -y and local y becomes parent +z, while x stays. The comparison is
    // exact, so the vertical case may not leave small sine or cosine residues.
    expected.X[4] = 0, expected.X[5] = 0, expected.X[6] = 1;
    expected.X[8] = 0, expected.X[9] = -1, expected.X[10] = 0;
    expected.setTrans(CVector(1, 2, 3));
    EXPECT_TRUE(x == expected);

    CEulerAngles e(0.2f, -0.9f, 1.1f);
    x.setupLocalToParent(CVector(5, 6, 7), e);
    CMatrix m;
    x.extractDirMatrix_L2P(&m);
    // Storing the matrix in the transform and reading it back must not change a bit.
    EXPECT_EQ(m, GenMatrix(e));
    EXPECT_EQ(x.extractPos_L2P(), CVector(5, 6, 7));
    EXPECT_EQ(x.extractTrans(), CVector(5, 6, 7));
    // Taking the translation away from the transformed local +z leaves the pure forward direction.
    EXPECT_TRUE(vectorNear(CVector(0, 0, 1) * x - CVector(5, 6, 7), orient2Delta(e), 1e-6f));
}

TEST(XFormTest, ExtractPBHToleratesUniformScale) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CEulerAngles e = in.angles();
        CXForm x, s;
        x.setupLocalToParent(in.vector(10), e);
        EXPECT_TRUE(anglesNear(x.extractPBH_L2P(), e, 2e-5f));
        s.setupScale(3);
        // The scale on the left makes each row of the rotation three times as long. The angles
        // must come out as if the rows had unit length.
        EXPECT_TRUE(anglesNear((s * x).extractPBH_L2P(), e, 2e-5f));
    }
}

TEST(XFormTest, PartialModifiers) {
    CXForm x;
    x.setupLocalToParent(CVector(1, 2, 3), CEulerAngles(0.5f, 1.0f, -0.2f));
    CXForm y = x;
    y.noTrans();
    EXPECT_EQ(y.extractTrans(), vzero);
    // The rotation block has to survive untouched, hence the exact comparison.
    EXPECT_EQ(y.rotate(CVector(1, 2, 3)), x.rotate(CVector(1, 2, 3)));
    y = x;
    y.noRotScale();
    EXPECT_TRUE(y == [] {
        CXForm t;
        t.setupTranslate(CVector(1, 2, 3));
        return t;
    }());
    y = x;
    y.setTrans(CVector(7, 8, 9));
    EXPECT_EQ(y.extractTrans(), CVector(7, 8, 9));

    // noScale strips a non-uniform scale and keeps the orientation and T.
    CXForm s = kXFormIdentity;
    // These are the diagonal elements of the block. With s on the left, the rows of x are
    // stretched by 2, 3 and 0.5, and rescaling each row to unit length restores x. In the order x
    // * s the columns would be stretched instead, and the rows would no longer be at right angles.
    s.X[0] = 2, s.X[5] = 3, s.X[10] = 0.5f;
    CXForm scaled = s * x;
    scaled.noScale();
    EXPECT_TRUE(xformNear(scaled, x, 1e-6f));
}

TEST(XFormTest, QuaternionConversions) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CEulerAngles e = in.angles(3.1f);
        CQuat q = euler2quat_L2P(e);
        CXForm fromQuat = quat2xform(q);
        CXForm fromAngles;
        fromAngles.setupLocalToParent(vzero, e);
        EXPECT_TRUE(xformNear(fromQuat, fromAngles, 2e-6f));
        // A quaternion and its negative describe the same rotation, so the way back is compared as
        // a rotation and not component by component.
        EXPECT_TRUE(sameRotation(xform2quat(fromAngles), q, 2e-6f));
        CXForm keep;
        keep.setupTranslate(CVector(1, 2, 3));
        // Only the rotation is replaced; the translation set just before must still be there.
        keep.setRotationFromQuat(q);
        EXPECT_EQ(keep.extractTrans(), CVector(1, 2, 3));
    }
}

TEST(XFormTest, InverseIdentities) {
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CXForm a = randomXForm(in), b = randomXForm(in);
        CXForm s;
        // The factor is at least 0.5, which keeps the block well away from singular, where
        // inverse() stops the program.
        s.setupScale(in.uniform(0.5f, 3));
        a = s * a;
        CVector p = in.vector(20);
        EXPECT_TRUE(vectorNear((p * a) * inverse(a), p, 2e-4f));
        EXPECT_TRUE(xformNear(a * inverse(a), kXFormIdentity, 1e-4f));
        // The inverse of a product is the product of the inverses in reverse order: undoing "a,
        // then b" starts with b.
        EXPECT_TRUE(xformNear(inverse(a * b), inverse(b) * inverse(a), 1e-3f));
    }
}

// The hook is a plain function with a fixed signature and no room for a context argument, so it
// reaches the capture through this pointer.
CReportCapture* xformCapture = nullptr;
void printXformCapturedLog(const char*, bool) {
    std::fprintf(stderr, "LOG[%s]", xformCapture->text().c_str());
}

// The statement runs in a child process, so the hook and the capture never reach the other tests.
// Scale 0 with element 0 set to 1 gives a block with the diagonal 1, 0, 0 and determinant 0. The
// hook prints the captured log to stderr, which is where the expected text is looked for.
TEST(XFormDeathTest, InverseOfSingularBlockStopsAfterPrintingIt) {
    EXPECT_EXIT(
        {
            xformCapture = new CReportCapture;
            setGTFOReportErrorHook(printXformCapturedLog);
            CXForm x;
            x.setupScale(0);
            x.X[0] = 1;
            x.setTrans(CVector(4, 5, 6));
            inverse(x);
        },
        ::testing::ExitedWithCode(1),
        "LOG\\[Singular matrix\nm1=1.000000,m2=0.000000,m3=0.000000\nm4=0.000000,m5=0.000000,m6=0.000000\n"
        "m7=0.000000,m8=0.000000,m9=0.000000\ntx=4.000000,ty=5.000000,tz=6.000000\n(.|\n)*"
        "FATAL ERROR\nMsg: inverse\\(\\) - Singular matrix\nFile: xform.cpp");
}

TEST(XFormTest, EqualityIgnoresTheFourthColumn) {
    CXForm a = kXFormIdentity, b = kXFormIdentity;
    // Elements 3, 7, 11 and 15 form the fourth column. Element 14, changed next, is the z
    // translation and must count.
    b.X[3] = 5, b.X[7] = 6, b.X[11] = 7, b.X[15] = 8;
    EXPECT_TRUE(a == b);
    b.X[14] = 1;
    EXPECT_FALSE(a == b);
}

TEST(XFormTest, TweenEndsAndMidpoints) {
    CXForm a, b;
    a.setupTranslate(CVector(0, 0, 0));
    b.setupTranslate(CVector(10, 20, -4));
    struct Case {
        float t;
        const CXForm* expected;
    } ends[] = {{-1, &a}, {0, &a}, {1, &b}, {2, &b}};
    for (const Case& c : ends)
        EXPECT_TRUE(xformTween(a, b, c.t) == *c.expected) << c.t;
    CXForm mid = xformTween(a, b, 0.5f);
    CXForm expected;
    expected.setupTranslate(CVector(5, 10, -2));
    EXPECT_TRUE(xformNear(mid, expected, 1e-6f));

    // Rotation follows slerp, row scales and T follow linearly.
    CXForm r0, r1, s0, s1;
    r0.setupLocalToParent(CVector(0, 0, 0), CEulerAngles(0, 0, 0));
    r1.setupLocalToParent(CVector(4, 0, 0), CEulerAngles(0, 1.0f, 0));
    s0.setupScale(1);
    s1.setupScale(3);
    // At 0.25 the heading is 0.25 of 1.0, the scale is 1 + 0.25 * 2 = 1.5 and the x translation is
    // 0.25 * 4 = 1. The scales stand on the left and are applied first, so they do not stretch the
    // translation of 4.
    CXForm t = xformTween(s0 * r0, s1 * r1, 0.25f);
    CXForm rot;
    rot.setupLocalToParent(CVector(1, 0, 0), CEulerAngles(0, 0.25f, 0));
    CXForm scale;
    scale.setupScale(1.5f);
    EXPECT_TRUE(xformNear(t, scale * rot, 1e-5f));
}

TEST(XFormTest, IdentityConstant) {
    CXForm x;
    x.identity();
    EXPECT_TRUE(x == kXFormIdentity);
    // Reading the elements directly ties the constant to real numbers; the comparison above would
    // also pass if it and identity() were wrong in the same way.
    EXPECT_EQ(kXFormIdentity.X[0], 1.0f);
    EXPECT_EQ(kXFormIdentity.X[5], 1.0f);
    EXPECT_EQ(kXFormIdentity.X[10], 1.0f);
    EXPECT_EQ(kXFormIdentity.extractTrans(), vzero);
}

} // namespace
