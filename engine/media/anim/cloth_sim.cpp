// Bone-chain cloth (see cloth_sim.h): the definition, set-up and the per-frame step.
#include "engine/media/anim/cloth_sim.h"

#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "engine/media/anim/skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// Simulates cloth as chains of bones, each reduced to one moving point at its tip. CClothSim::load
// reads a versioned text definition, setup binds it to a model instance in its home pose, and
// process then steps every bone: forces, link and length constraints, capsules, angle limits,
// ground, and finally the new pose written back to the instance. Points and velocities are kept in
// body space. Two globals carry state between the classes: currentVersion, set by load and read
// again by setup, and worldGroundHeight, set at the start of each process. A definition must
// therefore be set up before another is loaded.
int currentVersion = 0;
float worldGroundHeight = 0.0f;

namespace {

ProfileTag theClothProcessTag("CClothSim_process");
ProfileTag theBoneSimProcessTag("SBoneSim_process");
ProfileTag theBoneSimCollideTag("SBoneSim_process_collide");
ProfileTag theBoneSimConstrainTag("SBoneSim_process_constrain");
ProfileTag theBoneSimPoseTag("SBoneSim_process_pose");
ProfileTag theClothFindTrisTag("CClothSim_processFindTrisInSphere");

// No definition names more bones than a skeleton holds; larger counts are damaged data.
constexpr int kMaxClothCount = kMaxBones;
// Each link takes a slot in the tables of both bones it joins, so all the tables together hold
// half as many links as they have slots.
constexpr int kMaxClothLinkCount = kMaxBones * kMaxBoneSimLinks / 2;

CVector normalized(CVector v) {
    v.normalize();
    return v;
}

// A quoted name of at most size - 1 characters at the stream's position; a longer one fails.
bool readQuotedName(CInStream& s, char* name, int size, const char* what, String& error) {
    char format[16];
    // Builds the scan format from the buffer size: for a size of 32 it is a quote followed by
    // %31[^"], leaving room for the terminator.
    std::snprintf(format, sizeof(format), "\"%%%d[^\"]", size - 1);
    name[0] = 0;
    s.scanf(format, name);
    // The scan stops at the closing quote or at the length limit, and only the first leaves a
    // quote as the next character. That quote is not consumed, which is why the callers' next
    // format begins with one.
    if (s.peek() != '"') {
        error.printf("%s - name '%s...' is longer than %d characters", what, name, size - 1);
        return false;
    }
    return true;
}

bool checkCount(int count, int limit, const char* what, String& error) {
    // The limit itself is allowed. Only the upper end is tested: the caller allocates for counts
    // above zero, so a negative count acts as an empty list.
    if (count > limit) {
        error.printf("CClothSim::load - %d %s is more than %d", count, what, limit);
        return false;
    }
    return true;
}

} // namespace

void SBoneSim::reset() {
    mPoint = mVel = mPrevPoint = vzero;
    mSpring = 0.0f;
    mDamping = 0.98f;
    mGravity = 32.0f;
    mInertia = 0.01f;
    mCollide = 0;
    mTipRadius = 0.0625f;
    mGroundFriction = 0.5f;
    mReservedFloat = 0.75f;
    mLimitAngles = 0;
    mCollideSegment = 0;
    mSegmentRadius = 0.0625f;
    mUseVerlet = 0;
    mTipOffset = vzero;
    mLength = 0.0f;
    mBoneName[0] = 0;
    mBoneIndex = 0;
    mParentBone = -1;
    mReservedInt = 0;
    // Limits this wide leave the angles free in practice until a definition narrows them.
    mPitchMin = mHeadingMin = -9999.9f;
    mPitchMax = mHeadingMax = 9999.9f;
    mNumLinks = 0;
    std::fill(mLinks, mLinks + kMaxBoneSimLinks, nullptr);
    std::fill(mLinkRest, mLinkRest + kMaxBoneSimLinks, 0.0f);
    mRootOrient = quatIdentity;
}

bool SBoneSim::load(CInStream& s, String&) {
    // Set by CClothSim::load from the file's header before any bone is read.
    const int v = currentVersion;
    // These versions identify the bone by number, so the name line is passed over and setup fills
    // the name in from the skeleton. Versions from 8 on have only the name, and setup looks the
    // number up.
    if (v >= 2 && v <= 7) {
        s.skipLine(1);
    } else {
        s.getLine(mBoneName, kBoneSimNameSize);
    }
    CVector& t = mTipOffset;
    // Each branch must match its version's line field for field. A field the version lacks is not
    // assigned here and keeps the value it had, so a new field needs a usable default as well as a
    // new branch.
    if (v < 3) {
        s.scanf("%d,%f,%f\n", &mBoneIndex, &mSpring, &mDamping);
        mGravity = 32.0f;
    } else if (v == 3) {
        s.scanf("%d,%f,%f,%f\n", &mBoneIndex, &mSpring, &mDamping, &mGravity);
    } else if (v == 4) {
        s.scanf("%d,%f,%f,%f,%f,%f,%f\n", &mBoneIndex, &mSpring, &mDamping, &mGravity, &t.x, &t.y, &t.z);
    } else if (v == 5) {
        s.scanf("%d,%f,%f,%f,%f,%f,%f,%f\n", &mBoneIndex, &mSpring, &mDamping, &mGravity, &mInertia, &t.x, &t.y, &t.z);
    } else if (v == 6) {
        s.scanf("%d,%f,%f,%f,%f,%d,%f,%f,%f\n", &mBoneIndex, &mSpring, &mDamping, &mGravity, &mInertia, &mCollide, &t.x,
                &t.y, &t.z);
    } else if (v == 7) {
        s.scanf("%d,%f,%f,%f,%f,%d,%f,%f,%f,%d\n", &mBoneIndex, &mSpring, &mDamping, &mGravity, &mInertia, &mCollide,
                &t.x, &t.y, &t.z, &mReservedInt);
    } else if (v <= 9) {
        s.scanf("%f,%f,%f,%f,%d,%f,%f,%f,%d\n", &mSpring, &mDamping, &mGravity, &mInertia, &mCollide, &t.x, &t.y, &t.z,
                &mReservedInt);
    } else if (v == 10) {
        s.scanf("%f,%f,%f,%f,%d,%f,%f,%f,%d,%f\n", &mSpring, &mDamping, &mGravity, &mInertia, &mCollide, &t.x, &t.y,
                &t.z, &mReservedInt, &mTipRadius);
    } else if (v == 11) {
        s.scanf("%f,%f,%f,%f,%d,%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f\n", &mSpring, &mDamping, &mGravity, &mInertia,
                &mCollide, &t.x, &t.y, &t.z, &mReservedInt, &mTipRadius, &mPitchMin, &mPitchMax, &mHeadingMin,
                &mHeadingMax, &mGroundFriction, &mReservedFloat);
    } else if (v <= 13) {
        s.scanf("%f,%f,%f,%f,%d,%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f,%d\n", &mSpring, &mDamping, &mGravity, &mInertia,
                &mCollide, &t.x, &t.y, &t.z, &mReservedInt, &mTipRadius, &mPitchMin, &mPitchMax, &mHeadingMin,
                &mHeadingMax, &mGroundFriction, &mReservedFloat, &mLimitAngles);
    } else if (v <= 16) {
        s.scanf("%f,%f,%f,%f,%d,%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f,%d,%d,%f\n", &mSpring, &mDamping, &mGravity, &mInertia,
                &mCollide, &t.x, &t.y, &t.z, &mReservedInt, &mTipRadius, &mPitchMin, &mPitchMax, &mHeadingMin,
                &mHeadingMax, &mGroundFriction, &mReservedFloat, &mLimitAngles, &mCollideSegment, &mSegmentRadius);
    } else {
        s.scanf("%f,%f,%f,%f,%d,%f,%f,%f,%d,%f,%f,%f,%f,%f,%f,%f,%d,%d,%f,%d\n", &mSpring, &mDamping, &mGravity,
                &mInertia, &mCollide, &t.x, &t.y, &t.z, &mReservedInt, &mTipRadius, &mPitchMin, &mPitchMax,
                &mHeadingMin, &mHeadingMax, &mGroundFriction, &mReservedFloat, &mLimitAngles, &mCollideSegment,
                &mSegmentRadius, &mUseVerlet);
    }
    return true;
}

void SBoneSim::setup(CDeformableModelInstance* instance, int bone) {
    if (bone < 0 || bone >= instance->getBoneCount()) {
        GTFO("SBoneSim::setup - invalid bone index");
    }
    mBoneIndex = bone;
    // The tip is measured in the home pose, whatever the instance was doing, so the caller's
    // current pose is replaced.
    instance->poseToHome(nullptr);
    mLength = mTipOffset.length();
    const CXForm& m = instance->getOneMatrix(bone);
    // Starts the point exactly where the home pose puts the tip, with no velocity and no previous
    // movement, so the cloth does not jump on its first step.
    mPoint = mPrevPoint = mTipOffset * m;
    mVel = vzero;
    const CSkeleton* skeleton = instance->getSkeletonPtr();
    mParentBone = skeleton->mBones[bone].mParent;
    // A bone without a parent is simulated by its origin instead of its tip, and writePose moves
    // the whole bone to the point.
    if (mParentBone < 0) {
        mPoint = instance->getBoneOrgInBodySpace(bone);
        mTipOffset = vzero;
    }
    std::snprintf(mBoneName, sizeof(mBoneName), "%s", skeleton->mBones[bone].mName);
    // Links are cleared here, so CClothSim::setup must build them after every bone has been
    // through this.
    mNumLinks = 0;
}

CVector SBoneSim::accelerate(float dt, CDeformableModelInstance*, const CVector* movement, const CMatrix* orient,
                             const CXForm& boneToBody) const {
    const float invDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    CVector g(0.0f, -mGravity, 0.0f);
    if (orient) {
        // Gravity points down in the world. With an orientation it is turned into body space,
        // where the points live; without one the body's axes are taken as the world's.
        g = orient->xformI2B(g);
    }
    CVector a = g;
    if (movement) {
        // Movement is the body's displacement over the step, so dividing by dt twice makes it an
        // acceleration, and the cloth lags the opposite way. At dt = 1/60, a move of 0.1 with an
        // inertia of 0.01 gives 0.1 * 3600 * 0.01 = 3.6.
        a -= *movement * (invDt * invDt * mInertia);
    }
    const CVector target = mTipOffset * boneToBody;
    // The spring pulls toward where the tip would be if the bone simply followed its current pose.
    // A spring of 0 leaves the bone hanging freely.
    a += (target - mPoint) * mSpring;
    return a;
}

void SBoneSim::constrainLinks(float invDt) {
    for (int i = 0; i < mNumLinks; ++i) {
        const CVector d = mPoint - mLinks[i]->mPoint;
        const float len = d.length();
        // A link works like a string: it pulls when stretched and does nothing when slack. With a
        // rest length of 1 and a distance of 1.25 the point moves 0.25 toward its partner, and at
        // 60 steps a second the velocity changes by 15. Only this end moves; the partner has its
        // own entry for the link and corrects itself in its own step.
        if (len > mLinkRest[i]) {
            const float e = len - mLinkRest[i];
            const CVector u = normalized(d);
            mPoint -= u * e;
            mVel -= u * (e * invDt);
        }
    }
}

void SBoneSim::constrainLength(const CVector& origin, float invDt) {
    const CVector d = mPoint - origin;
    // Unlike a link this works both ways: the error is negative when the point is too close, and
    // the same subtraction then pushes it out. It runs after the links, so the bone keeps its
    // length even when a link is left slightly stretched.
    const float e = d.length() - mLength;
    const CVector u = normalized(d);
    mPoint -= u * e;
    mVel -= u * (e * invDt);
}

void SBoneSim::limitAngles(CDeformableModelInstance* instance, const CXForm& boneToBody, const CVector& origin,
                           float invDt) {
    CXForm axes;
    axes.setupLocalToParent(vzero, instance->getSkeletonPtr()->mBones[mBoneIndex].mAnimAxes);
    // The frame the limits are measured in: the bone's animation axes carried into body space by
    // its current matrix.
    const CXForm f = axes * boneToBody;
    const CVector d = mPoint - origin;
    const float* X = f.X;
    // Takes the dot product of the offset with each of the frame's three axes, which undoes its
    // rotation. Elements 3, 7 and 11 are left out because only the direction matters.
    const CVector local(X[0] * d.x + X[1] * d.y + X[2] * d.z, X[4] * d.x + X[5] * d.y + X[6] * d.z,
                        X[8] * d.x + X[9] * d.y + X[10] * d.z);
    CEulerAngles angles = delta2Orient(local);
    if (angles.pitch < mPitchMin) {
        angles.pitch = mPitchMin;
    }
    if (angles.pitch > mPitchMax) {
        angles.pitch = mPitchMax;
    }
    if (angles.heading < mHeadingMin) {
        angles.heading = mHeadingMin;
    }
    if (angles.heading > mHeadingMax) {
        angles.heading = mHeadingMax;
    }
    // Rebuilds the point from the clamped angles at exactly mLength from the origin, so the length
    // constraint still holds afterwards.
    const CVector p = origin + f.rotate(orient2Delta(angles)) * mLength;
    // Only half of the correction goes into the velocity, as with the tip's push out of a capsule.
    mVel += (p - mPoint) * (0.5f * invDt);
    mPoint = p;
}

void SBoneSim::collideGround(int groundMode, const CVector* position, const CMatrix* orient, float invDt) {
    if (groundMode == 0) {
        return;
    }
    // Mode 2 tests against the ground in world space, 0 skips the test, and any other value tests
    // the height in body space directly.
    if (groundMode == 2) {
        const CMatrix& r = orient ? *orient : kMatrixIdentity;
        const CVector w = r.xformB2I(mPoint) + (position ? *position : vzero);
        if (w.y - mTipRadius < worldGroundHeight) {
            const float h = worldGroundHeight - (w.y - mTipRadius);
            // The lift is straight up in the world, so it is turned back into body space before it
            // is added to the point.
            const CVector delta = r.xformI2B(CVector(0.0f, h, 0.0f));
            mPoint += delta;
            // The upward correction is added before friction scales the whole velocity. A tip 0.05
            // too low at 60 steps a second gains 3 upward, and a friction of 0.5 then halves the
            // sum.
            mVel = (mVel + delta * invDt) * mGroundFriction;
        }
        return;
    }
    // The body-space ground lies at the ground height too: resting at the tip radius alone
    // would sink a cloth whose ground is above 0 into it, or lift it off one below.
    if (mPoint.y - mTipRadius < worldGroundHeight) {
        const float h = worldGroundHeight + mTipRadius - mPoint.y;
        mPoint.y += h;
        mVel = (mVel + CVector(0.0f, h * invDt, 0.0f)) * mGroundFriction;
    }
}

void SBoneSim::writePose(CDeformableModelInstance* instance) {
    ProfileScope scope(theBoneSimPoseTag);
    // There is no parent to swing from, so the bone is moved to the point and given its fixed
    // orientation.
    if (mParentBone < 0) {
        instance->setBoneOrgInBodySpace(mBoneIndex, mPoint);
        instance->setBoneOrientInParentBoneSpace(mBoneIndex, mRootOrient);
    } else if (mLength > 0.0f) {
        const CXForm parentInverse = inverse(instance->getOneMatrix(mParentBone));
        // Both directions are compared in the parent's space, because that is the space the
        // orientation is written in. The result is the rotation that turns the rest direction of
        // the tip onto the line from the bone's origin to the simulated point.
        const CVector p = mPoint * parentInverse;
        const CVector a = normalized(mTipOffset);
        const CVector b = normalized(p - instance->getBoneOrgInParentBoneSpace(mBoneIndex));
        instance->setBoneOrientInParentBoneSpace(mBoneIndex, quatRotVectorIntoVector(a, b));
    } else {
        // With no length there is no direction to aim along, so the bone's origin is placed at the
        // point instead.
        instance->setBoneOrgInBodySpace(mBoneIndex, mPoint);
    }
}

void SBoneSim::process(float dt, CDeformableModelInstance* instance, CVector* movement, int numCollide,
                       SCollideBone* collide, CVector* unused, const CVector* position, const CMatrix* orient,
                       int groundMode) {
    // The integrator is chosen bone by bone, so one cloth may mix the two.
    if (mUseVerlet) {
        processVerlet(dt, instance, movement, numCollide, collide, unused, position, orient, groundMode);
        return;
    }
    ProfileScope scope(theBoneSimProcessTag);
    mPrevPoint = mPoint;
    // Read once, before anything is written back: the origin and the spring target stay fixed for
    // the whole step, and the pose changes only at the end.
    const CXForm boneToBody = instance->getOneMatrix(mBoneIndex);
    const float invDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    // Damping is applied once a step and is not scaled by dt. At 0.98 about 30 per cent of a
    // velocity is left after 60 steps, so changing the step rate changes how heavy the cloth
    // feels.
    mVel *= mDamping;
    const CVector origin = boneToBody.extractTrans();
    const CVector a = accelerate(dt, instance, movement, orient, boneToBody);
    // The velocity is updated first and the point moves with the new value, which is steadier for
    // springs than moving with the old one.
    mVel += a * dt;
    mPoint += mVel * dt;
    {
        ProfileScope constrain(theBoneSimConstrainTag);
        constrainLinks(invDt);
        constrainLength(origin, invDt);
    }
    if (mCollide) {
        ProfileScope collideScope(theBoneSimCollideTag);
        if (mCollideSegment) {
            // Tests the middle of a segment, so a capsule cannot slip through between two points
            // that are both outside it.
            auto pushMiddle = [&](const CVector& m0) {
                CVector m = m0;
                bool hit = false;
                for (int c = 0; c < numCollide; ++c) {
                    hit |= collide[c].pushOut(m, mSegmentRadius);
                }
                if (hit) {
                    const CVector delta = m - m0;
                    // The other end stays put, so the middle moves half as far as the tip, and the
                    // tip has to move by twice the push.
                    mPoint += delta * 2.0f;
                    mVel += delta * invDt;
                }
            };
            pushMiddle((origin + mPoint) * 0.5f);
            for (int i = 0; i < mNumLinks; ++i) {
                pushMiddle((mPoint + mLinks[i]->mPoint) * 0.5f);
            }
        }
        // The tip goes through the capsules one after another, each starting from where the last
        // one left it. Where two overlap, the later one in the array has the final say.
        for (int c = 0; c < numCollide; ++c) {
            CVector p = mPoint;
            if (collide[c].pushOut(p, mTipRadius)) {
                mVel += (p - mPoint) * (0.5f * invDt);
                mPoint = p;
            }
        }
    }
    if (mLimitAngles) {
        limitAngles(instance, boneToBody, origin, invDt);
    }
    // The ground comes after every other correction, so a tip is not left below it by a capsule or
    // an angle limit. The pose is written only when the point is final.
    collideGround(groundMode, position, orient, invDt);
    writePose(instance);
}

void SBoneSim::processVerlet(float dt, CDeformableModelInstance* instance, CVector* movement, int numCollide,
                             SCollideBone* collide, CVector*, const CVector* position, const CMatrix* orient,
                             int groundMode) {
    ProfileScope scope(theBoneSimProcessTag);
    const CXForm boneToBody = instance->getOneMatrix(mBoneIndex);
    const float invDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    mVel *= mDamping;
    const CVector origin = boneToBody.extractTrans();
    const CVector a = accelerate(dt, instance, movement, orient, boneToBody);
    mPoint = mPoint + (mPoint - mPrevPoint) + a * (32.0f * dt * dt);
    {
        ProfileScope constrain(theBoneSimConstrainTag);
        constrainLinks(invDt);
        constrainLength(origin, invDt);
    }
    if (mCollide) {
        ProfileScope collideScope(theBoneSimCollideTag);
        for (int c = 0; c < numCollide; ++c) {
            CVector p = mPoint;
            if (collide[c].pushOut(p, mTipRadius)) {
                mVel += (p - mPoint) * (0.5f * invDt);
                mPoint = p;
            }
        }
        // Pushes the middle of each link out using the tip radius. Both ends move by the full
        // push, which moves the middle by the same amount. This changes the linked bone's point
        // too, whether or not that bone has had its own step this frame.
        for (int i = 0; i < mNumLinks; ++i) {
            const CVector m0 = (mPoint + mLinks[i]->mPoint) * 0.5f;
            CVector m = m0;
            bool hit = false;
            for (int c = 0; c < numCollide; ++c) {
                hit |= collide[c].pushOut(m, mTipRadius);
            }
            if (hit) {
                const CVector delta = m - m0;
                mPoint += delta;
                mLinks[i]->mPoint += delta;
                mVel += delta * invDt;
            }
        }
    }
    if (mLimitAngles) {
        limitAngles(instance, boneToBody, origin, invDt);
    }
    collideGround(groundMode, position, orient, invDt);
    writePose(instance);
    mPrevPoint = mPoint;
}

// Pushes a point of radius r out of a capsule lying along local z from 0 to mLength. Adding r to
// the radii lets the sphere be treated as a point. The cross-section is an ellipse, and the
// rounded ends are half ellipsoids using the mean radius along z. When it returns false, p is
// untouched.
bool SCollideBone::pushOut(CVector& p, float r) const {
    const CVector l = mBodyToLocal.xformI2B(p - mOrigin);
    const float ax = mRadiusX + r, ay = mRadiusY + r, az = mRadiusMean + r;
    const float len = mLength;
    CVector moved;
    if (l.z >= 0.0f && l.z <= len) {
        const float qx = l.x / ax, qy = l.y / ay;
        // Dividing by the radii turns the ellipse into a unit circle, so a length below 1 means
        // inside. A point at x = 0.3 with both radii 0.5 gives 0.6 and is moved out to x = 0.5,
        // its z unchanged.
        if (std::sqrt(qx * qx + qy * qy) >= 1.0f) {
            return false;
        }
        const CVector n = normalized(CVector(l.x, l.y, 0.0f));
        moved = CVector(n.x * ax, n.y * ay, l.z);
    } else if (l.z > -az && l.z < 0.0f) {
        const float qx = l.x / ax, qy = l.y / ay, qz = l.z / az;
        if (std::sqrt(qx * qx + qy * qy + qz * qz) >= 1.0f) {
            return false;
        }
        const CVector n = normalized(l);
        moved = CVector(n.x * ax, n.y * ay, n.z * az);
    } else if (l.z > len && l.z < len + az) {
        // The far cap is the near one shifted by the length: z is measured from the end, and the
        // length is added back after the push.
        const float z = l.z - len;
        const float qx = l.x / ax, qy = l.y / ay, qz = z / az;
        if (std::sqrt(qx * qx + qy * qy + qz * qz) >= 1.0f) {
            return false;
        }
        const CVector n = normalized(CVector(l.x, l.y, z));
        moved = CVector(n.x * ax, n.y * ay, n.z * az + len);
    } else {
        return false;
    }
    p = mOrigin + mBodyToLocal.xformB2I(moved);
    return true;
}

CClothSim::CClothSim()
    : mNumCollideBones(0), mCollideBones(nullptr), mNumLinks(0), mLinks(nullptr), mNumSims(0), mSims(nullptr),
      mReservedInt(0), mPoseBoneCount(0), mSimPose(nullptr), mGroundHeight(0.0f), mLinkScale(1.0f), mActivity(1.0f) {}

CClothSim::~CClothSim() {
    reset();
}

// Frees everything load and setup made, including the links' pointers into mSims, so a new setup
// is needed after the next load. It may be called on an empty object. mGroundHeight is not
// changed.
void CClothSim::reset() {
    delete[] mSims;
    delete[] mCollideBones;
    delete[] mLinks;
    delete[] mSimPose;
    mSims = nullptr;
    mCollideBones = nullptr;
    mLinks = nullptr;
    mSimPose = nullptr;
    mNumSims = mNumCollideBones = mNumLinks = 0;
    mPoseBoneCount = 0;
    mReservedInt = 0;
    mLinkScale = 1.0f;
    mActivity = 1.0f;
}

bool CClothSim::load(const char* name, String& error) {
    CInStreamMemory stream;
    if (!CSkeletalSimFileCache::cache(name, stream, error)) {
        return false;
    }
    return load(stream, error);
}

bool CClothSim::load(CInStream& s, String& error) {
    reset();
    s.skipLine(1);
    int version = 0;
    s.scanf("%d\n", &version);
    // Published for SBoneSim::load and for setup, which both choose between bone numbers and bone
    // names by it.
    currentVersion = version;
    s.skipLine(1);
    int count = 0;
    s.scanf("%d\n", &count);
    s.skipLine(1);
    // Checked before the allocation, so a damaged count never decides its size. A failure here or
    // later returns at once, and what was read so far stays until the next reset.
    if (!checkCount(count, kMaxClothCount, "simulated bones", error)) {
        return false;
    }
    if (count > 0) {
        mSims = new (std::nothrow) SBoneSim[size_t(count)];
        if (!mSims) {
            GTFO("Out of memory");
        }
        mNumSims = count;
    }
    for (int i = 0; i < mNumSims; ++i) {
        if (!mSims[i].load(s, error)) {
            return false;
        }
    }
    if (version >= 6) {
        s.skipLine(1);
        count = 0;
        s.scanf("%d\n", &count);
        if (!checkCount(count, kMaxClothCount, "collision capsules", error)) {
            return false;
        }
        if (count > 0) {
            mCollideBones = new (std::nothrow) SCollideBone[size_t(count)]();
            if (!mCollideBones) {
                GTFO("SBoneSimList::load - Out of memory");
            }
            mNumCollideBones = count;
        }
        for (int i = 0; i < mNumCollideBones; ++i) {
            SCollideBone& c = mCollideBones[i];
            if (!readQuotedName(s, c.mBoneName, kBoneSimNameSize, "CClothSim::load - collide bone", error)) {
                return false;
            }
            s.scanf("\",%f,%f, %f,%f,%f, %f,%f,%f, %f\n", &c.mRadiusX, &c.mRadiusY, &c.mOffset.x, &c.mOffset.y,
                    &c.mOffset.z, &c.mAngles.pitch, &c.mAngles.bank, &c.mAngles.heading, &c.mLengthOverride);
        }
    }
    if (version >= 9) {
        s.skipLine(1);
        count = 0;
        s.scanf("%d\n", &count);
        if (!checkCount(count, kMaxClothLinkCount, "bone links", error)) {
            return false;
        }
        if (count > 0) {
            mLinks = new (std::nothrow) SBoneLink[size_t(count)]();
            if (!mLinks) {
                GTFO("SBoneSimList::load - Out of memory");
            }
            mNumLinks = count;
        }
        for (int i = 0; i < mNumLinks; ++i) {
            SBoneLink& l = mLinks[i];
            // Up to version 12 a link gives two indices into the simulated bones. The names are
            // left empty as a sign for setupBoneLinks to fill them in.
            if (version <= 12) {
                s.scanf("%d,%d,%f\n", &l.mSimA, &l.mSimB, &l.mRest);
                l.mBoneNameA[0] = l.mBoneNameB[0] = 0;
                continue;
            }
            if (!readQuotedName(s, l.mBoneNameA, kBoneSimNameSize, "CClothSim::load - link bone", error)) {
                return false;
            }
            s.scanf("\",");
            if (!readQuotedName(s, l.mBoneNameB, kBoneSimNameSize, "CClothSim::load - link bone", error)) {
                return false;
            }
            s.scanf("\",%f\n", &l.mRest);
        }
    }
    if (version >= 15) {
        s.skipLine(1);
        s.scanf("%d\n", &mReservedInt);
    }
    if (version >= 16) {
        s.skipLine(1);
        s.scanf("%f\n", &mLinkScale);
    }
    return true;
}

bool CClothSim::setup(CDeformableModelInstance* instance, String&) {
    mPoseBoneCount = instance->getBoneCount();
    const CSkeleton* skeleton = instance->getSkeletonPtr();
    for (int i = 0; i < mNumSims; ++i) {
        SBoneSim& sim = mSims[i];
        // Older definitions are trusted for the number and get their name from the skeleton; newer
        // ones go the other way. Either way both are valid after this, and a bone the skeleton
        // lacks is a fatal stop.
        if (currentVersion < 8) {
            if (!skeleton->isValidBone(sim.mBoneIndex)) {
                GTFO("SBoneSim::setup - invalid bone index");
            }
            std::snprintf(sim.mBoneName, sizeof(sim.mBoneName), "%s", skeleton->mBones[sim.mBoneIndex].mName);
        } else {
            char message[256];
            sim.mBoneIndex = skeleton->findBoneByName(sim.mBoneName, message, sizeof(message));
            if (sim.mBoneIndex < 0) {
                GTFO("%s", message);
            }
        }
        sim.setup(instance, sim.mBoneIndex);
    }
    for (int i = 0; i < mNumCollideBones; ++i) {
        setupCollideBone(i, instance);
    }
    // Follows the loop over the bones, since it looks them up by the mBoneIndex set there.
    setupBoneLinks(instance);
    // The buffer is made on the first setup after a reset and then kept. It holds the starting
    // pose for the first sub-stepped process, so setup has to come before that call.
    if (!mSimPose) {
        mSimPose = new (std::nothrow) SPoseBone[size_t(std::max(mPoseBoneCount, 1))];
        if (!mSimPose) {
            GTFO("CClothSim::setup - Out of memory");
        }
        instance->getPose(mSimPose);
    }
    mActivity = 1.0f;
    return true;
}

void CClothSim::setupCollideBone(int i, CDeformableModelInstance* instance) {
    SCollideBone& c = mCollideBones[i];
    char message[256];
    c.mBoneIndex = instance->getSkeletonPtr()->findBoneByName(c.mBoneName, message, sizeof(message));
    if (c.mBoneIndex < 0) {
        GTFO("Can't setup collide bone.  %s", message);
    }
    // The capsule is aimed from the bone toward its first child, and that distance is its length,
    // so a bone without children cannot carry one.
    const int child = instance->getModelPtr()->mBoneFirstChild[c.mBoneIndex];
    if (child < 0) {
        GTFO("Can't orient bone with no children!");
    }
    const CVector toChild = instance->getBoneOrgInParentBoneSpace(child);
    c.mLength = toChild.length();
    CXForm aim, placed;
    aim.setupParentToLocal(vzero, delta2Orient(toChild));
    placed.setupParentToLocal(c.mOffset, c.mAngles);
    // The definition's offset and angles are applied after the aim, so they are relative to the
    // bone's direction and not to its own axes.
    c.mLocalXform = aim * placed;
    c.mRadiusMean = 0.5f * (c.mRadiusX + c.mRadiusY);
    if (c.mLengthOverride > 0.0f) {
        c.mLength = c.mLengthOverride;
    }
}

void CClothSim::setupBoneLinks(CDeformableModelInstance* instance) {
    for (int i = 0; i < mNumSims; ++i) {
        mSims[i].mNumLinks = 0;
    }
    // Rest lengths are measured in the home pose, which therefore has to be restored before any
    // distance is taken.
    instance->poseToHome(nullptr);
    const CSkeleton* skeleton = instance->getSkeletonPtr();
    for (int i = 0; i < mNumLinks; ++i) {
        SBoneLink& l = mLinks[i];
        // Links of the numbered form name their bones through the simulated-bone table.
        auto fillName = [&](char* name, int sim) {
            if (name[0]) {
                return;
            }
            if (sim < 0 || sim >= mNumSims) {
                GTFO("CClothSim::setupLinks - Bad simulated bone %d", sim);
            }
            std::snprintf(name, kBoneSimNameSize, "%s", mSims[sim].mBoneName);
        };
        fillName(l.mBoneNameA, l.mSimA);
        fillName(l.mBoneNameB, l.mSimB);
        char message[256];
        const int boneA = skeleton->findBoneByName(l.mBoneNameA, message, sizeof(message));
        if (boneA < 0) {
            GTFO("%s", message);
        }
        const int boneB = skeleton->findBoneByName(l.mBoneNameB, message, sizeof(message));
        if (boneB < 0) {
            GTFO("%s", message);
        }
        // Counts matches over the whole table. Each end must be simulated, by exactly one entry,
        // and any other total is a fatal stop.
        int found = 0;
        for (int j = 0; j < mNumSims; ++j) {
            if (mSims[j].mBoneIndex == boneA) {
                l.mSimA = j;
                ++found;
            }
            if (mSims[j].mBoneIndex == boneB) {
                l.mSimB = j;
                ++found;
            }
        }
        if (found != 2) {
            GTFO("CClothSim::setupLinks - Didn't find two");
        }
        // The measured distance replaces the one read from the file. Bones 2.0 apart with a link
        // scale of 1.1 get a working rest length of 2.2.
        l.mRest = distance(instance->getBoneOrgInBodySpace(boneA), instance->getBoneOrgInBodySpace(boneB));
        SBoneSim* a = &mSims[l.mSimA];
        SBoneSim* b = &mSims[l.mSimB];
        SBoneSim* pair[2] = {a, b};
        for (int k = 0; k < 2; ++k) {
            SBoneSim* sim = pair[k];
            if (sim->mNumLinks >= kMaxBoneSimLinks) {
                GTFO("Too many bone links");
            }
            // Each bone is given the other as partner. These are pointers into mSims, so that
            // array must not be moved or replaced while the links are in use.
            sim->mLinks[sim->mNumLinks] = pair[1 - k];
            sim->mLinkRest[sim->mNumLinks] = l.mRest * mLinkScale;
            ++sim->mNumLinks;
        }
    }
}

void CClothSim::process(float dt, CDeformableModelInstance* instance, CVector* movement, const CVector* position,
                        const CMatrix* orient, int groundMode) {
    // All cloths share this global, so it is set again on each call before any bone tests the
    // ground.
    worldGroundHeight = mGroundHeight;
    // Keeps the step between 1/60 and 1/30 of a second: a frame of 0.1 is simulated as 0.033. Long
    // frames slow the cloth down instead of making it unstable, and dt is never 0 when the bones
    // divide by it.
    dt = std::min(std::max(dt, 1.0f / 60.0f), 1.0f / 30.0f);
    if (movement && !(*movement == vzero)) {
        mActivity = 1.0f;
    }
    // A cloth at rest is skipped altogether and writes no pose. Movement of the body or an applied
    // force sets the activity back to 1 and wakes it.
    if (mActivity <= 0.0f) {
        return;
    }
    ProfileScope scope(theClothProcessTag);
    for (int i = 0; i < mNumCollideBones; ++i) {
        SCollideBone& c = mCollideBones[i];
        // Maps body space to the bone and then to the capsule. It is rebuilt every step because
        // the bones move, and before the loop below, which tests against it.
        const CXForm x = inverse(instance->getOneMatrix(c.mBoneIndex)) * c.mLocalXform;
        c.mBodyToLocal = CMatrix(x.X[0], x.X[1], x.X[2], x.X[4], x.X[5], x.X[6], x.X[8], x.X[9], x.X[10]);
        // The body-space point that the transform takes to zero, which is the start of the
        // capsule's axis.
        c.mOrigin = inverse(x).extractTrans();
    }
    int still = 0;
    for (int i = 0; i < mNumSims; ++i) {
        CVector unused = vzero;
        mSims[i].process(dt, instance, movement, mNumCollideBones, mCollideBones, &unused, position, orient,
                         groundMode);
        if (mSims[i].mVel.length() < 0.1f) {
            ++still;
        }
    }
    // The activity is a countdown in seconds that runs only while every bone is slower than 0.1.
    // At 1/60 a step the cloth sleeps after about 60 quiet steps in a row, and one faster bone
    // starts the count again.
    if (still == mNumSims) {
        mActivity = std::max(mActivity - dt, 0.0f);
    } else {
        mActivity = 1.0f;
    }
}

void CClothSim::process(float dt, int subSteps, CDeformableModelInstance* instance, CVector* movement,
                        const CVector* position, const CMatrix* orient, int groundMode) {
    worldGroundHeight = mGroundHeight;
    // Static, so it is shared by all cloths and refilled on each call; two calls must not overlap.
    static SPoseBone animated[kMaxBones];
    instance->getPose(animated);
    for (int k = 0; k < subSteps; ++k) {
        if (k == subSteps - 1) {
            instance->setPose(animated, nullptr);
        } else {
            // Each sub-step starts again from the pose kept at the end of the last call, so the
            // fraction is always measured from the same start. With four sub-steps the blends are
            // 0.25, 0.5 and 0.75, and the last uses the animated pose itself, free of blending
            // error.
            instance->setPose(mSimPose, nullptr);
            instance->tweenToPose(animated, float(k + 1) / float(subSteps), nullptr);
        }
        process(dt / float(subSteps), instance, movement, position, orient, groundMode);
    }
    // Kept after the last sub-step, so the next call blends from a pose that includes the
    // simulated bones.
    instance->getPose(mSimPose);
}

// The location is compared with the bones' points, so it must be given in body space. Only the
// nearest bone is pushed; on a tie the first one found is kept.
void CClothSim::applyForceToLocation(const CVector& location, const CVector& force) {
    SBoneSim* nearest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < mNumSims; ++i) {
        const float d = (mSims[i].mPoint - location).lengthSq();
        if (!nearest || d < best) {
            nearest = &mSims[i];
            best = d;
        }
    }
    if (nearest) {
        // The force is added straight to the velocity, without dt, so it acts as a single impulse.
        // An inertia of 0.01 lets 99 per cent of it through.
        nearest->mVel += force * (1.0f - nearest->mInertia);
    }
    mActivity = 1.0f;
}

void CClothSim::applyForceToSystem(const CVector& force) {
    // A tenth of each component's size is the spread of the variation. With a force of 10 along x
    // and a random fraction from 0 to 1, a bone receives between 9 and 11, so the bones do not all
    // move as one sheet. A zero component stays exactly zero.
    const CVector s = CVector(std::fabs(force.x), std::fabs(force.y), std::fabs(force.z)) * 0.1f;
    const float scale = 1.0f / 2147483648.0f;
    for (int i = 0; i < mNumSims; ++i) {
        const float ux = float(inlineRand()) * scale;
        const float uy = float(inlineRand()) * scale;
        const float uz = float(inlineRand()) * scale;
        const CVector f = force + CVector(-s.x + 2.0f * s.x * ux, -s.y + 2.0f * s.y * uy, -s.z + 2.0f * s.z * uz);
        mSims[i].mVel += f * (1.0f - mSims[i].mInertia);
    }
    mActivity = 1.0f;
}
