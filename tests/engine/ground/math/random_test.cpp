// The engine random generator and its draws, and the scalar angle and rate helpers.
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "tests/engine/ground/math/math_test_util.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Each test starts the one generator from a known seed.
class RandomTest : public ::testing::Test {
  protected:
    // The draws in these tests advance one global state, gRandomNumber. Resetting it here keeps a
    // test's sequence independent of which tests ran before it, and makes the statistical checks
    // repeatable.
    void SetUp() override { gRandomNumber = 1; }
    // A separate model of one generator step, used to predict the state after a known number of
    // draws. The unsigned product wraps modulo 2³² and the mask keeps the low 31 bits.
    static unsigned next(unsigned seed) { return (seed * 1103515245u + 12345u) & 0x7FFFFFFFu; }
};

TEST_F(RandomTest, GeneratorSteps) {
    struct Case {
        // The last row starts from 2³¹ - 1, which acts as -1 modulo 2³¹: 12345 - 1103515245 +
        // 2147483648 = 1043980748.
        unsigned seed, next;
    } cases[] = {{0, 12345}, {1, 1103527590}, {2147483647, 1043980748}};
    for (const Case& c : cases) {
        gRandomNumber = c.seed;
        // The value returned is the new state, not the one before the step.
        EXPECT_EQ(inlineRand(), int(c.next));
        EXPECT_EQ(gRandomNumber, c.next);
    }
}

TEST_F(RandomTest, IRandRangesAndClamps) {
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(iRand(3, 3), 3);
    std::vector<int> counts(10, 0);
    for (int i = 0; i < 20000; ++i) {
        int n = iRand(0, 9);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 9);
        ++counts[n];
    }
    // About 2000 hits per value are expected, so 1500 is a loose lower bound.
    for (int n = 0; n < 10; ++n)
        EXPECT_GT(counts[n], 1500) << n;

    // The formula at chosen seeds: u = seed·2⁻³¹ of the NEXT seed.
    struct Case {
        unsigned seedBefore; // chosen so that the draw lands on a known u
        int lo, hi, expected;
    } cases[] = {
        {0, 0, 9, 0},   // u tiny
        {0, -5, 5, -4}, // -5 + 10.99999·u(12345) truncates toward zero: -4
    };
    for (const Case& c : cases) {
        // The generator steps before it is read, so seed 0 draws u = 12345 / 2³¹ ≈ 5.7e-6. Then -5
        // + 10.99999 · u ≈ -4.99994, which truncates to -4.
        gRandomNumber = c.seedBefore;
        EXPECT_EQ(iRand(c.lo, c.hi), c.expected);
    }
    // -5 comes only from u = 0 (truncation toward zero), so 0 is twice as common as others.
    std::vector<int> signedCounts(11, 0);
    for (int i = 0; i < 44000; ++i)
        ++signedCounts[iRand(-5, 5) + 5];
    // 44000 draws over a width of 11 give about 4000 per unit. Index 5 (value 0) collects
    // everything between -1 and 1, about 8000, and index 4 (value -1) about 4000.
    EXPECT_LT(signedCounts[0], 50);
    EXPECT_GT(signedCounts[5], 7000);
    EXPECT_LT(signedCounts[4], 5000);
}

TEST_F(RandomTest, IRandReachesHiForTheLargestDraws) {
    // Find a seed whose successor gives u ≥ 0.9 and check 9 comes out.
    unsigned seed = 0;
    // The search runs on the model and leaves the global alone. It stops one step before a large
    // draw: with u ≥ 0.95, 9.99999 · u is about 9.5 or more and truncates to 9.
    while (float(next(seed)) * (1.0f / 2147483648.0f) < 0.95f)
        seed = next(seed);
    gRandomNumber = seed;
    EXPECT_EQ(iRand(0, 9), 9);
}

TEST_F(RandomTest, FRandScalesTheUnitDraw) {
    gRandomNumber = 0;
    EXPECT_EQ(fRand(2.0f, 4.0f), 2.0f + 2.0f * (12345.0f / 2147483648.0f));
    for (int i = 0; i < 1000; ++i) {
        float f = fRand(-1.5f, 0.5f);
        // Both bounds are inclusive, because a draw close to 2³¹ can round up to u = 1 as a float.
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 0.5f);
    }
}

TEST_F(RandomTest, RandChoiceDrawsOncePerPositiveLaterWeight) {
    // The first item is taken without a draw, and a later one costs a draw if its weight is
    // positive. So {0, 0, 5} draws once and must end on index 2, while zero and negative weights
    // leave the generator untouched.
    struct Case {
        std::vector<float> weights;
        int expected; // -1: any
        unsigned draws;
    } cases[] = {
        {{0, 0, 5}, 2, 1},
        {{1, 0, 0}, 0, 0},
        {{7}, 0, 0},
        {{1, -2, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        gRandomNumber = 77;
        unsigned expectedSeed = 77;
        for (unsigned i = 0; i < c.draws; ++i)
            expectedSeed = next(expectedSeed);
        EXPECT_EQ(randChoice(int(c.weights.size()), c.weights.data()), c.expected);
        // Checking the state pins the number of draws; one more or one less would shift the
        // results of later users of the generator.
        EXPECT_EQ(gRandomNumber, expectedSeed);
    }
    float none = 3;
    // An empty list also yields 0, so a caller must check the count before using the index.
    EXPECT_EQ(randChoice(0, &none), 0);
    // Proportional to the weights.
    const float weights[] = {1, 2, 0, 1};
    int counts[4] = {};
    for (int i = 0; i < 40000; ++i)
        ++counts[randChoice(4, weights)];
    EXPECT_EQ(counts[2], 0);
    EXPECT_NEAR(counts[0], 10000, 600);
    EXPECT_NEAR(counts[1], 20000, 600);
    EXPECT_NEAR(counts[3], 10000, 600);
}

TEST_F(RandomTest, RandomVectors) {
    for (int i = 0; i < 2000; ++i) {
        unsigned before = gRandomNumber;
        CVector d = randomDirectionVector();
        EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
        // The cost is a fixed four draws, so the generator's position after the call is
        // predictable.
        EXPECT_EQ(gRandomNumber, next(next(next(next(before)))));
        CVector p = randomPointInUnitSphere();
        EXPECT_LE(p.lengthSq(), 1.0f + 1e-5f);
    }
}

TEST_F(RandomTest, PerturbVectorByAngle) {
    CVector d(0.6f, 0, 0.8f);
    gRandomNumber = 5;
    EXPECT_EQ(perturbVector(d, 0.0f), d);
    EXPECT_EQ(gRandomNumber, 5u); // no draw
    for (int i = 0; i < 1000; ++i) {
        unsigned before = gRandomNumber;
        CVector p = perturbVector(d, 0.3f);
        EXPECT_EQ(gRandomNumber, next(next(next(next(before)))));
        EXPECT_NEAR(p.length(), 1.0f, 1e-5f);
        // For unit vectors the dot product is the cosine of the angle between them. Cosine falls
        // as the angle grows, so staying within 0.3 means at least cos(0.3) ≈ 0.955.
        EXPECT_GE(p * d, mathf::cos(0.3f) - 1e-5f);
    }
}

TEST_F(RandomTest, PerturbVectorByPitchAndHeading) {
    unsigned before = gRandomNumber;
    EXPECT_EQ(perturbVector(CVector(0, 1, 0), 0, 0), CVector(0, 1, 0));
    // Unlike the single-angle form, this one draws twice even when both limits are zero.
    EXPECT_EQ(gRandomNumber, next(next(before)));
    for (int i = 0; i < 500; ++i) {
        CVector d(0.48f, -0.6f, 0.64f);
        CVector p = perturbVector(d, 0.2f, 0.4f);
        EXPECT_NEAR(p.length(), 1.0f, 1e-5f);
        CEulerAngles a = delta2Orient(d), b = delta2Orient(p);
        EXPECT_LE(std::fabs(b.pitch - a.pitch), 0.2f + 1e-5f);
        // The difference is wrapped because two close headings on either side of ±π differ by
        // almost 2π as plain numbers.
        EXPECT_LE(std::fabs(wrapPi(b.heading - a.heading)), 0.4f + 1e-5f);
    }
}

TEST(ScalarTest, Wrapping) {
    struct Case {
        float in, pi, twoPi;
    } cases[] = {
        {3 * kPi / 2, -kPi / 2, 3 * kPi / 2}, {kPi, kPi, kPi}, {-kPi, -kPi, kPi},  {-3 * kPi, -kPi, kPi},
        {-kPi / 2, -kPi / 2, 3 * kPi / 2},    {4 * kPi, 0, 0}, {0.5f, 0.5f, 0.5f}, {7, 7 - kTwoPi, 7 - kTwoPi},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(wrapPi(c.in), c.pi, 2e-6f) << c.in;
        EXPECT_NEAR(wrap2Pi(c.in), c.twoPi, 2e-6f) << c.in;
    }
    EXPECT_EQ(wrapPi(kPi), kPi); // ±π stay as they are
    EXPECT_EQ(wrapPi(-kPi), -kPi);
    CEulerAngles e = wrapPi(CEulerAngles(7, -7, 1));
    EXPECT_TRUE(anglesNear(e, CEulerAngles(7 - kTwoPi, kTwoPi - 7, 1), 2e-6f));
    // Far outside the 32-bit range the truncation saturates instead of misbehaving.
    float huge = wrap2Pi(1e20f);
    // This comparison fails for NaN alone; the range of the result is not checked.
    EXPECT_TRUE(huge == huge);
}

TEST(ScalarTest, RateLimitsAndLag) {
    // The step is at most 2 · 0.5 = 1 from the current value 0, and a nearer target, as in the
    // 0.25 case, is reached exactly.
    EXPECT_FLOAT_EQ(rateLimit(10, 2, 0, 0.5f), 1);
    EXPECT_FLOAT_EQ(rateLimit(-10, 2, 0, 0.5f), -1);
    EXPECT_FLOAT_EQ(rateLimit(0.25f, 2, 0, 0.5f), 0.25f);

    EXPECT_NEAR(aRateLimit(-3, 1, 3, 0.1f, 0), 3.1f, 1e-6f); // the short way is up through π
    // The last argument selects the range of the result: 1 wraps 3.2 to about -3.083, 0 leaves it
    // at 3.2, and 2 gives 0 to 2π, so -0.1 becomes about 6.183.
    EXPECT_NEAR(aRateLimit(-3, 1, 3.1f, 0.1f, 1), 3.2f - kTwoPi, 1e-6f);
    EXPECT_NEAR(aRateLimit(-3, 1, 3.1f, 0.1f, 0), 3.2f, 1e-6f);
    EXPECT_NEAR(aRateLimit(0.5f, 1, 0.1f, 0.1f, 2), 0.2f, 1e-6f);
    EXPECT_NEAR(aRateLimit(-0.5f, 1, 0, 0.1f, 2), kTwoPi - 0.1f, 1e-6f);

    EXPECT_NEAR(clampAngularDisplacement(7, 1), 7 - kTwoPi, 1e-6f);
    EXPECT_EQ(clampAngularDisplacement(0.5f, 1), 0.5f);
    EXPECT_EQ(clampAngularDisplacement(2, 1), 1.0f);
    EXPECT_EQ(clampAngularDisplacement(-2, 1), -1.0f);
    EXPECT_EQ(clampAngularDisplacement(5, 5), 5.0f); // within the limit: not wrapped

    // The differences are halved to 0.5, -5 and 3, then limited to 2 · 0.5 = 1. They are not
    // wrapped: -10 wrapped would be about 2.57 and would turn the other way.
    CEulerAngles lag = lagGracefully(CEulerAngles(0, 0, 0), CEulerAngles(1, -10, 6), 2, 0.5f, 0.5f);
    EXPECT_TRUE(anglesNear(lag, CEulerAngles(0.5f, -1, 1), 0));
}

TEST(ScalarTest, RangeTests) {
    EXPECT_TRUE(isBetween(0, 0, 1));
    EXPECT_TRUE(isBetween(0, 1, 1));
    EXPECT_FALSE(isBetween(0, 1.5f, 1));
    EXPECT_FALSE(isBetween(0, -0.1f, 1));
    // NaN passes both forms of the range test, so a true result does not prove that the value is a
    // number.
    EXPECT_TRUE(isBetween(0, NAN, 1));
    EXPECT_TRUE(isBetween(2.0f, 2.0f));
    EXPECT_FALSE(isBetween(-2.5f, 2.0f));
    EXPECT_TRUE(isBetween(NAN, 2.0f));
    EXPECT_EQ(limit(0, 5, 3), 3.0f);
    EXPECT_EQ(limit(0, -1, 3), 0.0f);
    EXPECT_EQ(limit(4, 1, 3), 3.0f); // hi wins when the bounds cross
    EXPECT_FLOAT_EQ(frac(2.75f), 0.75f);
    // The fraction is measured from the next lower integer: -0.25 - (-1) = 0.75.
    EXPECT_FLOAT_EQ(frac(-0.25f), 0.75f);
}

TEST(ScalarTest, SaturatingTruncation) {
    EXPECT_EQ(mathf::truncToInt32(-2.9f), -2);
    // A plain C++ cast of an out-of-range float or a NaN to int is undefined, so these results are
    // the helper's own guarantee.
    EXPECT_EQ(mathf::truncToInt32(1e20f), INT32_MAX);
    EXPECT_EQ(mathf::truncToInt32(-1e20f), INT32_MIN);
    EXPECT_EQ(mathf::truncToInt32(NAN), INT32_MIN);
}

} // namespace
