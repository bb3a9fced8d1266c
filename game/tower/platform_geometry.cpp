// The platform's slot ring, its paths and the queries built on them (see velbin_platform.h).
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <strings.h>

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int kLockedTDS = 9001; // far above any stack's shape count: the trapdoors stay shut
constexpr int kCorePath = 5;

// The engine's rotation of a vector by a quaternion.
CVector rotated(const CQuat& q, const CVector& v) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m.xformB2I(v);
}

CVector aboutAxis(const CVector& axis, int degrees, const CVector& v) {
    return rotated(quatRotAxis(kDegToRad * float(degrees), axis), v);
}

// Gives the rotation that carries the Y axis onto up. Slot offsets are taken from its Z axis, so
// the whole ring leans with the platform.
CEulerAngles tiltOf(const CVector& up) {
    return quat2euler_L2P(quatRotVectorIntoVector(kUnitVectorY, up));
}

} // namespace

// Angles fall as slots rise: with 5 slots, slot 0 is at 360, slot 1 at 288 and slot 4 at 72. The
// step is a whole number, so 7 slots are 51 degrees apart. A slot past the count wraps round: with
// 4 slots, slot 4 gives 0, the same place as slot 0.
int GetAngle(int slot, int numSlots) {
    return numSlots > 0 ? 360 - (360 / numSlots) * slot : 360;
}

CVector VelbinPlatform::rotPointAroundAxis(const CVector& axis, int degrees, const CVector& point) {
    return aboutAxis(axis, degrees, point);
}

CVector VelbinPlatform::getCurPlatformSlotPos(PlatformSlot k) const {
    return pos + aboutAxis(mCurUp, GetAngle(k.val(), numSlots()), mCurSlotOffset);
}

CVector VelbinPlatform::getInitialPlatformSlotPos(PlatformSlot k) const {
    return pos + aboutAxis(mInitialUp, GetAngle(k.val(), numSlots()), mInitialSlotOffset);
}

CVector VelbinPlatform::getFinalPlatformSlotPos(PlatformSlot k) const {
    int angle = GetAngle(k.val(), numSlots());
    // A final up reversed against the tilt's own up keeps the ring order.
    if (mFinalUp * GenMatrix(mSpringboardTilt).getBodyYAxisInInertialSpace() < 0.0f) {
        // An ordinary platform's final up is its initial up reversed, and turning by the negative
        // angle about the reversed axis is the same turn. Slot 1 of 5 therefore gets -288 about
        // the downward axis and lands where its initial position is.
        angle = -angle;
    }
    return pos + aboutAxis(mFinalUp, angle, mFinalSlotOffset);
}

float VelbinPlatform::getShapePathLength(RadialPos r) const {
    const int k = r.val();
    if (k >= 0 && k < kMaxSlots) {
        return mShapePaths[k].getLength();
    }
    // Any position outside the columns is measured along the core path.
    return mCorePath.getLength();
}

CVector VelbinPlatform::getCamUp() const {
    return GenMatrix(mCamOrient).xformB2I(kUnitVectorY);
}

CVector VelbinPlatform::getButterflyCamUp() const {
    return GenMatrix(mButterflyCamOrient).xformB2I(kUnitVectorY);
}

int VelbinPlatform::TDS() {
    // The flag is tested first, so the condition is called only when the flag is clear.
    return mTDSLocked || answersOne(mLockTD) ? kLockedTDS : mTDS;
}

bool VelbinPlatform::allowedToReturnToChute() {
    // A condition that can be asked decides alone, and a failed call then counts as no. The
    // blocked flag matters only when there is nothing to ask.
    return asks(mRetToChute) ? answersOne(mRetToChute) : !mReturnToChuteBlocked;
}

// Tells a condition that can give an answer from one that is absent. Callers need the difference
// because an absent condition falls back to their own default, while an answer of no does not.
bool VelbinPlatform::asks(const CEventCondition& condition) {
    switch (condition.getBindKind()) {
    case CEventBase::eConstantTrue:
    case CEventBase::eNative:
        return true;
    case CEventBase::eScript:
        // A script function runs only on a running machine: without one the platform falls back
        // as if no condition were set.
        return KelvoVirtualMachine::isInitialized();
    case CEventBase::eUnbound: {
        // A name not bound yet binds at its call; "false" would answer no without asking, and
        // any name but "true" needs the machine to bind and run.
        const char* name = condition.getName();
        if (!name[0] || strcasecmp(name, "false") == 0) {
            return false;
        }
        return strcasecmp(name, "true") == 0 || KelvoVirtualMachine::isInitialized();
    }
    default:
        return false;
    }
}

bool VelbinPlatform::answersOne(const CEventCondition& condition) {
    if (!asks(condition)) {
        return false;
    }
    // The answer is read as an int at offset 0 and the platform is passed at offset 4. Starting
    // from zeros means an answer that is not written reads as no; only exactly 1 is a yes.
    alignas(4) unsigned char block[8] = {};
    kelvoSetPointer(block, 4, this);
    return condition.call(block, int(sizeof(block)), nullptr) && kelvoArgInt(block, 0) == 1;
}

// Builds the ring vectors first, then the paths that depend on them. The previous platform must
// have been through this already, because its final up, final slot offset and tilt shape the far
// ends of the paths here.
void VelbinPlatform::setInitialVectorsAndShapePaths() {
    mInitialUp = bodyMatrix.getBodyYAxisInInertialSpace();
    mBaseTilt = tiltOf(mInitialUp);
    mInitialSlotOffset = GenMatrix(mBaseTilt).getBodyZAxisInInertialSpace() * -kSlotRingRadius;

    const VelbinPlatform* next = getNextPlat();
    if (mIsSpringBoard && mShouldSpringBoardRotate && next) {
        const float d = (next->pos - pos).length();
        // Aims the springboard at a point off the next platform along that platform's up. With a
        // distance of 10 and a near tension of 1, the point is 30 away from it.
        const CVector target = next->pos + next->mInitialUp * (d * (4.0f - next->mShapePathTensionNear));
        mFinalUp = target - pos;
        // A zero vector has no direction to normalize, so a fixed axis takes its place.
        if (mFinalUp.x == 0.0f && mFinalUp.y == 0.0f && mFinalUp.z == 0.0f) {
            mFinalUp = kUnitVectorX;
        }
        mFinalUp.normalize();
        mSpringboardTilt = tiltOf(mFinalUp);
    } else {
        // Shapes leave an ordinary platform downward.
        mFinalUp = mIsSpringBoard ? mInitialUp : mInitialUp * -1.0f;
        mSpringboardTilt = mBaseTilt;
    }
    // Needs the tilt chosen just above, which a turning springboard does not share with its
    // initial ring.
    mFinalSlotOffset = GenMatrix(mSpringboardTilt).getBodyZAxisInInertialSpace() * -kSlotRingRadius;

    const VelbinPlatform* prev = getPrevPlat();
    if (!prev) {
        // The first platform ends its paths on its own final vectors, which is why those are set
        // before this point.
        prev = this;
    }
    mMaxShapePathLength = 0.0f;
    // Fills every column, even past the slot count, so getShapePathLength has a path for each
    // index it accepts.
    for (int k = 0; k < kMaxSlots; ++k) {
        mShapePaths[k].init(getInitialPlatformSlotPos(PlatformSlot(k)), prev->getFinalPlatformSlotPos(PlatformSlot(k)),
                            mInitialUp, prev->mFinalUp, mShapePathTensionNear, mShapePathTensionFar);
        if (mShapePaths[k].getLength() > mMaxShapePathLength) {
            mMaxShapePathLength = mShapePaths[k].getLength();
        }
    }
    mCorePath.init(pos, prev->pos, mInitialUp, prev->mFinalUp, mShapePathTensionNear, mShapePathTensionFar);
    // Camera rails run from the previous platform to this one, the opposite way to the shape
    // paths, which start here.
    mCamRail.init(prev->mCamPos, mCamPos, prev->getCamUp() * -1.0f, getCamUp(), mCamPathTension, mCamPathTension);
    mButterflyCamRail.init(prev->mButterflyCamPos, mButterflyCamPos, prev->getButterflyCamUp() * -1.0f,
                           getButterflyCamUp(), mButterflyCamPathTension, mButterflyCamPathTension);

    mFlipAxis = orient2Delta(CEulerAngles(0.0f, kDegToRad * mFlipAxisDeg, 0.0f));

    CVector mid;
    CVector tangent;
    mCorePath.getPosAndTangentFromT(0.5f, mid, tangent);
    CVector along[kMaxSlots];
    // Entries past the slot count stay zero, so a ring with fewer than two slots gets a zero
    // normal.
    for (CVector& u : along) {
        u = CVector(0.0f, 0.0f, 0.0f);
    }
    CVector first = mid;
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        CVector p;
        mShapePaths[k].getPosAndTangentFromT(0.5f, p, tangent);
        if (k == 0) {
            first = p;
        }
        along[k] = p - mid;
        along[k].normalize();
    }
    // The directions have unit length but their product does not: on an even ring of 5 it is about
    // 0.95 long, and it nears zero when two slots face each other. Users must normalize it and
    // handle the zero case.
    mMidPathNormal = along[0].crossProduct(along[1]);
    mMidPathCentre = mid;
    mMidPathRadius = first - mid;

    if (const VelbinPlatform* second = mOwnerTower ? mOwnerTower->getPlatform(1) : nullptr) {
        mCamRailFromFirst.init(second->mCamPos, mCamPos, second->getCamUp() * -1.0f, getCamUp(), mCamPathTension,
                               mCamPathTension);
        // Starts from platform 1's ordinary camera, as the rail above does, but ends at this
        // platform's butterfly camera.
        mButterflyCamRailFromFirst.init(second->mCamPos, mButterflyCamPos, second->getCamUp() * -1.0f,
                                        getButterflyCamUp(), mCamPathTension, mCamPathTension);
    }
    // The angle is cut to whole degrees, so 22.5 turns the axis by 22.
    mTwirlAxis = aboutAxis(kUnitVectorY, int(mTwirlAxisAngInDeg), kUnitVectorZ);
}
