// Playback on blend channels: starting animations, the per-frame step with its events, end
// rules, sub-step limit, tweens and snapshots, root motion and the range queries.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_animation.h"
#include "tests/engine/media/anim/anim_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records what playback hands the poser.
class RecordingPoser : public IDeformableModelPoser {
  public:
    void animationEventHandler(const SAnimationEvent* event) override {
        events.push_back(event->mData.mInt);
        frames.push_back(event->mFrame);
    }
    void onAnimationChange(CAnimInfo& info) override {
        changes.push_back(info);
        if (redirect >= 0) {
            info.mAnimation = redirect;
        }
    }

    std::vector<intptr_t> events;
    std::vector<int> frames;
    std::vector<CAnimInfo> changes;
    int redirect = -1;
};

class PlaybackTest : public SkeletalTest {
  protected:
    // Two bones; animation 0 "idle" (1 frame), then the animations of the test, each with a
    // file of `frames` frames whose root moves 1 unit along x per frame.
    void build(std::vector<SAnimationDesc> anims, std::vector<std::string> ranges = {}) {
        SSkeletonDesc s = chainSkeleton(2);
        s.ranges = ranges;
        SAnimationDesc idle;
        idle.name = "idle";
        idle.fileName = "idle.ani";
        anims.insert(anims.begin(), idle);
        SAnimFileDesc idleFile;
        idleFile.frames = 1;
        mDisc.add("animations/idle.ani", writeAnimationFile(idleFile));
        for (size_t i = 1; i < anims.size(); ++i) {
            anims[i].fileName = anims[i].name + ".ani";
            SAnimFileDesc f;
            f.frames = anims[i].frames;
            f.tracks.push_back({"bone1", {0, {key(0, 0, 0, 0), key(f.frames - 1, 0, float(f.frames - 1), 0)}, -1}});
            f.rootMotion = {0, {key(0, 0, 0, 0), key(f.frames - 1, float(f.frames - 1), 0, 0)}, -1};
            mDisc.add("animations/" + anims[i].fileName, writeAnimationFile(f));
        }
        s.animations = anims;
        mDisc.add("skeletal/body.skb", writeSkeletonFile(s));
        SSkinnedModelDesc m;
        m.skeleton = "body.skl";
        m.boneCount = 2;
        mDisc.add("skeletal/body.bfm", writeSkinnedModelFile(m));
        mDisc.mount();
        bindInstance("body.bfm");
        mInstance->setPoser(&mPoser);
    }

    static SAnimationDesc anim(const char* name, int frames, int next = -1, std::vector<SAnimEventDesc> events = {}) {
        SAnimationDesc a;
        a.name = name;
        a.frames = frames;
        a.nextAnimation = next;
        a.events = std::move(events);
        return a;
    }

    CBlendChannel& channel(int c = 0) { return mInstance->mChannels[c]; }

    // Starts an animation at once at a weight.
    void startWeighted(int animation, float weight, int channel = 0) {
        CAnimInfo info;
        info.mAnimation = animation;
        info.mTweenTime = 0.0f;
        info.mWeight = weight;
        info.mChannel = channel;
        mInstance->setAnimation(info);
    }

    RecordingPoser mPoser;
};
using PlaybackDeathTest = PlaybackTest;

TEST_F(PlaybackTest, TinyStepsChangeNothingAndAStartFrameEventFiresOnTheNextStep) {
    build({anim("walk", 31, -1, {{0, 0, 7}, {5, 0, 8}})});
    mInstance->setAnimation(1, 0.0f, 0.0f, 0);
    for (float dt : {0.0f, 0.00001f, -1.0f}) {
        mInstance->advance(dt);
        EXPECT_EQ(channel().mFrame, 0.0f) << dt;
        EXPECT_TRUE(mPoser.events.empty()) << dt;
    }
    // The event at the start frame fires first, before the frame moves.
    mInstance->advance(3.0f / 30.0f);
    EXPECT_EQ(mPoser.events, (std::vector<intptr_t>{7}));
    EXPECT_NEAR(channel().mFrame, 3.0f, 1e-4f);
    mInstance->advance(3.0f / 30.0f);
    EXPECT_EQ(mPoser.events, (std::vector<intptr_t>{7, 8}));
    EXPECT_NEAR(channel().mFrame, 6.0f, 1e-4f);
}

TEST_F(PlaybackTest, EventsOnOneFrameFireInListOrderAndTenSubStepsEndTheStep) {
    std::vector<SAnimEventDesc> events = {{2, 0, 1}, {2, 0, 2}};
    for (int f = 3; f < 20; ++f) {
        events.push_back({int16_t(f), 0, f});
    }
    build({anim("walk", 41, -1, events)});
    mInstance->setAnimation(1, 0.0f, 0.0f, 0);
    // One second is 30 frames, but every event ends a sub-step: ten sub-steps reach frame 10
    // with ten events and the rest of the second is dropped.
    mInstance->advance(1.0f);
    EXPECT_EQ(mPoser.events, (std::vector<intptr_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(channel().mFrame, 10.0f);
    EXPECT_EQ(channel().mEventCursor, 10);
    // Later events fire on later calls.
    mInstance->advance(1.5f / 30.0f);
    EXPECT_EQ(mPoser.events.back(), 11);
}

TEST_F(PlaybackTest, AHeldAnimationStopsAtItsLastPlayableFrame) {
    // 11 frames at 30 fps; a next tween time of 0.1 s shortens the playable part by 3 frames
    // unless the hold flag is set.
    SAnimationDesc shortened = anim("shortened", 11);
    shortened.nextTweenTime = 0.1f;
    SAnimationDesc held = shortened;
    held.name = "held";
    held.flags = 0x20;
    build({anim("plain", 11), shortened, held});
    const float expected[4] = {0.0f, 10.0f, 7.0f, 10.0f};
    for (int a = 1; a <= 3; ++a) {
        mInstance->setAnimation(a, 0.0f, 0.0f, 0);
        mInstance->advance(1.0f);
        EXPECT_NEAR(channel().mFrame, expected[a], 1e-4f) << a;
        mInstance->advance(1.0f);
        EXPECT_NEAR(channel().mFrame, expected[a], 1e-4f) << a;
        EXPECT_TRUE(channel().isActive());
    }
}

TEST_F(PlaybackTest, ALoopWrapFiresFrameZeroEventsAgain) {
    build({anim("loop", 11, -2, {{-1, 0, 6}, {0, 0, 5}})});
    mInstance->setAnimation(1, 0.0f, 0.0f, 0);
    EXPECT_EQ(channel().mEventCursor, 1); // the negative-frame event lies before the start
    mInstance->advance(0.5f / 30.0f);
    EXPECT_EQ(mPoser.events, (std::vector<intptr_t>{5}));
    // 10 frames to the end, then 2 more from frame 0, firing frame 0's event on the way.
    mInstance->advance(12.0f / 30.0f);
    EXPECT_EQ(mPoser.events, (std::vector<intptr_t>{5, 5}));
    EXPECT_NEAR(channel().mFrame, 2.5f, 1e-3f);
}

TEST_F(PlaybackTest, AFollowUpStartsThroughThePoserWithItsOwnTween) {
    SAnimationDesc first = anim("first", 11, 2);
    first.nextTweenTime = 0.1f;
    first.nextFrame = 4.0f;
    build({first, anim("second", 21), anim("third", 21)});
    startWeighted(1, 0.5f);
    // 7 playable frames, then the follow-up plays on for the last thirtieth of a second.
    mInstance->advance(8.0f / 30.0f);
    ASSERT_EQ(mPoser.changes.size(), 1u);
    EXPECT_EQ(mPoser.changes[0].mAnimation, 2);
    EXPECT_EQ(mPoser.changes[0].mFrame, 4.0f);
    EXPECT_EQ(mPoser.changes[0].mTweenTime, 0.1f);
    EXPECT_EQ(channel().mAnimation, 2);
    EXPECT_EQ(channel().mWeight, 1.0f); // a follow-up starts at full weight
    EXPECT_EQ(channel().mPrevAnimation, 1);
    EXPECT_NEAR(channel().mTweenWeight, 1.0f - 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(channel().mFrame, 5.0f, 1e-4f);

    // The poser may send the follow-up elsewhere.
    mPoser.redirect = 3;
    mInstance->setAnimation(1, 0.0f, 0.0f, 0);
    mInstance->advance(1.0f);
    EXPECT_EQ(channel().mAnimation, 3);
}

TEST_F(PlaybackTest, APendingRequestWinsOverTheFollowUp) {
    build({anim("first", 11, 2), anim("second", 21), anim("third", 21)});
    mInstance->setAnimation(1, 0.0f, 0.0f, 0);
    CAnimInfo pending;
    pending.mAnimation = 3;
    pending.mTweenTime = 0.0f;
    channel().mPending[0] = pending;
    channel().mPendingCount = 1;
    mInstance->advance(1.0f);
    EXPECT_EQ(channel().mAnimation, 3);
    EXPECT_EQ(channel().mPendingCount, 0);
    EXPECT_TRUE(mPoser.changes.empty());
}

TEST_F(PlaybackTest, ATweenRunsDownWhileThePreviousAnimationPlaysOn) {
    build({anim("first", 31), anim("second", 31)});
    mInstance->setAnimation(1, 0.0f, 0.0f, 0);
    mInstance->advance(5.0f / 30.0f);
    mInstance->setAnimation(2, 0.0f, 0.5f, 0);
    EXPECT_EQ(channel().mTweenWeight, 1.0f);
    EXPECT_EQ(channel().mTweenRate, 2.0f);
    EXPECT_EQ(channel().mPrevAnimation, 1);
    EXPECT_NEAR(channel().mPrevFrame, 5.0f, 1e-4f);
    EXPECT_EQ(channel().mTweenPose, nullptr); // not tweening before: no snapshot by default
    mInstance->advance(0.25f);
    EXPECT_NEAR(channel().mTweenWeight, 0.5f, 1e-5f);
    EXPECT_NEAR(channel().mPrevFrame, 12.5f, 1e-3f);
    EXPECT_NEAR(channel().mFrame, 7.5f, 1e-3f);
    // A new request in the middle of the tween snapshots what was on screen.
    mInstance->setAnimation(1, 0.0f, 0.5f, 0);
    ASSERT_NE(channel().mTweenPose, nullptr);
    EXPECT_EQ(channel().mPrevAnimation, 2);
    mInstance->advance(0.6f);
    EXPECT_EQ(channel().mTweenWeight, 0.0f);
    EXPECT_EQ(channel().mPrevAnimation, -1);
    EXPECT_EQ(channel().mTweenPose, nullptr); // back in the pool
    EXPECT_EQ(channel().mPrevFrame, -1.0f);
}

TEST_F(PlaybackTest, TheHoldFlagFreezesTheNewAnimationWhileItFadesIn) {
    SAnimationDesc held = anim("held", 31);
    held.flags = 0x20;
    build({anim("first", 31), held});
    mInstance->setAnimation(1, 0.0f, 0.0f, 0);
    mInstance->setAnimation(2, 3.0f, 0.5f, 0);
    mInstance->advance(0.25f);
    EXPECT_EQ(channel().mFrame, 3.0f);
    EXPECT_NEAR(channel().mTweenWeight, 0.5f, 1e-5f);
    mInstance->advance(0.5f); // the tween ends in this step; the frame moves from the next
    EXPECT_EQ(channel().mFrame, 3.0f);
    mInstance->advance(1.0f / 30.0f);
    EXPECT_NEAR(channel().mFrame, 4.0f, 1e-4f);
}

TEST_F(PlaybackTest, StartRulesForFramesTweensAndMirrors) {
    build({anim("walk", 11), anim("run", 11)});
    {
        CReportCapture capture;
        mInstance->setAnimation(2, 0.0f, 0.0f, 0);
        mInstance->setAnimation(1, 50.0f, 0.0f, 0);
        EXPECT_NE(capture.text().find("Bad frame number 50.000000, set for animation walk in model body.bfm\n"),
                  std::string::npos)
            << capture.text();
        EXPECT_NE(capture.text().find("Current Animation 'run'\n"), std::string::npos);
        EXPECT_EQ(channel().mFrame, 0.0f);
    }
    // A negative tween time takes the animation's own (0.2 s).
    mInstance->setAnimation(2, 1.0f, -1.0f, 0);
    EXPECT_FLOAT_EQ(channel().mTweenRate, 5.0f);

    struct MirrorCase {
        int mode;
        bool before;
        float tween;
        bool after;
    };
    const MirrorCase cases[] = {
        {0, true, 0.0f, false}, {1, true, 0.0f, true},  {0, true, 0.2f, true}, {1, true, 0.2f, false},
        {2, false, 0.0f, true}, {3, true, 0.2f, false}, {9, true, 0.2f, true},
    };
    for (const MirrorCase& c : cases) {
        channel().mMirror = c.before;
        CAnimInfo info;
        info.mAnimation = 1;
        info.mTweenTime = c.tween;
        info.mMirrorMode = c.mode;
        mInstance->setAnimation(info);
        EXPECT_EQ(channel().mMirror, c.after) << c.mode << " " << c.before << " " << c.tween;
    }
    // Cleared flag bits stay cleared.
    mInstance->getAnimationPtr(1)->mFlags = 0x13;
    CAnimInfo info;
    info.mAnimation = 1;
    info.mClearFlags = 0x10;
    mInstance->setAnimation(info);
    EXPECT_EQ(channel().mFlags, 0x3u);
}

TEST_F(PlaybackTest, AForcedSnapshotWithAFullPoolIsDeniedAndTheTweenStillRuns) {
    build({anim("walk", 11), anim("run", 11)});
    mInstance->setAnimation(1, 2.0f, 0.0f, 0);
    std::vector<SBones*> taken;
    while (!gTweenPoseHeap->isFull()) {
        taken.push_back(gTweenPoseHeap->add());
    }
    EXPECT_EQ(taken.size(), 10u);
    {
        CReportCapture capture;
        CAnimInfo info;
        info.mAnimation = 2;
        info.mTweenTime = 0.2f;
        info.mPrevTweenPose = ePrevTweenPoseFlag_Force;
        mInstance->setAnimation(info);
        EXPECT_NE(
            capture.text().find("ePrevTweenPoseFlag_Force request denied for 'body.bfm': gTweenPoseHeap is full\n"),
            std::string::npos)
            << capture.text();
    }
    EXPECT_EQ(channel().mTweenPose, nullptr);
    EXPECT_EQ(channel().mPrevAnimation, 1);
    EXPECT_EQ(channel().mTweenWeight, 1.0f);
    for (SBones* b : taken) {
        gTweenPoseHeap->remove(b);
    }
    // With room, a forced snapshot is taken even outside a tween, and weighs what was shown.
    CAnimInfo info;
    info.mAnimation = 1;
    info.mTweenTime = 0.2f;
    info.mPrevTweenPose = ePrevTweenPoseFlag_Force;
    mInstance->setAnimation(info);
    ASSERT_NE(channel().mTweenPose, nullptr);
}

TEST_F(PlaybackTest, OnlyTheWholeBodyChannelGathersRootMotion) {
    build({anim("walk", 11)});
    const int upper = mInstance->addChannel(1.0f, 1, "Upper Body", eChannelType_Pose);
    ASSERT_EQ(upper, 1);
    mInstance->setAnimation(1, 0.0f, 0.0f, upper);
    mInstance->advance(4.0f / 30.0f);
    EXPECT_EQ(mInstance->mRootMotion.x, 0.0f);
    EXPECT_NEAR(channel(upper).mFrame, 4.0f, 1e-4f);

    mInstance->setAnimation(1, 0.0f, 0.0f, 0);
    CVector expected(0, 0, 0);
    CQuat turn;
    const CSkeletalAnimation* walk = mInstance->getAnimationPtr(1);
    walk->sumCanceledMovement(0.0f, 4.0f, &expected, &turn, false, channel().mVars, mInstance->getSkeletonPtr());
    ASSERT_GT(expected.x, 1.0f);
    mInstance->mRootMotion.zero();
    mInstance->advance(4.0f / 30.0f);
    EXPECT_NEAR(mInstance->mRootMotion.x, expected.x, 1e-3f);
    // Half weight, half the motion.
    mInstance->mRootMotion.zero();
    startWeighted(1, 0.5f);
    mInstance->advance(4.0f / 30.0f);
    EXPECT_NEAR(mInstance->mRootMotion.x, expected.x * 0.5f, 1e-3f);
}

TEST_F(PlaybackTest, RangeQueries) {
    SAnimationDesc walk = anim("walk", 11);
    walk.ranges = {{1, 2.0f, 4.0f}, {0, 0.0f, 10.0f}};
    build({walk}, {"contact", "swing"});
    EXPECT_TRUE(mInstance->isInRange(1, 2.0f, 1));
    EXPECT_TRUE(mInstance->isInRange(1, 4.0f, 1));
    EXPECT_FALSE(mInstance->isInRange(1, 4.5f, 1));
    EXPECT_FALSE(mInstance->isInRange(1, 3.0f, 2));
    mInstance->setAnimation(1, 3.0f, 0.0f, 0);
    EXPECT_TRUE(mInstance->isInRange(1, 0));
    EXPECT_TRUE(mInstance->isInRange("swing", 0));
    EXPECT_TRUE(mInstance->isInRange("SWING", -1));
    EXPECT_FALSE(mInstance->isInRange("nothing", 0));
    mInstance->setAnimation(1, 5.0f, 0.0f, 0);
    EXPECT_FALSE(mInstance->isInRange("swing", -1));
    EXPECT_STREQ(mInstance->getCurrentAnimationName(0), "walk");
    EXPECT_GE(mInstance->getMemoryUsage(), int(sizeof(CDeformableModelInstance)) + 2 * int(sizeof(SPoseBone)));
}

// Callers start a model's first real animation as number 1; a skinned model with its rest pose
// alone has none. The request is refused with a line that names the model, and the channel
// plays on as it was.
TEST_F(PlaybackTest, AnAnimationTheModelLacksIsRefusedAndTheChannelPlaysOn) {
    build({});
    mInstance->setAnimation(0, 0.0f, 0.0f, 0);
    for (int animation : {1, 2, -1}) {
        SCOPED_TRACE(animation);
        CReportCapture report;
        mInstance->setAnimation(animation, 0.0f, -1.0f, 0);
        EXPECT_EQ(channel().mAnimation, 0);
        EXPECT_EQ(channel().mTweenWeight, 0.0f) << "no tween toward nothing";
        EXPECT_EQ(mInstance->getAnimationPtr(animation), nullptr);
        const std::string line = "has no animation " + std::to_string(animation) + " (it has 0..0)";
        EXPECT_NE(report.text().find(line), std::string::npos) << report.text();
        EXPECT_NE(report.text().find(mInstance->getModelName()), std::string::npos) << report.text();
    }
    mInstance->advance(0.1f);
    mInstance->poseToAnimation();
    EXPECT_EQ(mInstance->getAnimationPtr(0), &mInstance->getSkeletonPtr()->mAnimations[0]);
}

TEST_F(PlaybackDeathTest, IndicesFromCallersAreChecked) {
    build({anim("walk", 11)});
    EXPECT_DEATH(mInstance->setAnimation(1, 0.0f, 0.0f, 9), "channel 9 out of range 0..8");
    EXPECT_DEATH(mInstance->getCurrentAnimationPtr(-2), "channel -2 out of range");
    EXPECT_DEATH(mInstance->isInRange(0, 9), "channel 9 out of range");
    CDeformableModelInstance unbound;
    unbound.mChannelCount = 1;
    unbound.mChannels[0].mAnimation = 1;
    EXPECT_DEATH(unbound.advance(0.1f), "CDeformableModelInstance::getSkeletonPtr - Invalid skeleton pointer");
}

} // namespace
