// Skeletons: the shared bone hierarchy of a kind of skinned model, with its named bone ranges,
// animation variable definitions, look-at bones and animations, loaded from ".skb" files. Also
// the small value types all posing code talks through: pose bones, bone sets and pose requests.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"

#include <cstdint>

class CInStream;
class CSkeleton;
class CSkeletalAnimation;
class CAnimationVarContext;
class CStrList;
class String;

constexpr int kMaxBones = 150; // per skeleton and per model instance
constexpr int kMaxBoneRanges = 32;
constexpr int kMaxAnimationVarDefs = 32;
constexpr int kMaxBoneSetBlocks = 8;
constexpr int kSkeletonVersion = 29;
constexpr int kSkeletonBoneRecordSize = 76;
constexpr int kAnimationVarDefRecordSize = 44;
constexpr int kBoneRangeNameSize = 16;

// One bone of a pose: rotation relative to the parent (need not be unit length), scale along
// the bone's own axes, origin in the parent's space. 40 bytes.
struct SPoseBone {
    CQuat mRot;
    CVector mScale;
    CVector mPos;

    void setNeutral();
    void computeBoneToParentMatrix(CXForm* out) const;
};

struct SSkeletonBone {
    char mName[24];
    int32_t mNameHash; // computeStringHashIgnoreCase(name, 0)
    int32_t mParent;   // -1 for a root; always below the bone's own number
    int32_t mMirrorBone;
    CMatrix mAnimAxes; // applied to every rotation an animation file supplies for the bone
    int32_t mLastDescendant;
};

struct SBoneMatchup {
    int32_t mHash;
    int32_t mBone;
    CMatrix mAxes;
};

// A set of bone numbers as at most eight inclusive ranges, sorted, disjoint and not adjacent.
class CBoneSet {
  public:
    struct SBlock {
        uint8_t first;
        uint8_t last;
    };

    void reset(const CSkeleton* skeleton, int bone); // bone < 0: all bones; else its subtree
    bool isAllBones() const;
    void addRange(int first, int last);
    bool contains(int bone) const; // binary search over the blocks

    const CSkeleton* mSkeleton = nullptr;
    int mNumBlocks = 0;
    SBlock mBlocks[kMaxBoneSetBlocks] = {};
};

struct SGetPoseInfo {
    SGetPoseInfo() { reset(); }
    void reset();

    int mAnimation;
    float mFrame;
    bool mMirror;                            // combined with the animation's own mirror flag
    const CBoneSet* mBoneSet;                // null: all bones
    SPoseBone* mPose;                        // indexed by bone number; only bones in the set are written
    int mExtra;                              // carried into derived requests, never read by posing
    const CAnimationVarContext* mVarContext; // null: blend nodes pose their first animation
};

struct SAnimationVarDef {
    char mName[24];
    bool mFlagA;
    bool mFlagB;
    float mDefault;
    float mMin; // normalised = (value - mMin) / (mMax - mMin)
    float mMax;
};

class CSkeleton {
  public:
    CSkeleton();
    virtual ~CSkeleton();
    virtual void addRef() {}
    virtual void removeRef() {}
    CSkeleton(const CSkeleton&) = delete;
    CSkeleton& operator=(const CSkeleton&) = delete;

    // Reads a ".skb" stream. A wrong version, a count beyond its table or a record that breaks
    // the hierarchy is a fatal stop.
    void loadStreamBinary(CInStream& stream, const char* name);
    bool cache(String& error, CStrList& messages);
    void computeBoneMatchupLists();

    // The lookups write their message into errorText (errorSize bytes, cut there) when given.
    int findBoneByName(const char* name, char* errorText = nullptr, int errorSize = 256) const;
    int findBoneByNameHash(int hash, char* errorText = nullptr, int errorSize = 256) const;
    int findAnimationByName(const char* name, char* errorText = nullptr, int errorSize = 256) const;
    int findRangeByName(const char* name, char* errorText = nullptr, int errorSize = 256) const;
    const SAnimationVarDef* getVariableDefByName(const char* name) const;
    SAnimationVarDef* addVariableDef(String& error);
    int boneBranchLevel(int bone, int ancestor) const;
    void getPoseFrame(const SGetPoseInfo& info) const;
    void computeMatricesForPose(CXForm* out, const SPoseBone* pose) const;

    // Bounds-checked bone access for callers handing in bone numbers.
    bool isValidBone(int bone) const { return bone >= 0 && bone < mNumBones; }

    char mName[128];
    int mNumBones;
    SSkeletonBone mBones[kMaxBones];
    CBoneSet mAllBones;
    SBoneMatchup mMatchup[kMaxBones];
    SBoneMatchup mMirrorMatchup[kMaxBones];
    int mNumRanges;
    char mRanges[kMaxBoneRanges][kBoneRangeNameSize];
    SAnimationVarDef mVarDefs[kMaxAnimationVarDefs];
    int mNumVarDefs;
    int mHeadBone;
    int mEyeBones[2];
    int mNumAnimations;
    CSkeletalAnimation* mAnimations;

  private:
    void clear();
    void checkBlendNodes() const;
};

// The home pose (identity rotation, unit scale, the home origin) for every bone of the set.
void poseToHome(SPoseBone* pose, const CBoneSet* set, const CVector* home);
// Adds the home origin to the position of every bone of the set.
void addDefaultBoneOrgToPose(SPoseBone* pose, const CVector* home, const CBoneSet* set);

// Calls fn(bone) for every bone of the set, block by block.
template <class Fn> void forEachBone(const CBoneSet& set, Fn fn) {
    for (int b = 0; b < set.mNumBlocks; ++b) {
        for (int i = set.mBlocks[b].first; i <= set.mBlocks[b].last; ++i) {
            fn(i);
        }
    }
}
