// Stack poses and drawing: where each shape of a stack is in the world, which model it shows, and
// the stacks' display-list nodes with their drill effects and riders (see velbin_stack_mgr.h).
// A stack has no actor, so every query about a shape's place comes through the pose here.
#include "engine/ground/math/matrix.h"
#include "engine/ground/os/revision.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_input.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

namespace {

// Works out the world pose and the model of each shape in a stack and draws the stacks from them.
// The state of a stack picks the way its pose is built: from the platform's slot, the chute, the
// falling path, a stored pose or the stack it merges into. Drawing is not a read-only pass. It
// records each stack's base pose, which merging and death shapes read later, places drill effects
// and releases dying stacks that are no longer seen.
constexpr float kPoseDegToRad = 0.017453292f;
constexpr float kPoseSquashTime = 0.2f;   // seconds a landing squash lasts
constexpr float kPoseFreezeStep = 0.2f;   // seconds the freeze takes per shape
constexpr float kPoseChuteSlide = 3.725f; // feet over which a chute stack slides out to its slot
constexpr float kPoseCullRadius = 1.1f;   // the sphere a shape or rider is culled by
constexpr float kPoseRiderLift = 1.0f;    // feet above the top shape's centre
constexpr int kPoseDrawnFlags = kNodeAnyPass;
// Five height factors spaced 0.05 seconds apart over the squash. The first and last are 1, so a
// stack enters and leaves the squash at full height. The table of model types below has the same
// five steps and must stay in line with it.
const float kPoseSquashCurve[5] = {1.0f, 0.88f, 0.75f, 0.88f, 1.0f};
const int kPoseSquashTypes[5] = {0, 1, 2, 1, 0};

float poseClamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// A(r): the column angle of radial position r, 360 / N in whole degrees.
float poseColumnAngle(int r, int numSlots) {
    // Integer division drops the remainder: 8 slots give 45 degrees, so position 2 is at 270,
    // while 7 slots give 51 and not 51.4. With no slots the step is 0, which avoids dividing by
    // zero.
    const int step = numSlots > 0 ? 360 / numSlots : 0;
    return float(360 - r * step);
}

CQuat poseRotAbout(const CVector& axis, float degrees) {
    return quatRotAxis(degrees * kPoseDegToRad, axis);
}

CVector poseRotate(const CQuat& q, const CVector& v) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m.xformB2I(v);
}

CMatrix poseMatrix(const CQuat& q) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m;
}

} // namespace

// Height factor for a stack that has just landed; in other states it is 1. The clamp holds the
// time at 0.2 seconds, so a stack that landed long ago stays at the last point. At 0.1 seconds the
// middle point, 0.75, applies. The index is not checked here.
float VelbinStackMgr::getSquash(int i) const {
    const VelbinStack& s = mStacks[i];
    if (s.mState != VelbinStack::eStackLanded) {
        return 1.0f;
    }
    const float t = poseClamp(s.mStateTime, 0.0f, kPoseSquashTime) / kPoseSquashTime;
    return EvaluateEquidistantGraphPoints(t, kPoseSquashCurve, 5);
}

int VelbinStackMgr::getSquashType(int i) const {
    const VelbinStack& s = mStacks[i];
    if (s.mState != VelbinStack::eStackLanded) {
        return 0;
    }
    const float t = poseClamp(s.mStateTime, 0.0f, kPoseSquashTime);
    // Models come in separate squash types, so this steps where getSquash follows a curve. At 0.07
    // seconds the value 1.4 becomes step 1, and from 0.2 seconds on it is step 4, type 0 again.
    const int k = int(4.0f * t / kPoseSquashTime);
    return kPoseSquashTypes[k < 0 ? 0 : (k > 4 ? 4 : k)];
}

int VelbinStackMgr::getShapeDeathType(int i, int shape) const {
    const VelbinStack& s = mStacks[i];
    if (s.mDeathType != Velbin::eShapeDeathFrozen) {
        return s.mDeathType;
    }
    // Ice spreads from the top shape down, one shape every 0.2 seconds. In a stack of four at 0.5
    // seconds f is 2: shapes 3, 2 and 1 are frozen, and shape 0 still looks normal because 2 is
    // less than 3. It follows at 0.6 seconds.
    const int f = int(s.mDeathTypeTime / kPoseFreezeStep);
    return f < s.mCount - shape - 1 ? Velbin::eShapeDeathNormal : s.mDeathType;
}

CModel* VelbinStackMgr::getModelForStack(int i, int shape) const {
    if (!isIndex(i)) {
        return nullptr;
    }
    return GetShapeModel(Velbin::EShape(mStacks[i].mShape), Velbin::EShapeSet(mTower ? mTower->mShapeSet : 0),
                         Velbin::EShapeSquishType(getSquashType(i)),
                         Velbin::EShapeDeathType(getShapeDeathType(i, shape)));
}

// For a stack that is not live, pos and rot are left as they were, so callers must set them first.
// Shape 0 is the bottom one.
void VelbinStackMgr::getShapePosandOrient(int i, int b, CVector& pos, CQuat& rot) const {
    if (!isLive(i)) {
        return;
    }
    const VelbinStack& s = mStacks[i];
    const int numSlots = mTower ? mTower->numSlots() : 0;
    const float h = towerShapeHeight(i);
    const float m = getSquash(i) * h;
    // Distance from the stack's base to the centre of shape b, using the squashed height, so the
    // shapes close up while the base stays put. With a height of 2 feet squashed to 1.5, shape 1
    // is at 2.25.
    const float o = m * (float(b) + 0.5f);
    const float c = s.mHeight + o;
    const VelbinPlatform* P = mTower ? mTower->getPlatform(s.mPlatform) : nullptr;
    const float column = poseColumnAngle(s.mRadialPos, numSlots);

    pos = CVector(0.0f, 0.0f, 0.0f);
    rot = quatIdentity;
    CQuat slotRot = quatIdentity;
    if (P) {
        slotRot = poseRotAbout(kUnitVectorY, column) * P->mCurOrientation;
    }

    switch (s.mState) {
    case VelbinStack::eStackLanded:
    case VelbinStack::eStackSinking:
    case VelbinStack::eStackFallingToDeath:
        if (P) {
            rot = slotRot;
            pos = P->getCurPlatformSlotPos(PlatformSlot(s.mRadialPos)) + P->mCurUp * c;
        }
        break;
    case VelbinStack::eStackInChute: {
        if (!P) {
            break;
        }
        // The chute uses the platform's initial up and slot position, not the current ones, so
        // tilting the platform does not swing stacks still on their way.
        const CVector up = P->mInitialUp;
        rot = quatRotVectorIntoVector(kUnitVectorY, up) * poseRotAbout(up, column);
        // One height decides the slide for the whole stack, so its shapes move out together. At
        // 5.725 feet the anchor is 2 feet above the platform's centre. At 3.725 both branches give
        // the centre itself, so there is no jump, and at half that height the stack is halfway out
        // to its slot.
        const float l = s.mHeight + 0.5f * m; // the bottom shape's centre
        CVector anchor;
        if (l > kPoseChuteSlide) {
            anchor = P->pos + up * (l - kPoseChuteSlide);
        } else {
            // The last 3.725 feet slide the stack from the platform's centre out to its slot.
            const float t = poseClamp((kPoseChuteSlide - l) / kPoseChuteSlide, 0.0f, 1.0f);
            anchor = P->pos + (P->getInitialPlatformSlotPos(PlatformSlot(s.mRadialPos)) - P->pos) * t;
        }
        pos = anchor + up * o;
        break;
    }
    case VelbinStack::eStackFalling:
        if (!P) {
            break;
        }
        if (P->isTwirlingPlatform() && P->getType() != 8 && s.mTwirling) {
            // The division is between whole numbers: a base count of 5 lowers the pivot by 2
            // shapes.
            const float pivotHeight = s.mHeight - h * float(s.mTwirlBaseCount / 2);
            CVector q;
            CVector u;
            P->getShapePathPosAndUp(RadialPos(s.mRadialPos), pivotHeight, q, u);
            CVector d = poseRotate(poseRotAbout(P->getTwirlAxis(), float(int(s.mTwirlAngle))), kUnitVectorY);
            d.normalize();
            const int pivot = s.mTwirlPivotCount;
            // The pivot lies on the border between two shapes, not at a centre. With a pivot count
            // of 2, shape 1 is half a shape below it, shape 0 one and a half below, and shape 2
            // half a shape above.
            if (b < pivot) {
                pos = q - d * (m * (float(pivot - b) - 0.5f));
            } else {
                pos = q + d * (m * (float(b - pivot) + 0.5f));
            }
            rot = quatRotVectorIntoVector(kUnitVectorY, u) * poseRotAbout(P->getTwirlAxis(), s.mTwirlAngle) *
                  poseRotAbout(d, column);
        } else {
            CVector u;
            // Each shape asks for the path at its own centre height, so a tall stack bends along a
            // curved path instead of staying a straight rod.
            P->getShapePathPosAndUp(RadialPos(s.mRadialPos), c, pos, u);
            rot = poseRotAbout(kUnitVectorY, column) * quatRotVectorIntoVector(kUnitVectorY, u);
            const float spin = mTower && gVelbinInput ? gVelbinInput->getSpinRate(mTower->getLocalPlayerIndex()) : 0.0f;
            if (P->isDrillable() && spin > 0.0f) {
                rot = rot * poseRotAbout(u, s.mDrillAngle);
            }
        }
        break;
    case VelbinStack::eStackDeathShape:
        pos = s.mLastBasePos;
        rot = euler2quat_L2P(s.mLastBaseOrient);
        break;
    case VelbinStack::eStackMerging: {
        if (!P || !isLive(s.mParent)) {
            break;
        }
        const VelbinStack& F = mStacks[s.mParent];
        const float t = s.mMergeDuration > 0.0f ? s.mStateTime / s.mMergeDuration : 1.0f;
        if (t < 1.0f) {
            // The target is the top of the parent, taken from its displayed count and from the
            // base pose recorded when it was last drawn. The shapes move there in a straight line,
            // a quarter of the way after a quarter of the duration.
            const float parentTop =
                GetShapeHeight(Velbin::EShape(F.mShape), Velbin::EShapeSet(F.mShapeSet)) * float(F.mDisplayedCount);
            const CVector target = F.mLastBasePos + P->mCurUp * parentTop;
            pos = s.mMergeStartPos + (target - s.mMergeStartPos) * t + P->mCurUp * o;
        }
        // The merging stack takes the parent's column angle from the start, not its own.
        rot = poseRotAbout(kUnitVectorY, poseColumnAngle(F.mRadialPos, numSlots)) * P->mCurOrientation;
        break;
    }
    default:
        break;
    }
}

void VelbinStackMgr::addToDisplayList(CDisplayList& list) {
    if (!mInitialised || !mTower) {
        return;
    }
    SModelRenderOptions options;
    for (int i = 0; i < kMaxStacks; ++i) {
        VelbinStack& s = mStacks[i];
        if (!s.mInUse) {
            continue;
        }
        bool drewAny = false;
        CVector topPos(0.0f, 0.0f, 0.0f);
        CQuat topRot = quatIdentity;
        for (int b = 0; b < s.mDisplayedCount; ++b) {
            CModel* model = getModelForStack(i, b);
            CVector pos(0.0f, 0.0f, 0.0f);
            CQuat rot = quatIdentity;
            getShapePosandOrient(i, b, pos, rot);
            topPos = pos;
            topRot = rot;
            // Recorded even if the model is missing or culled, since merging stacks and death
            // shapes read this pose whether or not the stack was in view.
            if (b == 0) {
                s.mLastBasePos = pos;
                s.mLastBaseOrient = quat2euler_L2P(rot);
            }
            if (model) {
                list.instance(pos, poseMatrix(rot));
                const int modelFlags = model->getDisplayListFlags(nullptr);
                // Placeholders, dead records and the odd kind 7 are tested as a sphere at the
                // instance's origin; the others by the model's box in the instance frame.
                const bool sphere =
                    s.mState == VelbinStack::eStackDead || s.mState == VelbinStack::eStackDeathShape || s.mShape == 7;
                const int flags = sphere ? list.checkSphere(CVector(0.0f, 0.0f, 0.0f), kPoseCullRadius, modelFlags)
                                         : list.checkBox(model->getBoundingBox(), modelFlags);
                if (flags & kPoseDrawnFlags) {
                    model->addToDisplayList(list, nullptr, nullptr, GetGiantBox(), options);
                    drewAny = true;
                }
                // Each instance call needs its restore, also when the shape is culled, or later
                // shapes would be placed in this one's frame.
                list.instanceRestore();
            }
            if (b == 0 && s.mDrilling) {
                placeDrillEffect(i, pos);
            }
        }

        if (s.mRider == VelbinStack::eRiderAnvil || s.mRider == VelbinStack::eRiderFeather) {
            CModel* rider = VelbinGameTypeAssets::get(s.mRider == VelbinStack::eRiderAnvil
                                                          ? TowerGameTypeAsset::Model::AttackAnvil
                                                          : TowerGameTypeAsset::Model::AttackParachute);
            // The lift follows the top shape's own up, so the rider leans with a tilted stack.
            const CVector at = topPos + poseRotate(topRot, kUnitVectorY) * kPoseRiderLift;
            if (rider) {
                list.instance(at, poseMatrix(topRot));
                if (list.checkSphere(CVector(0.0f, 0.0f, 0.0f), kPoseCullRadius, rider->getDisplayListFlags(nullptr))) {
                    rider->addToDisplayList(list, nullptr, nullptr, GetGiantBox(), options);
                }
                list.instanceRestore();
            }
        }

        // A dying stack keeps its record until a draw in which none of its shapes passes the
        // visibility test, so it does not vanish in view. A visible rider alone does not keep it.
        if (s.mDying && !drewAny) {
            release(i, true);
        }
    }
}

void VelbinStackMgr::placeDrillEffect(int i, const CVector& bottom) {
    VelbinStack& s = mStacks[i];
    const VelbinPlatform* P = mTower ? mTower->getPlatform(s.mPlatform) : nullptr;
    if (!gFlarion || !P) {
        return;
    }
    // The early build has one effect for the manager, which ends at the last stack drawn.
    int32_t& effect = isEarlyRevision() ? mSharedDrillEffect : s.mDrillEffect;
    // Only 0 means not started. A negative handle stays as it is and ends the call below, so the
    // start is not tried again on each draw.
    if (effect == 0) {
        const char* name = VelbinEnvironmentAssets::getEffectName(EnvironmentAsset::Effect::DrillMetal);
        if (name) {
            effect = gFlarion->startEffect(name, 0, true);
            // It runs until the stack stops drilling and releases it.
            gFlarion->setEffectDuration(effect, 0.0f);
        }
    }
    if (effect <= 0) {
        return;
    }
    CVector base;
    CVector up;
    P->getShapePathPosAndUp(RadialPos(s.mRadialPos), 0.0f, base, up);
    // The effect turns a quarter as fast as the stack: a drill angle of 360 degrees turns it by
    // 90.
    gFlarion->setEffectPositionAndOrientation(effect, bottom, poseMatrix(poseRotAbout(up, 0.25f * s.mDrillAngle)));
}
