// Particle behaviour modules: start values (velocity from the module's frame, size with and
// without aspect, orientation in its three modes, rotation rate, colour, lifetime), death by age,
// acceleration inside a region, drag, attraction with its cap, size and colour over the
// normalised age, and the texture animation's play modes with the periods that have no length.
#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/orient_variables.h"
#include "engine/media/effects/particle_behaviours.h"
#include "engine/media/effects/particle_renderers.h"
#include "engine/media/effects/ref_frames.h"
#include "engine/media/effects/shape_modules.h"
#include "engine/media/effects/vector_variables.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/particle_checks.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A float variable that hands out its values in turn (the last one from then on) and notes the
// times it was asked at.
class CFloatSequence : public CFloatBase {
  public:
    // Needs at least one value: with an empty list the index of the last entry would wrap around.
    explicit CFloatSequence(std::vector<float> values)
        : CFloatBase(eFlarionVariable_FloatConstant), mValues(std::move(values)) {}
    int getMemorySizeInBytes() const override { return int(sizeof(*this)); }
    float get(float t, CEffectInstance*) const override {
        mTimes.push_back(t);
        // The position stops at the end of the list, so {1, 2} answers 1, 2, 2, 2. It advances on
        // every call, which lets a test see how often and in what order a module asks.
        const size_t i = mNext < mValues.size() ? mNext++ : mValues.size() - 1;
        return mValues[i];
    }
    float getMax() const override { return 0.0f; }
    float getMin() const override { return 0.0f; }

    std::vector<float> mValues;
    // Mutable because get is const in the base, yet has to move on and take notes.
    mutable size_t mNext = 0;
    mutable std::vector<float> mTimes;
};

// A float variable that answers the time it is asked at, and logs its tag and that time.
class CTimeEcho : public CFloatBase {
  public:
    // The log is borrowed and touched in get alone, so it may go before the variable does, as it
    // does in the test that uses it.
    CTimeEcho(char tag, std::vector<std::pair<char, float>>* log)
        : CFloatBase(eFlarionVariable_FloatConstant), mTag(tag), mLog(log) {}
    int getMemorySizeInBytes() const override { return int(sizeof(*this)); }
    float get(float t, CEffectInstance*) const override {
        mLog->push_back({mTag, t});
        return t;
    }
    float getMax() const override { return 1.0f; }
    float getMin() const override { return 0.0f; }

    char mTag;
    std::vector<std::pair<char, float>>* mLog;
};

// ---- Start values ---------------------------------------------------------------------------

TEST(ParticleBehaviourTest, InitialVelocitiesAddUpAndComeFromTheModulesFrame) {
    // Declared before the rig, so the rig and its effect are torn down while the run still exists.
    CFlarionRun run;
    SRig rig;
    // With the particles kept in world space, the expected velocity can be given in world axes.
    rig.system->mFrame = gQfxWorldFrame;
    auto* forward = rig.module<CInitialVelocityModule>();
    forward->mVelocity = ownedVariable<CVectorConstant>(*rig.effect, CVector(0, 0, 2));
    auto* up = rig.module<CInitialVelocityModule>();
    up->mFrame = gQfxWorldFrame;
    up->mVelocity = ownedVariable<CVectorConstant>(*rig.effect, CVector(0, 3, 0));
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    // The effect turned a quarter to the right: its forward is the world's +x.
    gFlarion->setEffectOrientation(rig.handle, CEulerAngles(0.0f, kPi / 2, 0.0f));
    // A step of no time between the turn and the new particle, so the particle starts from the
    // turned frame without anything having moved or aged.
    gFlarion->process(0.0f, 0);
    ASSERT_NE(rig.add(), nullptr);
    // The first module's (0, 0, 2) becomes (2, 0, 0) through the quarter turn. The second is in
    // the world frame and keeps its (0, 3, 0), and the two are added.
    expectNear(rig.vec(0, eParticleAttribVelocity), CVector(2, 3, 0), "both modules' velocities, the first turned");
}

TEST(ParticleBehaviourTest, InitialSizeTakesTheAspectOrItsOwnHeight) {
    CFlarionRun run;
    SRig rig;
    auto* size = rig.module<CInitialSizeModule>();
    size->mSizeX = constantOf(*rig.effect, 2.0f);
    // Set from the start but ignored while the aspect is in use: the height is then 2 × 0.25 =
    // 0.5.
    size->mSizeY = constantOf(*rig.effect, 5.0f);
    size->mAspect = constantOf(*rig.effect, 0.25f);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(rig.add(), nullptr);
    expectNear(rig.vec(0, eParticleAttribInitialSize), CVector(2, 0.5f, 0), "x × aspect, no depth");
    // Changed while the effect runs. It applies from the next particle on, which is why the second
    // one is looked at.
    size->mUseAspect = false;
    ASSERT_NE(rig.add(), nullptr);
    expectNear(rig.vec(1, eParticleAttribInitialSize), CVector(2, 5, 0), "its own height");
}

TEST(ParticleBehaviourTest, RotationRateAndColourAreTheVariablesValues) {
    CFlarionRun run;
    SRig rig;
    auto* spin = rig.module<CInitialRotationRateModule>();
    // Three different values, so exchanged axes would show. They are compared exactly, since they
    // should be passed on without arithmetic.
    spin->mRotationRate = ownedVariable<COrientConstant>(*rig.effect, CEulerAngles(0.5f, -1.0f, 2.0f));
    auto* colour = rig.module<CInitialColorModule>();
    colour->mColor = ownedVariable<CColorConstant>(*rig.effect, 0x80112233u);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(rig.add(), nullptr);
    const CEulerAngles rate = rig.angles(0, eParticleAttribRotationRate);
    EXPECT_EQ(rate.pitch, 0.5f);
    EXPECT_EQ(rate.heading, -1.0f);
    EXPECT_EQ(rate.bank, 2.0f);
    EXPECT_EQ(rig.word(0, eParticleAttribColor), 0x80112233u);
}

TEST(ParticleBehaviourTest, InitialOrientationInItsThreeModes) {
    struct SCase {
        const char* name;
        int mode;
        bool renderer;
        CVector velocity;
        float heading; // expected
    } cases[] = {
        {"as given", 0, false, CVector(1, 0, 0), 0.25f},
        {"along the velocity, on top of the variable", 2, false, CVector(1, 0, 0), kPi / 2 + 0.25f},
        {"at rest: the variable's angles", 2, false, CVector(0, 0, 0), 0.25f},
        {"from the effect's frame into the renderer's", 1, true, CVector(0, 0, 0), kPi / 4 + 0.25f},
        {"into no renderer: left at its reset", 1, false, CVector(0, 0, 0), 0.0f},
        {"an unknown mode writes nothing", 7, true, CVector(0, 0, 0), 0.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFlarionRun run;
        SRig rig;
        // Supplies the velocity that mode 2 turns into a heading. It is added ahead of the
        // orientation module so that the velocity is already in the particle when that module
        // handles it.
        auto* push = rig.sub(1u << eParticleAttribVelocity, eParticleProcessNew);
        push->onNew = [&](CEffectInstance*, SParticleSystemInstance*, float, char* p) {
            *push->attribVector(p, eParticleAttribVelocity) = c.velocity;
        };
        auto* orient = rig.module<CInitialOrientationModule>();
        orient->mOrientation = ownedVariable<COrientConstant>(*rig.effect, CEulerAngles(0, 0.25f, 0));
        orient->mOrientMode = c.mode;
        if (c.renderer) {
            auto* quads = rig.module<CQuadRendererModule>();
            quads->mFrame = gQfxWorldFrame;
            quads->mSurface.mTexture.setName(""); // nothing to cache: the test draws nothing
        }
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        // The renderer is looked up by the start. Without one the pointer stays null, and mode 1
        // then leaves the angles at zero.
        EXPECT_EQ(orient->mRendererModule != nullptr, c.renderer);
        // The effect is turned in every case, but only mode 1 may show it: π/4 from the turn plus
        // 0.25 from the variable. Mode 0 stays at 0.25. A velocity along +x means a heading of
        // π/2, to which mode 2 adds the same 0.25.
        gFlarion->setEffectOrientation(rig.handle, CEulerAngles(0, kPi / 4, 0));
        gFlarion->process(0.0f, 0);
        ASSERT_NE(rig.add(), nullptr);
        const CEulerAngles got = rig.angles(0, eParticleAttribOrientation);
        EXPECT_NEAR(got.heading, c.heading, 1e-4f);
        EXPECT_NEAR(got.pitch, 0.0f, 1e-4f);
    }
}

TEST(ParticleBehaviourTest, TheOrientationModuleHasNoFrameOfItsOwn) {
    SEffectFileDesc file;
    SModuleBaseDesc system;
    system.children = {1};
    SModuleBaseDesc orient;
    // A frame index that would resolve, so the null frame below is the module's own doing and not
    // a failed lookup.
    orient.frame = 0;
    file.modules = {particleSystemModule(system), initialOrientationModule(orient, {-5, 2})};
    file.effect.children = {0};
    std::string error;
    std::unique_ptr<CEffect> effect = loadEffect(file, &error);
    ASSERT_NE(effect, nullptr) << error;
    const auto* module = static_cast<const CInitialOrientationModule*>(effect->mModules[1]);
    EXPECT_EQ(module->mFrame, nullptr);
    EXPECT_EQ(module->mOrientMode, 2);
}

// ---- Lifetime -------------------------------------------------------------------------------

TEST(ParticleBehaviourTest, AParticleWhoseAgeReachesItsLifetimeGoesInThatFramesDeathPass) {
    CFlarionRun run;
    SRig rig;
    auto* lifetime = rig.module<CLifetimeModule>();
    // Handed out in the order the particles are added, so the second particle is the one that
    // lives for a whole second.
    auto* lifetimes = ownedVariable<CFloatSequence>(*rig.effect, std::vector<float>{0.5f, 1.0f, 0.5f, 0.5f});
    lifetime->mLifetime = lifetimes;
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(rig.add(), nullptr);
    }
    EXPECT_EQ(rig.num(1, eParticleAttribLifetime), 1.0f);
    // Ages are 0.25, short of every lifetime.
    gFlarion->process(0.25f, 0);
    EXPECT_EQ(rig.count(), 4);
    // 0.25 and 0.5 are exact in binary, so age and lifetime are truly equal here and the
    // comparison has to include equality.
    gFlarion->process(0.25f, 0); // every age now exactly 0.5
    // Whatever takes a removed particle's place has to be tested as well. A pass that stepped on
    // after each removal would skip one of the short-lived particles and leave two.
    ASSERT_EQ(rig.count(), 1) << "three removed, one after another into the same place";
    EXPECT_EQ(rig.num(0, eParticleAttribLifetime), 1.0f);
}

TEST(ParticleBehaviourTest, ALifetimeOfZeroReadsTheCurvesAtTheirStart) {
    CFlarionRun run;
    SRig rig;
    std::vector<std::pair<char, float>> asked;
    auto* scale = rig.module<CSizeMultiplierModule>();
    scale->mScaleX = ownedVariable<CTimeEcho>(*rig.effect, 'x', &asked);
    scale->mScaleY = ownedVariable<CTimeEcho>(*rig.effect, 'y', &asked);
    scale->mScaleZ = ownedVariable<CTimeEcho>(*rig.effect, 'z', &asked);
    // Asks for attributes the size module's test needs in the particle, without doing any
    // processing of its own.
    rig.sub((1u << eParticleAttribInitialSize) | (1u << eParticleAttribVelocity), 0);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(rig.add(), nullptr);
    ASSERT_NE(rig.add(), nullptr);
    // No lifetime module is present, so the test writes lifetime and age itself, and a particle
    // older than its lifetime is not removed. The first has 0.75 over 0, which must read as 0 and
    // not as a division by zero; the second has 0.5 / 2 = 0.25.
    rig.num(0, eParticleAttribLifetime) = 0.0f;
    rig.num(0, eParticleAttribAge) = 0.75f;
    rig.num(1, eParticleAttribLifetime) = 2.0f;
    rig.num(1, eParticleAttribAge) = 0.5f;
    rig.vec(1, eParticleAttribInitialSize) = CVector(2, 4, 8);
    // No time passes, so the ages written above are the ones the curves are read at.
    gFlarion->process(0.0f, 0);
    const std::vector<std::pair<char, float>> expected = {{'z', 0.0f},  {'y', 0.0f},  {'x', 0.0f},
                                                          {'z', 0.25f}, {'y', 0.25f}, {'x', 0.25f}};
    EXPECT_EQ(asked, expected) << "the normalised age, z first";
    expectNear(rig.vec(0, eParticleAttribCurrentSize), CVector(0, 0, 0), "start of the curves");
    // The variables answer their time, so (2, 4, 8) is scaled by 0.25 on each axis.
    expectNear(rig.vec(1, eParticleAttribCurrentSize), CVector(0.5f, 1, 2), "the initial size scaled");
}

// ---- Acceleration, drag, attraction ---------------------------------------------------------

TEST(ParticleBehaviourTest, AccelerationAndDragActOnlyInsideTheirRegion) {
    CFlarionRun run;
    SRig rig;
    auto* region = static_cast<CFlarionRegion*>(addModule(*rig.effect, new CFlarionRegion));
    // Passing the region as the parent makes the sphere its child, and the child shapes are what a
    // region tests positions against.
    addModule(*rig.effect, new CSphereShapeModule, region); // the unit ball at the origin
    auto* gravity = rig.module<CAccelerationModule>();
    gravity->mAcceleration = ownedVariable<CVectorConstant>(*rig.effect, CVector(0, -8, 0));
    rig.sub(1u << eParticleAttribPosition, 0);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(rig.add(), nullptr);
    ASSERT_NE(rig.add(), nullptr);
    // Well outside the unit ball; the other particle stays at the origin.
    rig.vec(1, eParticleAttribPosition) = CVector(5, 0, 0);
    gFlarion->process(0.25f, 0);
    // -8 × 0.25 = -2 for both particles, since the module has no region yet.
    expectNear(rig.vec(0, eParticleAttribVelocity), CVector(0, -2, 0), "no region: everywhere");
    gravity->mRegion = region;
    gFlarion->process(0.25f, 0);
    expectNear(rig.vec(0, eParticleAttribVelocity), CVector(0, -4, 0), "inside");
    expectNear(rig.vec(1, eParticleAttribVelocity), CVector(0, -2, 0), "outside: unchanged");

    // Switched off so that the velocities below change through drag alone.
    gravity->mEnabled = false;
    auto* drag = rig.module<CDragModule>();
    drag->mRegion = region;
    drag->mDrag = constantOf(*rig.effect, 2.0f);
    // The particle has been falling in the steps before, so it is put back at the centre to be
    // inside the ball for certain.
    rig.vec(0, eParticleAttribPosition) = CVector(0, 0, 0); // back inside
    gFlarion->process(0.25f, 0);
    // The factor is 1 - 2 × 0.25 = 0.5, which takes -4 to -2. The other particle has stood at -2
    // since the first step.
    expectNear(rig.vec(0, eParticleAttribVelocity), CVector(0, -2, 0), "slowed inside");
    expectNear(rig.vec(1, eParticleAttribVelocity), CVector(0, -2, 0), "outside: unchanged");
}

// The velocity is multiplied by 1 - k × dt in mode 0 and by 1 - k × speed × dt in mode 1, with dt
// = 0.25. So k = 1 takes 4 to 3, and in mode 1 the factor is 1 - 0.5 × 2 × 0.25 = 0.75, taking 2
// to 1.5. With k = 6 the factor would be -0.5, which would turn the particle round; it stops
// instead.
TEST(ParticleBehaviourTest, DragSlowsStopsButNeverReverses) {
    struct SCase {
        const char* name;
        float k;
        int mode;
        CVector velocity;
        CVector expected;
    } cases[] = {
        {"linear", 1.0f, 0, CVector(4, 0, 0), CVector(3, 0, 0)},
        {"a coefficient of 0 changes nothing", 0.0f, 0, CVector(4, 0, 0), CVector(4, 0, 0)},
        {"nor a negative one", -2.0f, 0, CVector(4, 0, 0), CVector(4, 0, 0)},
        {"a factor of exactly 0 stops", 4.0f, 0, CVector(4, 0, 0), CVector(0, 0, 0)},
        {"a factor below 0 stops too", 6.0f, 0, CVector(4, 0, 0), CVector(0, 0, 0)},
        {"with the speed", 0.5f, 1, CVector(0, 2, 0), CVector(0, 1.5f, 0)},
        {"with no speed", 0.5f, 1, CVector(0, 0, 0), CVector(0, 0, 0)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFlarionRun run;
        SRig rig;
        auto* drag = rig.module<CDragModule>();
        drag->mDrag = constantOf(*rig.effect, c.k);
        drag->mDragMode = c.mode;
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        ASSERT_NE(rig.add(), nullptr);
        // Written after the particle is added, so no start value can replace it.
        rig.vec(0, eParticleAttribVelocity) = c.velocity;
        gFlarion->process(0.25f, 0);
        expectNear(rig.vec(0, eParticleAttribVelocity), c.expected, c.name);
    }
}

TEST(ParticleBehaviourTest, DragDrawsItsCoefficientPerParticle) {
    CFlarionRun run;
    SRig rig;
    auto* drag = rig.module<CDragModule>();
    // The coefficients 1 and 2 give factors 0.75 and 0.5. Had one value been drawn for the whole
    // step, both particles would end at 3.
    auto* k = ownedVariable<CFloatSequence>(*rig.effect, std::vector<float>{1.0f, 2.0f});
    drag->mDrag = k;
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(rig.add(), nullptr);
        rig.vec(i, eParticleAttribVelocity) = CVector(4, 0, 0);
    }
    gFlarion->process(0.25f, 0);
    EXPECT_FLOAT_EQ(rig.vec(0, eParticleAttribVelocity).x, 3.0f);
    EXPECT_FLOAT_EQ(rig.vec(1, eParticleAttribVelocity).x, 2.0f);
}

// At distance 10 the first three strengths all come to a pull of 4: 4, 40 / 10 and 400 / 100, and
// half a second of it adds 2. A strength of 100 would add 50 and carry the particle 25 ft, past
// the point, so the gain is held to 10 / 0.5 = 20. Pushing away cannot overshoot, so -50 stands.
TEST(ParticleBehaviourTest, AttractionPullsTowardTheFramesOriginWithoutOvershooting) {
    struct SCase {
        const char* name;
        float strength;
        int falloff;
        float expectedX; // velocity of the particle 10 ft from the point after 0.5 s
    } cases[] = {
        {"constant", 4.0f, 0, 2.0f},
        {"over distance", 40.0f, 1, 2.0f},
        {"over squared distance", 400.0f, 2, 2.0f},
        {"an overshoot adds only the speed that reaches the point", 100.0f, 0, 20.0f},
        {"a repulsion is not capped", -100.0f, 0, -50.0f},
        {"an unknown falloff is constant", 4.0f, 9, 2.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFlarionRun run;
        SRig rig;
        rig.system->mFrame = gQfxWorldFrame;
        auto* pull = rig.module<CAttractionModule>();
        pull->mStrength = constantOf(*rig.effect, c.strength);
        pull->mFalloff = c.falloff;
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        gFlarion->setEffectPosition(rig.handle, CVector(10, 0, 0));
        // The second particle is left where it was added, at the world's origin, which puts it 10
        // ft from the point.
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(rig.add(), nullptr);
        }
        // At the point itself there is no direction to pull in. This particle comes first so that
        // skipping it is seen not to end the loop for the one after it.
        rig.vec(0, eParticleAttribPosition) = CVector(10, 0, 0); // at the point
        rig.vec(0, eParticleAttribVelocity) = CVector(0, 1, 0);
        gFlarion->process(0.5f, 0);
        expectNear(rig.vec(0, eParticleAttribVelocity), CVector(0, 1, 0), "at the point: kept");
        expectNear(rig.vec(1, eParticleAttribVelocity), CVector(c.expectedX, 0, 0), "the next still pulled");
    }
}

// ---- Over the particle's life ---------------------------------------------------------------

TEST(ParticleBehaviourTest, ColourOverLifeClampsItsChannels) {
    CFlarionRun run;
    SRig rig;
    auto* colour = rig.module<CColorModule>();
    colour->mColorCurve.mType = 1;
    // A key holds its time and then four channels, which end up in the colour word from the
    // highest byte to the lowest: 1.5 is clamped to FF, -0.5 to 00, 0.5 gives 127.5 and is cut to
    // 7F, and 1.0 gives FF.
    colour->mColorCurve.mKeys.add({0.0f, 1.5f, -0.5f, 0.5f, 1.0f});
    colour->mColorCurve.mKeys.add({1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(rig.add(), nullptr);
    ASSERT_NE(rig.add(), nullptr);
    rig.num(0, eParticleAttribLifetime) = 2.0f;
    rig.num(1, eParticleAttribLifetime) = 2.0f;
    // Age equal to lifetime is normalised age 1, the second key. The rig has no lifetime module,
    // so the particle stays to be looked at.
    rig.num(1, eParticleAttribAge) = 2.0f;
    gFlarion->process(0.0f, 0);
    EXPECT_EQ(rig.word(0, eParticleAttribColor), 0xFF007FFFu) << "1.5 gives 255, -0.5 gives 0";
    EXPECT_EQ(rig.word(1, eParticleAttribColor), 0x00000000u) << "the end of the curve";
    // Takes away the keys while the effect runs.
    colour->mColorCurve.mKeys.n(0);
    gFlarion->process(0.0f, 0);
    EXPECT_EQ(rig.word(0, eParticleAttribColor), 0xFFFFFFFFu) << "no colour from the curve: white";
}

// Ping-pong over n frames repeats after 2 × (n - 1): for 4 frames that is 6, so 4 reads as 2, 5 as
// 1 and 7 as 1 again. A loop repeats after n, so 5.5 becomes 1.5. One ping-pong frame or an empty
// loop makes that length zero, and the answer is then frame 0.
TEST(ParticleBehaviourTest, AnimationFramesByPlayMode) {
    struct SCase {
        const char* name;
        int mode;
        int frames;
        std::vector<float> unwrapped;
        std::vector<float> expected;
    } cases[] = {
        {"ping-pong over 4", 2, 4, {0, 1, 2, 3, 4, 5, 6, 7, 2.5f}, {0, 1, 2, 3, 2, 1, 0, 1, 2.5f}},
        {"once holds the last frame", 0, 4, {0, 2.5f, 3, 10, -2}, {0, 2.5f, 3, 3, 0}},
        {"loop", 1, 4, {0, 3.5f, 4, 5.5f}, {0, 3.5f, 0, 1.5f}},
        {"a ping-pong of one frame has no period", 2, 1, {0, 3.7f}, {0, 0}},
        {"a loop of no frames has no period", 1, 0, {0, 3.7f}, {0, 0}},
        {"once with no frames", 0, 0, {0, 3.7f}, {0, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Used without an effect or a run, since frameAt works from the mode and the frame count
        // set here.
        CAnimatedTextureModule module;
        module.mPlayMode = c.mode;
        module.mFrameCount = c.frames;
        for (size_t i = 0; i < c.unwrapped.size(); ++i) {
            // A value no case expects, so a call that returned true without writing would be
            // noticed.
            float frame = -99.0f;
            ASSERT_TRUE(module.frameAt(c.unwrapped[i], &frame));
            EXPECT_FLOAT_EQ(frame, c.expected[i]) << "f = " << c.unwrapped[i];
        }
    }
    CAnimatedTextureModule unknown;
    unknown.mPlayMode = 3;
    float frame = -99.0f;
    EXPECT_FALSE(unknown.frameAt(1.0f, &frame));
    // For an unknown mode the caller's value must be left as it was.
    EXPECT_EQ(frame, -99.0f);
}

TEST(ParticleBehaviourTest, TheAnimationRunsFromTheStartFrameOnTheParticlesAge) {
    CFlarionRun run;
    SRig rig;
    // Long enough that the particle outlives the three steps.
    rig.module<CLifetimeModule>()->mLifetime = constantOf(*rig.effect, 100.0f);
    auto* animation = rig.module<CAnimatedTextureModule>();
    animation->mPlayMode = CAnimatedTextureModule::ePlayLoop;
    animation->mFrameRate = 4.0f;
    animation->mStartFrame = constantOf(*rig.effect, 1.0f);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(rig.add(), nullptr);
    EXPECT_EQ(rig.num(0, eParticleAttribInitialAnimationFrame), 1.0f);
    // The frame comes before movement: from the age the particle had at the frame's start.
    gFlarion->process(0.5f, 0);
    // The frame is 1 + 4 × age, with the age taken before the step adds to it. The first step
    // still sees age 0 and gives 1, the second sees 0.5 and gives 3, and the third sees 1 and
    // gives 5, which wraps to 1.
    EXPECT_FLOAT_EQ(rig.num(0, eParticleAttribCurrentAnimationFrame), 1.0f);
    gFlarion->process(0.5f, 0);
    EXPECT_FLOAT_EQ(rig.num(0, eParticleAttribCurrentAnimationFrame), 3.0f);
    gFlarion->process(0.5f, 0);
    EXPECT_FLOAT_EQ(rig.num(0, eParticleAttribCurrentAnimationFrame), 1.0f) << "(1 + 4) mod 4";
}

} // namespace
