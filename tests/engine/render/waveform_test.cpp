// Waveform controls and texture transforms: the wave shapes, the derived flags, the texture
// matrix of rotations and flip-books, equality, the binary form and its refusals, and the script
// class's layout as the compiled scripts expect it.
#include "engine/files/stream/stream_memory.h"
#include "engine/render/waveform.h"
#include "engine/script/kelvo.h"
#include "tests/support/report_capture.h"
#include "tools/content/material_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The tests evaluate single waveforms and then the texture transforms built from six of them. A
// transform is edited or loaded from a block, slam derives its flags and normalises it,
// computeTransform writes a matrix for a given time, and apply carries a coordinate through that
// matrix so results can be checked as positions. Loading does not run slam, so stored flags and
// frame counts stay as they were until it is called. The last test checks the script side:
// exported names and offsets, and copying to and from the engine's control.
CWaveformControl wave(EWaveType type, float bias, float amplitude, float frequency, float phase = 0.0f) {
    CWaveformControl w;
    w.type = type;
    w.bias = bias;
    w.amplitude = amplitude;
    w.frequency = frequency;
    w.phaseShift = phase;
    return w;
}

// Where the matrix takes the texture coordinate (u, v).
void apply(const float* m, float u, float v, float* out) {
    // The matrix is two rows of four. Elements 3 and 7 are the translation, and 2 and 6 are
    // skipped because a flat coordinate has no third component to multiply.
    out[0] = m[0] * u + m[1] * v + m[3];
    out[1] = m[4] * u + m[5] * v + m[7];
}

bool load(const std::string& bytes, C2DTransform& t) {
    // The stream reads from the string's own memory. A temporary passed as the argument lives
    // until the call is over, so that is enough.
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    return t.loadBinary(stream);
}

TEST(WaveformTest, ShapesFollowTheirDefinitions) {
    struct SCase {
        CWaveformControl w;
        float t, expected;
    };
    // Phase is the fractional part of t * frequency + phaseShift. A saw gives bias + amplitude *
    // phase, so 2 + 3 * 0.5 = 3.5 at t = 1. A square adds the amplitude from phase 0.5 on, a
    // triangle peaks there, and the last two shapes switch at two thirds. The values sit close to
    // either side of those edges.
    const SCase cases[] = {
        {wave(eWaveType_Saw, 2, 3, 0.5f), 0.0f, 2.0f},
        {wave(eWaveType_Saw, 2, 3, 0.5f), 1.0f, 3.5f},
        {wave(eWaveType_Saw, 2, 3, 0.5f), 2.0f, 2.0f},
        {wave(eWaveType_Saw, 0, 1, 1.0f), -0.25f, 0.75f}, // the floor of a negative phase
        {wave(eWaveType_Saw, 0, 1, 1.0f, 0.5f), 0.0f, 0.5f},
        {wave(eWaveType_Square, 0, 1, 1.0f), 0.49f, 0.0f},
        {wave(eWaveType_Square, 0, 1, 1.0f), 0.5f, 1.0f},
        {wave(eWaveType_Square, 1, 2, 1.0f), -0.25f, 3.0f},
        {wave(eWaveType_Sine, 0, 2, 1.0f), 0.25f, 2.0f},
        {wave(eWaveType_Sine, 1, 1, 1.0f), 0.75f, 0.0f},
        {wave(eWaveType_Triangle, 0, 1, 1.0f), 0.25f, 0.5f},
        {wave(eWaveType_Triangle, 0, 1, 1.0f), 0.5f, 1.0f},
        {wave(eWaveType_Triangle, 0, 1, 1.0f), 0.75f, 0.5f},
        {wave(eWaveType_OnOnOff, 0, 1, 1.0f), 0.66f, 1.0f},
        {wave(eWaveType_OnOnOff, 0, 1, 1.0f), 0.67f, 0.0f},
        {wave(eWaveType_OffOffOn, 0, 1, 1.0f), 0.66f, 0.0f},
        {wave(eWaveType_OffOffOn, 0, 1, 1.0f), 0.67f, 1.0f},
        {wave(eWaveType_Constant, 4, 9, 1.0f), 0.3f, 4.0f},
        {wave(EWaveType(9), 4, 9, 1.0f), 0.3f, 4.0f}, // unknown types are the bias alone
    };
    for (const SCase& c : cases) {
        EXPECT_NEAR(c.w.compute(c.t), c.expected, 1e-5f) << "type " << c.w.type << " at " << c.t;
    }
    CWaveformControl w = wave(eWaveType_Sine, 1, 2, 3, 4);
    w.reset();
    EXPECT_EQ(w.type, eWaveType_Constant);
    // All four were non-zero before the reset, so one sum covers them.
    EXPECT_EQ(w.bias + w.amplitude + w.frequency + w.phaseShift, 0.0f);
}

TEST(TextureTransformTest, ADefaultTransformIsTheIdentity) {
    C2DTransform t;
    t.slam();
    EXPECT_EQ(t.flags, 0);
    float m[8];
    // The time is arbitrary: with no flags set the result must not depend on it.
    t.computeTransform(1.7f, m);
    const float identity[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(m[i], identity[i]) << i;
    }
}

TEST(TextureTransformTest, SlamDerivesTheFlags) {
    struct SCase {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*edit)(C2DTransform&);
        int flags;
    };
    // The expected values combine bits: 0x1 rotation, 0x2 scroll, 0x4 flip-book, 0x8 scale, and
    // 0x10 when something changes with time. A turning rotation is therefore 0x1 + 0x10 = 0x11.
    const SCase cases[] = {
        {"constant rotation", [](C2DTransform& t) { t.controllers[1].bias = 30; }, 0x1},
        {"turning", [](C2DTransform& t) { t.controllers[1] = wave(eWaveType_Saw, 0, 360, 1); }, 0x11},
        {"constant scale", [](C2DTransform& t) { t.controllers[3].bias = 2; }, 0x8},
        {"pulsing scale", [](C2DTransform& t) { t.controllers[2] = wave(eWaveType_Sine, 1, 0.5f, 1); }, 0x18},
        {"scroll", [](C2DTransform& t) { t.controllers[5] = wave(eWaveType_Saw, 0, 1, 0.5f); }, 0x12},
        {"flip-book at rest", [](C2DTransform& t) { t.uFrames = 4; }, 0x4},
        {"flip-book playing",
         [](C2DTransform& t) {
             t.vFrames = 2;
             // The bias of 5 and amplitude of 7 are there to be overwritten: slam forces 0 and 1
             // on the animation controller, so its saw spans exactly one pass through the frames.
             t.controllers[0] = wave(eWaveType_Saw, 5, 7, 1);
         },
         0x14},
        {"one key",
         [](C2DTransform& t) {
             t.uFrames = 2;
             // A single key holds one frame for good, so the flip-book bit is set without the time
             // bit.
             t.keyCount = 1;
             t.keys[0] = {1, 0.5f};
         },
         0x4},
        {"a saw without amplitude is constant",
         [](C2DTransform& t) { t.controllers[1] = wave(eWaveType_Saw, 0, 0, 1); }, 0x0},
    };
    for (const SCase& c : cases) {
        C2DTransform t;
        // Starting with all five bits set shows that slam clears stale flags and does not merely
        // add new ones.
        t.flags = 0x1f;
        c.edit(t);
        t.slam();
        EXPECT_EQ(t.flags, c.flags) << c.what;
        EXPECT_EQ(t.controllers[0].bias, 0.0f) << c.what;
        EXPECT_EQ(t.controllers[0].amplitude, 1.0f) << c.what;
    }
}

TEST(TextureTransformTest, RotationActsAboutTheCentre) {
    C2DTransform t;
    t.controllers[e2DTransformController_Rotation].bias = 90.0f;
    t.slam();
    float m[8], p[2];
    t.computeTransform(0.0f, m);
    // Relative to the centre the corner is (-0.5, -0.5). A quarter turn makes that (0.5, -0.5),
    // and adding the centre back gives (1, 0).
    apply(m, 0.0f, 0.0f, p);
    EXPECT_NEAR(p[0], 1.0f, 1e-6f);
    EXPECT_NEAR(p[1], 0.0f, 1e-6f);
    apply(m, 0.5f, 0.5f, p);
    EXPECT_NEAR(p[0], 0.5f, 1e-6f) << "the centre stays";
    EXPECT_NEAR(p[1], 0.5f, 1e-6f);
}

TEST(TextureTransformTest, FlipBookFramesByTimeAndByKeys) {
    // 4 x 2 frames played by a saw once a second: frame floor(8t).
    C2DTransform book;
    book.uFrames = 4;
    book.vFrames = 2;
    book.controllers[e2DTransformController_Animation] = wave(eWaveType_Saw, 0, 1, 1);
    book.slam();
    float m[8], p[2];
    // The half frame keeps the time away from a frame boundary, where rounding could pick the
    // neighbour. Frame 5 of 4 columns is column 5 % 4 = 1 and row 5 / 4 = 1.
    book.computeTransform(5.5f / 8.0f, m);
    apply(m, 0.0f, 0.0f, p);
    EXPECT_NEAR(p[0], 0.25f, 1e-6f) << "frame 5 is column 1";
    EXPECT_NEAR(p[1], 0.5f, 1e-6f) << "and row 1";
    // The far corner shows the scale: 1/4 across and 1/2 down, added to the frame's origin at
    // (0.25, 0.5).
    apply(m, 1.0f, 1.0f, p);
    EXPECT_NEAR(p[0], 0.5f, 1e-6f) << "one frame wide";
    EXPECT_NEAR(p[1], 1.0f, 1e-6f);

    // Keys ending at 0.25, 0.5 and 1.0 show frames 0, 1, 2 and 2 in the four quarters.
    C2DTransform keyed;
    keyed.uFrames = 4;
    keyed.keyCount = 3;
    // A key is a frame and the time at which it ends, in rising order. The last end time is the
    // length of one pass.
    keyed.keys[0] = {0, 0.25f};
    keyed.keys[1] = {1, 0.5f};
    keyed.keys[2] = {2, 1.0f};
    keyed.slam();
    EXPECT_EQ(keyed.flags, 0x14);
    // A pass of 1.0 second gives a frequency of 1.0.
    EXPECT_EQ(keyed.controllers[0].frequency, 1.0f);
    // 0.6 and 0.9 both fall in the last key, which runs from 0.5 to 1.0, and 1.1 wraps round to
    // 0.1 and frame 0.
    const float times[] = {0.1f, 0.3f, 0.6f, 0.9f, 1.1f};
    const int frames[] = {0, 1, 2, 2, 0};
    for (int i = 0; i < 5; ++i) {
        keyed.computeTransform(times[i], m);
        apply(m, 0.0f, 0.0f, p);
        EXPECT_NEAR(p[0], 0.25f * float(frames[i]), 1e-6f) << "at " << times[i];
    }
}

TEST(TextureTransformTest, InvalidFrameCountsAreRepairedWithAWarning) {
    STransformAsset asset;
    asset.uFrames = 0;
    asset.vFrames = -3;
    C2DTransform t;
    ASSERT_TRUE(load(makeTransformBlock(asset), t));
    EXPECT_EQ(t.uFrames, 0) << "loading takes the counts as stored";
    // Capture starts after loading, so both warnings must come from slam.
    CReportCapture report;
    t.slam();
    EXPECT_EQ(t.uFrames, 1);
    EXPECT_EQ(t.vFrames, 1);
    EXPECT_NE(report.text().find("WARNING: Transform has invalid number of U frames\n"), std::string::npos);
    EXPECT_NE(report.text().find("WARNING: Transform has invalid number of V frames\n"), std::string::npos);
}

TEST(TextureTransformTest, BinaryFormRoundTripsAndEqualityLooksAtWhatMatters) {
    STransformAsset asset;
    // Deliberately not what slam would derive: with 3 x 2 frames and two keys it would add 0x4 and
    // give 0x17. Reading back 0x13 shows that loading keeps the stored flags.
    asset.flags = 0x13;
    // The fields are version, type, bias, amplitude, frequency and phase shift.
    asset.controllers[1] = {1, eWaveType_Sine, 10, 20, 0.5f, 0.25f};
    asset.controllers[5] = {1, eWaveType_Saw, 0, 1, 2, 0};
    asset.uFrames = 3;
    asset.vFrames = 2;
    asset.keys = {{2, 0.5f}, {0, 1.5f}};
    C2DTransform t;
    ASSERT_TRUE(load(makeTransformBlock(asset), t));
    EXPECT_EQ(t.flags, 0x13);
    EXPECT_EQ(t.controllers[1].type, eWaveType_Sine);
    EXPECT_EQ(t.controllers[1].amplitude, 20.0f);
    EXPECT_EQ(t.controllers[1].phaseShift, 0.25f);
    EXPECT_EQ(t.controllers[5].frequency, 2.0f);
    // This controller was not edited. A scale rests at 1, where rotation and scroll rest at 0.
    EXPECT_EQ(t.controllers[2].bias, 1.0f);
    EXPECT_EQ(t.uFrames, 3);
    EXPECT_EQ(t.keyCount, 2);
    EXPECT_EQ(t.keys[1].frame, 0);
    EXPECT_EQ(t.keys[1].time, 1.5f);

    C2DTransform same;
    ASSERT_TRUE(load(makeTransformBlock(asset), same));
    EXPECT_TRUE(t == same);
    same.keys[1].time = 1.25f;
    EXPECT_FALSE(t == same);

    // A constant controller compares by type and bias only.
    C2DTransform a, b;
    // A constant wave returns its bias whatever the amplitude is, so this difference has no
    // visible effect and must not break equality.
    a.controllers[3].amplitude = 5.0f;
    EXPECT_TRUE(a == b);
    a.controllers[3].type = eWaveType_Saw;
    EXPECT_FALSE(a == b);
    C2DTransform c;
    c.vFrames = 2;
    EXPECT_FALSE(c == b);

    // A block cut short reads as incomplete.
    const std::string block = makeTransformBlock(asset);
    C2DTransform cut;
    // Truncated data is reported through the return value, unlike a wrong version or key count,
    // which ends the program.
    EXPECT_FALSE(load(block.substr(0, block.size() - 3), cut));
}

TEST(TextureTransformDeathTest, BadBlocksStop) {
    STransformAsset badVersion;
    badVersion.version = 2;
    STransformAsset badController;
    badController.controllers[4].version = 0;
    STransformAsset tooManyKeys;
    // One more than the 16 keys a transform has room for.
    tooManyKeys.keyCount = 17;
    for (int i = 0; i < 17; ++i) {
        tooManyKeys.keys.push_back({i, float(i)});
    }
    C2DTransform t;
    EXPECT_DEATH(load(makeTransformBlock(badVersion), t), "Invalid C2DTransform version 2");
    EXPECT_DEATH(load(makeTransformBlock(badController), t), "Wrong CWaveformControl binary version");
    // The expected text is a regular expression, so the parentheses need escaping.
    EXPECT_DEATH(load(makeTransformBlock(tooManyKeys), t), "Invalid key count 17 \\(at most 16\\)");
    // Only the count is lowered while the list keeps 17 entries. This is the largest accepted
    // count, and the final slot, index 15, must be filled.
    tooManyKeys.keyCount = 16;
    EXPECT_TRUE(load(makeTransformBlock(tooManyKeys), t));
    EXPECT_EQ(t.keys[15].frame, 15);
}

TEST(WaveformScriptTest, TheScriptClassHasTheCompiledLayout) {
    KelvoVirtualMachine::init();
    SWaveformControl::initClass();
    WaveformControlGlobals::initClass();
    struct SCase {
        const char* symbol;
        int kind, value;
    };
    const SCase cases[] = {
        {"sizeof(SWaveformControl)", 'S', 20},
        {"EWaveType SWaveformControl::type", 'M', 0},
        {"float SWaveformControl::bias", 'M', 4},
        {"float SWaveformControl::amplitude", 'M', 8},
        {"float SWaveformControl::frequency", 'M', 12},
        {"float SWaveformControl::phaseShift", 'M', 16},
        {"EWaveType eWaveType_Constant", 'I', 0},
        {"EWaveType eWaveType_Triangle", 'I', 4},
        {"EWaveType eWaveType_OffOffOn", 'I', 6},
        {"E2DTransformControllerSlot e2DTransformController_Animation", 'I', 0},
        {"E2DTransformControllerSlot e2DTransformController_VTrans", 'I', 5},
    };
    for (const SCase& c : cases) {
        const KelvoExport* e = KelvoVirtualMachine::findExport(c.symbol);
        // Fatal, because the pointer is dereferenced on the following lines.
        ASSERT_NE(e, nullptr) << c.symbol;
        EXPECT_EQ(e->kind, c.kind) << c.symbol;
        EXPECT_EQ(e->value, c.value) << c.symbol;
    }
    EXPECT_NE(KelvoVirtualMachine::findExport("void SWaveformControl::constructor{@SWaveformControl}()"), nullptr);
    EXPECT_NE(KelvoVirtualMachine::findExport("void SWaveformControl::destructor{@SWaveformControl}()"), nullptr);
    KelvoVirtualMachine::kill();

    // A different value in each field would expose swapped members. The checks after the round
    // trip look at the first and last members.
    CWaveformControl c = wave(eWaveType_Square, 1, 2, 3, 4);
    SWaveformControl s{};
    s = c;
    CWaveformControl back;
    s.copyTo(back);
    EXPECT_EQ(back.type, eWaveType_Square);
    EXPECT_EQ(back.phaseShift, 4.0f);
}

} // namespace
