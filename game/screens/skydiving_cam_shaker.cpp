// The sky-diving camera's jolt (see skydiving_cam_shaker.h).
#include "game/screens/skydiving_cam_shaker.h"

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"

#include <cmath>

namespace {

constexpr float kShakerPi = 3.14159265358979f;

// The next seed over 2^31: [0, 1).
float drawShakerUnit() {
    return float(inlineRand()) / 2147483648.0f;
}

} // namespace

void VelbinSkydivingCamShaker::update(float dt) {
    const float duration = 2.0f * mAmount;
    const float strength = 0.1f * mAmount;
    mTime += dt;
    if (mTime < duration) {
        mAxis.normalize();
        const float w = std::cos(kShakerPi * (mTime / duration) * 4.0f * mAmount);
        CVector across = mAxis.crossProduct(CVector(0.5f, 0.5f, 0.5f));
        across.normalize();
        mAngle += dt * kShakerPi / 180.0f;
        CMatrix turn;
        turn.fromQuatL2P(quatRotAxis(mAngle, mAxis));
        mPosOffset = turn.xformB2I(across) * ((duration - mTime) * strength * w);
        return;
    }
    // Careful: the draws go to z, y, x in that order, so the sequence matches the engine's.
    const float r1 = drawShakerUnit();
    const float r2 = drawShakerUnit();
    const float r3 = drawShakerUnit();
    mAxis = CVector(0.1f + r3, 0.1f + r2, 0.1f + r1);
    mPosOffset = CVector(0.0f, 0.0f, 0.0f);
}
