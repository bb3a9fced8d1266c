// The game's curve pieces and the blends that live beside them.
#pragma once

#include "engine/math/vector.h"

// Per-channel linear blend of two ARGB colours; t is clamped to 0..1.
unsigned LerpARGB(unsigned from, unsigned to, float t);
// a + (b - a) t.
template <class T> T Lerp(T a, T b, float t) {
    return a + (b - a) * t;
}

// One cubic piece of a path (the sky-diving core path is made of them): from P0 at t = 0 to P1
// at t = 1, leaving P0 along d0 and arriving at P1 against d1, each arm (4 - tension) times the
// chord long. The curve by parameter and by distance, and its length; the sample table and the
// closest-parameter search come with the rest of the game core's services.
class VelbinSplineSegment {
  public:
    VelbinSplineSegment() { resetVars(); }

    // Every point and arm zero, not straight, length 0.
    void resetVars();
    // d0 leaves P0, d1 points from P1 back into the curve. End points closer than 0.001 make a
    // point of P0 (length 0, tangent straight up); a run whose arms lie along the chord is a
    // straight line.
    void init(const CVector& p0, const CVector& p1, const CVector& d0, const CVector& d1, float tension0,
              float tension1);
    float getLength() const { return mLength; }
    // The point and unit tangent at t; past t = 1 the curve goes on along its end tangent.
    void getPosAndTangentFromT(float t, CVector& pos, CVector& tangent) const;
    // The same at a distance along the curve from P0: within the curve the parameter whose arc
    // length is that distance (between the chords the length was summed over, linearly),
    // outside it distance / length.
    void getPosAndTangent(float distance, CVector& pos, CVector& tangent) const;

    CVector mStart;    // P0
    CVector mStartArm; // T0
    CVector mEnd;      // P1
    CVector mEndArm;   // T1
    bool mStraight;
    bool mDegenerate; // P0 and P1 closer than 0.001
    float mLength;

  private:
    CVector curvePoint(float t) const;
};
