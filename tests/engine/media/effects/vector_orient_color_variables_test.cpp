// The vector, orientation and colour kinds of effect variables with a fixed seed: values,
// draw counts and orders, the colour packing (clamped, white for a curve that gives none),
// references to other variables and code inputs.
#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/orient_variables.h"
#include "engine/media/effects/vector_variables.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tools/content/effect_writer.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Checks the value each variable kind returns and how many random steps it takes to get there. The
// random kinds share one global, gRandomNumber: a guard seeds it, drawsSince counts the steps
// since a noted value, and nextSeed foretells a step without taking it. Anything foretold must
// therefore be computed before the call that draws. Other tests cover references that fall back to
// shared constants, and code inputs, whose values are looked up through the effect instance passed
// to get.
CDynamicFloat constantOf(float value) {
    CDynamicFloat f;
    f.mConstant = value;
    return f;
}

TEST(VectorVariableTest, RangeDrawsOnePointOnTheSegment) {
    CEffectsRandomGuard seed(11u);
    CVectorRange range;
    range.mMin = CVector(0, 0, 0);
    range.mMax = CVector(2, 4, 6);
    for (int i = 0; i < 100; ++i) {
        const unsigned before = gRandomNumber;
        const CVector v = range.get(0.0f, nullptr);
        // One draw serves all three axes, which keeps the point on the line between the corners: a
        // fraction of 0.25 gives (0.5, 1, 1.5). Separate draws would fill the box instead.
        ASSERT_EQ(drawsSince(before), 1);
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LT(v.x, 2.0f);
        EXPECT_FLOAT_EQ(v.y, 2.0f * v.x);
        EXPECT_FLOAT_EQ(v.z, 3.0f * v.x);
    }
}

TEST(VectorVariableTest, BoxVolumeAndFaces) {
    CEffectsRandomGuard seed(123u);
    CVectorBox box;
    box.mMin = CVector(-1, 2, -3);
    box.mMax = CVector(1, 2, 3); // flat in y
    for (int i = 0; i < 50; ++i) {
        const unsigned before = gRandomNumber;
        const CVector v = box.get(0.0f, nullptr);
        // The flat y axis still takes its draw, so the number of steps does not depend on the
        // box's shape.
        ASSERT_EQ(drawsSince(before), 3);
        EXPECT_TRUE(v.x >= -1 && v.x < 1 && v.y == 2 && v.z >= -3 && v.z < 3);
    }
    // Surface: one step picks the face (seed mod 6), then two draws; every face alike, so the
    // flat box's two y faces still take a third of the points.
    box.mSurfaceOnly = true;
    int faces[6] = {};
    constexpr int kSamples = 6000;
    for (int i = 0; i < kSamples; ++i) {
        // Foretells the face from the coming step. It has to happen before get, which moves
        // gRandomNumber on.
        const int face = int(nextSeed(gRandomNumber) % 6);
        const unsigned before = gRandomNumber;
        const CVector v = box.get(0.0f, nullptr);
        ASSERT_EQ(drawsSince(before), 3);
        ++faces[face];
        switch (face) {
        case 0:
            EXPECT_EQ(v.x, 1.0f);
            break;
        case 1:
            EXPECT_EQ(v.x, -1.0f);
            break;
        case 4:
            EXPECT_EQ(v.z, 3.0f);
            break;
        case 5:
            EXPECT_EQ(v.z, -3.0f);
            break;
        // Faces 2 and 3 are the two y faces, and both lie at y = 2 in this box.
        default:
            EXPECT_EQ(v.y, 2.0f);
        }
    }
    // Two of six faces should get about 2000 of the 6000 points, give or take 200. Choosing by
    // area would put all of them here, as the other four faces have no area.
    EXPECT_NEAR(faces[2] + faces[3], kSamples / 3, kSamples / 30);
}

TEST(VectorVariableTest, PerturbTurnsWithinItsAngle) {
    CEffectsRandomGuard seed(55u);
    CVectorPerturb perturb;
    perturb.mDirection = CVector(0, 0, 2);
    perturb.mAngle = 0.0f;
    unsigned before = gRandomNumber;
    EXPECT_EQ(perturb.get(0.0f, nullptr), CVector(0, 0, 2));
    // Without a positive angle the direction is returned as it is, length included, and no random
    // step is taken. The count after the -5 case still uses this same starting value, so it covers
    // both calls.
    EXPECT_EQ(drawsSince(before), 0);
    perturb.mAngle = -5.0f;
    EXPECT_EQ(perturb.get(0.0f, nullptr), CVector(0, 0, 2));
    EXPECT_EQ(drawsSince(before), 0);

    perturb.mAngle = 30.0f;
    float widest = 0.0f;
    for (int i = 0; i < 500; ++i) {
        before = gRandomNumber;
        const CVector v = perturb.get(0.0f, nullptr);
        ASSERT_EQ(drawsSince(before), 4);
        EXPECT_NEAR(v.length(), 2.0f, 1e-4f);
        // The direction is +z, so z over length is the cosine of the turn. fmin keeps a quotient
        // rounded to just above 1 from making acos return NaN.
        const float angle = std::acos(std::fmin(1.0f, v.z / v.length())) * 57.29578f;
        EXPECT_LT(angle, 30.01f);
        widest = std::fmax(widest, angle);
    }
    // Shows that the angle is really used and is measured from the direction to the edge. If 30
    // meant the full width of the cone, no turn would exceed 15 degrees.
    EXPECT_GT(widest, 25.0f);
}

TEST(VectorVariableTest, SphereSurfaceAndVolume) {
    CEffectsRandomGuard seed(909u);
    CVectorSphere sphere;
    sphere.mCentre = CVector(1, -2, 3);
    sphere.mRadius = 2.0f;
    sphere.mSurfaceOnly = true;
    for (int i = 0; i < 200; ++i) {
        const unsigned before = gRandomNumber;
        const CVector v = sphere.get(0.0f, nullptr);
        ASSERT_EQ(drawsSince(before), 2);
        EXPECT_NEAR(distance(v, sphere.mCentre), 2.0f, 1e-5f);
    }
    sphere.mSurfaceOnly = false;
    for (int i = 0; i < 200; ++i) {
        EXPECT_LE(distance(sphere.get(0.0f, nullptr), sphere.mCentre), 2.0f + 1e-5f);
    }
}

TEST(VectorVariableTest, OrientAndLengthFollowItsVariables) {
    CVectorOrientAndLength v;
    EXPECT_EQ(v.get(0.0f, nullptr), CVector(0, 0, 0)); // the zero constants
    CFloatConstant three(3.0f);
    v.mLength = &three;
    // The zero orientation faces +z, so a length of 3 gives (0, 0, 3).
    EXPECT_EQ(v.get(0.0f, nullptr), CVector(0, 0, 3));

    COrientConstant turned(CEulerAngles(0.0f, kHalfPi, 0.0f)); // heading 90°: forward is +x
    v.mOrientation = &turned;
    EXPECT_TRUE(vectorNear(v.get(0.0f, nullptr), CVector(3, 0, 0), 1e-5f));

    // Removing a variable puts the zero constant in its place, not null, so get still has
    // something to call. Only the slot that holds the given pointer changes.
    v.removeVariablePointer(&three);
    EXPECT_EQ(v.mLength, &kFlarionConstantZeroFloat);
    EXPECT_EQ(v.mOrientation, &turned);
    v.removeVariablePointer(&turned);
    EXPECT_EQ(v.mOrientation, &kFlarionConstantZeroOrient);
}

TEST(VectorVariableTest, CurvedVectors) {
    CVectorLengthByTime byLength;
    byLength.mDirection = CVector(0, 3, 4);
    byLength.mLengthCurve = constantOf(10.0f);
    byLength.mLengthCurve.mTimeScaled = 1;
    // The scaled curve gives 10 * 0.5 = 5, and the direction is brought to unit length first: (0,
    // 0.6, 0.8) * 5 = (0, 3, 4). Without that step the result would be five times as long.
    EXPECT_TRUE(vectorNear(byLength.get(0.5f, nullptr), CVector(0, 3, 4), 1e-5f));
    byLength.mDirection = CVector(0, 0, 0);
    // A direction of no length cannot be normalised; the result must be zero, not the NaN of a
    // division by zero.
    EXPECT_EQ(byLength.get(0.5f, nullptr), CVector(0, 0, 0));

    CVectorByTime byTime;
    byTime.mCurveX = constantOf(1.0f);
    byTime.mCurveY = constantOf(-2.0f);
    byTime.mCurveZ = constantOf(3.0f);
    byTime.mCurveZ.mTimeScaled = 1;
    // Only z is scaled by time, 3 * 2 = 6; x and y keep their constants.
    EXPECT_EQ(byTime.get(2.0f, nullptr), CVector(1, -2, 6));
}

TEST(OrientVariableTest, RandomKindsDrawInTheirOrder) {
    CEffectsRandomGuard seed(17u);
    // The constructed state: only the bank is random.
    COrientRandom random;
    unsigned before = gRandomNumber;
    CEulerAngles a = random.getAsEulerAngles(0.0f, nullptr);
    EXPECT_EQ(drawsSince(before), 1);
    EXPECT_EQ(a.pitch, 0.0f);
    EXPECT_EQ(a.heading, 0.0f);
    // After the single step gRandomNumber is the very number drawn. A draw of 1073741824 is half
    // of the divisor and gives a bank of about 0.
    EXPECT_EQ(a.bank, -kPi + kTwoPi * (float(gRandomNumber) / 2147483648.0f));

    // All three: pitch, then bank, then heading.
    random.mRandomPitch = random.mRandomHeading = true;
    // The bank is still random from the constructed state, so three steps are foretold here,
    // before the call uses them up.
    const unsigned s1 = nextSeed(gRandomNumber), s2 = nextSeed(s1), s3 = nextSeed(s2);
    a = random.getAsEulerAngles(0.0f, nullptr);
    EXPECT_EQ(a.pitch, -kPi + kTwoPi * (float(s1) / 2147483648.0f));
    EXPECT_EQ(a.bank, -kPi + kTwoPi * (float(s2) / 2147483648.0f));
    EXPECT_EQ(a.heading, -kPi + kTwoPi * (float(s3) / 2147483648.0f));

    COrientVariance variance;
    variance.mBase = CEulerAngles(0.1f, 0.2f, 0.3f);
    before = gRandomNumber;
    a = variance.getAsEulerAngles(0.0f, nullptr);
    EXPECT_EQ(drawsSince(before), 0);
    EXPECT_TRUE(anglesNear(a, variance.mBase, 0.0f));
    // The zero pitch takes no draw, so the first step goes to the bank. A draw of 1610612736 gives
    // 1.5 - 1 = 0.5, hence a bank of 0.3 + 0.5 = 0.8.
    variance.mVariance = CEulerAngles(0.0f, 2.0f, 1.0f); // bank, then heading
    const unsigned b1 = nextSeed(gRandomNumber), b2 = nextSeed(b1);
    a = variance.getAsEulerAngles(0.0f, nullptr);
    EXPECT_EQ(a.pitch, 0.1f);
    EXPECT_EQ(a.bank, 0.3f + 1.0f * (float(b1) / 1073741824.0f - 1.0f));
    EXPECT_EQ(a.heading, 0.2f + 2.0f * (float(b2) / 1073741824.0f - 1.0f));

    // The matrix of a random kind is the matrix of a fresh draw.
    const unsigned replay = gRandomNumber;
    const CMatrix m = variance.getAsMatrix(0.0f, nullptr);
    // Each call draws anew, so the state is put back to make the angles repeat the draws that made
    // the matrix.
    gRandomNumber = replay;
    EXPECT_EQ(m, GenMatrix(variance.getAsEulerAngles(0.0f, nullptr)));
}

TEST(OrientVariableTest, ConstantAndCurvedOrientations) {
    COrientByTime byTime;
    byTime.mPitchCurve = constantOf(90.0f);
    byTime.mHeadingCurve = constantOf(90.0f);
    byTime.mBankCurve = constantOf(90.0f);
    // The curves hold degrees and the result is in radians, while COrientConstant below returns
    // the numbers of its body unchanged.
    EXPECT_TRUE(anglesNear(byTime.getAsEulerAngles(0.0f, nullptr), CEulerAngles(kHalfPi, kHalfPi, kHalfPi), 1e-6f));
    EXPECT_EQ(byTime.getAsMatrix(0.0f, nullptr), GenMatrix(byTime.getAsEulerAngles(0.0f, nullptr)));

    EXPECT_EQ(kFlarionConstantZeroOrient.getAsMatrix(0.0f, nullptr), kMatrixIdentity);
    std::string bytes;
    appendEffectFloat(bytes, 0.5f);
    appendEffectFloat(bytes, -1.0f);
    appendEffectFloat(bytes, 2.0f);
    COrientConstant constant;
    ASSERT_TRUE(loadFromBytes(constant, bytes));
    EXPECT_TRUE(anglesNear(constant.getAsEulerAngles(0.0f, nullptr), CEulerAngles(0.5f, -1.0f, 2.0f), 0.0f));
    // The matrix must follow the angles just loaded, not those the object was constructed with.
    EXPECT_EQ(constant.getAsMatrix(0.0f, nullptr), GenMatrix(CEulerAngles(0.5f, -1.0f, 2.0f)));
}

// Evaluates a curve with a single key at time 0. The list must hold four values, alpha, red,
// green, blue, because they are read by position with no check of the count.
uint32_t colourAt(std::initializer_list<float> channels, int type = 1) {
    CColorConstantCurve c;
    c.mCurve.mType = type;
    const float* f = channels.begin();
    c.mCurve.mKeys.add(CKeyFramedARGB::SKeyFrame{0.0f, f[0], f[1], f[2], f[3]});
    return c.get(0.0f, nullptr);
}

TEST(ColorVariableTest, CurveChannelsAreClampedAndPacked) {
    // Alpha is the top byte, and fractions are cut off: 0.5 * 255 = 127.5 becomes 7F.
    EXPECT_EQ(colourAt({1.0f, 0.5f, 0.0f, 1.0f}), 0xFF7F00FFu);
    // Out of range channels clamp instead of carrying into their neighbour or wrapping.
    EXPECT_EQ(colourAt({1.5f, 0.0f, 2.0f, 0.0f}), 0xFF00FF00u);
    EXPECT_EQ(colourAt({-0.5f, 1.0f, -3.0f, 0.25f}), 0x00FF003Fu);
    // NaN fails every ordered comparison, so the clamp has to be written in a way that still turns
    // it into 0.
    EXPECT_EQ(colourAt({std::nanf(""), 1.0f, 1.0f, 1.0f}), 0x00FFFFFFu);

    // A curve that gives no colour gives opaque white.
    CColorConstantCurve none;
    EXPECT_EQ(none.get(0.5f, nullptr), 0xFFFFFFFFu);
    none.mCurve.mKeys.add(CKeyFramedARGB::SKeyFrame{0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    none.mCurve.mKeys.add(CKeyFramedARGB::SKeyFrame{1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    // The keys are transparent black, so white shows that a curve of type 0 does not use them.
    EXPECT_EQ(none.get(0.5f, nullptr), 0xFFFFFFFFu); // type 0

    EXPECT_EQ(kFlarionConstantWhiteColor.get(0.0f, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(kFlarionConstantBlackColor.get(0.0f, nullptr), 0xFF000000u);
}

TEST(CodeInputTest, EachKindReadsItsSlotOrItsEmptyValue) {
    CEffect effect;
    CVectorCodeInput vector;
    COrientCodeInput orient;
    CColorCodeInput colour;
    CColorCodeInput unslotted;
    CEffectInstance instance;
    // The instance has no slots yet, so each kind gives its empty value: zero for the vector and
    // the angles, opaque white for the colour.
    EXPECT_EQ(vector.get(0.0f, &instance), CVector(0, 0, 0));
    EXPECT_TRUE(anglesNear(orient.getAsEulerAngles(0.0f, &instance), CEulerAngles(0, 0, 0), 0.0f));
    EXPECT_EQ(colour.get(0.0f, &instance), 0xFFFFFFFFu);

    // Gives three of the four inputs a slot; unslotted is left out for the checks below.
    setUpCodeInputs(effect, instance,
                    {codeInputSlot(&vector, 1, 2, 3), codeInputSlot(&orient, 0.5f, 0.25f, 0.125f),
                     colourInputSlot(&colour, 0x80112233u)});
    EXPECT_EQ(vector.get(0.0f, &instance), CVector(1, 2, 3));
    EXPECT_TRUE(anglesNear(orient.getAsEulerAngles(0.0f, &instance), CEulerAngles(0.5f, 0.25f, 0.125f), 0.0f));
    EXPECT_EQ(orient.getAsMatrix(0.0f, &instance), GenMatrix(CEulerAngles(0.5f, 0.25f, 0.125f)));
    EXPECT_EQ(colour.get(0.0f, &instance), 0x80112233u);

    colour.setValue(0x01020304u, &instance);
    EXPECT_EQ(colour.get(0.0f, &instance), 0x01020304u);
    unslotted.setValue(0x01020304u, &instance); // no slot: nothing changes
    EXPECT_EQ(unslotted.get(0.0f, &instance), 0xFFFFFFFFu);
    EXPECT_EQ(vector.get(0.0f, &instance), CVector(1, 2, 3));
    // Without an instance there is nowhere to store the value, so the call does nothing and the
    // earlier colour remains.
    colour.setValue(0x55555555u, nullptr);
    EXPECT_EQ(colour.get(0.0f, &instance), 0x01020304u);
}

} // namespace
