// The look-at controller (see lookat_controller.h).
#include "engine/media/anim/lookat_controller.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/scratch_pose.h"
#include "engine/media/anim/skeletal_animation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Steers the look-at channels by writing look points into their animation variables. init adds the
// channels and finds the variables; until it has taken an instance, the other calls change at most
// timers. process runs the timers, starts a blink when one is due and ends in
// applyToModelInstance, which works out the head and eye points from the target of updateLookat.
// Switching the look on or off goes through pushAnimationState, which sets up the cross-fades by
// hand, and mSetupFlags decides whether the eyes take part.
constexpr uint32_t kHeadSetUp = 0x1;
constexpr uint32_t kEyesSetUp = 0x2;
constexpr float kLookDistance = 10.0f;

const char* const kHeadVars[3] = {"lookAtPosX", "lookAtPosY", "lookAtPosZ"};
const char* const kEyeVars[3] = {"eyeLookAtPosX", "eyeLookAtPosY", "eyeLookAtPosZ"};
const char* const kEyelids[4] = {"bone_L_eye_lolid", "bone_R_eye_lolid", "bone_L_eye_uplid", "bone_R_eye_uplid"};

// The definitions belong to the skeleton, so a second instance on it finds those the first one
// added. out keeps pointers to them and is valid only as long as they stay in place. The limits
// are so wide that no practical coordinate reaches them.
void findOrAddVars(CSkeleton* skeleton, const char* const names[3], const SAnimationVarDef* out[3]) {
    for (int i = 0; i < 3; ++i) {
        const SAnimationVarDef* def = skeleton->getVariableDefByName(names[i]);
        if (!def) {
            String error;
            SAnimationVarDef* added = skeleton->addVariableDef(error);
            if (!added) {
                GTFO("Out of Skeleton Animation Variables");
            }
            std::memset(added, 0, sizeof(*added));
            std::snprintf(added->mName, sizeof(added->mName), "%s", names[i]);
            added->mMin = -1e30f;
            added->mMax = 1e30f;
            added->mDefault = 0.0f;
            def = added;
        }
        out[i] = def;
    }
}

// d scaled to the look distance, or zero.
CVector lookOffset(const CVector& target, const CVector& head) {
    // An offset of (3, 4, 0) has length 5 and becomes (6, 8, 0). Callers add this to the target,
    // which puts the look point ten units behind it on the same line, so even a target close to
    // the head gives a distant point. A target exactly at the head has no direction and adds
    // nothing.
    CVector d = target - head;
    if (d.length() > 0.0f) {
        d.setLength(kLookDistance);
    } else {
        d.zero();
    }
    return d;
}

// Keeps the extremes of an eye angle and the frames they were seen at; ties keep the earlier.
void widenRange(float low, float high, float frame, float& min, float& minFrame, float& max, float& maxFrame) {
    if (low < min) {
        min = low;
        minFrame = frame;
    }
    if (high > max) {
        max = high;
        maxFrame = frame;
    }
}

} // namespace

CLookatController::CLookatController()
    : mSetupFlags(0), mBlinkTimer(10.0f), mBlinkInterval(1.0f), mEyeTarget(0.0f, 0.0f, 0.0f), mDartTimer(0.0f),
      mDartKind(0), mHeadTarget(0.0f, 0.0f, 0.0f), mLookTime(0.0f), mInstance(nullptr) {}

// The channels hang from the head's parent, so a skeleton without a head bone, or with the head as
// its root, gets no look-at. The instance is kept as a plain pointer and must outlive the
// controller's use of it.
void CLookatController::init(CDeformableModelInstance& instance) {
    CSkeleton* skeleton = instance.getSkeletonPtr();
    const int head = skeleton->mHeadBone;
    if (head < 0 || head >= skeleton->mNumBones || skeleton->mBones[head].mParent < 0) {
        return;
    }
    const int root = skeleton->mBones[head].mParent;
    mInstance = &instance;
    const int headLook = instance.addChannel(70.0f, root, "HeadLook", eChannelType_HeadLook);
    if (headLook < 0) {
        return;
    }
    instance.mHeadLookChannel = headLook;
    findOrAddVars(skeleton, kHeadVars, instance.mLookAtVars);
    if (instance.addChannel(71.0f, root, "HeadAnimation", eChannelType_Difference) < 0) {
        return;
    }
    findOrAddVars(skeleton, kEyeVars, instance.mEyeLookAtVars);
    // From here on the head works by itself, and the early returns below leave a look-at without
    // eyes.
    mSetupFlags |= kHeadSetUp;

    int bones[6];
    for (int i = 0; i < 4; ++i) {
        bones[i] = skeleton->findBoneByName(kEyelids[i]);
    }
    bones[4] = skeleton->mEyeBones[0];
    bones[5] = skeleton->mEyeBones[1];
    // All four lids and both eyes are needed; one missing bone leaves out both eye channels.
    for (int b : bones) {
        if (b < 0 || b >= skeleton->mNumBones) {
            return;
        }
    }
    const int eyeLook = instance.addChannel(72.0f, root, "EyeLook", eChannelType_EyeLook);
    if (eyeLook < 0) {
        return;
    }
    instance.mEyeLookChannel = eyeLook;
    const int eyeAnimation = instance.addChannel(73.0f, head, "EyeAnimation", eChannelType_Difference);
    if (eyeAnimation < 0) {
        return;
    }
    // The channel was added with the head as its root, but its bone set is emptied and filled with
    // just the six bones, so the blinks it plays are confined to lids and eyes.
    CBoneSet& set = instance.mChannels[eyeAnimation].mBoneSet;
    set.mNumBlocks = 0;
    for (int b : bones) {
        set.addRange(b, b);
    }

    // Poses the two eyes at each frame of this animation and notes their extreme angles and the
    // frames where they occur. Without the animation the eyes still work and the limits keep the
    // values they had.
    const int eyeMoves = skeleton->findAnimationByName("eye_moves");
    if (eyeMoves >= 0) {
        instance.mEyeMinHeading = instance.mEyeMinHeadingFrame = 0.0f;
        instance.mEyeMaxHeading = instance.mEyeMaxHeadingFrame = 0.0f;
        instance.mEyeMinPitch = instance.mEyeMinPitchFrame = 0.0f;
        instance.mEyeMaxPitch = instance.mEyeMaxPitchFrame = 0.0f;
        CBoneSet eyes;
        eyes.mSkeleton = skeleton;
        eyes.mNumBlocks = 0;
        eyes.addRange(bones[4], bones[4]);
        eyes.addRange(bones[5], bones[5]);
        CScratchPose pose(instance.mBoneCount);
        SGetPoseInfo info;
        info.mAnimation = eyeMoves;
        info.mBoneSet = &eyes;
        info.mPose = pose.get();
        info.mMirror = false;
        info.mVarContext = nullptr;
        const int frames = skeleton->mAnimations[eyeMoves].mNumFrames;
        for (int f = 0; f < frames; ++f) {
            info.mFrame = float(f);
            instance.getModelPtr()->getPoseFrame(info);
            const CEulerAngles a = quat2euler_L2P(pose.get()[bones[4]].mRot);
            const CEulerAngles b = quat2euler_L2P(pose.get()[bones[5]].mRot);
            // The lower of the two eyes is held against the minimum and the higher against the
            // maximum: pitches of -5 and -3 at frame 4 can set the minimum to -5 at 4. As the
            // limits start at 0, the minimum cannot end above 0 nor the maximum below it.
            widenRange(std::min(a.pitch, b.pitch), std::max(a.pitch, b.pitch), float(f), instance.mEyeMinPitch,
                       instance.mEyeMinPitchFrame, instance.mEyeMaxPitch, instance.mEyeMaxPitchFrame);
            widenRange(std::min(a.heading, b.heading), std::max(a.heading, b.heading), float(f),
                       instance.mEyeMinHeading, instance.mEyeMinHeadingFrame, instance.mEyeMaxHeading,
                       instance.mEyeMaxHeadingFrame);
        }
    }
    mSetupFlags |= kEyesSetUp;
}

void CLookatController::process(float dt) {
    if (!mInstance) {
        return;
    }
    // The interval shrinks by 1 in five seconds and stops at 1, so it works off what recent blinks
    // added.
    mBlinkInterval -= dt / 5.0f;
    mDartTimer -= dt;
    mLookTime += dt;
    mBlinkTimer -= dt;
    if (mBlinkInterval < 1.0f) {
        mBlinkInterval = 1.0f;
    }
    if (mBlinkTimer <= 0.0f) {
        blink(true);
    }
    applyToModelInstance();
}

void CLookatController::applyToModelInstance() {
    if (!mInstance || mInstance->mHeadLookChannel < 0) {
        return;
    }
    const CSkeleton* skeleton = mInstance->getSkeletonPtr();
    // The position comes from the matrices the instance holds now, so the look points follow the
    // pose last worked out.
    const CVector head = mInstance->getOneMatrix(skeleton->mHeadBone).extractTrans();

    CVector d = lookOffset(mHeadTarget, head);
    // At time 0 the sideways sway is at its peak of 0.1 and the vertical one at 0. They repeat
    // after about 5.0 s and 3.1 s, so the combined path takes about 25 s to come round.
    d.x += 0.1f * std::sin(1.5707964f + 1.25f * mLookTime);
    d.y += 0.05f * std::sin(2.0f * mLookTime);
    const CVector headPoint = mHeadTarget + d;
    CAnimationVarContext& headVars = mInstance->mChannels[mInstance->mHeadLookChannel].mVars;
    headVars.set(mInstance->mLookAtVars[0], headPoint.x);
    headVars.set(mInstance->mLookAtVars[1], headPoint.y);
    headVars.set(mInstance->mLookAtVars[2], headPoint.z);

    if (!(mSetupFlags & kEyesSetUp)) {
        return;
    }
    CVector e = lookOffset(mEyeTarget, head);
    // A dart lasts between one and two seconds; a kind without a case below leaves the eyes on the
    // target.
    if (mDartTimer <= 0.0f) {
        mDartKind = iRand(0, 4);
        mDartTimer = 1.0f + fRand(0.0f, 1.0f);
    }
    switch (mDartKind) {
    case 0:
        e.y += 0.79999995f;
        break;
    case 1:
        // One unit aside turns the eyes about 5.7 degrees when the target is right at the head,
        // and about 2.9 degrees when it is ten units away, since the look point then lies twenty
        // units off.
        e.x += 1.0f;
        break;
    case 2:
        e.y -= 2.0f;
        break;
    case 3:
        e.x -= 1.0f;
        break;
    default:
        break;
    }
    const CVector eyePoint = mEyeTarget + e;
    CAnimationVarContext& eyeVars = mInstance->mChannels[mInstance->mEyeLookChannel].mVars;
    eyeVars.set(mInstance->mEyeLookAtVars[0], eyePoint.x);
    eyeVars.set(mInstance->mEyeLookAtVars[1], eyePoint.y);
    eyeVars.set(mInstance->mEyeLookAtVars[2], eyePoint.z);
}

void CLookatController::pushAnimationState(int state, float tweenTime, float weight) {
    blink(state == 0);
    if (!mInstance || mInstance->mHeadLookChannel < 0) {
        return;
    }
    auto push = [&](int channel, float rate, float w) {
        // This must come before mTweenWeight is set to 1: the default flag takes a snapshot only
        // if a cross-fade is already running, and the weight set first would make that true for
        // any call. It may also change mWeight, which is copied below.
        mInstance->generatePrevTweenPose(channel, ePrevTweenPoseFlag_Default);
        CBlendChannel& ch = mInstance->mChannels[channel];
        ch.mTweenWeight = 1.0f;
        ch.mPrevAnimation = ch.mAnimation;
        ch.mPrevFrame = ch.mFrame;
        ch.mPrevVars = ch.mVars;
        ch.mPrevWeight = ch.mWeight;
        ch.mPrevFlags = ch.mFlags;
        ch.mAnimation = state;
        ch.mTweenRate = rate;
        ch.mFlags = kAnimFlagEaseTween;
        ch.mWeight = w;
    };
    // tweenTime must be above zero, as the rate is its inverse. With 0.5 s the head gets a rate of
    // 2 and the eyes 20, so the eyes are there after 0.05 s.
    push(mInstance->mHeadLookChannel, 1.0f / tweenTime, weight);
    if (mSetupFlags & kEyesSetUp) {
        // The eyes turn ten times faster than the head.
        push(mInstance->mEyeLookChannel, (1.0f / tweenTime) / 0.1f, 1.0f);
    }
}

void CLookatController::activateNewLookat(CVector, float tweenTime, float weight) {
    pushAnimationState(1, tweenTime, weight);
    // A timer at 0 makes the next applyToModelInstance draw a new dart at once, and the sway
    // starts again from its beginning.
    mDartTimer = 0.0f;
    mLookTime = 0.0f;
    mDartKind = 0;
}

// Only the state changes. The targets stay, and process goes on writing look points while the
// channels fade.
void CLookatController::deactivateLookat(float tweenTime) {
    pushAnimationState(0, tweenTime, 1.0f);
}

void CLookatController::updateLookat(CVector target) {
    if (mInstance) {
        mEyeTarget = target;
        mHeadTarget = target;
    }
}

void CLookatController::blink(bool first) {
    if (!mInstance || !(mSetupFlags & kEyesSetUp)) {
        return;
    }
    const CSkeleton* skeleton = mInstance->getSkeletonPtr();
    const int animation = skeleton->findAnimationByName(first ? "blink" : "blink2");
    if (animation < 0) {
        return;
    }
    int channel = -1;
    // init does not keep this channel's number, so it is looked up by name, ignoring case.
    for (int i = 0; i < mInstance->mChannelCount; ++i) {
        if (__kav_stricmp(mInstance->mChannels[i].mName, "EyeAnimation") == 0) {
            channel = i;
            break;
        }
    }
    if (channel < 0) {
        return;
    }
    mInstance->setAnimation(animation, 0.0f, 0.0f, channel);
    const float u1 = fRand(0.0f, 1.0f);
    const float u2 = fRand(0.0f, 1.0f);
    // The wait is one to five intervals: 1 to 5 s at an interval of 1, and 2 to 10 s at 2.
    // Afterwards the interval grows by 0.2 to 0.5, up to 2, so blinks in quick succession spread
    // out. If the animation or channel is not found, neither value changes.
    mBlinkTimer = mBlinkInterval * (1.0f + 4.0f * u1);
    mBlinkInterval = std::min(std::max(mBlinkInterval + 0.2f + 0.3f * u2, 1.0f), 2.0f);
}
