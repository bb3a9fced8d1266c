// The game's camera shaker: the tower's modes shake the view through it. Until those modes are
// built it holds still, so the eye and the look point move by nothing.
#pragma once

#include "engine/math/vector.h"

class VelbinCamShaker {
  public:
    virtual ~VelbinCamShaker() = default;
    virtual void update(float) {}
    virtual CVector getPosOffset() const { return CVector(0.0f, 0.0f, 0.0f); }    // of the eye
    virtual CVector getTargetOffset() const { return CVector(0.0f, 0.0f, 0.0f); } // of the look point
};
