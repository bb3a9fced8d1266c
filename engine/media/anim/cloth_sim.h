// Bone-chain cloth: secondary motion for skinned models. Each simulated bone carries one point
// (the bone's tip, or the origin of a root bone) pulled toward its animated place by a spring,
// pulled down by gravity, kept at the bone's length and within reach of linked points, pushed
// out of capsules hung on other bones, limited in pitch and heading and held above a ground;
// the result is written back into the model instance's pose. Everything is in the instance's
// body space. Definitions are ".jug" texts read through the skeletal-simulation cache.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"

#include <cstdint>

class CDeformableModelInstance;
class CInStream;
class String;
struct SCollideBone;
struct SPoseBone;

constexpr int kBoneSimNameSize = 32;
constexpr int kMaxBoneSimLinks = 8;

extern int currentVersion;      // version of the ".jug" file read last
extern float worldGroundHeight; // ground height of the cloth being stepped

struct SBoneSim {
    SBoneSim() { reset(); }
    void reset();
    // One record of the definition (the version is currentVersion); false with a message when
    // the record is damaged.
    bool load(CInStream& stream, String& error);
    void setup(CDeformableModelInstance* instance, int bone);
    void process(float dt, CDeformableModelInstance* instance, CVector* movement, int numCollide, SCollideBone* collide,
                 CVector* unused, const CVector* position, const CMatrix* orient, int groundMode);
    void processVerlet(float dt, CDeformableModelInstance* instance, CVector* movement, int numCollide,
                       SCollideBone* collide, CVector* unused, const CVector* position, const CMatrix* orient,
                       int groundMode);

    CVector mPoint;
    CVector mVel;
    CVector mPrevPoint;
    float mSpring;
    float mDamping;
    float mGravity;
    float mInertia;
    int32_t mCollide;
    float mTipRadius;
    float mGroundFriction;
    float mReservedFloat;
    int32_t mLimitAngles;
    int32_t mCollideSegment;
    float mSegmentRadius;
    int32_t mUseVerlet;
    CVector mTipOffset;
    float mLength;
    char mBoneName[kBoneSimNameSize];
    int32_t mBoneIndex;
    int32_t mParentBone;
    int32_t mReservedInt;
    float mPitchMin, mPitchMax;
    float mHeadingMin, mHeadingMax;
    int32_t mNumLinks;
    SBoneSim* mLinks[kMaxBoneSimLinks];
    float mLinkRest[kMaxBoneSimLinks];
    CQuat mRootOrient;

  private:
    CVector accelerate(float dt, CDeformableModelInstance* instance, const CVector* movement, const CMatrix* orient,
                       const CXForm& boneToBody) const;
    void constrainLinks(float invDt);
    void constrainLength(const CVector& origin, float invDt);
    void limitAngles(CDeformableModelInstance* instance, const CXForm& boneToBody, const CVector& origin, float invDt);
    void collideGround(int groundMode, const CVector* position, const CMatrix* orient, float invDt);
    void writePose(CDeformableModelInstance* instance);
};

struct SCollideBone {
    char mBoneName[kBoneSimNameSize];
    float mRadiusX, mRadiusY;
    float mRadiusMean;
    CVector mOffset;
    CEulerAngles mAngles;
    float mLengthOverride;
    int32_t mBoneIndex;
    float mLength;
    CXForm mLocalXform;   // bone space to capsule space
    CMatrix mBodyToLocal; // body to capsule rotation (row vector times matrix)
    CVector mOrigin;      // capsule origin in body space

    // Pushes p (radius r) radially out of the capsule; false when it does not touch.
    bool pushOut(CVector& p, float r) const;
};

struct SBoneLink {
    int32_t mSimA, mSimB;
    float mRest;
    char mBoneNameA[kBoneSimNameSize];
    char mBoneNameB[kBoneSimNameSize];
};

class CClothSim {
  public:
    CClothSim();
    ~CClothSim();
    CClothSim(const CClothSim&) = delete;
    CClothSim& operator=(const CClothSim&) = delete;

    void reset();
    bool load(const char* name, String& error);
    bool load(CInStream& stream, String& error);
    bool setup(CDeformableModelInstance* instance, String& error);
    void setWorldGroundHeight(float height) { mGroundHeight = height; }

    // Ground modes: 0 none; 2 the world plane at the ground height; others the body-space plane.
    void process(float dt, CDeformableModelInstance* instance, CVector* movement, const CVector* position,
                 const CMatrix* orient, int groundMode);
    // Sub-stepped: the last simulated pose is blended into the animated one over the sub-steps.
    void process(float dt, int subSteps, CDeformableModelInstance* instance, CVector* movement, const CVector* position,
                 const CMatrix* orient, int groundMode);
    void applyForceToLocation(const CVector& location, const CVector& force);
    void applyForceToSystem(const CVector& force);
    void pump() { mActivity = 1.0f; }

    int32_t mNumCollideBones;
    SCollideBone* mCollideBones;
    int32_t mNumLinks;
    SBoneLink* mLinks;
    int32_t mNumSims;
    SBoneSim* mSims;
    int32_t mReservedInt;
    int32_t mPoseBoneCount;
    SPoseBone* mSimPose;
    float mGroundHeight;
    float mLinkScale;
    float mActivity;

  private:
    void setupCollideBone(int i, CDeformableModelInstance* instance);
    void setupBoneLinks(CDeformableModelInstance* instance);
};
