// The float kinds of effect variables with a fixed seed: their values, how many draws each
// makes and in which order, their bounds (which never draw), the shared gaussian spare, the
// distributions' edge cases and code inputs.
#include "engine/media/effects/float_variables.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tests/support/report_capture.h"
#include "tools/content/effect_writer.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The type and time scaling stay at their defaults, so the value is the same at every time until a
// test sets mTimeScaled to 1.
CDynamicFloat floatConstantOf(float value) {
    CDynamicFloat f;
    f.mConstant = value;
    return f;
}

// The unit draws the generator will make next, without making them.
std::vector<float> upcomingUnitDraws(int n) {
    std::vector<float> out;
    // Stepping a copy of the seed leaves gRandomNumber alone, so the call under test still makes
    // exactly these draws.
    unsigned s = gRandomNumber;
    for (int i = 0; i < n; ++i) {
        s = nextSeed(s);
        // The factor is 1/2^31, so a seed of 2^30 becomes 0.5. The tests compare with EXPECT_EQ,
        // so this arithmetic has to agree with the generator's to the last bit.
        out.push_back(float(s) * (1.0f / 2147483648.0f));
    }
    return out;
}

TEST(FloatVariableTest, ConstantRangeAndVarianceDrawOncePerValue) {
    CEffectsRandomGuard seed(777u);
    CFloatConstant constant(2.5f);
    CFloatRange range;
    range.mMin = 3.0f;
    range.mMax = 1.0f; // above max is allowed: values fall in (1, 3]
    CFloatVariance variance;
    variance.mBase = 10.0f;
    variance.mVariance = 2.0f;

    unsigned before = gRandomNumber;
    EXPECT_EQ(constant.get(0.0f, nullptr), 2.5f);
    EXPECT_EQ(drawsSince(before), 0);
    for (int i = 0; i < 200; ++i) {
        // The peek has to come before get(), which moves the seed on. It is repeated in each pass
        // because both the range and the variance below advance the sequence.
        const float r = upcomingUnitDraws(1)[0];
        before = gRandomNumber;
        const float v = range.get(0.0f, nullptr);
        EXPECT_EQ(drawsSince(before), 1);
        // With r = 0 the value is 3, with r = 0.5 it is 2, and as r nears 1 it approaches 1. That
        // is why the first end is inclusive and the second is not.
        EXPECT_EQ(v, 3.0f + (1.0f - 3.0f) * r);
        EXPECT_GT(v, 1.0f);
        EXPECT_LE(v, 3.0f);
        const float w = variance.get(0.0f, nullptr);
        // The variance spreads to both sides of the base: 10 - 2 = 8 can be reached, 10 + 2 = 12
        // cannot.
        EXPECT_GE(w, 8.0f);
        EXPECT_LT(w, 12.0f);
    }
    // The bounds hand back the two fields as they were set and do not order them, so a reversed
    // range reports a maximum below its minimum.
    EXPECT_EQ(range.getMax(), 1.0f);
    EXPECT_EQ(range.getMin(), 3.0f);
    EXPECT_EQ(variance.getMax(), 12.0f);
    EXPECT_EQ(variance.getMin(), 8.0f);
}

TEST(FloatVariableTest, TheGaussianStaysWithinThreeDeviationsAndSharesItsSpare) {
    CEffectsRandomGuard seed(4242u);
    CFloatGaussian g;
    g.mMean = 5.0f;
    g.mDeviation = 2.0f;
    for (int i = 0; i < 2000; ++i) {
        const float v = g.get(0.0f, nullptr);
        // The limits are 5 - 3 * 2 = -1 and 5 + 3 * 2 = 11. Both are inclusive because a clamped
        // value lands exactly on them.
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 11.0f);
    }
    EXPECT_EQ(g.getMax(), 11.0f);
    EXPECT_EQ(g.getMin(), -1.0f);

    // With the spare empty the first call draws pairs until one lands in the unit disc; the
    // second returns the spare without drawing. Another gaussian takes the second half.
    saveLast = kGaussianSpareEmpty;
    unsigned before = gRandomNumber;
    g.get(0.0f, nullptr);
    const int pairDraws = drawsSince(before);
    // Each try costs two draws and a rejected pair is drawn again, so the count is at least 2 and
    // always even.
    EXPECT_GE(pairDraws, 2);
    EXPECT_EQ(pairDraws % 2, 0);
    // The spare has to be copied now, since the next gaussian call uses it up.
    const float spare = saveLast;
    ASSERT_NE(spare, kGaussianSpareEmpty);
    CFloatGaussian other;
    other.mMean = 100.0f;
    other.mDeviation = 0.5f;
    before = gRandomNumber;
    // The spare is stored unscaled and unclamped, so the expected value applies the
    // three-deviation limit itself before the other variable's mean and deviation.
    const float clamped = spare > 3.0f ? 3.0f : spare < -3.0f ? -3.0f : spare;
    EXPECT_EQ(other.get(0.0f, nullptr), 100.0f + 0.5f * clamped);
    EXPECT_EQ(drawsSince(before), 0);
    // Taking the spare empties it, so a further call would have to draw a new pair.
    EXPECT_EQ(saveLast, kGaussianSpareEmpty);
}

TEST(FloatVariableTest, TheSpareIsClampedByTheNextCallersLimit) {
    CEffectsRandomGuard seed(1u);
    saveLast = 2.5f;
    // The arguments act as mean, deviation and limit. The stored 2.5 is cut to 1 before scaling,
    // giving 1 + 2 * 1 = 3; clamping after scaling would give another result.
    EXPECT_EQ(fRandGaussian(1.0f, 2.0f, 1.0f), 3.0f);
    EXPECT_EQ(saveLast, kGaussianSpareEmpty);
    saveLast = -2.5f;
    // A limit of 3 leaves -2.5 as it is, and the sign survives: 0 + 1 * -2.5.
    EXPECT_EQ(fRandGaussian(0.0f, 1.0f, 3.0f), -2.5f);
}

TEST(FloatVariableTest, DistributionPicksByWeight) {
    CEffectsRandomGuard seed(99u);
    struct {
        std::vector<float> weights;
        int alwaysIndex; // -1: any
        // A draw is spent for each positive weight after the first entry. The lone 5 at index 2
        // costs one, and three weights of 1 cost two, for indices 1 and 2.
        int drawsPerPick;
    } cases[] = {
        {{0.0f, 0.0f, 5.0f}, 2, 1},
        {{2.0f, 0.0f, 0.0f}, 0, 0}, // no later weight is positive: the first, no draw
        {{-1.0f, 0.0f, -3.0f}, 0, 0},
        {{1.0f, 1.0f, 1.0f}, -1, 2},
    };
    for (const auto& c : cases) {
        CFloatDistribution d;
        for (size_t i = 0; i < c.weights.size(); ++i) {
            // The values are 10, 20 and 30, so a result tells which index was picked.
            d.mValues.add(float(10 * (i + 1)));
            d.mWeights.add(c.weights[i]);
        }
        for (int k = 0; k < 50; ++k) {
            const unsigned before = gRandomNumber;
            const float v = d.get(0.0f, nullptr);
            EXPECT_EQ(drawsSince(before), c.drawsPerPick);
            if (c.alwaysIndex >= 0) {
                EXPECT_EQ(v, float(10 * (c.alwaysIndex + 1)));
            }
        }
        // The bounds look at the values and ignore the weights: the first case can only yield 30,
        // yet its minimum is still 10.
        EXPECT_EQ(d.getMax(), 30.0f);
        EXPECT_EQ(d.getMin(), 10.0f);
    }
}

TEST(FloatVariableTest, AnEmptyDistributionYieldsZeroWithoutReadingPastItsArrays) {
    CEffectsRandomGuard seed(5u);
    CFloatDistribution d;
    const unsigned before = gRandomNumber;
    EXPECT_EQ(d.get(0.0f, nullptr), 0.0f);
    // An empty distribution leaves the sequence where it was, so the variables evaluated after it
    // are not shifted.
    EXPECT_EQ(drawsSince(before), 0);
    EXPECT_EQ(d.getMax(), 0.0f);
    EXPECT_EQ(d.getMin(), 0.0f);
}

// Loads the points, in this order, through the body reader.
void loadPoints(CFloatDistributionCurve& d, std::initializer_list<CFloatDistributionCurve::SDistPoint> points) {
    std::string bytes;
    // The body is a count followed by a position and a density for each point.
    appendEffectInt(bytes, int32_t(points.size()));
    for (const auto& p : points) {
        appendEffectFloat(bytes, p.mPosition);
        appendEffectFloat(bytes, p.mDensity);
    }
    EXPECT_TRUE(loadFromBytes(d, bytes));
}

TEST(FloatVariableTest, DistributionCurveFollowsItsDensity) {
    CEffectsRandomGuard seed(31337u);
    // Flat: even over [0, 10).
    CFloatDistributionCurve flat;
    // A single segment still costs two draws per value, as the loop below checks.
    loadPoints(flat, {{0.0f, 1.0f}, {10.0f, 1.0f}});
    int bins[5] = {};
    constexpr int kSamples = 5000;
    for (int i = 0; i < kSamples; ++i) {
        const unsigned before = gRandomNumber;
        const float v = flat.get(0.0f, nullptr);
        ASSERT_EQ(drawsSince(before), 2);
        ASSERT_GE(v, 0.0f);
        // This has to be an ASSERT: a value of 10 would index bins[5], past the end of the array.
        ASSERT_LT(v, 10.0f);
        ++bins[int(v / 2.0f)];
    }
    for (int b : bins) {
        // Each bin should hold 1000 of the 5000 values, give or take 200.
        EXPECT_NEAR(b, kSamples / 5, kSamples / 25);
    }

    // Rising: the density at x is x/50, so the upper fifth holds 9/25 of the values and the
    // lower fifth 1/25.
    CFloatDistributionCurve rising;
    loadPoints(rising, {{0.0f, 0.0f}, {10.0f, 1.0f}});
    int low = 0, high = 0;
    for (int i = 0; i < kSamples; ++i) {
        const float v = rising.get(0.0f, nullptr);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 10.0f);
        low += v < 2.0f;
        high += v >= 8.0f;
    }
    // The expected counts are 1800 above and 200 below, each within 125.
    EXPECT_NEAR(high, kSamples * 9 / 25, kSamples / 40);
    EXPECT_NEAR(low, kSamples / 25, kSamples / 40);

    // Two segments of areas 1 and 3: the second is chosen three times in four.
    CFloatDistributionCurve twoSteps;
    // A segment's area is its width times its mean density: 1 * (1 + 1) / 2 = 1 and 1 * (1 + 5) /
    // 2 = 3.
    loadPoints(twoSteps, {{0.0f, 1.0f}, {1.0f, 1.0f}, {2.0f, 5.0f}});
    int second = 0;
    for (int i = 0; i < kSamples; ++i) {
        second += twoSteps.get(0.0f, nullptr) > 1.0f;
    }
    EXPECT_NEAR(second, kSamples * 3 / 4, kSamples / 40);
}

TEST(FloatVariableTest, DistributionCurveSortsItsPointsOnLoad) {
    CFloatDistributionCurve d;
    loadPoints(d, {{5.0f, 1.0f}, {-2.0f, 2.0f}, {5.0f, 3.0f}, {1.0f, 4.0f}});
    ASSERT_EQ(d.mPoints.mCount, 4);
    const float positions[] = {-2.0f, 1.0f, 5.0f, 5.0f};
    const float densities[] = {2.0f, 4.0f, 1.0f, 3.0f}; // equal positions keep file order
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.mPoints[i].mPosition, positions[i]);
        EXPECT_EQ(d.mPoints[i].mDensity, densities[i]);
    }
    // The bounds are positions, not densities, so the 4 at position 1 plays no part.
    EXPECT_EQ(d.getMax(), 5.0f);
    EXPECT_EQ(d.getMin(), -2.0f);
}

TEST(FloatVariableTest, ABadDistributionCurveYieldsZeroWithItsMessage) {
    CEffectsRandomGuard seed(8u);
    // None of these has an area to choose from: no points, a single point, densities of 0, and a
    // width of 0.
    const std::vector<std::vector<CFloatDistributionCurve::SDistPoint>> bad = {
        {},
        {{3.0f, 1.0f}},
        {{0.0f, 0.0f}, {4.0f, 0.0f}},
        {{0.0f, 1.0f}, {0.0f, 1.0f}},
    };
    for (const auto& points : bad) {
        CFloatDistributionCurve d;
        for (const auto& p : points) {
            // The points go straight into the array, which bypasses the loader and its sorting.
            d.mPoints.add(p);
        }
        CReportCapture report;
        const unsigned before = gRandomNumber;
        EXPECT_EQ(d.get(0.0f, nullptr), 0.0f);
        EXPECT_EQ(drawsSince(before), 0);
        EXPECT_NE(report.text().find("CFloatDistribution: Bad distribution\n"), std::string::npos);
    }
}

TEST(FloatVariableTest, CurveKindsFollowTheirCurves) {
    CEffectsRandomGuard seed(2024u);
    CFloatConstantCurve constant;
    constant.mCurve.mType = eDynamicFloat_KeyFramed;
    constant.mCurve.mKeyFrames.mType = 1;
    constant.mCurve.mKeyFrames.mKeys.add(CKeyFrameControl::SKeyFrame{0.0f, 1.0f});
    constant.mCurve.mKeyFrames.mKeys.add(CKeyFrameControl::SKeyFrame{2.0f, 5.0f});
    unsigned before = gRandomNumber;
    // Halfway between the keys (0, 1) and (2, 5) the interpolated value is 3.
    EXPECT_EQ(constant.get(1.0f, nullptr), 3.0f);
    EXPECT_EQ(drawsSince(before), 0);
    EXPECT_EQ(constant.getMax(), 5.0f);
    EXPECT_EQ(constant.getMin(), 1.0f);

    CFloatRangeCurve range;
    range.mMinCurve = floatConstantOf(-1.0f);
    range.mMaxCurve = floatConstantOf(4.0f);
    range.mMaxCurve.mTimeScaled = 1; // 4t
    const float r = upcomingUnitDraws(1)[0];
    before = gRandomNumber;
    // At time 2 the lower curve gives -1 and the scaled upper one 4 * 2 = 8, so the value is -1 +
    // 9r.
    EXPECT_EQ(range.get(2.0f, nullptr), -1.0f + (8.0f + 1.0f) * r);
    EXPECT_EQ(drawsSince(before), 1);
    // Time scaling does not enter the bounds: the maximum stays 4 although values at time 2 can go
    // well above it.
    EXPECT_EQ(range.getMax(), 4.0f);
    EXPECT_EQ(range.getMin(), -1.0f);

    // A variance of 0 still costs its draw.
    CFloatVarianceCurve variance;
    variance.mCurve = floatConstantOf(7.25f);
    before = gRandomNumber;
    EXPECT_EQ(variance.get(0.0f, nullptr), 7.25f);
    EXPECT_EQ(drawsSince(before), 1);
    variance.mVariance = 0.5f;
    EXPECT_EQ(variance.getMax(), 7.75f);
    EXPECT_EQ(variance.getMin(), 6.75f);
}

TEST(FloatVariableTest, BoundsNeverDraw) {
    CEffectsRandomGuard seed(3u);
    CFloatConstant a;
    CFloatRange b;
    CFloatVariance c;
    CFloatGaussian d;
    CFloatDistribution e;
    e.mValues.add(1.0f);
    e.mWeights.add(1.0f);
    // This curve has no points, so its bounds must also cope with an empty array.
    CFloatDistributionCurve f;
    CFloatCodeInput g;
    CFloatConstantCurve h;
    CFloatRangeCurve i;
    CFloatVarianceCurve j;
    const CFloatBase* all[] = {&a, &b, &c, &d, &e, &f, &g, &h, &i, &j};
    const unsigned before = gRandomNumber;
    for (const CFloatBase* v : all) {
        // The results are dropped on purpose; only the seed and the spare are checked afterwards.
        v->getMax();
        v->getMin();
    }
    EXPECT_EQ(drawsSince(before), 0);
    EXPECT_EQ(saveLast, kGaussianSpareEmpty);
}

TEST(FloatVariableTest, ACodeInputReadsItsInstancesSlot) {
    CEffect effect;
    CFloatCodeInput input;
    input.mMin = -4.0f;
    input.mMax = 9.0f;
    CFloatCodeInput otherInput;
    CEffectInstance instance;
    EXPECT_EQ(input.get(0.0f, &instance), 0.0f); // no slots at all
    EXPECT_EQ(input.get(0.0f, nullptr), 0.0f);
    // The tested input sits in the second slot, so a lookup that took the first slot would return
    // 2 instead of 12.5.
    setUpCodeInputs(effect, instance, {codeInputSlot(&otherInput, 2.0f), codeInputSlot(&input, 12.5f)});
    EXPECT_EQ(input.get(0.0f, &instance), 12.5f); // not clamped to the bounds
    EXPECT_EQ(otherInput.get(0.0f, &instance), 2.0f);
    CFloatCodeInput stranger;
    // An input that has no slot in the instance reads as 0, just like a missing instance.
    EXPECT_EQ(stranger.get(0.0f, &instance), 0.0f);
    EXPECT_EQ(input.getMax(), 9.0f);
    EXPECT_EQ(input.getMin(), -4.0f);
}

} // namespace
