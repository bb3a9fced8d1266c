// Closest-point routines shared by the contact generators and the collision queries: sphere
// contact, closest points of lines, segments and boxes, segment clipping to a box, a line
// against a sphere, segment-segment distance. Points and vectors are 3 floats; a rotation is
// 3 rows of 4 whose columns are the local axes.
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
// a, b relative to the box centre, clipped in place; axis read at a stride of 4. 0 when the
// segment lies wholly outside the slab, else 2.
int clipSegToBoxAxis(float* a, float* b, const float* axis, float h);
// a, b in world space; 0 (ends unchanged) when the segment misses the box, else 1 with both
// ends clipped to it. halfSides: half lengths.
int clipSegToBox(float* a, float* b, const float* centre, const float* R, const float* halfSides);
// Number of parameters t of p + t·d on the sphere (0, 1 or 2).
int ClipLineCircle(const float* p, const float* d, const float* c, float r, float* t);
// Squared distance between segments p0p1 and q0q1; s and t may be null.
float ClosestSegSeg(const float* p0, const float* p1, const float* q0, const float* q1, float* s, float* t);
