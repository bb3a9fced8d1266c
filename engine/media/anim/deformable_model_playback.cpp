// Animation playback on an instance's blend channels: starting an animation with a cross-fade
// from what the channel showed, the tween snapshot, the per-frame step with events, end rules
// and root motion, and the range queries.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/scratch_pose.h"
#include "engine/media/anim/skeletal_animation.h"

#include <algorithm>
#include <cmath>

namespace {

// Plays animations on the blend channels and moves them forward in time. The public setAnimation
// drops the channel's pending list and hands over to _setAnimation, which turns what the channel
// showed into the fading-out side and loads the new animation. advance then takes the active
// channels in mChannelOrder, cuts the time step at events and at the animation's end, and there
// continues with a pending entry, a loop, the next animation or a stop. mTweenWeight carries the
// cross-fade from 1 down to 0, and root motion piles up in mRootMotion and mRootRotation. The
// range queries only read a channel's animation and frame.
ProfileTag theAdvanceTag("CDeformableModelInstance_advance");

// A sub-step ends at an event or at the animation's end, so one advance may need several. An event
// on the current frame, or a chain of animations already at their end, uses up no time at all; the
// cap ends such a run, and the channel's time still left is dropped.
constexpr int kMaxSubSteps = 10;
// Rests this small come from float subtraction and count as used up. A dt of zero therefore makes
// no sub-step, and an event waiting on the current frame does not fire.
constexpr float kMinStepTime = 0.00001f;

// Used for numbers already stored in a channel or passed to a query, where a bad one goes to GTFO.
// Numbers that ask for a new animation go through hasAnimation, which only logs.
const CSkeletalAnimation& animationOf(const CSkeleton* skeleton, int animation, const char* what) {
    if (animation < 0 || animation >= skeleton->mNumAnimations) {
        GTFO("CDeformableModelInstance::%s - animation %d out of range 0..%d", what, animation,
             skeleton->mNumAnimations - 1);
    }
    return skeleton->mAnimations[animation];
}

// The first event at or after the frame, so that an event exactly there fires on the next step.
int firstEventFrom(const CSkeletalAnimation& anim, float frame) {
    // The scan relies on the events being sorted by frame. With events at 5, 10 and 20, frame 10
    // gives index 1, and frame 21 gives 3, which equals mNumEvents and means to advance that no
    // event is left.
    int i = 0;
    while (i < anim.mNumEvents && float(anim.mEvents[i].mFrame) < frame) {
        ++i;
    }
    return i;
}

// Whether the skeleton has the animation; otherwise says so. Callers name animations by number
// (1 for a model's first real one), and a model of fewer animations is content, not a fault to
// stop for.
bool hasAnimation(const CSkeleton* skeleton, int animation, const char* what, const char* modelName) {
    if (animation >= 0 && animation < skeleton->mNumAnimations) {
        return true;
    }
    debugPrintf("**ERROR** CDeformableModelInstance::%s - model %s has no animation %d (it has 0..%d)\n", what,
                modelName, animation, skeleton->mNumAnimations - 1);
    return false;
}

} // namespace

// The limit is the size of the slot array, not mChannelCount, so a slot that no channel was added
// to passes as well.
CBlendChannel& CDeformableModelInstance::channelAt(int channel, const char* what) {
    if (channel < 0 || channel >= kMaxBlendChannels) {
        GTFO("CDeformableModelInstance::%s - channel %d out of range 0..%d", what, channel, kMaxBlendChannels - 1);
    }
    return mChannels[channel];
}

// Gives null, after a log line, for a number the skeleton lacks. The pointer leads into the
// skeleton's own array, so the caller must not free it.
CSkeletalAnimation* CDeformableModelInstance::getAnimationPtr(int animation) const {
    const CSkeleton* skeleton = getSkeletonPtr();
    if (!hasAnimation(skeleton, animation, "getAnimationPtr", mModelName)) {
        return nullptr;
    }
    return &skeleton->mAnimations[animation];
}

CSkeletalAnimation* CDeformableModelInstance::getCurrentAnimationPtr(int channel) const {
    if (channel < 0 || channel >= kMaxBlendChannels) {
        GTFO("CDeformableModelInstance::getCurrentAnimationPtr - channel %d out of range 0..%d", channel,
             kMaxBlendChannels - 1);
    }
    return getAnimationPtr(mChannels[channel].mAnimation);
}

const char* CDeformableModelInstance::getCurrentAnimationName(int channel) const {
    return getCurrentAnimationPtr(channel)->mName;
}

// A negative tweenTime takes the animation's own cross-fade time and 0 cuts straight over. The
// mirror mode, reference animation, weight and flags to clear stay at what a fresh CAnimInfo
// holds.
void CDeformableModelInstance::setAnimation(int animation, float frame, float tweenTime, int channel) {
    CAnimInfo info;
    info.mAnimation = animation;
    info.mFrame = frame;
    info.mTweenTime = tweenTime;
    info.mChannel = channel;
    setAnimation(info);
}

void CDeformableModelInstance::setAnimation(const CAnimInfo& info) {
    // A request from outside replaces whatever was queued, even if the animation then turns out
    // not to exist. _setAnimation leaves the queue alone, because advance calls it for one pending
    // entry while the others must wait their turn.
    channelAt(info.mChannel, "setAnimation").mPendingCount = 0;
    _setAnimation(info);
}

void CDeformableModelInstance::_setAnimation(const CAnimInfo& info) {
    const CSkeleton* skeleton = getSkeletonPtr();
    CBlendChannel& ch = channelAt(info.mChannel, "_setAnimation");
    // The channel plays on as it was.
    if (!hasAnimation(skeleton, info.mAnimation, "_setAnimation", mModelName)) {
        return;
    }
    const CSkeletalAnimation& anim = skeleton->mAnimations[info.mAnimation];
    float frame = info.mFrame;
    // With 30 frames the last valid frame is 29, so 29.5 is logged and the animation starts at 0
    // rather than at the nearest end.
    if (frame > float(anim.mNumFrames - 1)) {
        debugPrintf("Bad frame number %f, set for animation %s in model %s\n", double(frame), (const char*)anim.mName,
                    mModelName);
        if (ch.mAnimation > 0 && ch.mAnimation < skeleton->mNumAnimations) {
            debugPrintf("Current Animation '%s'\n", (const char*)skeleton->mAnimations[ch.mAnimation].mName);
        }
        frame = 0.0f;
    }
    const float tweenTime = info.mTweenTime < 0.0f ? anim.mTweenTime : info.mTweenTime;
    if (tweenTime > 0.0f) {
        // This has to come before the copies below. It poses the channel as it still stands, and
        // when it stores a snapshot it also writes ch.mWeight, which then becomes mPrevWeight.
        generatePrevTweenPose(info.mChannel, info.mPrevTweenPose);
        ch.mPrevAnimation = ch.mAnimation;
        ch.mPrevFrame = ch.mFrame;
        ch.mPrevMirror = ch.mMirror;
        ch.mPrevVars = ch.mVars;
        ch.mPrevRefAnimation = ch.mRefAnimation;
        ch.mPrevRefFrame = ch.mRefFrame;
        ch.mPrevWeight = ch.mWeight;
        ch.mPrevFlags = ch.mFlags;
        ch.mTweenWeight = 1.0f;
        // The weight runs from 1 to 0 in tweenTime seconds: 0.25 s gives a rate of 4, so a step of
        // 0.1 s takes off 0.4 and leaves 0.6.
        ch.mTweenRate = 1.0f / tweenTime;
    } else {
        ch.clearTween();
    }
    ch.mAnimation = info.mAnimation;
    ch.mRefAnimation = info.mRefAnimation;
    ch.mRefFrame = info.mRefFrame;
    ch.mWeight = info.mWeight;
    ch.mFrame = frame;
    ch.mFlags = uint32_t(anim.mFlags) & ~info.mClearFlags;
    // Read after the branch above: in a cross-fade mPrevMirror has just taken the mirroring the
    // channel showed, so mode 1 flips that and the default keeps it.
    const bool previous = ch.mPrevMirror;
    switch (info.mMirrorMode) {
    case 1:
        ch.mMirror = !previous;
        break;
    case 2:
        ch.mMirror = true;
        break;
    case 3:
        ch.mMirror = false;
        break;
    default:
        ch.mMirror = previous;
        break;
    }
    // Searches from the corrected frame, not from info.mFrame, so that a rejected start frame also
    // gets the events from 0 on.
    ch.mEventCursor = firstEventFrom(anim, frame);
}

// Freezes the pose the channel shows now, so that a cross-fade started in the middle of another
// begins from the mixture on screen. The default flag does this only while a cross-fade is
// running; otherwise the previous animation and frame are enough to rebuild the old side.
void CDeformableModelInstance::generatePrevTweenPose(int channel, EPrevTweenPoseFlag flag) {
    CBlendChannel& ch = channelAt(channel, "generatePrevTweenPose");
    if (flag == ePrevTweenPoseFlag_None || (flag == ePrevTweenPoseFlag_Default && !(ch.mTweenWeight > 0.0f))) {
        return;
    }
    // A full heap matters only to a channel without a snapshot, since one that has it writes over
    // its own. The cross-fade then starts without a new snapshot, and only a forced request is
    // logged.
    if (!ch.mTweenPose && gTweenPoseHeap->isFull()) {
        if (flag == ePrevTweenPoseFlag_Force) {
            debugPrintf("ePrevTweenPoseFlag_Force request denied for '%s': gTweenPoseHeap is full\n", mModelName);
        }
        return;
    }
    CScratchPose scratch(mBoneCount);
    // The pose is built in scratch memory first, so a heap entry is taken only when the channel
    // has a weight above zero and there is something to keep.
    const float w = mPoser->getModelChannelPose(*this, scratch.get(), channel);
    if (w > 0.0f) {
        if (!ch.mTweenPose) {
            ch.mTweenPose = gTweenPoseHeap->add();
        }
        copyPose(ch.mTweenPose->bones, scratch.get(), &ch.mBoneSet);
        ch.mWeight = w;
    }
}

void CDeformableModelInstance::gatherRootMotion(int channel, const CSkeletalAnimation& anim, float from, float to,
                                                bool mirror, const CAnimationVarContext& vars, float weight) {
    // Only the whole-body channel moves the actor; the others move only their bones.
    if (channel != 0) {
        return;
    }
    CVector move(0.0f, 0.0f, 0.0f);
    CQuat turn = quatIdentity;
    const uint8_t valid = anim.sumCanceledMovement(from, to, &move, &turn, mirror, vars, mSkeleton);
    // Bit 1 says that move was filled in, bit 2 that turn was. Both go on top of what is already
    // gathered, so the spans of several sub-steps add up.
    if (valid & 1) {
        mRootMotion += move * weight;
    }
    if (valid & 2) {
        mRootRotation = mRootRotation * turn;
    }
}

void CDeformableModelInstance::advance(float dt) {
    ProfileScope scope(theAdvanceTag);
    if (mChannelCount == 0) {
        return;
    }
    const CSkeleton* skeleton = getSkeletonPtr();
    for (int i = 0; i < mChannelCount; ++i) {
        const int c = mChannelOrder[i];
        CBlendChannel& ch = mChannels[c];
        if (!ch.isActive()) {
            continue;
        }
        float remaining = dt;
        for (int sub = 0; sub < kMaxSubSteps && remaining > kMinStepTime; ++sub) {
            if (ch.mType == eChannelType_HeadLook || ch.mType == eChannelType_EyeLook) {
                // Look-at channels have no frames: only their cross-fade runs down.
                if (ch.mTweenWeight > 0.0f) {
                    ch.mTweenWeight -= dt * ch.mTweenRate;
                    if (ch.mTweenWeight < 0.0f) {
                        ch.clearTween();
                    }
                }
                remaining = 0.0f;
                continue;
            }
            const CSkeletalAnimation& anim = animationOf(skeleton, ch.mAnimation, "advance");
            const float fps = anim.getFPS(ch.mVars, skeleton);
            if (!(fps > 0.0f)) {
                // No frame rate, no time: the frame cannot move (and must not divide by zero).
                remaining = 0.0f;
                continue;
            }
            float step = remaining * fps;
            float last = float(anim.mNumFrames - 1);
            // Without the hold flag the end is pulled forward by the next cross-fade's length, so
            // that this animation still has frames to play under it. With 31 frames, 30 fps and
            // 0.2 s the end is 30 - 6 = 24. The clamp below covers a cross-fade longer than the
            // animation.
            if (!(ch.mFlags & kAnimFlagHold)) {
                last -= anim.mNextTweenTime * fps;
            }
            last = std::max(last, 0.0f);
            const float toEnd = std::max(last - ch.mFrame, 0.0f);
            // With a successor the step stops at the end and the rest of the time goes to what
            // follows. With -1 it keeps its full length, so a cross-fade goes on running down
            // while the frame stands at the end.
            if (anim.mNextAnimation != -1 && toEnd < step) {
                step = toEnd;
            }
            const float fullStep = step;
            const SAnimationEvent* event = nullptr;
            if (ch.mEventCursor >= 0 && ch.mEventCursor < anim.mNumEvents) {
                const SAnimationEvent& next = anim.mEvents[ch.mEventCursor];
                const float d = float(next.mFrame) - ch.mFrame;
                // An event exactly at the end of the step still counts, and one on the current
                // frame gives a step of 0: it fires without using time.
                if (d <= step) {
                    step = d;
                    event = &next;
                }
            }
            const float stepTime = step / fps;
            const float fullStepTime = fullStep / fps;
            // Taken before the weight drops or clearTween runs, so both sides of this sub-step's
            // root motion use the same share. At 0.25 the old animation moves with a quarter of
            // its weight and the new one with three quarters.
            const float e = ch.easedTweenWeight();
            const bool tweening = ch.mTweenWeight > 0.0f;
            if (tweening) {
                ch.mTweenWeight -= fullStepTime * ch.mTweenRate;
                if (ch.mTweenWeight <= 0.0f) {
                    ch.clearTween();
                } else if (ch.mPrevAnimation >= 0) {
                    // The previous animation plays on under the cross-fade; it never chains.
                    const CSkeletalAnimation& prev = animationOf(skeleton, ch.mPrevAnimation, "advance");
                    const float next = ch.mPrevFrame + fullStepTime * prev.getFPS(ch.mPrevVars, skeleton);
                    const float plast = float(prev.mNumFrames - 1);
                    const float weight = ch.mPrevWeight * e;
                    if (next >= plast) {
                        if (ch.mPrevFrame < plast) {
                            gatherRootMotion(c, prev, ch.mPrevFrame, plast, ch.mPrevMirror, ch.mPrevVars, weight);
                        }
                        if (prev.mNextAnimation == -2) {
                            // A looping animation wraps: with its last frame at 20, a next frame
                            // of 23 becomes 3, and the motion from 0 to 3 joins the piece up to 20
                            // gathered above. The test on plast keeps a one-frame animation from
                            // dividing by zero.
                            ch.mPrevFrame = plast > 0.0f ? next - plast * std::floor(next / plast) : 0.0f;
                            gatherRootMotion(c, prev, 0.0f, ch.mPrevFrame, ch.mPrevMirror, ch.mPrevVars, weight);
                        } else {
                            ch.mPrevFrame = plast;
                        }
                    } else {
                        gatherRootMotion(c, prev, ch.mPrevFrame, next, ch.mPrevMirror, ch.mPrevVars, weight);
                        ch.mPrevFrame = next;
                    }
                }
            }
            // A held animation stays on its start frame until the cross-fade is over. tweening was
            // read before the weight dropped, so the step that finishes the cross-fade still holds
            // the frame.
            if (tweening && (ch.mFlags & kAnimFlagHold)) {
                remaining = 0.0f;
                continue;
            }
            const float weight = ch.mWeight * (1.0f - e);
            if (event) {
                // Only the time up to the event is spent. At 30 fps, frame 9 and dt 0.1, an event
                // at 10 uses 0.033 s and the remaining 0.067 s go to the next sub-step.
                remaining = stepTime < remaining ? remaining - stepTime : 0.0f;
                gatherRootMotion(c, anim, ch.mFrame, float(event->mFrame), ch.mMirror, ch.mVars, weight);
                ch.mFrame = float(event->mFrame);
                ++ch.mEventCursor;
                // Frame and cursor are already up to date here, so if the handler starts another
                // animation on this channel, its values are not overwritten and the next sub-step
                // works with them.
                mPoser->animationEventHandler(event);
                continue;
            }
            if (toEnd > step) {
                gatherRootMotion(c, anim, ch.mFrame, ch.mFrame + step, ch.mMirror, ch.mVars, weight);
                ch.mFrame += step;
                remaining = 0.0f;
                continue;
            }
            gatherRootMotion(c, anim, ch.mFrame, last, ch.mMirror, ch.mVars, weight);
            ch.mFrame = last;
            remaining -= stepTime;
            if (ch.mPendingCount > 0) {
                --ch.mPendingCount;
                // The queue is taken from its back: with a count of 2, entry 1 plays first and
                // then entry 0. A pending entry goes before the animation's own successor.
                const CAnimInfo pending = ch.mPending[ch.mPendingCount];
                _setAnimation(pending);
            } else if (anim.mNextAnimation == -1) {
                remaining = 0.0f;
            } else if (anim.mNextAnimation == -2) {
                // A loop restarts without a cross-fade, and rewinding the cursor lets events at
                // frame 0 fire again with the time still left.
                ch.mFrame = 0.0f;
                ch.mEventCursor = firstEventFrom(anim, 0.0f);
            } else {
                CAnimInfo info;
                info.mAnimation = anim.mNextAnimation;
                info.mChannel = c;
                info.mFrame = anim.mNextFrame;
                info.mTweenTime = anim.mNextTweenTime;
                info.mMirrorMode = anim.mNextMirrorMode;
                // The poser gets the request before it is carried out. The channel is read back
                // from info afterwards and range-checked by channelAt.
                mPoser->onAnimationChange(info);
                channelAt(info.mChannel, "advance").mPendingCount = 0;
                _setAnimation(info);
            }
        }
    }
}

bool CDeformableModelInstance::isInRange(int animation, float frame, int range) const {
    const CSkeletalAnimation& anim = animationOf(getSkeletonPtr(), animation, "isInRange");
    for (int i = 0; i < anim.mNumAnimRanges; ++i) {
        const SAnimationRange& r = anim.mAnimRanges[i];
        // Both ends belong to the range: 10 to 12 holds frames 10.0 and 12.0 but not 12.5. Several
        // entries may carry the same range number, and one match is enough.
        if (r.mRange == range && r.mStart <= frame && r.mEnd >= frame) {
            return true;
        }
    }
    return false;
}

bool CDeformableModelInstance::isInRange(int range, int channel) const {
    if (channel == -1) {
        // Every slot, also those beyond the channel count (idle at animation 0, frame 0).
        for (int c = kMaxBlendChannels - 1; c >= 0; --c) {
            if (isInRange(mChannels[c].mAnimation, mChannels[c].mFrame, range)) {
                return true;
            }
        }
        return false;
    }
    if (channel < 0 || channel >= kMaxBlendChannels) {
        GTFO("CDeformableModelInstance::isInRange - channel %d out of range 0..%d", channel, kMaxBlendChannels - 1);
    }
    return isInRange(mChannels[channel].mAnimation, mChannels[channel].mFrame, range);
}

// A name the skeleton does not know answers false, just as if the frame were outside the range.
bool CDeformableModelInstance::isInRange(const char* rangeName, int channel) const {
    const int range = getSkeletonPtr()->findRangeByName(rangeName);
    if (range < 0) {
        return false;
    }
    return isInRange(range, channel);
}

// Counts the object and, per bone, one pose entry and one transform. Snapshots in gTweenPoseHeap
// and the skeleton itself are left out.
int CDeformableModelInstance::getMemoryUsage() const {
    return int(sizeof(*this)) + mBoneCount * int(sizeof(SPoseBone) + sizeof(CXForm));
}
