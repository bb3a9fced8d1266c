// The small vector helpers of the tower's own code: easing toward a target, angles between
// directions, and a world point's place on screen.
#pragma once

#include "engine/ground/math/vector.h"

namespace VelbinTowerMath {

// `to` once within 0.1 feet of it; else from + rate dt (to - from).
CVector LerpTo(const CVector& from, const CVector& to, float dt, float rate);
// `to` once strictly within 0.01 of it; else from (1 - rate dt) + to rate dt.
float LerpTo(float from, float to, float dt, float rate);
// Radians; the cosine clamped to [-1, 1].
float AngleBetween(const CVector& a, const CVector& b);
// The unit direction halfway between a and b (zero where there is none).
CVector HalfVector(const CVector& a, const CVector& b);
// The world point's screen position seen from the camera; true when it lies inside the view. With
// `project` a point outside is projected anyway.
bool WorldToScreen(const CVector& p, CVector2D& out, bool project);

} // namespace VelbinTowerMath
