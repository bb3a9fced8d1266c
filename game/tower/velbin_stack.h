// VelbinStack: one record of the tower's pool of stacks. A stack is a group of shapes of one kind
// that falls, lands, merges, sinks or dies on the tower; it holds no actor or body of its own.
// Everything names a stack by its pool index; the stack manager moves and releases the records,
// the platforms write them as stacks land and pass.
#pragma once

#include "engine/ground/math/vector.h"

#include <cstdint>

struct VelbinStack {
    enum EStackState : int32_t {
        eStackDead = 0,
        eStackInChute = 1,
        eStackFalling = 2, // or rising through an airspace
        eStackLanded = 3,
        eStackDeathShape = 4, // a one-frame placeholder for a shape that became a loose shape
        eStackMerging = 5,
        eStackSinking = 6,
        eStackFallingToDeath = 7,
    };
    enum ESpeedMode : int32_t {
        eSpeedNormal = 0,
        eSpeedBoost = 1,
        eSpeedRising = 2,
        eSpeedRisingBoost = 3,
        eSpeedLanded = 4, // no speed
    };
    enum ERider : int32_t { eRiderNone = 0, eRiderAnvil = 1, eRiderFeather = 2 };

    // Every field to its start value; the shape set is the tower's.
    void reset(int shapeSet);
    bool isRising() const { return mSpeedMode == eSpeedRising || mSpeedMode == eSpeedRisingBoost; }
    bool isBoosted() const { return mSpeedMode == eSpeedBoost || mSpeedMode == eSpeedRisingBoost; }

    bool mInUse;
    int32_t mState;
    float mStateTime; // since the stack's animation clock last restarted
    bool mTransferredThisFrame;
    int32_t mSpeedMode;
    bool mHeld; // a shooter holds it where it is
    int32_t mShape;
    int32_t mShapeSet;
    int32_t mCount;
    int32_t mDisplayedCount; // follows mCount once mCountSyncDelay runs out
    int32_t mPlatform;       // -1: none
    float mHeight;           // of its bottom along its platform's shape path, up from the platform
    int32_t mRadialPos;      // the column it falls in; once landed, its platform slot
    bool mDying;
    float mCountSyncDelay;
    int32_t mParent; // the stack it merges into
    CVector mMergeStartPos;
    float mMergeDuration;
    float mBounceTime;
    float mBounceBaseHeight;
    bool mBouncing;
    float mBounceSpeed;
    float mBounceHeight;
    float mDrillAngle;
    bool mDrilling;
    float mTwirlAngle;
    int32_t mTwirlBaseCount;
    bool mTwirling;
    int32_t mTwirlCount;
    int32_t mTwirlPivotCount;
    float mDesiredTwirlAngle;
    bool mTwirlUnlocked;
    bool mPlatformEventFlag;
    int32_t mDeathType;
    bool mDeathTypeChanged;
    float mDeathTypeTime;
    int32_t mDeathTypeEffect;
    int32_t mDrillEffect;
    int32_t mRider;
    int32_t mRiderPoofFrames;
    CEulerAngles mLastBaseOrient;
    CVector mLastBasePos;
    CVector mFlightSpin;
};
