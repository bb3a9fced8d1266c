// Key-framed curves and dynamic floats: evaluation in every loop mode (with the curves that
// cannot repeat), bounds, the binary forms with their version checks, and the colour curve's
// text form: its exact lines, reading them back, and the damaged texts it refuses without
// stopping the program.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/effects/dynamic_float.h"
#include "engine/media/effects/keyframed_curves.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tools/content/effect_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

std::string saved(const CKeyFramedARGB& curve) {
    COutStreamMemory out;
    curve.saveText(out);
    // The length is passed explicitly, so the buffer need not end in a terminator.
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}

// Loads the text into the curve; the message, or "ok".
std::string load(CKeyFramedARGB& curve, const std::string& text) {
    CInStreamMemory in(text.data(), int(text.size()));
    String message;
    // A successful load must clear the message. If it did not, the result would be "ok with
    // message: stale" and the comparison with "ok" would fail.
    message = "stale";
    if (!curve.loadText(in, message)) {
        return static_cast<const char*>(message);
    }
    return message == "" ? "ok" : std::string("ok with message: ") + static_cast<const char*>(message);
}

// The fields are strings so that tests can put words where numbers belong. The rows must bring
// their own line ends, or the closing line would run into the last row.
std::string curveText(const char* version, const char* type, const char* count, const std::string& rows) {
    return std::string("// CKeyFramedARGB version\n") + version + "\nType\n" + type + "\nCount\n" + count +
           "\nData {\n" + rows + "} Data\n";
}

TEST(KeyFramedARGBTextTest, SavesItsLinesAndLoadsThemBack) {
    CKeyFramedARGB curve;
    EXPECT_EQ(saved(curve), "// CKeyFramedARGB version\n1\nType\n0\nCount\n0\nData {\n} Data\n");

    curve.mType = 2;
    // A key lists its time first, then alpha, red, green and blue.
    curve.mKeys.add(CKeyFramedARGB::SKeyFrame{0.0f, 1.0f, 0.5f, 0.25f, 0.0f});
    curve.mKeys.add(CKeyFramedARGB::SKeyFrame{1.5f, 0.2f, 1.0f, 1.0f, 0.125f});
    const std::string text = saved(curve);
    EXPECT_EQ(text, "// CKeyFramedARGB version\n1\nType\n2\nCount\n2\nData {\n"
                    "0, 1, 0.5, 0.25, 0\n1.5, 0.2, 1, 1, 0.125\n} Data\n");

    CKeyFramedARGB back;
    back.mKeys.add(CKeyFramedARGB::SKeyFrame{7.0f, 7.0f, 7.0f, 7.0f, 7.0f}); // replaced, not kept
    ASSERT_EQ(load(back, text), "ok");
    EXPECT_EQ(back.mType, 2);
    ASSERT_EQ(back.mKeys.mCount, 2);
    EXPECT_EQ(back.mKeys[0].mR, 0.5f);
    EXPECT_EQ(back.mKeys[0].mG, 0.25f);
    EXPECT_EQ(back.mKeys[1].mTime, 1.5f);
    // 0.2 has no exact binary form, so this exact comparison shows that the printed digits lead
    // back to the same float.
    EXPECT_EQ(back.mKeys[1].mA, 0.2f);
    EXPECT_EQ(back.mKeys[1].mB, 0.125f);
    EXPECT_EQ(saved(back), text);
}

TEST(KeyFramedARGBTextTest, LinesAreReadByPositionNotByTheirWords) {
    // The label lines are skipped whatever they say; a row's extra words are skipped with the
    // rest of its line, and blanks before the numbers are allowed.
    CKeyFramedARGB curve;
    // The lines in order are label, version, label, type, label, count, label and one row. The
    // closing line is not compared either: "end" does as well as "} Data".
    ASSERT_EQ(load(curve, "anything\n 1 and more\nlabel\n1\nlabel\n1\nlabel\n  3, 0.5, 0, 1, 0 trailing words\nend"),
              "ok");
    EXPECT_EQ(curve.mType, 1);
    ASSERT_EQ(curve.mKeys.mCount, 1);
    EXPECT_EQ(curve.mKeys[0].mTime, 3.0f);
    EXPECT_EQ(curve.mKeys[0].mA, 0.5f);
    EXPECT_EQ(curve.mKeys[0].mG, 1.0f);
}

TEST(KeyFramedARGBTextTest, DamagedTextsAreRefusedWithAMessage) {
    // The row is valid, so in the cases that use it the version, type or count alone causes the
    // refusal.
    const std::string row = "0, 1, 1, 1, 1\n";
    struct {
        std::string text;
        // A version that parses but is not accepted is quoted in its message. One that is not a
        // number gets the general message, as do bad types, counts and rows.
        const char* message;
    } cases[] = {
        {curveText("2", "1", "1", row), "Invalid CKeyFramedARGB version number 2"},
        {curveText("-1", "1", "1", row), "Invalid CKeyFramedARGB version number -1"},
        {curveText("one", "1", "1", row), "Corrupt CKeyFramedARGB"},
        {curveText("1", "loop", "1", row), "Corrupt CKeyFramedARGB"},
        {curveText("1", "1", "many", row), "Corrupt CKeyFramedARGB"},
        // A negative count is refused instead of stopping the program in the key array.
        {curveText("1", "1", "-3", row), "Corrupt CKeyFramedARGB"},
        {curveText("1", "1", "1", "0, 1, 1, 1\n"), "Corrupt CKeyFramedARGB"},
        {curveText("1", "1", "1", "0 1 1 1 1\n"), "Corrupt CKeyFramedARGB"},
        {"", "Corrupt CKeyFramedARGB"},
        {"// CKeyFramedARGB version\n", "Corrupt CKeyFramedARGB"},
    };
    for (const auto& c : cases) {
        CKeyFramedARGB curve;
        EXPECT_EQ(load(curve, c.text), c.message) << c.text;
    }
}

TEST(KeyFramedARGBTextTest, ACountBeyondTheRowsFailsWithTheRowsReadSoFar) {
    // The count asks for far more keys than the text holds: the read runs out of rows instead
    // of reserving memory for all of them.
    CKeyFramedARGB curve;
    // The third read meets the closing line where it expects numbers, and that ends the load.
    EXPECT_EQ(load(curve, curveText("1", "2", "2000000000", "0, 1, 1, 1, 1\n0.5, 0, 0, 0, 0\n")),
              "Corrupt CKeyFramedARGB");
    // A failed load does not restore the curve: the type and the finished rows stay in it, so a
    // caller must not assume it is unchanged.
    EXPECT_EQ(curve.mType, 2);
    ASSERT_EQ(curve.mKeys.mCount, 2);
    EXPECT_EQ(curve.mKeys[1].mTime, 0.5f);
    // The capacity must follow the rows actually read; a reservation made from the count would be
    // in the billions.
    EXPECT_LT(curve.mKeys.mAllocated, 1000);
}

// ---- Evaluation -----------------------------------------------------------------------------

CKeyFrameControl floatCurve(int type, std::initializer_list<CKeyFrameControl::SKeyFrame> keys) {
    CKeyFrameControl c;
    c.mType = type;
    for (const auto& k : keys) {
        c.mKeys.add(k);
    }
    return c;
}

// Type 1 holds the end keys outside their times. Type 2 wraps at the last key's time, so with keys
// at 0 and 1 a time of 1.5 becomes 0.5. Type 0 yields 0, unless there is just one key, which then
// answers.
TEST(KeyFrameControlTest, EvaluatesEachLoopMode) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        int type;
        // The equal-time case works out as follows: 2.25 wraps at 2 to 0.25, which lies before the
        // first key at 0.5. The first segment is extended backwards with a span of 1, giving 4 +
        // (0.25 - 0.5) * (8 - 4) = 3.
        std::vector<CKeyFrameControl::SKeyFrame> keys;
        float t;
        float want;
    } cases[] = {
        {1, {{0, 0}, {1, 10}}, 0.5f, 5.0f},
        {1, {{0, 0}, {1, 10}}, -1.0f, 0.0f},
        {1, {{0, 0}, {1, 10}}, 2.0f, 10.0f},
        {1, {{0, 0}, {1, 10}, {3, 30}}, 2.0f, 20.0f},
        {2, {{0, 0}, {1, 10}}, 1.5f, 5.0f},
        {2, {{0, 0}, {1, 10}}, 1.0f, 0.0f},
        {2, {{0, 0}, {1, 10}}, -0.25f, -2.5f},             // the first segment extended backwards
        {2, {{0.5f, 4}, {0.5f, 8}, {2, 20}}, 2.25f, 3.0f}, // equal key times: the span counts as 1
        {0, {{0, 3}, {1, 10}}, 0.5f, 0.0f},
        {0, {{0, 3}}, 0.5f, 3.0f},
        {2, {{0, 3}}, 7.0f, 3.0f},
        {7, {{0, 3}, {1, 10}}, 0.5f, 3.0f}, // unknown type: key 0
        {1, {}, 0.5f, 0.0f},
        // A repeating curve needs a period above 0 and a time that is a number: otherwise the
        // remainder divides by zero and no key is found, and key 0 answers.
        {2, {{-1, 3}, {0, 10}}, 0.5f, 3.0f},
        {2, {{-2, 3}, {-1, 10}}, 0.5f, 3.0f},
        {2, {{0, 3}, {nan, 10}}, 0.5f, 3.0f},
        {2, {{0, 3}, {1, 10}}, nan, 3.0f},
        {1, {{0, 3}, {1, 10}}, nan, 3.0f},
    };
    for (const auto& c : cases) {
        CKeyFrameControl curve;
        curve.mType = c.type;
        for (const auto& k : c.keys) {
            curve.mKeys.add(k);
        }
        // Interpolation rounds, so the comparison allows a few units in the last place.
        EXPECT_FLOAT_EQ(curve.compute(c.t), c.want) << "type " << c.type << " at " << c.t;
    }
}

TEST(KeyFrameControlTest, BoundsAreTheExtremeKeys) {
    // The extremes sit on inner keys, so looking at just the first and last key would fail. The
    // loop type has no effect on them.
    const CKeyFrameControl curve = floatCurve(2, {{0, 4}, {1, -2}, {2, 9}, {3, 1}});
    EXPECT_EQ(curve.getMaxValue(), 9.0f);
    EXPECT_EQ(curve.getMinValue(), -2.0f);
    const CKeyFrameControl empty;
    EXPECT_EQ(empty.getMaxValue(), 0.0f);
    EXPECT_EQ(empty.getMinValue(), 0.0f);
}

bool sameColour(const CKeyFramedARGB::SColor& a, const CKeyFramedARGB::SColor& b) {
    // The tolerance absorbs the rounding of the blends. A channel that is not a number makes its
    // comparison false, so it never counts as equal.
    return std::fabs(a.mA - b.mA) < 1e-6f && std::fabs(a.mR - b.mR) < 1e-6f && std::fabs(a.mG - b.mG) < 1e-6f &&
           std::fabs(a.mB - b.mB) < 1e-6f;
}

TEST(KeyFramedARGBTest, LoopComesRoundFromTheLastKey) {
    const CKeyFramedARGB::SColor a = {1.0f, 0.0f, 0.2f, 0.4f};
    const CKeyFramedARGB::SColor b = {0.0f, 1.0f, 0.6f, 0.8f};
    // The two weights are the shares of the first and second key and add up to 1 in each case
    // below.
    const auto mix = [&](float wa, float wb) {
        return CKeyFramedARGB::SColor{a.mA * wa + b.mA * wb, a.mR * wa + b.mR * wb, a.mG * wa + b.mG * wb,
                                      a.mB * wa + b.mB * wb};
    };
    const auto curve = [&](int type, float ta, float tb) {
        CKeyFramedARGB c;
        c.mType = type;
        c.mKeys.add(CKeyFramedARGB::SKeyFrame{ta, a.mA, a.mR, a.mG, a.mB});
        c.mKeys.add(CKeyFramedARGB::SKeyFrame{tb, b.mA, b.mR, b.mG, b.mB});
        return c;
    };
    struct {
        int type;
        // When looping, the stretch before the first key blends from the last key to the first.
        // With keys at 0.25 and 1, time 0.1 is 0.1 / 0.25 = 0.4 of the way, hence mix(0.4, 0.6).
        // Time 2.625 wraps to 0.625, and (0.625 - 0.25) / 0.75 = 0.5. At a wrapped time of exactly
        // 0 the last key answers, unlike in the float curve.
        float ta, tb, t;
        CKeyFramedARGB::SColor want;
    } cases[] = {
        {2, 0.0f, 1.0f, 0.0f, b},
        {2, 0.0f, 1.0f, 1.0f, b},
        {2, 0.0f, 1.0f, 0.5f, mix(0.5f, 0.5f)},
        {2, 0.25f, 1.0f, 0.1f, mix(0.4f, 0.6f)},
        {2, 0.25f, 1.0f, 2.625f, mix(0.5f, 0.5f)},
        {1, 0.0f, 1.0f, -3.0f, a},
        {1, 0.0f, 1.0f, 0.25f, mix(0.75f, 0.25f)},
        {1, 0.0f, 1.0f, 4.0f, b},
        {9, 0.0f, 1.0f, 0.5f, a},
        // No period, or no time: key 0.
        {2, -1.0f, 0.0f, 0.5f, a},
        {2, 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), a},
        {1, 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), a},
    };
    for (const auto& c : cases) {
        // The channels start at -1, which no expected colour contains, so a compute that wrote
        // nothing is noticed.
        CKeyFramedARGB::SColor got = {-1, -1, -1, -1};
        curve(c.type, c.ta, c.tb).compute(c.t, &got);
        EXPECT_TRUE(sameColour(got, c.want))
            << "type " << c.type << " at " << c.t << ": " << got.mA << " " << got.mR << " " << got.mG << " " << got.mB;
    }
}

TEST(KeyFramedARGBTest, NoKeysOrTypeNoneWriteNothing) {
    const CKeyFramedARGB::SColor before = {0.1f, 0.2f, 0.3f, 0.4f};
    CKeyFramedARGB curve;
    // The caller's colour is left as it was when there is nothing to evaluate, so callers have to
    // fill it beforehand.
    CKeyFramedARGB::SColor got = before;
    curve.mType = 2;
    curve.compute(0.5f, &got);
    EXPECT_TRUE(sameColour(got, before));

    curve.mType = 0;
    curve.mKeys.add(CKeyFramedARGB::SKeyFrame{0.0f, 1, 1, 1, 1});
    curve.mKeys.add(CKeyFramedARGB::SKeyFrame{1.0f, 0, 0, 0, 0});
    curve.compute(0.5f, &got);
    EXPECT_TRUE(sameColour(got, before));

    // One key answers whatever the type.
    curve.mKeys.n(1);
    curve.compute(0.5f, &got);
    EXPECT_TRUE(sameColour(got, CKeyFramedARGB::SColor{1, 1, 1, 1}));

    // The capacity is noted before the reset because reset() drops the keys but keeps their
    // storage for refilling.
    const int capacity = curve.mKeys.mAllocated;
    curve.mType = 2;
    curve.reset();
    EXPECT_EQ(curve.mType, 0);
    EXPECT_EQ(curve.mKeys.mCount, 0);
    EXPECT_EQ(curve.mKeys.mAllocated, capacity);
}

TEST(DynamicFloatTest, ValueByTypeAndTimeScaling) {
    CDynamicFloat constant;
    constant.mConstant = 2.0f;
    constant.mTimeScaled = 1;
    // Scaling multiplies the value by the time, 2 * 3 = 6, and a negative time turns the sign.
    EXPECT_EQ(constant.computeConst(3.0f), 6.0f);
    EXPECT_EQ(constant.computeConst(-0.5f), -1.0f);
    // As with the curves above it, the bounds leave the time scaling out.
    EXPECT_EQ(constant.getMaxValue(), 2.0f);
    EXPECT_EQ(constant.getMinValue(), 2.0f);
    constant.mTimeScaled = 2; // only 1 scales
    EXPECT_EQ(constant.computeConst(3.0f), 2.0f);

    CDynamicFloat wave;
    wave.mType = eDynamicFloat_Waveform;
    wave.mWaveform.type = eWaveType_Square;
    wave.mWaveform.bias = 1.0f;
    wave.mWaveform.amplitude = 0.5f;
    wave.mWaveform.frequency = 1.0f;
    // The waveform's bounds are bias plus and minus amplitude, 1 + 0.5 and 1 - 0.5. The two
    // samples below give the bias itself at 0.25 and bias plus amplitude at 0.75.
    EXPECT_EQ(wave.getMaxValue(), 1.5f);
    EXPECT_EQ(wave.getMinValue(), 0.5f);
    EXPECT_EQ(wave.computeConst(0.25f), 1.0f);
    EXPECT_EQ(wave.computeConst(0.75f), 1.5f);

    CDynamicFloat keyed;
    keyed.mType = eDynamicFloat_KeyFramed;
    keyed.mKeyFrames = floatCurve(1, {{0, 2}, {2, -4}});
    EXPECT_EQ(keyed.computeConst(1.0f), -1.0f);
    EXPECT_EQ(keyed.getMaxValue(), 2.0f);
    EXPECT_EQ(keyed.getMinValue(), -4.0f);

    CDynamicFloat other;
    other.mType = 3;
    other.mConstant = 5.0f;
    // For a type it does not know, the value and both bounds are 0, even though a constant is set.
    EXPECT_EQ(other.computeConst(1.0f), 0.0f);
    EXPECT_EQ(other.getMaxValue(), 0.0f);
    EXPECT_EQ(other.getMinValue(), 0.0f);
}

// ---- Binary forms ---------------------------------------------------------------------------

TEST(CurveBinaryTest, EachFormReadsBack) {
    SDynamicFloatDesc keyed;
    keyed.timeScaled = 1;
    keyed.type = 1;
    keyed.keyFrames.type = 2;
    keyed.keyFrames.keys = {{0.0f, 1.0f}, {2.0f, -3.0f}, {1.0f, 5.0f}}; // kept unsorted
    std::string bytes;
    writeDynamicFloat(bytes, keyed);
    CDynamicFloat f;
    // Starting at -1 makes sure that the 0 expected below was really written by the load.
    int left = -1;
    ASSERT_TRUE(loadFromBytes(f, bytes, &left));
    // Nothing left over means that the reader consumed exactly what the writer produced.
    EXPECT_EQ(left, 0);
    EXPECT_EQ(f.mTimeScaled, 1);
    EXPECT_EQ(f.mType, 1);
    EXPECT_EQ(f.mKeyFrames.mType, 2);
    ASSERT_EQ(f.mKeyFrames.mKeys.mCount, 3);
    EXPECT_EQ(f.mKeyFrames.mKeys[1].mTime, 2.0f);
    EXPECT_EQ(f.mKeyFrames.mKeys[2].mValue, 5.0f);
    // The size is counted from the allocated keys, not the used ones, at 8 bytes for the two
    // floats of a key.
    EXPECT_EQ(f.getMemorySizeInBytes(), f.mKeyFrames.mKeys.mAllocated * 8);

    SDynamicFloatDesc wave;
    wave.type = 2;
    wave.waveform = {1, 3, 0.5f, 2.0f, 4.0f, 0.25f};
    bytes.clear();
    writeDynamicFloat(bytes, wave);
    // The 12 bytes ahead of the body are followed by the waveform's six values of 4 bytes each.
    EXPECT_EQ(bytes.size(), 12u + 24u);
    // The same object is loaded again, so what the key-framed form left in it must not disturb the
    // new one.
    ASSERT_TRUE(loadFromBytes(f, bytes, &left));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(f.mWaveform.type, eWaveType_Sine);
    EXPECT_EQ(f.mWaveform.bias, 0.5f);
    EXPECT_EQ(f.mWaveform.phaseShift, 0.25f);

    // A type without a body reads nothing more.
    SDynamicFloatDesc other;
    other.type = 5;
    bytes.clear();
    writeDynamicFloat(bytes, other);
    bytes += "tail";
    ASSERT_TRUE(loadFromBytes(f, bytes, &left));
    // The four bytes of "tail" must still be there; a reader that took a body for this type would
    // eat into them.
    EXPECT_EQ(left, 4);

    SColorCurveDesc colour;
    colour.type = 1;
    colour.keys = {{0.5f, 1.0f, 0.25f, 0.5f, 0.75f}, {0.0f, 0.0f, 1.0f, 1.0f, 1.0f}};
    bytes.clear();
    writeColorCurve(bytes, colour);
    CKeyFramedARGB argb;
    ASSERT_TRUE(loadFromBytes(argb, bytes, &left));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(argb.mType, 1);
    ASSERT_EQ(argb.mKeys.mCount, 2);
    EXPECT_EQ(argb.mKeys[0].mTime, 0.5f);
    EXPECT_EQ(argb.mKeys[0].mR, 0.25f);
    EXPECT_EQ(argb.mKeys[0].mB, 0.75f);
    EXPECT_EQ(argb.mKeys[1].mTime, 0.0f);
    // Unlike the dynamic float, the colour curve adds its own size to that of its keys, which take
    // 20 bytes for five floats.
    EXPECT_EQ(argb.getMemorySizeInBytes(), int(sizeof(CKeyFramedARGB)) + argb.mKeys.mAllocated * 20);
}

TEST(CurveBinaryTest, DamagedCountsRunOutOfDataInsteadOfReserving) {
    // A count far beyond the data reads the keys there are and reports the short read.
    std::string bytes;
    appendEffectInt(bytes, 1);
    appendEffectInt(bytes, 2);
    // The three integers are the version, the type and the key count. Only one key of two floats
    // follows.
    appendEffectInt(bytes, 2000000000);
    appendEffectFloat(bytes, 0.0f);
    appendEffectFloat(bytes, 1.0f);
    CKeyFrameControl curve;
    EXPECT_FALSE(loadFromBytes(curve, bytes));
    EXPECT_EQ(curve.mKeys.mCount, 1);
    EXPECT_LT(curve.mKeys.mAllocated, 1000);

    // A negative count gives no keys.
    bytes.clear();
    appendEffectInt(bytes, 1);
    appendEffectInt(bytes, 2);
    appendEffectInt(bytes, -4);
    // The binary form accepts a negative count as an empty curve, whereas the text form refuses
    // it. The curve still held a key from the load above, so this also shows that loading replaces
    // the old keys.
    EXPECT_TRUE(loadFromBytes(curve, bytes));
    EXPECT_EQ(curve.mKeys.mCount, 0);

    CKeyFramedARGB colour;
    bytes.clear();
    appendEffectInt(bytes, 1);
    appendEffectInt(bytes, 2);
    appendEffectInt(bytes, 3);
    for (int i = 0; i < 7; ++i) {
        appendEffectFloat(bytes, 0.5f); // one key and a part of the next
    }
    EXPECT_FALSE(loadFromBytes(colour, bytes));
    // Five of the seven floats make up the first key. The two left over do not fill another, and
    // the incomplete key is not added.
    EXPECT_EQ(colour.mKeys.mCount, 1);
}

TEST(CurveBinaryDeathTest, AWrongVersionStops) {
    SDynamicFloatDesc f;
    f.version = 2;
    std::string wrongFloat;
    writeDynamicFloat(wrongFloat, f);

    // The outer version goes back to a valid one, since otherwise the load would stop there and
    // never reach the key frames.
    f.version = 1;
    f.type = 1;
    f.keyFrames.version = 0;
    std::string wrongKeys;
    writeDynamicFloat(wrongKeys, f);

    // The key frames keep their wrong version, but type 2 writes the waveform in their place, so
    // only the waveform's version matters here.
    f.type = 2;
    f.waveform.version = 5;
    std::string wrongWave;
    writeDynamicFloat(wrongWave, f);

    SColorCurveDesc c;
    c.version = 2;
    std::string wrongColour;
    writeColorCurve(wrongColour, c);

    CDynamicFloat value;
    CKeyFramedARGB colour;
    // Each death statement runs in a child process, so the objects here stay untouched and can be
    // used again in the next one.
    EXPECT_DEATH(loadFromBytes(value, wrongFloat), "Wrong CDynamicFloat binary version");
    EXPECT_DEATH(loadFromBytes(value, wrongKeys), "Wrong CKeyFrameControl binary version");
    EXPECT_DEATH(loadFromBytes(value, wrongWave), "Wrong CWaveformControl binary version");
    EXPECT_DEATH(loadFromBytes(colour, wrongColour), "Wrong CKeyFramedARGB binary version");
}

} // namespace
