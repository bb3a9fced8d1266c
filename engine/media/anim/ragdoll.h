// Rag-dolls ("soft bodies"): some bones of a skinned model handed to rigid bodies of the physics
// world, one body and one collision shape per listed bone, each joined to the body of its
// parent bone. The ".sbs" definition, construction, the run (start, step, stop, tween back into
// an animation) and the rest, mass and collision queries. Poses are in the model instance's body
// space; the owner's placement (position T, orientation R) puts a body point p at R·p + T.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/services/time/time_factors.h"

#include <cstdint>

class CActor;
class CCollisionInfo;
class CDeformableModelInstance;
class CInStream;
class CSkeleton;
class String;
class dxGeom;
class dxSpace;
struct dxBody;
struct dxJoint;
struct dxJointContactGroup;
struct dxWorld;

constexpr int kSoftBodyNameSize = 24;
constexpr int kMaxSoftBodyBones = 32;
constexpr int kMaxSoftBodyLinks = 10;
constexpr int kSoftBodyCollideBits = 0x10d7;

enum ESoftBodyJointType : int32_t {
    eSoftBodyJoint_Ball = 0,
    eSoftBodyJoint_Hinge = 1,
    eSoftBodyJoint_Universal = 2,
    eSoftBodyJoint_Fixed = 3, // any other value: slider
};

enum ESoftBodyShape : int32_t {
    eSoftBodyShape_Box = 0,
    eSoftBodyShape_Sphere = 1,
    eSoftBodyShape_Capsule = 2, // any other value: cylinder
};

class CSoftBodyBone {
  public:
    CSoftBodyBone();
    ~CSoftBodyBone(); // destroys the physics objects

    void createBodyAndJoints(dxWorld* world, dxSpace* space);
    // The body frame from the instance's current pose.
    void pose(CDeformableModelInstance* instance);
    void worldPose(const CVector& position, const CMatrix& orient);
    void process(float dt, CDeformableModelInstance* instance, const CVector& position, const CMatrix& orient);

    CVector mBodyPos;
    CMatrix mBodyRot;
    CVector mWorldPos;
    CMatrix mWorldRot;
    CVector mTipOffset;
    float mLength;
    char mBoneName[kSoftBodyNameSize];
    int32_t mBoneIndex;
    int32_t mParentBone;
    float mStops[6];
    CSoftBodyBone* mParentSim;
    dxBody* mBody;
    dxGeom* mGeom;
    dxJoint* mJoint;
    dxJoint* mMotor;
    CVector mBodyOffset;
    CVector mSize;
    float mWeightLbs;
    int32_t mJointType;
    int32_t mHingeAxis;
    int32_t mShape;
    float mStretchTimer;
    int32_t mSavedCollideBits;
    CVector mSavedPos;
    float mSavedRot[12];
    int32_t mPinned;
    int32_t mLockedMotor;
    float mFixedParams[2];

  private:
    void sizeGeom();
};

struct SSoftBodyLink {
    int32_t mBoneA = -1, mBoneB = -1;
    char mBoneNameA[kSoftBodyNameSize] = {};
    char mBoneNameB[kSoftBodyNameSize] = {};
    dxJoint* mJoint = nullptr;
};

class CSoftBodySim {
  public:
    typedef void (*ContactCallback)(void* context, const dxJointContactGroup* group);

    CSoftBodySim();
    ~CSoftBodySim();
    CSoftBodySim(const CSoftBodySim&) = delete;
    CSoftBodySim& operator=(const CSoftBodySim&) = delete;

    void reset();
    bool load(const char* name, String& error);
    bool load(CInStream& stream, String& error);
    // A null world or space means the main physics world's.
    bool setup(CDeformableModelInstance* instance, String& error, dxWorld* world, dxSpace* space);
    void setSelfCollide(bool on);
    void maskCollideBits(int andMask, int orMask);
    void setActor(CActor* actor);
    void setNotifyContactCallback(ContactCallback callback, void* context);
    void attachJoints(CDeformableModelInstance* instance, const CVector* position, const CMatrix* orient);

    void startSBS(CActor* actor, CDeformableModelInstance* instance, const CVector* position, const CMatrix* orient,
                  CVector* velocity, CVector* hitPoint, int keepPose);
    void stopSBS();
    void process(float dt, CDeformableModelInstance* instance, CVector* unused, const CVector* position,
                 const CMatrix* orient, int useAnimation, int keepPose);
    void processBonesim(float dt, CDeformableModelInstance* instance, CVector* unused, const CVector* position,
                        const CMatrix* orient);
    float tweenToAnimation(int animation, float frame, float duration);
    bool isSBSActive() const { return mActive != 0; }
    bool isTweeningActive() const { return mTweening != 0; }
    bool isSBSAtRest() const;
    bool isSBSNearRest() const;
    CVector getDelta();
    float getMass(bool all) const;
    void setCollideWithHero(bool on) { mCollideWithHero = on; }
    dxBody* getClosestBodyToPoint(const CVector& p) const;
    int collideWithPart(CCollisionInfo& query, int bone);

    static int currentVersion; // version of the ".sbs" file read last

    int32_t mNumSimBones;
    CSoftBodyBone* mSimBones[kMaxSoftBodyBones];
    int32_t mNumLinks;
    SSoftBodyLink* mLinks[kMaxSoftBodyLinks];
    bool mSelfCollide;
    int32_t mCollideBits;
    dxWorld* mWorld;
    dxSpace* mSpace;
    int32_t mActive;
    int32_t mJointsAttached;
    CLocalTimeFactor mTimeFactor;
    int32_t mTweening;
    int32_t mTweenAnim;
    float mTweenFrame;
    float mTweenElapsed, mTweenDuration;
    float mLifeTimer;
    float mBlendTimer;
    // Seconds the rag-doll has run since its last start: the rest tests wait out the first
    // second, also for a rag-doll whose life timer does not run (one that collides with the hero).
    float mRunTime;
    bool mCollideWithHero;
    CVector mLastPos;
    CMatrix mLastRot;
    dxJoint* mSpareBall;
    dxJoint* mSpareHinge;

  private:
    bool loadBone(CInStream& stream, CSoftBodyBone& bone);
    void findParentSim(const CSkeleton* skeleton);
    void disableAll();
    void anchorToWorld(CSoftBodyBone& bone, dxBody* body, const CVector& anchor, const char* message);
    void restartTimeFactor();
};
