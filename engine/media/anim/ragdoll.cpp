// Rag-dolls (see ragdoll.h): the definition, construction and the run.
#include "engine/media/anim/ragdoll.h"

#include "engine/collision/collide_main.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "engine/media/anim/skeleton.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_actors.h"
#include "engine/physics/geom.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_cylinder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// Gives skeleton bones rigid bodies and joints and copies what the physics does with them back
// into the model's pose. The calls build on each other: load reads bones and links, setup finds
// the bones in the skeleton and creates the physics objects, startSBS places and connects them,
// and process runs per frame until stopSBS or the end of a tween. CSoftBodyBone::pose goes from
// the model to the body and CSoftBodyBone::process goes back. currentVersion is one value for all
// rag-dolls, set by load and read by loadBone, so two loads must not overlap.
int CSoftBodySim::currentVersion = 0;

namespace {

ProfileTag theSoftBodyProcessTag("CSoftBodySim_process");
ProfileTag theSoftBodyUseAnimationTag("CSoftBodySim_process_useAnimation");
ProfileTag theSoftBoneProcessTag("CSoftBodyBone_process");
ProfileTag theSoftBoneConstrainTag("CSoftBodyBone_processConstrain");
ProfileTag theSoftBoneGroundTag("CSoftBodyBone_processGroundCollision");
ProfileTag theSoftBodyFindTrisTag("CSoftBodySim_processFindTrisInSphere");
ProfileTag theSoftBodyPoseTag("CSoftBodySim_pose");
ProfileTag theDogPileLoopTag("dogPile_loop");
ProfileTag theDogPileRenderTag("dogPile_render");
ProfileTag theDogPileRenderDebugTag("dogPile_renderDebug");

// Serves as the geoms' category and also as the narrow collide mask a bone gets while its joint is
// overstretched.
constexpr int kSoftBodyCategoryBits = 2;
constexpr int kSoftBodyGroundType = 16;
constexpr float kStretchLimit = 2.0f;
constexpr float kLostHeight = -1000.0f;
constexpr float kRestGuardTime = 1.0f; // seconds after a start before a rag-doll can be at rest

// Scratch for the pose saves of start and step: nothing is allocated while running.
SPoseBone theSavedPose[kMaxBones];
// This buffer and the one above are shared by all rag-dolls, so startSBS and process must not run
// for two of them at the same time.
SPoseBone theSoftBodyPose[kMaxBones];

// Joint parameters repeat in groups of 256, one group per axis: axis 0 uses the plain number and
// axis 2 adds 512.
int axisParam(int param, int axis) {
    return param + 256 * axis;
}

void zeroMotion(dxBody* b) {
    BodySetLinearVel(b, 0, 0, 0);
    BodySetAngularVel(b, 0, 0, 0);
    BodySetForce(b, 0, 0, 0);
    BodySetTorque(b, 0, 0, 0);
}

void placeBody(dxBody* b, const CVector& p, const CMatrix& m) {
    BodySetPosition(b, p.x, p.y, p.z);
    float r[12];
    matrixToRotation(m, r);
    BodySetRotation(b, r);
}

CMatrix concat(const CMatrix& a, const CMatrix& b) {
    CMatrix out;
    matrixConcatonate(&out, a, b);
    return out;
}

CMatrix transposed(CMatrix m) {
    m.transpose();
    return m;
}

// The instance's first channel on an animation and frame without a tween, the pose recomputed.
void setFirstChannel(CDeformableModelInstance* instance, int animation, float frame) {
    instance->setAnimation(animation, frame, 0.0f, 0);
    instance->poseToAnimation();
}

bool anchorable(int type) {
    return type == eSoftBodyJoint_Ball || type == eSoftBodyJoint_Universal;
}

// Only ball and universal joints are accepted; another type ends in GTFO with the caller's
// message. Pinned bones, and a first bone that is not the skeleton's bone 0, must therefore have
// one of these two when process runs.
void setAnchor(dxJoint* j, int type, const CVector& a, const char* message) {
    if (type == eSoftBodyJoint_Ball) {
        JointSetBallAnchor(j, a.x, a.y, a.z);
    } else if (type == eSoftBodyJoint_Universal) {
        JointSetUniversalAnchor(j, a.x, a.y, a.z);
    } else {
        GTFO("%s", message);
    }
}

} // namespace

// ---- Bones ------------------------------------------------------------------------------------

CSoftBodyBone::CSoftBodyBone()
    : mBodyPos(vzero), mBodyRot(kMatrixIdentity), mWorldPos(vzero), mWorldRot(kMatrixIdentity), mTipOffset(vzero),
      mLength(0.0f), mBoneName{}, mBoneIndex(0),
      mParentBone(-1), mStops{9999.9f, -9999.9f, 9999.9f, -9999.9f, 9999.9f, -9999.9f}, mParentSim(nullptr),
      mBody(nullptr), mGeom(nullptr), mJoint(nullptr), mMotor(nullptr), mBodyOffset(vzero), mSize(0.5f, 0.5f, 0.0f),
      mWeightLbs(16.0f), mJointType(0), mHingeAxis(1), mShape(0), mStretchTimer(0.0f), mSavedCollideBits(0),
      mSavedPos(vzero), mSavedRot{}, mPinned(0), mLockedMotor(0), mFixedParams{0.5f, 0.1f} {}

// The joints go before the body they hold on to. The pointers are null if setup has not run for
// this bone.
CSoftBodyBone::~CSoftBodyBone() {
    if (mMotor) {
        JointDestroy(mMotor);
    }
    if (mJoint) {
        JointDestroy(mJoint);
    }
    if (mGeom) {
        GeomDestroy(mGeom);
    }
    if (mBody) {
        BodyDestroy(mBody);
    }
}

// Adjusts a geom that already exists when setup runs again, and has to agree with the creation
// cases in createBodyAndJoints. mSize.x is a diameter: a capsule of width 4 and size 10 gets
// radius 2 and length 6, since the caps make up the other 4.
void CSoftBodyBone::sizeGeom() {
    const float radius = 0.5f * mSize.x;
    // A capsule or cylinder shorter than its own caps would get a negative length: none.
    const float length = std::max(mSize.z - mSize.x, 0.0f);
    switch (mShape) {
    case eSoftBodyShape_Box:
        GeomBoxSetLengths(mGeom, mSize.x, mSize.y, mSize.z);
        break;
    case eSoftBodyShape_Sphere:
        GeomSphereSetRadius(mGeom, radius);
        break;
    case eSoftBodyShape_Capsule:
        GeomCapsuleSetParams(mGeom, radius, length);
        break;
    default:
        GeomCylinderSetParams(mGeom, radius, length);
        break;
    }
}

// Creates only what is missing, so setup can be repeated on the same bone. Everything is left
// disabled until startSBS.
void CSoftBodyBone::createBodyAndJoints(dxWorld* world, dxSpace* space) {
    if (!mBody) {
        mBody = BodyCreate(world);
    }
    // A box without a length takes that of the bone. This must come before the geom is made or
    // resized, and after setup has measured mLength.
    if (mShape == eSoftBodyShape_Box && mSize.z == 0.0f) {
        mSize.z = mLength;
    }
    if (mGeom) {
        sizeGeom();
    } else {
        const float radius = 0.5f * mSize.x;
        const float length = std::max(mSize.z - mSize.x, 0.0f);
        switch (mShape) {
        case eSoftBodyShape_Box:
            mGeom = CreateBox(space, mSize.x, mSize.y, mSize.z);
            break;
        case eSoftBodyShape_Sphere:
            mGeom = CreateSphere(space, radius);
            break;
        case eSoftBodyShape_Capsule:
            mGeom = CreateCapsule(space, radius, length);
            break;
        default:
            mGeom = CreateCylinder(space, radius, length);
            break;
        }
        GeomSetCategoryBits(mGeom, kSoftBodyCategoryBits);
        GeomSetCollideBits(mGeom, kSoftBodyCollideBits);
        GeomSetMaterial(mGeom, eGeomMaterialSoftBodyBone);
        GeomSetGroundType(mGeom, kSoftBodyGroundType);
    }
    if (!mJoint) {
        switch (mJointType) {
        case eSoftBodyJoint_Hinge:
            mJoint = JointCreateHinge(world, nullptr);
            break;
        case eSoftBodyJoint_Ball:
            mJoint = JointCreateBall(world, nullptr);
            break;
        case eSoftBodyJoint_Universal:
            mJoint = JointCreateUniversal(world, nullptr);
            break;
        case eSoftBodyJoint_Fixed:
            mJoint = JointCreateFixed(world, nullptr);
            break;
        default:
            mJoint = JointCreateSlider(world, nullptr);
            break;
        }
    }
    if (!mMotor) {
        // Made for any joint type, but attachJoints connects it only for ball joints.
        mMotor = JointCreateAMotor(world, nullptr);
    }
    BodyDisable(mBody);
    GeomDisable(mGeom);
}

// Takes the bone's place from the instance's current matrices. The animation axes are applied
// first, and mBodyOffset leads from the bone's origin to the centre of its body, so mBodyPos is
// that centre and not the joint.
void CSoftBodyBone::pose(CDeformableModelInstance* instance) {
    CXForm axes;
    axes.setupLocalToParent(vzero, instance->getSkeletonPtr()->mBones[mBoneIndex].mAnimAxes);
    const CXForm f = axes * instance->getOneMatrix(mBoneIndex);
    mBodyPos = mBodyOffset * f;
    f.extractDirMatrix_L2P(&mBodyRot);
    if (mSize.z == 0.0f) {
        mSize.z = mLength;
        mBodyOffset = CVector(0.0f, 0.0f, 0.5f * mLength);
    }
}

// Turns the body-space result of pose into world space, so it gives a fresh place only after pose
// has run.
void CSoftBodyBone::worldPose(const CVector& position, const CMatrix& orient) {
    mWorldPos = orient.xformB2I(mBodyPos) + position;
    mWorldRot = concat(orient, mBodyRot);
}

// The way back from physics to model: it reads the body, takes off the actor's position and
// orientation, and then undoes the axes and the offset that pose put in.
void CSoftBodyBone::process(float dt, CDeformableModelInstance* instance, const CVector& position,
                            const CMatrix& orient) {
    ProfileScope scope(theSoftBoneProcessTag);
    // A pinned bone follows the animation instead of its body. Its world place must have been
    // refreshed by pose and worldPose beforehand. Since startSBS ties its joint to the parent's
    // body and the world, moving the anchor here pulls the parent along.
    if (mPinned) {
        setAnchor(mJoint, mJointType, mWorldPos, "CSoftBodyBone::process - Don't know what to do");
        instance->setBoneOrgInBodySpace(mBoneIndex, mBodyPos);
        instance->setBoneOrientInCanonicalBodySpace(mBoneIndex, mBodyRot);
        placeBody(mBody, mWorldPos, mWorldRot);
        BodyDisable(mBody);
        GeomDisable(mGeom);
        return;
    }
    const float* p = BodyGetPosition(mBody);
    mWorldPos = CVector(p[0], p[1], p[2]);
    mWorldRot = rotationToMatrix(BodyGetRotation(mBody));
    mBodyPos = orient.xformI2B(mWorldPos - position);
    mBodyRot = concat(transposed(orient), mWorldRot);
    const CMatrix& axes = instance->getSkeletonPtr()->mBones[mBoneIndex].mAnimAxes;
    const CQuat orientation = concat(mBodyRot, transposed(axes)).toQuatL2P();
    // Steps back from the body's centre to the bone's origin: with no rotation, a centre of (0,
    // 10, 3) and an offset of (0, 0, 3) give (0, 10, 0).
    const CVector origin = mBodyPos - mBodyRot.xformB2I(mBodyOffset);
    // For the second after an overstretch the collide bits stay narrowed, which gives the joint a
    // chance to close, and no new measurement is made. Then the saved bits return and the next
    // call measures again.
    if (mStretchTimer > 0.0f) {
        mStretchTimer -= dt;
        // Reaching exactly 0 ends the second too: left at 0 the bits would never come back.
        if (mStretchTimer <= 0.0f) {
            mStretchTimer = 0.0f;
            GeomSetCollideBits(mGeom, unsigned(mSavedCollideBits));
        }
    } else if (mParentSim && mJoint &&
               (mJointType == eSoftBodyJoint_Ball || mJointType == eSoftBodyJoint_Hinge ||
                mJointType == eSoftBodyJoint_Universal)) {
        float a1[4] = {}, a2[4] = {};
        if (mJointType == eSoftBodyJoint_Ball) {
            JointGetBallAnchor(mJoint, a1);
            JointGetBallAnchor2(mJoint, a2);
        } else if (mJointType == eSoftBodyJoint_Hinge) {
            JointGetHingeAnchor(mJoint, a1);
            JointGetHingeAnchor2(mJoint, a2);
        } else {
            JointGetUniversalAnchor(mJoint, a1);
            JointGetUniversalAnchor2(mJoint, a2);
        }
        // Both anchors describe the same joint, one as seen from each of its bodies, so their
        // distance is zero while the joint holds and grows as the bodies are pulled apart.
        const float stretch = distance(CVector(a1[0], a1[1], a1[2]), CVector(a2[0], a2[1], a2[2]));
        if (stretch > kStretchLimit) {
            debugPrintf("Warning!  Bone %s stretch too far (%g)\n", mBoneName, double(stretch));
            mStretchTimer = 1.0f;
            // Bits already narrowed are not the ones to give back.
            const int32_t bits = int32_t(GeomGetCollideBits(mGeom));
            if (bits != kSoftBodyCategoryBits) {
                mSavedCollideBits = bits;
            }
            GeomSetCollideBits(mGeom, kSoftBodyCategoryBits);
        }
    }
    instance->setBoneOrgInBodySpace(mBoneIndex, origin);
    instance->setBoneOrientInBodySpace(mBoneIndex, orientation);
}

// ---- The rag-doll -----------------------------------------------------------------------------

CSoftBodySim::CSoftBodySim()
    : mNumSimBones(0), mSimBones{}, mNumLinks(0), mLinks{}, mSelfCollide(true), mCollideBits(kSoftBodyCollideBits),
      mWorld(nullptr), mSpace(nullptr), mActive(0), mJointsAttached(0), mTweening(0), mTweenAnim(0), mTweenFrame(0.0f),
      mTweenElapsed(0.0f), mTweenDuration(0.0f), mLifeTimer(0.0f), mBlendTimer(0.0f), mRunTime(0.0f),
      mCollideWithHero(false), mLastPos(vzero), mLastRot(kMatrixIdentity), mSpareBall(nullptr), mSpareHinge(nullptr) {
    restartTimeFactor();
}

CSoftBodySim::~CSoftBodySim() {
    reset();
}

void CSoftBodySim::restartTimeFactor() {
    mTimeFactor.reset();
    mTimeFactor.setObjType(eTimeFactorObjectType2);
    mTimeFactor.resetStartTime();
}

// Frees bones, links and spare joints and puts the run state back as the constructor leaves it, so
// it serves load, a failed load and the destructor alike. mWorld and mSpace keep their values
// until the next setup.
void CSoftBodySim::reset() {
    for (int i = 0; i < mNumSimBones; ++i) {
        delete mSimBones[i];
        mSimBones[i] = nullptr;
    }
    for (int i = 0; i < mNumLinks; ++i) {
        if (mLinks[i]->mJoint) {
            JointDestroy(mLinks[i]->mJoint);
        }
        delete mLinks[i];
        mLinks[i] = nullptr;
    }
    if (mSpareBall) {
        JointDestroy(mSpareBall);
    }
    if (mSpareHinge) {
        JointDestroy(mSpareHinge);
    }
    mSpareBall = mSpareHinge = nullptr;
    mNumSimBones = mNumLinks = 0;
    mCollideBits = kSoftBodyCollideBits;
    mSelfCollide = true;
    mActive = mJointsAttached = mTweening = 0;
    mTweenAnim = 0;
    mTweenFrame = mTweenElapsed = mTweenDuration = 0.0f;
    mLifeTimer = mBlendTimer = mRunTime = 0.0f;
    mCollideWithHero = false;
    restartTimeFactor();
}

bool CSoftBodySim::load(const char* name, String& error) {
    CInStreamMemory stream;
    if (!CSkeletalSimFileCache::cache(name, stream, error)) {
        return false;
    }
    return load(stream, error);
}

// The layout depends on currentVersion, which load must have set. f and d take up fields that are
// present in the text but have no use here; they still have to be read to reach the ones after
// them.
bool CSoftBodySim::loadBone(CInStream& s, CSoftBodyBone& b) {
    const int v = currentVersion;
    s.getLine(b.mBoneName, kSoftBodyNameSize);
    CVector& t = b.mTipOffset;
    CVector& o = b.mBodyOffset;
    CVector& z = b.mSize;
    float* st = b.mStops;
    float f = 0.0f;
    int d = 0;
    if (v < 2) {
        s.scanf("%f,%f,%f,%f,%d,%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f,%d,%f,%f,%f\n", &f, &f, &f, &f, &d, &t.x, &t.y, &t.z,
                &d, &f, &st[0], &st[1], &st[2], &st[3], &f, &f, &d, &z.x, &z.y, &z.z);
        // This format has no body offset, so the centre goes halfway along the bone: a tip at (0,
        // 3, 4) has length 5 and gives 2.5 along z.
        o = CVector(0.0f, 0.0f, 0.5f * t.length());
        return true;
    }
    if (v <= 6) {
        // One line whose fields grow with the version; each version has its own format so that
        // the line end is always reached.
        static const char* const formats[] = {
            "%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f\n",
            "%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f\n",
            "%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%d,%d,%f\n",
            "%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%d,%d,%f,%d\n",
            "%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%d,%d,%f,%d,%f\n",
        };
        // Version 2 uses the first format and version 6 the last. Arguments a format does not name
        // are ignored, so one list serves all five as long as its order matches the fields.
        // Version 2 names 14 fields and stops before the weight, which keeps the constructor's 16.
        s.scanf(formats[v - 2], &t.x, &t.y, &t.z, &d, &st[0], &st[1], &st[2], &st[3], &o.x, &o.y, &o.z, &z.x, &z.y,
                &z.z, &b.mWeightLbs, &b.mJointType, &b.mHingeAxis, &f, &b.mShape, &f);
        return true;
    }
    // From version 7 on, a skipped line comes before each group of values, so the skips and reads
    // must stay in step.
    s.skipLine(1);
    s.scanf("%f,%f,%f\n", &t.x, &t.y, &t.z);
    // All three pairs of stops are present here. The older formats fill two pairs and leave the
    // third at the constructor's values.
    for (int k = 0; k < 3; ++k) {
        s.skipLine(1);
        s.scanf("%f,%f\n", &st[2 * k], &st[2 * k + 1]);
    }
    s.skipLine(1);
    s.scanf("%f,%f,%f\n", &o.x, &o.y, &o.z);
    s.skipLine(1);
    s.scanf("%f,%f,%f\n", &z.x, &z.y, &z.z);
    s.skipLine(1);
    s.scanf("%f\n", &b.mWeightLbs);
    s.skipLine(1);
    if (v == 7) {
        s.scanf("%d,%d,%f\n", &b.mJointType, &b.mHingeAxis, &f);
    } else {
        s.scanf("%d,%d\n", &b.mJointType, &b.mHingeAxis);
    }
    s.skipLine(1);
    s.scanf("%d\n", &b.mShape);
    if (v == 7) {
        s.skipLine(1);
        s.scanf("%f\n", &f);
    }
    if (v == 8) {
        // For version 8 the weight just read is replaced by the default.
        b.mWeightLbs = 16.0f;
    }
    // Files older than these versions leave the constructor's values: not pinned, motor not
    // locked, and 0.5 and 0.1 for the fixed joint.
    if (v >= 10) {
        s.skipLine(1);
        s.scanf("%d\n", &b.mPinned);
    }
    if (v >= 11) {
        s.skipLine(1);
        s.scanf("%d\n", &b.mLockedMotor);
    }
    if (v >= 13) {
        s.skipLine(1);
        s.scanf("%f,%f\n", &b.mFixedParams[0], &b.mFixedParams[1]);
    }
    return true;
}

bool CSoftBodySim::load(CInStream& s, String& error) {
    reset();
    s.skipLine(1);
    int version = 0;
    s.scanf("%d\n", &version);
    // Has to be set before the loop below, as loadBone chooses its layout by it.
    currentVersion = version;
    s.skipLine(1);
    int count = 0;
    s.scanf("%d\n", &count);
    s.skipLine(1);
    if (count > kMaxSoftBodyBones) {
        error.printf("CSoftBodySim::load - %d bones is more than %d", count, kMaxSoftBodyBones);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        CSoftBodyBone* b = new (std::nothrow) CSoftBodyBone;
        if (!b) {
            GTFO("CSoftBodySim::load - Out of memory");
        }
        // The bone joins the array before it is read, so reset will find and free it whatever
        // happens next.
        mSimBones[mNumSimBones++] = b;
        loadBone(s, *b);
    }
    if (version >= 12) {
        s.skipLine(1);
        count = 0;
        s.scanf("%d\n", &count);
        s.skipLine(1);
        // The bones are already in memory at this point, so the failure clears them and leaves an
        // empty rag-doll. The bone count above is checked before anything is allocated.
        if (count > kMaxSoftBodyLinks) {
            error.printf("CSoftBodySim::load - %d links is more than %d", count, kMaxSoftBodyLinks);
            reset();
            return false;
        }
        for (int i = 0; i < count; ++i) {
            SSoftBodyLink* l = new (std::nothrow) SSoftBodyLink;
            if (!l) {
                GTFO("CSoftBodySim::load - Out of memory");
            }
            mLinks[mNumLinks++] = l;
            s.skipLine(1);
            s.getLine(l->mBoneNameA, kSoftBodyNameSize);
            s.skipLine(1);
            s.getLine(l->mBoneNameB, kSoftBodyNameSize);
        }
    }
    return true;
}

// Needs a loaded definition. All bone names are resolved before anything is created, so a missing
// bone ends in an error without new bodies. Without a world or space of the caller's, those of
// gPhysics are used.
bool CSoftBodySim::setup(CDeformableModelInstance* instance, String& error, dxWorld* world, dxSpace* space) {
    mWorld = world ? world : gPhysics->mWorld;
    mSpace = space ? space : gPhysics->mSpace;
    const CSkeleton* skeleton = instance->getSkeletonPtr();
    // Noted now because the loop below puts the model into its home pose; the end of setup uses
    // both to return to what was shown.
    const int animation = instance->mChannels[0].mAnimation;
    const float frame = instance->mChannels[0].mFrame;
    for (int i = 0; i < mNumSimBones; ++i) {
        CSoftBodyBone& b = *mSimBones[i];
        b.mBoneIndex = skeleton->findBoneByName(b.mBoneName);
        if (b.mBoneIndex < 0) {
            error.printf("Bone '%s' not found in skeleton.", b.mBoneName);
            return false;
        }
    }
    for (int i = 0; i < mNumSimBones; ++i) {
        CSoftBodyBone& b = *mSimBones[i];
        if (b.mBoneIndex < 0 || b.mBoneIndex >= instance->getBoneCount()) {
            GTFO("CSoftBodyBone::setup - invalid bone index");
        }
        instance->poseToHome(nullptr);
        b.mLength = b.mTipOffset.length();
        // The tip measured in the home pose gives a first place for the body. A bone without a
        // parent uses its own origin instead and loses its tip offset.
        b.mBodyPos = b.mTipOffset * instance->getOneMatrix(b.mBoneIndex);
        b.mParentBone = skeleton->mBones[b.mBoneIndex].mParent;
        if (b.mParentBone < 0) {
            b.mBodyPos = instance->getBoneOrgInBodySpace(b.mBoneIndex);
            b.mTipOffset = vzero;
        }
        std::snprintf(b.mBoneName, sizeof(b.mBoneName), "%s", skeleton->mBones[b.mBoneIndex].mName);
        b.createBodyAndJoints(mWorld, mSpace);
    }
    // Runs after the loop, since it compares the mParentBone and mBoneIndex values of all bones.
    findParentSim(skeleton);
    for (int i = 0; i < mNumSimBones; ++i) {
        CSoftBodyBone& b = *mSimBones[i];
        JointAttach(b.mJoint, nullptr, nullptr);
        JointAttach(b.mMotor, nullptr, nullptr);
        BodyDisable(b.mBody);
        GeomDisable(b.mGeom);
    }
    if (!mSpareBall) {
        mSpareBall = JointCreateBall(mWorld, nullptr);
    }
    if (!mSpareHinge) {
        mSpareHinge = JointCreateHinge(mWorld, nullptr);
    }
    JointAttach(mSpareBall, nullptr, nullptr);
    JointAttach(mSpareHinge, nullptr, nullptr);
    restartTimeFactor();
    // Going back through setAnimation also ends a cross-fade on channel 0 and empties its pending
    // list.
    if (animation >= 0 && animation < skeleton->mNumAnimations) {
        setFirstChannel(instance, animation, frame);
    } else {
        instance->poseToAnimation(); // no animation to return to: the pose alone
    }
    return true;
}

// Decides which body each bone is joined to. The direct skeleton parent wins if it is in the
// rag-doll. The first bone gets no substitute, so without a direct parent it stays the root.
void CSoftBodySim::findParentSim(const CSkeleton* skeleton) {
    for (int i = 0; i < mNumSimBones; ++i) {
        CSoftBodyBone& b = *mSimBones[i];
        b.mParentSim = nullptr;
        for (int j = 0; j < mNumSimBones; ++j) {
            if (j != i && mSimBones[j]->mBoneIndex == b.mParentBone) {
                b.mParentSim = mSimBones[j];
                break;
            }
        }
        if (b.mParentSim || i == 0) {
            continue;
        }
        // Skipped links in the chain: the last listed ancestor, else the first bone.
        for (int j = 1; j < mNumSimBones; ++j) {
            if (j != i && skeleton->boneBranchLevel(b.mBoneIndex, mSimBones[j]->mBoneIndex) >= 1) {
                b.mParentSim = mSimBones[j];
            }
        }
        if (!b.mParentSim) {
            b.mParentSim = mSimBones[0];
        }
    }
}

void CSoftBodySim::setSelfCollide(bool on) {
    mSelfCollide = on;
    // Sets or clears only the category bit of rag-doll bones: a mask of 7 becomes 5 when off and 7
    // again when on. Since other rag-dolls use the same category, the bit concerns their bones
    // too.
    mCollideBits = on ? (mCollideBits | kSoftBodyCategoryBits) : (mCollideBits & ~kSoftBodyCategoryBits);
    for (int i = 0; i < mNumSimBones; ++i) {
        if (mSimBones[i]->mGeom) {
            GeomSetCollideBits(mSimBones[i]->mGeom, unsigned(mCollideBits));
        }
    }
}

void CSoftBodySim::maskCollideBits(int andMask, int orMask) {
    // The OR comes first, so a bit given in orMask but absent from andMask ends up off: 4 with
    // orMask 3 and andMask 6 gives 6. The result is stored, so attachJoints applies it again at a
    // later start.
    mCollideBits = (mCollideBits | orMask) & andMask;
    for (int i = 0; i < mNumSimBones; ++i) {
        if (mSimBones[i]->mGeom) {
            GeomSetCollideBits(mSimBones[i]->mGeom, unsigned(mCollideBits));
        }
    }
}

// Has an effect only after setup, when bodies and geoms exist. startSBS sets the geoms' actor
// again to the one it is given, even if that is null.
void CSoftBodySim::setActor(CActor* actor) {
    for (int i = 0; i < mNumSimBones; ++i) {
        if (mSimBones[i]->mGeom) {
            GeomSetActor(mSimBones[i]->mGeom, actor);
        }
        if (mSimBones[i]->mBody) {
            BodySetActor(mSimBones[i]->mBody, actor);
        }
    }
}

// Nothing is remembered in the rag-doll itself, so after a new load and setup the call has to be
// repeated. The context goes to body and geom, the callback to the geom alone.
void CSoftBodySim::setNotifyContactCallback(ContactCallback callback, void* context) {
    for (int i = 0; i < mNumSimBones; ++i) {
        if (mSimBones[i]->mBody) {
            BodySetNotifyContext(mSimBones[i]->mBody, context);
        }
        if (mSimBones[i]->mGeom) {
            GeomSetNotifyContext(mSimBones[i]->mGeom, context);
            GeomSetNotifyContactCallback(mSimBones[i]->mGeom, callback);
        }
    }
}

// Works in passes: first all places are worked out, then all bodies are put there, and only then
// are joints attached. Joints take their anchors and axes relative to the bodies at that moment,
// so a parent still at an old place would give a wrong joint.
void CSoftBodySim::attachJoints(CDeformableModelInstance* instance, const CVector* position, const CMatrix* orient) {
    const CVector t = position ? *position : vzero;
    const CMatrix r = orient ? *orient : kMatrixIdentity;
    for (int i = 0; i < mNumSimBones; ++i) {
        mSimBones[i]->pose(instance);
        mSimBones[i]->worldPose(t, r);
    }
    for (int i = 0; i < mNumSimBones; ++i) {
        CSoftBodyBone& b = *mSimBones[i];
        BodySetPosition(b.mBody, b.mWorldPos.x, b.mWorldPos.y, b.mWorldPos.z);
        Mass m;
        // The mass is spread as in a solid box of mSize, whatever shape the bone collides with.
        MassSetBoxTotal(&m, CPhysics::convertLbsToMass(b.mWeightLbs), b.mSize.x, b.mSize.y, b.mSize.z);
        BodySetMass(b.mBody, &m);
        GeomSetBody(b.mGeom, b.mBody);
        BodyEnable(b.mBody);
        GeomEnable(b.mGeom);
        placeBody(b.mBody, b.mWorldPos, b.mWorldRot);
        zeroMotion(b.mBody);
        GeomSetCategoryBits(b.mGeom, kSoftBodyCategoryBits);
        GeomSetCollideBits(b.mGeom, unsigned(mCollideBits));
        GeomSetMaterial(b.mGeom, eGeomMaterialSoftBodyBone);
    }
    for (int i = 0; i < mNumSimBones; ++i) {
        CSoftBodyBone& b = *mSimBones[i];
        // A bone without a parent body gets no joint here; startSBS may tie the first one to the
        // world.
        if (!b.mParentSim) {
            continue;
        }
        // The joint sits at the bone's origin, which is where it meets its parent, and not at the
        // body's centre.
        const CVector anchor = r.xformB2I(instance->getBoneOrgInBodySpace(b.mBoneIndex)) + t;
        JointAttach(b.mJoint, b.mBody, b.mParentSim->mBody);
        const CVector xAxis = b.mWorldRot.getBodyXAxisInInertialSpace();
        const CVector yAxis = b.mWorldRot.getBodyYAxisInInertialSpace();
        const CVector zAxis = b.mWorldRot.getBodyZAxisInInertialSpace();
        switch (b.mJointType) {
        case eSoftBodyJoint_Hinge: {
            JointSetHingeAnchor(b.mJoint, anchor.x, anchor.y, anchor.z);
            // Only axes 0 and 1 are supported, and they use their own pair of stops: axis 0 takes
            // the first pair, axis 1 the second.
            if (b.mHingeAxis == 0) {
                JointSetHingeAxis(b.mJoint, xAxis.x, xAxis.y, xAxis.z);
                JointSetHingeParam(b.mJoint, eParamLoStop, b.mStops[0]);
                JointSetHingeParam(b.mJoint, eParamHiStop, b.mStops[1]);
            } else if (b.mHingeAxis == 1) {
                JointSetHingeAxis(b.mJoint, yAxis.x, yAxis.y, yAxis.z);
                JointSetHingeParam(b.mJoint, eParamLoStop, b.mStops[2]);
                JointSetHingeParam(b.mJoint, eParamHiStop, b.mStops[3]);
            } else {
                GTFO("Unknown hinge axis : %d", b.mHingeAxis);
            }
            // A target speed of 0 with a very small force works as light friction that lets a
            // swinging hinge settle.
            JointSetHingeParam(b.mJoint, eParamFMax, 0.001f);
            JointSetHingeParam(b.mJoint, eParamVel, 0.0f);
            JointSetHingeParam(b.mJoint, eParamStopERP, 0.1f);
            JointSetHingeParam(b.mJoint, eParamStopCFM, 0.0f);
            break;
        }
        case eSoftBodyJoint_Ball:
            JointSetBallAnchor(b.mJoint, anchor.x, anchor.y, anchor.z);
            break;
        case eSoftBodyJoint_Universal:
            JointSetUniversalAnchor(b.mJoint, anchor.x, anchor.y, anchor.z);
            JointSetUniversalAxis1(b.mJoint, yAxis.x, yAxis.y, yAxis.z);
            JointSetUniversalAxis2(b.mJoint, xAxis.x, xAxis.y, xAxis.z);
            for (int axis = 0; axis < 2; ++axis) {
                // Both stops at 0 hold the two axes at the angle they had when attached, while the
                // stop's ERP and CFM keep that hold springy.
                JointSetUniversalParam(b.mJoint, axisParam(eParamLoStop, axis), 0.0f);
                JointSetUniversalParam(b.mJoint, axisParam(eParamHiStop, axis), 0.0f);
                JointSetUniversalParam(b.mJoint, axisParam(eParamFMax, axis), 0.0f);
                JointSetUniversalParam(b.mJoint, axisParam(eParamVel, axis), 0.0f);
                JointSetUniversalParam(b.mJoint, axisParam(eParamStopERP, axis), 0.125f);
                JointSetUniversalParam(b.mJoint, axisParam(eParamStopCFM, axis), 0.1f);
            }
            break;
        case eSoftBodyJoint_Fixed:
            JointSetFixed(b.mJoint, b.mFixedParams[0], b.mFixedParams[1]);
            break;
        default:
            // Any other joint type becomes a slider along the bone's z axis with a quarter of a
            // unit of play either way.
            JointSetSliderAxis(b.mJoint, zAxis.x, zAxis.y, zAxis.z);
            JointSetSliderParam(b.mJoint, eParamLoStop, -0.25f);
            JointSetSliderParam(b.mJoint, eParamHiStop, 0.25f);
            JointSetSliderParam(b.mJoint, eParamStopERP, 0.1f);
            JointSetSliderParam(b.mJoint, eParamStopCFM, 0.01f);
            BodySetFidelity(b.mBody, eSimFidelityHigh);
            break;
        }
        // A ball joint limits no angles, so a motor between the same two bodies carries the stops.
        // Axes 0 and 2 are given, one fixed to each body; in Euler mode the motor works out axis 1
        // itself.
        if (b.mJointType == eSoftBodyJoint_Ball) {
            JointSetAMotorMode(b.mMotor, kAMotorEuler);
            JointAttach(b.mMotor, b.mBody, b.mParentSim->mBody);
            JointSetAMotorNumAxes(b.mMotor, 3);
            JointSetAMotorAxis(b.mMotor, 0, 1, yAxis.x, yAxis.y, yAxis.z);
            JointSetAMotorAxis(b.mMotor, 2, 2, zAxis.x, zAxis.y, zAxis.z);
            for (int axis = 0; axis < 3; ++axis) {
                // A locked motor gets 0 for both stops and so keeps the angles of the moment of
                // attaching. Otherwise axis 1, for example, takes stops 2 and 3.
                const float lo = b.mLockedMotor ? 0.0f : b.mStops[2 * axis];
                const float hi = b.mLockedMotor ? 0.0f : b.mStops[2 * axis + 1];
                JointSetAMotorParam(b.mMotor, axisParam(eParamLoStop, axis), lo);
                JointSetAMotorParam(b.mMotor, axisParam(eParamHiStop, axis), hi);
                JointSetAMotorParam(b.mMotor, axisParam(eParamFMax, axis), 0.0f);
                JointSetAMotorParam(b.mMotor, axisParam(eParamVel, axis), 0.0f);
                JointSetAMotorParam(b.mMotor, axisParam(eParamStopERP, axis), 0.1f);
                JointSetAMotorParam(b.mMotor, axisParam(eParamStopCFM, axis), 0.1f);
                JointSetAMotorParam(b.mMotor, axisParam(eParamBounce, axis), 0.0f);
            }
        }
    }
    // Links are extra fixed joints between two bones found by name, ignoring case. A name that
    // matches no bone is logged and its link passed over.
    for (int i = 0; i < mNumLinks; ++i) {
        SSoftBodyLink& l = *mLinks[i];
        auto find = [this](const char* name) {
            for (int k = 0; k < mNumSimBones; ++k) {
                if (__kav_stricmp(mSimBones[k]->mBoneName, name) == 0) {
                    return k;
                }
            }
            return -1;
        };
        l.mBoneA = find(l.mBoneNameA);
        // Cleared before the first check, so that a link whose first name fails does not keep an
        // old second index.
        l.mBoneB = -1;
        if (l.mBoneA < 0) {
            debugPrintf("CSoftBodySim::attachJoints - Bad link 1\n");
            continue;
        }
        l.mBoneB = find(l.mBoneNameB);
        if (l.mBoneB < 0) {
            debugPrintf("CSoftBodySim::attachJoints - Bad link 2\n");
            continue;
        }
        // The joint is made at the first start and used again at later ones, until reset destroys
        // it.
        if (!l.mJoint) {
            l.mJoint = JointCreateFixed(mWorld, nullptr);
        }
        JointAttach(l.mJoint, mSimBones[l.mBoneA]->mBody, mSimBones[l.mBoneB]->mBody);
    }
}

void CSoftBodySim::disableAll() {
    for (int i = 0; i < mNumSimBones; ++i) {
        BodyDisable(mSimBones[i]->mBody);
        GeomDisable(mSimBones[i]->mGeom);
    }
}

// Also works on a rag-doll already running: the bodies then keep their place and motion, the life
// timer starts anew, and velocity acts as a further push. Setup must have run, as the bodies are
// used without a check. Velocity and hitPoint are in the actor's space and may be null.
void CSoftBodySim::startSBS(CActor* actor, CDeformableModelInstance* instance, const CVector* position,
                            const CMatrix* orient, CVector* velocity, CVector* hitPoint, int keepPose) {
    const CVector t = position ? *position : vzero;
    const CMatrix r = orient ? *orient : kMatrixIdentity;
    mLastPos = t;
    mLastRot = r;
    const char* name = actor ? physicsActorName(actor) : "";
    if (mNumSimBones <= 0) {
        debugPrintf("CSoftBodySim::startSBS - %s doesn't have an initialized softBody.  Why are you tring to start "
                    "me?\n",
                    name);
        return;
    }
    if (actor && !physicsActorIsEnabled(actor)) {
        debugPrintf("CSoftBodySim::startSBS - Actor '%s' is disabled.  Why are you tring to start me?\n", name);
        stopSBS();
        return;
    }
    mTimeFactor.resetStartTime();
    // process counts this down and lets the bodies sleep when it runs out, so a rag-doll gets ten
    // seconds per start. Rest is also judged by this timer and mRunTime.
    mLifeTimer = 10.0f;
    mRunTime = 0.0f;
    if (!mActive) {
        mActive = 1;
        mBlendTimer = 1.0f;
    }
    CSoftBodyBone& first = *mSimBones[0];
    if (mJointsAttached && position) {
        // If the actor is now more than 2 units away on the ground from where the first bone lies,
        // the bodies are placed again. Offsets of 1.5 in both x and z give 2.12 and trigger it; a
        // difference in height alone does not.
        const float dx = t.x - first.mWorldPos.x, dz = t.z - first.mWorldPos.z;
        if (std::sqrt(dx * dx + dz * dz) > 2.0f) {
            mJointsAttached = 0;
        }
    }
    if (!mJointsAttached) {
        mJointsAttached = 1;
        const int bones = instance->getBoneCount();
        instance->getPose(theSavedPose);
        // Joint angles count from the pose at the moment of attaching, so the home pose is used to
        // give the stops their intended zero. With keepPose the current pose becomes the zero
        // instead.
        if (!keepPose) {
            instance->poseToHome(nullptr);
        }
        attachJoints(instance, &t, &r);
        for (int i = 0; i < mNumSimBones; ++i) {
            zeroMotion(mSimBones[i]->mBody);
        }
        (void)bones;
        // With the joints attached, the shown pose comes back and the bodies move to it, so the
        // fall starts from what is on screen while the stops still refer to the pose used above.
        instance->setPose(theSavedPose, nullptr);
        for (int i = 0; i < mNumSimBones; ++i) {
            CSoftBodyBone& b = *mSimBones[i];
            b.pose(instance);
            b.worldPose(t, r);
            placeBody(b.mBody, b.mWorldPos, b.mWorldRot);
        }
    }
    // A rag-doll that starts at an inner bone hangs from the animated rest of the model. Its first
    // joint is attached to the world at the bone's origin, and process moves that anchor along.
    if (first.mBoneIndex != 0 && first.mParentBone >= 0) {
        const CVector anchor = r.xformB2I(instance->getBoneOrgInBodySpace(first.mBoneIndex)) + t;
        JointAttach(first.mJoint, first.mBody, nullptr);
        if (anchorable(first.mJointType)) {
            setAnchor(first.mJoint, first.mJointType, anchor, "");
        } else if (first.mJointType == eSoftBodyJoint_Fixed) {
            JointSetFixed(first.mJoint, -1.0f, -1.0f);
        } else {
            GTFO("CSoftBodySim::startSBS - Don't know what to do");
        }
    }
    // Runs on a repeated start too, which wakes bodies that have gone to sleep. Pinned bones are
    // switched off again at the end.
    for (int i = 0; i < mNumSimBones; ++i) {
        CSoftBodyBone& b = *mSimBones[i];
        BodyEnable(b.mBody);
        GeomEnable(b.mGeom);
        GeomSetActor(b.mGeom, actor);
        BodySetGravityScale(b.mBody, 1.0f);
    }
    if (velocity) {
        // The push is turned into world space and divided by the time factor, so at a factor of
        // 0.5 it is twice as strong.
        const float s = gPhysics->getImpulseScalar() / mTimeFactor.getTimeFactor();
        const CVector v = r.xformB2I(*velocity) * s;
        for (int i = 0; i < mNumSimBones; ++i) {
            BodySetAngularVelLimit(mSimBones[i]->mBody, 628.3185f);
        }
        if (!hitPoint) {
            for (int i = 0; i < mNumSimBones; ++i) {
                // Force in proportion to mass gives all bodies the same change of speed, so the
                // rag-doll sets off as a whole.
                const CVector f = v * BodyGetMassValue(mSimBones[i]->mBody);
                BodyAddForce(mSimBones[i]->mBody, f.x, f.y, f.z);
            }
        } else {
            const CVector h = r.xformB2I(*hitPoint) + t;
            // The body whose centre is nearest takes the force at the hit point itself, which also
            // makes it spin. Squared distances are enough to compare.
            int nearest = 0;
            float best = (mSimBones[0]->mWorldPos - h).lengthSq();
            for (int i = 1; i < mNumSimBones; ++i) {
                const float d = (mSimBones[i]->mWorldPos - h).lengthSq();
                if (d < best) {
                    best = d;
                    nearest = i;
                }
            }
            dxBody* hit = mSimBones[nearest]->mBody;
            const CVector f = v * BodyGetMassValue(hit);
            BodyAddForceAtPos(hit, f.x, f.y, f.z, h.x, h.y, h.z);
            int connected = 0;
            for (int i = 0; i < mNumSimBones; ++i) {
                // Counts the bodies joined to the one hit, in a pass of its own because the share
                // below needs the total. Contact joints are excluded, so merely touching does not
                // make a neighbour.
                if (i != nearest && AreConnectedExcluding(mSimBones[i]->mBody, hit, eJointTypeContact)) {
                    ++connected;
                }
            }
            // With 12 bones and 3 neighbours the share is 12 / 4 = 3, so the neighbours are pushed
            // with three times their own mass.
            const float share = float(mNumSimBones) / float(connected + 1);
            for (int i = 0; i < mNumSimBones; ++i) {
                if (i != nearest && AreConnectedExcluding(mSimBones[i]->mBody, hit, eJointTypeContact)) {
                    const CVector g = v * (BodyGetMassValue(mSimBones[i]->mBody) * share);
                    BodyAddForce(mSimBones[i]->mBody, g.x, g.y, g.z);
                }
            }
        }
    }
    // Comes last because the steps above attach and enable all bones. The joint now ties the
    // parent's body to the world at the pinned place, and the bone's own body drops out of the
    // simulation.
    for (int i = 0; i < mNumSimBones; ++i) {
        CSoftBodyBone& b = *mSimBones[i];
        if (!b.mPinned || !b.mParentSim) {
            continue;
        }
        JointAttach(b.mJoint, b.mParentSim->mBody, nullptr);
        setAnchor(b.mJoint, b.mJointType, b.mWorldPos, "CSoftBodySim::startSBS - Don't know what to do");
        JointAttach(b.mMotor, nullptr, nullptr);
        BodyDisable(b.mBody);
        GeomDisable(b.mGeom);
    }
}

// Clearing mJointsAttached makes the next start place and attach everything afresh, and a life
// timer of 0 makes the rag-doll count as at rest. The geoms stay enabled if mCollideWithHero is
// set.
void CSoftBodySim::stopSBS() {
    mActive = mTweening = 0;
    for (int i = 0; i < mNumSimBones; ++i) {
        BodyDisable(mSimBones[i]->mBody);
        if (!mCollideWithHero) {
            GeomDisable(mSimBones[i]->mGeom);
        }
    }
    mLifeTimer = 0.0f;
    mJointsAttached = 0;
    if (mSpareBall) {
        JointAttach(mSpareBall, nullptr, nullptr);
    }
    if (mSpareHinge) {
        JointAttach(mSpareHinge, nullptr, nullptr);
    }
}

// Does just the copying from bodies to bones. Timers, animation, anchors and tweening are left to
// process, so the caller must have prepared the model's pose.
void CSoftBodySim::processBonesim(float dt, CDeformableModelInstance* instance, CVector*, const CVector* position,
                                  const CMatrix* orient) {
    if (position && position->y < kLostHeight) {
        mLifeTimer = 0.0f;
        disableAll();
        return;
    }
    const CVector t = position ? *position : vzero;
    const CMatrix r = orient ? *orient : kMatrixIdentity;
    const float factor = mTimeFactor.getTimeFactor();
    for (int i = 0; i < mNumSimBones; ++i) {
        BodySetTimeFactor(mSimBones[i]->mBody, factor);
        mSimBones[i]->process(dt, instance, t, r);
    }
    mLastPos = t;
    mLastRot = r;
}

// The order matters: anchors and motor targets first, then the timers, then a base pose for the
// model, then the bones written over it from their bodies, and last the tween, which needs the
// finished pose.
void CSoftBodySim::process(float dt, CDeformableModelInstance* instance, CVector*, const CVector* position,
                           const CMatrix* orient, int useAnimation, int keepPose) {
    ProfileScope scope(theSoftBodyProcessTag);
    if (mNumSimBones <= 0) {
        return;
    }
    const CVector t = position ? *position : vzero;
    const CMatrix r = orient ? *orient : kMatrixIdentity;
    CSoftBodyBone& first = *mSimBones[0];
    // For a rag-doll that hangs from an animated body the animation is posed first. Pinned bones
    // and the first joint's anchor are then taken from it, so they move with the actor. keepPose
    // means the caller has already posed the model.
    if (!useAnimation && first.mBoneIndex != 0) {
        if (!keepPose) {
            instance->poseToAnimation();
        }
        for (int i = 0; i < mNumSimBones; ++i) {
            CSoftBodyBone& b = *mSimBones[i];
            if (b.mPinned) {
                b.pose(instance);
                b.worldPose(t, r);
            }
        }
        const CVector anchor = r.xformB2I(instance->getBoneOrgInBodySpace(first.mBoneIndex)) + t;
        setAnchor(first.mJoint, first.mJointType, anchor, "CSoftBodySim::process - Don't know what to do");
    }
    // Makes the physics strive for the animation: the bodies are moved to the animated pose just
    // long enough to read the motor angles, and then go back.
    if (useAnimation) {
        ProfileScope animationScope(theSoftBodyUseAnimationTag);
        for (int i = 0; i < mNumSimBones; ++i) {
            CSoftBodyBone& b = *mSimBones[i];
            const float* p = BodyGetPosition(b.mBody);
            b.mSavedPos = CVector(p[0], p[1], p[2]);
            std::memcpy(b.mSavedRot, BodyGetRotation(b.mBody), sizeof(b.mSavedRot));
        }
        instance->poseToAnimation();
        for (int i = 0; i < mNumSimBones; ++i) {
            CSoftBodyBone& b = *mSimBones[i];
            b.pose(instance);
            b.worldPose(t, r);
            placeBody(b.mBody, b.mWorldPos, b.mWorldRot);
        }
        for (int i = 0; i < mNumSimBones; ++i) {
            CSoftBodyBone& b = *mSimBones[i];
            if (!b.mParentSim || b.mJointType != eSoftBodyJoint_Ball) {
                continue;
            }
            for (int axis = 0; axis < 3; ++axis) {
                // An angle of 0.4 sets both stops to 0.4, so the joint is drawn to that angle.
                // This replaces the stops that attachJoints set, which return at the next
                // attaching.
                const float angle = JointGetAMotorAngle(b.mMotor, axis);
                JointSetAMotorParam(b.mMotor, axisParam(eParamLoStop, axis), angle);
                JointSetAMotorParam(b.mMotor, axisParam(eParamHiStop, axis), angle);
                JointSetAMotorParam(b.mMotor, axisParam(eParamStopERP, axis), 0.1f);
                JointSetAMotorParam(b.mMotor, axisParam(eParamStopCFM, axis), 0.1f);
            }
        }
        // Without this the rag-doll would jump to the animated pose instead of being drawn towards
        // it.
        for (int i = 0; i < mNumSimBones; ++i) {
            CSoftBodyBone& b = *mSimBones[i];
            BodySetPosition(b.mBody, b.mSavedPos.x, b.mSavedPos.y, b.mSavedPos.z);
            BodySetRotation(b.mBody, b.mSavedRot);
        }
    }
    if (mActive) {
        mRunTime += dt;
    }
    // The timer stands still while mCollideWithHero is set. When it runs out only the bodies are
    // switched off; the geoms stay, and the pose is still copied from the resting bodies.
    if (!mCollideWithHero && mActive) {
        mLifeTimer -= dt;
        if (mLifeTimer <= 0.0f) {
            mLifeTimer = 0.0f;
            for (int i = 0; i < mNumSimBones; ++i) {
                BodyDisable(mSimBones[i]->mBody);
            }
        }
    }
    // An actor below -1000 is taken as lost: everything is switched off, and the timer at 0 makes
    // the rag-doll count as at rest.
    if (position && position->y < kLostHeight) {
        mLifeTimer = 0.0f;
        disableAll();
        return;
    }
    // Gives a whole-body rag-doll a base pose, so that bones without a body of their own have a
    // defined place before the simulated ones are written. With useAnimation the animated pose
    // from above plays this part.
    if (!useAnimation && first.mBoneIndex == 0) {
        mBlendTimer = std::max(mBlendTimer - dt, 0.0f);
        instance->poseToHome(nullptr);
    }
    const float factor = mTimeFactor.getTimeFactor();
    for (int i = 0; i < mNumSimBones; ++i) {
        BodySetTimeFactor(mSimBones[i]->mBody, factor);
        mSimBones[i]->process(dt, instance, t, r);
    }
    if (mTweening) {
        disableAll();
        mTweenElapsed += dt;
        // Tested before the division below, so a duration of 0 goes straight to the animation and
        // does not divide by zero.
        if (mTweenElapsed >= mTweenDuration) {
            stopSBS();
            setFirstChannel(instance, mTweenAnim, mTweenFrame);
            return;
        }
        // The pose just written from the bodies is saved, the target animation is posed, and the
        // saved pose is mixed back in. With a duration of 0.5 and 0.2 elapsed its weight is 0.6;
        // it falls to 0 as the animation takes over.
        instance->getPose(theSoftBodyPose);
        setFirstChannel(instance, mTweenAnim, mTweenFrame);
        instance->tweenToPose(theSoftBodyPose, 1.0f - mTweenElapsed / mTweenDuration, nullptr);
    }
    mLastPos = t;
    mLastRot = r;
}

// Only records the target; the blending happens in later calls of process. The heading of the
// first bone is returned, which tells the caller which way the body lies. A start after this
// attaches the joints anew.
float CSoftBodySim::tweenToAnimation(int animation, float frame, float duration) {
    mTweenAnim = animation;
    mTweenFrame = frame;
    mTweenDuration = duration;
    mTweenElapsed = 0.0f;
    mTweening = 1;
    mJointsAttached = 0;
    return mNumSimBones > 0 ? mSimBones[0]->mWorldRot.extractPBH().heading : 0.0f;
}

bool CSoftBodySim::isSBSAtRest() const {
    // Both tests are needed: the life timer stands still with mCollideWithHero, so mRunTime then
    // ends the guard. Half a second after a normal start the values are 9.5 and 0.5, and the
    // answer is false.
    if (mLifeTimer > 9.0f && mRunTime < kRestGuardTime) {
        return false; // within the first second of a start
    }
    if (mLifeTimer <= 0.0f) {
        return true;
    }
    for (int i = 0; i < mNumSimBones; ++i) {
        // With time left on the timer, rest means that the physics has put all the bodies to
        // sleep.
        if (BodyIsEnabled(mSimBones[i]->mBody)) {
            return false;
        }
    }
    return true;
}

// As isSBSAtRest, but a body that is awake and already a candidate for automatic sleep counts as
// resting, so this can turn true earlier.
bool CSoftBodySim::isSBSNearRest() const {
    if (mLifeTimer > 9.0f && mRunTime < kRestGuardTime) {
        return false; // within the first second of a start
    }
    if (mLifeTimer <= 0.0f) {
        return true;
    }
    for (int i = 0; i < mNumSimBones; ++i) {
        dxBody* b = mSimBones[i]->mBody;
        if (BodyIsEnabled(b) && !BodyIsAutoDisableCandidate(b)) {
            return false;
        }
    }
    return true;
}

// Moves the bones' body-space places so that the first one lies above the origin by half its
// width, and returns the shift. A first bone at (3, 5, 1) of width 2 gives (3, 4, 1) and ends at
// (0, 1, 0). World places stay as they are, and while tweening nothing moves.
CVector CSoftBodySim::getDelta() {
    if (mTweening || mNumSimBones <= 0) {
        return vzero;
    }
    CVector d = mSimBones[0]->mBodyPos;
    d.y -= 0.5f * mSimBones[0]->mSize.x;
    for (int i = 0; i < mNumSimBones; ++i) {
        mSimBones[i]->mBodyPos -= d;
    }
    return d;
}

// With all false only bodies that are awake count, so the sum drops as bones fall asleep. It is
// worked out from the weights in the definition, converted as in attachJoints.
float CSoftBodySim::getMass(bool all) const {
    float total = 0.0f;
    for (int i = 0; i < mNumSimBones; ++i) {
        if (all || BodyIsEnabled(mSimBones[i]->mBody)) {
            total += CPhysics::convertLbsToMass(mSimBones[i]->mWeightLbs);
        }
    }
    return total;
}

// Measures to the bodies' centres and gives null when there are no bones; of equal distances the
// first bone wins.
dxBody* CSoftBodySim::getClosestBodyToPoint(const CVector& p) const {
    dxBody* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < mNumSimBones; ++i) {
        const float* q = BodyGetPosition(mSimBones[i]->mBody);
        const float d = (CVector(q[0], q[1], q[2]) - p).lengthSq();
        if (!best || d < bestDistance) {
            best = mSimBones[i]->mBody;
            bestDistance = d;
        }
    }
    return best;
}

// Brings the query into the bone's own space, where its shape becomes an upright box around the
// origin. mWorldPos and mWorldRot must be current, which a recent process ensures.
int CSoftBodySim::collideWithPart(CCollisionInfo& query, int bone) {
    if (bone < 0 || bone >= mNumSimBones) {
        return 0;
    }
    const CSoftBodyBone& b = *mSimBones[bone];
    CVector half;
    if (b.mShape == eSoftBodyShape_Box) {
        half = b.mSize * 0.5f;
    } else if (b.mShape == eSoftBodyShape_Sphere) {
        // Round shapes are tested as the box around them: a sphere of width 4 gives 2 in all
        // directions, and a capsule 2 wide and 10 long gives (1, 1, 5).
        half = CVector(b.mSize.x, b.mSize.x, b.mSize.x) * 0.5f;
    } else {
        half = CVector(b.mSize.x, b.mSize.x, b.mSize.z) * 0.5f;
    }
    CBoundingBox3D box;
    box.min = -half;
    box.max = half;
    CCollisionInfo local;
    query.instance(b.mWorldPos, b.mWorldRot, &local);
    const bool hit = local.intersectBox(box);
    // Has to run after a miss too, and therefore stands before the test of hit.
    query.instanceRestore(b.mWorldPos, b.mWorldRot, local);
    if (!hit) {
        return 0;
    }
    mTimeFactor.resetStartTime();
    if (SCollisionResult* r = query.getResult()) {
        // Callers get the skeleton's bone index here, not the position in mSimBones that was
        // passed in.
        r->context.part = b.mBoneIndex;
    }
    return 1;
}
