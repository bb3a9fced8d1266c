// The sky-diving camera's jolt: each player has one, started with an amount when the player is
// hurt or a bomb goes off. Of it only the start is here (the amount and the time since); the
// swing it gives the camera comes with the HUD widgets, and until then it holds still.
#pragma once

#include "game/core/velbin_cam_shaker.h"

class VelbinSkydivingCamShaker : public VelbinCamShaker {
  public:
    // Amount = the argument, time = 0.
    void shake(float amount) {
        mAmount = amount;
        mTime = 0.0f;
    }

    float mAmount = 0.0f; // the strength of the current shake
    float mTime = 0.0f;   // seconds since it started
};
