// The look-at controller: set-up on skeletons with and without head, eyes and eyelids, the eye
// range analysis, the look points with sway and darts, switching, and blink timing.
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/lookat_controller.h"
#include "engine/media/anim/skeletal_animation.h"
#include "tests/engine/media/anim/anim_fixture.h"
#include "tests/support/degrees.h"
#include "tests/support/xorshift.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a small face in one of three shapes and runs a look-at controller on it. Init comes
// first: it adds the look channels to the instance and measures the eye range from "eye_moves".
// After that process writes the look points into the channels' variables and counts down to the
// next blink, while advance on the instance runs the cross-fades. The tests read most results from
// the instance's channels, found by name or by the indices init stored. The lid angles here serve
// twice, for writing the animation and for working out the expected lids.
const float kLidTurn[4] = {0.0f, 10.0f, -25.0f, 0.0f}; // degrees about x at the frames of "eye_moves"
// Each test calls build once before it uses the controller, since mInstance is bound at the end of
// build.
class LookatTest : public SkeletalTest {
  protected:
    enum Shape { kNoHead, kHeadOnly, kFull };

    // root, neck, head, two eyes and four eyelids on the head; "eye_moves" turns the eyes up by
    // 20 degrees at frame 1 and down by 30 at frame 2, and left by 15 at frame 3.
    void build(Shape shape) {
        SSkeletonDesc s;
        std::vector<std::pair<std::string, int>> bones = {
            {"root", -1}, {"neck", 0}, {"head", 1}, {"eyeL", 2}, {"eyeR", 2}};
        // The lids come after the five common bones and so get the numbers 5 to 8, which the tests
        // rely on.
        if (shape == kFull) {
            for (const char* lid : {"bone_L_eye_lolid", "bone_R_eye_lolid", "bone_L_eye_uplid", "bone_R_eye_uplid"}) {
                bones.push_back({lid, 2});
            }
        }
        for (const auto& b : bones) {
            SBoneDesc d;
            d.name = b.first;
            d.parent = b.second;
            s.bones.push_back(d);
        }
        // Every shape has a bone named "head". What sets kNoHead apart is only that the skeleton
        // does not say which bone it is.
        if (shape != kNoHead) {
            s.headBone = 2;
        }
        s.eyeBones[0] = 3;
        s.eyeBones[1] = 4;
        const char* names[4] = {"idle", "eye_moves", "blink", "blink2"};
        for (const char* n : names) {
            SAnimationDesc a;
            a.name = n;
            a.fileName = std::string(n) + ".ani";
            s.animations.push_back(a);
            SAnimFileDesc f;
            f.frames = std::string(n) == "eye_moves" ? 4 : 3;
            if (std::string(n) == "eye_moves") {
                std::vector<SKeyDesc> keys;
                const CQuat turns[4] = {quatIdentity, quatRotAxis(20 * kDeg, CVector(1, 0, 0)),
                                        quatRotAxis(-30 * kDeg, CVector(1, 0, 0)),
                                        quatRotAxis(15 * kDeg, CVector(0, 1, 0))};
                for (int k = 0; k < 4; ++k) {
                    const CQuat& q = turns[k];
                    // The file holds quaternion parts as whole numbers of ten-thousandths. The
                    // turn by 20 degrees has w = 0.98481 and x = 0.17365, written as 9848 and
                    // 1736. This rounding is why the tests compare angles with a tolerance.
                    keys.push_back(key(k, std::round(q.w * 10000), std::round(q.x * 10000), std::round(q.y * 10000),
                                       std::round(q.z * 10000)));
                }
                f.tracks.push_back({"eyeL", {9, keys, -1}});
                f.tracks.push_back({"eyeR", {9, keys, -1}});
                // The lids follow the eyes part of the way.
                std::vector<SKeyDesc> lidKeys;
                for (int k = 0; k < 4; ++k) {
                    const CQuat q = quatRotAxis(kLidTurn[k] * kDeg, CVector(1, 0, 0));
                    lidKeys.push_back(key(k, std::round(q.w * 10000), std::round(q.x * 10000), 0, 0));
                }
                // The animation is the same for every shape, so without eyelids these tracks name
                // bones that the skeleton does not have.
                for (const char* lid :
                     {"bone_L_eye_lolid", "bone_R_eye_lolid", "bone_L_eye_uplid", "bone_R_eye_uplid"}) {
                    f.tracks.push_back({lid, {9, lidKeys, -1}});
                }
            }
            mDisc.add("animations/" + a.fileName, writeAnimationFile(f));
        }
        mDisc.add("skeletal/face.skb", writeSkeletonFile(s));
        SSkinnedModelDesc m;
        m.skeleton = "face.skl";
        m.boneCount = int32_t(s.bones.size());
        m.boneHome = {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}};
        mDisc.add("skeletal/face.bfm", writeSkinnedModelFile(m));
        mDisc.mount();
        bindInstance("face.bfm");
    }

    // Gives -1 when no channel has the name, so check the result before using it as an index.
    int channelNamed(const char* name) const {
        for (int i = 0; i < mInstance->mChannelCount; ++i) {
            if (std::string(mInstance->mChannels[i].mName) == name) {
                return i;
            }
        }
        return -1;
    }

    CVector headVars() const {
        const CAnimationVarContext& v = mInstance->mChannels[mInstance->mHeadLookChannel].mVars;
        return CVector(v.getValue(mInstance->mLookAtVars[0]), v.getValue(mInstance->mLookAtVars[1]),
                       v.getValue(mInstance->mLookAtVars[2]));
    }
    // Call this only on a full face after init. Without eyelids mEyeLookChannel is -1 and no index
    // into the channels.
    CVector eyeVars() const {
        const CAnimationVarContext& v = mInstance->mChannels[mInstance->mEyeLookChannel].mVars;
        return CVector(v.getValue(mInstance->mEyeLookAtVars[0]), v.getValue(mInstance->mEyeLookAtVars[1]),
                       v.getValue(mInstance->mEyeLookAtVars[2]));
    }

    CLookatController mLook;
};

TEST_F(LookatTest, WithoutAHeadBoneNothingIsSetUp) {
    build(kNoHead);
    mLook.init(*mInstance);
    // The controller does not keep the instance, and the calls below then do nothing: the blink
    // timer stands at 10 after 20 seconds, and no channel is added to the one the model has.
    EXPECT_EQ(mLook.mInstance, nullptr);
    EXPECT_EQ(mInstance->mChannelCount, 1);
    mLook.process(20.0f);
    EXPECT_EQ(mLook.mBlinkTimer, 10.0f);
    mLook.activateNewLookat(CVector(0, 0, 1), 0.5f, 1.0f);
    EXPECT_EQ(mInstance->mChannelCount, 1);
}

TEST_F(LookatTest, WithoutEyelidsOnlyTheHeadLooks) {
    build(kHeadOnly);
    mLook.init(*mInstance);
    // Bit 0 stands for the head and bit 1 for the eyes; a full face has both and gives 0x3.
    EXPECT_EQ(mLook.mSetupFlags, 0x1u);
    EXPECT_EQ(mInstance->mChannelCount, 3);
    EXPECT_EQ(channelNamed("HeadLook"), mInstance->mHeadLookChannel);
    EXPECT_GE(channelNamed("HeadAnimation"), 0);
    EXPECT_EQ(channelNamed("EyeLook"), -1);
    EXPECT_EQ(mInstance->mEyeLookChannel, -1);
    // The eye variables exist all the same, with the wide range.
    const SAnimationVarDef* eyeX = mInstance->getSkeletonPtr()->getVariableDefByName("eyeLookAtPosX");
    ASSERT_NE(eyeX, nullptr);
    EXPECT_EQ(eyeX->mMin, -1e30f);
    EXPECT_EQ(mInstance->mEyeLookAtVars[0], eyeX);
    mLook.blink(true);
    // Eleven seconds is past the ten after which a full face blinks, and a blink was asked for
    // directly as well. Neither may start one: the difference layer stays on animation 0, "idle".
    mLook.process(11.0f);
    for (int i = 0; i < mInstance->mChannelCount; ++i) {
        if (mInstance->mChannels[i].mType == eChannelType_Difference) {
            EXPECT_EQ(mInstance->mChannels[i].mAnimation, 0);
        }
    }
}

TEST_F(LookatTest, AFullFaceGetsFourChannelsAndItsEyeRanges) {
    build(kFull);
    mLook.init(*mInstance);
    EXPECT_EQ(mLook.mSetupFlags, 0x3u);
    ASSERT_EQ(mInstance->mChannelCount, 5);
    const struct {
        const char* name;
        float priority;
        EChannelType type;
    } expected[] = {{"Full Model", 0.0f, eChannelType_Pose},
                    {"HeadLook", 70.0f, eChannelType_HeadLook},
                    {"HeadAnimation", 71.0f, eChannelType_Difference},
                    {"EyeLook", 72.0f, eChannelType_EyeLook},
                    {"EyeAnimation", 73.0f, eChannelType_Difference}};
    for (int i = 0; i < 5; ++i) {
        // Goes through mChannelOrder, which lists the channels by rising priority, and not by
        // their slots.
        const CBlendChannel& ch = mInstance->mChannels[mInstance->mChannelOrder[i]];
        EXPECT_STREQ(ch.mName, expected[i].name);
        EXPECT_EQ(ch.mPriority, expected[i].priority);
        EXPECT_EQ(ch.mType, expected[i].type);
    }
    // The look channels pose the head's parent and below; the eye layer the six eye bones alone.
    const CBoneSet& look = mInstance->mChannels[mInstance->mHeadLookChannel].mBoneSet;
    EXPECT_FALSE(look.contains(0));
    for (int b = 1; b < 9; ++b) {
        EXPECT_TRUE(look.contains(b)) << b;
    }
    const CBoneSet& eyes = mInstance->mChannels[channelNamed("EyeAnimation")].mBoneSet;
    for (int b = 0; b < 9; ++b) {
        EXPECT_EQ(eyes.contains(b), b >= 3) << b;
    }
    // Ranges from "eye_moves": the extreme pitch and heading of the two eyes, with their frames.
    const float up = quat2euler_L2P(quatRotAxis(20 * kDeg, CVector(1, 0, 0))).pitch;
    const float down = quat2euler_L2P(quatRotAxis(-30 * kDeg, CVector(1, 0, 0))).pitch;
    const float side = quat2euler_L2P(quatRotAxis(15 * kDeg, CVector(0, 1, 0))).heading;
    EXPECT_NEAR(std::min(up, down), mInstance->mEyeMinPitch, 1e-3f);
    EXPECT_NEAR(std::max(up, down), mInstance->mEyeMaxPitch, 1e-3f);
    EXPECT_EQ(mInstance->mEyeMinPitchFrame, up < down ? 1.0f : 2.0f);
    EXPECT_EQ(mInstance->mEyeMaxPitchFrame, up < down ? 2.0f : 1.0f);
    EXPECT_NEAR(std::fabs(side), side > 0 ? mInstance->mEyeMaxHeading : -mInstance->mEyeMinHeading, 1e-3f);
    EXPECT_EQ(side > 0 ? mInstance->mEyeMaxHeadingFrame : mInstance->mEyeMinHeadingFrame, 3.0f);
    // The eyes turn to one side only, so the other end of the heading range stays at the 0 of the
    // remaining frames.
    EXPECT_EQ(side > 0 ? mInstance->mEyeMinHeading : mInstance->mEyeMaxHeading, 0.0f);

    // A second set-up finds "HeadLook" taken and adds nothing.
    CLookatController again;
    again.init(*mInstance);
    EXPECT_EQ(mInstance->mChannelCount, 5);
    EXPECT_EQ(again.mSetupFlags, 0u);
    // Unlike on a skeleton without a head, the second controller does keep the instance; only its
    // flags stay 0.
    EXPECT_EQ(again.mInstance, mInstance.get());
}

TEST_F(LookatTest, EyesStayInTheirRangeAndTheLidsFollowThem) {
    build(kFull);
    mLook.init(*mInstance);
    mInstance->poseToHome(nullptr);
    const CVector eye = mInstance->getOneMatrix(3).extractTrans();
    struct Case {
        const char* what;
        CVector target;
    };
    // The first two targets are nearly straight above and below the eye, far more than the 20 and
    // 30 degrees it can turn, so the pitch has to stop at an end of the range.
    const Case cases[] = {{"far up", eye + CVector(0, 1000, 1)},
                          {"far down", eye + CVector(0, -1000, 1)},
                          {"ahead", eye + CVector(0, 0, 50)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, because applyEyeLookAt writes its result into the buffer it
        // is given.
        std::vector<SPoseBone> pose(size_t(mInstance->getBoneCount()));
        mInstance->getPose(pose.data());
        CAnimationVarContext vars;
        vars.clear();
        for (int i = 0; i < 3; ++i) {
            // Reads x, y and z as three floats in a row, starting from the address of x.
            vars.set(mInstance->mEyeLookAtVars[i], (&c.target.x)[i]);
        }
        mInstance->applyEyeLookAt(pose.data(), &vars);
        const float pitch = quat2euler_L2P(pose[3].mRot).pitch;
        EXPECT_GE(pitch, mInstance->mEyeMinPitch - 1e-4f);
        EXPECT_LE(pitch, mInstance->mEyeMaxPitch + 1e-4f);
        // At a range end the lids take that frame's pose in full; straight ahead they stay.
        float lid = 0.0f;
        // The lid angle follows from the frame at which the range ends: 10 degrees for frame 1 and
        // -25 for frame 2.
        if (std::fabs(pitch - mInstance->mEyeMaxPitch) < 1e-4f) {
            lid = kLidTurn[int(mInstance->mEyeMaxPitchFrame)];
        } else if (std::fabs(pitch - mInstance->mEyeMinPitch) < 1e-4f) {
            lid = kLidTurn[int(mInstance->mEyeMinPitchFrame)];
        } else {
            // Only the target straight ahead may leave the pitch between the two ends.
            EXPECT_STREQ(c.what, "ahead");
        }
        const CQuat expected = quatRotAxis(lid * kDeg, CVector(1, 0, 0));
        for (int b = 5; b < 9; ++b) {
            // Compared without signs, since a quaternion and its negative are the same turn.
            EXPECT_NEAR(std::fabs(pose[size_t(b)].mRot.w), std::fabs(expected.w), 2e-3f) << b;
            EXPECT_NEAR(std::fabs(pose[size_t(b)].mRot.x), std::fabs(expected.x), 2e-3f) << b;
        }
    }
}

TEST_F(LookatTest, LookPointsLieBeyondTheTargetWithSwayAndDarts) {
    build(kFull);
    mLook.init(*mInstance);
    const CVector head = mInstance->getOneMatrix(2).extractTrans();
    const CVector target = head + CVector(0, 0, 5);
    mLook.updateLookat(target);
    mLook.activateNewLookat(target, 0.5f, 0.8f);
    // A step of no time writes the look points but does not move the sway on from its start.
    mLook.process(0.0f);
    // Ten feet beyond the target along the line from the head, the sway starting at phase 0.
    const CVector h = headVars();
    // The head looks along z here, so the ten extra feet show in z alone and the sway of 0.1 in x
    // alone.
    EXPECT_NEAR(h.x, target.x + 0.1f, 1e-4f);
    EXPECT_NEAR(h.y, target.y, 1e-4f);
    EXPECT_NEAR(h.z, target.z + 10.0f, 1e-4f);
    // The eyes dart by one of five offsets and keep it for one to two seconds.
    const CVector e = eyeVars() - (target + CVector(0, 0, 10));
    // The eye point is taken relative to the target plus ten feet, without the sway of 0.1. What
    // is left must be the dart alone, so the eyes do not share the head's sway.
    const CVector offsets[5] = {CVector(0, 0.79999995f, 0), CVector(1, 0, 0), CVector(0, -2, 0), CVector(-1, 0, 0),
                                CVector(0, 0, 0)};
    // The kind is checked first, with ASSERT, because it is the index into the table below.
    ASSERT_GE(mLook.mDartKind, 0);
    ASSERT_LE(mLook.mDartKind, 4);
    EXPECT_NEAR((e - offsets[mLook.mDartKind]).length(), 0.0f, 1e-4f);
    EXPECT_GE(mLook.mDartTimer, 1.0f);
    EXPECT_LT(mLook.mDartTimer, 2.0f);

    // With the head on the target the direction is zero before the sway.
    mLook.updateLookat(head);
    // Sets the sway back to its start, so that its offset is again exactly 0.1 along x.
    mLook.mLookTime = 0.0f;
    mLook.process(0.0f);
    EXPECT_NEAR((headVars() - (head + CVector(0.1f, 0, 0))).length(), 0.0f, 1e-4f);
}

TEST_F(LookatTest, SwitchingCrossFadesTheLookChannels) {
    build(kFull);
    mLook.init(*mInstance);
    mLook.activateNewLookat(CVector(0, 0, 1), 0.5f, 0.8f);
    const CBlendChannel& head = mInstance->mChannels[mInstance->mHeadLookChannel];
    const CBlendChannel& eyes = mInstance->mChannels[mInstance->mEyeLookChannel];
    EXPECT_EQ(head.mAnimation, 1);
    EXPECT_EQ(head.mTweenWeight, 1.0f);
    // The rate is one over the tween time: 1 / 0.5 = 2 per second. The eyes take a tenth of the
    // time, which makes 20. The strength of 0.8 goes to the head only; the eyes get full weight.
    EXPECT_EQ(head.mTweenRate, 2.0f);
    EXPECT_EQ(head.mFlags, 0x10u);
    EXPECT_EQ(head.mWeight, 0.8f);
    EXPECT_EQ(head.mPrevAnimation, 0);
    EXPECT_FLOAT_EQ(eyes.mTweenRate, 20.0f);
    EXPECT_EQ(eyes.mWeight, 1.0f);
    // Starting to look blinks with "blink2".
    EXPECT_STREQ(mInstance->getCurrentAnimationName(channelNamed("EyeAnimation")), "blink2");
    // Look channels only run their tween down; the eyes are there in a tenth of the time.
    mInstance->advance(0.1f);
    // The tween weight is what remains of the old state: 1 - 0.1 * 2 = 0.8. For the eyes 0.1 * 20
    // is more than 1, so theirs stops at 0 and the previous animation is cleared to -1.
    EXPECT_NEAR(head.mTweenWeight, 0.8f, 1e-5f);
    EXPECT_EQ(eyes.mTweenWeight, 0.0f);
    EXPECT_EQ(eyes.mPrevAnimation, -1);
    EXPECT_EQ(eyes.mAnimation, 1);

    // Tween time 0: an infinite rate, the channels jump on the next step.
    mLook.deactivateLookat(0.0f);
    // Ending a look blinks with "blink", where starting one used "blink2".
    EXPECT_STREQ(mInstance->getCurrentAnimationName(channelNamed("EyeAnimation")), "blink");
    mInstance->advance(0.01f);
    EXPECT_EQ(head.mTweenWeight, 0.0f);
    EXPECT_FALSE(head.isActive());
    EXPECT_FALSE(eyes.isActive());
}

TEST_F(LookatTest, BlinksComeAfterTenSecondsAndTheIntervalStaysInItsRange) {
    build(kFull);
    mLook.init(*mInstance);
    const int layer = channelNamed("EyeAnimation");
    // The timer starts at 10, so nine steps of a second leave it at 1 and the layer on "idle". The
    // tenth step sets off the blink.
    for (int i = 0; i < 9; ++i) {
        mLook.process(1.0f);
        EXPECT_EQ(mInstance->mChannels[layer].mAnimation, 0) << i;
    }
    mLook.process(1.0f);
    EXPECT_STREQ(mInstance->getCurrentAnimationName(layer), "blink");
    // The blink sets the timer again, to between one and five seconds.
    EXPECT_GE(mLook.mBlinkTimer, 1.0f);
    EXPECT_LE(mLook.mBlinkTimer, 5.0f);

    // The seed is fixed, so the step lengths are the same on each run.
    SXorShift32 rng{17};
    for (int i = 0; i < 2000; ++i) {
        // Steps of 0 to just under half a second, about 500 seconds in all, which leaves time for
        // many blinks. The interval is checked after every step, not only after a blink.
        mLook.process(float(rng.below(1000)) * 0.0005f);
        ASSERT_GE(mLook.mBlinkInterval, 1.0f) << i;
        ASSERT_LE(mLook.mBlinkInterval, 2.0f) << i;
    }
}

} // namespace
