// The sky-diving camera's jolt: each player has one, started with an amount when the player is
// hurt or a bomb goes off. The eye swings once a second across a drifting axis and the swing
// fades out linearly over 2 x amount seconds; the look point never moves.
#pragma once

#include "engine/ground/math/vector.h"
#include "game/core/velbin_cam_shaker.h"

class VelbinSkydivingCamShaker : public VelbinCamShaker {
  public:
    // Amount = the argument, time = 0: a running shake restarts at full strength.
    void shake(float amount) {
        mAmount = amount;
        mTime = 0.0f;
    }
    // While a shake runs it swings the eye; when idle it draws a new axis (three draws of
    // gRandomNumber) every frame and keeps the eye still.
    void update(float dt) override;
    CVector getPosOffset() const override { return mPosOffset; }
    CVector getTargetOffset() const override { return mTargetOffset; }

    float mAmount = 0.0f; // the strength of the current shake
    float mTime = 0.0f;   // seconds since it started
    CVector mPosOffset = CVector(0.0f, 0.0f, 0.0f);
    CVector mTargetOffset = CVector(0.0f, 0.0f, 0.0f); // stays zero
    float mAngle = 0.0f;                               // radians; turns the swing one degree a second
    CVector mAxis = CVector(0.0f, 0.0f, 0.0f);         // the swing is built across it
};
