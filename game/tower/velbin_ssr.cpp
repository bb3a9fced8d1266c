// The slot selection ring (see velbin_ssr.h).
#include "game/tower/velbin_ssr.h"

#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/screens/velbin_fx_util.h"

#include <cmath>

namespace {
constexpr float kSSRDefaultRadius = 2.15f;
constexpr float kSSRTurnRate = 30.0f;    // degrees a second
constexpr float kSSRSparkleStep = 22.5f; // 360 / 16
constexpr float kSSRSparkleHalfSize = 1.0f;
constexpr unsigned kSSRIceColour = 0xFF006699u;
constexpr float kSSRDegToRad = 3.14159265358979f / 180.0f;

// fmod keeps the sign of its input, so a negative remainder is lifted by one turn: 390 gives 30
// and -30 gives 330.
float wrapSSRDegrees(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}

// The level index is checked against the table before it is used; without a game, or with an index
// outside the table, the ring counts as not in ice.
bool ssrInIceEnvironment() {
    if (!gGame) {
        return false;
    }
    const int level = gGame->getCurrentLevelIndex();
    return level >= 0 && level < Velbin::LevelProperties.mCount &&
           Velbin::LevelProperties[level].mEnvType == Velbin::eEnvIce;
}
} // namespace

// Radius and offset are set here because resetVars leaves them alone; the two together give every
// drawing value a start.
VelbinSSR::VelbinSSR() {
    mValues.mRadius = kSSRDefaultRadius;
    mValues.mOffset = CVector(0.0f, 0.0f, 0.0f);
    resetVars();
}

void VelbinSSR::resetVars() {
    mValues.mActive = false;
    mValues.mPos = CVector(0.0f, 0.0f, 0.0f);
    mValues.mEye = CVector(0.0f, 0.0f, 0.0f);
    mValues.mAxis = CVector(0.0f, 1.0f, 0.0f);
    mValues.mAngle = 0.0f;
}

// Dividing by the length is skipped for a zero vector, which would otherwise yield NaN. For
// example (0, 3, 4) has length 5 and is stored as (0, 0.6, 0.8).
void VelbinSSR::setOrient(const CVector& axis) {
    const float len = std::sqrt(axis * axis);
    mValues.mAxis = len > 0.0f ? axis * (1.0f / len) : CVector(0.0f, 0.0f, 0.0f);
}

void VelbinSSR::update(float dt) {
    if (mValues.mActive) {
        mValues.mAngle = wrapSSRDegrees(mValues.mAngle + kSSRTurnRate * dt);
    }
}

CVector VelbinSSR::sparklePos(const SDrawValues& values, int k) {
    // Whole degrees: the sparkles step rather than glide between frames' phases.
    const float degrees = std::trunc(wrapSSRDegrees(values.mAngle + kSSRSparkleStep * float(k)));
    CMatrix spin;
    // The angle arriving here is already cut to whole degrees: at phase 10.4, sparkle 1 stands at
    // 32.9 and is placed at 32.
    spin.fromQuatL2P(quatRotAxis(degrees * kSSRDegToRad, kUnitVectorY));
    CMatrix tilt;
    tilt.fromQuatL2P(quatRotVectorIntoVector(kUnitVectorY, values.mAxis));
    // The order matters: the point first turns about +Y in the flat ring, then the tilt carries +Y
    // onto the axis. Swapped, the sparkles would circle the world's vertical instead of the ring's
    // axis.
    const CVector p = tilt.xformB2I(spin.xformB2I(CVector(values.mRadius, 0.0f, 0.0f)));
    return values.mPos + p + values.mOffset;
}

// Static and fed only by the copy it is given, so a display-list node can draw without reaching
// the ring object.
void VelbinSSR::render(const SDrawValues& values) {
    if (!values.mActive) {
        return;
    }
    // Without the sparkle's texture (a set not loaded, a disc without the file) there is nothing
    // to draw with: selecting an uncached texture would stop the program.
    textureStruct* sparkle = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::FxSlotSelParticle);
    if (!sparkle || !CMini3D::isTextureLoaded(sparkle)) {
        return;
    }
    // Chosen once per drawing, as all sparkles share the colour.
    const unsigned colour = sparkleColour(ssrInIceEnvironment());
    for (int k = 0; k < kSparkles; ++k) {
        VelbinFXUtil::DrawCamAlignedWSQuad(*sparkle, values.mEye, sparklePos(values, k), kSSRSparkleHalfSize, colour,
                                           true, false);
    }
}

unsigned VelbinSSR::sparkleColour(bool iceEnvironment) {
    return iceEnvironment && !isEarlyRevision() ? kSSRIceColour : 0xFFFFFFFFu;
}

// With the default radius 2.15 and the position at the origin, the box runs from -2.15 to 2.15 on
// each axis, whatever way the ring is tilted.
CBoundingBox3D VelbinSSR::getBoundingBox() const {
    const CVector reach(mValues.mRadius, mValues.mRadius, mValues.mRadius);
    return CBoundingBox3D(mValues.mPos - reach, mValues.mPos + reach);
}
