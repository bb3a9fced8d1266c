// Spline arithmetic: blending angles through a four-point basis without jumps across ±π, the
// closest-parameter search on one cubic segment, and the arc length of cubic Bezier segments
// with the inverse search for the parameter at a given length. The spline objects that own keys
// (spline and camera paths) fill these and call them.
#pragma once

#include "engine/ground/math/vector.h"

// A basis evaluation at one parameter: its owner fills the four weights before blending.
class CSpline {
  public:
    float mWeight[4]; // c0..c3: the weights of the four control values

    // c0·a0 + c1·a1 + c2·a2 + c3·a3 after bringing a0 and a2 within π of a1 and a3 within π of
    // the adjusted a2 (the result is not wrapped).
    float angleRadians(float a0, float a1, float a2, float a3) const;
    // The adjustment angleRadians makes, for owners that blend the same angles at many
    // parameters: it is done once and the sums go through blend.
    static void nearAngles(float& a0, float a1, float& a2, float& a3);
    // c0·a0 + c1·a1 + c2·a2 + c3·a3, summed in that order.
    float blend(float a0, float a1, float a2, float a3) const {
        return mWeight[0] * a0 + mWeight[1] * a1 + mWeight[2] * a2 + mWeight[3] * a3;
    }
};

// One cubic segment in power form: per axis (x, then y, then z) the coefficients a, b, c, d of
// P(t) = a·t³ + b·t² + c·t + d.
class C3DCubicSpline {
  public:
    float mCoef[12];

    void setupHermite(const CVector& p0, const CVector& m0, const CVector& m1, const CVector& p1);
    void setupBezier(const CVector& b0, const CVector& b1, const CVector& b2, const CVector& b3);
    void extractBezier(CVector* b0, CVector* b1, CVector* b2, CVector* b3) const;
    float approxLength(float tolerance) const;
    CVector value(float t) const; // ((a·t + b)·t + c)·t + d

    // The parameter in [t0, t1] of a point of the segment nearer to point than bestDistSq (which
    // it lowers), or -1 when none is. b0..b3 are the Bezier control points of the part of the
    // segment between t0 and t1.
    float findClosestTimeOnSegment(const CVector& point, float& bestDistSq, const CVector& b0, const CVector& b1,
                                   const CVector& b2, const CVector& b3, float t0, float t1) const;
};

// Arc length by halving until chord and control polygon agree within tolerance.
float approxBezierLength(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3, float tolerance);
// true with *out = the parameter in [0, 1] where the arc length from p0 reaches length; false
// with *out = the segment's approximate total length when it is shorter than length.
bool approxBezierParamForLength(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3,
                                float length, float* out, float tolerance);
