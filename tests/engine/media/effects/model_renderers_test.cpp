// The animated-model renderer's particles: each gets its own model, starts the named animation
// (none for "NULL" or a name the skeleton lacks) and animates on its own time; the models live
// in the system's pool and go with their particles.
#include "engine/ground/memory/scratch_memory.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/model_renderers.h"
#include "engine/media/effects/particle_behaviours.h"
#include "engine/media/effects/ref_frames.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/skeletal_writer.h"

#include <gtest/gtest.h>

namespace {

// "flap.bfm": a root and a wing; animation 1, "wave", swings the wing over 11 frames at 30
// frames a second (animation 0 is a still pose).
class AnimatedModelParticleTest : public ::testing::Test {
  protected:
    // Writes the skeleton, both animations and the model to a temporary disc and mounts it before
    // the skeletal system is initialised. The order in s.animations gives the numbers that the
    // tests check: "still" is 0, "wave" is 1.
    AnimatedModelParticleTest() {
        SSkeletonDesc s;
        for (int i = 0; i < 2; ++i) {
            SBoneDesc b;
            b.name = i == 0 ? "root" : "wing";
            // Gives the root the parent -1, meaning none, and the wing the parent 0.
            b.parent = i - 1;
            s.bones.push_back(b);
        }
        SAnimationDesc still;
        still.name = "still";
        still.fileName = "still.ani";
        SAnimationDesc wave;
        wave.name = "wave";
        wave.fileName = "wave.ani";
        wave.nextAnimation = -2; // loops
        s.animations = {still, wave};
        mDisc.add("skeletal/flap.skb", writeSkeletonFile(s));
        SAnimFileDesc stillFile;
        mDisc.add("animations/still.ani", writeAnimationFile(stillFile));
        SAnimFileDesc waveFile;
        waveFile.frames = 11;
        // The keys stand at frames 0 and 10, the first and last of the 11 frames.
        waveFile.tracks.push_back({"wing", {0, {{0, {0, 0, 0, 0}}, {10, {10, 0, 0, 0}}}, -1}});
        mDisc.add("animations/wave.ani", writeAnimationFile(waveFile));
        SSkinnedModelDesc m;
        m.skeleton = "flap.skl";
        m.boneCount = 2;
        m.boneHome = {{0, 0, 0}, {1, 0, 0}};
        mDisc.add("skeletal/flap.bfm", writeSkinnedModelFile(m));
        mDisc.mount();
        // The scratch memory is global and outlives a single test, so only the first fixture to
        // find it missing sets it up.
        if (!gScratchMemory) {
            initScratchMemory();
        }
        initSkeletalSystem();
    }
    ~AnimatedModelParticleTest() override {
        gFlarion->resetEffectCache(); // the particles' models go before the caches empty
        // removeUnused() drops only what nobody holds, so users go before what they use: models
        // first, then the skeletons they name, then the animation files those name. In another
        // order, entries would stay behind for the next test.
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
    }

    // Call it before rig.start(). It returns the module so that a test can still change the
    // template. The lifetime of 0.25 s outlasts two steps of 0.1 s but not one of 0.5 s.
    CDeformableModelRendererModule* renderer(const char* animation) {
        rig.system->mFrame = gQfxWorldFrame;
        rig.module<CLifetimeModule>()->mLifetime = constantOf(*rig.effect, 0.25f);
        auto* r = rig.module<CDeformableModelRendererModule>();
        r->mTemplateInstance.setModelName("flap.bfm");
        r->mAnimationName = animation;
        return r;
    }
    CDeformableModelInstance* model(int particle) {
        return rig.system->getParticleModel(rig.block(), rig.particle(particle));
    }

    // Members are destroyed in reverse order: the rig goes before the effect run, and the
    // temporary disc before the file system is reset.
    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    CFlarionRun mRun;
    CReportCapture mQuiet;
    SRig rig;
};

TEST_F(AnimatedModelParticleTest, EachParticleStartsTheAnimationAndPlaysItOnItsOwnTime) {
    renderer("wave");
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(rig.add(), nullptr);
    ASSERT_NE(model(0), nullptr);
    ASSERT_NE(model(0)->getModelPtr(), nullptr) << "the template's model, cached";
    EXPECT_STREQ(model(0)->getModelName(), "flap.bfm");
    // Checked before any process() call: the model and its animation are set up when the particle
    // is added, not in its first frame.
    EXPECT_EQ(model(0)->mChannels[0].mAnimation, 1);
    gFlarion->process(0.1f, 0);
    ASSERT_NE(rig.add(), nullptr);
    gFlarion->process(0.1f, 0);
    // At 30 frames a second a step of 0.1 s advances 3 frames. Particle 0 has lived two steps and
    // stands at 6, particle 1 one step and stands at 3, both short of the loop's end.
    EXPECT_NEAR(model(0)->mChannels[0].mFrame, 6.0f, 1e-3f);
    EXPECT_NEAR(model(1)->mChannels[0].mFrame, 3.0f, 1e-3f) << "born a frame later, a frame behind";
    EXPECT_NE(model(0), model(1));
}

TEST_F(AnimatedModelParticleTest, NullOrAnUnknownNameStartsNoAnimation) {
    for (const char* name : {"NULL", "nosuch"}) {
        SCOPED_TRACE(name);
        // The rig of the fixture, or of the previous pass, must leave the cache before a new SRig
        // is built, as both effects go by the name "rig".
        gFlarion->uncacheEffect("rig");
        rig = SRig();
        renderer(name);
        ASSERT_NE(rig.start(), 0);
        ASSERT_NE(rig.add(), nullptr);
        ASSERT_NE(model(0)->getModelPtr(), nullptr);
        // Accepts 0, the still pose, as well as a negative number for no animation; only "wave",
        // number 1, would fail.
        EXPECT_LE(model(0)->mChannels[0].mAnimation, 0);
        gFlarion->process(0.1f, 0);
        EXPECT_LE(model(0)->mChannels[0].mAnimation, 0) << "advanced, still without an animation";
    }
}

TEST_F(AnimatedModelParticleTest, AParticlesModelGoesWithIt) {
    renderer("wave");
    ASSERT_NE(rig.start(), 0);
    // Measured after the start but before the first particle, so the growth checked below comes
    // from the particle and its model alone.
    const int empty = rig.system->getInstanceMemoryUsed(rig.instance());
    ASSERT_NE(rig.add(), nullptr);
    EXPECT_GT(rig.system->getInstanceMemoryUsed(rig.instance()), empty);
    gFlarion->process(0.5f, 0); // past its lifetime
    EXPECT_EQ(rig.count(), 0);
    int held = 0;
    // The slot array may keep its length after a death, so the entries are counted, not the slots:
    // each must be null again.
    for (int i = 0; i < rig.block()->mModelSlotCount; ++i) {
        held += rig.block()->mModelSlots[i] ? 1 : 0;
    }
    EXPECT_EQ(held, 0);
}

TEST_F(AnimatedModelParticleTest, WithoutAModelNameParticlesGetNone) {
    CDeformableModelRendererModule* r = renderer("wave");
    // Replaces the name that renderer() gave the template, which has to happen before the particle
    // is added.
    r->mTemplateInstance.setModelName("");
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(rig.add(), nullptr);
    // The particle still has a model instance, which is why model(0) can be dereferenced; only the
    // model inside it is null.
    EXPECT_EQ(model(0)->getModelPtr(), nullptr);
    CBoundingBox3D box;
    r->calculateBoundingBox(box, rig.instance());
    // A minimum above the maximum marks a box that holds no point. One particle is alive here, so
    // the box is empty for want of a model, not of particles.
    EXPECT_GT(box.min.x, box.max.x) << "nothing to draw: an empty box";
}

} // namespace
