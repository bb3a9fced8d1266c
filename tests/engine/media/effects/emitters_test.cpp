// Emitters: rate emission with the remainder carried, bursts, birth times and ages, transforms
// interpolated by birth time, speeds along the shape's normal, two emitters on one system, the
// emitter without a shape, and the skeletal emitter along a model's bones.
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/ref_frames.h"
#include "tests/engine/media/effects/arm_model.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/particle_checks.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Records each new particle's position, velocity and age as the earlier children left them.
struct SBirths {
    // The three vectors run in parallel: entry i of each belongs to the same particle, in order of
    // birth.
    std::vector<CVector> positions;
    std::vector<CVector> velocities;
    std::vector<float> ages;

    // Children run in the order they were added, so the watcher sees what those before it wrote
    // and nothing from those after it. Call it after the emitters and before the start. The
    // callback keeps `this`, so the SBirths object has to stay in place for as long as the rig is
    // processed.
    void watch(SRig& rig) {
        CTestSubModule* watcher = rig.sub(0, eParticleProcessNew);
        watcher->onNew = [this, watcher](CEffectInstance*, SParticleSystemInstance*, float, char* p) {
            positions.push_back(*watcher->attribVector(p, eParticleAttribPosition));
            velocities.push_back(*watcher->attribVector(p, eParticleAttribVelocity));
            ages.push_back(*watcher->attribFloat(p, eParticleAttribAge));
        };
    }
    void clear() {
        positions.clear();
        velocities.clear();
        ages.clear();
    }
};

// The cast is unchecked: the module passed in must be an emitter, and the instance must have
// started, since the record is looked up under the module's index in the running instance.
const SEmitterInstance& emitterState(SRig& rig, const CFlarionModule* emitter) {
    return *static_cast<const SEmitterInstance*>(rig.instance()->mModuleData[emitter->mIndex]);
}

// A rate of 4 gives one particle per 0.25 s. The first frame of 0.375 s emits at 0 and 0.25 and
// carries 0.125 s over, so the next one is due 0.25 - 0.125 = 0.125 s into the second frame. An
// age at birth is the birth time minus the frame length: 0.25 - 0.375 = -0.125. These numbers are
// exact in binary, which lets whole vectors of floats be compared with EXPECT_EQ.
TEST(EmitterTest, ARateEmitsFromTheFirstInstantAndCarriesTheRemainder) {
    CFlarionRun run;
    SRig rig;
    CEmitterModule* emitter = rig.emitter(4.0f);
    SBirths births;
    births.watch(rig);
    // Added after the watcher, so the recorded velocities would not show this push, yet it is in
    // place before the new particles are moved.
    CTestSubModule* push = rig.sub(0, eParticleProcessNew);
    push->onNew = [push](CEffectInstance*, SParticleSystemInstance*, float, char* p) {
        *push->attribVector(p, eParticleAttribVelocity) = CVector(1, 0, 0);
    };
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    gFlarion->process(0.375f, 0);
    EXPECT_EQ(births.ages, (std::vector<float>{-0.375f, -0.125f})) << "at 0 and 0.25 s into the frame";
    EXPECT_FLOAT_EQ(emitterState(rig, emitter).mTimeSinceEmission, 0.125f);
    births.clear();
    gFlarion->process(0.375f, 0);
    EXPECT_EQ(births.ages, (std::vector<float>{-0.25f, 0.0f})) << "at 0.125 and 0.375 s";
    EXPECT_FLOAT_EQ(emitterState(rig, emitter).mTimeSinceEmission, 0.0f);
    ASSERT_EQ(rig.count(), 4);
    // Each moves 1 ft/s for the part of the frame it lived: the last one, born at the frame's
    // very end, not at all.
    const float moved[] = {0.75f, 0.5f, 0.25f, 0.0f};
    // The four births fall at 0, 0.25, 0.5 and 0.75 s of a run of 0.75 s, so the ages are what
    // remains of it. At 1 ft/s the distances come out as the same numbers.
    const float aged[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(rig.vec(i, eParticleAttribPosition).x, moved[i]) << i;
        EXPECT_FLOAT_EQ(rig.num(i, eParticleAttribAge), aged[i]) << i;
    }
}

// Both ways of emitting get a zero where they would divide or wait: the rate for steady emission,
// the interval for a burst of five. The start still succeeds in both cases.
TEST(EmitterTest, NoRateOrNoIntervalEmitsNothing) {
    CFlarionRun run;
    for (bool burst : {false, true}) {
        SCOPED_TRACE(burst);
        SRig rig;
        CEmitterModule* emitter = rig.emitter(0.0f, burst, 5.0f, 0.0f);
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        gFlarion->process(0.25f, 0);
        gFlarion->process(0.25f, 0);
        EXPECT_EQ(rig.count(), 0);
        // Two frames of 0.25 s have passed, so 0.25 and not 0.5 shows that without a rate the
        // timer is set to the last frame's length and does not add up.
        EXPECT_FLOAT_EQ(emitterState(rig, emitter).mTimeSinceEmission, burst ? 0.0f : 0.25f)
            << "a cancelled burst resets the timer; no rate carries the frame";
        // The next pass builds another effect under the same name, so this one has to leave the
        // cache first.
        gFlarion->uncacheEffect("rig");
    }
}

TEST(EmitterTest, BurstsComeAtTheStartAndInTheFrameThatCrossesTheInterval) {
    CFlarionRun run;
    SRig rig;
    rig.emitter(0.0f, true, 5.0f, 1.0f);
    SBirths births;
    births.watch(rig);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    // Frame f covers f/30 to (f + 1)/30 s, so the burst due at 1 s falls on the border of frames
    // 29 and 30. The step 1/30 is not exact in binary, and the rounding of the sum decides which
    // of the two gets it; the check below accepts both. Forty frames end at 1.33 s, well before a
    // third burst at 2 s.
    const float dt = 1.0f / 30.0f;
    gFlarion->process(dt, 0);
    EXPECT_EQ(births.ages, std::vector<float>(5, -dt)) << "five at time 0";
    float elapsed = dt;
    int crossing = -1;
    for (int frame = 1; frame < 40; ++frame) {
        births.clear();
        gFlarion->process(dt, 0);
        elapsed += dt;
        if (!births.ages.empty()) {
            EXPECT_EQ(crossing, -1) << "one more burst only";
            crossing = frame;
            ASSERT_EQ(births.ages.size(), 5u);
            // Born at 1 s: minus the rest of this frame.
            EXPECT_NEAR(births.ages[0], 1.0f - elapsed, 1e-4f);
        }
    }
    EXPECT_TRUE(crossing == 29 || crossing == 30) << crossing;
    EXPECT_EQ(rig.count(), 10);
}

// An effect of one system in the world and a point emitter in frame 1, a child frame 1 ft along
// the effect's x axis; variable 0 the rate, 1 that offset.
SEffectFileDesc movingEmitterFile(float rate) {
    // Frames, modules and variables refer to one another by index in their lists, so their order
    // here matters: frame 1 hangs on frame 0, and module 0 is the system that has module 1, the
    // emitter, as its child.
    SEffectFileDesc file;
    SEffectVariableDesc rateVariable;
    rateVariable.numbers = {rate};
    SEffectVariableDesc offset;
    offset.type = 13;
    offset.numbers = {1, 0, 0};
    file.variables = {rateVariable, offset};
    SRefFrameDesc child;
    child.type = 4;
    child.positionFrame = 0;
    child.orientationFrame = 0;
    // An index into file.variables and not a distance: variable 1 holds the offset (1, 0, 0).
    child.position = 1;
    file.frames = {SRefFrameDesc{}, child};
    SModuleBaseDesc system;
    system.frame = -2;
    system.children = {1};
    SModuleBaseDesc emitter;
    emitter.frame = 1;
    emitter.shape.type = 2;
    SEmitterDesc e;
    e.useNormal = 0;
    // Again a variable index. The emitter's rate is what variable 0 holds, so this 0 does not stop
    // the emission.
    e.rate = 0;
    file.modules = {particleSystemModule(system), emitterModule(emitter, e)};
    file.effect.children = {0};
    return file;
}

TEST(EmitterTest, AMovedEmitterSpreadsItsParticlesByBirthTime) {
    CFlarionRun run;
    std::string error;
    std::unique_ptr<CEffect> loaded = loadEffect(movingEmitterFile(20.0f), &error);
    ASSERT_NE(loaded, nullptr) << error;
    SBirths births;
    // Module 0 is the system because the file lists it first. The watcher is added behind the
    // loaded emitter, so it reads positions the emitter has already set, and it has to be in place
    // before the effect is adopted and started.
    auto* system = static_cast<CParticleSystem*>(loaded->mModules[0]);
    auto* watcher =
        static_cast<CTestSubModule*>(addModule(*loaded, new CTestSubModule(0, eParticleProcessNew), system));
    watcher->onNew = [&](CEffectInstance*, SParticleSystemInstance*, float, char* p) {
        births.positions.push_back(*watcher->attribVector(p, eParticleAttribPosition));
    };
    CReportCapture quiet;
    // Ownership passes on here and `loaded` is empty afterwards. The effect object itself stays
    // where it is, so `system` and `watcher` remain valid.
    adoptEffect(std::move(loaded), "trail");
    const int handle = gFlarion->startEffect("trail", CVector(0, 0, 0));
    ASSERT_NE(handle, 0);
    gFlarion->process(0.1f, 0);
    ASSERT_EQ(births.positions.size(), 3u) << "at 0, 0.05 and 0.1 s";
    for (const CVector& p : births.positions) {
        EXPECT_EQ(p, CVector(1, 0, 0)) << "a resting emitter places every particle with the current transform";
    }
    // Half a turn's quarter and 10 ft along x: the emitter's point goes from (1, 0, 0) to
    // (10, 0, -1); particles between follow the blend by their emission times (0.05 and 0.1).
    births.positions.clear();
    // The previous frame left the emitter at its old transform, and the new one is set before the
    // next process call, so that frame has two different ends to blend between.
    gFlarion->setEffectPositionAndOrientation(handle, CVector(10, 0, 0), CEulerAngles(0, 1.5707964f, 0));
    gFlarion->process(0.1f, 0);
    ASSERT_EQ(births.positions.size(), 2u);
    // Emission at 0.05 of 0.1 s is a weight of one half: x = (1 + 10) / 2 = 5.5 and z = (0 - 1) /
    // 2 = -0.5. The blend is linear. Turning by half the angle instead would put the point at 5 +
    // 0.7071 = 5.7071 and z = -0.7071, far outside the tolerance.
    EXPECT_NEAR(births.positions[0].x, 5.5f, 1e-4f);
    EXPECT_NEAR(births.positions[0].z, -0.5f, 1e-4f);
    EXPECT_NEAR(births.positions[1].x, 10.0f, 1e-4f);
    EXPECT_NEAR(births.positions[1].z, -1.0f, 1e-4f);
}

// A box emitter of no size whose normal is +z, in the effect's frame, with a speed along it.
CEmitterModule* normalEmitter(SRig& rig, float rate, float speed, CFlarionRefFrame* frame) {
    // The emitter module owns its shape, so the one the rig gave it is deleted before the box
    // takes its place. A box without size puts all births at the frame's origin, which leaves no
    // random position to allow for. The change must be made before the rig starts.
    CEmitterModule* e = rig.emitter(rate);
    delete e->mShape;
    auto* box = new CFlarionBox;
    box->mSize = CVector(0, 0, 0);
    box->mNormalAlongZ = true;
    e->mShape = box;
    e->mUseNormal = true;
    e->mNormalSpeed = constantOf(*rig.effect, speed);
    e->mFrame = frame;
    return e;
}

TEST(EmitterTest, SpeedsGoAlongTheNormalTurnedIntoTheSystemsSpace) {
    CFlarionRun run;
    struct SCase {
        float speed;
        CVector velocity;
    } cases[] = {{0.0f, CVector(0, 0, 0)}, {2.0f, CVector(2, 0, 0)}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.speed);
        SRig rig;
        rig.system->mFrame = gQfxWorldFrame;
        normalEmitter(rig, 10.0f, c.speed, rig.effect->mFrames.getFrame(0));
        SBirths births;
        births.watch(rig);
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        // The turn is set before the first process call, so both births, at 0 and 0.1 s, show the
        // whole quarter turn and no blend with the unturned start. The system is in the world
        // frame, hence the velocity is expected along world x: speed 2 along +z becomes (2, 0, 0).
        gFlarion->setEffectOrientation(rig.handle, CEulerAngles(0, 1.5707964f, 0)); // +z turns to +x
        gFlarion->process(0.1f, 0);
        ASSERT_EQ(births.velocities.size(), 2u);
        for (const CVector& v : births.velocities) {
            EXPECT_NEAR(v.x, c.velocity.x, 1e-5f);
            EXPECT_NEAR(v.y, c.velocity.y, 1e-5f);
            EXPECT_NEAR(v.z, c.velocity.z, 1e-5f);
        }
        gFlarion->uncacheEffect("rig");
    }
}

TEST(EmitterTest, EveryNewParticleRunsThroughBothEmittersOfItsSystem) {
    CFlarionRun run;
    SRig rig;
    // The second emitter's frame is the world, 0 ft from the effect's frame, which sits at
    // (0, 0, 7): its point stands, and both speeds add up.
    rig.system->mFrame = gQfxWorldFrame;
    normalEmitter(rig, 10.0f, 1.0f, rig.effect->mFrames.getFrame(0));
    normalEmitter(rig, 10.0f, 2.0f, gQfxWorldFrame);
    SBirths births;
    births.watch(rig);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    gFlarion->setEffectPosition(rig.handle, CVector(0, 0, 7));
    gFlarion->process(0.1f, 0);
    ASSERT_EQ(births.positions.size(), 4u) << "two from each";
    for (size_t i = 0; i < 4; ++i) {
        // Position and velocity combine differently. The emitter that runs last decides the
        // position, so particles of the first one also end at the world's origin and not at z = 7.
        // Velocities are added to: 1 + 2 = 3 along z, whichever emitter gave birth to the
        // particle.
        EXPECT_EQ(births.positions[i], CVector(0, 0, 0)) << i;
        EXPECT_EQ(births.velocities[i], CVector(0, 0, 3)) << i;
    }
}

TEST(EmitterTest, AnEmitterWithoutAShapeIsDisabledWithAWarningNamingTheEffect) {
    CFlarionRun run;
    SRig rig;
    CEmitterModule* e = rig.emitter(10.0f);
    delete e->mShape;
    // Cleared after the delete so that the module's own clean-up does not free the shape a second
    // time.
    e->mShape = nullptr;
    CReportCapture log;
    ASSERT_NE(rig.start(), 0);
    // The flag sits on the module, which belongs to the effect and not to one instance. The start
    // itself succeeds; the effect merely runs without this emitter. It is module 1 because the
    // system took index 0.
    EXPECT_FALSE(e->mEnabled);
    EXPECT_NE(log.text().find("FLARION: Emitter module 1 of effect 'rig' has no shape; it is disabled.\n"),
              std::string::npos)
        << log.text();
    gFlarion->process(0.1f, 0);
    EXPECT_EQ(rig.count(), 0);
}

// ---- The skeletal emitter -------------------------------------------------------------------

class SkeletalEmitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The model's files go onto the disc before it is mounted, and the model is built only
        // once they can be read.
        CArmModel::add(mDisc);
        mDisc.mount();
        mArm = std::make_unique<CArmModel>();
    }
    // Runs after the test body, whose rig and CFlarionRun are gone by then, so no attached
    // instance is left pointing at the model.
    void TearDown() override { mArm.reset(); }

    // A system in the world with a skeletal emitter of the bones given (and initialSize).
    CSkeletalEmitterModule* rig(SRig& r, std::vector<float> densities) {
        // Only a density of exactly 0 switches a bone off. A negative one leaves it enabled, so
        // that a test can reach the emitter's own handling of such a density.
        r.system->mFrame = gQfxWorldFrame;
        auto* e = static_cast<CSkeletalEmitterModule*>(addModule(*r.effect, new CSkeletalEmitterModule, r.system));
        e->mBoneCount = int(densities.size());
        for (size_t i = 0; i < densities.size(); ++i) {
            e->mBoneEnabled[i] = densities[i] != 0.0f;
            e->mBoneDensity[i] = densities[i];
            e->mBoneSize[i] = 0.5f;
        }
        // Asks for the initial size attribute, so that the particles have one for the emitter to
        // fill and the test to read.
        r.sub(bit(eParticleAttribInitialSize), 0);
        return e;
    }

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    std::unique_ptr<CArmModel> mArm;
    // Attachments take the addresses of these two, so they are members and outlive the rigs of the
    // test bodies.
    CVector mPlace = CVector(10, 0, 0);
    CMatrix mTurn = kMatrixIdentity;
};

TEST_F(SkeletalEmitterTest, ParticlesLineTheBonesEveryFrameAndLastOneFrame) {
    CFlarionRun run;
    SRig r;
    rig(r, {10.0f, 10.0f, 10.0f});
    CReportCapture quiet;
    ASSERT_NE(r.start(), 0);
    ASSERT_TRUE(gFlarion->attachEffectToDeformableModelBone(r.handle, &mArm->instance(), &mPlace, &mTurn, 0));
    // At 10 particles per foot, bone 1 gives 10 and bone 2 gives 5. The count has to stay at 15 in
    // all three frames; particles that lasted longer would make it 30 and then 45.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        gFlarion->process(1.0f / 30.0f, 0);
        // The root bone has no parent: nothing. Bone 1 (1 ft) at 0, 0.1 ... 0.9; its carry of 0
        // starts bone 2 (0.5 ft) at its joint: 1.0 ... 1.4.
        ASSERT_EQ(r.count(), 15);
        std::vector<float> heights;
        for (int i = 0; i < 15; ++i) {
            EXPECT_NEAR(r.vec(i, eParticleAttribPosition).x, 10.0f, 1e-5f) << i;
            heights.push_back(r.vec(i, eParticleAttribPosition).y);
            EXPECT_EQ(r.vec(i, eParticleAttribInitialSize), CVector(0.5f, 0.5f, 0.5f));
            EXPECT_FLOAT_EQ(r.num(i, eParticleAttribAge), 0.000001f) << "drawn once, removed next frame";
        }
        std::sort(heights.begin(), heights.end()); // removals move records about
        for (int i = 0; i < 15; ++i) {
            EXPECT_NEAR(heights[size_t(i)], 0.1f * float(i), 1e-4f) << i;
        }
    }
}

TEST_F(SkeletalEmitterTest, OnlyAModelAttachmentEmitsAndABoneThatCannotAdvanceEmitsNothing) {
    CFlarionRun run;
    {
        SRig r;
        rig(r, {10.0f, 10.0f, 10.0f});
        CReportCapture quiet;
        ASSERT_NE(r.start(), 0);
        gFlarion->process(0.1f, 0);
        EXPECT_EQ(r.count(), 0) << "not attached";
        gFlarion->attachEffectPositionAndOrientation(r.handle, &mPlace, &mTurn);
        gFlarion->process(0.1f, 0);
        EXPECT_EQ(r.count(), 0) << "attached to pointers";
        gFlarion->uncacheEffect("rig");
    }
    SRig r;
    // Bone 0 is switched off, bone 1 is on but has a negative density, and bone 2 is 0.5 ft at 10
    // per foot, which gives the 5 particles. The first of them lies at the joint, y = 1, so bone 1
    // has left no carry that would shift it.
    rig(r, {0.0f, -5.0f, 10.0f});
    CReportCapture quiet;
    ASSERT_NE(r.start(), 0);
    ASSERT_TRUE(gFlarion->attachEffectToDeformableModelTag(r.handle, &mArm->instance(), &mPlace, &mTurn, "hand"));
    gFlarion->process(0.1f, 0);
    ASSERT_EQ(r.count(), 5) << "bone 1's negative density gives none; bone 2 starts afresh";
    EXPECT_NEAR(r.vec(0, eParticleAttribPosition).y, 1.0f, 1e-5f);
}

// Tries the limit from both sides: 150 bones load and fill the last entry, index 149, and one more
// ends the process. The effect lives on the stack and needs no manager, as nothing is started.
TEST(SkeletalEmitterDeathTest, MoreThan150BonesStopsTheLoad) {
    SSkeletalEmitterDesc desc;
    desc.bones.resize(150);
    std::string body;
    writeSkeletalEmitterBody(body, SModuleBaseDesc{}, desc);
    CEffect effect;
    auto* system = addModule(effect, new CParticleSystem);
    auto* e = static_cast<CSkeletalEmitterModule*>(addModule(effect, new CSkeletalEmitterModule, system));
    // Starts at -1 so that the 0 expected below has to come from the load, showing that it read
    // the block to its last byte.
    int left = -1;
    EXPECT_TRUE(loadFromBytes(*e, body, &left));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(e->mBoneCount, 150);
    EXPECT_TRUE(e->mBoneEnabled[149]);
    desc.bones.resize(151);
    // Emptied first, so that the second block is not read from behind the first one.
    body.clear();
    writeSkeletalEmitterBody(body, SModuleBaseDesc{}, desc);
    EXPECT_DEATH(loadFromBytes(*e, body), "Invalid skeletal emitter bone count 151.  The most is 150.");
}

} // namespace
