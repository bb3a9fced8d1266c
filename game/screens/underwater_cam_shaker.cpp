// The underwater camera's sway (see underwater_cam_shaker.h).
#include "game/screens/underwater_cam_shaker.h"

#include <cmath>

void VelbinUnderwaterCamShaker::update(float dt) {
    constexpr float kPi = 3.14159265358979f;
    mTime += dt;
    const float s = std::sin(mTime / kPi);
    const float c = std::cos(mTime / kPi);
    const CVector sway(0.02f * s, 0.05f * c, 0.0f);
    // The opposite signs drive eye and look point apart: when s is 1, x is 0.04 for one and -0.07
    // for the other.
    mPosOffset = sway * 2.0f;
    mTargetOffset = sway * -3.5f;
}
