// The one engine-wide pseudo-random generator and the draws made from it. Every draw advances
//   gRandomNumber = (gRandomNumber × 1103515245 + 12345) mod 2³², then clears bit 31,
// so seeds stay in [0, 2³¹ - 1]. Game code may also step gRandomNumber itself with the same
// formula (or through inlineRand): all users share the one sequence. Not thread-safe; everything
// runs on the main thread. The entry point seeds it once from the engine clock.
#pragma once

#include "engine/ground/math/vector.h"

extern unsigned int gRandomNumber;

// One draw; returns the new seed.
int inlineRand();
// One draw: trunc(lo + (0.99999 + (hi - lo))·u) clamped to [lo, hi], u = seed·2⁻³¹.
int iRand(int lo, int hi);
// One draw: lo + (hi - lo)·u.
float fRand(float lo, float hi);
// Weighted choice of an index in [0, n): one draw per positive weight after the first (which is
// used without a sign test); 0 for n ≤ 1.
int randChoice(int n, const float* weights);
CVector randomPointInUnitSphere(); // three draws
CVector randomDirectionVector();   // four draws; unit length
// dir turned by a random heading offset (±headingRange) and pitch offset (±pitchRange); two draws.
CVector perturbVector(const CVector& dir, float pitchRange, float headingRange);
// dir turned about a random axis perpendicular to it by a random angle below maxAngle; four
// draws, none when maxAngle ≤ 0.
CVector perturbVector(const CVector& dir, float maxAngle);
