// The renderer's frame calls, clear, state reset, owner-thread lock and render-state setters,
// run against a back end whose table slots record each call.
#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/frame_number.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_cache.h"
#include "platform/gx/gx.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// The log that every recorder appends to. It lives at namespace scope because the table slots are
// plain function pointers, which cannot carry a captured object.
std::vector<std::string> calls;

// Writes the bare name for a call without arguments and name(args) otherwise; the expected strings
// in the tests follow this form exactly.
void record(const char* name, const std::string& args = "") {
    calls.push_back(args.empty() ? std::string(name) : std::string(name) + "(" + args + ")");
}
// %g drops trailing zeros, so 1.0 is written as 1 and 51/255 as 0.2. That keeps the expected
// strings short and hides the last bits of rounding.
std::string f(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(v));
    return text;
}

int recToggle() {
    record("toggle");
    return 1;
}
int recFinishDMA() {
    record("finishDMA");
    return 1;
}
int recBeginScene() {
    record("beginScene");
    return 1;
}
int recEndScene() {
    record("endScene");
    return 1;
}
int recClear(int flags, uint32_t argb) {
    char text[40];
    // The flags get a 0x prefix and the colour is padded to eight digits, so a zero alpha stays
    // visible, as in 00ff7f3f.
    std::snprintf(text, sizeof(text), "%#x,%08x", unsigned(flags), unsigned(argb));
    record("clear", text);
    return 1;
}
int recSetOpacity(float a) {
    record("setOpacity", f(a));
    return 1;
}
int recSetConstantColor(float a, float r, float g, float b) {
    record("setConstantColor", f(a) + "," + f(r) + "," + f(g) + "," + f(b));
    return 1;
}
int recSetAmbientLightColor(float r, float g, float b) {
    record("setAmbientLightColor", f(r) + "," + f(g) + "," + f(b));
    return 1;
}
int recSetLightColor(int light, float r, float g, float b) {
    record("setLightColor", std::to_string(light) + "," + f(r) + "," + f(g) + "," + f(b));
    return 1;
}
int recEnableCulling(int m) {
    record("enableCulling", std::to_string(m));
    return 1;
}
int recEnableClipping(int bits) {
    record("enableClipping", std::to_string(bits));
    return 1;
}
int recSetFog(float r, float g, float b, float start, float end, float amount) {
    record("setFog", f(r) + "," + f(g) + "," + f(b) + "," + f(start) + "," + f(end) + "," + f(amount));
    return 1;
}
int recSetFillMode(int m) {
    record("setFillMode", std::to_string(m));
    // Returns 0 where most recorders return 1. The fill mode test still expects the mode to be
    // stored, so the setter must not depend on this result.
    return 0;
}
int recSetAlphaRef(int r) {
    record("setAlphaRef", std::to_string(r));
    return 1;
}
int recSetSrcBlend(int b) {
    record("setSrcBlend", std::to_string(b));
    return 1;
}
int recSetDestBlend(int b) {
    record("setDestBlend", std::to_string(b));
    return 1;
}
int recSetZCmpFunc(int fn) {
    record("setZCmpFunc", std::to_string(fn));
    // A negative result, which the setter has to ignore too: the table of setters below expects
    // the depth compare to be stored all the same.
    return -1;
}
int recSetMaxSpecularPower(float p) {
    record("setMaxSpecularPower", f(p));
    return 1;
}
int recSetShaderGPRAllocation(int n) {
    record("setShaderGPRAllocation", std::to_string(n));
    return 1;
}

// Fills only the slots these tests watch, over whatever the table held. APImode is not touched
// here, so tests can combine filled slots with either mode.
void installRecorders() {
    pAPIDLLtoggle = recToggle;
    pAPIDLLfinishDMA = recFinishDMA;
    pAPIDLLbeginScene = recBeginScene;
    pAPIDLLendScene = recEndScene;
    pAPIDLLclear = recClear;
    pAPIDLLsetOpacity = recSetOpacity;
    pAPIDLLsetConstantColor = recSetConstantColor;
    pAPIDLLsetAmbientLightColor = recSetAmbientLightColor;
    pAPIDLLsetLightColor = recSetLightColor;
    pAPIDLLenableCulling = recEnableCulling;
    pAPIDLLenableClipping = recEnableClipping;
    pAPIDLLsetFog = recSetFog;
    pAPIDLLsetFillMode = recSetFillMode;
    pAPIDLLsetAlphaRef = recSetAlphaRef;
    pAPIDLLsetSrcBlend = recSetSrcBlend;
    pAPIDLLsetDestBlend = recSetDestBlend;
    pAPIDLLsetZCmpFunc = recSetZCmpFunc;
    pAPIDLLsetMaxSpecularPower = recSetMaxSpecularPower;
    pAPIDLLsetShaderGPRAllocation = recSetShaderGPRAllocation;
}

// Starts each test from the default state with the recorders in place and an empty log. Slots and
// APImode are separate conditions: some setters need only the slot, others need both.
class Mini3DTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Emptying the table has to come before the defaults are set, and the recorders after, or
        // a table left over from before would be called.
        unloadDLL();
        CMini3D::setValidStates(); // defaults, with no back end to tell
        installRecorders();
        // Set by hand, since the recorders are put into the table without bringing up a back end.
        APImode = 1;
        CMini3D::idleCheckOnToggle = 0;
        CMini3D::toggleCallback = nullptr;
        calls.clear();
    }
    void TearDown() override {
        unloadDLL();
        CMini3D::idleCheckOnToggle = 1;
        CMini3D::toggleCallback = nullptr;
        CMini3D::threadSafeMode = 0;
        // Global as well, and clear depends on it when there is no back end.
        bitsPerPixel = 32;
    }
};

TEST_F(Mini3DTest, ClearPicksItsColourAndNeedsAPlane) {
    // All four bytes differ from the fog colours below, so the log shows which source was used.
    CMini3D::constantColorARGB = 0x80112233;
    struct SCase {
        int flags;
        float fogRed, fogGreen, fogBlue;
        const char* expected; // null: no back-end call
    };
    // Bits 1 and 4 each clear on their own, while 0x08, 0x10 and 0x20 without a plane do nothing.
    // 0x10 takes the current colour, 0x20 the fog colour, and neither gives zero. For 0x23 the fog
    // (1, 0.5, 0.25) becomes ff, 7f, 3f, because 127.5 and 63.75 are cut off, not rounded; the
    // alpha stays 0.
    const SCase cases[] = {
        {0x10, 1, 1, 1, nullptr}, // a colour source alone clears nothing
        {0x20, 1, 1, 1, nullptr},
        {0, 1, 1, 1, nullptr},
        {0x08, 1, 1, 1, nullptr},
        {1, 1, 0.5f, 0.25f, "clear(0x1,00000000)"},
        {4, 1, 0.5f, 0.25f, "clear(0x4,00000000)"},
        {0x19, 1, 0.5f, 0.25f, "clear(0x19,80112233)"},
        {0x31, 1, 0.5f, 0.25f, "clear(0x31,80112233)"}, // the current colour wins over the fog colour
        {0x23, 1, 0.5f, 0.25f, "clear(0x23,00ff7f3f)"},
        // Out-of-range fog components stay in their own byte.
        {0x21, 2.0f, -1.0f, 0.0f, "clear(0x21,00ff0000)"},
    };
    for (const SCase& c : cases) {
        calls.clear();
        CMini3D::fogRed = c.fogRed;
        CMini3D::fogGreen = c.fogGreen;
        CMini3D::fogBlue = c.fogBlue;
        CMini3D::clear(c.flags);
        if (c.expected) {
            EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << std::hex << c.flags;
        } else {
            // The flags are in the message because several cases expect the same empty log.
            EXPECT_TRUE(calls.empty()) << std::hex << c.flags;
        }
    }
    // Without the back end nothing is drawn.
    APImode = 0;
    // The slots are still filled here, so it is the mode alone that keeps the call back. With 32
    // bits per pixel clear then returns quietly; the death test below covers the other depth.
    calls.clear();
    CMini3D::clear(3);
    EXPECT_TRUE(calls.empty());
}

TEST(Mini3DDeathTest, ClearWithoutTheBackEndStopsOnOtherThan32Bits) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The depth is changed inside the statement, which runs in the child process, so the parent
    // keeps its own value and needs no clean-up.
    EXPECT_EXIT(
        {
            unloadDLL();
            bitsPerPixel = 16;
            CMini3D::clear(1);
        },
        ::testing::ExitedWithCode(1), "Only 32-bit rendering supported!");
}

TEST_F(Mini3DTest, ToggleEndsTheFrameWithOrWithoutTheBackEnd) {
    // The recorder stays in its slot in both rounds, so in mode 0 only APImode can hold the
    // back-end call back.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        APImode = mode;
        calls.clear();
        // Records itself into the same log, which lets the comparison below check that it runs
        // before the back end's toggle.
        CMini3D::toggleCallback = [] { record("callback"); };
        // Every counter gets a value other than zero, so that the reset at the end of the frame
        // can be seen.
        CMini3D::stats.polyCount = 7;
        CMini3D::stats.vertexCount = 21;
        CMini3D::stats.listCount = 1;
        CMini3D::stats.textureSelectCount = 2;
        CMini3D::stats.texelCount = 64;
        CMini3D::z2d = 9.0f;
        const int frame = gFrameNumber, textureFrame = gTextureFrame;
        // Captures the report text from here on; the software warning must appear in mode 0 and
        // must not in mode 1.
        CReportCapture capture;
        CMini3D::toggle();
        const bool warned =
            capture.text().find("CMini3D::toggle - Trying to use software renderer to toggle\n") != std::string::npos;
        EXPECT_EQ(warned, mode == 0);
        const std::vector<std::string> expected =
            mode ? std::vector<std::string>{"callback", "toggle"} : std::vector<std::string>{"callback"};
        EXPECT_EQ(calls, expected);
        // Both frame counters move on in both modes: code that watches them must see a new frame
        // even when nothing was shown.
        EXPECT_EQ(gFrameNumber, frame + 1);
        EXPECT_EQ(gTextureFrame, textureFrame + 1);
        // The 2D depth goes back to its start value of 3 for the next frame.
        EXPECT_EQ(CMini3D::z2d, 3.0f);
        EXPECT_EQ(CMini3D::stats.polyCount, 0);
        EXPECT_EQ(CMini3D::stats.vertexCount, 0);
        EXPECT_EQ(CMini3D::stats.listCount, 0);
        EXPECT_EQ(CMini3D::stats.textureSelectCount, 0);
        EXPECT_EQ(CMini3D::stats.texelCount, 0);
    }
}

// Every setter runs under three conditions: slot and mode, slot only, mode only. The value must be
// stored in all three; the call goes out only where the guard allows it.
TEST_F(Mini3DTest, SettersStoreAlwaysAndCallAsTheirGuardAllows) {
    struct SCase {
        const char* name;
        std::function<void()> set;
        std::function<bool()> stored; // null: the setter keeps nothing of its own
        const char* call;
        bool needsMode; // also skipped while APImode is 0
    };
    // The colour bytes of setFog are passed on divided by 255, so 255, 0, 51 arrive as 1, 0, 0.2.
    // Turning clipping on sets all five bits, 0x1f, which is logged as 31.
    const SCase cases[] = {
        {"srcBlend", [] { CMini3D::setSrcBlend(ESourceBlend{3}); }, [] { return CMini3D::srcBlend == 3; },
         "setSrcBlend(3)", false},
        {"destBlend", [] { CMini3D::setDestBlend(5); }, [] { return CMini3D::destBlendFlag == 5; }, "setDestBlend(5)",
         false},
        {"alphaRef", [] { CMini3D::setAlphaRef(77); }, [] { return CMini3D::alphaRef == 77; }, "setAlphaRef(77)",
         false},
        {"zCmpFunc", [] { CMini3D::setZCmpFunc(EZCmpFunc{4}); }, [] { return CMini3D::zCmpFunc == 4; },
         "setZCmpFunc(4)", false},
        {"specular", [] { CMini3D::setMaxSpecularPower(16.0f); }, nullptr, "setMaxSpecularPower(16)", false},
        {"registers", [] { CMini3D::setShaderGPRAllocation(32); }, nullptr, "setShaderGPRAllocation(32)", false},
        {"cull", [] { CMini3D::setCullMode(2); }, [] { return CMini3D::cullMode == 2; }, "enableCulling(2)", true},
        {"opacity", [] { CMini3D::setOpacity(0.5f); }, [] { return CMini3D::constantColorA == 0.5f; },
         "setOpacity(0.5)", true},
        {"fog", [] { CMini3D::setFog(255, 0, 51, 10.0f, 20.0f, 0.5f); }, [] { return CMini3D::fogMax == 20.0f; },
         "setFog(1,0,0.2,10,20,0.5)", true},
        {"clip on", [] { CMini3D::enableClipping(); }, [] { return CMini3D::getClipEnable() == 0x1f; },
         "enableClipping(31)", true},
        {"clip off", [] { CMini3D::disableClipping(); }, [] { return CMini3D::getClipEnable() == 0; },
         "enableClipping(0)", true},
    };
    struct SGuard {
        bool slot;
        int mode;
    };
    for (const SCase& c : cases) {
        for (SGuard g : {SGuard{true, 1}, SGuard{true, 0}, SGuard{false, 1}}) {
            SCOPED_TRACE(std::string(c.name) + (g.slot ? " slot" : " no slot") + " mode " + std::to_string(g.mode));
            // Back to the defaults first; otherwise the value stored in the previous round would
            // satisfy the check even if this round stored nothing.
            CMini3D::setValidStates();
            installRecorders();
            // Emptied after the recorders went in, which leaves a table without any slot for this
            // round.
            if (!g.slot) {
                unloadDLL();
            }
            // Set after the table is changed, so the round runs in the mode it names whatever the
            // steps above left behind.
            APImode = g.mode;
            calls.clear();
            c.set();
            EXPECT_TRUE(!c.stored || c.stored());
            // With a filled slot and mode 0, setDestBlend still calls but setCullMode does not.
            // Without the slot neither does.
            const bool called = g.slot && (g.mode || !c.needsMode);
            EXPECT_EQ(calls, called ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        }
    }
}

// The specular power is kept by the back end alone: through the real table the value lands
// there (the recorders above only see the call).
TEST_F(Mini3DTest, TheSpecularPowerIsKeptByTheBackEnd) {
    String error;
    // Puts the real functions over the recorders, so from here on the setter reaches the back
    // end's own variable.
    loadDLL(error);
    // This belongs to the back end and the fixture does not reset it, so the test keeps the old
    // value and writes it back.
    const float saved = specularShininess;
    for (float power : {16.0f, 40.0f, 128.0f}) {
        CMini3D::setMaxSpecularPower(power);
        EXPECT_EQ(specularShininess, power);
    }
    specularShininess = saved;
}

TEST_F(Mini3DTest, FillModeReachesTheBackEndOnlyOnAChange) {
    // The defaults in setup left the mode at 2, so this is no change and must stay silent. The
    // first of the two calls with 1 goes out and the second does not.
    CMini3D::setFillMode(EFillMode{2});
    EXPECT_TRUE(calls.empty());
    CMini3D::setFillMode(EFillMode{1});
    CMini3D::setFillMode(EFillMode{1});
    EXPECT_EQ(calls, std::vector<std::string>{"setFillMode(1)"});
    EXPECT_EQ(CMini3D::fillMode, 1);
}

TEST_F(Mini3DTest, OpacityIsClampedIntoTheColourWord) {
    struct SCase {
        float in, stored;
        int opacity;
        uint32_t argb;
    };
    // The byte is the clamped value times 255, cut off: 0.5 gives 127.5 and so 0x7f. NaN ends as
    // 0; it compares false with every bound, so a clamp has to be written to catch it.
    const SCase cases[] = {
        {1.5f, 1.0f, 255, 0xff123456},
        {-1.0f, 0.0f, 0, 0x00123456},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 0x00123456},
        {0.5f, 0.5f, 127, 0x7f123456},
        {1.0f, 1.0f, 255, 0xff123456},
    };
    for (const SCase& c : cases) {
        // Written anew for each case, so the top byte must come from this call, while the low 24
        // bits have to survive it.
        CMini3D::constantColorARGB = 0xaa123456;
        calls.clear();
        CMini3D::setOpacity(c.in);
        EXPECT_EQ(CMini3D::constantColorA, c.stored) << c.in;
        EXPECT_EQ(gOpacity, c.opacity) << c.in;
        EXPECT_EQ(CMini3D::constantColorARGB, c.argb) << c.in;
        // The back end is given the clamped value, not the caller's.
        EXPECT_EQ(calls, std::vector<std::string>{"setOpacity(" + f(c.stored) + ")"});
    }
}

TEST_F(Mini3DTest, FogStoresItsRangeAndColour) {
    // Cleared so that the 1 expected below can only come from setFog: a new range has to reach the
    // back end again with the frame.
    CMini3D::newMatrixFlag = 0;
    CMini3D::setFog(0x12, 0x34, 0x56, 100.0f, 300.0f, 0.8f);
    EXPECT_EQ(CMini3D::getFogColor(), 0x123456u);
    // The amount divided by the length of the range: 0.8 / (300 - 100) = 0.004.
    EXPECT_FLOAT_EQ(CMini3D::invFogMaxMin, 0.8f / 200.0f);
    EXPECT_FLOAT_EQ(CMini3D::fogGreen, float(0x34) / 255.0f);
    EXPECT_EQ(CMini3D::newMatrixFlag, 1);
    EXPECT_EQ(CMini3D::fogFlag, 0); // fog is switched on by the flag, not by setting it
    // Equal ends raise nothing.
    CMini3D::setFog(0, 0, 0, 50.0f, 50.0f, 1.0f);
    // A range of zero length divides by zero, which in IEEE floats gives infinity for an amount of
    // 1 and NaN for 0/0. Neither stops the program, so whoever uses the factor must expect both.
    EXPECT_TRUE(std::isinf(CMini3D::invFogMaxMin));
    CMini3D::setFog(0, 0, 0, 50.0f, 50.0f, 0.0f);
    EXPECT_TRUE(std::isnan(CMini3D::invFogMaxMin));
    // A component out of byte range stays in its own byte of the packed colour.
    CMini3D::setFog(300, -5, 0x10, 0.0f, 1.0f, 1.0f);
    // 300 is held at ff and -5 at 00, so neither spills into the byte beside it.
    EXPECT_EQ(CMini3D::getFogColor(), 0xff0010u);
}

TEST_F(Mini3DTest, ValidStatesResetTheStateAndTellTheBackEnd) {
    // State is disturbed first, so that each default checked below has to be written by the call
    // and cannot be left over from setup.
    CMini3D::lightRed[0] = 0.25f;
    CMini3D::lightGreen[3] = 0.5f;
    CMini3D::iLightDir[5] = CVector(1.0f, 0.0f, 0.0f);
    CMini3D::fillMode = EFillMode{1};
    CMini3D::farClip = 10.0f;
    CMini3D::blendFlag = CMini3D::fogFlag = 1;
    CMini3D::constantColorARGB = 0x11223344;
    CMini3D::setValidStates();
    const float k = 1.0f / std::sqrt(3.0f);
    // The default direction of light 0 is (-1, -1, 1) brought to unit length.
    EXPECT_FLOAT_EQ(CMini3D::iLightDir[0].x, -k);
    EXPECT_FLOAT_EQ(CMini3D::iLightDir[0].y, -k);
    EXPECT_FLOAT_EQ(CMini3D::iLightDir[0].z, k);
    EXPECT_EQ(CMini3D::lightRed[0], 0.25f); // light 0 keeps its colour
    // Starts at 1, because only the other seven lights are switched to black and lose their
    // direction.
    for (int light = 1; light < 8; ++light) {
        EXPECT_EQ(CMini3D::lightGreen[light], 0.0f) << light;
        EXPECT_EQ(CMini3D::iLightDir[light].x, 0.0f) << light;
    }
    EXPECT_EQ(CMini3D::farClip, 2550.0f);
    EXPECT_EQ(CMini3D::nearClip, 1.0f);
    EXPECT_EQ(CMini3D::blendFlag, 0);
    EXPECT_EQ(CMini3D::fogFlag, 0);
    EXPECT_EQ(CMini3D::fillMode, 2);
    EXPECT_EQ(CMini3D::constantColorARGB, 0xffffffffu);
    EXPECT_EQ(gOpacity, 255);
    EXPECT_EQ(CMini3D::fogMax, 1000.0f);
    // The order counts as well as the contents, since the whole log is compared. Light 0 has no
    // entry, in line with its colour being kept. The fill mode appears because it was changed to 1
    // above; at 2 the setter would have stayed silent.
    const std::vector<std::string> expected = {
        "setAmbientLightColor(0.5,0.5,0.5)",
        "setLightColor(1,0,0,0)",
        "setLightColor(2,0,0,0)",
        "setLightColor(3,0,0,0)",
        "setLightColor(4,0,0,0)",
        "setLightColor(5,0,0,0)",
        "setLightColor(6,0,0,0)",
        "setLightColor(7,0,0,0)",
        "setFog(0,0,0,100,1000,1)",
        "setOpacity(1)",
        "setAlphaRef(0)",
        "setDestBlend(0)",
        "setSrcBlend(0)",
        "setFillMode(2)",
        "enableCulling(0)",
        "setZCmpFunc(1)",
        "setConstantColor(1,1,1,1)",
    };
    EXPECT_EQ(calls, expected);
    // Without the back end only the slot-guarded calls go out.
    APImode = 0;
    calls.clear();
    // Of the 17 calls above six are missing now: ambient colour, fog, opacity, fill mode, culling
    // and constant colour. The log therefore begins with light 1.
    CMini3D::setValidStates();
    // Seven light colours, the alpha reference, both blend factors and the depth compare.
    EXPECT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls.front(), "setLightColor(1,0,0,0)");
    EXPECT_EQ(calls.back(), "setZCmpFunc(1)");
}

TEST_F(Mini3DTest, DrawFlagsAreComposedOncePerList) {
    struct SCase {
        int poly, base, fog, blend, expected;
    };
    // The word is poly | base, with 0x08 added for fog and 0x122 for blending. In the third case
    // 0x40 | 0x205 = 0x245, and with 0x122 that is 0x367. The last case has no other bits, so it
    // shows the two additions alone: 0x12a.
    const SCase cases[] = {
        {0xc0, 0x205, 0, 0, 0x2c5},
        {0xc0, 0x205, 1, 0, 0x2cd},
        {0x40, 0x205, 0, 1, 0x367},
        {0, 0, 1, 1, 0x12a},
    };
    for (const SCase& c : cases) {
        CMini3D::polyFlag = c.poly;
        CMini3D::basePolyFlag = c.base;
        CMini3D::fogFlag = c.fog;
        CMini3D::blendFlag = c.blend;
        CMini3D::setupFlags();
        EXPECT_EQ(gPolyFlag, c.expected) << c.poly << " " << c.fog << " " << c.blend;
    }
    // Put back by hand, since this fixture's teardown leaves these members alone.
    CMini3D::polyFlag = 0xc0;
    CMini3D::basePolyFlag = 0x205;
    CMini3D::fogFlag = CMini3D::blendFlag = 0;
}

TEST_F(Mini3DTest, SceneCallsFlushAndForwardOnlyWithTheBackEnd) {
    CMini3D::beginScene();
    CMini3D::endScene();
    CMini3D::finishDMA();
    EXPECT_EQ(calls, (std::vector<std::string>{"beginScene", "endScene", "finishDMA"}));
    // The recorders stay in their slots, so the empty log shows that all three calls look at the
    // mode first.
    APImode = 0;
    calls.clear();
    CMini3D::beginScene();
    CMini3D::endScene();
    CMini3D::finishDMA();
    EXPECT_TRUE(calls.empty());
}

// The renderer's own lock is not the back end's render lock: a thread that borrows the renderer
// does not hold up the back end's frame end on the main thread.
TEST_F(Mini3DTest, ABorrowingThreadOwnsTheRendererUntilItsLastUnlock) {
    // The test stops here if init fails, before any thread exists. From the start of the thread to
    // its join only EXPECT checks are used: an ASSERT would return early and destroy a thread that
    // can still be joined, which ends the program.
    ASSERT_TRUE(CMini3D::init());
    EXPECT_FALSE(CMini3D::lockMutex()); // not in thread-safe mode: nothing happens
    CMini3D::unlockMutex();
    EXPECT_EQ(lockCount, 0);
    // Outside thread-safe mode ownership is not asked for, so the main thread may render without a
    // lock.
    EXPECT_TRUE(CMini3D::isOkToRender());

    // The real back end is brought up here because its toggle is called further down; the
    // recorders do not stand in for it.
    resetBackEndUnderVirtualTime();
    setupScreen();

    CMini3D::threadSafeMode = 1;
    // The two promises fix the order of events without sleeping: locked tells the main thread that
    // the renderer is held, and release tells the borrower to let go.
    std::promise<void> locked, release;
    std::shared_future<void> releaseFuture = release.get_future().share();
    bool ownedInThread = false;
    std::thread borrower([&] {
        EXPECT_TRUE(CMini3D::lockMutex());
        EXPECT_TRUE(CMini3D::lockMutex()); // nested
        // Two locks and one unlock leave one lock held, so the thread must still own the renderer
        // here.
        CMini3D::unlockMutex();
        // Written before set_value and read after the wait, which orders the two accesses, so a
        // plain bool is enough.
        ownedInThread = CMini3D::isOkToRender();
        locked.set_value();
        releaseFuture.wait();
        CMini3D::unlockMutex();
    });
    locked.get_future().wait();
    EXPECT_TRUE(ownedInThread);
    // Asked on the main thread while the borrower holds the lock, so the answer differs from the
    // one the borrower got.
    EXPECT_FALSE(CMini3D::isOkToRender());
    EXPECT_EQ(lockCount, 1);
    const int frame = currentFrameNumber;
    // If this waited for the renderer's lock it would never return, because the borrower lets go
    // only after the release below.
    EXPECT_EQ(APIDLLtoggle(), 1); // takes the back end's lock only
    EXPECT_EQ(currentFrameNumber, frame + 1);
    release.set_value();
    // Joined before the count is read, so the last unlock has certainly happened.
    borrower.join();
    EXPECT_EQ(lockCount, 0);
    EXPECT_TRUE(CMini3D::isOkToRender());
    CMini3D::kill();
    EXPECT_EQ(CMini3D::tempVertexBuffer, nullptr);
}

// The whole path through the real back end: up, a frame, down; afterwards every call is a no-op.
TEST(Mini3DBackEndTest, AccelerationComesUpIgnoresTheAspectSettingAndGoesDownCleanly) {
    resetBackEndUnderVirtualTime();
    unloadDLL();
    PlatformOverrideSetting("aspect", "1");
    // Set against the expected result, so the 0 checked below must have been written while
    // acceleration came up.
    CMini3D::wideScreenFlag = 1;
    CMini3D::idleCheckOnToggle = 0;
    String error;
    ASSERT_TRUE(CMini3D::setAcceleration(error));
    PlatformOverrideSetting("aspect", nullptr);
    EXPECT_EQ(APImode, 1);
    EXPECT_EQ(CMini3D::wideScreenFlag, 0);
    // The slot holds the real function, not a recorder.
    EXPECT_EQ(pAPIDLLtoggle, &APIDLLtoggle);
    const int frame = currentFrameNumber;
    CMini3D::beginScene();
    CMini3D::clear(3);
    CMini3D::endScene();
    CMini3D::toggle();
    // Exactly one frame for one begin, clear, end and toggle.
    EXPECT_EQ(currentFrameNumber, frame + 1);

    CMini3D::restoreVideoMode();
    EXPECT_EQ(APImode, 0);
    // Walks the whole table and names the slot on failure, so one left filled is easy to find.
    for (int i = 0; i < kAPISlotCount; ++i) {
        EXPECT_FALSE(apiSlotIsSet(i)) << apiSlotName(i);
    }
    CReportCapture capture;
    // Quiet because of the 32-bit depth, and the setters after it only store their values. Toggle
    // alone reports that there is no back end.
    CMini3D::clear(3);
    CMini3D::setCullMode(1);
    CMini3D::setOpacity(0.5f);
    CMini3D::setFillMode(EFillMode{1});
    CMini3D::toggle();
    // Still the count from the one real frame: the second toggle did not reach the back end.
    EXPECT_EQ(currentFrameNumber, frame + 1);
    EXPECT_NE(capture.text().find("Trying to use software renderer"), std::string::npos);
    // The setters stored their values even without a back end, so the defaults are written back
    // for the tests that follow.
    CMini3D::setFillMode(EFillMode{2});
    CMini3D::setOpacity(1.0f);
    CMini3D::setCullMode(0);
    CMini3D::idleCheckOnToggle = 1;
}

} // namespace
