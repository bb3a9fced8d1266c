// The game's camera shaker: the base of the shakers the tower and the sky-diving mode make the
// game's current one. The base itself holds still: its eye and look-point offsets are zero.
#pragma once

#include "engine/ground/math/vector.h"

class VelbinCamShaker {
  public:
    virtual ~VelbinCamShaker() = default;
    virtual void update(float) {}
    virtual CVector getPosOffset() const { return CVector(0.0f, 0.0f, 0.0f); }    // of the eye
    virtual CVector getTargetOffset() const { return CVector(0.0f, 0.0f, 0.0f); } // of the look point
};
