// Time factors: geometric ramps, the ramp to and from 0, the global ramp's end and the cheat.
#include "engine/ground/strings/kstring.h"
#include "engine/script/kelvo.h"
#include "engine/services/time/time_factors.h"
#include "tools/content/kelvo_asm.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

float rampValue(float start, float end, float duration, float elapsed) {
    STimeFactorRamp ramp;
    ramp.set(start, end, duration);
    ramp.mElapsed = elapsed;
    return ramp.value();
}

TEST(TimeFactorRamp, InterpolatesGeometricallyAndHitsItsEnds) {
    EXPECT_NEAR(rampValue(0.5f, 0.01f, 1.0f, 0.5f), 0.0707f, 0.0001f);
    EXPECT_EQ(rampValue(0.5f, 0.01f, 1.0f, 0.0f), 0.5f);
    EXPECT_EQ(rampValue(0.5f, 0.01f, 1.0f, 1.0f), 0.01f);
    EXPECT_EQ(rampValue(0.5f, 0.01f, 1.0f, 7.0f), 0.01f);
    EXPECT_EQ(rampValue(0.2f, 3.0f, 0.0f, 0.0f), 3.0f); // duration 0: the end at once
}

// A ramp to or from 0 has no logarithm: it runs linearly and never yields NaN.
TEST(TimeFactorRamp, RampToOrFromZeroIsLinearAndFinite) {
    struct Case {
        float start, end, elapsed, expected;
    } cases[] = {
        {1.0f, 0.0f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.25f, 0.25f}, {1.0f, 0.0f, 0.0f, 1.0f},
        {1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.5f, 0.0f},   {0.0f, 2.0f, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        float v = rampValue(c.start, c.end, 1.0f, c.elapsed);
        EXPECT_FALSE(std::isnan(v));
        EXPECT_FLOAT_EQ(v, c.expected) << c.start << " -> " << c.end << " at " << c.elapsed;
    }
}

// A duration that is not a number gives the end factor from the start, never a NaN.
TEST(TimeFactorRamp, DurationThatIsNotANumberGivesTheEnd) {
    for (float elapsed : {0.0f, 0.5f, 3.0f}) {
        EXPECT_EQ(rampValue(0.5f, 2.0f, NAN, elapsed), 2.0f) << elapsed;
    }
}

TEST(TimeFactor, GlobalRampToZeroNeverGivesNaN) {
    CTimeFactor tf;
    tf.startGlobalRamp(0.0f, 1.0f);
    for (int i = 0; i < 40; ++i) {
        float f = tf.getRealTimeFactor(eTimeFactorObjectTypeGame);
        EXPECT_FALSE(std::isnan(f));
        EXPECT_GE(f, 0.0f);
        tf.process(1.0f / 30.0f);
    }
    EXPECT_EQ(tf.getRealTimeFactor(eTimeFactorObjectTypeGame), 0.0f);
    tf.startGlobalRamp(1.0f, 0.5f); // and back out of a pause
    tf.process(0.25f);
    EXPECT_NEAR(tf.getRealTimeFactor(eTimeFactorObjectTypeGame), 0.5f, 1e-5f);
}

// A ramp back to 1.0 hands over to the per-type factors; a ramp elsewhere stays in force.
TEST(TimeFactor, GlobalRampEndsOnlyAtOne) {
    CTimeFactor tf;
    tf.startGlobalRamp(0.2f, 1.0f);
    tf.process(0.5f);
    EXPECT_NEAR(tf.getRealTimeFactor(eTimeFactorObjectTypeGame), std::sqrt(0.2f), 1e-5f);
    tf.process(0.6f);
    tf.process(0.1f);
    EXPECT_TRUE(tf.isGlobalRampActive());
    tf.startGlobalRamp(1.0f, 0.5f);
    tf.process(0.5f);
    EXPECT_TRUE(tf.isGlobalRampActive()); // the time is only now up
    tf.process(0.1f);
    EXPECT_FALSE(tf.isGlobalRampActive());
    EXPECT_EQ(tf.getRealTimeFactor(eTimeFactorObjectTypeGame), 1.0f);
}

TEST(TimeFactor, CheatFactorScalesEveryType) {
    CTimeFactor tf;
    tf.setCheatTimeFactor(2.0f);
    for (int type = 0; type < eTimeFactorObjectTypeCount; ++type) {
        EXPECT_EQ(tf.getRealTimeFactor(ETimeFactorObjectType(type)), 2.0f);
    }
    tf.reset();
    EXPECT_EQ(tf.getRealTimeFactor(eTimeFactorObjectTypeGame), 1.0f);
}

TEST(LocalTimeFactor, ResetReadsAsTheGameType) {
    CLocalTimeFactor local;
    EXPECT_EQ(local.getObjType(), ETimeFactorObjectType(-1));
    EXPECT_EQ(local.getTimeFactor(), 1.0f);
    EXPECT_EQ(local.getObjType(), eTimeFactorObjectTypeGame);
}

// Scripts reach the global ramp through the two natives.
TEST(TimefactGlobals, ScriptNativesStartTheGlobalRamp) {
    KelvoVirtualMachine::init();
    TimefactGlobals::initClass();
    std::string asmError;
    KelvoProgram* program = kelvoLoadSource("slowmo", nullptr, R"K(
        .extern N setTF "void setTimeFactor(float,float)"
        .extern N rampTF "void rampTimeFactor(float,float)"
        .func slow "void slow()"
            mov [16], #f:0.25
            mov [20], zero
            call #setTF, zero, #16
            ret
        .func back "void back()"
            mov [16], #f:1
            mov [20], #f:2
            call #rampTF, zero, #16
            ret
    )K",
                                            asmError);
    ASSERT_NE(program, nullptr) << asmError;
    gTimeFactor->reset();
    String error;
    int slot = KelvoVirtualMachine::createThread("void slow()", 0, program, error);
    ASSERT_GE(slot, 0) << error;
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished) << error;
    EXPECT_TRUE(gTimeFactor->isGlobalRampActive());
    EXPECT_FLOAT_EQ(gTimeFactor->getRealTimeFactor(eTimeFactorObjectTypeGame), 0.25f);

    slot = KelvoVirtualMachine::createThread("void back()", 0, program, error);
    ASSERT_GE(slot, 0) << error;
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished) << error;
    gTimeFactor->process(1.0f); // halfway, geometrically: sqrt(0.25 * 1)
    EXPECT_NEAR(gTimeFactor->getRealTimeFactor(eTimeFactorObjectTypeGame), 0.5f, 1e-5f);
    gTimeFactor->reset();
    KelvoVirtualMachine::kill();
}

} // namespace
