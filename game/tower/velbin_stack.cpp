// The stack record's start values (see velbin_stack.h).
#include "game/tower/velbin_stack.h"

// Assigns every field, as the struct has no initialisers of its own. The record comes out with
// mInUse false, so whoever takes it must set that flag. Effect handles are merely zeroed, not
// stopped: a running effect must be killed or handed on before this call. Platform and parent use
// -1 for none, since 0 is a valid index.
void VelbinStack::reset(int shapeSet) {
    const CVector zero(0.0f, 0.0f, 0.0f);
    mInUse = false;
    mState = eStackDead;
    mStateTime = 0.0f;
    mTransferredThisFrame = false;
    mSpeedMode = eSpeedLanded;
    mHeld = false;
    mShape = 0;
    mShapeSet = shapeSet;
    mCount = 0;
    mDisplayedCount = 0;
    mPlatform = -1;
    mHeight = 0.0f;
    mRadialPos = 0;
    mDying = false;
    mCountSyncDelay = 0.0f;
    mParent = -1;
    mMergeStartPos = zero;
    mMergeDuration = 0.0f;
    mBounceTime = 0.0f;
    mBounceBaseHeight = -100.0f;
    mBouncing = false;
    mBounceSpeed = 0.0f;
    mBounceHeight = 0.0f;
    mDrillAngle = 0.0f;
    mDrilling = false;
    mTwirlAngle = 0.0f;
    mTwirlBaseCount = 0;
    mTwirling = false;
    mTwirlCount = 0;
    mTwirlPivotCount = 0;
    mDesiredTwirlAngle = 0.0f;
    mTwirlUnlocked = false;
    mPlatformEventFlag = false;
    mDeathType = 0;
    mDeathTypeChanged = false;
    mDeathTypeTime = 0.0f;
    mDeathTypeEffect = 0;
    mDrillEffect = 0;
    mRider = eRiderNone;
    mRiderPoofFrames = 0;
    mLastBaseOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    mLastBasePos = zero;
    mFlightSpin = zero;
}
