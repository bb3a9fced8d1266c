// Variable bodies as effect files hold them: every kind written by the body writer reads back
// equal (re-written from what was read, byte for byte, with nothing left over), the variable
// factory, and variable references with the fatal stops for references that name nothing or
// a variable of another family.
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tools/content/effect_writer.h"

#include <gtest/gtest.h>

namespace {

// Round-trips every variable kind through its file form and checks how references resolve.
// everyKind supplies descriptions, writeVariableBody turns each into bytes, and loadFromBytes
// fills a variable made by createNewVariable. describe then turns the variable back into a
// description, which is written again and compared with the first bytes. The effect's mVariables
// list ties this together, because a reference is a position in that list, so variables must be
// added in the order the references assume. The remaining tests feed hand-made bytes or type ids
// to the loader and the factory, including those that must end the process.
SDynamicFloatDesc describeCurve(const CDynamicFloat& f) {
    SDynamicFloatDesc d;
    d.timeScaled = f.mTimeScaled;
    d.type = f.mType;
    d.constant = f.mConstant;
    d.keyFrames.type = f.mKeyFrames.mType;
    for (int i = 0; i < f.mKeyFrames.mKeys.mCount; ++i) {
        d.keyFrames.keys.push_back({f.mKeyFrames.mKeys[i].mTime, f.mKeyFrames.mKeys[i].mValue});
    }
    // The leading 1 is a fixed value, not taken from the loaded curve. waveCurve puts the same 1
    // there, so its bytes can match again.
    d.waveform = {1,
                  int32_t(f.mWaveform.type),
                  f.mWaveform.bias,
                  f.mWaveform.amplitude,
                  f.mWaveform.frequency,
                  f.mWaveform.phaseShift};
    return d;
}

void addVector(std::vector<float>& numbers, const CVector& v) {
    numbers.insert(numbers.end(), {v.x, v.y, v.z});
}

void addAngles(std::vector<float>& numbers, const CEulerAngles& a) {
    numbers.insert(numbers.end(), {a.pitch, a.heading, a.bank});
}

// Inverse of reading a reference, since a loaded variable holds pointers and the file holds
// numbers. An entry of the effect gives its index, and constant k gives -2 - k, so entry 1 of the
// constant table gives -3.
int32_t referenceOf(const CEffect& effect, const CFlarionVariable* v) {
    for (int i = 0; i < effect.mVariables.mCount; ++i) {
        if (effect.mVariables[i] == v) {
            return i;
        }
    }
    for (int k = 0; k < kFlarionConstantCount; ++k) {
        if (kFlarionConstantVar[k] == v) {
            return -2 - k;
        }
    }
    // No reference in everyKind has this value, so a pointer that matches nothing shows up as
    // differing bytes instead of passing as some valid reference.
    return -100;
}

// What a loaded variable holds, in the writer's description.
SEffectVariableDesc describe(const CEffect& effect, const CFlarionVariable& v) {
    SEffectVariableDesc d;
    d.type = v.mType;
    d.name = static_cast<const char*>(v.mName);
    // An alias, so whatever the cases below assign to n lands in the description that is returned.
    std::vector<float>& n = d.numbers;
    // The static casts hold only while each number stands beside the class the factory builds for
    // it; a wrong pairing is undefined behaviour, not a failed check. A kind without a case would
    // come back with its type and name alone.
    switch (v.mType) {
    case 2:
        n = {static_cast<const CFloatConstant&>(v).mValue};
        break;
    case 3:
        n = {static_cast<const CFloatRange&>(v).mMin, static_cast<const CFloatRange&>(v).mMax};
        break;
    case 4:
        n = {static_cast<const CFloatVariance&>(v).mBase, static_cast<const CFloatVariance&>(v).mVariance};
        break;
    case 5:
        n = {static_cast<const CFloatGaussian&>(v).mMean, static_cast<const CFloatGaussian&>(v).mDeviation};
        break;
    case 6: {
        // Values and weights sit in two parallel arrays. The loop is bounded by the values, so the
        // weights must be at least as many.
        const auto& dist = static_cast<const CFloatDistribution&>(v);
        for (int i = 0; i < dist.mValues.mCount; ++i) {
            d.records.push_back({dist.mValues[i], dist.mWeights[i]});
        }
        break;
    }
    case 7: {
        const auto& curve = static_cast<const CFloatDistributionCurve&>(v);
        for (int i = 0; i < curve.mPoints.mCount; ++i) {
            d.records.push_back({curve.mPoints[i].mPosition, curve.mPoints[i].mDensity});
        }
        break;
    }
    case 8: {
        const auto& in = static_cast<const CFloatCodeInput&>(v);
        n = {in.mDefault, in.mMin, in.mMax};
        break;
    }
    case 9:
        d.curves = {describeCurve(static_cast<const CFloatConstantCurve&>(v).mCurve)};
        break;
    // The minimum curve goes first. everyKind gives this kind two different curves, so reading or
    // describing them the wrong way round changes the bytes.
    case 10:
        d.curves = {describeCurve(static_cast<const CFloatRangeCurve&>(v).mMinCurve),
                    describeCurve(static_cast<const CFloatRangeCurve&>(v).mMaxCurve)};
        break;
    case 11:
        d.curves = {describeCurve(static_cast<const CFloatVarianceCurve&>(v).mCurve)};
        n = {static_cast<const CFloatVarianceCurve&>(v).mVariance};
        break;
    case 13:
        addVector(n, static_cast<const CVectorConstant&>(v).mValue);
        break;
    case 14:
        addVector(n, static_cast<const CVectorRange&>(v).mMin);
        addVector(n, static_cast<const CVectorRange&>(v).mMax);
        break;
    case 15:
        addVector(n, static_cast<const CVectorBox&>(v).mMin);
        addVector(n, static_cast<const CVectorBox&>(v).mMax);
        d.flags = {static_cast<const CVectorBox&>(v).mSurfaceOnly};
        break;
    case 16:
        addVector(n, static_cast<const CVectorPerturb&>(v).mDirection);
        n.push_back(static_cast<const CVectorPerturb&>(v).mAngle);
        break;
    case 17:
        addVector(n, static_cast<const CVectorSphere&>(v).mCentre);
        n.push_back(static_cast<const CVectorSphere&>(v).mRadius);
        d.flags = {static_cast<const CVectorSphere&>(v).mSurfaceOnly};
        break;
    case 18:
        addVector(n, static_cast<const CVectorCodeInput&>(v).mDefault);
        n.push_back(0.0f); // read past, not kept
        break;
    case 19:
        d.references[0] = referenceOf(effect, static_cast<const CVectorOrientAndLength&>(v).mOrientation);
        d.references[1] = referenceOf(effect, static_cast<const CVectorOrientAndLength&>(v).mLength);
        break;
    case 20:
        addVector(n, static_cast<const CVectorLengthByTime&>(v).mDirection);
        d.curves = {describeCurve(static_cast<const CVectorLengthByTime&>(v).mLengthCurve)};
        break;
    case 21: {
        const auto& by = static_cast<const CVectorByTime&>(v);
        d.curves = {describeCurve(by.mCurveX), describeCurve(by.mCurveY), describeCurve(by.mCurveZ)};
        break;
    }
    case 23:
        addAngles(n, static_cast<const COrientConstant&>(v).mAngles);
        break;
    case 24: {
        const auto& r = static_cast<const COrientRandom&>(v);
        d.flags = {r.mRandomPitch, r.mRandomHeading, r.mRandomBank};
        break;
    }
    case 25:
        addAngles(n, static_cast<const COrientVariance&>(v).mBase);
        addAngles(n, static_cast<const COrientVariance&>(v).mVariance);
        break;
    case 26: {
        const auto& by = static_cast<const COrientByTime&>(v);
        d.curves = {describeCurve(by.mPitchCurve), describeCurve(by.mHeadingCurve), describeCurve(by.mBankCurve)};
        break;
    }
    case 28:
        d.colour = static_cast<const CColorConstant&>(v).mValue;
        break;
    case 29: {
        // Each key is listed as time, alpha, red, green, blue. The test keys have four different
        // channel values each, so two swapped channels are noticed.
        const CKeyFramedARGB& c = static_cast<const CColorConstantCurve&>(v).mCurve;
        d.colourCurve.type = c.mType;
        for (int i = 0; i < c.mKeys.mCount; ++i) {
            const auto& k = c.mKeys[i];
            d.colourCurve.keys.push_back({k.mTime, k.mA, k.mR, k.mG, k.mB});
        }
        break;
    }
    case 30:
        addAngles(n, static_cast<const COrientCodeInput&>(v).mDefault);
        break;
    case 31:
        d.colour = static_cast<const CColorCodeInput&>(v).mDefault;
        break;
    }
    return d;
}

// Three unevenly spaced keys with a negative value among them. Kinds 9, 10, 21 and 26 all use this
// curve, so a lost key, a changed order or a dropped sign is caught in each of them.
SDynamicFloatDesc keyedCurve() {
    SDynamicFloatDesc c;
    c.timeScaled = 1;
    c.type = 1;
    c.keyFrames.type = 2;
    c.keyFrames.keys = {{0.0f, 1.5f}, {0.75f, -2.0f}, {2.0f, 8.0f}};
    return c;
}

// The values after the leading 1 all differ, so a loader that puts one waveform field in another's
// place cannot write the same bytes again.
SDynamicFloatDesc waveCurve() {
    SDynamicFloatDesc c;
    c.type = 2;
    c.waveform = {1, 4, 2.0f, 0.5f, 3.0f, 0.125f};
    return c;
}

// One body of every kind, with values unlike the constructed ones.
std::vector<SEffectVariableDesc> everyKind() {
    std::vector<SEffectVariableDesc> all;
    // The returned reference is good only until the next add, because emplace_back may move the
    // whole vector. Each entry is therefore finished before the next one is begun.
    const auto add = [&](int32_t type) -> SEffectVariableDesc& {
        all.emplace_back();
        all.back().type = type;
        return all.back();
    };
    add(2).numbers = {-7.5f};
    // The minimum lies above the maximum on purpose of the check: loading has to keep 4 and -1 as
    // they stand, since sorting them would change the bytes.
    add(3).numbers = {4.0f, -1.0f};
    add(4).numbers = {3.0f, 0.25f};
    add(5).numbers = {-2.0f, 6.0f};
    // The values are out of order and one weight is zero. All three records must survive loading
    // in this order, unlike the points of kind 7 below.
    add(6).records = {{1.0f, 0.5f}, {-3.0f, 2.0f}, {8.0f, 0.0f}};
    add(7).records = {{-1.0f, 2.0f}, {0.5f, 0.0f}, {4.0f, 3.0f}}; // ascending, as loading keeps them
    {
        SEffectVariableDesc& d = add(8);
        d.name = "throttle";
        d.numbers = {0.5f, -2.0f, 3.0f};
    }
    add(9).curves = {keyedCurve()};
    add(10).curves = {waveCurve(), keyedCurve()};
    {
        SEffectVariableDesc& d = add(11);
        d.curves = {constantCurve(4.5f)};
        d.numbers = {1.25f};
    }
    add(13).numbers = {1, -2, 3};
    add(14).numbers = {-1, -2, -3, 4, 5, 6};
    {
        SEffectVariableDesc& d = add(15);
        d.numbers = {-1, 0, -2, 3, 0.5f, 4};
        d.flags = {1};
    }
    add(16).numbers = {0, 0, -1, 12.5f};
    {
        SEffectVariableDesc& d = add(17);
        d.numbers = {1, 1, 1, 3.5f};
        d.flags = {1};
    }
    {
        SEffectVariableDesc& d = add(18);
        d.name = "aim"; // with its terminator exactly four bytes: no filler
        // The fourth number has to be 0, because describe puts a 0 there whatever the file held;
        // another value would make the comparison fail.
        d.numbers = {0.5f, 1.5f, -2.5f, 0.0f};
    }
    {
        SEffectVariableDesc& d = add(19);
        d.references[0] = 0; // the effect's own orientation
        // This is entry 1 of the constant table (-2 - 1 = -3). It must be a float, since the
        // length slot accepts no other family.
        d.references[1] = -3;
    }
    {
        SEffectVariableDesc& d = add(20);
        d.numbers = {0, 1, 0};
        d.curves = {waveCurve()};
    }
    // Three different curves, one for each axis, so that two exchanged axes do not go unnoticed.
    add(21).curves = {constantCurve(1.0f), keyedCurve(), waveCurve()};
    add(23).numbers = {0.25f, -1.0f, 2.0f};
    add(24).flags = {1, 0, 0};
    add(25).numbers = {0.1f, 0.2f, 0.3f, 1.0f, 0.0f, 0.5f};
    add(26).curves = {keyedCurve(), constantCurve(45.0f), constantCurve(-90.0f)};
    add(28).colour = 0x80FF2010u;
    {
        SEffectVariableDesc& d = add(29);
        d.colourCurve.type = 2;
        d.colourCurve.keys = {{0.0f, 1.0f, 0.0f, 0.5f, 0.25f}, {1.5f, 0.5f, 1.0f, 0.0f, 0.75f}};
    }
    {
        SEffectVariableDesc& d = add(30);
        d.name = "turret heading";
        d.numbers = {0.0f, 1.0f, 0.0f};
    }
    {
        SEffectVariableDesc& d = add(31);
        d.name = "tint";
        d.colour = 0xFF336699u;
    }
    return all;
}

TEST(VariableBodyTest, EveryKindReadsBackEqual) {
    const std::vector<SEffectVariableDesc> all = everyKind();
    std::vector<int32_t> kinds, creatable;
    for (const SEffectVariableDesc& d : all) {
        kinds.push_back(d.type);
    }
    // Collects the type ids that have a family, in rising order. The comparison is between whole
    // vectors, so everyKind must list its kinds in rising order too, and a newly added kind fails
    // here until it gets a body there.
    for (int32_t type = 0; type <= 31; ++type) {
        if (getFlarionVariableFamily(type) != eFlarionVariable_None) {
            creatable.push_back(type);
        }
    }
    EXPECT_EQ(kinds, creatable); // every kind, once
    CEffect effect;
    // Variable 0 is what kind 19 refers to.
    effect.mVariables.add(effect.createNewVariable(eFlarionVariable_OrientConstant));
    for (const SEffectVariableDesc& desc : all) {
        std::string bytes;
        writeVariableBody(bytes, desc);
        CFlarionVariable* v = effect.createNewVariable(EFlarionVariableType(desc.type));
        // Appending leaves entry 0 where it is, so reference 0 of kind 19 still means the
        // orientation when that kind's turn comes.
        effect.mVariables.add(v);
        // Starts at a value the check below rejects, so a load that never reports the remaining
        // bytes cannot pass as one that left none.
        int left = -1;
        EXPECT_TRUE(loadFromBytes(*v, bytes, &left)) << "kind " << desc.type;
        EXPECT_EQ(left, 0) << "kind " << desc.type;
        std::string again;
        // Comparing bytes covers all fields at once, without an equality test for each class. It
        // relies on the values in everyKind differing from the constructed ones; a field that was
        // never loaded would otherwise look right.
        writeVariableBody(again, describe(effect, *v));
        EXPECT_EQ(again, bytes) << "kind " << desc.type;
        // These four kinds store a name, filled up to a multiple of four bytes. "throttle" takes 9
        // bytes with its terminator and needs 3 of filler, "turret heading" takes 15 and needs 1.
        // The loader must skip exactly that filler, or the numbers after it are misread.
        if (desc.type == 8 || desc.type == 18 || desc.type == 30 || desc.type == 31) {
            EXPECT_EQ(bytes.size() % 4, 0u);
            EXPECT_STREQ(static_cast<const char*>(v->mName), desc.name.c_str());
        }
    }
}

TEST(VariableBodyTest, AShortBodyKeepsWhatWasNotRead) {
    CEffect effect;
    std::string bytes;
    appendEffectFloat(bytes, 5.0f); // a range's min, and no max
    CFlarionVariable* v = effect.createNewVariable(eFlarionVariable_FloatRange);
    effect.mVariables.add(v);
    EXPECT_FALSE(loadFromBytes(*v, bytes));
    EXPECT_EQ(static_cast<CFloatRange*>(v)->mMin, 5.0f);
    // 1 is what the range held before the load. The minimum is stored before the read of the
    // maximum fails, so a failed load can leave a variable partly changed.
    EXPECT_EQ(static_cast<CFloatRange*>(v)->mMax, 1.0f);
}

TEST(VariableFactoryTest, EachTypeIdMakesItsKind) {
    CEffect effect;
    for (int32_t type = 2; type <= 31; ++type) {
        const EFlarionVariableType family = getFlarionVariableFamily(type);
        if (family == eFlarionVariable_None) {
            continue;
        }
        CFlarionVariable* v = effect.createNewVariable(EFlarionVariableType(type));
        effect.mVariables.add(v);
        EXPECT_EQ(v->mType, type);
        EXPECT_EQ(v->mEffect, &effect);
        EXPECT_GE(v->getMemorySizeInBytes(), int(sizeof(CFlarionVariable)));
        // The family is derived from the number, while the cast looks at the object really built.
        // A factory case that makes a class of the wrong family fails here even if mType is right.
        const bool rightFamily = (family == eFlarionVariable_FloatBase && dynamic_cast<CFloatBase*>(v)) ||
                                 (family == eFlarionVariable_VectorBase && dynamic_cast<CVectorBase*>(v)) ||
                                 (family == eFlarionVariable_OrientBase && dynamic_cast<COrientBase*>(v)) ||
                                 (family == eFlarionVariable_ColorBase && dynamic_cast<CColorBase*>(v));
        EXPECT_TRUE(rightFamily) << type;
        EXPECT_EQ(isFlarionCodeInputType(type), type == 8 || type == 18 || type == 30 || type == 31);
    }
    // The 30 ids from 2 to 31, less 12, 22 and 27, which have no kind. The loop skips ids without
    // a family, so this count is what notices one that drops out.
    EXPECT_EQ(effect.mVariables.mCount, 27);
}

TEST(VariableFactoryDeathTest, TypeIdsWithoutAKindStop) {
    CEffect effect;
    // The gaps inside the range, plus the numbers just outside either end. EXPECT_DEATH runs the
    // call in a child process, so the loop goes on after each stop.
    for (int32_t type : {0, 1, 12, 22, 27, -1, 32}) {
        EXPECT_DEATH(effect.createNewVariable(EFlarionVariableType(type)), "FLARION - Out of memory") << type;
    }
}

TEST(VariableReferenceTest, ReferencesResolveToTheEffectsVariablesAndTheConstants) {
    CEffect effect;
    effect.mVariables.add(effect.createNewVariable(eFlarionVariable_FloatRange));
    effect.mVariables.add(effect.createNewVariable(eFlarionVariable_ColorConstant));
    std::string bytes;
    // 1 comes before 0 to show that the number picks the variable, not the order of reading. The
    // six negative numbers then run through the constant table from its first entry to its last.
    for (int32_t ref : {1, 0, -2, -3, -4, -5, -6, -7}) {
        appendEffectInt(bytes, ref);
    }
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    CFlarionVariable* got = nullptr;
    // All calls share one stream and each takes the next number from it, so these checks must stay
    // in the order of the list above.
    ASSERT_TRUE(effect.readAndAssignVariableBinary(&got, in));
    EXPECT_EQ(got, effect.mVariables[1]);
    ASSERT_TRUE(effect.readAndAssignVariableBinary(&got, in));
    EXPECT_EQ(got, effect.mVariables[0]);
    for (int k = 0; k < kFlarionConstantCount; ++k) {
        ASSERT_TRUE(effect.readAndAssignVariableBinary(&got, in));
        EXPECT_EQ(got, kFlarionConstantVar[k]);
    }
    // Pins both ends of the table. Effect files store these numbers, so moving an entry would
    // silently change what existing references mean.
    EXPECT_EQ(kFlarionConstantVar[0], &kFlarionConstantZeroFloat);
    EXPECT_EQ(kFlarionConstantVar[5], &kFlarionConstantBlackColor);

    // The data ends: the slot keeps what it held.
    CFloatBase* slot = &kFlarionConstantOneFloat;
    // The eight numbers have been used up by now, which is why this read comes last.
    EXPECT_FALSE(effect.readAndAssignVariableBinary(&slot, in));
    EXPECT_EQ(slot, &kFlarionConstantOneFloat);
}

TEST(VariableReferenceDeathTest, AReferenceToNothingOrToAnotherFamilyStops) {
    CEffect effect;
    effect.mVariables.add(effect.createNewVariable(eFlarionVariable_FloatConstant));
    const auto reference = [](int32_t value) {
        std::string bytes;
        appendEffectInt(bytes, value);
        return bytes;
    };
    // The effect holds one variable, so 1 is the first index past the end. -1 falls between the
    // indices and the constants, and -8 is one below the last constant, -7. The lowest int is
    // written as a subtraction because its magnitude does not fit an int literal.
    for (int32_t bad : {-1, -8, 1, 1000, -2147483647 - 1}) {
        const std::string bytes = reference(bad);
        CFlarionVariable* slot = nullptr;
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        EXPECT_DEATH(effect.readAndAssignVariableBinary(&slot, in),
                     "Variable with " + std::to_string(bad) + " index not found in effect");
    }
    // An orientation slot naming a float would be called as an orientation.
    const std::string floatRef = reference(0);
    COrientBase* orientSlot = nullptr;
    CInStreamMemory in(floatRef.data(), int(floatRef.size()));
    // The type of the slot decides which family is demanded; the same bytes would be accepted for
    // a float slot.
    EXPECT_DEATH(effect.readAndAssignVariableBinary(&orientSlot, in),
                 "Variable with 0 index is not an orientation variable");
    // -6 means entry 4 of the constant table. Constants go through the same family check as the
    // effect's own variables.
    const std::string whiteRef = reference(-6);
    CVectorBase* vectorSlot = nullptr;
    CInStreamMemory in2(whiteRef.data(), int(whiteRef.size()));
    EXPECT_DEATH(effect.readAndAssignVariableBinary(&vectorSlot, in2),
                 "Variable with -6 index is not a vector variable");

    // Kind 19 reads its references typed: a length that is an orientation stops.
    SEffectVariableDesc d;
    d.type = 19;
    // -5 is entry 3 of the constant table, an orientation. It suits the first slot, and the
    // expected message asks for a float, so the stop comes from the second.
    d.references[0] = -5;
    d.references[1] = -5;
    std::string body;
    writeVariableBody(body, d);
    CFlarionVariable* v = effect.createNewVariable(eFlarionVariable_VectorOrientAndLength);
    effect.mVariables.add(v);
    EXPECT_DEATH(loadFromBytes(*v, body), "Variable with -5 index is not a float variable");
}

} // namespace
