// The underwater camera's slow sway: the tower owns one and makes it the game's camera shaker in
// the underwater environment. The eye drifts one way while the look point drifts the other; one
// sway takes 2 pi squared seconds.
#pragma once

#include "engine/ground/math/vector.h"
#include "game/core/velbin_cam_shaker.h"

class VelbinUnderwaterCamShaker : public VelbinCamShaker {
  public:
    // Time and both offsets to 0.
    void resetVars() {
        mTime = 0.0f;
        mPosOffset = CVector(0.0f, 0.0f, 0.0f);
        mTargetOffset = CVector(0.0f, 0.0f, 0.0f);
    }
    void update(float dt) override;
    CVector getPosOffset() const override { return mPosOffset; }
    CVector getTargetOffset() const override { return mTargetOffset; }

    float mTime = 0.0f; // seconds
    CVector mPosOffset = CVector(0.0f, 0.0f, 0.0f);
    CVector mTargetOffset = CVector(0.0f, 0.0f, 0.0f);
};
