// Skeletal animations: one playable animation of a skeleton (its key-frame file, playback
// defaults, events and frame ranges) or a blend node combining other animations of the same
// skeleton by animation variables. Also the pose arithmetic blending and playback share.
#pragma once

#include "engine/files/text/user_data.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/sound/sound_classes.h"

#include <cstdint>

class CSetReader;
class CSkeletalAnimationFile;

enum : int32_t {
    kAnimFlagMirrored = 0x1,
    kAnimFlagReversed = 0x2,
    kAnimFlagBindLate = 0x4, // bind only to a file already cached
    kAnimFlagEaseTween = 0x10,
    kAnimFlagHold = 0x20, // plays to the last frame and stands still while tweening
};

struct SAnimationSoundEventData {
    char mCueName[64];
    float mProbability;
    int32_t mBone; // -1: none
    char mTagName[24];
    int32_t mParam;
    HSound mSound; // bound from mCueName when the skeleton is cached
};
constexpr int kSoundEventRecordSize = 100;

struct SAnimationEffectData {
    char mEffectName[32];
    float mProbability;
    int32_t mBone;
    char mTagName[28];
};
constexpr int kEffectRecordSize = 68;

enum : int16_t { kAnimEventSignal = 0, kAnimEventSound = 1, kAnimEventEffect = 2 };

struct SAnimationEvent {
    SAnimationEvent();
    ~SAnimationEvent();
    SAnimationEvent(const SAnimationEvent&) = delete;
    SAnimationEvent& operator=(const SAnimationEvent&) = delete;

    int16_t mFrame;
    int16_t mType;
    CUserDataList mUserData;
    // Sound and effect events point at their data in the animation; others keep their integer.
    union {
        void* mPointer;
        intptr_t mInt;
    } mData;
};

struct SAnimationRange {
    SAnimationRange();
    ~SAnimationRange();
    SAnimationRange(const SAnimationRange&) = delete;
    SAnimationRange& operator=(const SAnimationRange&) = delete;

    int32_t mRange; // index into the skeleton's range names
    float mStart;
    float mEnd;
    CUserDataList mUserData;
};

class CBlendNode {
  public:
    enum : int32_t { eBlendByVariable = 1, eAdditive = 2, eAdditiveOnBase = 3, eScrub = 4 };
    static constexpr int kNumAnims = 5;

    void getPose(const SGetPoseInfo& info, const CSkeleton* skeleton) const;
    bool getTweenComponents(int& a, int& b, float& t, float value) const;
    float getFPS(const CAnimationVarContext& context, const CSkeleton* skeleton) const;
    uint8_t sumCanceledMovement(float from, float to, CVector* move, CQuat* rot, bool mirror,
                                const CAnimationVarContext& context, const CSkeleton* skeleton) const;
    bool getTagToBodyMatrix(const char*, CXForm*, int, float, bool, const CAnimationVarContext&,
                            const CSkeleton*) const {
        return false;
    }
    static uint8_t sumCanceledMovementForAnimations(const CSkeletalAnimation* a, const CSkeletalAnimation* b, float t,
                                                    float from, float to, CVector* move, CQuat* rot, bool mirror,
                                                    const CAnimationVarContext& context, const CSkeleton* skeleton);

    // The two animations and weight the node's variable picks now; false without a variable or
    // two animations.
    bool currentTween(const CAnimationVarContext& context, const CSkeleton* skeleton, int& a, int& b, float& t) const;
    // The animation an additive node adds onto, -1 for other types.
    int baseAnimation() const;
    // The node's variable, or null when it names none the skeleton has.
    const SAnimationVarDef* varDef(const CSkeleton* skeleton) const;

    int32_t mType = 0;
    int32_t mAnims[kNumAnims] = {-1, -1, -1, -1, -1};
    int32_t mVarDef = -1;
};

class CSkeletalAnimation {
  public:
    CSkeletalAnimation();
    ~CSkeletalAnimation();
    CSkeletalAnimation(const CSkeletalAnimation&) = delete;
    CSkeletalAnimation& operator=(const CSkeletalAnimation&) = delete;

    void reset();
    void freeMemory();
    // Reads one animation record of the skeleton file `file`; damage is a fatal stop.
    void loadStreamBinary(CSetReader& in, const CSkeleton* skeleton, const char* file);
    bool cacheAnimationFile(const CSkeleton* skeleton, String& error);
    void setAnimationDataPtr(const CSkeleton* skeleton, CSkeletalAnimationFile* file);
    void getPose(const SGetPoseInfo& info, const CSkeleton* skeleton) const;
    uint8_t sumCanceledMovement(float from, float to, CVector* move, CQuat* rot, bool mirror,
                                const CAnimationVarContext& context, const CSkeleton* skeleton) const;
    // The frame rate: a blend node's mix, else mFps.
    float getFPS(const CAnimationVarContext& context, const CSkeleton* skeleton) const;

    CSkeletalAnimationFile* mFile;
    int32_t mFlags;
    int mNumFrames;
    int mNumBones;
    DynamicString mName;
    DynamicString mFileName;
    float mFps;
    float mTweenTime;
    float mNextTweenTime;
    float mNextFrame;
    int mNextAnimation;
    int mNextMirrorMode;
    CUserDataList mUserData;
    int mNumEvents;
    SAnimationEvent* mEvents;
    int mNumSoundEvents;
    SAnimationSoundEventData* mSoundEvents;
    int mNumEffects;
    SAnimationEffectData* mEffects;
    int mNumInts;
    int32_t* mInts;
    int mNumAnimRanges;
    SAnimationRange* mAnimRanges;
    CBlendNode* mBlendNode;
};

// Moves pose toward other by t over the set (all of pose's bones must be in the set's range).
void tweenPoses(SPoseBone* pose, const SPoseBone* other, float t, const CBoneSet* set);
// The difference from a to b; out may be a.
void computePoseDifference(SPoseBone* out, const SPoseBone* a, const SPoseBone* b, const CBoneSet* set);
// base plus a weighted difference; out may be base.
void applyDifferenceToPose(SPoseBone* out, const SPoseBone* base, const SPoseBone* diff, float weight,
                           const CBoneSet* set);
CVector slerpVector(const CVector& a, const CVector& b, float t);
