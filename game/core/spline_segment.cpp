// The game's curve piece, colour blend and giant box (see spline_segment.h).
#include "game/core/spline_segment.h"

#include "engine/ground/math/geometry.h"
#include "engine/ground/math/spline.h"

#include <cmath>
#include <cstring>

namespace {
constexpr float kMinChord = 0.001f;
// Stands in wherever a segment has no usable direction, so a caller still gets a unit tangent.
const CVector kUp(0.0f, 1.0f, 0.0f);

float clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}
CVector direction(const CVector& from, const CVector& to) {
    CVector d = to - from;
    d.normalize();
    return d;
}
} // namespace

// Blends one byte at a time from the top channel (shift 24) to the lowest, so no carry or borrow
// crosses into a neighbour. With t = 2, a channel going from 128 to 255 gives 128 + 2 * 127 = 382
// and is held to 255; with t = 0.5, 10 to 15 gives 12.5 and is stored as 12.
unsigned LerpARGB(unsigned from, unsigned to, float t) {
    unsigned result = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const float a = float((from >> shift) & 0xFF);
        const float b = float((to >> shift) & 0xFF);
        // Held to the channel before the conversion, which a far or invalid t would overflow.
        float v = a + t * (b - a);
        // The comparison is written so that a NaN fails it and becomes 0; testing v < 0 instead
        // would let the NaN through to the integer conversion.
        v = v >= 0.0f ? (v <= 255.0f ? v : 255.0f) : 0.0f;
        result |= unsigned(int(v)) << shift;
    }
    return result;
}

const CBoundingBox3D& GetGiantBox() {
    static CBoundingBox3D box;
    box.min = CVector(-9999.0f, -9999.0f, -9999.0f);
    box.max = CVector(9999.0f, 9999.0f, 9999.0f);
    return box;
}

// Leaves the table empty but mStraight false, which is not yet the point state that isPoint
// recognises. Queries need an init first.
void VelbinSplineSegment::resetVars() {
    std::memset(mCoefficients, 0, sizeof(mCoefficients));
    mP0 = mT0 = mP1 = mT1 = CVector(0.0f, 0.0f, 0.0f);
    mStraight = false;
    for (CVector& p : mCoarse) {
        p = CVector(0.0f, 0.0f, 0.0f);
    }
    for (float& d : mCoarseDist) {
        d = 0.0f;
    }
    mLength = 0.0f;
    mApproxLength = 0.0f;
    for (Sample& s : mTable) {
        s.pos = CVector(0.0f, 0.0f, 0.0f);
        s.t = s.distToNext = s.distFromStart = 0.0f;
    }
    mTableCount = 0;
}

CVector VelbinSplineSegment::evaluate(float t) const {
    float axis[3];
    for (int a = 0; a < 3; ++a) {
        const float* c = mCoefficients[a];
        axis[a] = ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
    }
    return CVector(axis[0], axis[1], axis[2]);
}

// Builds everything the queries read: curve form, coarse points, length and table. It starts from
// a full reset, so a segment can be initialised again without traces of its former curve.
void VelbinSplineSegment::init(const CVector& p0, const CVector& p1, const CVector& d0, const CVector& d1,
                               float tension0, float tension1) {
    resetVars();
    mP0 = p0;
    mP1 = p1;
    const float c = (p1 - p0).length();
    // Returning here keeps the division by c below away from zero. mStraight together with the
    // table count of 0 left by resetVars is exactly what isPoint tests.
    if (c < kMinChord) {
        mStraight = true;
        return;
    }
    // Arms scale with the chord, so a tension gives the same shape at any size: for unit
    // directions, tension 3.5 over a chord of 10 puts the control point 5 units from its end.
    mT0 = d0 * ((4.0f - tension0) * c);
    mT1 = d1 * ((4.0f - tension1) * c);
    const CVector c0 = p0 + mT0;
    const CVector c1 = p1 + mT1;
    const CVector u = (p1 - p0) / c;
    // The product of two vectors is their dot product. d1 points back into the curve, so it is
    // negated before being compared with d0; the second test requires d0 to lie along the chord as
    // well, since parallel arms alone can still make an S-curve.
    mStraight = d0 * (-d1) > 0.99f && std::fabs(d0 * u) > 0.999f;
    if (!mStraight) {
        const float p0a[3] = {p0.x, p0.y, p0.z}, c0a[3] = {c0.x, c0.y, c0.z};
        const float c1a[3] = {c1.x, c1.y, c1.z}, p1a[3] = {p1.x, p1.y, p1.z};
        for (int a = 0; a < 3; ++a) {
            // Bezier control points multiplied out into powers of t, which evaluate then nests as
            // ((a t + b) t + c) t + d. Control values 0, 1, 2, 3 on an axis give 0, 0, 3, 0, that
            // is 3t.
            mCoefficients[a][0] = -p0a[a] + 3.0f * c0a[a] - 3.0f * c1a[a] + p1a[a];
            mCoefficients[a][1] = 3.0f * p0a[a] - 6.0f * c0a[a] + 3.0f * c1a[a];
            mCoefficients[a][2] = -3.0f * p0a[a] + 3.0f * c0a[a];
            mCoefficients[a][3] = p0a[a];
        }
    }
    // A straight segment has no coefficients (they stay zero), so its points come from the chord,
    // evenly spaced in t.
    auto at = [&](float t) { return mStraight ? p0 + u * (c * t) : evaluate(t); };
    for (int k = 0; k < kCoarsePoints; ++k) {
        mCoarse[k] = at(float(k) / float(kCoarsePoints));
    }
    for (int k = 1; k <= kCoarsePoints; ++k) {
        const CVector& next = k < kCoarsePoints ? mCoarse[k] : p1;
        mCoarseDist[k] = mCoarseDist[k - 1] + (next - mCoarse[k - 1]).length();
    }
    mApproxLength = mStraight ? c : approxBezierLength(p0, c0, c1, p1, 0.001f);
    // Dividing by 255, not 256, puts the last entry at t = 1. All positions are filled before the
    // next loop, which reads entry i + 1.
    for (int i = 0; i < kTableSize; ++i) {
        mTable[i].t = float(i) / float(kTableSize - 1);
        mTable[i].pos = at(mTable[i].t);
    }
    float sum = 0.0f;
    for (int i = 0; i < kTableSize; ++i) {
        mTable[i].distToNext = i + 1 < kTableSize ? (mTable[i + 1].pos - mTable[i].pos).length() : 0.0f;
        mTable[i].distFromStart = sum;
        sum += mTable[i].distToNext;
    }
    // For a curve the length is the sum of the table's pieces, so it matches the last entry's
    // distFromStart and distance lookups stay consistent with the table.
    mLength = mStraight ? c : sum;
    mTableCount = kTableSize;
}

void VelbinSplineSegment::getPosAndTangentFromT(float t, CVector& pos, CVector& tangent) const {
    if (isPoint()) {
        pos = mP0;
        tangent = kUp;
        return;
    }
    if (mStraight) {
        tangent = direction(mP0, mP1);
        pos = mP0 + (mP1 - mP0) * t;
        if (tangent.lengthSq() < 0.001f) {
            tangent = kUp;
        }
        return;
    }
    // Finds the last entry strictly below the parameter, then the fraction of the way to the next.
    // t = 0.5 falls at 127.5 steps: entry 127, fraction about 0.5. Because the test is strict, t =
    // 1 picks entry 254 with fraction 1, and the tangent still has a piece to be taken from.
    const float lookup = clamp01(t);
    int k = 0;
    for (int i = 0; i < mTableCount; ++i) {
        if (mTable[i].t < lookup) {
            k = i;
        }
    }
    const int next = k + 1 < mTableCount ? k + 1 : k;
    const Sample& a = mTable[k];
    const Sample& b = mTable[next];
    const float span = b.t - a.t;
    const float f = span < 0.0001f ? 0.0f : clamp01((lookup - a.t) / span);
    if (t > 1.0f) {
        const CVector last = mTable[mTableCount - 1].pos;
        tangent = direction(mTable[mTableCount - 2].pos, last);
        if (tangent.lengthSq() == 0.0f) {
            tangent = kUp;
        }
        // The excess parameter is turned back into distance: at length 10, t = 1.2 lies 2 units
        // past the end.
        pos = last + tangent * (mLength * (t - 1.0f));
    } else if (t < 0.0f) {
        // Back along the first piece, away from the second entry.
        const CVector back = direction(mTable[1].pos, mTable[0].pos);
        // The position moves backward but the tangent keeps pointing forward along the curve.
        tangent = direction(mTable[0].pos, mTable[1].pos);
        pos = mTable[0].pos + back * (mLength * -t);
    } else {
        pos = a.pos + (b.pos - a.pos) * f;
        tangent = direction(a.pos, b.pos);
    }
}

void VelbinSplineSegment::getPosAndTangent(float dist, CVector& pos, CVector& tangent) const {
    if (isPoint()) {
        pos = mP0;
        tangent = kUp;
        return;
    }
    float t;
    // Outside the curve t is plain distance over length, the inverse of the continuation in
    // getPosAndTangentFromT: distance 12 on length 10 gives 1.2, hence 2 units beyond. The point
    // test above keeps mLength from being zero here.
    if (dist > mLength || dist < 0.0f) {
        t = dist / mLength;
    } else {
        int k = 0;
        for (int i = 0; i < mTableCount; ++i) {
            if (mTable[i].distFromStart < dist) {
                k = i;
            }
        }
        if (k + 1 < mTableCount && mTable[k].distToNext > 0.0f) {
            // Distance is interpolated within one piece: 0.2 into a piece 0.5 long adds 0.4 of a
            // table step to t.
            t = mTable[k].t + (mTable[k + 1].t - mTable[k].t) * (dist - mTable[k].distFromStart) / mTable[k].distToNext;
        } else {
            t = mTable[k].t;
        }
    }
    getPosAndTangentFromT(t, pos, tangent);
}

// Measures the point against the pieces between table entries rather than the entries alone, so
// the answer can fall between two of them.
float VelbinSplineSegment::findClosestTime(const CVector& point) const {
    if (isPoint()) {
        return 0.0f;
    }
    int best = 0;
    float bestDist = 0.0f;
    float bestFraction = 0.0f;
    for (int i = 0; i < mTableCount; ++i) {
        const int next = i + 1 < mTableCount ? i + 1 : i;
        float f = 0.0f;
        const CVector closest = closestPointOnLineSegment(mTable[i].pos, mTable[next].pos, point, &f);
        const float d = (closest - point).length();
        if (i == 0 || d < bestDist) {
            best = i;
            bestDist = d;
            bestFraction = f;
        }
    }
    if (best == mTableCount - 1) {
        return 1.0f;
    }
    return mTable[best].t + bestFraction * (mTable[best].distToNext / mLength);
}
