// The yeti's cubic curves (its walk's three segments and the thrown platform's flight) kept as
// power-basis coefficients: per axis t³, t², t, 1, twelve floats a curve.
#pragma once

#include "engine/ground/math/vector.h"

// The coefficients of the Bézier curve through the four control points.
void yetiStoreCubicCoeffs(float* c, const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3);
// The point at u.
CVector yetiCubicAt(const float* c, float u);
// The four control points back from the coefficients.
void yetiCubicControlPoints(const float* c, CVector p[4]);
