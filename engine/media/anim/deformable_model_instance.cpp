// Skinned-model instances (see deformable_model_instance.h): binding, part switches, the
// palette, lazy bone matrices, channels and the default poser, the pose pipeline with head and
// eye look-at, tweening, bone access, tags and bounds. Their text form in level files is the
// model's name.
#include "engine/media/anim/deformable_model_instance.h"

#include "engine/files/text/value_text.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/scratch_pose.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Radians, about 30 degrees: the half-angle passed to constrainLookVector, which takes its
// tangent. The neck and the head each get their own cone of this size, so together they can reach
// further than one cone.
constexpr float kLookConeAngle = 0.5235988f;

ProfileTag theTweenPosesTag("CDeformableModelInstance_tweenPoses");
ProfileTag theTweenPoseToFrameTag("CDeformableModelInstance_tweenPoseToFrame");
ProfileTag theApplyDifferenceTag("CDeformableModelInstance_applyDifferenceToPose");
ProfileTag thePoseLookatsTag("CDeformableModelInstance_poseLookats");
ProfileTag theBoundingBoxTag("CDeformableModelInstance_getGoodBoundingBox");
ProfileTag theTagMatrixTag("CDeformableModelInstance_getTagToBodyMatrix");
ProfileTag theTagForAnimationTag("CDeformableModelInstance_getTagToBodyMatrixForAnimation");

// Holds the frozen poses that channels fade out from. A channel owns the entry its mTweenPose
// points at and gives it back through releaseTweenPose.
StaticHeap<SBones, 10> myTweenPoseHeap;
IDeformableModelPoser theDefaultDeformableModelPoser;

const char* const kEyelidBones[4] = {"bone_L_eye_lolid", "bone_R_eye_lolid", "bone_L_eye_uplid", "bone_R_eye_uplid"};

// Blend toward another pose by t over a set: nothing near 0, a copy near 1.
void blendToward(const CDeformableModelInstance& instance, SPoseBone* out, const SPoseBone* other, float t,
                 const CBoneSet* set) {
    // The two cut-offs skip quaternion work that would not be visible, and a fraction just short
    // of 1 lands exactly on the other pose.
    if (t <= 0.001f) {
        return;
    }
    if (t > 0.999f) {
        instance.copyPose(out, other, set);
    } else {
        tweenPoses(out, other, t, set);
    }
}

// Body-space orientation of a bone in any pose, from the rotations alone.
CQuat calcOrient(const CSkeleton* skeleton, const SPoseBone* pose, int bone) {
    // Multiplies from the bone up to the root, child on the left: for a chain 0, 2, 5 the result
    // for bone 5 is r5 * r2 * r0. The look-at code needs this version because it works on poses
    // other than mPose.
    CQuat q = pose[bone].mRot;
    for (int p = skeleton->mBones[bone].mParent; p >= 0; p = skeleton->mBones[p].mParent) {
        q = q * pose[p].mRot;
    }
    return q;
}

} // namespace

Heap<SBones>* gTweenPoseHeap = &myTweenPoseHeap;
IDeformableModelPoser* const gDefaultDeformableModelPoser = &theDefaultDeformableModelPoser;

// ---- Channels ---------------------------------------------------------------------------------

CBlendChannel::CBlendChannel() : mTweenPose(nullptr) {
    // mTweenPose must already be null here: reset reaches releaseTweenPose through clearTween,
    // which would hand a garbage pointer to the heap.
    reset();
    mName[0] = 0;
    mPrevWeight = 0.0f;
    mPrevFlags = 0;
    mVars.clear();
    mPrevVars.clear();
}

CBlendChannel::~CBlendChannel() {
    releaseTweenPose();
}

// Nulling the pointer after the removal makes a second call harmless, which matters because reset,
// clearTween and the destructor all come through here.
void CBlendChannel::releaseTweenPose() {
    if (mTweenPose) {
        gTweenPoseHeap->remove(mTweenPose);
        mTweenPose = nullptr;
    }
}

// Drops the outgoing side of a cross-fade. With mTweenWeight at 0 the eased weight is 0 too, so
// the current animation gets its full share at once. mPrevWeight is left alone, as it counts only
// when multiplied by that eased weight.
void CBlendChannel::clearTween() {
    releaseTweenPose();
    mTweenWeight = 0.0f;
    mPrevAnimation = -1;
    mPrevFrame = -1.0f;
    mTweenRate = 0.0f;
    mPrevMirror = false;
    mPrevRefAnimation = -1;
    mPrevRefFrame = 0.0f;
}

// Gives playback state its defaults but leaves the name, the bone set and both variable contexts
// as they were. addChannel fills those in after calling this.
void CBlendChannel::reset() {
    mEventCursor = 0;
    mType = eChannelType_Pose;
    mWeight = 1.0f;
    mAnimation = 0;
    mFrame = 0.0f;
    mMirror = false;
    mRefAnimation = -1;
    mRefFrame = 0.0f;
    mFlags = 0;
    clearTween();
    mPendingCount = 0;
    mPriority = 0.0f;
}

// With flag 0x10 the linear weight goes through sin squared, which starts and ends gently: 0 stays
// 0, 0.25 becomes about 0.146, 0.5 stays 0.5 and 1 stays 1. Without the flag the weight is
// returned unchanged.
float CBlendChannel::easedTweenWeight() const {
    if (mFlags & 0x10) {
        const float s = std::sin(1.5707964f * mTweenWeight);
        return s * s;
    }
    return mTweenWeight;
}

void SMorphChannel::reset() {
    unused0 = 0;
    unused1 = 0.0f;
    weight = 0.0f;
    for (int i = 0; i < kMaxMorphTargetsPerChannel; ++i) {
        morphIndex[i] = -1;
        morphValue[i] = 0.0f;
    }
}

// ---- Construction and binding -----------------------------------------------------------------

CDeformableModelInstance::CDeformableModelInstance()
    : mUnused0(7), mUnused1(1.0f), mLookAtVars(), mEyeLookAtVars(), mHeadLookChannel(-1), mEyeLookChannel(-1),
      mEyeMinHeading(0.0f), mEyeMinHeadingFrame(0.0f), mEyeMaxHeading(0.0f), mEyeMaxHeadingFrame(0.0f),
      mEyeMinPitch(0.0f), mEyeMinPitchFrame(0.0f), mEyeMaxPitch(0.0f), mEyeMaxPitchFrame(0.0f), mModelName(),
      mModel(nullptr), mBoneCount(0), mBoundsDirty(true), mMaterialCount(0), mMaterialPalette(nullptr), mPose(nullptr),
      mBoneMatrices(nullptr), mMatrixState(-1), mMatrixStale(), mCurrentLod(0), mUnusedText(),
      mPoser(gDefaultDeformableModelPoser), mChannelOrder(), mChannelCount(0), mRootMotion(0.0f, 0.0f, 0.0f),
      mRootRotation(quatIdentity), mSkeleton(nullptr) {
    for (SMorphChannel& m : mMorphChannels) {
        m.reset();
    }
    std::fill(mPartStatus, mPartStatus + kMaxModelParts, true);
    mAnimVars.clear();
}

// The instance holds one counted reference on the model and a separate one on the skeleton, both
// taken in setModelPtr, so both are given back here along with the palette's material references.
CDeformableModelInstance::~CDeformableModelInstance() {
    freeMemory();
    if (mModel) {
        mModel->removeRef();
    }
    if (mSkeleton) {
        mSkeleton->removeRef();
    }
}

// Stores the name and drops the old binding, but loads nothing: cache does that later. Until then
// getSkeletonPtr ends in GTFO. A null name counts as an empty one.
void CDeformableModelInstance::setModelName(const char* name) {
    if (!name) {
        name = "";
    }
    const int length = int(std::strlen(name));
    // The terminator needs one byte, so the longest accepted name is one character less than the
    // array. A longer name is refused before anything changes, and the old name and binding stay
    // in force.
    if (length >= kDeformableModelNameSize) {
        debugPrintf("**ERROR** setModelName - name %s is %d characters long. Max is %d\n", name, length,
                    kDeformableModelNameSize - 1);
        return;
    }
    std::memcpy(mModelName, name, size_t(length) + 1);
    if (mModel) {
        mModel->removeRef();
        mModel = nullptr;
    }
    if (mSkeleton) {
        mSkeleton->removeRef();
        mSkeleton = nullptr;
    }
    std::fill(mPartStatus, mPartStatus + kMaxModelParts, true);
    invalidateMatrices(nullptr);
    mBoundsDirty = true;
}

// Loads the model by the stored name, binds it, then caches the materials of the palette. If a
// material fails, the loop stops there and returns false with the model still bound.
bool CDeformableModelInstance::cache(String& error, CStrList& messages, bool) {
    CDeformableModel* model = CDeformableModelCache::load(mModelName, true, error, messages);
    if (!model) {
        return false;
    }
    setModelPtr(model);
    // Gives back the reference that came from load. This has to follow setModelPtr, which takes
    // the instance's own reference, so that the model stays referenced throughout.
    CDeformableModelCache::removeReference(model, true);
    for (int i = 0; i < mMaterialCount; ++i) {
        if (mMaterialPalette[i] && !mMaterialPalette[i]->cache(error, messages)) {
            return false;
        }
    }
    return true;
}

CSkeleton* CDeformableModelInstance::getSkeletonPtr() const {
    if (!mSkeleton) {
        GTFO("CDeformableModelInstance::getSkeletonPtr - Invalid skeleton pointer");
    }
    return mSkeleton;
}

// Empty slots are legal and are skipped. Clearing the pointer and the count together lets this run
// twice in a row, as it does during binding.
void CDeformableModelInstance::releasePalette() {
    for (int i = 0; i < mMaterialCount; ++i) {
        if (mMaterialPalette[i]) {
            CMaterialCache::removeReference(mMaterialPalette[i]);
        }
    }
    delete[] mMaterialPalette;
    mMaterialPalette = nullptr;
    mMaterialCount = 0;
}

// Binds a model and rebuilds everything that depends on it: skeleton reference, channels, buffers,
// pose, bounds and palette. Channels added by the caller are lost and must be added again after
// each bind.
void CDeformableModelInstance::setModelPtr(CDeformableModel* model) {
    // The new reference is taken before the old one is dropped. When the same model is bound
    // again, the other order could take its count to zero and destroy it in between.
    if (model) {
        model->addRef();
    }
    if (mModel) {
        mModel->removeRef();
    }
    mModel = model;
    // A null model unbinds: the skeleton reference, the buffers and the palette all go, and a bone
    // count of 0 makes checkBone reject every index.
    if (!model) {
        if (mSkeleton) {
            mSkeleton->removeRef();
            mSkeleton = nullptr;
        }
        freeMemory();
        mBoneCount = 0;
        return;
    }
    CSkeleton* skeleton = model->getSkeletonPtr();
    // Same order as for the model, because two models, or the same one bound twice, may share this
    // skeleton.
    skeleton->addRef();
    if (mSkeleton) {
        mSkeleton->removeRef();
    }
    mSkeleton = skeleton;
    mAnimVars.clear();
    mChannelCount = 0;
    for (CBlendChannel& c : mChannels) {
        c.reset();
    }
    if (skeleton->mNumBones > kMaxBones) {
        GTFO("CDeformableModelInstance boneCount of %d exceeds MAX_BONES limit of %d", skeleton->mNumBones, kMaxBones);
    }
    // With mChannelCount just set to 0, this channel gets index 0. The code below and
    // clearChannels both rely on index 0 being the full-model channel.
    addChannel(0.0f, -1, "Full Model", eChannelType_Pose);
    mBoneCount = skeleton->mNumBones;
    // Sizes the buffers from mSkeleton, so it has to come after the new skeleton is stored. It
    // leaves their contents unset; poseToAnimation below fills the pose.
    allocMemory();
    mChannels[0].clearTween();
    CBlendChannel& full = mChannels[0];
    full.mEventCursor = 0;
    if (full.mAnimation >= 0 && full.mAnimation < skeleton->mNumAnimations) {
        const CSkeletalAnimation& anim = skeleton->mAnimations[full.mAnimation];
        // Moves the cursor past events that lie before the current frame. The comparison is
        // strict, so an event exactly on the frame is still ahead: with events at 0 and 5, frame 0
        // gives cursor 0 and frame 5 gives cursor 1.
        while (full.mEventCursor < anim.mNumEvents && anim.mEvents[full.mEventCursor].mFrame < full.mFrame) {
            ++full.mEventCursor;
        }
    }
    mMatrixState = -1;
    poseToAnimation();
    if (mBoundsDirty) {
        getGoodBoundingBox();
    }
    mBoundingBox = mPartBox;
    releasePalette();
    resetMaterialPalette();
}

int CDeformableModelInstance::getPartCount() const {
    return mModel ? mModel->mPartCount : 0;
}

// Out-of-range parts read as off. Without a model the part count is unknown, so the array size is
// the sole upper limit.
bool CDeformableModelInstance::getPartStatus(int part) const {
    if (part < 0 || part >= kMaxModelParts || (mModel && part >= mModel->mPartCount)) {
        return false;
    }
    return mPartStatus[part];
}

void CDeformableModelInstance::setPartStatus(int part, bool on) {
    // A negative part is quietly ignored, while an index past the end is fatal.
    if (part < 0) {
        return;
    }
    if (part >= kMaxModelParts || (mModel && part >= mModel->mPartCount)) {
        GTFO("CDeformableModel::setPartStatus - bogus part number %d for model %s", part, mModelName);
    }
    // Bounds depend on which parts are on, and recomputing them needs all bone matrices, so
    // setting a switch to the value it already has costs nothing.
    if (mPartStatus[part] != on) {
        mPartStatus[part] = on;
        mBoundsDirty = true;
    }
}

void CDeformableModelInstance::clearPartStatus() {
    std::fill(mPartStatus, mPartStatus + kMaxModelParts, false);
}

// Replaces the first palette slot whose material has the old name, for this instance alone; the
// model's own material list is untouched. Other slots with the same name keep their material, and
// resetMaterialPalette undoes the swap.
void CDeformableModelInstance::swapMaterial(const char* oldName, const char* newName) {
    int slot = -1;
    for (int i = 0; i < mMaterialCount && slot < 0; ++i) {
        if (mMaterialPalette[i] && __kav_stricmp(mMaterialPalette[i]->name, oldName) == 0) {
            slot = i;
        }
    }
    if (slot < 0) {
        debugPrintf("Material %s not found in model %s\n", oldName, mModelName);
        return;
    }
    char error[256] = {};
    // The new material is loaded before the old one is released, so a failed load leaves the
    // palette as it was. The reference from the load passes to the slot, and releasePalette gives
    // it back.
    CMaterial* material = CMaterialCache::loadByName(newName, 2, error);
    if (!material) {
        debugPrintf("**ERROR**: %s\n", error);
        return;
    }
    CMaterialCache::removeReference(mMaterialPalette[slot]);
    mMaterialPalette[slot] = material;
}

// Copies the model's material pointers and takes one reference for each non-null entry, to match
// what releasePalette gives back. Needs a bound model.
void CDeformableModelInstance::resetMaterialPalette() {
    releasePalette();
    const int count = mModel->mMaterialCount;
    if (count > 0) {
        mMaterialPalette = new CMaterial*[count]();
    }
    for (int i = 0; i < count; ++i) {
        mMaterialPalette[i] = mModel->mMaterials[i];
        if (mMaterialPalette[i]) {
            CMaterialCache::addReference(mMaterialPalette[i]);
        }
    }
    mMaterialCount = count;
}

void CDeformableModelInstance::allocMemory() {
    ourFree(mPose);
    ourFree(mBoneMatrices);
    mPose = nullptr;
    mBoneMatrices = nullptr;
    releasePalette();
    const int n = getSkeletonPtr()->mNumBones;
    if (n > kMaxBones) {
        GTFO("CDeformableModelInstance boneCount of %d exceeds MAX_BONES limit of %d", n, kMaxBones);
    }
    // A skeleton without bones still asks for one element, so the null check below can mean that
    // memory ran out and nothing else.
    const int bones = std::max(n, 1);
    mPose = static_cast<SPoseBone*>(ourMalloc(bones * int(sizeof(SPoseBone))));
    mBoneMatrices = static_cast<CXForm*>(ourMalloc(bones * int(sizeof(CXForm))));
    if (!mPose || !mBoneMatrices) {
        GTFO("Out of memory");
    }
    // Makes a palette of null slots with the right size. setModelPtr swaps it for the filled one
    // at the end of the bind.
    const int count = mModel ? mModel->mMaterialCount : 0;
    if (count > 0) {
        mMaterialPalette = new CMaterial*[count]();
    }
    mMaterialCount = count;
}

void CDeformableModelInstance::freeMemory() {
    ourFree(mPose);
    ourFree(mBoneMatrices);
    mPose = nullptr;
    mBoneMatrices = nullptr;
    releasePalette();
}

// Must follow any write to mPose. mMatrixState is -1 when no matrix is usable, 0 when mMatrixStale
// tells bone by bone, and 1 when all are current.
void CDeformableModelInstance::invalidateMatrices(const CBoneSet* set) {
    if (mMatrixState == -1) {
        return;
    }
    // Partial marking handles one contiguous block; a null set, several blocks or the full
    // skeleton make everything stale, which costs more later but is still correct.
    if (!set || set->mNumBlocks != 1 || set->isAllBones()) {
        mMatrixState = -1;
    } else {
        // A set with the block 4..7 marks bones 4, 5, 6 and 7 and no others. The set should
        // therefore contain the descendants of its bones, since a child left outside would keep a
        // matrix built from the old parent.
        for (int b = set->mBlocks[0].first; b <= set->mBlocks[0].last; ++b) {
            mMatrixStale[b] = 0xFF;
        }
        mMatrixState = 0;
    }
    mBoundsDirty = true;
}

// Goes through getSkeletonPtr, so it also proves that a skeleton is bound. That is why callers use
// mSkeleton directly afterwards.
void CDeformableModelInstance::checkBone(int bone, const char* what) const {
    if (!getSkeletonPtr()->isValidBone(bone) || bone >= mBoneCount) {
        GTFO("CDeformableModelInstance::%s - bone %d out of range 0..%d", what, bone, mBoneCount - 1);
    }
}

// Changing one bone moves everything below it in body space, so the whole branch rooted at the
// bone goes stale, not just the bone.
void CDeformableModelInstance::invalidateSubtree(int bone) {
    CBoneSet set;
    set.reset(getSkeletonPtr(), bone);
    invalidateMatrices(&set);
}

CXForm CDeformableModelInstance::localMatrix(const SPoseBone* pose, int bone) const {
    CXForm local;
    pose[bone].computeBoneToParentMatrix(&local);
    return local;
}

// ---- Matrices ---------------------------------------------------------------------------------

void CDeformableModelInstance::makeAllMatricesValid() const {
    // Only the fully valid state can skip the work. In state 0 all matrices are rebuilt, including
    // those that are still current.
    if (mMatrixState > 0) {
        return;
    }
    getSkeletonPtr()->computeMatricesForPose(mBoneMatrices, mPose);
    mMatrixState = 1;
    // Clears old marks so that a later partial invalidation starts from a clean table and
    // getOneMatrix does not rebuild bones that are fine.
    std::memset(mMatrixStale, 0, size_t(mBoneCount));
}

// Rebuilds one bone, first climbing to the nearest ancestor with a current matrix. For a chain 0,
// 1, 2 with 1 and 2 stale, the call for 2 recurses into 1, which uses the cached matrix of 0.
// Afterwards a current bone again has current ancestors, which is what lets the climb stop early.
void CDeformableModelInstance::cacheOneMatrix(int bone, const SSkeletonBone* bones, CXForm* scratch) const {
    const int parent = bones[bone].mParent;
    mPose[bone].computeBoneToParentMatrix(scratch);
    if (parent < 0) {
        mBoneMatrices[bone] = *scratch;
    } else {
        if (mMatrixStale[parent]) {
            // One scratch matrix serves the whole recursion, and the parent's call overwrites it,
            // so this bone's local matrix is saved on the stack and put back afterwards.
            CXForm local = *scratch;
            cacheOneMatrix(parent, bones, scratch);
            *scratch = local;
        }
        // Local first, parent second: points go from bone to parent and then from parent to body.
        matrixConcatenate(&mBoneMatrices[bone], *scratch, mBoneMatrices[parent]);
    }
    mMatrixStale[bone] = 0;
}

// Computes just the chain this bone needs, which is cheaper than makeAllMatricesValid when few
// bones are read. The returned reference points into the cache, so copy the matrix if it must
// survive pose changes or a new bind.
const CXForm& CDeformableModelInstance::getOneMatrix(int bone) const {
    checkBone(bone, "getOneMatrix");
    if (mMatrixState > 0 || (mMatrixState == 0 && mMatrixStale[bone] == 0)) {
        return mBoneMatrices[bone];
    }
    // A full invalidation sets the state but not the per-bone marks, so they may still claim bones
    // are current. All are marked stale before the state changes to 0, where the marks are
    // believed.
    if (mMatrixState < 0) {
        std::memset(mMatrixStale, 0xFF, size_t(mBoneCount));
        mMatrixState = 0;
    }
    // The push and the pop below must name the same size and stay paired, so no early return may
    // be put between them.
    CXForm* scratch = static_cast<CXForm*>(pushScratchMemoryFunction(int(sizeof(CXForm)), __FILE__, __LINE__));
    cacheOneMatrix(bone, mSkeleton->mBones, scratch);
    popScratchMemoryFunction(int(sizeof(CXForm)), __FILE__, __LINE__);
    return mBoneMatrices[bone];
}

CQuat CDeformableModelInstance::calcBoneOrientInBodySpace(int bone) const {
    checkBone(bone, "calcBoneOrientInBodySpace");
    // Uses rotations from the pose alone, so it neither needs nor fills the matrix cache and is
    // right even while matrices are stale.
    CQuat q = mPose[bone].mRot;
    for (int p = mSkeleton->mBones[bone].mParent; p >= 0; p = mSkeleton->mBones[p].mParent) {
        q = q * mPose[p].mRot;
    }
    return q;
}

CQuat CDeformableModelInstance::getBoneOrientInParentBoneSpace(int bone) const {
    checkBone(bone, "getBoneOrientInParentBoneSpace");
    return mPose[bone].mRot;
}

void CDeformableModelInstance::getBoneCanonicalToBodyMatrix(int bone, CXForm* out) const {
    checkBone(bone, "getBoneCanonicalToBodyMatrix");
    CXForm canonical;
    // The axes matrix goes in front of the bone's matrix, turning canonical axes into bone axes
    // without moving the origin. The setters that take canonical orientations undo this with its
    // inverse.
    canonical.setupLocalToParent(CVector(0.0f, 0.0f, 0.0f), mSkeleton->mBones[bone].mAnimAxes);
    *out = canonical * getOneMatrix(bone);
}

CXForm CDeformableModelInstance::getCanonicalToWorldTransform(int bone, const CVector& pos, const CMatrix& orient) {
    CXForm c2b, b2w;
    getBoneCanonicalToBodyMatrix(bone, &c2b);
    b2w.setupLocalToParent(pos, orient);
    return c2b * b2w;
}

// Places a bone so that its canonical axes match a world position and orientation, given where the
// actor stands. It converts the target to body space, removes the canonical axes, and then stores
// the result relative to the parent.
void CDeformableModelInstance::poseCanonicalBoneInWorldSpace(int bone, const CVector& worldPos,
                                                             const CMatrix& worldOrient, const CVector& actorPos,
                                                             const CMatrix& actorOrient) {
    checkBone(bone, "poseCanonicalBoneInWorldSpace");
    CXForm actorToWorld;
    actorToWorld.setupLocalToParent(actorPos, actorOrient);
    const CVector d = worldPos - actorPos;
    // The actor's axes are the columns of its orientation.
    const CVector p(d.x * actorOrient.m0 + d.y * actorOrient.m3 + d.z * actorOrient.m6,
                    d.x * actorOrient.m1 + d.y * actorOrient.m4 + d.z * actorOrient.m7,
                    d.x * actorOrient.m2 + d.y * actorOrient.m5 + d.z * actorOrient.m8);
    CXForm targetL2P, worldToActor;
    targetL2P.setupLocalToParent(worldPos, worldOrient);
    worldToActor.setupParentToLocal(actorPos, actorOrient);
    // Going from target to world to actor leaves the wanted orientation in body space. Only the
    // direction part is kept, as the position was worked out separately above.
    CMatrix dir;
    (targetL2P * worldToActor).extractDirMatrix_L2P(&dir);
    CXForm k;
    k.setupLocalToParent(CVector(0.0f, 0.0f, 0.0f), dir);
    CXForm canonical;
    canonical.setupLocalToParent(CVector(0.0f, 0.0f, 0.0f), mSkeleton->mBones[bone].mAnimAxes);
    // The canonical body matrix is canonical * bone, so the bone's own rotation is
    // inverse(canonical) * k.
    const CQuat q = xform2quat(inverse(canonical) * k);
    const int parent = mSkeleton->mBones[bone].mParent;
    // Stored positions are relative to the parent, so the body position goes through the inverse
    // of the parent's matrix. A root bone has no parent and keeps the body position as it is.
    mPose[bone].mPos = parent < 0 ? p : p * inverse(getOneMatrix(parent));
    invalidateSubtree(bone);
    if (parent < 0) {
        mPose[bone].mRot = q;
    } else {
        CQuat inv = calcBoneOrientInBodySpace(parent);
        // Negating w alone gives the conjugate with all signs flipped, and a quaternion and its
        // negative are the same rotation. For unit quaternions this is the inverse, so q * inv
        // takes the parent's orientation out of q.
        inv.w = -inv.w;
        mPose[bone].mRot = q * inv;
    }
    invalidateSubtree(bone);
}

// ---- Tags -------------------------------------------------------------------------------------

bool CDeformableModelInstance::getTagToBodyMatrixForAnimation(const char* tag, CXForm* out, int animation, float frame,
                                                              bool mirror) const {
    ProfileScope scope(theTagForAnimationTag);
    const CSkeleton* skeleton = getSkeletonPtr();
    if (animation < 0 || animation >= skeleton->mNumAnimations) {
        debugPrintf("**ERROR** Tried to access tag '%s' through invalid animation index %d\n", tag, animation);
        return false;
    }
    const CSkeletalAnimation& anim = skeleton->mAnimations[animation];
    // A blend node has no single tag track of its own here, so it is asked for the answer and gets
    // the instance's variables to work with.
    if (anim.mBlendNode) {
        return anim.mBlendNode->getTagToBodyMatrix(tag, out, animation, frame, mirror, mAnimVars, skeleton);
    }
    if (!anim.mFile) {
        debugPrintf("**WARNING** Tried to access tag '%s' while playing animation '%s', which was not cached\n", tag,
                    (const char*)anim.mName);
        return false;
    }
    const int index = anim.mFile->findTagByName(tag);
    if (index < 0) {
        return false;
    }
    const CSkeletalAnimationFile::STag& t = anim.mFile->mTags[index];
    // Two mirrors cancel out: a mirrored animation asked for mirrored reads its tag unmirrored,
    // and one flag alone gives a mirrored tag.
    const bool m = mirror != ((anim.mFlags & kAnimFlagMirrored) != 0);
    const bool reversed = (anim.mFlags & kAnimFlagReversed) != 0;
    // A reversed animation reads its track from the far end: with 30 frames, frame 0 reads 29 and
    // frame 10 reads 19.
    auto tagFrame = [&](float f) { return reversed ? float(anim.mNumFrames - 1) - f : f; };
    // A non-zero hash ties the tag to a bone. The track gives the offset from that bone, but the
    // bone's matrix comes from the instance's current pose, not from the animation and frame asked
    // for.
    if (t.mBoneHash != 0) {
        int bone = skeleton->findBoneByNameHash(t.mBoneHash);
        if (bone < 0) {
            debugPrintf("**WARNING** Tried to access tag '%s' in animation '%s' relative to bone that doesn't exist in "
                        "skeleton '%s'\n",
                        tag, (const char*)anim.mName, skeleton->mName);
            return false;
        }
        // Under mirroring the tag moves to the partner bone, for instance from one hand to the
        // other; a bone without a partner keeps the tag.
        if (m && skeleton->mBones[bone].mMirrorBone >= 0) {
            bone = skeleton->mBones[bone].mMirrorBone;
        }
        *out = t.getTagToBoneMatrixForFrame(tagFrame(frame), m) * getOneMatrix(bone);
        return true;
    }
    // Between two whole frames a moving root has to be taken into account, since each key is
    // relative to the root at its own frame. On whole frames, or with a single key in either
    // track, the plain lookup below is enough.
    if (anim.mFile->mRootRotation.mCount > 1 && t.mPosition.mCount > 1 && frame != std::floor(frame)) {
        const float f0 = std::floor(frame), f1 = std::ceil(frame);
        auto rootAt = [&](float to) {
            CVector move;
            CQuat rot;
            anim.sumCanceledMovement(0.0f, to, &move, &rot, false, mAnimVars, skeleton);
            CXForm x = kXFormIdentity;
            x.setRotationFromQuat(rot);
            x.setTrans(move);
            return x;
        };
        // Both keys are carried into one common space by the root movement since frame 0, blended
        // there, and then brought back with the root at the exact frame. For frame 4.25, keys 4
        // and 5 are blended with fraction 0.25.
        const CXForm a = xformTween(t.getTagToBoneMatrixForFrame(tagFrame(f0), m) * rootAt(f0),
                                    t.getTagToBoneMatrixForFrame(tagFrame(f1), m) * rootAt(f1), frame - f0);
        *out = a * inverse(rootAt(frame));
        return true;
    }
    *out = t.getTagToBoneMatrixForFrame(tagFrame(frame), m);
    return true;
}

bool CDeformableModelInstance::getTagToBodyMatrix(const char* tag, CXForm* out, float* weight, int channel) const {
    ProfileScope scope(theTagMatrixTag);
    if (channel < 0 || channel >= kMaxBlendChannels) {
        GTFO("CDeformableModelInstance::getTagToBodyMatrix - channel %d out of range 0..%d", channel,
             kMaxBlendChannels - 1);
    }
    // Tries three sources in turn: the channel's current animation, the one it is fading from, and
    // the model's own tag. The optional weight reports how much of a full answer the result is.
    const CBlendChannel& ch = mChannels[channel];
    const float e = ch.easedTweenWeight();
    // Share of the result covered by animation tags so far. With an eased weight of 0.25 the
    // current animation covers 0.75, and 0 means nothing has been found yet.
    float a = 0.0f;
    if (getTagToBodyMatrixForAnimation(tag, out, ch.mAnimation, ch.mFrame, ch.mMirror)) {
        a = 1.0f - e;
        if (a > 0.999f) {
            if (weight) {
                *weight = 1.0f;
            }
            return true;
        }
    }
    CXForm prev;
    // The outgoing animation is asked only when it has some influence. If both have the tag, they
    // are blended by the eased weight and the answer is complete; if it alone has the tag, it
    // covers just its own share.
    if (e > 0.0f && ch.mPrevAnimation >= 0 &&
        getTagToBodyMatrixForAnimation(tag, &prev, ch.mPrevAnimation, ch.mPrevFrame, ch.mPrevMirror)) {
        if (weight) {
            *weight = 1.0f;
        }
        if (a > 0.0f) {
            *out = xformTween(*out, prev, e);
            return true;
        }
        *out = prev;
        a = e;
    }
    // The model's tag fills whatever share the animations left. Without one, the caller gets the
    // partial weight, and the call fails if that weight is 0.
    const int index = mModel ? mModel->findTagByName(tag) : -1;
    if (index < 0) {
        if (weight) {
            *weight = a;
        }
        return a > 0.0f;
    }
    const SDeformableModelTag& modelTag = mModel->mTags[index];
    // A negative bone means the offset is already in body space; otherwise the tag rides on its
    // bone in the current pose.
    const CXForm m = modelTag.bone < 0 ? modelTag.offset : modelTag.offset * getOneMatrix(modelTag.bone);
    *out = a > 0.0f ? xformTween(m, *out, a) : m;
    if (weight) {
        *weight = 1.0f;
    }
    return true;
}

bool CDeformableModelInstance::getTagToBodyPos(const char* tag, CVector* pos, float* weight, int channel) const {
    CXForm m;
    if (!getTagToBodyMatrix(tag, &m, weight, channel)) {
        return false;
    }
    *pos = m.extractTrans();
    return true;
}

// ---- Bounds -----------------------------------------------------------------------------------

const CBoundingBox3D& CDeformableModelInstance::getGoodBoundingBox() const {
    ProfileScope scope(theBoundingBoxTag);
    // Pose changes and part switches merely set the flag, so several changes in a row cost one
    // recomputation, at the next read.
    if (mBoundsDirty) {
        makeAllMatricesValid();
        mModel->calcBoundingBox(&mPartBox, mBoneMatrices, mPartStatus);
        mBoundsDirty = false;
    }
    return mPartBox;
}

float CDeformableModelInstance::approxRayTrace(const CVector* start, const CVector* dir) const {
    makeAllMatricesValid();
    return mModel->approxRayTrace(start, dir, mBoneMatrices, mPartStatus);
}

float CDeformableModelInstance::approxFindDistanceToPoint(const CVector& point, CVector* nearest) const {
    makeAllMatricesValid();
    return mModel->approxFindDistanceToPoint(point, mBoneMatrices, mPartStatus, nearest);
}

// ---- Pose pipeline ----------------------------------------------------------------------------

void CDeformableModelInstance::poseToHome(const CBoneSet* set) {
    const CSkeleton* skeleton = getSkeletonPtr();
    if (!set) {
        set = &skeleton->mAllBones;
    }
    invalidateMatrices(set);
    ::poseToHome(mPose, set, mModel->mBoneHome);
}

// Builds mPose afresh: home pose first, then each active channel in mChannelOrder, lowest priority
// first, so later channels blend over earlier ones. Edits made through setPose or the bone setters
// are overwritten, so make them after this call.
void CDeformableModelInstance::poseToAnimation() {
    const CSkeleton* skeleton = getSkeletonPtr();
    invalidateMatrices(&skeleton->mAllBones);
    ::poseToHome(mPose, &skeleton->mAllBones, mModel->mBoneHome);
    for (int i = 0; i < mChannelCount; ++i) {
        const int c = mChannelOrder[i];
        if (mChannels[c].isActive()) {
            mPoser->applyChannelToModel(*this, c);
        }
    }
}

// Bone-to-body matrix for a pose that has no matrix cache, such as a scratch pose. It walks to the
// root on each call, so keep the result when it is needed more than once.
CXForm computeMatrixHelper(const CSkeleton* skeleton, const SPoseBone* pose, int bone) {
    CXForm result;
    pose[bone].computeBoneToParentMatrix(&result);
    for (int p = skeleton->mBones[bone].mParent; p >= 0; p = skeleton->mBones[p].mParent) {
        CXForm local;
        pose[p].computeBoneToParentMatrix(&local);
        result = result * local;
    }
    return result;
}

// Limits a look direction to a cone around +z by shortening its sideways part. With 30 degrees,
// (2, 0, 1) has a limit of about 0.577 and becomes (0.577, 0, 1).
CVector constrainLookVector(float maxAngle, CVector v, CXForm*) {
    float d = v.z;
    // A target beside or behind is moved to a small forward distance, so the limit stays positive
    // and the look goes to the cone's edge on the target's side: (3, 0, -5) becomes about (0.058,
    // 0, 0.1).
    if (d < 0.1f) {
        d = 0.1f;
        v.z = 0.1f;
    }
    const CVector along(0.0f, 0.0f, d);
    CVector across = v - along;
    const float limit = std::tan(maxAngle) * d;
    if (across.length() > limit) {
        if (across.length() > 0.0f) {
            across.setLength(limit);
        } else {
            across.zero();
        }
    }
    return across + along;
}

// Turns the neck part of the way to the target and then lets the head make up the rest, writing
// just these two rotations into the given pose. Does nothing without a head, a neck, a bone above
// the neck and all three target variables.
void CDeformableModelInstance::applyHeadLookAt(SPoseBone* pose, const CAnimationVarContext* vars) const {
    ProfileScope scope(thePoseLookatsTag);
    const CSkeleton* skeleton = getSkeletonPtr();
    const int head = skeleton->mHeadBone;
    if (head < 0 || skeleton->mBones[head].mParent < 0) {
        return;
    }
    const int neck = skeleton->mBones[head].mParent;
    const int upper = skeleton->mBones[neck].mParent;
    // The neck turns within the frame of the bone above it: without one there is no frame.
    if (upper < 0 || !mLookAtVars[0] || !mLookAtVars[1] || !mLookAtVars[2]) {
        return;
    }
    const CXForm pu = computeMatrixHelper(skeleton, pose, upper);
    CXForm neckBody = localMatrix(pose, neck) * pu;
    CXForm headBody = localMatrix(pose, head) * neckBody;
    // The target is in body space, since it is compared below with bone origins taken from body
    // matrices.
    const CVector target(vars->getValue(mLookAtVars[0]), vars->getValue(mLookAtVars[1]),
                         vars->getValue(mLookAtVars[2]));
    // Brings the offset to the target into the given frame, limits it to the cone around that
    // frame's z axis, and returns it to body space as a unit vector.
    auto lookDirection = [&](const CXForm& frame, const CVector& origin) {
        CMatrix rot;
        frame.extractDirMatrix_L2P(&rot);
        CVector v = rot.xformI2B(target - origin);
        v = constrainLookVector(kLookConeAngle, v, nullptr);
        v = rot.xformB2I(v);
        v.normalize();
        return v;
    };
    auto zAxis = [](const CXForm& x) {
        CVector z(x.X[8], x.X[9], x.X[10]);
        z.normalize();
        return z;
    };
    {
        const CVector dir = lookDirection(pu, neckBody.extractTrans());
        CQuat r = quatRotVectorIntoVector(zAxis(neckBody), dir);
        float angle;
        CVector axis;
        r.extractAngleAndAxis(&angle, &axis);
        // The neck takes half of the turn: if the target asks for 20 degrees, it turns 10 and
        // leaves the rest to the head.
        r = quatRotAxis(angle * 0.5f, axis);
        const CQuat p = calcOrient(skeleton, pose, upper);
        // r is a turn in body space, but the pose stores rotations relative to the parent. The
        // body orientation is mRot * p, and it should become mRot * p * r, so the parent's p has
        // to be taken off again at the end.
        pose[neck].mRot = pose[neck].mRot * p * r * conjugate(p);
    }
    // Turning the neck has moved the head, so both matrices are rebuilt before the head is aimed.
    // The old ones would make it overshoot.
    neckBody = localMatrix(pose, neck) * pu;
    headBody = localMatrix(pose, head) * neckBody;
    // The head's cone is measured from the neck as it now stands, and the head takes the full
    // remaining turn within it.
    const CVector dir = lookDirection(neckBody, headBody.extractTrans());
    const CQuat r = quatRotVectorIntoVector(zAxis(headBody), dir);
    const CQuat n = calcOrient(skeleton, pose, neck);
    pose[head].mRot = pose[head].mRot * n * r * conjugate(n);
}

// Aims both eyes at the target, and moves the eyelids along with them when the skeleton has an
// animation called eye_moves. The eye matrices are built straight on the head's, so the eye bones
// must be its direct children.
void CDeformableModelInstance::applyEyeLookAt(SPoseBone* pose, const CAnimationVarContext* vars) const {
    ProfileScope scope(thePoseLookatsTag);
    const CSkeleton* skeleton = getSkeletonPtr();
    const int head = skeleton->mHeadBone;
    if (head < 0 || skeleton->mBones[head].mParent < 0) {
        return;
    }
    const int eyes[2] = {skeleton->mEyeBones[0], skeleton->mEyeBones[1]};
    if (eyes[0] < 0 || eyes[1] < 0 || !mEyeLookAtVars[0] || !mEyeLookAtVars[1] || !mEyeLookAtVars[2]) {
        return;
    }
    const CXForm h = computeMatrixHelper(skeleton, pose, head);
    const CVector target(vars->getValue(mEyeLookAtVars[0]), vars->getValue(mEyeLookAtVars[1]),
                         vars->getValue(mEyeLookAtVars[2]));
    const CQuat hInv = conjugate(xform2quat(h));
    CQuat rot[2];
    for (int i = 0; i < 2; ++i) {
        const CXForm eyeBody = localMatrix(pose, eyes[i]) * h;
        // Each eye gets its own direction from its own origin, so they converge on a near target.
        // Multiplying by the inverse of the head's orientation makes the result relative to the
        // head.
        rot[i] = euler2quat_L2P(delta2Orient(target - eyeBody.extractTrans())) * hInv;
    }
    // The angle limits are applied inside this branch, so a skeleton without the animation gets
    // eyes that turn straight to the target.
    const int eyeMoves = skeleton->findAnimationByName("eye_moves");
    if (eyeMoves >= 0) {
        CEulerAngles e[2] = {quat2euler_L2P(rot[0]), quat2euler_L2P(rot[1])};
        // Missing eyelid bones stay out of the set.
        CBoneSet lids;
        lids.mSkeleton = skeleton;
        lids.mNumBlocks = 0;
        for (const char* name : kEyelidBones) {
            const int b = skeleton->findBoneByName(name);
            if (b >= 0) {
                lids.addRange(b, b);
            }
        }
        if (lids.mNumBlocks > 0) {
            CScratchPose lidPose(mBoneCount);
            SGetPoseInfo info;
            info.mAnimation = eyeMoves;
            info.mBoneSet = &lids;
            info.mPose = lidPose.get();
            info.mVarContext = vars;
            // Turns an angle into a blend toward the lid pose at its extreme. With a maximum of
            // 0.4, an angle of 0.2 blends half-way to the pose at maxFrame; with a minimum of
            // -0.4, -0.1 blends a quarter of the way to the one at minFrame.
            auto blend = [&](float value, float maxValue, float maxFrame, float minValue, float minFrame) {
                float w;
                if (value > 0.0f) {
                    info.mFrame = maxFrame;
                    // A limit of zero would divide by zero, so any angle beyond it counts as full
                    // weight instead.
                    w = maxValue != 0.0f ? value / maxValue : 1.0f;
                } else {
                    info.mFrame = minFrame;
                    w = minValue != 0.0f ? value / minValue : (value < 0.0f ? 1.0f : 0.0f);
                }
                w = std::min(std::max(w, 0.0f), 1.0f);
                getPoseFrameRaw(info);
                tweenPoses(pose, lidPose.get(), w, &lids);
            };
            // The first eye's angles drive the lids of both eyes. Pitch is blended first and
            // heading goes on top of that result, so swapping the two calls changes the lids.
            blend(e[0].pitch, mEyeMaxPitch, mEyeMaxPitchFrame, mEyeMinPitch, mEyeMinPitchFrame);
            blend(e[0].heading, mEyeMaxHeading, mEyeMaxHeadingFrame, mEyeMinHeading, mEyeMinHeadingFrame);
        }
        for (int i = 0; i < 2; ++i) {
            e[i].pitch = std::min(std::max(e[i].pitch, mEyeMinPitch), mEyeMaxPitch);
            e[i].heading = std::min(std::max(e[i].heading, mEyeMinHeading), mEyeMaxHeading);
            rot[i] = euler2quat_L2P(e[i]);
        }
    }
    // The eye rotations replace what the pose held, with no blending here; the channel's weight
    // takes care of that later.
    pose[eyes[0]].mRot = rot[0];
    pose[eyes[1]].mRot = rot[1];
}

// ---- Tweening and bone access -----------------------------------------------------------------

void CDeformableModelInstance::getPoseFrameRaw(const SGetPoseInfo& info) const {
    // Called for its check that a skeleton is bound. The request then goes straight to the model,
    // past any custom poser.
    getSkeletonPtr();
    mModel->getPoseFrame(info);
}

// Blends info.mPose toward an animation frame by w, so that pose must already hold valid bones: it
// is both the starting point and the result. Null variables or a null bone set mean the instance's
// own variables and all bones.
void CDeformableModelInstance::tweenPoseToFrame(const SGetPoseInfo& info, float w) const {
    ProfileScope scope(theTweenPoseToFrameTag);
    if (w < 0.001f) {
        return;
    }
    const CSkeleton* skeleton = getSkeletonPtr();
    SGetPoseInfo request = info;
    if (!request.mVarContext) {
        request.mVarContext = &mAnimVars;
    }
    if (!request.mBoneSet) {
        request.mBoneSet = &skeleton->mAllBones;
    }
    // At practically full weight the frame is written straight to the target, which saves the
    // scratch pose and the blend.
    if (w > 0.999f) {
        mPoser->getModelPoseFrame(*this, request);
        return;
    }
    CScratchPose scratch(mBoneCount);
    // The frame goes to scratch because writing it into info.mPose would destroy the pose it is to
    // be blended with.
    request.mPose = scratch.get();
    mPoser->getModelPoseFrame(*this, request);
    ::tweenPoses(info.mPose, scratch.get(), w, request.mBoneSet);
}

void CDeformableModelInstance::tweenToPose(const SPoseBone* target, float w, const CBoneSet* set) {
    if (w <= 0.001f) {
        return;
    }
    tweenPoses(mPose, target, w, set);
    // The const tweenPoses works on any pose and knows nothing of the cache, so whoever passes
    // mPose to it has to invalidate the matrices.
    invalidateMatrices(set);
}

void CDeformableModelInstance::tweenPoses(SPoseBone* out, const SPoseBone* from, float w, const CBoneSet* set) const {
    ProfileScope scope(theTweenPosesTag);
    if (w <= 0.001f) {
        return;
    }
    if (w > 0.999f) {
        copyPose(out, from, set);
        return;
    }
    ::tweenPoses(out, from, w, set ? set : &getSkeletonPtr()->mAllBones);
}

// Samples two animation frames and writes the change from A to B, so A is the reference. The
// Difference channels use it to build what applyDifferenceToPose puts on top of the current pose.
void CDeformableModelInstance::computeFrameDifference(SPoseBone* out, int animA, float frameA, int animB, float frameB,
                                                      const CBoneSet* set, bool mirrorA, bool mirrorB,
                                                      const CAnimationVarContext* vars) const {
    const CSkeleton* skeleton = getSkeletonPtr();
    CScratchPose a(mBoneCount);
    CScratchPose b(mBoneCount);
    SGetPoseInfo request;
    request.mAnimation = animA;
    request.mFrame = frameA;
    request.mMirror = mirrorA;
    request.mBoneSet = set;
    request.mPose = a.get();
    request.mVarContext = vars;
    mModel->getPoseFrame(request);
    // The request is reused with just the animation, frame, mirroring and target changed, so both
    // samples share the same bones and variables and can be compared.
    request.mAnimation = animB;
    request.mFrame = frameB;
    request.mMirror = mirrorB;
    request.mPose = b.get();
    mModel->getPoseFrame(request);
    computePoseDifference(out, a.get(), b.get(), set ? set : &skeleton->mAllBones);
}

void CDeformableModelInstance::copyPose(SPoseBone* dst, const SPoseBone* src, const CBoneSet* set) const {
    if (!set || set->isAllBones()) {
        // Source and destination may be the same buffer, which memmove allows.
        std::memmove(dst, src, size_t(mBoneCount) * sizeof(SPoseBone));
        return;
    }
    forEachBone(*set, [&](int b) { dst[b] = src[b]; });
}

void CDeformableModelInstance::setPose(const SPoseBone* src, const CBoneSet* set) {
    copyPose(mPose, src, set);
    invalidateMatrices(set);
}

// The destination must have room for mBoneCount bones.
void CDeformableModelInstance::getPose(SPoseBone* dst) const {
    std::memcpy(dst, mPose, size_t(mBoneCount) * sizeof(SPoseBone));
}

CVector CDeformableModelInstance::getBoneOrgInBodySpace(int bone) const {
    return getOneMatrix(bone).extractTrans();
}

CVector CDeformableModelInstance::getBoneOrgInParentBoneSpace(int bone) const {
    checkBone(bone, "getBoneOrgInParentBoneSpace");
    return mPose[bone].mPos;
}

// Moves one bone and leaves the local poses below it unchanged, so its children move along. The
// parent lies outside the stale branch, so its matrix stays usable.
void CDeformableModelInstance::setBoneOrgInBodySpace(int bone, const CVector& p) {
    checkBone(bone, "setBoneOrgInBodySpace");
    const int parent = mSkeleton->mBones[bone].mParent;
    mPose[bone].mPos = parent < 0 ? p : p * inverse(getOneMatrix(parent));
    invalidateSubtree(bone);
}

void CDeformableModelInstance::setBoneOrientInBodySpace(int bone, const CQuat& q) {
    checkBone(bone, "setBoneOrientInBodySpace");
    const int parent = mSkeleton->mBones[bone].mParent;
    if (parent >= 0) {
        CQuat inv = calcBoneOrientInBodySpace(parent);
        inv.w = -inv.w;
        mPose[bone].mRot = q * inv;
    } else {
        mPose[bone].mRot = q;
    }
    invalidateSubtree(bone);
}

void CDeformableModelInstance::setBoneOrientInCanonicalBodySpace(int bone, const CMatrix& m) {
    checkBone(bone, "setBoneOrientInCanonicalBodySpace");
    CXForm t, c;
    t.setupLocalToParent(CVector(0.0f, 0.0f, 0.0f), m);
    c.setupLocalToParent(CVector(0.0f, 0.0f, 0.0f), mSkeleton->mBones[bone].mAnimAxes);
    // Takes the canonical axes off, as poseCanonicalBoneInWorldSpace does, and leaves the
    // conversion to the parent's space to setBoneOrientInBodySpace.
    const CXForm r = inverse(c) * t;
    setBoneOrientInBodySpace(bone, euler2quat_L2P(r.extractPBH_L2P()));
}

void CDeformableModelInstance::setBoneOrientInParentBoneSpace(int bone, const CQuat& q) {
    checkBone(bone, "setBoneOrientInParentBoneSpace");
    mPose[bone].mRot = q;
    invalidateSubtree(bone);
}

// ---- Channels and the default poser -----------------------------------------------------------

int CDeformableModelInstance::addChannel(float priority, int rootBone, const char* name, EChannelType type) {
    // Callers must check for -1, which is returned when all channels are taken or a second look
    // channel is refused.
    if (mChannelCount >= kMaxBlendChannels) {
        return -1;
    }
    const char* unique = type == eChannelType_HeadLook  ? "HeadLook"
                         : type == eChannelType_EyeLook ? "EyeLook"
                                                        : nullptr;
    // Only a second look channel under the look name is refused; other names may share a type.
    if (unique && name && __kav_stricmp(name, unique) == 0) {
        for (int i = 0; i < mChannelCount; ++i) {
            if (__kav_stricmp(mChannels[i].mName, unique) == 0) {
                return -1;
            }
        }
    }
    const CSkeleton* skeleton = getSkeletonPtr();
    if (rootBone >= skeleton->mNumBones) {
        GTFO("CDeformableModelInstance::addChannel - bone %d out of range 0..%d", rootBone, skeleton->mNumBones - 1);
    }
    int p = 0;
    // Finds the place in the order table, after channels of equal priority, so among equals the
    // newer one is applied later. With priorities 0 and 5 present, a new 3 gets index 2 and the
    // order becomes 0, 2, 1.
    while (p < mChannelCount && mChannels[mChannelOrder[p]].mPriority <= priority) {
        ++p;
    }
    for (int i = mChannelCount; i > p; --i) {
        mChannelOrder[i] = mChannelOrder[i - 1];
    }
    // Indices follow the order of creation and stay fixed, so callers can keep them; only
    // mChannelOrder is shuffled.
    const int index = mChannelCount;
    mChannelOrder[p] = int8_t(index);
    CBlendChannel& ch = mChannels[index];
    // Has to come before the assignments below, since it sets the type back to Pose and the
    // priority to 0.
    ch.reset();
    ch.mPriority = priority;
    ch.mBoneSet.reset(skeleton, rootBone);
    ch.mVars.clear(&mAnimVars);
    ch.mPrevVars.clear(&mAnimVars);
    std::snprintf(ch.mName, sizeof(ch.mName), "%s", name ? name : "");
    ch.mType = type;
    ++mChannelCount;
    return index;
}

// Stops the extra channels but keeps them, along with their index, name, weight, priority and bone
// set. Channel 0 is left playing. Animation 0 counts as nothing to play in getModelChannelPose, so
// a stopped channel adds nothing.
void CDeformableModelInstance::clearChannels() {
    for (int i = 1; i < mChannelCount; ++i) {
        CBlendChannel& ch = mChannels[i];
        ch.mEventCursor = 0;
        ch.mAnimation = 0;
        ch.mFrame = 0.0f;
        ch.mMirror = false;
        ch.clearTween();
        ch.mPendingCount = 0;
    }
}

void CDeformableModelInstance::setPoser(IDeformableModelPoser* poser) {
    // Null brings back the default, so the pose code can use mPoser without testing it.
    mPoser = poser ? poser : gDefaultDeformableModelPoser;
}

void IDeformableModelPoser::getModelPoseFrame(const CDeformableModelInstance& instance, const SGetPoseInfo& info) {
    instance.getModelPtr()->getPoseFrame(info);
}

// Builds one channel's pose in out and returns the weight to apply it with, without changing the
// instance. When it returns 0, out may be unset and must not be used.
float IDeformableModelPoser::getModelChannelPose(const CDeformableModelInstance& instance, SPoseBone* out,
                                                 int channel) {
    if (channel < 0 || channel >= kMaxBlendChannels) {
        GTFO("IDeformableModelPoser::getModelChannelPose - channel %d out of range 0..%d", channel,
             kMaxBlendChannels - 1);
    }
    const CBlendChannel& ch = instance.mChannels[channel];
    if (!ch.isActive()) {
        return 0.0f;
    }
    // Two separate blends come from e: the content of out moves from current to previous by e,
    // while the returned weight is mWeight * (1 - e) + mPrevWeight * e. With weights 1 and 0.5 and
    // e at 0.25, that is 0.75 + 0.125 = 0.875.
    const float e = ch.easedTweenWeight();
    float w = 0.0f;
    SGetPoseInfo request;
    request.mAnimation = ch.mAnimation;
    request.mFrame = ch.mFrame;
    request.mMirror = ch.mMirror;
    request.mBoneSet = &ch.mBoneSet;
    request.mPose = out;
    request.mExtra = channel;
    request.mVarContext = &ch.mVars;
    const CBoneSet* set = &ch.mBoneSet;
    const bool tweening = ch.mTweenWeight > 0.001f;
    // A frozen pose, when there is one, is used in place of sampling the previous animation.
    const SPoseBone* snapshot = ch.mTweenPose ? ch.mTweenPose->bones : nullptr;
    auto snapshotBlend = [&](float fraction) {
        // A w of 0 here means that out holds no current pose to blend from, so the snapshot is
        // copied whole and the returned weight alone carries the fade.
        if (w > 0.0f) {
            blendToward(instance, out, snapshot, fraction, set);
        } else {
            instance.copyPose(out, snapshot, set);
        }
        w += ch.mPrevWeight * e;
    };
    switch (ch.mType) {
    case eChannelType_Pose:
        if (ch.mAnimation > 0) {
            getModelPoseFrame(instance, request);
            w = ch.mWeight * (1.0f - e);
        }
        if (tweening && snapshot) {
            snapshotBlend(e);
        } else if (tweening && ch.mPrevAnimation > 0) {
            request.mAnimation = ch.mPrevAnimation;
            request.mFrame = ch.mPrevFrame;
            request.mMirror = ch.mPrevMirror;
            request.mVarContext = &ch.mPrevVars;
            if (w > 0.0f) {
                instance.tweenPoseToFrame(request, e);
            } else {
                getModelPoseFrame(instance, request);
            }
            w += ch.mPrevWeight * e;
        }
        break;
    case eChannelType_Difference:
        if (ch.mAnimation > 0) {
            // Without a reference animation the channel is measured against its own animation at
            // mRefFrame, so at that frame the difference is nothing.
            instance.computeFrameDifference(out, ch.mRefAnimation >= 0 ? ch.mRefAnimation : ch.mAnimation, ch.mRefFrame,
                                            ch.mAnimation, ch.mFrame, set, ch.mMirror, ch.mMirror, &ch.mVars);
            w = ch.mWeight * (1.0f - e);
        }
        if (tweening && snapshot) {
            snapshotBlend(e);
        } else if (tweening && ch.mPrevAnimation > 0) {
            const int pref = ch.mPrevRefAnimation >= 0 ? ch.mPrevRefAnimation : ch.mPrevAnimation;
            if (w > 0.0f) {
                // Both differences are needed at once, so the previous one gets its own buffer and
                // the two are blended as differences before either reaches the pose.
                CScratchPose prev(instance.mBoneCount);
                instance.computeFrameDifference(prev.get(), pref, ch.mPrevRefFrame, ch.mPrevAnimation, ch.mPrevFrame,
                                                set, ch.mPrevMirror, ch.mPrevMirror, &ch.mPrevVars);
                blendToward(instance, out, prev.get(), e, set);
            } else {
                instance.computeFrameDifference(out, pref, ch.mPrevRefFrame, ch.mPrevAnimation, ch.mPrevFrame, set,
                                                ch.mPrevMirror, ch.mPrevMirror, &ch.mPrevVars);
            }
            w += ch.mPrevWeight * e;
        }
        break;
    case eChannelType_HeadLook:
    case eChannelType_EyeLook: {
        const bool head = ch.mType == eChannelType_HeadLook;
        // The eye channel fades its previous state by the previous weight as well.
        const float fraction = head ? e : ch.mPrevWeight * e;
        // Look channels start from the pose that earlier channels have left in mPose, so their
        // place in the order matters. All bones are copied, since the look code walks through
        // parents that may lie outside the channel's set.
        instance.copyPose(out, instance.mPose, nullptr);
        const bool prevLook = tweening && !snapshot && ch.mPrevAnimation > 0;
        // A second full pose is needed only when both the current and the previous look are
        // computed; otherwise one bone is reserved as a token size.
        CScratchPose scratch(prevLook && ch.mAnimation > 0 ? instance.mBoneCount : 1);
        if (prevLook && ch.mAnimation > 0) {
            // Must be done before look changes out, so that both looks start from the same
            // untouched pose.
            instance.copyPose(scratch.get(), out, nullptr);
        }
        auto look = [&](SPoseBone* pose, const CAnimationVarContext* vars) {
            if (head) {
                instance.applyHeadLookAt(pose, vars);
            } else {
                instance.applyEyeLookAt(pose, vars);
            }
        };
        if (ch.mAnimation > 0) {
            look(out, &ch.mVars);
            w = ch.mWeight * (1.0f - e);
        }
        if (tweening && snapshot) {
            if (w > 0.0f) {
                blendToward(instance, out, snapshot, fraction, set);
            } else {
                instance.copyPose(out, snapshot, set);
            }
            w += ch.mPrevWeight * e;
        } else if (prevLook) {
            if (w > 0.0f) {
                look(scratch.get(), &ch.mPrevVars);
                blendToward(instance, out, scratch.get(), fraction, set);
            } else {
                look(out, &ch.mPrevVars);
            }
            w += ch.mPrevWeight * e;
        }
        break;
    }
    }
    // Snaps nearly nothing to 0 and nearly full, or anything above, to 1, so the caller can skip
    // the channel or copy it outright.
    if (w < 0.001f) {
        return 0.0f;
    }
    if (w > 0.999f) {
        return 1.0f;
    }
    return w;
}

// Builds the channel in scratch and then merges it into mPose over the channel's bones. The detour
// is needed because look channels read mPose while they are being built.
void IDeformableModelPoser::applyChannelToModel(CDeformableModelInstance& instance, int channel) {
    CScratchPose scratch(instance.mBoneCount);
    const float w = getModelChannelPose(instance, scratch.get(), channel);
    const CBlendChannel& ch = instance.mChannels[channel];
    // A difference is added to the pose below it, whereas the other types replace that pose in
    // proportion to their weight.
    if (ch.mType == eChannelType_Difference) {
        if (std::fabs(w) > 0.001f) {
            ProfileScope scope(theApplyDifferenceTag);
            applyDifferenceToPose(instance.mPose, instance.mPose, scratch.get(), w, &ch.mBoneSet);
            instance.invalidateMatrices(&ch.mBoneSet);
        }
        return;
    }
    if (w > 0.001f) {
        if (w > 0.999f) {
            instance.copyPose(instance.mPose, scratch.get(), &ch.mBoneSet);
        } else {
            ::tweenPoses(instance.mPose, scratch.get(), w, &ch.mBoneSet);
        }
        // Without this, getOneMatrix and the bounds would go on showing the pose from before this
        // channel. It is skipped when the weight was too small to change anything.
        instance.invalidateMatrices(&ch.mBoneSet);
    }
}

// ---- Level-file text --------------------------------------------------------------------------

bool CRWBase::readText_CDFMInstance(CInStream& in, CDeformableModelInstance* out, String& err) {
    // A name the instance cannot hold is refused rather than cut: a shortened name could name
    // another model.
    char name[kDeformableModelNameSize];
    if (!readText_cstring(in, name, sizeof(name), err)) {
        return false;
    }
    // Only the name is set here; the model is loaded and bound when cache is called on the
    // instance.
    out->setModelName(name);
    return true;
}

// Part switches, swapped materials and channels are not written, so an instance read back starts
// with the model's defaults.
bool CRWBase::writeText_CDFMInstance(COutStream& out, const CDeformableModelInstance* value, String& err) {
    return writeText_cstring(out, value->getModelName(), err);
}
