// Closest-point routines shared by the contact generators and the collision queries: sphere
// contact, closest points of lines, segments and boxes, a line against a sphere,
// segment-segment distance (segment clipping to a box is in engine/ground/math/closest_point.h). Points and vectors are
// 3 floats; a rotation is 3 rows of 4 whose columns are the local axes.
#pragma once

struct ContactGeom;

// 0 or 1; fills position, normal (from sphere 2 toward sphere 1) and depth.
int CollideSpheres(const float* c1, float r1, const float* c2, float r2, ContactGeom* c);
void LineClosestApproach(const float* pa, const float* ua, const float* pb, const float* ub, float* alpha, float* beta);
void ClosestLineSegmentPoints(const float* a1, const float* a2, const float* b1, const float* b2, float* cpa,
                              float* cpb);
// side: full lengths.
void ClosestLineBoxPoints(const float* p1, const float* p2, const float* c, const float* R, const float* side,
                          float* lret, float* bret);
// Number of parameters t of p + t·d on the sphere (0, 1 or 2).
int ClipLineCircle(const float* p, const float* d, const float* c, float r, float* t);
// Squared distance between segments p0p1 and q0q1; s and t may be null.
float ClosestSegSeg(const float* p0, const float* p1, const float* q0, const float* q1, float* s, float* t);
