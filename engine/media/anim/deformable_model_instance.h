// The per-actor instance of a skinned model, embedded by value in its owner: the model name, the
// current pose and lazily computed bone matrices, nine blend channels layered by a poser, the
// look-at set-up, morph channels, part switches, a private material palette and the posed
// model's bounds.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/anim_var_context.h"
#include "engine/media/anim/skeleton.h"

#include <cstdint>

class CBonePacket;
class CDeformableModel;
class CDeformableModelInstance;
class CDisplayList;
class CDisplayListNode;
class CMaterial;
class CSkeletalAnimation;
class CStrList;
class String;
struct SAnimationEvent;
enum EMipDemand : int;
struct SDeformableModelRenderOptions;
struct SDisplayListCallbackInfo;
struct SRenderContext;
template <class T> class Heap;

constexpr int kDeformableModelNameSize = 80; // 79 characters and the terminator
constexpr int kMaxBlendChannels = 9;
constexpr int kMaxMorphChannels = 5;
constexpr int kMaxMorphTargetsPerChannel = 50;
constexpr int kMaxModelParts = 200;
constexpr int kBlendChannelNameSize = 64;

enum EChannelType : int32_t {
    eChannelType_Pose = 0,
    eChannelType_Difference = 1,
    eChannelType_HeadLook = 2,
    eChannelType_EyeLook = 3,
};

enum EPrevTweenPoseFlag : int32_t {
    ePrevTweenPoseFlag_Default = 0,
    ePrevTweenPoseFlag_Force = 1,
    ePrevTweenPoseFlag_None = 2,
};

// A whole-skeleton pose of the shared tween pool.
struct SBones {
    SPoseBone bones[kMaxBones];
};
// The ten tween snapshots all instances share.
extern Heap<SBones>* gTweenPoseHeap;

class CAnimInfo {
  public:
    int32_t mAnimation = -1;
    float mFrame = 0.0f;
    float mTweenTime = -1.0f; // negative: the animation's own tween time
    float mReserved = -1.0f;
    float mWeight = 1.0f;
    int32_t mChannel = 0;
    uint32_t mClearFlags = 0;
    int32_t mRefAnimation = -1;
    float mRefFrame = 0.0f;
    int32_t mMirrorMode = 0;
    EPrevTweenPoseFlag mPrevTweenPose = ePrevTweenPoseFlag_Default;
};

class CBlendChannel {
  public:
    CBlendChannel();
    ~CBlendChannel();
    CBlendChannel(const CBlendChannel&) = delete;
    CBlendChannel& operator=(const CBlendChannel&) = delete;

    void reset();
    void clearTween(); // the tween fields, the snapshot returned to the pool
    void releaseTweenPose();
    bool isActive() const { return mAnimation > 0 || mTweenWeight > 0.0f; }
    float easedTweenWeight() const;

    char mName[kBlendChannelNameSize];
    float mPriority;
    int32_t mEventCursor;
    int32_t mAnimation;
    float mFrame;
    bool mMirror;
    int32_t mRefAnimation;
    float mRefFrame;
    float mWeight;
    float mPrevWeight;
    float mTweenWeight;
    float mTweenRate;
    float mPrevFrame;
    int32_t mPrevAnimation;
    bool mPrevMirror;
    int32_t mPrevRefAnimation;
    float mPrevRefFrame;
    SBones* mTweenPose;
    EChannelType mType;
    CBoneSet mBoneSet;
    uint32_t mFlags;
    uint32_t mPrevFlags;
    CAnimInfo mPending[1];
    int32_t mPendingCount;
    CAnimationVarContext mVars;
    CAnimationVarContext mPrevVars;
};

class IDeformableModelPoser {
  public:
    virtual ~IDeformableModelPoser() = default;
    virtual void getModelPoseFrame(const CDeformableModelInstance& instance, const SGetPoseInfo& info);
    virtual void applyChannelToModel(CDeformableModelInstance& instance, int channel);
    virtual float getModelChannelPose(const CDeformableModelInstance& instance, SPoseBone* out, int channel);
    virtual void animationEventHandler(const SAnimationEvent*) {}
    virtual void onAnimationChange(CAnimInfo&) {}
};

extern IDeformableModelPoser* const gDefaultDeformableModelPoser;

// The morph weights of one draw: at most 50 weighted targets, folded from the morph channels.
struct SMorph {
    void reset();

    int32_t count;
    int32_t morphIndex[kMaxMorphTargetsPerChannel];
    float weight[kMaxMorphTargetsPerChannel];
};

// What one instance draws in one frame, in one block of the display list's arena: the header,
// the bone matrices, the packet and material pointers, and the morph weights when there are any.
struct SDeformableModelDisplayListData {
    void render(const SDisplayListCallbackInfo* info) const;

    CDeformableModel* model;
    CXForm* matrices;
    int32_t packetCount;
    CBonePacket** packets;
    CMaterial** packetMaterials;
    SMorph* morph;
};

struct SMorphChannel {
    void reset();

    int32_t unused0;
    float unused1;
    float weight;
    int32_t morphIndex[kMaxMorphTargetsPerChannel];
    float morphValue[kMaxMorphTargetsPerChannel];
};

class CDeformableModelInstance {
  public:
    CDeformableModelInstance();
    virtual ~CDeformableModelInstance();
    CDeformableModelInstance(const CDeformableModelInstance&) = delete;
    CDeformableModelInstance& operator=(const CDeformableModelInstance&) = delete;

    // Names the model and drops a bound one. A name longer than 79 characters is refused with a
    // message: a shortened name could name another model.
    void setModelName(const char* name);
    const char* getModelName() const { return mModelName; }
    bool cache(String& error, CStrList& messages, bool flag = true);
    void setModelPtr(CDeformableModel* model);
    CDeformableModel* getModelPtr() const { return mModel; }
    bool isModelLoaded() const { return mModel != nullptr; }
    int getBoneCount() const { return mBoneCount; }
    int getPartCount() const;
    bool getPartStatus(int part) const;
    void setPartStatus(int part, bool on);
    void clearPartStatus();
    void swapMaterial(const char* oldName, const char* newName);
    void resetMaterialPalette();
    void allocMemory();
    void freeMemory();
    void invalidateMatrices(const CBoneSet* set);
    void prepareRender(bool) {}
    void setMipDemand(EMipDemand) {} // textures are not streamed by mip level yet
    CSkeleton* getSkeletonPtr() const;

    // Pose pipeline and look-at.
    void poseToHome(const CBoneSet* set);
    void poseToAnimation();
    void applyHeadLookAt(SPoseBone* pose, const CAnimationVarContext* vars) const;
    void applyEyeLookAt(SPoseBone* pose, const CAnimationVarContext* vars) const;

    // Tweening and bone access.
    void getPoseFrameRaw(const SGetPoseInfo& info) const;
    void tweenPoseToFrame(const SGetPoseInfo& info, float w) const;
    void tweenToPose(const SPoseBone* target, float w, const CBoneSet* set);
    void tweenPoses(SPoseBone* out, const SPoseBone* from, float w, const CBoneSet* set) const;
    void computeFrameDifference(SPoseBone* out, int animA, float frameA, int animB, float frameB, const CBoneSet* set,
                                bool mirrorA, bool mirrorB, const CAnimationVarContext* vars) const;
    void copyPose(SPoseBone* dst, const SPoseBone* src, const CBoneSet* set) const;
    void setPose(const SPoseBone* src, const CBoneSet* set);
    void getPose(SPoseBone* dst) const;
    CVector getBoneOrgInBodySpace(int bone) const;
    CVector getBoneOrgInParentBoneSpace(int bone) const;
    void setBoneOrgInBodySpace(int bone, const CVector& p);
    void setBoneOrientInBodySpace(int bone, const CQuat& q);
    void setBoneOrientInCanonicalBodySpace(int bone, const CMatrix& m);
    void setBoneOrientInParentBoneSpace(int bone, const CQuat& q);

    // Bone matrices and tags.
    const CXForm& getOneMatrix(int bone) const;
    void cacheOneMatrix(int bone, const SSkeletonBone* bones, CXForm* scratch) const;
    bool getTagToBodyMatrix(const char* tag, CXForm* out, float* weight, int channel) const;
    bool getTagToBodyPos(const char* tag, CVector* pos, float* weight, int channel) const;
    bool getTagToBodyMatrixForAnimation(const char* tag, CXForm* out, int animation, float frame, bool mirror) const;
    CQuat calcBoneOrientInBodySpace(int bone) const;
    CQuat getBoneOrientInParentBoneSpace(int bone) const;
    void getBoneCanonicalToBodyMatrix(int bone, CXForm* out) const;
    CXForm getCanonicalToWorldTransform(int bone, const CVector& pos, const CMatrix& orient);
    void poseCanonicalBoneInWorldSpace(int bone, const CVector& worldPos, const CMatrix& worldOrient,
                                       const CVector& actorPos, const CMatrix& actorOrient);
    void makeAllMatricesValid() const;

    // Bounds and approximate queries.
    const CBoundingBox3D& getGoodBoundingBox() const;
    float approxRayTrace(const CVector* start, const CVector* dir) const;
    float approxFindDistanceToPoint(const CVector& point, CVector* nearest) const;

    // Channels and the poser.
    int addChannel(float priority, int rootBone, const char* name, EChannelType type);
    void clearChannels();
    void setPoser(IDeformableModelPoser* poser);
    void processMorphChannels(float) {}
    // Folds the morph channels into out; the level of detail changes nothing.
    void getMorphWeights(int lod, SMorph* out) const;
    bool hasMorphWeights() const;

    // Drawing: through the display list (a snapshot of this frame's pose) or at once.
    CDisplayListNode* addToDisplayList(CDisplayList& list, const SDeformableModelRenderOptions& options);
    CDisplayListNode* addToDisplayListNoTrivialReject(CDisplayList& list, int flags,
                                                      const SDeformableModelRenderOptions& options);
    int getDisplayListFlags() const;
    SDeformableModelDisplayListData* setupDisplayListData(CDisplayList& list,
                                                          const SDeformableModelRenderOptions& options);
    static void displayListCallback(SDisplayListCallbackInfo* info);
    void render(const SRenderContext& context, const SDeformableModelRenderOptions& options);

    // Playback. Animation and channel numbers from callers are range-checked (a fatal stop).
    void setAnimation(int animation, float frame, float tweenTime, int channel);
    void setAnimation(const CAnimInfo& info);
    void _setAnimation(const CAnimInfo& info);
    void generatePrevTweenPose(int channel, EPrevTweenPoseFlag flag);
    void advance(float dt);
    CSkeletalAnimation* getAnimationPtr(int animation) const;
    CSkeletalAnimation* getCurrentAnimationPtr(int channel) const;
    const char* getCurrentAnimationName(int channel) const;
    bool isInRange(int range, int channel) const;
    bool isInRange(const char* rangeName, int channel) const;
    bool isInRange(int animation, float frame, int range) const;
    int getMemoryUsage() const;

    int32_t mUnused0;
    float mUnused1;
    const SAnimationVarDef* mLookAtVars[3];
    const SAnimationVarDef* mEyeLookAtVars[3];
    int32_t mHeadLookChannel;
    int32_t mEyeLookChannel;
    float mEyeMinHeading, mEyeMinHeadingFrame;
    float mEyeMaxHeading, mEyeMaxHeadingFrame;
    float mEyeMinPitch, mEyeMinPitchFrame;
    float mEyeMaxPitch, mEyeMaxPitchFrame;
    SMorphChannel mMorphChannels[kMaxMorphChannels];
    CBoundingBox3D mBoundingBox;
    char mModelName[kDeformableModelNameSize];
    CDeformableModel* mModel;
    int32_t mBoneCount;
    bool mPartStatus[kMaxModelParts];
    mutable CBoundingBox3D mPartBox;
    mutable bool mBoundsDirty;
    int32_t mMaterialCount;
    CMaterial** mMaterialPalette;
    SPoseBone* mPose;
    mutable CXForm* mBoneMatrices;
    mutable int32_t mMatrixState;
    mutable uint8_t mMatrixStale[kMaxBones];
    int32_t mCurrentLod;
    char mUnusedText[64];
    IDeformableModelPoser* mPoser;
    CBlendChannel mChannels[kMaxBlendChannels];
    int8_t mChannelOrder[kMaxBlendChannels];
    int32_t mChannelCount;
    CVector mRootMotion;
    CQuat mRootRotation;
    CAnimationVarContext mAnimVars;
    CSkeleton* mSkeleton;

  private:
    void checkBone(int bone, const char* what) const;
    CBlendChannel& channelAt(int channel, const char* what);
    void gatherRootMotion(int channel, const CSkeletalAnimation& anim, float from, float to, bool mirror,
                          const CAnimationVarContext& vars, float weight);
    void releasePalette();
    void invalidateSubtree(int bone);
    CXForm localMatrix(const SPoseBone* pose, int bone) const;
};

// The bone-to-body transform of one bone for any pose, leaving the instance's cache alone.
CXForm computeMatrixHelper(const CSkeleton* skeleton, const SPoseBone* pose, int bone);
// v limited to a cone of the given half angle around +z, its forward part at least 0.1.
CVector constrainLookVector(float maxAngle, CVector v, CXForm* unused);
