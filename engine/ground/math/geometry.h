// Free geometric helpers shared by collision, physics, AI, effects and game code: closest
// points, ray against sphere, normals and perpendiculars, the best-fitting oriented box of a
// point set, ballistic launch velocities (also behind two script natives) and three helpers on
// row-major 4×4 float arrays (row-vector convention, translation in row 3).
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

// The point of segment ab closest to p; *t (when not null) receives its parameter in [0, 1].
CVector closestPointOnLineSegment(const CVector& a, const CVector& b, const CVector& p, float* t);
// 0 no hit, 1 hit (*t = entry distance, negative when the sphere lies behind), 2 origin inside
// (*t = 0). dir is a unit vector.
int rayIntersectSphere(const CVector& origin, const CVector& dir, const CVector& centre, float radius, float* t);
// normalize((b - a) × (c - b)); (0, 0, 0) for a degenerate triangle.
CVector computeNormal(const CVector& a, const CVector& b, const CVector& c);
// A vector perpendicular to v, not normalised.
CVector vectorPerpendicularTo(const CVector& v);
// v - n·(n·v): the part of v perpendicular to the unit normal n (normal first).
CVector tangentComponent(const CVector& n, const CVector& v);
// b_i - tol ≤ a_i ≤ b_i + tol on all three axes.
bool isWithinTolerance(const CVector& a, const CVector& b, float tol);
// points: count elements stride bytes apart, each starting with a CVector. rotation receives the
// chosen orientation (a grid search over pitch and heading) and box the points' bounds in its
// axes.
void findBestOrientedBoundingBox(int count, const void* points, int stride, CBoundingBox3D* box, CMatrix* rotation);
// The launch velocity that reaches to in flightTime seconds under gravity (ft/s², along -y);
// for flightTime ≤ 0 the unit direction from from to to.
CVector calcLaunchVelocity(const CVector& from, const CVector& to, float flightTime, float gravity);
// A launch velocity whose elevation lies in [minElevation, maxElevation] (radians), by bisection
// on the flight time with gravity 32 (at most 100 rounds).
CVector calcLaunchVelocityElevationLimit(const CVector& from, const CVector& to, float minElevation,
                                         float maxElevation);
// Behind the script natives "calcLaunchVelocityTime" and "calcLaunchVelocityPitch": a negative
// (or NaN) flight time, or an elevation of 90 degrees or more in magnitude, gives (0, 0, 0).
CVector calcLaunchVelocityTime(const CVector& launchPos, const CVector& targetPos, float flightTime);
CVector calcLaunchVelocityPitch(const CVector& launchPos, const CVector& targetPos, float minElevDegrees,
                                float maxElevDegrees);

// out = a·b on row-major 4×4 arrays; out may be a or b.
void matrixMult(float* out, const float* a, const float* b);
// General 4×4 inverse by cofactors over the determinant; no singularity test (a singular src
// gives non-finite elements). dst may be src.
void invertMatrix(float* dst, const float* src);
// out = (v, 1)·m, first three components, no perspective division. out may be v.
void transformVectorBy4x4Matrix(float* out, const float* v, const float* m);
