// The capsule set: posing from tags, the sphere test and the hammer bounce.
#include "game/bosses/velbin_yeti_bvh.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "game/actors/tag_pose.h"
#include "game/tower/velbin_tower.h"

namespace {

// Lays nine capsules over a skinned model and pushes spheres out of them. The default shapes, the
// tag names and the member list in getColCap share one index order, so a change to one must be
// matched in the others. updateCapsFromDM stores poses in the model's own frame plus a separate
// base placement, and has to run before sphereIntersection for the answer to fit the current pose.
// respondToHammers puts the thrown hammers through that same test.
struct SCapsuleDefault {
    CEulerAngles orient;
    CVector offset;
    float radius;
    float halfLength;
};

// Fitted to the yeti's body, in capsule order.
const SCapsuleDefault kCapsuleDefaults[VelbinYetiBVH::eColPosCount] = {
    {{0.0f, 1.570796f, 0.0f}, {0.0f, 1.0f, 22.0f}, 12.0f, 5.0f},
    {{1.570796f, 0.0f, 0.0f}, {0.0f, -10.0f, 8.0f}, 22.5f, 13.0f},
    {{1.221730f, -0.279253f, 0.0f}, {2.0f, -10.0f, 10.0f}, 14.0f, 9.0f},
    {{-1.221730f, -0.279253f, 0.0f}, {2.0f, -12.0f, 10.0f}, 16.0f, 9.0f},
    {{0.907571f, -0.174533f, 0.0f}, {-6.0f, -3.0f, -3.0f}, 12.0f, 15.0f},
    {{-0.907571f, -0.523599f, 0.0f}, {6.0f, -5.0f, 3.0f}, 12.0f, 15.0f},
    {{-0.645772f, -0.191986f, 0.0f}, {-4.0f, 1.0f, 0.0f}, 11.0f, 15.0f},
    {{1.396263f, -0.069813f, 0.0f}, {6.0f, -6.0f, -3.0f}, 11.0f, 15.0f},
    {{0.0f, 1.570796f, 0.0f}, {0.0f, -37.0f, 8.0f}, 34.0f, 15.0f},
};

// The tags a capsule is posed from: one tag, or the midway of two.
struct SCapsuleTags {
    const char* first;
    const char* second;
};
// Capsules 4 to 7 take two tags, so each sits midway between them. The last capsule shares the
// chest tag with capsule 1 and is set apart by its own shape entry, whose offset has -37 in y.
const SCapsuleTags kCapsuleTags[VelbinYetiBVH::eColPosCount] = {
    {"breath", nullptr},           {"blockchest", nullptr},           {"blockrtshoulder", nullptr},
    {"blockltshoulder", nullptr},  {"blockrtshoulder", "blockrtarm"}, {"blockltshoulder", "blockltarm01"},
    {"blockrtarm", "blockrthand"}, {"blockltarm01", "blocklthand"},   {"blockchest", nullptr},
};

// A tag's body-space position and angles in the current pose; a missing tag (or a model that
// failed to load, which has no skeleton to ask) logs and gives the origin and no rotation.
void capsuleTagPose(const CDeformableModelInstance& model, const char* tag, CVector& pos, CEulerAngles& orient) {
    CMatrix orientation;
    GetTagPositionAndOrientation(model, tag, pos, orientation);
    orient = orientation.extractPBH();
}

CEulerAngles addAngles(const CEulerAngles& a, const CEulerAngles& b) {
    // A plain sum of angles, not a composed rotation. The shape table is applied through this sum,
    // so multiplying matrices here instead would turn the capsules differently.
    return CEulerAngles(a.pitch + b.pitch, a.heading + b.heading, a.bank + b.bank);
}

} // namespace

CEulerAngles LerpOrient(const CEulerAngles& a, const CEulerAngles& b, float t) {
    // Quaternions avoid averaging raw angles: headings of 3.1 and -3.1 radians nearly coincide,
    // yet their plain mean is 0, the opposite direction.
    return quat2euler_L2P(slerp(euler2quat_L2P(a), euler2quat_L2P(b), t));
}

void VelbinYetiBVH::resetVars() {
    mBasePos = CVector(0.0f, 0.0f, 0.0f);
    mBaseOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < eColPosCount; ++i) {
        // A fresh ColCap also clears the posed values and the visibility flag, which
        // setDefaultValues leaves alone. It has to come first, or it would wipe the table's
        // values.
        getColCap(i) = ColCap();
    }
    setDefaultValues();
}

void VelbinYetiBVH::setDefaultValues() {
    for (int i = 0; i < eColPosCount; ++i) {
        ColCap& cap = getColCap(i);
        cap.mOrient = kCapsuleDefaults[i].orient;
        cap.mOffset = kCapsuleDefaults[i].offset;
        cap.mRadius = kCapsuleDefaults[i].radius;
        cap.mMedialAxisLength = kCapsuleDefaults[i].halfLength;
    }
}

VelbinYetiBVH::ColCap& VelbinYetiBVH::getColCap(int i) {
    ColCap* caps[eColPosCount] = {&mHead,      &mChest,     &mShoulderR, &mShoulderL, &mUpperArmR,
                                  &mUpperArmL, &mLowerArmR, &mLowerArmL, &mBody};
    return *caps[i >= 0 && i < eColPosCount ? i : 0];
}

const VelbinYetiBVH::ColCap& VelbinYetiBVH::getColCap(int i) const {
    return const_cast<VelbinYetiBVH*>(this)->getColCap(i);
}

void VelbinYetiBVH::getPosAndOrient(CDeformableModelInstance& model, int where, CVector& pos, CEulerAngles& orient) {
    if (where < 0 || where >= eColPosCount) {
        return;
    }
    const SCapsuleTags& tags = kCapsuleTags[where];
    capsuleTagPose(model, tags.first, pos, orient);
    if (tags.second) {
        CVector otherPos;
        CEulerAngles otherOrient;
        capsuleTagPose(model, tags.second, otherPos, otherOrient);
        pos = (pos + otherPos) * 0.5f;
        orient = LerpOrient(orient, otherOrient, 0.5f);
    }
}

void VelbinYetiBVH::updateCapsFromDM(CDeformableModelInstance& model, const CVector& pos, const CEulerAngles& orient) {
    for (int i = 0; i < eColPosCount; ++i) {
        ColCap& cap = getColCap(i);
        getPosAndOrient(model, i, cap.mPosedPos, cap.mPosedOrient);
    }
    // The base is kept apart from the capsule poses, so the sphere test can move one sphere into
    // this frame instead of moving nine capsules into the world.
    mBasePos = pos;
    mBaseOrient = orient;
}

bool VelbinYetiBVH::sphereIntersection(const CVector& centre, float radius, CVector& normal, CVector& contact) const {
    // On a miss contact stays the given centre, while normal is left with the direction from the
    // last capsule tried, so normal has a meaning only after a true result.
    contact = centre;
    const CMatrix base = GenMatrix(mBaseOrient);
    const CVector local = base.xformI2B(centre - mBasePos);
    for (int i = 0; i < eColPosCount; ++i) {
        const ColCap& cap = getColCap(i);
        const CEulerAngles o = addAngles(cap.mPosedOrient, cap.mOrient);
        const CVector c = cap.mPosedPos + GenMatrix(o).xformB2I(cap.mOffset);
        const CVector d = orient2Delta(o);
        // The core segment runs half a length to each side of c. For the head, with half-length 5,
        // a point level with c + d * 2 gives s = 7 / 10 = 0.7 and closest = a + d * 7.
        const CVector a = c - d * cap.mMedialAxisLength;
        const CVector ab = d * (2.0f * cap.mMedialAxisLength);
        CVector closest = a;
        const float abSq = ab.lengthSq();
        // A zero half-length shrinks the segment to a point; closest then stays at a and nothing
        // is divided by zero.
        if (abSq >= 0.000001f) {
            float s = ((local - a) * ab) / abSq;
            s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
            closest = a + ab * s;
        }
        normal = local - closest;
        // The distance must be read before normalize, which loses it.
        const float gap = normal.length();
        normal.normalize();
        const float reach = cap.mRadius + radius;
        // Equality counts as a touch. With the head's radius of 12 and a sphere of radius 3, reach
        // is 15, so a gap of 10 moves the centre out to 15 from the closest point.
        if (gap <= reach) {
            contact = mBasePos + base.xformB2I(closest + normal * reach);
            return true;
        }
    }
    return false;
}

void VelbinYetiBVH::respondToHammers(VelbinTower* tower) const {
    if (!tower) {
        return;
    }
    const float r = tower->getThrownHammerRadius();
    const CMatrix base = GenMatrix(mBaseOrient);
    for (int h = 0; h < tower->mThrownHammers.mCount; ++h) {
        VelbinTower::ThrowingHammer& hammer = tower->mThrownHammers[h];
        CVector normal, contact;
        if (!sphereIntersection(hammer.mPos, r, normal, contact)) {
            continue;
        }
        // The push-out direction lives in the set's frame; a turned set must bounce the hammer
        // along its world direction, not along the unturned one.
        CVector away = base.xformB2I(normal);
        away.normalize();
        // The incoming direction is dropped, so the hammer leaves straight outward and is not
        // mirrored. The old speed is read before the assignment replaces it.
        hammer.mVel = away * hammer.mVel.length();
        hammer.mPos = contact;
        hammer.mSteerable = false;
        hammer.mDeathTimer = 3.0f;
    }
}
