// Placing bones by their canonical frames in world and body space, and the skeleton binding its
// animations' event sounds when it is cached.
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_animation.h"
#include "tests/engine/media/anim/anim_fixture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/xorshift.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Poses a chain of three bones at random, places one bone by its canonical frame, and reads that
// frame back to compare it with the one asked for. SetUp writes the animation, skeleton and model
// to the disc, mounts it, and binds the instance that the tests share. The random helpers draw
// from one generator with a fixed seed, so an extra or missing draw changes every pose after it.
// The last test only looks at what binding left in the skeleton.
class BoneSpaceTest : public SkeletalTest {
  protected:
    CSoundCueSetup mCues{{"step"}}; // before the skeleton is cached in SetUp
    // A chain of three bones whose canonical axes are turned away from their bone frames, with
    // an event sound of a cue, one without a name and an effect on its one animation.
    void SetUp() override {
        SkeletalTest::SetUp();
        SSkeletonDesc s = chainSkeleton(3);
        // Bone 0 has its axes a quarter turn about z away from the bone frame and bone 1 a quarter
        // turn about x. On bone 2 the two frames agree.
        const float turned[3][9] = {
            {0, 1, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, -1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
        for (int b = 0; b < 3; ++b) {
            std::copy(turned[b], turned[b] + 9, s.bones[size_t(b)].axes);
        }
        SAnimationDesc idle;
        idle.name = "idle";
        idle.fileName = "idle.ani";
        idle.soundCues = {"step", ""};
        idle.effects = {"dust"};
        s.animations = {idle};
        mDisc.add("animations/idle.ani", writeAnimationFile(SAnimFileDesc{}));
        mDisc.add("skeletal/chain.skb", writeSkeletonFile(s));
        SSkinnedModelDesc m;
        m.skeleton = "chain.skl";
        m.boneCount = 3;
        m.boneHome = {{1, 2, 3}, {0, 2, 0}, {0, 0, 1.5f}};
        mDisc.add("skeletal/chain.bfm", writeSkinnedModelFile(m));
        mDisc.mount();
        bindInstance("chain.bfm");
        mInstance->poseToHome(nullptr);
    }

    CQuat randomTurn() {
        // The z part runs in whole steps from -99.5, so it is never zero. The axis therefore
        // always has a length, even when x and y both come out as zero.
        const CVector axis(float(mRng.below(200)) - 100.0f, float(mRng.below(200)) - 100.0f,
                           float(mRng.below(200)) - 99.5f);
        return quatRotAxis(float(mRng.below(628)) * 0.01f, axis);
    }
    CMatrix randomMatrix() {
        CMatrix m;
        m.fromQuatL2P(randomTurn());
        return m;
    }
    CVector randomPoint() {
        return CVector(float(mRng.below(200)) * 0.1f - 10.0f, float(mRng.below(200)) * 0.1f - 10.0f,
                       float(mRng.below(200)) * 0.1f - 10.0f);
    }
    // Random turns on every bone.
    void randomPose() {
        for (int b = 0; b < 3; ++b) {
            mInstance->setBoneOrientInParentBoneSpace(b, randomTurn());
        }
    }

    SXorShift32 mRng{99};
};

void expectSameFrame(const CXForm& a, const CXForm& b, float tolerance) {
    // Indices 3, 7 and 11 are passed over and the loop ends before 15, which leaves twelve values:
    // three axes of three numbers and the translation. A failed ASSERT leaves only this helper, so
    // the calling test goes on to its next round.
    for (int i = 0; i < 15; ++i) {
        if (i % 4 != 3) {
            ASSERT_NEAR(a.X[i], b.X[i], tolerance) << i;
        }
    }
}

TEST_F(BoneSpaceTest, ABonePosedInWorldSpaceHasItsCanonicalFrameThere) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        randomPose();
        const int bone = round % 3;
        const CVector actorPos = randomPoint();
        const CMatrix actorOrient = randomMatrix();
        const CVector worldPos = randomPoint();
        const CMatrix worldOrient = randomMatrix();
        mInstance->poseCanonicalBoneInWorldSpace(bone, worldPos, worldOrient, actorPos, actorOrient);
        CXForm wanted;
        // The wanted frame is built straight from the position and orientation handed in. The
        // actor's placement goes into both instance calls and must cancel out.
        wanted.setupLocalToParent(worldPos, worldOrient);
        expectSameFrame(mInstance->getCanonicalToWorldTransform(bone, actorPos, actorOrient), wanted, 2e-3f);
    }
}

TEST_F(BoneSpaceTest, ABoneTurnedInCanonicalBodySpaceHasThoseAxesInTheBody) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        randomPose();
        const int bone = round % 3;
        // Read before the turn, because the call below takes an orientation only. The comparison
        // thus also requires that turning the bone leaves its origin where it was.
        const CVector origin = mInstance->getOneMatrix(bone).extractTrans();
        const CMatrix m = randomMatrix();
        mInstance->setBoneOrientInCanonicalBodySpace(bone, m);
        CXForm canonicalToBody, wanted;
        mInstance->getBoneCanonicalToBodyMatrix(bone, &canonicalToBody);
        wanted.setupLocalToParent(origin, m);
        expectSameFrame(canonicalToBody, wanted, 2e-3f);
    }
}

TEST_F(BoneSpaceTest, CachingTheSkeletonBindsItsEventSounds) {
    const CSkeletalAnimation& idle = mInstance->getSkeletonPtr()->mAnimations[0];
    // Two events for "step" and the empty name: the "dust" effect is not counted among the sounds,
    // and the nameless one keeps its slot.
    ASSERT_EQ(idle.mNumSoundEvents, 2);
    EXPECT_TRUE(bool(idle.mSoundEvents[0].mSound));
    EXPECT_FALSE(bool(idle.mSoundEvents[1].mSound)) << "no cue name, nothing bound";
}

} // namespace
