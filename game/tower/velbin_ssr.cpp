// The slot selection ring's state (see velbin_ssr.h).
#include "game/tower/velbin_ssr.h"

#include <cmath>

namespace {
constexpr float kSSRDefaultRadius = 2.15f;
}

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

void VelbinSSR::setOrient(const CVector& axis) {
    const float len = std::sqrt(axis * axis);
    mValues.mAxis = len > 0.0f ? axis * (1.0f / len) : CVector(0.0f, 0.0f, 0.0f);
}

// Least forms until the ring's sparkles come: the phase stands and nothing is drawn.
void VelbinSSR::update(float) {}
void VelbinSSR::render(const SDrawValues&) {}
