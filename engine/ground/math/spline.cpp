// Spline arithmetic: angle blending, Bezier arc lengths and the closest-parameter search.
#include "engine/ground/math/spline.h"

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/scalar_helpers.h"

// A tolerance of 0 or less, or non-finite control points, would halve until the stack runs out;
// past this depth a part counts as flat. Sensible tolerances stop far earlier (a smooth 1000-foot
// curve at 0.001 needs about 10 levels), and the cap bounds the worst case to 2^16 parts.
static const int kMaxBezierDepth = 16;

// Shifts by one turn at most, which is enough when both angles already lie in [-π, π].
static float nearAngle(float a, float reference) {
    if (a < reference - kPi)
        return a + kTwoPi;
    if (a > reference + kPi)
        return a - kTwoPi;
    return a;
}

// a1 is the fixed anchor, and a2 must be adjusted before a3, which is compared with the new a2.
// For a1 = 3, a2 = -3, a3 = -2.9, a2 becomes 3.2832 and a3 becomes 3.3832, so the run has no jump.
void CSpline::nearAngles(float& a0, float a1, float& a2, float& a3) {
    a0 = nearAngle(a0, a1);
    a2 = nearAngle(a2, a1);
    a3 = nearAngle(a3, a2);
}

// The angles are by-value parameters, so the adjustment does not reach the caller.
float CSpline::angleRadians(float a0, float a1, float a2, float a3) const {
    nearAngles(a0, a1, a2, a3);
    return blend(a0, a1, a2, a3);
}

// The arguments run end point, tangent, tangent, end point. The coefficients are the ones for
// which P(0) = p0, P'(0) = m0, P'(1) = m1 and P(1) = p1; adding all four of an axis gives p1.
void C3DCubicSpline::setupHermite(const CVector& p0, const CVector& m0, const CVector& m1, const CVector& p1) {
    const float P0[3] = {p0.x, p0.y, p0.z}, M0[3] = {m0.x, m0.y, m0.z};
    const float M1[3] = {m1.x, m1.y, m1.z}, P1[3] = {p1.x, p1.y, p1.z};
    for (int i = 0; i < 3; ++i) {
        mCoef[4 * i] = 2.0f * P0[i] - 2.0f * P1[i] + M0[i] + M1[i];
        mCoef[4 * i + 1] = -3.0f * P0[i] + 3.0f * P1[i] - 2.0f * M0[i] - M1[i];
        mCoef[4 * i + 2] = M0[i];
        mCoef[4 * i + 3] = P0[i];
    }
}

void C3DCubicSpline::setupBezier(const CVector& b0, const CVector& b1, const CVector& b2, const CVector& b3) {
    const float B0[3] = {b0.x, b0.y, b0.z}, B1[3] = {b1.x, b1.y, b1.z};
    const float B2[3] = {b2.x, b2.y, b2.z}, B3[3] = {b3.x, b3.y, b3.z};
    for (int i = 0; i < 3; ++i) {
        mCoef[4 * i] = -B0[i] + 3.0f * B1[i] - 3.0f * B2[i] + B3[i];
        mCoef[4 * i + 1] = 3.0f * B0[i] - 6.0f * B1[i] + 3.0f * B2[i];
        mCoef[4 * i + 2] = -3.0f * B0[i] + 3.0f * B1[i];
        mCoef[4 * i + 3] = B0[i];
    }
}

// Inverts setupBezier: since c = 3(b1 - b0), b1 is d + c/3, and the other points follow in the
// same way. It lets a segment set up from Hermite data use the Bezier length routines.
void C3DCubicSpline::extractBezier(CVector* b0, CVector* b1, CVector* b2, CVector* b3) const {
    float out[4][3];
    for (int i = 0; i < 3; ++i) {
        float a = mCoef[4 * i], b = mCoef[4 * i + 1], c = mCoef[4 * i + 2], d = mCoef[4 * i + 3];
        out[0][i] = d;
        out[1][i] = d + c / 3.0f;
        out[2][i] = d + 2.0f * c / 3.0f + b / 3.0f;
        out[3][i] = a + b + c + d;
    }
    *b0 = CVector(out[0][0], out[0][1], out[0][2]);
    *b1 = CVector(out[1][0], out[1][1], out[1][2]);
    *b2 = CVector(out[2][0], out[2][1], out[2][2]);
    *b3 = CVector(out[3][0], out[3][1], out[3][2]);
}

float C3DCubicSpline::approxLength(float tolerance) const {
    CVector b0, b1, b2, b3;
    extractBezier(&b0, &b1, &b2, &b3);
    return approxBezierLength(b0, b1, b2, b3, tolerance);
}

CVector C3DCubicSpline::value(float t) const {
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = ((mCoef[4 * i] * t + mCoef[4 * i + 1]) * t + mCoef[4 * i + 2]) * t + mCoef[4 * i + 3];
    return CVector(r[0], r[1], r[2]);
}

namespace {
struct SBezier {
    CVector p[4];
};

// De Casteljau halves at one half, with the weights 0.5, 0.25 and 0.125.
void splitHalf(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3, SBezier& left,
               SBezier& right) {
    // This is the curve point at t = 0.5. Both halves use the same value as an end point, so they
    // join without a gap.
    CVector mid = (p0 + p1 * 3.0f + p2 * 3.0f + p3) * 0.125f;
    left = {{p0, (p0 + p1) * 0.5f, (p0 + p1 * 2.0f + p2) * 0.25f, mid}};
    right = {{mid, (p1 + p2 * 2.0f + p3) * 0.25f, (p3 + p2) * 0.5f, p3}};
}

// The arc is never shorter than the chord nor longer than the control polygon, so the two lengths
// bracket it and their gap shows how far the part is from flat.
void chordAndPolygon(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3, float& chord,
                     float& poly) {
    chord = (p0 - p3).length();
    poly = (p0 - p1).length() + (p1 - p2).length() + (p2 - p3).length();
}

// A flat enough part returns the middle of its bracket; any other is halved and the two lengths
// are added. tol applies to each part, not to the total, so the errors of many parts can add up.
float bezierLength(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3, float tol, int depth) {
    float chord, poly;
    chordAndPolygon(p0, p1, p2, p3, chord, poly);
    if (chord + tol > poly || depth >= kMaxBezierDepth)
        return 0.5f * (chord + poly);
    SBezier l, r;
    splitHalf(p0, p1, p2, p3, l, r);
    return bezierLength(l.p[0], l.p[1], l.p[2], l.p[3], tol, depth + 1) +
           bezierLength(r.p[0], r.p[1], r.p[2], r.p[3], tol, depth + 1);
}

// Walks the halves from p0 onward until the part containing len is found. The meaning of *out
// depends on the return value: a parameter within this part on true, this part's length on false.
// The recursion relies on both.
bool bezierParamForLength(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3, float len,
                          float* out, float tol, int depth) {
    float chord, poly;
    chordAndPolygon(p0, p1, p2, p3, chord, poly);
    // "At least" here, where the length routine needs strictly more.
    if (chord + tol >= poly || depth >= kMaxBezierDepth) {
        float estimate = 0.5f * (chord + poly);
        // The target lies beyond this part, so its length is handed back for the caller to
        // subtract.
        if (estimate < len) {
            *out = estimate;
            return false;
        }
        *out = estimate > 0.0f ? len / estimate : 0.0f;
        return true;
    }
    SBezier l, r;
    splitHalf(p0, p1, p2, p3, l, r);
    float u;
    // u is a parameter within the left half and is scaled to [0, 0.5]; a hit in the right half
    // maps to [0.5, 1].
    if (bezierParamForLength(l.p[0], l.p[1], l.p[2], l.p[3], len, &u, tol, depth + 1)) {
        *out = 0.5f * u;
        return true;
    }
    // The left half failed, so u holds its length and must be saved before the next call
    // overwrites it. With len 5, a left length of 4 and a flat right half of length 2, the
    // remainder 1 gives u = 0.5 and a result of 0.75.
    float leftLength = u;
    if (bezierParamForLength(r.p[0], r.p[1], r.p[2], r.p[3], len - leftLength, &u, tol, depth + 1)) {
        *out = 0.5f + 0.5f * u;
        return true;
    }
    *out = leftLength + u;
    // Neither half reached len, so the two lengths are summed to keep the false result's meaning
    // one level up.
    return false;
}
} // namespace

float approxBezierLength(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3, float tolerance) {
    return bezierLength(p0, p1, p2, p3, tolerance, 0);
}

bool approxBezierParamForLength(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3,
                                float length, float* out, float tolerance) {
    return bezierParamForLength(p0, p1, p2, p3, length, out, tolerance, 0);
}

// Branch and bound: sample the midpoint, then descend only into halves that could still beat best.
// best is one variable shared by the whole recursion, so a find in one branch prunes the others.
// b0 to b3 must match the coefficients over [t0, t1], because the midpoint comes from value and
// the boxes come from the control points.
float C3DCubicSpline::findClosestTimeOnSegment(const CVector& point, float& best, const CVector& b0, const CVector& b1,
                                               const CVector& b2, const CVector& b3, float t0, float t1) const {
    float tm = (t0 + t1) / 2.0f;
    CVector mid = value(tm);
    // -1 can stand for no improvement because parameters from a non-negative t0 onward are never
    // negative.
    float result = -1.0f;
    float dSq = (point - mid).lengthSq();
    if (dSq < best) {
        best = dSq;
        result = tm;
    }
    // The midpoint is sampled before this test, so the smallest intervals still count. Starting
    // from [0, 1], the width falls below 0.0001 after 14 halvings.
    if (t1 - t0 < 0.0001f)
        return result;

    // Halve the control polygon, sharing the curve value as the common end point.
    CVector b01 = (b0 + b1) / 2.0f, b12 = (b1 + b2) / 2.0f, b23 = (b2 + b3) / 2.0f;
    CVector b012 = (b01 + b12) / 2.0f, b123 = (b12 + b23) / 2.0f;
    const CVector left[4] = {b0, b01, b012, mid};
    const CVector right[4] = {mid, b123, b23, b3};
    CBoundingBox3D boxL, boxR;
    boxL.empty();
    boxR.empty();
    // A Bezier curve stays within the convex hull of its control points, so each box encloses its
    // half of the curve and the distance to the box is a lower bound on the distance to that half.
    for (int i = 0; i < 4; ++i) {
        boxL.add(left[i]);
        boxR.add(right[i]);
    }
    // A half whose box has a squared size of 0.0001 or less, a diagonal of 0.01, is not searched
    // further; the midpoint just sampled is one of its ends.
    bool searchL = boxL.size().lengthSq() > 0.0001f;
    bool searchR = boxR.size().lengthSq() > 0.0001f;
    // The order does not decide which halves may be searched, but trying the likelier one first
    // tends to lower best early, so that the other can be skipped.
    bool leftFirst = (point - boxL.center()).lengthSq() < (point - boxR.center()).lengthSq();

    auto tryLeft = [&]() {
        // best is captured by reference and read when the lambda runs, so the second half tried is
        // tested against whatever the first one achieved.
        if (searchL && boxL.distanceSqToPoint(point) < best) {
            float r = findClosestTimeOnSegment(point, best, left[0], left[1], left[2], left[3], t0, tm);
            // A non-negative r means the call lowered best, so its parameter is nearer than the
            // one held in result and replaces it.
            if (r >= 0.0f)
                result = r;
        }
    };
    auto tryRight = [&]() {
        if (searchR && boxR.distanceSqToPoint(point) < best) {
            float r = findClosestTimeOnSegment(point, best, right[0], right[1], right[2], right[3], tm, t1);
            if (r >= 0.0f)
                result = r;
        }
    };
    if (leftFirst) {
        tryLeft();
        tryRight();
    } else {
        tryRight();
        tryLeft();
    }
    return result;
}
