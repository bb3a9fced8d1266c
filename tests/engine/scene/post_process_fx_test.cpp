// Post effects: the one-second blend shared by every setting, the script setters with their
// clamps and refusals, the switches that a level reset leaves alone, and the tweak group.
#include "engine/files/text/tweak_vars.h"
#include "engine/scene/post_process_fx.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Fx = CPostProcessFx;

// Drives the static settings of CPostProcessFx, mostly through the script proxies, and reads the
// results back from the same statics. A proxy takes its object and arguments from one raw block,
// which the helpers fill, and reports a refusal through the virtual machine's exception code and
// message. A blended setting has a start, a target and a live value; setters move the target and
// restart a shared timer, and process works out the live value. Since all of this state is global,
// the fixture puts it back before and after a test.
class PostProcessFxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gPostProcessFx->reset();
        gPostProcessFx->process(0.0f); // settle the blend ends on the reset values
        // The refusal checks look for -10, so a code left by an earlier test must not be there to
        // satisfy them.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        KelvoVirtualMachine::nativeFunctionExceptionMessage.empty();
    }
    void TearDown() override {
        // reset() does not touch the two switches or the blur amount, so a test that changes them
        // would leak into the next one without these three lines.
        Fx::enableDOF = false;
        Fx::enableHDR = true;
        Fx::blurAmount = 0.0f;
        gPostProcessFx->reset();
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    }

    // Calls a member native on the one object (or on none) with a float or int arguments.
    static void call(void (*proxy)(void*), const void* self, std::initializer_list<float> floats) {
        // Word 0 of the block is the object, so arguments start at byte 4 and take 4 bytes apiece.
        // The 64-byte block therefore has room for the object and 15 arguments.
        int offset = 4;
        kelvoSetPointer(block, 0, static_cast<const Fx*>(self));
        for (float f : floats) {
            kelvoSetFloat(block, offset, f);
            offset += 4;
        }
        proxy(block);
    }
    static void callInts(void (*proxy)(void*), std::initializer_list<int> ints) {
        int offset = 4;
        kelvoSetPointer(block, 0, gPostProcessFx);
        for (int i : ints) {
            kelvoSetInt(block, offset, i);
            offset += 4;
        }
        proxy(block);
    }
    // Returning a std::string makes EXPECT_EQ compare the text rather than two pointers.
    static std::string exception() {
        return static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage);
    }

    alignas(4) static inline uint8_t block[64]; // static memory: its words hold 32-bit addresses
};

TEST_F(PostProcessFxTest, ExposureHoldsUntilProcessThenFallsOverOneSecond) {
    EXPECT_FLOAT_EQ(Fx::exposure, 0.9f);
    call(CPostProcessFx_setExposure_proxy, gPostProcessFx, {0.5f});
    // The setter only stores the target and sets the timer to 1; the live value waits for process.
    EXPECT_FLOAT_EQ(Fx::exposure, 0.9f);
    EXPECT_FLOAT_EQ(Fx::lerpTimer, 1.0f);
    const float expected[] = {0.8f, 0.7f, 0.6f, 0.5f}; // 0.9 -> 0.5 linearly, in quarters of a second
    // The live value is the target plus the remaining share of the distance: after the first
    // quarter the timer is 0.75, giving 0.5 + 0.4 * 0.75 = 0.8.
    for (float e : expected) {
        gPostProcessFx->process(0.25f);
        EXPECT_NEAR(Fx::exposure, e, 1e-5f);
    }
    // 0.25 is exact in binary, so four steps bring the timer from 1 to exactly 0 and no tolerance
    // is needed.
    EXPECT_EQ(Fx::lerpTimer, 0.0f);
    gPostProcessFx->process(0.25f); // the blend ends: the start and target take the value
    EXPECT_FLOAT_EQ(Fx::lastExposure, 0.5f);
    EXPECT_FLOAT_EQ(Fx::exposure, 0.5f);
    // The others did not move.
    EXPECT_FLOAT_EQ(Fx::bloomIntensity, 2.0f);
    EXPECT_FLOAT_EQ(Fx::redMax, 255.0f);
}

TEST_F(PostProcessFxTest, ASecondSetterRestartsTheOneTimerForEverySetting) {
    call(CPostProcessFx_setExposure_proxy, gPostProcessFx, {0.5f});
    gPostProcessFx->process(0.5f);
    EXPECT_NEAR(Fx::exposure, 0.7f, 1e-5f);
    // Changing saturation also sets the shared timer back to 1. Exposure's start is still 0.9,
    // because a start only moves when a blend ends, so exposure jumps back from 0.7 and repeats
    // its fall.
    call(CPostProcessFx_setSaturation_proxy, gPostProcessFx, {2.0f});
    gPostProcessFx->process(0.0f); // recomputed from its start 0.9 with the whole second left
    EXPECT_NEAR(Fx::exposure, 0.9f, 1e-5f);
    gPostProcessFx->process(0.5f);
    EXPECT_NEAR(Fx::exposure, 0.7f, 1e-5f);
    // Saturation goes from 1 to 2, so half a second puts it at 1.5.
    EXPECT_NEAR(Fx::saturation, 1.5f, 1e-5f);
    gPostProcessFx->process(0.5f);
    EXPECT_NEAR(Fx::exposure, 0.5f, 1e-5f);
    EXPECT_NEAR(Fx::saturation, 2.0f, 1e-5f);
}

TEST_F(PostProcessFxTest, SettersClampRefuseAndNameTheirNative) {
    call(CPostProcessFx_setContrast_proxy, gPostProcessFx, {3.0f});
    // The targets are checked because process is not called here; the live values have not moved
    // yet.
    EXPECT_FLOAT_EQ(Fx::desiredContrast, 2.0f);
    call(CPostProcessFx_setBrightness_proxy, gPostProcessFx, {-5.0f});
    EXPECT_FLOAT_EQ(Fx::desiredBrightness, -1.0f);

    // A threshold of 0 is refused rather than clamped, so the target keeps its reset value of 1.
    call(CPostProcessFx_setBrightThreshold_proxy, gPostProcessFx, {0.0f});
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10);
    EXPECT_EQ(exception(), "CPostProcessFx::setBrightThreshold - threshold must be greater than 0");
    EXPECT_FLOAT_EQ(Fx::desiredBrightThreshold, 1.0f);

    struct SNull {
        void (*proxy)(void*);
        const char* method;
    } nulls[] = {
        {CPostProcessFx_setExposure_proxy, "setExposure"},
        {CPostProcessFx_kelvo_enableDOF_proxy, "kelvo_enableDOF"},
        {CPostProcessFx_kelvo_enableHDR_proxy, "kelvo_enableHDR"},
        {CPostProcessFx_setBlueMax_proxy, "setBlueMax"},
        {CPostProcessFx_setGrainSize_proxy, "setGrainSize"},
        {CPostProcessFx_reset_proxy, "reset"},
    };
    for (const SNull& n : nulls) {
        // Cleared for each row; otherwise the -10 of the row before would pass for this one.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        // One float argument serves all these natives: the bits of 0.0f are all zero, so a native
        // that reads an int or a bool sees 0 or false.
        call(n.proxy, nullptr, {0.0f});
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10) << n.method;
        EXPECT_EQ(exception(), std::string("CPostProcessFx::") + n.method + " - called on NULL object");
    }
    // A native that stored its 0 in spite of the null object would show here, as an exposure
    // target of 0 or as HDR switched off.
    EXPECT_FLOAT_EQ(Fx::desiredExposure, 0.9f);
    EXPECT_FLOAT_EQ(Fx::grainSize, 1.2f);
    EXPECT_TRUE(Fx::enableHDR);
}

// Accepted ranges are a start above 0, a step of 1 to 500 and an opacity of 0 to 255. The row {0,
// 0, 300} breaks all three rules and gets the startDistance message, which shows that the start is
// checked first.
TEST_F(PostProcessFxTest, DepthOfFieldSettingsAreCheckedInOrder) {
    struct SCase {
        int start, step, opacity;
        const char* message; // null: taken
    } cases[] = {
        {100, 500, 255, nullptr},
        {100, 501, 0, "CPostProcessFx::setDOFSettings_Gen2 - step must be greater than 0 and less than 501"},
        {0, 1, 0, "CPostProcessFx::setDOFSettings_Gen2 - startDistance must be greater than 0"},
        {0, 0, 300, "CPostProcessFx::setDOFSettings_Gen2 - startDistance must be greater than 0"},
        {10, 0, 0, "CPostProcessFx::setDOFSettings_Gen2 - step must be greater than 0 and less than 501"},
        {10, 1, 256, "CPostProcessFx::setDOFSettings_Gen2 - opacity must be >= 0 and <= 255"},
        {10, 1, -1, "CPostProcessFx::setDOFSettings_Gen2 - opacity must be >= 0 and <= 255"},
    };
    for (const SCase& c : cases) {
        // Known values are put back for each row, so that a refused row can be told from one that
        // stored something.
        Fx::gen2Settings = {220, 0.7f, 500, 100, 31};
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        KelvoVirtualMachine::nativeFunctionExceptionMessage.empty();
        callInts(CPostProcessFx_setDOFSettings_Gen2_proxy, {c.start, c.step, c.opacity});
        if (c.message) {
            EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10) << c.start << " " << c.step;
            EXPECT_EQ(exception(), c.message);
            // A refusal leaves all three fields alone, including those that were valid: {10, 1,
            // 256} must not store its 10 or its 1.
            EXPECT_EQ(Fx::gen2Settings.dofStart, 500);
            EXPECT_EQ(Fx::gen2Settings.dofStep, 100);
            EXPECT_EQ(Fx::gen2Settings.dofAlpha, 31);
        } else {
            EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
            EXPECT_EQ(Fx::gen2Settings.dofStart, c.start);
            EXPECT_EQ(Fx::gen2Settings.dofStep, c.step);
            EXPECT_EQ(Fx::gen2Settings.dofAlpha, c.opacity);
        }
    }
    EXPECT_EQ(Fx::lerpTimer, 0.0f); // no blend for these
}

TEST_F(PostProcessFxTest, ResetLeavesTheSwitchesAndBlurButRestoresThePlanes) {
    callInts(CPostProcessFx_kelvo_enableDOF_proxy, {1});
    callInts(CPostProcessFx_kelvo_enableHDR_proxy, {0});
    Fx::setBlurAmount(0.75f);
    call(CPostProcessFx_setRedMin_proxy, gPostProcessFx, {40.0f});
    Fx::dofPlanes = {1.0f, 2.0f, 3.0f, 4.0f};
    // One full second finishes the blend in a single step, so redMin reaches 40.
    gPostProcessFx->process(1.0f);
    EXPECT_FLOAT_EQ(Fx::redMin, 40.0f);
    gPostProcessFx->reset();
    EXPECT_TRUE(Fx::enableDOF);
    EXPECT_FALSE(Fx::enableHDR);
    EXPECT_FLOAT_EQ(Fx::blurAmount, 0.75f);
    EXPECT_FLOAT_EQ(Fx::redMin, 0.0f);
    // The target has to go back along with the live value, since process works the live value out
    // from it and would otherwise return to 40.
    EXPECT_FLOAT_EQ(Fx::desiredRedMin, 0.0f);
    EXPECT_FLOAT_EQ(Fx::dofPlanes.nearStartDepth, 5.0f);
    EXPECT_FLOAT_EQ(Fx::dofPlanes.nearEndDepth, 10.0f);
    EXPECT_FLOAT_EQ(Fx::dofPlanes.farStartDepth, 100.0f);
    EXPECT_FLOAT_EQ(Fx::dofPlanes.farEndDepth, 400.0f);
}

TEST_F(PostProcessFxTest, PlanesComeFromARecordOrAreLeftWithAMessage) {
    CReportCapture report;
    kelvoSetPointer(block, 0, gPostProcessFx);
    // A zero word is a null record: the native only reports it, and the planes keep their reset
    // values.
    kelvoSetInt(block, 4, 0);
    CPostProcessFx_setDOFPlanes_proxy(block);
    EXPECT_NE(report.text().find("info is null! (postProcessFX_reset)\n"), std::string::npos);
    EXPECT_FLOAT_EQ(Fx::dofPlanes.farEndDepth, 400.0f);

    alignas(4) static SDOFPlanes planes = {1.0f, 2.0f, 30.0f, 40.0f};
    constexpr int kOwner = 0x5e1f;
    // The record is handed over at its full size before the native follows its address, and taken
    // back under the same owner number once the call is done.
    kelvoHandRegion(&planes, int(sizeof(planes)), kOwner);
    kelvoSetInt(block, 4, int32_t(addressToWord(&planes)));
    CPostProcessFx_setDOFPlanes_proxy(block);
    kelvoTakeBackRegions(kOwner);
    EXPECT_FLOAT_EQ(Fx::dofPlanes.nearEndDepth, 2.0f);
    // Live planes and targets are both written at once, which is why the timer stays at 0.
    EXPECT_FLOAT_EQ(Fx::desiredDofPlanes.farEndDepth, 40.0f);
    EXPECT_EQ(Fx::lerpTimer, 0.0f);

    // A new script record starts as a copy of the planes in use.
    alignas(4) static SDOFPlanes fresh = {};
    kelvoHandRegion(&fresh, int(sizeof(fresh)), kOwner);
    // For the constructor, word 0 is the new record itself, not the effects object.
    kelvoSetInt(block, 0, int32_t(addressToWord(&fresh)));
    SDOFPlanes_constructor_proxy(block);
    kelvoTakeBackRegions(kOwner);
    // The record was all zeros, so 30 can only have come from the planes set by the call above.
    EXPECT_FLOAT_EQ(fresh.farStartDepth, 30.0f);
}

TEST_F(PostProcessFxTest, TheTweakGroupShowsTheConsoleSettings) {
    CGlobalVariable* dofStep = gGVars->findMember("PostProcessFx", "gen2_dofStep");
    ASSERT_NE(dofStep, nullptr);
    // The tweak variable points at the setting itself, so an edit takes effect without going
    // through a setter. Its limits of 1 and 500 are the ones setDOFSettings_Gen2 enforces for the
    // step.
    EXPECT_EQ(dofStep->mValue, &Fx::gen2Settings.dofStep);
    EXPECT_FLOAT_EQ(dofStep->mMin, 1.0f);
    EXPECT_FLOAT_EQ(dofStep->mMax, 500.0f);
    CGlobalVariable* blur = gGVars->findMember("PostProcessFx", "blurAmount");
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->mValue, &Fx::blurAmount);
    EXPECT_FALSE(blur->mPersistent);
    EXPECT_NE(gGVars->findMember("PostProcessFx", "DOF Enable"), nullptr);
}

} // namespace
