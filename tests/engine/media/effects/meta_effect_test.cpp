// The meta-effect module: when a particle's child starts (by its share of life), how the child
// follows the particle and is released when it dies (or is left alone), the retry when the
// manager has no free slot, the release when the parent instance goes, and the uncaching of
// the child with its parent.
#include "engine/ground/os/revision.h"
#include "engine/media/effects/flarion_pool.h"
#include "engine/media/effects/meta_effect.h"
#include "engine/media/effects/particle_behaviours.h"
#include "engine/media/effects/ref_frames.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>

namespace {

// Walks the manager's own list, so an instance that has been released but not yet removed is still
// found; the tests rely on that to read its state. The pointers are borrowed, so fetch them again
// after a step that may remove instances.
std::vector<CEffectInstance*> instancesOf(const CEffect* effect) {
    std::vector<CEffectInstance*> found;
    for (CEffectInstance* i = effectInstances.getFirst(); i; i = effectInstances.getNext(i)) {
        if (i->mEffect == effect) {
            found.push_back(i);
        }
    }
    return found;
}

// A rig in the world's frame whose particles live `lifetime` seconds and carry "child".
struct SMetaRig : SRig {
    // The child is looked up by the name "child", so each test caches an effect of that name
    // beforehand. startAt is a percentage of the lifetime, not seconds: 50 with a lifetime of 2
    // means an age of 1 second.
    SMetaRig(float lifetime, float startAt, bool follow) {
        system->mFrame = gQfxWorldFrame;
        module<CLifetimeModule>()->mLifetime = constantOf(*effect, lifetime);
        meta = module<CMetaEffectModule>();
        meta->mEffectName = "child";
        meta->mStartAt = constantOf(*effect, startAt);
        meta->mFollowParticle = follow;
        sub(1u << eParticleAttribVelocity, 0); // so that particles move
    }
    // Zero means that the particle has no child yet. A child that was killed from outside leaves
    // its old handle here.
    int childHandle(int i) const { return int(word(i, eParticleAttribChildEffectHandle)); }

    CMetaEffectModule* meta;
};

// The age that counts is the one before the frame's step: 0, 0.5 and 1.0 s in frames 1, 2 and 3,
// so 50 % of 2 s is met in frame 3. Frame 4 brings the age to 2 s and kills the particle, which is
// the last chance for 100 %.
TEST(MetaEffectTest, TheChildStartsWhenTheParticleHasLivedItsShare) {
    struct SCase {
        const char* name;
        float startAt;
        int startedInFrame; // -1: never; frames of 0.5 s, the lifetime 2 s
        bool releasedAtOnce;
    } cases[] = {
        {"0 %: the first pass", 0.0f, 1, false},
        {"50 %: once half the life is gone", 50.0f, 3, false},
        {"100 %: in the dying step", 100.0f, 4, true},
        {"above 100 %: never", 150.0f, -1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFlarionRun run;
        CEffect* child = cacheEmptyEffect("child");
        SMetaRig rig(2.0f, c.startAt, true);
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        ASSERT_NE(rig.add(), nullptr);
        int started = -1;
        // Five frames outlast the particle's four, so a count still at -1 after the loop means
        // that the child never started.
        for (int frame = 1; frame <= 5 && started < 0; ++frame) {
            gFlarion->process(0.5f, 0);
            if (!instancesOf(child).empty()) {
                started = frame;
            }
        }
        EXPECT_EQ(started, c.startedInFrame);
        if (started > 0) {
            ASSERT_EQ(instancesOf(child).size(), 1u);
            // A followed child is released when its particle dies. Only at 100 % do the start and
            // the death fall in the same frame, so only there is the child already released when
            // first seen.
            EXPECT_EQ(instancesOf(child)[0]->mState == eEffectReleased, c.releasedAtOnce);
        }
    }
}

TEST(MetaEffectTest, AFollowingChildMovesWithItsParticleAndIsReleasedWhenItDies) {
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "following" : "left where it started");
        CFlarionRun run;
        CEffect* child = cacheEmptyEffect("child");
        SMetaRig rig(0.75f, 0.0f, follow);
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        ASSERT_NE(rig.add(), nullptr);
        // Set by hand before the first pass, because a start at 0 % takes the child's place and
        // orientation from the particle in that very pass.
        rig.vec(0, eParticleAttribPosition) = CVector(1, 2, 3);
        rig.vec(0, eParticleAttribVelocity) = CVector(2, 0, 0);
        rig.angles(0, eParticleAttribOrientation) = CEulerAngles(0, 0.5f, 0);
        gFlarion->process(0.25f, 0);
        CEffectInstance* started = gFlarion->getEffectInstanceFromHandle(rig.childHandle(0));
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->mEffect, child);
        EXPECT_EQ(started->mPosition, CVector(1, 2, 3)) << "where the particle was before it moved";
        EXPECT_NEAR(started->mOrientation.extractPBH().heading, 0.5f, 1e-5f);
        gFlarion->process(0.25f, 0);
        // The particle moves 2 * 0.25 = 0.5 a frame, so it stands at x = 2 by now. The following
        // child is given the place from before this frame's move, 1.5, and so trails by one frame.
        EXPECT_EQ(started->mPosition, follow ? CVector(1.5f, 2, 3) : CVector(1, 2, 3));
        gFlarion->process(0.25f, 0); // the particle dies
        EXPECT_EQ(rig.count(), 0);
        // Asserted before the next line reads through `started`, which must still point to a
        // listed instance after the particle's death.
        ASSERT_EQ(instancesOf(child).size(), 1u);
        EXPECT_EQ(started->mState, follow ? eEffectReleased : eEffectActive)
            << "released to end by itself, or running on";
    }
}

// The 300 particles must outnumber the free slots by at least ten, or the last count could not
// hold. The lifetime of 100 s keeps them all alive through both frames.
TEST(MetaEffectTest, ParticlesWithoutAFreeSlotTryAgainEachFrame) {
    CFlarionRun run;
    CEffect* child = cacheEmptyEffect("child");
    SMetaRig rig(100.0f, 0.0f, true);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(rig.add(), nullptr);
    }
    gFlarion->process(0.1f, 0);
    const int slots = CFlarion::kMaxEffectInstances - 1; // the parent holds one
    ASSERT_EQ(int(instancesOf(child).size()), slots);
    int waiting = 0;
    for (int i = 0; i < 300; ++i) {
        waiting += rig.childHandle(i) == 0 ? 1 : 0;
    }
    EXPECT_EQ(waiting, 300 - slots);
    for (int i = 0; i < 10; ++i) {
        // Needs the first ten particles to be among those that got a child, since a handle of 0
        // would have nothing to kill.
        ASSERT_TRUE(gFlarion->killEffect(rig.childHandle(i)));
    }
    gFlarion->process(0.1f, 0);
    waiting = 0;
    for (int i = 0; i < 300; ++i) {
        waiting += rig.childHandle(i) == 0 ? 1 : 0;
    }
    EXPECT_EQ(int(instancesOf(child).size()), slots) << "the ten freed slots taken again";
    // The ten particles whose children were killed keep their old handles, so they neither count
    // as waiting nor ask again. The freed slots go to ten others that held 0, which lowers the
    // count by ten.
    EXPECT_EQ(waiting, 300 - slots - 10);
}

TEST(MetaEffectTest, AKilledParentReleasesItsFollowedChildren) {
    CFlarionRun run;
    CEffect* child = cacheEmptyEffect("child");
    SMetaRig rig(100.0f, 0.0f, true);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(rig.add(), nullptr);
    gFlarion->process(0.1f, 0);
    ASSERT_EQ(instancesOf(child).size(), 1u);
    gFlarion->killEffect(rig.handle);
    // Killing the parent takes effect at once but only releases the child: it stays listed until
    // the next process() call removes it.
    ASSERT_EQ(instancesOf(child).size(), 1u);
    EXPECT_EQ(instancesOf(child)[0]->mState, eEffectReleased);
    gFlarion->process(0.1f, 0);
    EXPECT_TRUE(instancesOf(child).empty()) << "released with nothing to hold it: gone";
}

// The 0.8 build's meta module left its child cached, and the child's instances running.
TEST(MetaEffectTest, UncachingTheParentUncachesTheChildKillingEveryInstanceOfIt) {
    CFlarionRun run;
    CEffect* child = cacheEmptyEffect("child");
    // A start at 1000 % is never reached, so the rig makes no child of its own and the one
    // instance of "child" is the one started by hand below.
    SMetaRig rig(100.0f, 1000.0f, true);
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    const int elsewhere = gFlarion->startEffect("child", 0, true);
    ASSERT_NE(elsewhere, 0);
    EXPECT_TRUE(gFlarion->uncacheEffect("rig"));
    const bool childStays = isEarlyRevision();
    EXPECT_EQ(gFlarion->getEffect("child"), childStays ? child : nullptr);
    EXPECT_EQ(gFlarion->isEffectActive(elsewhere), childStays);
    // Counts the instances of every effect, so it also shows that the rig's own instance went with
    // its effect in both revisions.
    EXPECT_EQ(CFlarionRun::liveInstances(), childStays ? 1 : 0);
}

} // namespace
