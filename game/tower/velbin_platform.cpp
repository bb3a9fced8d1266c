// The platform's data, life cycle and small queries (see velbin_platform.h).
#include "game/tower/velbin_platform.h"

#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/model.h"
#include "game/tower/velbin_tower.h"

#include <cfloat>
#include <initializer_list>
#include <new>
#include <strings.h>

namespace {

constexpr int kCommandArgSize = 4;   // the platform
constexpr int kConditionArgSize = 8; // the answer and the platform
// Both property overrides compare against this one name, ignoring case, so reading and writing
// always skip the same key.
constexpr const char* kCameraRotationKey = "mShouldCamerasRotateWithPlatform";

const CVector kWorldUp(0.0f, 1.0f, 0.0f);
const CVector kWorldForward(0.0f, 0.0f, 1.0f);

} // namespace

// An allocation failure gives null instead of an exception, so the result has to be tested before
// use.
CEntity* VelbinPlatform::CreateFunc() {
    return new (std::nothrow) VelbinPlatform;
}

// The two bool signatures take the larger argument block because it also carries the answer. The
// spinner and the notch turn are cleared here, since resetVars leaves both alone; a later
// resetVars call on its own therefore keeps the current turn.
VelbinPlatform::VelbinPlatform()
    : mLandedEvent("void <actor>_stackLanded(@VelbinPlatform platformActor)", kCommandArgSize),
      mLockTD("bool <actor>_lockTrapdoors(@VelbinPlatform platformActor)", kConditionArgSize),
      mRetToChute("bool <actor>_allowReturnToChute(@VelbinPlatform platformActor)", kConditionArgSize),
      mShapePathTriggerEvent("void <actor>_shapePathTrigger(@VelbinPlatform platformActor)", kCommandArgSize) {
    mSpinner.resetVars();
    mNotchAspect = NotchRotatingAspect{};
    resetVars();
}

VelbinPlatform::~VelbinPlatform() = default;

// Besides the turn and its spinner, the four script events and the airspaces are left as they are.
// Owner and index are cleared, so the platform needs finalizeInit again afterwards.
void VelbinPlatform::resetVars() {
    const CVector zero(0.0f, 0.0f, 0.0f);
    const CEulerAngles noTurn(0.0f, 0.0f, 0.0f);
    // Slot 0 starts on the negative z side of the centre, at (0, 0, -3.725).
    const CVector slotOffset = kWorldForward * -kSlotRingRadius;
    mShouldCamerasRotateWithPlatform = false;
    mCamPos = zero;
    mCamOrient = noTurn;
    mCamPathTension = 4.0f;
    mDefaultCamAng = 45.0f;
    mOrbitCamPitch = -45.0f;
    mOrbitCamHeading = 0.0f;
    mOrbitCamLengthToPlat = 58.0f;
    mButterflyCamPos = zero;
    mButterflyCamOrient = noTurn;
    mButterflyCamPathTension = 2.0f;
    mBonusCamPos = zero;
    mBonusCamOrient = noTurn;
    mType = eStandard;
    mRotToMatch = 0;
    mPartyPlayCurrentPlayerOffset = zero;
    mIsInvisible = false;
    mPlatformDoesNotDraw = false;
    mIsInvisibleToShapes = false;
    mIsInvisibleToCameras = false;
    mIsBooster = false;
    mSolveIncorrectly = false;
    mTDS = 0;
    mUseTotalTDSLock = false;
    mTDDelay = 0.0f;
    mFlipAxisDeg = 0.0f;
    mFlipDur = 0.0f;
    mFlipIdleDur = 0.0f;
    mClamShellClosedDur = 0.0f;
    mClamShellOpenDur = 0.0f;
    mNumPibbetOnStar = 0;
    mNumPibbetOnTriangle = 0;
    mNumPibbetOnSquare = 0;
    mNumPibbetOnCircle = 0;
    mNumPibbetOnHeart = 0;
    mShapePathTensionNear = 2.0f;
    mShapePathTensionFar = 2.0f;
    mPickupSpawnCount = 0;
    mPickupInitialSpawnDelay = 0.0f;
    mPickupType = 0;
    mIsShooter = false;
    mShooterFiresInSeq = false;
    mPlayerSpinsShooter = false;
    mShooterAmmoSize = 1;
    mIsSpringBoard = false;
    mShouldSpringBoardRotate = true;
    mIsSpringBoardRotDur = 1.0f;
    mNumTwirlsRequired = 0;
    mTwirlAxisAngInDeg = 0.0f;
    mTwirlDir = 0;
    mTogglePlayerPlatform = false;
    mShapePathTriggerPosition = 0.0f;
    mFallMult = 1.0f;
    mFallBoostMult = 1.0f;

    mOwnerTower = nullptr;
    mPlatformIdx = 0;
    mIsInitialised = false;
    mTimeAlive = 0.0f;
    mAutoSolve = false;
    mAutoSolveCorrectly = true;

    // The current, initial and final sets all begin as the same level platform; finalizeInit has
    // the real geometry worked out once the tower is known.
    mCurUp = kWorldUp;
    mCurSlotOffset = slotOffset;
    mBaseTilt = noTurn;
    mInitialUp = kWorldUp;
    mInitialSlotOffset = slotOffset;
    mSpringboardTilt = noTurn;
    mFinalUp = kWorldUp;
    mFinalSlotOffset = slotOffset;
    mCurOrientation = quatIdentity;
    mFlipAxis = kWorldForward;
    mFlipAngle = 0.0f;
    mMidPathNormal = zero;
    mMidPathCentre = zero;
    mMidPathRadius = zero;
    for (VelbinSplineSegment& path : mShapePaths) {
        path.resetVars();
    }
    for (VelbinSplineSegment* spline :
         {&mCorePath, &mCamRail, &mButterflyCamRail, &mCamRailFromFirst, &mButterflyCamRailFromFirst}) {
        spline->resetVars();
    }
    mMaxShapePathLength = 0.0f;

    mTDSLocked = false;
    mSkipNextScramble = false;
    mReturnToChuteBlocked = false;
    mTwistLock = false;

    // Index -1 with height FLT_MAX stands for no stack, and any ordinary height compares lower.
    // The last field is the ring position: -1 in the platform-wide record, k in the record for
    // each column.
    mClosestStack = {-1, FLT_MAX, -1};
    for (int k = 0; k < kMaxSlots; ++k) {
        mLandedStacks[k] = -1;
        mActiveSlots[k] = false;
        mClosestStacks[k] = {-1, FLT_MAX, k};
    }
    mShooterState = 0;
    mSpringboardState = 0;
    mSpringboardBlend = 0.0f;
    mTwirlAxis = kWorldForward;
    mPlatformEffect = 0;
    mPlatformBlocker.resetVars();

    // Flippers, clamshells and the blockers; finalizeInit gives the blockers their owner.
    mFlipping = false;
    mFlipTime = 0.0f;
    mClamClosed = false;
    mClamAngle = 0.0f;
    mClamTime = 0.0f;
    mClamState = eClamOpen;
    mAirMineBlocker.resetVars();
    for (VelbinDrillableBlocker& cap : mDrillableBlockers) {
        cap.resetVars();
    }
    // Assigned after the blocker's own reset above, so the owner holds whatever that reset does.
    // The drill caps and the air mine get theirs only in finalizeInit.
    mPlatformBlocker.mOwner = this;
    // Springboards, shooters, twirling and pickups.
    resetFeatureVars();
}

bool VelbinPlatform::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    // Set after the base set-up has succeeded, so nothing done there can overwrite it.
    actorFlags = 9;
    // Nothing rests on a platform, as on the other game actors.
    restOnActorValid = false;
    // The first failure stops the test, leaving its message in error and the second command
    // unbound. The two conditions are not bound here; they bind when first called.
    if (!mLandedEvent.setup(error) || !mShapePathTriggerEvent.setup(error)) {
        return false;
    }
    debugPrintf("%s successfully setup.\n", getName());
    return true;
}

// The skipped key reports success without touching the stream, so the field keeps the false from
// resetVars. A null key goes on to the base class.
bool VelbinPlatform::readPropertyText(const char* key, CInStream& in, String& error) {
    if (key && strcasecmp(key, kCameraRotationKey) == 0) {
        return true;
    }
    return VelbinActor::readPropertyText(key, in, error);
}

bool VelbinPlatform::writePropertyText(const char* key, COutStream& out, String& error) {
    if (key && strcasecmp(key, kCameraRotationKey) == 0) {
        return true;
    }
    return VelbinActor::writePropertyText(key, out, error);
}

// The tower must not be null. Owner and index are stored first because getPrevPlat, getNextPlat,
// numSlots and getBaseModel all depend on them.
void VelbinPlatform::finalizeInit(VelbinTower* tower, int index) {
    mOwnerTower = tower;
    mPlatformIdx = index;
    setInitialVectorsAndShapePaths();
    mNotchAspect.init(tower->numSlots());
    // Bounded by both the tower's count and the array size: a three-slot tower sets up airspaces 0
    // to 2 only.
    for (int k = 0; k < tower->numSlots() && k < kMaxSlots; ++k) {
        mAirspaces[k].finalizeInit(tower, index, k);
    }
    // Without a base model the bounding box stays as it was.
    if (const CModel* base = getBaseModel()) {
        setBoundingBox(base->getBoundingBox());
    }
    // Chute and invisible platforms turn themselves, and they match the falling stack because
    // resetVars left mAutoSolveCorrectly true.
    mAutoSolve = mType == eChute || mIsInvisible;
    const bool lastPlatform = index == tower->numPlatforms() - 1;
    // This overrides the matching choice, so an invisible platform with mSolveIncorrectly set
    // avoids the stack instead. Under the debug flag the last platform does so too, index 7 in a
    // tower of 8. The chute is exempt in both cases.
    if ((mSolveIncorrectly || (gGame->isDebugFlagSet(eDebugFlagUseInfiniplay) && lastPlatform)) && mType != eChute) {
        mAutoSolve = true;
        mAutoSolveCorrectly = false;
    }
    // Every cap gets its slot and owner, including those beyond the tower's slot count.
    for (int k = 0; k < kMaxSlots; ++k) {
        mDrillableBlockers[k].mSlot = k;
        mDrillableBlockers[k].mOwner = this;
    }
    mPlatformBlocker.mOwner = this;
    mAirMineBlocker.mOwner = this;
    mIsInitialised = true;
}

int VelbinPlatform::numSlots() const {
    return mOwnerTower ? mOwnerTower->numSlots() : 0;
}

// Index 0 answers with itself even without an owner, so a loop walking upward must stop at index 0
// rather than wait for null.
VelbinPlatform* VelbinPlatform::getPrevPlat() const {
    if (mPlatformIdx == 0) {
        return const_cast<VelbinPlatform*>(this);
    }
    return mOwnerTower ? mOwnerTower->getPlatform(mPlatformIdx - 1) : nullptr;
}

// Without an owner this gives null, unlike getPrevPlat at index 0. In a tower of 8, index 6 gives
// platform 7, and 7 gives itself, so a downward walk must stop there.
VelbinPlatform* VelbinPlatform::getNextPlat() const {
    if (mOwnerTower && mPlatformIdx == mOwnerTower->numPlatforms() - 1) {
        return const_cast<VelbinPlatform*>(this);
    }
    return mOwnerTower ? mOwnerTower->getPlatform(mPlatformIdx + 1) : nullptr;
}

// Without an owner numSlots is 0, so every slot fails the range test and the answer is 0.
int VelbinPlatform::getNumStartingPibbetOnSlot(PlatformSlot slot) const {
    const int s = slot.val();
    if (s < 0 || s >= numSlots()) {
        return 0;
    }
    if (mPlatformIdx == 1 && mOwnerTower && mOwnerTower->mChute.mStacksPerBurst >= 2) {
        return 0;
    }
    // The order is the slot numbering and must stay so: slot 2 reads mNumPibbetOnSquare.
    const int32_t counts[kMaxSlots] = {mNumPibbetOnStar, mNumPibbetOnTriangle, mNumPibbetOnSquare, mNumPibbetOnCircle,
                                       mNumPibbetOnHeart};
    return counts[s];
}

// The answer depends on the platform's current notch, so a stored result goes stale once the
// platform turns. The platform pointer must not be null.
PlatformSlot ConvertToPS(RadialPos rp, const VelbinPlatform* platform) {
    return ConvertToPS(rp, platform->mNotchAspect.mCurNotch, platform->numSlots());
}

// A slot converted here and back through ConvertToPS needs the same notch for both calls.
RadialPos ConvertToRP(PlatformSlot ps, const VelbinPlatform* platform) {
    return ConvertToRP(ps, platform->mNotchAspect.mCurNotch, platform->numSlots());
}

CModel* VelbinPlatform::getBaseModel() const {
    return mOwnerTower ? mOwnerTower->getPlatformBaseModel() : nullptr;
}
