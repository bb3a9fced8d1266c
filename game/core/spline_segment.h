// The game's curve piece and the two helpers that live beside it. A segment is a cubic Bezier
// between two points, sampled once into a table of 256 points so that positions and tangents
// can be asked by curve parameter or by distance along the curve, and the parameter nearest a
// point found. The tower's shape paths, its camera rails, the creature spawn paths and the
// sky-diving core path are made of them. A segment is a fixed-size value: nothing is allocated.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"

// Per-channel blend of two ARGB colours: a + t (b - a) truncated, each channel held to 0..255;
// t is not clamped, so values outside 0..1 extrapolate and saturate.
unsigned LerpARGB(unsigned from, unsigned to, float t);
// a + (b - a) t.
template <class T> T Lerp(T a, T b, float t) {
    return a + (b - a) * t;
}
// A box from -9999 to 9999 on every axis, rewritten on every call: nothing in play is culled.
const CBoundingBox3D& GetGiantBox();

class VelbinSplineSegment {
  public:
    static constexpr int kTableSize = 256;
    static constexpr int kCoarsePoints = 8;

    struct Sample {
        CVector pos;
        float t;
        float distToNext;
        float distFromStart;
    };

    VelbinSplineSegment() { resetVars(); }

    void resetVars();
    // d0 leaves P0, d1 points from P1 back into the curve; tension 4 gives a zero arm, smaller
    // values longer ones. Arms along the chord make a straight segment. End points closer than
    // 0.001 make a point: every query answers P0, tangent (0, 1, 0), length 0.
    void init(const CVector& p0, const CVector& p1, const CVector& d0, const CVector& d1, float tension0,
              float tension1);
    float getLength() const { return mLength; }
    // Past t = 1 the curve goes on along its end tangent (before 0, back along its first piece).
    void getPosAndTangentFromT(float t, CVector& pos, CVector& tangent) const;
    // By distance from P0 along the curve; beyond either end the curve is continued.
    void getPosAndTangent(float dist, CVector& pos, CVector& tangent) const;
    // The curve parameter of the table point nearest `point` (the lower entry on ties).
    float findClosestTime(const CVector& point) const;

    float mCoefficients[3][4]; // per axis x, y, z: t^3, t^2, t, 1
    CVector mP0;
    CVector mT0;
    CVector mP1;
    CVector mT1;
    bool mStraight;
    CVector mCoarse[kCoarsePoints];       // at t = 0, 1/8 .. 7/8
    float mCoarseDist[kCoarsePoints + 1]; // cumulative, P1 the ninth point
    float mLength;
    float mApproxLength;
    Sample mTable[kTableSize];
    int mTableCount;

  private:
    CVector evaluate(float t) const;
    bool isPoint() const { return mStraight && mTableCount == 0; }
};
